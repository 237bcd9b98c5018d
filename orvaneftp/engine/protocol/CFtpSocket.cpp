/*
 * Moves the bytes of an FTP connection, plain or through TLS, and tells its owner the outcome as
 * codes through Report. SetSendBuffer and SetReceiveBuffer set up the work, and OnSend, OnReceive
 * and OnClose carry it on as the socket allows. Control bytes go through the reply parser to
 * ParseReplies, a listing is collected until the peer ends it, and file data goes straight into
 * the caller's buffer. An owner may close the socket from within a report, so loops that go on
 * afterwards check StillOpen first. CheckTimeouts works from tick fields in which 0 means that
 * nothing is being timed.
 */
#include "orvaneftp/engine/protocol/CFtpSocket.h"

#include "orvaneftp/engine/protocol/CFtpReplyParser.h"
#include "orvaneftp/engine/protocol/CFtpSocketPort.h"
#include "orvaneftp/engine/protocol/FtpSocketInternals.h"
#include "platform/SocketError.h"

#include <QHostInfo>
#include <QObject>

#include <cerrno>

#include <arpa/inet.h>
#include <cstring>
#include <utility>
#include <sys/socket.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

using platform::lastSocketError;
using platform::setLastSocketError;

using namespace FtpSocketInternals;

namespace {

// The session state of a keep-alive NOOP: its replies stay out of the log.
constexpr int kFtpNoopState = 38;

// A command whose argument is a secret: the trace shows the verb only.
bool ftpIsSecretCommand(const char* data, int length)
{
    // The blank after the verb is part of the match, so five bytes are needed; case is folded, so
    // "pass x" counts as secret too.
    if (length < 5)
        return false;
    const QByteArray verb = QByteArray(data, 5).toUpper();
    return verb == "PASS " || verb == "ACCT ";
}

} // namespace

// The flag is shared because the receive loops keep their own copy, which outlives the socket when
// an owner destroys it during a report.
CFtpSocket::CFtpSocket() : m_alive(std::make_shared<bool>(true)), m_context(new QObject)
{
}

// The flag is cleared before Close, so that a loop further up the call stack finds its copy false
// and stops.
CFtpSocket::~CFtpSocket()
{
    *m_alive = false;
    Close();
    m_context.reset();
}

// With data false the mode stays as it was.
void CFtpSocket::SetOwner(CFtpSocketOwner* owner, bool data)
{
    m_owner = owner;
    if (data)
        m_mode = ModeData;
}

// A socket object without a valid handle counts as no socket, which is the state after a close.
bool CFtpSocket::HasSocket() const
{
    return m_socket && m_socket->handle() != platform::kInvalidSocket;
}

int CFtpSocket::SocketHandle() const
{
    return m_socket ? m_socket->handle() : platform::kInvalidSocket;
}

int CFtpSocket::ListenHandle() const
{
    return m_listenSocket ? m_listenSocket->handle() : platform::kInvalidSocket;
}

// Fails for families other than IPv4 and IPv6, because AddressText and AddressPort read whatever
// is not IPv6 as an IPv4 address.
bool CFtpSocket::PeerAddress(sockaddr_storage& peer) const
{
    if (!HasSocket())
        return false;
    socklen_t length = sizeof peer;
    return ::getpeername(m_socket->handle(), reinterpret_cast<sockaddr*>(&peer), &length) == 0
           && (peer.ss_family == AF_INET || peer.ss_family == AF_INET6);
}

QString CFtpSocket::AddressText(const sockaddr_storage& address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text,
                    sizeof text);
    else
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text,
                    sizeof text);
    return QString::fromLatin1(text);
}

std::uint16_t CFtpSocket::AddressPort(const sockaddr_storage& address)
{
    return ntohs(address.ss_family == AF_INET6
                     ? reinterpret_cast<const sockaddr_in6&>(address).sin6_port
                     : reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

void CFtpSocket::Report(int code, int closeFlag, int error)
{
    if (m_owner)
        m_owner->OnReply(code, closeFlag, error);
}

void CFtpSocket::Log(FtpLogKind kind, const QString& text)
{
    if (m_owner)
        m_owner->LogLine(kind, text);
}

// Answers whether the connection a loop began with is still the current one. Close raises
// m_generation, so a socket that was closed and opened again during a report is told apart from
// the one the loop was reading. The flag is tested first, and the generation is not read once it
// is false.
bool CFtpSocket::StillOpen(const std::shared_ptr<bool>& alive, std::uint64_t generation) const
{
    return *alive && m_generation == generation;
}

void CFtpSocket::TraceSent(const char* data, int length)
{
    if (!m_owner || length <= 0)
        return;
    m_owner->TraceSocketData('>', SocketHandle(), data, length);
}

// An unfinished handshake takes the notification for itself, whatever its error, and the caller
// must stop. Outside a handshake an error is reported here under the caller's failure code, so the
// caller has work to do only on true.
bool CFtpSocket::TakesNotification(int error, int failureCode)
{
    if (!HasSocket())
        return false;
    if (m_handshake != Handshake::None) {
        ContinueHandshake();
        return false;
    }
    if (error != 0) {
        Report(failureCode, CloseFlag(), error);
        return false;
    }
    return true;
}

void CFtpSocket::OnSend(int error)
{
    if (!TakesNotification(error, kFtpSendFailed))
        return;
    SendPending(true);
}

// Tries a command at once instead of waiting for OnSend. A failure is not reported here: the
// unsent rest stays in place, so a later OnSend tries it again and reports what it meets.
bool CFtpSocket::SendNow()
{
    if (IsDataConnection() || !HasSocket() || !m_connected || m_handshake != Handshake::None)
        return false;
    return SendPending(false);
}

// Sends from m_sendOffset onwards and returns true only when the whole buffer has gone out. When
// the socket or the TLS layer cannot take more, it returns false with the position kept, and the
// next call resumes there.
bool CFtpSocket::SendPending(bool report)
{
    const char* data = m_sendBuffer.load();
    const int length = m_sendLength.load();
    if (!data || m_sendOffset >= length)
        return false;
    if (m_sendOffset == 0)
        m_activityTick = ftpTickNow();
    const bool secret = !IsDataConnection() && ftpIsSecretCommand(data, length);
    while (m_sendOffset < length) {
        const int before = m_sendOffset;
        // A buffer of 150000 bytes is offered as 65536, 65536 and 18928 bytes if each piece is
        // taken whole.
        const int chunk = std::min(length - before, 65536);
        int sent = 0;
        if (m_tls) {
            // SSL_get_error also looks at the thread's error queue, so an entry left by an earlier
            // call would be taken for a failure of this one. The socket error is zeroed for the
            // same reason: a value found afterwards belongs to this write.
            ERR_clear_error();
            setLastSocketError(0);
            sent = SSL_write(m_tls, data + before, chunk);
            if (sent <= 0) {
                const int errorClass = SSL_get_error(m_tls, sent);
                // The offset has not moved, so the next call repeats the write with the same bytes
                // and length, as OpenSSL expects after such a result.
                if (errorClass == SSL_ERROR_WANT_READ || errorClass == SSL_ERROR_WANT_WRITE)
                    return false;
                const int socketError = lastSocketError();
                if (report)
                    Report(kFtpSendFailed, CloseFlag(), socketError != 0 ? socketError : errorClass);
                return false;
            }
        } else {
            sent = m_socket->send(data + before, chunk);
            if (sent < 0) {
                const int socketError = lastSocketError();
                if (ftpIsRetry(socketError))
                    return false;
                if (report)
                    Report(kFtpSendFailed, CloseFlag(), socketError);
                return false;
            }
        }
        if (secret) {
            // The masked line is traced once, with the first piece. Later pieces of a secret
            // command leave no trace, since they could hold part of the argument.
            if (before == 0) {
                const QByteArray masked = QByteArray(data, 4) + " ********\r\n";
                TraceSent(masked.constData(), int(masked.size()));
            }
        } else {
            TraceSent(data + before, sent);
        }
        m_sendOffset = before + sent;
    }
    // The send state is emptied before the report below, so a buffer that the owner sets from
    // within OnReply is not wiped on return.
    m_sendOffset = 0;
    m_sendLength = 0;
    m_sendBuffer = nullptr;
    // A finished data block is itself the result and is reported at once. A finished command
    // reports nothing here, because its result is the server's reply, and the idle clock starts
    // for that.
    if (IsDataConnection()) {
        m_activityTick = 0;
        Report(kFtpOk);
    } else {
        m_ownedSend.clear();
        m_activityTick = ftpTickNow(); // a reply is now awaited
        m_progressTick = 0;
        m_progressBytes = 0;
    }
    return true;
}

// On a data connection only the pointer is kept, so the caller's memory must stay valid until the
// send is reported. A command is copied and may be released on return. The length is stored last:
// after a finished send it is 0, and SendPending does nothing until it is set.
void CFtpSocket::SetSendBuffer(const char* data, int length)
{
    m_sendOffset = 0;
    if (IsDataConnection()) {
        m_sendBuffer = data;
    } else {
        m_ownedSend = QByteArray(data, length);
        m_sendBuffer = m_ownedSend.constData();
    }
    m_sendLength = length;
}

void CFtpSocket::AwaitReply()
{
    m_activityTick = ftpTickNow();
}

// Offers a buffer for the next data read; null withdraws it. The size is stored before the pointer
// because ReceiveIntoCallerBuffer takes the pointer first and then relies on the size. A size of 0
// or less stands for kBlockSize.
void CFtpSocket::SetReceiveBuffer(char* buffer, int size)
{
    m_receiveCount = 0;
    m_callerSize = size > 0 ? size : kBlockSize;
    m_callerBuffer = buffer;
    if (buffer) {
        // While CheckTimeouts runs, m_timerNow holds the time of that check, so a read started
        // from one of its reports is stamped with the same time.
        if (m_timerNow == 0)
            m_timerNow = ftpTickNow();
        m_activityTick = m_timerNow;
        // A read after one that made progress starts a fresh idle time; one amid a trickle
        // goes on counting from the trickle's start.
        if (m_progressBytes == 0)
            m_progressTick = 0;
    }
}

// What is returned depends on the mode: the last filled caller buffer on a data connection, the
// last complete reply on a control connection, and otherwise the listing collected so far. The
// pointer refers to the socket's own or the caller's memory and is not a copy. A reply stays
// readable until the next one replaces it, even after Close.
const char* CFtpSocket::GetReceived(int& count) const
{
    if (m_mode == ModeData) {
        count = m_receiveCount;
        return m_deliveredBuffer;
    }
    if (m_mode == ModeControl) {
        count = int(m_lastReply.size());
        return m_lastReply.constData();
    }
    count = int(m_received.size());
    return m_received.constData();
}

// Reads once and folds plain and TLS results into one scheme: a positive count of bytes, 0 at the
// end of the connection, -1 for a failure whose cause is in the last socket error, and -2 when
// nothing can be read for now. An end also sets m_closing, which tells the callers that the 0 is
// final.
int CFtpSocket::ReadBlock(char* block, int size)
{
    if (m_tls) {
        ERR_clear_error();
        setLastSocketError(0);
        const int result = SSL_read(m_tls, block, size);
        if (result > 0)
            return result;
        const int errorClass = SSL_get_error(m_tls, result);
        if (errorClass == SSL_ERROR_WANT_READ || errorClass == SSL_ERROR_WANT_WRITE)
            return -2;
        if (errorClass == SSL_ERROR_SYSCALL && ftpIsRetry(lastSocketError()))
            return -2;
        // A close-notify, or any other end of the TLS session: the peer's end.
        m_closing = true;
        return EndOfData();
    }
    const int result = m_socket->receive(block, size);
    if (result > 0)
        return result;
    if (result == 0) {
        m_closing = true;
        return EndOfData();
    }
    return ftpIsRetry(lastSocketError()) ? -2 : -1;
}

// Decides whether an end is a proper one. If OnClose noted an error on a data connection, the end
// becomes -1 with that error put back, so a transfer that was cut off is not reported as a
// complete file.
int CFtpSocket::EndOfData()
{
    if (m_resetError == 0)
        return 0;
    // The reset was seen as the connection's end was looked for: it is the read's failure.
    setLastSocketError(m_resetError);
    return -1;
}

// Reads what has arrived and passes it on according to the mode. File data is left to
// ReceiveIntoCallerBuffer; control and listing bytes are read here block by block, until nothing
// more can be expected without another notification.
void CFtpSocket::OnReceive(int error)
{
    if (!TakesNotification(error, kFtpReceiveFailed))
        return;
    // Protected data is read through TLS only; what comes before the handshake waits for it.
    if (m_dataProtected && IsDataConnection() && !m_tls)
        return;
    // A data read delivers into the buffer of a read request; without one the bytes wait. The
    // TLS layer still takes what is not data (a new session ticket for the next connection).
    if (m_mode == ModeData && !m_callerBuffer.load()) {
        if (m_tls) {
            char byte = 0;
            ERR_clear_error();
            SSL_peek(m_tls, &byte, 1);
        }
        return;
    }

    if (m_mode == ModeData) {
        ReceiveIntoCallerBuffer();
        return;
    }
    // Handling a reply calls the owner, which may close or destroy this socket, so both values are
    // kept locally for the check after ParseReplies.
    const std::shared_ptr<bool> alive = m_alive;
    const std::uint64_t generation = m_generation;
    for (;;) {
        char block[kBlockSize];
        const int count = ReadBlock(block, kBlockSize);
        if (count == -2)
            return;
        if (count == -1) {
            ReportReceiveFailure();
            return;
        }
        if (count == 0) {
            if (!m_closing)
                return;
            if (m_mode == ModeControl) {
                Report(kFtpClosed);
                return;
            }
            // The listing is complete.
            const QByteArray listing = m_received;
            // The listing was copied first because Close empties m_received. The socket is closed
            // and back in data mode before the owner gets the data, so the owner finds it ready
            // for its next use.
            Close();
            m_mode = ModeData;
            if (m_owner)
                m_owner->OnListingData(listing.constData(), int(listing.size()));
            return;
        }

        CountReceived(count);
        if (m_owner) {
            m_owner->TraceSocketData('<', SocketHandle(), block, count);
            m_owner->AddReceivedBytes(std::uint64_t(count));
        }
        if (m_mode == ModeControl) {
            m_replyParser.Feed(block, std::size_t(count));
            ParseReplies();
            if (!StillOpen(alive, generation))
                return;
            // Bytes without a line feed stay in the parser, so without this limit a server that
            // never ends a line would make the buffer grow on and on.
            if (qsizetype(m_replyParser.Pending()) > kLongestReplyLine) {
                Log(kLogError, QStringLiteral("Reply line longer than %1 bytes").arg(kLongestReplyLine));
                Report(kFtpReceiveFailed, 1, EMSGSIZE);
                return;
            }
        } else {
            const CFtpSocketOwner::ConnectSettings settings =
                m_owner ? m_owner->GetConnectSettings() : CFtpSocketOwner::ConnectSettings{};
            // The sum is tested before appending. With a limit of 1000 and 900 bytes held, a block
            // of 100 is still accepted and one of 101 ends the listing.
            if (std::uint64_t(m_received.size()) + std::uint64_t(count) > settings.listingLimit) {
                Close();
                m_mode = ModeData;
                Log(kLogError, QStringLiteral("Listing larger than %1 bytes").arg(settings.listingLimit));
                Report(kFtpReceiveFailed, 0, EFBIG);
                return;
            }
            m_received.append(block, count);
        }
        // Plain reads come again by notification; decrypted bytes the TLS layer still holds do
        // not, and an ending connection is drained now.
        if (!m_closing && !(m_tls && SSL_pending(m_tls) > 0))
            return;
        if (!HasSocket())
            return;
    }
}

// Must directly follow the failed read, since it takes the cause from the last socket error. A
// reset by the peer is reported as a closed connection, other errors as a failed receive.
void CFtpSocket::ReportReceiveFailure()
{
    const int socketError = lastSocketError();
    Report(socketError == platform::WSAECONNRESET ? kFtpClosed : kFtpReceiveFailed, CloseFlag(),
           socketError);
}

// Fills the buffer of the pending read request with as much as is available and completes the
// request with that. A buffer of 4096 bytes with 1000 bytes at hand is delivered with a count of
// 1000. On a failure the bytes read so far are not delivered.
void CFtpSocket::ReceiveIntoCallerBuffer()
{
    // Taking the pointer out of its slot makes this call the only one to complete the request, and
    // leaves the slot free for a buffer set from within the report.
    char* buffer = m_callerBuffer.exchange(nullptr);
    if (!buffer)
        return;
    const int size = m_callerSize;
    int filled = 0;
    while (filled < size) {
        const int count = ReadBlock(buffer + filled, size - filled);
        if (count == -2)
            break;
        if (count == -1) {
            ReportReceiveFailure();
            return;
        }
        if (count == 0) {
            // The bytes before the end go first; the next read finds the end.
            if (!m_closing || filled > 0)
                break;
            // End of file: the read request completes with no bytes.
            Close();
            // Set after Close, which clears both fields; the owner then gets its own buffer back
            // with a count of 0, the sign of the end of the file.
            m_deliveredBuffer = buffer;
            m_receiveCount = 0;
            Report(kFtpOk);
            return;
        }
        CountReceived(count);
        if (m_owner) {
            m_owner->TraceSocketData('<', SocketHandle(), buffer + filled, count);
            m_owner->AddReceivedBytes(std::uint64_t(count));
        }
        filled += count;
    }
    if (filled == 0) {
        // Nothing yet: the buffer waits for the next notification (unless it was withdrawn).
        char* none = nullptr;
        m_callerBuffer.compare_exchange_strong(none, buffer);
        return;
    }
    m_deliveredBuffer = buffer;
    m_receiveCount = filled;
    // No read is pending now, so the idle clock stands still until SetReceiveBuffer starts it
    // again.
    m_activityTick = 0;
    Report(kFtpOk);
}

// Takes the complete lines out of the parser, gathers them in m_replyLines and hands a reply to
// the owner once its last line is there. Lines of an unfinished reply stay gathered until more
// bytes arrive.
void CFtpSocket::ParseReplies()
{
    const std::shared_ptr<bool> alive = m_alive;
    const std::uint64_t generation = m_generation;
    CFtpReplyParser::Line line;
    while (m_replyParser.Next(line)) {
        if (line.text.size() > kLongestReplyLine) {
            Log(kLogError, QStringLiteral("Reply line longer than %1 bytes").arg(kLongestReplyLine));
            Report(kFtpReceiveFailed, 1, EMSGSIZE);
            return;
        }
        if (m_owner && m_owner->SessionState() != kFtpNoopState)
            Log(line.code < 500 ? kLogReply : kLogError, QString::fromUtf8(line.text));
        m_replyLines += line.text;
        m_replyLines += "\r\n";
        // The line limit alone would not bound a multi-line reply that never ends, so the gathered
        // text has its own limit.
        if (m_replyLines.size() > kLongestReply) {
            Log(kLogError, QStringLiteral("Reply longer than %1 bytes").arg(kLongestReply));
            Report(kFtpReceiveFailed, 1, EMSGSIZE);
            return;
        }
        if (!line.ends)
            continue;
        m_awaitingWelcome = false;
        // The reply's lines stay readable for the owner (GetReceived, LastReply), its first line
        // first.
        m_lastReply = std::exchange(m_replyLines, QByteArray());
        // The clocks stop only when nothing is left unparsed. If "150 ..." and "226 ..." arrive in
        // one block, the first leaves them running and the second stops them.
        if (m_replyParser.Pending() == 0) {
            m_activityTick = 0;
            m_progressTick = 0;
            m_progressBytes = 0;
            if (m_owner)
                m_owner->ClearReceivedBytes();
        }
        // The owner may decline a reply; it is then not reported, and the loop goes on unless the
        // connection changed during the call.
        if (m_owner && !m_owner->TakesReply(line.code)) {
            if (!StillOpen(alive, generation))
                return;
            continue;
        }
        // Passed on before the report, so the owner already knows the size when it handles the
        // 150. A line "150 Opening x (1234 bytes)" gives 1234.
        if (line.code == 150 && m_owner)
            m_owner->SetAnnouncedSize(CFtpReplyParser::AnnouncedSize(line.text));
        // Noted before the report, because the owner may start TLS while it handles the reply.
        const bool plain = m_tls == nullptr;
        Report(line.code);
        if (!StillOpen(alive, generation))
            return;
        if (plain && m_tls) {
            // The reply started TLS: what came in the clear after it was never protected, and
            // it is no reply of the server's to anything that follows.
            if (m_replyParser.Pending() > 0)
                Log(kLogError, QStringLiteral("Ignored %1 bytes received in the clear before the TLS "
                                      "handshake")
                           .arg(m_replyParser.Pending()));
            m_replyParser.Reset();
            m_replyLines = QByteArray();
            return;
        }
    }
}

// The peer has ended the connection, but bytes that came before the end may still be unread. With
// m_closing set, OnReceive is run once more to drain them. On a data connection the error is only
// kept in m_resetError, so that EndOfData raises it after those bytes have been read.
void CFtpSocket::OnClose(int error)
{
    if (!HasSocket())
        return;
    m_closing = true;
    if (IsDataConnection())
        m_resetError = error;
    if (m_handshake != Handshake::None) {
        HandshakeFailed(SSL_ERROR_SYSCALL);
        return;
    }
    m_socket->shutdown(SHUT_WR);
    m_socket->select(0);
    OnReceive(0);
}

bool CFtpSocket::CheckTimeouts(std::uint32_t now)
{
    // 0 marks m_timerNow as unset, so a clock that reads exactly 0 is stored as 1.
    m_timerNow = now == 0 ? 1 : now;
    // Clears the stored time on whichever return is taken, so that no later read is stamped with
    // the time of this check.
    struct ClearTimerNow
    {
        std::uint32_t& field;
        ~ClearTimerNow() { field = 0; }
    } clearTimerNow{m_timerNow};

    // The user answers the certificate question: the time the answer takes is nobody's delay.
    if (m_userAnswering)
        return true;
    // The handshake has its own limit, apart from the connect and data timeouts. Its state is
    // reset before the report, so the next check does not report the same failure again.
    if (m_handshake != Handshake::None && now - m_handshakeStart >= kTlsHandshakeLimitMs) {
        m_handshake = Handshake::None;
        Log(kLogError, QStringLiteral("Handshaking failed!  Reason: no answer within %1 seconds")
                   .arg(kTlsHandshakeLimitMs / 1000));
        Report(kFtpTlsFailure);
        return false;
    }
    const std::uint32_t tick = m_activityTick.load();
    // Activity may be stamped after the caller read the clock. With now 1000 and a tick of 1005
    // the unsigned difference would be 4294967291 and would look like a timeout; read as signed it
    // is -5 and the check ends here.
    if (tick != 0 && std::int32_t(now - tick) < 0)
        return false;
    const CFtpSocketOwner::ConnectSettings settings =
        m_owner ? m_owner->GetConnectSettings() : CFtpSocketOwner::ConnectSettings{};
    if (tick != 0 && (m_lookupRunning || m_connecting || m_awaitingWelcome)) {
        if (now - tick < settings.connectTimeout * 1000u)
            return true;
        // Read before Close, which clears it; it decides below whether to repeat the look-up or
        // only the connect.
        const bool wasLookup = m_lookupRunning;
        Close();
        // Close leaves m_retriesLeft alone, so the count lasts across attempts. With 3 retries set
        // and 3 left, the first timeout leaves 2 and is logged as retry 1.
        if (m_retriesLeft > 0) {
            --m_retriesLeft;
            Log(kLogStatus, QStringLiteral("Timeout connecting to %1 - retry (%2)")
                       .arg(m_hostName)
                       .arg(settings.retries - m_retriesLeft));
            // A server that did not greet in time is connected to again: its greeting is awaited
            // anew, whatever step the owner had reached with the connection it left.
            if (m_owner)
                m_owner->ConnectStartsAgain(wasLookup);
            const int code = wasLookup ? Open(m_retriesLeft) : Connect();
            if (code == kFtpOk && wasLookup)
                Report(kFtpOk); // a dotted address needs no look-up: the connect step follows
            else if (code != kFtpOk && code != kFtpBusy)
                Report(code);
            return true;
        }
        Report(kFtpConnectTimeout);
        return false;
    }
    if (tick != 0) {
        // Idle since the last activity, or since received bytes last made progress.
        const std::uint32_t idleSince =
            m_progressTick != 0 && std::int32_t(tick - m_progressTick) > 0 ? m_progressTick : tick;
        // Small pieces renew the tick but not the progress tick. With progress last at 10000, a
        // few bytes at 60000 and a timeout of 60 seconds, the read times out at 70000 and not at
        // 120000.
        if (now - idleSince < settings.dataTimeout * 1000u)
            return true;
        // Stopping the clock keeps the next check from reporting again, and withdrawing the buffer
        // keeps late bytes from being written into a request that has already failed.
        m_activityTick = 0;
        m_callerBuffer = nullptr;
        m_receiveCount = 0;
        Report(kFtpDataTimeout, CloseFlag());
        return false;
    }
    return true;
}

// Ends TLS and closes both sockets but leaves buffers, ticks and reply state to Close. TLS goes
// first because its close-notify needs the socket still open; it is sent only after a finished
// handshake. The context pointer is merely dropped, not freed here.
void CFtpSocket::CloseConnectionOnly()
{
    if (m_tls) {
        ERR_clear_error();
        if (HasSocket() && m_handshake == Handshake::None)
            SSL_shutdown(m_tls);
        SSL_free(m_tls);
        m_tls = nullptr;
    }
    m_tlsContext = nullptr;
    m_handshake = Handshake::None;
    if (m_socket)
        m_socket->close();
    if (m_listenSocket)
        m_listenSocket->close();
}

// Returns the socket to its unconnected state. Raising m_generation first makes loops still
// running on the old connection stop at their next StillOpen. The mode, the last reply and the
// retry count are not reset here; CheckTimeouts and GetReceived rely on that.
void CFtpSocket::Close()
{
    ++m_generation;
    CloseConnectionOnly();
    DropResumableSessions();
    // A look-up still running is cancelled, so that its answer does not arrive for a connection
    // already given up.
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
    m_lookupId = -1;
    m_lookupRunning = false;
    m_received = QByteArray();
    m_ownedSend = QByteArray();
    m_sendBuffer = nullptr;
    m_sendLength = 0;
    m_sendOffset = 0;
    m_callerBuffer = nullptr;
    m_deliveredBuffer = nullptr;
    m_receiveCount = 0;
    m_replyParser.Reset();
    m_replyLines = QByteArray();
    m_connecting = false;
    m_awaitingWelcome = false;
    m_userAnswering = false;
    m_connected = false;
    m_closing = false;
    m_resetError = 0;
    m_dataTlsStarted = false;
    m_pendingDataTls = nullptr;
    m_activityTick = 0;
    m_progressTick = 0;
    m_progressBytes = 0;
}

void CFtpSocket::Abort()
{
    if (m_socket && m_socket->handle() >= 0) {
        // Lingering for zero seconds makes the close drop unsent data and reset the connection
        // instead of ending it in order. It must be set before Close, while the handle is still
        // valid.
        const linger reset{1, 0};
        ::setsockopt(m_socket->handle(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    Close();
}

// Each call renews the activity tick, but the progress tick moves only when a period begins or
// kProgressBytes have gathered since it last moved. The bytes that move it are not carried over
// into the next period. CheckTimeouts uses the difference to catch a peer that sends just enough
// to look active.
void CFtpSocket::CountReceived(int count)
{
    const std::uint32_t now = ftpTickNow();
    m_progressBytes += std::uint64_t(count);
    if (m_progressTick == 0 || m_progressBytes >= kProgressBytes) {
        m_progressTick = now;
        m_progressBytes = 0;
    }
    m_activityTick = now;
}
