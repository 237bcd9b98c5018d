#pragma once
// One keystroke parked in a type-ahead ring: a typed character or a key function.

#include <cstdint>

struct TypeAheadEntry
{
    // Kinds; any other kind is skipped when the ring is replayed.
    static constexpr std::uint8_t kCharacter = 1;
    static constexpr std::uint8_t kKeyFunction = 2;

    std::uint8_t kind = 0;
    // The character code (one UTF-16 code unit) or the key-function id.
    std::int32_t value = 0;
};
