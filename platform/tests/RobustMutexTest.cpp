// The named robust mutex: one holder at a time across threads and processes, and a holder that
// dies hands it on instead of locking everyone out.
#include "platform/RobustMutex.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

using platform::RobustMutex;
using LockResult = platform::RobustMutex::LockResult;

namespace {

std::string UniqueMutexName(const char* what)
{
    return std::string("Termora test mutex ") + what + " " + std::to_string(::getpid());
}

struct MutexCleanup
{
    std::string name;
    ~MutexCleanup() { RobustMutex::Remove(name); }
};

TEST(RobustMutex, HeldMutexKeepsOthersOutUntilReleased)
{
    const MutexCleanup cleanup {UniqueMutexName("held")};
    RobustMutex mine;
    ASSERT_TRUE(mine.CreateOrOpen(cleanup.name));
    ASSERT_EQ(mine.Lock(0), LockResult::Acquired);
    // Not recursive: the holder asking again is told so, not deadlocked.
    EXPECT_EQ(mine.Lock(0), LockResult::Failed);

    LockResult whileHeld {};
    LockResult afterRelease {};
    bool unlockedByOther = true;
    std::thread other([&] {
        RobustMutex theirs;
        ASSERT_TRUE(theirs.CreateOrOpen(cleanup.name));
        whileHeld = theirs.Lock(20);
        unlockedByOther = theirs.Unlock();
    });
    other.join();
    EXPECT_EQ(whileHeld, LockResult::TimedOut);
    EXPECT_FALSE(unlockedByOther);

    ASSERT_TRUE(mine.Unlock());
    std::thread next([&] {
        RobustMutex theirs;
        ASSERT_TRUE(theirs.CreateOrOpen(cleanup.name));
        afterRelease = theirs.Lock(-1);
        theirs.Unlock();
    });
    next.join();
    EXPECT_EQ(afterRelease, LockResult::Acquired);
}

TEST(RobustMutex, ProcessThatDiesHoldingItHandsItOn)
{
    const MutexCleanup cleanup {UniqueMutexName("dead holder")};
    RobustMutex mine;
    ASSERT_TRUE(mine.CreateOrOpen(cleanup.name));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RobustMutex theirs;
        const bool locked = theirs.CreateOrOpen(cleanup.name)
            && theirs.Lock(-1) == LockResult::Acquired;
        ::_exit(locked ? 0 : 1);   // dies holding it
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(mine.Lock(-1), LockResult::Recovered);
    ASSERT_TRUE(mine.Unlock());
    // Made consistent: it goes on working as a plain mutex.
    EXPECT_EQ(mine.Lock(0), LockResult::Acquired);
    EXPECT_TRUE(mine.Unlock());
}

} // namespace
