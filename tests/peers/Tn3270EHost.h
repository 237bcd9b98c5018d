#pragma once
// A scripted TN3270E host on 127.0.0.1 (RFC 2355 over RFC 854 Telnet), one connection on a thread
// of its own. It asks for TN3270E, has the client request its device type and grants it with the
// configured device name, answers the client's FUNCTIONS REQUEST with a REQUEST of its own list
// (which the client must accept with FUNCTIONS IS), then sends the scripted records, each framed
// with IAC EOR and its 0xFF bytes doubled, and behind them IAC DO 99 as a marker: the client's
// refusal of option 99 shows that it has dealt with every record before. Everything the client
// sends is kept, split into Telnet units.

#include "tests/peers/TelnetRecordHost.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

class Tn3270EHost : public TelnetRecordHost
{
public:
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

    // A TN3270E header (RFC 2355): data type, request flag 0, response flag, sequence number.
    static QByteArray Header(std::uint8_t type, std::uint8_t response, std::uint16_t sequence);
    // A BIND for a 24 x 80 screen in both sizes (LU type 2, 3270 data stream).
    static QByteArray Bind24x80();
    // A screen with "NAME" protected at 0, an input field at 6-15 with the cursor at 6 and a
    // protected field at 16; the client's AID is answered with "OK" at row 1, keyboard restored.
    static Script NameScreenAnsweredWithOk();

    explicit Tn3270EHost(Script script);
    ~Tn3270EHost() override;

    // What the client answered, once the script has finished: to DO TN3270E (a command unit),
    // the DEVICE-TYPE and FUNCTIONS subnegotiations in the order they came; afterRecords() and
    // clientRecord() (the client's 3270-DATA record, header included) as the base keeps them.
    const Unit& tn3270EAnswer() const { return m_optionAnswer; }
    const std::vector<Unit>& negotiation() const { return m_negotiation; }

private:
    const char* Run() override;

    Script m_script;
    // Written by the host's thread until finished().
    Unit m_optionAnswer {Unit::Command};
    std::vector<Unit> m_negotiation;
};
