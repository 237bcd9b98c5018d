#pragma once
// The pseudo-terminal an SSH shell channel asks the server for: terminal type, size and the
// terminal modes (opcode and value pairs numbered as in RFC 4254, section 8).

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

namespace platform {

struct SshTerminalInfo
{
    // Opcodes the programs set.
    static constexpr std::uint8_t kVerase = 3;
    static constexpr std::uint8_t kInlcr = 34;
    static constexpr std::uint8_t kOnocr = 74;

    QString type = QStringLiteral("vt100");
    int columns = 80;
    int rows = 24;
    std::vector<std::pair<std::uint8_t, std::uint32_t>> modes;

    // Sets a mode, replacing an earlier value of the same opcode.
    void setMode(std::uint8_t opcode, std::uint32_t value)
    {
        for (auto& mode : modes)
            if (mode.first == opcode) {
                mode.second = value;
                return;
            }
        modes.emplace_back(opcode, value);
    }

    // The modes as the pty request carries them: opcode byte, value as 32-bit big-endian, and
    // the closing TTY_OP_END (0).
    QByteArray encodedModes() const
    {
        QByteArray bytes;
        for (const auto& [opcode, value] : modes) {
            if (opcode == 0 || opcode >= 160) // 0 ends the list; 160-255 take other arguments
                continue;
            bytes.append(char(opcode));
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes.append(char((value >> shift) & 0xFF));
        }
        bytes.append('\0');
        return bytes;
    }
};

} // namespace platform
