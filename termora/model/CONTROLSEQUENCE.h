#pragma once
// The bytes a VT function key sends, as held in the built-in tables: a length (0 to 6) and the
// bytes. Sequences a keyboard map sets itself may hold up to 255 bytes and are kept as byte arrays.

#include <QByteArrayView>
#include <algorithm>
#include <cstdint>

struct CONTROLSEQUENCE
{
    static constexpr std::uint8_t kCapacity = 6;

    std::uint8_t length;
    std::uint8_t bytes[kCapacity];

    QByteArrayView view() const
    {
        return QByteArrayView(bytes, std::min(length, kCapacity));
    }
};
