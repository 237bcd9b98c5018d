#pragma once
// A scripted TN3270E host on 127.0.0.1 (RFC 2355 over RFC 854 Telnet), one connection on a thread
// of its own. It asks for TN3270E, has the client request its device type and grants it with the
// configured device name, answers the client's FUNCTIONS REQUEST with a REQUEST of its own list
// (which the client must accept with FUNCTIONS IS), then sends the scripted records, each framed
// with IAC EOR and its 0xFF bytes doubled, and behind them IAC DO 99 as a marker: the client's
// refusal of option 99 shows that it has dealt with every record before. Everything the client
// sends is kept, split into Telnet units.

#include "tests/peers/ScriptedLoopbackHost.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

class Tn3270EHost : public ScriptedLoopbackHost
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

    struct Script
    {
        QByteArray deviceName;
        // The functions the host asks for in its own FUNCTIONS REQUEST.
        QByteArray functions;
        // Whole TN3270E records (header and data), unframed.
        std::vector<QByteArray> records;
        // When given: after the records the host waits for the client's first 3270-DATA record
        // (an AID), keeps it, and sends these records before the marker.
        std::vector<QByteArray> answers;
    };

    explicit Tn3270EHost(Script script);
    ~Tn3270EHost() override;

    // What the client answered, once the script has finished: to DO TN3270E (a command unit),
    // the DEVICE-TYPE and FUNCTIONS subnegotiations in the order they came, and every unit that
    // came after the records were sent (up to the marker's answer, which is the last).
    const Unit& tn3270EAnswer() const { return m_optionAnswer; }
    const std::vector<Unit>& negotiation() const { return m_negotiation; }
    const std::vector<Unit>& afterRecords() const { return m_afterRecords; }
    // The client's 3270-DATA record the answers replied to (header included), once finished.
    const QByteArray& clientRecord() const { return m_clientRecord; }

    // The option the marker asks for.
    static constexpr std::uint8_t kMarkerOption = 99;

private:
    const char* Run() override;
    bool Send(const QByteArray& bytes);
    // The next whole unit the client sent; false when the connection ends or time runs out.
    bool NextUnit(Unit& unit);
    // The next TN3270E subnegotiation, other units skipped.
    bool NextTn3270E(Unit& unit);

    Script m_script;
    // Written by the host's thread until finished().
    QByteArray m_pending;
    Unit m_optionAnswer {Unit::Command};
    std::vector<Unit> m_negotiation;
    std::vector<Unit> m_afterRecords;
    QByteArray m_clientRecord;
};
