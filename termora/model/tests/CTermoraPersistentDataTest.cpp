/*
 * Runs the store of profiles, macros, keyboard maps, color schemes and toolbars against real files
 * in a sandbox folder. The tests plant files, load a store, change it through its add, delete and
 * save calls, and then check both the objects in memory and what lies on disk. Message boxes are
 * scripted, so a test can answer them and count them; load() insists that none appears. The later
 * tests cover a settings archive that is cut short, damaged or cannot be opened, a store without a
 * data folder, and a folder holding files of other users.
 */
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/tests/QStringPrinting.h"
#include "termora/model/StoreStrings.h"

#include "common/CommonStrings.h"
#include "platform/AppBase.h"
#include "platform/KeptFile.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "platform/WritePlace.h"
#include "testsupport/ConfigSandbox.h"
#include "testsupport/PlantedFiles.h"
#include "testsupport/TestFiles.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "testsupport/UnprivilegedRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <map>
#include <memory>
#include <ostream>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// The part that test profiles share, placed after the section header and the name. The Host line
// is needed: the scan test shows that a profile without one is skipped.
const char* const kProfileBody =
    "Host=h,23\nTerminalType=3279,24,80,IBM-3278-2-E,24,80\n";

class PersistentDataTest : public ::testing::Test
{
protected:
    // Uses sandbox.root(), so sandbox must stay declared before folder. Both string tables go in
    // before a store exists, since tests compare the wording of messages.
    PersistentDataTest() : folder(sandbox.root() + QStringLiteral("/data/"))
    {
        platform::StringTable::install(kStoreStrings, kStoreStringCount);
        platform::StringTable::install(kCommonStrings, kCommonStringCount);
        QDir().mkpath(folder);
    }

    QString path(const QString& file) const { return folder + file; }

    // A failed ASSERT leaves only this helper, not the test that called it, and it needs a
    // function returning void.
    void write(const QString& file, const QByteArray& bytes)
    {
        ASSERT_TRUE(testfiles::writeBytes(path(file), bytes));
    }

    // The file name and the profile name are independent, which lets a test put clashing names
    // into two files.
    void writeProfile(const QString& file, const QString& name)
    {
        write(file, ("[Session Profile]\nName=" + name + "\n" + kProfileBody).toUtf8());
    }

    // A loaded store on the data folder; no message box expected.
    std::unique_ptr<CTermoraPersistentData> load()
    {
        // Lives only for this call, so boxes that come up later need a script of their own. The
        // checks here are EXPECT because ASSERT cannot be used in a function that returns a value.
        testsupport::ScriptedMessageBoxes boxes;
        auto store = std::make_unique<CTermoraPersistentData>(folder);
        EXPECT_EQ(store->Load(), 1);
        EXPECT_TRUE(boxes.requests().empty());
        return store;
    }

    ConfigSandbox sandbox;
    platform::AppBase app;
    QString folder;
};

TEST_F(PersistentDataTest, FirstStartHoldsAndWritesTheBuiltInObjects)
{
    auto store = load();
    // Neither Load nor the Save further down creates the archive when there was none; only the
    // object files appear.
    EXPECT_FALSE(QFile::exists(store->ArchivePath()));
    ASSERT_EQ(store->ColorSchemes().Size(), 3u);
    ASSERT_EQ(store->KeyboardMaps().Size(), 3u);
    ASSERT_EQ(store->Toolbars().Size(), 7u);
    // The built-in objects exist only in memory at this point, and the modified mark is what makes
    // the Save below write them.
    for (const auto& entry : store->Toolbars())
        EXPECT_TRUE(entry.second->IsModified()) << entry.first.toStdString();
    EXPECT_EQ(store->FindToolbar(QStringLiteral("3270 Custom"))->GetId(), 209);
    EXPECT_EQ(store->FindToolbar(QStringLiteral("5250 Custom"))->GetId(), 210);
    EXPECT_EQ(store->FindToolbar(QStringLiteral("VT100 Custom"))->GetId(), 211);
    EXPECT_EQ(store->FindToolbar(QStringLiteral("Standard"))->GetId(), 201);

    EXPECT_EQ(store->Save(), 1);
    for (const char* file : {"3270 Default.tcs", "5250 Default.tkm", "VT100 Default.tkm",
                             "Standard.ttb", "VT100 Custom.ttb"})
        EXPECT_TRUE(QFile::exists(path(QString::fromLatin1(file)))) << file;
    EXPECT_FALSE(store->FindKeyboardMap(QStringLiteral("3270 Default"))->IsModified());
    EXPECT_FALSE(QFile::exists(store->ArchivePath()));

    // The next start reads them back, ids included, with nothing left to write.
    auto again = load();
    // Still seven: the toolbars read from the files take the place of the built-in ones of the
    // same name instead of joining them.
    EXPECT_EQ(again->Toolbars().Size(), 7u);
    EXPECT_EQ(again->FindToolbar(QStringLiteral("5250 Custom"))->GetId(), 210);
    EXPECT_FALSE(again->FindColorScheme(QStringLiteral("VT100 Default"))->IsModified());
    EXPECT_EQ(again->FindKeyboardMap(QStringLiteral("3270 Default"))->GetEntries().size(),
              store->FindKeyboardMap(QStringLiteral("3270 Default"))->GetEntries().size());
}

// The renames onto each file of the folder while it is watched: an atomic write is one rename of a
// finished temporary file; a file written in place shows as closed after writing.
class FolderWatch
{
public:
    // Non-blocking, because writesByName reads until nothing is left; a blocking descriptor would
    // hang on the last read.
    explicit FolderWatch(const QString& folder)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(m_fd, 0);
        EXPECT_GE(inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                    IN_MOVED_TO | IN_CLOSE_WRITE),
                  0);
    }
    ~FolderWatch() { ::close(m_fd); }
    // The object owns the descriptor, and a copy would close it a second time.
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Renames onto each name; a write in place counts as a second write, so it shows as well.
    std::map<QString, int> writesByName()
    {
        std::map<QString, int> writes;
        // The kernel's event records are read in place, so the buffer needs their alignment. It
        // also has to hold at least one record with the longest file name, or the read fails.
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            // An empty queue gives -1 on the non-blocking descriptor, which is the normal way out
            // of the loop.
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // An event about the watched folder itself carries no name and is not counted.
                if (event->len > 0)
                    ++writes[QFile::decodeName(event->name)];
                // Records vary in length, because len covers the name and its padding. "Logon.mac"
                // with its closing zero takes 10 bytes, padded to 16; with the 16-byte header the
                // next record starts 32 bytes on.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return writes;
    }

private:
    int m_fd;
};

TEST_F(PersistentDataTest, SaveWritesEachObjectFileInOneWrite)
{
    auto store = load();
    auto profile = std::make_shared<CTermoraSessionProfile>(*store);
    profile->SetName(*store, QStringLiteral("Payroll"));
    profile->Host = QStringLiteral("h:23");
    // With false the object is only put into the store. Its file must not be written yet, or the
    // write would fall before the watch starts.
    store->AddSessionProfile(profile, false);
    auto macro = std::make_shared<CTermoraMacro>(QStringLiteral("Logon"));
    // The mark makes Save write the new macro.
    macro->SetModified(true);
    store->AddMacro(macro, false);

    // Starts after the objects are added and ends right after Save, so the counts belong to that
    // one Save. Events are queued as the writes happen, so no waiting is needed.
    FolderWatch watch(folder);
    EXPECT_EQ(store->Save(), 1);
    const std::map<QString, int> writes = watch.writesByName();
    // At least one file of each kind of object, so that every writer is covered.
    const QStringList objectFiles = {
        QStringLiteral("Payroll.tsp"),      QStringLiteral("Logon.mac"),
        QStringLiteral("3270 Default.tkm"), QStringLiteral("5250 Default.tcs"),
        QStringLiteral("Standard.ttb"),     QStringLiteral("VT100 Custom.ttb"),
    };
    for (const QString& file : objectFiles) {
        SCOPED_TRACE(file.toStdString());
        const auto found = writes.find(file);
        // Stops here when the file was not written, since the next line reads through the
        // iterator.
        ASSERT_NE(found, writes.end());
        EXPECT_EQ(found->second, 1);
    }
}

TEST_F(PersistentDataTest, ScanReadsEveryKindAndSkipsUnreadableFiles)
{
    writeProfile(QStringLiteral("lower.tsp"), QStringLiteral("Lower"));
    // The extension counts in any case, here and for "night.Tcs". "other.txt" is passed over
    // although its content starts like a profile.
    writeProfile(QStringLiteral("UPPER.TSP"), QStringLiteral("Upper"));
    write(QStringLiteral("broken.tsp"), "[Session Profile]\nName=Broken\n");   // no host
    write(QStringLiteral("empty.tsp"), "");
    write(QStringLiteral("mine.tkm"), "[Keyboard Map]\nName=Mine\nType=VT100\n");
    write(QStringLiteral("bad.tkm"), "[Keyboard Map]\nType=VT100\n");
    write(QStringLiteral("night.Tcs"), "[Color Scheme]\nName=Night\nType=5250\n");
    write(QStringLiteral("other.txt"), "[Session Profile]\nName=Other\n");

    // load() accepts no message box, so the broken and empty files have to be skipped without a
    // word.
    auto store = load();
    EXPECT_EQ(store->SessionProfiles().Size(), 2u);
    EXPECT_TRUE(store->FindSessionProfile(QStringLiteral("lower")));
    EXPECT_TRUE(store->FindSessionProfile(QStringLiteral("upper")));
    EXPECT_FALSE(store->FindSessionProfile(QStringLiteral("Broken")));
    // The three built-in maps and "Mine"; bad.tkm has no name and does not count.
    EXPECT_EQ(store->KeyboardMaps().Size(), 4u);
    ASSERT_TRUE(store->FindKeyboardMap(QStringLiteral("MINE")));
    EXPECT_EQ(store->FindKeyboardMap(QStringLiteral("MINE"))->GetType(), 259u);
    EXPECT_EQ(store->ColorSchemes().Size(), 4u);
    EXPECT_TRUE(store->FindColorScheme(QStringLiteral("night")));
}

TEST_F(PersistentDataTest, NamesDifferingOnlyInCaseLeaveOneObject)
{
    writeProfile(QStringLiteral("a.tsp"), QStringLiteral("Host One"));
    writeProfile(QStringLiteral("b.tsp"), QStringLiteral("HOST one"));
    auto store = load();
    // The two files hold one name as the store sees it. Which of them wins is left open here.
    EXPECT_EQ(store->SessionProfiles().Size(), 1u);
    ASSERT_TRUE(store->FindSessionProfile(QStringLiteral("host ONE")));

    // Only "a"-"z" fold: a non-ASCII letter keeps its case.
    store->AddColorScheme(std::make_shared<CTermoraColorScheme>(QStringLiteral("\u00e9t\u00e9"), 16),
                          false);
    store->AddColorScheme(std::make_shared<CTermoraColorScheme>(QStringLiteral("\u00c9T\u00c9"), 16),
                          false);
    // Three built-in schemes and the two added ones, which stay apart because their accented
    // capitals do not fold.
    EXPECT_EQ(store->ColorSchemes().Size(), 5u);
    // Folded, the name asked for is "étÉ", while the stored ones are "été" and "ÉtÉ", so it
    // matches neither.
    EXPECT_FALSE(store->FindColorScheme(QStringLiteral("\u00e9T\u00c9")));
}

TEST_F(PersistentDataTest, ReplacingKeepsAHeldObjectValid)
{
    auto store = load();
    const auto held = store->FindColorScheme(QStringLiteral("3270 Default"));
    ASSERT_TRUE(held);
    // Differs from the built-in name only in case, so it replaces that entry rather than joining
    // it.
    auto replacement = std::make_shared<CTermoraColorScheme>(QStringLiteral("3270 DEFAULT"), 16);
    replacement->SetModified(true);
    // With true the object is written at once, which clears its modified mark. The file takes the
    // spelling of the new name.
    store->AddColorScheme(replacement, true);

    EXPECT_EQ(store->FindColorScheme(QStringLiteral("3270 default")), replacement);
    EXPECT_EQ(held->GetName(), u"3270 Default");   // still alive and intact
    EXPECT_FALSE(replacement->IsModified());
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("3270 DEFAULT.tcs"))));
}

TEST_F(PersistentDataTest, AddedToolbarWithAClashingIdIsRenumbered)
{
    auto store = load();
    // Id 201 already belongs to "Standard". The new toolbar gets 212, one above the 211 of "VT100
    // Custom", and is marked modified so that the changed id reaches its file.
    auto toolbar = std::make_shared<CTermoraToolbar>(QStringLiteral("Mine"), 2, 201, 1, 0, 0);
    store->AddToolbar(toolbar, false);
    EXPECT_EQ(toolbar->GetId(), 212);
    EXPECT_TRUE(toolbar->IsModified());
}

TEST_F(PersistentDataTest, DeleteRemovesTheFileFirst)
{
    writeProfile(QStringLiteral("gone.tsp"), QStringLiteral("Gone"));
    auto store = load();
    // Kept through the whole test to show that a failed delete leaves this very object in the
    // store, and that a successful one does not destroy it for others who hold it.
    const auto held = store->FindSessionProfile(QStringLiteral("Gone"));
    ASSERT_TRUE(held);

    {   // No: nothing changes.
        testsupport::ScriptedMessageBoxes boxes{platform::IDNO};
        EXPECT_FALSE(store->DeleteSessionProfile(QStringLiteral("gone"), true));
        ASSERT_EQ(boxes.requests().size(), 1u);
        // The question repeats the name as the caller spelled it, not as it is stored.
        EXPECT_EQ(boxes.requests()[0].text,
                  u"Are you sure you want to delete the session profile 'gone'?");
        EXPECT_TRUE(store->FindSessionProfile(QStringLiteral("Gone")));
        EXPECT_TRUE(QFile::exists(path(QStringLiteral("gone.tsp"))));
    }

    {   // A file that cannot be removed (here a folder in its place) keeps the object in the
        // store, and the user learns why.
        ASSERT_TRUE(QFile::remove(path(QStringLiteral("gone.tsp"))));
        // The folder inside makes the path a directory that is not empty, which neither a file
        // removal nor a plain folder removal can take away.
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("gone.tsp/inside"))));
        testsupport::ScriptedMessageBoxes boxes{platform::IDOK};
        // With false no question is asked, so the one box counted below is the error message.
        EXPECT_FALSE(store->DeleteSessionProfile(QStringLiteral("Gone"), false));
        EXPECT_EQ(store->FindSessionProfile(QStringLiteral("Gone")), held);
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].text,
                  QStringLiteral("Unable to save settings to '%1': Access denied")
                      .arg(path(QStringLiteral("gone.tsp"))));
        EXPECT_EQ(boxes.requests()[0].style & platform::MB_ICONMASK, platform::MB_ICONERROR);
        ASSERT_TRUE(QDir(path(QStringLiteral("gone.tsp"))).removeRecursively());
    }
    writeProfile(QStringLiteral("gone.tsp"), QStringLiteral("Gone"));

    EXPECT_TRUE(store->DeleteSessionProfile(QStringLiteral("GONE"), false));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("gone.tsp"))));
    EXPECT_FALSE(store->FindSessionProfile(QStringLiteral("Gone")));
    EXPECT_EQ(held->Name, u"Gone");
    // A name that is no longer in the store gives false.
    EXPECT_FALSE(store->DeleteSessionProfile(QStringLiteral("Gone"), false));
}

TEST_F(PersistentDataTest, TruncatedArchiveIsRewrittenSilently)
{
    SettingsArchiveRecord record;
    record.wordA = 7;
    const QByteArray bytes = record.toBytes();
    // Cut after 20 bytes, the data ends before the record does. That case is repaired without
    // asking, unlike the damage in the next test.
    write(QString::fromLatin1(CTermoraPersistentData::kArchiveName), bytes.left(20));

    auto store = load();
    // Load has already written the archive anew, so nothing of it is left to save.
    EXPECT_FALSE(store->IsArchiveChanged());
    SettingsArchiveRecord reread;
    EXPECT_EQ(reread.read(testfiles::readBytes(store->ArchivePath())),
              SettingsArchiveRecord::kNoError);
    EXPECT_EQ(reread.version, SettingsArchiveRecord::kCurrentVersion);
}

TEST_F(PersistentDataTest, DamagedArchiveAsksAndCancelEndsStartUp)
{
    // A text length that no text may have: any cause but the end of the data.
    QByteArray bytes = SettingsArchiveRecord().toBytes().left(12);
    bytes += QByteArray::fromHex("fffeffffffffffffffffffffffffffffffff7f");
    write(QString::fromLatin1(CTermoraPersistentData::kArchiveName), bytes);
    // Proves that the bytes reach the intended path: an end-of-file cause would be handled
    // silently, as in the truncated case, and no box would appear.
    SettingsArchiveRecord probe;
    const int cause = probe.read(bytes);
    ASSERT_NE(cause, SettingsArchiveRecord::kNoError);
    ASSERT_NE(cause, SettingsArchiveRecord::kEndOfFile);

    // Cancel goes first and must leave the damaged file as it is, or the second store would find
    // nothing to ask about. Cancel also leaves the store without even the built-in objects.
    for (const int answer : {platform::IDCANCEL, platform::IDOK}) {
        testsupport::ScriptedMessageBoxes boxes{answer};
        CTermoraPersistentData store(folder);
        EXPECT_EQ(store.Load(), answer == platform::IDOK ? 1 : 0);
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.requests()[0].text.startsWith(QStringLiteral("CArchiveException thrown loading '") +
                                                        store.ArchivePath() + QStringLiteral("', cause: ")));
        EXPECT_EQ(boxes.requests()[0].style & platform::MB_TYPEMASK, platform::MB_OKCANCEL);
        EXPECT_EQ(store.KeyboardMaps().Size(), answer == platform::IDOK ? 3u : 0u);
    }
}

TEST_F(PersistentDataTest, UnopenableArchiveAsksAbortRetryIgnore)
{
    // A link to itself cannot be opened, for any user, and is not a missing file.
    const QString archive = path(QString::fromLatin1(CTermoraPersistentData::kArchiveName));
    // Following the link never ends, so the open fails with an error other than "not found", which
    // would count as a first start.
    ASSERT_TRUE(QFile::link(archive, archive));

    // The first store uses up two answers: Retry tries the open again, which fails and asks once
    // more, and Abort ends the load. Ignore is left for the second store.
    testsupport::ScriptedMessageBoxes boxes{platform::IDRETRY, platform::IDABORT,
                                            platform::IDIGNORE};
    CTermoraPersistentData aborted(folder);
    EXPECT_EQ(aborted.Load(), 0);
    ASSERT_EQ(boxes.requests().size(), 2u);
    EXPECT_TRUE(boxes.requests()[0].text.startsWith(archive + QStringLiteral(" file open failure: ")));
    EXPECT_EQ(boxes.requests()[0].style & platform::MB_TYPEMASK, platform::MB_ABORTRETRYIGNORE);
    EXPECT_EQ(aborted.KeyboardMaps().Size(), 0u);

    CTermoraPersistentData ignored(folder);
    EXPECT_EQ(ignored.Load(), 1);
    // The count runs on from the first store: two boxes there and one here.
    EXPECT_EQ(boxes.requests().size(), 3u);
    EXPECT_EQ(ignored.KeyboardMaps().Size(), 3u);
}

TEST_F(PersistentDataTest, ReadOnlyArchiveFailsSaveWithOneMessageButWritesObjects)
{
    const QString archive = path(QString::fromLatin1(CTermoraPersistentData::kArchiveName));
    // Ten bytes are too few for a record, so Load wants to write the archive anew and runs into
    // the missing write permission.
    write(QString::fromLatin1(CTermoraPersistentData::kArchiveName), SettingsArchiveRecord().toBytes().left(10));
    QFile::setPermissions(archive, QFile::ReadOwner);

    testsupport::ScriptedMessageBoxes boxes;
    CTermoraPersistentData store(folder);
    // The failed save of the archive does not fail the load, and the object files are written all
    // the same.
    EXPECT_EQ(store.Load(), 1);   // its Save failed and showed the message
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.requests()[0].text.startsWith(QStringLiteral("Unable to save settings to '") + archive));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Standard.ttb"))));
    QFile::setPermissions(archive, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(PersistentDataTest, MacrosAndTheRecentList)
{
    auto store = load();
    auto macro = std::make_shared<CTermoraMacro>(QStringLiteral("Logon"));
    macro->SetModified(true);
    store->AddMacro(macro, true);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Logon.mac"))));
    ASSERT_EQ(store->RecentMacros().names(), QStringList{QStringLiteral("Logon")});

    // Found in another case, the macro leaves the store, the folder and the recent list together.
    EXPECT_TRUE(store->DeleteMacro(QStringLiteral("logon"), false));
    EXPECT_TRUE(store->RecentMacros().names().isEmpty());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Logon.mac"))));
}

// Without a data folder (none was left at start) the store reads and writes no folder: not the
// current folder's profiles, objects or archive, whatever is added, saved or deleted, and the
// writers of single objects write nothing either. Nothing is said: the user was told at start. What
// was changed stays changed.
TEST_F(PersistentDataTest, WithoutADataFolderNoFolderIsReadOrWritten)
{
    writeProfile(QStringLiteral("Mine.tsp"), QStringLiteral("Mine"));
    write(QStringLiteral("mine.tkm"), "[Keyboard Map]\nName=Mine\nType=VT100\n");
    write(QStringLiteral("Termora.dat"), "not an archive");
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QString current = QDir::currentPath();
    // An empty folder name in front of a file name gives a relative path. With the planted folder
    // as the current one, such a slip would read or change these very files.
    ASSERT_TRUE(QDir::setCurrent(folder));

    testsupport::ScriptedMessageBoxes boxes;
    // Braces are needed: with parentheses the line would declare a function.
    CTermoraPersistentData store{QString()};
    EXPECT_FALSE(store.HasDataFolder());
    // Empty rather than the bare file name, which would point into the current folder.
    EXPECT_EQ(store.DataFile(QStringLiteral("known_hosts")), QString());
    EXPECT_EQ(store.Load(), 1);
    EXPECT_EQ(store.SessionProfiles().Size(), 0u);
    EXPECT_EQ(store.KeyboardMaps().Size(), 3u);

    auto profile = std::make_shared<CTermoraSessionProfile>(store);
    profile->SetVtHostDefaults(store);
    profile->SetName(store, QStringLiteral("New"));
    profile->Host = QStringLiteral("h");
    EXPECT_EQ(profile->LogFile, QString());
    store.AddSessionProfile(profile, true);
    auto macro = std::make_shared<CTermoraMacro>(QStringLiteral("Logon"));
    macro->SetModified(true);
    store.AddMacro(macro, true);
    const auto scheme = store.FindColorScheme(QStringLiteral("VT100 Default"));
    // Called directly, the writer reports failure, whereas Save below returns 1 because having no
    // folder is no error there.
    EXPECT_FALSE(scheme->WriteFile(store.DataFolder(), scheme->GetFileName()));
    EXPECT_EQ(store.Save(), 1);
    EXPECT_TRUE(profile->Modified);
    EXPECT_TRUE(macro->IsModified());
    EXPECT_TRUE(scheme->IsModified());
    // There is no file to remove, and the delete still succeeds in the store.
    EXPECT_TRUE(store.DeleteSessionProfile(QStringLiteral("New"), false));
    EXPECT_TRUE(store.DeleteMacro(QStringLiteral("Logon"), false));

    EXPECT_TRUE(boxes.requests().empty());
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow.
    ASSERT_TRUE(QDir::setCurrent(current));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_EQ(testfiles::readBytes(path(QStringLiteral("Termora.dat"))), "not an archive");
}

// The data folder as a desktop user (umask 002, a group of one) finds it after an earlier version
// shared it with a team: closed and kept by the program, it gives only the user's own files that
// nobody else may write. Another user's profile, a pipe (never waited on), a link and a file the
// team may write are not used, and named in one box; what is saved there is the user's alone.
TEST_F(PersistentDataTest, AsADesktopUserOnlyTheUsersOwnFilesOfTheDataFolderAreRead)
{
    using Run = testsupport::UnprivilegedRun;
    const QByteArray body = kProfileBody;
    // The lambda lays out the folder beforehand, with owners that only root can assign. A true
    // result means that the checks were left to a run as the desktop user, and this one is
    // finished.
    if (Run::RanAsDesktopUser([&body](const QString& prepared) {
            const QString data = prepared + "/data";
            ASSERT_TRUE(planted::folder(data, 0775, Run::kDesk, Run::kTeamGroup));
            ASSERT_TRUE(planted::file(data + "/Own.tsp", "[Session Profile]\nName=Own\n" + body, 0664, Run::kDesk));
            ASSERT_EQ(::chown(QFile::encodeName(data + "/Own.tsp").constData(), Run::kDesk, Run::kTeamGroup), 0);
            ASSERT_TRUE(planted::file(data + "/Mine.tsp", "[Session Profile]\nName=Mine\n" + body, 0666,
                                      planted::kOther));
            // Opening a pipe for reading normally waits for a writer, and none ever comes here, so
            // a store that opened it carelessly would hang.
            ASSERT_TRUE(planted::fifo(data + "/Pipe.tsp", planted::kOther));
            // The target is a plain file of the user's own, outside the data folder, so it is the
            // link that gets refused and not the content.
            ASSERT_TRUE(planted::file(prepared + "/Linked.tsp", "[Session Profile]\nName=Linked\n" + body, 0644,
                                      Run::kDesk));
            ASSERT_TRUE(planted::link(prepared + "/Linked.tsp", data + "/Linked.tsp", planted::kOther));
            ASSERT_TRUE(planted::file(data + "/accepted_certificates", "theirs 443 00\n", 0644, planted::kOther));
        }))
        return;
    if (!Run::IsDesktopUser())
        GTEST_SKIP() << "the desktop user's folders are laid out by root";
    const QString data = Run::PreparedFolder() + "/data";
    // As Termora's start takes it: closed to others and kept.
    platform::WritePlace place;
    // The folder was laid out with mode 0775 and has to be closed and handed to KeptFile before
    // the store reads from it; 0 means that the check succeeded.
    ASSERT_EQ(place.CheckOwnFolder(QFile::encodeName(data).constData(), platform::WritePlace::OpenFolder::Close), 0);
    platform::KeptFile::Keep(place);

    testsupport::ScriptedMessageBoxes boxes{platform::IDOK};
    CTermoraPersistentData store{data};
    EXPECT_EQ(store.Load(), 1);
    QStringList names;
    for (const auto& entry : store.SessionProfiles())
        names << entry.second->Name;
    EXPECT_EQ(names, QStringList{QStringLiteral("Own")});
    // One box for all four refused files, so a single scripted answer is enough.
    ASSERT_EQ(boxes.requests().size(), 1u);
    const QString said = boxes.requests()[0].text;
    for (const char* name : {"Mine.tsp", "Pipe.tsp", "Linked.tsp", "accepted_certificates"})
        EXPECT_TRUE(said.contains(data + '/' + name + " is not a file of your own that only you may write: it is "
                                                      "not used"))
            << name << "\n" << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("Own.tsp")));

    // Saved there: the user's alone, whatever the umask.
    EXPECT_EQ(store.Save(), 1);
    for (const QString& name : QDir(data).entryList({"*.ttb", "*.tsp"}, QDir::Files)) {
        struct stat status{};
        // lstat looks at a link itself rather than at its target, so the planted link is judged by
        // its own owner.
        ASSERT_EQ(::lstat(QFile::encodeName(data + '/' + name).constData(), &status), 0);
        // Refused files of the other user stay in the folder, and their modes are not what Save
        // answers for.
        if (status.st_uid == Run::kDesk) {
            // 022 holds the write bits of the group and of others: 0644 gives 0 and passes, 0664
            // gives 020 and fails. Own.tsp, laid out as 0664, is checked too, so it must have lost
            // the group's write bit by now.
            EXPECT_EQ(status.st_mode & 022, 0u) << name.toStdString();
        }
    }
    EXPECT_EQ(boxes.requests().size(), 1u);
    // The kept folder is state of the whole process and would otherwise reach into later tests.
    platform::KeptFile::Forget();
}

} // namespace
