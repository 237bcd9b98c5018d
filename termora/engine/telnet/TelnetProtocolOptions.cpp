// Option negotiation (RFC 855) and the subnegotiations of the options the session takes: BINARY
// (RFC 856), ECHO (RFC 857), SUPPRESS GO-AHEAD (RFC 858), TIMING-MARK (RFC 860), END-OF-RECORD
// (RFC 885), NAWS (RFC 1073), TERMINAL-TYPE (RFC 1091), FLOW-CONTROL (RFC 1372) and STARTTLS.
// TN3270E and NEW-ENVIRON have files of their own.
#include "termora/engine/telnet/TelnetProtocol.h"

#include "termora/engine/telnet/TelnetCodes.h"
#include "termora/engine/telnet/TelnetText.h"
#include "common/TextEncoding.h"

using namespace telnet;

namespace {

constexpr unsigned kUtf8CodePage = 65001;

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

} // namespace

void TelnetProtocol::SendOptionReply(std::uint8_t command, std::uint8_t option)
{
    Queue({IAC, command, option});
    Trace('>', CommandText(command, option));
}

void TelnetProtocol::HandleOption(std::uint8_t command, std::uint8_t option)
{
    Trace('<', CommandText(command, option));
    const TelnetSettings settings = m_events.CurrentTelnetSettings();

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
            AfterRecordModeAgreed();
        else
            m_events.RecordModeWithdrawn();
    };

    // A UTF-8 character session sends its typed characters with all eight bits: without BINARY
    // the host's terminal strips the eighth bit. It offers BINARY for its side once the host
    // shows that it speaks Telnet. Other character sessions refuse BINARY both ways.
    const bool character = IsCharacterFamily(settings.requestedFamily);
    const bool eightBit = character && settings.ansiCodePage == kUtf8CodePage;
    if (eightBit && !m_binaryOffered && !m_sessionWillBinary
        && !(option == OptBinary && (command == DO || command == DONT))) {
        m_binaryOffered = true;
        m_binaryAwaited = true;
        Queue({IAC, WILL, OptBinary});
        Trace('>', CommandText(WILL, OptBinary));
    }

    switch (option) {
    case OptBinary:
        if (!eightBit) {
            // The other character families take no binary transmission.
            recordOption(m_hostWillBinary, m_sessionWillBinary, character);
        } else if (command == WILL) {
            // The host's data stays NVT text.
            SendOptionReply(DONT, option);
        } else if (command == DO) {
            // The answer to the offer is not answered again.
            if (!m_sessionWillBinary && !m_binaryAwaited)
                SendOptionReply(WILL, option);
            m_sessionWillBinary = true;
            m_binaryOffered = true;
            m_binaryAwaited = false;
        } else if (command == DONT) {
            if (m_sessionWillBinary)
                SendOptionReply(WONT, option);
            m_sessionWillBinary = false;
            m_binaryOffered = true;
            m_binaryAwaited = false;
        }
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

    case OptSuppressGoAhead: {
        const bool hostSide = command == WILL || command == WONT;
        const bool enable = command == WILL || command == DO;
        bool& agreed = hostSide ? m_hostWillSga : m_sessionWillSga;
        if (agreed != enable) {
            agreed = enable;
            SendOptionReply(AgreeingReply(command), option);
        }
        break;
    }

    case OptTimingMark:
        if (command == WILL) {
            SendOptionReply(DONT, option);
        } else if (command == WONT) {
            if (m_timingMarkAgreed) {
                m_timingMarkAgreed = false;
                SendOptionReply(DONT, option);
            }
        } else {
            m_timingMarkAgreed = command == DO;
            SendOptionReply(AgreeingReply(command), option);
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
        else if (command == DO && IsFamilyIn5250Group(settings.requestedFamily)
                 && !m_luList.isEmpty())
            SendOptionReply(WILL, option);
        else
            SendOptionReply(WONT, option);
        break;

    case OptTn3270E:
        if (command == WILL) {
            if (IsFamilyIn3270Group(settings.requestedFamily)) {
                m_state3270E = State3270EAgreed;
                SendOptionReply(DO, option);
            } else {
                m_state3270E = State3270EOff;
                SendOptionReply(DONT, option);
            }
        } else if (command == DO) {
            if (!IsFamilyIn3270Group(settings.requestedFamily) || settings.tn3270EDisabled) {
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
        } else if (command == DO && settings.startTls) {
            SendOptionReply(WILL, option);
            Queue({IAC, SB, OptStartTls, StartTlsFollows, IAC, SE});
            Trace('>', QStringLiteral("SB STARTTLS FOLLOWS IAC SE"));
        } else {
            SendOptionReply(WONT, option);
        }
        // A host that refuses STARTTLS has ended what it has to say about it.
        if (command == WONT || command == DONT)
            RefuseClearText();
        break;

    default:
        SendOptionReply(RefusingReply(command), option);
        break;
    }
}

void TelnetProtocol::AfterRecordModeAgreed()
{
    // Record mode ends the host's negotiation: TLS by STARTTLS must be running by then.
    if (m_hostWillBinary && m_hostWillEor && RefuseClearText())
        return;
    m_events.RecordModeAgreed();
}

// ---- Subnegotiations ----

void TelnetProtocol::HandleSubnegotiation()
{
    const std::uint8_t option = m_iacBuffer[2];
    const std::uint8_t code = m_iacBuffer[3];

    switch (option) {
    case OptTerminalType:
        if (code == SubSend)
            AnswerTerminalTypeSend();
        break;

    case OptFlowControl:
        m_flowControl = code;
        Trace('<', QStringLiteral("SB FLOW-CONTROL %1 IAC SE").arg(unsigned(code)));
        break;

    case OptNewEnviron:
        if (code != SubSend)
            break;
        Queue({IAC, SB, OptNewEnviron, SubIs});
        // The SEND list runs from after the SEND byte to the closing IAC SE.
        AnswerNewEnviron(m_iacBuffer.data() + 4, m_iacLength - 6);
        Queue({IAC, SE});
        break;

    case OptTn3270E:
        Handle3270ESubnegotiation();
        break;

    case OptStartTls:
        HandleStartTls();
        break;

    default:
        break;
    }
}

void TelnetProtocol::AnswerTerminalTypeSend()
{
    Trace('<', QStringLiteral("SB TERMINAL-TYPE SEND IAC SE"));
    if (!m_terminalTypeSent) {
        m_terminalTypeSent = true;
        m_events.TerminalTypeAsked();
        SendTerminalType();
        return;
    }

    // The host did not take the last type: the next LU, then the next type, then the user.
    const TelnetSettings settings = m_events.CurrentTelnetSettings();
    const QString profileLus = ProfileLuNames();
    if (IsFamilyIn3270Group(settings.requestedFamily) && !settings.luNames.isEmpty()
        && m_luList != profileLus) {
        const bool luListEmpty = m_luList.isEmpty();
        SendTerminalType();
        if (luListEmpty)
            m_luList = profileLus;
    } else if (!m_terminalTypeList.isEmpty()) {
        m_terminalType = TakeFirstEntry(m_terminalTypeList, u";");
        m_luList = profileLus;
        SendTerminalType();
    } else if (m_events.ContinueInNvt()) {
        SendTerminalType();
        m_events.RecordModeWithdrawn();
        m_terminalType = QStringLiteral("NVT");
        m_terminalTypeSent = false;
    }
}

void TelnetProtocol::HandleStartTls()
{
    Trace('<', QStringLiteral("SB STARTTLS IAC SE"));
    if (!m_events.CurrentTelnetSettings().startTls) {
        Queue({IAC, DONT, OptStartTls});
        Trace('>', CommandText(DONT, OptStartTls));
        return;
    }
    // What is still waiting goes out in the clear before the handshake.
    m_events.FlushTelnetOutput();
    m_tlsStarted = m_events.StartTlsHandshake();
    // From FOLLOWS on the host speaks TLS: whatever came after it in the clear was put there by
    // someone else.
    m_dropRestOfChunk = true;
    m_clearTextAfterFollows = true;
}

void TelnetProtocol::SendTerminalType()
{
    const TelnetSettings settings = m_events.CurrentTelnetSettings();
    QString name = m_terminalType;
    if (name.compare(QLatin1String("IBM-DYNAMIC"), Qt::CaseInsensitive) == 0)
        name = QStringLiteral("IBM-3278-5-E");
    if (IsFamilyIn3270Group(settings.requestedFamily) && !m_luList.isEmpty())
        name += u'@' + TakeFirstEntry(m_luList, u";");

    Queue({IAC, SB, OptTerminalType, SubIs});
    QueueEscaped(WideToMultiByte(name, settings.ansiCodePage));
    Queue({IAC, SE});
    Trace('>', QStringLiteral("SB TERMINAL-TYPE IS %1 IAC SE").arg(name));
}

void TelnetProtocol::SendWindowSize()
{
    const TelnetSettings settings = m_events.CurrentTelnetSettings();
    const int width = settings.alternateColumns;
    const int height = settings.alternateRows;
    Queue({IAC, SB, OptNaws});
    QByteArray size;
    for (const int value : {width, height}) {
        size.append(char((value >> 8) & 0xFF));
        size.append(char(value & 0xFF));
    }
    QueueEscaped(size);
    Queue({IAC, SE});
    Trace('>', QStringLiteral("SB NAWS %1 %2 IAC SE").arg(width).arg(height));
}
