#pragma once
// Numbered window messages inside one process.
//
// A MessageWindow is anything that receives numbered messages: frames, views, the socket windows,
// the windows that follow the printer thread's jobs. Each one has a 32-bit handle; messages are
// addressed to the handle, so a message posted to a window that has since been destroyed is simply
// dropped.
//
// Windows are created and destroyed on the GUI thread only, and their handlers run there; a
// window made or destroyed on another thread stops the program with a fatal error. Worker threads
// (the printer thread, say) only post or send to a window by its handle.
//
// post() queues the message for the GUI thread and returns at once. send() runs the handler and
// returns its result: directly when called on the GUI thread, otherwise it blocks until the GUI
// thread has run the handler (0 when the window is gone by then, or when the application has begun
// to quit). Both are safe from any thread.
//
// Timers are per window and keyed by id, as the frames use them (101 for the one-second tick,
// 110 upwards for scripts). Setting a timer id that runs restarts it with the new interval.

#include <cstdint>

namespace platform {

using WindowHandle = std::uint32_t;

class MessageWindow
{
public:
    MessageWindow();
    virtual ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    WindowHandle handle() const { return m_handle; }

    bool post(std::uint32_t msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    std::intptr_t send(std::uint32_t msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

    void setTimer(std::uint32_t id, std::uint32_t milliseconds);
    void killTimer(std::uint32_t id);
    bool hasTimer(std::uint32_t id) const;

    // Addressing by handle, for callers that may outlive the window (workers, other objects).
    static bool postMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam = 0,
                            std::intptr_t lParam = 0);
    static std::intptr_t sendMessage(WindowHandle window, std::uint32_t msg,
                                     std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    static bool isWindow(WindowHandle window);
    static MessageWindow* fromHandle(WindowHandle window);

protected:
    // The message map: one switch over the message number. Unhandled messages return 0.
    virtual std::intptr_t onMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);
    virtual void onTimer(std::uint32_t id);

private:
    friend class MessageDispatcher;
    WindowHandle m_handle;
};

} // namespace platform
