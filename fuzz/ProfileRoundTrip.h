#pragma once
// The round trip of a session profile file, shared by the profile and the host list targets: the
// bytes are read as a profile (.tsp) in the data folder of a settings store in the temporary
// folder; a profile that reads is written, the file read back (which must succeed), and that
// profile written again, which must give the same file.

#include "fuzz/FuzzSupport.h"
#include "fuzz/ModelTexts.h"

#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"

#include <optional>
#include <utility>

namespace fuzz {

inline CTermoraPersistentData& profileStore()
{
    // Never destroyed, as the application it needs (see setUp).
    static CTermoraPersistentData* store = [] {
        setUpWithSettings();
        installModelTexts();
        auto* made = new CTermoraPersistentData(folder(QStringLiteral("data")));
        made->Load();
        return made;
    }();
    return *store;
}

// The profile read from the bytes and the one read back from its written file; nothing when the
// bytes do not read as a profile.
inline std::optional<std::pair<CTermoraSessionProfile, CTermoraSessionProfile>>
profileRoundTrip(const QByteArray& bytes)
{
    CTermoraPersistentData& store = profileStore();
    const QString folder = store.DataFolder();
    writeFile(folder + QStringLiteral("in.tsp"), bytes);

    CTermoraSessionProfile read(store);
    if (!read.ReadFile(store, QStringLiteral("in.tsp")))
        return std::nullopt;
    read.Modified = true;
    FUZZ_CHECK(read.WriteFile(store, QStringLiteral("first.tsp")));
    const QByteArray first = readFile(folder + QStringLiteral("first.tsp"));

    CTermoraSessionProfile again(store);
    FUZZ_CHECK_MSG(again.ReadFile(store, QStringLiteral("first.tsp")), QString::fromUtf8(first));
    again.Modified = true;
    FUZZ_CHECK(again.WriteFile(store, QStringLiteral("second.tsp")));
    const QByteArray second = readFile(folder + QStringLiteral("second.tsp"));
    FUZZ_CHECK_MSG(second == first, QString::fromUtf8(first) + QStringLiteral("\n--- then ---\n")
                                        + QString::fromUtf8(second));
    return std::make_pair(read, again);
}

} // namespace fuzz
