#pragma once
// ServerCertificateCheck: the check of a TLS server's certificate for a session. OpenSSL's
// verification callback notes the first error the profile's accepted error classes (SSLOptions)
// do not cover and lets the handshake finish; after it, such an error, or any certificate when
// the profile asks to be shown it, goes to the certificate dialog. Accept goes on (and remembers
// a certificate accepted with an error of a named class for its host and port, so that it is not
// asked about again); Reject returns a result above 7, which closes the connection. Made on the
// spot by the session; it reads the session's profile, host and TLS state.

#include <cstdint>

#include <openssl/ssl.h>

class AcceptedCertificates;
class CTermoraSession;

class ServerCertificateCheck
{
public:
    explicit ServerCertificateCheck(CTermoraSession& session) : m_session(session) {}

    // Whether the accepted error classes of SSLOptions cover the X.509 verification result: not
    // yet valid (9, 13), expired (10, 14), self-signed (18, 19), any other.
    static bool IsErrorAccepted(std::uint32_t sslOptions, long verifyResult);
    // OpenSSL's verification callback of the session's context (its app data is the session).
    static int VerifyCallback(int preverified, X509_STORE_CTX* store);
    // After the client handshake: 0 to go on, else the verification result that ends it.
    int Verify(SSL* tls);

private:
    // The certificates the user accepted for their hosts, in the data folder.
    AcceptedCertificates Accepted() const;

    CTermoraSession& m_session;
};
