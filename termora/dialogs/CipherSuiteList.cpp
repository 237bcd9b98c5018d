#include "termora/dialogs/CipherSuiteList.h"

#include <openssl/ssl.h>

QStringList CipherSuiteList::ForProtocol(std::uint32_t code)
{
    int version = 0;
    switch (code) {
    case 3:
        version = TLS1_VERSION;
        break;
    case 4:
        version = TLS1_1_VERSION;
        break;
    case 5:
        version = TLS1_2_VERSION;
        break;
    case 6:
        version = TLS1_3_VERSION;
        break;
    default:
        return {};
    }
    QStringList names;
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context)
        return names;
    // As the session's context: the version is the lowest one offered.
    SSL_CTX_set_min_proto_version(context, version);
    // TLS 1.3 has suites of its own, set apart from the older versions' ciphers: a TLS 1.3
    // session takes only those, an older version's only the others.
    const bool tls13 = version == TLS1_3_VERSION;
    if (const STACK_OF(SSL_CIPHER)* ciphers = SSL_CTX_get_ciphers(context)) {
        for (int i = 0; i < sk_SSL_CIPHER_num(ciphers); ++i) {
            const SSL_CIPHER* cipher = sk_SSL_CIPHER_value(ciphers, i);
            if ((qstrcmp(SSL_CIPHER_get_version(cipher), "TLSv1.3") == 0) == tls13)
                names.append(QString::fromLatin1(SSL_CIPHER_get_name(cipher)));
        }
    }
    SSL_CTX_free(context);
    return names;
}
