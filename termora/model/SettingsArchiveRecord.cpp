#include "termora/model/SettingsArchiveRecord.h"

#include "platform/Windows1252.h"

#include <QBuffer>
#include <QByteArray>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <limits>

namespace {

constexpr std::uint64_t kCurrentVersionBits = 0x40100831AEBF731DULL;
static_assert(std::bit_cast<double>(kCurrentVersionBits) == 4.0080020241119);

// Framework string markers and length escapes.
constexpr std::uint8_t kByteEscape = 0xFF;
constexpr std::uint16_t kUnicodeMarker = 0xFFFE;
constexpr std::uint16_t kWordEscape = 0xFFFF;
constexpr std::uint32_t kDwordEscape = 0xFFFFFFFF;

// The marker of the 64-bit time form.
constexpr std::uint32_t kTime64Marker = 0x8000000A;

constexpr int kReservedWords = 6;

// Text bytes are read in pieces, so a length field that promises more than the file holds costs
// no more memory than the file itself.
constexpr qint64 kTextChunk = 64 * 1024;

// A failed read of the record: the cause travels up to read().
struct ReadFailure
{
    int cause;
};

class Reader
{
public:
    explicit Reader(QIODevice& device) : m_device(device) {}

    QByteArray bytes(qint64 count)
    {
        QByteArray data;
        while (count > 0) {
            const qint64 piece = std::min(count, kTextChunk);
            const QByteArray got = m_device.read(piece);
            if (got.size() != piece)
                throw ReadFailure{SettingsArchiveRecord::kEndOfFile};
            data.append(got);
            count -= piece;
        }
        return data;
    }

    template <typename T>
    T number()
    {
        const QByteArray data = bytes(sizeof(T));
        return qFromLittleEndian<T>(data.constData());
    }

    double real() { return std::bit_cast<double>(number<std::uint64_t>()); }

    // A length after its first byte: 16, 32 and 64-bit escapes follow the byte 0xFF.
    std::uint64_t lengthAfterWord(std::uint16_t word)
    {
        if (word != kWordEscape)
            return word;
        const std::uint32_t dword = number<std::uint32_t>();
        if (dword != kDwordEscape)
            return dword;
        return number<std::uint64_t>();
    }

    QString text()
    {
        bool wide = false;
        std::uint64_t length = number<std::uint8_t>();
        if (length == kByteEscape) {
            std::uint16_t word = number<std::uint16_t>();
            if (word == kUnicodeMarker) {
                wide = true;
                length = number<std::uint8_t>();
                if (length == kByteEscape)
                    length = lengthAfterWord(number<std::uint16_t>());
            } else {
                length = lengthAfterWord(word);
            }
        }
        const std::uint64_t charSize = wide ? 2 : 1;
        const std::uint64_t limit =
            static_cast<std::uint64_t>(std::numeric_limits<qsizetype>::max() / 4);
        if (length > limit / charSize)
            throw ReadFailure{SettingsArchiveRecord::kGenericError};
        const QByteArray data = bytes(static_cast<qint64>(length * charSize));
        if (!wide)
            return platform::decodeWindows1252(data);
        QString result(static_cast<qsizetype>(length), Qt::Uninitialized);
        for (qsizetype i = 0; i < result.size(); ++i)
            result[i] = QChar(qFromLittleEndian<std::uint16_t>(data.constData() + 2 * i));
        return result;
    }

    std::int64_t time()
    {
        const std::uint32_t first = number<std::uint32_t>();
        if (first != kTime64Marker)
            return static_cast<std::int32_t>(first);
        return number<std::int64_t>();
    }

private:
    QIODevice& m_device;
};

class Writer
{
public:
    template <typename T>
    void number(T value)
    {
        char data[sizeof(T)];
        qToLittleEndian<T>(value, data);
        m_bytes.append(data, sizeof(T));
    }

    void text(const QString& value)
    {
        number<std::uint8_t>(kByteEscape);
        number<std::uint16_t>(kUnicodeMarker);
        const auto length = static_cast<std::uint64_t>(value.size());
        if (length < kByteEscape) {
            number<std::uint8_t>(static_cast<std::uint8_t>(length));
        } else {
            number<std::uint8_t>(kByteEscape);
            if (length < kUnicodeMarker) {
                number<std::uint16_t>(static_cast<std::uint16_t>(length));
            } else {
                number<std::uint16_t>(kWordEscape);
                if (length < kDwordEscape) {
                    number<std::uint32_t>(static_cast<std::uint32_t>(length));
                } else {
                    number<std::uint32_t>(kDwordEscape);
                    number<std::uint64_t>(length);
                }
            }
        }
        for (const QChar c : value)
            number<std::uint16_t>(c.unicode());
    }

    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace

const double SettingsArchiveRecord::kCurrentVersion = std::bit_cast<double>(kCurrentVersionBits);

int SettingsArchiveRecord::read(QIODevice& device)
{
    Reader in(device);
    try {
        version = in.real();
        wordA = in.number<std::uint32_t>();
        textA = in.text();
        for (std::uint32_t& word : words)
            word = in.number<std::uint32_t>();
        timeStamp = in.time();
        wordB = in.number<std::uint32_t>();
        wordC = in.number<std::uint32_t>();
        textB = in.text();
        for (std::uint32_t& word : wordsDToH)
            word = in.number<std::uint32_t>();
    } catch (const ReadFailure& failure) {
        return failure.cause;
    }
    return kNoError;
}

int SettingsArchiveRecord::read(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return read(buffer);
}

QByteArray SettingsArchiveRecord::toBytes()
{
    version = kCurrentVersion;
    Writer out;
    out.number<std::uint64_t>(std::bit_cast<std::uint64_t>(version));
    out.number<std::uint32_t>(wordA);
    out.text(textA);
    for (const std::uint32_t word : words)
        out.number<std::uint32_t>(word);
    out.number<std::uint32_t>(kTime64Marker);
    out.number<std::int64_t>(timeStamp);
    out.number<std::uint32_t>(wordB);
    out.number<std::uint32_t>(wordC);
    out.text(textB);
    for (const std::uint32_t word : wordsDToH)
        out.number<std::uint32_t>(word);
    for (int i = 0; i < kReservedWords; ++i)
        out.number<std::uint32_t>(0);
    return out.bytes();
}

bool SettingsArchiveRecord::write(QIODevice& device)
{
    const QByteArray bytes = toBytes();
    return device.write(bytes) == bytes.size();
}
