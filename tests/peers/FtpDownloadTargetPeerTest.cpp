// A session's transfer queue downloading onto what the user's folders hold, against pyftpdlib on
// loopback through a relay that cuts or holds the data connection alone, run as an ordinary user
// (nobody: the tests run as root, and root's folders and files are laid out before): a download
// cut, cancelled or stopped part way leaves the file at its target as it was, its bytes, owner and
// inode, whatever the folder (one the user may not write, holding the user's file or another
// user's writable one; a sticky or an open one holding the user's file); the same download again
// goes on from its part (REST), and only the whole file gives the target its bytes. A part another
// user left under the part's name is never used. Another user's link (at the name or at a folder
// of the path), pipe or file where other users may write is refused before a byte is fetched,
// and the user's own link is followed. A pipe or a device at the target is written into and
// stays what it is. A
// folder download stopped inside a file that then changed on the server fetches that file whole
// again. In the window, Retry after a cut goes on from the part.

#include "orvaneftp/engine/protocol/FtpResultCode.h"
#include "orvaneftp/engine/transfer/DownloadPartFile.h"
#include "platform/MessagePump.h"
#include "testsupport/Patience.h"
#include "testsupport/PlantedNames.h"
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

#include <algorithm>
#include <fcntl.h>
#include <poll.h>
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

    // The run caught inside the file: its data connection held by the relay once 1 MB passed,
    // and the part holding all of that; then interrupted the way `how` says: "cut" (the data
    // connection reset, in a run nobody watches), "cancel" (the progress window's Cancel),
    // "stop" (Commands > Stop). The part then held relay->bytesAtPause() bytes. A cut in the
    // window (`inWindow`) asks what to do.
    bool RunInterrupted(int slot, const FtpTransferRequest& request, const QString& how, const QString& target,
                        bool inWindow = false)
    {
        const int before = runs;
        relay->PauseNextDataAfter(1 << 20);
        commands->Queue(slot).Start(request, how == "cancel" || inWindow ? &shown : nullptr);
        const bool inside =
            platform::pumpUntil([&] { return relay->DataPaused(); }, kPatience)
            && platform::pumpUntil(
                [&] { return DownloadPartFile::ExistingSize(target, app.OwnDataFolder()) == relay->bytesAtPause(); },
                kPatience);
        if (!inside)
            ADD_FAILURE() << "the part never held the " << relay->bytesAtPause() << " bytes the relay passed";
        if (!inside || how == "stop")
            doc->Stop();
        else if (how == "cut")
            relay->CutPausedData();
        else
            commands->Queue(slot).Stop();
        const bool ended = platform::pumpUntil([&] { return runs > before; }, kPatience);
        if (relay->DataPaused())
            relay->ResumeData();
        platform::pumpUntil([] { return false; }, 50);
        return inside && ended;
    }

    const QByteArray serverBytes = Numbered(kServerFileSize);
    FtpShownRun shown;
    PyftpdlibServer server;
    std::unique_ptr<FtpDataCutRelay> relay;
};

// {cut, cancel, stop} x {the user's own file in a folder the user may not write, another user's
// writable file in a folder no other user may write, the user's own file in a sticky folder and
// in an open folder}: the target keeps its bytes, owner and inode until the download is whole;
// the download again goes on from its part. A file in a folder the user may not write is written
// into (the same file); the user's own file in a folder the user may write is replaced by a
// rename, with its owner and permissions.
TEST_F(FtpDownloadTargetPeerTest, AnInterruptedDownloadLeavesTheTargetAsItWasUntilTheFileIsWhole)
{
    struct Folder
    {
        const char* name;
        mode_t mode;
        uid_t fileOwner;
        mode_t fileMode;
        bool inPlace; // written into, not replaced
    };
    static constexpr Folder kFolders[] = {{"closed", 0755, kNobody, 0644, true},
                                          {"closed-theirs", 0755, 0, 0666, true},
                                          {"sticky", 01777, kNobody, 0644, false},
                                          {"open", 0777, kNobody, 0644, false}};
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
    ASSERT_EQ(::geteuid(), kNobody);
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
            // A cut file whose size the list did not give: only the failed read tells that it
            // came short.
            const FtpTransferRequest request =
                Download({{"/data.bin", false}}, where, interruption == "cut" ? 0 : kServerFileSize);

            log.clear();
            ASSERT_TRUE(RunInterrupted(slot, request, interruption, target)) << Log();
            const uint64_t held = relay->bytesAtPause();
            // A cut is a failed read; the run ends there as a stop ends it.
            const QString why =
                interruption == "cut" ? QStringLiteral("the source could not be read") : QStringLiteral("stopped");
            const QString moved = interruption == "cut" ? QString::number(held)
                                                        : QStringLiteral("%1 of %2").arg(held).arg(kServerFileSize);
            EXPECT_EQ(LogCount(QStringLiteral("^Transfer of data.bin not completed: %1; %2 bytes moved, and the queue "
                                              "keeps its place")
                                   .arg(why, moved)),
                      1)
                << Log();
            if (interruption != "cut") {
                EXPECT_EQ(worst, CFtpQueue::kStopped) << Log();
            }
            EXPECT_FALSE(FtpResultCode::IsSuccess(worst)) << Log();
            EXPECT_EQ(testfiles::readBytes(target), old);
            EXPECT_EQ(StatOf(target).st_ino, before.st_ino);
            EXPECT_EQ(StatOf(target).st_uid, before.st_uid);
            EXPECT_TRUE(QFile::exists(queue.QueueFileName())) << Log();
            ASSERT_TRUE(SessionFree(slot)) << Log();
            EXPECT_EQ(DownloadPartFile::ExistingSize(target, app.OwnDataFolder()), held) << Log();

            log.clear();
            ASSERT_TRUE(RunQueue(slot, request, nullptr)) << Log();
            EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
            // On from the part.
            EXPECT_EQ(LogCount(QStringLiteral("^REST %1$").arg(held)), 1) << Log();
            EXPECT_EQ(LogCount("Cannot restart"), 0) << Log();
            EXPECT_TRUE(testfiles::readBytes(target) == serverBytes) << QFileInfo(target).size() << "\n" << Log();
            if (folder.inPlace) {
                EXPECT_EQ(StatOf(target).st_ino, before.st_ino);
            }
            EXPECT_EQ(StatOf(target).st_uid, before.st_uid);
            EXPECT_EQ(StatOf(target).st_mode, before.st_mode);
            EXPECT_EQ(testfiles::filesBelow(where), QStringList({"data.bin"}));
            EXPECT_EQ(DownloadPartFile::ExistingSize(target, app.OwnDataFolder()), 0u);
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
        ASSERT_TRUE(RunQueue(slot, Download({{"/data.bin", false}}, where), nullptr)) << Log();
        EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
        EXPECT_TRUE(testfiles::readBytes(where + "/data.bin") == serverBytes) << Log();
        EXPECT_EQ(StatOf(where + "/data.bin").st_uid, kNobody);
        EXPECT_EQ(testfiles::readBytes(theirs), "theirs");
        EXPECT_EQ(StatOf(theirs).st_uid, 0u);
        EXPECT_EQ(testfiles::filesBelow(where), QStringList({"data.bin", "data.bin.orvaneftp-part"}));
    }
}

// Another user's names where other users may write, planted as a careless or hostile second user
// would: a link at a folder of the target's path (to the user's private folder), a link at the
// target (to the user's private file), a pipe and a writable file at the target. Each download
// is refused before a byte is fetched, the cause naming what was refused once; the private file
// and the other user's file keep their bytes, nothing reaches the pipe, and no part is left; a
// folder download makes no folder through the link. The user's own link at the target is
// followed: the file arrives where it leads, and what it leads to is a file that "never replace"
// keeps.
TEST_F(FtpDownloadTargetPeerTest, AnotherUsersLinkPipeOrFileOnTheWayIsRefusedAndTheUsersOwnLinkFollowed)
{
    if (testsupport::PlantedNames::RanAsNobody())
        return;
    testsupport::PlantedNames planted;
    if (!planted.Planted())
        GTEST_SKIP() << testsupport::PlantedNames::kOnlyRoot;
    QString error;
    ASSERT_TRUE(server.start(PyftpdlibServer::Tls::Plain, error)) << error.toStdString();
    ASSERT_TRUE(QDir().mkpath(server.root() + "/box"));
    for (const char* name : {"secret", "theirs-link", "theirs-fifo", "theirs-file", "mine-link", "box/inside"})
        ASSERT_TRUE(testfiles::writeBytes(server.root() + '/' + name, serverBytes));
    const int slot = ConnectPeerSlot(*doc, server.port(), server.userName(), server.password(),
                                     CFtpPersistentSession::kOptionPassive,
                                     [this] { return Log() + server.describe().toStdString(); });
    doc->Session(slot).SetOptionWord(0xFF, 0);
    WatchRuns(slot);
    ASSERT_FALSE(HasFailure()) << Log();
    for (const auto& refused : testsupport::PlantedNames::Refusals()) {
        SCOPED_TRACE(refused.what);
        const QString target = planted.Path(refused.path);
        const QFileInfo info(target);
        log.clear();
        ASSERT_TRUE(RunQueue(slot, Download({{'/' + info.fileName(), false}}, info.path()), nullptr)) << Log();
        EXPECT_FALSE(FtpResultCode::IsSuccess(worst)) << Log();
        EXPECT_EQ(LogCount(QStringLiteral("^Could not open target file %1: %2$")
                               .arg(QRegularExpression::escape(target),
                                    QRegularExpression::escape(planted.RefusalText(refused)))),
                  1)
            << Log();
        EXPECT_EQ(LogCount(QStringLiteral("^RETR ")), 0) << Log();
        planted.ExpectUntouched();
    }
    // A folder download whose folder would be made through another user's link.
    const auto& throughLink = testsupport::PlantedNames::Refusals().front();
    log.clear();
    ASSERT_TRUE(RunQueue(slot, Download({{"/box", true}}, planted.Path("shared/sub")), nullptr)) << Log();
    EXPECT_FALSE(FtpResultCode::IsSuccess(worst)) << Log();
    EXPECT_EQ(LogCount(QStringLiteral("^Could not create folder %1: %2$")
                           .arg(QRegularExpression::escape(planted.Path("shared/sub/box")),
                                QRegularExpression::escape(planted.RefusalText(throughLink)))),
              1)
        << Log();
    EXPECT_EQ(planted.Names("private"), QStringList({"secret"}));
    EXPECT_EQ(planted.Names("shared"),
              QStringList({"mine-fifo", "mine-link", "sub", "theirs-fifo", "theirs-file", "theirs-link"}));

    log.clear();
    ASSERT_TRUE(RunQueue(slot, Download({{"/mine-link", false}}, planted.Path("shared")), nullptr)) << Log();
    EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
    EXPECT_TRUE(planted.Read("private/mine") == serverBytes) << Log();
    EXPECT_EQ(StatOf(planted.Path("shared/mine-link")).st_mode & S_IFMT, mode_t(S_IFLNK));
    EXPECT_EQ(planted.Names("private"), QStringList({"mine", "secret"}));
    planted.ExpectUntouched();

    // The file the user's own link leads to is a file there: "never replace" keeps it.
    ASSERT_TRUE(testfiles::writeBytes(planted.Path("private/mine"), "mine\n"));
    doc->Session(slot).SetOptionWord(0xFF, CFtpQueue::kNeverLocal);
    log.clear();
    ASSERT_TRUE(RunQueue(slot, Download({{"/mine-link", false}}, planted.Path("shared")), nullptr)) << Log();
    EXPECT_EQ(LogCount(QStringLiteral("^Error: not overwriting existing file ")), 1) << Log();
    EXPECT_EQ(LogCount(QStringLiteral("^RETR ")), 0) << Log();
    EXPECT_EQ(planted.Read("private/mine"), "mine\n");
}

// A pipe at the target is written into and stays a pipe, whatever its reader does: one that reads
// it all gets the server's bytes; with no reader (after a short wait), a reader that takes nothing
// and goes, or one that goes half way, the file fails with the cause and leaves no part behind.
// A device at the target is written into as well, and stays.
TEST_F(FtpDownloadTargetPeerTest, APipeOrADeviceAtTheTargetIsWrittenIntoAndStays)
{
    const int slot = Connect();
    ASSERT_FALSE(HasFailure()) << Log();
    enum Reader { kNone, kReadsAll, kTakesNothing, kGoesHalfWay };
    const struct
    {
        const char* name;
        Reader reader;
        const char* failure; // the cause logged; none: the file arrives
    } cases[] = {
        {"a reader that reads it all", kReadsAll, nullptr},
        {"no reader", kNone, "no program reads the pipe"},
        {"a reader that takes nothing and goes", kTakesNothing, "Broken pipe"},
        {"a reader that goes half way", kGoesHalfWay, "Broken pipe"},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = local.filePath(QString::number(++number));
        const QString pipe = folder + "/data.bin";
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        // The reader is there before the download opens the pipe, and never waits for ever.
        const int fd = c.reader == kNone ? -1 : ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
        ASSERT_EQ(fd < 0, c.reader == kNone);
        QByteArray read;
        std::thread reader([&c, fd, &read] {
            if (fd < 0)
                return;
            const qsizetype most = c.reader == kTakesNothing ? 0 : c.reader == kGoesHalfWay ? 1 << 20 : 1 << 30;
            for (;;) {
                pollfd ready{fd, POLLIN, 0};
                if (::poll(&ready, 1, int(kPatience)) <= 0 || read.size() >= most)
                    break;
                char buffer[65536];
                const ssize_t n = ::read(fd, buffer, size_t(std::min<qsizetype>(sizeof buffer, most - read.size())));
                if (n > 0)
                    read.append(buffer, n);
                else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                    break; // the writer's end
            }
            ::close(fd);
        });
        log.clear();
        const bool ended = RunQueue(slot, Download({{"/data.bin", false}}, folder), nullptr);
        reader.join();
        ASSERT_TRUE(ended) << Log();
        if (c.failure == nullptr) {
            EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
            EXPECT_TRUE(read == serverBytes) << read.size();
        } else {
            EXPECT_FALSE(FtpResultCode::IsSuccess(worst)) << Log();
            EXPECT_EQ(LogCount(QStringLiteral("^Error writing to %1: %2$")
                                   .arg(QRegularExpression::escape(pipe), QString::fromLatin1(c.failure))),
                      1)
                << Log();
        }
        EXPECT_TRUE(S_ISFIFO(StatOf(pipe).st_mode));
        EXPECT_EQ(testfiles::filesBelow(folder), QStringList({"data.bin"}));
        EXPECT_EQ(DownloadPartFile::ExistingSize(pipe, app.OwnDataFolder()), 0u);
    }

    const QString device = local.filePath("null");
    ASSERT_TRUE(QDir().mkpath(device));
    if (::mknod(QFile::encodeName(device + "/data.bin").constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        return; // an ordinary user makes no device
    log.clear();
    ASSERT_TRUE(RunQueue(slot, Download({{"/data.bin", false}}, device), nullptr)) << Log();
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
    ASSERT_TRUE(RunInterrupted(slot, request, "stop", local.filePath("box/a.bin"))) << Log();
    ASSERT_TRUE(QFile::exists(commands->Queue(slot).QueueFileName())) << Log();
    ASSERT_EQ(uint64_t(QFileInfo(CFtpQueue::PartialPath(local.filePath("box/a.bin"))).size()), relay->bytesAtPause())
        << Log();
    ASSERT_TRUE(SessionFree(slot)) << Log();

    const QByteArray changed = "changed: " + Numbered(2 << 20);
    ASSERT_TRUE(testfiles::writeBytes(server.root() + "/box/a.bin", changed));
    log.clear();
    ASSERT_TRUE(RunQueue(slot, request, nullptr)) << Log();
    EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
    EXPECT_EQ(LogCount("^Cannot restart file transfer, rc=00008003$"), 1) << Log();
    EXPECT_EQ(LogCount("^REST [1-9]"), 0) << Log();
    EXPECT_TRUE(testfiles::readBytes(local.filePath("box/a.bin")) == changed) << Log();
    EXPECT_EQ(testfiles::readBytes(local.filePath("box/b.bin")), "the second file");
    EXPECT_EQ(testfiles::filesBelow(local.path()), QStringList({"box/a.bin", "box/b.bin"}));
}

// In the window, a download whose data connection is cut after 1 MB reached its part asks what
// to do; Retry opens the file again where the part ends (REST), and the file arrives whole in the
// same run.
TEST_F(FtpDownloadTargetPeerTest, RetryAfterACutInTheWindowGoesOnFromThePart)
{
    const int slot = Connect();
    ASSERT_FALSE(HasFailure()) << Log();
    peerWindows.copyErrorAnswers = {FtpQueueHost::kCopyRetry};
    const QString target = local.filePath("data.bin");
    ASSERT_TRUE(RunInterrupted(slot, Download({{"/data.bin", false}}, local.path(), kServerFileSize), "cut", target,
                               true))
        << Log();
    ASSERT_EQ(relay->cuts(), 1) << Log();
    EXPECT_EQ(peerWindows.copyErrors, QStringList({"Could not read from source file:"})) << Log();
    EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
    // From where the part ended, one transfer in all after the cut.
    EXPECT_EQ(LogCount(QStringLiteral("^REST %1$").arg(relay->bytesAtPause())), 1) << Log();
    EXPECT_EQ(LogCount("^REST [1-9]"), 1) << Log();
    EXPECT_EQ(LogCount("^RETR "), 2) << Log();
    EXPECT_TRUE(testfiles::readBytes(target) == serverBytes) << Log();
    EXPECT_EQ(testfiles::filesBelow(local.path()), QStringList({"data.bin"}));
}

} // namespace
