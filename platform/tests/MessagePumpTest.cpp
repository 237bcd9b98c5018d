/*
 * Checks the pump functions mostly through a CountingWindow, whose counter shows what was
 * delivered by the time a call returns. pumpMessages delivers what is pending and returns, while
 * pumpUntil pumps and rechecks a condition until it holds or its time-out in milliseconds has
 * passed. The cases cover a post from another thread, an expired and a zero time-out, and a thread
 * without an event loop.
 */
#include "platform/MessagePump.h"
#include "platform/MessageWindow.h"
#include "testsupport/Patience.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class CountingWindow : public platform::MessageWindow
{
public:
    // Needs no atomic even when a worker posts, as the handler runs on the pumping thread, which
    // also reads the count.
    int received = 0;

protected:
    std::intptr_t onMessage(std::uint32_t, std::uintptr_t, std::intptr_t) override
    {
        ++received;
        return 0;
    }
};

} // namespace

TEST(MessagePumpTest, PumpMessagesDeliversEverythingPendingWithoutWaiting)
{
    CountingWindow window;
    for (int i = 0; i < 3; ++i)
        window.post(1244);
    platform::pumpMessages();
    EXPECT_EQ(window.received, 3);
}

TEST(MessagePumpTest, PumpUntilReturnsTrueWhenAPostedMessageMakesTheConditionTrue)
{
    CountingWindow window;
    const platform::WindowHandle handle = window.handle();
    std::thread worker([handle] {
        // The pause makes it likely that pumpUntil is already waiting when the message arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        platform::MessageWindow::postMessage(handle, 1244);
    });
    const bool held = platform::pumpUntil([&] { return window.received == 1; }, kPatience);
    worker.join();
    EXPECT_TRUE(held);
}

TEST(MessagePumpTest, PumpUntilReturnsFalseOnlyAfterItsTimeOut)
{
    int checks = 0;
    const std::uint32_t start = platform::tickCount();
    // The condition is never true, so the call has to use up its 60 ms while checks counts how
    // often it was asked.
    EXPECT_FALSE(platform::pumpUntil([&] { return ++checks < 0; }, 60));
    // The cast keeps the difference modulo 2^32: a start of 4294967290 and an end of 54 give 60.
    EXPECT_GE(std::uint32_t(platform::tickCount() - start), 60u);
    EXPECT_GT(checks, 1) << "the condition was not checked again while waiting";
}

TEST(MessagePumpTest, ZeroTimeOutPumpsOnceThenChecksOnce)
{
    CountingWindow window;
    window.post(1244);
    int checks = 0;
    // The only check already sees the message, so pumping must come before checking; the other
    // order would find 0 received and return false.
    EXPECT_TRUE(platform::pumpUntil(
        [&] {
            ++checks;
            return window.received == 1;
        },
        0));
    EXPECT_EQ(checks, 1);

    checks = 0;
    EXPECT_FALSE(platform::pumpUntil([&] { return ++checks < 0; }, 0));
    EXPECT_EQ(checks, 1);
}

TEST(MessagePumpTest, PumpUntilWorksOnAThreadWithoutAnEventLoop)
{
    std::atomic<bool> flag{false};
    bool held = false;
    bool heldAlways = true;
    std::thread worker([&] {
        heldAlways = platform::pumpUntil([] { return false; }, 20);
        // The flag is set without any message or event, so pumpUntil has to recheck by itself to
        // notice it.
        held = platform::pumpUntil([&] { return flag.load(); }, kPatience);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    flag = true;
    worker.join();
    EXPECT_FALSE(heldAlways);
    EXPECT_TRUE(held);
}

TEST(MessagePumpTest, TickCountAdvancesInMilliseconds)
{
    const std::uint32_t before = platform::tickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    // Unsigned difference: right even when the count wrapped in between.
    const std::uint32_t elapsed = platform::tickCount() - before;
    EXPECT_GE(elapsed, 25u);
    // The bound is wide enough for a slow machine, yet 25 ms counted in nanoseconds would be
    // 25000000 and fail.
    EXPECT_LT(elapsed, 600000u) << "not a millisecond count";
}
