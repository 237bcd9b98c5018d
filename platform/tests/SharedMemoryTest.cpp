// Named shared memory of this user: one set of bytes for every opener, zero-filled by the creator,
// mode 0600 and the user id in the name, and an object open to others refused.
#include "platform/NamedObjectName.h"
#include "platform/SharedMemory.h"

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

TEST(SharedMemory, ObjectIsPrivateAndNamedForThisUser)
{
    const ShmCleanup cleanup {UniqueShmName("private")};
    SharedMemory memory;
    ASSERT_TRUE(memory.CreateOrOpen(cleanup.name, 4096));
    const std::string systemName = NamedObjectName::For(cleanup.name, "shm");
    EXPECT_NE(systemName.find("." + std::to_string(::getuid())), std::string::npos);
    EXPECT_EQ(systemName.find(' '), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(("/dev/shm" + systemName).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_uid, ::getuid());
}

TEST(SharedMemory, ObjectOpenToOthersIsRefused)
{
    const ShmCleanup cleanup {UniqueShmName("open to others")};
    // Someone made the name first and left it readable for everyone.
    const std::string systemName = NamedObjectName::For(cleanup.name, "shm");
    const int fd = ::shm_open(systemName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fchmod(fd, 0644), 0);
    ::close(fd);
    SharedMemory memory;
    EXPECT_FALSE(memory.CreateOrOpen(cleanup.name, 4096));
    EXPECT_FALSE(memory.IsOpen());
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
