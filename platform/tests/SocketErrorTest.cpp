/*
 * Checks how Linux socket failures are reported as Windows Sockets error numbers, and what those
 * numbers are called. Two table tests run errno values and getaddrinfo results through their
 * conversions and compare the numbers that come out. The name and text tests walk a range of
 * numbers against a reference map kept here, so a missing entry and one too many both show. The
 * last test uses a second thread to see that the stored last error is kept per thread.
 */
#include "platform/SocketError.h"

#include <gtest/gtest.h>

#include <QSet>
#include <cerrno>
#include <map>
#include <netdb.h>
#include <thread>

using namespace platform;

namespace {

// One row of a conversion table: the number put in and the Windows Sockets number expected back.
// Plain ints let the errno table and the getaddrinfo table share it.
struct Mapping {
    int from;
    int to;
};

TEST(SocketErrorTest, ErrnoMapsToWindowsSocketsNumbers)
{
    // Several inputs may share a result, as EACCES and EPERM both give 10013. Some rows repeat an
    // input too: on Linux EAGAIN equals EWOULDBLOCK and ENOTSUP equals EOPNOTSUPP, which a list of
    // rows allows where case labels of a switch would clash. EINPROGRESS gives 10035 and not
    // 10036, because Windows reports a non-blocking connect under way as WSAEWOULDBLOCK.
    const Mapping table[] = {
        {0, 0},
        {EINTR, 10004},
        {EBADF, 10009},
        {EACCES, 10013},
        {EPERM, 10013},
        {EFAULT, 10014},
        {EINVAL, 10022},
        {EMFILE, 10024},
        {ENFILE, 10024},
        {EWOULDBLOCK, 10035},
        {EAGAIN, 10035},
        {EINPROGRESS, 10035},
        {EALREADY, 10037},
        {ENOTSOCK, 10038},
        {EDESTADDRREQ, 10039},
        {EMSGSIZE, 10040},
        {EPROTOTYPE, 10041},
        {ENOPROTOOPT, 10042},
        {EPROTONOSUPPORT, 10043},
        {ESOCKTNOSUPPORT, 10044},
        {EOPNOTSUPP, 10045},
        {ENOTSUP, 10045},
        {EPFNOSUPPORT, 10046},
        {EAFNOSUPPORT, 10047},
        {EADDRINUSE, 10048},
        {EADDRNOTAVAIL, 10049},
        {ENETDOWN, 10050},
        {ENETUNREACH, 10051},
        {ENETRESET, 10052},
        {ECONNABORTED, 10053},
        {ECONNRESET, 10054},
        {ENOBUFS, 10055},
        {ENOMEM, 10055},
        {EISCONN, 10056},
        {ENOTCONN, 10057},
        {ESHUTDOWN, 10058},
        {EPIPE, 10058},
        {ETOOMANYREFS, 10059},
        {ETIMEDOUT, 10060},
        {ECONNREFUSED, 10061},
        {ELOOP, 10062},
        {ENAMETOOLONG, 10063},
        {EHOSTDOWN, 10064},
        {EHOSTUNREACH, 10065},
        {ENOTEMPTY, 10066},
        {EUSERS, 10068},
        {EDQUOT, 10069},
        {ESTALE, 10070},
        {EREMOTE, 10071},
        {ECANCELED, 10103},
        // Without a counterpart the errno comes back as it is.
        {ENOENT, ENOENT},
        {EIO, EIO},
    };
    // EXPECT lets the loop go on after a bad row, and the errno in the message tells which row it
    // was.
    for (const Mapping& row : table)
        EXPECT_EQ(socketErrorFromErrno(row.from), row.to) << "errno " << row.from;
}

TEST(SocketErrorTest, ResolverResultsMapToWindowsSocketsNumbers)
{
    // These codes carry their whole meaning themselves, so the loop passes 0 as the errno.
    // EAI_SYSTEM is left out because its result depends on that second argument.
    const Mapping table[] = {
        {0, 0},
        {EAI_NONAME, 11001},
        {EAI_AGAIN, 11002},
        {EAI_FAIL, 11003},
        {EAI_NODATA, 11004},
        {EAI_ADDRFAMILY, 11004},
        {EAI_FAMILY, 10047},
        {EAI_SOCKTYPE, 10044},
        {EAI_SERVICE, 10109},
        {EAI_MEMORY, 10055},
        {EAI_BADFLAGS, 10022},
        {EAI_OVERFLOW, 10022},
    };
    for (const Mapping& row : table)
        EXPECT_EQ(socketErrorFromAddrInfo(row.from, 0), row.to) << "EAI " << row.from;
    // EAI_SYSTEM says that the cause is in errno, so the result must be the one the errno table
    // gives: ECONNREFUSED becomes 10061.
    EXPECT_EQ(socketErrorFromAddrInfo(EAI_SYSTEM, ECONNREFUSED), 10061);
    EXPECT_EQ(socketErrorFromAddrInfo(EAI_SYSTEM, EMFILE), 10024);
    // With no errno to go by, the failure must still not come out as 0, which would read as
    // success; 10022 is expected.
    EXPECT_EQ(socketErrorFromAddrInfo(EAI_SYSTEM, 0), 10022);
}

// The standard names, as the Windows Sockets headers spell them.
const std::map<int, const char*>& standardNames()
{
    // Built once, on the first call. The callers compare an iterator from one call with end() from
    // another, which is valid only because both calls return this same map.
    static const std::map<int, const char*> names = {
        {10004, "WSAEINTR"},
        {10009, "WSAEBADF"},
        {10013, "WSAEACCES"},
        {10014, "WSAEFAULT"},
        {10022, "WSAEINVAL"},
        {10024, "WSAEMFILE"},
        {10035, "WSAEWOULDBLOCK"},
        {10036, "WSAEINPROGRESS"},
        {10037, "WSAEALREADY"},
        {10038, "WSAENOTSOCK"},
        {10039, "WSAEDESTADDRREQ"},
        {10040, "WSAEMSGSIZE"},
        {10041, "WSAEPROTOTYPE"},
        {10042, "WSAENOPROTOOPT"},
        {10043, "WSAEPROTONOSUPPORT"},
        {10044, "WSAESOCKTNOSUPPORT"},
        {10045, "WSAEOPNOTSUPP"},
        {10046, "WSAEPFNOSUPPORT"},
        {10047, "WSAEAFNOSUPPORT"},
        {10048, "WSAEADDRINUSE"},
        {10049, "WSAEADDRNOTAVAIL"},
        {10050, "WSAENETDOWN"},
        {10051, "WSAENETUNREACH"},
        {10052, "WSAENETRESET"},
        {10053, "WSAECONNABORTED"},
        {10054, "WSAECONNRESET"},
        {10055, "WSAENOBUFS"},
        {10056, "WSAEISCONN"},
        {10057, "WSAENOTCONN"},
        {10058, "WSAESHUTDOWN"},
        {10059, "WSAETOOMANYREFS"},
        {10060, "WSAETIMEDOUT"},
        {10061, "WSAECONNREFUSED"},
        {10062, "WSAELOOP"},
        {10063, "WSAENAMETOOLONG"},
        {10064, "WSAEHOSTDOWN"},
        {10065, "WSAEHOSTUNREACH"},
        {10066, "WSAENOTEMPTY"},
        {10067, "WSAEPROCLIM"},
        {10068, "WSAEUSERS"},
        {10069, "WSAEDQUOT"},
        {10070, "WSAESTALE"},
        {10071, "WSAEREMOTE"},
        {10091, "WSASYSNOTREADY"},
        {10092, "WSAVERNOTSUPPORTED"},
        {10093, "WSANOTINITIALISED"},
        {10101, "WSAEDISCON"},
        {10102, "WSAENOMORE"},
        {10103, "WSAECANCELLED"},
        {10104, "WSAEINVALIDPROCTABLE"},
        {10105, "WSAEINVALIDPROVIDER"},
        {10106, "WSAEPROVIDERFAILEDINIT"},
        {10107, "WSASYSCALLFAILURE"},
        {10108, "WSASERVICE_NOT_FOUND"},
        {10109, "WSATYPE_NOT_FOUND"},
        {10110, "WSA_E_NO_MORE"},
        {10111, "WSA_E_CANCELLED"},
        {10112, "WSAEREFUSED"},
        {11001, "WSAHOST_NOT_FOUND"},
        {11002, "WSATRY_AGAIN"},
        {11003, "WSANO_RECOVERY"},
        {11004, "WSANO_DATA"},
        {11005, "WSA_QOS_RECEIVERS"},
        {11006, "WSA_QOS_SENDERS"},
        {11007, "WSA_QOS_NO_SENDERS"},
        {11008, "WSA_QOS_NO_RECEIVERS"},
        {11009, "WSA_QOS_REQUEST_CONFIRMED"},
        {11010, "WSA_QOS_ADMISSION_FAILURE"},
        {11011, "WSA_QOS_POLICY_FAILURE"},
        {11012, "WSA_QOS_BAD_STYLE"},
        {11013, "WSA_QOS_BAD_OBJECT"},
        {11014, "WSA_QOS_TRAFFIC_CTRL_ERROR"},
        {11015, "WSA_QOS_GENERIC_ERROR"},
        {11016, "WSA_QOS_ESERVICETYPE"},
        {11017, "WSA_QOS_EFLOWSPEC"},
        {11018, "WSA_QOS_EPROVSPECBUF"},
        {11019, "WSA_QOS_EFILTERSTYLE"},
        {11020, "WSA_QOS_EFILTERTYPE"},
        {11021, "WSA_QOS_EFILTERCOUNT"},
        {11022, "WSA_QOS_EOBJLENGTH"},
        {11023, "WSA_QOS_EFLOWCOUNT"},
        {11024, "WSA_QOS_EUNKOWNPSOBJ"},
        {11025, "WSA_QOS_EPOLICYOBJ"},
        {11026, "WSA_QOS_EFLOWDESC"},
        {11027, "WSA_QOS_EPSFLOWSPEC"},
        {11028, "WSA_QOS_EPSFILTERSPEC"},
        {11029, "WSA_QOS_ESDMODEOBJ"},
        {11030, "WSA_QOS_ESHAPERATEOBJ"},
        {11031, "WSA_QOS_RESERVED_PETYPE"},
    };
    return names;
}

// Every number of both ranges, and a margin around them: the standard name where there is one,
// with a text beside it; nothing for the numbers without one.
TEST(SocketErrorTest, NamesAndTextsCoverExactlyTheStandardNumbers)
{
    // Equal texts collapse into one entry, so the size at the end counts the distinct ones.
    QSet<QString> texts;
    // Starts 14 below the lowest name (10004) and ends 9 above the highest (11031); the gaps
    // between, such as 10113 to 11000, are walked too.
    for (int code = 9990; code <= 11040; ++code) {
        const auto it = standardNames().find(code);
        const QString name = socketErrorName(code);
        const QString text = socketErrorSystemText(code);
        if (it == standardNames().end()) {
            EXPECT_TRUE(name.isEmpty()) << code << " " << name.toStdString();
            EXPECT_TRUE(text.isEmpty()) << code << " " << text.toStdString();
            // The iterator is end() here and must not reach the dereference below.
            continue;
        }
        EXPECT_EQ(name, QString::fromLatin1(it->second)) << code;
        EXPECT_FALSE(text.isEmpty()) << code;
        EXPECT_TRUE(text.endsWith(u'.')) << code << " " << text.toStdString();
        texts.insert(text);
    }
    // Distinct texts except for the two "no more results" pairs the headers define twice.
    EXPECT_GE(texts.size(), int(standardNames().size()) - 1);
    // The first four lie outside the loop's range, 0 being the number for no error. The others sit
    // at the edges of gaps: 10113 follows the last name of the first block, while 11000 and 11032
    // enclose the second.
    for (int code : {0, -1, 1, 2, 10000, 10010, 10113, 11000, 11032})
        EXPECT_TRUE(socketErrorName(code).isEmpty()) << code;
}

TEST(SocketErrorTest, SpotChecks)
{
    EXPECT_EQ(socketErrorName(10061), QStringLiteral("WSAECONNREFUSED"));
    // Pins the exact wording, where the loop above asks only for a text that ends with a full
    // stop.
    EXPECT_EQ(socketErrorSystemText(10061), QStringLiteral("Connection refused."));
    EXPECT_EQ(socketErrorName(11001), QStringLiteral("WSAHOST_NOT_FOUND"));
    // The odd spelling is the one in the Windows headers; correcting it would break the match with
    // the standard name.
    EXPECT_EQ(socketErrorName(11024), QStringLiteral("WSA_QOS_EUNKOWNPSOBJ"));
    EXPECT_EQ(socketErrorName(10010), QString());
    EXPECT_EQ(socketErrorSystemText(10010), QString());
}

TEST(SocketErrorTest, LastErrorBelongsToTheThread)
{
    // Set before the thread starts, so a value shared between threads would be seen there instead
    // of 0.
    setLastSocketError(WSAECONNREFUSED);
    // Neither start value is a result expected below, so a thread that stored nothing would fail
    // the checks.
    int seenByOther = -1;
    int setByOther = -1;
    std::thread other([&] {
        seenByOther = lastSocketError();
        setLastSocketError(WSAECONNRESET);
        setByOther = lastSocketError();
    });
    // The thread writes the two locals by reference; joining first makes them complete and free of
    // a race when read.
    other.join();
    EXPECT_EQ(seenByOther, 0);
    EXPECT_EQ(setByOther, WSAECONNRESET);
    // The other thread stored a different error in the meantime, and this thread's own must have
    // outlived it.
    EXPECT_EQ(lastSocketError(), WSAECONNREFUSED);
}

} // namespace
