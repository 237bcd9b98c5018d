/*
 * Decodes values one after another from a byte buffer, moving a shared read position past each.
 * Bytes and Skip check the remaining length before they move, so a failed call throws Failure and
 * leaves the position where it was. Text reads its length prefix first, so a failure in its
 * characters leaves the position after the prefix.
 */
#include "termora/model/ArchiveReader.h"

#include "termora/model/ArchiveWriter.h"
#include "platform/Windows1252.h"

#include <bit>
#include <limits>

void ArchiveReader::Require(std::uint64_t count) const
{
    if (count > static_cast<std::uint64_t>(Remaining()))
        throw Failure{kEndOfFile};
}

// With 10 bytes left and records of 4, 10 / 4 gives 2: a count of 2 passes and 3 throws. A record
// size of 0 passes any count.
void ArchiveReader::RequireRecords(std::uint64_t count, std::uint64_t recordSize)
{
    // count x recordSize > Remaining, without the product overflowing.
    if (recordSize != 0 && count > static_cast<std::uint64_t>(Remaining()) / recordSize)
        throw Failure{kEndOfFile};
}

QByteArray ArchiveReader::Bytes(std::uint64_t count)
{
    Require(count);
    const QByteArray data = m_bytes.mid(m_position, static_cast<qsizetype>(count));
    m_position += static_cast<qint64>(count);
    return data;
}

void ArchiveReader::Skip(std::uint64_t count)
{
    Require(count);
    m_position += static_cast<qint64>(count);
}

double ArchiveReader::Real()
{
    // The 64 bits are taken as the double's own representation, not converted as an integer value.
    return std::bit_cast<double>(Number<std::uint64_t>());
}

// A length after its first byte: 16, 32 and 64-bit escapes follow the byte 0xFF.
std::uint64_t ArchiveReader::LengthAfterWord(std::uint16_t word)
{
    if (word != ArchiveWriter::kWordEscape)
        return word;
    const auto dword = Number<std::uint32_t>();
    if (dword != ArchiveWriter::kDwordEscape)
        return dword;
    return Number<std::uint64_t>();
}

QString ArchiveReader::Text()
{
    bool wide = false;
    std::uint64_t length = Number<std::uint8_t>();
    if (length == ArchiveWriter::kByteEscape) {
        const auto word = Number<std::uint16_t>();
        // The marker has to be tested before the word is used as a length. After it the length
        // starts again from a single byte, with the same escapes.
        if (word == ArchiveWriter::kUnicodeMarker) {
            wide = true;
            length = Number<std::uint8_t>();
            if (length == ArchiveWriter::kByteEscape)
                length = LengthAfterWord(Number<std::uint16_t>());
        } else {
            length = LengthAfterWord(word);
        }
    }
    const std::uint64_t charSize = wide ? 2 : 1;
    // Dividing the limit keeps length * charSize from wrapping round to a small size that Bytes
    // would accept.
    const std::uint64_t limit =
        static_cast<std::uint64_t>(std::numeric_limits<qsizetype>::max() / 4);
    if (length > limit / charSize)
        throw Failure{kGenericError};
    const QByteArray data = Bytes(length * charSize);
    if (!wide)
        return platform::decodeWindows1252(data);
    QString result(static_cast<qsizetype>(length), Qt::Uninitialized);
    for (qsizetype i = 0; i < result.size(); ++i)
        result[i] = QChar(qFromLittleEndian<std::uint16_t>(data.constData() + 2 * i));
    return result;
}

std::int64_t ArchiveReader::Time()
{
    const auto first = Number<std::uint32_t>();
    // Without the marker the word is a signed 32-bit time, so a set top bit gives a negative
    // result.
    if (first != ArchiveWriter::kTime64Marker)
        return static_cast<std::int32_t>(first);
    return Number<std::int64_t>();
}
