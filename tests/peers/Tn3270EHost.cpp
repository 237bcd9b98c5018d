#include "tests/peers/Tn3270EHost.h"

namespace {

// TN3270E (RFC 2355).
constexpr std::uint8_t kTn3270E = 40;
constexpr std::uint8_t kConnect = 1;
constexpr std::uint8_t kDeviceType = 2;
constexpr std::uint8_t kFunctions = 3;
constexpr std::uint8_t kIs = 4;
constexpr std::uint8_t kRequest = 7;
constexpr std::uint8_t kSend = 8;

} // namespace

Tn3270EHost::Tn3270EHost(Script script) : m_script(std::move(script))
{
    Start();
}

Tn3270EHost::~Tn3270EHost()
{
    Stop();
}

bool Tn3270EHost::NextTn3270E(Unit& unit)
{
    while (NextUnit(unit))
        if (unit.kind == Unit::Subnegotiation && unit.option == kTn3270E)
            return true;
    return false;
}

const char* Tn3270EHost::Run()
{
    // The server opens: DO TN3270E.
    if (!Send(Command(kDo, kTn3270E)))
        return "send failed";
    for (;;) {
        if (!NextUnit(m_optionAnswer))
            return "no answer to DO TN3270E";
        if (m_optionAnswer.kind == Unit::Command && m_optionAnswer.option == kTn3270E)
            break;
    }
    if (m_optionAnswer.verb != kWill)
        return "TN3270E refused";

    // SEND DEVICE-TYPE; the client requests one, which the host grants with its device name.
    if (!Send(Subnegotiation(kTn3270E, QByteArray() + char(kSend) + char(kDeviceType))))
        return "send failed";
    Unit unit;
    if (!NextTn3270E(unit))
        return "no DEVICE-TYPE REQUEST";
    m_negotiation.push_back(unit);
    if (unit.bytes.size() < 3 || std::uint8_t(unit.bytes[0]) != kDeviceType
        || std::uint8_t(unit.bytes[1]) != kRequest)
        return "not a DEVICE-TYPE REQUEST";
    QByteArray deviceType = unit.bytes.mid(2);
    const qsizetype end = deviceType.indexOf(char(kConnect));
    if (end >= 0)
        deviceType.truncate(end);
    if (!Send(Subnegotiation(kTn3270E, QByteArray() + char(kDeviceType) + char(kIs) + deviceType
                                           + char(kConnect) + m_script.deviceName)))
        return "send failed";

    // The client's FUNCTIONS REQUEST, the host's own list, the client's FUNCTIONS IS.
    if (!NextTn3270E(unit))
        return "no FUNCTIONS REQUEST";
    m_negotiation.push_back(unit);
    if (!Send(Subnegotiation(kTn3270E, QByteArray() + char(kFunctions) + char(kRequest)
                                           + m_script.functions)))
        return "send failed";
    if (!NextTn3270E(unit))
        return "no answer to the host's FUNCTIONS REQUEST";
    m_negotiation.push_back(unit);

    // The records and the marker; with answers, the client's first 3270-DATA record between.
    return SendRecordsAndMarker(m_script.records, m_script.answers,
                                [](const QByteArray& record) {
                                    return !record.isEmpty() && record[0] == 0x00;
                                },
                                "no 3270-DATA record from the client");
}
