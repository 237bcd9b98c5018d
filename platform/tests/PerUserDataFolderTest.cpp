// The per-user data folder as a desktop user's program takes it (umask 002, a group of one, a team
// group shared with another user): its levels and the folders directly in it are closed when the
// user's own but open to the team; a folder deeper in it, one elsewhere, and one that a link at a
// kept folder's name leads to are only checked, refused when the team may write them, and left as
// they are.
#include "platform/PerUserDataFolder.h"
#include "platform/WritePlace.h"
#include "testsupport/UnprivilegedRun.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Run = testsupport::UnprivilegedRun;
using Open = platform::WritePlace::OpenFolder;

// A folder of the desktop user's, with the group and mode given (the umask does not apply).
void Folder(const QString& path, gid_t group, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    ASSERT_EQ(::mkdir(name.constData(), mode), 0) << name.constData();
    ASSERT_EQ(::chown(name.constData(), Run::kDesk, group), 0);
    ASSERT_EQ(::chmod(name.constData(), mode), 0);
}

void OwnLink(const QString& target, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), name.constData()), 0);
    ASSERT_EQ(::lchown(name.constData(), Run::kDesk, Run::kDeskGroup), 0);
}

mode_t ModeOf(const QString& path)
{
    struct stat status{};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The data home "home", its levels Orvane and Orvane/Termora and the folders the cases look at,
// all open to the team (0775) unless said otherwise.
void LayOut(const QString& root)
{
    Folder(root + "/home", Run::kDeskGroup, 0755);
    Folder(root + "/home/Orvane", Run::kTeamGroup, 0775);
    Folder(root + "/home/Orvane/Termora", Run::kTeamGroup, 0775);
    Folder(root + "/home/Orvane/Termora/queue", Run::kTeamGroup, 0775);
    Folder(root + "/home/Orvane/Termora/spool", Run::kTeamGroup, 0775);
    Folder(root + "/home/Orvane/Termora/queue/deeper", Run::kTeamGroup, 0775);
    Folder(root + "/team", Run::kTeamGroup, 0775);
    Folder(root + "/private", Run::kDeskGroup, 0700);
    OwnLink(root + "/team", root + "/home/Orvane/Termora/linked");
    OwnLink(root + "/home/Orvane/Termora", root + "/shortcut");
    // A data home whose first level is the user's own link to the team's folder, and one whose
    // first level leads to a private folder, below which a level is open to the team.
    Folder(root + "/linked-home", Run::kDeskGroup, 0755);
    OwnLink(root + "/team", root + "/linked-home/Orvane");
    Folder(root + "/private-home", Run::kDeskGroup, 0755);
    OwnLink(root + "/private", root + "/private-home/Orvane");
    Folder(root + "/private/Termora", Run::kTeamGroup, 0775);
}

TEST(PerUserDataFolderTest, OnlyTheLevelsAndTheFoldersDirectlyInTheFolderTakenAreClosed)
{
    if (Run::RanAsDesktopUser(LayOut))
        return;
    if (!Run::IsDesktopUser())
        GTEST_SKIP() << "the desktop user's folders are laid out by root";
    const QString root = Run::PreparedFolder();
    const QString data = root + "/home/Orvane/Termora";

    platform::PerUserDataFolder perUser;
    QList<int> closed;
    int failed = -2;
    platform::WritePlace refused;
    ASSERT_EQ(perUser.Take(root + "/home", {root + "/home/Orvane", data},
                           [&closed](int level, const platform::WritePlace& place) {
                               EXPECT_TRUE(place.Closed());
                               closed << level;
                           },
                           failed, refused),
              0);
    EXPECT_EQ(perUser.Path(), data + '/');
    EXPECT_EQ(closed, (QList<int>{0, 1}));
    EXPECT_EQ(ModeOf(root + "/home/Orvane"), 0755u);
    EXPECT_EQ(ModeOf(data), 0755u);

    // Each folder as a program keeps it: checked with what the folder taken says of it.
    const struct
    {
        const char* what;
        QString folder;
        Open open;
        int checked; // closed when 0
        QString changed; // the folder whose mode the case looks at
    } cases[] = {
        {"a folder the program makes in it", data + "/queue/", Open::Close, 0, data + "/queue"},
        {"one reached through the user's own link above", root + "/shortcut/spool", Open::Close, 0, data + "/spool"},
        {"a folder below one", data + "/queue/deeper", Open::Refuse, EACCES, data + "/queue/deeper"},
        {"a folder elsewhere", root + "/team", Open::Refuse, EACCES, root + "/team"},
        {"the user's own link at a name in it", data + "/linked", Open::Close, EACCES, root + "/team"},
        {"a name that goes up and out of it", data + "/../../../team", Open::Refuse, EACCES, root + "/team"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(perUser.OpenFor(c.folder), c.open);
        platform::WritePlace place;
        EXPECT_EQ(place.CheckOwnFolder(QFile::encodeName(c.folder).constData(), perUser.OpenFor(c.folder)),
                  c.checked);
        EXPECT_EQ(place.Closed(), c.checked == 0);
        EXPECT_EQ(ModeOf(c.changed), c.checked == 0 ? 0755u : 0775u);
    }
}

// A level reached through the user's own link leads to a folder the user chose: it, and every
// level below it, is only checked: refused when the team may write it, and left as it is; no
// folder is taken, and nothing is closed.
TEST(PerUserDataFolderTest, ALevelReachedThroughALinkAndTheLevelsBelowItAreOnlyChecked)
{
    if (Run::RanAsDesktopUser(LayOut))
        return;
    if (!Run::IsDesktopUser())
        GTEST_SKIP() << "the desktop user's folders are laid out by root";
    const QString root = Run::PreparedFolder();
    const struct
    {
        const char* home;
        int failed;
        QString refusedName;
        QString unchanged;
    } cases[] = {
        {"linked-home", 0, root + "/team", root + "/team"},
        {"private-home", 1, root + "/private/Termora", root + "/private/Termora"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home);
        const QString home = root + '/' + QLatin1String(c.home);
        platform::PerUserDataFolder perUser;
        bool closedAny = false;
        int failed = -2;
        platform::WritePlace refused;
        EXPECT_EQ(perUser.Take(home, {home + "/Orvane", home + "/Orvane/Termora"},
                               [&closedAny](int, const platform::WritePlace&) { closedAny = true; }, failed,
                               refused),
                  EACCES);
        EXPECT_EQ(failed, c.failed);
        EXPECT_EQ(refused.Refused(), platform::WritePlace::Refusal::Folder);
        EXPECT_EQ(QString::fromStdString(refused.RefusedName()), c.refusedName);
        EXPECT_FALSE(closedAny);
        EXPECT_EQ(perUser.Path(), QString());
        EXPECT_EQ(perUser.OpenFor(home + "/Orvane/Termora"), Open::Refuse);
        EXPECT_EQ(ModeOf(c.unchanged), 0775u);
    }
}

} // namespace
