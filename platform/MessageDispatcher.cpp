#include "platform/MessageDispatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimerEvent>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

// What a blocked sender waits on. The message event completes it when the handler has run, or
// with 0 when the event is destroyed undelivered (application shutting down) or the application
// begins to quit first.
struct SendReply
{
    std::mutex mutex;
    std::condition_variable completed;
    bool done = false;
    std::intptr_t result = 0;

    void complete(std::intptr_t value)
    {
        {
            std::lock_guard lock(mutex);
            if (done)
                return;
            done = true;
            result = value;
        }
        completed.notify_all();
    }

    bool isDone()
    {
        std::lock_guard lock(mutex);
        return done;
    }

    std::intptr_t wait()
    {
        std::unique_lock lock(mutex);
        completed.wait(lock, [this] { return done; });
        return result;
    }
};

struct MessageEvent final : QEvent
{
    static QEvent::Type eventType()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    MessageEvent(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam,
                 std::intptr_t lParam, std::shared_ptr<SendReply> reply)
        : QEvent(eventType()), window(window), msg(msg), wParam(wParam), lParam(lParam),
          reply(std::move(reply))
    {
    }
    ~MessageEvent() override
    {
        if (reply)
            reply->complete(0);
    }

    WindowHandle window;
    std::uint32_t msg;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    std::shared_ptr<SendReply> reply;
};

using TimerKey = std::uint64_t; // window handle in the high half, timer id in the low half

TimerKey timerKey(WindowHandle window, std::uint32_t id)
{
    return (TimerKey(window) << 32) | id;
}

struct Registry
{
    std::mutex mutex;
    std::unordered_map<WindowHandle, MessageWindow*> windows;
    WindowHandle lastHandle = 0;
    MessageDispatcher* dispatcher = nullptr;
    // The application whose shutdown took the dispatcher away: no new one is made for it.
    QCoreApplication* closedApplication = nullptr;
    std::unordered_map<TimerKey, int> timersByKey; // -> Qt timer id of the dispatcher
    std::unordered_map<int, TimerKey> keysByTimer;
    // The application has begun to quit: sends from other threads get 0 at once.
    bool quitting = false;
    // The replies that senders on other threads are waiting for.
    std::vector<std::shared_ptr<SendReply>> pendingSends;
};

// Never destroyed: windows of static lifetime may unregister after the end of main().
Registry& registry()
{
    static Registry* instance = new Registry;
    return *instance;
}

// Without an application object the calling thread is the only one that handles windows.
bool onGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// A window lives on the GUI thread: there its handlers run, and there alone it may go away, so a
// handler never runs on a window being destroyed. A window made or destroyed elsewhere is a fault
// of the program, stopped here before it can corrupt memory.
void requireGuiThread(const char* what)
{
    if (!onGuiThread())
        qFatal("MessageWindow %s off the GUI thread: windows are created and destroyed on the GUI "
               "thread only; other threads post or send to them",
               what);
}

// Runs on the GUI thread when the application begins to quit: the event loop that would run the
// handlers is ending, and a worker blocked in a send could keep the program from closing (the
// GUI thread waiting for the worker, the worker for the GUI thread). Waiting senders are released
// with 0, and later ones get 0 at once.
void releaseSenders()
{
    Registry& r = registry();
    std::vector<std::shared_ptr<SendReply>> pending;
    {
        std::lock_guard lock(r.mutex);
        r.quitting = true;
        pending.swap(r.pendingSends);
    }
    for (const auto& reply : pending)
        reply->complete(0);
}

} // namespace

MessageDispatcher::MessageDispatcher() = default;
MessageDispatcher::~MessageDispatcher() = default;

MessageDispatcher* MessageDispatcher::instanceLocked()
{
    Registry& r = registry();
    if (r.dispatcher)
        return r.dispatcher;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app == r.closedApplication || QCoreApplication::closingDown())
        return nullptr;
    auto* dispatcher = new MessageDispatcher;
    if (dispatcher->thread() != app->thread())
        dispatcher->moveToThread(app->thread());
    r.dispatcher = dispatcher;
    r.quitting = false;
    qAddPostRoutine(&MessageDispatcher::shutDown);
    QObject::connect(app, &QCoreApplication::aboutToQuit, dispatcher, &releaseSenders);
    QObject::connect(app, &QObject::destroyed, [] {
        std::lock_guard lock(registry().mutex);
        registry().closedApplication = nullptr;
    });
    return dispatcher;
}

void MessageDispatcher::shutDown()
{
    Registry& r = registry();
    MessageDispatcher* dispatcher = nullptr;
    {
        std::lock_guard lock(r.mutex);
        dispatcher = r.dispatcher;
        r.dispatcher = nullptr;
        r.closedApplication = QCoreApplication::instance();
        r.quitting = false; // no dispatcher: sends get 0 anyway, and a later application starts anew
        r.timersByKey.clear();
        r.keysByTimer.clear();
    }
    // Deleting it drops its queued messages, which releases their blocked senders with 0.
    delete dispatcher;
}

WindowHandle MessageDispatcher::registerWindow(MessageWindow* window)
{
    requireGuiThread("created");
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    do
        ++r.lastHandle;
    while (r.lastHandle == 0 || r.windows.count(r.lastHandle) != 0);
    r.windows.emplace(r.lastHandle, window);
    // The dispatcher comes with the first window, so that it hears of the application's quit
    // even when nothing was sent before.
    instanceLocked();
    return r.lastHandle;
}

void MessageDispatcher::unregisterWindow(WindowHandle window)
{
    requireGuiThread("destroyed");
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.windows.erase(window);
    if (!r.dispatcher)
        return;
    for (auto it = r.timersByKey.begin(); it != r.timersByKey.end();) {
        if (WindowHandle(it->first >> 32) == window) {
            r.dispatcher->QObject::killTimer(it->second);
            r.keysByTimer.erase(it->second);
            it = r.timersByKey.erase(it);
        } else {
            ++it;
        }
    }
}

MessageWindow* MessageDispatcher::find(WindowHandle window)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.windows.find(window);
    return it == r.windows.end() ? nullptr : it->second;
}

bool MessageDispatcher::post(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam,
                             std::intptr_t lParam)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (r.windows.count(window) == 0)
        return false;
    MessageDispatcher* dispatcher = instanceLocked();
    if (!dispatcher)
        return false;
    QCoreApplication::postEvent(dispatcher, new MessageEvent(window, msg, wParam, lParam, nullptr));
    return true;
}

std::intptr_t MessageDispatcher::send(WindowHandle window, std::uint32_t msg,
                                      std::uintptr_t wParam, std::intptr_t lParam)
{
    if (onGuiThread()) {
        MessageWindow* target = find(window);
        return target ? target->onMessage(msg, wParam, lParam) : 0;
    }
    auto reply = std::make_shared<SendReply>();
    Registry& r = registry();
    {
        std::lock_guard lock(r.mutex);
        if (r.windows.count(window) == 0 || r.quitting)
            return 0;
        MessageDispatcher* dispatcher = instanceLocked();
        if (!dispatcher)
            return 0;
        r.pendingSends.push_back(reply);
        QCoreApplication::postEvent(dispatcher,
                                    new MessageEvent(window, msg, wParam, lParam, reply));
    }
    const std::intptr_t result = reply->wait();
    std::lock_guard lock(r.mutex);
    std::erase(r.pendingSends, reply);
    return result;
}

void MessageDispatcher::setTimer(WindowHandle window, std::uint32_t id, std::uint32_t milliseconds)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    MessageDispatcher* dispatcher = instanceLocked();
    if (!dispatcher || r.windows.count(window) == 0)
        return;
    if (!onGuiThread()) {
        QMetaObject::invokeMethod(
            dispatcher, [window, id, milliseconds] { setTimer(window, id, milliseconds); },
            Qt::QueuedConnection);
        return;
    }
    const TimerKey key = timerKey(window, id);
    if (auto running = r.timersByKey.find(key); running != r.timersByKey.end()) {
        dispatcher->QObject::killTimer(running->second);
        r.keysByTimer.erase(running->second);
        r.timersByKey.erase(running);
    }
    const auto interval = std::chrono::milliseconds(std::min<std::uint32_t>(milliseconds, INT_MAX));
    const int qtTimer = dispatcher->startTimer(interval);
    if (qtTimer == 0)
        return;
    r.timersByKey.emplace(key, qtTimer);
    r.keysByTimer.emplace(qtTimer, key);
}

void MessageDispatcher::killTimer(WindowHandle window, std::uint32_t id)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    MessageDispatcher* dispatcher = r.dispatcher;
    if (!dispatcher)
        return;
    if (!onGuiThread()) {
        QMetaObject::invokeMethod(
            dispatcher, [window, id] { killTimer(window, id); }, Qt::QueuedConnection);
        return;
    }
    auto running = r.timersByKey.find(timerKey(window, id));
    if (running == r.timersByKey.end())
        return;
    dispatcher->QObject::killTimer(running->second);
    r.keysByTimer.erase(running->second);
    r.timersByKey.erase(running);
}

bool MessageDispatcher::hasTimer(WindowHandle window, std::uint32_t id)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.windows.count(window) != 0 && r.timersByKey.count(timerKey(window, id)) != 0;
}

bool MessageDispatcher::event(QEvent* event)
{
    if (event->type() != MessageEvent::eventType())
        return QObject::event(event);
    auto* message = static_cast<MessageEvent*>(event);
    // A sender released at the quit has gone on with 0: what it sent may point at memory that is
    // gone, so the handler does not run.
    if (message->reply && message->reply->isDone())
        return true;
    std::intptr_t result = 0;
    if (MessageWindow* target = find(message->window))
        result = target->onMessage(message->msg, message->wParam, message->lParam);
    if (message->reply)
        message->reply->complete(result);
    return true;
}

void MessageDispatcher::timerEvent(QTimerEvent* event)
{
    TimerKey key = 0;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.keysByTimer.find(event->timerId());
        if (it == r.keysByTimer.end())
            return;
        key = it->second;
    }
    const auto window = WindowHandle(key >> 32);
    const auto id = std::uint32_t(key);
    if (MessageWindow* target = find(window))
        target->onTimer(id);
    else
        killTimer(window, id); // no window: nothing more to fire for
}

} // namespace platform
