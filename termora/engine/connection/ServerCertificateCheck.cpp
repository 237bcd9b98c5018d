// The check of a TLS server's certificate: the profile's accepted error classes, the
// certificates the user accepted before, and the certificate dialog (through the frame).

#include "termora/engine/connection/ServerCertificateCheck.h"

#include "termora/engine/connection/AcceptedCertificates.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/ports/SessionFrame.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"

#include <openssl/x509_vfy.h>

namespace {

// The SSLOptions bit that accepts an X.509 verification result.
std::uint32_t ErrorClassOf(long verifyResult)
{
    switch (verifyResult) {
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
        return sslopt::AcceptNotYetValid;
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
        return sslopt::AcceptExpired;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return sslopt::AcceptSelfSigned;
    default:
        return sslopt::AcceptAnyInvalid;
    }
}

} // namespace

bool ServerCertificateCheck::IsErrorAccepted(std::uint32_t sslOptions, long verifyResult)
{
    return (sslOptions & ErrorClassOf(verifyResult)) != 0;
}

int ServerCertificateCheck::VerifyCallback(int preverified, X509_STORE_CTX* store)
{
    if (preverified > 0)
        return preverified;
    auto* tls = static_cast<SSL*>(
        X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* session =
        tls ? static_cast<CTermoraSession*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(tls))) : nullptr;
    if (!session)
        return 0;
    const long error = X509_STORE_CTX_get_error(store);
    if (!IsErrorAccepted(session->m_profile->SSLOptions, error) && session->m_tls.rejectedError == 0)
        session->m_tls.rejectedError = error;
    return 1;
}

AcceptedCertificates ServerCertificateCheck::Accepted() const
{
    return AcceptedCertificates(m_session.m_store.DataFile(QStringLiteral("accepted_certificates")));
}

int ServerCertificateCheck::Verify(SSL* session)
{
    const CTermoraSessionProfile& profile = *m_session.m_profile;
    const QByteArray fingerprint =
        AcceptedCertificates::Fingerprint(SSL_get0_peer_certificate(session));
    // The very certificate the user accepted for this host before is not asked about again.
    long result = m_session.m_tls.rejectedError;
    QByteArray acceptedBefore;
    if (result != 0) {
        acceptedBefore =
            Accepted().AcceptedFingerprint(m_session.m_currentHost, m_session.m_currentPort);
        if (!fingerprint.isEmpty() && acceptedBefore == fingerprint) {
            result = 0;
            acceptedBefore.clear();
        }
    }
    if (result == 0 && SSL_get_verify_result(session) != X509_V_OK)
        SSL_set_verify_result(session, X509_V_OK); // only errors the profile accepts
    if (result == 0 && !(profile.SSLOptions & sslopt::ShowCertificate))
        return 0;
    // The dialog gives the reason the profile does not accept, not merely the last one found.
    if (result != 0)
        SSL_set_verify_result(session, result);

    const std::weak_ptr<const void> alive = m_session.LifeToken();
    SessionFrame* frame = m_session.m_frame;
    const bool accepted = frame && frame->AskAcceptCertificate(session, result, acceptedBefore);
    // The dialog's loop runs timers and posted messages: the session or its connection may be
    // gone, and the TLS object with it.
    if (alive.expired())
        return X509_V_ERR_APPLICATION_VERIFICATION;
    if (m_session.TlsSession() != session)
        return X509_V_ERR_APPLICATION_VERIFICATION;
    if (!accepted)
        return result > 7 ? int(result) : X509_V_ERR_APPLICATION_VERIFICATION;

    // A certificate accepted with an error of a named class is not asked about again for this
    // host; another certificate with the same error is.
    if (result != 0 && ErrorClassOf(result) != sslopt::AcceptAnyInvalid)
        Accepted().Remember(m_session.m_currentHost, m_session.m_currentPort, fingerprint);
    SSL_set_verify_result(session, X509_V_OK);
    return 0;
}
