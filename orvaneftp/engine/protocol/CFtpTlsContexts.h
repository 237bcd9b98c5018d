#pragma once
// The four TLS client contexts of the FTP client, each made on first use: any protocol version,
// and fixed TLS 1.0, TLS 1.1 and TLS 1.2. TLS 1.0 and 1.1 are outdated: their contexts exist only
// for a session that chooses them, and a connection made with one logs a warning.
//
// Every context verifies the server's chain against the system's trusted certificates; the
// handshake itself never stops on a verification error: the connection judges the result
// afterwards (CFtpSocket::AskAboutServerCertificate), so the user can be asked. Sessions resume
// their control connection's TLS session on the data connections.

#include <openssl/types.h>

class CFtpTlsContexts
{
public:
    enum Version { Any = 0, Tls10 = 1, Tls11 = 2, Tls12 = 3 };

    CFtpTlsContexts() = default;
    ~CFtpTlsContexts();
    CFtpTlsContexts(const CFtpTlsContexts&) = delete;
    CFtpTlsContexts& operator=(const CFtpTlsContexts&) = delete;

    SSL_CTX* GetTlsContextAny() { return Get(Any); }
    SSL_CTX* GetTlsContext10() { return Get(Tls10); }
    SSL_CTX* GetTlsContext11() { return Get(Tls11); }
    SSL_CTX* GetTlsContext12() { return Get(Tls12); }

    // The context of a session's TLS mode: 1-3 TLS 1.0, 4 TLS 1.1, 5 TLS 1.2, any other any
    // version.
    SSL_CTX* ForTlsMode(unsigned mode)
    {
        if (mode >= 1 && mode <= 3)
            return GetTlsContext10();
        if (mode == 4)
            return GetTlsContext11();
        if (mode == 5)
            return GetTlsContext12();
        return GetTlsContextAny();
    }

    // A new context for the version, owned by the caller; null when it cannot be made.
    static SSL_CTX* Create(Version version);
    // Whether connections of the context speak an outdated protocol (TLS 1.1 or older).
    static bool IsOutdated(const SSL_CTX* context);

private:
    SSL_CTX* Get(Version version);

    SSL_CTX* m_contexts[4] = {};
};
