// The selection against a fake session: selecting by points, drags, keys and words, the copy and
// its options, cut and paste, the mouse buttons' assignments, and the hotspots.
#include "termora/engine/selection/SessionSelection.h"

#include "platform/MessageBox.h"
#include "termora/model/CommandIds.h"
#include "termora/model/SessionProfileOptions.h"
#include "testsupport/FakeUrlHandler.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QStyleHints>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

class FakeSelectionPort : public SelectionPort
{
public:
    Geometry SelectionGeometry() const override { return geometry; }
    std::uint32_t SelectionEditOptions() const override { return editOptions; }
    bool TransferRunning() const override { return transfer; }
    int SelectionCursorAddress() const override { return cursor; }
    QString CellsText(const QRect& cells, bool lineEnds, screentext::Flags flags) const override
    {
        lastFlags = flags;
        QString text;
        for (int row = cells.top(); row <= cells.bottom(); ++row) {
            text += screen.value(row).leftJustified(geometry.columns).mid(cells.left(), cells.width());
            if (lineEnds)
                text += QStringLiteral("\r\n");
        }
        return text;
    }
    void RepaintCells(const QRect& cells) override { repainted.push_back(cells); }
    void ScrollBackTo(int lines) override { scrolledTo.push_back(lines); }
    int MouseButtonFunction(int virtualKey, std::uint8_t extra) const override
    {
        if (virtualKey != 1)
            return 0;
        return extra == 0 ? leftFunction : extra == 0x08 ? leftDoubleFunction : 0;
    }
    bool RunMouseFunction(int x, int y, int, std::uint8_t) override
    {
        mouseFunctions.push_back(QPoint(x, y));
        return true;
    }
    void AfterInput(std::uint32_t time, int delayMs, std::function<void()> then) override
    {
        waits.push_back(Wait {time, delayMs, std::move(then)});
    }
    // The input clock has passed every wait, and every input made until then was delivered.
    void EndWaits()
    {
        std::vector<Wait> ended = std::move(waits);
        waits.clear();
        for (Wait& wait : ended)
            wait.then();
    }
    bool CanEraseSelection() const override { return true; }
    void EraseSelectedCells() override { ++erased; }
    bool CanPaste() const override { return true; }
    void PasteText(const QString& text) override { pasted.append(text); }
    QImage CellsImage(const QRect& cells) override
    {
        QImage image(cells.width() * geometry.cellWidth, cells.height() * geometry.cellHeight,
                     QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    }
    void ClipboardFailure(std::uint16_t textId) override { failures.push_back(textId); }
    int AidFunctionForName(const QString& name) const override
    {
        return name.compare(QStringLiteral("PF3"), Qt::CaseInsensitive) == 0 ? 32903 : 0;
    }
    void PostFunctionCommand(int functionId) override { posted.push_back(functionId); }
    QString ScriptFolder() const override { return scriptFolder; }
    QString ScriptExtension() const override { return QStringLiteral("txt"); }
    bool StartScript(const QString& path) override
    {
        scripts.append(path);
        return true;
    }
    bool ConfirmOpen(const QString& address) override
    {
        asked.append(address);
        return agree;
    }

    Geometry geometry {10, 3, 8, 16, 0, 0};
    std::uint32_t editOptions = editopt::PasteBlock;
    bool transfer = false;
    int cursor = 0;
    QStringList screen;
    mutable screentext::Flags lastFlags = 0;
    std::vector<QRect> repainted;
    std::vector<int> scrolledTo;
    int leftFunction = 0;
    int leftDoubleFunction = 0;
    std::vector<QPoint> mouseFunctions;
    struct Wait
    {
        std::uint32_t time = 0;
        int delayMs = 0;
        std::function<void()> then;
    };
    std::vector<Wait> waits;
    int erased = 0;
    QStringList pasted;
    std::vector<std::uint16_t> failures;
    std::vector<int> posted;
    QString scriptFolder;
    QStringList scripts;
    QStringList asked;
    bool agree = false;
};

class SelectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        port.screen = {QStringLiteral("PF3=Exit  "), QStringLiteral("ab  cd  ef"),
                       QStringLiteral("x@y.org  z")};
        QGuiApplication::clipboard()->clear();
    }
    static QString Clipboard() { return QGuiApplication::clipboard()->text(); }

    FakeSelectionPort port;
    SessionSelection selection {port};
};

TEST_F(SelectionTest, PointsGiveCellsClampedToTheScreen)
{
    selection.Set(20, 40, 3, 0);
    EXPECT_EQ(selection.Cells(), QRect(0, 0, 3, 3));
    // Beyond the bottom right: the last column and row.
    selection.Set(-5, -5, 500, 500);
    EXPECT_EQ(selection.Cells(), QRect(0, 0, 10, 3));
    selection.End();
    EXPECT_FALSE(selection.Shown());
    // The old selection and the new one are repainted.
    EXPECT_GE(port.repainted.size(), 4u);
}

TEST_F(SelectionTest, KeysExtendFromTheCursorAndStopAtTheEdges)
{
    port.cursor = 11; // row 1, column 1
    selection.ExtendByKey(+1);
    EXPECT_EQ(selection.Cells(), QRect(1, 1, 2, 1));
    selection.ExtendByKeyRows(+1);
    EXPECT_EQ(selection.Cells(), QRect(1, 1, 2, 2));
    selection.ExtendByKeyRows(+1); // beyond the last row: nothing
    EXPECT_EQ(selection.Cells(), QRect(1, 1, 2, 2));
    selection.ExtendByKey(-1);
    selection.ExtendByKey(-1);
    EXPECT_EQ(selection.Cells(), QRect(0, 1, 2, 2));
    // Refused while a file transfer runs.
    port.transfer = true;
    selection.ExtendByKey(+1);
    EXPECT_EQ(selection.Cells(), QRect(0, 1, 2, 2));
}

TEST_F(SelectionTest, ExtendingAtTheTopScrollsBackWhenThereIsScrollBack)
{
    port.geometry.maxScrollBack = 5;
    selection.ExtendByKey(+1);
    selection.ExtendByKeyRows(-1);
    EXPECT_EQ(port.scrolledTo, std::vector<int>({1}));
}

TEST_F(SelectionTest, WordsInARowAndAcrossRows)
{
    EXPECT_TRUE(selection.SelectWordAt(5, 1));
    EXPECT_EQ(selection.Cells(), QRect(4, 1, 2, 1));
    EXPECT_FALSE(selection.SelectWordAt(3, 1));
    EXPECT_EQ(selection.WordAt(1, 0), QStringLiteral("PF3=Exit"));
    EXPECT_EQ(selection.WordAt(8, 0), QString());
    // "ef" at the end of row 1 runs on into "x@y.org" of row 2.
    EXPECT_EQ(selection.WordAt(9, 1), QStringLiteral("efx@y.org"));
}

TEST_F(SelectionTest, CopyTakesTheSelectionOrTheWholeScreenWhenAsked)
{
    EXPECT_FALSE(selection.Copy(false, true));
    EXPECT_EQ(Clipboard(), QString());
    port.editOptions |= editopt::CopyWholeScreen | editopt::CopyTrimTrailingSpaces;
    EXPECT_TRUE(selection.Copy(false, true));
    EXPECT_EQ(Clipboard(), QStringLiteral("PF3=Exit  \r\nab  cd  ef\r\nx@y.org  z"));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->data(QStringLiteral("text/rtf")).startsWith("{\\rtf1"));
}

TEST_F(SelectionTest, CopyOptionsReachTheTextAndAppendAddsALineEnd)
{
    selection.Set(0, 16, 79, 16);
    port.editOptions = editopt::CopyAttributeAsTab | editopt::CopySpacesAsTabs;
    ASSERT_TRUE(selection.Copy(false, false));
    // A copy keeps the characters whole.
    EXPECT_EQ(port.lastFlags, screentext::kWholeCharacters | screentext::kAttributeAsTab
                                  | screentext::kCompressBlanks);
    EXPECT_TRUE(selection.Shown());
    selection.Set(0, 0, 15, 0);
    ASSERT_TRUE(selection.Copy(true, true));
    EXPECT_EQ(Clipboard(), QStringLiteral("ab  cd  ef\r\nPF"));
    EXPECT_FALSE(selection.Shown());
    port.editOptions |= editopt::CopyAppendNoNewline;
    selection.Set(0, 0, 7, 0);
    ASSERT_TRUE(selection.Copy(true, true));
    EXPECT_EQ(Clipboard(), QStringLiteral("ab  cd  ef\r\nPFP"));
}

TEST_F(SelectionTest, CutCopiesThenErasesAndPasteEndsTheSelection)
{
    EXPECT_FALSE(selection.Cut(false));
    selection.Set(0, 0, 7, 0);
    EXPECT_TRUE(selection.Cut(false));
    EXPECT_EQ(port.erased, 1);
    EXPECT_EQ(Clipboard(), QStringLiteral("P"));
    selection.Set(0, 0, 7, 0);
    selection.Paste(QStringLiteral("hello"));
    EXPECT_FALSE(selection.Shown());
    EXPECT_EQ(port.pasted, QStringList {QStringLiteral("hello")});
    port.transfer = true;
    selection.Paste(QStringLiteral("again"));
    EXPECT_EQ(port.pasted.size(), 1);
}

TEST_F(SelectionTest, ADragSelectsAndAutoCopyCopiesOnRelease)
{
    port.editOptions |= editopt::AutoCopy;
    selection.LeftButtonDown(9, 17, 0);
    selection.MouseMove(12, 18); // the same cell: nothing yet
    EXPECT_FALSE(selection.Shown());
    selection.MouseMove(30, 20);
    EXPECT_EQ(selection.Cells(), QRect(1, 1, 3, 1));
    selection.MouseMove(500, 500); // clamped to the last cell
    EXPECT_EQ(selection.Cells(), QRect(1, 1, 9, 2));
    selection.LeftButtonUp(500, 500, 0);
    EXPECT_FALSE(selection.Capturing());
    EXPECT_EQ(Clipboard(), QStringLiteral("b  cd  ef\r\n@y.org  z"));
    EXPECT_TRUE(port.mouseFunctions.empty());
}

TEST_F(SelectionTest, AClickRunsTheLeftButtonsFunctionOrItsCopy)
{
    selection.LeftButtonDown(9, 17, 0);
    selection.LeftButtonUp(9, 17, 0);
    ASSERT_EQ(port.mouseFunctions.size(), 1u);
    // A double click's button-up does nothing.
    selection.IgnoreNextButtonUp();
    selection.LeftButtonUp(9, 17, 0);
    EXPECT_EQ(port.mouseFunctions.size(), 1u);
    // With the button assigned to Copy a click on a shown selection copies it and ends it.
    port.leftFunction = menuid::Copy;
    selection.Set(0, 0, 15, 0);
    selection.LeftButtonDown(9, 17, 0);
    EXPECT_FALSE(selection.Shown());
    EXPECT_EQ(Clipboard(), QStringLiteral("PF"));
    selection.LeftButtonUp(9, 17, 0);
    EXPECT_EQ(port.mouseFunctions.size(), 1u);
}

// With the word selection on the left double click, a click's function waits until the input
// clock has passed the double-click interval after its button-up: a lone click runs it then.
TEST_F(SelectionTest, ALoneClickRunsItsFunctionOnceTheDoubleClickIntervalHasPassed)
{
    port.leftFunction = 32955;        // moves the cursor
    port.leftDoubleFunction = 33308;  // selects the word
    selection.LeftButtonDown(9, 17, 1000);
    selection.LeftButtonUp(9, 17, 1040);
    EXPECT_TRUE(port.mouseFunctions.empty());
    EXPECT_TRUE(selection.ClickPending());
    ASSERT_EQ(port.waits.size(), 1u);
    EXPECT_EQ(port.waits[0].time, 1040u);
    EXPECT_EQ(port.waits[0].delayMs, QGuiApplication::styleHints()->mouseDoubleClickInterval());
    port.EndWaits();
    EXPECT_EQ(port.mouseFunctions, std::vector<QPoint> {QPoint(9, 17)});
    EXPECT_FALSE(selection.ClickPending());

    // A double click that acts itself (a 3270 cursor select) lets the click act at once.
    port.leftDoubleFunction = 32955;
    selection.LeftButtonDown(9, 17, 5000);
    selection.LeftButtonUp(9, 17, 5040);
    EXPECT_FALSE(selection.ClickPending());
    EXPECT_EQ(port.mouseFunctions.size(), 2u);
}

// The press after a waiting click is judged by its own time stamp against the click's button-up,
// not by when it is read: within the interval it is the second press of a double click (the view
// is given it as the double click) and the waiting click never runs, even when the wait ends
// afterwards; later it is a new click, and the waiting one runs first, where it was.
TEST_F(SelectionTest, APressWithinTheIntervalMakesADoubleClickAndTheWaitingClickNeverRuns)
{
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    const std::uint32_t release = 0xFFFFFF00u; // the clock wraps in between for some
    struct Case
    {
        const char* name;
        bool doubleClick; // the press comes as the view's double click
        std::uint32_t pressAfter;
        std::size_t functionsRun;
    };
    const Case cases[] = {
        {"double click at once", true, 30, 0},
        {"double click at the end of the interval", true, std::uint32_t(interval - 1), 0},
        {"press within the interval", false, 80, 0},
        {"press as the interval ends", false, std::uint32_t(interval), 1},
        {"press long after", false, 5000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        port.leftFunction = 32955;
        port.leftDoubleFunction = 33308;
        port.mouseFunctions.clear();
        port.waits.clear();
        selection.LeftButtonDown(9, 17, release - 20);
        selection.LeftButtonUp(9, 17, release);
        if (c.doubleClick) {
            selection.LeftDoubleClick(release + c.pressAfter);
            selection.IgnoreNextButtonUp();
        } else {
            selection.LeftButtonDown(30, 40, release + c.pressAfter);
        }
        EXPECT_EQ(port.mouseFunctions.size(), c.functionsRun);
        if (c.functionsRun > 0) {
            EXPECT_EQ(port.mouseFunctions[0], QPoint(9, 17));
        }
        EXPECT_FALSE(selection.ClickPending());
        port.EndWaits();
        EXPECT_EQ(port.mouseFunctions.size(), c.functionsRun);
        port.leftFunction = 0;
        selection.LeftButtonUp(30, 40, release + c.pressAfter + 10);
    }
}

TEST_F(SelectionTest, HotspotsOpenAddressesAndAskForFiles)
{
    FakeUrlHandler handler({QStringLiteral("http"), QStringLiteral("mailto"), QStringLiteral("file")});
    port.screen[1] = QStringLiteral("ab  cd    ");
    EXPECT_TRUE(selection.OpenHotspot(2, 2)); // x@y.org
    EXPECT_TRUE(selection.OpenHotspot(0, 0)); // PF3=Exit: the AID
    EXPECT_EQ(port.posted, std::vector<int>({32903}));
    EXPECT_FALSE(selection.OpenHotspot(3, 1)); // a blank
    port.screen[1] = QStringLiteral("//srv/x   ");
    EXPECT_TRUE(selection.OpenHotspot(0, 1));
    EXPECT_EQ(port.asked, QStringList {QStringLiteral("//srv/x")});
    port.agree = true;
    EXPECT_TRUE(selection.OpenHotspot(0, 1));
    ASSERT_EQ(handler.opened.size(), 2);
    EXPECT_EQ(handler.opened[0], QUrl(QStringLiteral("mailto:x@y.org")));
    EXPECT_EQ(handler.opened[1], QUrl(QStringLiteral("file://srv/x")));
}

TEST_F(SelectionTest, AFileHotspotNeverRunsAProgram)
{
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("tool"));
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    FakeUrlHandler handler({QStringLiteral("file")});
    port.agree = true;
    port.geometry.columns = 80;
    port.screen = {QStringLiteral("file://") + program};
    EXPECT_TRUE(selection.OpenHotspot(0, 0));
    EXPECT_TRUE(port.asked.isEmpty());
    EXPECT_TRUE(handler.opened.isEmpty());
}

TEST_F(SelectionTest, ScriptHotspotsArePlainNamesInTheDataFolder)
{
    QTemporaryDir folder;
    port.scriptFolder = folder.path();
    for (const char* name : {"logon.txt", "menu.txt"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    port.screen = {QStringLiteral("logon  a/b "), QStringLiteral("menu=go   "), QStringLiteral("../logon  ")};
    port.geometry.columns = 11;
    port.screen[1] = port.screen[1].leftJustified(11);
    port.screen[2] = port.screen[2].leftJustified(11);
    EXPECT_TRUE(selection.OpenHotspot(1, 0));
    EXPECT_TRUE(selection.OpenHotspot(2, 1)); // "menu=go": the leading name
    EXPECT_FALSE(selection.OpenHotspot(7, 0)); // "a/b": not a plain name
    EXPECT_FALSE(selection.OpenHotspot(0, 2)); // "../logon": its leading name is empty
    EXPECT_EQ(port.scripts, QStringList({folder.filePath(QStringLiteral("logon.txt")),
                                         folder.filePath(QStringLiteral("menu.txt"))}));
}

} // namespace
