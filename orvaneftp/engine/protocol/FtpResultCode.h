#pragma once

#include <cstdint>

// The outcome of every request of an FTP session: an FTP reply code of the server (200-599) or a
// local code of the engine (800-923). Texts of the local codes share their numbers in the string
// table.
namespace FtpResultCode {

constexpr int32_t kSuccess = 200;
constexpr int32_t kCancelled = 800;
constexpr int32_t kBusy = 801;
constexpr int32_t kAlreadyConnected = 802;
constexpr int32_t kNoResources = 900;
constexpr int32_t kBindFailed = 901;
constexpr int32_t kConnectFailed = 902;
constexpr int32_t kInternalFailure = 903;
constexpr int32_t kHostNotFound = 904;
constexpr int32_t kSelectFailed = 905;
constexpr int32_t kConnectionClosed = 911;
constexpr int32_t kReceiveFailed = 912;
constexpr int32_t kSendFailed = 913;
constexpr int32_t kConnectTimeout = 914;
constexpr int32_t kDataTimeout = 915;
constexpr int32_t kSocketCreateFailed = 916;
constexpr int32_t kTlsInitFailed = 918;
constexpr int32_t kTlsFailure = 919;
constexpr int32_t kCertificateRefused = 920;
constexpr int32_t kPasswordCancelled = 922;
constexpr int32_t kUserNameCancelled = 923;
// A command argument held a line break or a NUL and was not sent (it could have carried a second
// command to the server).
constexpr int32_t kBadArgument = 924;
// TLS was asked for and the server refused it (AUTH TLS), or refused to protect the data
// connections (PBSZ, PROT).
constexpr int32_t kTlsRefused = 925;
constexpr int32_t kDataProtectionRefused = 926;

inline bool IsSuccess(int32_t code)
{
    return code >= 200 && code < 300;
}

} // namespace FtpResultCode
