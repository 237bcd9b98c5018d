#include "orvaneftp/engine/protocol/CFtpTlsContexts.h"

#include "orvaneftp/engine/protocol/CFtpSocket.h"
#include "common/TlsVerifyReasons.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace {

// Lets the handshake finish whatever the chain check found; the result stays in the connection
// (SSL_get_verify_result) for the verdict after the handshake.
int ftpTlsKeepGoing(int ok, X509_STORE_CTX* store)
{
    // Each failure is noted, so that the question about the certificate names every reason.
    if (ok == 0)
        TlsVerifyReasons::Note(store);
    return 1;
}

// Each new session of a server goes to the connection that received it, so the session's data
// connections can resume it.
int ftpTlsNewSession(SSL* tls, SSL_SESSION* session)
{
    auto* socket = static_cast<CFtpSocket*>(SSL_get_app_data(tls));
    if (!socket)
        return 0;
    socket->KeepResumableSession(session);
    return 1;
}

} // namespace

CFtpTlsContexts::~CFtpTlsContexts()
{
    for (SSL_CTX*& context : m_contexts) {
        SSL_CTX_free(context);
        context = nullptr;
    }
}

SSL_CTX* CFtpTlsContexts::Get(Version version)
{
    SSL_CTX*& context = m_contexts[version];
    if (!context)
        context = Create(version);
    return context;
}

SSL_CTX* CFtpTlsContexts::Create(Version version)
{
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    ERR_clear_error();
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context)
        return nullptr;
    int fixed = 0;
    switch (version) {
    case Tls10:
        fixed = TLS1_VERSION;
        break;
    case Tls11:
        fixed = TLS1_1_VERSION;
        break;
    case Tls12:
        fixed = TLS1_2_VERSION;
        break;
    case Any:
        break;
    }
    bool made = true;
    if (fixed != 0) {
        made = SSL_CTX_set_min_proto_version(context, fixed) == 1
               && SSL_CTX_set_max_proto_version(context, fixed) == 1;
        // The default security level refuses TLS 1.0 and 1.1 outright; a session that chose
        // one of them gets it (with the warning in its log).
        if (fixed < TLS1_2_VERSION)
            SSL_CTX_set_security_level(context, 0);
    }
    made = made && SSL_CTX_set_default_verify_paths(context) == 1;
    if (!made) {
        SSL_CTX_free(context);
        return nullptr;
    }
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, ftpTlsKeepGoing);
    SSL_CTX_set_verify_depth(context, 9);
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(context, ftpTlsNewSession);
    return context;
}

bool CFtpTlsContexts::IsOutdated(const SSL_CTX* context)
{
    if (!context)
        return false;
    const long highest = SSL_CTX_get_max_proto_version(const_cast<SSL_CTX*>(context));
    return highest != 0 && highest < TLS1_2_VERSION;
}
