#pragma once
// Where a session's connection stands: one value at a time, changed only through
// CTermoraSession::SetConnectionState, which writes every change to the trace. The transport's own
// progress (socket connecting, SOCKS reply, TLS) is the socket's SocketState; this is the
// session's view above it: which proxy step, SSH hand-over or reconnect is under way.

#include <cstdint>

enum class ConnectionState : std::uint8_t {
    // No connection and none under way.
    Idle,
    // The socket's connect (and with SOCKS the proxy's exchange) is under way.
    Connecting,
    // A SOCKS proxy has reached the host; the socket's connect event follows.
    ProxyConnected,
    // Connected to an HTTP proxy: its reply to CONNECT is awaited.
    HttpProxyReply,
    // Connected to a command proxy: its first data starts the login.
    CommandProxyLogin,
    // The command proxy's login is typed: TLS starts after a delay (a deferred call).
    TlsStartPending,
    // Connected for SSH: the server's version line is awaited, with a time-out.
    SshBannerWait,
    // The version line came: the SSH layer takes the bytes from the socket's buffer.
    SshSwitchPosted,
    // The SSH client carries the session: raw bytes go through it, the host's text comes out.
    SshActive,
    // Host bytes go to the Telnet parser.
    Connected,
    // The connection is gone: seconds count down to a reconnect (a key reconnects at once).
    ReconnectCountdown,
    // The reconnect's text is on the screen: the connect follows at the next tick.
    ReconnectDue,
    // Marked for closing: the document ends the session. No state follows.
    Closing,
};

// The state's name, as the trace shows it.
constexpr const char* ConnectionStateName(ConnectionState state)
{
    switch (state) {
    case ConnectionState::Idle:
        return "Idle";
    case ConnectionState::Connecting:
        return "Connecting";
    case ConnectionState::ProxyConnected:
        return "ProxyConnected";
    case ConnectionState::HttpProxyReply:
        return "HttpProxyReply";
    case ConnectionState::CommandProxyLogin:
        return "CommandProxyLogin";
    case ConnectionState::TlsStartPending:
        return "TlsStartPending";
    case ConnectionState::SshBannerWait:
        return "SshBannerWait";
    case ConnectionState::SshSwitchPosted:
        return "SshSwitchPosted";
    case ConnectionState::SshActive:
        return "SshActive";
    case ConnectionState::Connected:
        return "Connected";
    case ConnectionState::ReconnectCountdown:
        return "ReconnectCountdown";
    case ConnectionState::ReconnectDue:
        return "ReconnectDue";
    case ConnectionState::Closing:
        return "Closing";
    }
    return "?";
}
