/*
 * Converts text for transport and inspects it: code page bytes, base64, percent escapes and the
 * character range. Base64EncodeString chains two of these, taking the ANSI bytes first and
 * encoding them afterwards. Each function works on its arguments alone and keeps no state between
 * calls.
 */
#include "common/TextEncoding.h"

#include "common/NumberText.h"

#include "common/CodePageConverter.h"

namespace {

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr qsizetype kBase64LineLength = 76;

} // namespace

QByteArray WideToMultiByte(const QString& text, unsigned codePage)
{
    return CodePageConverter::toBytes(text, codePage);
}

QString Base64Encode(QByteArrayView bytes, bool lineBreaks)
{
    QString encoded;
    encoded.reserve((bytes.size() + 2) / 3 * 4);
    for (qsizetype i = 0; i < bytes.size(); i += 3) {
        const qsizetype left = bytes.size() - i;
        // Up to three bytes fill 24 bits from the top, and missing ones stay zero. The single byte
        // 4D gives 0x4D0000, whose first two sextets are 19 and 16: "TQ==".
        std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
        if (left > 1)
            group |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        if (left > 2)
            group |= static_cast<std::uint8_t>(bytes[i + 2]);
        encoded += QLatin1Char(kBase64Alphabet[(group >> 18) & 0x3F]);
        encoded += QLatin1Char(kBase64Alphabet[(group >> 12) & 0x3F]);
        encoded += left > 1 ? QLatin1Char(kBase64Alphabet[(group >> 6) & 0x3F]) : QLatin1Char('=');
        encoded += left > 2 ? QLatin1Char(kBase64Alphabet[group & 0x3F]) : QLatin1Char('=');
    }
    if (!lineBreaks)
        return encoded;

    QString lines;
    lines.reserve(encoded.size() + encoded.size() / kBase64LineLength * 2);
    // 57 bytes make exactly 76 characters and so end in CR LF; 58 bytes make 80, giving a full
    // line and an unterminated one of 4.
    for (qsizetype start = 0; start < encoded.size(); start += kBase64LineLength) {
        const QStringView line = QStringView(encoded).mid(start, kBase64LineLength);
        lines += line;
        if (line.size() == kBase64LineLength)
            lines += u"\r\n";
    }
    return lines;
}

QString Base64EncodeString(const QString& text, bool lineBreaks)
{
    return Base64Encode(WideToMultiByte(text, 0), lineBreaks);
}

QString PercentDecode(const QString& text)
{
    QString decoded;
    decoded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a closing "%4" is copied unchanged.
        if (text[i] == u'%' && i + 2 < text.size()) {
            const int high = HexDigitValue(text[i + 1].unicode());
            const int low = HexDigitValue(text[i + 2].unicode());
            if (high >= 0 && low >= 0) {
                // Each escape makes one character, with no UTF-8 decoding: "%C3%A9" becomes U+00C3
                // and U+00A9. The result is not scanned again, so "%2541" gives "%41".
                decoded += QChar(static_cast<char16_t>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        decoded += text[i];
    }
    return decoded;
}

int GetCharsetClass(QStringView text)
{
    int charsetClass = 1;
    for (const QChar c : text) {
        // Nothing ranks above 4, so the scan can stop; after a 2 it must go on, since a higher
        // character may still follow.
        if (c.unicode() >= 256)
            return 4;
        if (c.unicode() >= 128)
            charsetClass = 2;
    }
    return charsetClass;
}
