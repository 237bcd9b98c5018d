// A VT220 session against a real Telnet daemon: inetutils telnetd running a shell, started per
// connection by socat on 127.0.0.1. The session negotiates, shows the shell's prompt, and a typed
// command line runs and shows its output.
#include "testsupport/SessionTestSupport.h"

#include "platform/MessagePump.h"
#include "tests/peers/PeerNetwork.h"
#include "tests/peers/PeerProcess.h"
#include "tests/peers/PeerPatience.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace sessiontest;

namespace {

class TelnetPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString socat = PeerProcess::find(QStringLiteral("socat"));
        if (socat.isEmpty())
            GTEST_SKIP() << "socat (package socat) is not installed";
        const QString telnetd = PeerProcess::find(QStringLiteral("telnetd"));
        if (telnetd.isEmpty())
            GTEST_SKIP() << "telnetd (package inetutils-telnetd) is not installed";

        // -h: no host banner; -E: the shell instead of a login.
        port = peers::freePort();
        ASSERT_TRUE(peer.start(
            socat, {QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr,fork").arg(port),
                    QStringLiteral("EXEC:%1 -h -E /bin/sh,nofork").arg(telnetd)}))
            << peer.describe().toStdString();
        ASSERT_TRUE(peers::waitListening(port)) << peer.describe().toStdString();

        bed.profile->Host = QStringLiteral("127.0.0.1:%1").arg(port);
        traceFile = bed.sandbox.root() + QStringLiteral("/trace.txt");
        ASSERT_EQ(bed.frame.trace.Open(traceFile, QString(), false, false), 0);
        session = bed.MakeSession();
        session->capture = false;
        session->SetShown(true);
    }

    // The screen rows, trailing blanks removed, for failure messages and searches.
    QStringList Screen() const
    {
        QStringList rows;
        for (int row = 0; row < session->Rows(); ++row) {
            QString text = session->ScreenRowText(row);
            while (text.endsWith(u' '))
                text.chop(1);
            rows.append(text);
        }
        return rows;
    }
    std::string Described() const
    {
        return ("screen:\n" + Screen().join(u'\n') + "\npeer: " + peer.describe()).toStdString();
    }
    // The shell waits for input: its prompt stands left of the cursor.
    bool PromptShown() const
    {
        const int row = session->CursorAddress() / session->Columns();
        const int column = session->CursorAddress() % session->Columns();
        const QString left = session->ScreenRowText(row).left(column);
        return left.endsWith(QStringLiteral("# ")) || left.endsWith(QStringLiteral("$ "));
    }

    // Declared first, stopped last: the session closes its connection before the daemon ends.
    mutable PeerProcess peer;
    unsigned port = 0;
    SessionBed bed;
    QString traceFile;
    std::unique_ptr<TestSession> session;
};

TEST_F(TelnetPeerTest, NegotiatesShowsThePromptAndRunsATypedCommand)
{
    ASSERT_TRUE(session->AttachAndConnect(&bed.document, &bed.view)) << Described();
    ASSERT_TRUE(platform::pumpUntil([&] { return PromptShown(); }, kWaitMs)) << Described();
    EXPECT_EQ(session->CurrentFamily(), kFamilyVt220);
    EXPECT_TRUE(session->IsPersonalityInstalled());

    for (char16_t character : u"echo via-telnet-$((1+1))\r")
        if (character)
            session->TypeCharacter(character);
    auto answered = [&] { return Screen().contains(QStringLiteral("via-telnet-2")); };
    ASSERT_TRUE(platform::pumpUntil(answered, kWaitMs)) << Described();
    // The host echoed the command line as it was typed.
    EXPECT_TRUE(Screen().join(u'\n').contains(QStringLiteral("echo via-telnet-$((1+1))")))
        << Described();

    // The negotiation is in the trace, both directions.
    QFile trace(traceFile);
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(trace.readAll());
    for (const char* line : {"RCVD: IAC DO TERMINAL-TYPE", "SENT: IAC WILL TERMINAL-TYPE",
                             "SENT: IAC SB TERMINAL-TYPE IS vt220 IAC SE",
                             "RCVD: IAC WILL ECHO", "SENT: IAC DO ECHO"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << "\n" << text.toStdString();
}

} // namespace
