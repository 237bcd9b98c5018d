#pragma once
// A scripted 5250 host on 127.0.0.1 (RFC 1205, with the TN5250E environment variables of
// RFC 4777), one connection on a thread of its own. It asks for NEW-ENVIRON and TERMINAL-TYPE,
// sends its NEW-ENVIRON SEND list and keeps the client's IS, asks for the terminal type and
// accepts only a 5250 display or printer type (IBM-3179-2, IBM-3477-FC, IBM-3812-1), then agrees
// END-OF-RECORD and BINARY in both directions. Then it sends the scripted GDS records, each with
// its 0xFF bytes doubled and framed with IAC EOR, and behind them IAC DO 99 as a marker: the
// client's refusal of option 99 shows that it has dealt with every record before. Everything the
// client sends is kept, split into Telnet units.

#include "tests/peers/TelnetRecordHost.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

class Tn5250Host : public TelnetRecordHost
{
public:
    struct Script
    {
        // The list of the NEW-ENVIRON SEND (the bytes after SEND, unescaped).
        QByteArray environRequest;
        // Whole GDS records (header and data), unframed.
        std::vector<QByteArray> records;
        // When given: after the records the host waits for the client's first record, keeps it,
        // and sends these records before the marker.
        std::vector<QByteArray> answers;
    };

    // The GDS header of a record (RFC 1205), as read from a record the client sent.
    struct Header
    {
        std::uint16_t length = 0;
        std::uint16_t recordType = 0;
        std::uint16_t reserved = 0;
        std::uint8_t headerLength = 0;
        std::uint8_t flags = 0;
        std::uint8_t reserved2 = 0;
        std::uint8_t opcode = 0;
    };

    explicit Tn5250Host(Script script);
    ~Tn5250Host() override;

    // A display record (record type 0x12A0, variable header length 4) with its logical length.
    static QByteArray GdsRecord(std::uint8_t opcode, const QByteArray& data,
                                std::uint8_t flags = 0);
    // The header of a record; false when it is shorter than a header.
    static bool ReadHeader(const QByteArray& record, Header& header);

    // What the client answered, once the script has finished: the answers to the host's DO
    // NEW-ENVIRON and DO TERMINAL-TYPE and to its EOR and BINARY requests (command units), the
    // NEW-ENVIRON IS and TERMINAL-TYPE IS (subnegotiations, their bytes after the option);
    // afterRecords() and clientRecord() as the base keeps them.
    const std::vector<Unit>& optionAnswers() const { return m_optionAnswers; }
    const QByteArray& environAnswer() const { return m_environAnswer; }
    const QByteArray& terminalType() const { return m_terminalType; }

private:
    const char* Run() override;
    // Reads until the client has answered a request for the option: WILL or WONT for the host's
    // DO (toDo), DO or DONT for its WILL. Every command unit read is kept with the option
    // answers, every subnegotiation for NextSubnegotiation.
    bool AnswerTo(std::uint8_t option, bool toDo, Unit& answer);
    // The first subnegotiation of the option the client sent.
    bool NextSubnegotiation(std::uint8_t option, Unit& unit);

    Script m_script;
    // Written by the host's thread until finished().
    std::vector<Unit> m_optionAnswers;
    std::vector<Unit> m_subnegotiations;
    QByteArray m_environAnswer;
    QByteArray m_terminalType;
};
