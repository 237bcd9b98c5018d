#pragma once
// FontCodePages: the code pages of the screen fonts: the Windows code page of a font character
// set (the profile's LOGFONT byte) and whether a code page's characters take up to two bytes.

#include <cstdint>

class FontCodePages
{
public:
    // The OEM code page for the OEM set, 0 for the symbol set, -1 when unknown.
    static int ForCharSet(std::uint8_t charSet);
    static bool IsDoubleByte(int codePage);
};
