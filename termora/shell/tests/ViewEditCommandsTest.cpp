// The view's edit and session commands on a shown 3270 session: the paste modes and options as
// menu states and as they reach the family's paste, Paste Continue, Select All, Copy and Deselect
// through the commands, the clipboard and screen files through the save dialogs, and the items a
// missing session greys.
#include "termora/shell/CTermoraView.h"

#include "termora/shell/ScreenFontCommands.h"
#include "termora/shell/TermoraStrings.h"
#include "termora/shell/tests/PreviewPrintedToPdf.h"

#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "termora/engine/screen/ScreenFonts.h"
#include "termora/model/SessionProfileOptions.h"
#include "testsupport/ListedFontFaces.h"
#include "testsupport/PdfWords.h"
#include "testsupport/PlantedNames.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "testsupport/TestFiles.h"
#include "testsupport/SessionTestSupport.h"
#include "termora/engine/printscreen/ScreenFileWriter.h"
#include "termora/engine/printscreen/ScreenPrinter.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGuiApplication>
#include <QComboBox>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

using testsupport::PlantedNames;

class EditCommandView : public CTermoraView
{
public:
    EditCommandView() : CTermoraView(nullptr, QStringLiteral("Termora")) {}
    CTermoraSession* GetActiveSession() const override { return session; }
    void PlayAlert(unsigned kind) override { alerts.push_back(kind); }
    QString AskSaveFileName(const QString&, const QString& proposed, const QString&) override
    {
        proposals.append(proposed);
        return chosen;
    }

    CTermoraSession* session = nullptr;
    std::vector<unsigned> alerts;
    QStringList proposals;
    QString chosen;
};

class ViewEditCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallTermoraStringTables();
        bed.SetFamily(kFamily3278, 24, 80);
        bed.profile->KeyboardOptions = 0;
        session = bed.MakeSession();
        session->ApplySettings();
        session->InstallPersonality(kFamily3278);
        // Erase/Write, keyboard restored: an unformatted screen takes input everywhere.
        const QByteArray record = QByteArray::fromHex("f5c2");
        session->Personality().HostData(
            *session, int(record.size()), reinterpret_cast<const std::uint8_t*>(record.constData()));
        view.session = session.get();
    }
    void TearDown() override { view.session = nullptr; }

    bool Run(std::uint32_t id) { return view.onCommand(id, platform::kCommandNotify, nullptr); }
    CTermoraView::CommandState State(std::uint32_t id) const
    {
        return view.ViewCommandState(id).value_or(CTermoraView::CommandState {});
    }
    QString Row(int row) const
    {
        return session->CellsText(QRect(0, row, 80, 1), false, 0);
    }

    sessiontest::SessionBed bed;
    std::unique_ptr<sessiontest::TestSession> session;
    EditCommandView view;
};

TEST_F(ViewEditCommands, PasteModesAreRadioItemsOfTheProfile)
{
    ASSERT_TRUE(Run(32874)); // Stream Mode
    EXPECT_EQ(session->Profile().EditOptions & editopt::PasteModeMask, editopt::PasteStream);
    EXPECT_TRUE(State(32874).checked);
    EXPECT_FALSE(State(32872).checked);
    ASSERT_TRUE(Run(32872)); // Block Mode
    EXPECT_EQ(session->Profile().EditOptions & editopt::PasteModeMask, editopt::PasteBlock);
    // "Prefix Copy Append with Newline" is checked while its bit is clear.
    EXPECT_TRUE(State(33425).checked);
    ASSERT_TRUE(Run(33425));
    EXPECT_TRUE(session->Profile().EditOptions & editopt::CopyAppendNoNewline);
    EXPECT_FALSE(State(33425).checked);
    // A VT session shows the record families' items disabled.
    session->InstallPersonality(kFamilyVt220);
    EXPECT_FALSE(State(32872).enabled);
    EXPECT_TRUE(State(33426).enabled);
}

TEST_F(ViewEditCommands, PasteFollowsTheModeAndUpperCasesOnlyTheFirstPart)
{
    session->Presentation().SetCursorAddress(5, 0);
    QGuiApplication::clipboard()->setText(QStringLiteral("ab\r\ncd"));
    ASSERT_TRUE(State(57637).enabled);
    ASSERT_TRUE(Run(57637));
    EXPECT_TRUE(Row(0).startsWith(QStringLiteral("     ab")));
    EXPECT_TRUE(Row(1).startsWith(QStringLiteral("     cd"))) << Row(1).toStdString();
    // Everything was pasted: Paste Continue is disabled and only sounds the alert.
    EXPECT_FALSE(State(33328).enabled);
    ASSERT_TRUE(Run(33328));
    EXPECT_EQ(view.alerts.size(), 1u);

    // Stream mode: a line end is a Tab, which on an unformatted screen finds no field, and the
    // paste stops there (the cursor back where it began); Paste Continue sends the rest, not
    // upper-cased.
    ASSERT_TRUE(Run(32874));
    session->Profile().KeyboardOptions = kbdopt::UpperCaseInput;
    session->Presentation().SetCursorAddress(160, 0);
    ASSERT_TRUE(Run(57637));
    EXPECT_TRUE(Row(2).startsWith(QStringLiteral("AB  "))) << Row(2).toStdString();
    EXPECT_EQ(Row(3).trimmed(), QString());
    ASSERT_TRUE(State(33328).enabled);
    ASSERT_TRUE(Run(33328));
    EXPECT_TRUE(Row(2).startsWith(QStringLiteral("cd  "))) << Row(2).toStdString();
    EXPECT_EQ(view.alerts.size(), 1u);
}

// The clipboard's answer is kept between toolbar updates: each change of the clipboard is seen.
TEST_F(ViewEditCommands, PasteAndSaveClipboardFollowEveryChangeOfTheClipboard)
{
    QClipboard& board = *QGuiApplication::clipboard();
    board.setText(QStringLiteral("one"));
    EXPECT_TRUE(State(57637).enabled);
    EXPECT_TRUE(State(33383).enabled);
    board.clear();
    EXPECT_FALSE(State(57637).enabled);
    EXPECT_FALSE(State(33383).enabled);
    board.setText(QStringLiteral("two"));
    EXPECT_TRUE(State(57637).enabled);
    board.setText(QString());
    EXPECT_FALSE(State(57637).enabled);
}

TEST_F(ViewEditCommands, SelectAllCopyAndDeselectThroughTheCommands)
{
    EXPECT_FALSE(State(57632).enabled);
    ASSERT_TRUE(Run(57642));
    EXPECT_EQ(session->Selection().Cells(), QRect(0, 0, 80, 24));
    EXPECT_TRUE(State(57632).enabled);
    session->Profile().EditOptions |= editopt::CopyTrimTrailingSpaces;
    ASSERT_TRUE(Run(57634));
    EXPECT_FALSE(session->Selection().Shown());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
    ASSERT_TRUE(Run(57642));
    ASSERT_TRUE(Run(57632));
    EXPECT_FALSE(session->Selection().Shown());
    ASSERT_TRUE(Run(33485)); // Clear Clipboard
    EXPECT_FALSE(State(33383).enabled);
}

TEST_F(ViewEditCommands, SaveClipboardAsRefusesAReadOnlyFileAndAsksBeforeAppending)
{
    QTemporaryDir folder;
    QGuiApplication::clipboard()->setText(QStringLiteral("copied"));
    // A folder cannot be written to (as root a read-only file can).
    const QString locked = folder.filePath(QStringLiteral("locked.txt"));
    ASSERT_TRUE(QDir().mkdir(locked));
    view.chosen = locked;
    {
        testsupport::ScriptedMessageBoxes boxes {platform::IDOK};
        ASSERT_TRUE(Run(33384));
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].text, QStringLiteral("Can't write to file %1.").arg(locked));
    }
    EXPECT_TRUE(session->ScreenFiles().ClipboardFile().isEmpty());
    EXPECT_TRUE(view.proposals.value(0).endsWith(QStringLiteral("Test Host Clipboard data.txt")));

    // An existing file: Yes appends, and Save Clipboard then writes without asking.
    const QString target = folder.filePath(QStringLiteral("clip.txt"));
    QFile existing(target);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly) && existing.write("old") == 3);
    existing.close();
    view.chosen = target;
    {
        testsupport::ScriptedMessageBoxes boxes {platform::IDYES};
        ASSERT_TRUE(Run(33384));
        EXPECT_EQ(boxes.requests().size(), 1u);
        ASSERT_TRUE(Run(33383));
        EXPECT_EQ(boxes.requests().size(), 1u);
    }
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("old\r\ncopied\r\ncopied"));
}

TEST_F(ViewEditCommands, SaveAsChoosesTheLogFileAndSaveWritesTheScreenAgain)
{
    QTemporaryDir folder;
    view.chosen = folder.filePath(QStringLiteral("screen.log"));
    ASSERT_TRUE(Run(57604));
    EXPECT_EQ(session->ScreenFiles().LogFile(), view.chosen);
    ASSERT_TRUE(Run(57603));
    QFile log(view.chosen);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.size(), 2 * 24 * 82);
    EXPECT_TRUE(State(33421).enabled);
    ASSERT_TRUE(Run(33421));
    EXPECT_TRUE(session->ScreenFiles().LoggingEnabled());
    ASSERT_TRUE(Run(33422));
    EXPECT_FALSE(session->ScreenFiles().LoggingEnabled());
}

TEST_F(ViewEditCommands, WithoutSessionTheItemsAreDisabled)
{
    view.session = nullptr;
    for (std::uint32_t id : {57634u, 57637u, 57642u, 32874u, 33425u, 57603u, 57608u, 33421u, 57609u, 32786u, 32856u, 32857u})
        EXPECT_FALSE(State(id).enabled) << id;
    EXPECT_TRUE(State(33485).enabled);
    EXPECT_FALSE(view.ViewCommandState(33395)); // a settings page: the frame greys it
}

// Print Preview shows the screen as the one page print screen prints.
TEST_F(ViewEditCommands, PrintPreviewShowsTheScreenAsOnePage)
{
    session->Profile().PrintScreenHeader = QStringLiteral("Preview of $SESSION");
    int pages = -1;
    const platform::ModalDialogHandler previous = platform::setModalDialogHandler([&](QDialog& dialog) {
        if (auto* preview = dialog.findChild<QPrintPreviewWidget*>()) {
            preview->updatePreview();
            pages = preview->pageCount();
        }
        return int(QDialog::Rejected);
    });
    ASSERT_TRUE(State(57609).enabled);
    ASSERT_TRUE(Run(57609));
    platform::setModalDialogHandler(previous);
    EXPECT_EQ(pages, 1);
}

// Print Preview's Print to a PDF file prints the page as Print Screen does: the screen's text starts
// at the profile's margins, not at the paper's edge, however often the preview painted it first.
TEST_F(ViewEditCommands, PrintPreviewToPdfKeepsThePageMargins)
{
    ASSERT_TRUE(QFile::exists(testsupport::kPdfToText)) << "pdftotext (package poppler-utils) is missing";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // "MARGIN" at the screen's first cell (Write, the keyboard restored, EBCDIC letters).
    const QByteArray record = QByteArray::fromHex("f1c2d4c1d9c7c9d5");
    session->Personality().HostData(
        *session, int(record.size()), reinterpret_cast<const std::uint8_t*>(record.constData()));
    ASSERT_TRUE(Row(0).startsWith(QStringLiteral("MARGIN")));

    struct MarginCase
    {
        std::uint32_t options;
        std::array<std::int32_t, 4> margins; // left, top, right, bottom
        double left, top;                    // in points
    };
    const MarginCase cases[] = {
        {0, {1000, 1500, 1000, 1000}, 72, 108},
        {printopt::MetricMargins, {3000, 2000, 1000, 1000}, 3 / 2.54 * 72, 2 / 2.54 * 72},
    };
    for (const MarginCase& c : cases) {
        SCOPED_TRACE(c.options);
        session->Profile().PrintOptions = c.options;
        std::copy(c.margins.begin(), c.margins.end(), std::begin(session->Profile().PageMargins));

        // Printed at once on a PDF printer.
        const QString direct = folder.filePath(QStringLiteral("direct.pdf"));
        {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(direct);
            ASSERT_TRUE(session->PrintScreens().PrintScreenOn(printer));
        }
        // Through the preview: shown, then printed to a PDF file with the print dialog.
        const QString previewed = folder.filePath(QStringLiteral("previewed.pdf"));
        QFile::remove(previewed);
        view.chosen = previewed;
        const platform::ModalDialogHandler previous =
            platform::setModalDialogHandler([&](QDialog& dialog) {
                return frametest::PrintToFile(dialog, previewed);
            });
        ASSERT_TRUE(Run(57609));
        platform::setModalDialogHandler(previous);

        for (const QString& pdf : {direct, previewed}) {
            SCOPED_TRACE(pdf.toStdString());
            const std::vector<testsupport::PdfPage> pages = testsupport::pdfWords(pdf);
            ASSERT_EQ(pages.size(), 1u);
            const testsupport::PdfWord* word = pages[0].find(QStringLiteral("MARGIN"));
            ASSERT_NE(word, nullptr);
            // The glyphs' box starts at the cell's corner or a little inside it.
            EXPECT_GE(word->xMin, c.left - 0.5);
            EXPECT_LE(word->xMin, c.left + 3);
            EXPECT_GE(word->yMin, c.top - 0.5);
            EXPECT_LE(word->yMin, c.top + 6);
        }
    }
}

// PrintOptions 0x20: the Print command shows the print dialog before it prints, and Cancel prints
// nothing; Print Screen, and Print without the option, print at once without it. The dialog offers
// no print to file of its own (that would open the name itself): its "Print to File..." asks the
// program's chooser, and the page goes there.
TEST_F(ViewEditCommands, PrintAsksWithThePrintDialogOnlyWithTheOption)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString pdf = folder.filePath(QStringLiteral("screen.pdf"));
    view.chosen = pdf;
    // Printing at once on a machine without a printer says so.
    testsupport::ScriptedMessageBoxes boxes;
    int dialogs = 0;
    int answer = QDialog::Rejected;
    const platform::ModalDialogHandler previous = platform::setModalDialogHandler([&](QDialog& dialog) {
        auto* print = qobject_cast<QPrintDialog*>(&dialog);
        if (!print)
            return int(QDialog::Rejected);
        ++dialogs;
        print->show(); // it lists its printers as it shows
        auto* printers = print->findChild<QComboBox*>(QStringLiteral("printers"));
        EXPECT_NE(printers, nullptr);
        if (printers) {
            EXPECT_LT(printers->findText(QStringLiteral("Print to File (PDF)")), 0);
        }
        return answer == QDialog::Accepted ? frametest::PrintToFile(dialog, pdf) : answer;
    });
    struct PrintCase
    {
        std::uint32_t command;
        bool option;
        int answer;
        int dialogs;
        bool printed;
    };
    const PrintCase cases[] = {
        {57607, true, QDialog::Accepted, 1, true},
        {57607, true, QDialog::Rejected, 1, false},
        {57608, true, QDialog::Accepted, 0, false},
        {57607, false, QDialog::Accepted, 0, false},
    };
    for (const PrintCase& c : cases) {
        QFile::remove(pdf);
        dialogs = 0;
        answer = c.answer;
        session->Profile().PrintOptions = c.option ? printopt::AbortDialog : 0;
        ASSERT_TRUE(Run(c.command));
        EXPECT_EQ(dialogs, c.dialogs) << c.command << " " << c.option;
        // Only the dialog names the file here: printing at once goes to the session's printer.
        QFile printed(pdf);
        EXPECT_EQ(printed.open(QIODevice::ReadOnly) && printed.read(4) == "%PDF", c.printed)
            << c.command << " " << c.option;
    }
    // A file that is there is replaced only on Yes; No, or no file chosen, prints nothing.
    session->Profile().PrintOptions = printopt::AbortDialog;
    answer = QDialog::Accepted;
    ASSERT_TRUE(testfiles::writeBytes(pdf, "kept"));
    const std::size_t told = boxes.requests().size();
    boxes.push(platform::IDNO);
    ASSERT_TRUE(Run(57607));
    ASSERT_EQ(boxes.requests().size(), told + 1);
    EXPECT_EQ(boxes.requests()[told].text,
              QStringLiteral("File %1 already exists.\nDo you want to replace it?").arg(pdf));
    view.chosen.clear();
    ASSERT_TRUE(Run(57607));
    EXPECT_EQ(testfiles::readBytes(pdf), QByteArray("kept"));
    EXPECT_EQ(boxes.requests().size(), told + 1);
    platform::setModalDialogHandler(previous);
}

// As an ordinary user, a file another user planted where others may write, chosen as the print
// dialog's output file of Print (or of Print Preview's print): the printed page is not written
// there nor through it, the user's file keeps its bytes, nothing reaches the other user, and one
// box says why.
TEST_F(ViewEditCommands, AsAnOrdinaryUserPrintingToAnotherUsersNameIsRefusedAndSaidOnce)
{
    if (PlantedNames::RanAsNobody())
        return;
    PlantedNames planted;
    if (!planted.Planted())
        GTEST_SKIP() << PlantedNames::kOnlyRoot;
    testsupport::ScriptedMessageBoxes boxes;
    session->Profile().PrintOptions = printopt::AbortDialog;
    const platform::ModalDialogHandler previous = platform::setModalDialogHandler([&](QDialog& dialog) {
        return frametest::PrintToFile(dialog, view.chosen);
    });
    std::size_t told = 0;
    for (const auto& refused : PlantedNames::Refusals()) {
        for (const std::uint32_t command : {57607u, 57609u}) {
            SCOPED_TRACE(std::string(refused.what) + (command == 57607u ? ", Print" : ", Print Preview"));
            view.chosen = planted.Path(refused.path);
            ASSERT_TRUE(Run(command));
            // The name is there: replaced on Yes, then refused.
            ASSERT_EQ(boxes.requests().size(), told + 2);
            EXPECT_EQ(boxes.requests()[told].text,
                      QStringLiteral("File %1 already exists.\nDo you want to replace it?").arg(view.chosen));
            EXPECT_EQ(boxes.requests()[told + 1].text, view.chosen + QStringLiteral(" file open failure: ")
                                                           + planted.RefusalText(refused));
            told += 2;
        }
    }
    platform::setModalDialogHandler(previous);
    planted.ExpectUntouched();
}

struct FontStepCase
{
    bool scalable;
    QList<int> sizes;
    int points;
    ScreenFontCommands::Step step;
    std::optional<int> next;
};

TEST(ScreenFontSteps, NextSizeOfTheFace)
{
    using Step = ScreenFontCommands::Step;
    const FontStepCase cases[] = {
        {true, {}, 10, Step::Larger, 11},
        {true, {}, 7, Step::Smaller, 6},
        {true, {}, 6, Step::Smaller, std::nullopt},
        // A bitmap face steps through its own sizes, in any order they come.
        {false, {12, 8, 10}, 10, Step::Larger, 12},
        {false, {12, 8, 10}, 12, Step::Larger, std::nullopt},
        {false, {12, 8, 10}, 10, Step::Smaller, 8},
        {false, {12, 8, 10}, 8, Step::Smaller, std::nullopt},
        {false, {12, 8, 10}, 9, Step::Larger, 10},
        {false, {12, 8, 10}, 9, Step::Smaller, 8},
        {false, {}, 9, Step::Larger, std::nullopt},
    };
    for (const FontStepCase& c : cases)
        EXPECT_EQ(ScreenFontCommands::NextSize(c.scalable, c.sizes, c.points, c.step), c.next)
            << c.points << (c.step == Step::Larger ? " larger" : " smaller");
}

// Larger and Smaller Font change the session's font by a point (the window's font scaling held
// off meanwhile), keep it in the profile, and sound the alert below six points.
TEST_F(ViewEditCommands, LargerAndSmallerFontStepByAPointDownToSix)
{
    CTermoraSessionProfile& p = session->Profile();
    session->Presentation().CreateFonts(0, 0, view.viewport());
    ASSERT_TRUE(session->Presentation().Fonts().Scalable());
    p.FontOptions |= fontopt::ScaleToWindow;
    p.Modified = false;
    const int dpi = view.logicalDpiY();
    const int before = ScreenFontCommands::CurrentPoints(*session, dpi);
    const int cellHeight = session->Presentation().CellHeight();
    ASSERT_TRUE(State(32856).enabled);
    ASSERT_TRUE(Run(32856));
    EXPECT_EQ(p.ScreenFontHeight, before + 1);
    EXPECT_EQ(ScreenFontCommands::CurrentPoints(*session, dpi), before + 1);
    EXPECT_GT(session->Presentation().CellHeight(), cellHeight);
    EXPECT_EQ(p.ScreenFont.height,
              -session->Presentation().Fonts().Get(ScreenPainter::Font::Normal).pixelSize());
    EXPECT_TRUE(p.FontOptions & fontopt::ScaleToWindow);
    EXPECT_TRUE(p.Modified);
    EXPECT_TRUE(view.alerts.empty());
    for (int step = 0; step < 80 && view.alerts.empty(); ++step)
        ASSERT_TRUE(Run(32857));
    EXPECT_EQ(p.ScreenFontHeight, ScreenFontCommands::kSmallestPoints);
    EXPECT_EQ(ScreenFontCommands::CurrentPoints(*session, dpi), ScreenFontCommands::kSmallestPoints);
    EXPECT_EQ(view.alerts.size(), 1u);
}

// Screen Font takes the face and size chosen in the font dialog into the profile and the session.
TEST_F(ViewEditCommands, ScreenFontTakesTheChosenFont)
{
    const QString face = ScreenFonts::SystemFixedFace();
    const platform::ModalDialogHandler previous = platform::setModalDialogHandler([&](QDialog& dialog) {
        auto* fonts = dynamic_cast<QFontDialog*>(&dialog);
        if (!fonts)
            return int(QDialog::Rejected);
        EXPECT_TRUE(fonts->testOption(QFontDialog::MonospacedFonts));
        QFont chosen(face);
        chosen.setPointSize(17);
        fonts->setCurrentFont(chosen);
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(State(32786).enabled);
    ASSERT_TRUE(Run(32786));
    platform::setModalDialogHandler(previous);
    const CTermoraSessionProfile& p = session->Profile();
    EXPECT_EQ(p.ScreenFont.faceName, face);
    EXPECT_EQ(p.ScreenFontHeight, 17);
    EXPECT_EQ(ScreenFontCommands::CurrentPoints(*session, view.logicalDpiY()), 17);
    EXPECT_EQ((p.FontOptions & fontopt::ScaleToWindow) != 0, QFontDatabase::isScalable(face));
}

// Screen Font... offers fixed-pitch faces only: a proportional face would clip its letters in the
// cells. The machine has proportional faces, which the list leaves out.
TEST_F(ViewEditCommands, ScreenFontListsFixedPitchFacesOnly)
{
    const QString proportional = QStringLiteral("DejaVu Serif");
    ASSERT_TRUE(QFontDatabase::families().contains(proportional));
    ASSERT_FALSE(QFontDatabase::isFixedPitch(proportional));
    QStringList listed;
    const platform::ModalDialogHandler previous = platform::setModalDialogHandler([&](QDialog& dialog) {
        if (auto* fonts = dynamic_cast<QFontDialog*>(&dialog))
            listed = testsupport::ListedFontFaces(*fonts);
        return int(QDialog::Rejected);
    });
    ASSERT_TRUE(Run(32786));
    platform::setModalDialogHandler(previous);
    ASSERT_FALSE(listed.isEmpty());
    for (const QString& face : listed)
        EXPECT_TRUE(QFontDatabase::isFixedPitch(face)) << face.toStdString();
    EXPECT_FALSE(listed.contains(proportional));
}

} // namespace
