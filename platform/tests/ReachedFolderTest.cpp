// A writer's kept folder: a name in it is reached as a walk of its whole path reaches it (the same
// folder, the same name, the same text), without walking the folders above it again; a name
// elsewhere reaches and keeps its own folder; a kept folder whose own folder went is walked to
// anew.
#include "platform/ReachedFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder a place holds, as the file system knows it.
ino_t FolderOf(const platform::WritePlace& place)
{
    struct stat status{};
    return ::fstat(place.Folder(), &status) == 0 ? status.st_ino : 0;
}

bool Make(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    return fd >= 0 && ::close(fd) == 0;
}

TEST(ReachedFolderTest, ANameIsReachedAsAWalkOfItsPathReachesIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("a/b/c/d")));
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("other")));
    const QByteArray root = QFile::encodeName(folder.path());
    ASSERT_EQ(::symlink((root + "/a/b").constData(), (root + "/to-b").constData()), 0);
    ASSERT_EQ(::symlink("c/d", (root + "/a/b/to-d").constData()), 0);
    ASSERT_EQ(::symlink("log.txt", (root + "/a/b/c/link.txt").constData()), 0);
    ASSERT_TRUE(Make(root + "/a/b/c/log.txt"));

    // One writer's folder, through paths as a writer gives them one after another.
    platform::ReachedFolder kept;
    const struct
    {
        const char* path;
        bool followLast;
        int error;
    } cases[] = {
        {"/a/b/c/log.txt", true, 0},
        {"/a/b/c/log.txt", true, 0},
        {"/a/b/c/next.txt", true, 0},
        {"/a/b/c/link.txt", true, 0},
        {"/a/b/c/link.txt", false, 0},
        {"/a/b/c/d/below.txt", true, 0},
        {"/a/b/c/d/../up.txt", true, 0},
        {"/a/b/c/log.txt", true, 0},
        {"/other/elsewhere.txt", true, 0},
        {"/to-b/c/through-link.txt", true, 0},
        {"/to-b/to-d/twice.txt", true, 0},
        {"/a/b//c///log.txt", true, 0},
        {"/a/none/x.txt", true, ENOENT},
        {"/a/b/c/log.txt/x", true, ENOTDIR},
        {"/a/b/c/", true, EISDIR},
        {"/a/b/c/..", true, EISDIR},
        {"/a/b/c/log.txt", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const QByteArray path = root + c.path;
        platform::WritePlace walked;
        platform::WritePlace reached;
        EXPECT_EQ(walked.Reach(path.constData(), c.followLast), c.error);
        EXPECT_EQ(kept.Reach(reached, path.constData(), c.followLast), c.error);
        if (c.error != 0)
            continue;
        EXPECT_EQ(reached.Path(), walked.Path());
        EXPECT_EQ(reached.Name(), walked.Name());
        EXPECT_EQ(FolderOf(reached), FolderOf(walked));
        EXPECT_EQ(reached.FolderIsOwn(), walked.FolderIsOwn());
    }
    // A relative name is walked from the current folder each time.
    const QString current = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path() + QStringLiteral("/a/b")));
    platform::WritePlace here;
    EXPECT_EQ(kept.Reach(here, "c/relative.txt"), 0);
    EXPECT_EQ(here.Path(), "c/relative.txt");
    ASSERT_TRUE(QDir::setCurrent(folder.path() + QStringLiteral("/other")));
    platform::WritePlace there;
    EXPECT_EQ(kept.Reach(there, "c/relative.txt"), ENOENT);
    ASSERT_TRUE(QDir::setCurrent(current));
}

// What a walk would look at again, a kept folder does not: a folder above the kept one moved
// away still leads to the folder reached (as an open file still is the file opened), and once
// the folder is let go the path is walked again.
TEST(ReachedFolderTest, TheFoldersAboveTheKeptOneAreNotWalkedAgain)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("a/b/c")));
    const QByteArray root = QFile::encodeName(folder.path());
    const QByteArray log = root + "/a/b/c/log.txt";
    platform::ReachedFolder kept;
    platform::WritePlace place;
    ASSERT_EQ(kept.Reach(place, log.constData()), 0);
    ASSERT_TRUE(kept.IsKept());

    ASSERT_EQ(::rename((root + "/a").constData(), (root + "/moved").constData()), 0);
    platform::WritePlace again;
    ASSERT_EQ(kept.Reach(again, log.constData()), 0);
    int fd = -1;
    ASSERT_EQ(again.OpenName(O_CREAT | O_APPEND, 0600, fd), 0);
    ::close(fd);
    EXPECT_TRUE(QFileInfo::exists(folder.path() + QStringLiteral("/moved/b/c/log.txt")));

    kept.Forget();
    EXPECT_FALSE(kept.IsKept());
    platform::WritePlace walked;
    EXPECT_EQ(kept.Reach(walked, log.constData()), ENOENT);
}

// The names' folder itself is opened by its name at every reach: made anew, the new one is
// written; and a kept folder whose own folder was removed and made anew is walked to again.
TEST(ReachedFolderTest, AFolderRemovedAndMadeAnewIsTheOneReached)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("a/b")));
    const QByteArray root = QFile::encodeName(folder.path());
    const QByteArray log = root + "/a/b/log.txt";
    platform::ReachedFolder kept;
    platform::WritePlace place;
    ASSERT_EQ(kept.Reach(place, log.constData()), 0);

    for (const char* remade : {"a/b", "a"}) {
        SCOPED_TRACE(remade);
        ASSERT_TRUE(QDir(folder.path() + u'/' + QLatin1String(remade)).removeRecursively());
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("a/b")));
        platform::WritePlace now;
        ASSERT_EQ(kept.Reach(now, log.constData()), 0);
        int fd = -1;
        ASSERT_EQ(now.OpenName(O_CREAT | O_EXCL, 0600, fd), 0);
        ::close(fd);
        EXPECT_TRUE(QFileInfo::exists(folder.path() + QStringLiteral("/a/b/log.txt")));
    }
    // Gone for good: the walk says so.
    ASSERT_TRUE(QDir(folder.path() + QStringLiteral("/a")).removeRecursively());
    platform::WritePlace gone;
    EXPECT_EQ(kept.Reach(gone, log.constData()), ENOENT);
}

} // namespace
