// The session document without a server: slots, the local folder, transfer modes, the sessions
// menu, opening session files and the start-up sessions.

#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/app/CFtpDocWindow.h"
#include "orvaneftp/engine/commands/CFtpCommandRunner.h"
#include "orvaneftp/engine/commands/FtpCommandHelp.h"
#include "orvaneftp/engine/tests/FtpAppSandbox.h"
#include "platform/MessagePump.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The sandbox is a base, so the application is ready before the document is made and is still
// there when the document goes.
class FtpDocTest : public ::testing::Test, protected FtpAppSandbox
{
protected:
    void SetUp() override
    {
        // A failure here stops the test body from running, so no test meets a null doc. The
        // document is made only after the application has started.
        ASSERT_TRUE(app.InitInstance({}, 0));
        doc = std::make_unique<CFtpDoc>(app);
    }

    // A session file in the Sessions folder.
    QString saveSession(const QString& name, uint32_t options)
    {
        // Written by a session of its own through Save, so the file has the client's format and no
        // slot of the document is taken. The file is named after the session: "site" gives
        // site.fps.
        CFtpPersistentSession session(&app);
        session.ResetToDefaults();
        session.Profile().name = name;
        session.Profile().host = "127.0.0.1";
        session.Profile().optionFlags = options;
        session.Save();
        return session.FilePath();
    }

    std::unique_ptr<CFtpDoc> doc;
    // The view hints, as the windows learn them.
    std::vector<std::pair<int, int>>& hints = windows.hints;
};

TEST_F(FtpDocTest, TenSlotsThenNone)
{
    // Slots are handed out from the lowest up, so an empty document gives 0 to 9, and then -1 when
    // none is left.
    for (int i = 0; i < CFtpDoc::kSlots; ++i)
        EXPECT_EQ(doc->AllocateSessionSlot(), i);
    EXPECT_FALSE(doc->HasFreeSlot());
    EXPECT_EQ(doc->AllocateSessionSlot(), -1);
    doc->FreeSessionSlot(4);
    // 4 is the only free slot now, so it must be the one to come back.
    EXPECT_EQ(doc->AllocateSessionSlot(), 4);
}

// A slot that only runs a script is named after it in its tab and the title.
TEST_F(FtpDocTest, AScriptOnlySlotIsNamedAfterItsScript)
{
    CFtpCommandRunner commands(*doc);
    QTemporaryDir folder;
    const QString script = folder.filePath("nightly.scp");
    testfiles::writeBytes(script, "* nothing but a comment\n");
    // -1 names no slot; the runner takes one itself, which is slot 0 in an empty document.
    ASSERT_TRUE(commands.StartScript(script, -1));
    ASSERT_TRUE(commands.ScriptRunning(0));
    EXPECT_EQ(doc->GetSessionTabText(0), "Script: nightly.scp");
    doc->UpdateTitle(0, CFtpDoc::kHintShowSlot);
    EXPECT_TRUE(doc->Title().startsWith("Script: nightly.scp")) << doc->Title().toStdString();
    // A session name goes before the script's, even while the slot still has its script.
    doc->Session(0).Profile().name = "named";
    EXPECT_EQ(doc->GetSessionTabText(0), "named");
}

// The document's one-second tick covers a host name look-up that has not answered: it times out
// and gives up as a connect does, instead of leaving the session connecting for ever.
TEST_F(FtpDocTest, AHostLookUpThatHangsTimesOutAsAConnectDoes)
{
    CFtpDocWindow window(app, *doc);
    QStringList& log = windows.logLines;
    const int slot = doc->AllocateSessionSlot();
    CFtpPersistentSession& session = doc->Session(slot);
    session.ResetToDefaults();
    session.Profile().name = "slow names";
    session.Profile().host = "files.example.invalid";
    // The 30 seconds set here are the 30000 ms that the ticks below are measured against.
    session.SetConnectionSettings(30, 0, 30, 0, 0);
    doc->SetActiveSession(slot);
    doc->ConnectSession(session, false);
    // No message is pumped: the look-up's answer cannot come before the ticks below.
    ASSERT_TRUE(session.m_control.IsLookingUp());
    // The limit counts from this tick. The clock values are handed to OnTimerTick directly, so the
    // test need not wait half a minute.
    const uint32_t started = session.m_control.ActivityTick();
    ASSERT_NE(started, 0u);
    // One millisecond short of the limit the look-up must go on; at exactly 30000 ms it is given
    // up.
    doc->OnTimerTick(started + 29999);
    EXPECT_TRUE(session.m_control.IsLookingUp());
    doc->OnTimerTick(started + 30000);
    EXPECT_FALSE(session.m_control.IsLookingUp());
    // Giving up is reported through messages, so these are pumped, for at most two seconds, until
    // the session is idle and something has been logged.
    platform::pumpUntil([&] { return !session.IsBusy() && !log.isEmpty(); }, 2000);
    EXPECT_FALSE(IsConnecting(session.State())) << log.join(u'\n').toStdString();
}

// The title tells of the shown session: another slot that closes, or that starts to connect,
// leaves it alone.
TEST_F(FtpDocTest, TheTitleTellsOfTheShownSession)
{
    for (int slot : {0, 1})
        ASSERT_EQ(doc->AllocateSessionSlot(), slot);
    doc->Session(0).Profile().name = "shown";
    doc->Session(1).Profile().name = "other";
    // Going to slot 1 and back makes the switch to 0 a real change, so the title is made after the
    // names were set.
    doc->SetActiveSession(1);
    doc->SetActiveSession(0);
    EXPECT_EQ(doc->Title(), "shown");
    doc->CloseSession(1, false);
    EXPECT_EQ(doc->Title(), "shown");
    const int third = doc->AllocateSessionSlot();
    doc->Session(third).Profile().name = "third";
    doc->Session(third).Profile().host = "127.0.0.1";
    // The third slot starts to connect without becoming the active one, so its progress must not
    // reach the title.
    doc->ConnectSession(doc->Session(third), false);
    EXPECT_EQ(doc->Title(), "shown");
}

TEST_F(FtpDocTest, NeighboursAndTheSessionsMenu)
{
    for (int slot : {0, 1, 2, 3})
        ASSERT_EQ(doc->AllocateSessionSlot(), slot);
    doc->FreeSessionSlot(1);
    doc->FreeSessionSlot(3);
    doc->Session(0).Profile().name = "zero";
    doc->Session(2).Profile().name = "two";
    // Entries are numbered by their place among the used slots, not by slot: slot 2 is the second
    // entry and gets "&2".
    EXPECT_EQ(doc->SessionsMenuItems(), QStringList({"&1 zero", "&2 two"}));
    // 32786 is the id of that second entry and leads back to slot 2; 32787 would be a third entry,
    // which does not exist, so it gives -1.
    EXPECT_EQ(doc->SlotOfSessionsMenuId(32786), 2);
    EXPECT_EQ(doc->SlotOfSessionsMenuId(32787), -1);
    // The nearest slot below, else the highest above.
    EXPECT_EQ(doc->NeighbourUsedSlot(2), 0);
    EXPECT_EQ(doc->NeighbourUsedSlot(0), 2);
    doc->FreeSessionSlot(2);
    // With only slot 0 left there is no neighbour: a slot is not its own.
    EXPECT_EQ(doc->NeighbourUsedSlot(0), -1);
    EXPECT_EQ(doc->FirstUsedSlot(), 0);
}

TEST_F(FtpDocTest, ClosingAChangedSessionOffersToSaveIt)
{
    const int slot = doc->AllocateSessionSlot();
    CFtpPersistentSession& session = doc->Session(slot);
    session.ResetToDefaults();
    session.Profile().name = "keep";
    session.SetChanged(true);
    // The answer has to be queued first, since the question is asked and answered inside
    // CloseSession.
    boxes.push(platform::IDYES);
    EXPECT_TRUE(doc->CloseSession(slot, false));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, "Do you want to save the changes you made to keep?");
    // Yes writes the session file under its name and then lets the closing go on, which frees the
    // slot.
    EXPECT_TRUE(QFile::exists(app.SessionsFolder() + "keep.fps"));
    EXPECT_FALSE(doc->InUse(slot));
}

TEST_F(FtpDocTest, LocalFolderAcceptsOnlyExistingAbsoluteFolders)
{
    QTemporaryDir dir;
    testfiles::writeBytes(dir.path() + "/a.txt", "1");
    testfiles::writeBytes(dir.path() + "/b.doc", "1");
    // Kept to show that choosing a local folder does not move the working folder of the process.
    const QString cwd = QDir::currentPath();
    struct Case
    {
        QString folder;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"relative/path", false},
        {dir.path() + "/missing", false},
        {dir.path() + "/a.txt", false},
        {"//server/share", false},
        {dir.path() + "/*.*", true},
        {dir.path(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        EXPECT_EQ(doc->SetLocalFolder(c.folder), c.accepted);
    }
    EXPECT_EQ(QDir::currentPath(), cwd);
    EXPECT_EQ(doc->GetLocalFolder(), dir.path() + "/");
    EXPECT_EQ(app.FtpString("Folders", "Local"), dir.path() + "/");

    // A new filter reads the listing again and is stored.
    hints.clear();
    // The filter is passed by pointer: a call without it, as in the loop above, leaves the filter
    // as it is.
    const QString filter = "*.txt";
    ASSERT_TRUE(doc->SetLocalFolder(dir.path(), &filter));
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(hints[0].first, CFtpDoc::kHintLocal);
    QString folder;
    QString shownFilter;
    CSortedFileList* listing = doc->GetLocalListing(folder, shownFilter);
    ASSERT_NE(listing, nullptr);
    // b.doc is filtered out, leaving a.txt alone.
    ASSERT_EQ(listing->Count(), 1);
    EXPECT_EQ(listing->GetAt(0)->Name, "a.txt");
    // Each GetLocalListing hands the caller a reference of its own, which has to be given back
    // with Release.
    listing->Release();
    EXPECT_EQ(app.FtpString("Settings", "FileFilter"), "*.txt");

    // The same folder again changes nothing; the sort key again turns the direction.
    hints.clear();
    ASSERT_TRUE(doc->SetLocalFolder(dir.path() + "/"));
    EXPECT_TRUE(hints.empty());
    // Key 0 is the one already in use, so choosing it again turns the order from ascending to
    // descending.
    doc->SortLocalList(0);
    listing = doc->GetLocalListing(folder, shownFilter);
    // Starts as true, so the false expected below can only have been written by GetSortKey.
    bool ascending = true;
    EXPECT_EQ(listing->GetSortKey(ascending), 0);
    EXPECT_FALSE(ascending);
    listing->Release();

    // A change on the folder's mount re-reads the listing.
    testfiles::writeBytes(dir.path() + "/c.txt", "1");
    hints.clear();
    // "/" lies above the folder, so the change concerns it. The number 2 is passed through
    // unchanged as the hint's second value.
    doc->OnDriveChanged(2, "/");
    listing = doc->GetLocalListing(folder, shownFilter);
    // a.txt and the new c.txt; the "*.txt" filter still holds after the re-read.
    EXPECT_EQ(listing->Count(), 2);
    listing->Release();
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(hints[0], std::make_pair(int(CFtpDoc::kHintDriveChanged), 2));
    hints.clear();
    // The folder is not below this mount, so nothing is read and no window is told.
    doc->OnDriveChanged(3, "/elsewhere/");
    EXPECT_TRUE(hints.empty());
}

TEST_F(FtpDocTest, TransferModesAndTheirCycle)
{
    CFtpPersistentSession& session = doc->Session(doc->AllocateSessionSlot());
    session.ResetToDefaults();
    struct Case
    {
        uint32_t before;
        uint32_t after;
        const char* status;
    };
    // The mask takes out the three mode bits, 28 to 30. What remains must come through each change
    // of mode untouched.
    const uint32_t others = 0x10127 & ~0x70000000u;
    for (const Case& c : std::vector<Case>{{CFtpDoc::kModeAuto, CFtpDoc::kModeBinary, "Binary"},
                                           {CFtpDoc::kModeText, CFtpDoc::kModeAuto, "Auto"},
                                           {CFtpDoc::kModeBinary, CFtpDoc::kModeText, "Text"},
                                           {0, CFtpDoc::kModeAuto, "Auto"}}) {
        SCOPED_TRACE(c.status);
        // The cycle runs Auto, Binary, Text and back to Auto; a word with no mode bit set goes to
        // Auto as well. The status text is that of the new mode.
        session.Profile().optionFlags = others | c.before;
        doc->NextTransferMode();
        EXPECT_EQ(session.Profile().optionFlags, others | c.after);
        EXPECT_EQ(doc->StatusModeText(), c.status);
    }
    doc->SetTransferMode(CFtpDoc::kModeText);
    EXPECT_EQ(session.Profile().optionFlags & 0x70000000u, 0x20000000u);
    EXPECT_EQ(doc->GetTransferModeText(), "Transfer Mode (Text)");

    const uint32_t flags = session.Profile().optionFlags;
    const bool passive = !doc->StatusPassiveText().isEmpty();
    doc->TogglePassive();
    EXPECT_NE(!doc->StatusPassiveText().isEmpty(), passive);
    // Toggling passive changes the status text but not the profile's flags, so the flags do not
    // tell whether it is on.
    EXPECT_EQ(session.Profile().optionFlags, flags);
}

// A script's `binary`, `ascii` and `auto` change the transfer mode and nothing that `set` chose.
TEST_F(FtpDocTest, TransferModeCommandsKeepTheSetKeywords)
{
    const int slot = doc->AllocateSessionSlot();
    CFtpPersistentSession& session = doc->Session(slot);
    session.ResetToDefaults();
    CFtpCommandRunner runner(*doc);
    // Runs one line the way a script does, parsed and then executed on the slot. Result and
    // message are dropped, since the checks read the session itself.
    const auto execute = [&](const char* line) {
        FtpParsedCommand command;
        QString name;
        QString message;
        FtpCommandLine::Parse(QString::fromLatin1(line), command, name);
        runner.ExecuteCommand(slot, command, message);
    };
    execute("set replace_local off");
    execute("set delete_remote on");
    // Taken after both set commands; each mode command must leave exactly this word.
    const uint32_t chosen = session.OptionWord();
    for (const char* mode : {"binary", "ascii", "auto"}) {
        SCOPED_TRACE(mode);
        execute(mode);
        EXPECT_EQ(session.OptionWord(), chosen);
        EXPECT_EQ(FtpCommandHelp::SettingValueText(session, 4), "REPLACE_LOCAL=OFF");
    }
    // "auto" ran last, so its bit alone is set: each mode command replaces the mode before it.
    EXPECT_EQ(session.Profile().optionFlags & 0x70000000u, uint32_t(CFtpDoc::kModeAuto));
}

TEST_F(FtpDocTest, OpeningASessionFileFillsAFreeSlotOrLeavesNone)
{
    const QString path = saveSession("site", 0x10010127);
    ASSERT_TRUE(doc->OnOpenDocument(path));
    EXPECT_TRUE(doc->InUse(0));
    EXPECT_EQ(doc->ActiveSlot(), 0);
    EXPECT_EQ(doc->Session(0).Profile().name, "site");

    EXPECT_FALSE(doc->OnOpenDocument(app.SessionsFolder() + "missing.fps"));
    // The slot taken for the missing file is given back, and the session opened before stays the
    // active one.
    EXPECT_FALSE(doc->InUse(1));
    EXPECT_EQ(doc->ActiveSlot(), 0);
}

TEST_F(FtpDocTest, StartupSessionsStopAtOneThatDoesNotConnectAtStartup)
{
    // Saved without the 0x8 bit, which makes it the session that does not connect at start-up. The
    // bit is already clear in 0x10010127, so the mask changes nothing and only shows what matters
    // here.
    saveSession("later", 0x10010127 & ~0x8u);
    app.WriteFtpString("Options", "ConnectSessions", "later;;other");
    doc->ConnectStartupSessions();
    EXPECT_EQ(doc->FirstUsedSlot(), -1);
    // "later" and the empty entry after it have been taken off the list, and the work stopped
    // there: "other" stays for another time, and no slot remains in use.
    EXPECT_EQ(app.FtpString("Options", "ConnectSessions"), "other");

    doc->SetStartupSession("added", false);
    doc->SetStartupSession("other", false);
    // "other" was on the list already, so naming it again leaves a single entry for it.
    EXPECT_EQ(app.FtpString("Options", "ConnectSessions"), "added;other");
}

} // namespace
