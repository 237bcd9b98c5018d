#pragma once
// Reads the values of the framework's binary archive from bytes held in memory: little-endian
// numbers, framework strings and framework times (the forms are described in
// SettingsArchiveRecord.h). Archives are outside input: nothing is read past the end, a length or
// count is checked against what remains before anything is allocated for it, and a failure is
// thrown as ArchiveReader::Failure with the framework's archive exception cause, which
// ArchiveExceptionText words.

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstdint>

class ArchiveReader
{
public:
    // The framework's archive exception causes.
    enum Cause : int {
        kNoError = 0,
        kGenericError = 1,   // a text longer than any text this program can hold
        kEndOfFile = 3,      // the data ends early, or a count promises more than remains
        kInvalidFormat = 5,  // values that contradict each other
        kBadClass = 6,       // an object of a kind the reader does not know
    };

    struct Failure
    {
        int cause;
    };

    // The bytes must outlive the reader.
    explicit ArchiveReader(const QByteArray& bytes) : m_bytes(bytes) {}

    qint64 Position() const { return m_position; }
    qint64 Remaining() const { return m_bytes.size() - m_position; }

    QByteArray Bytes(std::uint64_t count);
    void Skip(std::uint64_t count);

    template <typename T> T Number()
    {
        Require(sizeof(T));
        const T value = qFromLittleEndian<T>(m_bytes.constData() + m_position);
        m_position += static_cast<qint64>(sizeof(T));
        return value;
    }
    double Real();
    QString Text();
    // Seconds since 1970 (UTC).
    std::int64_t Time();

    // Checks that count records of at least recordSize bytes each can still follow; the
    // end-of-file cause otherwise.
    void RequireRecords(std::uint64_t count, std::uint64_t recordSize);

private:
    void Require(std::uint64_t count) const;
    std::uint64_t LengthAfterWord(std::uint16_t word);

    const QByteArray& m_bytes;
    qint64 m_position = 0;
};
