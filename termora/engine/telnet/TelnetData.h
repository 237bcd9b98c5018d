#pragma once
// Bytes as Telnet data: each 0xFF (IAC) goes doubled, so the peer reads it as a data byte and
// never as the start of a command. The caller reserves the room.

#include "termora/engine/telnet/TelnetCodes.h"

#include <QByteArray>
#include <cstdint>

namespace telnet {

inline void AppendData(QByteArray& out, const std::uint8_t* bytes, int count)
{
    if (!bytes || count <= 0)
        return;
    for (int i = 0; i < count; ++i) {
        out.append(char(bytes[i]));
        if (bytes[i] == IAC)
            out.append(char(IAC));
    }
}

} // namespace telnet
