#pragma once
// A key found by its name in the PC key name table: the row's scan code and extended flag, the
// row's virtual-key code or, for a key whose virtual key the layout decides, the one the layout
// gives that position, and the name that matched (a layout's name cut to 15 characters).

#include <QString>
#include <cstdint>

struct PcKey
{
    std::uint8_t scanCode = 0;
    std::uint8_t extended = 0;
    std::uint16_t virtualKey = 0;
    QString name;
};
