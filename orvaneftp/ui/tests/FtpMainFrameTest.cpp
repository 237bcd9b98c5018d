// Orvaneftp's main window offscreen: the output logs by line kind and slot, the session log
// files, the socket trace that never shows a password, the output row that comes back at its
// height (also in a window taller than the first start's), the sessions' questions asked from
// another thread answered on the GUI thread, and the session commands of the File menu.

#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/app/CFtpDocWindow.h"
#include "orvaneftp/engine/commands/CFtpCommandRunner.h"
#include "orvaneftp/engine/app/FtpCommandIds.h"
#include "orvaneftp/engine/tests/RecordingCommandSide.h"
#include "orvaneftp/ui/CFilePaneView.h"
#include "orvaneftp/ui/CFtpWindowServices.h"
#include "orvaneftp/ui/CMainFrame.h"
#include "orvaneftp/ui/COutputLineDelegate.h"
#include "orvaneftp/ui/COutputList.h"
#include "orvaneftp/ui/COutputTabs.h"
#include "orvaneftp/ui/COutputView.h"
#include "orvaneftp/ui/CProgramPropertiesSheet.h"
#include "orvaneftp/engine/app/CSessionLogFiles.h"
#include "orvaneftp/ui/CViewLogFiles.h"
#include "orvaneftp/ui/GuiThreadCall.h"
#include "orvaneftp/ui/tests/FtpFrameBed.h"
#include "orvaneftp/ui/tests/FtpUiTestSupport.h"
#include "platform/MessagePump.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "testsupport/TestFiles.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>

#include <atomic>
#include <memory>
#include <thread>

namespace {

class FtpMainFrameTest : public ::testing::Test, protected FtpUiSandbox, protected FtpFrameBed
{
protected:
    void SetUp() override { makeFrame(app); }
    void TearDown() override { drop(); }
};

TEST_F(FtpMainFrameTest, LineKindsHaveTheirColourIndentAndFont)
{
    const struct
    {
        int kind;
        QRgb colour;
        int indent;
        bool bold;
    } rows[] = {{1, 0x007F00, 0, false}, {2, 0x000000, 0, true},  {3, 0xFF00FF, 0, false},
                {4, 0x007F00, 0, false}, {5, 0x0000FF, 20, false}, {6, 0xFF0000, 20, false}};
    for (const auto& row : rows) {
        EXPECT_EQ(COutputLineDelegate::KindColour(row.kind).rgb() & 0xFFFFFF, row.colour)
            << row.kind;
        EXPECT_EQ(COutputLineDelegate::KindIndent(row.kind), row.indent) << row.kind;
        EXPECT_EQ(COutputLineDelegate::KindBold(row.kind), row.bold) << row.kind;
    }
}

// Whether an area of an image holds a pixel near the colour (text is drawn antialiased).
bool HasColour(const QImage& image, const QRect& area, QColor colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) < 60 && std::abs(pixel.green() - colour.green()) < 60
                && std::abs(pixel.blue() - colour.blue()) < 60)
                return true;
        }
    }
    return false;
}

TEST_F(FtpMainFrameTest, LogLinesGoToTheirSlotAndKeepAScrolledUpPlace)
{
    frame->resize(640, 480);
    frame->show();
    COutputList& list = frame->OutputView().List(2);
    frame->OutputView().OnUpdate(CFtpDoc::kHintShowSlot, 2);
    for (int line = 0; line < 200; ++line)
        frame->OnLogLine(5, 2, QStringLiteral("200 line %1").arg(line));
    frame->OnLogLine(6, 2, "550 No such file");
    EXPECT_EQ(list.count(), 201);
    EXPECT_EQ(list.LineKind(200), 6);
    EXPECT_EQ(list.item(200)->text(), "550 No such file");
    EXPECT_EQ(list.item(201), nullptr);
    EXPECT_EQ(frame->OutputView().List(0).count(), 0);
    // The view follows the lines to the last one.
    QScrollBar* bar = list.verticalScrollBar();
    const auto lastInView = [&] { return list.viewport()->rect().contains(list.RowRect(list.count() - 1)); };
    ASSERT_TRUE(platform::pumpUntil(lastInView, 5000));
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_GT(bar->maximum(), 0);
    // Scrolled up to read: a new line leaves the place.
    bar->setValue(10);
    int before = bar->maximum();
    frame->OnLogLine(1, 2, "status");
    ASSERT_TRUE(platform::pumpUntil([&] { return bar->maximum() == before + 1; }, 5000));
    EXPECT_EQ(bar->value(), 10);
    EXPECT_FALSE(lastInView());
    // Back at the end: the new line comes into view.
    bar->setValue(bar->maximum());
    before = bar->maximum();
    frame->OnLogLine(1, 2, "status again");
    ASSERT_TRUE(platform::pumpUntil([&] { return bar->maximum() == before + 1; }, 5000));
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(lastInView());
    // A request that starts brings the log to its end.
    bar->setValue(0);
    frame->OnRequestStarted(2);
    EXPECT_TRUE(platform::pumpUntil(lastInView, 5000));
    // The document empties a slot's log when it connects again.
    frame->OutputView().OnUpdate(CFtpDoc::kHintClearLog, 2);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(bar->maximum(), 0);
}

// What is painted is the lines in view, each in its row by its kind, a selected one white on
// black.
TEST_F(FtpMainFrameTest, TheRowsInViewShowTheirLinesByKind)
{
    frame->resize(640, 480);
    frame->show();
    COutputList& list = frame->OutputView().List(0);
    for (int line = 0; line < 300; ++line)
        frame->OnLogLine(line % 2 == 0 ? 5 : 6, 0, QStringLiteral("%1 line %2").arg(line % 2 == 0 ? 200 : 550).arg(line));
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return list.viewport()->rect().contains(list.RowRect(list.count() - 1)); }, 5000));
    const int last = list.count() - 1;
    QImage shown = list.viewport()->grab().toImage();
    EXPECT_TRUE(HasColour(shown, list.RowRect(last), Qt::red));
    EXPECT_FALSE(HasColour(shown, list.RowRect(last), Qt::blue));
    EXPECT_TRUE(HasColour(shown, list.RowRect(last - 1), Qt::blue));
    EXPECT_FALSE(HasColour(shown, list.RowRect(last - 1), Qt::red));
    // A line picked with the mouse.
    const QPoint at = list.RowRect(last - 1).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, list.viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &press);
    shown = list.viewport()->grab().toImage();
    const QRect picked = list.RowRect(last - 1).adjusted(4, 2, -4, -2);
    EXPECT_TRUE(HasColour(shown, picked, Qt::white));
    EXPECT_FALSE(HasColour(shown, picked, Qt::blue));
    EXPECT_EQ(shown.pixelColor(picked.right(), picked.center().y()), QColor(Qt::black));
}

// Lines are picked as in any list: a click, Shift and Ctrl with a click, the arrow keys and
// Ctrl+A; Copy takes the picked lines, or all of them when none is picked.
TEST_F(FtpMainFrameTest, LogLinesArePickedAndCopiedAsText)
{
    COutputList list;
    list.resize(400, 300);
    list.show();
    for (int line = 0; line < 6; ++line)
        list.AddLine(1, QStringLiteral("line %1").arg(line));
    ASSERT_TRUE(platform::pumpUntil([&] { return list.viewport()->rect().contains(list.RowRect(5)); }, 5000));
    struct Step
    {
        int row; // a click on the row, or -1 for the key
        Qt::KeyboardModifiers modifiers;
        Qt::Key key;
    };
    const struct
    {
        const char* what;
        std::vector<Step> steps;
        const char* copied;
    } cases[] = {
        {"nothing picked", {}, "line 0\nline 1\nline 2\nline 3\nline 4\nline 5"},
        {"a click", {{2, Qt::NoModifier, Qt::Key_unknown}}, "line 2"},
        {"a click and a Shift click",
         {{1, Qt::NoModifier, Qt::Key_unknown}, {3, Qt::ShiftModifier, Qt::Key_unknown}},
         "line 1\nline 2\nline 3"},
        {"a Shift click upwards",
         {{4, Qt::NoModifier, Qt::Key_unknown}, {2, Qt::ShiftModifier, Qt::Key_unknown}},
         "line 2\nline 3\nline 4"},
        {"a click and a Ctrl click",
         {{1, Qt::NoModifier, Qt::Key_unknown}, {4, Qt::ControlModifier, Qt::Key_unknown}},
         "line 1\nline 4"},
        {"a Ctrl click takes a picked line back",
         {{1, Qt::NoModifier, Qt::Key_unknown}, {3, Qt::ShiftModifier, Qt::Key_unknown},
          {2, Qt::ControlModifier, Qt::Key_unknown}},
         "line 1\nline 3"},
        {"Down moves the pick",
         {{1, Qt::NoModifier, Qt::Key_unknown}, {-1, Qt::NoModifier, Qt::Key_Down}},
         "line 2"},
        {"Shift+Up extends it",
         {{3, Qt::NoModifier, Qt::Key_unknown}, {-1, Qt::ShiftModifier, Qt::Key_Up},
          {-1, Qt::ShiftModifier, Qt::Key_Up}},
         "line 1\nline 2\nline 3"},
        {"End picks the last line",
         {{0, Qt::NoModifier, Qt::Key_unknown}, {-1, Qt::NoModifier, Qt::Key_End}},
         "line 5"},
        {"Ctrl+A picks every line",
         {{2, Qt::NoModifier, Qt::Key_unknown}, {-1, Qt::ControlModifier, Qt::Key_A}},
         "line 0\nline 1\nline 2\nline 3\nline 4\nline 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A click below the last line leaves nothing picked.
        const QPoint below(10, list.RowRect(5).bottom() + 4);
        ASSERT_LT(below.y(), list.viewport()->height());
        QMouseEvent away(QEvent::MouseButtonPress, below, list.viewport()->mapToGlobal(below), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &away);
        for (const Step& step : c.steps) {
            if (step.row >= 0) {
                const QPoint at = list.RowRect(step.row).center();
                QMouseEvent press(QEvent::MouseButtonPress, at, list.viewport()->mapToGlobal(at), Qt::LeftButton,
                                  Qt::LeftButton, step.modifiers);
                QApplication::sendEvent(list.viewport(), &press);
            } else {
                QKeyEvent key(QEvent::KeyPress, step.key, step.modifiers);
                QApplication::sendEvent(&list, &key);
            }
        }
        list.CopySelection();
        EXPECT_EQ(QApplication::clipboard()->text(), QString::fromLatin1(c.copied));
    }
}

TEST_F(FtpMainFrameTest, TabsShowTheSlotAndMakeItsSessionActive)
{
    COutputView& view = frame->OutputView();
    EXPECT_EQ(view.Tabs().count(), 10);
    EXPECT_EQ(view.Tabs().tabText(9), "Session 10");
    view.OnUpdate(CFtpDoc::kHintShowSlot, 3);
    EXPECT_EQ(view.ShownSlot(), 3);
    EXPECT_EQ(view.Tabs().currentIndex(), 3);
    // Shown without notice: the document's active slot is its own business.
    EXPECT_NE(doc->ActiveSlot(), 3);
    // The user's choice makes the session active.
    view.Tabs().Select(5, true);
    EXPECT_EQ(doc->ActiveSlot(), 5);
    EXPECT_EQ(view.ShownSlot(), 5);
    // Files dragged over a tab bring its session forward; nothing drops on the tab.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/some.txt")});
    const QPoint over = view.Tabs().tabRect(7).center();
    QDragEnterEvent enter(over, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view.Tabs(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(over, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view.Tabs(), &move);
    EXPECT_EQ(doc->ActiveSlot(), 7);
    EXPECT_EQ(view.ShownSlot(), 7);
    EXPECT_FALSE(move.isAccepted());
}

// A highlighted menu item's prompt shows in the status bar.
TEST_F(FtpMainFrameTest, MenuItemsShowTheirHelpInTheStatusBar)
{
    frame->statusBar()->show();
    const struct
    {
        uint32_t command;
        const char* help;
    } items[] = {{32865, "Connect to a host computer"}, {30024, "Create a new session to a host computer"}};
    for (const auto& item : items) {
        QAction* action = frame->Action(item.command);
        ASSERT_NE(action, nullptr) << item.command;
        // What a menu does when the pointer or the keys highlight the item.
        action->showStatusText(frame.get());
        EXPECT_EQ(frame->statusBar()->currentMessage(), item.help) << item.command;
    }
}

// The View menu lists the open sessions ("&1 name" on), the shown one checked; choosing one shows it.
TEST_F(FtpMainFrameTest, TheViewMenuListsTheOpenSessionsAndShowsTheChosenOne)
{
    for (int slot : {0, 1, 2})
        ASSERT_EQ(doc->AllocateSessionSlot(), slot);
    doc->FreeSessionSlot(1);
    doc->Session(0).Profile().name = "zero";
    doc->Session(2).Profile().name = "two";
    doc->SetActiveSession(2);
    QMenu* view = nullptr;
    for (QAction* entry : frame->menuBar()->actions()) {
        if (entry->text() == "&View")
            view = entry->menu();
    }
    ASSERT_NE(view, nullptr);
    const auto sessions = [view] {
        QStringList items;
        for (QAction* item : view->actions()) {
            if (item->text().startsWith(u'&') && item->text().at(1).isDigit())
                items << item->text() + (item->isChecked() ? " (checked)" : "");
        }
        return items;
    };
    QMetaObject::invokeMethod(view, "aboutToShow");
    EXPECT_EQ(sessions(), QStringList({"&1 zero", "&2 two (checked)"}));
    // Shown again: the list is made afresh, not added to.
    QMetaObject::invokeMethod(view, "aboutToShow");
    ASSERT_EQ(sessions().size(), 2);
    for (QAction* item : view->actions()) {
        if (item->text() == "&1 zero")
            item->trigger();
    }
    EXPECT_EQ(doc->ActiveSlot(), 0);
    QMetaObject::invokeMethod(view, "aboutToShow");
    EXPECT_EQ(sessions(), QStringList({"&1 zero (checked)", "&2 two"}));
}

TEST_F(FtpMainFrameTest, SessionLogsAreStampedAndNumberedOnFromTheSetting)
{
    app.WriteFtpString("Settings", "Log File", "00000041");
    QFile existing(app.LogFolder() + "00000041.log");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    CSessionLogFiles& logs = frame->SessionLogs();
    QString failure;
    ASSERT_TRUE(logs.Open(1, "alpha", failure));
    ASSERT_TRUE(logs.IsOpen(1));
    EXPECT_EQ(QFileInfo(logs.FileName(1)).fileName(), "00000042.log");
    EXPECT_EQ(app.FtpString("Settings", "Log File"), "00000043");
    logs.Write("USER jane", 1);
    logs.Write("not for this file", 0);
    // A line of a later second carries its own time.
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    ASSERT_TRUE(platform::pumpUntil([&] { return QDateTime::currentSecsSinceEpoch() > second; }, 3000));
    logs.Write("PASS ****", 1);
    const QString path = logs.FileName(1);
    logs.Close(1);
    logs.Write("after closing", 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    const QRegularExpression stamp("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d  ");
    EXPECT_TRUE(stamp.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith("  Session alpha"));
    EXPECT_TRUE(lines[1].endsWith("  USER jane"));
    EXPECT_TRUE(lines[2].endsWith("  PASS ****"));
    const auto stamped = [](const QString& line) {
        return QDateTime::fromString(line.left(19), QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    };
    EXPECT_GT(stamped(lines[2]), stamped(lines[1])) << lines.join(u'\n').toStdString();
}

// An open log gets its lines without being closed: a reader of the file sees them shortly after
// they were logged, as whole lines.
TEST_F(FtpMainFrameTest, AnOpenSessionLogGetsItsLinesWhileItStaysOpen)
{
    CSessionLogFiles& logs = frame->SessionLogs();
    QString failure;
    ASSERT_TRUE(logs.Open(2, "live", failure));
    ASSERT_TRUE(logs.IsOpen(2));
    for (int line = 0; line < 50; ++line)
        logs.Write(QStringLiteral("226 Transfer %1 complete").arg(line), 2);
    QFile file(logs.FileName(2));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray written;
    EXPECT_TRUE(platform::pumpUntil([&] { return (written += file.readAll()).contains("Transfer 49 "); },
                                    3000));
    EXPECT_TRUE(written.endsWith("226 Transfer 49 complete\r\n"));
    EXPECT_EQ(written.count("\r\n"), 51);
    EXPECT_TRUE(logs.IsOpen(2));
}

TEST_F(FtpMainFrameTest, SocketTraceMasksPasswords)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("trace.txt");
    ASSERT_EQ(frame->StartTrace(path, false, false), 0);
    const QByteArray user = "USER jane\r\n";
    const QByteArray pass = "PASS s3cret-word\r\n";
    const QByteArray lower = "pass other-secret\r\n";
    const QByteArray reply = "230 Login successful.\r\n";
    frame->TraceSocketData('>', 7, user.constData(), int(user.size()));
    frame->TraceSocketData('>', 7, pass.constData(), int(pass.size()));
    frame->TraceSocketData('>', 7, lower.constData(), int(lower.size()));
    frame->TraceSocketData('<', 7, reply.constData(), int(reply.size()));
    // Through the application, as the sessions trace.
    app.TraceSocketData('>', 7, pass.constData(), int(pass.size()));
    frame->Trace().Stop();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains("s3cret")) << text.toStdString();
    EXPECT_FALSE(text.contains("other-secret")) << text.toStdString();
    EXPECT_EQ(text.count("[hidden] bytes sent"), 3);
    EXPECT_TRUE(text.contains("USER jane"));
    EXPECT_TRUE(text.contains("230 Login"));
}

TEST_F(FtpMainFrameTest, OutputLogComesBackAtItsHeight)
{
    frame->resize(640, 480);
    frame->show();
    auto* splitter = frame->findChild<QSplitter*>("MainSplitter");
    ASSERT_NE(splitter, nullptr);
    splitter->setSizes({300, 120});
    const int before = splitter->sizes().value(1);
    ASSERT_GT(before, 0);
    frame->ToggleOutputLog();
    EXPECT_FALSE(frame->IsOutputLogVisible());
    EXPECT_EQ(app.FtpInt("Settings", "LogPane_cy", 0), before);
    frame->ToggleOutputLog();
    EXPECT_EQ(splitter->sizes().value(1), before);
}

TEST_F(FtpMainFrameTest, LayoutIsStoredAndRestored)
{
    frame->resize(700, 500);
    frame->show();
    frame->findChild<QSplitter*>("FileSplitter")->setSizes({200, 400});
    frame->close();
    const QStringList columns = app.FtpString("Settings", "Columns").split(' ');
    ASSERT_EQ(columns.size(), 2);
    EXPECT_EQ(columns[0].size(), 4);
    const int left = columns[0].toInt();
    EXPECT_LT(left, columns[1].toInt());
    EXPECT_EQ(app.FtpString("Settings", "Rows").split(' ').size(), 5);
    frame.reset();
    frame = std::make_unique<CMainFrame>(app, *doc);
    frame->resize(700, 500);
    frame->show();
    EXPECT_LT(frame->findChild<QSplitter*>("FileSplitter")->sizes().value(0),
              frame->findChild<QSplitter*>("FileSplitter")->sizes().value(1));
}

TEST_F(FtpMainFrameTest, ATallWindowComesBackWithItsOutputLog)
{
    // As tall as the screen lets it be: the file area is taller than the first start's window.
    frame->show();
    frame->resize(780, 590);
    platform::pumpUntil([] { return false; }, 100);
    auto* splitter = frame->findChild<QSplitter*>("MainSplitter");
    const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
    ASSERT_GT(total, 440);
    splitter->setSizes({total - 120, 120});
    frame->close();
    drop();
    makeFrame(app);
    frame->show();
    platform::pumpUntil([] { return false; }, 100);
    splitter = frame->findChild<QSplitter*>("MainSplitter");
    EXPECT_NEAR(splitter->sizes().value(1), 120, 6);
    EXPECT_TRUE(frame->IsOutputLogVisible());
}

// The File menu's session commands on a session that is not connected; the file dialogs are
// answered with a path, as a user types it.
TEST_F(FtpMainFrameTest, FileMenuBinaryAndTextModeFollowTheSessionsTransferMode)
{
    const int slot = doc->AllocateSessionSlot();
    doc->Session(slot).ResetToDefaults();
    doc->SetActiveSession(slot);
    QMenu* file = frame->menuBar()->actions().at(0)->menu();
    QAction* binary = frame->Action(ftpcommand::ActionBinaryMode);
    QAction* text = frame->Action(ftpcommand::ActionTextMode);
    ASSERT_NE(binary, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(file->actions().contains(binary));
    EXPECT_TRUE(file->actions().contains(text));
    const uint32_t modes = CFtpDoc::kModeAuto | CFtpDoc::kModeText | CFtpDoc::kModeBinary;
    const struct
    {
        QAction* chosen;
        uint32_t mode;
    } cases[] = {{binary, CFtpDoc::kModeBinary}, {text, CFtpDoc::kModeText}};
    for (const auto& entry : cases) {
        entry.chosen->trigger();
        EXPECT_EQ(doc->Session(slot).Profile().optionFlags & modes, entry.mode);
        QMetaObject::invokeMethod(file, "aboutToShow");
        EXPECT_EQ(binary->isChecked(), entry.mode == CFtpDoc::kModeBinary);
        EXPECT_EQ(text->isChecked(), entry.mode == CFtpDoc::kModeText);
        QMetaObject::invokeMethod(file, "aboutToHide");
    }
    // Automatic from elsewhere: neither is checked.
    doc->SetTransferMode(CFtpDoc::kModeAuto);
    QMetaObject::invokeMethod(file, "aboutToShow");
    EXPECT_FALSE(binary->isChecked());
    EXPECT_FALSE(text->isChecked());
}

TEST_F(FtpMainFrameTest, ContextMenusOfTreesAndListsOfferTheirFolderAndEditCommands)
{
    using P = CFilePaneView;
    const struct
    {
        CMainFrame::FilePane pane;
        std::vector<uint32_t> wanted;
    } cases[] = {
        {CMainFrame::kLocalTree, {P::kView, P::kNewFolder, P::kChangeFolder, P::kRefresh}},
        {CMainFrame::kRemoteTree, {P::kNewFolder, P::kChangeFolder, P::kRefresh}},
        {CMainFrame::kLocalList,
         {P::kView, P::kRun, P::kUpload, P::kRename, P::kNewFolder, P::kUndo, P::kSelectAll,
          P::kSelectAllFiles, P::kChangeFolder}},
        {CMainFrame::kRemoteList,
         {P::kView, P::kRun, P::kDownload, P::kRename, P::kNewFolder, P::kUndo, P::kSelectAll,
          P::kSelectAllFiles, P::kChangeFolder}},
    };
    for (const auto& entry : cases) {
        frame->ShowFileContextMenu(entry.pane, QPoint(10, 10));
        auto* menu = frame->findChild<QMenu*>("147");
        ASSERT_NE(menu, nullptr) << entry.pane;
        QStringList shown;
        for (QAction* item : menu->actions())
            shown << item->objectName();
        for (uint32_t id : entry.wanted)
            EXPECT_TRUE(shown.contains(QString::number(id))) << entry.pane << " " << id;
        menu->close();
        delete menu;
    }
    // A tree's New Folder makes the folder in the folder the tree shows.
    QTemporaryDir shown;
    doc->SetLocalFolder(shown.path() + u'/', nullptr, true);
    frame->ShowFileContextMenu(CMainFrame::kLocalTree, QPoint(10, 10));
    auto* menu = frame->findChild<QMenu*>("147");
    ASSERT_NE(menu, nullptr);
    for (QAction* item : menu->actions()) {
        if (item->objectName() == QString::number(P::kNewFolder))
            item->trigger();
    }
    menu->close();
    delete menu;
    EXPECT_EQ(QDir(shown.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

TEST_F(FtpMainFrameTest, SaveAsCloseAndRunScriptThroughTheMenus)
{
    CFtpCommandRunner runner(*doc);
    QString chosen;
    QStringList titles;
    const auto previous = platform::setModalDialogHandler([&](QDialog& dialog) {
        auto* files = dynamic_cast<QFileDialog*>(&dialog);
        if (files == nullptr)
            return int(QDialog::Rejected);
        titles << files->windowTitle();
        files->selectFile(chosen);
        static_cast<QDialog*>(files)->accept();
        return files->result();
    });
    const int slot = doc->AllocateSessionSlot();
    doc->Session(slot).ResetToDefaults();
    doc->Session(slot).Profile().name = "first";
    doc->Session(slot).Profile().host = "127.0.0.1";
    doc->SetActiveSession(slot);

    // Save As: the file chosen names the session and joins the recent list.
    chosen = QDir(app.SessionsFolder()).filePath("kept.fps");
    frame->RunToolBarCommand(CSessionCommands::kSaveAs);
    EXPECT_TRUE(QFileInfo::exists(chosen));
    EXPECT_EQ(doc->Session(slot).Profile().name, "kept");
    ASSERT_GE(app.RecentSessions().Count(), 1);
    EXPECT_EQ(app.RecentSessions().GetFileName(0), "kept.fps");
    // Save without a change is greyed; after one it writes the same file.
    frame->RunToolBarCommand(CSessionCommands::kSave);
    EXPECT_EQ(titles.size(), 1);
    doc->Session(slot).Profile().host = "127.0.0.2";
    doc->Session(slot).SetChanged(true);
    frame->RunToolBarCommand(CSessionCommands::kSave);
    EXPECT_EQ(titles.size(), 1);
    CFtpPersistentSession stored(&app);
    ASSERT_TRUE(stored.Load("kept"));
    EXPECT_EQ(stored.Profile().host, "127.0.0.2");

    // Run Script: the script runs on the slot and says so in its log.
    QFile script(QDir(app.ScriptsFolder()).filePath("hello.txt"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("ascii\n");
    script.close();
    chosen = script.fileName();
    frame->RunToolBarCommand(CSessionCommands::kRunScript);
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(titles[1], "Select Script File Name");
    EXPECT_TRUE(platform::pumpUntil(
        [&] {
            COutputList& list = frame->OutputView().List(slot);
            for (int row = 0; row < list.count(); ++row) {
                if (list.item(row)->text() == "Running script file " + chosen)
                    return true;
            }
            return false;
        },
        5000));

    // Close frees the slot, so Connect has a free one again after ten sessions.
    for (int other = 0; other < CFtpDoc::kSlots; ++other) {
        if (!doc->InUse(other)) {
            ASSERT_GE(doc->AllocateSessionSlot(), 0);
        }
    }
    EXPECT_FALSE(doc->HasFreeSlot());
    frame->RunToolBarCommand(CSessionCommands::kClose);
    EXPECT_FALSE(doc->InUse(slot));
    EXPECT_TRUE(doc->HasFreeSlot());
    platform::setModalDialogHandler(previous);
}

TEST_F(FtpMainFrameTest, QueuesShowWhatTheSessionsQueuesHold)
{
    const int slot = doc->AllocateSessionSlot();
    doc->Session(slot).Profile().name = "busy";
    RecordingCommandSide commands(*doc);
    commands.queued[slot] = {3, 4096};
    QStringList cells;
    const auto previous = platform::setModalDialogHandler([&](QDialog& dialog) {
        auto* table = dialog.findChild<QTableWidget*>("1005");
        for (int row = 0; table != nullptr && row < table->rowCount(); ++row) {
            for (int column = 0; column < 3; ++column)
                cells << table->item(row, column)->text();
        }
        return int(QDialog::Accepted);
    });
    frame->RunToolBarCommand(CSessionCommands::kQueues);
    platform::setModalDialogHandler(previous);
    EXPECT_EQ(cells, QStringList({"busy", "3", "4096"}));
}

TEST_F(FtpMainFrameTest, QuestionsFromAWorkerAreAskedOnTheGuiThread)
{
    QThread* shownOn = nullptr;
    platform::ModalDialogHandler previous = platform::setModalDialogHandler([&](QDialog& dialog) {
        shownOn = QThread::currentThread();
        dialog.findChild<QLineEdit*>("1004")->setText("from-the-user");
        dialog.accept();
        return dialog.result();
    });
    std::atomic<bool> done{false};
    bool answered = false;
    QString answer;
    std::thread worker([&] {
        answered = app.PromptText("Enter Password:", "Password", true, answer);
        done = true;
    });
    EXPECT_TRUE(platform::pumpUntil([&] { return done.load(); }, 10000));
    worker.join();
    platform::setModalDialogHandler(previous);
    EXPECT_TRUE(answered);
    EXPECT_EQ(answer, "from-the-user");
    EXPECT_EQ(shownOn, QThread::currentThread());
    // Any other question, the same way.
    std::atomic<int> result{0};
    std::thread other([&] { result = RunOnGuiThread([] { return 42; }); });
    EXPECT_TRUE(platform::pumpUntil([&] { return result.load() != 0; }, 10000));
    other.join();
    EXPECT_EQ(result.load(), 42);
}

TEST_F(FtpMainFrameTest, CancelledPromptCancelsAndWithoutWindowsNothingIsAsked)
{
    testsupport::ScriptedDialogs dialogs{QDialog::Rejected};
    QString answer;
    EXPECT_FALSE(app.PromptText("Enter Username:", "Username", false, answer));
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, "Enter Username:");
    frame.reset();
    EXPECT_FALSE(app.PromptText("Enter Username:", "Username", false, answer));
    EXPECT_EQ(dialogs.shown().size(), 1u);
}

TEST_F(FtpMainFrameTest, LogFilesCommandLeavesTheLogOfAConnectedSession)
{
    // The closed log sorts first (earlier, or as early and its name first).
    QString failure;
    frame->SessionLogs().Open(1, QStringLiteral("a-closed"), failure);
    frame->SessionLogs().Close(1);
    frame->SessionLogs().Open(0, QStringLiteral("b-open"), failure);
    const QString open = frame->SessionLogs().FileName(0);
    ASSERT_FALSE(open.isEmpty());
    QStringList listed;
    const platform::ModalDialogHandler previous =
        platform::setModalDialogHandler([&listed](QDialog& dialog) {
            auto& logs = dynamic_cast<CViewLogFiles&>(dialog);
            for (int row = 0; row < logs.ListView().topLevelItemCount(); ++row)
                listed << logs.ListView().topLevelItem(row)->text(1);
            logs.OnDeleteAll();
            for (int row = 0; row < logs.ListView().topLevelItemCount(); ++row)
                listed << logs.ListView().topLevelItem(row)->text(1);
            return int(QDialog::Accepted);
        });
    frame->Action(CMainFrame::kCommandLogFiles)->trigger();
    platform::setModalDialogHandler(previous);
    EXPECT_EQ(listed, QStringList({"a-closed", "b-open", "b-open"}));
    EXPECT_TRUE(QFile::exists(open));
    EXPECT_EQ(QDir(app.LogFolder()).entryList({"*.log"}).size(), 1);
}

// Exit offers to save a changed session; a save that fails (its folder is a file here) says why
// and keeps the program, the session and its changes. Not saving then lets it end.
TEST_F(FtpMainFrameTest, ExitAfterAFailedSaveKeepsTheProgramAndTheChanges)
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath("not-a-folder");
    ASSERT_TRUE(testfiles::writeBytes(blocker, "a file"));
    const int slot = doc->AllocateSessionSlot();
    CFtpPersistentSession& session = doc->Session(slot);
    session.ResetToDefaults();
    session.Profile().name = "kept";
    session.Profile().host = "ftp.example.org";
    session.SetFilePath(blocker + "/kept.fps");
    session.SetChanged(true);

    boxes.push(platform::IDYES);
    boxes.push(platform::IDOK);
    EXPECT_FALSE(frame->Commands().CanCloseFrame());
    ASSERT_EQ(boxes.requests().size(), 2u);
    EXPECT_EQ(boxes.requests()[0].text, "Do you want to save the changes you made to kept?");
    EXPECT_EQ(boxes.requests()[1].text,
              "Failed to save document " + blocker + "/kept.fps: Not a directory.");
    EXPECT_TRUE(doc->InUse(slot));
    EXPECT_TRUE(session.IsChanged());
    EXPECT_EQ(session.Profile().host, "ftp.example.org");

    boxes.push(platform::IDNO);
    EXPECT_TRUE(frame->Commands().CanCloseFrame());
    EXPECT_FALSE(doc->InUse(slot));
    EXPECT_EQ(testfiles::readBytes(blocker), "a file");
}

// The sheet's toolbar box shows and switches the frame's own Standard toolbar, even when the
// sheet is cancelled.
TEST_F(FtpMainFrameTest, PreferencesSwitchTheStandardToolbar)
{
    frame->show();
    ASSERT_TRUE(frame->IsToolBarVisible());
    bool shownChecked = false;
    const platform::ModalDialogHandler previous =
        platform::setModalDialogHandler([&shownChecked](QDialog& dialog) {
            auto& sheet = dynamic_cast<CProgramPropertiesSheet&>(dialog);
            auto* box = sheet.General().findChild<QCheckBox*>(QStringLiteral("1078"));
            if (box == nullptr)
                return int(QDialog::Rejected);
            shownChecked = box->isChecked();
            box->click();
            return int(QDialog::Rejected);
        });
    frame->Action(CMainFrame::kCommandPreferences)->trigger();
    platform::setModalDialogHandler(previous);
    QApplication::processEvents();
    EXPECT_TRUE(shownChecked);
    EXPECT_FALSE(frame->IsToolBarVisible());
}

} // namespace
