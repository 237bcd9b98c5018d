/*
 * Passes each window operation to MessageDispatcher, addressed by the handle that registration
 * returned, so a window holds no queue, timer or lock of its own. Member calls use m_handle; the
 * static ones take any handle and still work once that window is gone. Messages and timer ticks
 * come back through onMessage and onTimer, which do nothing until a derived class overrides them.
 */
#include "platform/MessageWindow.h"

#include "platform/MessageDispatcher.h"

namespace platform {

MessageWindow::MessageWindow() : m_handle(MessageDispatcher::registerWindow(this)) {}

MessageWindow::~MessageWindow()
{
    // Also stops the window's timers; messages still queued for the handle then find no window.
    MessageDispatcher::unregisterWindow(m_handle);
}

bool MessageWindow::post(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    return MessageDispatcher::post(m_handle, msg, wParam, lParam);
}

std::intptr_t MessageWindow::send(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    return MessageDispatcher::send(m_handle, msg, wParam, lParam);
}

void MessageWindow::setTimer(std::uint32_t id, std::uint32_t milliseconds)
{
    MessageDispatcher::setTimer(m_handle, id, milliseconds);
}

void MessageWindow::killTimer(std::uint32_t id)
{
    MessageDispatcher::killTimer(m_handle, id);
}

bool MessageWindow::hasTimer(std::uint32_t id) const
{
    return MessageDispatcher::hasTimer(m_handle, id);
}

bool MessageWindow::postMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam,
                                std::intptr_t lParam)
{
    return MessageDispatcher::post(window, msg, wParam, lParam);
}

std::intptr_t MessageWindow::sendMessage(WindowHandle window, std::uint32_t msg,
                                         std::uintptr_t wParam, std::intptr_t lParam)
{
    return MessageDispatcher::send(window, msg, wParam, lParam);
}

bool MessageWindow::isWindow(WindowHandle window)
{
    return MessageDispatcher::find(window) != nullptr;
}

MessageWindow* MessageWindow::fromHandle(WindowHandle window)
{
    // The pointer lasts only until the window is destroyed on the GUI thread.
    return MessageDispatcher::find(window);
}

std::intptr_t MessageWindow::onMessage(std::uint32_t, std::uintptr_t, std::intptr_t)
{
    return 0;
}

void MessageWindow::onTimer(std::uint32_t) {}

} // namespace platform
