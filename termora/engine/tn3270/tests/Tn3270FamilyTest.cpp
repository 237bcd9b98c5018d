// The 3270 family on its own, against a recorder of the session's services: the address forms,
// what the session is asked for when it has no query replies, the BIND image's send unit and
// sizes, and the alarm of a hidden session. Records through a real session are fixture files in termora/engine/tests/data/tn3270/.
#include "termora/engine/tn3270/Tn3270Family.h"

#include "testsupport/SessionServicesRecorder.h"
#include "termora/engine/filetransfer/IndFileTransfer.h"
#include "termora/model/QueryReplySet3270.h"
#include "testsupport/TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>
#include <vector>

namespace {

using testsupport::SessionServicesRecorder;

class Tn3270FamilyTest : public ::testing::Test
{
protected:
    void SetUp() override { family.Install(); }

    int Record(const QByteArray& bytes)
    {
        return family.ProcessRecord(int(bytes.size()),
                                    reinterpret_cast<const std::uint8_t*>(bytes.data()));
    }

    SessionServicesRecorder session;
    Tn3270Family family {session};
};

struct AddressCase
{
    int address;
    std::uint8_t first;
    std::uint8_t second;
};

TEST_F(Tn3270FamilyTest, EncodesTwelveBitBelow4096AndFourteenBitFrom4096)
{
    const AddressCase cases[] = {
        {0, 0x40, 0x40}, {80, 0xC1, 0x50}, {1919, 0x5D, 0x7F}, {4095, 0x7F, 0x7F}, {4096, 0x10, 0x00},
        {9919, 0x26, 0xBF},
    };
    for (const AddressCase& c : cases) {
        std::uint8_t bytes[2] = {};
        Tn3270Family::EncodeAddress(c.address, bytes);
        EXPECT_EQ(bytes[0], c.first) << c.address;
        EXPECT_EQ(bytes[1], c.second) << c.address;
    }
}

TEST_F(Tn3270FamilyTest, DecodesWhatItEncodesOverTheLargestScreen)
{
    session.SetScreenSize(27, 132, 0);
    for (int address = 0; address < 27 * 132; ++address) {
        std::uint8_t bytes[2] = {};
        Tn3270Family::EncodeAddress(address, bytes);
        ASSERT_EQ(family.DecodeAddress(bytes[0], bytes[1]), address);
        // The 14-bit form of the same address.
        ASSERT_EQ(family.DecodeAddress(std::uint8_t(address >> 8), std::uint8_t(address & 0xFF)),
                  address);
    }
    EXPECT_TRUE(session.output.isEmpty());
}

TEST_F(Tn3270FamilyTest, QueryWithoutRepliesIsRejectedAndTheRestOfTheRecordDropped)
{
    session.TakeLog();
    // Query, then an Outbound 3270DS write that must not run.
    EXPECT_EQ(Record(QByteArray::fromHex("f3000501ff02" "000840 00f5c3c1c2")), 0);
    EXPECT_EQ(session.output, QByteArray::fromHex("016cd91003ffef"));
    EXPECT_EQ(session.cells[0].character, 0);
}

// A structured field whose length cannot hold its header or runs past the record cuts the chain:
// the fields before it are done, the rest is skipped and the record answered negatively.
TEST_F(Tn3270FamilyTest, AChainCutByABadLengthIsAnsweredNegatively)
{
    for (const char* record : {"f3 0004 0900 00ff03", "f3 0004 0900 0002 03", "f3 0004 0900 02"}) {
        SCOPED_TRACE(record);
        family.Install();
        session.output.clear();
        Record(QByteArray::fromHex(QByteArray(record).replace(' ', "")));
        EXPECT_EQ(session.output, QByteArray::fromHex("016cd91005ffef"));
    }
}

TEST_F(Tn3270FamilyTest, BindImageSetsSendUnitAndSizes)
{
    session.state3270E = State3270ESscpLu;
    QByteArray bind = QByteArray::fromHex("03000000" "01") + QByteArray(25, '\0');
    bind[5 + 10] = char(0x85); // 8 x 2^5
    bind[5 + 20] = 24;
    bind[5 + 21] = 80;
    bind[5 + 22] = 43;
    bind[5 + 23] = 80;
    bind[5 + 24] = 0x7F;
    Record(bind);
    EXPECT_EQ(session.sendUnit, 256);
    EXPECT_EQ(session.state3270E, State3270EBound);
    EXPECT_EQ(session.rows, 24);
    EXPECT_GE(session.cells.size(), std::size_t(43 * 80));
    EXPECT_EQ(family.State().alternateRows, 43);

    // The largest unit is capped; zero rows cannot be shown and leave the profile's sizes.
    session.state3270E = State3270ESscpLu;
    bind[5 + 10] = char(0xFF);
    bind[5 + 20] = 0;
    Record(bind);
    EXPECT_EQ(session.sendUnit, 2048);
    EXPECT_EQ(session.rows, 24);
    EXPECT_EQ(family.State().alternateRows, 24);
}

TEST_F(Tn3270FamilyTest, AlarmSoundsAtOnceAndStaysPendingOnlyInAHiddenSession)
{
    struct Case
    {
        bool shown;
        std::uint8_t wccAfter;
    };
    for (const Case c : {Case {true, 0xC2}, Case {false, 0xC6}}) {
        session.shown = c.shown;
        session.TakeLog();
        EXPECT_EQ(Record(QByteArray::fromHex("f1c6")), 1);
        EXPECT_EQ(session.TakeLog().count(QStringLiteral("bell")), 1) << c.shown;
        EXPECT_EQ(family.State().lastWcc, c.wccAfter) << c.shown;
    }
}

// The debug trace: one line for the command and each order of a write, a code no table names
// dropped, and nothing while the trace is off.
TEST_F(Tn3270FamilyTest, EachCommandAndOrderGivesOneTraceLineWhileTracing)
{
    // Write, WCC; SBA to 0; SA foreground red; "AB"; SF protected; IC; an unknown command.
    const QByteArray write = QByteArray::fromHex("f1c3114040" "2842f2" "c1c2" "1d60" "13");
    const QByteArray unknown = QByteArray::fromHex("42");
    const auto traced = [this] { return session.TakeTraceLines(); };
    session.tracing = true;
    Record(write);
    EXPECT_EQ(traced(), (QStringList {"trace ; 3270 command W (3270 data stream, commands)",
                                      "trace ; 3270 order SBA (3270 data stream, orders)",
                                      "trace ; 3270 order SA (3270 data stream, orders)",
                                      "trace ; 3270 order SF (3270 data stream, orders)",
                                      "trace ; 3270 order IC (3270 data stream, orders)"}));
    Record(unknown);
    EXPECT_EQ(traced(), QStringList {"trace ; 3270 command 42 dropped"});
    session.tracing = false;
    Record(write);
    Record(unknown);
    EXPECT_TRUE(traced().isEmpty());
}

// 0x19 is the format control EM (End of Medium), which the trace names as such: DUP is 0x1C and
// is stored as a character.
TEST_F(Tn3270FamilyTest, EndOfMediumIsTracedAsEm)
{
    session.tracing = true;
    Record(QByteArray::fromHex("f1c3" "19" "1c"));
    EXPECT_EQ(session.TakeTraceLines(),
              (QStringList {"trace ; 3270 command W (3270 data stream, commands)",
                            "trace ; 3270 order EM (3270 data stream, orders)"}));
}

// Orders cut short or with an address past the largest screen, and the structured fields of a
// Write Structured Field, each with its one line, handled or dropped with the reason.
TEST_F(Tn3270FamilyTest, DroppedOrdersAndStructuredFieldsHaveTheirTraceLines)
{
    struct TraceCase
    {
        const char* record;
        QStringList lines;
    };
    const QString w = "trace ; 3270 command W (3270 data stream, commands)";
    const QString wsf = "trace ; 3270 command WSF (3270 data stream, commands)";
    const TraceCase cases[] = {
        // SBA with one address byte: the record ends.
        {"f1c3 c1 1140", {w, "trace ; 3270 order SBA dropped, cut short (3270 data stream, orders)"}},
        // SBA to 16383 (14-bit form), RA to a stop address past 27x132.
        {"f1c3 113fff",
         {w, "trace ; 3270 order SBA dropped, address past the largest screen (3270 data stream, "
             "orders)"}},
        {"f1c3 3c3fffc1",
         {w, "trace ; 3270 order RA dropped, address past the largest screen (3270 data stream, "
             "orders)"}},
        // RA repeating the SBA order code.
        {"f1c3 3c404011",
         {w, "trace ; 3270 order RA dropped, an order code as its character (3270 data stream, "
             "orders)"}},
        // SFE announcing two pairs and holding one.
        {"f1c3 290241f2",
         {w, "trace ; 3270 order SFE dropped, cut short (3270 data stream, orders)"}},
        // Set Reply Mode, Erase/Reset; an unknown ID; Read Partition of an unknown type.
        {"f3 0004 0900 0004 0300 0003 42 0005 01ff99",
         {wsf,
          "trace ; 3270 structured field Set Reply Mode (3270 data stream, structured fields)",
          "trace ; 3270 structured field Erase/Reset (3270 data stream, structured fields)",
          "trace ; 3270 structured field 42 dropped",
          "trace ; 3270 structured field Read Partition dropped, unknown type (3270 data stream, "
          "structured fields)"}},
        // Outbound 3270DS carrying a write: the field, then the write's order.
        {"f3 0009 4000 f1c3 114040",
         {wsf,
          "trace ; 3270 structured field Outbound 3270DS (3270 data stream, structured fields)",
          "trace ; 3270 order SBA (3270 data stream, orders)"}},
        // A DFT field without a transfer; a length past the record ends the chain.
        {"f3 0005 d00000 00ff03",
         {wsf,
          "trace ; 3270 structured field Data Transfer dropped, no file transfer (IND$FILE file "
          "transfer, DFT mode)",
          "trace ; 3270 structured field Erase/Reset dropped, bad length (3270 data "
          "stream, structured fields)"}},
        // The end of a print job is a printer's.
        {"f3 0007 0f85004000 00",
         {wsf, "trace ; 3270 structured field End of Print Job dropped, not an end of job (3270 "
               "data stream, structured fields)"}},
    };
    for (const TraceCase& c : cases) {
        const QByteArray record = QByteArray::fromHex(QByteArray(c.record).replace(' ', ""));
        for (const bool tracing : {true, false}) {
            family.Install();
            session.tracing = tracing;
            session.TakeLog();
            Record(record);
            EXPECT_EQ(session.TakeTraceLines(), tracing ? c.lines : QStringList())
                << c.record << " " << tracing;
        }
    }
}

} // namespace

// Characters written in one stretch: each takes the character attributes set before it, the
// stretch wraps from the last cell to the first, and the order after it starts where it ended.
TEST_F(Tn3270FamilyTest, ACharacterStretchWrapsAndKeepsItsAttributes)
{
    const int size = session.Rows() * session.Columns();
    std::uint8_t address[2];
    Tn3270Family::EncodeAddress(size - 2, address);
    // Write, WCC; SBA to the last two cells; SA foreground red; "ABCD"; SF protected; "E".
    QByteArray record = QByteArray::fromHex("f1c3");
    record += char(0x11);
    record += char(address[0]);
    record += char(address[1]);
    record += QByteArray::fromHex("2842f2c1c2c3c41d60c5");
    ASSERT_EQ(Record(record), 1);
    const auto cell = [&](int at) { return session.cells[std::size_t(at)]; };
    EXPECT_EQ(cell(size - 2).character, 0xC1);
    EXPECT_EQ(cell(size - 1).character, 0xC2);
    EXPECT_EQ(cell(0).character, 0xC3);
    EXPECT_EQ(cell(1).character, 0xC4);
    for (const int at : {size - 2, size - 1, 0, 1}) {
        EXPECT_EQ(cell(at).foreground, 0xF2) << at;
        EXPECT_EQ(cell(at).attribute, 0) << at;
    }
    EXPECT_NE(cell(2).attribute, 0) << "the field attribute follows the stretch";
    EXPECT_EQ(cell(3).character, 0xC5);
    EXPECT_EQ(cell(3).foreground, 0xF2);
    EXPECT_EQ(cell(4).character, 0);
}

// Repeat to Address over the buffer's end: the character with the current attributes in every
// cell up to the stop address, wrapping to the first cell.
TEST_F(Tn3270FamilyTest, RepeatToAddressWrapsWithTheCurrentAttributes)
{
    const int size = session.Rows() * session.Columns();
    std::uint8_t from[2];
    std::uint8_t to[2];
    Tn3270Family::EncodeAddress(size - 2, from);
    Tn3270Family::EncodeAddress(2, to);
    // Write, WCC; SBA; SA foreground blue; RA to address 2 with "X"; "Y".
    QByteArray record = QByteArray::fromHex("f1c311");
    record += char(from[0]);
    record += char(from[1]);
    record += QByteArray::fromHex("2842f13c");
    record += char(to[0]);
    record += char(to[1]);
    record += QByteArray::fromHex("e7e8");
    ASSERT_EQ(Record(record), 1);
    for (const int at : {size - 2, size - 1, 0, 1}) {
        EXPECT_EQ(session.cells[std::size_t(at)].character, 0xE7) << at;
        EXPECT_EQ(session.cells[std::size_t(at)].foreground, 0xF1) << at;
    }
    EXPECT_EQ(session.cells[2].character, 0xE8);
    EXPECT_EQ(session.cells[size_t(size - 3)].character, 0);
}

TEST_F(Tn3270FamilyTest, QueryRepliesOfferDdmOnlyWhileADftTransferWaits)
{
    QueryReplySet3270 replies(24, 80);
    session.queryReplies = &replies;
    IndFileTransfer transfer {IndFileTransfer::Hooks {}};
    session.fileTransfer = &transfer;
    family.Install();
    // Write Structured Field: Read Partition, Query.
    const QByteArray query = QByteArray::fromHex("f3000501ff02");
    Record(query);
    EXPECT_EQ(session.output.indexOf(QByteArray::fromHex("000c8195")), -1);
    EXPECT_TRUE(session.output.contains(QByteArray::fromHex("000b8180808185868788a6")));

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("up.bin"));
    ASSERT_TRUE(testfiles::writeBytes(file, "data"));
    TransferRequest request;
    request.pcFile = file;
    request.hostFile = QStringLiteral("UP DATA A");
    request.flags = transfer::Quiet;
    request.bufferSize = 4096;
    ASSERT_EQ(transfer.Start(request, nullptr), transfer::StartResult::Started);
    session.output.clear();
    Record(query);
    // The summary names DDM, whose limits are the transfer's buffer size.
    EXPECT_TRUE(session.output.contains(QByteArray::fromHex("000c8180808185868788a695")));
    EXPECT_TRUE(session.output.contains(QByteArray::fromHex("000c81950000100010000101")));
    family.Remove();
    EXPECT_FALSE(transfer.Active());
}
