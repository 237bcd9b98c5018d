// The session's TLS: its client context, built once from the profile, the handshake on the
// connected socket and the check of the server's certificate.
#include "termora/engine/CTermoraSession.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/SocketErrorText.h"
#include "platform/MessageBoxStyle.h"
#include "platform/SocketError.h"
#include "termora/engine/connection/ServerCertificateCheck.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/engine/connection/TlsClientContext.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"

#include <QFileInfo>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>

namespace {

// The protocol's name for a protocol choice (SSLOptions bits 0-3); none for the choices that are
// not supported.
struct TlsChoice
{
    const char* name;
};

TlsChoice ChoiceOf(std::uint32_t choice)
{
    switch (choice) {
    case sslopt::TlsV1:
        return {"TLSv1"};
    case sslopt::TlsV1_1:
        return {"TLSv1.1"};
    case sslopt::TlsV1_2:
        return {"TLSv1.2"};
    case sslopt::TlsV1_3:
        return {"TLSv1.3"};
    default:
        return {nullptr};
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

bool CTermoraSession::PrepareTls(TlsClientContext::VersionBound bound)
{
    if (m_tls.context)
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
        QString failure;
        bool passPhraseRefused = false;
        SSL_CTX* context = TlsClientContext::Create(
            choice, m_profile->CipherList, m_profile->ClientCertificateFile,
            m_profile->ClientCertificatePassword, failure, bound, &passPhraseRefused);
        if (!failure.isEmpty())
            TellUser(failure, platform::MB_ICONERROR);
        if (passPhraseRefused) {
            // That message says it all: the library's last word ("PEM lib") adds no second box.
            ShowStatusMessage(failure);
            return false;
        }
        if (context) {
            // The peer's certificate is checked against the system's trusted certificates; what
            // fails the check is judged by connection/ServerCertificateCheck.
            if (SSL_CTX_set_default_verify_paths(context) == 1) {
                SSL_CTX_set_app_data(context, this);
                SSL_CTX_set_verify(context, SSL_VERIFY_PEER, &ServerCertificateCheck::VerifyCallback);
                SSL_CTX_set_verify_depth(context, 9);
                m_tls.context = context;
                m_tls.protocol = QString::fromLatin1(protocol.name);
                return true;
            }
            SSL_CTX_free(context);
        }
        reason = QueuedTlsErrorText();
    }

    const QString message = FormatString(LoadResourceString(sessiontext::TlsInitFailed), reason);
    ShowStatusMessage(message);
    TellUser(message, platform::MB_ICONERROR);
    return false;
}

void CTermoraSession::StartTls(std::function<void(const QString& error)> done)
{
    if (!m_tls.context || State() != SocketStateConnected) {
        if (done)
            done(FormatString(LoadResourceString(sessiontext::HandshakeFailure), m_tls.protocol,
                              SocketErrorText(platform::WSAENOTCONN)));
        return;
    }
    ShowStatusMessage(QString::fromUtf8(OpenSSL_version(OPENSSL_VERSION)));
    ShowStatusMessage(
        FormatString(LoadResourceString(sessiontext::HandshakeStarted), m_tls.protocol));

    // The certificate must name the host the session connects to.
    X509_VERIFY_PARAM* parameters = SSL_CTX_get0_param(m_tls.context);
    const QByteArray host = m_currentHost.toUtf8();
    in6_addr address {};
    if (::inet_pton(AF_INET, host.constData(), &address) == 1
        || ::inet_pton(AF_INET6, host.constData(), &address) == 1) {
        X509_VERIFY_PARAM_set1_host(parameters, nullptr, 0);
        X509_VERIFY_PARAM_set1_ip_asc(parameters, host.constData());
    } else {
        X509_VERIFY_PARAM_set1_ip(parameters, nullptr, 0);
        X509_VERIFY_PARAM_set1_host(parameters, host.constData(), std::size_t(host.size()));
    }

    // The profile's own trusted certificates, beside the system's.
    const QString trusted = m_profile->ServerCertificateFile;
    if (!trusted.isEmpty() && QFileInfo::exists(trusted))
        SSL_CTX_load_verify_locations(m_tls.context, QFile::encodeName(trusted).constData(),
                                      nullptr);

    ERR_clear_error();
    m_tls.rejectedError = 0;
    // The window goes on while the handshake waits for the host; the outcome comes here. The
    // socket is the session's own, so the session is there when it is called.
    StartTlsConnect(m_tls.context, [this, done = std::move(done)](int result) {
        const auto tell = [&done](const QString& error) {
            if (done)
                done(error);
        };
        const auto failure = [this](const QString& reason) {
            return FormatString(LoadResourceString(sessiontext::HandshakeFailure), m_tls.protocol,
                                reason);
        };
        // The socket's own error, when it has one ("would block" is only the handshake waiting).
        const int socketError = platform::lastSocketError();
        if (result == kTlsHandshakeAbandoned) {
            // The connection was closed while the host had not answered (the session may be
            // going): whoever closed it has said why.
            tell(SocketErrorText(platform::WSAECONNABORTED));
            return;
        }
        if (result == 0 && TlsSession() == nullptr) {
            // The connection went while the certificate was being judged.
            MarkForClosing();
            tell(failure(SocketErrorText(platform::WSAECONNABORTED)));
            return;
        }
        if (result == 0) {
            SSL* tls = TlsSession();
            const QString complete =
                FormatString(LoadResourceString(sessiontext::HandshakeComplete), m_tls.protocol,
                             QString::fromUtf8(SSL_get_version(tls)),
                             QString::fromUtf8(SSL_get_cipher_name(tls)));
            TraceText(';', "%s", complete.toUtf8().constData());
            ShowStatusMessage(FormatString(LoadResourceString(sessiontext::ConnectedTo),
                                           m_currentHost, m_currentPort));
            tell(QString());
            return;
        }
        QString message;
        const std::weak_ptr<const void> life = LifeToken();
        if (result > 7) {
            // The certificate was rejected after the handshake; the user has been asked already.
            message = failure(QString::fromUtf8(X509_verify_cert_error_string(result)));
            CloseConnection(true);
        } else {
            message = failure(HandshakeFailureReason(TlsSession(), result, socketError));
            ShowStatusMessage(message);
            CloseConnection(true);
            TellUser(message, platform::MB_ICONERROR);
        }
        // The message box runs a modal loop, in which the session may have been closed. A
        // failed handshake has closed the connection: nothing more can come of it.
        if (!life.expired() && State() == SocketStateIdle)
            MarkForClosing();
        tell(message);
    });
}

int CTermoraSession::VerifyPeerCertificate(SSL* session)
{
    return ServerCertificateCheck(*this).Verify(session);
}
