#include "common/NumberText.h"

#include <cstdint>

int HexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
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
        if (digit < 0)
            return -1;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return static_cast<int>(value);
}

std::optional<QByteArray> HexToBytes(QStringView chars)
{
    if (chars.isEmpty() || chars.size() % 2 != 0)
        return std::nullopt;
    QByteArray bytes(chars.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int high = HexDigitValue(chars[2 * i].unicode());
        const int low = HexDigitValue(chars[2 * i + 1].unicode());
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[i] = static_cast<char>(high * 16 + low);
    }
    return bytes;
}

QString BytesToHex(QByteArrayView bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    QString hex;
    hex.reserve(bytes.size() * 2);
    for (const char b : bytes) {
        const auto byte = static_cast<unsigned char>(b);
        hex += QLatin1Char(kDigits[byte >> 4]);
        hex += QLatin1Char(kDigits[byte & 0x0F]);
    }
    return hex;
}
