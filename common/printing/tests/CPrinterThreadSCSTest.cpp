#include "common/printing/CPrinterThreadSCS.h"

#include "common/CTermoraCodePage.h"
#include "common/printing/PrinterJobFlags.h"
#include "common/printing/PrinterJobStatus.h"
#include "common/printing/PrinterThreadJob.h"
#include "common/printing/ScsInterpreter.h"
#include "common/printing/tests/PrintJobRecorderWindow.h"
#include "common/printing/tests/PrinterVisibleBytes.h"
#include "platform/MessagePump.h"
#include "testsupport/Patience.h"
#include "testsupport/TestFiles.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct ScsCase
{
    const char* name;
    // SCS data as hexadecimal (blanks allowed).
    const char* input;
    QByteArray expected;
    ScsPageDefaults defaults = {20, 6, 0};
    std::uint32_t flags = 0;
};

QByteArray scsBlanks(int count)
{
    return QByteArray(count, ' ');
}

// The built-in code page 037: C1-C9 A-I, D1-D9 J-R, E2-E9 S-Z, 81-89 a-i, 40 blank.
const std::vector<ScsCase>& scsCases()
{
    using namespace PrinterJobFlags;
    static const std::vector<ScsCase> cases = {
        // Graphics, and the wrap at the maximum print position.
        {"graphics", "C1 C2 C3 40 81", "ABC a"},
        {"wrap before the first character that does not fit", "C1 C2 C3 C4 C5 C6",
         "ABCD\r\nEF", {4, 60, 0}},
        {"wrap goes to the left margin", "C1 C2 C3", "AB\r\n  C", {4, 60, 2}},
        {"wrap after SHF keeps its margin", "2B C1 03 05 03 C1 C2 C3 C4",
         "\r  ABC\r\n  D"},
        // GE: the next byte is a graphic, even one that is a control code.
        {"GE", "08 C1 08 05 08 50", "A\t&"},
        // NL, RNL, IRS.
        {"NL", "C1 15 C2", "A\r\nB"},
        {"RNL", "C1 06 C2", "A\r\nB"},
        {"IRS", "C1 1E C2", "A\r\nB"},
        {"NL on the last line starts the page without a form feed", "C1 15 C2 15 C3 25 25",
         "A\r\nB\r\nC\n\f", {20, 2, 0}},
        {"NL returns to the indent", "C1 15 C2", "A\r\n   B", {20, 6, 3}},
        // CR and BS.
        {"CR", "C1 C2 0D C3", "AB\rC"},
        {"CR at the left margin", "0D C1 0D", "A\r"},
        {"CR to the left margin", "2B C1 03 14 03 C1 0D C2", "\r  A\r  B"},
        {"BS", "C1 16 C2", "A\bB"},
        {"BS in column 1", "16 C1", "A"},
        {"BS then wrap counts the column", "C1 C2 16 C3 C4", "AB\bC\r\nD", {2, 60, 0}},
        // LF, and LF on the last line.
        {"LF keeps the column", "C1 25 C2", "A\nB"},
        {"LF at the bottom margin writes FF", "25 25 25 C1", "\n\n\fA", {20, 3, 0}},
        {"LF at the bottom margin goes to the top margin",
         "2B C2 04 03 02 00 25 25 25 25 25", "\n\n\f\r\n\n\f\r\n"},
        {"SVF bottom margin inside the page", "2B C2 04 0A 00 02 25 25", "\n\f"},
        // FF and RFF.
        {"FF", "C1 0C C2", "A\fB"},
        {"RFF", "C1 3A C2", "A\fB"},
        {"FF to the top margin", "2B C2 03 06 03 0C C1", "\f\r\n\r\nA"},
        {"FF to the left margin", "2B C1 03 14 03 C1 0C C2", "\r  A\f  B"},
        {"FF restarts the line count", "25 25 0C 25 25 25", "\n\n\f\n\n\f", {20, 3, 0}},
        // HT.
        {"HT without stops", "C1 05 C2", "A B"},
        {"HT to the stops", "2B C1 06 14 00 00 05 0A C1 05 C2 05 C3 05 C4",
         "A   B    C D"},
        {"HT ignores a stop beyond the maximum print position",
         "2B C1 06 08 00 00 03 0A C1 05 05 C2", "A  B"},
        {"HT left of the left margin", "2B C1 04 14 05 00 16 05 C1", "\r    \b A"},
        {"SHF replaces the tab stops", "2B C1 05 14 00 00 08 2B C1 02 14 05 C1", " A"},
        // VT.
        {"VT to the stops, then as LF", "2B C2 06 0A 00 00 03 05 C1 0B C2 0B C3 0B C4",
         "A\n\nB\n\nC\nD"},
        {"VT without a stop on the last line", "25 0B C1", "\n\fA", {20, 2, 0}},
        // Vertical moves keep the bottom margin: a target below it starts the next page.
        {"VT to a stop below the bottom margin", "2B C2 05 0A 00 03 06 0B C1", "\n\n\fA"},
        {"VCS to a line below the bottom margin", "2B C2 05 0A 00 03 06 04 02 C1", "\n\n\fA"},
        {"PP vertical below the bottom margin", "2B C2 04 0A 00 03 34 C4 06 C1", "\n\n\fA"},
        {"PP vertical below the bottom margin to the top margin",
         "2B C2 04 0A 02 03 34 4C 05 C1", "\n\n\f\r\nA"},
        // VCS.
        {"VCS channel 1 on line 1", "04 01 C1", "\fA"},
        {"VCS channel 1 above the top margin", "2B C2 03 0A 03 25 04 01", "\n\n"},
        {"VCS channel 1 below the top margin", "2B C2 03 0A 02 25 25 04 01", "\n\n\f\n"},
        {"VCS channel 2 and again on its line", "2B C2 05 0A 00 00 04 04 02 04 02",
         "\n\n\n\f\n\n\n"},
        {"VCS channel 12 is the eleventh stop",
         "2B C2 0F 1E 00 00 02 03 04 05 06 07 08 09 0A 0B 0C 04 0C", QByteArray(11, '\n')},
        {"VCS channel without a stop acts as LF", "2B C2 05 0A 00 00 04 04 03", "\n"},
        {"VCS channel with a zero stop acts as LF", "2B C2 05 0A 00 00 00 04 02", "\n"},
        {"VCS channels 0 and 13 act as LF", "04 00 04 0D 04 0F", "\n\n\n"},
        {"VCS reads only the low four bits", "25 04 F1", "\n\f"},
        {"VCS fallback on the last line writes FF", "25 04 00", "\n\f", {20, 2, 0}},
        // SHF and SVF.
        {"SHF margin and new lines", "2B C1 04 50 0A 00 C1 15 C2",
         "\r" + scsBlanks(9) + "A\r\n" + scsBlanks(9) + "B"},
        {"SHF count 0 restores the defaults", "2B C1 03 05 03 2B C1 00 C1 C2 C3 C4 C5 C6",
         "\r  \rABCDEF"},
        {"SHF zero parameters take the defaults", "2B C1 04 00 00 00 C1 C2 C3 C4 C5",
         "ABCDE", {5, 60, 0}},
        {"SVF page length for PP", "2B C2 02 03 34 C4 04 34 C4 03", "\n\n"},
        // Margins outside the line or page are not taken: the defaults stay.
        {"SHF left margin beyond the line is not taken", "2B C1 03 02 05 C1 C2 C3", "AB\r\nC"},
        {"SVF top margin below the bottom margin is not taken", "2B C2 04 0A 09 03 0C C1",
         "\fA"},
        // PP.
        {"PP absolute horizontal forwards", "C1 C2 C3 C4 34 C0 14 C5", "ABCD" + scsBlanks(15) + "E"},
        {"PP absolute horizontal backwards",
         "C1 C2 C3 C4 C5 C6 C7 C8 C9 C1 C2 C3 C4 C5 C6 C7 C8 C9 C1 C2 C3 C4 C5 C6 C7 C8 C9 C1 "
         "C2 34 C0 14 D1",
         "ABCDEFGHIABCDEFGHIABCDEFGHIAB\r" + scsBlanks(19) + "J", {40, 60, 0}},
        {"PP relative horizontal", "C1 C2 34 C8 04 C3", "AB" + scsBlanks(4) + "C"},
        {"PP horizontal beyond the maximum print position", "C1 34 C0 15 34 C8 14 C2", "AB"},
        {"PP horizontal to the current column", "C1 34 C0 02 C2", "AB"},
        {"PP absolute vertical keeps the column", "C1 34 C4 03 C2 34 C4 02 C3",
         "A\n\nB\f\nC"},
        {"PP relative vertical", "34 4C 02 34 4C 01", "\n\n\n"},
        {"PP vertical beyond the page length", "34 C4 07 34 4C 06 C1", "A"},
        {"PP value 0 and other sub-codes", "C1 34 C0 00 34 C4 00 34 D0 05 34 48 03 C2", "AB"},
        // TRN and ATRN.
        {"TRN with ESC passes unchanged", "35 03 1B 28 73", QByteArray("\x1B(s")},
        {"TRN translates", "35 02 C1 C2", "AB"},
        {"TRN does not move the column", "C1 35 02 C2 C3 C4", "ABCD", {2, 60, 0}},
        {"TRN passed unchanged", "35 02 C1 C2", QByteArray("\xC1\xC2"), {20, 6, 0},
         ScsPassTransparent},
        {"TRN dropped", "C1 35 03 1B C1 C2 C2", "AB", {20, 6, 0}, ScsDropTransparent},
        {"TRN dropped even when passed", "35 01 C1", "", {20, 6, 0},
         ScsDropTransparent | ScsPassTransparent},
        {"TRN count 0", "35 00 C1", "A"},
        {"ATRN unchanged", "03 03 41 0D C1", QByteArray("A\r\xC1")},
        {"ATRN does not move the column", "C1 03 02 41 42 C2", "AABB", {2, 60, 0}},
        {"ATRN dropped", "C1 03 02 41 42 C2", "AB", {20, 6, 0}, ScsDropTransparent},
        // SA, commands, other controls.
        {"SA skips its operands", "28 15 25 C1", "A"},
        {"unknown command is skipped with its count", "2B D1 03 15 25 C1", "A"},
        {"command count includes itself", "2B D1 01 C1 2B D1 00 C2", "AB"},
        {"other controls are ignored", "00 01 07 0A 10 3F C1", "A"},
        {"0x0A does not count a line", "0A 25 C1", "\nA", {20, 2, 0}},
        // Operands cut off by the end of the data end it cleanly; counts take what is left.
        {"ATRN without count", "C1 03", "A"},
        {"ATRN count beyond the data", "C1 03 05 41 42", "AAB"},
        {"VCS without channel", "C1 04", "A"},
        {"GE without graphic", "C1 08", "A"},
        {"SA without operands", "C1 28 01", "A"},
        {"command without code", "C1 2B", "A"},
        {"command without count", "C1 2B C1", "A"},
        {"SHF count beyond the data", "C1 2B C1 06 14 0A", "A\r" + scsBlanks(9)},
        {"SVF count beyond the data takes the rest", "C1 2B C2 09 02 25 25", "A"},
        {"PP without operands", "C1 34", "A"},
        {"PP without value", "C1 34 C0", "A"},
        {"TRN without count", "C1 35", "A"},
        {"TRN count beyond the data", "C1 35 04 C2 C3", "ABC"},
    };
    return cases;
}

TEST(CPrinterThreadSCSInterpret, TranslatesEveryControl)
{
    const CTermoraCodePage codePage;
    for (const ScsCase& c : scsCases()) {
        const QByteArray input = QByteArray::fromHex(QByteArray(c.input).replace(' ', ""));
        const std::optional<QByteArray> output =
            CPrinterThreadSCS::InterpretScsData(input, c.defaults, c.flags, codePage);
        ASSERT_TRUE(output) << c.name;
        EXPECT_EQ(printerVisibleBytes(*output), printerVisibleBytes(c.expected)) << c.name;
    }
}

// Data fed in blocks gives the same text wherever the blocks cut it, an order's operands
// included: cut once at every position, and one byte at a time.
TEST(CPrinterThreadSCSInterpret, BlocksCutAnywhereGiveTheSameText)
{
    const CTermoraCodePage codePage;
    for (const ScsCase& c : scsCases()) {
        const QByteArray input = QByteArray::fromHex(QByteArray(c.input).replace(' ', ""));
        ScsInterpreter interpreter(c.defaults, c.flags, codePage);
        for (qsizetype cut = 0; cut <= input.size(); ++cut) {
            interpreter.Start(input.size());
            QByteArray text;
            ASSERT_EQ(interpreter.Translate(QByteArrayView(input).first(cut), false, text), 0);
            ASSERT_EQ(interpreter.Translate(QByteArrayView(input).sliced(cut), true, text), 0);
            EXPECT_EQ(printerVisibleBytes(text), printerVisibleBytes(c.expected))
                << c.name << " cut at " << cut;
        }
        interpreter.Start(input.size());
        QByteArray text;
        for (qsizetype at = 0; at < input.size(); ++at)
            ASSERT_EQ(interpreter.Translate(QByteArrayView(input).sliced(at, 1), false, text), 0);
        ASSERT_EQ(interpreter.Translate(QByteArrayView(), true, text), 0);
        EXPECT_EQ(printerVisibleBytes(text), printerVisibleBytes(c.expected)) << c.name;
    }

    // The limit counts the text of every block: a flood fails in whichever block passes it.
    const QByteArray flood = QByteArray::fromHex("2BC204FFFEFF") + QByteArray(5000, '\x0C');
    ScsInterpreter interpreter(ScsPageDefaults{}, 0, codePage);
    interpreter.Start(flood.size());
    QByteArray text;
    int failed = 0;
    for (qsizetype at = 0; at < flood.size() && failed == 0; at += 100)
        failed = interpreter.Translate(QByteArrayView(flood).sliced(at).first(std::min<qsizetype>(100, flood.size() - at)),
                                       at + 100 >= flood.size(), text);
    EXPECT_EQ(failed, EFBIG);
}

// The text paths read 8-bit data as Windows-1252, so a character of the host code page beyond
// U+00FF is written as its byte there, or '?' when it has none.
TEST(CPrinterThreadSCSInterpret, WritesCodePageCharactersInTheAnsiCodePage)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(u"greek.cpg"_s);
    // Windows-1253: 0x80 the euro sign, 0xC4 capital delta, 0xE9 small iota.
    ASSERT_TRUE(testfiles::writeBytes(path, "WindowsCP 1253\nBegin\nC1 80\nC2 C4\nC3 41\n"
                                            "C4 E9\nEnd\n"));
    CTermoraCodePage codePage;
    ASSERT_TRUE(codePage.LoadFile(path));
    ASSERT_EQ(codePage.FromHost(0xC2), u'\u0394');

    const std::optional<QByteArray> text = CPrinterThreadSCS::InterpretScsData(
        QByteArray::fromHex("C1C2C3C4" "3503C1C2C3"), ScsPageDefaults{}, 0, codePage);
    ASSERT_TRUE(text);
    EXPECT_EQ(printerVisibleBytes(*text), "\\x80?A?\\x80?A");
}

// Host data decides how much text each of its bytes makes. Margins out of range no longer
// multiply it; a legal format that still does (form feeds to a far top margin, 507 bytes each)
// is translated up to a megabyte and eight bytes per input byte, and refused beyond that.
TEST(CPrinterThreadSCSInterpret, TextOfHostileDataStaysBounded)
{
    const CTermoraCodePage codePage;
    const auto translate = [&](const char* hexPrefix, char repeated, qsizetype times) {
        const QByteArray data = QByteArray::fromHex(hexPrefix) + QByteArray(times, repeated);
        return CPrinterThreadSCS::InterpretScsData(data, ScsPageDefaults{}, 0, codePage);
    };

    // Top margin 255 above a bottom margin of 1: each form feed is one byte.
    const std::optional<QByteArray> formFeeds = translate("2BC204FFFF01", '\x0C', 100000);
    ASSERT_TRUE(formFeeds);
    EXPECT_EQ(formFeeds->size(), 100000);
    // Left margin 255 on a line of one column: each character is a new line of its own.
    const std::optional<QByteArray> wrapped = translate("2BC10301FF", '\xC1', 100000);
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->size(), 1 + 3 * 99999);

    const std::optional<QByteArray> within = translate("2BC204FFFEFF", '\x0C', 2000);
    ASSERT_TRUE(within);
    EXPECT_EQ(within->size(), 2000 * 507);
    EXPECT_TRUE(within->startsWith("\f\r\n\r\n"));
    EXPECT_FALSE(translate("2BC204FFFEFF", '\x0C', 5000));
}

class CPrinterThreadSCSJobTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_folder.filePath(name);
        EXPECT_TRUE(testfiles::writeBytes(path, bytes));
        return path;
    }

    // A job whose SCS data goes to an output file.
    std::unique_ptr<PrinterThreadJob> makeJob(std::uint32_t flags, const QStringList& inputs,
                                              const QString& output)
    {
        auto job = std::make_unique<PrinterThreadJob>();
        job->flags = PrinterJobFlags::ScsData | flags;
        job->inputFiles = inputs;
        job->outputFile = output;
        job->columns = 20;
        job->linesPerPage = 10;
        m_window.Address(*job);
        return job;
    }

    // Submits the jobs and waits until the last one has left the queue (after its final status).
    // A slow machine (sanitizers, load) gets more time for the big jobs; should the wait still
    // end first, the worker is stopped so that it never uses a job the test has freed.
    void run(const std::vector<PrinterThreadJob*>& jobs)
    {
        for (PrinterThreadJob* job : jobs)
            m_thread.SubmitJob(*job);
        const PrinterThreadJob* last = jobs.back();
        const bool done = platform::pumpUntil(
            [this, last] {
                return PrinterJobStatus::isFinal(last->status.load()) &&
                       m_thread.GetJobStatus(*last) == 0;
            },
            3 * kPatience);
        if (!done)
            m_thread.StopThread();
        ASSERT_TRUE(done);
    }

    QTemporaryDir m_folder;
    PrintJobRecorderWindow m_window;
    CPrinterThreadSCS m_thread;
};

// Raw output of SCS data writes its text: each input file starts from the job's page format, and
// the job's code page file translates the graphics.
TEST_F(CPrinterThreadSCSJobTest, RawJobWritesTheTextOfEachFile)
{
    const QString first = writeFile(u"first.scs"_s, QByteArray::fromHex("2BC10314" "05" "C1C2"));
    const QString second = writeFile(u"second.scs"_s, QByteArray::fromHex("C1C215C3"));
    const QString codePage = writeFile(u"page.cpg"_s, "Begin\nC1 A\nC2 Z\nC3 C\nEnd\n");
    const QString output = m_folder.filePath(u"out.prn"_s);
    auto job = makeJob(PrinterJobFlags::Raw, {first, second}, output);
    job->codePageFile = codePage;

    run({job.get()});

    EXPECT_EQ(job->status.load(), PrinterJobStatus::Printed);
    EXPECT_EQ(m_window.statuses(), (std::vector<int>{PrinterJobStatus::Printing,
                                                   PrinterJobStatus::Printed}));
    EXPECT_EQ(printerVisibleBytes(testfiles::readBytes(output)), "\\r    AZAZ\\r\\nC");
}

// Text output of SCS data: the host's new lines become lines of the file and its form feeds end
// the pages, each page reported to the job's window.
TEST_F(CPrinterThreadSCSJobTest, FileJobPrintsTheTextAsPages)
{
    const QString data =
        writeFile(u"data.scs"_s, QByteArray::fromHex("C1C215C3" "0C" "2BC1030A03C4" "25C5"));
    const QString output = m_folder.filePath(u"out.txt"_s);
    auto job = makeJob(PrinterJobFlags::PrintToFile, {data}, output);

    run({job.get()});

    EXPECT_EQ(job->status.load(), PrinterJobStatus::Printed);
    EXPECT_EQ(m_window.statuses(),
              (std::vector<int>{PrinterJobStatus::Printing, PrinterJobStatus::PrintingPage,
                                PrinterJobStatus::PrintingPage, PrinterJobStatus::Printed}));
    EXPECT_EQ(printerVisibleBytes(testfiles::readBytes(output)),
              "AB\\r\\nC\\r\\n  D\\r\\n   E\\r\\n");
}

// Raw output translates with the job's indent cut to what a line can hold, as the text paths do.
TEST_F(CPrinterThreadSCSJobTest, RawJobTakesTheIndentCutToALine)
{
    const QString data = writeFile(u"data.scs"_s, QByteArray::fromHex("C115C2"));
    const struct
    {
        const char* name;
        int indent;
        int columns;
        QByteArray expected;
    } cases[] = {
        {"indent", 2, 20, "A\r\n  B"},
        {"largest indent and columns", INT_MAX, 40000, "A\r\n" + QByteArray(32766, ' ') + "B"},
    };
    for (const auto& c : cases) {
        const QString output = m_folder.filePath(u"out.prn"_s);
        auto job = makeJob(PrinterJobFlags::Raw, {data}, output);
        job->indent = c.indent;
        job->columns = c.columns;

        run({job.get()});

        EXPECT_EQ(job->status.load(), PrinterJobStatus::Printed) << c.name;
        EXPECT_EQ(testfiles::readBytes(output), c.expected) << c.name;
    }
}

// Data whose text would be far longer than itself fails its job as untranslatable (9), and
// nothing is written.
TEST_F(CPrinterThreadSCSJobTest, DataThatWouldFloodTheOutputFailsTheJob)
{
    const QString data =
        writeFile(u"flood.scs"_s, QByteArray::fromHex("2BC204FFFEFF") + QByteArray(5000, '\x0C'));
    const QString output = m_folder.filePath(u"out.prn"_s);
    auto job = makeJob(PrinterJobFlags::Raw, {data}, output);

    run({job.get()});

    EXPECT_EQ(job->status.load(), PrinterJobStatus::InputReadFailed);
    EXPECT_NE(job->error, 0);
    EXPECT_EQ(testfiles::readBytes(output), QByteArray());
    EXPECT_EQ(m_window.statuses(), (std::vector<int>{PrinterJobStatus::Printing,
                                                   PrinterJobStatus::InputReadFailed}));
}

// A job larger than a block is translated as a whole: a unit with every kind of order, repeated
// so that block and piece ends fall inside orders, comes out as the text of the whole data, on
// the raw path and cut into pages on the text path.
TEST_F(CPrinterThreadSCSJobTest, JobLargerThanABlockPrintsAsTheWholeData)
{
    // SVF with vertical tabs, SHF with tabs, graphics, NL, HT, VT, VCS, PP, TRN, ATRN, SA, GE, FF.
    const QByteArray unit = QByteArray::fromHex(
        "2BC206 08 01 08 03 05" "2BC105 14 02 14 06 0A" "C1C2C3 15 05 C4 0B C5 04 02 C6"
        "34C403 C7 34C005 C8 35 03 C1C2C3 03 02 4142 28 01 02 08 05 C9 25 D1D2 0D D3 0C");
    QByteArray data;
    while (data.size() < 3 * CPrinterThread::kDataBlockSize)
        data += unit;
    const QString input = writeFile(u"big.scs"_s, data);
    const CTermoraCodePage codePage;
    const std::optional<QByteArray> whole =
        CPrinterThreadSCS::InterpretScsData(data, ScsPageDefaults{20, 10, 0}, 0, codePage);
    ASSERT_TRUE(whole);

    const QString raw = m_folder.filePath(u"raw.prn"_s);
    auto rawJob = makeJob(PrinterJobFlags::Raw, {input}, raw);
    run({rawJob.get()});
    EXPECT_EQ(rawJob->status.load(), PrinterJobStatus::Printed);
    EXPECT_TRUE(testfiles::readBytes(raw) == *whole);

    // The text path: the same pages as the whole text printed as plain data.
    const QString text = m_folder.filePath(u"text.txt"_s);
    auto textJob = makeJob(PrinterJobFlags::PrintToFile, {input}, text);
    const QString plain = m_folder.filePath(u"plain.txt"_s);
    auto plainJob = makeJob(PrinterJobFlags::PrintToFile, {writeFile(u"whole.txt"_s, *whole)}, plain);
    plainJob->flags &= ~PrinterJobFlags::ScsData;
    run({textJob.get(), plainJob.get()});
    EXPECT_EQ(textJob->status.load(), PrinterJobStatus::Printed);
    EXPECT_EQ(plainJob->status.load(), PrinterJobStatus::Printed);
    const QByteArray printed = testfiles::readBytes(text);
    EXPECT_GT(printed.size(), 2 * CPrinterThread::kDataBlockSize);
    EXPECT_TRUE(printed == testfiles::readBytes(plain));
}

// A code page file that cannot be loaded fails its job as untranslatable data (9) without a word
// from the worker; the next job, without a code page file, prints with the built-in one.
TEST_F(CPrinterThreadSCSJobTest, CodePageThatDoesNotLoadFailsOnlyItsJob)
{
    const QString data = writeFile(u"data.scs"_s, QByteArray::fromHex("C1C2C3"));
    const struct
    {
        const char* name;
        QString codePage;
    } cases[] = {
        {"missing file", m_folder.filePath(u"missing.cpg"_s)},
        {"faulty file", writeFile(u"faulty.cpg"_s, "Begin\nG1 A\n")},
    };
    for (const auto& c : cases) {
        m_window.seen.clear();
        const QString failedOutput = m_folder.filePath(u"failed.prn"_s);
        const QString output = m_folder.filePath(u"out.prn"_s);
        QFile::remove(output);
        auto failing = makeJob(PrinterJobFlags::Raw, {data}, failedOutput);
        failing->codePageFile = c.codePage;
        auto next = makeJob(PrinterJobFlags::Raw, {data}, output);

        run({failing.get(), next.get()});

        EXPECT_EQ(failing->status.load(), PrinterJobStatus::InputReadFailed) << c.name;
        EXPECT_NE(failing->error, 0) << c.name;
        EXPECT_EQ(testfiles::readBytes(failedOutput), QByteArray()) << c.name;
        EXPECT_EQ(next->status.load(), PrinterJobStatus::Printed) << c.name;
        EXPECT_EQ(testfiles::readBytes(output), "ABC") << c.name;
        EXPECT_EQ(m_window.statuses(),
                  (std::vector<int>{PrinterJobStatus::Queued, PrinterJobStatus::Printing,
                                    PrinterJobStatus::InputReadFailed, PrinterJobStatus::Printing,
                                    PrinterJobStatus::Printed}))
            << c.name;
    }
}

} // namespace
