/*
 * Checks CSocketTrace by running it against real files in a temporary folder and comparing the
 * bytes it leaves with hand-built expected ones, in both the text and the binary form. A subclass
 * with a fixed clock makes the output repeatable, and small helpers build the expected stamp,
 * state line and record header from that same moment. Tests open a trace, write, and usually read
 * the file back while the trace is still open, so they rely on each write having reached the file
 * when the call returns. The last test works outside the fixture, because it needs files and links
 * owned by different users.
 */
#include "common/CSocketTrace.h"

#include "common/CommonStrings.h"
#include "platform/StringTable.h"
#include "testsupport/PlantedNames.h"
#include "testsupport/ScopedFileSizeLimit.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <array>
#include <clocale>
#include <cstdint>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

// Byte strings show as escaped text in failures, so a golden mismatch reads like the file.
void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << ::testing::PrintToString(bytes.toStdString());
}

namespace {

using testsupport::PlantedNames;

using Kind = CSocketTrace::Kind;

// Every record is stamped 2024-03-05 (a Tuesday) 12:34:56.789 UTC, 13:34:56 local.
CSocketTrace::Time fixedTime()
{
    // struct tm counts years from 1900, months from 0 and weekdays from Sunday as 0, so 124, 2 and
    // 2 mean 2024, March and Tuesday. The text goldens and header() spell out this same moment and
    // must change with it.
    CSocketTrace::Time time {};
    time.utc.tm_year = 124;
    time.utc.tm_mon = 2;
    time.utc.tm_mday = 5;
    time.utc.tm_wday = 2;
    time.utc.tm_hour = 12;
    time.utc.tm_min = 34;
    time.utc.tm_sec = 56;
    time.milliseconds = 789;
    time.local = time.utc;
    time.local.tm_hour = 13;
    return time;
}

class FixedClockTrace : public CSocketTrace
{
public:
    // The clock is set in the constructor because Open already writes a stamped "started" record.
    FixedClockTrace() { SetClock(&fixedTime); }
};

// The stamp and the state lines of the fixed clock under the "C" locale.
const QByteArray kStamp = "12:34:56.789: ";
// stateLine("paused") gives "12:34:56.789: Trace paused 03/05/24 13:34:56 local." plus CR LF. It
// fits the text form only; in a binary trace the payload has neither stamp nor line ending.
QByteArray stateLine(const char* state)
{
    return kStamp + "Trace " + state + " 03/05/24 13:34:56 local.\r\n";
}

// The 60-byte header up to the payload length, as written for the fixed clock.
QByteArray header(char kind, std::uint32_t socket, QByteArrayView peer = QByteArrayView())
{
    // The 0xFF marker opens every record, and parseRecords looks for it at each record boundary.
    QByteArray bytes("\xFF", 1);
    bytes += kind;
    // The numbers are 16 bits wide, low byte first: E8 07 is 0x07E8 = 2024 and 15 03 is 0x0315 =
    // 789. The explicit size of 18 is needed because the literal contains zero bytes, which would
    // otherwise end the string early.
    bytes += QByteArray("\x3A\x00"                  // 58 header bytes follow
                        "\xE8\x07\x03\x00\x02\x00"  // 2024, March, Tuesday
                        "\x05\x00\x0C\x00\x22\x00"  // 5th, 12:34
                        "\x38\x00\x15\x03",         // 56.789
                        18);
    // The socket number takes four bytes, low byte first, so socket 7 becomes 07 00 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((socket >> shift) & 0xFF);
    // A peer must be exactly 8 bytes: four of address, two of port, two of address family. Any
    // other size would shift the rest and break the 58-byte total.
    bytes += peer.isNull() ? QByteArray(8, '\0') : peer.toByteArray();
    // The pieces so far add up to 1 + 1 + 18 + 4 + 8 = 32 bytes, and 26 zeros bring them to the 58
    // that Record::header holds.
    bytes += QByteArray(26, '\0');
    return bytes;
}

// The length field is not kept, since parseRecords has already used it to cut the payload;
// payload.size() equals it.
struct Record
{
    QByteArray header; // the first 58 bytes: without the payload length
    QByteArray payload;
};

// Splits a binary trace into records; a malformed record fails the test.
std::vector<Record> parseRecords(const QByteArray& file)
{
    // An empty file yields an empty vector without a failure, so callers check the number of
    // records themselves.
    std::vector<Record> records;
    qsizetype at = 0;
    while (at < file.size()) {
        // The size test comes first so that the header bytes read below exist. The cast matters
        // where char is signed: there the byte 0xFF would be -1 and never equal 0xFF.
        if (file.size() - at < 60 || static_cast<unsigned char>(file[at]) != 0xFF) {
            // ADD_FAILURE is used because the fatal ASSERT macros need a function returning void.
            // The records read so far are still returned.
            ADD_FAILURE() << "no record header at offset " << at;
            break;
        }
        // The payload length is 16 bits, low byte first: 71 11 gives 113 + 17 * 256 = 4465. It
        // can't exceed 65535, which is why long payloads are split.
        const qsizetype length = static_cast<unsigned char>(file[at + 58])
                                 | static_cast<unsigned char>(file[at + 59]) << 8;
        // Without this check mid() would quietly return a shorter payload, and a truncated file
        // would pass as a valid record.
        if (file.size() - at - 60 < length) {
            ADD_FAILURE() << "record at offset " << at << " cut short";
            break;
        }
        records.push_back({file.mid(at, 58), file.mid(at + 60, length)});
        at += 60 + length;
    }
    return records;
}

// A connected IPv4 loopback pair plus its listening socket.
class LoopbackConnection
{
public:
    // A constructor can't use the fatal ASSERT macros, so a failed step is reported and ends the
    // setup early with server still -1. Tests therefore check server before they use the
    // connection.
    LoopbackConnection()
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0, so the system picks a free one. getsockname then writes it back into
        // address, which later serves as the target of connect.
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(listener, 1) != 0
            || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "cannot listen on 127.0.0.1";
            return;
        }
        port = ntohs(address.sin_port);
        client = ::socket(AF_INET, SOCK_STREAM, 0);
        // One thread can connect before it accepts, because the system completes the connection in
        // the listener's queue.
        if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ADD_FAILURE() << "cannot connect to 127.0.0.1";
            return;
        }
        server = ::accept(listener, nullptr, nullptr);
    }
    ~LoopbackConnection()
    {
        // Descriptors that were never opened are still -1 and are skipped, so this also cleans up
        // after a constructor that returned early.
        for (int fd : {client, server, listener}) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    int listener = -1;
    int client = -1;
    int server = -1;
    // Kept in host byte order, ready for printing and for splitting into low and high byte.
    std::uint16_t port = 0;
};

// Every test gets its own fixture object and so its own empty folder, which is removed with m_dir
// after the test body and its local traces are gone.
class CSocketTraceTest : public ::testing::Test
{
protected:
    void SetUp() override { std::setlocale(LC_ALL, "C"); }

    QString path(const char* name = "trace") const
    {
        return m_dir.filePath(QString::fromUtf8(name));
    }

    // Opens the file separately from the trace, so it sees only what the trace has already passed
    // to the system. A file that can't be opened gives the same empty result as an empty one.
    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The file after its "started" line.
    QByteArray textAfterStart() const
    {
        // Suits a text trace opened without a first line of its own. The trace is normally still
        // open here, so no "closed" line follows the records.
        const QByteArray file = readFile(path());
        EXPECT_TRUE(file.startsWith(stateLine("started")));
        return file.mid(stateLine("started").size());
    }

    // The records after the "started" record.
    std::vector<Record> recordsAfterStart() const
    {
        // The binary counterpart of textAfterStart. The empty case returns early because front()
        // and erase() need at least one record.
        std::vector<Record> records = parseRecords(readFile(path()));
        if (records.empty()) {
            ADD_FAILURE() << "no records";
            return records;
        }
        EXPECT_EQ(records.front().payload, "Trace started 03/05/24 13:34:56 local.");
        records.erase(records.begin());
        return records;
    }

    QTemporaryDir m_dir;
};

TEST_F(CSocketTraceTest, ClosedOrPausedTraceWritesNothing)
{
    FixedClockTrace trace;
    // The result is an error cause, not a byte count: 0 means nothing went wrong, even when
    // nothing was written.
    EXPECT_EQ(trace.Write(Kind::Log, 0, u"closed"), 0);
    EXPECT_EQ(trace.Write(Kind::Received, 0, QByteArrayView("abc")), 0);
    EXPECT_EQ(trace.WriteHidden(Kind::Sent, 0), 0);
    EXPECT_FALSE(trace.Pause());
    EXPECT_FALSE(trace.Resume());
    EXPECT_FALSE(trace.Stop());
    EXPECT_FALSE(trace.IsActive());

    ASSERT_EQ(trace.Open(path(), QString(), false, false), 0);
    ASSERT_TRUE(trace.Pause());
    EXPECT_TRUE(trace.IsActive());
    EXPECT_TRUE(trace.IsPaused());
    // Taken after Pause so that the "paused" line is already included; any later difference comes
    // from the writes below.
    const QByteArray beforeWrites = readFile(path());
    EXPECT_EQ(trace.Write(Kind::Log, 0, u"paused"), 0);
    EXPECT_EQ(trace.Write(Kind::KeyStroke, 0, u"k"), 0);
    EXPECT_EQ(trace.Write(Kind::Received, 0, "abc", 3), 0);
    EXPECT_EQ(trace.WriteHidden(Kind::Sent, 0), 0);
    EXPECT_EQ(readFile(path()), beforeWrites);
}

TEST_F(CSocketTraceTest, SystemClockStampsTheRecords)
{
    {
        // Uses the plain class with its own clock. The inner scope ends before the file is read,
        // so the destructor's "closed" line is there to match.
        CSocketTrace trace;
        ASSERT_EQ(trace.Open(path(), QString(), false, false), 0);
    }
    // Latin-1 turns each byte into one character, so no byte is lost or merged before matching.
    const QString file = QString::fromLatin1(readFile(path()));
    const QString stamp = QStringLiteral(R"(([01]\d|2[0-3]):[0-5]\d:[0-5]\d\.\d{3}: )");
    const QString local = QStringLiteral(R"( \d\d/\d\d/\d\d \d\d:\d\d:\d\d local\.\r\n)");
    // The stamp pattern goes into both places marked %1 and the local time pattern into both
    // marked %2. The anchors make the two lines the whole file.
    const QRegularExpression lines(QStringLiteral("^%1Trace started%2%1Trace closed%2$")
                                       .arg(stamp, local));
    EXPECT_TRUE(lines.match(file).hasMatch()) << file.toStdString();
}

TEST_F(CSocketTraceTest, StateLinesFollowTheLifecycle)
{
    {
        FixedClockTrace trace;
        ASSERT_EQ(trace.Open(path(), QStringLiteral("Termora release 4.0.8."), false, false), 0);
        EXPECT_EQ(trace.FileName(), path());
        // Pause and Resume return true only when they change the state. The repeated calls return
        // false and must add no line, so the expected text has a single line per change.
        EXPECT_TRUE(trace.Pause());
        EXPECT_FALSE(trace.Pause());
        EXPECT_TRUE(trace.Resume());
        EXPECT_FALSE(trace.Resume());
        EXPECT_TRUE(trace.Pause());
        EXPECT_TRUE(trace.Stop()); // while paused
        EXPECT_FALSE(trace.IsActive());
        EXPECT_FALSE(trace.IsPaused());
        EXPECT_FALSE(trace.Stop());
        // The same object can be opened again after Stop, and appending keeps the lines of the
        // first run. Ending by Stop leaves "stopped", ending by the destructor leaves "closed".
        EXPECT_EQ(trace.Open(path(), QString(), false, true), 0);
    } // the destructor closes it

    EXPECT_EQ(readFile(path()), kStamp + "Termora release 4.0.8.\r\n" + stateLine("started")
                                    + stateLine("paused") + stateLine("resumed")
                                    + stateLine("paused") + stateLine("stopped")
                                    + stateLine("started") + stateLine("closed"));
}

TEST_F(CSocketTraceTest, OpeningAgainStopsTheOpenTrace)
{
    FixedClockTrace trace;
    ASSERT_EQ(trace.Open(path("first"), QString(), false, false), 0);
    // Pausing first shows that the pause does not carry over: the second trace starts active, and
    // the first file still gets its "stopped" line.
    ASSERT_TRUE(trace.Pause());
    ASSERT_EQ(trace.Open(path("second"), QString(), false, false), 0);
    EXPECT_FALSE(trace.IsPaused());
    EXPECT_EQ(readFile(path("first")),
              stateLine("started") + stateLine("paused") + stateLine("stopped"));
    EXPECT_EQ(readFile(path("second")), stateLine("started"));
}

TEST_F(CSocketTraceTest, AppendKeepsTheContentsAndCreateEmptiesIt)
{
    for (const bool append : {true, false}) {
        SCOPED_TRACE(append ? "append" : "create");
        {
            // The file is rewritten on each pass, because the previous pass left its own lines in
            // it. The inner scope closes it, and so flushes it, before the trace opens it.
            QFile file(path());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("old line\r\n");
        }
        FixedClockTrace trace;
        ASSERT_EQ(trace.Open(path(), QString(), false, append), 0);
        EXPECT_EQ(trace.Write(Kind::Log, 0, u"new line"), 0);
        EXPECT_EQ(readFile(path()), (append ? "old line\r\n" : "") + stateLine("started") + kStamp
                                        + "new line\r\n");
    }
    // With append, a missing file is created.
    FixedClockTrace trace;
    EXPECT_EQ(trace.Open(path("created"), QString(), false, true), 0);
    EXPECT_EQ(readFile(path("created")), stateLine("started"));
}

TEST_F(CSocketTraceTest, DataRecordInTextFormIsHexDumped)
{
    // The first 32 bytes, 0x30 to 0x4F, fill one dump line, and the last 8 start a second one at
    // offset 0x20 = 32.
    QByteArray data;
    for (char c = 0x30; c < 0x50; ++c)
        data += c;
    // These bytes sit at the edges of the printable range: 20 and 7E show as themselves, while 1F,
    // 7F, 80 and FF show as dots. The size is given because the first byte is zero.
    data += QByteArray("\x00\x1F\x20\x7E\x7F\x80\xFF\x61", 8);
    ASSERT_EQ(data.size(), 40);

    FixedClockTrace trace;
    ASSERT_EQ(trace.Open(path(), QString(), false, false), 0);
    ASSERT_EQ(trace.Write(Kind::Received, 0, data), 0);

    // The second line has 8 bytes: 24 columns of blanks, and only 8 characters.
    EXPECT_EQ(textAfterStart(),
              "12:34:56.789: 40 bytes rcvd\r\n"
              "00000000  30313233 34353637 38393A3B 3C3D3E3F  40414243 44454647 48494A4B 4C4D4E4F"
              "  0123456789:;<=>?@ABCDEFGHIJKLMNO\r\n"
              "00000020  001F207E 7F80FF61 "
              "        " " " "        " "  "
              "        " " " "        " " " "        " " " "        " "  "
              ".. ~...a\r\n");
}

TEST_F(CSocketTraceTest, TextRecordsByKind)
{
    QByteArray thirtyTwo(32, 'x');
    struct Case
    {
        Kind kind;
        QByteArray data;
        QByteArray lines;
    };
    // A Log text loses at most one line ending (CR LF, LF or CR) before CR LF is added: "abc\n\r"
    // loses only the CR and becomes "abc\n\r\n". A KeyStroke text keeps its own. Empty data gives
    // a count line without a dump, and exactly 32 bytes give no empty second line.
    const Case cases[] = {
        {Kind::Log, "abc\r\n", "abc\r\n"},
        {Kind::Log, "abc\n", "abc\r\n"},
        {Kind::Log, "abc\r", "abc\r\n"},
        {Kind::Log, "abc\n\r", "abc\n\r\n"},
        {Kind::Log, "abc\r\n\r\n", "abc\r\n\r\n"},
        {Kind::Log, "", "\r\n"},
        {Kind::KeyStroke, "<Enter>\n", "KeyStroke: <Enter>\n\r\n"},
        {Kind::Sent, "", "0 bytes sent\r\n"},
        {Kind::Sent, thirtyTwo,
         "32 bytes sent\r\n00000000  78787878 78787878 78787878 78787878  78787878 78787878 "
         "78787878 78787878  xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.toStdString());
        FixedClockTrace trace;
        ASSERT_EQ(trace.Open(path(), QString(), false, false), 0);
        ASSERT_EQ(trace.Write(c.kind, 0, c.data), 0);
        EXPECT_EQ(textAfterStart(), kStamp + c.lines);
    }
}

TEST_F(CSocketTraceTest, CharacterTableMapsTheDumpsTextColumn)
{
    // EBCDIC letters; everything else maps to 0, which shows as '.'.
    std::array<unsigned char, 256> ebcdic {};
    for (int i = 0; i < 9; ++i) {
        ebcdic[0xC1 + i] = static_cast<unsigned char>('A' + i);
        ebcdic[0xD1 + i] = static_cast<unsigned char>('J' + i);
    }
    FixedClockTrace trace;
    // The trace is given a bare pointer, so the array is declared first and outlives it.
    trace.characterTable = ebcdic.data();
    ASSERT_EQ(trace.Open(path(), QString(), false, false), 0);
    ASSERT_EQ(trace.Write(Kind::Received, 0, QByteArrayView("\xC8\xC5\xD3\xD3\xD6\x41")), 0);
    EXPECT_EQ(textAfterStart(), "12:34:56.789: 6 bytes rcvd\r\n"
                                "00000000  C8C5D3D3 D641" "    " " " "        " " " "        " "  "
                                "        " " " "        " " " "        " " " "        " "  "
                                "HELLO.\r\n");
}

TEST_F(CSocketTraceTest, TextIsWrittenInTheAnsiCodePage)
{
    const QString text = QStringLiteral("caf\u00E9 \u20AC \U0001F600");
    // In this code page é is E9 and € is 80. The emoji has no place in it and becomes one question
    // mark although it takes two UTF-16 units, so 9 units end as 8 bytes.
    const QByteArray ansi("caf\xE9 \x80 ?");
    {
        FixedClockTrace trace;
        ASSERT_EQ(trace.Open(path(), QString(), false, false), 0);
        ASSERT_EQ(trace.Write(Kind::Log, 0, text), 0);
        ASSERT_EQ(trace.Write(Kind::KeyStroke, 0, QStringView(u"\u20AC")), 0);
        EXPECT_EQ(textAfterStart(), kStamp + ansi + "\r\n" + kStamp + "KeyStroke: \x80\r\n");
    }
    {
        FixedClockTrace trace;
        ASSERT_EQ(trace.Open(path(), QStringLiteral("\u00E9t\u00E9"), true, false), 0);
        ASSERT_EQ(trace.Write(Kind::Log, 0, text), 0);
        // recordsAfterStart would not fit here, since the opening text comes as a record of its
        // own before "started". It has the same kind character as a Log record.
        const std::vector<Record> records = parseRecords(readFile(path()));
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records[0].header, header(';', 0));
        EXPECT_EQ(records[0].payload, "\xE9t\xE9");
        EXPECT_EQ(records[2].header, header(';', 0));
        // The length field counts the bytes written, not the characters given.
        EXPECT_EQ(records[2].payload, ansi);
    }
}

TEST_F(CSocketTraceTest, BinaryHeaderCarriesThePeerWhenItIsKnown)
{
    LoopbackConnection connection;
    ASSERT_GE(connection.server, 0);
    // The address keeps network order while the port is stored low byte first, so the two must not
    // be built the same way.
    const QByteArray loopbackPeer = QByteArray("\x7F\x00\x00\x01", 4)           // network order
                                    + char(connection.port & 0xFF) + char(connection.port >> 8)
                                    + QByteArray("\x02\x00", 2);                 // AF_INET

    FixedClockTrace trace;
    ASSERT_EQ(trace.Open(path(), QString(), true, false), 0);
    // The peer of the client socket is the listener's address, so connection.port is the port
    // expected in the header.
    ASSERT_EQ(trace.Write(Kind::Sent, connection.client, QByteArrayView("GET")), 0);
    ASSERT_EQ(trace.Write(Kind::Received, connection.listener, QByteArrayView("x")), 0);
    ASSERT_EQ(trace.Write(Kind::KeyStroke, 0, u"k"), 0);

    const std::vector<Record> records = recordsAfterStart();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].header, header('>', connection.client, loopbackPeer));
    EXPECT_EQ(records[0].payload, "GET");
    // A listening socket has no peer: the handle stays, the peer fields are zero.
    EXPECT_EQ(records[1].header, header('<', connection.listener));
    EXPECT_EQ(records[2].header, header('~', 0));
    EXPECT_EQ(records[2].payload, "k");
}

TEST_F(CSocketTraceTest, TextRecordNamesThePeerWhenItIsKnown)
{
    LoopbackConnection connection;
    ASSERT_GE(connection.server, 0);
    FixedClockTrace trace;
    ASSERT_EQ(trace.Open(path(), QString(), false, false), 0);
    ASSERT_EQ(trace.Write(Kind::Log, connection.client, u"connected"), 0);
    ASSERT_EQ(trace.Write(Kind::Log, connection.listener, u"listening"), 0);
    // With a known peer, the socket and the address stand between the time and the colon. Without
    // one the text form leaves out the socket number as well, whereas the binary form keeps it.
    const QByteArray connected = QStringLiteral("12:34:56.789 Socket=%1 (127.0.0.1:%2): ")
                                     .arg(connection.client)
                                     .arg(connection.port)
                                     .toLatin1();
    EXPECT_EQ(textAfterStart(), connected + "connected\r\n" + kStamp + "listening\r\n");
}

TEST_F(CSocketTraceTest, IPv6PeerLeavesThePeerFieldsZero)
{
    // The header has only four address bytes, so an IPv6 peer leaves all eight peer bytes zero,
    // the family included; the socket number is still written.
    const int listener = ::socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 address {};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, 1) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener >= 0)
            ::close(listener);
        GTEST_SKIP() << "no IPv6 loopback";
    }
    const int client = ::socket(AF_INET6, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    FixedClockTrace trace;
    ASSERT_EQ(trace.Open(path(), QString(), true, false), 0);
    ASSERT_EQ(trace.Write(Kind::Sent, client, QByteArrayView("x")), 0);
    const std::vector<Record> records = recordsAfterStart();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].header, header('>', client));
    ::close(client);
    ::close(listener);
}

TEST_F(CSocketTraceTest, LongPayloadIsSplitIntoRecordsOfAtMost65535Bytes)
{
    struct Case
    {
        qsizetype size;
        std::vector<qsizetype> records;
    };
    // The 16-bit length field sets the limit: 70000 - 65535 = 4465 and 140000 - 2 * 65535 = 8930.
    // Empty data still produces one record with an empty payload.
    const Case cases[] = {
        {0, {0}},
        {65535, {65535}},
        {65536, {65535, 1}},
        {70000, {65535, 4465}},
        {140000, {65535, 65535, 8930}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        QByteArray data(c.size, '\0');
        // A period of 251 does not divide 65535, so the second record starts at value 24 rather
        // than 0. A part written twice, left out or out of order would therefore show in the
        // joined data.
        for (qsizetype i = 0; i < c.size; ++i)
            data[i] = static_cast<char>(i % 251);
        FixedClockTrace trace;
        ASSERT_EQ(trace.Open(path(), QString(), true, false), 0);
        ASSERT_EQ(trace.Write(Kind::Received, 7, data), 0);

        const std::vector<Record> records = recordsAfterStart();
        ASSERT_EQ(records.size(), c.records.size());
        QByteArray joined;
        for (std::size_t i = 0; i < records.size(); ++i) {
            // Each part repeats the full header with the same kind, socket and time. The zero peer
            // fields require that descriptor 7 is not a connected IPv4 socket in the test process.
            EXPECT_EQ(records[i].header, header('<', 7));
            EXPECT_EQ(records[i].payload.size(), c.records[i]);
            joined += records[i].payload;
        }
        EXPECT_EQ(joined, data);
    }
}

TEST_F(CSocketTraceTest, HiddenRecordsShowOnlyTheMask)
{
    const Kind kinds[] = {Kind::Log, Kind::KeyStroke, Kind::Received, Kind::Sent};
    {
        FixedClockTrace trace;
        ASSERT_EQ(trace.Open(path(), QString(), false, false), 0);
        // WriteHidden takes no data, so not even the length can show: for Received and Sent the
        // mask stands where the byte count would be, and no dump follows.
        for (const Kind kind : kinds)
            ASSERT_EQ(trace.WriteHidden(kind, 0), 0);
        EXPECT_EQ(textAfterStart(), kStamp + "[hidden]\r\n" + kStamp + "KeyStroke: [hidden]\r\n"
                                        + kStamp + "[hidden] bytes rcvd\r\n" + kStamp
                                        + "[hidden] bytes sent\r\n");
    }
    {
        FixedClockTrace trace;
        ASSERT_EQ(trace.Open(path(), QString(), true, false), 0);
        for (const Kind kind : kinds)
            ASSERT_EQ(trace.WriteHidden(kind, 0), 0);
        const std::vector<Record> records = recordsAfterStart();
        ASSERT_EQ(records.size(), 4u);
        for (std::size_t i = 0; i < records.size(); ++i) {
            // The enumerators have the header's kind characters as their values, so the cast gives
            // the expected byte directly.
            EXPECT_EQ(records[i].header, header(static_cast<char>(kinds[i]), 0));
            EXPECT_EQ(records[i].payload, "[hidden]");
        }
    }
}

TEST_F(CSocketTraceTest, FailedOpenReturnsTheCauseAndStaysClosed)
{
    struct Case
    {
        QString fileName;
        int cause;
    };
    const Case cases[] = {
        {m_dir.filePath(QStringLiteral("missing/trace.txt")), 3}, // bad path
        {m_dir.path(), 5},                                        // a folder: access denied
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName.toStdString());
        FixedClockTrace trace;
        EXPECT_EQ(trace.Open(c.fileName, QStringLiteral("first"), false, false), c.cause);
        EXPECT_FALSE(trace.IsActive());
        // The cause is reported once, by Open. Afterwards the trace behaves like one that was
        // never opened, and writing returns 0.
        EXPECT_EQ(trace.Write(Kind::Log, 0, u"x"), 0);
    }
    // Open must not create missing folders on the way to the file.
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("missing"))));
}

TEST_F(CSocketTraceTest, ReadOnlyFileCannotBeOpened)
{
    // Permission bits don't stop root, so the open would succeed and the test would prove nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write to read-only files";
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep\r\n");
        file.setPermissions(QFileDevice::ReadOwner);
    }
    // Both modes must fail, and the final comparison shows that the create mode did not empty the
    // file before it was refused.
    for (const bool append : {false, true}) {
        FixedClockTrace trace;
        EXPECT_EQ(trace.Open(path(), QString(), false, append), 5);
        EXPECT_FALSE(trace.IsActive());
    }
    EXPECT_EQ(readFile(path()), "keep\r\n");
}

TEST_F(CSocketTraceTest, FailedWriteClosesTheTraceAndReturnsTheCause)
{
    FixedClockTrace trace;
    ASSERT_EQ(trace.Open(path(), QString(), false, false), 0);
    ASSERT_TRUE(trace.Pause());
    ASSERT_TRUE(trace.Resume());
    // From here on every write of the trace finds no more room for the file.
    const testsupport::ScopedFileSizeLimit noMoreRoom(QFileInfo(path()).size());

    // Only the call that hits the failure returns its cause. It also closes the trace, so the next
    // Write returns 0 and Stop has nothing left to stop.
    EXPECT_EQ(trace.Write(Kind::Sent, 0, QByteArrayView("data")), 13);
    EXPECT_FALSE(trace.IsActive());
    EXPECT_FALSE(trace.IsPaused());
    EXPECT_EQ(trace.Write(Kind::Sent, 0, QByteArrayView("more")), 0);
    EXPECT_FALSE(trace.Stop());
    // No part of the failed record and no "stopped" line may appear after the lines written
    // earlier.
    EXPECT_EQ(readFile(path()), stateLine("started") + stateLine("paused") + stateLine("resumed"));
}

TEST_F(CSocketTraceTest, OpenFailsWhenItsFirstLinesCannotBeWritten)
{
    const testsupport::ScopedFileSizeLimit noRoom(0);
    for (const bool binary : {false, true}) {
        FixedClockTrace trace;
        // The cause is the one a failed Write returns. Open reports it too, and leaves the trace
        // closed, because it writes its first lines itself.
        EXPECT_EQ(trace.Open(path(binary ? "binary" : "text"), QStringLiteral("first"), binary,
                             true),
                  13);
        EXPECT_FALSE(trace.IsActive());
        EXPECT_EQ(trace.Write(Kind::Log, 0, u"x"), 0);
    }
}

// As an ordinary user, where another user planted a link (at the name or at a folder of the
// path), a pipe or a file: the trace is not opened there, the user's file keeps its bytes, nothing
// reaches the other user, and the refusal is the cause said; the user's own link and the user's
// own pipe with a reader take the trace.
TEST(CSocketTraceRule, AsAnOrdinaryUserAnotherUsersNamesAreRefusedAndTheUsersOwnWork)
{
    if (PlantedNames::RanAsNobody())
        return;
    PlantedNames planted;
    if (!planted.Planted())
        GTEST_SKIP() << PlantedNames::kOnlyRoot;
    // This test has no fixture, so it sets the locale that the dates in the state lines depend on
    // itself.
    std::setlocale(LC_ALL, "C");
    platform::StringTable::install(kCommonStrings, kCommonStringCount);

    for (const auto& refused : PlantedNames::Refusals()) {
        for (const bool append : {false, true}) {
            SCOPED_TRACE(std::string(refused.what) + (append ? ", appended" : ", replaced"));
            FixedClockTrace trace;
            const int cause = trace.Open(planted.Path(refused.path), QStringLiteral("first"), false, append);
            EXPECT_EQ(cause, 5);
            // The cause is 5 for every refusal, so only the text tells them apart. It is asked of
            // the same trace object whose Open has just failed.
            EXPECT_EQ(trace.OpenFailureText(cause), planted.RefusalText(refused));
            EXPECT_FALSE(trace.IsActive());
        }
    }
    // Checked once after all refused attempts in both modes, and before the user's own names are
    // opened.
    planted.ExpectUntouched();

    // The user's own link, and the user's own pipe while a reader reads it.
    {
        FixedClockTrace trace;
        ASSERT_EQ(trace.Open(planted.Path("shared/mine-link"), QString(), false, false), 0);
        EXPECT_TRUE(trace.Stop());
        // The trace was opened through the link, and its lines must arrive in the file the link
        // leads to.
        EXPECT_EQ(planted.Read("private/mine"), stateLine("started") + stateLine("stopped"));
    }
    // The reader comes first because the trace needs one to open the pipe. O_NONBLOCK lets this
    // open return without a writer; a blocking one would wait forever, as the same thread opens
    // the writing end later.
    const int reader = ::open(QFile::encodeName(planted.Path("shared/mine-fifo")).constData(),
                              O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    {
        FixedClockTrace trace;
        ASSERT_EQ(trace.Open(planted.Path("shared/mine-fifo"), QString(), false, false), 0);
        EXPECT_EQ(trace.Write(Kind::Log, 0, u"through the pipe"), 0);
        EXPECT_TRUE(trace.Stop());
    }
    // All three lines are already in the pipe when it is read and are far shorter than 4096 bytes,
    // so a single read collects them.
    QByteArray read(4096, '\0');
    const ssize_t got = ::read(reader, read.data(), std::size_t(read.size()));
    ::close(reader);
    // A failed read returns -1; it is raised to 0 so that the comparison below fails on an empty
    // result.
    read.truncate(std::max<ssize_t>(got, 0));
    EXPECT_EQ(read, stateLine("started") + kStamp + "through the pipe\r\n" + stateLine("stopped"));
    // Without a reader the pipe is not waited for: the open fails at once.
    FixedClockTrace unread;
    EXPECT_NE(unread.Open(planted.Path("shared/mine-fifo"), QString(), false, false), 0);
    EXPECT_FALSE(unread.IsActive());
}

} // namespace
