#pragma once
// A session's TLS: the context its profile asks for (the session frees it), the protocol's name
// for the messages, and the first verification error of the running handshake that the profile
// does not accept.

#include <QString>

#include <openssl/ssl.h>

struct TlsState
{
    SSL_CTX* context = nullptr;
    QString protocol;
    long rejectedError = 0;
};
