// The 3287 printer family against a recorder of the session's services: SCS data and LU3 buffer
// prints go to the print jobs, PRINT-EOJ and UNBIND end the job, and the host hears a positive
// answer for a stored block and a negative one for a block that could not be stored, in plain
// TN3270 and in TN3270E. The LU3 print text (fixed lines and the page stream) over small buffers.
#include "termora/engine/tn3270/Lu3PrintText.h"
#include "termora/engine/tn3270/Tn3270Family.h"

#include "testsupport/SessionServicesRecorder.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>

namespace {

using testsupport::SessionServicesRecorder;

QString Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

// "HELLO" in EBCDIC.
const QByteArray kHello = QByteArray::fromHex("c8c5d3d3d6");

struct PrinterCase
{
    const char* name;
    bool tn3270E;
    bool stores;
    // The records, in hex (a TN3270E record with its header).
    std::vector<const char*> records;
    QStringList printed;
    // What went to the host, in hex.
    const char* output;
};

class Tn3270PrinterTest : public ::testing::TestWithParam<PrinterCase>
{
};

TEST_P(Tn3270PrinterTest, DataGoesToThePrintJobAndTheHostHearsWhetherItWasStored)
{
    const PrinterCase& c = GetParam();
    SessionServicesRecorder session;
    session.printStores = c.stores;
    if (c.tn3270E) {
        session.state3270E = State3270EBound;
        session.functions3270E = Function3270EResponses;
    }
    Tn3270Family family(session);
    family.Install(true);
    session.TakeLog();
    for (const char* record : c.records) {
        const QByteArray bytes = QByteArray::fromHex(record);
        family.ProcessRecord(int(bytes.size()), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    }
    QStringList printed;
    for (const QString& line : session.TakeLog())
        if (line.startsWith(QStringLiteral("print")))
            printed.append(line);
    EXPECT_EQ(printed.join(u'|').toStdString(), c.printed.join(u'|').toStdString());
    EXPECT_EQ(Hex(session.output).toStdString(), Hex(QByteArray::fromHex(c.output)).toStdString());
}

// A print in the profile's format inside a job a print of 40-character lines opened: it goes on
// the profile's page, not in the job's 40 columns.
TEST(Tn3270PrinterJobTest, AProfileFormatPrintAfterAFixedLinePrintTakesTheProfilesPage)
{
    SessionServicesRecorder session;
    Tn3270Family family(session);
    family.Install(true);
    session.TakeLog();
    for (const char* record : {"f5d8c8c5d3d3d6", "f5c8c8c5d3d3d6"}) {
        const QByteArray bytes = QByteArray::fromHex(record);
        family.ProcessRecord(int(bytes.size()), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    }
    EXPECT_EQ(session.TakeLog().filter(QStringLiteral("print page")),
              (QStringList {"print page 32767x40", "print page profile"}));
}

const QString kHelloLine =
    QStringLiteral("print page 32767x80|print ")
    + Hex(QByteArray("HELLO") + QByteArray(75, ' ') + "\r\n");

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Tn3270PrinterTest, ::testing::Values(
    PrinterCase{"PlainScsIsPrintedAndAnsweredPositively", false, true,
        {"00c1c2"}, {"print data 00 c1 c2"}, "016cd90200ffef"},
    PrinterCase{"PlainScsNotStoredIsAnsweredNegatively", false, false,
        {"00c1c2"}, {"print data 00 c1 c2"}, "016cd90410ffef"},
    PrinterCase{"PlainWriteWithoutStartPrintOnlyAnswers", false, true,
        {"f1c3c8c5d3d3d6"}, {}, "016cd90200ffef"},
    PrinterCase{"PlainWriteWithStartPrintPrintsEightyColumnLines", false, true,
        {"f5f8c8c5d3d3d6"}, kHelloLine.split(u'|'), "016cd90200ffef"},
    PrinterCase{"PlainWriteStoppedByAMalformedOrderIsAnsweredWithAnOperationCheck", false, true,
        {"f5f8c11140"}, {}, "016cd90401ffef"},
    PrinterCase{"WriteStoppedByAMalformedOrderIsNotPrintedAndAnsweredNegatively", true, true,
        {"0000020009f5f8c11140"}, {}, "0200010009 02 ffef"},
    PrinterCase{"ScsDataAskingForAResponseGetsAPositiveOne", true, true,
        {"0100020005c1c2"}, {"print data c1 c2"}, "0200000005 00 ffef"},
    PrinterCase{"ScsDataAskingForNoResponseGetsNone", true, true,
        {"0100000005c1c2"}, {"print data c1 c2"}, ""},
    PrinterCase{"ScsDataNotStoredGetsANegativeResponseOnError", true, false,
        {"0100010007c1c2"}, {"print data c1 c2"}, "0200010007 01 ffef"},
    PrinterCase{"PrintEojEndsTheJob", true, true,
        {"0100000001c1", "0800020002"}, {"print data c1", "print data end"}, "0200000002 00 ffef"},
    PrinterCase{"UnbindEndsTheJob", true, true,
        {"0100000001c1", "0400000002"}, {"print data c1", "print data end"}, ""},
    PrinterCase{"EndOfJobStructuredFieldEndsTheJob", true, true,
        {"0100000001c1", "0000000002f300070f85004000"}, {"print data c1", "print data end"}, ""}
), [](const ::testing::TestParamInfo<PrinterCase>& info) { return std::string(info.param.name); });
// clang-format on

// ---- The LU3 print text ----

std::vector<ScreenCell> Cells(int count)
{
    return std::vector<ScreenCell>(std::size_t(count));
}

void Put(std::vector<ScreenCell>& cells, int at, const QByteArray& ebcdic)
{
    for (int i = 0; i < ebcdic.size(); ++i)
        cells[std::size_t(at + i)].character = std::uint8_t(ebcdic[i]);
}

char16_t FromHost(std::uint8_t code)
{
    static const CTermoraCodePage codePage(true);
    return codePage.FromHost(code);
}

TEST(Lu3PrintTextTest, FixedLinesDropBlankLinesAndShowHiddenOnesEmpty)
{
    // Three lines of 10: "HELLO", nothing, a non-display field holding "HELLO".
    std::vector<ScreenCell> cells = Cells(30);
    Put(cells, 0, kHello);
    cells[20].attribute = 0x4C;
    Put(cells, 21, kHello);
    // The attribute at 20 is the buffer's last one, so it also hides the first line.
    cells[9].attribute = 0x40;
    EXPECT_EQ(Lu3PrintText::Lines(cells, 10, false, FromHost).toStdString(),
              std::string("\r\n\r\n"));
    cells[9].attribute = 0;
    cells[0].attribute = 0x40;
    Put(cells, 1, kHello);
    EXPECT_EQ(Lu3PrintText::Lines(cells, 10, false, FromHost).toStdString(),
              std::string(" HELLO    \r\n\r\n"));
    EXPECT_EQ(Lu3PrintText::Lines(cells, 10, true, FromHost).toStdString(),
              std::string(" HELLO    \r\n\r\n\r\n"));
}

TEST(Lu3PrintTextTest, StreamBreaksAtNewLineCarriageReturnAndPageWidthAndStopsAtEndOfMedium)
{
    std::vector<ScreenCell> cells = Cells(24);
    // "AB" NL "CD" CR "EFGHIJ" EM "K"
    Put(cells, 0, QByteArray::fromHex("c1c215c3c40dc5c6c7c8c9d119d2"));
    EXPECT_EQ(Lu3PrintText::Stream(cells, 4, FromHost).toStdString(),
              std::string("AB\r\nCD\rEFGH\r\nIJ\r\n"));
}

TEST(Lu3PrintTextTest, SkipCountNeverReadsPastTheBuffer)
{
    std::vector<ScreenCell> cells = Cells(4);
    Put(cells, 0, QByteArray::fromHex("c12bff"));
    EXPECT_EQ(Lu3PrintText::Stream(cells, 80, FromHost).toStdString(), std::string("A\r\n"));
    EXPECT_EQ(Lu3PrintText::Lines(cells, 2, false, FromHost).toStdString(), std::string("A\r\n"));
}

} // namespace
