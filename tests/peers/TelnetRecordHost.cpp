/*
 * Turns the byte stream of a Telnet client into commands, subnegotiations and records, and plays a
 * host's script against it. Received bytes gather in m_pending; NextUnit cuts one whole unit off
 * its front and reads more only when none is complete, so bytes that came early wait for the next
 * call. NegotiateTn3270E and SendRecordsAndMarker alternate between Send and reading units, and
 * return a text for the step where they stopped. Records and subnegotiation bodies go out with
 * 0xFF doubled, so that data can't be taken for a command.
 */
#include "tests/peers/TelnetRecordHost.h"

#include <sys/socket.h>

#include <cstring>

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

QByteArray TelnetRecordHost::Escaped(const QByteArray& bytes)
{
    QByteArray out;
    // Room for one doubled byte in 64, so 6400 bytes reserve 6502; more 0xFF bytes than that only
    // make the buffer grow.
    out.reserve(bytes.size() + bytes.size() / 64 + 2);
    // The runs between the 0xFF bytes go whole.
    qsizetype from = 0;
    for (qsizetype at = bytes.indexOf(char(kIac)); at >= 0; at = bytes.indexOf(char(kIac), at + 1)) {
        // The run includes its 0xFF and the next append adds the second one: 41 FF 42 becomes 41
        // FF FF 42.
        out.append(bytes.constData() + from, at + 1 - from);
        out.append(char(kIac));
        from = at + 1;
    }
    out.append(bytes.constData() + from, bytes.size() - from);
    return out;
}

QByteArray TelnetRecordHost::Command(std::uint8_t verb, std::uint8_t option)
{
    return QByteArray() + char(kIac) + char(verb) + char(option);
}

QByteArray TelnetRecordHost::Subnegotiation(std::uint8_t option, const QByteArray& body)
{
    return QByteArray() + char(kIac) + char(kSb) + char(option) + Escaped(body) + char(kIac)
        + char(kSe);
}

QByteArray TelnetRecordHost::Framed(const QByteArray& record)
{
    return Escaped(record) + char(kIac) + char(kEor);
}

bool TelnetRecordHost::Send(const QByteArray& bytes)
{
    // MSG_NOSIGNAL makes a client that has gone away an error here instead of a SIGPIPE that would
    // end the process. A partial write counts as failure too.
    return ::send(connection(), bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL)
        == bytes.size();
}

bool TelnetRecordHost::NextUnit(Unit& unit)
{
    for (;;) {
        // A whole unit at the front of what has come?
        const auto at = [this](qsizetype i) { return std::uint8_t(m_pending[i]); };
        const qsizetype size = m_pending.size();
        if (size >= 2 && at(0) == kIac && at(1) != kIac) {
            const std::uint8_t verb = at(1);
            if (verb >= kWill && verb <= kDont) {
                // While the option byte is still to come, nothing is removed and the read below
                // fetches more; the next pass starts again at the IAC.
                if (size >= 3) {
                    unit = {Unit::Command, verb, at(2), {}};
                    m_pending.remove(0, 3);
                    return true;
                }
            } else if (verb == kSb) {
                QByteArray body;
                // Stops one byte short, because an IAC at the very end can't be judged until its
                // successor has arrived.
                for (qsizetype i = 2; i + 1 < size; ++i) {
                    if (at(i) != kIac) {
                        body.append(char(at(i)));
                        continue;
                    }
                    if (at(i + 1) == kSe) {
                        const std::uint8_t option = body.isEmpty() ? 0 : std::uint8_t(body[0]);
                        unit = {Unit::Subnegotiation, kSb, option, body.mid(1)};
                        m_pending.remove(0, i + 2);
                        return true;
                    }
                    body.append(char(at(i + 1)));
                    ++i;
                }
            } else if (verb == kEor) {
                unit = {Unit::Record, kEor, 0, {}};
                m_pending.remove(0, 2);
                return true;
            } else {
                unit = {Unit::Command, verb, 0, {}};
                m_pending.remove(0, 2);
                return true;
            }
        } else if (size >= 1 && !(size == 1 && at(0) == kIac)) {
            // Data: a record up to IAC EOR, the runs between the 0xFF bytes taken whole; a
            // doubled 0xFF counts once, any other command inside is passed over.
            const char* data = m_pending.constData();
            QByteArray record;
            qsizetype from = 0;
            for (;;) {
                // from can equal size after an IAC pair at the very end; the search then covers no
                // bytes and finds nothing.
                const auto* iac = static_cast<const char*>(
                    std::memchr(data + from, kIac, std::size_t(size - from)));
                const qsizetype i = iac ? iac - data : size;
                // No IAC yet, or one without its second byte. The partly built record is dropped
                // and built again from m_pending after the next read.
                if (i + 1 >= size)
                    break;
                record.append(data + from, i - from);
                if (at(i + 1) == kEor) {
                    // 41 FF FF 42 FF EF ends here as the record 41 FF 42; what follows the EOR
                    // stays in m_pending.
                    unit = {Unit::Record, kEor, 0, record};
                    m_pending.remove(0, i + 2);
                    return true;
                }
                if (at(i + 1) == kIac)
                    record.append(char(kIac));
                from = i + 2;
            }
        }

        char buffer[65536];
        const long got = ReceiveSome(buffer, sizeof buffer);
        if (got <= 0)
            return false;
        m_pending.append(buffer, got);
    }
}

const char* TelnetRecordHost::SendRecordsAndMarker(
    const std::vector<QByteArray>& records, const std::vector<QByteArray>& answers,
    const std::function<bool(const QByteArray&)>& isAnswered, const char* noClientRecord)
{
    QByteArray out;
    for (const QByteArray& record : records)
        out += Framed(record);
    Unit unit;
    if (!answers.empty()) {
        if (!Send(out))
            return "send failed";
        out.clear();
        for (;;) {
            if (!NextUnit(unit))
                return noClientRecord;
            m_afterRecords.push_back(unit);
            if (unit.kind == Unit::Record && isAnswered(unit.bytes))
                break;
        }
        m_clientRecord = unit.bytes;
        for (const QByteArray& record : answers)
            out += Framed(record);
    }
    // The marker lies behind everything else in the stream, so a client that works in order
    // answers it only after it has taken in the records.
    out += Command(kDo, kMarkerOption);
    if (!Send(out))
        return "send failed";
    for (;;) {
        if (!NextUnit(unit))
            return "no answer to the marker";
        m_afterRecords.push_back(unit);
        // Agreement and refusal both end the script, since only the option is compared. Success is
        // an empty text here, but a null pointer in NegotiateTn3270E.
        if (unit.kind == Unit::Command && unit.option == kMarkerOption)
            return "";
    }
}

bool TelnetRecordHost::NextTn3270E(Unit& unit)
{
    while (NextUnit(unit))
        if (unit.kind == Unit::Subnegotiation && unit.option == kTn3270E)
            return true;
    return false;
}

const char* TelnetRecordHost::NegotiateTn3270E(const QByteArray& deviceName,
                                                const QByteArray& functions,
                                                Unit& optionAnswer,
                                                std::vector<Unit>& negotiation)
{
    // The server opens: DO TN3270E.
    if (!Send(Command(kDo, kTn3270E)))
        return "send failed";
    for (;;) {
        if (!NextUnit(optionAnswer))
            return "no answer to DO TN3270E";
        // Units read before the answer are dropped. After a refusal optionAnswer still holds the
        // client's answer with its verb.
        if (optionAnswer.kind == Unit::Command && optionAnswer.option == kTn3270E)
            break;
    }
    if (optionAnswer.verb != kWill)
        return "TN3270E refused";

    // SEND DEVICE-TYPE; the client requests one, which the host grants with its device name.
    if (!Send(Subnegotiation(kTn3270E, QByteArray() + char(kSend) + char(kDeviceType))))
        return "send failed";
    Unit unit;
    if (!NextTn3270E(unit))
        return "no DEVICE-TYPE REQUEST";
    negotiation.push_back(unit);
    if (unit.bytes.size() < 3 || std::uint8_t(unit.bytes[0]) != kDeviceType
        || std::uint8_t(unit.bytes[1]) != kRequest)
        return "not a DEVICE-TYPE REQUEST";
    // The client may add CONNECT and a name; only the type is granted: 02 07 "IBM-3278-2-E" 01
    // "LU1" leaves "IBM-3278-2-E".
    QByteArray deviceType = unit.bytes.mid(2);
    const qsizetype end = deviceType.indexOf(char(kConnect));
    if (end >= 0)
        deviceType.truncate(end);
    if (!Send(Subnegotiation(kTn3270E, QByteArray() + char(kDeviceType) + char(kIs) + deviceType
                                           + char(kConnect) + deviceName)))
        return "send failed";

    // The client's FUNCTIONS REQUEST, the host's own list, the client's FUNCTIONS IS.
    if (!NextTn3270E(unit))
        return "no FUNCTIONS REQUEST";
    negotiation.push_back(unit);
    if (!Send(Subnegotiation(kTn3270E, QByteArray() + char(kFunctions) + char(kRequest)
                                           + functions)))
        return "send failed";
    if (!NextTn3270E(unit))
        return "no answer to the host's FUNCTIONS REQUEST";
    // A full run appends three units in this order: the device type request, the client's
    // functions request and its reply to the host's list.
    negotiation.push_back(unit);

    return nullptr;
}
