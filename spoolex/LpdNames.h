#pragma once
// Checks and conversions of the names and numbers that LPD clients send, and of the queue names
// that users type. A queue or spool name becomes part of a file name in the spool folder, so it
// must be one plain file name; client text that reaches the log must not be able to start a line
// of its own.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace lpd {

// Longest command, subcommand or control-file line taken, without its line feed.
inline constexpr qsizetype kMaxLineLength = 4096;

// One file name: not empty, no '/' or '\\', no "..", no NUL or other control character
// (C0, DEL, C1, and the Unicode line and paragraph separators).
bool IsSafeSpoolName(QStringView name);

// A queue name a user may give: a safe spool name that also holds no ':' (the queue list joins
// names with it) and no white space.
bool IsValidQueueName(QStringView name);

// The byte count of a receive-file subcommand: decimal digits only, 64-bit, not negative. Nothing
// for an empty, signed, non-numeric or too large count.
std::optional<std::int64_t> ParseByteCount(QStringView text);

// The job number that characters 4 to 6 of a spool name carry (a decimal conversion that stops at
// the first non-digit); 0 when there are none.
int JobNumberOfName(QStringView name);
// The job number a spool name stands for: a leading collision count before a point counts in
// thousands ("2.cfA045host" is 2045), kept to the non-negative 32-bit range.
int JobNumberOfSpoolName(QStringView name);

// The collision prefix of a job's collision count: "2." for 2, empty for none (0 or less).
QString CollisionPrefix(int count);
// The spool name of a client's file name with the collision prefix ("2." or empty) of its
// connection. A name that begins with a digit always gets one ("0." when there is none), so that
// only a prefix this server gave is ever read as one: "1.cfA555host" of a client is stored as
// "0.1.cfA555host".
QString WithCollisionPrefix(const QString& prefix, const QString& clientName);
// The client's file name of a spool name that WithCollisionPrefix gave under the prefix. A spool
// name without the prefix it would have got (a data file spooled before a name that begins with a
// digit got "0.") is the client's name as it stands.
QString WithoutCollisionPrefix(const QString& prefix, const QString& spoolName);

// How the bytes a client sent begin, read as a receive-job subcommand line: a whole well-formed
// line (its byte, then for 1 nothing, for 2 and 3 a decimal count, one separator and a name
// without control characters; a line feed, a carriage return before it allowed), the start of
// one that more bytes may complete, or no such line. `length` becomes the length of the whole
// line, line feed included.
enum class SubcommandLine { Whole, Partial, None };
SubcommandLine ReadSubcommandLine(QByteArrayView bytes, qsizetype& length);

// Client text for the log: each of those control characters becomes "\xHH" ("\xHHHH" above
// 0xFF).
QString EscapeForLog(QStringView text);

// The address as a peer is told by: an IPv4-mapped IPv6 address (an IPv4 client of a socket that
// listens on IPv6 too) in its IPv4 form, any other as it stands.
QString PlainAddress(const QString& address);

// Whether the address (IPv4 or IPv6 text, an IPv4-mapped one too) is this machine's own: a
// loopback address or one of its interfaces' addresses.
bool IsThisMachineAddress(const QString& address);

// The names a peer goes by in the host lines of its control files: its address, and for a peer on
// this machine "localhost" and this machine's host name, else the name its address resolves to.
QStringList PeerHostNames(const QString& address, bool thisMachine);

// Whether a control file's host line names one of those hosts: compared without regard to case,
// a short name also matching a full name that starts with it; addresses only whole.
bool HostLineMatches(QStringView hostLine, const QStringList& names);

// Whether the name resolves, by the system's lookup, to the address (IPv4 or IPv6 text; an
// IPv4-mapped one is its IPv4 address).
bool NameResolvesTo(const QString& name, const QString& address);

// Wire bytes as text and back (the narrow build's ANSI code page).
QString FromWire(QByteArrayView bytes);
QByteArray ToWire(QStringView text);

} // namespace lpd
