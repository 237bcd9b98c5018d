// A task known by its id and start time: one that runs is running; one that has ended (reaped or
// not yet) is not, nor is the recorded id with another start time (the id handed out again).
#include "platform/TaskIdentity.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

using platform::TaskIdentity;

TEST(TaskIdentity, RunsUntilItEndsAndAnIdHandedOutAgainIsAnotherTask)
{
    const TaskIdentity self = TaskIdentity::CallingProcess();
    ASSERT_NE(self.StartTime(), 0u);
    TaskIdentity otherThread;
    std::thread([&otherThread] { otherThread = TaskIdentity::CallingThread(); }).join();

    const pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    const TaskIdentity recorded = TaskIdentity::Of(std::uint32_t(child));
    const bool ranBefore = recorded.IsRunning();
    ::kill(child, SIGKILL);
    // Ended, not yet reaped.
    siginfo_t info {};
    ASSERT_EQ(::waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT), 0);
    const bool ranWaiting = recorded.IsRunning();
    ::waitpid(child, nullptr, 0);

    const struct
    {
        const char* what;
        bool running;
        bool expected;
    } cases[] = {
        {"this process", self.IsRunning(), true},
        {"this thread", TaskIdentity::CallingThread().IsRunning(), true},
        {"a child that runs", ranBefore, true},
        {"a child that ended, not yet reaped", ranWaiting, false},
        {"a child reaped", recorded.IsRunning(), false},
        {"a thread that ended", otherThread.IsRunning(), false},
        {"this process's id with another start time",
         TaskIdentity(self.Id(), self.StartTime() + 1).IsRunning(), false},
        {"no task", TaskIdentity().IsRunning(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.running, c.expected) << c.what;
    EXPECT_TRUE(self.IsSame(self.Id(), 0));
    EXPECT_FALSE(self.IsSame(self.Id(), self.StartTime() + 1));
}
