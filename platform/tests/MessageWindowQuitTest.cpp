// What happens to sends from other threads once the application begins to quit. Each case needs
// a process of its own (CTest runs every case alone): after the quit no send from a worker reaches
// a window any more.
#include "platform/MessagePump.h"
#include "platform/MessageWindow.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using platform::MessageWindow;
using platform::WindowHandle;

namespace {

class HandlingCountWindow : public MessageWindow
{
public:
    std::atomic<int> handled{0};

protected:
    std::intptr_t onMessage(std::uint32_t, std::uintptr_t, std::intptr_t) override
    {
        ++handled;
        return 99;
    }
};

// Sends from a new thread and waits for the answer without running the GUI thread's events, so
// only a send that does not need the GUI thread comes back. -1 when none came back in time (the
// thread is then left to the end of the program).
std::intptr_t sendFromWorker(WindowHandle window, std::uint32_t msg,
                             std::chrono::milliseconds holdBeforeQuit = {},
                             const std::function<void()>& whileWaiting = {})
{
    auto result = std::make_shared<std::atomic<std::intptr_t>>(-1);
    auto started = std::make_shared<std::atomic<bool>>(false);
    std::thread([=] {
        *started = true;
        *result = MessageWindow::sendMessage(window, msg);
    }).detach();
    while (!*started)
        std::this_thread::yield();
    std::this_thread::sleep_for(holdBeforeQuit);
    if (whileWaiting)
        whileWaiting();
    const QDeadlineTimer deadline(10000);
    while (*result == -1 && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return *result;
}

// What QCoreApplication::exec() does as its event loop ends.
void beginToQuit()
{
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit",
                                          Qt::DirectConnection));
}

} // namespace

TEST(MessageWindowQuitTest, SendsFromWorkersGetZeroOnceTheApplicationQuits)
{
    HandlingCountWindow window;
    const WindowHandle handle = window.handle();

    // Before the quit a send is answered by the handler.
    std::atomic<std::intptr_t> before{-1};
    std::thread([&] { before = MessageWindow::sendMessage(handle, 1244); }).detach();
    ASSERT_TRUE(platform::pumpUntil([&] { return before != -1; }, 10000));
    EXPECT_EQ(before, 99);

    // A send waiting in the queue when the quit begins is released with 0 ...
    EXPECT_EQ(sendFromWorker(handle, 1245, std::chrono::milliseconds(50), [] { beginToQuit(); }), 0)
        << "the waiting sender was not released";
    // ... a later one gets 0 at once ...
    EXPECT_EQ(sendFromWorker(handle, 1246), 0);
    // ... and the handler never sees the released message, whose sender has gone on.
    platform::pumpMessages();
    EXPECT_EQ(window.handled, 1);

    // On the GUI thread a send still runs the handler directly, and posts still arrive.
    EXPECT_EQ(window.send(1247), 99);
    ASSERT_TRUE(window.post(1248));
    EXPECT_TRUE(platform::pumpUntil([&] { return window.handled == 3; }, 10000));
}
