#pragma once
// Writes the values of the framework's binary archive (the forms are described in
// SettingsArchiveRecord.h): little-endian numbers, framework strings of 16-bit characters and
// framework times of the 64-bit form.

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstdint>

class ArchiveWriter
{
public:
    // Framework string markers and length escapes.
    static constexpr std::uint8_t kByteEscape = 0xFF;
    static constexpr std::uint16_t kUnicodeMarker = 0xFFFE;
    static constexpr std::uint16_t kWordEscape = 0xFFFF;
    static constexpr std::uint32_t kDwordEscape = 0xFFFFFFFF;
    // The marker of the 64-bit time form.
    static constexpr std::uint32_t kTime64Marker = 0x8000000A;

    template <typename T> ArchiveWriter& Number(T value)
    {
        char data[sizeof(T)];
        qToLittleEndian<T>(value, data);
        m_bytes.append(data, sizeof(T));
        return *this;
    }
    ArchiveWriter& Real(double value);
    ArchiveWriter& Text(const QString& value);
    ArchiveWriter& Time(std::int64_t seconds);
    ArchiveWriter& Raw(const QByteArray& bytes);

    const QByteArray& Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};
