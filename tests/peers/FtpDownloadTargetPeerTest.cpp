// A session's transfer queue downloading onto what the user's folders hold, against pyftpdlib on
// loopback through a relay that cuts or holds the data connection alone, run as an ordinary user
// (nobody: the tests run as root, and root's folders and files are laid out before): a download
// cut, cancelled or stopped part way leaves the file at its target as it was, its bytes, owner and
// inode, whatever the folder (one the user may not write, a sticky one, an open one holding
// another user's file); the same download again goes on from its part (REST), and only the whole
// file gives the target its bytes, in the same file. A part another user left under the part's
// name is never used. A pipe or a device at the target is written into and stays what it is. A
// folder download stopped inside a file that then changed on the server fetches that file whole
// again. In the window, Retry after a cut goes on from the part.

#include "orvaneftp/engine/protocol/FtpResultCode.h"
#include "orvaneftp/engine/transfer/DownloadPartFile.h"
#include "platform/MessagePump.h"
#include "testsupport/Patience.h"
#include "testsupport/TestFiles.h"
#include "testsupport/UnprivilegedRun.h"
#include "tests/peers/FtpDataCutRelay.h"
#include "tests/peers/FtpPeerSlot.h"
#include "tests/peers/FtpQueueDocRig.h"
#include "tests/peers/FtpShownRun.h"
#include "tests/peers/PyftpdlibServer.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
constexpr qsizetype kServerFileSize = 3 << 20;

struct stat StatOf(const QString& path)
{
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

void Own(const QString& path, uid_t user, gid_t group, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    ASSERT_EQ(::chown(name.constData(), user, group), 0) << name.constData();
    ASSERT_EQ(::chmod(name.constData(), mode), 0) << name.constData();
}

class FtpDownloadTargetPeerTest : public ::testing::Test, protected FtpQueueDocRig
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(PyftpdlibServer::missing(), QString());
        SetUpDocument();
    }

    // pyftpdlib with the file "data.bin" (kServerFileSize bytes), and a slot logged in to it
    // through the relay; existing files are replaced without a question.
    int Connect(uint32_t options = 0)
    {
        QString error;
        EXPECT_TRUE(server.start(PyftpdlibServer::Tls::Plain, error)) << error.toStdString();
        EXPECT_TRUE(testfiles::writeBytes(server.root() + "/data.bin", serverBytes));
        relay = std::make_unique<FtpDataCutRelay>(server.port());
        EXPECT_NE(relay->port(), 0u);
        const int slot = ConnectPeerSlot(*doc, relay->port(), server.userName(), server.password(),
                                         CFtpPersistentSession::kOptionPassive | options,
                                         [this] { return Log() + server.describe().toStdString(); });
        doc->Session(slot).SetOptionWord(0xFF, 0);
        WatchRuns(slot);
        return slot;
    }

    // Starts the run and waits for its end and its last log lines.
    bool Run(int slot, const FtpTransferRequest& request, FtpQueueProgress* progress)
    {
        const int before = runs;
        commands->Queue(slot).Start(request, progress);
        const bool ended = platform::pumpUntil([&] { return runs > before; }, kPatience * 3);
        platform::pumpUntil([] { return false; }, 50);
        return ended;
    }

    // The run caught with its data held by the relay, then stopped the way `how` says: "cancel"
    // (the progress window's Cancel), "stop" (Commands > Stop).
    bool RunStopped(int slot, const FtpTransferRequest& request, const QString& how)
    {
        const int before = runs;
        FtpShownRun shown;
        relay->PauseNextDataAfter(1 << 20);
        commands->Queue(slot).Start(request, how == "cancel" ? &shown : nullptr);
        if (!platform::pumpUntil([&] { return relay->DataPaused(); }, kPatience))
            return false;
        if (how == "cancel")
            commands->Queue(slot).Stop();
        else
            doc->Stop();
        const bool ended = platform::pumpUntil([&] { return runs > before; }, kPatience);
        if (relay->DataPaused())
            relay->ResumeData();
        platform::pumpUntil([] { return false; }, 50);
        return ended;
    }

    bool SessionFree(int slot)
    {
        CFtpPersistentSession& session = doc->Session(slot);
        return platform::pumpUntil([&] { return session.IsConnected() && !session.IsBusy(); }, kPatience);
    }

    int LogCount(const QString& pattern) const { return int(log.filter(QRegularExpression(pattern)).size()); }

    const QByteArray serverBytes = Numbered(kServerFileSize);
    PyftpdlibServer server;
    std::unique_ptr<FtpDataCutRelay> relay;
};

// {cut, cancel, stop} x {the user's own file in a folder the user may not write, another user's
// writable file in a sticky folder, another user's writable file in an open folder}: the target
// keeps its bytes, owner and inode until the download is whole; the download again goes on from
// its part and fills the same file.
TEST_F(FtpDownloadTargetPeerTest, AnInterruptedDownloadLeavesTheTargetAsItWasUntilTheFileIsWhole)
{
    struct Folder
    {
        const char* name;
        mode_t mode;
        uid_t fileOwner;
        mode_t fileMode;
    };
    static constexpr Folder kFolders[] = {{"closed", 0755, kNobody, 0644},
                                          {"sticky", 01777, 0, 0666},
                                          {"open", 0777, 0, 0666}};
    static const QStringList kInterruptions = {"cut", "cancel", "stop"};
    if (testsupport::UnprivilegedRun::RanAsNobody([](const QString& root) {
            for (const QString& interruption : kInterruptions) {
                for (const Folder& folder : kFolders) {
                    const QString path = root + '/' + interruption + '-' + folder.name;
                    ASSERT_TRUE(QDir().mkpath(path));
                    ASSERT_TRUE(testfiles::writeBytes(path + "/data.bin", QByteArray("the old ") + folder.name));
                    ASSERT_NO_FATAL_FAILURE(Own(path + "/data.bin", folder.fileOwner,
                                                folder.fileOwner == 0 ? 0 : kNogroup, folder.fileMode));
                    ASSERT_NO_FATAL_FAILURE(Own(path, 0, 0, folder.mode));
                }
            }
        }))
        return;
    const QString prepared = testsupport::UnprivilegedRun::PreparedFolder();
    if (prepared.isEmpty())
        GTEST_SKIP() << "another user's files and folders are laid out by root";
    const int slot = Connect();
    ASSERT_FALSE(HasFailure()) << Log();
    CFtpQueue& queue = commands->Queue(slot);
    for (const QString& interruption : kInterruptions) {
        for (const Folder& folder : kFolders) {
            const QString where = prepared + '/' + interruption + '-' + folder.name;
            SCOPED_TRACE((interruption + " in " + folder.name).toStdString());
            const QString target = where + "/data.bin";
            const QByteArray old = testfiles::readBytes(target);
            const struct stat before = StatOf(target);
            const FtpTransferRequest request = Download({{"/data.bin", false}}, where, kServerFileSize);

            log.clear();
            if (interruption == "cut") {
                relay->CutNextDataAfter(1 << 20);
                ASSERT_TRUE(Run(slot, request, nullptr)) << Log();
                // The cut shows as a failed read, or as an end that came short.
                EXPECT_EQ(LogCount(QStringLiteral("^Transfer of data.bin not completed: .*[0-9]+ of %1 bytes moved, "
                                                  "and the queue keeps its place")
                                       .arg(kServerFileSize)),
                          1)
                    << Log();
            } else {
                ASSERT_TRUE(RunStopped(slot, request, interruption)) << Log();
                EXPECT_EQ(worst, CFtpQueue::kStopped) << Log();
                EXPECT_EQ(LogCount("^Transfer of data.bin not completed: stopped.*keeps its place"), 1) << Log();
            }
            EXPECT_FALSE(FtpResultCode::IsSuccess(worst)) << Log();
            EXPECT_EQ(testfiles::readBytes(target), old);
            EXPECT_EQ(StatOf(target).st_ino, before.st_ino);
            EXPECT_EQ(StatOf(target).st_uid, before.st_uid);
            EXPECT_TRUE(QFile::exists(queue.QueueFileName())) << Log();
            ASSERT_TRUE(SessionFree(slot)) << Log();
            // What reached the part before the cut (a cut may drop what was still on its way).
            const uint64_t held = DownloadPartFile::ExistingSize(target, app.OwnDataFolder());
            if (interruption != "cut") {
                EXPECT_GT(held, 0u) << Log();
            }

            log.clear();
            ASSERT_TRUE(Run(slot, request, nullptr)) << Log();
            EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
            EXPECT_EQ(LogCount(QStringLiteral("^REST %1$").arg(held)), held > 0 ? 1 : 0) << Log();
            EXPECT_EQ(LogCount("Cannot restart"), 0) << Log();
            EXPECT_TRUE(testfiles::readBytes(target) == serverBytes) << QFileInfo(target).size() << "\n" << Log();
            EXPECT_EQ(StatOf(target).st_ino, before.st_ino);
            EXPECT_EQ(StatOf(target).st_uid, before.st_uid);
            EXPECT_EQ(StatOf(target).st_mode, before.st_mode);
            EXPECT_EQ(testfiles::filesBelow(where), QStringList({"data.bin"}));
            EXPECT_FALSE(QFile::exists(queue.QueueFileName())) << Log();
        }
    }
}

// A part file of another user's under the part's name, in a sticky and in an open folder: left as
// it is, and the download arrives whole as the user's own new file.
TEST_F(FtpDownloadTargetPeerTest, APartFileAnotherUserLeftIsNeverUsed)
{
    static constexpr struct
    {
        const char* name;
        mode_t mode;
    } kFolders[] = {{"sticky", 01777}, {"open", 0777}};
    if (testsupport::UnprivilegedRun::RanAsNobody([](const QString& root) {
            for (const auto& folder : kFolders) {
                const QString path = root + '/' + folder.name;
                ASSERT_TRUE(QDir().mkpath(path));
                ASSERT_TRUE(testfiles::writeBytes(CFtpQueue::PartialPath(path + "/data.bin"), "theirs"));
                ASSERT_NO_FATAL_FAILURE(Own(CFtpQueue::PartialPath(path + "/data.bin"), 0, 0, 0666));
                ASSERT_NO_FATAL_FAILURE(Own(path, 0, 0, folder.mode));
            }
        }))
        return;
    const QString prepared = testsupport::UnprivilegedRun::PreparedFolder();
    if (prepared.isEmpty())
        GTEST_SKIP() << "another user's files and folders are laid out by root";
    const int slot = Connect();
    ASSERT_FALSE(HasFailure()) << Log();
    for (const auto& folder : kFolders) {
        SCOPED_TRACE(folder.name);
        const QString where = prepared + '/' + folder.name;
        const QString theirs = CFtpQueue::PartialPath(where + "/data.bin");
        log.clear();
        ASSERT_TRUE(Run(slot, Download({{"/data.bin", false}}, where), nullptr)) << Log();
        EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
        EXPECT_TRUE(testfiles::readBytes(where + "/data.bin") == serverBytes) << Log();
        EXPECT_EQ(StatOf(where + "/data.bin").st_uid, kNobody);
        EXPECT_EQ(testfiles::readBytes(theirs), "theirs");
        EXPECT_EQ(StatOf(theirs).st_uid, 0u);
        EXPECT_EQ(testfiles::filesBelow(where), QStringList({"data.bin", "data.bin.orvaneftp-part"}));
    }
}

// A pipe with a reader, and a device, at the target: written into, and still a pipe and a device
// afterwards; a pipe nobody reads fails the file with its cause after a short wait, and stays.
TEST_F(FtpDownloadTargetPeerTest, APipeOrADeviceAtTheTargetIsWrittenIntoAndStays)
{
    const int slot = Connect();
    ASSERT_FALSE(HasFailure()) << Log();
    const QString withReader = local.filePath("read");
    const QString withoutReader = local.filePath("unread");
    const QString device = local.filePath("null");
    for (const QString& folder : {withReader, withoutReader, device})
        ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::mkfifo(QFile::encodeName(withReader + "/data.bin").constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(withoutReader + "/data.bin").constData(), 0600), 0);
    const bool makesDevices = ::mknod(QFile::encodeName(device + "/data.bin").constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;

    QByteArray read;
    std::thread reader([&] {
        QFile pipe(withReader + "/data.bin");
        if (pipe.open(QIODevice::ReadOnly))
            read = pipe.readAll();
    });
    log.clear();
    const bool ended = Run(slot, Download({{"/data.bin", false}}, withReader), nullptr);
    if (!ended) {
        // Let the reader go.
        QFile pipe(withReader + "/data.bin");
        pipe.open(QIODevice::WriteOnly);
    }
    reader.join();
    ASSERT_TRUE(ended) << Log();
    EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
    EXPECT_TRUE(read == serverBytes) << read.size();
    EXPECT_TRUE(S_ISFIFO(StatOf(withReader + "/data.bin").st_mode));
    EXPECT_EQ(testfiles::filesBelow(withReader), QStringList({"data.bin"}));

    log.clear();
    ASSERT_TRUE(Run(slot, Download({{"/data.bin", false}}, withoutReader), nullptr)) << Log();
    EXPECT_FALSE(FtpResultCode::IsSuccess(worst)) << Log();
    EXPECT_EQ(LogCount("^Error writing to .*/unread/data.bin: no program reads the pipe$"), 1) << Log();
    EXPECT_TRUE(S_ISFIFO(StatOf(withoutReader + "/data.bin").st_mode));
    EXPECT_EQ(testfiles::filesBelow(withoutReader), QStringList({"data.bin"}));

    if (!makesDevices)
        return; // an ordinary user makes no device
    log.clear();
    ASSERT_TRUE(Run(slot, Download({{"/data.bin", false}}, device), nullptr)) << Log();
    EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
    EXPECT_TRUE(S_ISCHR(StatOf(device + "/data.bin").st_mode));
    EXPECT_EQ(testfiles::filesBelow(device), QStringList({"data.bin"}));
}

// A folder download stopped inside a file, which then changes on the server: the same folder
// again fetches that file whole, from its first byte (not the new file's tail after the old
// part), and the rest of the folder as queued.
TEST_F(FtpDownloadTargetPeerTest, AFolderTakenUpAgainFetchesAFileThatChangedOnTheServerWhole)
{
    const int slot = Connect(0x100); // sub-folders
    ASSERT_FALSE(HasFailure()) << Log();
    ASSERT_TRUE(QDir().mkpath(server.root() + "/box"));
    ASSERT_TRUE(testfiles::writeBytes(server.root() + "/box/a.bin", serverBytes));
    ASSERT_TRUE(testfiles::writeBytes(server.root() + "/box/b.bin", "the second file"));
    const FtpTransferRequest request = Download({{"/box", true}}, local.path());
    ASSERT_TRUE(RunStopped(slot, request, "stop")) << Log();
    ASSERT_TRUE(QFile::exists(commands->Queue(slot).QueueFileName())) << Log();
    ASSERT_GT(QFileInfo(CFtpQueue::PartialPath(local.filePath("box/a.bin"))).size(), 0) << Log();
    ASSERT_TRUE(SessionFree(slot)) << Log();

    const QByteArray changed = "changed: " + Numbered(2 << 20);
    ASSERT_TRUE(testfiles::writeBytes(server.root() + "/box/a.bin", changed));
    log.clear();
    ASSERT_TRUE(Run(slot, request, nullptr)) << Log();
    EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
    EXPECT_EQ(LogCount("^Cannot restart file transfer, rc=00008003$"), 1) << Log();
    EXPECT_EQ(LogCount("^REST [1-9]"), 0) << Log();
    EXPECT_TRUE(testfiles::readBytes(local.filePath("box/a.bin")) == changed) << Log();
    EXPECT_EQ(testfiles::readBytes(local.filePath("box/b.bin")), "the second file");
    EXPECT_EQ(testfiles::filesBelow(local.path()), QStringList({"box/a.bin", "box/b.bin"}));
}

// In the window, a download whose data connection is cut asks what to do; Retry opens the file
// again where its part ends (REST), and the file arrives whole in the same run.
TEST_F(FtpDownloadTargetPeerTest, RetryAfterACutInTheWindowGoesOnFromThePart)
{
    const int slot = Connect();
    ASSERT_FALSE(HasFailure()) << Log();
    FtpShownRun shown;
    peerWindows.copyErrorAnswers = {FtpQueueHost::kCopyRetry};
    relay->CutNextDataAfter(1 << 20);
    ASSERT_TRUE(Run(slot, Download({{"/data.bin", false}}, local.path(), kServerFileSize), &shown)) << Log();
    ASSERT_EQ(relay->cuts(), 1) << Log();
    EXPECT_EQ(peerWindows.copyErrors, QStringList({"Could not read from source file:"})) << Log();
    EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
    // From where the part ended: at most one restart (none when the cut came before a byte
    // reached the part), one transfer in all after the cut.
    EXPECT_LE(LogCount("^REST [1-9]"), 1) << Log();
    EXPECT_EQ(LogCount("^RETR "), 2) << Log();
    EXPECT_TRUE(testfiles::readBytes(local.filePath("data.bin")) == serverBytes) << Log();
    EXPECT_EQ(testfiles::filesBelow(local.path()), QStringList({"data.bin"}));
}

} // namespace
