#pragma once
// The Telnet bytes a session uses: commands, option numbers and subnegotiation codes, in one
// table. Command and option names follow RFC 854, 855 and the RFCs of the options; the codes after
// an option byte are those of its own RFC.

#include <cstdint>

namespace telnet {

// Commands (RFC 854; EOR from RFC 885).
constexpr std::uint8_t IAC = 255;
constexpr std::uint8_t DONT = 254;
constexpr std::uint8_t DO = 253;
constexpr std::uint8_t WONT = 252;
constexpr std::uint8_t WILL = 251;
constexpr std::uint8_t SB = 250;
constexpr std::uint8_t GA = 249;
constexpr std::uint8_t NOP = 241;
constexpr std::uint8_t SE = 240;
constexpr std::uint8_t EOR = 239;

// Options.
constexpr std::uint8_t OptBinary = 0;          // RFC 856
constexpr std::uint8_t OptEcho = 1;            // RFC 857
constexpr std::uint8_t OptSuppressGoAhead = 3; // RFC 858
constexpr std::uint8_t OptTimingMark = 6;      // RFC 860
constexpr std::uint8_t OptTerminalType = 24;   // RFC 1091
constexpr std::uint8_t OptEndOfRecord = 25;    // RFC 885
constexpr std::uint8_t OptNaws = 31;           // RFC 1073
constexpr std::uint8_t OptFlowControl = 33;    // RFC 1372
constexpr std::uint8_t OptNewEnviron = 39;     // RFC 1572
constexpr std::uint8_t OptTn3270E = 40;        // RFC 2355
constexpr std::uint8_t OptStartTls = 46;

// TERMINAL-TYPE and NEW-ENVIRON subnegotiations.
constexpr std::uint8_t SubIs = 0;
constexpr std::uint8_t SubSend = 1;

// NEW-ENVIRON list bytes.
constexpr std::uint8_t EnvironVar = 0;
constexpr std::uint8_t EnvironValue = 1;
constexpr std::uint8_t EnvironEsc = 2;
constexpr std::uint8_t EnvironUserVar = 3;

// TN3270E message codes.
constexpr std::uint8_t Tn3270EAssociate = 0;
constexpr std::uint8_t Tn3270EConnect = 1;
constexpr std::uint8_t Tn3270EDeviceType = 2;
constexpr std::uint8_t Tn3270EFunctions = 3;
constexpr std::uint8_t Tn3270EIs = 4;
constexpr std::uint8_t Tn3270EReason = 5;
constexpr std::uint8_t Tn3270EReject = 6;
constexpr std::uint8_t Tn3270ERequest = 7;
constexpr std::uint8_t Tn3270ESend = 8;

// STARTTLS subnegotiation.
constexpr std::uint8_t StartTlsFollows = 1;

} // namespace telnet
