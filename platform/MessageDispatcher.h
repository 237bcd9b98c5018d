#pragma once
// The post office behind MessageWindow: the table of live windows by handle, the queue that
// carries their messages to the GUI thread, and their timers.
//
// One dispatcher object lives in the GUI thread (the thread of the application object). post()
// and send() from any thread queue a message event to it; it looks the handle up when the event
// arrives, so a message for a window destroyed in between is dropped (and a waiting send() gets 0).
// The table is guarded by one mutex. Windows are created and destroyed on the GUI thread only
// (anything else is a fatal error), where their handlers run, so a window found there stays alive
// while its handler runs. Once the application begins to quit (aboutToQuit), senders on other
// threads that still wait are released with 0 (their messages are not handled) and new sends from
// other threads return 0 at once. When the application shuts down, the dispatcher goes with it:
// queued messages are dropped.

#include "platform/MessageWindow.h"

#include <QObject>
#include <cstdint>

namespace platform {

class MessageDispatcher final : public QObject
{
    Q_OBJECT
public:
    // The window table (any thread). Handles are never 0 and are not reused until the 32-bit
    // counter wraps.
    static WindowHandle registerWindow(MessageWindow* window);
    static void unregisterWindow(WindowHandle window);
    static MessageWindow* find(WindowHandle window);

    static bool post(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam,
                     std::intptr_t lParam);
    static std::intptr_t send(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam,
                              std::intptr_t lParam);

    // Timers run on the GUI thread; a call from another thread is forwarded there.
    static void setTimer(WindowHandle window, std::uint32_t id, std::uint32_t milliseconds);
    static void killTimer(WindowHandle window, std::uint32_t id);
    static bool hasTimer(WindowHandle window, std::uint32_t id);

protected:
    bool event(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    MessageDispatcher();
    ~MessageDispatcher() override;

    // The dispatcher of the running application, made on first use; null when no application
    // runs or it is shutting down. The caller holds the table's mutex.
    static MessageDispatcher* instanceLocked();
    // Runs while the application object is destroyed, on the GUI thread.
    static void shutDown();
};

} // namespace platform
