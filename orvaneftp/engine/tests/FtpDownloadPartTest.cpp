// Where a download's part lies, and what is refused before a byte is fetched, decided as an
// ordinary user would meet it (nobody, in a child process: the tests run as root): beside the
// target where its folder takes new files and no other user's file holds the part's name, else in
// the program's own data folder; a target the user may not write, a new file in a folder the user
// may not write, and another user's link or file where other users may write are refused; the
// user's own link is followed, and the part lies beside the file it names. A part that one run fills is held: another run
// neither opens, cuts nor removes it, and the commit gives the target only the bytes the run
// wrote, whatever came to the part's name meanwhile.

#include "orvaneftp/engine/app/FtpStrings.h"
#include "orvaneftp/engine/transfer/CFtpQueue.h"
#include "orvaneftp/engine/transfer/DownloadPartFile.h"
#include "testsupport/RunAsNobody.h"
#include "testsupport/TestFiles.h"
#include "testsupport/UnprivilegedRun.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

bool Own(const QString& path, uid_t user, gid_t group, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), user, group) == 0 && ::chmod(name.constData(), mode) == 0;
}

TEST(FtpDownloadPartTest, ThePartLiesBesideTheTargetOnlyWhereTheFolderTakesOneOfTheUsersOwn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "deciding as another user needs root";
    enum Target { kNone, kFile, kTheirLink, kOwnLink };
    struct Case
    {
        const char* name;
        uid_t folderOwner;
        gid_t folderGroup;
        mode_t folderMode;
        Target target;
        uid_t targetOwner;
        mode_t targetMode;
        uid_t partOwner; // a part file there already, of this user (kNoPart: none)
        const char* where;
    };
    constexpr uid_t kNoPart = 1;
    const Case cases[] = {
        {"the user's folder and file", kNobody, kNogroup, 0755, kFile, kNobody, 0644, kNoPart, "beside"},
        {"nothing there yet", kNobody, kNogroup, 0755, kNone, 0, 0, kNoPart, "beside"},
        {"the user's file, a folder the user may not write", 0, 0, 0755, kFile, kNobody, 0644, kNoPart, "own"},
        // Written into where it is: the part waits in the own folder.
        {"another's writable file, a folder no other user may write", 0, 0, 0755, kFile, 0, 0666, kNoPart, "own"},
        {"another's writable file in a sticky folder", 0, 0, 01777, kFile, 0, 0666, kNoPart,
         "refused: Permission denied"},
        {"another's writable file in an open folder", 0, 0, 0777, kFile, 0, 0666, kNoPart,
         "refused: Permission denied"},
        {"another's part beside, sticky folder", 0, 0, 01777, kNone, 0, 0, 0, "own"},
        {"another's part beside, open folder", 0, 0, 0777, kNone, 0, 0, 0, "own"},
        {"the user's stopped part beside the user's file", 0, 0, 01777, kFile, kNobody, 0644, kNobody, "beside"},
        // A part that can be neither made anew nor given its place there.
        {"the user's stopped part, a folder the user may no longer write", 0, 0, 0755, kFile, kNobody, 0644, kNobody,
         "own"},
        {"another's read-only file", 0, kNogroup, 0775, kFile, 0, 0644, kNoPart, "refused: Permission denied"},
        {"a new file in a folder the user may not write", 0, 0, 0755, kNone, 0, 0, kNoPart,
         "refused: Permission denied"},
        {"another's link at the target", 0, 0, 01777, kTheirLink, 0, 0, kNoPart, "refused: Permission denied"},
        {"the user's own link at the target", kNobody, kNogroup, 0755, kOwnLink, 0, 0, kNoPart,
         "beside what the link names"},
    };
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(Own(root.path(), 0, 0, 0755));
    const QString own = root.filePath("own");
    ASSERT_TRUE(QDir().mkpath(own));
    ASSERT_TRUE(Own(own, kNobody, kNogroup, 0700));
    QStringList targets;
    for (const Case& c : cases) {
        const QString folder = root.filePath(QString::number(targets.size()));
        const QString target = folder + "/data.bin";
        ASSERT_TRUE(QDir().mkpath(folder));
        if (c.target == kFile) {
            ASSERT_TRUE(testfiles::writeBytes(target, "old"));
            ASSERT_TRUE(Own(target, c.targetOwner, c.targetOwner == 0 ? 0 : kNogroup, c.targetMode)) << c.name;
        } else if (c.target == kTheirLink) {
            ASSERT_EQ(::symlink("/etc/passwd", QFile::encodeName(target).constData()), 0);
            ASSERT_EQ(::lchown(QFile::encodeName(target).constData(), 4242, 4242), 0);
        } else if (c.target == kOwnLink) {
            ASSERT_EQ(::symlink("named.bin", QFile::encodeName(target).constData()), 0);
            ASSERT_EQ(::lchown(QFile::encodeName(target).constData(), kNobody, kNogroup), 0);
        }
        if (c.partOwner != kNoPart) {
            ASSERT_TRUE(testfiles::writeBytes(CFtpQueue::PartialPath(target), "part"));
            ASSERT_TRUE(Own(CFtpQueue::PartialPath(target), c.partOwner, c.partOwner == 0 ? 0 : kNogroup, 0666)) << c.name;
        }
        ASSERT_TRUE(Own(folder, c.folderOwner, c.folderGroup, c.folderMode)) << c.name;
        targets << target;
    }
    QByteArray answers;
    ASSERT_TRUE(testsupport::runAsNobody(
        [&targets, &own] {
            QByteArray said;
            for (const QString& target : targets) {
                if (const int refused = DownloadPartFile::Refusal(target); refused != 0)
                    said += QByteArray("refused: ") + std::strerror(refused);
                else if (DownloadPartFile::PathFor(target, own) == CFtpQueue::PartialPath(target))
                    said += "beside";
                else if (DownloadPartFile::PathFor(target, own)
                         == CFtpQueue::PartialPath(QFileInfo(target).path() + "/named.bin"))
                    said += "beside what the link names";
                else if (DownloadPartFile::PathFor(target, own).startsWith(own + "/Parts/"))
                    said += "own";
                else
                    said += "elsewhere: " + QFile::encodeName(DownloadPartFile::PathFor(target, own));
                said += '\n';
            }
            return said;
        },
        answers));
    const QList<QByteArray> lines = answers.split('\n');
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(lines.value(qsizetype(i)).toStdString(), cases[i].where) << cases[i].name;
}

// Two runs of one target in one program, as two sessions' queues are, or in two programs: the
// part the first fills is not the second's to make anew, take up or remove; once the first closed
// it (a stopped run), the next run takes it up.
TEST(FtpDownloadPartTest, APartOneRunFillsIsNoOtherRunsUntilItIsClosed)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath("data.bin");
    const QString own = folder.filePath("own");
    QString held;
    const int first = DownloadPartFile::Open(target, own, 0, held);
    ASSERT_GE(first, 0) << std::strerror(-first);
    ASSERT_EQ(::write(first, "first", 5), 5);

    struct Attempt
    {
        const char* what;
        uint64_t restart;
    };
    for (const Attempt& attempt : {Attempt{"made anew", 0}, Attempt{"taken up", 3}}) {
        QString path;
        EXPECT_EQ(DownloadPartFile::Open(target, own, attempt.restart, path), -EBUSY) << attempt.what;
    }
    DownloadPartFile::Remove(held);
    EXPECT_EQ(testfiles::readBytes(held), "first");

    ::close(first);
    QString again;
    const int next = DownloadPartFile::Open(target, own, 3, again);
    ASSERT_GE(next, 0) << std::strerror(-next);
    EXPECT_EQ(again, held);
    ASSERT_EQ(::write(next, "ond", 3), 3);
    EXPECT_EQ(DownloadPartFile::Commit(next, again, target, nullptr), 0);
    ::close(next);
    EXPECT_EQ(testfiles::readBytes(target), "firond");
    EXPECT_FALSE(QFile::exists(held));
}

// The part's name leads to another file at the commit (the part moved away, another file put in
// its place): the target gets the bytes the run wrote, and the other file stays as it is.
TEST(FtpDownloadPartTest, TheCommitGivesTheTargetOnlyTheFileTheRunWrote)
{
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "over the user's file" : "a new file");
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString target = folder.filePath("data.bin");
        if (existing) {
            ASSERT_TRUE(testfiles::writeBytes(target, "old"));
        }
        QString part;
        const int fd = DownloadPartFile::Open(target, folder.filePath("own"), 0, part);
        ASSERT_GE(fd, 0) << std::strerror(-fd);
        ASSERT_EQ(::write(fd, "mine", 4), 4);
        ASSERT_TRUE(QFile::rename(part, part + ".moved"));
        ASSERT_TRUE(testfiles::writeBytes(part, "other"));

        EXPECT_EQ(DownloadPartFile::Commit(fd, part, target, nullptr), 0);
        ::close(fd);
        EXPECT_EQ(testfiles::readBytes(target), "mine");
        EXPECT_EQ(testfiles::readBytes(part), "other");
    }
}

// Another user swaps a folder of the target's path for a link to the user's private folder while
// the download is under way (after its target was looked at, before its part is opened and given
// its place). A run that walks every name, or one that keeps the target's folder when that folder
// is the one swapped, reaches the target again by the rule: the commit is refused. A run that keeps
// the target's folder when a folder above it is swapped goes on in the folder it reached, which was
// moved aside. Either way the private file keeps its bytes and nothing is made in the private folder.
TEST(FtpDownloadPartTest, AFolderSwappedForAnotherUsersLinkDuringTheDownloadTakesNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's link is planted by root";
    const struct
    {
        const char* swapped;
        bool kept;
        int committed;
        const char* landed; // the downloaded file, below the shared folder
    } cases[] = {
        {"top/sub", false, EACCES, nullptr},
        {"top/sub", true, EACCES, nullptr},
        {"top", false, EACCES, nullptr},
        {"top", true, 0, "was-swapped/sub/data.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.swapped) + (c.kept ? ", its folder kept" : ", every name walked"));
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(Own(root.path(), 0, 0, 0755));
        const QString shared = root.filePath("shared");
        const QString privateFolder = root.filePath("private");
        ASSERT_TRUE(QDir().mkpath(shared + "/top/sub"));
        ASSERT_TRUE(QDir().mkpath(privateFolder + "/sub"));
        ASSERT_TRUE(testfiles::writeBytes(privateFolder + "/data.bin", "secret"));
        ASSERT_TRUE(testfiles::writeBytes(privateFolder + "/sub/data.bin", "secret"));
        for (const QString& file : {privateFolder + "/data.bin", privateFolder + "/sub/data.bin"})
            ASSERT_TRUE(Own(file, kNobody, kNogroup, 0600));
        ASSERT_TRUE(Own(privateFolder + "/sub", kNobody, kNogroup, 0700));
        ASSERT_TRUE(Own(privateFolder, kNobody, kNogroup, 0700));
        ASSERT_TRUE(Own(shared + "/top/sub", kNobody, kNogroup, 0755));
        ASSERT_TRUE(Own(shared + "/top", 0, 0, 0777));
        ASSERT_TRUE(Own(shared, 0, 0, 0777));
        const QString target = shared + "/top/sub/data.bin";
        const QString own = root.filePath("own");
        ASSERT_TRUE(QDir().mkpath(own));
        ASSERT_TRUE(Own(own, kNobody, kNogroup, 0700));

        // The download's run says when it looked at the target; the other user swaps the folder
        // then.
        int opened[2], swapped[2];
        ASSERT_EQ(::pipe(opened), 0);
        ASSERT_EQ(::pipe(swapped), 0);
        std::thread otherUser([&] {
            char byte = 0;
            if (::read(opened[0], &byte, 1) == 1) {
                const QByteArray folder = QFile::encodeName(shared + '/' + c.swapped);
                const bool planted =
                    ::rename(folder.constData(), QFile::encodeName(shared + "/was-swapped").constData()) == 0
                    && ::symlink(QFile::encodeName(privateFolder).constData(), folder.constData()) == 0
                    && ::lchown(folder.constData(), 4242, 4242) == 0;
                byte = planted ? 'y' : 'n';
            }
            ::write(swapped[1], &byte, 1);
        });
        QByteArray answer;
        const bool ran = testsupport::runAsNobody(
            [&] {
                platform::ReachedFolder run;
                platform::ReachedFolder* folder = c.kept ? &run : nullptr;
                if (DownloadPartFile::Refusal(target, folder) != 0)
                    return QByteArray("refused before the swap");
                char byte = 'o';
                if (::write(opened[1], &byte, 1) != 1 || ::read(swapped[0], &byte, 1) != 1 || byte != 'y')
                    return QByteArray("not swapped");
                QString part;
                const int fd = DownloadPartFile::Open(target, own, 0, part, folder);
                if (fd < 0 || ::write(fd, "downloaded", 10) != 10)
                    return QByteArray("not opened");
                return QByteArray(std::strerror(DownloadPartFile::Commit(fd, part, target, nullptr, folder)));
            },
            answer);
        ::close(opened[1]);
        otherUser.join();
        for (const int end : {opened[0], swapped[0], swapped[1]})
            ::close(end);
        ASSERT_TRUE(ran);
        EXPECT_EQ(answer, QByteArray(std::strerror(c.committed)));
        EXPECT_EQ(testfiles::readBytes(privateFolder + "/data.bin"), "secret");
        EXPECT_EQ(testfiles::readBytes(privateFolder + "/sub/data.bin"), "secret");
        for (const QString& folder : {privateFolder, privateFolder + "/sub"}) {
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      folder == privateFolder ? QStringList({"data.bin", "sub"}) : QStringList({"data.bin"}));
        }
        if (c.landed != nullptr) {
            EXPECT_EQ(testfiles::readBytes(shared + '/' + c.landed), "downloaded");
        }
    }
}

} // namespace

// The data folder's folder of parts that an earlier version made for a desktop user with a group
// other users are in: in the per-user data folder (the program made it) it is closed to them
// before a part is made there, and that is said, once; in a data folder the user configured it is
// the user's choice: the download is refused and the folder left as it is.
TEST(FtpDownloadPartTest, AnEarlierPartsFolderOpenToOthersIsClosedOnlyInThePerUserDataFolder)
{
    using Run = testsupport::UnprivilegedRun;
    if (Run::RanAsDesktopUser([](const QString& folder) {
            for (const char* own : {"per-user", "configured"}) {
                ASSERT_TRUE(QDir(folder).mkpath(QString::fromLatin1(own) + "/Parts"));
                ASSERT_TRUE(Own(folder + u'/' + QLatin1String(own), Run::kDesk, Run::kDeskGroup, 0700));
                ASSERT_TRUE(Own(folder + u'/' + QLatin1String(own) + "/Parts", Run::kDesk, Run::kTeamGroup, 0775));
            }
        }))
        return;
    if (!Run::IsDesktopUser())
        GTEST_SKIP() << "the desktop user's folders are laid out by root";
    InstallFtpStringTables();
    const QString root = Run::PreparedFolder();
    const struct
    {
        const char* own;
        platform::WritePlace::OpenFolder opening;
    } cases[] = {{"per-user", platform::WritePlace::OpenFolder::Close}, {"configured", platform::WritePlace::OpenFolder::Refuse}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.own);
        const QString own = root + u'/' + QLatin1String(c.own);
        const bool closes = c.opening == platform::WritePlace::OpenFolder::Close;
        // The target's folder is root's: the part goes to the data folder.
        QString part;
        QString closed;
        const int fd = DownloadPartFile::Open(root + "/file.txt", own, 0, part, nullptr, &closed, c.opening);
        if (fd >= 0)
            ::close(fd);
        EXPECT_TRUE(part.startsWith(own + "/Parts/file.txt.")) << part.toStdString();
        EXPECT_EQ(testfiles::modeOf(own + "/Parts"), closes ? 0755u : 0775u);
        if (!closes) {
            EXPECT_EQ(fd, -EACCES);
            EXPECT_EQ(closed, QString());
            EXPECT_EQ(QDir(own + "/Parts").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
            continue;
        }
        ASSERT_GE(fd, 0) << std::strerror(-fd);
        EXPECT_EQ(closed, own + "/Parts was open to other users: it is now closed to them");
        // Closed once: the next part says nothing.
        const int next = DownloadPartFile::Open(root + "/other.txt", own, 0, part, nullptr, &closed, c.opening);
        ASSERT_GE(next, 0);
        ::close(next);
        EXPECT_EQ(closed, QString());
    }
}
