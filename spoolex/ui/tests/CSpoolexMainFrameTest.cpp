// The main frame: the Setup menu lists the queues, closing the plain window ends the program and
// keeps its place, and in tray mode only the tray menu's Exit does.
#include "spoolex/CPrintQueue.h"
#include "spoolex/SpoolexStrings.h"
#include "spoolex/ui/CSpoolexDesktopApp.h"
#include "spoolex/ui/CSpoolexMainFrame.h"
#include "spoolex/ui/CTrayIcon.h"
#include "spoolex/ui/tests/SpoolexUiBed.h"

#include <QAction>
#include <QApplication>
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
