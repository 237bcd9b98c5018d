// Remote files against pyftpdlib: a worker thread downloads and uploads through CFtpFile while
// the GUI thread runs the session; the GUI thread's one-shot operations copy files both ways,
// make, rename and list folders; a missing file fails to open as not found; a stop event set
// before a read cancels it; an unfinished download closes within its bound; folder descriptions
// go to the server's index.txt and come back from it, also when the folder's cached entry is
// dropped while a worker writes its index.txt. A copy that cannot make its local file
// leaves the session free, on pyftpdlib and on vsftpd. The Stop command during a worker's read
// ends the read and frees the worker.

#include "orvaneftp/engine/transfer/CAsyncFTPRequest.h"
#include "orvaneftp/engine/transfer/CFtpFile.h"
#include "orvaneftp/engine/listing/CHostTypeTable.h"
#include "orvaneftp/engine/transfer/CIndexControl.h"
#include "orvaneftp/engine/transfer/CIndexFile.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/transfer/FtpFileException.h"
#include "orvaneftp/engine/protocol/FtpRequestType.h"
#include "orvaneftp/engine/tests/FtpSessionHarness.h"
#include "platform/MessagePump.h"
#include "testsupport/Patience.h"
#include "testsupport/TestFiles.h"
#include "tests/peers/FtpSessionDriver.h"
#include "tests/peers/PyftpdlibServer.h"
#include "tests/peers/VsftpdServer.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class FtpFilePeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(PyftpdlibServer::missing(), QString());
        QString error;
        ASSERT_TRUE(server.start(PyftpdlibServer::Tls::Plain, error)) << error.toStdString();
        harness = std::make_unique<FtpSessionHarness>(server.port());
        harness->session.Profile().user = server.userName();
        harness->session.SetPassword(server.password());
        ASSERT_TRUE(harness->Run(FtpRequestType::kConnect));
    }

    void TearDown() override
    {
        if (harness && harness->session.IsConnected())
            harness->Run(FtpRequestType::kClose);
        harness.reset();
        server.stop();
    }

    // Runs the work on a worker thread while this thread serves the session.
    bool OnWorker(const std::function<void()>& work)
    {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            work();
            done = true;
        });
        const bool finished = platform::pumpUntil([&] { return done.load(); }, kPatience);
        worker.join();
        return finished;
    }

    // The server's folder "docs" made with the file f.bin of 5 bytes, and its listing (a
    // reference for the caller; null when it could not be listed).
    CSortedFileList* ListDocsFolder()
    {
        if (!QDir().mkpath(server.root() + "/docs") || !testfiles::writeBytes(server.root() + "/docs/f.bin", "12345"))
            return nullptr;
        hostTypes.Read(CHostTypeTable::ShippedText());
        CAsyncFTPRequest request(harness->session, stop);
        return request.ListFolder("/docs", hostTypes);
    }

    PyftpdlibServer server;
    std::unique_ptr<FtpSessionHarness> harness;
    CFtpCompletionEvent stop;
    CHostTypeTable hostTypes;
};

TEST_F(FtpFilePeerTest, WorkerThreadDownloadsAndUploads)
{
    const QByteArray payload = FtpSessionDriver::BinaryPayload();
    testfiles::writeBytes(server.root() + "/down.bin", payload);
    QByteArray downloaded;
    bool opened = false;
    ASSERT_TRUE(OnWorker([&] {
        CFtpFile file(harness->session, stop);
        uint64_t offset = 0;
        opened = file.OpenRemote("down.bin", CFtpFile::kReading, offset);
        if (!opened)
            return;
        char block[CFtpFile::kBlockSize];
        while (uint32_t count = file.Read(block, sizeof block))
            downloaded.append(block, count);
        EXPECT_TRUE(file.Flags() & CFtpFile::kEndReached);
        file.Close();
    }));
    ASSERT_TRUE(opened);
    EXPECT_EQ(downloaded, payload);

    ASSERT_TRUE(OnWorker([&] {
        CFtpFile file(harness->session, stop);
        uint64_t offset = 0;
        ASSERT_TRUE(file.OpenRemote("up.bin", 0x40000000, offset));
        for (qsizetype at = 0; at < payload.size(); at += CFtpFile::kBlockSize) {
            const QByteArray part = payload.mid(at, CFtpFile::kBlockSize);
            file.Write(part.constData(), uint32_t(part.size()));
        }
        file.Close();
    }));
    EXPECT_EQ(FtpSessionDriver::FileBytes(server.root() + "/up.bin"), payload);
}

TEST_F(FtpFilePeerTest, MissingFileFailsToOpenAsNotFound)
{
    CAsyncFTPRequest file(harness->session, stop);
    uint64_t offset = 0;
    EXPECT_FALSE(file.OpenRemote("absent.bin", CFtpFile::kReading, offset));
    EXPECT_EQ(file.Result(), 550);
    EXPECT_TRUE(file.Flags() & CFtpFile::kFailed);
    // The session takes the next request.
    CAsyncFTPRequest next(harness->session, stop);
    EXPECT_TRUE(next.MakeFolder("after"));
}

TEST_F(FtpFilePeerTest, StopEventCancelsAReadAndAnUnfinishedDownloadClosesInTime)
{
    testfiles::writeBytes(server.root() + "/big.bin", QByteArray(4 << 20, 'b'));
    CAsyncFTPRequest file(harness->session, stop);
    uint64_t offset = 0;
    ASSERT_TRUE(file.OpenRemote("big.bin", CFtpFile::kReading, offset));
    char block[CFtpFile::kBlockSize];
    EXPECT_GT(file.Read(block, sizeof block), 0u);
    stop.Set();
    try {
        file.Read(block, sizeof block);
        ADD_FAILURE() << "the read was not cancelled";
    } catch (const FtpFileException& failure) {
        EXPECT_EQ(failure.osError, 1223);
        EXPECT_EQ(failure.cause, FtpFileException::kCancelled);
    }
    const auto started = std::chrono::steady_clock::now();
    file.Close();
    EXPECT_LT(std::chrono::steady_clock::now() - started,
              std::chrono::milliseconds(CFtpFile::kDrainMs + 1000));
    // The close drains with the event cleared, but the stop that was asked for stays asked for:
    // a run of transfers that owns the event still ends.
    EXPECT_TRUE(stop.IsSet());
}

// The Stop command (a forced stop request from the GUI thread) while a worker waits on a read of
// a download from a throttled server: the read ends as cancelled, the download closes, and the
// session takes the next request. A read left waiting would hold the worker, and every later
// transfer of the session, for ever.
TEST(FtpFileStopPeerTest, StopCommandDuringAWorkerReadEndsTheReadAndFreesTheWorker)
{
    ASSERT_EQ(VsftpdServer::missing(), QString());
    VsftpdServer server;
    QString error;
    VsftpdServer::Options options;
    options.localUser = true;
    options.localMaxRate = 256 * 1024;
    ASSERT_TRUE(server.start(options, error)) << error.toStdString();
    const qsizetype size = 4 << 20;
    testfiles::writeBytes(server.localRoot() + "/big.bin", QByteArray(size, 'b'));
    FtpSessionHarness harness(server.port());
    harness.session.Profile().user = server.userName();
    harness.session.SetPassword(server.password());
    harness.session.SetOptionFlags(0, CFtpPersistentSession::kOptionPassive);
    ASSERT_TRUE(harness.Run(FtpRequestType::kConnect));

    CFtpCompletionEvent stop;
    std::atomic<qsizetype> received{0};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        CFtpFile file(harness.session, stop);
        uint64_t offset = 0;
        if (file.OpenRemote("big.bin", CFtpFile::kReading, offset)) {
            char block[CFtpFile::kBlockSize];
            try {
                while (uint32_t count = file.Read(block, sizeof block))
                    received += count;
            } catch (const FtpFileException& failure) {
                cancelled = failure.cause == FtpFileException::kCancelled;
            }
            file.Close();
        }
        done = true;
    });
    // A read is in flight once the session is in its read state with a request running: only this
    // thread can end it, so the stop below meets it.
    const bool reading = platform::pumpUntil(
        [&] {
            return received.load() > 0 && harness.session.State() == FtpSessionState::kRead
                   && (harness.session.RuntimeFlags() & CFtpPersistentSession::kRuntimeInFlight) != 0;
        },
        kPatience);
    if (reading)
        harness.session.SubmitRequest(CFtpRequest(FtpRequestType::kStop), true);
    const bool freed = platform::pumpUntil([&] { return done.load(); }, kPatience);
    if (!freed)
        stop.Set(); // lets the worker go, so that the test can end
    platform::pumpUntil([&] { return done.load(); }, kPatience);
    worker.join();
    ASSERT_TRUE(reading);
    EXPECT_TRUE(freed) << "the worker still waits on its read after the stop";
    EXPECT_TRUE(cancelled);
    EXPECT_LT(received.load(), size);
    CAsyncFTPRequest next(harness.session, stop);
    EXPECT_TRUE(next.MakeFolder("after"));
    harness.Run(FtpRequestType::kClose);
}

TEST_F(FtpFilePeerTest, OneShotOperationsCopyMakeRenameAndList)
{
    QTemporaryDir local;
    const QByteArray payload = FtpSessionDriver::BinaryPayload();
    testfiles::writeBytes(local.path() + "/source.bin", payload);
    CAsyncFTPRequest request(harness->session, stop);
    ASSERT_TRUE(request.MakeFolder("box"));
    ASSERT_TRUE(request.CopyFile(local.path() + "/source.bin", "box/copy.bin", true));
    EXPECT_EQ(FtpSessionDriver::FileBytes(server.root() + "/box/copy.bin"), payload);
    ASSERT_TRUE(request.Rename("box/copy.bin", "box/renamed.bin"));
    ASSERT_TRUE(request.CopyFile(local.path() + "/back.bin", "box/renamed.bin", false));
    EXPECT_EQ(testfiles::readBytes(local.path() + "/back.bin"), payload);
    EXPECT_FALSE(request.CopyFile(local.path() + "/never.bin", "box/absent.bin", false));

    CHostTypeTable hostTypes;
    hostTypes.Read(CHostTypeTable::ShippedText());
    CSortedFileList* listing = request.ListFolder("/box", hostTypes);
    ASSERT_NE(listing, nullptr);
    ASSERT_EQ(listing->Count(), 1);
    EXPECT_EQ(listing->GetAt(0)->Name, "renamed.bin");
    EXPECT_EQ(listing->GetAt(0)->Size, uint64_t(payload.size()));
    listing->Release();
}

// A download whose local file cannot be made ends its remote transfer: the session is not left
// in the middle of a RETR (vsftpd reads no command while it sends a file), and the next copy and
// listing get their own replies.
TEST(FtpFileCopyPeerTest, DownloadThatCannotMakeItsLocalFileLeavesTheSessionFree)
{
    for (const bool vsftpd : {false, true}) {
        SCOPED_TRACE(vsftpd ? "vsftpd" : "pyftpdlib");
        PyftpdlibServer pyftpdlib;
        VsftpdServer vsftpdServer;
        QString error;
        if (vsftpd) {
            ASSERT_EQ(VsftpdServer::missing(), QString());
            ASSERT_TRUE(vsftpdServer.start({}, error)) << error.toStdString();
        } else {
            ASSERT_EQ(PyftpdlibServer::missing(), QString());
            ASSERT_TRUE(pyftpdlib.start(PyftpdlibServer::Tls::Plain, error)) << error.toStdString();
        }
        const QString root = vsftpd ? vsftpdServer.uploadFolder() : pyftpdlib.root();
        // Larger than the socket buffers: the server is still sending when the client gives up.
        testfiles::writeBytes(root + "/first.bin", QByteArray(32 << 20, 'f'));
        testfiles::writeBytes(root + "/second.bin", "second file");
        for (const char* name : {"/first.bin", "/second.bin"})
            QFile::setPermissions(root + name, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                   | QFile::ReadOther);
        FtpSessionHarness harness(vsftpd ? vsftpdServer.port() : pyftpdlib.port());
        harness.session.Profile().user = vsftpd ? "anonymous" : pyftpdlib.userName();
        harness.session.SetPassword(vsftpd ? "guest@localhost" : pyftpdlib.password());
        // The program's time-outs, as its document's timer runs them: a session left waiting
        // gives up within seconds.
        harness.session.SetConnectionSettings(10, 0, 5, 0, 0);
        QTimer timeouts;
        QObject::connect(&timeouts, &QTimer::timeout, [&harness] {
            harness.session.CheckTimeouts(platform::tickCount());
        });
        timeouts.start(250);
        ASSERT_TRUE(harness.Run(FtpRequestType::kConnect));
        const QString folder = vsftpd ? "/pub/" : "/";

        QTemporaryDir local;
        CFtpCompletionEvent stop;
        CAsyncFTPRequest request(harness.session, stop);
        EXPECT_FALSE(request.CopyFile(local.path() + "/no-such-folder/first.bin", folder + "first.bin", false));
        ASSERT_TRUE(request.CopyFile(local.path() + "/second.bin", folder + "second.bin", false))
            << harness.session.Result();
        EXPECT_EQ(testfiles::readBytes(local.path() + "/second.bin"), "second file");
        CHostTypeTable hostTypes;
        hostTypes.Read(CHostTypeTable::ShippedText());
        CSortedFileList* listing = request.ListFolder(folder, hostTypes);
        ASSERT_NE(listing, nullptr);
        QString second = "second.bin";
        EXPECT_GE(listing->Find(second), 0);
        listing->Release();
        harness.Run(FtpRequestType::kClose);
    }
}

// A one-shot download over the user's file that is cancelled or fails on the way leaves that file
// as it was (bytes and date) and nothing beside it.
TEST(FtpFileCopyPeerTest, DownloadCancelledOrFailedLeavesTheUsersFileAsItWas)
{
    for (const bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "aborted by the server");
        // Cancelled: vsftpd sends slowly, so that the stop comes inside the file; aborted:
        // pyftpdlib stops sending after a part and says so.
        PyftpdlibServer pyftpdlib;
        VsftpdServer vsftpd;
        QString error;
        QString root;
        unsigned port = 0;
        QString user, password;
        if (cancelled) {
            ASSERT_EQ(VsftpdServer::missing(), QString());
            ASSERT_TRUE(vsftpd.start({.localUser = true, .localMaxRate = 256 * 1024}, error)) << error.toStdString();
            root = vsftpd.localRoot();
            port = vsftpd.port();
            user = vsftpd.userName();
            password = vsftpd.password();
        } else {
            ASSERT_EQ(PyftpdlibServer::missing(), QString());
            ASSERT_TRUE(pyftpdlib.start(PyftpdlibServer::Tls::Plain, error, false, false,
                                        PyftpdlibServer::Fault::RetrieveAborted))
                << error.toStdString();
            root = pyftpdlib.root();
            port = pyftpdlib.port();
            user = pyftpdlib.userName();
            password = pyftpdlib.password();
        }
        testfiles::writeBytes(root + "/report.bin", QByteArray(2 << 20, 'n'));
        FtpSessionHarness harness(port);
        harness.session.Profile().user = user;
        harness.session.SetPassword(password);
        ASSERT_TRUE(harness.Run(FtpRequestType::kConnect));

        QTemporaryDir local;
        const QString mine = local.filePath("report.bin");
        const QByteArray old = "the user's own report";
        testfiles::writeBytes(mine, old);
        const QDateTime oldTime = QDateTime::currentDateTimeUtc().addDays(-3);
        {
            QFile file(mine);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(oldTime, QFileDevice::FileModificationTime));
        }
        CFtpCompletionEvent stop;
        QTimer watch;
        int ticks = 0;
        if (cancelled) {
            // Some ticks after the server announced the file: the download is under way.
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (harness.session.m_announcedSize > 0 && ++ticks >= 5)
                    stop.Set();
            });
            watch.start(10);
        }
        CAsyncFTPRequest request(harness.session, stop);
        EXPECT_FALSE(request.CopyFile(mine, "report.bin", false));
        watch.stop();
        EXPECT_EQ(testfiles::readBytes(mine), old);
        EXPECT_EQ(QFileInfo(mine).lastModified().toSecsSinceEpoch(), oldTime.toSecsSinceEpoch());
        EXPECT_EQ(QDir(local.path()).entryList(QDir::Files), QStringList({"report.bin"}));
    }
}

TEST_F(FtpFilePeerTest, FolderDescriptionsWrittenToTheServerAndReadBack)
{
    CSortedFileList* listing = ListDocsFolder();
    ASSERT_NE(listing, nullptr);
    CAsyncFTPRequest request(harness->session, stop);
    CIndexFile written(harness->session, "/docs/");
    written.SetListing(listing);
    listing->Release();
    // Not read yet: nothing is written. The folder has none, so nothing is lost by writing one.
    ASSERT_TRUE(OnWorker([&] { EXPECT_FALSE(written.WriteIndexFile(stop)); }));
    EXPECT_FALSE(QFile::exists(server.root() + "/docs/index.txt"));
    ASSERT_TRUE(OnWorker([&] { EXPECT_FALSE(written.ReadDescriptions(stop)); }));
    EXPECT_TRUE(written.OldContentKnown());
    written.ApplyDescriptions("1\r\n2\r\n3\r\n4\r\n5\r\nf.bin 5 01-02-24 10:00 five bytes\r\n");
    ASSERT_TRUE(OnWorker([&] { EXPECT_TRUE(written.WriteIndexFile(stop)); }));
    EXPECT_TRUE(FtpSessionDriver::FileBytes(server.root() + "/docs/index.txt").contains("five bytes"));

    CSortedFileList* fresh = request.ListFolder("/docs", hostTypes);
    ASSERT_NE(fresh, nullptr);
    CIndexFile reader(harness->session, "/docs/");
    reader.SetListing(fresh);
    fresh->Release();
    ASSERT_TRUE(OnWorker([&] { EXPECT_TRUE(reader.ReadDescriptions(stop)); }));
    QString name = "f.bin";
    CFileListItem described;
    ASSERT_GE(reader.Listing()->Find(name, &described), 0);
    EXPECT_EQ(described.AttributeText, "five bytes");

    // A folder without index.txt: nothing read, nothing attached, the session goes on.
    CIndexFile none(harness->session, "/");
    ASSERT_TRUE(OnWorker([&] { EXPECT_FALSE(none.ReadDescriptions(stop)); }));
    EXPECT_TRUE(request.MakeFolder("still"));
}

// A worker writes a folder's index.txt from the session's folder cache while the GUI thread
// drops the folder's entry (a change in the folder, as a deletion in the remote list makes) and
// stores a new listing in its place: the worker writes what the entry held when it began and
// touches nothing of the entry after it went.
TEST_F(FtpFilePeerTest, AnIndexWrittenFromTheCacheOutlivesItsEntrysDrop)
{
    CSortedFileList* listing = ListDocsFolder();
    ASSERT_NE(listing, nullptr);
    CIndexControl cache(harness->session);
    CIndexFile* entry = cache.StoreListing("/docs/", listing);
    listing->Release();
    entry->SetOldContentKnown(true);
    entry->ApplyDescriptions("1\r\n2\r\n3\r\n4\r\n5\r\nf.bin 5 01-02-24 10:00 five bytes\r\n");

    std::atomic<bool> done{false};
    bool written = false;
    std::thread worker([&] {
        written = cache.WriteIndex("/docs/", stop);
        done = true;
    });
    const bool storing = platform::pumpUntil(
        [&] { return harness->session.CurrentRequest().text == "/docs/index.txt"; }, kPatience);
    cache.DropFolder("/docs/");
    auto* changed = new CSortedFileList;
    changed->AddRef();
    cache.StoreListing("/docs/", changed);
    changed->Release();
    const bool finished = platform::pumpUntil([&] { return done.load(); }, kPatience);
    worker.join();
    ASSERT_TRUE(storing);
    ASSERT_TRUE(finished);
    EXPECT_TRUE(written);
    EXPECT_TRUE(FtpSessionDriver::FileBytes(server.root() + "/docs/index.txt").contains("five bytes"));
    EXPECT_EQ(cache.Count(), 1);
}

} // namespace
