#pragma once
// Socket errors as Windows Sockets numbers.
//
// The programs show, trace and compare socket errors by these numbers (a refused connection is
// 10061 everywhere), so every errno and resolver failure is mapped once, here.

#include <QString>

namespace platform {

enum SocketErrorCode : int {
    WSAEINTR = 10004,
    WSAEBADF = 10009,
    WSAEACCES = 10013,
    WSAEFAULT = 10014,
    WSAEINVAL = 10022,
    WSAEMFILE = 10024,
    WSAEWOULDBLOCK = 10035,
    WSAEINPROGRESS = 10036,
    WSAEALREADY = 10037,
    WSAENOTSOCK = 10038,
    WSAEDESTADDRREQ = 10039,
    WSAEMSGSIZE = 10040,
    WSAEPROTOTYPE = 10041,
    WSAENOPROTOOPT = 10042,
    WSAEPROTONOSUPPORT = 10043,
    WSAESOCKTNOSUPPORT = 10044,
    WSAEOPNOTSUPP = 10045,
    WSAEPFNOSUPPORT = 10046,
    WSAEAFNOSUPPORT = 10047,
    WSAEADDRINUSE = 10048,
    WSAEADDRNOTAVAIL = 10049,
    WSAENETDOWN = 10050,
    WSAENETUNREACH = 10051,
    WSAENETRESET = 10052,
    WSAECONNABORTED = 10053,
    WSAECONNRESET = 10054,
    WSAENOBUFS = 10055,
    WSAEISCONN = 10056,
    WSAENOTCONN = 10057,
    WSAESHUTDOWN = 10058,
    WSAETOOMANYREFS = 10059,
    WSAETIMEDOUT = 10060,
    WSAECONNREFUSED = 10061,
    WSAELOOP = 10062,
    WSAENAMETOOLONG = 10063,
    WSAEHOSTDOWN = 10064,
    WSAEHOSTUNREACH = 10065,
    WSAENOTEMPTY = 10066,
    WSAEPROCLIM = 10067,
    WSAEUSERS = 10068,
    WSAEDQUOT = 10069,
    WSAESTALE = 10070,
    WSAEREMOTE = 10071,
    WSASYSNOTREADY = 10091,
    WSAVERNOTSUPPORTED = 10092,
    WSANOTINITIALISED = 10093,
    WSAEDISCON = 10101,
    WSAENOMORE = 10102,
    WSAECANCELLED = 10103,
    WSAEINVALIDPROCTABLE = 10104,
    WSAEINVALIDPROVIDER = 10105,
    WSAEPROVIDERFAILEDINIT = 10106,
    WSASYSCALLFAILURE = 10107,
    WSASERVICE_NOT_FOUND = 10108,
    WSATYPE_NOT_FOUND = 10109,
    WSA_E_NO_MORE = 10110,
    WSA_E_CANCELLED = 10111,
    WSAEREFUSED = 10112,
    WSAHOST_NOT_FOUND = 11001,
    WSATRY_AGAIN = 11002,
    WSANO_RECOVERY = 11003,
    WSANO_DATA = 11004,
};

// errno (of a socket call) as a Windows Sockets number; EWOULDBLOCK, EAGAIN and EINPROGRESS are
// all 10035, as a non-blocking connect or send reports them there; EPIPE is 10058 (sending after
// the sending side is shut down). A value without a counterpart is not guessed: the errno itself
// comes back unchanged.
int socketErrorFromErrno(int error);

// getaddrinfo()'s EAI_* result as a Windows Sockets number (EAI_NONAME 11001, EAI_AGAIN 11002,
// EAI_FAIL 11003, EAI_NODATA and EAI_ADDRFAMILY 11004, EAI_FAMILY 10047, EAI_SOCKTYPE 10044,
// EAI_SERVICE 10109, EAI_MEMORY 10055, EAI_SYSTEM through errno, anything else 10022). 0 stays 0.
int socketErrorFromAddrInfo(int eaiError, int savedErrno);

// The standard symbolic name of a Windows Sockets number (10004-10112, 11001-11031), spelled as
// the platform headers spell it; empty for numbers without a standard name.
QString socketErrorName(int code);

// A short English text for a Windows Sockets number that has a standard name; empty otherwise.
QString socketErrorSystemText(int code);

// The calling thread's last socket error (a Windows Sockets number), as the socket calls set it.
int lastSocketError();
void setLastSocketError(int code);

} // namespace platform
