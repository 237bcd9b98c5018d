// The main frame's session slots, tabs, window list, one-second tick and closing.
#include "FrameTestBed.h"

#include "termora/shell/CTermoraToolbarWindow.h"
#include "termora/shell/FrameToolbars.h"
#include "termora/shell/MainMenuResource.h"
#include "termora/shell/SessionWindowList.h"
#include "termora/shell/ShellMessages.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QMenu>
#include <QScrollArea>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using frametest::FrameBed;
using frametest::MarkableSession;

namespace {

// The command ids of the Host menu's last part, after Disable Logging and its separator (the
// window list and Exit), separators as 0.
std::vector<std::uint32_t> frameHostMenuIds(const CMainFrame& frame)
{
    std::vector<std::uint32_t> ids;
    bool tail = false;
    for (QAction* action : frame.HostMenu()->actions()) {
        const std::uint32_t id = action->isSeparator() ? 0 : SessionWindowList::CommandOf(action);
        if (tail)
            ids.push_back(id);
        if (id == 33422)
            tail = true;
    }
    if (!ids.empty())
        ids.erase(ids.begin());
    return ids;
}

int frameActiveNumber(const CMainFrame& frame)
{
    const CTermoraSession* active = frame.GetActiveSession();
    return active ? active->GetSessionNumber() : 0;
}

} // namespace

TEST(MainFrameSlots, NumbersComeFromThePreferredNumberElseTheLowestFree)
{
    FrameBed bed;
    bed.store->configuration.maximumSessions = 5;
    auto& frame = bed.MakeFrame();
    CTermoraSession* three = frame.OpenSession(-1, bed.AddProfile("Three", 0, 3));
    CTermoraSession* alsoThree = frame.OpenSession(-1, bed.AddProfile("AlsoThree", 0, 3));
    CTermoraSession* tooHigh = frame.OpenSession(-1, bed.AddProfile("TooHigh", 0, 6));
    CTermoraSession* none = frame.OpenSession(-1, bed.AddProfile("None"));
    ASSERT_TRUE(three && alsoThree && tooHigh && none);
    EXPECT_EQ(three->GetSessionNumber(), 3);
    EXPECT_EQ(alsoThree->GetSessionNumber(), 1);
    EXPECT_EQ(tooHigh->GetSessionNumber(), 2);
    EXPECT_EQ(none->GetSessionNumber(), 4);
    EXPECT_EQ(frame.Slots().OpenCount(), 4);
    EXPECT_EQ(frame.FindFreeSessionNumber(), 5);
    // Each new session is bound to the view as it opens.
    EXPECT_EQ(frame.GetActiveSession(), none);
    EXPECT_TRUE(none->IsShown());
    EXPECT_FALSE(three->IsShown());
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("4: None - Termora 4.0.8"));
    EXPECT_TRUE(bed.boxes.requests().empty());
}

TEST(MainFrameSlots, FullTableRefusesOrHandsTheSessionToANewInstance)
{
    FrameBed bed;
    bed.store->configuration.maximumSessions = 1;
    auto& frame = bed.MakeFrame();
    ASSERT_NE(frame.OpenSession(-1, bed.AddProfile("First")), nullptr);
    EXPECT_EQ(frame.OpenSession(-1, bed.AddProfile("Second")), nullptr);
    ASSERT_EQ(bed.boxes.requests().size(), 1u);
    EXPECT_EQ(bed.boxes.requests()[0].text,
              QStringLiteral("Can't start session Second - all sessions in use."));
    EXPECT_EQ(frame.OpenSession(1, bed.AddProfile("Numbered")), nullptr);
    ASSERT_EQ(bed.boxes.requests().size(), 2u);
    EXPECT_EQ(bed.boxes.requests()[1].text,
              QStringLiteral("Can't start session Numbered - session 1 in use."));

    // A session per window: another instance opens it, unless that instance cannot start.
    bed.store->configuration.preferences = ProgramConfiguration::kSessionInNewWindow;
    EXPECT_EQ(frame.OpenSession(-1, bed.AddProfile("Elsewhere")), nullptr);
    EXPECT_EQ(frame.instances, QStringList {"Elsewhere"});
    EXPECT_EQ(bed.boxes.requests().size(), 2u);
    frame.instanceStarts = false;
    EXPECT_EQ(frame.OpenSession(-1, bed.AddProfile("Here")), nullptr);
    EXPECT_EQ(bed.boxes.requests().size(), 3u);
    EXPECT_EQ(frame.Slots().OpenCount(), 1);
    EXPECT_EQ(frame.created, QStringList {"First"});
}

TEST(MainFrameSlots, LookupsByNameTopicAndSessionNumber)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    auto topical = bed.AddProfile("Payroll");
    topical->DDETopic = QStringLiteral("PAYDDE");
    const auto sessions = bed.OpenSessions(2);
    CTermoraSession* payroll = frame.OpenSession(-1, topical);
    ASSERT_NE(payroll, nullptr);
    ASSERT_EQ(payroll->GetSessionNumber(), 3);

    EXPECT_EQ(frame.FindSessionByName("S2"), sessions[1]);
    EXPECT_EQ(frame.FindSessionByName("s2"), nullptr);
    const struct
    {
        const char* topic;
        CTermoraSession* expected;
    } cases[] = {
        {"paydde", payroll},     // its own topic, any case
        {"Payroll", nullptr},    // a profile with a topic is not found by its name
        {"s1", sessions[0]},     // no topic: the profile name
        {"SESSION#3", payroll},  // the number prefix in any case
        {"session#2", sessions[1]},
        {"session#0", nullptr},
        {"session#100", nullptr},
        {"session#4", nullptr},  // a free slot
        {"session#x", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frame.FindSessionByTopic(QString::fromLatin1(c.topic)), c.expected) << c.topic;
}

TEST(MainFrameSlots, TabsAppearWithTheSecondSessionAndGoWithIt)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    ASSERT_NE(frame.Tabs(), nullptr);
    const auto first = bed.OpenSessions(1);
    EXPECT_EQ(frame.Tabs()->Count(), 0);
    CTermoraSession* second = frame.OpenSession(-1, bed.AddProfile("Second"));
    ASSERT_EQ(frame.Tabs()->Count(), 2);
    EXPECT_EQ(frame.Tabs()->TabText(0), QStringLiteral("1: S1"));
    EXPECT_EQ(frame.Tabs()->TabText(1), QStringLiteral("2: Second"));
    EXPECT_EQ(frame.Tabs()->TabTip(1), QStringLiteral("Second"));
    EXPECT_EQ(frame.Tabs()->CurrentIndex(), 1);

    // News on the session in the background highlights its tab until it is shown.
    frame.HighlightSessionTab(first[0]);
    EXPECT_TRUE(frame.Tabs()->IsHighlighted(0));
    // The user picks the tab.
    frame.Tabs()->Bar()->setCurrentIndex(0);
    EXPECT_EQ(frame.GetActiveSession(), first[0]);
    EXPECT_FALSE(frame.Tabs()->IsHighlighted(0));
    EXPECT_FALSE(second->IsShown());

    frame.CloseSession(second);
    EXPECT_EQ(frame.Tabs()->Count(), 0);
}

TEST(MainFrameSlots, NoTabsWhenThePreferencesSaySo)
{
    FrameBed bed;
    bed.store->configuration.preferences = ProgramConfiguration::kNoSessionTabs;
    auto& frame = bed.MakeFrame();
    bed.OpenSessions(2);
    EXPECT_EQ(frame.Tabs(), nullptr);
    // The view's place (which pans it when the window is small) is the frame's central widget.
    const auto* place = qobject_cast<const QScrollArea*>(frame.centralWidget());
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->widget(), frame.ViewWidget());
}

TEST(MainFrameSlots, ClosingTheShownSessionShowsTheNextHigherOneGoingRound)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    const auto s = bed.OpenSessions(3);
    frame.ActivateSession(s[1]);
    frame.CloseSession(s[1]);
    EXPECT_EQ(frame.GetActiveSession(), s[2]);
    EXPECT_TRUE(s[2]->IsShown());
    frame.CloseSession(s[2]);
    EXPECT_EQ(frame.GetActiveSession(), s[0]);
    // Closing a session in the background leaves the shown one.
    CTermoraSession* fourth = frame.OpenSession(-1, bed.AddProfile("Fourth"));
    frame.ActivateSession(s[0]);
    frame.CloseSession(fourth);
    EXPECT_EQ(frame.GetActiveSession(), s[0]);
    frame.CloseSession(s[0]);
    EXPECT_EQ(frame.GetActiveSession(), nullptr);
    EXPECT_EQ(frame.Slots().OpenCount(), 0);
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Termora 4.0.8"));
}

TEST(MainFrameSlots, NextAndPreviousSessionGoRound)
{
    FrameBed bed;
    bed.store->configuration.maximumSessions = 6;
    auto& frame = bed.MakeFrame();
    frame.OpenSession(-1, bed.AddProfile("Two", 0, 2));
    frame.OpenSession(-1, bed.AddProfile("Five", 0, 5));
    frame.OpenSession(-1, bed.AddProfile("Six", 0, 6));
    ASSERT_EQ(frameActiveNumber(frame), 6);
    std::vector<int> forward;
    for (int i = 0; i < 4; ++i) {
        frame.RunCommand(menuid::NextSession);
        forward.push_back(frameActiveNumber(frame));
    }
    EXPECT_EQ(forward, (std::vector<int> {2, 5, 6, 2}));
    std::vector<int> backward;
    for (int i = 0; i < 4; ++i) {
        frame.RunCommand(menuid::PreviousSession);
        backward.push_back(frameActiveNumber(frame));
    }
    EXPECT_EQ(backward, (std::vector<int> {6, 5, 2, 6}));
}

TEST(MainFrameSlots, WindowListFollowsTheOpenSessions)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    const std::uint32_t exitId = menuid::Exit;
    const auto s = bed.OpenSessions(1);
    EXPECT_EQ(frameHostMenuIds(frame), (std::vector<std::uint32_t> {exitId}));
    const auto more = bed.OpenSessions(2);
    EXPECT_EQ(frameHostMenuIds(frame), (std::vector<std::uint32_t> {32001, 32002, 32003, 0, exitId}));
    EXPECT_EQ(frame.HostMenu()->actions()[frame.HostMenu()->actions().size() - 5]->text(),
              QStringLiteral("&1 S1"));
    EXPECT_EQ(frame.HostMenu()->actions().last()->text(), QStringLiteral("E&xit"));

    frame.CloseSession(more[0]);
    EXPECT_EQ(frameHostMenuIds(frame), (std::vector<std::uint32_t> {32001, 32003, 0, exitId}));
    // With one session left the list goes: no entry of a closed session stays behind.
    frame.CloseSession(more[1]);
    EXPECT_EQ(frameHostMenuIds(frame), (std::vector<std::uint32_t> {exitId}));
    const auto second = bed.OpenSessions(1);
    EXPECT_EQ(frameHostMenuIds(frame), (std::vector<std::uint32_t> {32001, 32002, 0, exitId}));
    SessionWindowList::UpdateEntries(*frame.HostMenu(), frame.Slots());
    const QList<QAction*> entries = frame.HostMenu()->actions().mid(
        frame.HostMenu()->actions().size() - 4, 2);
    EXPECT_TRUE(entries[0]->isEnabled());
    EXPECT_FALSE(entries[0]->isChecked());
    EXPECT_TRUE(entries[1]->isChecked());
    frame.CloseSession(second[0]);

    // An entry activates its session; one of an empty slot changes nothing.
    const auto later = bed.OpenSessions(1);
    EXPECT_EQ(frame.GetActiveSession(), later[0]);
    EXPECT_TRUE(frame.RunCommand(32001));
    EXPECT_EQ(frame.GetActiveSession(), s[0]);
    EXPECT_TRUE(frame.RunCommand(32009));
    EXPECT_EQ(frame.GetActiveSession(), s[0]);
}

TEST(MainFrameSlots, WindowListEntryTextsFromTenOnHaveNoMnemonic)
{
    EXPECT_EQ(SessionWindowList::EntryText(9, "Host"), QStringLiteral("&9 Host"));
    EXPECT_EQ(SessionWindowList::EntryText(10, "Host"), QStringLiteral("10 Host"));
}

// A command line another instance handed over (perhaps one this frame started for a new window,
// refused by MaxInstances) opens here; it never starts yet another instance.
TEST(MainFrameSlots, AHandedOverCommandLineOpensInThisWindow)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    ASSERT_EQ(bed.OpenSessions(1).size(), 1u);
    bed.store->configuration.preferences = ProgramConfiguration::kSessionInNewWindow;
    bed.AddProfile("Target");
    frame.OpenCommandLine(TermoraCommandLine {QStringLiteral("Target")});
    EXPECT_TRUE(frame.instances.isEmpty());
    EXPECT_EQ(frame.created.last(), QStringLiteral("Target"));
    EXPECT_EQ(frame.Slots().OpenCount(), 2);
}

TEST(MainFrameTick, MarkedSessionsAreClosedAfterTheTick)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    const auto s = bed.OpenSessions(3);
    static_cast<MarkableSession*>(s[1])->MarkForClosing();
    frame.onTimer(shellmsg::kClockTimerId);
    // Closed when the posted message arrives, not inside the tick.
    EXPECT_TRUE(frame.IsSessionOpen(s[1]));
    ASSERT_TRUE(bed.PumpUntil([&] { return !frame.IsSessionOpen(s[1]); }));
    EXPECT_EQ(frame.Slots().OpenCount(), 2);
    EXPECT_TRUE(frame.IsSessionOpen(s[0]));
    EXPECT_TRUE(frame.IsSessionOpen(s[2]));
}

// A session that marks itself for closing and then shows a box: the box's modal loop runs the
// tick and posted messages, yet the session must live until the box returns to its code.
TEST(MainFrameTick, NoSessionIsClosedWhileABoxIsShown)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    const auto s = bed.OpenSessions(2);
    static_cast<MarkableSession*>(s[0])->MarkForClosing();
    bool openAfterTheTick = false;
    bool closeIgnored = false;
    auto previous = platform::setMessageBoxHandler([&](const platform::MessageBoxRequest&) {
        frame.onTimer(shellmsg::kClockTimerId);
        platform::pumpUntil([] { return false; }, 100);
        openAfterTheTick = frame.IsSessionOpen(s[0]);
        closeIgnored = !frame.close();
        return int(platform::IDOK);
    });
    platform::messageBox(QStringLiteral("the session's box"));
    platform::setMessageBoxHandler(previous);
    EXPECT_TRUE(openAfterTheTick);
    EXPECT_TRUE(closeIgnored);
    EXPECT_EQ(frame.Slots().OpenCount(), 2);

    // Outside the box the next tick carries out the close the user asked for meanwhile.
    frame.onTimer(shellmsg::kClockTimerId);
    EXPECT_EQ(frame.Slots().OpenCount(), 0);
}

TEST(MainFrameTick, CloseRequestsForUnmarkedOrGoneSessionsAreDropped)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    const auto s = bed.OpenSessions(2);
    frame.onMessage(shellmsg::WM_CLOSE_SESSION, 0, reinterpret_cast<std::intptr_t>(s[0]));
    EXPECT_TRUE(frame.IsSessionOpen(s[0]));
    static_cast<MarkableSession*>(s[0])->MarkForClosing();
    frame.onMessage(shellmsg::WM_CLOSE_SESSION, 0, reinterpret_cast<std::intptr_t>(s[0]));
    EXPECT_FALSE(frame.IsSessionOpen(s[0]));
    // The same pointer again: only compared, never followed.
    frame.onMessage(shellmsg::WM_CLOSE_SESSION, 0, reinterpret_cast<std::intptr_t>(s[0]));
    EXPECT_EQ(frame.Slots().OpenCount(), 1);
}

TEST(MainFrameTick, TimersOfNoScriptAreStopped)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    frame.setTimer(110, 60000);
    frame.onTimer(110);
    EXPECT_FALSE(frame.hasTimer(110));
}

TEST(MainFrameClosing, PreferencesDecideWhetherOpenSessionsLetTheWindowClose)
{
    const struct
    {
        std::uint32_t preferences;
        std::vector<int> answers;
        bool closes;
        const char* text;
    } cases[] = {
        {0, {}, true, nullptr},
        {CMainFrame::kSessionsNotClosedByUser, {}, false,
         "There are still 2 sessions active.\nPlease close all sessions before terminating "
         "Termora."},
        {ProgramConfiguration::kConfirmTerminateWhileConnected, {platform::IDNO}, false,
         "There are still 2 sessions active.\nAre you sure you want to exit?"},
        {ProgramConfiguration::kConfirmTerminateWhileConnected, {platform::IDYES}, true,
         "There are still 2 sessions active.\nAre you sure you want to exit?"},
    };
    for (const auto& c : cases) {
        FrameBed bed;
        auto& frame = bed.MakeFrame();
        bed.OpenSessions(2);
        bed.store->configuration.preferences = c.preferences;
        for (int answer : c.answers)
            bed.boxes.push(answer);
        frame.show();
        EXPECT_EQ(frame.close(), c.closes) << c.preferences;
        EXPECT_EQ(frame.Slots().OpenCount(), c.closes ? 0 : 2);
        if (c.text) {
            ASSERT_EQ(bed.boxes.requests().size(), 1u);
            EXPECT_EQ(bed.boxes.requests()[0].text, QString::fromUtf8(c.text));
        } else {
            EXPECT_TRUE(bed.boxes.requests().empty());
        }
    }
}

TEST(MainFrameClosing, LastSessionClosedEndsTheProgramWhenAsked)
{
    FrameBed bed;
    bed.store->configuration.preferences = ProgramConfiguration::kTerminateWithLastSession;
    auto& frame = bed.MakeFrame();
    frame.show();
    const auto s = bed.OpenSessions(1);
    frame.CloseSession(s[0]);
    EXPECT_TRUE(frame.isVisible());
    ASSERT_TRUE(bed.PumpUntil([&] { return !frame.isVisible(); }));
}

TEST(MainFrameWindow, MaximumSizeFollowsTheActiveSessionsScreen)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    const QSize unlimited(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    frame.show();
    EXPECT_EQ(frame.maximumSize(), unlimited);

    CTermoraSession* session = bed.OpenSessions(1)[0];
    ASSERT_EQ(frame.GetActiveSession(), session);
    frame.resize(4000, 3000);
    QCoreApplication::processEvents();
    // The frame grows only until the view's client area holds the whole screen.
    const QSize screen(session->Columns() * session->Presentation().CellWidth(),
                       (session->Rows() + session->Presentation().StatusLineRows())
                           * session->Presentation().CellHeight());
    EXPECT_EQ(frame.ViewWidget()->contentsRect().size(), screen);
    EXPECT_EQ(frame.maximumSize(), frame.size());

    frame.CloseSession(session);
    EXPECT_EQ(frame.maximumSize(), unlimited);
}

TEST(MainFrameWindow, AScalableFontFittedToTheWindowLeavesTheSizeUnlimited)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    const QSize unlimited(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    frame.show();
    auto profile = bed.AddProfile(QStringLiteral("Fitted"));
    profile->FontOptions |= fontopt::ScaleToWindow;
    CTermoraSession* session = frame.OpenSession(-1, profile);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(session->Presentation().Fonts().Scalable());
    frame.resize(400, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.maximumSize(), unlimited);
    frame.resize(4000, 3000);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.maximumSize(), unlimited);
}

TEST(MainFrameWindow, ViewHasAClientEdgeExceptWhileMaximised)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    auto* view = new QFrame;
    frame.SetView(view, &bed.view);
    frame.show();
    EXPECT_NE(view->frameShape(), QFrame::NoFrame);
    EXPECT_GT(view->frameWidth(), 0);

    frame.showMaximized();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->frameShape(), QFrame::NoFrame);

    frame.showNormal();
    QCoreApplication::processEvents();
    EXPECT_NE(view->frameShape(), QFrame::NoFrame);
}

TEST(MainFrameWindow, WindowStepsNeedAnotherInstance)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    // No section of instances: nothing to step to, and the commands do nothing.
    EXPECT_FALSE(frame.CanStepWindows());
    EXPECT_TRUE(frame.RunCommand(menuid::NextWindow));
    EXPECT_TRUE(frame.RunCommand(menuid::PreviousWindow));
}

// A DDE connect that takes the number while the new session is being made: the session already
// in the slot stays, the new one goes again and the user is told the number is in use.
TEST(MainFrameSlots, ANumberTakenWhileTheSessionIsMadeKeepsTheSessionThatTookIt)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    auto first = bed.AddProfile(QStringLiteral("First"));
    auto other = bed.AddProfile(QStringLiteral("Other"));
    CTermoraSession* taker = nullptr;
    frame.whileCreating = [&] { taker = frame.OpenSession(1, other); };
    EXPECT_EQ(frame.OpenSession(1, first), nullptr);
    ASSERT_NE(taker, nullptr);
    EXPECT_EQ(frame.Slots().At(1), taker);
    EXPECT_EQ(frame.Slots().OpenCount(), 1);
    ASSERT_FALSE(bed.boxes.requests().empty());
    EXPECT_EQ(bed.boxes.requests().back().text,
              QStringLiteral("Can't start session First - session 1 in use."));
}

// The toolbar buttons follow what the program handles, and while nothing happens nothing runs:
// an idle frame does not wake to bring its buttons in step (nor does the step itself start
// another). The one-second tick, which is something handled, is stopped here.
TEST(MainFrameWindow, ToolbarButtonsFollowWhatIsHandledAndRestWhileNothingHappens)
{
    FrameBed bed;
    auto& frame = bed.MakeFrameWithView();
    frame.show();
    frame.OnStartupContinue();
    frame.platform::MessageWindow::killTimer(shellmsg::kClockTimerId);
    auto* update = frame.findChild<QTimer*>(QStringLiteral("ToolbarButtonUpdate"));
    ASSERT_NE(update, nullptr);
    int runs = 0;
    QObject::connect(update, &QTimer::timeout, [&] { ++runs; });
    // The events that come, handled as they come; no timer of the test's own among them.
    const auto quietFor = [&](int ms) {
        const int before = runs;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return runs == before;
    };
    // A step whose buttons changed repaints them, which the next step finds as they are.
    bool quiet = false;
    for (int tries = 0; tries < 10 && !quiet; ++tries)
        quiet = quietFor(700);
    ASSERT_TRUE(quiet) << runs << " steps";
    EXPECT_TRUE(quietFor(700));

    // A session opened by a posted call: the standard bar's Close comes alive without anyone
    // asking for the step.
    CTermoraToolbarWindow* standard = frame.Toolbars().Find(QStringLiteral("Standard"));
    ASSERT_NE(standard, nullptr);
    QToolButton* close = nullptr;
    for (int i = 0; i < standard->ButtonCount(); ++i) {
        if (standard->Button(i).command == int(menuid::Close))
            close = standard->ButtonWidget(i);
    }
    ASSERT_NE(close, nullptr);
    ASSERT_FALSE(close->isEnabled());
    QMetaObject::invokeMethod(
        &frame, [&] { frame.OpenSession(-1, bed.AddProfile("Posted")); }, Qt::QueuedConnection);
    EXPECT_TRUE(bed.PumpUntil([&] { return close->isEnabled(); }));
}
