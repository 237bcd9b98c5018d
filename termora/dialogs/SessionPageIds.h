#pragma once
// The dialog ids of the session settings pages: each page keeps its id as its object name and as
// its Control::Dialog; the Setup menu and the session settings dialog pick pages by them.

#include <cstdint>

namespace sessionpage {

enum : std::uint16_t {
    Host = 308,
    Terminal = 309,
    Colors = 310,
    Display = 311,
    Printer = 312,
    Keyboard = 313,
    Toolbars = 314,
    Proxy = 315,
    Security = 329,
};

} // namespace sessionpage
