// Termora as a user runs it, on a virtual X server: the application object and its main frame
// started with a command line, keys typed with xdotool (real X key events to the focused window),
// the screen's pixels read back from the server, and real hosts on 127.0.0.1 (the Hercules 3270
// console with a fixed logo, a telnet daemon with a shell). A second start of the real program
// hands its command line to the first, and closing with Host > Exit saves the settings for the
// next start.
#include "platform/MessagePump.h"
#include "platform/ProfileStore.h"
#include "platform/StringTable.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/TerminalFamilies.h"
#include "termora/shell/CMainFrame.h"
#include "termora/shell/CTermoraApp.h"
#include "termora/shell/SessionTabs.h"
#include "tests/gui/CellInk.h"
#include "tests/gui/XdoTool.h"
#include "tests/gui/XvfbServer.h"
#include "tests/peers/HerculesConsole.h"
#include "tests/peers/PeerNetwork.h"
#include "tests/peers/PeerProcess.h"
#include "tests/peers/TermoraSandbox.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTabBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Only reached when something is broken.
constexpr std::uint32_t kHostWaitMs = 15000;
constexpr std::uint32_t kPaintWaitMs = 5000;

class TermoraWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { TermoraSandbox::InstallApplication(); }

    void SetUp() override
    {
        XvfbServer* server = XvfbServer::current();
        if (!server)
            GTEST_FAIL() << "Xvfb (package xvfb) is not installed";
        if (XdoTool::find().isEmpty())
            GTEST_FAIL() << "xdotool (package xdotool) is not installed";
        ASSERT_TRUE(server->running()) << server->failure().toStdString();

        // The user's folders, all private to the test: settings, policies (none), data, the
        // instance section, home and the current folder.
        ASSERT_NO_FATAL_FAILURE(m_termora.Prepare());
    }

    void TearDown() override { m_termora.Restore(); }

    QString root(const char* name) const { return m_termora.root(name); }

    // ---- Hosts ----

    // inetutils telnetd with a shell (no login), run by socat for each connection; its port.
    unsigned startTelnetDaemon()
    {
        const QString socat = PeerProcess::find(QStringLiteral("socat"));
        const QString telnetd = PeerProcess::find(QStringLiteral("telnetd"));
        if (socat.isEmpty() || telnetd.isEmpty())
            return 0;
        const unsigned port = peers::freePort();
        const QString listen = QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr,fork");
        if (!m_telnetd.start(socat, {listen.arg(port),
                                     QStringLiteral("EXEC:%1 -h -E /bin/sh,nofork").arg(telnetd)})
            || !peers::waitListening(port))
            return 0;
        return port;
    }

    // ---- The program ----

    // The application object and its real main frame, started with the command line's words.
    void startTermora(const QStringList& words) { m_termora.Start(words); }

    // Gives the frame the keyboard focus as a user's click would (there is no window manager),
    // and keeps the pointer off the window, so no tooltip covers the screen.
    void focusFrame()
    {
        QString failure;
        ASSERT_TRUE(XdoTool::run({QStringLiteral("mousemove"), QStringLiteral("1023"),
                                  QStringLiteral("767")},
                                 &failure))
            << failure.toStdString();
        ASSERT_TRUE(XdoTool::run({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                  QString::number(m_termora.frame->winId())},
                                 &failure))
            << failure.toStdString();
        ASSERT_TRUE(platform::pumpUntil(
            [&] {
                return m_termora.frame->isActiveWindow()
                       && m_termora.frame->ViewWidget()->hasFocus();
            },
            kPaintWaitMs))
            << "the frame did not get the keyboard focus";
    }

    void xdotool(const QStringList& arguments)
    {
        QString failure;
        ASSERT_TRUE(XdoTool::run(arguments, &failure)) << failure.toStdString();
    }

    CTermoraSession* activeSession() const
    {
        return m_termora.frame ? m_termora.frame->GetActiveSession() : nullptr;
    }

    // A row's text in Unicode (the cells of a 3270 session hold host codes; the character
    // families keep their own cells), trailing blanks removed.
    static QString rowText(const CTermoraSession& session, int row)
    {
        if (IsCharacterFamily(session.CurrentFamily())) {
            QString text = session.ScreenRowText(row);
            while (text.endsWith(u' '))
                text.chop(1);
            return text;
        }
        QString text = session.GetRowText(row);
        text.chop(2); // the line end
        return text;
    }
    static QStringList screenText(const CTermoraSession& session)
    {
        QStringList rows;
        for (int row = 0; row < session.Rows(); ++row)
            rows.append(rowText(session, row));
        return rows;
    }
    static std::string described(const CTermoraSession* session)
    {
        if (!session)
            return "no active session";
        return ("status: " + session->StatusMessage() + "\nscreen:\n"
                + screenText(*session).join(u'\n'))
            .toStdString();
    }

    // The ink of a row's cells on the X screen, columns [first, last].
    static QString inkOf(const CTermoraSession& session, int row, int first, int last)
    {
        const QImage picture = CellInk::grab(session.GetScreenRect());

        return CellInk::rowPattern(picture, row, session.Columns(), session.CellWidth(),
                                   session.CellHeight())
            .mid(first, last - first + 1);
    }
    static QString textOf(const CTermoraSession& session, int row, int first, int last)
    {
        return CellInk::textPattern(rowText(session, row).leftJustified(session.Columns()))
            .mid(first, last - first + 1);
    }
    // Waits until the screen shows the row's text in its cells (the paint may still be under
    // way); the last picture's ink, for the comparison.
    static QString waitForInk(const CTermoraSession& session, int row, int first, int last)
    {
        QString ink;
        platform::pumpUntil(
            [&] {
                ink = inkOf(session, row, first, last);
                return ink == textOf(session, row, first, last);
            },
            kPaintWaitMs);
        return ink;
    }

    // Termora started with the Hercules console's address and port; returns when the logo is in
    // the session's cells and the frame has the keyboard focus.
    void openLogoSession()
    {
        if (HerculesConsole::program().isEmpty())
            GTEST_FAIL() << "hercules (package hercules) is not installed";
        // A logo of two lines.
        ASSERT_TRUE(m_hercules.start("@SBA 0,0\nTEST 3270 PEER\n@NL\nLINE TWO\n"))
            << m_hercules.describe().toStdString();
        ASSERT_NO_FATAL_FAILURE(
            startTermora({QStringLiteral("127.0.0.1"), QString::number(m_hercules.port())}));
        auto logoShown = [&] {
            const CTermoraSession* session = activeSession();
            return session && rowText(*session, 0) == QStringLiteral(" TEST 3270 PEER");
        };
        ASSERT_TRUE(platform::pumpUntil(logoShown, kHostWaitMs)) << described(activeSession());
        ASSERT_NO_FATAL_FAILURE(focusFrame());
    }

    // A second start of the real program with the telnet daemon's address (handed to this
    // instance, MaxInstances being 1); returns when the shell's prompt stands in the new
    // session's cells and the frame has the keyboard focus.
    void openShellTab()
    {
        const unsigned port = startTelnetDaemon();
        if (port == 0
            && (PeerProcess::find(QStringLiteral("socat")).isEmpty()
                || PeerProcess::find(QStringLiteral("telnetd")).isEmpty()))
            GTEST_FAIL() << "socat or telnetd (packages socat, inetutils-telnetd) is not installed";
        ASSERT_NE(port, 0u) << m_telnetd.describe().toStdString();
        m_telnetPort = port;
        CTermoraSession* first = activeSession();

        PeerProcess second;
        ASSERT_TRUE(second.start(QStringLiteral(TERMORA_PROGRAM),
                                 {QStringLiteral("Telnet"), QStringLiteral("127.0.0.1"),
                                  QString::number(port)}));
        ASSERT_TRUE(second.waitForExit()) << second.describe().toStdString();
        EXPECT_EQ(second.exitCode(), 0) << second.describe().toStdString();

        auto shellPrompt = [&] {
            const CTermoraSession* session = activeSession();
            if (!session || session == first)
                return false;
            const int row = session->CursorAddress() / session->Columns();
            const QString left =
                rowText(*session, row).left(session->CursorAddress() % session->Columns());
            return left.endsWith(QStringLiteral("#")) || left.endsWith(QStringLiteral("$"));
        };
        ASSERT_TRUE(platform::pumpUntil(shellPrompt, kHostWaitMs)) << described(activeSession());
        ASSERT_NO_FATAL_FAILURE(focusFrame());
    }

    // Types a command line into the active session; the row where its answer stands.
    int runShellCommand(const QString& command, const QString& answer)
    {
        CTermoraSession& shell = *activeSession();
        QString failure;
        EXPECT_TRUE(XdoTool::run({QStringLiteral("type"), QStringLiteral("--delay"),
                                  QStringLiteral("20"), command},
                                 &failure))
            << failure.toStdString();
        // Return runs the key map's Enter function, which sends the line end.
        EXPECT_TRUE(XdoTool::run({QStringLiteral("key"), QStringLiteral("Return")}, &failure))
            << failure.toStdString();
        int row = -1;
        platform::pumpUntil(
            [&] {
                row = int(screenText(shell).indexOf(answer));
                return row >= 0;
            },
            kHostWaitMs);
        return row;
    }

    // One instance: a second start brings the first forward with its command line.
    static void allowOneInstance()
    {
        ASSERT_EQ(platform::ProfileStore::instance().writeNumber(
                      QStringLiteral("Configuration"), QStringLiteral("MaxInstances"), 1),
                  0);
    }

    HerculesConsole m_hercules;
    PeerProcess m_telnetd;
    unsigned m_telnetPort = 0;
    // Last: the program ends before its hosts and its folders go.
    TermoraSandbox m_termora;
};

TEST_F(TermoraWindowTest, HostAndPortOnTheCommandLineOpenASessionWithTheLogo)
{
    ASSERT_NO_FATAL_FAILURE(openLogoSession());
    CTermoraSession& session = *activeSession();
    EXPECT_TRUE(IsFamilyIn3270Group(session.CurrentFamily()));
    EXPECT_EQ(session.GetName(), QStringLiteral("127.0.0.1:%1").arg(m_hercules.port()));
    EXPECT_EQ(rowText(session, 1), QStringLiteral(" LINE TWO"));
    EXPECT_EQ(m_termora.frame->Slots().OpenCount(), 1);
    // One session: no tabs.
    EXPECT_EQ(m_termora.frame->Tabs()->Count(), 0);
}

TEST_F(TermoraWindowTest, TheLogoIsPaintedInItsCells)
{
    ASSERT_NO_FATAL_FAILURE(openLogoSession());
    CTermoraSession& session = *activeSession();
    // Ink exactly in the cells of the logo's characters. Column 0 (the field attribute) holds
    // the caret.
    const int last = session.Columns() - 1;
    EXPECT_EQ(waitForInk(session, 0, 1, last).toStdString(),
              textOf(session, 0, 1, last).toStdString());
    EXPECT_EQ(waitForInk(session, 1, 1, last).toStdString(),
              textOf(session, 1, 1, last).toStdString());
    EXPECT_EQ(inkOf(session, 5, 0, last).toStdString(), std::string(session.Columns(), ' '));
}

// Typed characters land on the logo's protected field: refused, nothing changes and nothing goes
// out. Enter goes out as an AID record without modified fields (Enter, the cursor, IAC EOR), and
// the keyboard waits for the host, which never answers: no system runs behind the console.
TEST_F(TermoraWindowTest, KeysOnTheLogoAreRefusedAndEnterGoesToTheHost)
{
    ASSERT_NO_FATAL_FAILURE(openLogoSession());
    CTermoraSession& session = *activeSession();
    const std::uint64_t sentBefore = session.BytesSent();
    ASSERT_NO_FATAL_FAILURE(
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                 QStringLiteral("abc")}));
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(platform::pumpUntil([&] { return session.BytesSent() > sentBefore; }, kHostWaitMs))
        << described(&session);
    platform::pumpUntil([] { return false; }, 200);
    EXPECT_EQ(session.BytesSent(), sentBefore + 5) << described(&session);
    EXPECT_EQ(session.Tn3270().State().lockReason, KeyboardLockReason::WaitingForHost);
    EXPECT_EQ(rowText(session, 0), QStringLiteral(" TEST 3270 PEER")) << described(&session);
    EXPECT_EQ(session.GetConnectionState(), ConnectionState::Connected);
}

TEST_F(TermoraWindowTest, ASecondStartOpensItsHostInASecondTabThatRunsTypedCommands)
{
    ASSERT_NO_FATAL_FAILURE(allowOneInstance());
    ASSERT_NO_FATAL_FAILURE(openLogoSession());
    CTermoraSession* console = activeSession();
    ASSERT_NO_FATAL_FAILURE(openShellTab());
    CTermoraSession& shell = *activeSession();

    EXPECT_EQ(shell.CurrentFamily(), kFamilyVt100);
    EXPECT_EQ(m_termora.frame->Slots().OpenCount(), 2);
    ASSERT_EQ(m_termora.frame->Tabs()->Count(), 2);
    EXPECT_TRUE(m_termora.frame->Tabs()->Bar()->isVisible());
    EXPECT_EQ(m_termora.frame->Tabs()->TabTip(0),
              QStringLiteral("127.0.0.1:%1").arg(m_hercules.port()));
    EXPECT_EQ(m_termora.frame->Tabs()->TabTip(1), QStringLiteral("127.0.0.1:%1").arg(m_telnetPort));
    EXPECT_EQ(m_termora.frame->Tabs()->CurrentIndex(), 1);

    // The shell runs what is typed into its tab, and its answer comes back into the cells.
    const int answer = runShellCommand(QStringLiteral("echo xyz$((100+23))"),
                                       QStringLiteral("xyz123"));
    ASSERT_GE(answer, 0) << described(&shell);
    EXPECT_TRUE(screenText(shell).join(u'\n').contains(QStringLiteral("echo xyz$((100+23))")))
        << described(&shell);
    // The answer is painted in its cells, and nothing beside it.
    const int last = shell.Columns() - 1;
    EXPECT_EQ(waitForInk(shell, answer, 0, last).toStdString(),
              textOf(shell, answer, 0, last).toStdString());

    // The console session lives on behind its tab.
    EXPECT_TRUE(m_termora.frame->IsSessionOpen(console));
    EXPECT_EQ(console->GetConnectionState(), ConnectionState::Connected);
}

TEST_F(TermoraWindowTest, ClosingSavesTheSettingsAndARestartFindsTheRecentList)
{
    const unsigned port = startTelnetDaemon();
    if (port == 0 && (PeerProcess::find(QStringLiteral("socat")).isEmpty()
                      || PeerProcess::find(QStringLiteral("telnetd")).isEmpty()))
        GTEST_FAIL() << "socat or telnetd (packages socat, inetutils-telnetd) is not installed";
    ASSERT_NE(port, 0u) << m_telnetd.describe().toStdString();

    // The recent scripts of an earlier run: one of them is gone since.
    const QString logon = root("work") + QStringLiteral("/logon.txt");
    const QString gone = root("work") + QStringLiteral("/gone.txt");
    const QString daily = root("work") + QStringLiteral("/daily.txt");
    for (const QString& script : {logon, daily}) {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    platform::ProfileStore& store = platform::ProfileStore::instance();
    const QString recent = QStringLiteral("RecentScriptsList");
    ASSERT_EQ(store.writeString(recent, QStringLiteral("Script1"), logon), 0);
    ASSERT_EQ(store.writeString(recent, QStringLiteral("Script2"), gone), 0);
    ASSERT_EQ(store.writeString(recent, QStringLiteral("Script3"), daily), 0);

    const QString name = QStringLiteral("127.0.0.1:%1").arg(port);
    ASSERT_NO_FATAL_FAILURE(startTermora(
        {QStringLiteral("Telnet"), QStringLiteral("127.0.0.1"), QString::number(port)}));
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return activeSession() && activeSession()->IsPersonalityInstalled(); },
        kHostWaitMs))
        << described(activeSession());
    EXPECT_EQ(activeSession()->GetName(), name);

    // Host > Exit with the keyboard, and Yes to closing the connected session.
    ASSERT_NO_FATAL_FAILURE(focusFrame());
    testsupport::ScriptedMessageBoxes boxes{platform::IDYES};
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("alt+h")}));
    ASSERT_TRUE(platform::pumpUntil([&] { return m_termora.frame->HostMenu()->isVisible(); },
                                    kPaintWaitMs))
        << "the Host menu did not open";
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("x")}));
    ASSERT_TRUE(platform::pumpUntil([&] { return !m_termora.frame->isVisible(); }, kPaintWaitMs))
        << "the frame did not close";
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].style & platform::MB_TYPEMASK, platform::MB_YESNO);
    EXPECT_EQ(m_termora.frame->Slots().OpenCount(), 0);

    // Saved: the recent list without the script that is gone, and the profile made for the host.
    EXPECT_EQ(store.readString(platform::ProfileStore::Hive::User, recent,
                               QStringLiteral("Script1")),
              logon);
    EXPECT_EQ(store.readString(platform::ProfileStore::Hive::User, recent,
                               QStringLiteral("Script2")),
              daily);
    EXPECT_FALSE(store.readString(platform::ProfileStore::Hive::User, recent,
                                  QStringLiteral("Script3"))
                     .has_value());
    m_termora.frame = nullptr;
    m_termora.app.reset();
    platform::ProfileStore::reset();

    // The next start finds both.
    ASSERT_NO_FATAL_FAILURE(startTermora({QStringLiteral("/S")}));
    EXPECT_EQ(m_termora.app->GetPersistentData()->RecentScripts().Paths(),
              (QStringList{logon, daily}));
    const auto profile = m_termora.app->GetPersistentData()->FindSessionProfile(name);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->Host, name);
    EXPECT_EQ(profile->ModelName, QStringLiteral("VT100"));
    EXPECT_EQ(m_termora.frame->Slots().OpenCount(), 0);
}

} // namespace
