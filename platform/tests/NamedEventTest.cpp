// Named events of this user: manual reset with set, reset and pulse, auto reset, across threads
// and processes, and a name that exists only while a handle is open.
#include "platform/NamedEvent.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

using platform::NamedEvent;
using WaitResult = platform::NamedEvent::WaitResult;

namespace {

std::string UniqueEventName(const char* what)
{
    return std::string("Termora test event ") + what + " " + std::to_string(::getpid());
}

// Pulses until the waiter reports (a pulse reaches only threads that wait at that moment).
template <typename Done>
void PulseUntil(NamedEvent& event, const Done& done)
{
    while (!done()) {
        event.Pulse();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST(NamedEvent, ManualPulseWakesTheWaiterButNoLaterWait)
{
    const std::string name = UniqueEventName("pulse");
    NamedEvent event;
    ASSERT_TRUE(event.Create(name, true, false));
    std::atomic<bool> woke {false};
    std::thread waiter([&] {
        NamedEvent mine;
        ASSERT_TRUE(mine.Open(name));
        woke = mine.Wait(-1) == WaitResult::Signalled;
    });
    PulseUntil(event, [&] { return woke.load(); });
    waiter.join();
    EXPECT_TRUE(woke);
    // The pulse left the event reset.
    EXPECT_EQ(event.Wait(0), WaitResult::TimedOut);
    EXPECT_EQ(event.Wait(10), WaitResult::TimedOut);
}

TEST(NamedEvent, ManualSetHoldsUntilResetAutoSetReleasesOne)
{
    NamedEvent manual;
    ASSERT_TRUE(manual.Create(UniqueEventName("manual"), true, false));
    ASSERT_TRUE(manual.Set());
    EXPECT_EQ(manual.Wait(0), WaitResult::Signalled);
    EXPECT_EQ(manual.Wait(0), WaitResult::Signalled);
    ASSERT_TRUE(manual.Reset());
    EXPECT_EQ(manual.Wait(0), WaitResult::TimedOut);

    NamedEvent automatic;
    ASSERT_TRUE(automatic.Create(UniqueEventName("auto"), false, true));
    EXPECT_EQ(automatic.Wait(0), WaitResult::Signalled);
    EXPECT_EQ(automatic.Wait(0), WaitResult::TimedOut);
    ASSERT_TRUE(automatic.Set());
    EXPECT_EQ(automatic.Wait(-1), WaitResult::Signalled);
    EXPECT_EQ(automatic.Wait(0), WaitResult::TimedOut);
}

TEST(NamedEvent, OpenNeedsALiveHandleSomewhere)
{
    const std::string name = UniqueEventName("lifetime");
    NamedEvent opener;
    EXPECT_FALSE(opener.Open(name));
    {
        NamedEvent creator;
        ASSERT_TRUE(creator.Create(name, true, false));
        ASSERT_TRUE(opener.Open(name));
        opener.Close();
        // The creator's handle still keeps it.
        ASSERT_TRUE(opener.Open(name));
        opener.Close();
    }
    EXPECT_FALSE(opener.Open(name));
}

TEST(NamedEvent, PulseReachesAnotherProcess)
{
    const std::string name = UniqueEventName("process");
    NamedEvent event;
    ASSERT_TRUE(event.Create(name, true, false));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        NamedEvent theirs;
        const bool woke = theirs.Open(name) && theirs.Wait(-1) == WaitResult::Signalled;
        ::_exit(woke ? 0 : 1);
    }
    int status = 0;
    PulseUntil(event, [&] { return ::waitpid(child, &status, WNOHANG) == child; });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
