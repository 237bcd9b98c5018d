#pragma once
// What a CMSocket tells its owner: the record handed to the owner's command routing, the event
// codes and the socket states.
//
// The owner's onCommand(id, code, extra) is called with the socket's notify id (the emulator's
// sessions use ID_SOCKET_EVENT), platform::kCommandNotify and the address of a
// SocketNotification. The record lives on the socket's stack: it is valid only during the call.

#include <cstdint>

class CMSocket;

// Command id under which the emulator's document receives its sessions' socket events.
constexpr std::uint32_t ID_SOCKET_EVENT = 5000;

// The code of a notification; the value's meaning depends on it. Code 6 is not used.
enum SocketEvent : std::int32_t {
    SocketEventConnecting = 0,      // connect started (state connecting); value 0
    SocketEventSocksConnected = 1,  // connected to the SOCKS proxy (state SOCKS wait); value 0;
                                    // the SOCKS request is queued right after this event
    SocketEventConnected = 2,       // connect finished; value 0 or the connect error
    SocketEventAccepted = 3,        // incoming connection; value its handle, or the accept error
    SocketEventData = 4,            // bytes wait in the receive buffer; value the read error (0)
    SocketEventReadyToSend = 5,     // the socket takes data and the send queue is empty
    SocketEventClosed = 7,          // connection closed; value 0 (orderly) or the close error
    SocketEventError = 8,           // a Windows Sockets error, or an OpenSSL error class 1-7
    SocketEventSocksRefused = 9,    // the SOCKS proxy refused; value the reply's status byte
                                    // (SOCKS4 91-93, SOCKS5 1-255) or a Socks5Failure
};

// The values of a SocketEventSocksRefused that are no reply code of a SOCKS5 CONNECT.
enum Socks5Failure : std::int32_t {
    // The user name and password were rejected: 0x100 + the status byte of the proxy's answer.
    Socks5AuthenticationFailed = 0x100,
    // The proxy accepted none of the methods offered (its answer 0xFF), or chose one that was not
    // offered.
    Socks5NoAcceptableMethod = 0x200,
    // The proxy's answer is no SOCKS5 answer (wrong version, unknown address type).
    Socks5BadReply = 0x300,
};

enum SocketState : std::int32_t {
    SocketStateIdle = 0,
    SocketStateConnecting = 1,
    SocketStateSocksWait = 2, // connected to the proxy, waiting for its reply
    SocketStateConnected = 3,
    SocketStateListening = 4,
};

enum SocksKind : std::int32_t {
    SocksNone = 0,
    Socks4 = 1,
    Socks4a = 2,
    Socks5 = 3,
};

struct SocketNotification {
    CMSocket* socket; // the socket that reports
    std::int32_t code; // a SocketEvent
    std::int32_t value;
};
