// Named events of this user: manual reset with set, reset and pulse, auto reset, across threads
// and processes, and a name that exists only while a handle is open.
#include "platform/NamedEvent.h"
#include "platform/SharedMemory.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <vector>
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

// The start of the event's shared object as every process maps it: the ready word, then the
// event's own mutex.
struct EventObjectStart
{
    std::uint32_t ready;
    pthread_mutex_t mutex;
};

// A client stopped while it holds the event's mutex: the emulator's Set, Pulse and Wait give up
// after a short while instead of hanging its GUI thread, and work again once the mutex is free.
TEST(NamedEvent, AMutexHeldByAStoppedClientFailsTheCallInsteadOfHanging)
{
    const std::string name = UniqueEventName("held");
    NamedEvent event;
    ASSERT_TRUE(event.Create(name, true, false));
    platform::SharedMemory raw;
    ASSERT_TRUE(raw.Open(name, sizeof(EventObjectStart), "event"));
    auto* start = static_cast<EventObjectStart*>(raw.Data());

    std::promise<void> held;
    std::promise<void> release;
    std::thread client([&] {
        ASSERT_EQ(pthread_mutex_lock(&start->mutex), 0);
        held.set_value();
        release.get_future().wait();
        pthread_mutex_unlock(&start->mutex);
    });
    held.get_future().wait();
    auto calls = std::async(std::launch::async, [&] {
        return std::vector<bool> {event.Pulse(), event.Set(),
                                  event.Wait(0) == WaitResult::Failed};
    });
    const bool returned = calls.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    release.set_value();
    client.join();
    ASSERT_TRUE(returned);
    EXPECT_EQ(calls.get(), (std::vector<bool> {false, false, true}));
    EXPECT_TRUE(event.Set());
    EXPECT_EQ(event.Wait(0), WaitResult::Signalled);
}

} // namespace
