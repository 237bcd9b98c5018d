// The main frame: its place on the screen survives a restart, the Setup menu lists the queues,
// closing the plain window ends the program, and in tray mode only the tray menu's Exit does.
#include "spoolex/CPrintQueue.h"
#include "spoolex/SpoolexStrings.h"
#include "spoolex/ui/CPersistentFrame.h"
#include "spoolex/ui/CSpoolexDesktopApp.h"
#include "spoolex/ui/CSpoolexMainFrame.h"
#include "spoolex/ui/CTrayIcon.h"
#include "spoolex/ui/tests/SpoolexUiBed.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

namespace {

TEST(PersistentFrameTest, PlacementIsRestoredWhenFirstShown)
{
    SpoolexUiBed bed;
    const QString section = CSpoolexApp::Section(QStringLiteral("Window size"));
    const QRect fallback(QPoint(10, 10), QPoint(699, 224));
    // The rectangle's top left is the frame's, title bar included; its size the window's.
    const auto placement = [](const CPersistentFrame& frame) {
        return QRect(frame.pos(), frame.size());
    };
    {
        CPersistentFrame frame(*bed.app, section, fallback);
        frame.show();
        EXPECT_EQ(placement(frame), fallback);
        frame.move(40, 50);
        frame.resize(300, 200);
        frame.close();
    }
    EXPECT_EQ(bed.app->GetProfileStringEx(section, QStringLiteral("Rect")),
              QStringLiteral("40 50 340 250"));
    {
        CPersistentFrame frame(*bed.app, section, fallback);
        frame.show();
        EXPECT_EQ(placement(frame), QRect(40, 50, 300, 200));
    }
    // A stored rectangle that cannot be a window leaves the default.
    for (const char* damaged : {"10 10 10 300", "a b c d", "1 2 3"}) {
        SCOPED_TRACE(damaged);
        bed.app->WriteProfileStringEx(section, QStringLiteral("Rect"), QString::fromLatin1(damaged));
        CPersistentFrame frame(*bed.app, section, fallback);
        frame.show();
        EXPECT_EQ(placement(frame), fallback);
    }
}

struct OnScreenCase
{
    const char* name;
    QRect wanted;
    QRect expected;
};

void PrintTo(const OnScreenCase& row, std::ostream* out)
{
    *out << row.name;
}

class KeepOnScreenTable : public ::testing::TestWithParam<OnScreenCase>
{
};

// The available area of a 1920x1080 screen with a 40-pixel panel at its top.
const QRect kAvailable(0, 40, 1920, 1040);

TEST_P(KeepOnScreenTable, KeepsTheFrameOnTheAvailableArea)
{
    const OnScreenCase& row = GetParam();
    EXPECT_EQ(CPersistentFrame::KeepOnScreen(row.wanted, kAvailable), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, KeepOnScreenTable,
    ::testing::Values(
        OnScreenCase{"InsideStaysAsItIs", QRect(100, 100, 690, 215), QRect(100, 100, 690, 215)},
        OnScreenCase{"TitleBarAboveTheTopComesDown", QRect(10, 10, 690, 215),
                     QRect(10, 40, 690, 215)},
        OnScreenCase{"NegativeTopComesDown", QRect(10, -300, 690, 215), QRect(10, 40, 690, 215)},
        OnScreenCase{"LeftOfTheScreenComesIn", QRect(-500, 200, 690, 215),
                     QRect(0, 200, 690, 215)},
        OnScreenCase{"PastTheBottomRightComesBack", QRect(1800, 1000, 690, 215),
                     QRect(1230, 865, 690, 215)},
        OnScreenCase{"LargerThanTheScreenShrinksToIt", QRect(-10, 0, 4000, 3000), kAvailable},
        OnScreenCase{"OnAnotherScreenComesOntoThisOne", QRect(3000, 500, 690, 215),
                     QRect(1230, 500, 690, 215)}),
    [](const ::testing::TestParamInfo<OnScreenCase>& info) { return std::string(info.param.name); });

// A stored placement whose title bar lies above the screen opens with it on the screen.
TEST(PersistentFrameTest, StoredPlacementAboveTheScreenIsBroughtOnto)
{
    SpoolexUiBed bed;
    const QString section = CSpoolexApp::Section(QStringLiteral("Window size"));
    bed.app->WriteProfileStringEx(section, QStringLiteral("Rect"), QStringLiteral("30 -200 330 0"));
    CPersistentFrame frame(*bed.app, section, QRect(QPoint(10, 10), QPoint(699, 224)));
    frame.show();
    const QRect available = frame.screen()->availableGeometry();
    EXPECT_EQ(frame.frameGeometry().top(), available.top());
    EXPECT_EQ(frame.pos().x(), 30);
    EXPECT_EQ(frame.size(), QSize(300, 200));
}

class MainFrameTest : public ::testing::Test
{
protected:
    MainFrameTest()
    {
        InstallSpoolexStringTables();
        app.SetDataFolder(m_data.path() + QStringLiteral("/data/"));
        app.WriteProfileIntEx(CSpoolexApp::Section(QStringLiteral("Settings")),
                              QStringLiteral("Port"), SpoolexUiBed::freePort());
        EXPECT_TRUE(app.InitInstance(false));
    }

    ConfigSandbox sandbox;

private:
    QTemporaryDir m_data;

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
    frame->move(20, 30);
    frame->resize(500, 250);
    // The File menu's Close asks the frame to close.
    EXPECT_TRUE(frame->onCommand(CSpoolexMainFrame::ID_APP_EXIT, platform::kCommandNotify, nullptr));
    EXPECT_TRUE(ended);
    EXPECT_EQ(app.GetProfileStringEx(CSpoolexApp::Section(QStringLiteral("Window size")),
                                     QStringLiteral("Rect")),
              QStringLiteral("20 30 520 280"));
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
