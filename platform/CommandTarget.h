#pragma once
// Command routing: menu items, toolbar buttons, key functions and socket notifications all reach
// their handler as a command id with a notification code and an optional extra pointer.

#include <cstdint>

namespace platform {

// Notification code of a plain command (a menu item, a button, a socket event).
constexpr int kCommandNotify = 0;

class CommandTarget
{
public:
    virtual ~CommandTarget() = default;

    // Returns true when the command was handled. The extra pointer is valid only during the call.
    virtual bool onCommand(std::uint32_t id, int code, void* extra);
};

} // namespace platform
