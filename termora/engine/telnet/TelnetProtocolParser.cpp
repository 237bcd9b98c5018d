// The Telnet byte parser (RFC 854 and RFC 855): commands and subnegotiations are collected and
// handled, everything else is host data. Data goes to the character stream or, in record mode,
// into the record that IAC EOR ends (RFC 885).
//
// Every answer is queued in the order it is made and leaves before the next data byte of the
// chunk is handed on, or when the session has parsed the chunk.
#include "termora/engine/telnet/TelnetProtocol.h"

#include "termora/engine/telnet/TelnetCodes.h"
#include "termora/engine/telnet/TelnetText.h"
#include "common/EnvironmentReferences.h"

#include <algorithm>
#include <cstring>
#include <utility>

using namespace telnet;

namespace {

// The smallest step by which the record buffer grows.
constexpr int kRecordGrowth = 1024;

} // namespace

TelnetProtocol::TelnetProtocol(TelnetEvents& events) : m_events(events) {}

void TelnetProtocol::Reset()
{
    m_hostWillBinary = m_sessionWillBinary = false;
    m_binaryOffered = m_binaryAwaited = false;
    m_hostWillEor = m_sessionWillEor = false;
    m_hostWillEcho = m_sessionWillEcho = false;
    m_hostWillSga = m_sessionWillSga = false;
    m_nawsAgreed = m_timingMarkAgreed = false;
    m_terminalTypeSent = false;
    m_flowControl = 0;
    m_tlsStarted = false;
    m_state3270E = State3270EOff;
    m_functions3270E = 0;
    m_deviceName.clear();
    m_collectingIac = false;
    m_iacLength = 0;
    m_skippingSequence = m_skippedIac = false;
    // A reset while a chunk is parsed (a failed send that starts a new connection at once): the
    // rest of the chunk belongs to the connection that is gone.
    m_dropRestOfChunk = m_bytesLeftInChunk > 0;

    const TelnetSettings settings = m_events.CurrentTelnetSettings();
    m_terminalTypeList = settings.terminalTypes;
    m_terminalType = TakeFirstEntry(m_terminalTypeList, u";");
    if (m_terminalTypeList.isEmpty())
        m_terminalTypeList = FallbackTerminalTypes(settings.requestedFamily, m_terminalType);
    m_luList = ProfileLuNames();
}

bool TelnetProtocol::Receive(const std::uint8_t* bytes, int count)
{
    if (!bytes || count <= 0)
        return false;
    bool heldData = false;
    m_dropRestOfChunk = m_clearTextAfterFollows = false;
    int index = 0;
    while (index < count && !m_dropRestOfChunk && !m_events.TelnetReadingStopped()) {
        m_bytesLeftInChunk = count - index;
        const std::uint8_t byte = bytes[index];
        if (m_skippingSequence) {
            ++index;
            if (m_skippedIac && byte == SE)
                m_skippingSequence = false;
            m_skippedIac = byte == IAC && !m_skippedIac;
            continue;
        }
        if (m_collectingIac) {
            m_iacBuffer[m_iacLength++] = byte;
            ++index;
            if (m_iacLength >= kSequenceLimit) {
                DropLongSequence();
            } else if (HandleTelnetCommand() == 1) {
                m_collectingIac = false;
                m_iacLength = 0;
            }
            continue;
        }
        if (byte == IAC) {
            m_iacBuffer[0] = IAC;
            m_iacLength = 1;
            m_collectingIac = true;
            ++index;
            continue;
        }

        heldData = true;
        if (RefuseClearText())
            break;
        // Negotiation answers leave before the data they precede is processed.
        m_events.FlushTelnetOutput();
        index += TakeData(bytes + index, count - index);
    }
    if (m_clearTextAfterFollows && index < count)
        Trace(';',
              QStringLiteral("%1 bytes received in the clear after STARTTLS FOLLOWS dropped.")
                  .arg(count - index));
    m_dropRestOfChunk = m_clearTextAfterFollows = false;
    m_bytesLeftInChunk = 0;
    return heldData;
}

int TelnetProtocol::TakeData(const std::uint8_t* bytes, int count)
{
    if (m_events.InRecordMode()) {
        // The runs up to the next command go into the record at once, a doubled IAC as the one
        // 0xFF byte of data it stands for. An IAC whose next byte is in the next chunk is left
        // to the command parser, as is any other command. Room for the whole chunk is made once
        // (AppendRecord tells a record that passes its limit).
        if (!m_recordTooLong && m_record.size() + count <= kRecordLimit)
            GrowRecordBuffer(count);
        for (int from = 0;;) {
            const auto* iac = static_cast<const std::uint8_t*>(
                std::memchr(bytes + from, IAC, std::size_t(count - from)));
            const int at = iac ? int(iac - bytes) : count;
            const bool doubled = at + 1 < count && bytes[at + 1] == IAC;
            AppendRecord(bytes + from, doubled ? at + 1 - from : at - from);
            if (!doubled)
                return at;
            from = at + 2;
        }
    }
    // A family that takes nothing still moves the parser on by the byte it was given.
    return std::clamp(m_events.DeliverStream(bytes, count), 1, count);
}

bool TelnetProtocol::RefuseClearText()
{
    if (m_tlsStarted || !m_events.TelnetTlsRequired())
        return false;
    m_collectingIac = false;
    m_iacLength = 0;
    m_dropRestOfChunk = true;
    m_events.TlsNotOffered();
    return true;
}

void TelnetProtocol::DropLongSequence()
{
    // Only a subnegotiation grows this long. One that has just ended with its IAC SE is dropped
    // whole; of any other the rest, up to its IAC SE, is skipped as well. An IAC ends a run of
    // doubled 0xFF bytes (the data start after the option byte) when the run is odd.
    auto iacRunEndingAt = [this](int at) {
        int run = 0;
        for (int i = at; i >= 3 && m_iacBuffer[i] == IAC; --i)
            ++run;
        return run;
    };
    const int last = m_iacLength - 1;
    const bool ended = m_iacBuffer[last] == SE && iacRunEndingAt(last - 1) % 2 == 1;
    Trace(';', QStringLiteral("Telnet command sequence over %1 bytes dropped (option %2).")
                   .arg(kSequenceLimit - 1)
                   .arg(unsigned(m_iacBuffer[2])));
    m_skippingSequence = !ended;
    m_skippedIac = !ended && iacRunEndingAt(last) % 2 == 1;
    m_collectingIac = false;
    m_iacLength = 0;
}

int TelnetProtocol::HandleTelnetCommand()
{
    if (m_iacLength < 2)
        return 0;
    const std::uint8_t command = m_iacBuffer[1];

    if (command == EOR) {
        if (m_hostWillEor && !RefuseClearText())
            EndRecord();
        return 1;
    }

    if (command == IAC) {
        if (RefuseClearText())
            return 1;
        if (m_events.InRecordMode()) {
            const std::uint8_t single = IAC;
            AppendRecord(&single, 1);
        } else {
            static const std::uint8_t doubled[2] = {IAC, IAC};
            m_events.DeliverStream(doubled, 2);
        }
        return 1;
    }

    if (command >= SE && command <= GA)
        return 1;

    if (command < EOR) {
        const QByteArray pair(reinterpret_cast<const char*>(m_iacBuffer.data()), 2);
        Trace(';', QStringLiteral("Invalid Telnet command (%1).").arg(pair.toHex().toUpper()));
        if (RefuseClearText())
            return 1;
        if (m_events.InRecordMode()) {
            AppendRecord(m_iacBuffer.data(), 2);
        } else {
            const std::uint8_t single = command;
            m_events.DeliverStream(&single, 1);
        }
        return 1;
    }

    if (command == SB) {
        const int length = m_iacLength;
        if (length < 5 || m_iacBuffer[length - 1] != SE || m_iacBuffer[length - 2] != IAC)
            return 0;
        // The IAC before SE must not be the second half of a doubled 0xFF: count the run of 0xFF
        // bytes that ends there (the data start after the option byte).
        int run = 0;
        for (int i = length - 2; i >= 3 && m_iacBuffer[i] == IAC; --i)
            ++run;
        if (run % 2 == 0)
            return 0;
        // IAC SB option IAC SE carries nothing to answer; what follows it is read as usual.
        if (length > 5)
            HandleSubnegotiation();
        return 1;
    }

    // WILL, WONT, DO, DONT.
    if (m_iacLength < 3)
        return 0;
    HandleOption(command, m_iacBuffer[2]);
    return 1;
}

// ---- The record buffer ----

void TelnetProtocol::GrowRecordBuffer(int count)
{
    if (count <= 0)
        return;
    const qsizetype needed = m_record.size() + count;
    if (m_record.capacity() >= needed)
        return;
    // Doubling keeps the copies of a long record few; the limit bounds the last step.
    qsizetype capacity = std::max<qsizetype>(m_record.capacity() * 2, kRecordGrowth);
    capacity = std::min<qsizetype>(capacity, kRecordLimit);
    m_record.reserve(std::max(capacity, needed));
}

void TelnetProtocol::AppendRecord(const std::uint8_t* bytes, int count)
{
    if (m_recordTooLong || count <= 0)
        return;
    if (m_record.size() + count > kRecordLimit) {
        Trace(';', QStringLiteral("Record over %1 bytes dropped.").arg(kRecordLimit));
        m_record = QByteArray();
        m_recordTooLong = true;
        return;
    }
    GrowRecordBuffer(count);
    m_record.append(reinterpret_cast<const char*>(bytes), count);
}

void TelnetProtocol::EndRecord()
{
    if (std::exchange(m_recordTooLong, false))
        return;
    // The record is handed over in a buffer of its own, so that whatever the family does
    // meanwhile cannot move the bytes it reads.
    QByteArray record = std::exchange(m_record, QByteArray());
    m_events.DeliverRecord(reinterpret_cast<const std::uint8_t*>(record.constData()),
                           int(record.size()));
    if (m_record.isEmpty()) {
        record.truncate(0);
        m_record = std::move(record);
    }
}

void TelnetProtocol::ClearRecord()
{
    m_record.clear();
    m_recordTooLong = false;
}

// ---- Output and trace ----

void TelnetProtocol::Queue(std::initializer_list<std::uint8_t> bytes)
{
    m_events.QueueTelnetOutput(bytes.begin(), int(bytes.size()));
}

void TelnetProtocol::QueueBytes(const QByteArray& bytes)
{
    m_events.QueueTelnetOutput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                               int(bytes.size()));
}

void TelnetProtocol::QueueEscaped(const QByteArray& bytes)
{
    QByteArray escaped = bytes;
    escaped.replace(QByteArray(1, char(IAC)), QByteArray(2, char(IAC)));
    QueueBytes(escaped);
}

void TelnetProtocol::Trace(char kind, const QString& text)
{
    m_events.TraceTelnetLine(kind, text);
}

QString TelnetProtocol::ProfileLuNames() const
{
    QString names = m_events.CurrentTelnetSettings().luNames;
    ExpandEnvironmentReferences(names);
    return names;
}
