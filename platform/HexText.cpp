/*
 * Converts between bytes and hexadecimal text, the high digit of each pair first.
 */
#include "platform/HexText.h"

namespace platform {

int hexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

std::optional<QByteArray> hexToBytes(QStringView text)
{
    // Empty text is refused too, so the empty text bytesToHex gives for no bytes does not convert
    // back.
    if (text.isEmpty() || text.size() % 2 != 0)
        return std::nullopt;
    QByteArray bytes(text.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int high = hexDigitValue(text[2 * i].unicode());
        const int low = hexDigitValue(text[2 * i + 1].unicode());
        if (high < 0 || low < 0)
            return std::nullopt;
        // "7f" gives 7 * 16 + 15 = 127.
        bytes[i] = static_cast<char>(high * 16 + low);
    }
    return bytes;
}

QString bytesToHex(QByteArrayView bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    QString hex;
    hex.reserve(bytes.size() * 2);
    for (const char b : bytes) {
        // A plain char may be negative, and so would be the index. As unsigned, 0xA5 gives 10 and
        // 5, written "A5".
        const auto byte = static_cast<unsigned char>(b);
        hex += QLatin1Char(kDigits[byte >> 4]);
        hex += QLatin1Char(kDigits[byte & 0x0F]);
    }
    return hex;
}

} // namespace platform
