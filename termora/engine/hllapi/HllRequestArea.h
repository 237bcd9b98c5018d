#pragma once
// HllRequestArea: the WinHLLAPI request as a session's HllapiFunction slot sees it, read out of
// the shared request area (offset 0 length, 2 position, 4 parameter flags, 40 the data string).

#include <QByteArray>
#include <cstdint>

struct HllRequestArea
{
    // In: the data string's length. Out: the result length or value the function gives back.
    std::uint16_t length = 0;
    // The presentation-space position, 1-based (0 is never a valid position).
    std::uint16_t position = 0;
    // The caller's session-parameter flags; 0x400000 (EAB): an extended attribute byte comes
    // before each character of the data string.
    std::uint32_t parameters = 0;
    // The data string, in the session's ANSI code page.
    QByteArray data;
};
