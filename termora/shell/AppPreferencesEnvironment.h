#pragma once
// The Preferences dialog's view of the running program: the application's data folder and its
// DataPath setting, the install folder, help, folder creation, the copy of the configuration files
// and the main frame's re-application of the settings.

#include "termora/dialogs/PreferencesEnvironment.h"

#include <functional>

class CTermoraPersistentData;
class QWidget;

class AppPreferencesEnvironment : public PreferencesEnvironment
{
public:
    // owner: the window the copy runs over; applySettings: every open session re-applies its
    // settings. Without a running application the store's folder is the data folder and nothing
    // is configured.
    AppPreferencesEnvironment(const CTermoraPersistentData& store, QWidget* owner,
                              std::function<void()> applySettings);

    QString CurrentDataFolder() override;
    QString DataPathSetting() override;
    void WriteDataPathSetting(const QString& folder) override;
    QString InstallFolder() override;
    int CreateFolder(const QString& folder, QString& refusal) override;
    bool CopyConfigurationFiles(const QString& from, const QString& to) override;
    void Help(std::uint32_t topic) override;
    void ApplySettings() override;

private:
    const CTermoraPersistentData& m_store;
    QWidget* m_owner;
    std::function<void()> m_applySettings;
};
