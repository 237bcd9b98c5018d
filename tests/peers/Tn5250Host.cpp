/*
 * Plays the server side of a 5250 Telnet negotiation against one client, then hands over to the
 * base class to send the scripted records. Run is a straight sequence of requests, and the first
 * step that fails ends it with a text naming the failure. The client may answer in a different
 * order from the requests, so AnswerTo and NextSubnegotiation each store the units the other is
 * waiting for. Both read from the same NextUnit stream, and what they keep is also what the test
 * inspects afterwards.
 */
#include "tests/peers/Tn5250Host.h"

namespace {

// Options: BINARY (RFC 856), TERMINAL-TYPE (RFC 1091), END-OF-RECORD (RFC 885), NEW-ENVIRON
// (RFC 1572).
constexpr std::uint8_t kBinary = 0;
constexpr std::uint8_t kTerminalType = 24;
constexpr std::uint8_t kEndOfRecord = 25;
constexpr std::uint8_t kNewEnviron = 39;
// Subnegotiation codes of TERMINAL-TYPE and NEW-ENVIRON.
constexpr std::uint8_t kIs = 0;
constexpr std::uint8_t kSend = 1;

// GDS header (RFC 1205): record type, variable header length.
constexpr std::uint16_t kRecordType = 0x12A0;
constexpr std::uint8_t kVariableHeaderLength = 0x04;

} // namespace

Tn5250Host::Tn5250Host(Script script) : m_script(std::move(script))
{
    // Started in this constructor's body, not the base's: the script is in place by then and the
    // virtual Run resolves to this class.
    Start();
}

Tn5250Host::~Tn5250Host()
{
    // Stopped before the members are destroyed, since Run writes to them from the host's thread.
    Stop();
}

QByteArray Tn5250Host::GdsRecord(std::uint8_t opcode, const QByteArray& data, std::uint8_t flags)
{
    // The length counts the 10 header bytes but no Telnet framing: 2 data bytes give 12, sent as
    // 00 0C. It has to fit in 16 bits.
    const qsizetype length = 10 + data.size();
    // The empty QByteArray in front makes each + append a byte; without it the chars would be
    // added as integers.
    return QByteArray() + char(length >> 8) + char(length & 0xFF) + char(kRecordType >> 8)
        + char(kRecordType & 0xFF) + char(0) + char(0) + char(kVariableHeaderLength) + char(flags)
        + char(0) + char(opcode) + data;
}

bool Tn5250Host::ReadHeader(const QByteArray& record, Header& header)
{
    if (record.size() < 10)
        return false;
    // The cast keeps bytes such as 0xA0 from being sign-extended and spoiling the high half of the
    // combined value.
    const auto at = [&record](int i) { return std::uint8_t(record[i]); };
    header.length = std::uint16_t(at(0) << 8 | at(1));
    header.recordType = std::uint16_t(at(2) << 8 | at(3));
    header.reserved = std::uint16_t(at(4) << 8 | at(5));
    header.headerLength = at(6);
    header.flags = at(7);
    header.reserved2 = at(8);
    header.opcode = at(9);
    return true;
}

bool Tn5250Host::AnswerTo(std::uint8_t option, bool toDo, Unit& answer)
{
    const auto answers = [&](const Unit& unit) {
        return unit.kind == Unit::Command && unit.option == option
            && (toDo ? unit.verb == kWill || unit.verb == kWont
                     : unit.verb == kDo || unit.verb == kDont);
    };
    // An earlier call may have read this answer while looking for another. Kept answers are not
    // removed, so asking again for the same option and direction returns the first one again.
    for (const Unit& unit : m_optionAnswers)
        if (answers(unit)) {
            answer = unit;
            return true;
        }
    Unit unit;
    while (NextUnit(unit)) {
        if (unit.kind == Unit::Subnegotiation) {
            m_subnegotiations.push_back(unit);
            continue;
        }
        if (unit.kind != Unit::Command)
            continue;
        // Kept before the test, so the matching answer is also in optionAnswers().
        m_optionAnswers.push_back(unit);
        if (answers(unit)) {
            answer = unit;
            return true;
        }
    }
    return false;
}

bool Tn5250Host::NextSubnegotiation(std::uint8_t option, Unit& unit)
{
    for (auto it = m_subnegotiations.begin(); it != m_subnegotiations.end(); ++it)
        if (it->option == option) {
            unit = *it;
            // Taken out of the store, so a further call for the same option gets the next one.
            m_subnegotiations.erase(it);
            return true;
        }
    while (NextUnit(unit)) {
        if (unit.kind == Unit::Command)
            m_optionAnswers.push_back(unit);
        else if (unit.kind == Unit::Subnegotiation && unit.option == option)
            return true;
        else if (unit.kind == Unit::Subnegotiation)
            m_subnegotiations.push_back(unit);
    }
    return false;
}

const char* Tn5250Host::Run()
{
    // The server opens (RFC 4777): DO NEW-ENVIRON, DO TERMINAL-TYPE.
    if (!Send(Command(kDo, kNewEnviron) + Command(kDo, kTerminalType)))
        return "send failed";
    Unit answer;
    if (!AnswerTo(kNewEnviron, true, answer))
        return "no answer to DO NEW-ENVIRON";
    Unit unit;
    // A WONT is accepted here: the environment answer stays empty and the negotiation goes on,
    // whereas refusing TERMINAL-TYPE ends it.
    if (answer.verb == kWill) {
        const QByteArray request = QByteArray(1, char(kSend)) + m_script.environRequest;
        if (!Send(Subnegotiation(kNewEnviron, request)))
            return "send failed";
        if (!NextSubnegotiation(kNewEnviron, unit))
            return "no NEW-ENVIRON IS";
        if (unit.bytes.isEmpty() || std::uint8_t(unit.bytes[0]) != kIs)
            return "NEW-ENVIRON answer is not IS";
        m_environAnswer = unit.bytes.mid(1);
    }

    if (!AnswerTo(kTerminalType, true, answer))
        return "no answer to DO TERMINAL-TYPE";
    if (answer.verb != kWill)
        return "TERMINAL-TYPE refused";
    if (!Send(Subnegotiation(kTerminalType, QByteArray(1, char(kSend)))))
        return "send failed";
    if (!NextSubnegotiation(kTerminalType, unit))
        return "no TERMINAL-TYPE IS";
    if (unit.bytes.isEmpty() || std::uint8_t(unit.bytes[0]) != kIs)
        return "TERMINAL-TYPE answer is not IS";
    m_terminalType = unit.bytes.mid(1);
    if (m_terminalType != "IBM-3179-2" && m_terminalType != "IBM-3477-FC"
        && m_terminalType != "IBM-3812-1")
        return "not a 5250 display terminal type";

    // Record mode (RFC 1205): END-OF-RECORD and BINARY, both ways.
    if (!Send(Command(kDo, kEndOfRecord) + Command(kWill, kEndOfRecord) + Command(kDo, kBinary)
              + Command(kWill, kBinary)))
        return "send failed";
    // Each option needs both a WILL and a DO from the client. If DO 25 arrives before WILL 25, the
    // first call stores it and the second finds it there.
    for (const std::uint8_t option : {kEndOfRecord, kBinary}) {
        if (!AnswerTo(option, true, answer))
            return "no answer to DO EOR/BINARY";
        if (answer.verb != kWill)
            return "EOR or BINARY refused (WONT)";
        if (!AnswerTo(option, false, answer))
            return "no answer to WILL EOR/BINARY";
        if (answer.verb != kDo)
            return "EOR or BINARY refused (DONT)";
    }

    // The records and the marker; with answers, the client's first record between.
    return SendRecordsAndMarker(m_script.records, m_script.answers,
                                [](const QByteArray& record) { return !record.isEmpty(); },
                                "no record from the client");
}
