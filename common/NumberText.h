#pragma once
// Decimal and hexadecimal numbers in text, and bytes as hexadecimal text (binary profile values,
// printer escape strings, key fingerprints).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

// True for an optional '+' or '-' (not alone) followed by the digits 0-9 only; with allowPoint one
// '.' may stand among them. An empty text, a blank or any other character gives false.
bool IsDecimalNumber(QStringView text, bool allowPoint);
bool IsDecimalNumberA(QByteArrayView text, bool allowPoint);

// The value of hexadecimal digits (either case), accumulated in a signed 32-bit integer that wraps
// ("FFFFFFFF" is -1); -1 when any character is not a hexadecimal digit; 0 for no characters.
// ParseHexCount takes a run of characters, ParseHex a whole text; both are the same on a view.
int ParseHex(QStringView text);
int ParseHexCount(QStringView chars);

// Pairs of hexadecimal digits (either case) as bytes; nothing unless the count is even and above 0
// and every character is a hexadecimal digit.
std::optional<QByteArray> HexToBytes(QStringView chars);

// The value of one hexadecimal digit of either case, or -1.
int HexDigitValue(char16_t c);

// Two upper-case hexadecimal digits per byte, no separators.
QString BytesToHex(QByteArrayView bytes);
