#pragma once
// The buttons each toolbar resource of the emulator offers, by resource id (0 is a separator):
// 201 the standard bar, 205-207 the 3270, 5250 and VT keypads (their key functions), 208 the
// special characters 128-255, 209 the twenty custom buttons. A bar loads its resource's list and
// shows the buttons its file keeps, in their order.

#include <cstdint>
#include <vector>

namespace ToolbarResources {

std::vector<std::int32_t> Buttons(std::uint16_t resourceId);

} // namespace ToolbarResources
