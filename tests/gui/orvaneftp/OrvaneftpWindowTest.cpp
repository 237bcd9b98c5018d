// Orvaneftp as a person uses it, on a virtual X server against vsftpd on 127.0.0.1: the main
// window starts, File > Connect opens the Connect dialog, a new session is typed in (name, host,
// port, user and password) and connected, the output log shows the exchange with the server,
// the file panes show the local folder and the server's, and File > Disconnect ends it. Keys and clicks are real X events from xdotool.
//
// With ORVANEFTP_SCREENSHOT_DIR set, a picture of the connected window (orvaneftp.png) goes
// there (`make orvaneftp-screenshot` writes it into docs/).

#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/app/CFtpDocWindow.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/tests/FtpAppSandbox.h"
#include "orvaneftp/ui/CInitialHostDialog.h"
#include "orvaneftp/ui/CMainFrame.h"
#include "orvaneftp/ui/COutputList.h"
#include "orvaneftp/ui/COutputTabs.h"
#include "orvaneftp/ui/COutputView.h"
#include "orvaneftp/ui/CLocalFileListCtrl.h"
#include "orvaneftp/ui/CLocalFileListView.h"
#include "orvaneftp/ui/CRemoteFileListCtrl.h"
#include "orvaneftp/ui/CRemoteFileListView.h"
#include "orvaneftp/ui/FtpUiStrings.h"
#include "platform/MessagePump.h"
#include "platform/ModalDialog.h"
#include "tests/gui/CellInk.h"
#include "tests/gui/ShownOnServer.h"
#include "tests/gui/XdoTool.h"
#include "tests/gui/orvaneftp/OrvaneftpMenuWalk.h"
#include "tests/gui/XvfbServer.h"
#include "tests/peers/VsftpdServer.h"
#include "testsupport/EnvironmentGuard.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QComboBox>
#include <QDir>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr std::uint32_t kServerWaitMs = 20000;
constexpr std::uint32_t kWindowWaitMs = 5000;

class OrvaneftpWindowTest : public ::testing::Test, protected FtpAppSandbox
{
protected:
    void SetUp() override
    {
        if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();
        QString error;
        ASSERT_TRUE(m_ftp.start({VsftpdServer::Tls::Plain, false, true}, error))
            << error.toStdString();
        // A few files on both sides, for the panes to show; the local ones in a home folder of
        // the test's own.
        ASSERT_TRUE(m_local.isValid());
        m_home = std::make_unique<EnvironmentGuard>("HOME", m_local.path());
        const QString documents = m_local.filePath("Documents");
        ASSERT_TRUE(QDir().mkpath(documents + "/projects"));
        QDir().mkpath(m_local.filePath("Downloads"));
        for (const char* name : {"notes.txt", "report.pdf", "photo.png"}) {
            QFile file(documents + u'/' + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(1500, 'x'));
        }
        for (const char* name : {"readme.txt", "release.tar.gz"}) {
            QFile file(m_ftp.localRoot() + u'/' + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4000, 'x'));
        }
        QDir(m_ftp.localRoot()).mkdir("incoming");
        QProcess::execute("chown", {"-R", m_ftp.userName() + ":", m_ftp.localRoot()});
        InstallFtpUiStringTables();
        ASSERT_TRUE(app.InitInstance({}, 0));
        m_doc = std::make_unique<CFtpDoc>(app);
        ASSERT_TRUE(m_doc->SetLocalFolder(documents));
        m_window = std::make_unique<CFtpDocWindow>(app, *m_doc);
        m_frame = std::make_unique<CMainFrame>(app, *m_doc);
        m_frame->resize(860, 600);
        m_frame->show();
        ASSERT_TRUE(platform::pumpUntil([&] { return m_frame->isVisible(); }, kWindowWaitMs));
    }

    void TearDown() override
    {
        platform::setModalDialogHandler(nullptr);
        m_frame.reset();
        m_window.reset();
        m_doc.reset();
        m_ftp.stop();
    }

    // ---- A person's hands ----
    void act(const QStringList& arguments) { XdoAct(arguments); }
    void clickAt(const QPoint& at) { ClickAtScreen(at); }
    void clickOn(const QWidget* widget)
    {
        ASSERT_NE(widget, nullptr);
        clickAt(widget->mapToGlobal(widget->rect().center()));
    }
    // Clicks into the field, clears it and types the text.
    void typeInto(QWidget* field, const QString& text)
    {
        ASSERT_NO_FATAL_FAILURE(clickOn(field));
        ASSERT_NO_FATAL_FAILURE(act({"key", "ctrl+a", "BackSpace"}));
        ASSERT_NO_FATAL_FAILURE(act({"type", "--delay", "20", text}));
    }
    void focus(const QWidget& window)
    {
        act({"windowfocus", "--sync", QString::number(window.winId())});
        ASSERT_TRUE(platform::pumpUntil([&] { return window.isActiveWindow(); }, kWindowWaitMs))
            << "the window did not get the keyboard focus";
    }
    // Opens the menu of the title and clicks its item with the command id.
    void choose(const QString& title, std::uint32_t id)
    {
        ASSERT_NO_FATAL_FAILURE(focus(*m_frame));
        ASSERT_NO_FATAL_FAILURE(ChooseMenuItem(*m_frame, title, id, kWindowWaitMs));
    }

    // The slot's output log, a line each.
    QStringList logLines(int slot)
    {
        QStringList lines;
        COutputList& list = m_frame->OutputView().List(slot);
        for (int row = 0; row < list.count(); ++row)
            lines << list.item(row)->text();
        return lines;
    }
    bool logHas(int slot, const QString& start)
    {
        for (const QString& line : logLines(slot)) {
            if (line.startsWith(start))
                return true;
        }
        return false;
    }

    VsftpdServer m_ftp;
    QTemporaryDir m_local;
    std::unique_ptr<EnvironmentGuard> m_home;
    std::unique_ptr<CFtpDoc> m_doc;
    std::unique_ptr<CFtpDocWindow> m_window;
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(OrvaneftpWindowTest, ConnectANewSessionSeeTheLogAndDisconnect)
{
    bool connectShown = false;
    platform::setModalDialogHandler([&](QDialog& dialog) {
        EXPECT_TRUE(ShowOnServer(dialog, kWindowWaitMs));
        connectShown = dynamic_cast<CInitialHostDialog*>(&dialog) != nullptr;
        if (!connectShown) {
            ADD_FAILURE() << "unexpected dialog " << dialog.objectName().toStdString();
            dialog.reject();
            return dialog.result();
        }
        focus(dialog);
        typeInto(dialog.findChild<QComboBox*>("1000")->lineEdit(), "loopback");
        typeInto(dialog.findChild<QLineEdit*>("1001"), "127.0.0.1");
        typeInto(dialog.findChild<QLineEdit*>("1002"), QString::number(m_ftp.port()));
        typeInto(dialog.findChild<QLineEdit*>("1003"), m_ftp.userName());
        typeInto(dialog.findChild<QLineEdit*>("1004"), m_ftp.password());
        act({"key", "Return"});
        EXPECT_TRUE(platform::pumpUntil([&] { return !dialog.isVisible(); }, kWindowWaitMs))
            << "the Connect dialog did not close";
        return dialog.result();
    });
    ASSERT_NO_FATAL_FAILURE(choose("File", CSessionCommands::kConnect));
    ASSERT_TRUE(platform::pumpUntil([&] { return connectShown; }, kWindowWaitMs))
        << "File > Connect showed no Connect dialog";

    // Logged in and the folder listed.
    ASSERT_TRUE(platform::pumpUntil([&] { return logHas(0, "230 "); }, kServerWaitMs))
        << logLines(0).join(u'\n').toStdString() << m_ftp.describe().toStdString();
    ASSERT_TRUE(platform::pumpUntil([&] { return logHas(0, "226 "); }, kServerWaitMs))
        << logLines(0).join(u'\n').toStdString();
    const QStringList lines = logLines(0);
    EXPECT_TRUE(lines.contains("USER " + m_ftp.userName())) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains("PASS " + QString(m_ftp.password().size(), u'*')));
    EXPECT_FALSE(lines.join(u'\n').contains(m_ftp.password()));
    // The listing's end names the slot's tab after the session.
    EXPECT_TRUE(platform::pumpUntil(
        [&] { return m_frame->OutputView().Tabs().tabText(0) == "loopback"; }, kServerWaitMs))
        << m_frame->OutputView().Tabs().tabText(0).toStdString();

    // The remote pane lists the server's folder, the local pane the local one.
    const auto remoteHas = [&](const QString& name) {
        const CFileListModel& rows = m_frame->RemoteList().CurrentList().Model();
        for (int row = 0; row < rows.Count(); ++row) {
            if (rows.At(row).cells[0] == name)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(platform::pumpUntil([&] { return remoteHas("readme.txt") && remoteHas("incoming"); },
                                    kServerWaitMs));
    EXPECT_EQ(m_frame->LocalList().List().Model().Count(), 4);

    // The session is kept in its file, and the exchange in the slot's log file.
    CFtpPersistentSession stored(&app);
    ASSERT_TRUE(stored.Load("loopback"));
    EXPECT_EQ(stored.Profile().host, "127.0.0.1");
    EXPECT_EQ(stored.Profile().user, m_ftp.userName());
    // The log's lines reach its file within a fifth of a second.
    QFile log(m_frame->SessionLogs().FileName(0));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    QByteArray logged;
    EXPECT_TRUE(platform::pumpUntil([&] { return (logged += log.readAll()).contains("230 "); },
                                    kServerWaitMs));
    EXPECT_TRUE(logged.contains("Session loopback"));
    EXPECT_TRUE(logged.contains("230 "));
    EXPECT_FALSE(logged.contains(m_ftp.password().toUtf8()));

    const QString folder = qEnvironmentVariable("ORVANEFTP_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        m_frame->resize(900, 620);
        act({"mousemove", "1023", "767"});
        platform::pumpUntil([] { return false; }, 300);
        ASSERT_TRUE(CellInk::grab(m_frame->frameGeometry()).save(folder + "/orvaneftp.png"));
    }

    ASSERT_NO_FATAL_FAILURE(choose("File", CSessionCommands::kDisconnect));
    ASSERT_TRUE(platform::pumpUntil([&] { return logHas(0, "221"); }, kServerWaitMs))
        << logLines(0).join(u'\n').toStdString();
}

// The log of a long run, read as a person reads it: scrolled up with the wheel it keeps its place
// while lines go on coming, lines are picked with the mouse (a click, then Shift and a click) and
// Ctrl+C copies them; scrolled back down it follows the new lines again.
TEST_F(OrvaneftpWindowTest, TheLogIsReadScrolledUpPickedAndCopiedWhileLinesComeIn)
{
    COutputList& list = m_frame->OutputView().List(0);
    int logged = 0;
    const auto logMore = [&](int lines) {
        for (int line = 0; line < lines; ++line, ++logged)
            m_frame->OnLogLine(logged % 3 == 0 ? 4 : 5, 0, QStringLiteral("line %1").arg(logged));
    };
    const auto lastInView = [&] { return list.viewport()->rect().contains(list.RowRect(list.count() - 1)); };
    logMore(3000);
    ASSERT_TRUE(platform::pumpUntil(lastInView, kWindowWaitMs));
    ASSERT_NO_FATAL_FAILURE(focus(*m_frame));

    // The wheel takes the view up; new lines leave it there.
    const QPoint middle = list.viewport()->mapToGlobal(list.viewport()->rect().center());
    act({"mousemove", QString::number(middle.x()), QString::number(middle.y()), "click", "--repeat", "5", "4"});
    ASSERT_TRUE(platform::pumpUntil([&] { return !lastInView(); }, kWindowWaitMs)) << "the wheel did not scroll";
    const int top = list.verticalScrollBar()->value();
    const int end = list.verticalScrollBar()->maximum();
    logMore(50);
    ASSERT_TRUE(platform::pumpUntil([&] { return list.verticalScrollBar()->maximum() == end + 50; }, kWindowWaitMs));
    EXPECT_EQ(list.verticalScrollBar()->value(), top);

    // Two lines in view and the one between them picked and copied.
    const int first = top;
    ASSERT_TRUE(list.viewport()->rect().contains(list.RowRect(first + 2)))
        << "the log shows fewer than three lines: " << list.viewport()->height() << " pixels";
    const auto rowCentre = [&](int row) { return list.viewport()->mapToGlobal(list.RowRect(row).center()); };
    ASSERT_NO_FATAL_FAILURE(clickAt(rowCentre(first)));
    act({"keydown", "shift"});
    clickAt(rowCentre(first + 2));
    act({"keyup", "shift"});
    QApplication::clipboard()->clear();
    act({"key", "ctrl+c"});
    const QString expected =
        QStringList({list.item(first)->text(), list.item(first + 1)->text(), list.item(first + 2)->text()}).join(u'\n');
    EXPECT_TRUE(platform::pumpUntil([&] { return QApplication::clipboard()->text() == expected; }, kWindowWaitMs))
        << QApplication::clipboard()->text().toStdString();
    EXPECT_EQ(expected, QStringLiteral("line %1\nline %2\nline %3").arg(first).arg(first + 1).arg(first + 2));

    // End picks the last line and brings it into view: the log follows the new lines again.
    act({"key", "End"});
    ASSERT_TRUE(platform::pumpUntil(lastInView, kWindowWaitMs));
    logMore(50);
    EXPECT_TRUE(platform::pumpUntil([&] { return lastInView() && list.count() == logged; }, kWindowWaitMs));
}

} // namespace
