// Named shared memory of this user: one set of bytes for every opener, zero-filled by the creator,
// a file of mode 0600 in the private runtime folder (none at all where that folder cannot be had:
// RuntimeFolderTest), and an object open to others refused.
#include "platform/NamedObjectName.h"
#include "platform/RuntimeFolder.h"
#include "platform/SharedMemory.h"
#include "testsupport/EnvironmentGuard.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

using platform::NamedObjectName;
using platform::SharedMemory;

namespace {

std::string UniqueShmName(const char* what)
{
    return std::string("Termora test ") + what + " " + std::to_string(::getpid());
}

// Removes the object when the test ends.
struct ShmCleanup
{
    std::string name;
    ~ShmCleanup() { SharedMemory::Remove(name); }
};

TEST(SharedMemory, SecondOpenerSharesTheCreatorsZeroFilledBytes)
{
    const ShmCleanup cleanup {UniqueShmName("share")};
    SharedMemory first;
    ASSERT_TRUE(first.CreateOrOpen(cleanup.name, 0xFFFF));
    EXPECT_FALSE(first.AlreadyExisted());
    const auto* bytes = static_cast<const unsigned char*>(first.Data());
    for (std::size_t i = 0; i < first.Size(); ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    std::memcpy(first.Data(), "header", 6);

    SharedMemory second;
    ASSERT_TRUE(second.CreateOrOpen(cleanup.name, 0xFFFF));
    EXPECT_TRUE(second.AlreadyExisted());
    EXPECT_EQ(std::memcmp(second.Data(), "header", 6), 0);
    static_cast<char*>(second.Data())[0xFFFE] = 'z';
    EXPECT_EQ(static_cast<const char*>(first.Data())[0xFFFE], 'z');
}

// Objects in a runtime folder of the test's own.
class SharedMemoryFolder : public ::testing::Test
{
protected:
    std::string ObjectPath(const std::string& name) const
    {
        return runtimeDir.path().toStdString() + "/Orvane-Termora"
            + NamedObjectName::For(name, "shm");
    }

    QTemporaryDir runtimeDir;
    EnvironmentGuard runtime {"XDG_RUNTIME_DIR", runtimeDir.path()};
};

TEST_F(SharedMemoryFolder, ObjectIsAPrivateFileOfTheUsersRuntimeFolder)
{
    const ShmCleanup cleanup {UniqueShmName("private")};
    SharedMemory memory;
    ASSERT_TRUE(memory.CreateOrOpen(cleanup.name, 4096));
    const std::string systemName = NamedObjectName::For(cleanup.name, "shm");
    EXPECT_NE(systemName.find("." + std::to_string(::getuid())), std::string::npos);
    EXPECT_EQ(systemName.find(' '), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(ObjectPath(cleanup.name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_uid, ::getuid());
    ASSERT_EQ(::stat((runtimeDir.path().toStdString() + "/Orvane-Termora").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// A name taken first in the system's shared-memory namespace (as another local user can) does
// not keep the user from the object.
TEST_F(SharedMemoryFolder, ANameTakenInTheSharedNamespaceDoesNotStopTheUser)
{
    const ShmCleanup cleanup {UniqueShmName("taken")};
    const std::string systemName = NamedObjectName::For(cleanup.name, "shm");
    const int fd = ::shm_open(systemName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    SharedMemory memory;
    EXPECT_TRUE(memory.CreateOrOpen(cleanup.name, 4096));
    EXPECT_FALSE(memory.AlreadyExisted());
    ::shm_unlink(systemName.c_str());
}

TEST_F(SharedMemoryFolder, ObjectOpenToOthersOrALinkIsRefused)
{
    const ShmCleanup cleanup {UniqueShmName("open to others")};
    ASSERT_FALSE(platform::RuntimeFolder::Path().empty());
    const std::string path = ObjectPath(cleanup.name);
    // Made first and left readable for everyone.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fchmod(fd, 0644), 0);
    ::close(fd);
    SharedMemory memory;
    EXPECT_FALSE(memory.CreateOrOpen(cleanup.name, 4096));
    EXPECT_FALSE(memory.IsOpen());
    // A link to a file of the user's.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    const std::string target = runtimeDir.path().toStdString() + "/target";
    const int targetFd = ::open(target.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(targetFd, 0);
    ::close(targetFd);
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    EXPECT_FALSE(memory.CreateOrOpen(cleanup.name, 4096));
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 0);
}

TEST(SharedMemory, OpenFindsOnlyAnExistingObject)
{
    const ShmCleanup cleanup {UniqueShmName("open only")};
    SharedMemory memory;
    EXPECT_FALSE(memory.Open(cleanup.name, 4096));
    SharedMemory creator;
    ASSERT_TRUE(creator.CreateOrOpen(cleanup.name, 4096));
    EXPECT_TRUE(memory.Open(cleanup.name, 4096));
    EXPECT_TRUE(memory.AlreadyExisted());
}

} // namespace
