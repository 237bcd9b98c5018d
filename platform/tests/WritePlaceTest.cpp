// The rule for every name the programs write for a user, met as an ordinary user (nobody) meets it
// on a machine without the kernel's link protections: another user (uid 4242) has planted links,
// pipes and files in a folder others may write, and a link at a folder of the path. The user's own
// private file must keep its bytes; the user's own links and pipes, devices and files in folders
// only the user (or root) writes keep working.
#include "platform/WritePlace.h"

#include "platform/OwnGroup.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/UnprivilegedRun.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using Refusal = platform::WritePlace::Refusal;

constexpr uid_t kNobody = 65534;
constexpr uid_t kOther = 4242;

QByteArray readAll(const QByteArray& path)
{
    QByteArray bytes;
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return "(cannot open)";
    char buffer[256];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, got);
    ::close(fd);
    return bytes;
}

void plant(const QString& folder)
{
    const QByteArray root = folder.toLocal8Bit();
    auto at = [&root](const char* name) { return root + '/' + name; };
    auto own = [](const QByteArray& path, uid_t user) {
        ASSERT_EQ(::lchown(path.constData(), user, user), 0) << path.constData();
    };
    // The user's private folder and file.
    ASSERT_EQ(::mkdir(at("private").constData(), 0700), 0);
    own(at("private"), kNobody);
    ASSERT_EQ(::close(::open(at("private/secret").constData(), O_WRONLY | O_CREAT, 0600)), 0);
    ASSERT_EQ(::truncate(at("private/secret").constData(), 0), 0);
    {
        const int fd = ::open(at("private/secret").constData(), O_WRONLY);
        ASSERT_EQ(::write(fd, "secret\n", 7), 7);
        ::close(fd);
    }
    own(at("private/secret"), kNobody);
    // A folder every user may write, as a group folder or a careless 0777 one is.
    ASSERT_EQ(::mkdir(at("shared").constData(), 0777), 0);
    ASSERT_EQ(::chmod(at("shared").constData(), 0777), 0);
    ASSERT_EQ(::symlink(at("private").constData(), at("shared/sub").constData()), 0);
    own(at("shared/sub"), kOther);
    ASSERT_EQ(::symlink(at("private/secret").constData(), at("shared/theirs-link").constData()), 0);
    own(at("shared/theirs-link"), kOther);
    ASSERT_EQ(::symlink(at("private/secret").constData(), at("shared/mine-link").constData()), 0);
    own(at("shared/mine-link"), kNobody);
    // The user's link to another user's link: the chain is as weak as its weakest link.
    ASSERT_EQ(::symlink("theirs-link", at("shared/chain").constData()), 0);
    own(at("shared/chain"), kNobody);
    ASSERT_EQ(::mkfifo(at("shared/theirs-fifo").constData(), 0666), 0);
    own(at("shared/theirs-fifo"), kOther);
    ASSERT_EQ(::chmod(at("shared/theirs-fifo").constData(), 0666), 0);
    ASSERT_EQ(::mkfifo(at("shared/mine-fifo").constData(), 0600), 0);
    own(at("shared/mine-fifo"), kNobody);
    ASSERT_EQ(::close(::open(at("shared/theirs-file").constData(), O_WRONLY | O_CREAT, 0666)), 0);
    ASSERT_EQ(::chmod(at("shared/theirs-file").constData(), 0666), 0);
    own(at("shared/theirs-file"), kOther);
    ASSERT_EQ(::close(::open(at("shared/mine-file").constData(), O_WRONLY | O_CREAT, 0600)), 0);
    own(at("shared/mine-file"), kNobody);
    // A second name of the user's private file, put where others write.
    ASSERT_EQ(::link(at("private/secret").constData(), at("shared/hard").constData()), 0);
    // A folder only root writes: whatever is there was put by root.
    ASSERT_EQ(::mkdir(at("closed").constData(), 0755), 0);
    ASSERT_EQ(::symlink(at("private/via-closed").constData(), at("closed/theirs-link").constData()), 0);
    own(at("closed/theirs-link"), kOther);
    ASSERT_EQ(::close(::open(at("closed/writable").constData(), O_WRONLY | O_CREAT, 0666)), 0);
    ASSERT_EQ(::chmod(at("closed/writable").constData(), 0666), 0);
    own(at("closed/writable"), kOther);
}

TEST(WritePlaceTest, AnotherUsersNamesAreRefusedAndTheUsersOwnWork)
{
    if (testsupport::UnprivilegedRun::RanAsNobody(plant))
        return;
    const QString prepared = testsupport::UnprivilegedRun::PreparedFolder();
    if (prepared.isEmpty())
        GTEST_SKIP() << "another user's names can be planted only by root";
    const QByteArray root = prepared.toLocal8Bit();
    // A reader for the user's own pipe, so that only the rule decides.
    const int reader = ::open((root + "/shared/mine-fifo").constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    const struct
    {
        const char* name;
        const char* path;
        int flags;
        int error;
        Refusal refused;
        const char* refusedName;
    } cases[] = {
        {"another user's link at a folder of the path", "shared/sub/new.txt", O_CREAT | O_TRUNC,
         EACCES, Refusal::Link, "shared/sub"},
        {"... appended to a file there", "shared/sub/secret", O_APPEND, EACCES, Refusal::Link,
         "shared/sub"},
        {"another user's link at the name", "shared/theirs-link", O_CREAT | O_TRUNC, EACCES,
         Refusal::Link, "shared/theirs-link"},
        {"the user's link to another user's link", "shared/chain", O_APPEND, EACCES,
         Refusal::Link, "shared/theirs-link"},
        {"another user's pipe", "shared/theirs-fifo", O_APPEND, EACCES, Refusal::PipeOrDevice,
         "shared/theirs-fifo"},
        {"another user's file", "shared/theirs-file", O_APPEND, EACCES, Refusal::File,
         "shared/theirs-file"},
        {"a second name of the user's file", "shared/hard", O_APPEND, EACCES, Refusal::File,
         "shared/hard"},
        {"a new name beside them", "shared/new.txt", O_CREAT | O_EXCL, 0, Refusal::None, ""},
        {"a new file where a link is", "shared/mine-link", O_CREAT | O_EXCL, EEXIST,
         Refusal::None, ""},
        {"the user's own file there", "shared/mine-file", O_TRUNC, 0, Refusal::None, ""},
        {"the user's own pipe with a reader", "shared/mine-fifo", O_APPEND, 0, Refusal::None, ""},
        {"another user's link where only root writes", "closed/theirs-link", O_CREAT | O_APPEND,
         0, Refusal::None, ""},
        {"another user's writable file where only root writes", "closed/writable", O_APPEND, 0,
         Refusal::None, ""},
        {"a name that ends in a folder", "shared/", O_CREAT, EISDIR, Refusal::None, ""},
        {"a missing folder on the way", "shared/none/x", O_CREAT, ENOENT, Refusal::None, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::WritePlace place;
        int fd = -1;
        const int failed = place.Open((root + '/' + c.path).constData(), c.flags, 0600, fd);
        EXPECT_EQ(failed, c.error);
        EXPECT_EQ(place.Refused(), c.refused);
        if (c.refused != Refusal::None) {
            EXPECT_EQ(place.RefusedName(), (root + '/' + c.refusedName).toStdString());
        }
        if (fd >= 0) {
            EXPECT_EQ(::write(fd, "x", 1), 1);
            ::close(fd);
        }
        EXPECT_EQ(readAll(root + "/private/secret"), QByteArray("secret\n"));
    }
    ::close(reader);
    // The user's own link is followed where others write, to the file it leads to.
    platform::WritePlace mine;
    int fd = -1;
    ASSERT_EQ(mine.Open((root + "/shared/mine-link").constData(), O_APPEND, 0, fd), 0);
    EXPECT_EQ(mine.FolderPath(), (root + "/private").toStdString());
    EXPECT_EQ(mine.Name(), "secret");
    EXPECT_TRUE(mine.FolderIsOwn());
    ::close(fd);
    // Another user's link where only root writes led into the user's folder.
    EXPECT_EQ(readAll(root + "/private/via-closed"), QByteArray("x"));
}

TEST(WritePlaceTest, DevicesAndRelativeNamesWork)
{
    platform::WritePlace place;
    int fd = -1;
    ASSERT_EQ(place.Open("/dev/null", O_APPEND, 0, fd), 0);
    EXPECT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
    // A relative name is walked from the current folder, ".." included.
    ASSERT_EQ(place.Reach("/tmp/.."), EISDIR);
    ASSERT_EQ(place.Reach("/dev/null/x"), ENOTDIR);
    ASSERT_EQ(place.Reach("./x"), 0);
    EXPECT_EQ(place.Name(), "x");
}

// What the process holds open, named as /dev/fd/N (as /dev/stdout is): a pipe and a file without
// a name (removed, or never given one), which have no name of their own to walk to, are written
// through the kernel's link.
TEST(WritePlaceTest, WhatTheProcessHoldsOpenIsWrittenByItsDevFdName)
{
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const int unnamed = ::open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    ASSERT_GE(unnamed, 0);
    const struct
    {
        const char* what;
        int read;
        int write;
    } cases[] = {{"a pipe", pipeEnds[0], pipeEnds[1]}, {"a file without a name", unnamed, unnamed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::WritePlace place;
        int fd = -1;
        const std::string name = "/dev/fd/" + std::to_string(c.write);
        ASSERT_EQ(place.Open(name.c_str(), O_APPEND, 0, fd), 0);
        EXPECT_EQ(::write(fd, "line\n", 5), 5);
        ::close(fd);
        char got[8] = {};
        // The file from its start; the pipe as it comes.
        EXPECT_EQ(c.read == c.write ? ::pread(c.read, got, sizeof got, 0) : ::read(c.read, got, sizeof got), 5);
        EXPECT_STREQ(got, "line\n");
    }
    for (const int end : {pipeEnds[0], pipeEnds[1], unnamed})
        ::close(end);
}

// A folder the program takes as its own: the user's, and nobody else may write it.
TEST(WritePlaceTest, OwnFolders)
{
    if (testsupport::UnprivilegedRun::RanAsNobody([](const QString& folder) {
            const QByteArray root = folder.toLocal8Bit();
            ASSERT_EQ(::mkdir((root + "/theirs").constData(), 0755), 0);
            ASSERT_EQ(::chown((root + "/theirs").constData(), kOther, kOther), 0);
            ASSERT_EQ(::mkdir((root + "/open").constData(), 0777), 0);
            ASSERT_EQ(::chmod((root + "/open").constData(), 0777), 0);
            ASSERT_EQ(::mkdir((root + "/open/taken").constData(), 0777), 0);
            ASSERT_EQ(::chmod((root + "/open/taken").constData(), 0777), 0);
            ASSERT_EQ(::chown((root + "/open/taken").constData(), kNobody, kNobody), 0);
        }))
        return;
    const QString prepared = testsupport::UnprivilegedRun::PreparedFolder();
    if (prepared.isEmpty())
        GTEST_SKIP() << "another user's folders can be made only by root";
    const QByteArray root = prepared.toLocal8Bit();
    platform::WritePlace place;
    EXPECT_EQ(place.CheckOwnFolder((root + "/theirs").constData()), EACCES);
    EXPECT_EQ(place.Refused(), Refusal::Folder);
    EXPECT_EQ(place.RefusedName(), (root + "/theirs").toStdString());
    // The user's own, but others may write it.
    EXPECT_EQ(place.MakeOwnFolder((root + "/open/taken").constData(), 0700), EACCES);
    EXPECT_EQ(place.Refused(), Refusal::Folder);
    // Made, with the folders missing above it.
    EXPECT_EQ(place.MakeOwnFolder((root + "/open/made/Log").constData(), 0700), 0);
    EXPECT_EQ(place.CheckOwnFolder((root + "/open/made/Log/").constData()), 0);
    EXPECT_EQ(place.CheckOwnFolder((root + "/open/missing").constData()), ENOENT);
}

} // namespace

// The rule knows the user's groups, as a user of a Debian desktop meets it: umask 002 and a
// primary group of the user's own, so that the user's folders are 0775. A group-writable folder
// is closed to others only when its group has no member but the folder's owner.
class WritePlaceGroupTest : public ::testing::Test
{
protected:
    using Run = testsupport::UnprivilegedRun;

    static void Prepare(const QString& folder)
    {
        const QByteArray root = folder.toLocal8Bit();
        auto at = [&root](const char* name) { return root + '/' + name; };
        const struct
        {
            const char* name;
            gid_t group;
            mode_t mode;
        } folders[] = {
            {"own-group", Run::kDeskGroup, 0775},   {"team-group", Run::kTeamGroup, 0775},
            {"empty-group", Run::kEmptyGroup, 0775}, {"others-primary", Run::kOtherGroup, 0775},
            {"nogroup", 65534, 0775},               {"world", Run::kDeskGroup, 0777},
            {"closed", Run::kDeskGroup, 0755},      {"private", Run::kDeskGroup, 0700},
        };
        for (const auto& f : folders) {
            ASSERT_EQ(::mkdir(at(f.name).constData(), f.mode), 0);
            ASSERT_EQ(::chown(at(f.name).constData(), Run::kDesk, f.group), 0);
            ASSERT_EQ(::chmod(at(f.name).constData(), f.mode), 0);
        }
        {
            const int fd = ::open(at("private/secret").constData(), O_WRONLY | O_CREAT, 0600);
            ASSERT_EQ(::write(fd, "secret\n", 7), 7);
            ::close(fd);
            ASSERT_EQ(::chown(at("private/secret").constData(), Run::kDesk, Run::kDeskGroup), 0);
        }
        // In a folder the team may write: second names of the user's own link, pipe and
        // device, as another user can give them where the kernel does not protect hard links.
        ASSERT_EQ(::symlink(at("private/secret").constData(), at("team-group/mine-link").constData()), 0);
        ASSERT_EQ(::lchown(at("team-group/mine-link").constData(), Run::kDesk, Run::kDeskGroup), 0);
        ASSERT_EQ(::symlink(at("private/secret").constData(), at("team-group/linked").constData()), 0);
        ASSERT_EQ(::lchown(at("team-group/linked").constData(), Run::kDesk, Run::kDeskGroup), 0);
        ASSERT_EQ(::link(at("team-group/linked").constData(), at("team-group/link-again").constData()), 0);
        ASSERT_EQ(::symlink(at("private").constData(), at("team-group/to-private").constData()), 0);
        ASSERT_EQ(::lchown(at("team-group/to-private").constData(), Run::kDesk, Run::kDeskGroup), 0);
        ASSERT_EQ(::link(at("team-group/to-private").constData(), at("team-group/folder-again").constData()), 0);
        ASSERT_EQ(::mkfifo(at("team-group/mine-fifo").constData(), 0600), 0);
        ASSERT_EQ(::chown(at("team-group/mine-fifo").constData(), Run::kDesk, Run::kDeskGroup), 0);
        ASSERT_EQ(::mkfifo(at("team-group/fifo-twice").constData(), 0600), 0);
        ASSERT_EQ(::chown(at("team-group/fifo-twice").constData(), Run::kDesk, Run::kDeskGroup), 0);
        ASSERT_EQ(::link(at("team-group/fifo-twice").constData(), at("team-group/fifo-again").constData()), 0);
        ASSERT_EQ(::mknod(at("team-group/null").constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        ASSERT_EQ(::chmod(at("team-group/null").constData(), 0666), 0);
        ASSERT_EQ(::link(at("team-group/null").constData(), at("team-group/null-again").constData()), 0);
        ASSERT_EQ(::mknod(at("team-group/lone-null").constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        ASSERT_EQ(::chmod(at("team-group/lone-null").constData(), 0666), 0);
        // The user's group of one, 0775, with an access ACL that lets another user write
        // (as a default ACL of the folder above gives every folder made in it).
        ASSERT_EQ(::mkdir(at("acl-other").constData(), 0775), 0);
        ASSERT_EQ(::chown(at("acl-other").constData(), Run::kDesk, Run::kDeskGroup), 0);
        const struct
        {
            uint16_t tag;
            uint16_t permissions;
            uint32_t id;
        } acl[] = {{0x01, 7, ~0u}, {0x02, 7, Run::kOther}, {0x04, 5, ~0u}, {0x10, 7, ~0u}, {0x20, 5, ~0u}};
        QByteArray value("\x02\x00\x00\x00", 4);
        value.append(reinterpret_cast<const char*>(acl), sizeof acl);
        ASSERT_EQ(::setxattr(at("acl-other").constData(), "system.posix_acl_access", value.constData(),
                             size_t(value.size()), 0),
                  0)
            << strerror(errno);
    }

    static QByteArray Root() { return Run::PreparedFolder().toLocal8Bit(); }
};

TEST_F(WritePlaceGroupTest, AGroupOfOneIsTheUsersOwnAndAnyOtherGroupLetsOthersWrite)
{
    if (Run::RanAsDesktopUser(Prepare))
        return;
    if (!Run::IsDesktopUser())
        GTEST_SKIP() << "the desktop user's groups can be laid out only by root";
    const struct
    {
        const char* folder;
        bool othersMayWrite;
    } cases[] = {
        {"own-group", false},     // the user's group of one, 0775
        {"team-group", true},     // a group with another member
        {"empty-group", true},    // a group with no member at all
        {"others-primary", true}, // another user's primary group
        {"nogroup", true},        // the primary group of other users
        {"world", true},          // world-writable, whatever the group
        {"closed", false},        // nobody's group may write
        {"acl-other", true},      // a group of one, and another user named by its ACL
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        platform::WritePlace place;
        ASSERT_EQ(place.Reach((Root() + '/' + c.folder + "/new.txt").constData()), 0);
        EXPECT_EQ(place.OthersMayWrite(), c.othersMayWrite);
        EXPECT_EQ(place.FolderIsOwn(), !c.othersMayWrite);
        // The folder the program would keep for itself.
        EXPECT_EQ(place.CheckOwnFolder((Root() + '/' + c.folder).constData()),
                  c.othersMayWrite ? EACCES : 0);
    }
}

// Where the databases do not list every user: a directory with listing off lists only the local
// users, and a listing can fail part way (the listing's stand-in, preloaded in front of the
// databases, does both). A group is the owner's only when a listing that ended normally shows no
// other member, and the owner's private group stays his where the directory's users are not
// listed. Several threads ask at once, as the FTP workers do, and the users are listed once.
TEST_F(WritePlaceGroupTest, AListingThatFailsIsAnotherMemberAndAnUnlistedUsersPrivateGroupIsHis)
{
    if (Run::RanAsDesktopUser(Prepare, QStringLiteral(PLATFORM_USER_LISTING_SHIM)))
        return;
    if (!Run::IsDesktopUser())
        GTEST_SKIP() << "the desktop user's groups can be laid out only by root";
    const auto listings = reinterpret_cast<int (*)()>(::dlsym(RTLD_DEFAULT, "termora_test_listings"));
    ASSERT_NE(listings, nullptr) << "the listing's stand-in is not preloaded";
    const struct
    {
        const char* what;
        const char* unlisted;
        const char* fails;
    } modes[] = {
        {"every user listed", nullptr, nullptr},
        {"the directory's users not listed", "4711,4712,4713,4714,4715,4716", nullptr},
        {"the listing fails part way", nullptr, "1"},
        {"the listing fails where it would end", nullptr, "end"},
    };
    const struct
    {
        const char* what;
        gid_t group;
        uid_t owner;
        bool own[4];
    } cases[] = {
        {"the user's private group", Run::kDeskGroup, Run::kDesk, {true, true, false, false}},
        {"a private group another user has as primary group", 4712, 4712, {false, true, false, false}},
        {"a private group that lists another user", 4716, 4716, {false, false, false, false}},
        {"a primary group not of the user's name", 4803, 4713, {true, false, false, false}},
        {"a group of the user's name, not his primary group", 4804, 4713, {false, false, false, false}},
        {"a primary group without entry", 4805, 4714, {false, false, false, false}},
        {"a group that lists another user", Run::kTeamGroup, Run::kDesk, {false, false, false, false}},
        {"a group without member", Run::kEmptyGroup, Run::kDesk, {false, false, false, false}},
        {"another user's private group", Run::kOtherGroup, Run::kDesk, {false, false, false, false}},
        {"root's private group", 0, 0, {true, true, false, false}},
    };
    static_assert(sizeof cases[0].own == sizeof modes / sizeof modes[0]);
    for (std::size_t mode = 0; mode < std::size(modes); ++mode) {
        SCOPED_TRACE(modes[mode].what);
        auto value = [](const char* text) {
            return text != nullptr ? std::optional<QByteArray>(text) : std::nullopt;
        };
        const EnvironmentGuard unlisted("TERMORA_TEST_UNLISTED_USERS", value(modes[mode].unlisted));
        const EnvironmentGuard fails("TERMORA_TEST_LISTING_FAILS", value(modes[mode].fails));
        platform::OwnGroup::Forget();
        const int before = listings();
        std::vector<std::thread> askers;
        for (int asker = 0; asker < 4; ++asker) {
            askers.emplace_back([&cases, mode] {
                for (const auto& c : cases)
                    EXPECT_EQ(platform::OwnGroup::IsOnlyMember(c.group, c.owner), c.own[mode]) << c.what;
            });
        }
        for (std::thread& asker : askers)
            asker.join();
        EXPECT_EQ(listings() - before, 1);
        // The user's 0775 folder of the user's private group, as the rule meets it.
        platform::WritePlace place;
        ASSERT_EQ(place.Reach((Root() + "/own-group/new.txt").constData()), 0);
        EXPECT_EQ(place.OthersMayWrite(), !cases[0].own[mode]);
        EXPECT_EQ(listings() - before, 1);
    }
}

TEST_F(WritePlaceGroupTest, ASecondNameOfALinkPipeOrDeviceIsAnotherUsers)
{
    if (Run::RanAsDesktopUser(Prepare))
        return;
    if (!Run::IsDesktopUser())
        GTEST_SKIP() << "second names of the user's files can be given only by root";
    const int reader = ::open((Root() + "/team-group/mine-fifo").constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const struct
    {
        const char* what;
        const char* path;
        int error;
        Refusal refused;
    } cases[] = {
        {"the user's own link", "team-group/mine-link", 0, Refusal::None},
        {"a second name of the user's link", "team-group/link-again", EACCES, Refusal::Link},
        {"... on the way to a folder", "team-group/folder-again/new.txt", EACCES, Refusal::Link},
        {"the user's own pipe", "team-group/mine-fifo", 0, Refusal::None},
        {"a second name of the user's pipe", "team-group/fifo-again", EACCES, Refusal::PipeOrDevice},
        {"root's device", "team-group/lone-null", 0, Refusal::None},
        {"a second name of root's device", "team-group/null-again", EACCES, Refusal::PipeOrDevice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::WritePlace place;
        int fd = -1;
        EXPECT_EQ(place.Open((Root() + '/' + c.path).constData(), O_APPEND, 0, fd), c.error);
        EXPECT_EQ(place.Refused(), c.refused);
        if (fd >= 0)
            ::close(fd);
        // What is read to be sent out meets the same rule.
        platform::WritePlace read;
        struct stat status{};
        EXPECT_EQ(read.OpenToRead((Root() + '/' + c.path).constData(), fd, status), c.error);
        EXPECT_EQ(read.Refused(), c.refused);
        if (fd >= 0)
            ::close(fd);
    }
    ::close(reader);
    char bytes[16] = {};
    const int fd = ::open((Root() + "/private/secret").constData(), O_RDONLY);
    EXPECT_EQ(::read(fd, bytes, sizeof bytes), 7);
    ::close(fd);
    EXPECT_STREQ(bytes, "secret\n");
}

TEST_F(WritePlaceGroupTest, AFolderTheProgramKeepsIsClosedWhenItIsTheUsersOwnAndOpenToOthers)
{
    if (Run::RanAsDesktopUser([](const QString& folder) {
            Prepare(folder);
            const QByteArray theirs = folder.toLocal8Bit() + "/theirs";
            ASSERT_EQ(::mkdir(theirs.constData(), 0777), 0);
            ASSERT_EQ(::chmod(theirs.constData(), 0777), 0);
            ASSERT_EQ(::chown(theirs.constData(), Run::kOther, Run::kTeamGroup), 0);
        }))
        return;
    if (!Run::IsDesktopUser())
        GTEST_SKIP() << "the desktop user's groups can be laid out only by root";
    using Open = platform::WritePlace::OpenFolder;
    platform::WritePlace place;
    // A group of one needs nothing.
    EXPECT_EQ(place.CheckOwnFolder((Root() + "/own-group").constData(), Open::Close), 0);
    EXPECT_FALSE(place.Closed());
    for (const char* name : {"team-group", "world", "acl-other"}) {
        SCOPED_TRACE(name);
        const QByteArray path = Root() + '/' + name;
        EXPECT_EQ(place.CheckOwnFolder(path.constData(), Open::Close), 0);
        EXPECT_TRUE(place.Closed());
        struct stat status{};
        ASSERT_EQ(::stat(path.constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0755u);
        // Closed once: the next start finds it closed.
        EXPECT_EQ(place.CheckOwnFolder(path.constData(), Open::Close), 0);
        EXPECT_FALSE(place.Closed());
    }
    // Another user's is refused, and left as it is.
    EXPECT_EQ(place.MakeOwnFolder((Root() + "/theirs").constData(), 0700, Open::Close), EACCES);
    EXPECT_EQ(place.Refused(), Refusal::Folder);
    struct stat status{};
    ASSERT_EQ(::stat((Root() + "/theirs").constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0777u);
    // A folder made in an open one is made closed.
    EXPECT_EQ(place.MakeOwnFolder((Root() + "/empty-group/made").constData(), 0700, Open::Close), 0);
    EXPECT_FALSE(place.Closed());
}

// A folder the program keeps, in a folder of its own that was open to others until the program
// closed it: a link another user left there meanwhile does not choose the folder the program keeps
// (it leads to a folder of the user's own elsewhere); the user's own link there still does.
TEST_F(WritePlaceGroupTest, AnotherUsersLinkLeftWhereTheProgramClosedItsFolderIsNoFolderItKeeps)
{
    if (Run::RanAsDesktopUser([](const QString& folder) {
            Prepare(folder);
            const QByteArray root = folder.toLocal8Bit();
            ASSERT_EQ(::symlink((root + "/private").constData(), (root + "/team-group/left").constData()), 0);
            ASSERT_EQ(::lchown((root + "/team-group/left").constData(), Run::kOther, Run::kOtherGroup), 0);
            ASSERT_EQ(::symlink((root + "/private/made").constData(), (root + "/team-group/left-new").constData()), 0);
            ASSERT_EQ(::lchown((root + "/team-group/left-new").constData(), Run::kOther, Run::kOtherGroup), 0);
            ASSERT_EQ(::symlink((root + "/private").constData(), (root + "/team-group/mine").constData()), 0);
            ASSERT_EQ(::lchown((root + "/team-group/mine").constData(), Run::kDesk, Run::kDeskGroup), 0);
        }))
        return;
    if (!Run::IsDesktopUser())
        GTEST_SKIP() << "the desktop user's groups can be laid out only by root";
    using Open = platform::WritePlace::OpenFolder;
    platform::WritePlace place;
    ASSERT_EQ(place.CheckOwnFolder((Root() + "/team-group").constData(), Open::Close), 0);
    ASSERT_TRUE(place.Closed());
    EXPECT_EQ(place.CheckOwnFolder((Root() + "/team-group/left").constData(), Open::Close), EACCES);
    EXPECT_EQ(place.Refused(), Refusal::Link);
    EXPECT_EQ(place.RefusedName(), (Root() + "/team-group/left").toStdString());
    EXPECT_EQ(place.MakeOwnFolder((Root() + "/team-group/left").constData(), 0700, Open::Close), EACCES);
    // Nor is a folder made where such a link leads.
    EXPECT_EQ(place.MakeOwnFolder((Root() + "/team-group/left-new").constData(), 0700, Open::Close), EACCES);
    EXPECT_EQ(place.Refused(), Refusal::Link);
    EXPECT_FALSE(QFileInfo::exists(QString::fromLocal8Bit(Root() + "/private/made")));
    EXPECT_EQ(place.CheckOwnFolder((Root() + "/team-group/mine").constData(), Open::Close), 0);
}

// A name is removed or renamed only through the folder reached, and only while it still is the
// file the program looked at.
TEST(WritePlaceTest, ANameIsRemovedOnlyWhileItIsTheFileLookedAt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray root = folder.path().toLocal8Bit();
    auto make = [&root](const char* name, const char* text) {
        const int fd = ::open((root + '/' + name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_EQ(::write(fd, text, strlen(text)), ssize_t(strlen(text)));
        ::close(fd);
    };
    make("sent", "one");
    platform::WritePlace place;
    int fd = -1;
    struct stat sent{};
    ASSERT_EQ(place.OpenToRead((root + "/sent").constData(), fd, sent), 0);
    ::close(fd);
    // Another file came to the name meanwhile: it is kept.
    ASSERT_EQ(::rename((root + "/sent").constData(), (root + "/moved").constData()), 0);
    make("sent", "two");
    EXPECT_EQ(place.RemoveName(sent), ESTALE);
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("sent"))));
    // The file looked at, renamed by its own folder's descriptor and then removed.
    platform::WritePlace moved;
    ASSERT_EQ(moved.Reach((root + "/moved").constData()), 0);
    platform::WritePlace to;
    ASSERT_EQ(to.Reach((root + "/done").constData()), 0);
    EXPECT_EQ(moved.RenameName(sent, to, true), 0);
    EXPECT_EQ(to.RemoveName(sent), 0);
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("done"))));
    EXPECT_EQ(to.RemoveName(sent), ENOENT);
}

// A name below a folder already reached is reached from it, not from the root again.
TEST(WritePlaceTest, ANameInAFolderReachedIsReachedFromIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("a/b")));
    const QByteArray root = folder.path().toLocal8Bit();
    platform::WritePlace a;
    ASSERT_EQ(a.Reach((root + "/a").constData()), 0);
    platform::WritePlace file;
    ASSERT_EQ(file.ReachIn(a, "b/c.txt"), 0);
    EXPECT_EQ(file.Path(), (root + "/a/b/c.txt").toStdString());
    int fd = -1;
    ASSERT_EQ(file.OpenName(O_CREAT | O_EXCL, 0600, fd), 0);
    ::close(fd);
    // A place holds the folder above its name: the name moved away is not reached from it.
    ASSERT_EQ(::rename((root + "/a").constData(), (root + "/z").constData()), 0);
    platform::WritePlace again;
    ASSERT_EQ(again.ReachIn(a, "b/c.txt"), ENOENT);
    platform::WritePlace held;
    ASSERT_EQ(held.Reach((root + "/z/b").constData()), 0);
    platform::WritePlace inside;
    ASSERT_EQ(inside.ReachIn(held, "c.txt"), 0);
    struct stat status{};
    EXPECT_EQ(inside.Look(status), 0);
    EXPECT_EQ(inside.ReachIn(held, "/etc/passwd"), EINVAL);
}

namespace {

// A folder is reached as a folder, also through a link that names it as ".", ".." or "/", and the
// names in it are reached from it; a link of another user's where others may write is not
// followed on the way.
TEST(WritePlaceTest, AFolderIsReachedAsAFolderThroughALinkThatNamesIt)
{
    if (testsupport::UnprivilegedRun::RanAsNobody(plant))
        return;
    const QString prepared = testsupport::UnprivilegedRun::PreparedFolder();
    if (prepared.isEmpty())
        GTEST_SKIP() << "another user's links are planted only by root";
    const QByteArray root = prepared.toLocal8Bit();
    const QByteArray own = root + "/private/own";
    ASSERT_EQ(::mkdir(own.constData(), 0700), 0);
    ASSERT_EQ(::mkdir((own + "/sub").constData(), 0700), 0);
    ASSERT_EQ(::close(::open((own + "/sub/file").constData(), O_WRONLY | O_CREAT, 0600)), 0);
    for (const auto& [name, target] : {std::pair{"self", "."}, std::pair{"up", ".."}, std::pair{"top", "/"}})
        ASSERT_EQ(::symlink(target, (own + "/sub/" + name).constData()), 0);
    const struct
    {
        const char* path;
        QByteArray folder;
    } cases[] = {
        {"/private/own/sub", own + "/sub"}, {"/private/own/sub/self", own + "/sub"},
        {"/private/own/sub/up", own}, {"/private/own/sub/top", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        platform::WritePlace place;
        ASSERT_EQ(place.ReachFolder((root + c.path).constData()), 0);
        EXPECT_TRUE(place.Name().empty());
        struct stat reached{};
        struct stat expected{};
        ASSERT_EQ(::fstat(place.Folder(), &reached), 0);
        ASSERT_EQ(::stat(c.folder.constData(), &expected), 0);
        EXPECT_EQ(reached.st_ino, expected.st_ino);
    }
    // The names in it, from it.
    platform::WritePlace sub;
    ASSERT_EQ(sub.ReachFolder((own + "/sub/self").constData()), 0);
    platform::WritePlace file;
    ASSERT_EQ(file.ReachIn(sub, "file"), 0);
    struct stat status{};
    EXPECT_EQ(file.Look(status), 0);
    platform::WritePlace again;
    EXPECT_EQ(again.ReachFolderIn(sub, "up"), 0);
    EXPECT_EQ(again.ReachFolderIn(sub, "file"), ENOTDIR);
    // Another user's link to a private folder, where others may write: refused.
    platform::WritePlace theirs;
    EXPECT_EQ(theirs.ReachFolder((root + "/shared/sub").constData()), EACCES);
    EXPECT_EQ(theirs.Refused(), Refusal::Link);
}

} // namespace
