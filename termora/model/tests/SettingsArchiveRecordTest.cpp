/*
 * Pins the binary form of SettingsArchiveRecord byte by byte, in both directions. Written records
 * are compared with bytes assembled by hand, and hand-made bytes are read back, which also covers
 * encodings the writer does not produce. With empty texts the layout is version (8 bytes), wordA
 * (4), textA (4), fourteen words (56), time (12), wordB and wordC (8), textB (4), five words (20)
 * and 24 reserved bytes: 140 in all. The helpers at the top build both sides, and the offsets in
 * the tests follow from this sum.
 */
#include "termora/model/SettingsArchiveRecord.h"

#include <QBuffer>
#include <QByteArray>
#include <gtest/gtest.h>

#include <cstring>

namespace {

QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// Lowest byte first, whatever the byte order of the machine: 0x100 gives 00 01 00 00.
QByteArray Le32(std::uint32_t value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// A record with a distinct value in every field, and the exact bytes it must give.
SettingsArchiveRecord FilledRecord()
{
    SettingsArchiveRecord record;
    record.wordA = 0xA1A2A3A4;
    record.textA = QStringLiteral("Ab\u20AC");
    for (std::size_t i = 0; i < record.words.size(); ++i)
        record.words[i] = static_cast<std::uint32_t>(0x100 + i);
    record.timeStamp = 0x0000000165A0BC00LL;   // needs more than 32 bits
    record.wordB = 0xB0B0B0B0;
    record.wordC = 7;
    record.textB = QString();
    for (std::size_t i = 0; i < record.wordsDToH.size(); ++i)
        record.wordsDToH[i] = static_cast<std::uint32_t>(0xD0 + i);
    return record;
}

// Written out by hand and not through the class, so an error shared by writer and reader still
// shows. Text is a marker, a length in characters and UTF-16 with the low byte first: the euro
// sign U+20AC becomes AC 20.
QByteArray FilledRecordBytes()
{
    QByteArray bytes = Hex("1D73BFAE31081040");   // 4.0080020241119
    bytes += Hex("A4A3A2A1");
    bytes += Hex("FFFEFF03" "4100" "6200" "AC20");
    for (std::uint32_t i = 0; i < 14; ++i)
        bytes += Le32(0x100 + i);
    // The marker 0x8000000A announces a 64-bit time; the eight bytes after it are 0x165A0BC00, low
    // byte first.
    bytes += Hex("0A000080" "00BCA06501000000");
    bytes += Hex("B0B0B0B0" "07000000");
    bytes += Hex("FFFEFF00");
    for (std::uint32_t i = 0; i < 5; ++i)
        bytes += Le32(0xD0 + i);
    bytes += QByteArray(24, '\0');
    return bytes;
}

// The length of the record up to the reserved words, with empty texts.
constexpr int kReadPart = 140 - 24;

void ExpectSameFields(const SettingsArchiveRecord& a, const SettingsArchiveRecord& b)
{
    // Compares the bits of the version, so even a difference that == would overlook fails.
    EXPECT_EQ(std::memcmp(&a.version, &b.version, sizeof(double)), 0);
    EXPECT_EQ(a.wordA, b.wordA);
    EXPECT_EQ(a.textA, b.textA);
    EXPECT_EQ(a.words, b.words);
    EXPECT_EQ(a.timeStamp, b.timeStamp);
    EXPECT_EQ(a.wordB, b.wordB);
    EXPECT_EQ(a.wordC, b.wordC);
    EXPECT_EQ(a.textB, b.textB);
    EXPECT_EQ(a.wordsDToH, b.wordsDToH);
}

TEST(SettingsArchiveRecordTest, EmptyRecordIs140BytesWithTheCurrentVersion)
{
    SettingsArchiveRecord record;
    // toBytes must overwrite this value, in the bytes and in the record itself.
    record.version = 1.5;
    const QByteArray bytes = record.toBytes();
    ASSERT_EQ(bytes.size(), 140);
    EXPECT_EQ(bytes.left(8), Hex("1D73BFAE31081040"));
    // Offset 12 is textA, after 8 bytes of version and 4 of wordA. Offset 72 is the time marker:
    // 16 + 14 * 4.
    EXPECT_EQ(bytes.mid(12, 4), Hex("FFFEFF00"));
    EXPECT_EQ(bytes.mid(72, 4), Hex("0A000080"));
    EXPECT_EQ(record.version, 4.0080020241119);
}

TEST(SettingsArchiveRecordTest, EveryFieldIsWrittenAndReadBackByteForByte)
{
    SettingsArchiveRecord record = FilledRecord();
    const QByteArray bytes = record.toBytes();
    EXPECT_EQ(bytes.toHex(), FilledRecordBytes().toHex());

    SettingsArchiveRecord back;
    ASSERT_EQ(back.read(bytes), SettingsArchiveRecord::kNoError);
    ExpectSameFields(back, record);
}

TEST(SettingsArchiveRecordTest, WriteGoesToTheDevice)
{
    SettingsArchiveRecord record = FilledRecord();
    QByteArray target;
    QBuffer buffer(&target);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(record.write(buffer));
    EXPECT_EQ(target, FilledRecordBytes());
}

// The length takes the smallest field that holds it: one byte up to 254, then FF and 16 bits, then
// FF FFFF and 32 bits. The cases sit on both sides of each step; 300 is 0x012C and gives FF 2C01.
TEST(SettingsArchiveRecordTest, TextLengthsTakeTheirEscapes)
{
    struct Case
    {
        int length;
        const char* prefix;
    };
    const Case cases[] = {
        {0, "FFFEFF00"},
        {254, "FFFEFFFE"},
        {255, "FFFEFFFFFF00"},
        {300, "FFFEFFFF2C01"},
        {0xFFFD, "FFFEFFFFFDFF"},
        // 0xFFFE as a 16-bit length would read as the marker.
        {0xFFFE, "FFFEFFFFFFFFFEFF0000"},
        {0x10000, "FFFEFFFFFFFF00000100"},
    };
    for (const Case& c : cases) {
        SettingsArchiveRecord record;
        record.textA = QString(c.length, u'\u00E9');
        const QByteArray bytes = record.toBytes();
        const QByteArray prefix = Hex(c.prefix);
        EXPECT_EQ(bytes.mid(12, prefix.size()).toHex(), prefix.toHex()) << c.length;
        // The prefix replaces the 4 bytes of an empty text, and each character adds two. For 300
        // characters that is 140 - 4 + 6 + 600 = 742.
        EXPECT_EQ(bytes.size(), 140 - 4 + prefix.size() + 2 * c.length) << c.length;

        SettingsArchiveRecord back;
        ASSERT_EQ(back.read(bytes), SettingsArchiveRecord::kNoError) << c.length;
        EXPECT_EQ(back.textA, record.textA) << c.length;
    }
}

// Builds a record from its pieces, so single fields can take other encodings.
QByteArray RecordWith(const QByteArray& textA, const QByteArray& time)
{
    QByteArray bytes = Hex("0000000000000040");   // 2.0
    bytes += Le32(1) + textA;
    bytes += QByteArray(56, '\0');
    bytes += time;
    // The reserved bytes are left out, since the reader does not need them. The values 2 and 3 let
    // a test see that the fields after the text and the time were read from the right place.
    bytes += Le32(2) + Le32(3) + Hex("FFFEFF00") + QByteArray(20, '\0');
    return bytes;
}

TEST(SettingsArchiveRecordTest, TextsWithoutMarkerAreWindows1252)
{
    const QByteArray time = Hex("0A000080") + QByteArray(8, '\0');
    struct Case
    {
        QByteArray text;
        QString expected;
    };
    // Without the marker a character is one byte: 03 is the length, and 80 is the euro sign in
    // this code page. FF 0001 is the 16-bit length 0x0100, so 256 characters follow.
    const Case cases[] = {
        {Hex("03418062"), QStringLiteral("A\u20ACb")},
        {Hex("00"), QString()},
        {Hex("FF0001") + QByteArray(256, 'x'), QString(256, u'x')},
    };
    for (const Case& c : cases) {
        SettingsArchiveRecord record;
        ASSERT_EQ(record.read(RecordWith(c.text, time)), SettingsArchiveRecord::kNoError);
        EXPECT_EQ(record.textA, c.expected);
        EXPECT_EQ(record.version, 2.0);
        EXPECT_EQ(record.wordC, 3u);
    }
}

// Four bytes without the marker are the time itself and are sign-extended, so FFFFFFFF is -1. With
// the marker the value takes eight more bytes.
TEST(SettingsArchiveRecordTest, OlderTimeFormIsASigned32BitCount)
{
    const QByteArray empty = Hex("FFFEFF00");
    struct Case
    {
        QByteArray time;
        std::int64_t expected;
    };
    const Case cases[] = {
        {Hex("78563412"), 0x12345678},
        {Hex("FFFFFFFF"), -1},
        {Hex("0A000080") + Hex("FFFFFFFFFFFFFFFF"), -1},
        {Hex("0A000080") + Hex("0000000001000000"), 0x100000000LL},
    };
    for (const Case& c : cases) {
        SettingsArchiveRecord record;
        ASSERT_EQ(record.read(RecordWith(empty, c.time)), SettingsArchiveRecord::kNoError);
        EXPECT_EQ(record.timeStamp, c.expected);
        // Holds only if the reader took exactly 4 or 12 bytes for the time.
        EXPECT_EQ(record.wordB, 2u);
    }
}

TEST(SettingsArchiveRecordTest, TruncatedArchiveEndsWithEndOfFileAtEveryLength)
{
    SettingsArchiveRecord full = FilledRecord();
    // With both texts empty the record is 140 bytes and kReadPart applies; the three characters of
    // textA would move the limit from 116 to 122.
    full.textA.clear();
    const QByteArray bytes = full.toBytes();
    for (int length = 0; length <= bytes.size(); ++length) {
        SettingsArchiveRecord record;
        const int cause = record.read(bytes.left(length));
        if (length < kReadPart)
            EXPECT_EQ(cause, SettingsArchiveRecord::kEndOfFile) << length;
        else
            EXPECT_EQ(cause, SettingsArchiveRecord::kNoError) << length;
    }
}

// Fields are stored as they are read: the eight bytes of 2.1 reach the record, while wordA keeps
// its earlier 99 because its bytes are absent.
TEST(SettingsArchiveRecordTest, VersionAloneIsKeptBeforeTheEndOfFile)
{
    SettingsArchiveRecord record;
    record.wordA = 99;
    EXPECT_EQ(record.read(Hex("CDCCCCCCCCCC0040")), SettingsArchiveRecord::kEndOfFile);
    EXPECT_EQ(record.version, 2.1);
    EXPECT_EQ(record.wordA, 99u);
}

TEST(SettingsArchiveRecordTest, ReaderStopsBeforeTheReservedWords)
{
    SettingsArchiveRecord written;
    QByteArray bytes = written.toBytes() + QByteArray("left over from a longer file");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    SettingsArchiveRecord record;
    ASSERT_EQ(record.read(buffer), SettingsArchiveRecord::kNoError);
    // The position stays at 116, so neither the 24 reserved bytes nor the text after them is
    // consumed.
    EXPECT_EQ(buffer.pos(), kReadPart);
}

// The length comes from the data and may be far larger than what follows it. The read must end
// with the given cause, keep the version read before and leave textA empty.
TEST(SettingsArchiveRecordTest, LengthsBeyondTheDataFailWithoutReadingPastIt)
{
    struct Case
    {
        QByteArray text;
        int cause;
    };
    const Case cases[] = {
        // 32-bit length of about 4 G characters in a file of a few bytes.
        {Hex("FFFEFFFFFFFFF0FFFFFF") + "abcd", SettingsArchiveRecord::kEndOfFile},
        {Hex("FFFFFFF0FFFFFF") + "abcd", SettingsArchiveRecord::kEndOfFile},
        // 64-bit length no text can have.
        {Hex("FFFEFFFFFFFFFFFFFFFF" "0000000000000040"), SettingsArchiveRecord::kGenericError},
        // Marker, then the data ends.
        {Hex("FFFEFF"), SettingsArchiveRecord::kEndOfFile},
    };
    for (const Case& c : cases) {
        QByteArray bytes = Hex("0000000000000040") + Le32(1) + c.text;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        SettingsArchiveRecord record;
        EXPECT_EQ(record.read(buffer), c.cause) << c.text.toHex().constData();
        EXPECT_LE(buffer.pos(), bytes.size());
        EXPECT_EQ(record.version, 2.0);
        EXPECT_TRUE(record.textA.isEmpty());
    }
}

} // namespace
