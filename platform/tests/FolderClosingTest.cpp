// A folder a program keeps, closed whole, as a desktop user (umask 002, a group of one) meets it:
// an earlier version's folder shared with a team (its mode, its set-group-id bit, the user's own
// team files in it), one another user may write by an access list or by a default list, and one
// on a file system that takes a change of mode and keeps the mode it had.
#include "platform/FolderClosing.h"
#include "platform/KeptFile.h"
#include "platform/WritePlace.h"

#include "testsupport/PlantedFiles.h"
#include "testsupport/UnprivilegedRun.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Run = testsupport::UnprivilegedRun;
using Open = platform::WritePlace::OpenFolder;

// A FUSE mount (bindfs) of `source` at `path` that takes every change of mode and keeps the mode
// it had, as a vfat or FUSE mount does; made by root, which lets every user in.
QString g_ignoringMount;

bool runClosingTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
           && process.exitCode() == 0;
}

bool giveToTeamFile(const QString& path, gid_t group)
{
    return ::chown(QFile::encodeName(path).constData(), Run::kDesk, group) == 0;
}

mode_t closingModeOf(const QString& path)
{
    struct stat status{};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// What the folder's default list says (numeric ids), or its access list.
QString closingAclOf(const QString& path, bool defaults)
{
    QProcess process;
    process.start(QStringLiteral("getfacl"),
                  {QStringLiteral("-n"), QStringLiteral("-c"), defaults ? QStringLiteral("-d") : QStringLiteral("-a"), path});
    process.waitForFinished(30000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

void prepareClosing(const QString& root)
{
    const QString setfacl = QStandardPaths::findExecutable(QStringLiteral("setfacl"));
    ASSERT_FALSE(setfacl.isEmpty()) << "setfacl is not installed (tools/install-deps installs acl)";
    // An earlier version's folder shared with a team: the user's own team file and folder in
    // it, and another user's file.
    ASSERT_TRUE(planted::folder(root + "/team", 0775, Run::kDesk, Run::kTeamGroup));
    ASSERT_TRUE(planted::file(root + "/team/Mine.tsp", "[Host]\n", 0664, Run::kDesk));
    ASSERT_TRUE(giveToTeamFile(root + "/team/Mine.tsp", Run::kTeamGroup));
    ASSERT_TRUE(planted::folder(root + "/team/Scripts", 0775, Run::kDesk, Run::kTeamGroup));
    ASSERT_TRUE(planted::file(root + "/team/Theirs.tsp", "[Host]\n", 0666, Run::kOther));
    // Closed to writes, but handing the team's group on to what is made in it.
    ASSERT_TRUE(planted::folder(root + "/setgid", 02755, Run::kDesk, Run::kTeamGroup));
    // The user's group of one: a default list lets another user and the team write what is made.
    ASSERT_TRUE(planted::folder(root + "/default", 0755, Run::kDesk, Run::kDeskGroup));
    ASSERT_TRUE(runClosingTool(setfacl, {"-d", "-m", "u::rwx,g::rwx,o::rx,u:4242:rwx,g:4800:rwx", root + "/default"}));
    // The user's group of one: an access list lets another user write the folder.
    ASSERT_TRUE(planted::folder(root + "/access", 0775, Run::kDesk, Run::kDeskGroup));
    ASSERT_TRUE(runClosingTool(setfacl, {"-m", "u:4242:rwx", root + "/access"}));
    // The earlier version's folder of a group of one, and its file: the user's own as they are.
    ASSERT_TRUE(planted::folder(root + "/earlier", 0775, Run::kDesk, Run::kDeskGroup));
    ASSERT_TRUE(planted::file(root + "/earlier/Mine.tsp", "[Host]\n", 0664, Run::kDesk));
    // A team folder on a file system that ignores modes.
    const QString bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
    ASSERT_FALSE(bindfs.isEmpty()) << "bindfs is not installed (tools/install-deps installs it)";
    ASSERT_TRUE(planted::folder(root + "/ignoring-source", 0775, Run::kDesk, Run::kTeamGroup));
    ASSERT_TRUE(planted::folder(root + "/ignoring", 0755, 0, 0));
    ASSERT_TRUE(runClosingTool(bindfs, {"--chmod-ignore", root + "/ignoring-source", root + "/ignoring"}));
    g_ignoringMount = root + "/ignoring";
}

// Unmounts what prepare mounted, once the child ran, and takes what the run could not remove.
void unmountIgnoring()
{
    if (g_ignoringMount.isEmpty())
        return;
    EXPECT_TRUE(runClosingTool(QStringLiteral("umount"), {g_ignoringMount}));
    QDir(QFileInfo(g_ignoringMount).path()).removeRecursively();
    g_ignoringMount.clear();
}

} // namespace

TEST(FolderClosingTest, AFolderOpenToOthersIsClosedWholeAndLookedAtAgain)
{
    if (Run::RanAsDesktopUser(prepareClosing)) {
        unmountIgnoring();
        return;
    }
    if (!Run::IsDesktopUser())
        GTEST_SKIP() << "the desktop user's folders can be laid out only by root";
    const QString root = Run::PreparedFolder();
    const struct
    {
        const char* folder;
        int checked;
        bool closed;
        mode_t mode;
    } cases[] = {
        {"team", 0, true, 0755},         // group write off, the team's files too
        {"setgid", 0, true, 0755},       // the team no longer handed on
        {"default", 0, true, 0755},      // the others' default entries gone
        {"access", 0, true, 0755},       // the access list's mask loses write
        {"earlier", 0, false, 0775},     // a group of one: as it is
        {"ignoring", EACCES, false, 0775},   // still open after the change: refused
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const QString folder = root + '/' + c.folder;
        platform::WritePlace place;
        EXPECT_EQ(place.CheckOwnFolder(QFile::encodeName(folder).constData(), Open::Close), c.checked);
        EXPECT_EQ(place.Closed(), c.closed);
        EXPECT_EQ(closingModeOf(folder), c.mode);
        if (c.checked != 0) {
            EXPECT_EQ(place.Refused(), platform::WritePlace::Refusal::Folder);
            continue;
        }
        // Closed once: the next start finds nothing to close.
        EXPECT_EQ(place.CheckOwnFolder(QFile::encodeName(folder).constData(), Open::Close), 0);
        EXPECT_FALSE(place.Closed());
        // What the program makes there afterwards is the user's own, closed to the team and to
        // the user a list named, whatever the umask (002) gives.
        platform::KeptFile::Keep(place);
        platform::WritePlace made;
        int fd = -1;
        ASSERT_EQ(made.Open(QFile::encodeName(folder + "/New.tsp").constData(), O_CREAT | O_EXCL, 0666, fd), 0);
        struct stat status{};
        ASSERT_EQ(::fstat(fd, &status), 0);
        ::close(fd);
        EXPECT_EQ(status.st_mode & 07777, 0644u);
        EXPECT_EQ(status.st_gid, Run::kDeskGroup);
        EXPECT_FALSE(closingAclOf(folder + "/New.tsp", false).contains(QStringLiteral("4242")));
        EXPECT_FALSE(closingAclOf(folder, true).contains(QStringLiteral("4242")));
        EXPECT_FALSE(closingAclOf(folder, true).contains(QStringLiteral("4800")));
    }
    // The user's own team file lost group write with its folder; a folder in it is closed when
    // it is checked itself; another user's file stays as it is (it is not read: KeptFile).
    EXPECT_EQ(closingModeOf(root + "/team/Mine.tsp"), 0644u);
    EXPECT_EQ(closingModeOf(root + "/team/Scripts"), 0775u);
    EXPECT_EQ(closingModeOf(root + "/team/Theirs.tsp"), 0666u);
    EXPECT_EQ(closingModeOf(root + "/earlier/Mine.tsp"), 0664u);
    platform::KeptFile::Forget();
}

// Only a folder reached at its own name is closed: one that a link there leads to (the user's own
// link too) is taken only as it is.
TEST(FolderClosingTest, AFolderReachedThroughALinkAtItsNameIsNotClosed)
{
    if (Run::RanAsDesktopUser([](const QString& root) {
            ASSERT_TRUE(planted::folder(root + "/team", 0775, Run::kDesk, Run::kTeamGroup));
            ASSERT_TRUE(planted::folder(root + "/own", 0755, Run::kDesk, Run::kDeskGroup));
            ASSERT_TRUE(planted::link(root + "/team", root + "/own/to-team", Run::kDesk));
        }))
        return;
    if (!Run::IsDesktopUser())
        GTEST_SKIP() << "the desktop user's folders can be laid out only by root";
    const QString root = Run::PreparedFolder();
    platform::WritePlace place;
    EXPECT_EQ(place.CheckOwnFolder(QFile::encodeName(root + "/own/to-team").constData(), Open::Close), EACCES);
    EXPECT_EQ(place.Refused(), platform::WritePlace::Refusal::Folder);
    EXPECT_EQ(closingModeOf(root + "/team"), 0775u);
    EXPECT_EQ(place.MakeOwnFolder(QFile::encodeName(root + "/own/to-team").constData(), 0700, Open::Close), EACCES);
    EXPECT_EQ(closingModeOf(root + "/team"), 0775u);
}
