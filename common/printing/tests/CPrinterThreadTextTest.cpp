#include "common/printing/CPrinterThread.h"

#include "common/CommonStrings.h"
#include "common/TextEncoding.h"
#include "common/printing/FormatTime.h"
#include "common/printing/OutputTarget.h"
#include "common/printing/PrinterJobFlags.h"
#include "common/printing/PrinterJobStatus.h"
#include "common/printing/PrinterThreadJob.h"
#include "common/printing/tests/PrintJobRecorderWindow.h"
#include "common/printing/tests/PrinterVisibleBytes.h"
#include "platform/MessagePump.h"
#include "platform/StringTable.h"
#include "testsupport/ScopedFileSizeLimit.h"
#include "testsupport/TestFiles.h"
#include "testsupport/UnprivilegedRun.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
namespace Flag = PrinterJobFlags;

namespace {

constexpr std::int64_t kTextJobPrintedTime = 1700000000;

QByteArray utf16le(const QString& text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// The text paths called as the worker calls them, with a fixed printed time so that headers and
// banners have known text.
class TextJobPrinter : public CPrinterThread
{
public:
    TextJobPrinter() { m_printedTime = kTextJobPrintedTime; }
    int linesPerPage() const { return m_linesPerPage; }
};

class TextJobFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::StringTable::install(kCommonStrings, kCommonStringCount);
        ASSERT_TRUE(folder.isValid());
    }

    QString input(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(testfiles::writeBytes(path, bytes));
        return path;
    }

    // A file job over the data; the output file in the folder.
    PrinterThreadJob fileJob(const QByteArray& data, std::uint32_t flags)
    {
        PrinterThreadJob job;
        job.inputFiles = {input(u"in.txt"_s, data)};
        job.outputFile = folder.filePath(u"out.txt"_s);
        job.flags = flags | Flag::PrintToFile;
        window.Address(job);
        return job;
    }

    QByteArray output() { return testfiles::readBytes(folder.filePath(u"out.txt"_s)); }

    QTemporaryDir folder;
    TextJobPrinter printer;
    PrintJobRecorderWindow window;
};

// The reading end of a pipe, open before anything writes to it (the read never blocks).
int openPipeReader(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// What the pipe holds now; the reading end is closed.
QByteArray readPipe(int reader)
{
    QByteArray bytes;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(reader, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, got);
    ::close(reader);
    return bytes;
}

// Runs the one test again in a child of this test program started through `wrapper` (which runs
// it in namespaces of its own), with the marker variable set so that the
// child does the work; the child must pass it.
void runThisTestIn(const QString& wrapper, const QStringList& wrapperArguments, const char* marker,
                   const char* test)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(marker), u"1"_s);
    child.setProcessEnvironment(environment);
    child.start(wrapper, wrapperArguments
                             + QStringList{QFile::symLinkTarget(u"/proc/self/exe"_s),
                                           u"--gtest_filter="_s + QString::fromLatin1(test)});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray said = child.readAllStandardOutput() + child.readAllStandardError();
    EXPECT_EQ(child.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains("[  PASSED  ] 1 test")) << said.toStdString();
}

// The header line of a page as the printer builds it for the fixed printed time.
QString textJobTime()
{
    return FormatTime(kTextJobPrintedTime, "%c");
}

struct TextFileCase
{
    const char* name;
    QByteArray input;
    std::uint32_t flags;
    QByteArray expected;
    int columns = 0;
    int indent = 0;
    int tabWidth = 0;
    int linesPerPage = 0;
};

TEST_F(TextJobFileTest, FormatsLinesAndEncodings)
{
    const QByteArray bom("\xFF\xFE", 2);
    const std::vector<TextFileCase> cases = {
        {"line feed keeps the column", "AB\nCD", 0, "AB\r\n  CD\r\n"},
        {"line feed returns with flag", "AB\nCD", Flag::LineFeedReturns, "AB\r\nCD\r\n"},
        // The column carried over line feeds stops just past the last column, so a long text
        // does not make ever longer lines of blanks.
        {"carried column stops past the last column", "A\nB\nC\nD\nE", 0,
         "A\r\n B\r\n  C\r\n  D\r\n  E\r\n", 2},
        {"carried column stops at a wide indent", "A\nB\nC", 0,
         "   A\r\n   B\r\n   C\r\n", 2, 3},
        {"tab from column 1 and 9", "\tX\nABCDEFGH\tY\n", Flag::LineFeedReturns,
         "        X\r\nABCDEFGH        Y\r\n"},
        {"tab width 4", "AB\tC", 0, "AB  C\r\n", 0, 0, 4},
        {"carriage return overstrikes", "ABCD\r  X\n", Flag::LineFeedReturns, "ABXD\r\n"},
        {"overstrike beyond the text", "AB\r    X", 0, "AB  X\r\n"},
        {"backspace is kept", "A\bB", 0, "A\bB\r\n"},
        {"indent", "A\nB", Flag::LineFeedReturns, "  A\r\n  B\r\n", 0, 2},
        {"pages run on without separator", "A\fB\f", 0, "A\r\nB\r\n"},
        {"controls kept without flag", QByteArray("A\x01\x1B" "B", 4), 0,
         QByteArray("A\x01\x1B" "B\r\n", 6)},
        {"controls and NUL dropped", QByteArray("A\x01\x00\x0B\x1F" "B\n", 7), Flag::DropControls,
         "AB\r\n"},
        {"NUL as blank", QByteArray("A\x00" "B", 3), Flag::NulAsBlank | Flag::DropControls,
         "A B\r\n"},
        {"NUL kept", QByteArray("A\x00" "B", 3), 0, QByteArray("A\x00" "B\r\n", 5)},
        {"8-bit stays 8-bit", "caf\xE9 \x80", 0, "caf\xE9 \x80\r\n"},
        {"8-bit to UTF-16 with BOM", "caf\xE9 \x80", Flag::Utf16Output,
         bom + utf16le(u"caf\u00E9 \u20AC\r\n"_s)},
        {"UTF-16 input to 8-bit", bom + utf16le(u"\u20AC\u00E9\u4E2D\nZ"_s),
         Flag::Utf16Input | Flag::LineFeedReturns, "\x80\xE9?\r\nZ\r\n"},
        {"UTF-16 in and out", utf16le(u"\u4E2D\tX"_s), Flag::Utf16Input | Flag::Utf16Output,
         bom + utf16le(u"\u4E2D       X\r\n"_s)},
        {"UTF-16 form feed ends the page", utf16le(u"A\fB"_s), Flag::Utf16Input,
         "A\r\nB\r\n"},
        {"FORTRAN spacing", "1TITLE\n X\n0Y\n-Z\n+W\nQV\n",
         Flag::FortranCarriageControl | Flag::LineFeedReturns,
         "TITLE\r\nX\r\n\r\nY\r\n\r\n\r\nZ\r\nW\r\nV\r\n"},
        // The first line of a page keeps its spacing; '+' there prints on the first line.
        {"FORTRAN '0' first on the page", "0A\n B\n", Flag::FortranCarriageControl | Flag::LineFeedReturns,
         "\r\nA\r\nB\r\n"},
        {"FORTRAN '-' first on the page", "-A\n", Flag::FortranCarriageControl | Flag::LineFeedReturns,
         "\r\n\r\nA\r\n"},
        {"FORTRAN '+' first on the page", "+A\n B\n", Flag::FortranCarriageControl | Flag::LineFeedReturns,
         "A\r\nB\r\n"},
        {"FORTRAN '0' after a form feed", " A\f0B\n", Flag::FortranCarriageControl | Flag::LineFeedReturns,
         "A\r\n\r\nB\r\n"},
        {"FORTRAN '-' first on a short page stays on it", "-A\n B\n",
         Flag::FortranCarriageControl | Flag::LineFeedReturns, "\r\nA\r\nB\r\n", 0, 0, 0, 2},
        {"lines per page cut pages", "1\n2\n3\n\n\n\n4", Flag::LineFeedReturns,
         "1\r\n2\r\n3\r\n4\r\n", 0, 0, 0, 3},
        {"blank lines inside a page stay", "1\n\n2\n", Flag::LineFeedReturns, "1\r\n\r\n2\r\n"},
        {"leading blank pages skipped", "\f  \fX", Flag::SkipBlankPages, "X\r\n"},
        {"only blanks with skip give nothing", "  \n \n\n", Flag::SkipBlankPages, ""},
    };
    for (const TextFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        PrinterThreadJob job = fileJob(c.input, c.flags);
        job.columns = c.columns;
        job.indent = c.indent;
        job.tabWidth = c.tabWidth;
        job.linesPerPage = c.linesPerPage;
        ASSERT_EQ(printer.PrintToFile(job), PrinterJobStatus::Printed);
        EXPECT_EQ(printerVisibleBytes(output()), printerVisibleBytes(c.expected));
    }
}

TEST_F(TextJobFileTest, HeaderEndsAtTheLastColumn)
{
    const QString time = textJobTime();
    ASSERT_FALSE(time.isEmpty());
    struct HeaderCase
    {
        const char* name;
        QString title;
        int columns;
        int indent;
        QString expected;
    };
    const std::vector<HeaderCase> cases = {
        {"room to spare", u"Report"_s, 40, 0,
         u"Report"_s + QString(40 - 6 - time.size() - 7, u' ') + time + u" Page 1"_s},
        {"long title cut", u"A very long report title that goes on"_s, 50, 0,
         u"A very long report title that goes on"_s.left(50 - time.size() - 6 - 6) + u"..."_s +
             u"  "_s + time + u" Page 1"_s},
        {"indent takes room", u"A very long report title that goes on"_s, 50, 4,
         u"    "_s + u"A very long report title that goes on"_s.left(50 - 4 - time.size() - 6 - 6) +
             u"..."_s + u"  "_s + time + u" Page 1"_s},
        {"no room at all", u"Title"_s, 10, 0, u"..."_s + time + u" Page 1"_s},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        PrinterThreadJob job = fileJob("x", Flag::PageHeader);
        job.title = c.title;
        job.columns = c.columns;
        job.indent = c.indent;
        ASSERT_EQ(printer.PrintToFile(job), PrinterJobStatus::Printed);
        const QByteArray indent(c.indent, ' ');
        EXPECT_EQ(printerVisibleBytes(output()),
                  printerVisibleBytes(WideToMultiByte(c.expected, 0) + "\r\n" + indent + "\r\n" +
                                 indent + "x\r\n"));
        if (c.columns > c.indent + time.size() + 10) {
            EXPECT_EQ(c.expected.size(), c.columns);
        }
    }
}

TEST_F(TextJobFileTest, EveryPageStartsWithItsHeader)
{
    PrinterThreadJob job = fileJob("a\nb\nc\n\fd\n", Flag::PageHeader | Flag::LineFeedReturns);
    job.title = u"T"_s;
    job.headerText = u"Head"_s;
    job.columns = 60;
    job.linesPerPage = 4;
    ASSERT_EQ(printer.PrintToFile(job), PrinterJobStatus::Printed);
    const QStringList lines = QString::fromLatin1(output()).split(u"\r\n"_s);
    // "#n": the header of page n.
    const QStringList expected = {u"#1"_s, {}, u"a"_s, u"b"_s, u"#2"_s, {}, u"c"_s,
                                  u"#3"_s, {}, u"d"_s, {}};
    ASSERT_EQ(lines.size(), expected.size()) << output().toStdString();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (expected[i].startsWith(u'#')) {
            EXPECT_TRUE(lines[i].startsWith(u"Head "_s)) << i;
            EXPECT_TRUE(lines[i].endsWith(u" Page "_s + expected[i].mid(1))) << lines[i].toStdString();
            EXPECT_EQ(lines[i].size(), 60);
        } else {
            EXPECT_EQ(lines[i], expected[i]) << i;
        }
    }
    EXPECT_EQ(window.pagesSeen(), (std::vector<int>{1, 2, 3}));
}

TEST_F(TextJobFileTest, FortranOneStartsANewPage)
{
    // The first '1' is on a fresh page and prints there; the second ends page 1.
    PrinterThreadJob job = fileJob("1TOP\n LINE\n1NEXT\n NEXT2\n",
                                   Flag::FortranCarriageControl | Flag::LineFeedReturns |
                                       Flag::PageHeader);
    job.title = u"F"_s;
    job.columns = 50;
    ASSERT_EQ(printer.PrintToFile(job), PrinterJobStatus::Printed);
    const QStringList lines = QString::fromLatin1(output()).split(u"\r\n"_s);
    ASSERT_EQ(lines.size(), 9) << output().toStdString();
    EXPECT_TRUE(lines[0].endsWith(u"Page 1"_s));
    EXPECT_EQ(lines[2], u"TOP"_s);
    EXPECT_EQ(lines[3], u"LINE"_s);
    EXPECT_TRUE(lines[4].endsWith(u"Page 2"_s));
    EXPECT_EQ(lines[6], u"NEXT"_s);
    EXPECT_EQ(lines[7], u"NEXT2"_s);
    EXPECT_EQ(window.pagesSeen(), (std::vector<int>{1, 2}));
}

TEST_F(TextJobFileTest, FortranSpacingPastThePageMovesTheLineToTheNextPage)
{
    PrinterThreadJob job = fileJob(" A\n B\n-C\n D\n", Flag::FortranCarriageControl |
                                                         Flag::LineFeedReturns);
    job.linesPerPage = 3;
    ASSERT_EQ(printer.PrintToFile(job), PrinterJobStatus::Printed);
    EXPECT_EQ(printerVisibleBytes(output()), printerVisibleBytes("A\r\nB\r\nC\r\nD\r\n"));
    EXPECT_EQ(window.pagesSeen(), (std::vector<int>{1, 2}));
}

TEST_F(TextJobFileTest, FormFeedsAloneMakeOneEmptyPageUnlessSkipped)
{
    PrinterThreadJob job = fileJob("\f\f\f", Flag::PageHeader);
    job.title = u"Empty"_s;
    job.columns = 50;
    ASSERT_EQ(printer.PrintToFile(job), PrinterJobStatus::Printed);
    const QStringList lines = QString::fromLatin1(output()).split(u"\r\n"_s);
    ASSERT_EQ(lines.size(), 3) << output().toStdString();
    EXPECT_TRUE(lines[0].startsWith(u"Empty"_s));
    EXPECT_EQ(window.pagesSeen(), (std::vector<int>{1}));

    window.seen.clear();
    PrinterThreadJob skipped = fileJob("\f\f\f", Flag::PageHeader | Flag::SkipBlankPages);
    ASSERT_EQ(printer.PrintToFile(skipped), PrinterJobStatus::Printed);
    EXPECT_EQ(output(), QByteArray());
    EXPECT_TRUE(window.pagesSeen().empty());
}

// A file larger than a block is cut into the same pages as when it was read whole: made of a
// unit that is whole pages, it prints the unit's pages once per unit, although the blocks end
// inside lines and pages (a page of FORTRAN overprint lines holds more line feeds than lines, a
// blank page between units is skipped across a block's end).
TEST_F(TextJobFileTest, FileLargerThanABlockIsCutIntoTheSamePages)
{
    QByteArray overprint("1A\n");
    for (int i = 0; i < 20; ++i)
        overprint += "+B\n";
    overprint += " C\n";
    QByteArray lines;
    for (int i = 0; i < 10; ++i)
        lines += "line " + QByteArray(i * 7, 'x') + "\tend\n";
    const struct
    {
        const char* name;
        QByteArray unit;
        std::uint32_t flags;
        int linesPerPage;
        QByteArray start;
    } cases[] = {
        {"lines per page", lines, Flag::LineFeedReturns, 10, {}},
        {"form feeds and blank pages", "A\nB\n\f" + QByteArray(12, '\n') + "C \r\n\f  \n\n\n",
         Flag::LineFeedReturns, 3, {}},
        {"FORTRAN overprint", overprint, Flag::FortranCarriageControl | Flag::LineFeedReturns, 3, {}},
        {"UTF-16", utf16le(QString::fromLatin1(lines)), Flag::Utf16Input | Flag::LineFeedReturns, 5,
         QByteArray("\xFF\xFE", 2)},
    };
    for (const auto& c : cases) {
        PrinterThreadJob one = fileJob(c.start + c.unit, c.flags);
        one.linesPerPage = c.linesPerPage;
        ASSERT_EQ(printer.PrintToFile(one), PrinterJobStatus::Printed) << c.name;
        const QByteArray unitOutput = output();
        const std::size_t unitPages = window.pagesSeen().size();
        window.seen.clear();

        QByteArray data = c.start;
        qsizetype units = 0;
        for (; data.size() < 2 * CPrinterThread::kDataBlockSize + 1000; ++units)
            data += c.unit;
        PrinterThreadJob big = fileJob(data, c.flags);
        big.linesPerPage = c.linesPerPage;
        ASSERT_EQ(printer.PrintToFile(big), PrinterJobStatus::Printed) << c.name;
        EXPECT_TRUE(output() == unitOutput.repeated(units)) << c.name;
        EXPECT_EQ(window.pagesSeen().size(), unitPages * static_cast<std::size_t>(units)) << c.name;
        window.seen.clear();
    }
}

TEST_F(TextJobFileTest, EachInputFileStartsAtPageOneAndEmptyNamesAreSkipped)
{
    PrinterThreadJob job = fileJob("one\n\ftwo", Flag::LineFeedReturns);
    job.inputFiles = {input(u"a.txt"_s, "one\f\ftwo"), QString(), input(u"b.txt"_s, "three")};
    ASSERT_EQ(printer.PrintToFile(job), PrinterJobStatus::Printed);
    EXPECT_EQ(output(), QByteArray("one\r\ntwo\r\nthree\r\n"));
    EXPECT_EQ(window.pagesSeen(), (std::vector<int>{1, 2, 1}));
}

TEST_F(TextJobFileTest, RawFileGetsBytesWithInitTermAndBanner)
{
    PrinterThreadJob job = fileJob(QByteArray("A\nB\x00\xFF", 5),
                                   Flag::Raw | Flag::LineFeedReturns | Flag::Banner);
    job.initBytes = "<I>";
    job.termBytes = "<T>";
    job.user = u"alice"_s;
    job.host = u"mainframe"_s;
    job.jobName = u"report"_s;
    job.jobNumber = 42;
    job.created = kTextJobPrintedTime - 60;
    job.inputFiles.append(input(u"second.txt"_s, "C\n"));
    ASSERT_EQ(printer.PrintToFile(job), PrinterJobStatus::Printed);
    const QByteArray banner = WideToMultiByte(printer.FormatBannerText(job), 0);
    ASSERT_TRUE(banner.contains("alice"));
    EXPECT_EQ(printerVisibleBytes(output()),
              printerVisibleBytes("<I>" + banner + "\f" + QByteArray("A\r\nB\x00\xFF", 6) + "<T>" +
                             "<I>C\r\n<T>"));
    EXPECT_TRUE(window.pagesSeen().empty());
}

TEST_F(TextJobFileTest, BannerThenTextInUtf16)
{
    PrinterThreadJob job = fileJob("x", Flag::Banner | Flag::Utf16Output);
    job.user = u"b\u00F6b"_s;
    ASSERT_EQ(printer.PrintToFile(job), PrinterJobStatus::Printed);
    EXPECT_EQ(printerVisibleBytes(output()),
              printerVisibleBytes("\xFF\xFE" + utf16le(printer.FormatBannerText(job)) +
                             utf16le(u"x\r\n"_s)));
}

TEST_F(TextJobFileTest, OpenModes)
{
    const QString out = folder.filePath(u"out.txt"_s);
    ASSERT_TRUE(testfiles::writeBytes(out, "old\r\n"));

    PrinterThreadJob append = fileJob("new", Flag::Utf16Output);
    append.fileOpenMode = PrinterThreadJob::FileOpenWrite;
    ASSERT_EQ(printer.PrintToFile(append), PrinterJobStatus::Printed);
    // Appended, and no byte-order mark in the middle of the file.
    EXPECT_EQ(output(), QByteArray("old\r\n") + utf16le(u"new\r\n"_s));

    PrinterThreadJob create = fileJob("new", 0);
    ASSERT_EQ(printer.PrintToFile(create), PrinterJobStatus::Printed);
    EXPECT_EQ(output(), QByteArray("new\r\n"));

    PrinterThreadJob missing = fileJob("new", 0);
    missing.outputFile = folder.filePath(u"missing.txt"_s);
    missing.fileOpenMode = PrinterThreadJob::FileOpenWrite;
    EXPECT_EQ(printer.PrintToFile(missing), PrinterJobStatus::OutputOpenFailed);
    EXPECT_NE(missing.error, 0);
    EXPECT_FALSE(QFile::exists(missing.outputFile));
}

// With FileOpenWhole nothing shows under the output's name while the job prints; the output
// takes its place only once the job has printed whole: a new file under the first free name, the
// named file replaced, or the output added at its end. A job cancelled halfway leaves the folder
// as it was.
TEST_F(TextJobFileTest, WholeOutputTakesItsPlaceOnlyOnceTheJobHasPrinted)
{
    constexpr std::uint32_t kCreate =
        PrinterThreadJob::FileOpenWrite | PrinterThreadJob::FileOpenCreate;
    constexpr std::uint32_t kWhole = PrinterThreadJob::FileOpenWhole;
    const struct
    {
        const char* name;
        std::uint32_t mode;
        QString printedName;
        QByteArray printed;
    } cases[] = {
        {"new file", kCreate | PrinterThreadJob::FileOpenExclusive | kWhole, u"out-2.txt"_s,
         "p1\r\np2\r\np3\r\n"},
        {"replaced file", kCreate | kWhole, u"out.txt"_s, "p1\r\np2\r\np3\r\n"},
        {"appended file", PrinterThreadJob::FileOpenWrite | kWhole, u"out.txt"_s,
         "old\r\np1\r\np2\r\np3\r\n"},
        {"appended file that may be made",
         PrinterThreadJob::FileOpenWrite | PrinterThreadJob::FileOpenCreateMissing | kWhole,
         u"out.txt"_s, "old\r\np1\r\np2\r\np3\r\n"},
    };
    const auto outputs = [&] {
        return QDir(folder.path()).entryList({u"out*"_s}, QDir::Files, QDir::Name);
    };
    for (const auto& c : cases) {
        for (const bool cancel : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (cancel ? ", cancelled" : ", printed"));
            for (const QString& name : outputs())
                ASSERT_TRUE(QFile::remove(folder.filePath(name)));
            ASSERT_TRUE(testfiles::writeBytes(folder.filePath(u"out.txt"_s), "old\r\n"));
            PrinterThreadJob job = fileJob("p1\fp2\fp3", 0);
            job.fileOpenMode = c.mode;
            QStringList whilePrinting;
            QByteArray namedWhilePrinting;
            window.onStatus = [&](PrinterThreadJob& record, int status) {
                if (status != PrinterJobStatus::PrintingPage || record.page != 2)
                    return;
                whilePrinting = outputs();
                namedWhilePrinting = output();
                if (cancel)
                    record.status = PrinterJobStatus::Aborted;
            };
            const int status = printer.ProcessJob(job);
            EXPECT_EQ(whilePrinting, QStringList{u"out.txt"_s});
            EXPECT_EQ(namedWhilePrinting, QByteArray("old\r\n"));
            if (cancel) {
                EXPECT_EQ(status, PrinterJobStatus::Aborted);
                EXPECT_EQ(outputs(), QStringList{u"out.txt"_s});
                EXPECT_EQ(output(), QByteArray("old\r\n"));
                continue;
            }
            EXPECT_EQ(status, PrinterJobStatus::Printed);
            EXPECT_EQ(job.outputFile, folder.filePath(c.printedName));
            EXPECT_EQ(testfiles::readBytes(folder.filePath(c.printedName)), c.printed);
        }
    }
}

// What is under the output's name when the job has printed decides how the output gets there.
// A file replaced keeps its permission bits, and a link to it stays a link to the new output;
// a pipe is written into; an appended file that was missing is made, and one that came while the
// job printed is appended to. Nothing hidden stays beside it.
TEST_F(TextJobFileTest, WholeOutputMeetsWhatIsUnderItsName)
{
    constexpr std::uint32_t kReplace = PrinterThreadJob::FileOpenWrite
                                       | PrinterThreadJob::FileOpenCreate
                                       | PrinterThreadJob::FileOpenWhole;
    constexpr std::uint32_t kAppendOrNew = PrinterThreadJob::FileOpenWrite
                                           | PrinterThreadJob::FileOpenCreateMissing
                                           | PrinterThreadJob::FileOpenWhole;
    enum class There { Nothing, File0640, LinkToFileElsewhere, Pipe, FileComesWhilePrinting };
    const struct
    {
        const char* name;
        std::uint32_t mode;
        There there;
        QByteArray printed;
    } cases[] = {
        {"replaced file", kReplace, There::File0640, "p1\r\np2\r\n"},
        {"replaced through a link", kReplace, There::LinkToFileElsewhere, "p1\r\np2\r\n"},
        {"replaced pipe", kReplace, There::Pipe, "p1\r\np2\r\n"},
        {"made where nothing was", kReplace, There::Nothing, "p1\r\np2\r\n"},
        {"made by an append", kAppendOrNew, There::Nothing, "p1\r\np2\r\n"},
        {"appended to what came", kAppendOrNew, There::FileComesWhilePrinting,
         "came\r\np1\r\np2\r\n"},
    };
    const QString named = folder.filePath(u"out.txt"_s);
    const QString elsewhere = folder.filePath(u"elsewhere/real.txt"_s);
    ASSERT_TRUE(QDir().mkpath(folder.filePath(u"elsewhere"_s)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& path : {named, elsewhere})
            QFile::remove(path);
        switch (c.there) {
        case There::File0640:
            ASSERT_TRUE(testfiles::writeBytes(named, "old\r\n"));
            ASSERT_EQ(::chmod(QFile::encodeName(named).constData(), 0640), 0);
            break;
        case There::LinkToFileElsewhere:
            ASSERT_TRUE(testfiles::writeBytes(elsewhere, "old\r\n"));
            ASSERT_TRUE(QFile::link(elsewhere, named));
            break;
        case There::Pipe:
            ASSERT_EQ(::mkfifo(QFile::encodeName(named).constData(), 0600), 0);
            break;
        default:
            break;
        }
        PrinterThreadJob job = fileJob("p1\fp2", 0);
        job.fileOpenMode = c.mode;
        window.onStatus = [&](PrinterThreadJob&, int status) {
            if (status == PrinterJobStatus::PrintingPage
                && c.there == There::FileComesWhilePrinting)
                testfiles::writeBytes(named, "came\r\n");
        };
        // A pipe's reader is there before the output: it takes what comes.
        const int reader = c.there == There::Pipe ? openPipeReader(named) : -1;
        EXPECT_EQ(printer.ProcessJob(job), PrinterJobStatus::Printed);
        const QByteArray piped = reader >= 0 ? readPipe(reader) : QByteArray();
        EXPECT_EQ(job.outputFile, named);
        switch (c.there) {
        case There::File0640:
            EXPECT_EQ(QFileInfo(named).permissions() & 0x7777,
                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
                          | QFile::ReadGroup);
            break;
        case There::LinkToFileElsewhere:
            EXPECT_TRUE(QFileInfo(named).isSymLink());
            EXPECT_EQ(testfiles::readBytes(elsewhere), c.printed);
            break;
        case There::Pipe:
            EXPECT_EQ(piped, c.printed);
            break;
        default:
            break;
        }
        if (c.there != There::Pipe) {
            EXPECT_EQ(output(), c.printed);
        }
        for (const QString& place : {folder.path(), folder.filePath(u"elsewhere"_s)}) {
            EXPECT_EQ(QDir(place).entryList({u".*"_s}, QDir::Files | QDir::Hidden), QStringList())
                << place.toStdString();
        }
        QFile::remove(named);
    }
}

// An appending job whose file is removed, moved or replaced while it prints puts its output into
// what the name holds when the job has printed: the moved file keeps what it had. A strict
// append with nothing under the name then fails (the job can print again); one that may make its
// file makes it.
TEST_F(TextJobFileTest, AnAppendGoesToWhatTheNameHoldsOnceTheJobHasPrinted)
{
    constexpr std::uint32_t kAppend = PrinterThreadJob::FileOpenWrite
                                      | PrinterThreadJob::FileOpenWhole;
    constexpr std::uint32_t kAppendOrNew = kAppend | PrinterThreadJob::FileOpenCreateMissing;
    enum class Meanwhile { Removed, Moved, ReplacedByAnother };
    const struct
    {
        const char* name;
        std::uint32_t mode;
        Meanwhile meanwhile;
        int status;
        int error;
        std::optional<QByteArray> named; // what the name holds afterwards; none: nothing
    } cases[] = {
        {"append, removed", kAppend, Meanwhile::Removed, PrinterJobStatus::OutputWriteFailed,
         ENOENT, std::nullopt},
        {"append, moved", kAppend, Meanwhile::Moved, PrinterJobStatus::OutputWriteFailed, ENOENT,
         std::nullopt},
        {"append, replaced", kAppend, Meanwhile::ReplacedByAnother, PrinterJobStatus::Printed, 0,
         QByteArray("other\r\np1\r\np2\r\n")},
        {"append or new, removed", kAppendOrNew, Meanwhile::Removed, PrinterJobStatus::Printed, 0,
         QByteArray("p1\r\np2\r\n")},
        {"append or new, moved", kAppendOrNew, Meanwhile::Moved, PrinterJobStatus::Printed, 0,
         QByteArray("p1\r\np2\r\n")},
        {"append or new, replaced", kAppendOrNew, Meanwhile::ReplacedByAnother,
         PrinterJobStatus::Printed, 0, QByteArray("other\r\np1\r\np2\r\n")},
    };
    const QString named = folder.filePath(u"out.txt"_s);
    const QString moved = folder.filePath(u"moved.txt"_s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(named);
        QFile::remove(moved);
        ASSERT_TRUE(testfiles::writeBytes(named, "old\r\n"));
        PrinterThreadJob job = fileJob("p1\fp2", 0);
        job.fileOpenMode = c.mode;
        window.onStatus = [&](PrinterThreadJob& record, int status) {
            if (status != PrinterJobStatus::PrintingPage || record.page != 2)
                return;
            if (c.meanwhile == Meanwhile::Moved) {
                ASSERT_TRUE(QFile::rename(named, moved));
            } else {
                ASSERT_TRUE(QFile::remove(named));
            }
            if (c.meanwhile == Meanwhile::ReplacedByAnother) {
                ASSERT_TRUE(testfiles::writeBytes(named, "other\r\n"));
            }
        };
        EXPECT_EQ(printer.ProcessJob(job), c.status);
        EXPECT_EQ(job.error, c.error);
        EXPECT_EQ(QFile::exists(named), c.named.has_value());
        if (c.named) {
            EXPECT_EQ(testfiles::readBytes(named), *c.named);
        }
        if (c.meanwhile == Meanwhile::Moved) {
            EXPECT_EQ(testfiles::readBytes(moved), QByteArray("old\r\n"));
        }
        EXPECT_EQ(QDir(folder.path()).entryList({u".*"_s}, QDir::Files | QDir::Hidden),
                  QStringList());
    }
}

// Output written into what is there needs no file beside it: as a user who may not write the
// folders, a job prints into /dev/null, into a pipe and at the end of a writable file in a folder
// of someone else's, its temporary output in the printer's own folder (which it leaves as it was).
// A new-file job whose name holds a pipe writes into the pipe. Run as nobody when the test is
// root.
TEST_F(TextJobFileTest, OutputIntoWhatIsThereNeedsNoFileBesideIt)
{
    if (testsupport::UnprivilegedRun::RanAsNobody())
        return;
    ASSERT_NE(::geteuid(), 0u) << "the folder of someone else's is writable by root";
    constexpr std::uint32_t kNew = PrinterThreadJob::FileOpenWrite | PrinterThreadJob::FileOpenCreate
                                   | PrinterThreadJob::FileOpenExclusive
                                   | PrinterThreadJob::FileOpenWhole;
    constexpr std::uint32_t kAppendOrNew = PrinterThreadJob::FileOpenWrite
                                           | PrinterThreadJob::FileOpenCreateMissing
                                           | PrinterThreadJob::FileOpenWhole;
    constexpr std::uint32_t kAppend = PrinterThreadJob::FileOpenWrite
                                      | PrinterThreadJob::FileOpenWhole;
    // The folder the user may not write, with the user's own writable file in it.
    const QString closed = folder.filePath(u"closed"_s);
    ASSERT_TRUE(QDir().mkpath(closed));
    const QString inClosed = closed + u"/printed.txt"_s;
    const QString pipe = folder.filePath(u"pipe"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString own = folder.filePath(u"own"_s);
    ASSERT_TRUE(QDir().mkpath(own));
    printer.SetWorkFolder(own);
    enum class Target { DevNull, FileInClosedFolder, Pipe };
    const struct
    {
        const char* name;
        std::uint32_t mode;
        Target target;
    } cases[] = {
        {"new file into /dev/null", kNew, Target::DevNull},
        {"appended to /dev/null", kAppendOrNew, Target::DevNull},
        {"appended to a file in a closed folder", kAppendOrNew, Target::FileInClosedFolder},
        {"strictly appended to a file in a closed folder", kAppend, Target::FileInClosedFolder},
        {"new file into a pipe", kNew, Target::Pipe},
        {"appended to a pipe", kAppendOrNew, Target::Pipe},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner
                                                      | QFile::ExeOwner));
        ASSERT_TRUE(testfiles::writeBytes(inClosed, "old\r\n"));
        ASSERT_TRUE(QFile::setPermissions(closed, QFile::ReadOwner | QFile::ExeOwner));
        const QString target = c.target == Target::DevNull   ? u"/dev/null"_s
                               : c.target == Target::Pipe    ? pipe
                                                             : inClosed;
        PrinterThreadJob job = fileJob("p1\fp2", 0);
        job.outputFile = target;
        job.fileOpenMode = c.mode;
        const int reader = c.target == Target::Pipe ? openPipeReader(pipe) : -1;
        EXPECT_EQ(printer.ProcessJob(job), PrinterJobStatus::Printed)
            << std::strerror(job.error);
        EXPECT_EQ(job.outputFile, target);
        if (reader >= 0) {
            EXPECT_EQ(readPipe(reader), QByteArray("p1\r\np2\r\n"));
        }
        if (c.target == Target::FileInClosedFolder) {
            EXPECT_EQ(testfiles::readBytes(inClosed), QByteArray("old\r\np1\r\np2\r\n"));
        }
        EXPECT_EQ(QDir(folder.path()).entryList(
                      QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                      QDir::Name),
                  (QStringList{u"closed"_s, u"in.txt"_s, u"own"_s, u"pipe"_s}));
        EXPECT_EQ(QDir(own).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
    }
    ASSERT_TRUE(QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner
                                                  | QFile::ExeOwner));
}

// A pipe at the output's name never holds the worker, for a server's new-file job (whole output)
// and for the emulator's print-file jobs (replaced, appended, made by the first job), which are
// never written into a pipe directly: nobody reading fails the job after a moment (ENXIO) and it
// can print again; a reader takes the output; a reader that goes away fails the job (EPIPE)
// without ending the program.
TEST_F(TextJobFileTest, APipeNeverHoldsTheWorker)
{
    const QString pipe = folder.filePath(u"pipe"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    constexpr std::uint32_t kWrite = PrinterThreadJob::FileOpenWrite;
    const struct
    {
        const char* name;
        std::uint32_t mode;
    } kinds[] = {
        {"a new file, whole",
         kWrite | PrinterThreadJob::FileOpenCreate | PrinterThreadJob::FileOpenExclusive
             | PrinterThreadJob::FileOpenWhole},
        {"replaced", kWrite | PrinterThreadJob::FileOpenCreate},
        {"appended", kWrite},
        {"made by the first job, appended by the next",
         kWrite | PrinterThreadJob::FileOpenCreateMissing},
    };
    const QByteArray large(512 * 1024, 'x');
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        {
            SCOPED_TRACE("no reader");
            PrinterThreadJob job = fileJob(large, Flag::Raw);
            job.outputFile = pipe;
            job.fileOpenMode = kind.mode;
            QElapsedTimer waited;
            waited.start();
            EXPECT_EQ(printer.ProcessJob(job), PrinterJobStatus::OutputWriteFailed);
            EXPECT_EQ(job.error, ENXIO);
            EXPECT_LT(waited.elapsed(), OutputTarget::kReaderWaitMs + 5000);
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::System | QDir::Hidden),
                      (QStringList{u"in.txt"_s, u"pipe"_s}));
        }
        {
            SCOPED_TRACE("a reader");
            PrinterThreadJob job = fileJob("printed\n", Flag::Raw);
            job.outputFile = pipe;
            job.fileOpenMode = kind.mode;
            const int reader = openPipeReader(pipe);
            ASSERT_GE(reader, 0);
            EXPECT_EQ(printer.ProcessJob(job), PrinterJobStatus::Printed) << job.error;
            EXPECT_EQ(readPipe(reader), QByteArray("printed\n"));
        }
        {
            SCOPED_TRACE("a reader that goes away");
            PrinterThreadJob job = fileJob(large, Flag::Raw);
            job.outputFile = pipe;
            job.fileOpenMode = kind.mode;
            const int reader = openPipeReader(pipe);
            ASSERT_GE(reader, 0);
            // It leaves once the first bytes are there.
            std::thread leaving([reader] {
                pollfd ready{reader, POLLIN, 0};
                while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
                }
                ::close(reader);
            });
            EXPECT_EQ(printer.ProcessJob(job), PrinterJobStatus::OutputWriteFailed);
            leaving.join();
            EXPECT_EQ(job.error, EPIPE);
        }
    }
}

// A pipe whose reader keeps it open and takes nothing holds the job only some seconds, then fails
// it as one nobody reads (ENXIO); the thread's stop (the program's end) ends a job that waits on a
// pipe at once, as aborted, whether the pipe has a reader that takes nothing or none.
TEST_F(TextJobFileTest, APipeThatTakesNothingHoldsTheJobOnlySomeSeconds)
{
    const QString pipe = folder.filePath(u"pipe"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    constexpr std::uint32_t kNew = PrinterThreadJob::FileOpenWrite | PrinterThreadJob::FileOpenCreate
                                   | PrinterThreadJob::FileOpenExclusive
                                   | PrinterThreadJob::FileOpenWhole;
    const QByteArray large(512 * 1024, 'x');
    {
        SCOPED_TRACE("a reader that takes nothing");
        PrinterThreadJob job = fileJob(large, Flag::Raw);
        job.outputFile = pipe;
        job.fileOpenMode = kNew;
        const int reader = openPipeReader(pipe);
        ASSERT_GE(reader, 0);
        QElapsedTimer waited;
        waited.start();
        EXPECT_EQ(printer.ProcessJob(job), PrinterJobStatus::OutputWriteFailed);
        EXPECT_EQ(job.error, ENXIO);
        EXPECT_GE(waited.elapsed(), OutputTarget::kStallMs);
        ::close(reader);
    }
    for (const bool withReader : {true, false}) {
        SCOPED_TRACE(withReader ? "the stop, with a reader that takes nothing"
                                : "the stop, with no reader");
        TextJobPrinter worker;
        PrinterThreadJob job = fileJob(large, Flag::Raw);
        job.outputFile = pipe;
        job.fileOpenMode = kNew;
        const int reader = withReader ? openPipeReader(pipe) : -1;
        ASSERT_TRUE(worker.StartThread());
        worker.SubmitJob(job);
        // The job waits on the pipe: the output fills it, or its open finds no reader (its
        // status messages delivered meanwhile).
        EXPECT_TRUE(platform::pumpUntil(
            [&] {
                pollfd data{reader, POLLIN, 0};
                return withReader ? ::poll(&data, 1, 0) == 1
                                  : job.status.load() == PrinterJobStatus::Printing;
            },
            60000));
        QElapsedTimer stopping;
        stopping.start();
        worker.StopThread();
        EXPECT_LT(stopping.elapsed(), 1500);
        EXPECT_EQ(job.status.load(), PrinterJobStatus::Aborted);
        if (reader >= 0)
            ::close(reader);
    }
}

// A file replaced on a disk that holds its output once but not twice takes the new output whole;
// output the disk cannot hold at all fails the job and leaves the file as it was. The disk is a
// small file system of the test's own, mounted in a mount namespace the test runs itself in.
TEST_F(TextJobFileTest, ReplacingOnAFullDiskNeverLosesTheFile)
{
    static const char* const kOnSmallDisk = "WHOLE_OUTPUT_ON_SMALL_DISK";
    if (!qEnvironmentVariableIsSet(kOnSmallDisk)) {
        runThisTestIn(u"unshare"_s, {u"--map-root-user"_s, u"--mount"_s}, kOnSmallDisk,
                      "TextJobFileTest.ReplacingOnAFullDiskNeverLosesTheFile");
        return;
    }
    const QString disk = folder.filePath(u"disk"_s);
    ASSERT_TRUE(QDir().mkpath(disk));
    const QByteArray mountPoint = QFile::encodeName(disk);
    ASSERT_EQ(::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k"), 0)
        << std::strerror(errno);
    struct Unmount
    {
        const QByteArray& at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{mountPoint};
    const QString named = disk + u"/out.txt"_s;
    ASSERT_TRUE(testfiles::writeBytes(named, QByteArray(8 * 1024, 'o')));

    const QByteArray fitsOnce(40 * 1024, 'n');
    PrinterThreadJob job = fileJob(fitsOnce, Flag::Raw);
    job.outputFile = named;
    job.fileOpenMode = PrinterThreadJob::FileOpenWrite | PrinterThreadJob::FileOpenCreate
                       | PrinterThreadJob::FileOpenWhole;
    EXPECT_EQ(printer.ProcessJob(job), PrinterJobStatus::Printed) << job.error;
    EXPECT_EQ(testfiles::readBytes(named), fitsOnce);

    PrinterThreadJob tooLarge = fileJob(QByteArray(80 * 1024, 'x'), Flag::Raw);
    tooLarge.outputFile = named;
    tooLarge.fileOpenMode = job.fileOpenMode;
    EXPECT_EQ(printer.ProcessJob(tooLarge), PrinterJobStatus::OutputWriteFailed);
    EXPECT_EQ(tooLarge.error, ENOSPC);
    EXPECT_EQ(testfiles::readBytes(named), fitsOnce);
    EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), QStringList{u"out.txt"_s});
}

TEST_F(TextJobFileTest, FailuresEndWithTheirStatus)
{
    PrinterThreadJob noInput = fileJob("x", 0);
    noInput.inputFiles = {folder.filePath(u"nothing-here.txt"_s)};
    EXPECT_EQ(printer.PrintToFile(noInput), PrinterJobStatus::InputOpenFailed);
    EXPECT_EQ(noInput.error, ENOENT);

    PrinterThreadJob noFolder = fileJob("x", 0);
    noFolder.outputFile = folder.filePath(u"no/such/folder/out.txt"_s);
    EXPECT_EQ(printer.PrintToFile(noFolder), PrinterJobStatus::OutputOpenFailed);

    {
        PrinterThreadJob full = fileJob(QByteArray(200000, 'x'), 0);
        full.outputFile = folder.filePath(u"full.txt"_s);
        const testsupport::ScopedFileSizeLimit noRoom(1000);
        EXPECT_EQ(printer.PrintToFile(full), PrinterJobStatus::OutputWriteFailed);
        EXPECT_EQ(full.error, EFBIG);
    }
}

TEST_F(TextJobFileTest, StatusesInOrderThroughProcessJob)
{
    PrinterThreadJob job = fileJob("p1\fp2\fp3", 0);
    EXPECT_EQ(printer.ProcessJob(job), PrinterJobStatus::Printed);
    EXPECT_EQ(window.seen, (std::vector<std::pair<int, int>>{
                               {PrinterJobStatus::Printing, 0},
                               {PrinterJobStatus::PrintingPage, 1},
                               {PrinterJobStatus::PrintingPage, 2},
                               {PrinterJobStatus::PrintingPage, 3},
                               {PrinterJobStatus::Printed, 0}}));
    EXPECT_EQ(output(), QByteArray("p1\r\np2\r\np3\r\n"));
}

TEST_F(TextJobFileTest, CancelOnAPageStopsBeforeTheNext)
{
    PrinterThreadJob job = fileJob("p1\fp2\fp3\fp4", Flag::DeleteInputFiles);
    const QString inputPath = job.inputFiles.first();
    window.onStatus = [](PrinterThreadJob& record, int status) {
        if (status == PrinterJobStatus::PrintingPage && record.page == 2)
            record.status = PrinterJobStatus::Aborted;
    };
    EXPECT_EQ(printer.ProcessJob(job), PrinterJobStatus::Aborted);
    EXPECT_EQ(job.status, PrinterJobStatus::Aborted);
    EXPECT_EQ(window.pagesSeen(), (std::vector<int>{1, 2}));
    EXPECT_EQ(window.seen.back().first, PrinterJobStatus::Aborted);
    EXPECT_EQ(output(), QByteArray("p1\r\np2\r\n"));
    // A job that did not print keeps its input.
    EXPECT_TRUE(QFile::exists(inputPath));
}

TEST_F(TextJobFileTest, HeaderNeedsRoomForALineOfData)
{
    // Two lines per page would leave no room beside the header: the page gets one data line.
    PrinterThreadJob job = fileJob("a\nb\n", Flag::PageHeader | Flag::LineFeedReturns);
    job.linesPerPage = 1;
    job.columns = 40;
    ASSERT_EQ(printer.PrintToFile(job), PrinterJobStatus::Printed);
    EXPECT_EQ(printer.linesPerPage(), 3);
    EXPECT_EQ(window.pagesSeen(), (std::vector<int>{1, 2}));
}

} // namespace
