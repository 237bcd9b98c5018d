// Uploads through a session's transfer queue, in the document with its command side, every
// command the client sends recorded by a proxy in front of the server: against pyftpdlib, a file
// sent into a drop folder (one the user may enter and write but not list) arrives whole, and
// nobody is asked about a file whose size is unknown; a folder of many files uploaded into a new
// remote folder lists each folder once, not once a file; a Cancel between two files is logged
// with the files left. Against vsftpd, a run cut or stopped inside a file logs the part the
// server holds, and is followed by the remote list's refresh, which shows that part.

#include "orvaneftp/engine/protocol/FtpResultCode.h"
#include "orvaneftp/engine/transfer/CFtpDataSource.h"
#include "platform/MessagePump.h"
#include "testsupport/Patience.h"
#include "testsupport/TestFiles.h"
#include "tests/peers/FtpDataCutRelay.h"
#include "tests/peers/FtpPeerSlot.h"
#include "tests/peers/FtpQueueDocRig.h"
#include "tests/peers/FtpRecordingProxy.h"
#include "tests/peers/FtpShownRun.h"
#include "tests/peers/PyftpdlibServer.h"
#include "tests/peers/VsftpdServer.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr uint32_t kUploadSubfolders = 0x10000;
constexpr uint32_t kUploadQuiet = 0x20000;

class FtpUploadRunPeerTest : public ::testing::Test, protected FtpQueueDocRig
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(PyftpdlibServer::missing(), QString());
        SetUpDocument();
    }

    // pyftpdlib with the drop folder "incoming", and a slot logged in to it through the
    // recording proxy. With cut, vsftpd instead (it answers a data connection cut under an
    // upload with 426, where pyftpdlib may take the cut for the file's end) through a relay that
    // can cut a data connection. root is the server's folder "/" on this side.
    int Connect(uint32_t options, bool cut = false)
    {
        QString error;
        unsigned port = 0;
        QString user, password;
        if (cut) {
            EXPECT_EQ(VsftpdServer::missing(), QString());
            EXPECT_TRUE(vsftpd.start({.localUser = true}, error)) << error.toStdString();
            relay = std::make_unique<FtpDataCutRelay>(vsftpd.port());
            port = relay->port();
            user = vsftpd.userName();
            password = vsftpd.password();
            root = vsftpd.localRoot();
        } else {
            server.setDropFolder("incoming");
            EXPECT_TRUE(server.start(PyftpdlibServer::Tls::Plain, error)) << error.toStdString();
            port = server.port();
            user = server.userName();
            password = server.password();
            root = server.root();
        }
        proxy = std::make_unique<FtpRecordingProxy>(port);
        EXPECT_NE(proxy->port(), 0u);
        const int slot = ConnectPeerSlot(*doc, proxy->port(), user, password,
                                         CFtpPersistentSession::kOptionPassive | options, [this] { return Log(); });
        WatchRuns(slot, true);
        return slot;
    }

    FtpTransferRequest Upload(const QStringList& localPaths, const QString& target) const
    {
        CFtpDataSource upload;
        for (const QString& path : localPaths)
            upload.AddLocalFile(path, CFtpDataSource::kDropCopy);
        return {.list = upload.RenderData(CFtpDataSource::kHdrop),
                .format = CFtpDataSource::kHdrop,
                .target = target,
                .upload = true};
    }

    // Starts the run (in the window when shown is given) and waits for its end, and for the
    // session to be free again (the refresh that follows a run done too).
    bool Run(int slot, const FtpTransferRequest& request, FtpQueueProgress* shown)
    {
        const int before = runs;
        commands->Queue(slot).Start(request, shown);
        CFtpPersistentSession& session = doc->Session(slot);
        return platform::pumpUntil([&] { return runs > before; }, kPatience * 3)
               && platform::pumpUntil(
                   [&] {
                       platform::pumpUntil([] { return false; }, 100);
                       return !session.IsBusy();
                   },
                   kPatience);
    }

    QStringList Sent(const QString& pattern) const
    {
        return proxy->commands().filter(QRegularExpression(pattern));
    }
    int LogCount(const QString& pattern) const { return int(log.filter(QRegularExpression(pattern)).size()); }
    std::string Describe() const
    {
        return Log() + "\n--- sent:\n" + proxy->commands().join(u'\n').toStdString();
    }

    // The size of the name in the remote list of the slot, as the panes show it; -1 when the
    // list does not hold it.
    qint64 ListedSize(int slot, const QString& name)
    {
        CSortedFileList* listing = doc->GetSessionListing(slot);
        if (listing == nullptr)
            return -1;
        QString found = name;
        CFileListItem item;
        const bool there = listing->Find(found, &item) >= 0;
        listing->Release();
        return there ? qint64(item.Size) : -1;
    }

    PyftpdlibServer server;
    VsftpdServer vsftpd;
    QString root;
    std::unique_ptr<FtpDataCutRelay> relay;
    std::unique_ptr<FtpRecordingProxy> proxy;
    QTemporaryDir sent;
};

// A drop folder answers LIST with 550: with the default options (replace confirmed) the file
// goes all the same, in the window and quietly, as a new name and over one the folder holds; no
// question is asked (no size of the server's file is known) and the folder is listed once.
TEST_F(FtpUploadRunPeerTest, AFileSentIntoADropFolderArrivesWholeWithoutAQuestion)
{
    const struct
    {
        const char* name;
        bool quiet;
        bool there;
    } cases[] = {{"window-new.bin", false, false},
                 {"window-there.bin", false, true},
                 {"quiet-new.bin", true, false},
                 {"quiet-there.bin", true, true}};
    const int slot = Connect(0);
    ASSERT_FALSE(HasFailure()) << Log();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doc->Session(slot).SetOptionFlags(kUploadQuiet, c.quiet ? kUploadQuiet : 0);
        const QString target = root + "/incoming/" + c.name;
        if (c.there) {
            ASSERT_TRUE(testfiles::writeBytes(target, "what the folder held"));
        }
        const QByteArray mine = Numbered(200 << 10);
        ASSERT_TRUE(testfiles::writeBytes(sent.filePath(c.name), mine));
        const qsizetype listsBefore = Sent("^LIST /incoming/").size();
        const qsizetype storsBefore = Sent("^STOR /incoming/").size();
        FtpShownRun shown;
        peerWindows.replaceAnswers.clear(); // a question would be answered Cancel
        log.clear();
        ASSERT_TRUE(Run(slot, Upload({sent.filePath(c.name)}, "/incoming/"), c.quiet ? nullptr : &shown))
            << Describe();
        EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Describe();
        EXPECT_TRUE(testfiles::readBytes(target) == mine) << QFileInfo(target).size() << "\n" << Describe();
        EXPECT_TRUE(peerWindows.questionsAsked().isEmpty()) << Describe();
        EXPECT_EQ(LogCount("Could not look for|not overwriting"), 0) << Describe();
        EXPECT_EQ(Sent("^STOR /incoming/").size() - storsBefore, 1) << Describe();
        EXPECT_LE(Sent("^LIST /incoming/").size() - listsBefore, 1) << Describe();
    }
}

// A quiet upload of a folder of 60 files into a new remote folder: 60 STOR, and the folders (the
// target, the new one) and the refresh listed once each, not the new folder again for each file.
TEST_F(FtpUploadRunPeerTest, AFolderUploadedIntoANewRemoteFolderListsEachFolderOnce)
{
    const int slot = Connect(kUploadSubfolders | kUploadQuiet);
    ASSERT_FALSE(HasFailure()) << Log();
    ASSERT_TRUE(QDir().mkpath(sent.filePath("box")));
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(testfiles::writeBytes(sent.filePath(QStringLiteral("box/f%1.bin").arg(i)), Numbered(1000 + i)));
    const QStringList before = proxy->commands();
    ASSERT_TRUE(Run(slot, Upload({sent.filePath("box")}, "/"), nullptr)) << Describe();
    EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Describe();
    for (int i = 0; i < 60; ++i) {
        const QString name = QStringLiteral("box/f%1.bin").arg(i);
        EXPECT_TRUE(testfiles::readBytes(root + u'/' + name) == Numbered(1000 + i)) << name.toStdString();
    }
    const QStringList run = proxy->commands().mid(before.size());
    EXPECT_EQ(run.filter(QRegularExpression("^STOR ")).size(), 60) << Describe();
    EXPECT_LE(run.filter(QRegularExpression("^(LIST|NLST|MLSD)")).size(), 3) << Describe();
    EXPECT_GE(ListedSize(slot, "box"), 0) << Describe(); // the refresh shows the new folder
}

// In the window, the second of three files exists on the server and the question about it is
// answered Cancel: the run stops between two files, and the log says how many files are left.
TEST_F(FtpUploadRunPeerTest, ACancelBetweenTwoFilesIsLoggedWithTheFilesLeft)
{
    const int slot = Connect(0);
    ASSERT_FALSE(HasFailure()) << Log();
    QStringList paths;
    for (const char* name : {"one.bin", "two.bin", "three.bin"}) {
        ASSERT_TRUE(testfiles::writeBytes(sent.filePath(name), Numbered(50 << 10)));
        paths << sent.filePath(name);
    }
    ASSERT_TRUE(testfiles::writeBytes(root + "/two.bin", "theirs"));
    FtpShownRun shown;
    peerWindows.replaceAnswers = {FtpQueueHost::kReplaceCancel};
    log.clear();
    ASSERT_TRUE(Run(slot, Upload(paths, "/"), &shown)) << Describe();
    EXPECT_EQ(worst, CFtpQueue::kStopped) << Describe();
    EXPECT_EQ(peerWindows.questionsAsked().size(), 1) << Describe();
    EXPECT_EQ(LogCount("^Transfer stopped; 2 files left in the queue$"), 1) << Describe();
    EXPECT_EQ(testfiles::readBytes(root + "/two.bin"), "theirs");
    EXPECT_FALSE(QFile::exists(root + "/three.bin"));
    EXPECT_EQ(ListedSize(slot, "one.bin"), 50 << 10) << Describe();
}

// A quiet upload left inside its only file: its data connection cut, or the run stopped by
// Commands > Stop while the data flow stalls (the relay holds back what the client sent on, then
// drops the flow). The log gives what the server holds of the file, not what the client sent
// into the connection, or for a cut at the file's end the server's word; the remote list is
// listed again after the run and shows that part.
TEST_F(FtpUploadRunPeerTest, AnUploadLeftInsideItsFileLogsAndListsThePartTheServerHolds)
{
    const struct
    {
        const char* name;
        bool stop;
    } cases[] = {{"cut", false}, {"stop", true}};
    const int slot = Connect(kUploadQuiet, true);
    ASSERT_FALSE(HasFailure()) << Log();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stopped, the file is larger than what the connection's buffers take in: the stop
        // meets the run while it sends.
        const qint64 size = c.stop ? 32 << 20 : 3 << 20;
        ASSERT_TRUE(testfiles::writeBytes(sent.filePath("big.bin"), Numbered(size)));
        QFile::remove(root + "/big.bin");
        if (c.stop)
            relay->PauseNextDataAfter(1 << 20);
        else
            relay->CutNextDataAfter(1 << 20);
        log.clear();
        const int before = runs;
        commands->Queue(slot).Start(Upload({sent.filePath("big.bin")}, "/"), nullptr);
        if (c.stop) {
            ASSERT_TRUE(platform::pumpUntil([&] { return relay->DataPaused(); }, kPatience)) << Describe();
            doc->Stop(); // Commands > Stop
            relay->CutPausedData();
        }
        ASSERT_TRUE(platform::pumpUntil([&] { return runs > before; }, kPatience * 3)) << Describe();
        ASSERT_TRUE(SessionFree(slot)) << Describe();
        EXPECT_FALSE(FtpResultCode::IsSuccess(worst)) << Describe();
        const qint64 held = QFileInfo(root + "/big.bin").size();
        ASSERT_GT(held, 0) << Describe();
        ASSERT_LT(held, size) << Describe();
        if (c.stop) {
            EXPECT_LE(uint64_t(held), relay->bytesAtPause()) << Describe();
        }
        const QStringList lines =
            log.filter(QRegularExpression("^Transfer of big.bin not completed: .*(bytes|ended with 4)"));
        ASSERT_EQ(lines.size(), 1) << Describe();
        const QRegularExpressionMatch moved =
            QRegularExpression(QStringLiteral("^Transfer of big.bin not completed: %1; (\\d+) of %2 bytes moved, "
                                              "and the queue keeps its place")
                                   .arg(c.stop ? "stopped" : "[^;]+")
                                   .arg(size))
                .match(lines.first());
        // Cut at its end, the server's word says why; otherwise the count is the server's.
        if (c.stop || !lines.first().contains("ended with 4")) {
            ASSERT_TRUE(moved.hasMatch()) << Describe();
            EXPECT_EQ(moved.captured(1).toLongLong(), held) << Describe();
        }
        EXPECT_TRUE(platform::pumpUntil([&] { return ListedSize(slot, "big.bin") == held; }, kPatience))
            << ListedSize(slot, "big.bin") << " listed, " << held << " held\n" << Describe();
    }
}

// The program ends inside an upload whose data flow stalls: the queue, destroyed with the
// command side while its run sends, ends its run (no one serves the session while the run is
// joined, so the run may not wait for the server's word); the server keeps what it got. A hang
// here ends the test by its time-out.
TEST_F(FtpUploadRunPeerTest, AQueueDestroyedInsideAnUploadEndsItsRunWithoutTheServer)
{
    const int slot = Connect(kUploadQuiet, true);
    ASSERT_FALSE(HasFailure()) << Log();
    ASSERT_TRUE(testfiles::writeBytes(sent.filePath("big.bin"), Numbered(32 << 20)));
    relay->PauseNextDataAfter(1 << 20);
    commands->Queue(slot).Start(Upload({sent.filePath("big.bin")}, "/"), nullptr);
    ASSERT_TRUE(platform::pumpUntil([&] { return relay->DataPaused(); }, kPatience)) << Describe();
    commands.reset();
    relay->ResumeData();
    EXPECT_TRUE(platform::pumpUntil([&] { return QFileInfo(root + "/big.bin").size() > 0; }, kPatience))
        << Describe();
}

} // namespace
