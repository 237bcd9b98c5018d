// The main frame: the Setup menu lists the queues, closing the plain window ends the program and
// keeps its place, and in tray mode only the tray menu's Exit does.
#include "common/printing/PrinterJobStatus.h"
#include "platform/MessageBox.h"
#include "spoolex/CPrintJob.h"
#include "spoolex/CPrintQueue.h"
#include "spoolex/SpoolexStrings.h"
#include "spoolex/ui/CSpoolexDesktopApp.h"
#include "spoolex/ui/CSpoolexMainFrame.h"
#include "spoolex/ui/CTrayIcon.h"
#include "spoolex/ui/tests/SpoolexUiBed.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class MainFrameTest : public ::testing::Test
{
protected:
    MainFrameTest()
    {
        InstallSpoolexStringTables();
        app.SetDataFolder(m_data.path() + QStringLiteral("/data/"));
        app.WriteProfileIntEx(CSpoolexApp::Section(QStringLiteral("Settings")),
                              QStringLiteral("Port"), int(m_lpdPort.port()));
        EXPECT_TRUE(app.InitInstance(false));
    }

    ConfigSandbox sandbox;

private:
    QTemporaryDir m_data;
    // The LPD port of the settings, held for the server's own listener.
    ClosedPort m_lpdPort{ClosedPort::ForOwnListener};

protected:
    CSpoolexDesktopApp app;
};

TEST_F(MainFrameTest, QueueMenuListsTheFirst101NamesAlphabetically)
{
    // 105 names, made out of order and in both cases.
    QStringList names;
    for (int i = 104; i >= 0; --i)
        names.append((i % 2 ? QStringLiteral("Q%1") : QStringLiteral("q%1"))
                         .arg(i, 3, 10, QLatin1Char('0')));
    for (const QString& name : names)
        app.GetOrCreateQueue(name, false);
    app.SaveQueueList();

    const QList<QAction*> items = app.MainFrame()->QueueMenu()->actions();
    ASSERT_EQ(items.size(), 101 + 2);
    for (int i = 0; i < 101; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i]->text().toLower(), QStringLiteral("q%1").arg(i, 3, 10, QLatin1Char('0')));
        EXPECT_EQ(items[i]->data().toUInt(), CSpoolexMainFrame::ID_FIRST_QUEUE + std::uint32_t(i));
    }
    EXPECT_TRUE(items[101]->isSeparator());
    EXPECT_EQ(items[102]->text(), QStringLiteral("&New Queue..."));

    // Deleting a queue takes its item away.
    ASSERT_TRUE(app.DeleteQueue(QStringLiteral("q000")));
    EXPECT_EQ(app.MainFrame()->QueueMenu()->actions().front()->text(), QStringLiteral("Q001"));
}

TEST_F(MainFrameTest, ClosingThePlainWindowEndsTheProgramAndKeepsItsPlace)
{
    CSpoolexMainFrame* frame = app.MainFrame();
    ASSERT_FALSE(frame->IsTrayMode());
    ASSERT_TRUE(frame->isVisible());
    bool ended = false;
    frame->onClosed = [&] { ended = true; };
    // The frame's top left (title bar included) and the window's size are kept.
    frame->move(20, 30);
    frame->resize(500, 250);
    // The File menu's Close asks the frame to close.
    EXPECT_TRUE(frame->onCommand(CSpoolexMainFrame::ID_APP_EXIT, platform::kCommandNotify, nullptr));
    EXPECT_TRUE(ended);
    EXPECT_EQ(app.GetProfileStringEx(CSpoolexApp::Section(QStringLiteral("Window size")),
                                     QStringLiteral("Rect")),
              QStringLiteral("0020 0030 0520 0280 0 0"));
}

class TrayFrameTest : public MainFrameTest
{
protected:
    TrayFrameTest() { m_previous = std::exchange(CTrayIcon::trayAvailable, [] { return true; }); }
    ~TrayFrameTest() override { CTrayIcon::trayAvailable = m_previous; }

private:
    std::function<bool()> m_previous;
};

TEST_F(TrayFrameTest, InTrayModeOnlyTheTrayMenuExitEndsTheProgram)
{
    CSpoolexMainFrame* frame = app.MainFrame();
    bool ended = false;
    frame->onClosed = [&] { ended = true; };
    const QString settings = CSpoolexApp::Section(QStringLiteral("Settings"));

    EXPECT_TRUE(frame->onCommand(CSpoolexMainFrame::ID_TRAY_MODE, platform::kCommandNotify, nullptr));
    EXPECT_TRUE(frame->IsTrayMode());
    EXPECT_TRUE(frame->TrayIcon().IsShown());
    EXPECT_EQ(frame->TrayIcon().Tip(), QStringLiteral("Orvane LPD"));
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(app.GetProfileIntEx(settings, QStringLiteral("TrayIcon"), 0), 1);

    // A double click on the icon runs the menu's first item, Restore.
    frame->TrayIcon().OnDoubleClick();
    EXPECT_TRUE(frame->isVisible());
    // Closing the window, and the File menu's Close, only hide it.
    frame->close();
    EXPECT_FALSE(frame->isVisible());
    frame->TrayIcon().OnDoubleClick();
    frame->onCommand(CSpoolexMainFrame::ID_APP_EXIT, platform::kCommandNotify, nullptr);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(ended);

    frame->TrayIcon().Menu()->actions().last()->trigger();
    EXPECT_TRUE(ended);
}

// Exit from the tray while a job prints asks first; a job stopped so is marked in the list and
// the log, and started again it prints whole from its spool files.
TEST_F(TrayFrameTest, ExitWhilePrintingAsksAndMarksTheStoppedJob)
{
    CSpoolexMainFrame* frame = app.MainFrame();
    bool ended = false;
    frame->onClosed = [&] { ended = true; };
    CPrintQueue* queue = app.GetOrCreateQueue(QStringLiteral("lp"), true);
    queue->SetOptions(CPrintQueue::kDefaultOptions | CPrintQueue::HoldWithoutPrinting);
    const QString data = queue->GetDataSpoolPath(QStringLiteral("dfA001h"));
    {
        QFile file(data);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("long printout\n") > 0);
        QFile control(queue->GetControlSpoolPath(QStringLiteral("cfA001h")));
        ASSERT_TRUE(control.open(QIODevice::WriteOnly)
                    && control.write("Pbob\nNreport.txt\nldfA001h\n") > 0);
    }
    CPrintJob* job = app.AddJob(QStringLiteral("lp"), QStringLiteral("cfA001h"), true);
    ASSERT_NE(job, nullptr);
    // The printer thread has started it.
    job->SetRequestPending(true);
    job->Request().owner = reinterpret_cast<std::uintptr_t>(job);
    app.OnPrinterStatus(job->Request(), PrinterJobStatus::Printing);
    ASSERT_EQ(job->JobState(), CPrintJob::Printing);
    EXPECT_TRUE(frame->onCommand(CSpoolexMainFrame::ID_TRAY_MODE, platform::kCommandNotify, nullptr));

    {
        testsupport::ScriptedMessageBoxes boxes({platform::IDNO});
        frame->TrayIcon().Menu()->actions().last()->trigger();
        EXPECT_FALSE(ended);
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.requests()[0].text.startsWith(
            QStringLiteral("Job number 1 of queue lp is printing.")))
            << boxes.requests()[0].text.toStdString();
    }
    {
        testsupport::ScriptedMessageBoxes boxes({platform::IDYES});
        frame->TrayIcon().Menu()->actions().last()->trigger();
        EXPECT_TRUE(ended);
        EXPECT_EQ(boxes.requests().size(), 1u);
    }
    // The program ends: the cut job is marked, in the log too.
    app.StopServer();
    QFile log(app.GetLogFileName(true));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains(
        "Queue lp job number 1 stopped while printing - it prints again from the start"));

    // At the next start the list shows it; started, it prints its whole spool file again.
    CPrintJob loaded(&app);
    ASSERT_TRUE(loaded.LoadControlFile(queue, QStringLiteral("cfA001h.cfa")));
    EXPECT_TRUE(loaded.IsStoppedMidPrint());
    loaded.SetJobStateField(CPrintJob::Held);
    EXPECT_EQ(loaded.GetStateText(), QStringLiteral("Held (stopped while printing)"));
    loaded.Print();
    EXPECT_FALSE(loaded.IsStoppedMidPrint());
    EXPECT_EQ(loaded.Request().inputFiles, QStringList{data});
    EXPECT_FALSE(QFileInfo::exists(queue->SpoolFolder() + QStringLiteral("cfA001h.stp")));
}

TEST_F(TrayFrameTest, LeavingTrayModeRemovesTheIconAndIsRemembered)
{
    CSpoolexMainFrame* frame = app.MainFrame();
    frame->SetTrayMode(true);
    ASSERT_TRUE(frame->IsTrayMode());
    frame->onCommand(CSpoolexMainFrame::ID_TRAY_MODE, platform::kCommandNotify, nullptr);
    EXPECT_FALSE(frame->IsTrayMode());
    EXPECT_TRUE(frame->IsCloseAllowed());
    EXPECT_FALSE(frame->TrayIcon().IsShown());
    EXPECT_EQ(app.GetProfileIntEx(CSpoolexApp::Section(QStringLiteral("Settings")),
                                  QStringLiteral("TrayIcon"), 1),
              0);
}

} // namespace
