// TLS on both connections: the handshake (explicit on the control connection after AUTH TLS, or
// implicit at its connect; on the data connection once the transfer's 125/150 reply has come),
// the sessions kept for the data connections to resume, and the checks of the server's
// certificate.
#include "orvaneftp/engine/protocol/CFtpSocket.h"

#include "common/AsyncSocketBio.h"
#include "orvaneftp/engine/protocol/CFtpSocketPort.h"
#include "orvaneftp/engine/protocol/CFtpTlsContexts.h"
#include "orvaneftp/engine/protocol/FtpSocketInternals.h"
#include "platform/SocketError.h"

#include <QHostAddress>
#include <QTimer>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

using platform::lastSocketError;
using platform::setLastSocketError;

using namespace FtpSocketInternals;

namespace {

// The host the certificate must name: a name, or an address (checked against IP entries).
void ftpNameThePeer(SSL* tls, const QString& host)
{
    const QByteArray name = host.toUtf8();
    X509_VERIFY_PARAM* parameters = SSL_get0_param(tls);
    if (!QHostAddress(host).isNull()) {
        X509_VERIFY_PARAM_set1_ip_asc(parameters, name.constData());
    } else if (!name.isEmpty()) {
        X509_VERIFY_PARAM_set1_host(parameters, name.constData(), std::size_t(name.size()));
        SSL_set_tlsext_host_name(tls, name.constData());
    }
}

QString ftpTlsReason(SSL* tls, int errorClass)
{
    const unsigned long error = ERR_peek_last_error();
    if (error != 0 && ERR_GET_REASON(error) == SSL_R_CERTIFICATE_VERIFY_FAILED && tls)
        return QString::fromUtf8(X509_verify_cert_error_string(SSL_get_verify_result(tls)));
    if (error != 0) {
        char text[256] = {};
        ERR_error_string_n(error, text, sizeof text);
        return QString::fromUtf8(text);
    }
    if (errorClass == SSL_ERROR_SYSCALL)
        return QStringLiteral("the connection was closed during the handshake");
    return QStringLiteral("TLS error %1").arg(errorClass);
}

} // namespace

bool CFtpSocket::TlsSessionReused() const
{
    return m_tls && SSL_session_reused(m_tls) == 1;
}

void CFtpSocket::KeepResumableSession(SSL_SESSION* session)
{
    if (IsDataConnection() && m_control) {
        m_control->KeepResumableSession(session);
        return;
    }
    m_resumable.push_back(session);
    while (m_resumable.size() > 8) {
        SSL_SESSION_free(m_resumable.front());
        m_resumable.pop_front();
    }
}

SSL_SESSION* CFtpSocket::TakeResumableSession()
{
    while (!m_resumable.empty()) {
        SSL_SESSION* session = m_resumable.back();
        if (SSL_SESSION_is_resumable(session) != 1) {
            SSL_SESSION_free(session);
            m_resumable.pop_back();
            continue;
        }
        // A TLS 1.3 ticket is good for one connection; an older session serves them all.
        if (SSL_SESSION_get_protocol_version(session) >= TLS1_3_VERSION)
            m_resumable.pop_back();
        else
            SSL_SESSION_up_ref(session);
        return session;
    }
    // Contexts without the new-session callback: the control connection's own session.
    SSL_SESSION* session = m_tls ? SSL_get1_session(m_tls) : nullptr;
    return session;
}

void CFtpSocket::DropResumableSessions()
{
    for (SSL_SESSION* session : m_resumable)
        SSL_SESSION_free(session);
    m_resumable.clear();
}

bool CFtpSocket::BeginTls(SSL_CTX* context, Handshake kind)
{
    if (m_tls) {
        SSL_free(m_tls);
        m_tls = nullptr;
    }
    m_tlsContext = context;
    m_tls = context ? SSL_new(context) : nullptr;
    // The TLS layer reads and writes through the asynchronous socket, so its read and write
    // notifications keep coming as they do for plain reads and writes.
    BIO* bio = m_tls ? NewAsyncSocketBio(*m_socket) : nullptr;
    if (!bio) {
        if (m_tls)
            SSL_free(m_tls);
        m_tls = nullptr;
        m_tlsContext = nullptr;
        return false;
    }
    SSL_set_bio(m_tls, bio, bio);
    SSL_set_mode(m_tls, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_set_app_data(m_tls, this);
    SSL_set_connect_state(m_tls);
    if (kind == Handshake::Control)
        DropResumableSessions();
    m_handshake = kind;
    m_handshakeStart = ftpTickNow();
    ArmHandshakeLimit();
    if (kind == Handshake::Control && CFtpTlsContexts::IsOutdated(context))
        Log(kLogStatus, QStringLiteral("Warning: this session uses an outdated TLS version (1.0 or "
                              "1.1), which no longer protects the connection reliably"));
    return true;
}

void CFtpSocket::ArmHandshakeLimit()
{
    const std::shared_ptr<bool> alive = m_alive;
    const std::uint64_t generation = m_generation;
    const std::uint32_t start = m_handshakeStart;
    QTimer::singleShot(kTlsHandshakeLimitMs, m_context.get(), [this, alive, generation, start] {
        if (*alive && m_generation == generation && m_handshake != Handshake::None &&
            m_handshakeStart == start)
            CheckTimeouts(start + kTlsHandshakeLimitMs);
    });
}

void CFtpSocket::StartControlTls(SSL_CTX* context)
{
    Log(kLogStatus, QStringLiteral("Starting SSL handshake on control connection"));
    if (!HasSocket() || !BeginTls(context, Handshake::Control)) {
        Report(kFtpTlsFailure);
        return;
    }
    ftpNameThePeer(m_tls, m_hostName);
    ContinueHandshake();
}

int CFtpSocket::StartDataTls(SSL_CTX* context)
{
    // Both the accept and the transfer's 125/150 reply start it; it runs once per connection.
    if (m_dataTlsStarted)
        return 0;
    // Active mode: the server's 150 may come before its data connection has been accepted; the
    // accept starts the handshake then.
    if (!HasSocket() && ListenHandle() != platform::kInvalidSocket) {
        m_pendingDataTls = context;
        return 0;
    }
    Log(kLogStatus, QStringLiteral("Starting SSL handshake on data connection"));
    if (!HasSocket() || !BeginTls(context, Handshake::Data))
        return 1;
    m_dataTlsStarted = true;
    if (m_control) {
        ftpNameThePeer(m_tls, m_control->HostName());
        // Servers accept only data connections that resume the control connection's session.
        if (SSL_SESSION* session = m_control->TakeResumableSession()) {
            SSL_set_session(m_tls, session);
            SSL_SESSION_free(session);
        }
    }
    const std::shared_ptr<bool> alive = m_alive;
    const std::uint64_t generation = m_generation;
    // The handshake runs on the notifications; a failure from here on is reported.
    QTimer::singleShot(0, m_context.get(), [this, alive, generation] {
        if (*alive && m_generation == generation && m_handshake == Handshake::Data)
            ContinueHandshake();
    });
    return 0;
}

void CFtpSocket::ContinueHandshake()
{
    if (!m_tls || m_handshake == Handshake::None)
        return;
    ERR_clear_error();
    setLastSocketError(0);
    const int result = SSL_do_handshake(m_tls);
    if (result == 1) {
        HandshakeSucceeded();
        return;
    }
    const int errorClass = SSL_get_error(m_tls, result);
    if (errorClass == SSL_ERROR_WANT_READ || errorClass == SSL_ERROR_WANT_WRITE)
        return;
    if (errorClass == SSL_ERROR_SYSCALL && ftpIsRetry(lastSocketError()))
        return;
    HandshakeFailed(errorClass);
}

void CFtpSocket::HandshakeSucceeded()
{
    const Handshake kind = m_handshake;
    m_handshake = Handshake::None;
    const SSL_CIPHER* cipher = SSL_get_current_cipher(m_tls);
    int bits = 0;
    SSL_CIPHER_get_bits(cipher, &bits);
    Log(kLogStatus, QStringLiteral("Encrypted %1 connection established, cipher %2 (%3) - %4 bits.")
               .arg(kind == Handshake::Control ? QStringLiteral("control")
                                               : QStringLiteral("data"))
               .arg(QString::fromLatin1(SSL_CIPHER_get_name(cipher)),
                    QString::fromLatin1(SSL_get_version(m_tls)))
               .arg(bits));

    const std::shared_ptr<bool> alive = m_alive;
    const std::uint64_t generation = m_generation;
    if (kind == Handshake::Control) {
        // The user's verdict comes from a modal dialog: this socket stays quiet meanwhile, and
        // no time-out runs while the user answers (the connect's, which covers the wait for the
        // greeting after an implicit handshake, goes on afterwards by the time it had left).
        m_socket->select(0);
        const std::uint32_t asked = ftpTickNow();
        m_userAnswering = true;
        const int verdict = m_owner ? m_owner->ShowServerCertificate(m_tls) : kFtpOk;
        if (!StillOpen(alive, generation))
            return;
        m_userAnswering = false;
        if (const std::uint32_t tick = m_activityTick.load(); tick != 0)
            m_activityTick = tick + (ftpTickNow() - asked);
        if (verdict != kFtpOk) {
            Log(kLogError, QStringLiteral("The server certificate was refused"));
            Report(kFtpCertificateRefused);
            return;
        }
        m_socket->select(kFtpReadWriteClose);
        Report(kFtpOk);
        if (!StillOpen(alive, generation))
            return;
        if (m_tls && SSL_pending(m_tls) > 0)
            OnReceive(0);
        return;
    }

    // Data: the same server as on the control connection, by the resumed session or by the very
    // certificate the control connection has shown.
    if (SSL_session_reused(m_tls) != 1) {
        X509* shown = m_control && m_control->TlsObject()
                          ? SSL_get0_peer_certificate(m_control->TlsObject())
                          : nullptr;
        X509* here = SSL_get0_peer_certificate(m_tls);
        if (!shown || !here || X509_cmp(shown, here) != 0) {
            Log(kLogError, QStringLiteral("The data connection presented a different certificate"));
            m_handshake = Handshake::None;
            Report(kFtpTlsFailure, 1, 0);
            return;
        }
    }
    if (m_sendLength.load() > 0)
        OnSend(0);
    if (!StillOpen(alive, generation))
        return;
    if (m_mode == ModeListing || m_callerBuffer.load())
        OnReceive(0);
}

void CFtpSocket::HandshakeFailed(int errorClass)
{
    const Handshake kind = m_handshake;
    m_handshake = Handshake::None;
    Log(kLogError, QStringLiteral("Handshaking failed!  Reason: %1").arg(ftpTlsReason(m_tls, errorClass)));
    Report(kFtpTlsFailure, 1, kind == Handshake::Data ? errorClass : 0);
}

int CFtpSocket::AskAboutServerCertificate(SSL* tls,
                                          const std::function<bool(SSL*, long)>& confirm)
{
    if (!tls)
        return kFtpCertificateRefused;
    // Without a certificate there is nothing to verify or to show.
    if (!SSL_get0_peer_certificate(tls))
        return kFtpCertificateRefused;
    const long result = SSL_get_verify_result(tls);
    if (result == X509_V_OK)
        return kFtpOk;
    return confirm && confirm(tls, result) ? kFtpOk : kFtpCertificateRefused;
}
