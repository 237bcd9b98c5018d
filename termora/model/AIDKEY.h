#pragma once
// One row of a 3270 or 5250 AID table: the attention identifier byte a key function sends to the
// host, and the names scripts and WinHLLAPI use for it.

#include <cstdint>

struct AIDKEY
{
    std::uint8_t aid;
    std::uint32_t functionId;
    const char* names; // comma-separated ("PF1,F1"), or nullptr
};
