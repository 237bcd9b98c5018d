#pragma once
// One button of a customisable toolbar, as its layout blocks store it: 20 bytes, little-endian,
// image index, command id, state bits, style bits, two reserved bytes, application data and
// string index. Command id 0 with the separator style is a separator.

#include <cstdint>

struct ToolbarButton
{
    static constexpr std::uint8_t kStateEnabled = 0x04;
    static constexpr std::uint8_t kStateWrap = 0x20; // the button ends a row
    static constexpr std::uint8_t kStyleButton = 0x00;
    static constexpr std::uint8_t kStyleSeparator = 0x01;
    static constexpr int kRecordSize = 20;

    std::int32_t image = 0;
    std::int32_t command = 0;
    std::uint8_t state = kStateEnabled;
    std::uint8_t style = kStyleButton;
    std::uint32_t data = 0;
    std::int32_t stringIndex = -1;

    bool IsSeparator() const { return (style & kStyleSeparator) != 0; }
    bool EndsRow() const { return (state & kStateWrap) != 0; }

    // A button for the command; 0 gives a separator.
    static ToolbarButton ForCommand(std::int32_t command, std::int32_t image = 0)
    {
        ToolbarButton button;
        button.command = command;
        button.image = command == 0 ? 0 : image;
        button.style = command == 0 ? kStyleSeparator : kStyleButton;
        return button;
    }

    friend bool operator==(const ToolbarButton&, const ToolbarButton&) = default;
};
