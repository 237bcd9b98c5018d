// The document against a recording command side: what each action on the document asks of its
// command side (scripts, the prompt, the slots' queues), without a server.

#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/tests/FtpAppSandbox.h"
#include "orvaneftp/engine/tests/RecordingCommandSide.h"
#include "orvaneftp/engine/transfer/CFtpDataSource.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The command side is declared last and so goes first, while the document it belongs to still
// exists; the application in the base outlives both.
struct DocBed : FtpAppSandbox
{
    DocBed()
    {
        app.InitInstance({}, 0);
        doc = std::make_unique<CFtpDoc>(app);
        // The side attaches itself to the document when it is made, so it is in place before a
        // case acts.
        commands = std::make_unique<RecordingCommandSide>(*doc);
    }

    QTemporaryDir folder;
    std::unique_ptr<CFtpDoc> doc;
    std::unique_ptr<RecordingCommandSide> commands;
};

// A file list of one local file, as a pane renders it.
QByteArray LocalList(const QString& path)
{
    CFtpDataSource source;
    source.AddLocalFile(path, CFtpDataSource::kDropCopy);
    // The rendered bytes do not stand alone: the transfer must be given the same format that they
    // were made with.
    return source.RenderData(CFtpDataSource::kHdrop);
}

// The remote counterpart, in the client's own drop format, naming the host and path the file comes
// from.
QByteArray RemoteList(const QString& host, const QString& path)
{
    CFtpDataSource source;
    source.AddRemoteFile(QStringLiteral("peer"), host, path, 5, 0, 0, 0, false, CFtpDataSource::kDropCopy);
    return source.RenderData(CFtpDataSource::kFtpDropFiles);
}

// act gets a new bed, and calls is the complete list expected afterwards, in order. An empty list
// means that the command side must not be asked at all.
struct Case
{
    const char* what;
    std::function<void(DocBed&)> act;
    QStringList calls;
};

// Taking a slot is itself recorded as "EndScript" with its number, so the cases that look at a
// later action clear the calls after preparing their slots.
const Case kCases[] = {
    {"a slot taken ends the script a freed slot kept",
     [](DocBed& bed) { bed.doc->AllocateSessionSlot(); },
     {"EndScript 0"}},
    {"a pane's download goes to the active slot's queue",
     [](DocBed& bed) {
         bed.doc->AllocateSessionSlot();
         bed.doc->AllocateSessionSlot();
         // Slot 1 is made active because 0 could also turn up as a plain default; only 1 proves
         // that the active slot was used.
         bed.doc->SetActiveSession(1);
         bed.commands->calls.clear();
         bed.doc->TransferFiles({.list = RemoteList("127.0.0.1", "/pub/a.txt"),
                                 .format = CFtpDataSource::kFtpDropFiles,
                                 .target = "/tmp/in"});
     },
     {"TransferFiles 1 /tmp/in"}},
    {"a transfer that names its slot goes to that slot's queue",
     [](DocBed& bed) {
         testfiles::writeBytes(bed.folder.filePath("up.txt"), "up\n");
         // The slot is given outright and was not allocated, so the 3 in the recorded call can
         // only come from the request. The "up" at its end marks an upload.
         bed.doc->TransferFiles({.slot = 3,
                                 .list = LocalList(bed.folder.filePath("up.txt")),
                                 .format = CFtpDataSource::kHdrop,
                                 .target = "/remote/",
                                 .upload = true});
     },
     {"TransferFiles 3 /remote/ up"}},
    {"local files without upload are copied by the document itself",
     [](DocBed& bed) {
         testfiles::writeBytes(bed.folder.filePath("copy.txt"), "local\n");
         QDir(bed.folder.path()).mkdir("into");
         // The same list format as in the upload above; without the upload flag it becomes a local
         // copy, finished by the time the call returns.
         bed.doc->TransferFiles({.list = LocalList(bed.folder.filePath("copy.txt")),
                                 .format = CFtpDataSource::kHdrop,
                                 .target = bed.folder.filePath("into")});
         EXPECT_TRUE(QFileInfo::exists(bed.folder.filePath("into/copy.txt")));
     },
     {}},
    {"the start-up script starts on the active slot",
     [](DocBed& bed) { bed.doc->OnStartupAction(COrvaneftpApp::kStartScript); },
     {"StartScript \"\" 0"}},
    {"the parent's prompt goes on at start-up",
     [](DocBed& bed) { bed.doc->OnStartupAction(COrvaneftpApp::kStartParentPrompt); },
     {"Continue 0 200"}},
    {"a deletion the session's setting forbids goes on at once, refused",
     [](DocBed& bed) {
         const int slot = bed.doc->AllocateSessionSlot();
         bed.commands->calls.clear();
         // Clears the confirm bit and sets the off bit. The refusal is passed on as 450, like a
         // server's reply, so that whatever waits for the deletion does not hang.
         bed.doc->Session(slot).SetOptionWord(CFtpDoc::kDeleteConfirm, CFtpDoc::kDeleteOff);
         bed.doc->DeleteRemoteFiles(slot, {{"a.txt", false}});
     },
     {"Continue 0 450"}},
    {"a confirmed deletion the user refuses goes on at once, refused",
     [](DocBed& bed) {
         // Takes slot 0 first, so that the deletion runs on slot 1 and a slot number lost on the
         // way would show in "Continue 1 450".
         bed.doc->AllocateSessionSlot();
         const int slot = bed.doc->AllocateSessionSlot();
         bed.commands->calls.clear();
         bed.windows.deleteAnswer = false;
         bed.doc->Session(slot).SetOptionWord(CFtpDoc::kDeleteOff, CFtpDoc::kDeleteConfirm);
         bed.doc->DeleteRemoteFiles(slot, {{"a.txt", false}, {"old", true}});
         // One question covers the file and the folder together, not one for each.
         EXPECT_EQ(bed.windows.deletionsAsked, QList<QStringList>({{"a.txt", "old"}}));
     },
     {"Continue 1 450"}},
    {"a script's file names the tab of a slot without a session name",
     [](DocBed& bed) {
         const int slot = bed.doc->AllocateSessionSlot();
         // Only the recorder's table is filled; no script runs. The calls are not cleared, so the
         // expected "EndScript 0" is from taking the slot, and asking for the tab text adds
         // nothing.
         bed.commands->scripts[slot] = "nightly.scp";
         EXPECT_EQ(bed.doc->GetSessionTabText(slot), "Script: nightly.scp");
     },
     {"EndScript 0"}},
};

TEST(FtpDocCommandSideTest, WhatTheDocumentAsksOfItsCommandSide)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // A new bed for each case, so slots, settings and recorded calls do not carry over.
        DocBed bed;
        c.act(bed);
        EXPECT_EQ(bed.commands->calls, c.calls) << bed.commands->calls.join(" | ").toStdString();
    }
}

// A side that goes while another took its place detaches only itself: the live one stays
// attached and is still asked; once it goes too, the document has none.
TEST(FtpDocCommandSideTest, ASideGoingLeavesTheLiveSideAttached)
{
    DocBed bed;
    // Made while the bed's own side still exists, so it takes that side's place in the document.
    auto live = std::make_unique<RecordingCommandSide>(*bed.doc);
    bed.commands.reset();
    // Asserted because the next line uses the reference that CommandSide returns.
    ASSERT_TRUE(bed.doc->HasCommandSide());
    EXPECT_EQ(&bed.doc->CommandSide(), live.get());
    bed.doc->AllocateSessionSlot();
    // The new slot's call reaches the remaining side, which shows that it is really asked and not
    // just still registered.
    EXPECT_EQ(live->calls, QStringList({"EndScript 0"}));
    live.reset();
    EXPECT_FALSE(bed.doc->HasCommandSide());
}

} // namespace
