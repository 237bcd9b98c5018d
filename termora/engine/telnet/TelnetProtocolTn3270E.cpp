// TN3270E negotiation (RFC 2355): the device type with its LU, the functions, and the refusal
// after which the host goes on with plain 3270 over Telnet.
#include "termora/engine/telnet/TelnetProtocol.h"

#include "termora/engine/telnet/TelnetCodes.h"
#include "termora/engine/telnet/TelnetText.h"
#include "common/CodePageConverter.h"
#include "common/TextEncoding.h"

#include <algorithm>

using namespace telnet;

namespace {

// The functions the session asks for, in the order of its FUNCTIONS REQUEST.
constexpr std::uint8_t kRequestedFunctions[] = {0, 2, 4, 1, 3};

// By function code (the agreed bit is 1 << code).
constexpr const char* kFunctionNames[] = {
    "BIND_IMAGE ", "DATA_STREAM_CTL ", "RESPONSES ", "SCS_CTL_CODES ", "SYSREQ ",
};
// Highest code that kFunctionNames can be indexed with. A host's function list is checked against
// it before the table is read or a bit is shifted.
constexpr std::uint8_t kLastFunction = 4;

QString Tn3270ELine(const QString& text)
{
    return QStringLiteral("SB TN3270E %1 IAC SE").arg(text);
}

} // namespace

// Handles one whole TN3270E subnegotiation according to how far the negotiation has come. The
// sequence must start with IAC SB TN3270E and end with IAC SE, since byte 3 is read without a
// length check. While the state is State3270EOff or State3270ENvt the message is ignored without
// an answer.
int TelnetProtocol::Handle3270ESubnegotiation()
{
    // Bytes 3 up to (not including) the closing IAC SE are the message.
    const int end = m_iacLength - 2;
    const std::uint8_t* sequence = m_iacBuffer.data();
    const std::uint8_t first = sequence[3];
    // A message of one byte has no second code. 0xFF takes its place, which equals none of the
    // codes compared below, so such a message falls through to the refusing branches.
    const std::uint8_t second = end > 4 ? sequence[4] : 0xFF;
    const TelnetSettings settings = m_events.CurrentTelnetSettings();

    switch (m_state3270E) {
    case State3270EOff:
    case State3270ENvt:
        break;

    case State3270EBound:
    case State3270ESscpLu:
        // A FUNCTIONS IS that comes after the agreement changes nothing; any other message here
        // ends TN3270E.
        if (!(first == Tn3270EFunctions && second == Tn3270EIs))
            Refuse3270E();
        break;

    case State3270EAgreed:
        if (first == Tn3270EDeviceType && second == Tn3270EIs) {
            // The second code matched, so end is at least 5 and the range is valid. For the 12
            // characters of IBM-3278-2-E the type fills bytes 5 to 16, CONNECT is byte 17 and the
            // name starts at 18. Without CONNECT the search stops at end and the whole rest is the
            // type.
            const std::uint8_t* connect = std::find(sequence + 5, sequence + end, Tn3270EConnect);
            const int connectAt = int(connect - sequence);
            const QByteArray typeBytes(reinterpret_cast<const char*>(sequence + 5),
                                       std::max(0, connectAt - 5));
            QString text = QStringLiteral("DEVICE-TYPE IS ")
                + HostTextForTrace(CodePageConverter::fromBytes(typeBytes, settings.ansiCodePage));
            // Without a byte after CONNECT, m_deviceName keeps the value it had.
            if (connectAt + 1 < end) {
                const QByteArray nameBytes(reinterpret_cast<const char*>(sequence + connectAt + 1),
                                           end - connectAt - 1);
                m_deviceName = CodePageConverter::fromBytes(nameBytes, settings.ansiCodePage);
                text += QStringLiteral(" CONNECT ") + HostTextForTrace(m_deviceName);
            }
            Trace('<', Tn3270ELine(text));

            Queue({IAC, SB, OptTn3270E, Tn3270EFunctions, Tn3270ERequest});
            m_events.QueueTelnetOutput(kRequestedFunctions, int(sizeof kRequestedFunctions));
            Queue({IAC, SE});
            // FUNCTIONS IS agrees to the list as last sent, so the mask is built along with the
            // request: codes 0, 2, 4, 1 and 3 give 0x1F.
            m_functions3270E = 0;
            QString names;
            for (const std::uint8_t function : kRequestedFunctions) {
                m_functions3270E |= 1u << function;
                names += QLatin1String(kFunctionNames[function]);
            }
            m_state3270E = State3270ERequested;
            Trace('>', Tn3270ELine(QStringLiteral("FUNCTIONS REQUEST ") + names));
        } else if (first == Tn3270EDeviceType && second == Tn3270EReject) {
            // The reason is used for the trace line only; 0 is shown when the message is too short
            // to hold one.
            const int reason = (end > 6 && sequence[5] == Tn3270EReason) ? sequence[6] : 0;
            Trace('<',
                  QStringLiteral("SB TN3270E DEVICE-TYPE REJECT REASON %1 IAC SE").arg(reason));
            // The LU names are used up first, then the next terminal type starts again with the
            // full LU list. With types A and B and the names LU07 and LU08 the requests are A
            // LU07, A LU08, B LU07, B LU08, and the next rejection gives TN3270E up.
            if (!m_luList.isEmpty()) {
                SendDeviceTypeRequest();
            } else if (!m_terminalTypeList.isEmpty()) {
                m_terminalType = TakeFirstEntry(m_terminalTypeList, u";");
                m_luList = ProfileLuNames();
                SendDeviceTypeRequest();
            } else {
                Refuse3270E();
            }
        } else if (first == Tn3270ESend && second == Tn3270EDeviceType) {
            Trace('<', Tn3270ELine(QStringLiteral("SEND DEVICE-TYPE")));
            // Refilled here because each request takes a name out of the list; a repeated SEND
            // thus begins at the first LU again.
            m_luList = ProfileLuNames();
            SendDeviceTypeRequest();
            m_terminalTypeSent = true;
        } else if (first == Tn3270ESend) {
            Trace('<', QStringLiteral("SB TN3270E SEND %1 IAC SE").arg(unsigned(second)));
            Refuse3270E();
        } else {
            Refuse3270E();
        }
        break;

    case State3270ERequested:
        if (first == Tn3270EFunctions && second == Tn3270ERequest) {
            QByteArray kept;
            QString names;
            bool dropped = false;
            // The mask is rebuilt from the host's list and replaces the one of our own request. A
            // request for 0, 2 and 7 keeps 0 and 2, sets the mask to 0x05 and is answered with a
            // REQUEST for 0 and 2; a request for 0 and 2 alone is answered with IS.
            m_functions3270E = 0;
            for (int i = 5; i < end; ++i) {
                const std::uint8_t function = sequence[i];
                if (function <= kLastFunction) {
                    kept.append(char(function));
                    m_functions3270E |= 1u << function;
                    names += QLatin1String(kFunctionNames[function]);
                } else {
                    dropped = true;
                    // A doubled 0xFF is one code.
                    if (function == IAC && i + 1 < end && sequence[i + 1] == IAC)
                        ++i;
                }
            }
            Trace('<', Tn3270ELine(QStringLiteral("FUNCTIONS REQUEST ") + names));
            Queue({IAC, SB, OptTn3270E, Tn3270EFunctions, dropped ? Tn3270ERequest : Tn3270EIs});
            // Only codes up to kLastFunction are in here, so no byte can be an IAC that would need
            // doubling.
            QueueBytes(kept);
            Queue({IAC, SE});
            // After a counter-request the state stays State3270ERequested, and the host may answer
            // with IS or with another REQUEST.
            if (dropped) {
                Trace('>', Tn3270ELine(QStringLiteral("FUNCTIONS REQUEST ") + names));
            } else {
                Trace('>', Tn3270ELine(QStringLiteral("FUNCTIONS IS ") + names));
                Complete3270E();
            }
        } else if (first == Tn3270EFunctions && second == Tn3270EIs) {
            Trace('<', Tn3270ELine(QStringLiteral("FUNCTIONS IS ACCEPTED")));
            Complete3270E();
        } else {
            Refuse3270E();
        }
        break;
    }
    return 1;
}

// Ends the negotiation once either side has sent FUNCTIONS IS. m_functions3270E must already hold
// the agreed list, because the next state depends on it.
void TelnetProtocol::Complete3270E()
{
    // TN3270E implies binary transmission and end-of-record without negotiating those options, so
    // they are marked as agreed here, before AfterRecordModeAgreed runs.
    m_hostWillBinary = true;
    m_hostWillEor = true;
    AfterRecordModeAgreed();
    // With BIND_IMAGE agreed the host announces the LU-LU session by a BIND, so the session starts
    // on the SSCP-LU; without it 3270 data is expected at once.
    m_state3270E =
        (m_functions3270E & Function3270EBindImage) ? State3270ESscpLu : State3270EBound;
}

// Withdraws the option. With the state back at State3270EOff, later TN3270E subnegotiations are
// ignored.
void TelnetProtocol::Refuse3270E()
{
    Queue({IAC, WONT, OptTn3270E});
    Trace('>', CommandText(WONT, OptTn3270E));
    m_state3270E = State3270EOff;
    m_terminalTypeSent = false;
}

// Asks for the current terminal type and, for a 3270 family, for the next LU name. The name is
// taken out of m_luList, so calling this again after a rejection moves on to the following one.
// With an empty list the request carries no LU and the choice is the host's.
void TelnetProtocol::SendDeviceTypeRequest()
{
    const TelnetSettings settings = m_events.CurrentTelnetSettings();
    QString text = QStringLiteral("DEVICE-TYPE REQUEST ") + m_terminalType;
    Queue({IAC, SB, OptTn3270E, Tn3270EDeviceType, Tn3270ERequest});
    QueueEscaped(WideToMultiByte(m_terminalType, settings.ansiCodePage));
    if (IsFamilyIn3270Group(settings.requestedFamily) && !m_luList.isEmpty()) {
        const bool associate = settings.tn3270EAssociate;
        const QString lu = TakeFirstEntry(m_luList, u";");
        Queue({associate ? Tn3270EAssociate : Tn3270EConnect});
        QueueEscaped(WideToMultiByte(lu, settings.ansiCodePage));
        text += (associate ? QStringLiteral(" ASSOCIATE ") : QStringLiteral(" CONNECT ")) + lu;
    }
    Queue({IAC, SE});
    Trace('>', Tn3270ELine(text));
}
