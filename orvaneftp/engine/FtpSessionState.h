/*
 * Numbers each step of a session so that senders, the reply handler and the document can share one
 * plain integer. The values run from 0 to 44 with 27 left out, and no two names share a value. The
 * document also reads them when it builds the window title and when it sorts out why a connection
 * closed.
 */
#pragma once

#include <cstdint>

// The command in flight (or the phase) of an FTP session; each sender sets it before sending, and
// the reply handler decides the next step by it.
namespace FtpSessionState {

constexpr int32_t kIdle = 0;
// The window title shows this state as disconnected even while the socket is still open.
constexpr int32_t kQuit = 1;
constexpr int32_t kLookup = 2;
constexpr int32_t kConnecting = 3;
constexpr int32_t kAuthTls = 4;
constexpr int32_t kControlHandshake = 5;
constexpr int32_t kWelcome = 6;
constexpr int32_t kUser = 7;
constexpr int32_t kPass = 8;
constexpr int32_t kAcct = 9;
constexpr int32_t kFirewallUser = 10;
constexpr int32_t kFirewallPass = 11;
constexpr int32_t kSyst = 12;
constexpr int32_t kPwd = 13;
constexpr int32_t kRestZero = 14;
constexpr int32_t kPwdAfterCdup = 15;
constexpr int32_t kCwd = 16;
constexpr int32_t kCdup = 17;
constexpr int32_t kMkd = 18;
constexpr int32_t kListPasv = 19;
constexpr int32_t kListPort = 20;
constexpr int32_t kListType = 21;
constexpr int32_t kList = 22;
constexpr int32_t kListDone = 23;
constexpr int32_t kTransferPort = 24;
constexpr int32_t kTransferPasv = 25;
constexpr int32_t kTransferType = 26;
constexpr int32_t kRest = 28;
constexpr int32_t kRetrStor = 29;
constexpr int32_t kRead = 30;
constexpr int32_t kWrite = 31;
constexpr int32_t kCloseTransfer = 32;
// When a closed connection is reported, the document takes it as asked for only if the session is
// still in this state.
constexpr int32_t kCloseConnection = 33;
constexpr int32_t kDeleRmd = 34;
constexpr int32_t kRnfr = 35;
constexpr int32_t kRnto = 36;
constexpr int32_t kSiteChmod = 37;
constexpr int32_t kNoop = 38;
constexpr int32_t kLiteral = 39;
constexpr int32_t kAbort = 40;
constexpr int32_t kAbortAfterStop = 41;
constexpr int32_t kPbsz = 42;
constexpr int32_t kProt = 43;
constexpr int32_t kLoggedIn = 44;

} // namespace FtpSessionState
