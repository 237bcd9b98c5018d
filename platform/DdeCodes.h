#pragma once
// The numbers of the DDE management library that callers and the programs' exit codes use:
// transaction types, clipboard formats, acknowledgement flags and error codes.

#include <cstdint>

namespace platform::dde {

// Transaction types.
constexpr std::uint32_t XTYP_ADVSTART = 0x1030;
constexpr std::uint32_t XTYP_ADVSTOP = 0x8040;
constexpr std::uint32_t XTYP_EXECUTE = 0x4050;
constexpr std::uint32_t XTYP_CONNECT = 0x1062;
constexpr std::uint32_t XTYP_CONNECT_CONFIRM = 0x8072;
constexpr std::uint32_t XTYP_POKE = 0x4090;
constexpr std::uint32_t XTYP_REQUEST = 0x20B0;
constexpr std::uint32_t XTYP_DISCONNECT = 0x80C2;
constexpr std::uint32_t XTYP_ADVREQ = 0x2022;
constexpr std::uint32_t XTYP_WILDCONNECT = 0x20E2;

// Clipboard formats.
constexpr std::uint32_t CF_TEXT = 1;
constexpr std::uint32_t CF_UNICODETEXT = 13;

// Results of execute and poke.
constexpr std::uint32_t DDE_FACK = 0x8000;
constexpr std::uint32_t DDE_FBUSY = 0x4000;
constexpr std::uint32_t DDE_FNOTPROCESSED = 0;

// Error codes.
constexpr std::uint32_t DMLERR_NO_ERROR = 0;
constexpr std::uint32_t DMLERR_ADVACKTIMEOUT = 0x4000;
constexpr std::uint32_t DMLERR_BUSY = 0x4001;
constexpr std::uint32_t DMLERR_DATAACKTIMEOUT = 0x4002;
constexpr std::uint32_t DMLERR_DLL_NOT_INITIALIZED = 0x4003;
constexpr std::uint32_t DMLERR_EXECACKTIMEOUT = 0x4005;
constexpr std::uint32_t DMLERR_INVALIDPARAMETER = 0x4006;
constexpr std::uint32_t DMLERR_NOTPROCESSED = 0x4009;
constexpr std::uint32_t DMLERR_NO_CONV_ESTABLISHED = 0x400A;
constexpr std::uint32_t DMLERR_POKEACKTIMEOUT = 0x400B;
constexpr std::uint32_t DMLERR_SYS_ERROR = 0x400F;

} // namespace platform::dde
