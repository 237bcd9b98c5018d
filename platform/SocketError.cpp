/*
 * Translates errno values and getaddrinfo() results into Windows Sockets numbers, and turns those
 * numbers into names and short texts. The two converters are plain switches that return a number
 * and store nothing; a caller that wants it remembered passes it to setLastSocketError, which
 * keeps one value per thread. The name and text lookups share a binary search over one constant
 * table, which therefore has to stay sorted by number. A number the table lacks gives an empty
 * string, not an error.
 */
#include "platform/SocketError.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <netdb.h>

namespace platform {

namespace {

// One value per thread, as with errno: a failure on one thread does not overwrite what another is
// about to read. It starts at 0 in each new thread.
thread_local int t_lastSocketError = 0;

// One row of the table. Both strings are literals, so a pointer to a row or to its strings stays
// valid for the whole run.
struct SocketErrorEntry {
    // The search key: rows must ascend by it without duplicates.
    int code;
    const char* name;
    const char* text;
};

// Every Windows Sockets number that has a standard name, in ascending order, with the short text
// shown after it. The names are spelled as the platform headers spell them, WSA_QOS_EUNKOWNPSOBJ
// (sic) included.
constexpr SocketErrorEntry kSocketErrors[] = {
    {10004, "WSAEINTR", "The call was interrupted."},
    {10009, "WSAEBADF", "The file handle is not valid."},
    {10013, "WSAEACCES", "Permission denied."},
    {10014, "WSAEFAULT", "An address given to the call is not valid."},
    {10022, "WSAEINVAL", "An argument is not valid."},
    {10024, "WSAEMFILE", "Too many open sockets."},
    {10035, "WSAEWOULDBLOCK", "The operation would block; try again later."},
    {10036, "WSAEINPROGRESS", "A blocking operation is in progress."},
    {10037, "WSAEALREADY", "An operation is already in progress on this socket."},
    {10038, "WSAENOTSOCK", "The handle is not a socket."},
    {10039, "WSAEDESTADDRREQ", "A destination address is required."},
    {10040, "WSAEMSGSIZE", "The message is too long."},
    {10041, "WSAEPROTOTYPE", "The protocol does not suit the socket type."},
    {10042, "WSAENOPROTOOPT", "The protocol option is not available."},
    {10043, "WSAEPROTONOSUPPORT", "The protocol is not supported."},
    {10044, "WSAESOCKTNOSUPPORT", "The socket type is not supported."},
    {10045, "WSAEOPNOTSUPP", "The operation is not supported."},
    {10046, "WSAEPFNOSUPPORT", "The protocol family is not supported."},
    {10047, "WSAEAFNOSUPPORT", "The address family is not supported."},
    {10048, "WSAEADDRINUSE", "The address is already in use."},
    {10049, "WSAEADDRNOTAVAIL", "The address is not available on this machine."},
    {10050, "WSAENETDOWN", "The network is down."},
    {10051, "WSAENETUNREACH", "The network cannot be reached."},
    {10052, "WSAENETRESET", "The connection was dropped by a network reset."},
    {10053, "WSAECONNABORTED", "The connection was aborted on this machine."},
    {10054, "WSAECONNRESET", "The connection was reset by the peer."},
    {10055, "WSAENOBUFS", "No buffer space is available."},
    {10056, "WSAEISCONN", "The socket is already connected."},
    {10057, "WSAENOTCONN", "The socket is not connected."},
    {10058, "WSAESHUTDOWN", "The socket has been shut down."},
    {10059, "WSAETOOMANYREFS", "Too many references."},
    {10060, "WSAETIMEDOUT", "The connection timed out."},
    {10061, "WSAECONNREFUSED", "Connection refused."},
    {10062, "WSAELOOP", "Too many levels of symbolic links."},
    {10063, "WSAENAMETOOLONG", "The name is too long."},
    {10064, "WSAEHOSTDOWN", "The host is down."},
    {10065, "WSAEHOSTUNREACH", "The host cannot be reached."},
    {10066, "WSAENOTEMPTY", "The directory is not empty."},
    {10067, "WSAEPROCLIM", "Too many processes."},
    {10068, "WSAEUSERS", "Too many users."},
    {10069, "WSAEDQUOT", "The disk quota has been exceeded."},
    {10070, "WSAESTALE", "The file handle is stale."},
    {10071, "WSAEREMOTE", "The object is remote."},
    {10091, "WSASYSNOTREADY", "The network subsystem is not ready."},
    {10092, "WSAVERNOTSUPPORTED", "The requested sockets version is not supported."},
    {10093, "WSANOTINITIALISED", "The sockets library has not been started."},
    {10101, "WSAEDISCON", "The peer is closing the connection."},
    {10102, "WSAENOMORE", "No more results."},
    {10103, "WSAECANCELLED", "The call was cancelled."},
    {10104, "WSAEINVALIDPROCTABLE", "The service provider's call table is not valid."},
    {10105, "WSAEINVALIDPROVIDER", "The service provider is not valid."},
    {10106, "WSAEPROVIDERFAILEDINIT", "The service provider could not be started."},
    {10107, "WSASYSCALLFAILURE", "A system call failed."},
    {10108, "WSASERVICE_NOT_FOUND", "The service was not found."},
    {10109, "WSATYPE_NOT_FOUND", "The class type was not found."},
    {10110, "WSA_E_NO_MORE", "No more results."},
    {10111, "WSA_E_CANCELLED", "The lookup was cancelled."},
    {10112, "WSAEREFUSED", "The database query was refused."},
    {11001, "WSAHOST_NOT_FOUND", "The host was not found."},
    {11002, "WSATRY_AGAIN", "The host was not found for now; try again later."},
    {11003, "WSANO_RECOVERY", "The name lookup failed and cannot be retried."},
    {11004, "WSANO_DATA", "The name has no address of the requested kind."},
    {11005, "WSA_QOS_RECEIVERS", "QoS: at least one reservation has arrived."},
    {11006, "WSA_QOS_SENDERS", "QoS: at least one path message has arrived."},
    {11007, "WSA_QOS_NO_SENDERS", "QoS: there are no senders."},
    {11008, "WSA_QOS_NO_RECEIVERS", "QoS: there are no receivers."},
    {11009, "WSA_QOS_REQUEST_CONFIRMED", "QoS: the reservation was confirmed."},
    {11010, "WSA_QOS_ADMISSION_FAILURE", "QoS: not enough resources for the request."},
    {11011, "WSA_QOS_POLICY_FAILURE", "QoS: the request was rejected by policy."},
    {11012, "WSA_QOS_BAD_STYLE", "QoS: unknown or conflicting reservation style."},
    {11013, "WSA_QOS_BAD_OBJECT", "QoS: a filter or provider-specific part is not valid."},
    {11014, "WSA_QOS_TRAFFIC_CTRL_ERROR", "QoS: traffic control failed."},
    {11015, "WSA_QOS_GENERIC_ERROR", "QoS: general error."},
    {11016, "WSA_QOS_ESERVICETYPE", "QoS: the service type is not valid."},
    {11017, "WSA_QOS_EFLOWSPEC", "QoS: the flow parameters are not valid."},
    {11018, "WSA_QOS_EPROVSPECBUF", "QoS: the provider-specific buffer is not valid."},
    {11019, "WSA_QOS_EFILTERSTYLE", "QoS: the filter style is not valid."},
    {11020, "WSA_QOS_EFILTERTYPE", "QoS: the filter type is not valid."},
    {11021, "WSA_QOS_EFILTERCOUNT", "QoS: the number of filters is wrong."},
    {11022, "WSA_QOS_EOBJLENGTH", "QoS: an object length is not valid."},
    {11023, "WSA_QOS_EFLOWCOUNT", "QoS: the number of flow descriptors is wrong."},
    {11024, "WSA_QOS_EUNKOWNPSOBJ", "QoS: unknown object in the provider-specific buffer."},
    {11025, "WSA_QOS_EPOLICYOBJ", "QoS: a policy object is not valid."},
    {11026, "WSA_QOS_EFLOWDESC", "QoS: a flow descriptor is not valid."},
    {11027, "WSA_QOS_EPSFLOWSPEC", "QoS: the provider-specific flow parameters are not valid."},
    {11028, "WSA_QOS_EPSFILTERSPEC", "QoS: the provider-specific filter is not valid."},
    {11029, "WSA_QOS_ESDMODEOBJ", "QoS: the shape-discard mode object is not valid."},
    {11030, "WSA_QOS_ESHAPERATEOBJ", "QoS: the shaping rate object is not valid."},
    {11031, "WSA_QOS_RESERVED_PETYPE", "QoS: a reserved policy element type was used."},
};

// Finds the row for a number, or null when there is none. The binary search relies on the table's
// order; a row added out of place could make itself or others unfindable, with no message from the
// compiler.
const SocketErrorEntry* findSocketError(int code)
{
    const auto* end = std::end(kSocketErrors);
    // Gives the first row whose code is not below the wanted one, which need not be a match: 10061
    // lands on its own row, 10072 on the row of 10091, and 12000 on the end.
    const auto* it = std::lower_bound(std::begin(kSocketErrors), end, code,
                                      [](const SocketErrorEntry& e, int c) { return e.code < c; });
    // The end is tested first because it must not be dereferenced. The equality test then turns a
    // near miss, such as 10072 landing on 10091, into null.
    return it != end && it->code == code ? it : nullptr;
}

} // namespace

// The errno must be one saved right after the failed call, since later calls may overwrite it.
// Several errno values share a result, so the number cannot be turned back into the errno it came
// from.
int socketErrorFromErrno(int error)
{
    switch (error) {
    // No error stays no error, so a result can still be tested against 0.
    case 0: return 0;
    // An interrupted call is reported like other failures; whether to repeat it is left to the
    // caller.
    case EINTR: return WSAEINTR;
    case EBADF: return WSAEBADF;
    case EACCES: return WSAEACCES;
    // A firewall rule refusing a connect or a bind to a privileged port: access denied there too.
    case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: return WSAEMFILE;
    // The system-wide table is full: to the program it is the same as its own being full.
    case ENFILE: return WSAEMFILE;
    // A non-blocking call that must wait: send and receive report EAGAIN, connect EINPROGRESS;
    // both are "would block" for the programs, which treat them alike.
    case EAGAIN: return WSAEWOULDBLOCK;
#if EWOULDBLOCK != EAGAIN
    // Compiled only where the two constants differ; where they are equal, as on Linux, a second
    // label with the same value would not compile.
    case EWOULDBLOCK: return WSAEWOULDBLOCK;
#endif
    // The result is 10035, not the similarly named WSAEINPROGRESS (10036), which no case here
    // returns. Code that waits for a non-blocking connect must therefore compare with
    // WSAEWOULDBLOCK.
    case EINPROGRESS: return WSAEWOULDBLOCK;
    // Comes from a further connect while an earlier one is still under way. It keeps its own
    // number, so it can be told from the first attempt's 10035.
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT: return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
#if defined(ENOTSUP) && ENOTSUP != EOPNOTSUPP
    // Guarded for the same reason as EWOULDBLOCK: Linux gives both names one value.
    case ENOTSUP: return WSAEOPNOTSUPP;
#endif
    case EPFNOSUPPORT: return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET: return WSAECONNRESET;
    case ENOBUFS: return WSAENOBUFS;
    // Out of kernel memory for the socket: the nearest number is "no buffer space".
    case ENOMEM: return WSAENOBUFS;
    // A connect repeated on a stream socket after the first one succeeded ends here, so a caller
    // that polls by calling connect again may take 10056 as success.
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    // EPIPE is a send on a connection whose sending side is gone: after our own shutdown(SHUT_WR),
    // or after a reset was already reported once. Sending after a shutdown is WSAESHUTDOWN; the
    // reset itself comes as ECONNRESET (10054) on the first call that meets it.
    case EPIPE: return WSAESHUTDOWN;
    case ETOOMANYREFS: return WSAETOOMANYREFS;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    // This and the next one concern path names, which a socket call meets with Unix-domain
    // addresses.
    case ELOOP: return WSAELOOP;
    case ENAMETOOLONG: return WSAENAMETOOLONG;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    case ENOTEMPTY: return WSAENOTEMPTY;
    case EUSERS: return WSAEUSERS;
    case EDQUOT: return WSAEDQUOT;
    case ESTALE: return WSAESTALE;
    case EREMOTE: return WSAEREMOTE;
    // Becomes 10103, the cancelled call, and not 10111, which the table keeps for a cancelled
    // lookup.
    case ECANCELED: return WSAECANCELLED;
    default:
        // No counterpart: the errno itself, rather than a guessed number.
        return error;
    }
}

// The resolver's codes are a numbering of their own, negative in glibc, so they need a switch
// apart from the errno one. savedErrno matters only for EAI_SYSTEM and is ignored otherwise.
int socketErrorFromAddrInfo(int eaiError, int savedErrno)
{
    switch (eaiError) {
    case 0: return 0;
    case EAI_NONAME: return WSAHOST_NOT_FOUND;
    case EAI_AGAIN: return WSATRY_AGAIN;
    case EAI_FAIL: return WSANO_RECOVERY;
#ifdef EAI_NODATA
    // Not every platform's netdb.h defines this name, hence the guard.
    case EAI_NODATA: return WSANO_DATA;
#endif
#ifdef EAI_ADDRFAMILY
    // The host exists but has no address of the requested family: as EAI_NODATA.
    case EAI_ADDRFAMILY: return WSANO_DATA;
#endif
    // The requested family itself is not supported, unlike EAI_ADDRFAMILY, where the host merely
    // has no address in it.
    case EAI_FAMILY: return WSAEAFNOSUPPORT;
    case EAI_SOCKTYPE: return WSAESOCKTNOSUPPORT;
    // The port or service is not known for the socket type.
    case EAI_SERVICE: return WSATYPE_NOT_FOUND;
    // The same number that ENOMEM gets in socketErrorFromErrno, so running out of memory looks
    // alike from both sources.
    case EAI_MEMORY: return WSAENOBUFS;
    // Here the real reason is in errno: a saved ECONNREFUSED gives 10061. A saved 0 would
    // translate to 0 and make a failed lookup look like success, so it becomes 10022 instead.
    case EAI_SYSTEM: return savedErrno != 0 ? socketErrorFromErrno(savedErrno) : int(WSAEINVAL);
    // Unlike the errno switch, an unknown code is not passed through: a raw EAI value could be
    // mistaken for something else in a place where errno or Windows Sockets numbers are expected.
    default: return WSAEINVAL;
    }
}

// Also empty for an errno that socketErrorFromErrno passed through unchanged: ENOENT, 2 on Linux,
// has no row. A caller that shows errors needs the bare number to fall back on.
QString socketErrorName(int code)
{
    const SocketErrorEntry* entry = findSocketError(code);
    // The table's strings are plain ASCII, so Latin-1 decoding reproduces them exactly.
    return entry ? QString::fromLatin1(entry->name) : QString();
}

// Finds the same row as socketErrorName, so for a given number either both return something or
// both are empty. The text is fixed English and does not pass through translation.
QString socketErrorSystemText(int code)
{
    const SocketErrorEntry* entry = findSocketError(code);
    return entry ? QString::fromLatin1(entry->text) : QString();
}

// Reading does not clear the value: it stays until the same thread sets another, so it says
// something about a call only if that call is known to have failed.
int lastSocketError()
{
    return t_lastSocketError;
}

// Stores the number as given, without converting or checking it; an errno has to go through
// socketErrorFromErrno first. Passing 0 clears the calling thread's value.
void setLastSocketError(int code)
{
    t_lastSocketError = code;
}

} // namespace platform
