#pragma once
// The settings of a road test's Termora, written before the program starts: its data folder, no
// Connect dialog at start and no question at Exit; and one stored VT session to a host on
// 127.0.0.1, which the test adjusts (its log, its print file) before it is saved.

#include "platform/AppBase.h"
#include "platform/ProfileStore.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/ProgramConfiguration.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The settings of the program: its data folder `data` (ending with '/'), no Connect dialog at start
// and no question at Exit. A fatal failure when a setting cannot be written.
inline void StoreRoadSettings(const QString& data)
{
    platform::ProfileStore& settings = platform::ProfileStore::instance();
    const QString configuration = QStringLiteral("Configuration");
    ASSERT_EQ(settings.writeString(configuration, QStringLiteral("DataPath"), data), 0);
    const std::uint32_t unasked = ProgramConfiguration::kShowConnectDialogAtStart
                                  | ProgramConfiguration::kConfirmTerminateWhileConnected;
    ASSERT_EQ(settings.writeNumber(configuration, QStringLiteral("Preferences"),
                                   ProgramConfiguration::kDefaultPreferences & ~unasked),
              0);
}

// A VT session to a host on 127.0.0.1 saved in the data folder `data` as the program saves one,
// changed by `adjust` (when given) first.
inline void SaveVtProfile(const QString& data, const QString& name, unsigned port,
                          const std::function<void(CTermoraSessionProfile&)>& adjust)
{
    // The store writes its files for an application.
    platform::AppBase application;
    CTermoraPersistentData store(data);
    store.Load();
    auto profile = std::make_shared<CTermoraSessionProfile>(store);
    profile->SetVtHostDefaults(store);
    profile->SetName(store, name);
    profile->Host = QStringLiteral("127.0.0.1:%1").arg(port);
    if (adjust)
        adjust(*profile);
    profile->Modified = true;
    store.AddSessionProfile(profile, false);
    store.Save();
}

// Both: the settings, then the session. `data` ends with '/'.
inline void StoreVtSession(const QString& data, const QString& name, unsigned port,
                           const std::function<void(CTermoraSessionProfile&)>& adjust)
{
    ASSERT_NO_FATAL_FAILURE(StoreRoadSettings(data));
    SaveVtProfile(data, name, port, adjust);
}
