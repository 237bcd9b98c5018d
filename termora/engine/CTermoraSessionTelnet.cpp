// The session's Telnet layer: the byte parser every received chunk goes through, the option
// negotiation (BINARY, ECHO, SUPPRESS GO-AHEAD, TIMING-MARK, TERMINAL-TYPE, END-OF-RECORD, NAWS,
// FLOW-CONTROL, NEW-ENVIRON with the TN5250E variables, TN3270E, STARTTLS), the switch between NVT
// and the 3270/5250 record mode, and the outbound side: the output buffer, its flush in units of
// the send size and the raw send.
//
// Every answer is appended to the output buffer in the order it is made and leaves with the next
// FlushOutput: before the next data byte of the chunk is processed, or at the end of the chunk.
#include "termora/engine/CTermoraSession.h"

#include "common/CodePageConverter.h"
#include "common/EnvironmentReferences.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/TextEncoding.h"
#include "platform/MessageBox.h"
#include "termora/engine/SessionView.h"
#include "termora/model/CTermoraSessionProfile.h"

#include <algorithm>
#include <utility>

using namespace telnet;

namespace {

// Subnegotiation codes.
constexpr std::uint8_t kIs = 0;
constexpr std::uint8_t kSend = 1;

constexpr std::uint8_t kEnvironVar = 0;
constexpr std::uint8_t kEnvironValue = 1;
constexpr std::uint8_t kEnvironEsc = 2;
constexpr std::uint8_t kEnvironUserVar = 3;

constexpr std::uint8_t k3270EAssociate = 0;
constexpr std::uint8_t k3270EConnect = 1;
constexpr std::uint8_t k3270EDeviceType = 2;
constexpr std::uint8_t k3270EFunctions = 3;
constexpr std::uint8_t k3270EIs = 4;
constexpr std::uint8_t k3270EReason = 5;
constexpr std::uint8_t k3270EReject = 6;
constexpr std::uint8_t k3270ERequest = 7;
constexpr std::uint8_t k3270ESend = 8;

constexpr std::uint8_t kStartTlsFollows = 1;

// The name of TN3270E in trace lines.
constexpr const char* kTn3270EName = "TN3270E";

// The smallest step by which the output and record buffers grow.
constexpr int kBufferGrowth = 1024;

// A longer sequence is dropped unhandled.
constexpr int kIacSequenceLimit = 64;

// The functions the session asks for, in the order of its FUNCTIONS REQUEST.
constexpr std::uint8_t kRequestedFunctions[] = {0, 2, 4, 1, 3};

// By function code (the agreed bit is 1 << code).
constexpr const char* kFunctionNames[] = {
    "BIND_IMAGE ", "DATA_STREAM_CTL ", "RESPONSES ", "SCS_CTL_CODES ", "SYSREQ ",
};

// Option names in trace lines; null for an option traced by number.
const char* OptionName(std::uint8_t option)
{
    switch (option) {
    case OptBinary:
        return "BINARY";
    case OptEcho:
        return "ECHO";
    case OptSuppressGoAhead:
        return "SUPPRESS GO-AHEAD";
    case OptTimingMark:
        return "TIMING-MARK";
    case OptTerminalType:
        return "TERMINAL-TYPE";
    case OptEndOfRecord:
        return "END-OF-RECORD";
    case OptNaws:
        return "NAWS";
    case OptNewEnviron:
        return "NEW-ENVIRON";
    case OptTn3270E:
        return kTn3270EName;
    case OptStartTls:
        return "STARTTLS";
    default:
        return nullptr;
    }
}

// "WILL %s" and friends by command, or "WILL %d" and friends.
const char* CommandFormat(std::uint8_t command, bool byName)
{
    switch (command) {
    case WILL:
        return byName ? "WILL %s" : "WILL %d";
    case WONT:
        return byName ? "WON'T %s" : "WON'T %d";
    case DO:
        return byName ? "DO %s" : "DO %d";
    default:
        return byName ? "DON'T %s" : "DON'T %d";
    }
}

// The answer that agrees to a command (DO to WILL, DON'T to WON'T, WILL to DO, WON'T to DON'T)
// and the one that refuses it (DON'T to the host's WILL or WON'T, WON'T to its DO or DON'T).
std::uint8_t AgreeingReply(std::uint8_t command)
{
    switch (command) {
    case WILL:
        return DO;
    case WONT:
        return DONT;
    case DO:
        return WILL;
    default:
        return WONT;
    }
}

std::uint8_t RefusingReply(std::uint8_t command)
{
    return command == WILL || command == WONT ? DONT : WONT;
}

// Takes the first entry of a list out at any of the separators.
QString TakeFirstEntry(QString& list, QStringView separators)
{
    qsizetype at = -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (separators.contains(list.at(i))) {
            at = i;
            break;
        }
    }
    QString first;
    if (at < 0) {
        first = std::exchange(list, QString());
    } else {
        first = list.left(at);
        list.remove(0, at + 1);
    }
    return first;
}

QByteArray Utf8(const QString& text)
{
    return text.toUtf8();
}

} // namespace

// ---- The parser ----

void CTermoraSession::ProcessReceivedData(const std::uint8_t* bytes, int count)
{
    if (!bytes || count <= 0)
        return;
    m_bytesReceived += std::uint64_t(count);
    if (m_keepAliveInterval > 0)
        m_nextKeepAlive = CurrentTime() + m_keepAliveInterval / 1000;
    if (IsTracing())
        TraceData(bytes, count, '<');

    bool heldData = false;
    // A session the user closes while the chunk is parsed (a rejected terminal type) reads no
    // further: the rest of the chunk belongs to a connection that is gone.
    const bool closingBefore = m_markedForClosing;
    int index = 0;
    while (index < count && (closingBefore || !m_markedForClosing)) {
        m_bytesLeftInChunk = count - index;
        const std::uint8_t byte = bytes[index];
        if (m_collectingIac) {
            m_iacBuffer[m_iacLength++] = byte;
            ++index;
            if (m_iacLength >= kIacSequenceLimit) {
                m_collectingIac = false;
                m_iacLength = 0;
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
        // Negotiation answers leave before the data they precede is processed.
        FlushOutput();
        if (IsRecordFamily(m_currentFamily)) {
            if (m_record.capacity() <= m_record.size())
                GrowRecordBuffer(count - index);
            m_record.append(char(byte));
            ++index;
        } else if (IsCharacterFamily(m_currentFamily) && m_personality.HostData) {
            const int rest = count - index;
            const int taken = (this->*m_personality.HostData)(rest, bytes + index);
            // A family that takes nothing still moves the parser on by the byte it was given.
            index += std::clamp(taken, 1, rest);
        } else {
            ++index;
        }
    }
    m_bytesLeftInChunk = 0;

    FlushOutput();

    if (m_proxyType == 4 && !m_proxyStepDone && heldData)
        RunProxyLogin();
}

int CTermoraSession::HandleTelnetCommand()
{
    if (m_iacLength < 2)
        return 0;
    const std::uint8_t command = m_iacBuffer[1];

    if (command == EOR) {
        if (m_hostWillEor) {
            // The record is handed over in a buffer of its own, so that whatever the family does
            // meanwhile cannot move the bytes it reads.
            QByteArray record = std::exchange(m_record, QByteArray());
            if (m_personality.HostData)
                (this->*m_personality.HostData)(
                    int(record.size()), reinterpret_cast<const std::uint8_t*>(record.constData()));
            if (m_record.isEmpty()) {
                record.truncate(0);
                m_record = std::move(record);
            }
        }
        return 1;
    }

    if (command == IAC) {
        if (IsRecordFamily(m_currentFamily)) {
            GrowRecordBuffer(1);
            m_record.append(char(IAC));
        } else if (IsCharacterFamily(m_currentFamily) && m_personality.HostData) {
            static const std::uint8_t doubled[2] = {IAC, IAC};
            (this->*m_personality.HostData)(2, doubled);
        }
        return 1;
    }

    if (command >= SE && command <= GA)
        return 1;

    if (command < EOR) {
        TraceText(';', "Invalid Telnet command (%.2X%.2X).", unsigned(IAC), unsigned(command));
        if (IsRecordFamily(m_currentFamily)) {
            GrowRecordBuffer(2);
            m_record.append(char(IAC));
            m_record.append(char(command));
        } else if (IsCharacterFamily(m_currentFamily) && m_personality.HostData) {
            const std::uint8_t single = command;
            (this->*m_personality.HostData)(1, &single);
        }
        return 1;
    }

    if (command == SB) {
        const int length = m_iacLength;
        if (length < 6 || m_iacBuffer[length - 1] != SE || m_iacBuffer[length - 2] != IAC)
            return 0;
        // The IAC before SE must not be the second half of a doubled 0xFF: count the run of 0xFF
        // bytes that ends there (the data start after the option byte).
        int run = 0;
        for (int i = length - 2; i >= 3 && m_iacBuffer[i] == IAC; --i)
            ++run;
        if (run % 2 == 0)
            return 0;
        HandleSubnegotiation();
        return 1;
    }

    // WILL, WONT, DO, DONT.
    if (m_iacLength < 3)
        return 0;
    HandleOption(command, m_iacBuffer[2]);
    return 1;
}

// ---- Options ----

void CTermoraSession::SendOptionReply(std::uint8_t command, std::uint8_t option)
{
    const std::uint8_t reply[3] = {IAC, command, option};
    AppendOutput(reply, 3);
    if (const char* name = OptionName(option))
        TraceTelnet('>', CommandFormat(command, true), name);
    else
        TraceTelnet('>', CommandFormat(command, false), int(option));
}

void CTermoraSession::HandleOption(std::uint8_t command, std::uint8_t option)
{
    if (const char* name = OptionName(option))
        TraceTelnet('<', CommandFormat(command, true), name);
    else
        TraceTelnet('<', CommandFormat(command, false), int(option));

    // BINARY and END-OF-RECORD, each way on its own: agreed once, withdrawn once. Record mode
    // follows each agreement and ends with each withdrawal; a declined offer is only answered.
    auto recordOption = [&](bool& hostWill, bool& sessionWill, bool decline) {
        const bool hostSide = command == WILL || command == WONT;
        const bool enable = command == WILL || command == DO;
        bool& agreed = hostSide ? hostWill : sessionWill;
        if (agreed == enable)
            return;
        if (enable && decline) {
            SendOptionReply(RefusingReply(command), option);
            return;
        }
        agreed = enable;
        SendOptionReply(AgreeingReply(command), option);
        if (enable)
            CheckRecordMode();
        else
            RevertToNvt();
    };

    switch (option) {
    case OptBinary:
        // The character families take no binary transmission.
        recordOption(m_hostWillBinary, m_sessionWillBinary, IsCharacterFamily(m_requestedFamily));
        break;

    case OptEcho:
        if (command == WILL) {
            if (m_hostWillEcho)
                break;
            if (m_sessionWillEcho) {
                SendOptionReply(DONT, option);
            } else {
                m_hostWillEcho = true;
                SendOptionReply(DO, option);
            }
        } else if (command == WONT) {
            if (m_hostWillEcho) {
                m_hostWillEcho = false;
                SendOptionReply(DONT, option);
            }
        } else if (command == DO) {
            if (m_sessionWillEcho)
                break;
            if (m_hostWillEcho) {
                SendOptionReply(WONT, option);
            } else {
                m_sessionWillEcho = true;
                SendOptionReply(WILL, option);
            }
        } else if (m_sessionWillEcho) {
            m_sessionWillEcho = false;
            SendOptionReply(WONT, option);
        }
        break;

    case OptSuppressGoAhead:
        if (command == WILL) {
            if (!m_hostWillSga) {
                m_hostWillSga = true;
                SendOptionReply(DO, option);
            }
        } else if (command == WONT) {
            if (m_hostWillSga) {
                m_hostWillSga = false;
                SendOptionReply(DONT, option);
            }
        } else if (command == DO) {
            if (!m_sessionWillSga) {
                m_sessionWillSga = true;
                SendOptionReply(WILL, option);
            }
        } else if (m_sessionWillSga) {
            m_sessionWillSga = false;
            SendOptionReply(WONT, option);
        }
        break;

    case OptTimingMark:
        if (command == WILL) {
            SendOptionReply(DONT, option);
        } else if (command == WONT) {
            if (m_timingMarkAgreed) {
                m_timingMarkAgreed = false;
                SendOptionReply(DONT, option);
            }
        } else if (command == DO) {
            m_timingMarkAgreed = true;
            SendOptionReply(WILL, option);
        } else {
            m_timingMarkAgreed = false;
            SendOptionReply(WONT, option);
        }
        break;

    case OptTerminalType:
        SendOptionReply(AgreeingReply(command), option);
        break;

    case OptEndOfRecord:
        recordOption(m_hostWillEor, m_sessionWillEor, false);
        break;

    case OptNaws:
        if (command == WILL || command == WONT) {
            SendOptionReply(DONT, option);
        } else if (command == DO) {
            m_nawsAgreed = true;
            SendOptionReply(WILL, option);
            SendWindowSize();
        } else {
            m_nawsAgreed = false;
            SendOptionReply(WONT, option);
        }
        break;

    case OptNewEnviron:
        if (command == WILL || command == WONT)
            SendOptionReply(DONT, option);
        else if (command == DO && IsFamilyIn5250Group(m_requestedFamily) && !m_luList.isEmpty())
            SendOptionReply(WILL, option);
        else
            SendOptionReply(WONT, option);
        break;

    case OptTn3270E:
        if (command == WILL) {
            if (IsFamilyIn3270Group(m_requestedFamily)) {
                m_state3270E = State3270EAgreed;
                SendOptionReply(DO, option);
            } else {
                m_state3270E = State3270EOff;
                SendOptionReply(DONT, option);
            }
        } else if (command == DO) {
            if (!IsFamilyIn3270Group(m_requestedFamily) || (m_profile->TerminalOptions & 0x200)) {
                SendOptionReply(WONT, option);
            } else {
                m_state3270E = State3270EAgreed;
                SendOptionReply(WILL, option);
            }
        } else {
            SendOptionReply(RefusingReply(command), option);
            if (m_state3270E != State3270EOff) {
                m_state3270E = State3270EOff;
                m_terminalTypeSent = false;
            }
        }
        break;

    case OptStartTls:
        if (command == WILL || command == WONT) {
            SendOptionReply(DONT, option);
        } else if (command == DO && m_sessionTlsContext && (m_profile->SSLOptions & 0x10)) {
            SendOptionReply(WILL, option);
            const std::uint8_t follows[6] = {IAC, SB, OptStartTls, kStartTlsFollows, IAC, SE};
            AppendOutput(follows, 6);
            TraceTelnet('>', "SB %s IAC SE", "STARTTLS FOLLOWS");
        } else {
            SendOptionReply(WONT, option);
        }
        break;

    default:
        SendOptionReply(RefusingReply(command), option);
        break;
    }
}

// ---- Subnegotiations ----

void CTermoraSession::HandleSubnegotiation()
{
    const int length = m_iacLength;
    const std::uint8_t option = m_iacBuffer[2];
    const std::uint8_t code = m_iacBuffer[3];

    switch (option) {
    case OptTerminalType: {
        if (code != kSend)
            break;
        TraceTelnet('<', "SB %s IAC SE", "TERMINAL-TYPE SEND");
        if (!m_terminalTypeSent) {
            m_terminalTypeSent = true;
            if (IsRecordFamily(m_requestedFamily))
                CheckRecordMode();
            else if (m_requestedFamily == kFamilyVt100 || m_requestedFamily == kFamilyVt220)
                m_currentFamily = m_requestedFamily;
            SendTerminalType();
            break;
        }

        // The host did not take the last type: the next LU, then the next type, then the user.
        QString profileLus = m_profile->LUname;
        ExpandEnvironmentReferences(profileLus);
        if (IsFamilyIn3270Group(m_requestedFamily) && !m_profile->LUname.isEmpty()
            && m_luList != profileLus) {
            const bool luListEmpty = m_luList.isEmpty();
            SendTerminalType();
            if (luListEmpty)
                m_luList = profileLus;
        } else if (!m_terminalTypeList.isEmpty()) {
            m_terminalType = TakeFirstEntry(m_terminalTypeList, u";");
            m_luList = profileLus;
            SendTerminalType();
        } else {
            const QString text =
                FormatString(LoadResourceString(20493), m_profile->TelnetTerminalType);
            const int answer = platform::messageBox(
                text, QString(), platform::MB_YESNO | platform::MB_ICONQUESTION);
            if (answer == platform::IDYES) {
                SendTerminalType();
                RevertToNvt();
                m_terminalType = QStringLiteral("NVT");
                m_terminalTypeSent = false;
            } else {
                CloseConnection(true);
                m_markedForClosing = true;
            }
        }
        break;
    }

    case OptFlowControl:
        m_flowControl = code;
        TraceTelnet('<', "SB %s %d IAC SE", "FLOW-CONTROL", int(code));
        break;

    case OptNewEnviron: {
        if (code != kSend)
            break;
        const std::uint8_t head[4] = {IAC, SB, OptNewEnviron, kIs};
        AppendOutput(head, 4);
        // The SEND list runs from after the SEND byte to the closing IAC SE.
        AnswerNewEnviron(m_iacBuffer.data() + 4, length - 6);
        const std::uint8_t tail[2] = {IAC, SE};
        AppendOutput(tail, 2);
        break;
    }

    case OptTn3270E:
        Handle3270ESubnegotiation();
        break;

    case OptStartTls:
        TraceTelnet('<', "SB %s IAC SE", "STARTTLS");
        if (m_sessionTlsContext && (m_profile->SSLOptions & 0x10)) {
            // What is still waiting goes out in the clear before the handshake.
            FlushOutput();
            StartTls();
        } else {
            const std::uint8_t refusal[3] = {IAC, DONT, OptStartTls};
            AppendOutput(refusal, 3);
            TraceTelnet('>', "DON'T %s", "STARTTLS");
        }
        break;

    default:
        break;
    }
}

int CTermoraSession::Handle3270ESubnegotiation()
{
    // Bytes 3 up to (not including) the closing IAC SE are the message.
    const int end = m_iacLength - 2;
    const std::uint8_t* sequence = m_iacBuffer.data();
    const std::uint8_t first = sequence[3];
    const std::uint8_t second = end > 4 ? sequence[4] : 0xFF;
    const QByteArray traceFormat = QByteArray("SB ") + kTn3270EName + " %s IAC SE";
    const QByteArray traceNumberFormat = QByteArray("SB ") + kTn3270EName + " %s %d IAC SE";

    switch (m_state3270E) {
    case State3270EOff:
    case State3270ENvt:
        break;

    case State3270EBound:
    case State3270ESscpLu:
        if (!(first == k3270EFunctions && second == k3270EIs))
            Refuse3270E();
        break;

    case State3270EAgreed:
        if (first == k3270EDeviceType && second == k3270EIs) {
            int connectAt = end;
            for (int i = 5; i < end; ++i) {
                if (sequence[i] == k3270EConnect) {
                    connectAt = i;
                    break;
                }
            }
            const QByteArray typeBytes(reinterpret_cast<const char*>(sequence + 5),
                                       std::max(0, connectAt - 5));
            QString text = QStringLiteral("DEVICE-TYPE IS ")
                + CodePageConverter::fromBytes(typeBytes, unsigned(m_ansiCodePage));
            if (connectAt + 1 < end) {
                const QByteArray nameBytes(reinterpret_cast<const char*>(sequence + connectAt + 1),
                                           end - connectAt - 1);
                m_deviceName = CodePageConverter::fromBytes(nameBytes, unsigned(m_ansiCodePage));
                text += QStringLiteral(" CONNECT ") + m_deviceName;
            }
            TraceTelnet('<', traceFormat.constData(), Utf8(text).constData());

            const std::uint8_t head[5] = {IAC, SB, OptTn3270E, k3270EFunctions, k3270ERequest};
            AppendOutput(head, 5);
            AppendOutput(kRequestedFunctions, int(sizeof kRequestedFunctions));
            const std::uint8_t tail[2] = {IAC, SE};
            AppendOutput(tail, 2);
            m_functions3270E = 0;
            QByteArray names;
            for (std::uint8_t function : kRequestedFunctions) {
                m_functions3270E |= 1u << function;
                names += kFunctionNames[function];
            }
            m_state3270E = State3270ERequested;
            TraceTelnet('>', traceFormat.constData(), ("FUNCTIONS REQUEST " + names).constData());
        } else if (first == k3270EDeviceType && second == k3270EReject) {
            const int reason = (end > 6 && sequence[5] == k3270EReason) ? sequence[6] : 0;
            TraceTelnet('<', traceNumberFormat.constData(), "DEVICE-TYPE REJECT REASON", reason);
            if (!m_luList.isEmpty()) {
                SendDeviceTypeRequest();
            } else if (!m_terminalTypeList.isEmpty()) {
                m_terminalType = TakeFirstEntry(m_terminalTypeList, u";");
                m_luList = m_profile->LUname;
                ExpandEnvironmentReferences(m_luList);
                SendDeviceTypeRequest();
            } else {
                Refuse3270E();
            }
        } else if (first == k3270ESend && second == k3270EDeviceType) {
            TraceTelnet('<', traceFormat.constData(), "SEND DEVICE-TYPE");
            m_luList = m_profile->LUname;
            ExpandEnvironmentReferences(m_luList);
            SendDeviceTypeRequest();
            m_terminalTypeSent = true;
        } else if (first == k3270ESend) {
            TraceTelnet('<', traceNumberFormat.constData(), "SEND", int(second));
            Refuse3270E();
        } else {
            Refuse3270E();
        }
        break;

    case State3270ERequested:
        if (first == k3270EFunctions && second == k3270ERequest) {
            QByteArray kept;
            QByteArray names;
            bool dropped = false;
            m_functions3270E = 0;
            for (int i = 5; i < end; ++i) {
                const std::uint8_t function = sequence[i];
                if (function <= 4) {
                    kept.append(char(function));
                    m_functions3270E |= 1u << function;
                    names += kFunctionNames[function];
                } else {
                    dropped = true;
                    // A doubled 0xFF is one code.
                    if (function == IAC && i + 1 < end && sequence[i + 1] == IAC)
                        ++i;
                }
            }
            TraceTelnet('<', traceFormat.constData(), ("FUNCTIONS REQUEST " + names).constData());
            const std::uint8_t head[5] = {IAC, SB, OptTn3270E, k3270EFunctions,
                                          dropped ? k3270ERequest : k3270EIs};
            AppendOutput(head, 5);
            AppendOutput(reinterpret_cast<const std::uint8_t*>(kept.constData()),
                         int(kept.size()));
            const std::uint8_t tail[2] = {IAC, SE};
            AppendOutput(tail, 2);
            if (dropped) {
                TraceTelnet('>', traceFormat.constData(),
                            ("FUNCTIONS REQUEST " + names).constData());
            } else {
                TraceTelnet('>', traceFormat.constData(), ("FUNCTIONS IS " + names).constData());
                Complete3270E();
            }
        } else if (first == k3270EFunctions && second == k3270EIs) {
            TraceTelnet('<', traceFormat.constData(), "FUNCTIONS IS ACCEPTED");
            Complete3270E();
        } else {
            Refuse3270E();
        }
        break;
    }
    return 1;
}

void CTermoraSession::Complete3270E()
{
    m_hostWillBinary = true;
    m_hostWillEor = true;
    CheckRecordMode();
    m_state3270E =
        (m_functions3270E & Function3270EBindImage) ? State3270ESscpLu : State3270EBound;
}

void CTermoraSession::Refuse3270E()
{
    const std::uint8_t refusal[3] = {IAC, WONT, OptTn3270E};
    AppendOutput(refusal, 3);
    TraceTelnet('>', "WON'T %s", kTn3270EName);
    m_state3270E = State3270EOff;
    m_terminalTypeSent = false;
}

// ---- Outbound subnegotiations ----

void CTermoraSession::SendTerminalType()
{
    QString name = m_terminalType;
    if (name.compare(QLatin1String("IBM-DYNAMIC"), Qt::CaseInsensitive) == 0)
        name = QStringLiteral("IBM-3278-5-E");
    if (IsFamilyIn3270Group(m_requestedFamily) && !m_luList.isEmpty())
        name += u'@' + TakeFirstEntry(m_luList, u";");

    const std::uint8_t head[4] = {IAC, SB, OptTerminalType, kIs};
    AppendOutput(head, 4);
    const QByteArray bytes = WideToMultiByte(name, unsigned(m_ansiCodePage));
    AppendOutputEscaped(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                        int(bytes.size()));
    const std::uint8_t tail[2] = {IAC, SE};
    AppendOutput(tail, 2);
    TraceTelnet('>', "SB %s IAC SE", Utf8(QStringLiteral("TERMINAL-TYPE IS ") + name).constData());
}

void CTermoraSession::SendDeviceTypeRequest()
{
    QString text = QStringLiteral("DEVICE-TYPE REQUEST ") + m_terminalType;
    const std::uint8_t head[5] = {IAC, SB, OptTn3270E, k3270EDeviceType, k3270ERequest};
    AppendOutput(head, 5);
    const QByteArray type = WideToMultiByte(m_terminalType, unsigned(m_ansiCodePage));
    AppendOutputEscaped(reinterpret_cast<const std::uint8_t*>(type.constData()),
                        int(type.size()));
    if (IsFamilyIn3270Group(m_requestedFamily) && !m_luList.isEmpty()) {
        const bool associate = (m_profile->TerminalOptions & 0x800) != 0;
        const QString lu = TakeFirstEntry(m_luList, u";");
        PutOutputByte(associate ? k3270EAssociate : k3270EConnect);
        const QByteArray luBytes = WideToMultiByte(lu, unsigned(m_ansiCodePage));
        AppendOutputEscaped(reinterpret_cast<const std::uint8_t*>(luBytes.constData()),
                            int(luBytes.size()));
        text += (associate ? QStringLiteral(" ASSOCIATE ") : QStringLiteral(" CONNECT ")) + lu;
    }
    const std::uint8_t tail[2] = {IAC, SE};
    AppendOutput(tail, 2);
    TraceTelnet('>', (QByteArray("SB ") + kTn3270EName + " %s IAC SE").constData(),
                Utf8(text).constData());
}

void CTermoraSession::SendWindowSize()
{
    const int width = m_alternateColumns;
    const int height = m_alternateRows;
    const std::uint8_t head[3] = {IAC, SB, OptNaws};
    AppendOutput(head, 3);
    PutOutputByte(std::uint8_t((width >> 8) & 0xFF));
    PutOutputByte(std::uint8_t(width & 0xFF));
    PutOutputByte(std::uint8_t((height >> 8) & 0xFF));
    PutOutputByte(std::uint8_t(height & 0xFF));
    const std::uint8_t tail[2] = {IAC, SE};
    AppendOutput(tail, 2);
    TraceTelnet('>', "SB %s %d %d IAC SE", "NAWS", width, height);
}

// ---- NEW-ENVIRON ----

int CTermoraSession::ScanEnvironName(const std::uint8_t*& cursor, const std::uint8_t* end)
{
    const std::uint8_t* start = cursor;
    while (cursor < end) {
        const std::uint8_t byte = *cursor;
        if (byte == kEnvironEsc) {
            // The escaped byte belongs to the name, whatever it is.
            cursor += (end - cursor >= 2) ? 2 : 1;
            continue;
        }
        if (byte == kEnvironVar || byte == kEnvironUserVar)
            break;
        if (byte == IAC) {
            if (end - cursor >= 2 && cursor[1] == IAC) {
                cursor += 2;
                continue;
            }
            break;
        }
        ++cursor;
    }
    return int(cursor - start);
}

QString CTermoraSession::AppendEnvironVariable(std::uint8_t type, const std::uint8_t* name,
                                               int nameLength, const QString* value)
{
    // Names and values go out escaped: a byte VAR, VALUE, ESC or USERVAR behind an ESC, an IAC
    // doubled.
    auto appendEscaped = [this](const std::uint8_t* bytes, int count) {
        for (int i = 0; i < count; ++i) {
            if (bytes[i] <= kEnvironUserVar) {
                const std::uint8_t escaped[2] = {kEnvironEsc, bytes[i]};
                AppendOutput(escaped, 2);
            } else {
                PutOutputByte(bytes[i]);
            }
        }
    };

    PutOutputByte(type);
    appendEscaped(name, nameLength);
    const QByteArray nameBytes(reinterpret_cast<const char*>(name), nameLength);
    QString trace = FormatString(u"%s \"%s\" ", type == kEnvironVar ? "VAR" : "USERVAR",
                                 CodePageConverter::fromBytes(nameBytes, unsigned(m_ansiCodePage)));
    if (value) {
        PutOutputByte(kEnvironValue);
        const QByteArray bytes = WideToMultiByte(*value, unsigned(m_ansiCodePage));
        appendEscaped(reinterpret_cast<const std::uint8_t*>(bytes.constData()), int(bytes.size()));
        trace += FormatString(u"VALUE \"%s\" ", *value);
    }
    return trace;
}

void CTermoraSession::AnswerNewEnviron(const std::uint8_t* list, int length)
{
    const std::uint8_t* cursor = list;
    const std::uint8_t* const end = list + std::max(0, length);
    QString request = QStringLiteral("NEW-ENVIRON SEND ");
    QString answer = QStringLiteral("NEW-ENVIRON IS ");

    // DEVNAME answers walk through the device name list; the last name repeats.
    auto nextDeviceName = [this]() {
        const QString name = TakeFirstEntry(m_luList, u",;");
        if (m_luList.isEmpty())
            m_luList = name;
        return name;
    };
    auto answerUserVar = [this, &answer](const char* name, const QString& value) {
        answer += AppendEnvironVariable(kEnvironUserVar,
                                        reinterpret_cast<const std::uint8_t*>(name),
                                        int(qstrlen(name)), &value);
    };

    // An empty list, or an entry without a name, asks for every variable.
    bool everything = true;
    while (cursor < end) {
        const std::uint8_t type = *cursor;
        // An entry starts with VAR or USERVAR. IAC or 239 ends the list, and so does any other
        // byte (VALUE, ESC, ...): the rest of a malformed list is not read.
        if (type != kEnvironVar && type != kEnvironUserVar)
            break;
        ++cursor;
        const std::uint8_t* rawName = cursor;
        const int rawLength = ScanEnvironName(cursor, end);

        // The name as the host meant it: ESC prefixes taken off, doubled 0xFF made single.
        QByteArray name;
        for (int i = 0; i < rawLength; ++i) {
            if (rawName[i] == kEnvironEsc && i + 1 < rawLength)
                ++i;
            else if (rawName[i] == IAC && i + 1 < rawLength && rawName[i + 1] == IAC)
                ++i;
            name.append(char(rawName[i]));
        }
        request += FormatString(u"%s \"%s\" ", type == kEnvironVar ? "VAR" : "USERVAR",
                                CodePageConverter::fromBytes(name, unsigned(m_ansiCodePage)));
        if (name.isEmpty()) {
            everything = true;
            continue;
        }
        everything = false;

        if (type == kEnvironVar) {
            const QString empty;
            answer += AppendEnvironVariable(
                kEnvironVar, reinterpret_cast<const std::uint8_t*>(name.constData()),
                int(name.size()), &empty);
            continue;
        }
        QString value;
        if (name == "DEVNAME") {
            value = nextDeviceName();
        } else if (name.startsWith("IBMRSEED")) {
            // The seed that follows the name in the request is not repeated.
            name.truncate(8);
        } else if (name == "IBMMSGQNAME") {
            value = m_profile->MsgqName;
        } else if (name == "IBMMSGQLIB") {
            value = m_profile->MsgqLib;
        } else if (name == "IBMFONT") {
            value = QStringLiteral("011");
        } else if (name == "IBMTRANSFORM") {
            value = (m_profile->TerminalOptions & 0x4000) ? QStringLiteral("1")
                                                          : QStringLiteral("0");
        }
        answer += AppendEnvironVariable(kEnvironUserVar,
                                        reinterpret_cast<const std::uint8_t*>(name.constData()),
                                        int(name.size()), &value);
    }

    if (everything) {
        answerUserVar("DEVNAME", nextDeviceName());
        if (m_requestedFamily == kFamily5250Printer) {
            if (!m_profile->MsgqName.isEmpty())
                answerUserVar("IBMMSGQNAME", m_profile->MsgqName);
            if (!m_profile->MsgqLib.isEmpty())
                answerUserVar("IBMMSGQLIB", m_profile->MsgqLib);
            answerUserVar("IBMFONT", QStringLiteral("011"));
            answerUserVar("IBMTRANSFORM", (m_profile->TerminalOptions & 0x4000)
                                              ? QStringLiteral("1")
                                              : QStringLiteral("0"));
        }
    }

    TraceTelnet('<', "SB %s IAC SE", Utf8(request).constData());
    TraceTelnet('>', "SB %s IAC SE", Utf8(answer).constData());
}

// ---- Record mode ----

void CTermoraSession::CheckRecordMode()
{
    if (m_currentFamily == m_requestedFamily || !m_hostWillBinary || !m_hostWillEor)
        return;
    RemovePersonality();
    m_currentFamily = m_requestedFamily;
    InstallPersonality(m_currentFamily);
}

void CTermoraSession::RevertToNvt()
{
    if (m_currentFamily == kFamilyNvt)
        return;
    RemovePersonality();
    if (!IsCharacterFamily(m_currentFamily))
        m_currentFamily = kFamilyNvt;
    InitScreenSize();
    if (m_view)
        m_view->UpdateScrollBar();
    InstallPersonality(m_currentFamily);
    if (m_shown && m_view)
        m_view->UpdateLayout();
}

// ---- Output and record buffers ----

void CTermoraSession::ReserveOutput(int count)
{
    if (count <= 0)
        return;
    if (m_output.capacity() < m_output.size() + count)
        m_output.reserve(m_output.capacity() + std::max(count, kBufferGrowth));
}

void CTermoraSession::AppendOutput(const std::uint8_t* bytes, int count)
{
    if (!bytes || count <= 0)
        return;
    ReserveOutput(count);
    m_output.append(reinterpret_cast<const char*>(bytes), count);
}

void CTermoraSession::PutOutputByte(std::uint8_t byte)
{
    ReserveOutput(2);
    m_output.append(char(byte));
    if (byte == IAC)
        m_output.append(char(IAC));
}

void CTermoraSession::AppendOutputEscaped(const std::uint8_t* bytes, int count)
{
    if (!bytes || count <= 0)
        return;
    const int doubled = int(std::count(bytes, bytes + count, IAC));
    ReserveOutput(count + doubled);
    for (int i = 0; i < count; ++i) {
        m_output.append(char(bytes[i]));
        if (bytes[i] == IAC)
            m_output.append(char(IAC));
    }
}

void CTermoraSession::FlushOutput()
{
    if (m_output.isEmpty())
        return;
    // Detached first: whatever a send leads to starts a buffer of its own.
    const QByteArray pending = std::exchange(m_output, QByteArray());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pending.constData());
    const int length = int(pending.size());
    if (m_sendUnit <= 0) {
        SendRaw(bytes, length);
        return;
    }
    for (int offset = 0; offset < length; offset += m_sendUnit)
        SendRaw(bytes + offset, std::min(m_sendUnit, length - offset));
}

void CTermoraSession::GrowRecordBuffer(int count)
{
    if (count <= 0)
        return;
    if (m_record.capacity() < m_record.size() + count)
        m_record.reserve(m_record.capacity() + std::max(count, kBufferGrowth));
}

// ---- Sending ----

int CTermoraSession::SendRaw(const std::uint8_t* bytes, int count)
{
    if (State() != SocketStateConnected || !bytes || count <= 0)
        return 0;
    if (IsTracing())
        TraceData(bytes, count, '>');
    m_bytesSent += std::uint64_t(count);
    TransmitBytes(reinterpret_cast<const char*>(bytes), count);
    return count;
}

int CTermoraSession::SendText(const QString& text)
{
    const QByteArray bytes = WideToMultiByte(text, unsigned(m_ansiCodePage));
    return SendRaw(reinterpret_cast<const std::uint8_t*>(bytes.constData()), int(bytes.size()));
}
