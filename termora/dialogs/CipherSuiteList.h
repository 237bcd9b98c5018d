#pragma once
// The TLS cipher suites this machine's OpenSSL offers a client of a protocol version, by name, in
// the library's order: what the cipher selection dialog lists.

#include <QStringList>
#include <cstdint>

class CipherSuiteList
{
public:
    // Protocol codes 3 (TLS 1.0) to 6 (TLS 1.3); any other code gives an empty list.
    static QStringList ForProtocol(std::uint32_t code);
};
