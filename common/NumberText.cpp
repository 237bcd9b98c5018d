/*
 * Checks and converts numbers in text. One template serves both the UTF-16 and the byte check, so
 * the two follow the same rules, while single hexadecimal digits and byte conversions are left to
 * the platform functions.
 */
#include "common/NumberText.h"

#include "platform/HexText.h"

#include <cstdint>

int HexDigitValue(char16_t c)
{
    return platform::hexDigitValue(c);
}

namespace {

template <typename Text> bool isDecimalNumber(const Text& text, bool allowPoint)
{
    if (text.isEmpty())
        return false;
    qsizetype i = 0;
    if (text[0] == '+' || text[0] == '-') {
        if (text.size() == 1)
            return false;
        i = 1;
    }
    // With allowPoint, "5." and ".5" pass, while "1.2.3" fails at its second point.
    bool pointSeen = false;
    for (; i < text.size(); ++i) {
        const auto c = text[i];
        if (c >= '0' && c <= '9')
            continue;
        if (c == '.' && allowPoint && !pointSeen) {
            pointSeen = true;
            continue;
        }
        return false;
    }
    return true;
}

} // namespace

bool IsDecimalNumber(QStringView text, bool allowPoint)
{
    return isDecimalNumber(text, allowPoint);
}

bool IsDecimalNumberA(QByteArrayView text, bool allowPoint)
{
    return isDecimalNumber(text, allowPoint);
}

int ParseHex(QStringView text)
{
    return ParseHexCount(text);
}

int ParseHexCount(QStringView chars)
{
    // Unsigned arithmetic wraps exactly as the 32-bit accumulator of the stored values did.
    std::uint32_t value = 0;
    for (const QChar c : chars) {
        const int digit = HexDigitValue(c.unicode());
        // "FFFFFFFF" gives -1 as well, so the result alone does not tell it from a bad character.
        if (digit < 0)
            return -1;
        // "1F" gives 1, then 1 * 16 + 15 = 31. Beyond eight digits only the last eight count, as
        // the higher ones are shifted out.
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return static_cast<int>(value);
}

std::optional<QByteArray> HexToBytes(QStringView chars)
{
    return platform::hexToBytes(chars);
}

QString BytesToHex(QByteArrayView bytes)
{
    return platform::bytesToHex(bytes);
}
