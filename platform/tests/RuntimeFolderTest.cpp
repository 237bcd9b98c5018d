// The per-user runtime folder: where it is, and what is refused there by its name. A folder
// another user made first at the fallback's place is refused (as nobody, the folder made by
// root), and no named object is made anywhere else then.
#include "platform/NamedObjectName.h"
#include "platform/RuntimeFolder.h"
#include "platform/SharedMemory.h"

#include "testsupport/EnvironmentGuard.h"
#include "testsupport/FallbackFolderOfAnotherUser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::RuntimeFolder;

namespace {

std::string FallbackIn(const QString& parent)
{
    return parent.toStdString() + "/Orvane-Termora-" + std::to_string(::getuid());
}

TEST(RuntimeFolder, IsTheUsersOwnUnderXdgRuntimeDirElseUnderTmpdirElseTmp)
{
    QTemporaryDir runtime;
    QTemporaryDir temporary;
    const std::string user = std::to_string(::getuid());
    {
        const EnvironmentGuard xdg("XDG_RUNTIME_DIR", runtime.path());
        EXPECT_EQ(RuntimeFolder::Name(), runtime.path().toStdString() + "/Orvane-Termora");
    }
    const EnvironmentGuard noXdg("XDG_RUNTIME_DIR", std::nullopt);
    {
        const EnvironmentGuard tmpdir("TMPDIR", temporary.path());
        EXPECT_EQ(RuntimeFolder::Name(), FallbackIn(temporary.path()));
        EXPECT_EQ(RuntimeFolder::Path(), FallbackIn(temporary.path()));
        EXPECT_EQ(RuntimeFolder::Problem(), "");
        struct stat info {};
        ASSERT_EQ(::lstat(FallbackIn(temporary.path()).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u);
    }
    // A relative TMPDIR names no folder of its own.
    const EnvironmentGuard relative("TMPDIR", QByteArray("relative"));
    EXPECT_EQ(RuntimeFolder::Name(), "/tmp/Orvane-Termora-" + user);
}

// What stands at the folder's place is refused, and the problem names the folder and says why.
TEST(RuntimeFolder, WhatCannotBeUsedIsRefusedByItsName)
{
    QTemporaryDir temporary;
    const EnvironmentGuard noXdg("XDG_RUNTIME_DIR", std::nullopt);
    const EnvironmentGuard tmpdir("TMPDIR", temporary.path());
    const std::string folder = FallbackIn(temporary.path());
    const std::string named = "the folder '" + folder + "'";
    struct Case
    {
        const char* what;
        std::function<void()> make;
        std::string problem;
    };
    const Case cases[] = {
        {"open to others", [&] { ::mkdir(folder.c_str(), 0755); ::chmod(folder.c_str(), 0755); },
         named + " may be opened by other users (mode 0755)"},
        {"a link to a folder of the user's",
         [&] { ::symlink(temporary.path().toLocal8Bit().constData(), folder.c_str()); },
         named + " is not a folder (a link or a file stands in its place)"},
        {"a file", [&] { QFile file(QString::fromStdString(folder)); file.open(QIODevice::WriteOnly); },
         named + " is not a folder (a link or a file stands in its place)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        EXPECT_EQ(RuntimeFolder::Path(), "");
        EXPECT_EQ(RuntimeFolder::Problem(), c.problem);
        // No object is made anywhere: neither there nor in a namespace other users share.
        platform::SharedMemory memory;
        EXPECT_FALSE(memory.CreateOrOpen("Runtime folder test", 4096));
        const int fd = ::shm_open(platform::NamedObjectName::For("Runtime folder test", "shm").c_str(),
                                  O_RDONLY, 0);
        EXPECT_LT(fd, 0);
        if (fd >= 0)
            ::close(fd);
        ::rmdir(folder.c_str());
        ::unlink(folder.c_str());
    }
    // Where no folder can be made, the cause is told.
    const EnvironmentGuard missing("TMPDIR", temporary.path() + QStringLiteral("/none"));
    EXPECT_EQ(RuntimeFolder::Problem(),
              "the folder '" + FallbackIn(temporary.path() + QStringLiteral("/none"))
                  + "' cannot be made: No such file or directory");
}

// For a user without XDG_RUNTIME_DIR, another user (root here) made the fallback folder first:
// it is refused by its name, never used, and no named object is made in its stead.
TEST(RuntimeFolder, AFolderAnotherUserMadeFirstIsRefused)
{
    testsupport::FallbackFolderOfAnotherUser taken;
    if (taken.RanAsNobody())
        return;
    if (!taken.Made())
        GTEST_SKIP() << "only root can make a folder of another user";
    taken.Use();
    EXPECT_EQ(RuntimeFolder::Path(), "");
    EXPECT_EQ(RuntimeFolder::Problem(),
              "the folder '" + taken.Folder().toStdString() + "' belongs to another user (user id 0)");
    platform::SharedMemory memory;
    EXPECT_FALSE(memory.CreateOrOpen("Runtime folder test", 4096));
    const int fd =
        ::shm_open(platform::NamedObjectName::For("Runtime folder test", "shm").c_str(), O_RDONLY, 0);
    EXPECT_LT(fd, 0);
}

} // namespace
