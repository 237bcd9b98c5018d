#pragma once
// The Telnet part that the scripted record-mode hosts share (Tn3270EHost, Tn5250Host): splitting
// what the client sends into Telnet units, framing records for the client, and sending the
// scripted records with the marker behind them.

#include "tests/peers/ScriptedLoopbackHost.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <vector>

class TelnetRecordHost : public ScriptedLoopbackHost
{
public:
    // One thing the client sent: a command (IAC verb option), a subnegotiation (the bytes between
    // IAC SB and IAC SE, option first, 0xFF undoubled) or a record (the bytes before IAC EOR,
    // 0xFF undoubled).
    struct Unit
    {
        enum Kind { Command, Subnegotiation, Record } kind;
        std::uint8_t verb = 0;
        std::uint8_t option = 0;
        QByteArray bytes;
    };

    // Every unit that came after the records were sent (up to the marker's answer, the last),
    // once the script has finished.
    const std::vector<Unit>& afterRecords() const { return m_afterRecords; }
    // The client's record the answers replied to, once finished.
    const QByteArray& clientRecord() const { return m_clientRecord; }

    // The option the marker asks for.
    static constexpr std::uint8_t kMarkerOption = 99;

protected:
    // Telnet (RFC 854, EOR from RFC 885).
    static constexpr std::uint8_t kIac = 255;
    static constexpr std::uint8_t kDont = 254;
    static constexpr std::uint8_t kDo = 253;
    static constexpr std::uint8_t kWont = 252;
    static constexpr std::uint8_t kWill = 251;
    static constexpr std::uint8_t kSb = 250;
    static constexpr std::uint8_t kSe = 240;
    static constexpr std::uint8_t kEor = 239;

    TelnetRecordHost() = default;

    // The bytes with every 0xFF doubled.
    static QByteArray Escaped(const QByteArray& bytes);
    static QByteArray Command(std::uint8_t verb, std::uint8_t option);
    // IAC SB option, the body escaped, IAC SE.
    static QByteArray Subnegotiation(std::uint8_t option, const QByteArray& body);
    // A record as it goes on the wire: escaped and ended by IAC EOR.
    static QByteArray Framed(const QByteArray& record);

    bool Send(const QByteArray& bytes);
    // The next whole unit the client sent; false when the connection ends or time runs out.
    bool NextUnit(Unit& unit);

    // Sends the records and the marker in one write. With answers, the records go first; then
    // every unit up to the client's first record that isAnswered accepts is kept (a failure of
    // noClientRecord when none comes), that record becomes clientRecord(), and the answers go out
    // with the marker. Every unit up to the client's answer to the marker is kept in
    // afterRecords(). "" when the script ran to its end, else where it stopped.
    const char* SendRecordsAndMarker(const std::vector<QByteArray>& records,
                                     const std::vector<QByteArray>& answers,
                                     const std::function<bool(const QByteArray&)>& isAnswered,
                                     const char* noClientRecord);

    // TN3270E (RFC 2355) from the host's DO TN3270E to the client's FUNCTIONS answer: the device
    // type granted with the device name, the host's FUNCTIONS REQUEST with its list. The client's
    // answer to DO and its subnegotiations are kept. Null when agreed, else where it stopped.
    const char* NegotiateTn3270E(const QByteArray& deviceName, const QByteArray& functions,
                                 Unit& optionAnswer, std::vector<Unit>& negotiation);
    // The next TN3270E subnegotiation, other units skipped.
    bool NextTn3270E(Unit& unit);

private:
    // Written by the host's thread until finished().
    QByteArray m_pending;
    std::vector<Unit> m_afterRecords;
    QByteArray m_clientRecord;
};
