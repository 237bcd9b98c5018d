#pragma once
// Tn5250Fixture: a 5250 display family on a recorded session, fed with GDS records written out
// byte by byte from RFC 1205 (length, record type 0x12A0, reserved, header length 4, flags,
// reserved, operation code, data).

#include "termora/engine/tn5250/Tn5250Family.h"
#include "testsupport/SessionServicesRecorder.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>

namespace tn5250test {

inline QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// A whole record around the data bytes.
inline QByteArray Record(int opcode, const QByteArray& data, const char* reserved = "0000")
{
    const int length = 10 + int(data.size());
    QByteArray record;
    record.append(char(length >> 8));
    record.append(char(length));
    record.append(Hex("12a0"));
    record.append(Hex(reserved));
    record.append(Hex("040000"));
    record.append(char(opcode));
    record.append(data);
    return record;
}

inline QByteArray Record(int opcode, const char* hex) { return Record(opcode, Hex(hex)); }

class Tn5250Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        family.Install(false);
        session.TakeLog();
    }

    int Host(const QByteArray& record)
    {
        return family.ProcessRecord(int(record.size()),
                                    reinterpret_cast<const std::uint8_t*>(record.constData()));
    }
    int Host(int opcode, const char* hex) { return Host(Record(opcode, hex)); }

    // The "send" lines of the log since the last call, as hex.
    QStringList Sent()
    {
        QStringList sent;
        for (const QString& line : session.TakeLog())
            if (line.startsWith(QStringLiteral("send ")))
                sent.append(line.mid(5));
        return sent;
    }
    // A negative response as it goes on the wire, for the operation code it answers.
    static QString NegativeResponse(int opcode, std::uint32_t code)
    {
        return QStringLiteral("00 0e 12 a0 00 00 04 80 00 %1 %2 %3 %4 %5 ff ef")
            .arg(opcode, 2, 16, QChar(u'0'))
            .arg(code >> 24, 2, 16, QChar(u'0'))
            .arg((code >> 16) & 0xFF, 2, 16, QChar(u'0'))
            .arg((code >> 8) & 0xFF, 2, 16, QChar(u'0'))
            .arg(code & 0xFF, 2, 16, QChar(u'0'));
    }

    std::uint8_t Cell(int address) const { return session.cells[std::size_t(address)].character; }
    // Row and column from 1, as on the wire.
    std::uint8_t Cell(int row, int column) const { return Cell((row - 1) * 80 + column - 1); }
    const FieldEntry5250& Field(int index) const
    {
        return family.State().table.fields.at(std::size_t(index));
    }

    testsupport::SessionServicesRecorder session;
    Tn5250Family family {session};
};

} // namespace tn5250test
