#pragma once
// Hexadecimal digits and bytes written as hexadecimal text, as the settings and the helper
// routines above them use them.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

namespace platform {

// The value of one hexadecimal digit of either case, or -1.
int hexDigitValue(char16_t c);

// Pairs of hexadecimal digits (either case) as bytes; nothing unless the count is even and above 0
// and every character is a hexadecimal digit.
std::optional<QByteArray> hexToBytes(QStringView text);

// Two upper-case hexadecimal digits per byte, no separators.
QString bytesToHex(QByteArrayView bytes);

} // namespace platform
