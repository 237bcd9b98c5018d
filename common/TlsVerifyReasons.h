#pragma once

#include <QStringList>

#include <openssl/ssl.h>
#include <openssl/x509.h>

// Every reason a TLS connection's certificate check found, not only the last one: a verify
// callback that lets the handshake go on notes each failure on the connection, and the
// certificate question names them all ("self-signed certificate" and "hostname mismatch", not
// just the one OpenSSL keeps as the verify result).
class TlsVerifyReasons
{
public:
    // From a verify callback: the store's current error, on the connection being checked.
    static void Note(X509_STORE_CTX* store);
    // The reasons noted on the connection, each once, in the order found; empty when none.
    static QStringList Texts(const SSL* connection);

private:
    static int Index();
};
