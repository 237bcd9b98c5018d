#pragma once
// The double-click time as it passes on the X server's clock, the one that stamps input events:
// a click the program holds back until no second click can come acts by then, however late the
// event loop runs on a loaded machine.

#include "platform/InputClock.h"
#include "platform/MessagePump.h"

#include <QGuiApplication>
#include <QStyleHints>

#include <cstdint>
#include <memory>
#include <optional>

// True once every input made until now has been delivered and twice the double-click time has
// passed since on the server's clock; false when that did not come within `timeoutMs`.
inline bool waitPastDoubleClickTime(std::uint32_t timeoutMs)
{
    // The answers may come after a failed wait: they write into shared places.
    const auto now = std::make_shared<std::optional<std::uint32_t>>();
    platform::InputClock::AfterPendingInput([now](std::uint32_t time) { *now = time; });
    if (!platform::pumpUntil([&] { return now->has_value(); }, timeoutMs))
        return false;
    const auto passed = std::make_shared<bool>(false);
    platform::InputClock::AfterInput(**now,
                                     2 * QGuiApplication::styleHints()->mouseDoubleClickInterval(),
                                     [passed] { *passed = true; });
    return platform::pumpUntil([&] { return *passed; }, timeoutMs);
}
