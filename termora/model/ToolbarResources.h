#pragma once
// The buttons each toolbar resource of the emulator offers, by resource id (0 is a separator): the
// standard bar, the 3270, 5250 and VT keypads (their key functions), the special characters
// 128-255 and the twenty custom buttons. A bar loads its resource's list and shows the buttons its
// file keeps, in their order.

#include <cstdint>
#include <vector>

namespace ToolbarResources {

// The resource ids, which the bars' files keep as their image ids.
constexpr std::uint16_t kStandard = 201;
constexpr std::uint16_t kKeypad3270 = 205;
constexpr std::uint16_t kKeypad5250 = 206;
constexpr std::uint16_t kKeypadVt = 207;
constexpr std::uint16_t kSpecialCharacters = 208;
constexpr std::uint16_t kCustomButtons = 209;

std::vector<std::int32_t> Buttons(std::uint16_t resourceId);

} // namespace ToolbarResources
