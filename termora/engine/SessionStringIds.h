#pragma once
// The numbers of the texts the session engine shows: its own table (SessionStrings.cpp) and, for
// ProtocolNotSupported, the program's.

#include <cstdint>

namespace sessiontext {
constexpr std::uint16_t ErrorOnSession = 20476;        // "Session %d (%s) %s"
constexpr std::uint16_t TlsInitFailed = 20477;         // "SSL/TLS initialization failed: %s."
constexpr std::uint16_t HandshakeFailure = 20479;      // "%s handshake failure: %s."
constexpr std::uint16_t HandshakeStarted = 20480;      // "%s handshake started."
constexpr std::uint16_t HandshakeComplete = 20481;     // "%s handshake complete: ..."
constexpr std::uint16_t DisconnectedByHost = 20482;    // "Session %d disconnected by host %s. "
constexpr std::uint16_t ReconnectQuestion = 20483;     // "Reconnect?"
constexpr std::uint16_t TlsNotOffered = 20485;         // "Host %s port %d did not offer TLS. ..."
constexpr std::uint16_t CannotCreateSocket = 20491;    // "Failed to create new socket: %s"
constexpr std::uint16_t HostUnreachable = 20492;       // "Host %s port %d is unreachable"
constexpr std::uint16_t TerminalTypeRejected = 20493;  // "The host rejected terminal type %s. ..."
constexpr std::uint16_t TryingToConnect = 20496;       // "Trying to connect to %s port %d"
constexpr std::uint16_t ConnectedTo = 20497;           // "Connected to %s port %d"
constexpr std::uint16_t ConnectedFrom = 20498;         // "Connected from %s port %d"
constexpr std::uint16_t SecondsUntilReconnect = 20499; // "Seconds until automatic reconnect: %d"
constexpr std::uint16_t NotConnected = 20500;          // "Not connected"
constexpr std::uint16_t ProtocolNotSupported = 20647;  // "protocol version not supported"
} // namespace sessiontext
