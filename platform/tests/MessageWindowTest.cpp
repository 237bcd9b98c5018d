/*
 * Checks delivery, handles, timers and thread rules of MessageWindow. A RecordingWindow writes
 * what reaches it into a shared Log, and the tests pump the GUI thread until the log holds what
 * they wait for. The test body runs on the GUI thread, so nothing queued reaches a handler before
 * it pumps; several cases use this to destroy a window while a message, a send or a timer is still
 * due. A worker's send also needs that pumping, so the tests wait with pumpUntil and not with a
 * join.
 */
#include "platform/MessagePump.h"
#include "platform/MessageWindow.h"
#include "testsupport/Patience.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <thread>
#include <vector>

using platform::MessageWindow;
using platform::WindowHandle;

namespace {

// The defaulted comparison lets whole vectors be compared, which checks order, count and
// parameters in one step.
struct Message
{
    std::uint32_t msg;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    bool operator==(const Message&) const = default;
};

// What a window saw; kept apart from the window so it can be read after the window is gone.
struct Log
{
    std::vector<Message> messages;
    // Has one entry for each message, at the same index as in messages.
    std::vector<QThread*> threads;
    std::vector<std::uint32_t> timers;

    // A running total over the whole life of the window, so a test that wants the change compares
    // two calls.
    long timerCount(std::uint32_t id) const { return std::count(timers.begin(), timers.end(), id); }
};

// The log has no lock: the handlers append to it on the GUI thread, and the tests read it there.
class RecordingWindow : public MessageWindow
{
public:
    explicit RecordingWindow(std::shared_ptr<Log> log = std::make_shared<Log>())
        : log(std::move(log))
    {
    }

    std::shared_ptr<Log> log;
    // The handler's result; the message's own numbers by default.
    std::function<std::intptr_t(const Message&)> reply;

protected:
    std::intptr_t onMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        const Message message{msg, wParam, lParam};
        log->messages.push_back(message);
        log->threads.push_back(QThread::currentThread());
        // Without a reply the result is 0; calling an empty std::function would throw, hence the
        // check.
        return reply ? reply(message) : 0;
    }
    void onTimer(std::uint32_t id) override { log->timers.push_back(id); }
};

// A worker thread that is joined only when it finished, so a failed test reports instead of
// hanging on a worker blocked for ever.
class Worker
{
public:
    // The flag is set after body has returned, so a true done() also means that plain variables
    // written by body can be read.
    template <typename F> explicit Worker(F body)
        : m_thread([this, body] {
              body();
              m_done = true;
          })
    {
    }
    // With m_done set the thread has next to nothing left to do and the join returns promptly.
    // Otherwise it is detached, because destroying a joinable std::thread terminates the program.
    ~Worker()
    {
        if (m_done)
            m_thread.join();
        else
            m_thread.detach();
    }
    bool done() const { return m_done; }

private:
    // Must stay declared before m_thread: members are initialised in this order, and the new
    // thread may store to the flag as soon as it starts.
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

QThread* guiThread()
{
    return QCoreApplication::instance()->thread();
}

} // namespace

TEST(MessageWindowTest, PostedMessagesArriveInOrderWithTheirParameters)
{
    RecordingWindow window;
    // The extreme values would change if a parameter were narrowed or lost its sign on the way.
    const std::vector<Message> sent = {
        {1244, 0, 0},
        {1245, UINTPTR_MAX, -1},
        {7, 42, INTPTR_MIN},
    };
    for (const Message& m : sent)
        ASSERT_TRUE(window.post(m.msg, m.wParam, m.lParam));
    EXPECT_TRUE(window.log->messages.empty()) << "post must not run the handler";

    // Waits for at least three, so a duplicate also ends the wait and then fails the comparison.
    ASSERT_TRUE(platform::pumpUntil([&] { return window.log->messages.size() >= 3; }, kPatience));
    EXPECT_EQ(window.log->messages, sent);
}

TEST(MessageWindowTest, MessagesPostedByAWorkerArriveInOrderOnTheGuiThread)
{
    RecordingWindow window;
    const WindowHandle handle = window.handle();
    constexpr int kCount = 200;
    Worker worker([handle] {
        for (int i = 0; i < kCount; ++i)
            MessageWindow::postMessage(handle, 1250, std::uintptr_t(i), -i);
    });
    // Waits for the worker as well as for the messages, so no post is still to come when the size
    // is checked.
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return worker.done() && window.log->messages.size() >= kCount; }, kPatience));

    ASSERT_EQ(window.log->messages.size(), std::size_t(kCount));
    // Both parameters carry the index, so a lost or swapped message shows at its place: entry 7
    // must be {1250, 7, -7}.
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(window.log->messages[i], (Message{1250, std::uintptr_t(i), -i})) << i;
    EXPECT_TRUE(std::all_of(window.log->threads.begin(), window.log->threads.end(),
                            [](QThread* t) { return t == guiThread(); }));
}

TEST(MessageWindowTest, MessagePostedToAWindowDestroyedBeforeDeliveryIsDropped)
{
    auto gone = std::make_unique<RecordingWindow>();
    // Taken before the reset, because the window's own pointer to the log goes away with it.
    const std::shared_ptr<Log> goneLog = gone->log;
    const WindowHandle goneHandle = gone->handle();
    RecordingWindow alive;

    ASSERT_TRUE(gone->post(1244, 1, 2));
    gone.reset();
    ASSERT_TRUE(alive.post(1244, 3, 4)); // queued after the dropped one

    ASSERT_TRUE(platform::pumpUntil([&] { return !alive.log->messages.empty(); }, kPatience));
    // Delivers whatever is still queued, so an empty goneLog means dropped and not merely late.
    platform::pumpMessages();
    EXPECT_TRUE(goneLog->messages.empty());
    EXPECT_EQ(alive.log->messages, (std::vector<Message>{{1244, 3, 4}}));

    // Addressing the handle afterwards fails at once.
    EXPECT_FALSE(MessageWindow::isWindow(goneHandle));
    EXPECT_EQ(MessageWindow::fromHandle(goneHandle), nullptr);
    EXPECT_FALSE(MessageWindow::postMessage(goneHandle, 1244));
    EXPECT_EQ(MessageWindow::sendMessage(goneHandle, 1244), 0);
}

TEST(MessageWindowTest, HandlesAreNonZeroFoundAndNotReusedAfterDestruction)
{
    auto first = std::make_unique<RecordingWindow>();
    const WindowHandle firstHandle = first->handle();
    EXPECT_NE(firstHandle, 0u);
    EXPECT_EQ(MessageWindow::fromHandle(firstHandle), first.get());
    EXPECT_TRUE(MessageWindow::isWindow(firstHandle));
    first.reset();

    // Made only after the first window is gone, when its handle would be free for reuse. A
    // repeated handle would let a stale one reach the wrong window.
    RecordingWindow second;
    EXPECT_NE(second.handle(), 0u);
    EXPECT_NE(second.handle(), firstHandle);
    EXPECT_EQ(MessageWindow::fromHandle(second.handle()), &second);
    EXPECT_FALSE(MessageWindow::isWindow(0));
}

TEST(MessageWindowTest, SendOnTheGuiThreadRunsTheHandlerAtOnce)
{
    RecordingWindow window;
    // Both parameters go into the result, so swapped ones would show: 3 and 4 give 3004, while 4
    // and 3 would give 4003.
    window.reply = [](const Message& m) { return std::intptr_t(m.wParam) * 1000 + m.lParam; };

    // Nothing pumps in this test, so the result shows that a send on this thread does not wait in
    // the queue.
    EXPECT_EQ(window.send(1244, 3, 4), 3004);
    EXPECT_EQ(MessageWindow::sendMessage(window.handle(), 1244, 5, -6), 4994);
    EXPECT_EQ(window.log->messages, (std::vector<Message>{{1244, 3, 4}, {1244, 5, -6}}));
}

TEST(MessageWindowTest, SendFromAWorkerReturnsTheResultOfTheHandlerRunOnTheGuiThread)
{
    RecordingWindow window;
    window.reply = [](const Message& m) { return std::intptr_t(m.wParam) * 1000 + m.lParam; };
    const WindowHandle handle = window.handle();
    std::intptr_t result = -1;

    // The send blocks the worker until the GUI thread runs the handler, which happens inside the
    // pumpUntil below.
    Worker worker([&result, handle] { result = MessageWindow::sendMessage(handle, 1244, 3, 4); });
    ASSERT_TRUE(platform::pumpUntil([&] { return worker.done(); }, kPatience));

    EXPECT_EQ(result, 3004);
    ASSERT_EQ(window.log->threads.size(), 1u);
    EXPECT_EQ(window.log->threads[0], guiThread());
}

TEST(MessageWindowTest, SendFromAWorkerToAWindowDestroyedBeforeDeliveryReturnsZero)
{
    auto target = std::make_unique<RecordingWindow>();
    // A handler that ran after all would show as 99 in the result, where 0 is expected.
    target->reply = [](const Message&) { return std::intptr_t(99); };
    const std::shared_ptr<Log> targetLog = target->log;
    const WindowHandle targetHandle = target->handle();
    std::atomic<bool> sending{false};
    std::intptr_t result = -1;

    Worker worker([&result, &sending, targetHandle] {
        sending = true;
        result = MessageWindow::sendMessage(targetHandle, 1244, 1, 2);
    });
    // The GUI thread does not pump until the target is gone, so the send waits in the queue.
    while (!sending)
        std::this_thread::yield();
    // The flag is set just before the send, not within it, so the pause gives the worker time to
    // get the send queued.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Destroying the target has to release the blocked sender with 0, as no handler is left to
    // answer it.
    target.reset();
    ASSERT_TRUE(platform::pumpUntil([&] { return worker.done(); }, kPatience))
        << "the send to the destroyed window never returned";

    EXPECT_EQ(result, 0);
    EXPECT_TRUE(targetLog->messages.empty());
}

TEST(MessageWindowTest, TimersFireWithTheirOwnIds)
{
    RecordingWindow window;
    window.setTimer(101, 10);
    window.setTimer(110, 25);
    EXPECT_TRUE(window.hasTimer(101));
    EXPECT_TRUE(window.hasTimer(110));
    EXPECT_FALSE(window.hasTimer(111));

    const Log& log = *window.log;
    // Asks for two ticks of each, which shows that a timer repeats and does not fire just once.
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return log.timerCount(101) >= 2 && log.timerCount(110) >= 2; }, kPatience));
    EXPECT_EQ(log.timerCount(101) + log.timerCount(110), long(log.timers.size()))
        << "a timer fired with an id that was never set";
}

TEST(MessageWindowTest, KillTimerStopsOnlyThatTimer)
{
    RecordingWindow window;
    window.setTimer(101, 10);
    window.setTimer(110, 10);
    const Log& log = *window.log;
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return log.timerCount(101) >= 1 && log.timerCount(110) >= 1; }, kPatience));

    window.killTimer(110);
    EXPECT_FALSE(window.hasTimer(110));
    EXPECT_TRUE(window.hasTimer(101));
    // Read after the kill and before the next pumping, so any growth comes from a timer that was
    // not stopped.
    const long killedCount = log.timerCount(110);
    const long runningCount = log.timerCount(101);
    // Timer 101 measures the wait: both had an interval of 10 ms, so during five more of its ticks
    // a live 110 would have fired too.
    ASSERT_TRUE(platform::pumpUntil([&] { return log.timerCount(101) >= runningCount + 5; },
                                    kPatience));
    EXPECT_EQ(log.timerCount(110), killedCount);

    window.killTimer(110); // killing a stopped timer is harmless
    window.killTimer(999);
}

TEST(MessageWindowTest, SetTimerOnARunningIdRestartsItWithTheNewInterval)
{
    RecordingWindow window;
    RecordingWindow clock; // fires often, so the waits below measure by its ticks
    clock.setTimer(1, 5);
    const Log& log = *window.log;

    window.setTimer(101, 10);
    // An hour in milliseconds, so a tick of 101 during the wait below can only come from the 10 ms
    // setting it replaced.
    window.setTimer(101, 3600000);
    // Twenty ticks of 5 ms are about 100 ms, ten times the replaced interval.
    ASSERT_TRUE(platform::pumpUntil([&] { return clock.log->timerCount(1) >= 20; }, kPatience));
    EXPECT_EQ(log.timerCount(101), 0) << "the first interval still ran";
    EXPECT_TRUE(window.hasTimer(101));

    // Now the other direction: the hour must give way to 10 ms, or the wait runs out.
    window.setTimer(101, 10);
    EXPECT_TRUE(platform::pumpUntil([&] { return log.timerCount(101) >= 2; }, kPatience))
        << "the shorter interval did not take over";
}

TEST(MessageWindowTest, TimerOfADestroyedWindowNeverFires)
{
    auto window = std::make_unique<RecordingWindow>();
    const std::shared_ptr<Log> log = window->log;
    window->setTimer(101, 5);
    // Destroyed before anything is pumped, so the timer has had no chance to fire while the window
    // lived.
    window.reset();

    RecordingWindow clock;
    clock.setTimer(1, 5);
    ASSERT_TRUE(platform::pumpUntil([&] { return clock.log->timerCount(1) >= 20; }, kPatience));
    EXPECT_TRUE(log->timers.empty());
}

// Windows belong to the GUI thread: one made or destroyed on another thread could go away while
// its handler runs there. That is stopped at once, with a message that says why.
TEST(MessageWindowDeathTest, CreatingOrDestroyingAWindowOffTheGuiThreadIsFatal)
{
    // The threadsafe style runs the test program anew for each death check instead of only
    // forking, which suits statements that start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(std::thread([] { RecordingWindow window; }).join(),
                 "created off the GUI thread: windows are created and destroyed on the GUI thread");
    // The window is created on the GUI thread here, so the delete on the other thread is what has
    // to end the process.
    EXPECT_DEATH(
        {
            auto* window = new RecordingWindow;
            std::thread([window] { delete window; }).join();
        },
        "destroyed off the GUI thread");
}
