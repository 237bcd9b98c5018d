/*
 * Checks and converts what an LPD client sends, and works out which host a client is. Spool names
 * carry a count prefix that CollisionPrefix makes, WithCollisionPrefix adds and
 * WithoutCollisionPrefix takes off again when given the same prefix; JobNumberOfSpoolName reads it
 * back as thousands. Addresses are brought to one form, sixteen IPv6 bytes with IPv4 mapped into
 * them, so that text, interface addresses and lookup results can be compared byte for byte.
 * Nothing is kept between calls, and the host lookups can block on the system's resolver.
 */
#include "spoolex/LpdNames.h"

#include "platform/Windows1252.h"

#include <QSysInfo>

#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace lpd {

namespace {

// The address as IPv6 bytes (IPv4 as its mapped form); false when it is no address.
bool addressBytes(const QString& text, in6_addr& bytes)
{
    const QByteArray ascii = text.toLatin1();
    in_addr v4{};
    // IPv4 is tried first and stored in mapped form, FF FF in bytes 10 and 11 and the address in
    // 12 to 15, so that an IPv4 peer equals the same peer seen through an IPv6 socket.
    if (::inet_pton(AF_INET, ascii.constData(), &v4) == 1) {
        bytes = in6_addr{};
        bytes.s6_addr[10] = 0xFF;
        bytes.s6_addr[11] = 0xFF;
        std::memcpy(&bytes.s6_addr[12], &v4, 4);
        return true;
    }
    return ::inet_pton(AF_INET6, ascii.constData(), &bytes) == 1;
}

// The same for a socket address; false for another family.
bool socketAddressBytes(const sockaddr* address, in6_addr& bytes)
{
    if (address->sa_family == AF_INET) {
        bytes = in6_addr{};
        bytes.s6_addr[10] = 0xFF;
        bytes.s6_addr[11] = 0xFF;
        std::memcpy(&bytes.s6_addr[12], &reinterpret_cast<const sockaddr_in*>(address)->sin_addr,
                    4);
        return true;
    }
    if (address->sa_family == AF_INET6) {
        bytes = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
        return true;
    }
    return false;
}

QStringView firstLabel(QStringView name)
{
    const qsizetype dot = name.indexOf(u'.');
    // A name that begins with a dot is kept whole, so the label is empty only for an empty name.
    return dot > 0 ? name.left(dot) : name;
}

bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
}

} // namespace

bool IsSafeSpoolName(QStringView name)
{
    // ".." is refused anywhere in the name, so "a..b" fails too, not just a path step.
    if (name.isEmpty() || name.contains(u"..") || name.size() > kMaxLineLength)
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || isControl(c))
            return false;
    }
    return true;
}

bool IsValidQueueName(QStringView name)
{
    if (!IsSafeSpoolName(name))
        return false;
    for (const QChar c : name) {
        if (c == u':' || c.isSpace())
            return false;
    }
    return true;
}

std::optional<std::int64_t> ParseByteCount(QStringView text)
{
    // Eighteen digits stay below the 64-bit limit of about 9.2e18, so the sum below cannot
    // overflow. Leading zeros count towards the eighteen.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    std::int64_t value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

int JobNumberOfName(QStringView name)
{
    int number = 0;
    // "cfA045host" gives 45 and "cfA12x" gives 12; a name of three characters or fewer gives 0.
    for (qsizetype i = 3; i < 6 && i < name.size(); ++i) {
        const QChar c = name[i];
        if (c < u'0' || c > u'9')
            break;
        number = number * 10 + (c.unicode() - u'0');
    }
    return number;
}

int JobNumberOfSpoolName(QStringView name)
{
    std::int64_t number = 0;
    QStringView rest = name;
    if (!rest.isEmpty() && rest[0].isDigit()) {
        // The count: its leading digits, at most nine of them (a client may send any number).
        const qsizetype point = rest.indexOf(u'.');
        const QStringView count = point < 0 ? rest : rest.left(point);
        // With no point the whole name is taken as the count and nothing is left for the number:
        // "12abc" gives 12000.
        rest = point < 0 ? QStringView() : rest.mid(point + 1);
        qsizetype digits = 0;
        while (digits < count.size() && digits < 9 && count[digits].isDigit())
            ++digits;
        // Nine digits fit an int, but a thousand times that does not, hence the 64-bit product.
        number = std::int64_t(count.left(digits).toInt()) * 1000;
    }
    number += JobNumberOfName(rest);
    // The mask keeps the low 31 bits, so a huge count wraps to some non-negative number instead of
    // turning negative; different names can then share a number.
    return static_cast<int>(number & 0x7FFFFFFF);
}

QString CollisionPrefix(int count)
{
    return count > 0 ? QString::number(count) + u'.' : QString();
}

QString WithCollisionPrefix(const QString& prefix, const QString& clientName)
{
    // A prefix that is not empty already puts the server's own count in front, so only the bare
    // case needs "0.".
    if (prefix.isEmpty() && !clientName.isEmpty() && clientName[0].isDigit())
        return QStringLiteral("0.") + clientName;
    return prefix + clientName;
}

QString WithoutCollisionPrefix(const QString& prefix, const QString& spoolName)
{
    if (prefix.isEmpty()) {
        // Only "0." before a digit is a prefix this server gave a name without one.
        const bool given = spoolName.size() > 2 && spoolName.startsWith(QStringLiteral("0."))
                           && spoolName[2].isDigit();
        return given ? spoolName.mid(2) : spoolName;
    }
    // The prefix is cut off by length without being compared, so the caller must pass the one the
    // name was stored under.
    return spoolName.mid(prefix.size());
}

// Walks the bytes once with a small state machine. Any byte that cannot belong to a line ends it
// with None; running out of bytes first means Partial, as for byte 2 followed by "12 cfA". The
// length stays 0 unless the line is Whole.
SubcommandLine ReadSubcommandLine(QByteArrayView bytes, qsizetype& length)
{
    length = 0;
    if (bytes.isEmpty())
        return SubcommandLine::Partial;
    const char command = bytes[0];
    if (command != 1 && command != 2 && command != 3)
        return SubcommandLine::None;
    // Where the line is: 0 after the byte of 2 and 3 (the count), 1 the name; the byte of 1 is
    // followed by the line's end alone.
    int part = 0;
    qsizetype digits = 0;
    qsizetype nameLength = 0;
    for (qsizetype i = 1; i < bytes.size(); ++i) {
        // Index 4097 is the last one allowed: 4096 bytes, a carriage return and the line feed.
        // Without this bound, endless input could stay Partial for good.
        if (i > kMaxLineLength + 1)
            return SubcommandLine::None;
        const auto c = static_cast<unsigned char>(bytes[i]);
        const bool lineEnd = c == '\n';
        const bool carriageReturn = c == '\r';
        if (carriageReturn) {
            // Only just before the line feed.
            if (i + 1 < bytes.size() && bytes[i + 1] != '\n')
                return SubcommandLine::None;
            continue;
        }
        if (command == 1) {
            if (!lineEnd)
                return SubcommandLine::None;
            length = i + 1;
            return SubcommandLine::Whole;
        }
        if (part == 0) {
            if (c >= '0' && c <= '9') {
                // The same limit as ParseByteCount, so a count accepted here can be parsed there.
                if (++digits > 18)
                    return SubcommandLine::None;
                continue;
            }
            // A line feed is no separator, so a line that ends after its count is refused.
            const bool separator = c == ' ' || c == '\t' || c == '\v' || c == '\f';
            if (!separator || digits == 0)
                return SubcommandLine::None;
            part = 1;
            continue;
        }
        if (lineEnd) {
            if (nameLength == 0)
                return SubcommandLine::None;
            length = i + 1;
            return SubcommandLine::Whole;
        }
        // Bytes from 0x80 up pass as part of the name, and so does a space; a tab does not.
        if (c < 0x20 || c == 0x7F)
            return SubcommandLine::None;
        ++nameLength;
    }
    return SubcommandLine::Partial;
}

QString EscapeForLog(QStringView text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        // A line feed becomes "\x0a", and the line separator U+2028 becomes "\x2028".
        if (isControl(c))
            escaped += QStringLiteral("\\x%1").arg(c.unicode(), c.unicode() > 0xFF ? 4 : 2, 16,
                                                    QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}

QString PlainAddress(const QString& address)
{
    in6_addr bytes{};
    // Text without a colon is IPv4 already or no address at all, so it needs no conversion.
    if (!address.contains(u':') || !addressBytes(address, bytes) || !IN6_IS_ADDR_V4MAPPED(&bytes))
        return address;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &bytes.s6_addr[12], text, sizeof text);
    return QString::fromLatin1(text);
}

bool IsThisMachineAddress(const QString& address)
{
    in6_addr peer{};
    if (!addressBytes(address, peer))
        return false;
    // The IPv6 test knows a single loopback address; for IPv4 the whole block with first byte 127
    // counts, which is byte 12 in the mapped form.
    if (IN6_IS_ADDR_LOOPBACK(&peer) || (IN6_IS_ADDR_V4MAPPED(&peer) && peer.s6_addr[12] == 127))
        return true;
    ifaddrs* list = nullptr;
    // If the interfaces cannot be read, the address counts as another machine's.
    if (::getifaddrs(&list) != 0)
        return false;
    bool own = false;
    for (const ifaddrs* entry = list; entry && !own; entry = entry->ifa_next) {
        in6_addr mine{};
        // An interface may have no address, so the pointer is tested before it is read.
        own = entry->ifa_addr && socketAddressBytes(entry->ifa_addr, mine)
              && std::memcmp(&mine, &peer, sizeof mine) == 0;
    }
    ::freeifaddrs(list);
    return own;
}

QStringList PeerHostNames(const QString& address, bool thisMachine)
{
    QStringList names{address};
    if (thisMachine) {
        names.append(QStringLiteral("localhost"));
        names.append(QSysInfo::machineHostName());
        return names;
    }
    in6_addr bytes{};
    if (!addressBytes(address, bytes))
        return names;
    sockaddr_storage storage{};
    socklen_t length = 0;
    // A mapped address goes back to a plain IPv4 socket address, so that the reverse lookup asks
    // for the IPv4 name.
    if (IN6_IS_ADDR_V4MAPPED(&bytes)) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
        v4->sin_family = AF_INET;
        std::memcpy(&v4->sin_addr, &bytes.s6_addr[12], 4);
        length = sizeof *v4;
    } else {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
        v6->sin6_family = AF_INET6;
        v6->sin6_addr = bytes;
        length = sizeof *v6;
    }
    char host[NI_MAXHOST] = {};
    // NI_NAMEREQD makes the call fail when the address has no name; otherwise it would return the
    // address as text, which the list already holds.
    if (::getnameinfo(reinterpret_cast<sockaddr*>(&storage), length, host, sizeof host, nullptr, 0,
                      NI_NAMEREQD)
        == 0)
        names.append(QString::fromLatin1(host));
    return names;
}

bool HostLineMatches(QStringView hostLine, const QStringList& names)
{
    if (hostLine.isEmpty())
        return false;
    for (const QString& name : names) {
        if (name.isEmpty())
            continue;
        if (hostLine.compare(name, Qt::CaseInsensitive) == 0)
            return true;
        // Addresses match only whole.
        in6_addr address{};
        // Without this, a host line "10" would match an IPv4 address that starts with 10, as its
        // first label.
        if (addressBytes(name, address) || addressBytes(hostLine.toString(), address))
            continue;
        // A short name matches the full name it starts.
        const bool oneShort = !hostLine.contains(u'.') || !name.contains(u'.');
        // "alpha" matches "alpha.lan", but "alpha.lan" and "alpha.test" do not match, since
        // neither is short.
        if (oneShort && firstLabel(hostLine).compare(firstLabel(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool NameResolvesTo(const QString& name, const QString& address)
{
    in6_addr wanted{};
    if (name.isEmpty() || !addressBytes(address, wanted))
        return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // One socket type keeps the resolver from listing an address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // A lookup that fails, even for a passing reason, counts as no match.
    if (::getaddrinfo(name.toUtf8().constData(), nullptr, &hints, &found) != 0)
        return false;
    bool match = false;
    for (const addrinfo* entry = found; entry && !match; entry = entry->ai_next) {
        in6_addr resolved{};
        match = entry->ai_addr && socketAddressBytes(entry->ai_addr, resolved)
                && std::memcmp(&resolved, &wanted, sizeof resolved) == 0;
    }
    ::freeaddrinfo(found);
    return match;
}

QString FromWire(QByteArrayView bytes)
{
    // Wire text is Windows-1252, not UTF-8.
    return platform::decodeWindows1252(bytes);
}

QByteArray ToWire(QStringView text)
{
    return platform::encodeWindows1252(text);
}

} // namespace lpd
