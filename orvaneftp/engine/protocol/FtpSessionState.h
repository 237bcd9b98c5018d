#pragma once

#include <cstdint>

// The command in flight (or the phase) of an FTP session; each sender sets it (through the
// session's one setter, which traces every change) before sending, and the reply handler decides
// the next step by it. The numbers are the ones the socket and the logs have always used.
enum class FtpSessionState : std::int32_t {
    kIdle = 0,
    kQuit = 1,
    kLookup = 2,
    kConnecting = 3,
    kAuthTls = 4,
    kControlHandshake = 5,
    kWelcome = 6,
    kUser = 7,
    kPass = 8,
    kAcct = 9,
    kFirewallUser = 10,
    kFirewallPass = 11,
    kSyst = 12,
    kPwd = 13,
    kRestZero = 14,
    kPwdAfterCdup = 15,
    kCwd = 16,
    kCdup = 17,
    kMkd = 18,
    kListPasv = 19,
    kListPort = 20,
    kListType = 21,
    kList = 22,
    kListDone = 23,
    kTransferPort = 24,
    kTransferPasv = 25,
    kTransferType = 26,
    kRest = 28,
    kRetrStor = 29,
    kRead = 30,
    kWrite = 31,
    kCloseTransfer = 32,
    kCloseConnection = 33,
    kDeleRmd = 34,
    kRnfr = 35,
    kRnto = 36,
    kSiteChmod = 37,
    kNoop = 38,
    kLiteral = 39,
    kAbort = 40,
    kAbortAfterStop = 41,
    kPbsz = 42,
    kProt = 43,
    kLoggedIn = 44,
    // A listing of a folder whose path the server would split at its blanks: CWD into it, LIST,
    // then CWD back to the current folder.
    kListCwd = 45,
    kListCwdBack = 46,
};

// Whether the session is on its way in: from the host look-up to the system type, before it is
// logged in.
constexpr bool IsConnecting(FtpSessionState state)
{
    return state >= FtpSessionState::kLookup && state <= FtpSessionState::kSyst;
}

// Whether a file transfer is being set up: from its PASV or PORT to its RETR or STOR, before the
// server's first reply to that.
constexpr bool IsTransferSetUp(FtpSessionState state)
{
    switch (state) {
    case FtpSessionState::kTransferPort:
    case FtpSessionState::kTransferPasv:
    case FtpSessionState::kTransferType:
    case FtpSessionState::kRest:
    case FtpSessionState::kRetrStor:
        return true;
    default:
        return false;
    }
}

// Whether the session is in a file transfer: from its data connection's set-up to its close.
constexpr bool IsFileTransferState(FtpSessionState state)
{
    return IsTransferSetUp(state) || state == FtpSessionState::kRead || state == FtpSessionState::kWrite
           || state == FtpSessionState::kCloseTransfer;
}

// The state's name, as the trace shows it.
constexpr const char* FtpSessionStateName(FtpSessionState state)
{
    switch (state) {
    case FtpSessionState::kIdle:
        return "Idle";
    case FtpSessionState::kQuit:
        return "Quit";
    case FtpSessionState::kLookup:
        return "Lookup";
    case FtpSessionState::kConnecting:
        return "Connecting";
    case FtpSessionState::kAuthTls:
        return "AuthTls";
    case FtpSessionState::kControlHandshake:
        return "ControlHandshake";
    case FtpSessionState::kWelcome:
        return "Welcome";
    case FtpSessionState::kUser:
        return "User";
    case FtpSessionState::kPass:
        return "Pass";
    case FtpSessionState::kAcct:
        return "Acct";
    case FtpSessionState::kFirewallUser:
        return "FirewallUser";
    case FtpSessionState::kFirewallPass:
        return "FirewallPass";
    case FtpSessionState::kSyst:
        return "Syst";
    case FtpSessionState::kPwd:
        return "Pwd";
    case FtpSessionState::kRestZero:
        return "RestZero";
    case FtpSessionState::kPwdAfterCdup:
        return "PwdAfterCdup";
    case FtpSessionState::kCwd:
        return "Cwd";
    case FtpSessionState::kCdup:
        return "Cdup";
    case FtpSessionState::kMkd:
        return "Mkd";
    case FtpSessionState::kListPasv:
        return "ListPasv";
    case FtpSessionState::kListPort:
        return "ListPort";
    case FtpSessionState::kListType:
        return "ListType";
    case FtpSessionState::kList:
        return "List";
    case FtpSessionState::kListDone:
        return "ListDone";
    case FtpSessionState::kTransferPort:
        return "TransferPort";
    case FtpSessionState::kTransferPasv:
        return "TransferPasv";
    case FtpSessionState::kTransferType:
        return "TransferType";
    case FtpSessionState::kRest:
        return "Rest";
    case FtpSessionState::kRetrStor:
        return "RetrStor";
    case FtpSessionState::kRead:
        return "Read";
    case FtpSessionState::kWrite:
        return "Write";
    case FtpSessionState::kCloseTransfer:
        return "CloseTransfer";
    case FtpSessionState::kCloseConnection:
        return "CloseConnection";
    case FtpSessionState::kDeleRmd:
        return "DeleRmd";
    case FtpSessionState::kRnfr:
        return "Rnfr";
    case FtpSessionState::kRnto:
        return "Rnto";
    case FtpSessionState::kSiteChmod:
        return "SiteChmod";
    case FtpSessionState::kNoop:
        return "Noop";
    case FtpSessionState::kLiteral:
        return "Literal";
    case FtpSessionState::kAbort:
        return "Abort";
    case FtpSessionState::kAbortAfterStop:
        return "AbortAfterStop";
    case FtpSessionState::kPbsz:
        return "Pbsz";
    case FtpSessionState::kProt:
        return "Prot";
    case FtpSessionState::kLoggedIn:
        return "LoggedIn";
    case FtpSessionState::kListCwd:
        return "ListCwd";
    case FtpSessionState::kListCwdBack:
        return "ListCwdBack";
    }
    return "?";
}
