/*
 * Feeds archives in the old binary format to the import and checks which objects and values reach
 * a CTermoraPersistentData store. The bytes are built in memory by the oldsettings helpers;
 * ObjectArchive supplies the 2.05 archive that several tests use whole, cut short or patched. Some
 * tests call CMigratePersistentData::Import on a FreshStore, others write the bytes to Termora.dat
 * and go through the store's own Load, as a program start does. For damaged input, StateOf takes a
 * snapshot before and after the import and the two must be equal. The fixture constructor has to
 * run first, since it installs the string tables and creates the data folder.
 */
#include "termora/model/CMigratePersistentData.h"
#include "termora/model/OldArchiveObjects.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/StoreStrings.h"
#include "termora/model/tests/OldSettingsFile.h"
#include "termora/model/tests/QStringPrinting.h"

#include "common/CommonStrings.h"
#include "platform/AppBase.h"
#include "platform/StringTable.h"
#include "testsupport/ConfigSandbox.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <map>

namespace migratetest {

using oldsettings::Archive;
using oldsettings::Group;
using oldsettings::Key;

// These three colours read the same with red or blue in the low byte, so the comparisons below do
// not depend on the component order.
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kSilver = 0xC0C0C0;
constexpr std::uint32_t kWhite = 0xFFFFFF;
// A command id the import is expected to leave alone: it goes into the old key tables as 32780 and
// must come out as 32780, while a terminal id such as 5 is renumbered.
constexpr std::uint32_t kHostConnect = 32780;
// The old keys carry Ctrl+Alt+Shift, which no built-in map uses: importing them asks nothing.
constexpr std::uint8_t kCas = 0x07;
// Windows virtual-key codes of F5 to F8. The tests give each key its own kind of function, so one
// lookup shows how that kind was converted.
constexpr std::uint16_t kF5 = 0x74;
constexpr std::uint16_t kF6 = 0x75;
constexpr std::uint16_t kF7 = 0x76;
constexpr std::uint16_t kF8 = 0x77;

// What a failed import must leave exactly as it was.
struct StoreState
{
    // Addresses by "kind:name". They are only compared, not followed, so an object replaced by an
    // equal one still counts as a change.
    std::map<QString, const void*> objects;
    // Holds entries just for the kinds whose objects have an IsModified method; see Record.
    std::map<QString, bool> modified;
    QString sessionName;
    QString defaultCodePage;
    std::uint32_t preferences = 0;
    // Only the number of terminal models is kept, not their contents.
    int terminalModels = 0;
    // One size per keyboard map, in the table's own order. It reveals keys added to or removed
    // from a map that stayed the same object.
    std::vector<std::size_t> mapSizes;

    // The defaulted comparison goes member by member, so a field added to this struct takes part
    // without further work, as long as its type can be compared.
    bool operator==(const StoreState&) const = default;
};

// Adds one table of the store to the snapshot. The entries must be pairs of a QString name and a
// smart pointer, as the code uses first, second.get() and second->.
template <typename Table>
void Record(StoreState& state, const char* kind, const Table& table)
{
    for (const auto& entry : table) {
        // The kind goes in front because names repeat across tables: "3270 Default" is both a
        // keyboard map and a colour scheme, giving "map:3270 Default" and "scheme:3270 Default".
        const QString key = QString::fromLatin1(kind) + u':' + entry.first;
        state.objects[key] = entry.second.get();
        // Decided when the template is instantiated: for a type without IsModified the statement
        // is discarded, so one template serves each of the tables.
        if constexpr (requires { entry.second->IsModified(); })
            state.modified[key] = entry.second->IsModified();
    }
}

// The snapshot holds raw addresses, so it is meaningful only against another snapshot of the same
// store, taken while that store lives. A changed colour shows through the scheme's modified flag,
// not through its value.
StoreState StateOf(CTermoraPersistentData& store)
{
    StoreState state;
    Record(state, "profile", store.SessionProfiles());
    Record(state, "map", store.KeyboardMaps());
    Record(state, "scheme", store.ColorSchemes());
    Record(state, "toolbar", store.Toolbars());
    for (const auto& entry : store.KeyboardMaps())
        state.mapSizes.push_back(entry.second->GetEntries().size());
    state.sessionName = store.configuration.sessionName;
    state.defaultCodePage = store.configuration.defaultCodePage;
    state.preferences = store.configuration.preferences;
    state.terminalModels = store.TerminalTypes().GetCount();
    return state;
}

// Returns consecutive values, so that each slot is recognisable and a shifted or swapped word
// fails its comparison. Words(32, 0x010000) runs from 0x010000 to 0x01001F.
std::vector<std::uint32_t> Words(std::size_t count, std::uint32_t first)
{
    std::vector<std::uint32_t> words(count);
    for (std::size_t i = 0; i < count; ++i)
        words[i] = first + static_cast<std::uint32_t>(i);
    return words;
}

// A 2.05 archive with one object of each kind, a group of an unknown kind without objects and one
// session in the old list (which 2.05 archives no longer convert).
Archive ObjectArchive()
{
    Archive archive;
    archive.sessions = {{QStringLiteral("Listed"), QStringLiteral("listed.example"), 23,
                         QStringLiteral("IBM-3278-2")}};
    // The old scheme has 32 words while a 3270 scheme holds 30 colours today, so the last two have
    // no slot to go to.
    QByteArray schemes = oldsettings::ColorScheme(QStringLiteral("Green 3270"), 0,
                                                  Words(32, 0x010000));
    // The same value in each of the 24 words makes the one word that is not taken over, number 22,
    // stand out against its neighbours.
    schemes += oldsettings::ColorScheme(QStringLiteral("Old 5250"), 2,
                                        std::vector<std::uint32_t>(24, 0x010101));
    // Each key takes another route through the conversion: F5 keeps its command id, F6 goes from 5
    // to 32905, F7 carries a script name as data beside its id, and F8 goes from 1006 to 33303.
    const QByteArray map = oldsettings::KeyboardMap(
        QStringLiteral("Old 3270"), 0, {{kF5, kCas, kHostConnect}},
        {{kF6, kCas, 5}, {kF7, kCas, 33301, QStringLiteral("logon.txt")}, {kF8, kCas, 1006}});
    oldsettings::SessionProfile profile;
    profile.name = QStringLiteral("Old Host");
    profile.hostName = QStringLiteral("midrange.example");
    profile.port = 992;
    profile.modelName = QStringLiteral("IBM 5250 (24x80)");
    profile.telnetTerminalType = QStringLiteral("IBM-3179-2");
    profile.luName = QStringLiteral("DEV01");
    // A 3270 map on a 5250 session. The import is expected to keep the name, because the map
    // exists by the time the profile is read.
    profile.keyboardMapName = QStringLiteral("Old 3270");
    // Neither the archive nor the built-in set has this scheme, which forces the fallback to the
    // default scheme of the session's family.
    profile.colorSchemeName = QStringLiteral("No Such Scheme");
    profile.keypadToolbarName = QStringLiteral("5250 Default");
    profile.oldFamily = 2;
    profile.fileTransferSet = 1;
    profile.pcFile = QStringLiteral("report.txt");
    profile.hostFile = QStringLiteral("REPORT TEXT A");
    // The order matters: "kmap" stands before "sdat" so that the profile finds its map. Each count
    // must match the number of objects joined in the bytes. The "macr" group passes only because
    // its count is 0 and no object has to be read; with a count of 2 the same tag ends the import,
    // as the damaged cases show.
    archive.groups = {
        {QStringLiteral("csch"), 2, schemes},
        {QStringLiteral("kmap"), 1, map},
        {QStringLiteral("macr"), 0, {}},
        {QStringLiteral("sdat"), 1, profile.Bytes()},
        {QStringLiteral("tbar"), 2,
         oldsettings::Toolbar(QStringLiteral("Old Bar"), 0, 0xE800, 0xC9)
             + oldsettings::Toolbar(QStringLiteral("Old Pad"), 0, 0xE80A, 0)},
    };
    return archive;
}

// GoogleTest builds a new fixture for each test, so the folder path, the AppBase and the recorded
// message boxes do not carry over from one test to the next.
class MigratePersistentDataTest : public ::testing::Test
{
protected:
    // The folder path ends in a slash because the tests append file names to it directly.
    MigratePersistentDataTest() : folder(sandbox.root() + QStringLiteral("/data/"))
    {
        // Both string tables are in place before a test body can build its first store.
        platform::StringTable::install(kStoreStrings, kStoreStringCount);
        platform::StringTable::install(kCommonStrings, kCommonStringCount);
        QDir().mkpath(folder);
    }

    // A store as the start-up has it just before the import: the built-in objects only.
    std::unique_ptr<CTermoraPersistentData> FreshStore()
    {
        // Load is not called here, so files lying in the folder play no part and the import is
        // tested by itself.
        auto store = std::make_unique<CTermoraPersistentData>(folder);
        store->CreateDefaultColorSchemes();
        store->CreateDefaultKeyboardMaps();
        store->CreateDefaultToolbars();
        return store;
    }

    // Runs a whole program start on the data folder and hands back the loaded store. Load must
    // return 1 even when the archive is damaged; the failure shows only in the number of message
    // boxes, which the caller states.
    std::unique_ptr<CTermoraPersistentData> Load(int expectedBoxes = 0)
    {
        // Has to exist before Load runs, so that a box is answered and recorded here instead of
        // waiting for a user.
        testsupport::ScriptedMessageBoxes boxes;
        auto store = std::make_unique<CTermoraPersistentData>(folder);
        EXPECT_EQ(store->Load(), 1);
        // Copied out because the recorder ends with this function, while the tests look at the
        // texts afterwards.
        lastBoxes = boxes.requests();
        // An EXPECT and not an ASSERT, since ASSERT returns without a value and so cannot be used
        // in a function that returns the store.
        EXPECT_EQ(lastBoxes.size(), static_cast<std::size_t>(expectedBoxes));
        return store;
    }

    // Puts the bytes where Load looks for the old archive. It must be called before Load, and it
    // returns void because ASSERT_TRUE requires that.
    void WriteArchive(const QByteArray& bytes)
    {
        ASSERT_TRUE(testfiles::writeBytes(folder + QStringLiteral("Termora.dat"), bytes));
    }

    // Members are initialised in the order of declaration: the sandbox must come before the
    // AppBase and before folder, whose initialiser calls sandbox.root().
    ConfigSandbox sandbox;
    platform::AppBase app;
    QString folder;
    std::vector<testsupport::ScriptedMessageBoxes::Request> lastBoxes;
};

// The saved buttons have to be in the settings before Import runs, because the archive itself
// holds only the bar and its image id. The value name carries that id: 0xC9 gives "ToolBar
// State(0x00C9)".
TEST_F(MigratePersistentDataTest, ATaggedArchiveBringsItsObjectsAndValues)
{
    // The buttons of the old bar with image id 0xC9, kept where the old release kept them.
    app.WriteProfileBinaryEx(QString::fromLatin1(OldArchiveObjects::kOldToolbarStates),
                             QStringLiteral("ToolBar State(0x00C9)"),
                             ToolbarLayoutBlock::EncodeState(
                                 1, {{0, 57601, 0x04, 0, 0, 0}, {0, 0, 0x04, 0x01, 0, 0}}));
    auto store = FreshStore();
    CMigratePersistentData migration;
    // An ASSERT, because the lookups that follow mean nothing after a failed import.
    ASSERT_EQ(migration.Import(*store, ObjectArchive().Bytes()), ArchiveReader::kNoError);

    const auto green = store->FindColorScheme(QStringLiteral("Green 3270"));
    ASSERT_TRUE(green);
    // The archive stores family 0 for this scheme, which becomes type 16; family 2 of the 5250
    // objects becomes 32.
    EXPECT_EQ(green->GetType(), 16u);
    EXPECT_TRUE(green->IsModified());
    for (int i = 0; i < green->GetColorCount(); ++i)
        EXPECT_EQ(green->GetColor(i), 0x010000u + static_cast<std::uint32_t>(i)) << i;
    // A 5250 scheme keeps its built-in column separator colour (word 22).
    const auto old5250 = store->FindColorScheme(QStringLiteral("Old 5250"));
    ASSERT_TRUE(old5250);
    // Word 22 is the foreground of attribute 11 (2 * 11). The archive has 0x010101 there as in the
    // other words, so equality with the default shows that it was left out.
    EXPECT_EQ(old5250->GetColor(22), old5250->GetDefaults()[22]);
    EXPECT_EQ(old5250->GetColor(21), 0x010101u);

    // Terminal ids of the old map are renumbered into the 3270 range (the old ids of the shared
    // functions to theirs), the script key becomes today's script assignment, and the map is
    // completed with its defaults.
    const auto map = store->FindKeyboardMap(QStringLiteral("Old 3270"));
    ASSERT_TRUE(map);
    EXPECT_EQ(map->GetType(), 16u);
    EXPECT_EQ(map->GetFunctionAtKey(kF5, kCas), static_cast<int>(kHostConnect));
    // The archive holds terminal id 5 for F6; 32905 is its number in the 3270 range.
    EXPECT_EQ(map->GetFunctionAtKey(kF6, kCas), 32905);
    // Id 1006 belongs to the shared functions and therefore lands on 33303, outside the range that
    // id 5 went to.
    EXPECT_EQ(map->GetFunctionAtKey(kF8, kCas), 33303);
    // GetFunctionAtKey gives only the number, so the entry itself is needed for the script name
    // and group. The pointer is checked before it is followed.
    ASSERT_TRUE(map->FindEntry(kF7, kCas));
    EXPECT_EQ(map->FindEntry(kF7, kCas)->functionId, 33301u);
    EXPECT_EQ(map->FindEntry(kF7, kCas)->data, QStringLiteral("logon.txt"));
    EXPECT_EQ(map->FindEntry(kF7, kCas)->group, KeyGroupScript);
    // Strictly greater, because the imported keys use a modifier combination that no default has:
    // they come on top of the defaults instead of taking their places.
    EXPECT_GT(map->GetEntries().size(), map->GetDefaultTable(1).size());

    const auto profile = store->FindSessionProfile(QStringLiteral("Old Host"));
    ASSERT_TRUE(profile);
    // The old profile keeps host name and port apart; today's Host field joins them with a colon.
    EXPECT_EQ(profile->Host, QStringLiteral("midrange.example:992"));
    EXPECT_EQ(profile->Family, 32u);
    EXPECT_TRUE(profile->KeyboardOptions & 0x8);
    EXPECT_EQ(profile->KeyboardMapName, QStringLiteral("Old 3270"));   // read before it
    // The archive named "No Such Scheme", so the profile falls back to the default scheme of
    // family 32.
    EXPECT_EQ(profile->ColorSchemeName, QStringLiteral("5250 Default"));
    EXPECT_EQ(profile->LUname, QStringLiteral("DEV01"));
    EXPECT_EQ(profile->ScreenFont.faceName, QStringLiteral("Monospace"));
    EXPECT_EQ(profile->PrinterFont.weight, 700);
    EXPECT_EQ(profile->FileTransferHostFile, QStringLiteral("REPORT TEXT A"));
    EXPECT_EQ(profile->FileTransferLrecl, 80);

    // The old session list is only converted for archives before 2.05.
    EXPECT_FALSE(store->FindSessionProfile(QStringLiteral("Listed")));
    // The bars, their buttons from the settings value of their image id when there is one.
    EXPECT_EQ(store->Toolbars().Size(), 9u);
    const auto bar = store->FindToolbar(QStringLiteral("Old Bar"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->GetType(), 16u);   // old family 0
    EXPECT_EQ(bar->GetId(), 0xE800);
    EXPECT_EQ(bar->GetImageId(), 0xC9);
    // Ends the test on a wrong size, because the next lines index both buttons.
    ASSERT_EQ(bar->SavedButtons().size(), 2u);
    EXPECT_EQ(bar->SavedButtons()[0].command, 57601);
    // The second button was stored with command 0 and 0x01 in its fourth field, and that is what
    // makes it a separator.
    EXPECT_TRUE(bar->SavedButtons()[1].IsSeparator());
    // The flag matters beyond this test: an object that is not marked changed would not be written
    // by the next save.
    EXPECT_TRUE(bar->IsModified());
    const auto pad = store->FindToolbar(QStringLiteral("Old Pad"));
    ASSERT_TRUE(pad);
    // The archive gives this bar image id 0, so its own id 0xE80A is used instead. No settings
    // value exists for that id, hence the empty button list.
    EXPECT_EQ(pad->GetImageId(), 0xE80A);
    EXPECT_TRUE(pad->SavedButtons().empty());
    // ObjectArchive sets none of these three fields, so the expected values rest on what an
    // Archive holds by default.
    EXPECT_EQ(store->configuration.sessionName, QStringLiteral("Old Session"));
    EXPECT_EQ(store->configuration.defaultCodePage, QStringLiteral("cp037"));
    EXPECT_EQ(store->configuration.preferences, 0x3Du);
}

// Goes one step past the import: the objects must be marked changed so that Save writes them, and
// the files must hold what today's classes read.
TEST_F(MigratePersistentDataTest, ImportedObjectsWriteTheFilesOfObjectsMadeToday)
{
    auto store = FreshStore();
    CMigratePersistentData migration;
    ASSERT_EQ(migration.Import(*store, ObjectArchive().Bytes()), ArchiveReader::kNoError);
    EXPECT_EQ(store->Save(), 1);

    // The same scheme made with today's calls, written into another folder.
    const QString other = sandbox.root() + QStringLiteral("/other/");
    QDir().mkpath(other);
    // Must match the imported scheme in name, type and colours. SetColor also marks it as changed;
    // without that WriteFile would report success and write nothing.
    CTermoraColorScheme expected(QStringLiteral("Green 3270"), 16);
    for (int i = 0; i < expected.GetColorCount(); ++i)
        expected.SetColor(i, 0x010000u + static_cast<std::uint32_t>(i));
    ASSERT_TRUE(expected.WriteFile(other, QStringLiteral("Green 3270.tcs")));
    // Compared byte by byte. The separate folder keeps the second file from overwriting the first.
    EXPECT_EQ(testfiles::readBytes(folder + QStringLiteral("Green 3270.tcs")),
              testfiles::readBytes(other + QStringLiteral("Green 3270.tcs")));

    // The written map and profile read back to what was imported.
    CTermoraKeyboardMap map;
    ASSERT_TRUE(map.ReadFile(folder, QStringLiteral("Old 3270.tkm")));
    const auto imported = store->FindKeyboardMap(QStringLiteral("Old 3270"));
    // The file holds the completed map, defaults included, so the sizes agree with the map in the
    // store and not with the four keys of the archive.
    ASSERT_EQ(map.GetEntries().size(), imported->GetEntries().size());
    EXPECT_EQ(map.GetFunctionAtKey(kF6, kCas), 32905);
    EXPECT_EQ(map.FindEntry(kF7, kCas)->data, QStringLiteral("logon.txt"));

    // Read into a new profile, so that the values come from the file and not from the object the
    // import made.
    CTermoraSessionProfile profile(*store);
    ASSERT_TRUE(profile.ReadFile(*store, QStringLiteral("Old Host.tsp")));
    EXPECT_EQ(profile.Host, QStringLiteral("midrange.example:992"));
    EXPECT_EQ(profile.Family, 32u);
    EXPECT_EQ(profile.LUname, QStringLiteral("DEV01"));
    EXPECT_EQ(profile.KeyboardMapName, QStringLiteral("Old 3270"));
    EXPECT_EQ(profile.ColorSchemeName, QStringLiteral("5250 Default"));
    EXPECT_EQ(profile.KeypadToolbarName, QStringLiteral("5250 Default"));
    EXPECT_TRUE(profile.KeyboardOptions & 0x8);
}

// Before 2.05 the data lies in flat lists and tables instead of object groups. Nearly each value
// set here is unique, so an expected number below tells which field it came from.
TEST_F(MigratePersistentDataTest, AnArchiveBefore205ConvertsItsSessionsColoursAndKeys)
{
    Archive archive;
    archive.version = 2.04;
    // The two fields meet in DisplayOptions: the style fills the low four bits, and a noBlink of 1
    // leaves bit 0x10 off.
    archive.cursorStyle = 2;
    archive.noBlink = 1;
    archive.background3270 = 0x000010;
    // The position decides the target word: index 0 (0x21) goes to word 4, index 4 (0x31) to word
    // 3 and index 5 (0x27) to word 14.
    archive.colors3270 = {0x21, 0x22, 0x23, 0x24, 0x31, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E};
    archive.colors5250 = {0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59};
    archive.background5250 = 0x000020;
    // The pair is background first, then foreground: 0x21 ends in word 3 and 0x51 in word 2.
    archive.first5250 = {0x000021, 0x000051};
    // The first session leaves code page and log file empty to exercise the fallbacks, the second
    // fills both in and must keep them.
    archive.sessions = {
        {QStringLiteral("Mainframe"), QStringLiteral("mvs.example"), 23,
         QStringLiteral("IBM-3278-2"), QString(), QStringLiteral("logon.txt"), QString()},
        {QStringLiteral("Midrange"), QStringLiteral("as400.example"), 2323,
         QStringLiteral("IBM 5250 (24x80)"), QStringLiteral("cp500"), QString(),
         QStringLiteral("mid.txt")},
    };
    // The common table feeds both the 3270 and the 5250 map, as the F5 checks at the end show.
    archive.commonKeys = {{kF5, kCas, kHostConnect}};
    archive.keys3270 = {{kF6, kCas, 5}};
    archive.models = {{QStringLiteral("Old Wide"), QStringLiteral("IBM-DYNAMIC"), 1, 30, 100}};

    auto store = FreshStore();
    // Counted before the import, so that the check for one more model does not depend on how many
    // are built in.
    const int models = store->TerminalTypes().GetCount();
    CMigratePersistentData migration;
    ASSERT_EQ(migration.Import(*store, archive.Bytes()), ArchiveReader::kNoError);

    const auto mainframe = store->FindSessionProfile(QStringLiteral("Mainframe"));
    ASSERT_TRUE(mainframe);
    EXPECT_EQ(mainframe->Host, QStringLiteral("mvs.example:23"));
    // The old list names the model by its telnet type, IBM-3278-2; the import looks up today's
    // model name for it.
    EXPECT_EQ(mainframe->ModelName, QStringLiteral("IBM 3279-2 (24x80)"));
    EXPECT_EQ(mainframe->Family, 17u);
    EXPECT_EQ(mainframe->LanguageFile, QStringLiteral("cp037"));   // the default code page
    EXPECT_EQ(mainframe->ScriptFile, QStringLiteral("logon.txt"));
    // No log file was given, so the name is made from the session name with ".log" added.
    EXPECT_EQ(mainframe->LogFile, QStringLiteral("Mainframe.log"));
    // The test sets no font, so these font numbers rest on what an Archive holds by default.
    EXPECT_EQ(mainframe->ScreenFontHeight, 17);
    EXPECT_EQ(mainframe->ScreenFontWidth, 9);
    EXPECT_EQ(mainframe->ScreenFont.height, -18);
    EXPECT_EQ(mainframe->ScreenFont.weight, -200);
    EXPECT_EQ(mainframe->ScreenFont.faceName, QStringLiteral("Old Mono"));
    EXPECT_EQ(mainframe->ScreenFont.charSet, 2);
    EXPECT_TRUE(mainframe->FontOptions & 0x1);
    EXPECT_EQ(mainframe->DisplayOptions & 0xF, 2u);
    EXPECT_FALSE(mainframe->DisplayOptions & 0x10);   // the old file said: no blinking
    const auto midrange = store->FindSessionProfile(QStringLiteral("Midrange"));
    ASSERT_TRUE(midrange);
    EXPECT_EQ(midrange->Host, QStringLiteral("as400.example:2323"));
    EXPECT_EQ(midrange->LanguageFile, QStringLiteral("cp500"));
    EXPECT_EQ(midrange->LogFile, QStringLiteral("mid.txt"));
    EXPECT_TRUE(midrange->KeyboardOptions & 0x8);

    // The colour tables went into the schemes the sessions name.
    const auto colors3270 = store->FindColorScheme(QStringLiteral("3270 Default"));
    // Words come in pairs: attribute n has its foreground in word 2n and its background in word 2n
    // + 1. Word 0 still has the built-in green.
    EXPECT_EQ(colors3270->GetColor(0), kGreen);
    EXPECT_EQ(colors3270->GetColor(3), 0x31u);    // background of attribute 1
    EXPECT_EQ(colors3270->GetColor(4), 0x21u);    // foreground of attribute 2
    EXPECT_EQ(colors3270->GetColor(12), kSilver);  // attribute 6
    EXPECT_EQ(colors3270->GetColor(14), 0x27u);   // attribute 7
    EXPECT_EQ(colors3270->GetColor(5), 0x10u);    // every background
    const auto colors5250 = store->FindColorScheme(QStringLiteral("5250 Default"));
    EXPECT_EQ(colors5250->GetColor(0), kGreen);
    EXPECT_EQ(colors5250->GetColor(2), 0x51u);
    EXPECT_EQ(colors5250->GetColor(3), 0x21u);
    EXPECT_EQ(colors5250->GetColor(4), 0x52u);
    // Attributes 10 and 11 (words 20 and 22) still show their built-in silver and white.
    EXPECT_EQ(colors5250->GetColor(20), kSilver);
    EXPECT_EQ(colors5250->GetColor(22), kWhite);
    EXPECT_EQ(colors5250->GetColor(7), 0x20u);

    // The built-in maps took the old key tables, then the renumbering and the defaults.
    const auto map3270 = store->FindKeyboardMap(QStringLiteral("3270 Default"));
    EXPECT_EQ(map3270->GetFunctionAtKey(kF5, kCas), static_cast<int>(kHostConnect));
    EXPECT_EQ(map3270->GetFunctionAtKey(kF6, kCas), 32905);
    const auto map5250 = store->FindKeyboardMap(QStringLiteral("5250 Default"));
    EXPECT_EQ(map5250->GetFunctionAtKey(kF5, kCas), static_cast<int>(kHostConnect));

    ASSERT_EQ(store->TerminalTypes().GetCount(), models + 1);
    // A plain pointer into the store's table, to be checked before use and not to be kept beyond
    // the store.
    const TERMINALTYPE* wide = store->TerminalTypes().FindTypeByName(QStringLiteral("Old Wide"));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->family, 17u);
    EXPECT_EQ(wide->columns, 100);
}

// Shows that the maps are restored even when nothing replaces their keys. The map is emptied
// first, since otherwise a reset could not be told from no action at all.
TEST_F(MigratePersistentDataTest, AnArchiveBefore202HasNoKeyTablesSoTheMapsAreReset)
{
    Archive archive;
    archive.version = 2.01;
    archive.sessions = {{QStringLiteral("Unix"), QStringLiteral("unix.example"), 23,
                         QStringLiteral("DEC-VT100")}};
    auto store = FreshStore();
    const auto vt = store->FindKeyboardMap(QStringLiteral("VT100 Default"));
    const std::size_t defaults = vt->GetEntries().size();
    vt->RemoveAll();
    CMigratePersistentData migration;
    ASSERT_EQ(migration.Import(*store, archive.Bytes()), ArchiveReader::kNoError);
    // Read through the pointer taken before the import, so the existing map object must have been
    // refilled; a new map put in its place would leave this one empty.
    EXPECT_EQ(vt->GetEntries().size(), defaults);
    const auto unix = store->FindSessionProfile(QStringLiteral("Unix"));
    ASSERT_TRUE(unix);
    EXPECT_EQ(unix->ModelName, QStringLiteral("VT100"));
    // Unlike the 3270 session of the previous test, this one gets neither the default code page
    // nor a log file name.
    EXPECT_TRUE(unix->LanguageFile.isEmpty());
    EXPECT_TRUE(unix->LogFile.isEmpty());
    EXPECT_EQ(store->FindColorScheme(QStringLiteral("VT100 Default"))->GetColor(0), kGreen);
}

// Damaged archives: the import ends with the cause and the store is exactly as it was.
TEST_F(MigratePersistentDataTest, DamagedArchivesLeaveTheStoreAsItWas)
{
    const QByteArray good = ObjectArchive().Bytes();
    // Without sessions the count is four zero bytes, which gives the search below a fixed pattern
    // to find.
    Archive hugeSessions = ObjectArchive();
    hugeSessions.sessions.clear();
    QByteArray hugeSessionCount = hugeSessions.Bytes();
    // The session count sits right after the six unused words following the font width.
    const QByteArray emptyList = QByteArray(24, '\x66') + QByteArray(4, '\0');
    const qsizetype countAt = hugeSessionCount.indexOf(emptyList) + 24;
    // Little-endian 0x7FFFFFFF, the largest signed 32-bit number. The reader must run into the end
    // of the data instead of trusting the count.
    hugeSessionCount.replace(countAt, 4, QByteArray("\xFF\xFF\xFF\x7F", 4));

    Archive hugeKeys;
    // The key tables are present in a 2.04 archive, so this version makes the reader reach the
    // count.
    hugeKeys.version = 2.04;
    hugeKeys.commonKeys = {{kF5, kCas, 0x01}};
    QByteArray hugeKeyCount = hugeKeys.Bytes();
    // The pattern is one key table: count 1 in four bytes, key 0x74 in two, modifiers 0x07 in one
    // and function 1 in four, together 11. The length is given because the text contains NUL
    // bytes.
    const qsizetype keysAt = hugeKeyCount.indexOf(QByteArray("\x01\0\0\0\x74\0\x07\x01\0\0\0", 11));
    hugeKeyCount.replace(keysAt, 4, QByteArray("\xFF\xFF\xFF\xFF", 4));

    Archive hugeObjects = ObjectArchive();
    // Announces 268,435,456 profiles without a single byte for them, so the first one already hits
    // the end.
    hugeObjects.groups = {{QStringLiteral("sdat"), 0x10000000, {}}};
    Archive unknownTag = ObjectArchive();
    // Inserted as the second group: the schemes in front have been read when the unknown tag turns
    // up, so a half-done import would show in the snapshot.
    unknownTag.groups.insert(unknownTag.groups.begin() + 1,
                             Group{QStringLiteral("macr"), 2, QByteArray(40, 'm')});
    Archive badToolbar = ObjectArchive();
    // Only the last byte of the last object is missing. Everything before it reads properly, which
    // makes this the latest point at which an import can fail.
    badToolbar.groups.push_back({QStringLiteral("tbar"), 1,
                                 oldsettings::Toolbar(QStringLiteral("Cut"), 0, 0xE800, 0).chopped(1)});

    const struct {
        const char* name;
        QByteArray bytes;
        int cause;
        const char* text;
    } cases[] = {
        {"empty", QByteArray(), ArchiveReader::kEndOfFile, "Premature end of file"},
        {"inside the version", good.left(5), ArchiveReader::kEndOfFile, "Premature end of file"},
        {"inside the sessions", good.left(200), ArchiveReader::kEndOfFile, "Premature end of file"},
        {"inside the last object", good.left(good.size() - 30), ArchiveReader::kEndOfFile,
         "Premature end of file"},
        {"huge session count", hugeSessionCount, ArchiveReader::kEndOfFile, "Premature end of file"},
        {"huge key count", hugeKeyCount, ArchiveReader::kEndOfFile, "Premature end of file"},
        {"huge object count", hugeObjects.Bytes(), ArchiveReader::kEndOfFile,
         "Premature end of file"},
        {"unknown tag", unknownTag.Bytes(), ArchiveReader::kBadClass, "Wrong object type \"macr\""},
        {"inside the last toolbar", badToolbar.Bytes(), ArchiveReader::kEndOfFile,
         "Premature end of file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, so that one failure cannot influence the next snapshot.
        auto store = FreshStore();
        const StoreState before = StateOf(*store);
        CMigratePersistentData migration;
        EXPECT_EQ(migration.Import(*store, c.bytes), c.cause);
        // The text is asked from the same migration object after Import has returned. For the
        // unknown tag it quotes the four characters from the archive.
        EXPECT_EQ(migration.FailureText(), QString::fromLatin1(c.text));
        EXPECT_TRUE(StateOf(*store) == before);
    }
}

// Covers the two starts around an import. The inner block destroys the first store before the
// second start, as between two runs of the program.
TEST_F(MigratePersistentDataTest, FirstStartWithAnOldArchiveImportsItOnce)
{
    WriteArchive(ObjectArchive().Bytes());
    {
        auto store = Load();
        EXPECT_TRUE(store->FindSessionProfile(QStringLiteral("Old Host")));
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("Old Host.tsp")));
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("Standard.ttb")));
    }
    // Load has replaced the old archive with a record in today's format under the same file name;
    // the second Load below imports nothing from it.
    SettingsArchiveRecord record;
    ASSERT_EQ(record.read(testfiles::readBytes(folder + QStringLiteral("Termora.dat"))),
              SettingsArchiveRecord::kNoError);
    EXPECT_EQ(record.version, SettingsArchiveRecord::kCurrentVersion);

    // The next start reads the data folder: a profile file changed since is what it sees.
    QFile::remove(folder + QStringLiteral("Green 3270.tcs"));
    auto again = Load();
    EXPECT_TRUE(again->FindSessionProfile(QStringLiteral("Old Host")));
    // Importing again would have brought this scheme back, since it was part of the old archive.
    EXPECT_FALSE(again->FindColorScheme(QStringLiteral("Green 3270")));
}

// The folder already holds a profile, so the test can tell a start that carries on from one that
// gives up after the failed import.
TEST_F(MigratePersistentDataTest, FirstStartWithADamagedArchiveTellsTheUserAndStarts)
{
    ASSERT_TRUE(testfiles::writeBytes(
        folder + QStringLiteral("Kept.tsp"),
        "[Session Profile]\nName=Kept\nHost=h,23\nTerminalType=3279,24,80,IBM-3278-2-E,24,80\n"));
    const QByteArray damaged = ObjectArchive().Bytes().left(400);
    WriteArchive(damaged);

    // Exactly one message box is expected, and Load still has to return 1.
    auto store = Load(1);
    ASSERT_EQ(lastBoxes.size(), 1u);
    EXPECT_EQ(lastBoxes[0].text,
              QStringLiteral("CArchiveException thrown loading '%1Termora.dat', cause: Premature end "
                             "of file")
                  .arg(folder));
    // The mask keeps just the bits that choose the buttons, so the icon may change without failing
    // this check.
    EXPECT_EQ(lastBoxes[0].style & platform::MB_TYPEMASK, platform::MB_OK);
    // Nothing of the archive; the data folder as on any start; the archive kept for another try.
    EXPECT_TRUE(store->FindSessionProfile(QStringLiteral("Kept")));
    EXPECT_FALSE(store->FindSessionProfile(QStringLiteral("Old Host")));
    // The three built-in schemes. The archive begins with two more, and neither may be left behind
    // by the failed import.
    EXPECT_EQ(store->ColorSchemes().Size(), 3u);
    EXPECT_EQ(testfiles::readBytes(folder + QStringLiteral("Termora.dat")), damaged);
}

// Load runs here with no message box expected, so a missing archive counts as a normal first start
// and not as a failure.
TEST_F(MigratePersistentDataTest, FirstStartWithoutAnArchiveImportsNothing)
{
    auto store = Load();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("Termora.dat")));
    EXPECT_EQ(store->SessionProfiles().Size(), 0u);
    // The built-in maps for 3270, 5250 and VT100.
    EXPECT_EQ(store->KeyboardMaps().Size(), 3u);
}

} // namespace migratetest
