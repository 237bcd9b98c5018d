/*
 * Encodes reals, strings and times into one growing byte array, passing their parts through Number
 * for the little-endian form; each method returns the writer, so calls can be chained.
 */
#include "termora/model/ArchiveWriter.h"

#include <bit>

ArchiveWriter& ArchiveWriter::Real(double value)
{
    return Number<std::uint64_t>(std::bit_cast<std::uint64_t>(value));
}

ArchiveWriter& ArchiveWriter::Text(const QString& value)
{
    Number<std::uint8_t>(kByteEscape);
    Number<std::uint16_t>(kUnicodeMarker);
    const auto length = static_cast<std::uint64_t>(value.size());
    // A length too big for its field is announced by that field's escape: 300 characters give FF,
    // FE FF, FF, 2C 01, then the characters.
    if (length < kByteEscape) {
        Number<std::uint8_t>(static_cast<std::uint8_t>(length));
    } else {
        Number<std::uint8_t>(kByteEscape);
        // 65534 itself takes the 32-bit form, because as a 16-bit word it would equal the Unicode
        // marker.
        if (length < kUnicodeMarker) {
            Number<std::uint16_t>(static_cast<std::uint16_t>(length));
        } else {
            Number<std::uint16_t>(kWordEscape);
            if (length < kDwordEscape) {
                Number<std::uint32_t>(static_cast<std::uint32_t>(length));
            } else {
                Number<std::uint32_t>(kDwordEscape);
                Number<std::uint64_t>(length);
            }
        }
    }
    for (const QChar c : value)
        Number<std::uint16_t>(c.unicode());
    return *this;
}

ArchiveWriter& ArchiveWriter::Time(std::int64_t seconds)
{
    Number<std::uint32_t>(kTime64Marker);
    return Number<std::int64_t>(seconds);
}

ArchiveWriter& ArchiveWriter::Raw(const QByteArray& bytes)
{
    m_bytes.append(bytes);
    return *this;
}
