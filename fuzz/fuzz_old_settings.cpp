// Old settings archives, imported into a store that holds the built-in objects. The import ends
// with one of the archive causes; a failed import leaves the store exactly as it was (the same
// objects, assignments and values); an import that succeeds keeps every name the store held.
#include "fuzz/FuzzSupport.h"

#include "termora/model/ArchiveReader.h"
#include "termora/model/CMigratePersistentData.h"
#include "termora/model/CTermoraPersistentData.h"

#include <map>

namespace {

// What a failed import must leave alone, copied out of the store so that two moments can be
// compared with ==.
struct State
{
    // Keyed "kind:name", so a map and a scheme of the same name stay two entries. The addresses
    // are only compared, never followed, as an import may have replaced the objects.
    std::map<QString, const void*> objects;
    // Entry counts by keyboard map name; they show a map that gained or lost assignments while its
    // address stayed the same.
    std::map<QString, std::size_t> assignments;
    QString sessionName;
    QString defaultCodePage;
    std::uint32_t preferences = 0;
    int terminalModels = 0;

    bool operator==(const State&) const = default;
};

// Works on any table whose entries pair a QString name with a smart pointer; the table keeps
// ownership.
template <typename Table> void record(State& state, const char* kind, const Table& table)
{
    for (const auto& entry : table)
        state.objects[QString::fromLatin1(kind) + u':' + entry.first] = entry.second.get();
}

State stateOf(CTermoraPersistentData& store)
{
    State state;
    record(state, "profile", store.SessionProfiles());
    record(state, "map", store.KeyboardMaps());
    record(state, "scheme", store.ColorSchemes());
    record(state, "toolbar", store.Toolbars());
    for (const auto& entry : store.KeyboardMaps())
        state.assignments[entry.first] = entry.second->GetEntries().size();
    state.sessionName = store.configuration.sessionName;
    state.defaultCodePage = store.configuration.defaultCodePage;
    state.preferences = store.configuration.preferences;
    state.terminalModels = store.TerminalTypes().GetCount();
    return state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUpWithSettings();
    CTermoraPersistentData store(fuzz::folder(QStringLiteral("old_settings")));
    store.CreateDefaultColorSchemes();
    store.CreateDefaultKeyboardMaps();
    store.CreateDefaultToolbars();
    // Taken after the Create calls, so the built-in objects count as held, and before the import
    // can touch the store.
    const State before = stateOf(store);

    CMigratePersistentData migration;
    const int cause = migration.Import(store, fuzz::bytes(data, size));
    FUZZ_CHECK_MSG(cause == ArchiveReader::kNoError || cause == ArchiveReader::kGenericError ||
                       cause == ArchiveReader::kEndOfFile ||
                       cause == ArchiveReader::kInvalidFormat || cause == ArchiveReader::kBadClass,
                   QString::number(cause));
    const State after = stateOf(store);
    if (cause != ArchiveReader::kNoError) {
        FUZZ_CHECK(!migration.FailureText().isEmpty());
        // Equal addresses are required here, so rebuilding an object elsewhere under its old name
        // counts as a change.
        FUZZ_CHECK(after == before);
        return 0;
    }
    // Only names are looked up: a successful import may put another object under a name or add new
    // ones.
    for (const auto& [name, object] : before.objects)
        FUZZ_CHECK_MSG(after.objects.count(name) == 1, name);
    return 0;
}
