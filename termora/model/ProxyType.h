#pragma once
// The proxy a session connects through. The profile keeps the number (its ProxyType member and
// file value); the session works with this type.

#include "termora/model/SessionProfileOptions.h"

#include <cstdint>

enum class ProxyType : std::int32_t {
    None = proxytype::None,
    Socks4 = proxytype::Socks4,
    Socks4a = proxytype::Socks4a,
    // Offered by the settings page; the socket runs the SOCKS5 exchange.
    Socks5 = proxytype::Socks5,
    // A login typed into a Telnet host that then connects on (the profile's proxy command text).
    Command = proxytype::Command,
    // HTTP CONNECT.
    Http = proxytype::Http,
};

// The profile's number as a proxy type; a number that names none is no proxy.
constexpr ProxyType ProxyTypeFromCode(std::int32_t code)
{
    return code > proxytype::None && code <= proxytype::Http ? static_cast<ProxyType>(code)
                                                             : ProxyType::None;
}
