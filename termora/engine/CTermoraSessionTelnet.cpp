// The session's side of the Telnet layer (telnet/TelnetProtocol): every received chunk goes
// through the layer, which reports back here; the host's data goes on to the installed family,
// record mode switches the family, and STARTTLS runs the handshake. The outbound side is the
// session's: the output buffer, its flush in units of the send size and the raw send.
//
// Every answer is appended to the output buffer in the order it is made and leaves with the next
// FlushOutput: before the next data byte of the chunk is processed, or at the end of the chunk.
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/connection/SshTransport.h"
#include "termora/engine/telnet/TelnetData.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/TextEncoding.h"
#include "platform/MessageBoxStyle.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/engine/ports/SessionObserver.h"
#include "termora/engine/ports/SessionView.h"
#include "termora/engine/printscreen/ScreenFileWriter.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"

#include <algorithm>
#include <cstring>
#include <utility>

using namespace telnet;

namespace {

// The smallest step by which the output buffer grows.
constexpr int kBufferGrowth = 1024;

} // namespace

// ---- Parsing ----

void CTermoraSession::ProcessReceivedData(const std::uint8_t* bytes, int count)
{
    if (!bytes || count <= 0)
        return;
    m_bytesReceived += std::uint64_t(count);
    m_timers.RestartKeepAlive(CurrentTime());
    if (IsTracing())
        TraceData(bytes, count, '<');

    // A session the user closes while the chunk is parsed (a rejected terminal type) reads no
    // further: the rest of the chunk belongs to a connection that is gone.
    const bool closingBefore = std::exchange(m_closingBeforeChunk, IsMarkedForClosing());
    bool heldData = false;
    if (TelnetOnConnection()) {
        heldData = m_telnet.Receive(bytes, count);
    } else {
        // An SSH channel without Telnet: every byte is the host's, 0xFF included. The family
        // takes a data byte 0xFF as a doubled one, as the Telnet parser hands it over.
        static const std::uint8_t kDataByteFF[2] = {IAC, IAC};
        heldData = true;
        for (int index = 0; index < count && !TelnetReadingStopped();) {
            if (bytes[index] == IAC) {
                DeliverStream(kDataByteFF, 2);
                ++index;
                continue;
            }
            const auto* next = static_cast<const std::uint8_t*>(
                std::memchr(bytes + index, IAC, std::size_t(count - index)));
            const int run = next ? int(next - (bytes + index)) : count - index;
            index += std::clamp(DeliverStream(bytes + index, run), 1, run);
        }
    }
    m_closingBeforeChunk = closingBefore;

    FlushOutput();
    // The rows the chunk sent to the log go into its file together.
    ScreenFiles().WriteWaitingLog();

    if (heldData && CommandProxyLoginPending())
        RunProxyLogin();
}

bool CTermoraSession::TelnetOnConnection() const
{
    return !SshActive() || (m_profile->SSHOptions & sshopt::TelnetOverSsh)
        || !IsCharacterFamily(m_requestedFamily);
}

bool CTermoraSession::SendsBinary() const
{
    return TelnetOnConnection() && m_telnet.SessionWillBinary();
}

bool CTermoraSession::TelnetReadingStopped() const
{
    return !m_closingBeforeChunk && IsMarkedForClosing();
}

TelnetSettings CTermoraSession::CurrentTelnetSettings() const
{
    const CTermoraSessionProfile& p = *m_profile;
    TelnetSettings settings;
    settings.requestedFamily = m_requestedFamily;
    settings.terminalTypes = p.TelnetTerminalType;
    settings.luNames = p.LUname;
    settings.messageQueueName = p.MsgqName;
    settings.messageQueueLibrary = p.MsgqLib;
    settings.hostPrintTransform = (p.TerminalOptions & termopt::HostPrintTransform) != 0;
    settings.tn3270EDisabled = (p.TerminalOptions & termopt::TermoraEDisabled) != 0;
    settings.tn3270EAssociate = (p.TerminalOptions & termopt::TermoraEAssociate) != 0;
    settings.alternateRows = m_alternateRows;
    settings.alternateColumns = m_alternateColumns;
    settings.ansiCodePage = unsigned(m_ansiCodePage);
    settings.startTls = m_tls.context && (p.SSLOptions & sslopt::StartTls);
    settings.tlsRequired = TelnetTlsRequired();
    return settings;
}

bool CTermoraSession::TelnetTlsRequired() const
{
    // The command proxy's login dialogue is in the clear by nature; the host's turn comes after.
    return m_tls.context && (m_profile->SSLOptions & sslopt::StartTls)
           && !CommandProxyLoginPending();
}

void CTermoraSession::QueueTelnetOutput(const std::uint8_t* bytes, int count)
{
    AppendOutput(bytes, count);
}

void CTermoraSession::FlushTelnetOutput()
{
    FlushOutput();
}

bool CTermoraSession::InRecordMode() const
{
    return IsRecordFamily(m_currentFamily);
}

int CTermoraSession::DeliverStream(const std::uint8_t* bytes, int count)
{
    if (!IsCharacterFamily(m_currentFamily) || !m_personality.HostData)
        return 0;
    return DeliverHostData(bytes, count);
}

void CTermoraSession::DeliverRecord(const std::uint8_t* bytes, int count)
{
    if (m_personality.HostData)
        DeliverHostData(bytes, count);
}

int CTermoraSession::DeliverHostData(const std::uint8_t* bytes, int count)
{
    const bool changedBefore = m_screenChanged;
    const int cursorBefore = m_cursorAddress;
    m_screenChanged = false;
    const std::weak_ptr<const void> life = LifeToken();
    const int taken = m_personality.HostData(*this, count, bytes);
    if (life.expired())
        return taken;
    const bool changed = m_screenChanged;
    m_screenChanged = m_screenChanged || changedBefore;
    NotifyScreenUpdated(changed ? std::uint8_t(SessionObserver::kPsUpdated
                                               | SessionObserver::kOiaUpdated)
                                : std::uint8_t(0),
                        true);
    if (m_cursorAddress != cursorBefore)
        NotifyCursorMoved();
    return taken;
}

void CTermoraSession::TraceTelnetLine(char kind, const QString& text)
{
    if (!IsTracing())
        return;
    if (kind == ';')
        TraceText(';', "%s", text.toUtf8().constData());
    else
        TraceTelnet(kind, "%s", text.toUtf8().constData());
}

void CTermoraSession::TerminalTypeAsked()
{
    if (IsRecordFamily(m_requestedFamily))
        CheckRecordMode();
    else if (m_requestedFamily == kFamilyVt100 || m_requestedFamily == kFamilyVt220)
        m_currentFamily = m_requestedFamily;
}

void CTermoraSession::RecordModeAgreed()
{
    CheckRecordMode();
}

void CTermoraSession::RecordModeWithdrawn()
{
    RevertToNvt();
}

bool CTermoraSession::ContinueInNvt()
{
    const QString text = FormatString(LoadResourceString(sessiontext::TerminalTypeRejected),
                                      m_profile->TelnetTerminalType);
    const int answer =
        AskUser(text, platform::MB_YESNO | platform::MB_ICONQUESTION);
    if (answer == platform::IDYES)
        return true;
    CloseConnection(true);
    MarkForClosing();
    return false;
}

bool CTermoraSession::StartTlsHandshake()
{
    StartTls();
    return State() == SocketStateConnected && TlsSession() != nullptr;
}

void CTermoraSession::TlsNotOffered()
{
    const QString message =
        FormatString(LoadResourceString(sessiontext::TlsNotOffered), m_currentHost, m_currentPort);
    EndConnection(message);
}

// ---- Record mode ----

void CTermoraSession::CheckRecordMode()
{
    if (m_currentFamily == m_requestedFamily || !m_telnet.HostWillBinary()
        || !m_telnet.HostWillEor())
        return;
    RemovePersonality();
    m_currentFamily = m_requestedFamily;
    InstallPersonality(m_currentFamily);
}

void CTermoraSession::RevertToNvt()
{
    if (m_currentFamily == kFamilyNvt)
        return;
    // The rows on the screen go to the session log before the screen is made anew (a reconnect,
    // the host leaving record mode): the log stays whole.
    ScreenFiles().FlushLog();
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

// ---- The output buffer ----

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
    AppendOutputEscaped(&byte, 1);
}

void CTermoraSession::AppendOutputEscaped(const std::uint8_t* bytes, int count)
{
    if (!bytes || count <= 0)
        return;
    ReserveOutput(count + int(std::count(bytes, bytes + count, IAC)));
    AppendHostData(m_output, bytes, count);
}

void CTermoraSession::AppendHostData(QByteArray& out, const std::uint8_t* bytes, int count) const
{
    if (TelnetOnConnection())
        telnet::AppendData(out, bytes, count);
    else if (bytes && count > 0)
        out.append(reinterpret_cast<const char*>(bytes), count);
}

int CTermoraSession::SendHostData(const std::uint8_t* bytes, int count)
{
    QByteArray data;
    data.reserve(qsizetype(count) * 2);
    AppendHostData(data, bytes, count);
    return SendRaw(reinterpret_cast<const std::uint8_t*>(data.constData()), int(data.size()));
}

int CTermoraSession::SendHostRecord(const std::uint8_t* bytes, int count)
{
    QByteArray record;
    record.reserve(qsizetype(count) * 2 + 2);
    AppendHostData(record, bytes, count);
    record.append(char(IAC));
    record.append(char(EOR));
    return SendRaw(reinterpret_cast<const std::uint8_t*>(record.constData()), int(record.size()));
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

// ---- Sending ----

int CTermoraSession::SendRaw(const std::uint8_t* bytes, int count)
{
    if (State() != SocketStateConnected || !bytes || count <= 0)
        return 0;
    // Until the SSH client carries the connection nothing typed may reach the SSH server: it
    // would break the version exchange.
    if (SshMode() && !SshActive())
        return 0;
    // Nor before the SSH shell runs (key exchange and login), unless the receive loop holds them
    // for after it.
    if (SshActive() && !m_ssh->ShellRunning() && !m_ssh->InReceiveLoop())
        return 0;
    if (IsTracing())
        TraceData(bytes, count, '>');
    m_bytesSent += std::uint64_t(count);
    if (SshActive())
        m_ssh->Send(QByteArray(reinterpret_cast<const char*>(bytes), count));
    else
        TransmitBytes(reinterpret_cast<const char*>(bytes), count);
    return count;
}

int CTermoraSession::SendText(const QString& text)
{
    const QByteArray bytes = WideToMultiByte(text, unsigned(m_ansiCodePage));
    return SendRaw(reinterpret_cast<const std::uint8_t*>(bytes.constData()), int(bytes.size()));
}
