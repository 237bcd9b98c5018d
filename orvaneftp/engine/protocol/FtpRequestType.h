#pragma once

#include <cstdint>

// Request types of an FTP session. Types above 15 are blocking: they end by setting the session's
// completion event; 15 and below end by posting WM_USER to the main window. 9 and 19 are unused.
namespace FtpRequestType {

constexpr int32_t kConnect = 1;
constexpr int32_t kQuit = 2;
constexpr int32_t kConnectForParked = 3;
constexpr int32_t kPwd = 4;
constexpr int32_t kCwd = 5;
constexpr int32_t kCdup = 6;
constexpr int32_t kMkd = 7;
constexpr int32_t kList = 8;
constexpr int32_t kDele = 10;
constexpr int32_t kRmd = 11;
constexpr int32_t kRename = 12;
constexpr int32_t kClose = 13;
constexpr int32_t kLiteral = 14;
constexpr int32_t kStop = 15;
constexpr int32_t kOpenTransfer = 16;
constexpr int32_t kRead = 17;
constexpr int32_t kWrite = 18;
constexpr int32_t kCloseTransfer = 20;
constexpr int32_t kDeleBlocking = 21;
constexpr int32_t kRmdBlocking = 22;
constexpr int32_t kCancel = 23;
constexpr int32_t kListBlocking = 24;
constexpr int32_t kMkdBlocking = 25;
constexpr int32_t kRenameBlocking = 26;
constexpr int32_t kSiteChmod = 27;
constexpr int32_t kConnectForParkedBlocking = 28;
// A command line sent as it stands, waited for (kLiteral's blocking form).
constexpr int32_t kLiteralBlocking = 29;

// Open modes (number of an open-transfer request).
constexpr uint32_t kOpenRead = 0x80000000u;
constexpr uint32_t kOpenWrite = 0x40000000u;
// With kOpenWrite: the bytes are added to the end of the server's file (APPE), no REST.
constexpr uint32_t kOpenAppend = 0x20000000u;

} // namespace FtpRequestType
