#pragma once
// The TLS cipher suites this machine's OpenSSL offers a client of a protocol version, by name, in
// the library's order: what the cipher selection dialog lists. TLS 1.3 lists its own suites
// (TLS_AES_256_GCM_SHA384, ...); the older versions list the ciphers of TLS 1.2 and below.

#include <QStringList>
#include <cstdint>

class CipherSuiteList
{
public:
    // Protocol codes 3 (TLS 1.0) to 6 (TLS 1.3); any other code gives an empty list.
    static QStringList ForProtocol(std::uint32_t code);
};
