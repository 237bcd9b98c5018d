/*
 * Turns a secret into base-62 text and back, four bytes to seven digits at a time. Both directions
 * must share the digit order, the byte order and the zero-byte end mark, or stored values no
 * longer read back.
 */
#include "common/StoredStringScrambler.h"

#include "common/CodePageConverter.h"

#include <QByteArray>
#include <cstdint>

namespace {

constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::uint64_t kBase = 62;
constexpr int kGroupChars = 7;    // 62^7 > 2^32
constexpr int kGroupBytes = 4;
constexpr char kFiller = char(0xA5);

int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'Z')
        return 10 + (u - u'A');
    if (u >= u'a' && u <= u'z')
        return 36 + (u - u'a');
    return -1;
}

} // namespace

QString ScrambleStoredString(const QString& text)
{
    QByteArray bytes = CodePageConverter::toBytes(text, 0);
    if (bytes.isEmpty())
        return QString();
    // The zero marks where the text ends, so the filler is never read back. Four bytes such as
    // "abcd" need no mark and give exactly 7 characters.
    if (bytes.size() % kGroupBytes != 0) {
        bytes.append('\0');
        while (bytes.size() % kGroupBytes != 0)
            bytes.append(kFiller);
    }

    QString scrambled;
    scrambled.reserve(bytes.size() / kGroupBytes * kGroupChars);
    for (qsizetype at = 0; at < bytes.size(); at += kGroupBytes) {
        std::uint64_t number = 0;
        // Starting at the group's last byte leaves its first byte lowest, which is the order the
        // reverse takes them out in.
        for (int i = kGroupBytes - 1; i >= 0; --i)
            number = (number << 8) | std::uint8_t(bytes[at + i]);
        char group[kGroupChars];
        for (int i = kGroupChars - 1; i >= 0; --i) {
            group[i] = kDigits[number % kBase];
            number /= kBase;
        }
        scrambled += QLatin1String(group, kGroupChars);
    }
    return scrambled;
}

QString UnscrambleStoredString(const QString& scrambled)
{
    QByteArray bytes;
    // One to six characters left over at the end are ignored, not treated as an error.
    for (qsizetype at = 0; at + kGroupChars <= scrambled.size(); at += kGroupChars) {
        std::uint64_t number = 0;
        for (int i = 0; i < kGroupChars; ++i) {
            const int digit = digitValue(scrambled[at + i]);
            if (digit < 0)
                return QString();
            number = number * kBase + std::uint64_t(digit);
        }
        // Seven digits reach 62^7 - 1, far above 32 bits, so "zzzzzzz" is refused here; the 64-bit
        // number itself cannot overflow.
        if (number > 0xFFFFFFFFu)
            return QString();
        for (int i = 0; i < kGroupBytes; ++i) {
            const char byte = char(number >> (8 * i));
            // Decoding stops here, so later groups are not even checked for bad digits.
            if (byte == '\0')
                return CodePageConverter::fromBytes(bytes, 0);
            bytes.append(byte);
        }
    }
    return CodePageConverter::fromBytes(bytes, 0);
}
