// A VT220 session against a real Telnet daemon: inetutils telnetd running a shell, started per
// connection by socat on 127.0.0.1. The session negotiates, shows the shell's prompt, and a typed
// command line runs and shows its output.
#include "testsupport/SessionTestSupport.h"

#include "platform/MessagePump.h"
#include "tests/peers/PeerPatience.h"
#include "tests/peers/PeerScriptRun.h"
#include "tests/peers/TelnetDaemon.h"
#include "tests/peers/TermoraSandbox.h"
#include "testsupport/PeerRequired.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "testsupport/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sessiontest;

namespace {

// An executable shell script in the folder, the program telnetd runs for the connection.
QString WriteHostProgram(const QTemporaryDir& folder, const QByteArray& text)
{
    const QString path = folder.filePath(QStringLiteral("host"));
    if (!testfiles::writeBytes(path, "#!/bin/sh\n" + text))
        return QString();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

class TelnetPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString missing = TelnetDaemon::missing();
        REQUIRE_PEER(missing);
        ASSERT_TRUE(daemon.start(QStringLiteral("/bin/sh"))) << daemon.describe().toStdString();

        bed.profile->Host = QStringLiteral("127.0.0.1:%1").arg(daemon.port());
        traceFile = bed.sandbox.root() + QStringLiteral("/trace.txt");
        ASSERT_EQ(bed.frame.trace.Open(traceFile, QString(), false, false), 0);
        session = bed.MakeSession();
        session->capture = false;
        session->SetShown(true);
    }

    QStringList Screen() const { return TelnetDaemon::screen(*session); }
    std::string Described() const
    {
        return ("screen:\n" + Screen().join(u'\n') + "\npeer: " + daemon.describe()).toStdString();
    }
    bool PromptShown() const { return TelnetDaemon::promptShown(*session); }

    // Declared first, stopped last: the session closes its connection before the daemon ends.
    mutable TelnetDaemon daemon;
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

// A profile given a VT model the way Setup gives it wraps lines: a command line longer than the
// screen is wide continues on the next row, and so does its output.
TEST_F(TelnetPeerTest, ALongLineWrapsAtTheRightMargin)
{
    ASSERT_TRUE(session->AttachAndConnect(&bed.document, &bed.view)) << Described();
    ASSERT_TRUE(platform::pumpUntil([&] { return PromptShown(); }, kWaitMs)) << Described();
    const QString word(100, u'w');
    for (QChar character : QStringLiteral("echo ") + word + u'\r')
        session->TypeCharacter(character.unicode());
    // The command line and, after it, the output: both wrapped onto the rows below.
    auto answered = [&] {
        return Screen().join(QString()).contains(QStringLiteral("echo ") + word + word);
    };
    EXPECT_TRUE(platform::pumpUntil(answered, kWaitMs)) << Described();
}

// The profile's start-up script starts once the Telnet connection is made, and a logon script
// types a command line and waits for its output on the screen.
TEST_F(TelnetPeerTest, TheStartUpScriptStartsAndALogonScriptWaitsForTheOutput)
{
    peertest::PeerScriptRun run;
    testsupport::ScriptedMessageBoxes boxes;
    const QString path = run.Write("WaitFor \"$ \",\"prompt:\",\"# \",\"prompt:\"\n"
                                   "prompt:\n"
                                   "Type \"echo via-script-$((2+3))\",$CRLF\n"
                                   "WaitFor \"via-script-5\"\n"
                                   "$r = \"done\"\n");
    bed.profile->ScriptFile = path;
    bed.frame.scripts.clear();
    ASSERT_TRUE(session->AttachAndConnect(&bed.document, &bed.view)) << Described();
    ASSERT_TRUE(platform::pumpUntil([&] { return !bed.frame.scripts.isEmpty(); }, kWaitMs))
        << Described();
    EXPECT_EQ(bed.frame.scripts, QStringList {path});

    // The same file run by a script host against the session.
    ASSERT_TRUE(run.Run(*session, path, kWaitMs, [&] { return false; })) << Described();
    EXPECT_EQ(run.Value(QStringLiteral("$r")), QStringLiteral("done")) << Described();
    EXPECT_TRUE(Screen().contains(QStringLiteral("via-script-5"))) << Described();
    EXPECT_TRUE(boxes.requests().empty());
}

// A pasted text with Linux, DOS and old Mac line ends: each line end reaches the host's program
// as one CR (its terminal in raw mode, so the bytes arrive as sent).
TEST(TelnetPastePeerTest, EachPastedLineEndReachesTheHostAsOneCr)
{
    REQUIRE_PEER(TelnetDaemon::missing());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString received = folder.filePath(QStringLiteral("received"));
    const QString program = WriteHostProgram(
        folder, "stty raw -echo\nprintf 'ready> '\nexec cat > '" + received.toUtf8() + "'\n");
    ASSERT_FALSE(program.isEmpty());
    TelnetDaemon daemon;
    ASSERT_TRUE(daemon.start(program)) << daemon.describe().toStdString();
    SessionBed bed;
    bed.profile->Host = QStringLiteral("127.0.0.1:%1").arg(daemon.port());
    std::unique_ptr<TestSession> session = bed.MakeSession();
    session->capture = false;
    session->SetShown(true);
    const auto described = [&] {
        return ("screen:\n" + TelnetDaemon::screen(*session).join(u'\n') + "\nreceived: "
                + testfiles::readBytes(received).toHex(' ') + "\npeer: " + daemon.describe())
            .toStdString();
    };
    ASSERT_TRUE(session->AttachAndConnect(&bed.document, &bed.view)) << described();
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return TelnetDaemon::screen(*session).join(u'\n').contains("ready>"); }, kWaitMs))
        << described();

    session->Selection().Paste(QStringLiteral("echo one\necho two\r\necho three\rlast\n\n"));
    const QByteArray expected("echo one\recho two\recho three\rlast\r\r");
    platform::pumpUntil([&] { return QFile(received).size() >= expected.size(); }, kWaitMs);
    EXPECT_EQ(testfiles::readBytes(received), expected) << described();
}

// A 3278 profile at a host that speaks no 3270: the session goes on in NVT line mode (and agrees
// to BINARY), and a logon script answers the user and password prompts, each line ended with the
// profile's Enter key. Each Enter reaches the host's terminal as one line end: the name and the
// password land in their own prompts and the shell then runs the next line.
TEST(TelnetNvtPeerTest, ALogonScriptEndsEachLineOnceInNvtFallback)
{
    REQUIRE_PEER(TelnetDaemon::missing());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString login = WriteHostProgram(folder, "printf 'login: '\n"
                                                   "read name\n"
                                                   "printf 'password: '\n"
                                                   "read password\n"
                                                   "echo \"welcome-[$name]-[$password]\"\n"
                                                   "exec /bin/sh\n");
    ASSERT_FALSE(login.isEmpty());
    TelnetDaemon daemon;
    ASSERT_TRUE(daemon.start(login)) << daemon.describe().toStdString();
    SessionBed bed;
    bed.SetFamily(kFamily3278, 24, 80);
    bed.profile->TelnetTerminalType = QStringLiteral("IBM-3278-2-E");
    bed.profile->Host = QStringLiteral("127.0.0.1:%1").arg(daemon.port());
    // Yes to going on in NVT when the host refuses the terminal type.
    testsupport::ScriptedMessageBoxes boxes {platform::IDYES, platform::IDYES};
    std::unique_ptr<TestSession> session = bed.MakeSession();
    session->capture = false;
    session->SetShown(true);
    const auto described = [&] {
        return ("screen:\n" + TelnetDaemon::screen(*session).join(u'\n') + "\npeer: "
                + daemon.describe())
            .toStdString();
    };
    ASSERT_TRUE(session->AttachAndConnect(&bed.document, &bed.view)) << described();

    peertest::PeerScriptRun run;
    const QString path = run.Write("waitfor \"login: \"\n"
                                   "type \"alice\"\n"
                                   "key \"Enter\"\n"
                                   "waitfor \"password: \"\n"
                                   "type \"secret\"\n"
                                   "key \"Enter\"\n"
                                   "waitfor \"welcome-\"\n"
                                   "type \"echo shell-$((6*7))\"\n"
                                   "key \"Enter\"\n"
                                   "waitfor \"shell-42\"\n"
                                   "$r = \"done\"\n");
    ASSERT_TRUE(run.Run(*session, path, kWaitMs, [&] { return session->IsMarkedForClosing(); }))
        << described();
    EXPECT_EQ(session->CurrentFamily(), kFamilyNvt) << described();
    EXPECT_TRUE(session->SendsBinary()) << described();
    EXPECT_EQ(run.Value(QStringLiteral("$r")), QStringLiteral("done")) << described();
    const QStringList screen = TelnetDaemon::screen(*session);
    EXPECT_TRUE(screen.contains(QStringLiteral("welcome-[alice]-[secret]"))) << described();
    // The shell saw no empty line and no password as a command.
    EXPECT_FALSE(screen.join(u'\n').contains(QStringLiteral("not found"))) << described();
}

// "termora HOST PORT /Script FILE": the session the command line opens takes the command line's
// script as its start-up script. The host is named without a terminal type, so the session is a
// 3278 that goes on in NVT at the shell; the script waits for the prompt and types a command
// line that leaves a file behind.
class CommandLineScriptPeerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { TermoraSandbox::InstallApplication(); }
};

TEST_F(CommandLineScriptPeerTest, TheCommandLineScriptRunsOnTheCommandLineHost)
{
    REQUIRE_PEER(TelnetDaemon::missing());
    TelnetDaemon daemon;
    ASSERT_TRUE(daemon.start(QStringLiteral("/bin/sh"))) << daemon.describe().toStdString();
    // Last: the program ends before its host.
    TermoraSandbox termora;
    ASSERT_NO_FATAL_FAILURE(termora.Prepare());
    const QString marker = termora.root("work") + QStringLiteral("/ran");
    const QString script = termora.root("work") + QStringLiteral("/logon.scr");
    ASSERT_TRUE(testfiles::writeBytes(script, QStringLiteral(
        "waitfor \"$ \",\"prompt:\",\"# \",\"prompt:\"\n"
        "prompt:\n"
        "type \"echo from-the-command-line > %1\"\n"
        "key \"Enter\"\n").arg(marker).toUtf8()));
    // Yes to going on in NVT when the host refuses the terminal type.
    testsupport::ScriptedMessageBoxes boxes {platform::IDYES, platform::IDYES};
    ASSERT_NO_FATAL_FAILURE(termora.Start({QStringLiteral("127.0.0.1"),
                                           QString::number(daemon.port()),
                                           QStringLiteral("/Script"), script}));
    const auto described = [&] {
        const CTermoraSession* session = termora.frame->GetActiveSession();
        return session ? ("screen:\n" + TelnetDaemon::screen(*session).join(u'\n')).toStdString()
                       : std::string("no session");
    };
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return QFile(marker).size() > 0; }, kWaitMs)) << described();
    QFile file(marker);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("from-the-command-line\n"));
}

} // namespace
