#pragma once

#include "platform/AsyncSocket.h"
#include "platform/MessagePump.h"
#include "platform/SocketError.h"

#include <cstdint>

// Codes and helpers shared by the source files of CFtpSocket (and only by them).
namespace FtpSocketInternals {

// Result codes of the connection (the local codes of the session's result table).
constexpr int kFtpOk = 200;
constexpr int kFtpBusy = 801;
constexpr int kFtpConnectFailed = 902;
constexpr int kFtpInternal = 903;
constexpr int kFtpHostNotFound = 904;
constexpr int kFtpSelectFailed = 905;
constexpr int kFtpClosed = 911;
constexpr int kFtpReceiveFailed = 912;
constexpr int kFtpSendFailed = 913;
constexpr int kFtpConnectTimeout = 914;
constexpr int kFtpDataTimeout = 915;
constexpr int kFtpSocketFailed = 916;
constexpr int kFtpBindFailed = 901;
constexpr int kFtpTlsFailure = 919;
constexpr int kFtpCertificateRefused = 920;

constexpr long kFtpReadWriteClose = platform::FD_READ | platform::FD_WRITE | platform::FD_CLOSE;

// A socket error after which the same read or write is tried again later.
inline bool ftpIsRetry(int error)
{
    return error == platform::WSAEWOULDBLOCK || error == platform::WSAEINTR;
}

inline std::uint32_t ftpTickNow()
{
    const std::uint32_t now = platform::tickCount();
    return now == 0 ? 1 : now;
}

} // namespace FtpSocketInternals
