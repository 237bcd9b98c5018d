// The selection of real 3270, 5250 and VT screens copied to the clipboard: the text, the Rich Text
// Format bytes and the picture of the selected cells; the screen and print files a session writes
// and its screen printed to a PDF file with the header and footer lines.
#include "common/printing/PrinterJobFlags.h"
#include "platform/MessageBox.h"
#include "termora/engine/ports/ScreenTextArea.h"
#include "termora/model/SessionProfileOptions.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "testsupport/SessionTestSupport.h"
#include "termora/engine/printscreen/ScreenFileWriter.h"
#include "termora/engine/printscreen/ScreenPrinter.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sessiontest;

namespace {

// Spaces only group the bytes for reading. Records are written as hex text because they hold 00
// bytes, which would end a plain C string.
QByteArray ClipHex(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// One screen and what its selection must give. The rectangle counts cells, not pixels, and rtfBody
// is only what follows the fixed-length RTF header.
struct CopyCase
{
    const char* name;
    TerminalFamily family;
    QRect cells;
    QString text;
    QByteArray rtfBody;
};

// The bed is a member while each test holds its session in a local variable, so the session is
// gone before the bed it was made from.
class SessionClipboard : public ::testing::TestWithParam<CopyCase>
{
protected:
    // Builds a connected session of the family and fills its screen the way that family takes
    // data: the 3278 record goes straight to the HostData slot, while the 5250 and VT bytes pass
    // through Receive. The family and code page are set on the bed before the session is made and
    // its settings applied.
    std::unique_ptr<TestSession> MakeScreen(TerminalFamily family)
    {
        bed.SetFamily(family, 24, 80);
        if (IsCharacterFamily(family))
            bed.profile->ANSICodePage = 65001;
        auto session = bed.MakeSession();
        session->ApplySettings();
        session->PretendConnected();
        // The 3278 is installed by name because no Telnet negotiation is played for it; the other
        // families take whatever the settings made current.
        session->InstallPersonality(family == kFamily3278 ? family : session->CurrentFamily());
        if (family == kFamily3278) {
            // Erase/Write: a protected field "HELLO" at 0, an input field "A{B}\" at row 1.
            const QByteArray record = ClipHex("f5c3 114040 1d60 c8c5d3d3d6 11c150 1d40 c1c0c2d0e0");
            session->Personality().HostData(
            *session, int(record.size()), reinterpret_cast<const std::uint8_t*>(record.constData()));
        } else if (family == kFamily5250) {
            // WILL and DO for BINARY and END-OF-RECORD: record mode has to be agreed before the
            // 5250 record below can arrive as one.
            session->Receive(ClipHex("fffb00fffd00fffb19fffd19"));
            // Clear Unit; WTD; "HELLO" at row 1, column 1.
            session->Receive(ClipHex("00 18 12a0 0000 04 00 00 03 04 40 04 11 00 08 11 01 01 "
                                 "c8 c5 d3 d3 d6 ff ef"));
        } else {
            // In UTF-8 the three bytes E2 82 AC are one euro sign, hence code page 65001 above.
            // The literal is split after \xAC because the following 5 would otherwise be read as
            // part of the hex escape.
            session->Receive(QByteArray("Price \xE2\x82\xAC" "5 {x}\r\n\\path"));
        }
        return session;
    }

    SessionBed bed;
};

// Copies the same cells twice, first as text with RTF and then as a picture. The expected text
// keeps spaces inside the selection, as at the end of the first 3270 row, while those after the
// last row's text are trimmed.
TEST_P(SessionClipboard, CopiesTextRtfAndPictureOfTheSelection)
{
    const CopyCase& c = GetParam();
    auto session = MakeScreen(c.family);
    // The clipboard belongs to the whole process, so what an earlier case copied must not be left
    // to satisfy this one.
    QGuiApplication::clipboard()->clear();
    session->Profile().EditOptions = editopt::PasteBlock | editopt::CopyTrimTrailingSpaces;
    session->Selection().SelectCells(c.cells);
    ASSERT_TRUE(session->Selection().Copy(false, true));
    EXPECT_FALSE(session->Selection().Shown());
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->text(), c.text);
    const QByteArray rtf = data->data(QStringLiteral("text/rtf"));
    EXPECT_EQ(rtf.left(6), QByteArray("{\\rtf1"));
    // The header ahead of the text takes 121 bytes in all three cases. A change to the font or
    // colour tables that alters its length moves this offset even when the body is still right.
    EXPECT_EQ(rtf.mid(121), c.rtfBody);

    // Copy took the selection away, as checked above, so the cells are selected again for the
    // picture.
    session->Selection().SelectCells(c.cells);
    ASSERT_TRUE(session->Selection().CopyAsImage());
    const QImage image = QGuiApplication::clipboard()->image();
    EXPECT_EQ(image.size(), QSize(c.cells.width() * session->Presentation().CellWidth(),
                                  c.cells.height() * session->Presentation().CellHeight()));
    // The text is drawn: the picture is not one colour.
    const QImage plain = image.convertToFormat(QImage::Format_RGB32);
    // Looks for one pixel that differs from the top left one and stops at the first; a blank
    // picture runs through to the end and leaves the flag false.
    bool twoColours = false;
    for (int y = 0; y < plain.height() && !twoColours; ++y) {
        for (int x = 0; x < plain.width() && !twoColours; ++x)
            twoColours = plain.pixel(x, y) != plain.pixel(0, 0);
    }
    EXPECT_TRUE(twoColours);
}

// The braces and backslashes on the screens are there because RTF has to escape them, and the euro
// sign because it goes out as its decimal code, 8364, with ? as the fallback character. The case
// names become part of the test names, so they must be unique and use only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Families, SessionClipboard,
    ::testing::Values(
        CopyCase {"ibm3270", kFamily3278, QRect(0, 0, 8, 2), QStringLiteral(" HELLO  \r\n A{B}\\"),
                  QByteArray(" HELLO  \r\n\\par  A\\{B\\}\\\\\\par }\r\n")},
        CopyCase {"ibm5250", kFamily5250, QRect(0, 0, 6, 1), QStringLiteral("HELLO"),
                  QByteArray("HELLO\\par }\r\n")},
        CopyCase {"vt", kFamilyVt220, QRect(0, 0, 12, 2),
                  QStringLiteral("Price \u20AC5 {x}\r\n\\path"),
                  QByteArray("Price \\u8364?5 \\{x\\}\r\n\\par \\\\path\\par }\r\n")}),
    [](const ::testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

// A UTF-8 VT session named HOST1 whose first row reads "Hello été". Members are destroyed in
// reverse order: the session closes first, while the bed and the folder with its files still
// exist.
class SessionScreenFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bed.SetFamily(kFamilyVt220, 24, 80);
        bed.profile->ANSICodePage = 65001;
        bed.profile->SetName(*bed.store, QStringLiteral("HOST1"));
        session = bed.MakeSession();
        session->ApplySettings();
        session->PretendConnected();
        session->InstallPersonality(kFamilyVt220);
        session->Receive(QByteArray("Hello \xC3\xA9t\xC3\xA9"));
    }

    // A file that cannot be opened reads as empty, so a caller that compares two files must also
    // check that one of them has content.
    static QByteArray ReadAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir folder;
    SessionBed bed;
    std::unique_ptr<TestSession> session;
};

TEST_F(SessionScreenFiles, PrintFileGetsHeaderScreenAndFooterInItsEncoding)
{
    CTermoraSessionProfile& p = session->Profile();
    p.PrintScreenHeader = QStringLiteral("Session $SESSION");
    p.PrintScreenFooter = QStringLiteral("End");
    // With this option each save gets a file of its own: $SESSION becomes HOST1 and a counter goes
    // in before the extension, giving HOST1.000.txt and then HOST1.001.txt.
    p.PrintOptions |= printopt::NewFilePerJob;
    session->ScreenFiles().SetPrintFile(folder.filePath(QStringLiteral("$SESSION.txt")));
    ASSERT_TRUE(session->ScreenFiles().SaveScreenToFile(ScreenFileWriter::PrintScreenFile, false));
    ASSERT_TRUE(session->ScreenFiles().SaveScreenToFile(ScreenFileWriter::PrintScreenFile, false));
    const QByteArray first = ReadAll(folder.filePath(QStringLiteral("HOST1.000.txt")));
    EXPECT_EQ(first, ReadAll(folder.filePath(QStringLiteral("HOST1.001.txt"))));
    // The printer file of a UTF-8 session is UTF-16 with its mark.
    ASSERT_TRUE(first.startsWith("\xFF\xFE"));
    // Skips the two bytes of the mark and counts in 16-bit units, hence the halved length.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(first.constData() + 2),
                                            (first.size() - 2) / 2);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // 29 pieces: the header and an empty line, the 24 rows at 2 to 25, then three more with the
    // footer as the middle one, at 27. Splitting at a closing line break yields one last piece
    // after it.
    ASSERT_EQ(lines.size(), 2 + 24 + 3);
    EXPECT_EQ(lines[0], QStringLiteral("Session HOST1").leftJustified(80));
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[2], QStringLiteral("Hello \u00E9t\u00E9").leftJustified(80));
    EXPECT_EQ(lines[27], QStringLiteral("End").leftJustified(80));
}

TEST_F(SessionScreenFiles, LogFileSavesEachScreenInUtf8AndAFailureIsTold)
{
    const QString path = folder.filePath(QStringLiteral("screen.log"));
    session->ScreenFiles().SetLogFile(path, false);
    ASSERT_TRUE(session->ScreenFiles().SaveScreenToFile(ScreenFileWriter::LogScreenFile, false));
    ASSERT_TRUE(session->ScreenFiles().SaveScreenToFile(ScreenFileWriter::LogScreenFile, false));
    // The text is 9 characters but 11 bytes, since each é takes two in UTF-8. The padding counts
    // characters, so 71 spaces follow.
    const QByteArray row = QByteArray("Hello \xC3\xA9t\xC3\xA9") + QByteArray(80 - 9, ' ') + "\r\n";
    QByteArray screen = row;
    for (int r = 1; r < 24; ++r)
        screen += QByteArray(80, ' ') + "\r\n";
    // The second save appends, and the byte order mark stands only once, at the start of the file.
    EXPECT_EQ(ReadAll(path), QByteArray("\xEF\xBB\xBF") + screen + screen);

    testsupport::ScriptedMessageBoxes boxes {platform::IDOK};
    // The folder "missing" is never created, so opening the file fails. The scripted boxes answer
    // the error message, which would otherwise wait for a user.
    session->ScreenFiles().SetLogFile(folder.filePath(QStringLiteral("missing/screen.log")), false);
    EXPECT_FALSE(session->ScreenFiles().SaveScreenToFile(ScreenFileWriter::LogScreenFile, false));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.requests()[0].text.contains(QStringLiteral("file open failure")));
}

TEST_F(SessionScreenFiles, ClipboardFileTurnsUnicodeWhenTheTextNeedsIt)
{
    const QString path = folder.filePath(QStringLiteral("clip.txt"));
    session->ScreenFiles().SetClipboardFile(path, false);
    QGuiApplication::clipboard()->setText(QStringLiteral("plain"));
    ASSERT_TRUE(session->ScreenFiles().SaveScreenToFile(ScreenFileWriter::ClipboardScreenFile, false));
    EXPECT_EQ(ReadAll(path), QByteArray("plain"));
    QGuiApplication::clipboard()->setText(QStringLiteral("\u20AC"));
    ASSERT_TRUE(session->ScreenFiles().SaveScreenToFile(ScreenFileWriter::ClipboardScreenFile, false));
    // The euro sign does not fit the file as first written, so the earlier text is now UTF-16 too:
    // 2 bytes of mark, 10 for "plain", 4 for the line break and 2 for the sign make 18. The length
    // is given because the literal holds zero bytes. The line break comes with the second text;
    // after the first save the file ended at "plain".
    EXPECT_EQ(ReadAll(path), QByteArray("\xFF\xFEp\0l\0a\0i\0n\0\r\0\n\0\xAC\x20", 18));
}

TEST_F(SessionScreenFiles, SpooledScreensGoAsOneJobAndRawScreensAsTheirOwn)
{
    CTermoraSessionProfile& p = session->Profile();
    // The third screen reaches this count and sends the job, so the first two calls must leave the
    // frame without one.
    p.PrintScreensToSpool = 3;
    p.PrintOptions |= printopt::SpoolPrintScreens;
    // Counts the screens in a job's first input file by their greeting, which stands once on each.
    // The first two bytes are skipped as the byte order mark.
    const auto screensIn = [](const PrinterThreadJob& job) {
        const QByteArray bytes = ReadAll(job.inputFiles.value(0));
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                                  (bytes.size() - 2) / 2)
            .count(QStringLiteral("Hello \u00E9t\u00E9"));
    };
    ASSERT_TRUE(session->PrintScreens().SpoolPrintScreen());
    ASSERT_TRUE(session->PrintScreens().SpoolPrintScreen());
    EXPECT_TRUE(bed.frame.printJobs.empty());
    EXPECT_EQ(session->PrintScreens().SpooledScreens(), 2);
    ASSERT_TRUE(session->PrintScreens().SpoolPrintScreen());
    ASSERT_EQ(bed.frame.printJobs.size(), 1u);
    EXPECT_EQ(session->PrintScreens().SpooledScreens(), 0);
    const PrinterThreadJob& spooled = *bed.frame.printJobs[0];
    EXPECT_EQ(screensIn(spooled), 3);
    EXPECT_EQ(spooled.flags, PrinterJobFlags::Utf16Input | PrinterJobFlags::DeleteInputFiles);
    EXPECT_EQ(spooled.title, QStringLiteral("HOST1"));

    // Close PrintScreen File prints fewer.
    ASSERT_TRUE(session->PrintScreens().SpoolPrintScreen());
    ASSERT_TRUE(session->PrintScreens().FlushPrintScreens());
    ASSERT_EQ(bed.frame.printJobs.size(), 2u);
    EXPECT_EQ(screensIn(*bed.frame.printJobs[1]), 1);
    // The flush above emptied the spool, and a flush with nothing to print reports false.
    EXPECT_FALSE(session->PrintScreens().FlushPrintScreens());

    // Raw printing: one screen in a file of its own, sent as it is; no print-file target is left.
    ASSERT_TRUE(session->PrintScreens().PrintScreenRaw());
    ASSERT_EQ(bed.frame.printJobs.size(), 3u);
    EXPECT_EQ(bed.frame.printJobs[2]->flags, PrinterJobFlags::Raw | PrinterJobFlags::DeleteInputFiles);
    EXPECT_EQ(screensIn(*bed.frame.printJobs[2]), 1);
    EXPECT_TRUE(session->ScreenFiles().PrintFile().isEmpty());
    // The frame only records the jobs here, so their files are still on disk although the flags
    // ask for deletion, and the test removes them itself.
    for (const auto& job : bed.frame.printJobs)
        QFile::remove(job->inputFiles.value(0));
}

// A session closed with screens in its spool file prints them as one job, or removes the file
// when no printer takes it: nothing stays in the temporary folder.
TEST_F(SessionScreenFiles, ClosingTheSessionPrintsOrRemovesItsSpooledScreens)
{
    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted ? "printed" : "removed");
        QTemporaryDir temporary;
        const QByteArray previous = qgetenv("TMPDIR");
        // Points the temporary folder at a fresh one, so that the files listed there are this
        // session's spool and nothing else.
        qputenv("TMPDIR", temporary.path().toLocal8Bit());
        auto spooling = bed.MakeSession();
        spooling->ApplySettings();
        spooling->PretendConnected();
        spooling->InstallPersonality(kFamilyVt220);
        spooling->Receive(QByteArray("Spooled"));
        CTermoraSessionProfile& p = spooling->Profile();
        // Five is more than the two screens spooled below, so no job goes out before the session
        // closes.
        p.PrintScreensToSpool = 5;
        p.PrintOptions |= printopt::SpoolPrintScreens;
        ASSERT_TRUE(spooling->PrintScreens().SpoolPrintScreen());
        ASSERT_TRUE(spooling->PrintScreens().SpoolPrintScreen());
        const QStringList spooled = QDir(temporary.path()).entryList(QDir::Files);
        ASSERT_EQ(spooled.size(), 1);
        // The first pass leaves its job in the shared frame; without this the second pass would
        // find it and take it for a new one.
        bed.frame.printJobs.clear();
        bed.frame.acceptsPrintJobs = accepted;
        // Destroying the session is the close under test. The name of the spool file was noted
        // before, as the job must hand over that same file.
        spooling.reset();
        qputenv("TMPDIR", previous);
        if (accepted) {
            ASSERT_EQ(bed.frame.printJobs.size(), 1u);
            const PrinterThreadJob& job = *bed.frame.printJobs[0];
            EXPECT_EQ(job.inputFiles, QStringList {QDir(temporary.path()).filePath(spooled[0])});
            EXPECT_TRUE(job.flags & PrinterJobFlags::DeleteInputFiles);
            const QByteArray bytes = ReadAll(job.inputFiles[0]);
            ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
            const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                                                    (bytes.size() - 2) / 2);
            EXPECT_EQ(text.count(QStringLiteral("Spooled")), 2);
            QFile::remove(job.inputFiles[0]);
        } else {
            EXPECT_TRUE(bed.frame.printJobs.empty());
            EXPECT_TRUE(QDir(temporary.path()).entryList(QDir::Files).isEmpty());
        }
    }
    // The fixture's own session is still open and closes after this body, so the frame gets its
    // usual answer back.
    bed.frame.acceptsPrintJobs = true;
}

TEST_F(SessionScreenFiles, PrintsTheScreenToAPdfWithHeaderAndFooter)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext (poppler-utils) is missing";
    CTermoraSessionProfile& p = session->Profile();
    p.PrintScreenHeader = QStringLiteral("Session $SESSION");
    p.PrintScreenFooter = QStringLiteral("Printed by $USERNAME");
    session->Presentation().CreateFonts(0, 0);
    const QString pdf = folder.filePath(QStringLiteral("screen.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // The PDF is read while the printer is still in scope, so the call must have ended the print
    // job by the time it returns.
    ASSERT_TRUE(session->PrintScreens().PrintScreenOn(printer));
    QProcess convert;
    convert.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(convert.waitForFinished(30000));
    const QString text = QString::fromUtf8(convert.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Session HOST1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Hello \u00E9t\u00E9"))) << text.toStdString();
    // Only the first letter of USER is compared, and if USER is unset just the label is. The check
    // for a left-over $ below is what shows that the variables were replaced.
    EXPECT_TRUE(text.contains(QStringLiteral("Printed by ") + qEnvironmentVariable("USER").left(1)))
        << text.toStdString();
    EXPECT_FALSE(text.contains(u'$'));
}

// The page's layout settings as a table: the printed header's first word where the margins,
// centring and orientation put it (pdftotext's word boxes, in points).
struct PageLayoutCase
{
    const char* name;
    // Left, then top; the other two are zero in every case. The unit is a thousandth of an inch,
    // or a hundredth of a millimetre with MetricMargins: 1000 and 2540 both come to one inch, 72
    // points.
    std::array<std::int32_t, 4> margins;
    std::uint32_t options;
    QSizeF page;
    // The header word's left and top edges within these bounds.
    double minX, maxX, minY, maxY;
};

// Reuses the screen file fixture with its SetUp. That fixture is a plain Test, so the parameter
// comes in through WithParamInterface instead of TestWithParam.
class SessionPrintedPage : public SessionScreenFiles, public ::testing::WithParamInterface<PageLayoutCase>
{
};

TEST_P(SessionPrintedPage, HeaderLiesWhereTheLayoutPutsIt)
{
    const PageLayoutCase& c = GetParam();
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext (poppler-utils) is missing";
    CTermoraSessionProfile& p = session->Profile();
    p.PrintScreenHeader = QStringLiteral("Session $SESSION");
    p.PrintScreenFooter = QStringLiteral("Printed here");
    std::copy(c.margins.begin(), c.margins.end(), std::begin(p.PageMargins));
    // Assigned, not added with |=, so that a case runs with exactly its own options.
    p.PrintOptions = c.options;
    session->Presentation().CreateFonts(0, 0);
    const QString pdf = folder.filePath(QStringLiteral("layout.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // Fixes the paper so that the expected sizes do not depend on the machine's default. The
    // orientation is left to the Landscape option, which must swap width and height.
    printer.setPageSize(QPageSize(QPageSize::A4));
    ASSERT_TRUE(session->PrintScreens().PrintScreenOn(printer));
    QProcess convert;
    convert.start(pdftotext, {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(convert.waitForFinished(30000));
    const QString boxes = QString::fromUtf8(convert.readAllStandardOutput());
    const QRegularExpressionMatch page = QRegularExpression(
        QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\"")).match(boxes);
    ASSERT_TRUE(page.hasMatch()) << boxes.toStdString();
    EXPECT_NEAR(page.captured(1).toDouble(), c.page.width(), 1.0);
    EXPECT_NEAR(page.captured(2).toDouble(), c.page.height(), 1.0);
    // Takes the first word that is exactly "Session" and skips its right and bottom edges. A minus
    // sign is allowed because without margins the box may start slightly off the page, which the
    // lower bounds of -1 accept.
    const QRegularExpressionMatch header = QRegularExpression(
        QStringLiteral("xMin=\"(-?[0-9.]+)\" yMin=\"(-?[0-9.]+)\"[^>]*>Session<")).match(boxes);
    ASSERT_TRUE(header.hasMatch()) << boxes.toStdString();
    const double x = header.captured(1).toDouble();
    const double y = header.captured(2).toDouble();
    EXPECT_GE(x, c.minX);
    EXPECT_LE(x, c.maxX);
    EXPECT_GE(y, c.minY);
    EXPECT_LE(y, c.maxY);
    EXPECT_TRUE(boxes.contains(QStringLiteral(">Printed<")));
    EXPECT_TRUE(boxes.contains(QStringLiteral(">Hello<")));
}

// In the centred case a top margin of 1000 alone would put the header near 72 points, so the lower
// bound of 150 is met only if the lines are moved down the page.
INSTANTIATE_TEST_SUITE_P(
    Layouts, SessionPrintedPage,
    ::testing::Values(
        PageLayoutCase {"NoMargins", {0, 0, 0, 0}, 0, {595.3, 841.9}, -1, 4, -1, 6},
        // An inch left and half an inch at the top: 72 and 36 points.
        PageLayoutCase {"InchMargins", {1000, 500, 0, 0}, 0, {595.3, 841.9}, 71, 75, 35, 42},
        PageLayoutCase {"MetricMargins", {2540, 1270, 0, 0}, printopt::MetricMargins, {595.3, 841.9}, 71, 75, 35, 42},
        PageLayoutCase {"Landscape", {0, 0, 0, 0}, printopt::Landscape, {841.9, 595.3}, -1, 4, -1, 6},
        // The face's own width leaves room at both sides; the 29 lines sit in the page's middle.
        PageLayoutCase {"Centred", {1000, 1000, 0, 0}, printopt::CentreOnPage | printopt::NoFontWidthScaling,
                        {595.3, 841.9}, 30, 120, 150, 400}),
    [](const ::testing::TestParamInfo<PageLayoutCase>& info) { return std::string(info.param.name); });

} // namespace
