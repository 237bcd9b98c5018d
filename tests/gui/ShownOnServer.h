#pragma once
// A window a test plays with xdotool is shown on the X server only some time after show(): Qt
// calls it visible at once, but the server maps it later, and a click or key sent before then
// lands on the window underneath or on none.

#include "platform/MessagePump.h"

#include <QWidget>
#include <QWindow>
#include <cstdint>

// Shows the window and waits until the X server has exposed it; false when it did not in time.
inline bool ShowOnServer(QWidget& window, std::uint32_t waitMs)
{
    window.show();
    return platform::pumpUntil(
        [&] {
            const QWindow* handle = window.windowHandle();
            return window.isVisible() && handle != nullptr && handle->isExposed();
        },
        waitMs);
}
