// The checks of names and numbers that clients send and users type.
#include "spoolex/LpdNames.h"

#include <gtest/gtest.h>

namespace {

TEST(LpdNames, SpoolNameIsOnePlainFileName)
{
    const struct
    {
        const char16_t* name;
        bool safe;
    } cases[] = {
        {u"cfA123host", true},
        {u"dfA001my host.example", true}, // blanks inside stay
        {u"1.cfA123host", true},
        {u"", false},
        {u"..", false},
        {u"../cfA001x", false},
        {u"cfA001..x", false},
        {u"a/b", false},
        {u"a\\b", false},
        {u"/etc/passwd", false},
        {u"cfA\rx", false},
        {u"cfA\u007fx", false},
        {u"cfA\u0085x", false},
        {u"cfA\u2028x", false},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(lpd::IsSafeSpoolName(name), c.safe) << name.toStdString();
    }
    EXPECT_FALSE(lpd::IsSafeSpoolName(QStringLiteral("cfA") + QChar(0) + QStringLiteral("x")));
}

TEST(LpdNames, QueueNameFromTheSetupDialog)
{
    EXPECT_TRUE(lpd::IsValidQueueName(u"lp"));
    EXPECT_TRUE(lpd::IsValidQueueName(u"HP-4_raw.q"));
    for (const char16_t* bad : {u"", u"a:b", u"a/b", u"a\\b", u"..", u"a b", u"a\tb", u"x..y"})
        EXPECT_FALSE(lpd::IsValidQueueName(QString::fromUtf16(bad)))
            << QString::fromUtf16(bad).toStdString();
}

TEST(LpdNames, ByteCountIsAnUnsigned64BitDecimal)
{
    EXPECT_EQ(lpd::ParseByteCount(u"0"), std::optional<std::int64_t>(0));
    EXPECT_EQ(lpd::ParseByteCount(u"5"), std::optional<std::int64_t>(5));
    EXPECT_EQ(lpd::ParseByteCount(u"4294967296"), std::optional<std::int64_t>(4294967296LL));
    EXPECT_EQ(lpd::ParseByteCount(u"999999999999999999"),
              std::optional<std::int64_t>(999999999999999999LL));
    for (const char16_t* bad :
         {u"", u"-1", u"+1", u" 1", u"1x", u"abc", u"0x10", u"9999999999999999999"})
        EXPECT_FALSE(lpd::ParseByteCount(QString::fromUtf16(bad)).has_value())
            << QString::fromUtf16(bad).toStdString();
}

TEST(LpdNames, JobNumberFromCharactersFourToSix)
{
    EXPECT_EQ(lpd::JobNumberOfName(u"cfA123host"), 123);
    EXPECT_EQ(lpd::JobNumberOfName(u"cfA045host"), 45);
    EXPECT_EQ(lpd::JobNumberOfName(u"cfA4x6host"), 4);
    EXPECT_EQ(lpd::JobNumberOfName(u"cfAxyz"), 0);
    EXPECT_EQ(lpd::JobNumberOfName(u"cf"), 0);
}

// A client's name, stored under a collision prefix, is what comes back from its spool name: a name
// that begins with a digit too, which gets a prefix of its own when the connection has none.
TEST(LpdNames, ClientNameComesBackFromItsSpoolName)
{
    const struct
    {
        const char16_t* prefix;
        const char16_t* client;
        const char16_t* spool;
    } cases[] = {
        {u"", u"dfA123host", u"dfA123host"},
        {u"2.", u"dfA123host", u"2.dfA123host"},
        {u"", u"1.dfA123host", u"0.1.dfA123host"},
        {u"", u"7", u"0.7"},
        {u"3.", u"1.dfA123host", u"3.1.dfA123host"},
        {u"0.", u"1.cfA555host", u"0.1.cfA555host"},
    };
    for (const auto& c : cases) {
        const QString prefix = QString::fromUtf16(c.prefix);
        const QString client = QString::fromUtf16(c.client);
        const QString spool = QString::fromUtf16(c.spool);
        SCOPED_TRACE(spool.toStdString());
        EXPECT_EQ(lpd::WithCollisionPrefix(prefix, client), spool);
        EXPECT_EQ(lpd::WithoutCollisionPrefix(prefix, spool), client);
    }
    // A data file spooled before names that begin with a digit got "0.": its name as it stands.
    EXPECT_EQ(lpd::WithoutCollisionPrefix(QString(), QStringLiteral("123report")),
              QStringLiteral("123report"));
}

// What follows a NUL that began a file sent with count 0 is read as a subcommand line only when it
// is one whole; bytes that cannot begin one are said to be none as soon as they show it.
TEST(LpdNames, SubcommandLineIsWholeWellFormedOrNone)
{
    using lpd::SubcommandLine;
    const struct
    {
        const char* name;
        QByteArray bytes;
        SubcommandLine expected;
        qsizetype length;
    } cases[] = {
        {"control file", "\x02" "123 cfA001host\nrest", SubcommandLine::Whole, 16},
        {"data file, CR LF", "\x03" "0 dfA001host\r\n", SubcommandLine::Whole, 15},
        {"abort", "\x01\n", SubcommandLine::Whole, 2},
        {"name with a blank", "\x03" "5 my file\n", SubcommandLine::Whole, 11},
        {"nothing yet", "", SubcommandLine::Partial, 0},
        {"count not ended", "\x02" "12", SubcommandLine::Partial, 0},
        {"name not ended", "\x02" "12 cfA001", SubcommandLine::Partial, 0},
        {"carriage return last", "\x01\r", SubcommandLine::Partial, 0},
        {"no subcommand byte", "\x07" "12 cfA\n", SubcommandLine::None, 0},
        {"binary after the byte", "\x02\x1b\x45\x00", SubcommandLine::None, 0},
        {"abort with more", "\x01x\n", SubcommandLine::None, 0},
        {"no count", "\x03 dfA001host\n", SubcommandLine::None, 0},
        {"no name", "\x03" "5 \n", SubcommandLine::None, 0},
        {"count without a separator", "\x03" "5\n", SubcommandLine::None, 0},
        {"control byte in the name", QByteArray("\x03" "5 df\0x\n", 8), SubcommandLine::None, 0},
        {"carriage return inside", "\x03" "5 df\rx\n", SubcommandLine::None, 0},
        {"count of 19 digits", "\x03" "1234567890123456789 d\n", SubcommandLine::None, 0},
        {"longer than a line", "\x03" "5 " + QByteArray(lpd::kMaxLineLength + 8, 'x'),
         SubcommandLine::None, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qsizetype length = -1;
        EXPECT_EQ(lpd::ReadSubcommandLine(c.bytes, length), c.expected);
        EXPECT_EQ(length, c.length);
    }
}

// An IPv4 client of a socket that listens on IPv6 too is told by its IPv4 address.
TEST(LpdNames, PlainAddressOfAnIpv4Client)
{
    EXPECT_EQ(lpd::PlainAddress(QStringLiteral("::ffff:192.0.2.7")), QStringLiteral("192.0.2.7"));
    EXPECT_EQ(lpd::PlainAddress(QStringLiteral("192.0.2.7")), QStringLiteral("192.0.2.7"));
    EXPECT_EQ(lpd::PlainAddress(QStringLiteral("2001:db8::1")), QStringLiteral("2001:db8::1"));
    EXPECT_EQ(lpd::PlainAddress(QStringLiteral("::1")), QStringLiteral("::1"));
}

TEST(LpdNames, LogTextHasNoLineBreaks)
{
    EXPECT_EQ(lpd::EscapeForLog(u"lp\r\n2026-01-01: x"), QStringLiteral("lp\\x0d\\x0a2026-01-01: x"));
    EXPECT_EQ(lpd::EscapeForLog(u"a\u0085b\u2028c"), QStringLiteral("a\\x85b\\x2028c"));
    EXPECT_EQ(lpd::EscapeForLog(u"plain text"), QStringLiteral("plain text"));
}

} // namespace

namespace {

// Only a peer on this machine speaks for its superuser: loopback and the interfaces' addresses.
TEST(LpdNames, ThisMachinesAddresses)
{
    const struct
    {
        const char* address;
        bool own;
    } cases[] = {
        {"127.0.0.1", true},      {"127.0.0.5", true},     {"::1", true},
        {"::ffff:127.0.0.1", true}, {"192.0.2.7", false},  {"2001:db8::1", false},
        {"::ffff:192.0.2.7", false}, {"", false},          {"localhost", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lpd::IsThisMachineAddress(QString::fromLatin1(c.address)), c.own) << c.address;
}

TEST(LpdNames, HostLineNamesThePeer)
{
    const QStringList names{QStringLiteral("192.0.2.7"), QStringLiteral("ws7.example.org")};
    const struct
    {
        const char* hostLine;
        bool match;
    } cases[] = {
        {"ws7.example.org", true}, {"WS7", true},       {"ws7.other.net", false},
        {"192.0.2.7", true},       {"ws8", false},      {"192.0.2.70", false},
        {"192", false},            {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lpd::HostLineMatches(QString::fromLatin1(c.hostLine), names), c.match)
            << c.hostLine;
    EXPECT_TRUE(lpd::PeerHostNames(QStringLiteral("127.0.0.1"), true)
                    .contains(QStringLiteral("localhost")));
}

// The system's forward lookup of a host line, against the peer's address in either form.
TEST(LpdNames, NameResolvesToTheAddress)
{
    const struct
    {
        const char* name;
        const char* address;
        bool resolves;
    } cases[] = {
        {"localhost", "127.0.0.1", true},
        {"localhost", "::ffff:127.0.0.1", true},
        {"127.0.0.1", "127.0.0.1", true},
        {"localhost", "127.0.0.2", false},
        {"nowhere.invalid", "127.0.0.1", false},
        {"", "127.0.0.1", false},
        {"localhost", "not an address", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lpd::NameResolvesTo(QString::fromLatin1(c.name), QString::fromLatin1(c.address)),
                  c.resolves)
            << c.name << " " << c.address;
}

} // namespace
