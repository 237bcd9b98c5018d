// What a WinHLLAPI program starts on a Termora session ends with that program, as a user meets it
// on a virtual X server: Termora started with a session's name on its command line (a 3278 session
// with the WinHLLAPI Session ID A on a scripted TN3270E host whose screen has an input field),
// customer programs of their own (libpanelbridge.so loaded as customer programs load it) that
// start services on session A by its letter without connecting and are then killed, and the
// user's keys typed with xdotool. The keys the user types reach the host, the status line says
// what ended, a later program gets nothing the user typed before it started its own intercept,
// and Alt+F4 closes Termora. On a bare X server and under openbox.
#include "platform/MessagePump.h"
#include "platform/ProfileStore.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/hllapi/HllapiServer.h"
#include "termora/model/ProgramConfiguration.h"
#include "termora/shell/CMainFrame.h"
#include "termora/shell/StatusBarPane.h"
#include "tests/gui/GuiPatience.h"
#include "tests/gui/OpenboxWindowManager.h"
#include "tests/gui/RoadPerson.h"
#include "tests/gui/XdoTool.h"
#include "tests/peers/TermoraSandbox.h"
#include "tests/peers/Tn3270EHost.h"
#include "tests/peers/panelbridge/ScriptedClient.h"
#include "testsupport/TestFiles.h"

#include <QElapsedTimer>
#include <QStatusBar>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace panelbridge_road {

class PanelbridgeRoadTest : public ::testing::TestWithParam<bool>
{
protected:
    static void SetUpTestSuite() { TermoraSandbox::InstallApplication(); }

    void SetUp() override
    {
        if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();
        ASSERT_NO_FATAL_FAILURE(m_termora.Prepare({"data/Orvane/Termora"}));
        // No Connect dialog at start, and Exit asks nothing about connected sessions.
        ASSERT_EQ(platform::ProfileStore::instance().writeNumber(
                      QStringLiteral("Configuration"), QStringLiteral("Preferences"),
                      ProgramConfiguration::kDefaultPreferences
                          & ~std::uint32_t(ProgramConfiguration::kShowConnectDialogAtStart
                                           | ProgramConfiguration::kConfirmTerminateWhileConnected)),
                  0);
        if (GetParam()) {
            if (const QString missing = OpenboxWindowManager::missing(); !missing.isEmpty())
                GTEST_FAIL() << missing.toStdString();
            ASSERT_TRUE(m_windowManager.start()) << m_windowManager.describe().toStdString();
        }
        RoadPerson::SetWindowManager(GetParam());
    }

    void TearDown() override
    {
        m_termora.Restore();
        m_windowManager.stop();
        RoadPerson::SetWindowManager(false);
    }

    // Termora as a user starts it with the session's name, on the host's name screen with the
    // cursor in its input field; the keyboard's focus in its window.
    void StartOnTheNameScreen()
    {
        m_host.emplace(Tn3270EHost::NameScreenAnsweredWithOk());
        ASSERT_NE(m_host->port(), 0u);
        const QByteArray profile = QStringLiteral("[Session Profile]\n"
                                                  "Name=Mainframe\n"
                                                  "Host=127.0.0.1,%1\n"
                                                  "TerminalType=3278,24,80,IBM-3278-2-E,24,80\n"
                                                  "PanelbridgeId=A,Mainframe\n")
                                       .arg(m_host->port())
                                       .toLatin1();
        ASSERT_TRUE(testfiles::writeBytes(m_termora.root("data/Orvane/Termora")
                                              + QStringLiteral("/mainframe.tsp"),
                                          profile));
        ASSERT_NO_FATAL_FAILURE(m_termora.Start({QStringLiteral("Mainframe")}));
        ASSERT_TRUE(platform::pumpUntil(
            [&] {
                const CTermoraSession* session = Session();
                return session && session->CursorAddress() == 6 && !session->Keyboard().locked
                       && session->GetRowText(0).mid(1, 4) == QStringLiteral("NAME");
            },
            kHostWaitMs))
            << m_host->failure() << Described();
        ASSERT_EQ(Session()->Hllapi().ShortNameIndex(), 0);
        ASSERT_NO_FATAL_FAILURE(RoadPerson::FocusWindow(*m_termora.frame));
    }

    CTermoraSession* Session() const
    {
        return m_termora.frame ? m_termora.frame->GetActiveSession() : nullptr;
    }
    QString StatusLine() const { return Session() ? Session()->StatusMessage() : QString(); }
    // The status line as the window shows it: whole, or cut with an ellipsis.
    QString ShownStatusLine() const
    {
        const auto* pane =
            m_termora.frame->statusBar()->findChild<StatusBarPane*>(QStringLiteral("MessagePane"));
        return pane ? pane->ShownText() : QString();
    }
    std::string Described() const
    {
        const CTermoraSession* session = Session();
        return session ? "\nstatus: " + session->StatusMessage().toStdString() + "\nrow 1: "
                             + session->GetRowText(0).toStdString()
                       : std::string("\nno session");
    }
    int KeysHeld() const { return Session()->Hllapi().KeysQueued(); }
    bool Intercepting() const { return Session()->Hllapi().Intercepting(); }

    // What the host received with the user's Enter: the TN3270E header, the AID, the cursor
    // address and the input field's text, in hex.
    std::string HostGot()
    {
        EXPECT_TRUE(platform::pumpUntil([&] { return m_host->finished(); }, kHostWaitMs))
            << m_host->failure() << Described();
        return m_host->clientRecord().toHex(' ').toStdString();
    }

    TermoraSandbox m_termora;
    std::optional<Tn3270EHost> m_host;
    OpenboxWindowManager m_windowManager;
};

// A program takes the session's keys by its letter without connecting, and is killed while the
// user's "pw" waits for it. The keys it held are dropped with a word on the status line; another
// program gets nothing of them, neither by Get Key at once nor through an intercept of its own,
// which gets only what is typed after it started; what the user types then reaches the host.
TEST_P(PanelbridgeRoadTest, AKilledProgramsInterceptHandsNoKeyToTheNextAndTheKeysReachTheHost)
{
    ASSERT_NO_FATAL_FAILURE(StartOnTheNameScreen());
    ScriptedClient taker;
    ASSERT_TRUE(taker.Start());
    ASSERT_EQ(taker.Call(50, "AL").code, 0);

    ASSERT_NO_FATAL_FAILURE(RoadPerson::Type(QStringLiteral("pw")));
    ASSERT_TRUE(platform::pumpUntil([&] { return KeysHeld() == 2; }, kHostWaitMs))
        << KeysHeld() << RoadPerson::Focus() << Described();
    EXPECT_FALSE(Session()->GetRowText(0).contains(QStringLiteral("pw"))) << Described();
    taker.Kill();

    // Another program, by the letter, without connecting: the dead program's intercept is over,
    // with a word; there is nothing to get.
    ScriptedClient next;
    ASSERT_TRUE(next.Start());
    ASSERT_EQ(next.Call(9, "NWAIT").code, 0);
    EXPECT_EQ(next.Call(51, "A", 8).code, 8);
    // The word fits the status line: it shows whole.
    EXPECT_EQ(StatusLine(), QStringLiteral("2 keys lost"));
    EXPECT_EQ(ShownStatusLine(), StatusLine());
    ASSERT_EQ(next.Call(50, "AL").code, 0);
    EXPECT_EQ(next.Call(51, "A", 8).code, 25);

    // What the user types now is the new program's; accepted, it is typed.
    ASSERT_NO_FATAL_FAILURE(RoadPerson::Type(QStringLiteral("x")));
    ASSERT_TRUE(platform::pumpUntil([&] { return KeysHeld() == 1; }, kHostWaitMs)) << Described();
    const ScriptedClient::Answer key = next.Call(51, "A", 8);
    EXPECT_EQ(key.code, 0);
    EXPECT_EQ(key.data.mid(1, 2), QByteArray("Ax"));
    EXPECT_EQ(next.Call(52, "AA").code, 0);
    EXPECT_EQ(next.Call(53, "A").code, 0);

    ASSERT_NO_FATAL_FAILURE(RoadPerson::Type(QStringLiteral("yz")));
    ASSERT_NO_FATAL_FAILURE(RoadPerson::Key(QStringLiteral("Return")));
    // Enter, the cursor after "xyz" (9), the field at 6 with "xyz": no "pw".
    EXPECT_EQ(HostGot(), "00 00 00 00 00 7d 40 c9 11 40 c6 a7 a8 a9") << Described();
}

// One program holds back Termora's close and another, connected, reserves the session; both are
// killed. The user's keys go to the host (the status line says the reservation ended) and Alt+F4
// closes Termora.
TEST_P(PanelbridgeRoadTest, AKilledProgramsReservationAndCloseInterceptHoldNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartOnTheNameScreen());
    ScriptedClient closer;
    ScriptedClient reserver;
    ASSERT_TRUE(closer.Start());
    ASSERT_TRUE(reserver.Start());
    ASSERT_EQ(closer.Call(41, "A").code, 0);
    ASSERT_EQ(reserver.Call(1, "A").code, 0);
    ASSERT_EQ(reserver.Call(11).code, 0);
    ASSERT_TRUE(Session()->Hllapi().Keyboard().reserved);
    ASSERT_TRUE(Session()->Hllapi().CloseInterceptActive());
    closer.Kill();
    reserver.Kill();

    ASSERT_NO_FATAL_FAILURE(RoadPerson::Type(QStringLiteral("ok")));
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return Session()->GetRowText(0).mid(6, 2) == QStringLiteral("ok"); }, kHostWaitMs))
        << RoadPerson::Focus() << Described();
    EXPECT_EQ(StatusLine(), QStringLiteral("Unreserved"));
    EXPECT_EQ(ShownStatusLine(), StatusLine());

    ASSERT_NO_FATAL_FAILURE(RoadPerson::Key(QStringLiteral("alt+F4")));
    EXPECT_TRUE(platform::pumpUntil([&] { return !m_termora.frame->isVisible(); }, kHostWaitMs))
        << "Alt+F4 left Termora open" << Described();
}

// One program takes the session's keys and holds back Termora's close, by the letter; another
// connects, copies the screen and returns from main without disconnecting (its library's end
// resets what it owns). What the user types then is the first program's, every key; Alt+F4 is
// still held back, and the program is told. Once it stops both, Alt+F4 closes Termora.
TEST_P(PanelbridgeRoadTest, AnotherProgramsEndLeavesAProgramsInterceptAndCloseInterceptAlone)
{
    ASSERT_NO_FATAL_FAILURE(StartOnTheNameScreen());
    ScriptedClient holder;
    ScriptedClient passer;
    ASSERT_TRUE(holder.Start());
    ASSERT_TRUE(passer.Start());
    ASSERT_EQ(holder.Call(9, "NWAIT").code, 0);
    ASSERT_EQ(holder.Call(50, "AL").code, 0);
    ASSERT_EQ(holder.Call(41, "A").code, 0);
    ASSERT_EQ(passer.Call(1, "A").code, 0) << Described();
    ASSERT_EQ(passer.Call(5).code, 0);
    passer.End();

    ASSERT_NO_FATAL_FAILURE(RoadPerson::Type(QStringLiteral("secret")));
    ASSERT_TRUE(platform::pumpUntil([&] { return KeysHeld() == 6; }, kHostWaitMs))
        << KeysHeld() << RoadPerson::Focus() << Described();
    std::string keys;
    for (int i = 0; i < 6; ++i)
        keys += holder.Call(51, "A", 8).data.mid(1, 2).toStdString();
    EXPECT_EQ(keys, "AsAeAcArAeAt");
    EXPECT_FALSE(Session()->GetRowText(0).contains(QStringLiteral("secret"))) << Described();

    // Alt+F4: the program learns of it, and Termora stays.
    ASSERT_NO_FATAL_FAILURE(RoadPerson::Key(QStringLiteral("alt+F4")));
    int asked = 0;
    QElapsedTimer waited;
    waited.start();
    while (asked != 26 && waited.elapsed() < kHostWaitMs)
        asked = holder.Call(42, "A").code;
    EXPECT_EQ(asked, 26) << Described();
    EXPECT_TRUE(m_termora.frame->isVisible());
    EXPECT_FALSE(StatusLine().contains(QStringLiteral("ended"))) << StatusLine().toStdString();

    EXPECT_EQ(holder.Call(53, "A").code, 0);
    EXPECT_EQ(holder.Call(43, "A").code, 0);
    ASSERT_NO_FATAL_FAILURE(RoadPerson::Key(QStringLiteral("alt+F4")));
    EXPECT_TRUE(platform::pumpUntil([&] { return !m_termora.frame->isVisible(); }, kHostWaitMs))
        << "Alt+F4 left Termora open" << Described();
}

INSTANTIATE_TEST_SUITE_P(Desktop, PanelbridgeRoadTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "UnderOpenbox" : "BareX";
                         });

} // namespace panelbridge_road
