#pragma once
// An OpenSSL BIO that reads and writes through a platform::AsyncSocket rather than the bare
// descriptor: a send that blocks then asks for the write notification that flushes the rest,
// errors come back as Windows Sockets numbers in platform::lastSocketError() (so "would block" is
// WSAEWOULDBLOCK after a TLS read as after a plain one), and a peer that has gone cannot raise
// SIGPIPE. The TLS sessions of CMSocket and of the FTP client's sockets use it.

#include <openssl/types.h>

namespace platform {
class AsyncSocket;
}

// A new BIO over the socket, ready for SSL_set_bio (which takes it over); null when OpenSSL
// could not make it. The socket must outlive the BIO.
BIO* NewAsyncSocketBio(platform::AsyncSocket& socket);
