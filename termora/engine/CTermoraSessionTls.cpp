// The session's TLS: its client context, built once from the profile, and the handshake on the
// connected socket.
#include "termora/engine/CTermoraSession.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/SocketErrorText.h"
#include "platform/MessageBox.h"
#include "platform/SocketError.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"

#include <QHostAddress>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

namespace {

// The lowest protocol version and the protocol's name for a protocol choice (SSLOptions bits
// 0-3); 0 for the choices that are not supported.
struct TlsChoice
{
    int minimumVersion;
    const char* name;
};

TlsChoice ChoiceOf(std::uint32_t choice)
{
    switch (choice) {
    case sslopt::TlsV1:
        return {TLS1_VERSION, "TLSv1"};
    case sslopt::TlsV1_1:
        return {TLS1_1_VERSION, "TLSv1.1"};
    case sslopt::TlsV1_2:
        return {TLS1_2_VERSION, "TLSv1.2"};
    case sslopt::TlsV1_3:
        return {TLS1_3_VERSION, "TLSv1.3"};
    default:
        return {0, nullptr};
    }
}

// The reason text of the last error OpenSSL queued; empty when none is queued.
QString QueuedTlsErrorText()
{
    const unsigned long error = ERR_peek_last_error();
    if (error == 0)
        return QString();
    const char* reason = ERR_reason_error_string(error);
    return reason ? QString::fromUtf8(reason) : QString::number(ERR_GET_REASON(error));
}

// Why a handshake failed: the certificate check's verdict, else OpenSSL's reason, else the
// error class; the socket's own error, when it has one, on a line of its own.
QString HandshakeFailureReason(SSL* tls, int errorClass, int socketError)
{
    QString reason;
    const unsigned long error = ERR_peek_last_error();
    if (error != 0 && ERR_GET_REASON(error) == SSL_R_CERTIFICATE_VERIFY_FAILED && tls)
        reason = QString::fromUtf8(X509_verify_cert_error_string(SSL_get_verify_result(tls)));
    else
        reason = QueuedTlsErrorText();
    if (reason.isEmpty())
        reason = SocketErrorText(errorClass);
    if (socketError != 0 && socketError != platform::WSAEWOULDBLOCK)
        reason += QStringLiteral("\r\n") + SocketErrorText(socketError);
    return reason;
}

} // namespace

bool CTermoraSession::PrepareTls()
{
    if (m_sessionTlsContext)
        return true;
    const std::uint32_t choice = m_profile->SSLOptions & sslopt::ProtocolMask;
    if (choice == sslopt::TlsNone)
        return true; // a plain connection: no context
    const TlsChoice protocol = ChoiceOf(choice);

    QString reason;
    if (!protocol.name) {
        reason = LoadResourceString(sessiontext::ProtocolNotSupported);
    } else {
        ERR_clear_error();
        SSL_CTX* context = SSL_CTX_new(TLS_client_method());
        // The peer's certificate is checked against the system's trusted certificates.
        if (context && SSL_CTX_set_min_proto_version(context, protocol.minimumVersion) == 1
            && SSL_CTX_set_default_verify_paths(context) == 1) {
            SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
            m_sessionTlsContext = context;
            m_tlsProtocol = QString::fromLatin1(protocol.name);
            return true;
        }
        reason = QueuedTlsErrorText();
        SSL_CTX_free(context);
    }

    const QString message = FormatString(LoadResourceString(sessiontext::TlsInitFailed), reason);
    ShowStatusMessage(message);
    platform::messageBox(message, QString(), platform::MB_OK | platform::MB_ICONERROR);
    return false;
}

void CTermoraSession::StartTls()
{
    if (!m_sessionTlsContext || State() != SocketStateConnected)
        return;
    ShowStatusMessage(QString::fromUtf8(OpenSSL_version(OPENSSL_VERSION)));
    ShowStatusMessage(
        FormatString(LoadResourceString(sessiontext::HandshakeStarted), m_tlsProtocol));

    // The certificate must name the host the session connects to.
    X509_VERIFY_PARAM* parameters = SSL_CTX_get0_param(m_sessionTlsContext);
    const QByteArray host = m_currentHost.toUtf8();
    if (!QHostAddress(m_currentHost).isNull()) {
        X509_VERIFY_PARAM_set1_host(parameters, nullptr, 0);
        X509_VERIFY_PARAM_set1_ip_asc(parameters, host.constData());
    } else {
        X509_VERIFY_PARAM_set1_ip(parameters, nullptr, 0);
        X509_VERIFY_PARAM_set1_host(parameters, host.constData(), std::size_t(host.size()));
    }

    ERR_clear_error();
    const int result = TlsConnect(m_sessionTlsContext);
    // The socket's own error, when it has one ("would block" is only the handshake waiting).
    const int socketError = platform::lastSocketError();
    if (result == 0) {
        SSL* tls = TlsSession();
        const QString complete =
            FormatString(LoadResourceString(sessiontext::HandshakeComplete), m_tlsProtocol,
                         QString::fromUtf8(SSL_get_version(tls)),
                         QString::fromUtf8(SSL_get_cipher_name(tls)));
        TraceText(';', "%s", complete.toUtf8().constData());
        ShowStatusMessage(FormatString(LoadResourceString(sessiontext::ConnectedTo), m_currentHost,
                                       m_currentPort));
    } else if (result > 7) {
        // The certificate was rejected after the handshake; the user has been asked already.
        CloseConnection(true);
    } else {
        const QString message =
            FormatString(LoadResourceString(sessiontext::HandshakeFailure), m_tlsProtocol,
                         HandshakeFailureReason(TlsSession(), result, socketError));
        ShowStatusMessage(message);
        CloseConnection(true);
        platform::messageBox(message, QString(), platform::MB_OK | platform::MB_ICONERROR);
    }
    // A failed handshake has closed the connection: nothing more can come of it.
    if (State() == SocketStateIdle)
        MarkForClosing();
}
