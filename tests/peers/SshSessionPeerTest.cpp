// A Termora session over SSH against OpenSSH's server on 127.0.0.1 (OpenSSH's default algorithms),
// through the real main frame and document: the login dialog asked before connecting (password,
// the key's pass phrase, the user name for keyboard-interactive), the server's prompts answered
// through the same dialog, the host key shown for the user to trust and remembered, a changed host
// key refused, RSA host and user keys, the shell's prompt on the screen and a typed command's
// answer, a large paste, keep-alives and key re-exchanges at the profile's intervals, the terminal
// type a custom-size profile sends, the host's last output before its close, SSH through a SOCKS5
// proxy, and a data folder whose path holds percent signs.
#include "termora/shell/tests/FrameTestBed.h"

#include "platform/MessageBox.h"
#include "common/ControlId.h"
#include "termora/dialogs/CSSHLoginDialog.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/printscreen/ScreenFileWriter.h"
#include "termora/model/ProgramConfiguration.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/shell/ShellMessages.h"
#include "testsupport/ScriptedDialogs.h"
#include "tests/peers/DanteProxy.h"
#include "tests/peers/PeerPatience.h"
#include "tests/peers/SshTestAccount.h"
#include "tests/peers/SshTestServer.h"
#include "tests/peers/SocketProgress.h"

#include <QDialog>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <vector>

using namespace frametest;

using SshLoginIds = CSSHLoginDialog::Control;

namespace {

std::string Utf8(const QString& text)
{
    return text.toStdString();
}

class SshSessionPeerTest : public ::testing::Test
{
protected:
    SshSessionPeerTest() = default;
    // The settings' data folder (known_hosts among its files) is a folder of that name.
    explicit SshSessionPeerTest(const QString& dataFolderName) : bed(dataFolderName) {}

    void SetUp() override
    {
        if (!SshTestServer::installed())
            GTEST_FAIL() << "OpenSSH's server (sshd, ssh-keygen) is not installed";
        // The host's close ends the session without a question.
        bed.store->configuration.preferences &= ~ProgramConfiguration::kWarnWhenHostCloses;
        bed.MakeFrame();
    }

    // Starts sshd for the test account (root) or the current user (public key only).
    bool StartServer(bool needPassword, const QString& hostKeyType = QStringLiteral("ed25519"))
    {
        QString error;
        user = account.loginUser(needPassword, error);
        if (user.isEmpty()) {
            if (!error.isEmpty())
                ADD_FAILURE() << Utf8(error);
            return false;
        }
        if (!server.start(user, error, hostKeyType)) {
            ADD_FAILURE() << Utf8(error);
            return false;
        }
        return true;
    }

    std::shared_ptr<CTermoraSessionProfile> Profile(std::uint32_t login)
    {
        auto profile = bed.AddProfile(QStringLiteral("ssh%1").arg(++profiles));
        profile->Host = QStringLiteral("127.0.0.1:%1").arg(server.port());
        profile->SSHOptions = sshopt::MethodV2 | login;
        profile->SSHUserName = user;
        if (login == sshopt::AuthPublicKey)
            profile->SSHPrivateKeyFile = server.clientKeyFile();
        return profile;
    }

    bool ScreenShows(CTermoraSession* session, const QString& text) const
    {
        if (!bed.frame->IsSessionOpen(session))
            return false;
        for (int row = 0; row < session->Rows(); ++row)
            if (session->ScreenRowText(row).contains(text))
                return true;
        return false;
    }

    QString Screen(CTermoraSession* session) const
    {
        QString text;
        if (bed.frame->IsSessionOpen(session))
            for (int row = 0; row < session->Rows(); ++row)
                text += session->ScreenRowText(row).trimmed() + QLatin1Char('\n');
        return text;
    }

    // Types a command and waits for the text its output holds (which the typed line does not).
    void RunCommand(CTermoraSession* session, const QString& command, const QString& expected)
    {
        for (const QChar c : command)
            session->TypeCharacter(c.unicode());
        session->TypeCharacter(u'\r');
        EXPECT_TRUE(bed.PumpUntil([&] { return ScreenShows(session, expected); }))
            << Utf8(Screen(session)) << Utf8(server.describe());
    }

    bool WaitForShell(CTermoraSession* session)
    {
        return platform::pumpUntil(
            [&] {
                return !bed.frame->IsSessionOpen(session)
                    || (session->SshActive() && ScreenShows(session, QStringLiteral("$")));
            },
            kWaitMs)
            && bed.frame->IsSessionOpen(session);
    }

    // Logs in with the client key (its pass phrase typed into the login dialog), the host key
    // accepted without being remembered; the session once its shell runs, else null.
    CTermoraSession* OpenWithKey(testsupport::ScriptedDialogs& dialogs,
                                 std::shared_ptr<CTermoraSessionProfile> profile)
    {
        dialogs.push(QDialog::Accepted,
                     {{ControlName(SshLoginIds::SecondBox), QString::fromLatin1(SshTestServer::kPassphrase)}});
        bed.boxes.push(platform::IDNO);
        CTermoraSession* session = bed.frame->OpenSession(-1, profile);
        if (!session || !WaitForShell(session)) {
            ADD_FAILURE() << "no shell: " << Utf8(server.describe());
            return nullptr;
        }
        return session;
    }

    // The same with the session's ANSI code page 1252, on a channel without Telnet.
    CTermoraSession* OpenLatin1WithKey(testsupport::ScriptedDialogs& dialogs)
    {
        auto profile = Profile(sshopt::AuthPublicKey);
        profile->ANSICodePage = 1252;
        CTermoraSession* session = OpenWithKey(dialogs, profile);
        if (session && session->TelnetOnConnection()) {
            ADD_FAILURE() << "the SSH channel is taken for Telnet";
            return nullptr;
        }
        return session;
    }

    QString KnownHosts() const
    {
        QFile file(bed.folder + QStringLiteral("known_hosts"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    FrameBed bed;
    SshTestAccount account;
    SshTestServer server;
    QString user;
    int profiles = 0;
};

TEST_F(SshSessionPeerTest, PasswordLoginShowsThePromptAndRunsACommand)
{
    if (!StartServer(true))
        GTEST_SKIP() << "password logins need a test account, which only root can make";
    testsupport::ScriptedDialogs dialogs;
    dialogs.push(QDialog::Accepted, {{ControlName(SshLoginIds::SecondBox), account.password()}});
    bed.boxes.push(platform::IDYES); // trust and remember the host key
    auto profile = Profile(sshopt::AuthPassword);

    CTermoraSession* session = bed.frame->OpenSession(-1, profile);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(WaitForShell(session)) << Utf8(server.describe());

    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("SSH Login - Termora"));
    EXPECT_EQ(dialogs.shown()[0].fields.value(ControlName(SshLoginIds::FirstBox)), user) << "pre-filled";
    ASSERT_EQ(bed.boxes.requests().size(), 1u);
    const QString question = bed.boxes.requests()[0].text;
    EXPECT_TRUE(question.startsWith(QStringLiteral("The servers ED25519 key fingerprint is: SHA256:")))
        << Utf8(question);
    QString error;
    const QString fingerprint = server.hostFingerprint(error);
    ASSERT_FALSE(fingerprint.isEmpty()) << Utf8(error);
    EXPECT_TRUE(question.contains(fingerprint)) << Utf8(question) << " / " << Utf8(fingerprint);
    EXPECT_TRUE(profile->SSHHostKey.startsWith(QStringLiteral("ED25519:")));
    EXPECT_TRUE(profile->Modified);
    EXPECT_TRUE(KnownHosts().contains(QStringLiteral("ssh-ed25519")));

    RunCommand(session, QStringLiteral("echo over-ssh-$((6*7))"), QStringLiteral("over-ssh-42"));
}

TEST_F(SshSessionPeerTest, PublicKeyLoginAsksForThePassPhraseUntilItOpensTheKey)
{
    if (!StartServer(false))
        GTEST_SKIP() << "no account to log in with";
    testsupport::ScriptedDialogs dialogs;
    dialogs.push(QDialog::Accepted, {{ControlName(SshLoginIds::SecondBox), QStringLiteral("wrong")}});
    dialogs.push(QDialog::Accepted,
                 {{ControlName(SshLoginIds::SecondBox), QString::fromLatin1(SshTestServer::kPassphrase)}});
    bed.boxes.push(platform::IDOK);  // the wrong pass phrase is told
    bed.boxes.push(platform::IDNO);  // connect without remembering the key
    auto profile = Profile(sshopt::AuthPublicKey);

    CTermoraSession* session = bed.frame->OpenSession(-1, profile);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(WaitForShell(session)) << Utf8(server.describe());

    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[0].fields.value(ControlName(SshLoginIds::SecondLabel)),
              QStringLiteral("Private key file passphrase:"));
    ASSERT_EQ(bed.boxes.requests().size(), 2u);
    EXPECT_TRUE(bed.boxes.requests()[0].text.startsWith(
        QStringLiteral("Error loading private key file '%1': ").arg(server.clientKeyFile())))
        << Utf8(bed.boxes.requests()[0].text);
    EXPECT_TRUE(profile->SSHHostKey.isEmpty()) << "No keeps the key unsaved";
    EXPECT_TRUE(KnownHosts().isEmpty());

    RunCommand(session, QStringLiteral("echo key-$((2+3))"), QStringLiteral("key-5"));
}

// An SSH channel carries no Telnet: the host's 0xFF bytes reach the screen as they are (single
// and doubled alike), shown through the session's ANSI code page.
TEST_F(SshSessionPeerTest, HostBytes0xFFReachTheScreenAsTheyAre)
{
    if (!StartServer(false))
        GTEST_SKIP() << "no account to log in with";
    testsupport::ScriptedDialogs dialogs;
    CTermoraSession* session = OpenLatin1WithKey(dialogs);
    ASSERT_NE(session, nullptr);

    RunCommand(session, QStringLiteral("printf 'X\\377Y\\377\\377Z\\n'"),
               QStringLiteral("X\u00FFY\u00FF\u00FFZ"));
}

// What the user types goes over an SSH channel as it is: a typed 'ÿ' (0xFF in the session's ANSI
// code page) reaches the host as one byte, not doubled as Telnet data.
TEST_F(SshSessionPeerTest, ATyped0xFFReachesTheHostAsOneByte)
{
    if (!StartServer(false))
        GTEST_SKIP() << "no account to log in with";
    testsupport::ScriptedDialogs dialogs;
    CTermoraSession* session = OpenLatin1WithKey(dialogs);
    ASSERT_NE(session, nullptr);

    // The terminal raw, so that no line editing takes the byte; od shows the next two typed.
    RunCommand(session, QStringLiteral("stty raw -echo; echo RE''ADY; od -An -tx1 -N2; stty sane"),
               QStringLiteral("READY"));
    session->TypeCharacter(u'\u00FF');
    session->TypeCharacter(u'Z');
    EXPECT_TRUE(bed.PumpUntil([&] { return ScreenShows(session, QStringLiteral("ff 5a")); }))
        << Utf8(Screen(session));
}

// The connection fails while the shell runs and the socket no longer takes bytes: ending the
// client must not write to it, or the failed write's error would be handled inside this one and
// the session closed under it.
TEST_F(SshSessionPeerTest, AFailedDisconnectDoesNotEndTheClientTwice)
{
    if (!StartServer(false))
        GTEST_SKIP() << "no account to log in with";
    testsupport::ScriptedDialogs dialogs;
    CTermoraSession* session = OpenWithKey(dialogs, Profile(sshopt::AuthPublicKey));
    ASSERT_NE(session, nullptr);

    ASSERT_EQ(::shutdown(int(session->handle()), SHUT_WR), 0);
    session->HandleSocketEvent(SocketEventError, ECONNRESET);
    EXPECT_FALSE(session->SshActive());
    EXPECT_TRUE(bed.frame->IsSessionOpen(session));
    EXPECT_TRUE(session->IsMarkedForClosing());
}

TEST_F(SshSessionPeerTest, KeyboardInteractivePromptsAreAnsweredInTheLoginDialog)
{
    if (!StartServer(true))
        GTEST_SKIP() << "keyboard-interactive logins need a test account, which only root can make";
    testsupport::ScriptedDialogs dialogs;
    dialogs.push(QDialog::Accepted, {{ControlName(SshLoginIds::FirstBox), account.password()}});
    bed.boxes.push(platform::IDYES);
    auto profile = Profile(sshopt::AuthKeyboardInteractive);

    CTermoraSession* session = bed.frame->OpenSession(-1, profile);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(WaitForShell(session)) << Utf8(server.describe());

    // The user name came from the profile: the only dialog is the server's prompt.
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_TRUE(dialogs.shown()[0].fields.value(ControlName(SshLoginIds::FirstLabel)).contains(
        QStringLiteral("assword")))
        << Utf8(dialogs.shown()[0].fields.value(ControlName(SshLoginIds::FirstLabel)));
    RunCommand(session, QStringLiteral("echo kbd-$((3*3))"), QStringLiteral("kbd-9"));
}

TEST_F(SshSessionPeerTest, AChangedHostKeyIsRefusedWhenTheUserCancels)
{
    if (!StartServer(false))
        GTEST_SKIP() << "no account to log in with";
    testsupport::ScriptedDialogs dialogs;
    dialogs.push(QDialog::Accepted,
                 {{ControlName(SshLoginIds::SecondBox), QString::fromLatin1(SshTestServer::kPassphrase)}});
    bed.boxes.push(platform::IDYES);
    auto profile = Profile(sshopt::AuthPublicKey);
    CTermoraSession* first = bed.frame->OpenSession(-1, profile);
    ASSERT_TRUE(WaitForShell(first)) << Utf8(server.describe());
    const QString savedKey = profile->SSHHostKey;
    ASSERT_FALSE(savedKey.isEmpty());
    const QString knownHosts = KnownHosts();

    // The same port, a new host key.
    QString error;
    ASSERT_TRUE(server.start(user, error)) << Utf8(error);
    dialogs.push(QDialog::Accepted,
                 {{ControlName(SshLoginIds::SecondBox), QString::fromLatin1(SshTestServer::kPassphrase)}});
    bed.boxes.push(platform::IDCANCEL);
    CTermoraSession* second = bed.frame->OpenSession(-1, profile);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(bed.PumpUntil([&] { return !bed.frame->IsSessionOpen(second); }))
        << Utf8(Screen(second));

    ASSERT_GE(bed.boxes.requests().size(), 2u);
    EXPECT_TRUE(bed.boxes.requests()[1].text.startsWith(
        QStringLiteral("WARNING: The servers key does not match the saved key!!!")))
        << Utf8(bed.boxes.requests()[1].text);
    EXPECT_EQ(profile->SSHHostKey, savedKey);
    EXPECT_EQ(KnownHosts(), knownHosts);
}

// The keys most users hold: a server with only an RSA host key, and an RSA key in PEM form whose
// pass phrase the user types into the login dialog.
TEST_F(SshSessionPeerTest, AnRsaHostKeyAndAnRsaUserKeyLogIn)
{
    if (!StartServer(false, QStringLiteral("rsa")))
        GTEST_SKIP() << "no account to log in with";
    testsupport::ScriptedDialogs dialogs;
    dialogs.push(QDialog::Accepted,
                 {{ControlName(SshLoginIds::SecondBox), QString::fromLatin1(SshTestServer::kPassphrase)}});
    bed.boxes.push(platform::IDYES); // trust and remember the host key
    auto profile = Profile(sshopt::AuthPublicKey);
    profile->SSHPrivateKeyFile = server.clientKeyFile(SshTestServer::ClientKey::RsaPem);

    CTermoraSession* session = bed.frame->OpenSession(-1, profile);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(WaitForShell(session)) << Utf8(Screen(session)) << Utf8(server.describe());
    ASSERT_EQ(bed.boxes.requests().size(), 1u);
    EXPECT_TRUE(bed.boxes.requests()[0].text.startsWith(
        QStringLiteral("The servers RSA key fingerprint is: SHA256:")))
        << Utf8(bed.boxes.requests()[0].text);
    EXPECT_TRUE(KnownHosts().contains(QStringLiteral(" ssh-rsa "))) << Utf8(KnownHosts());
    RunCommand(session, QStringLiteral("echo rsa-$((4*5))"), QStringLiteral("rsa-20"));
}

// A megabyte pasted into the session reaches the shell whole.
TEST_F(SshSessionPeerTest, AMegabytePasteArrivesWhole)
{
    if (!StartServer(false))
        GTEST_SKIP() << "no account to log in with";
    testsupport::ScriptedDialogs dialogs;
    CTermoraSession* session = OpenWithKey(dialogs, Profile(sshopt::AuthPublicKey));
    ASSERT_NE(session, nullptr);

    RunCommand(session,
               QStringLiteral("stty -echo -icanon; echo RE''ADY; head -c 1048576 | wc -c; stty sane"),
               QStringLiteral("READY"));
    session->Selection().Paste(QString(1048576, u'x'));
    // The megabyte takes as long as the machine's load makes it: the wait gives up only once the
    // server has taken nothing more for kWaitMs.
    EXPECT_TRUE(PumpWhileProgressing(
        [&] { return ScreenShows(session, QStringLiteral("1048576")); },
        [&] { return SocketBytesAcknowledged(session->handle()); }))
        << Utf8(Screen(session));
}

// Keep-alives reach the server at the profile's interval (each tick that is due sends one), and
// the session's end sends a disconnect message the server takes.
TEST_F(SshSessionPeerTest, KeepAlivesGoOutAtTheProfilesIntervalAndTheEndIsClean)
{
    if (!StartServer(false))
        GTEST_SKIP() << "no account to log in with";
    testsupport::ScriptedDialogs dialogs;
    auto profile = Profile(sshopt::AuthPublicKey);
    profile->KeepAliveInterval = 1000;
    CTermoraSession* session = OpenWithKey(dialogs, profile);
    ASSERT_NE(session, nullptr);

    // The frame's clock, as it runs in the program; the session's time goes with it.
    auto* timed = dynamic_cast<MarkableSession*>(session);
    ASSERT_NE(timed, nullptr);
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] {
        ++timed->now;
        bed.frame->onTimer(shellmsg::kClockTimerId);
    });
    clock.start(1000);
    EXPECT_TRUE(server.waitForLog("Received SSH2_MSG_IGNORE", 3)) << server.log().toStdString();
    for (const QChar c : QStringLiteral("exit\r"))
        session->TypeCharacter(c.unicode());
    EXPECT_TRUE(bed.PumpUntil([&] { return !bed.frame->IsSessionOpen(session); }))
        << Utf8(Screen(session)) << Utf8(session->StatusMessage());
    EXPECT_TRUE(server.waitForLog("Received disconnect from 127.0.0.1 port "))
        << server.log().toStdString();
}

// The re-key tick: with a re-key interval of one minute the session starts a key re-exchange each
// time a minute has passed on its clock, and not before; the shell goes on through each.
TEST_F(SshSessionPeerTest, TheKeysAreExchangedAgainAtTheProfilesInterval)
{
    if (!StartServer(false))
        GTEST_SKIP() << "no account to log in with";
    testsupport::ScriptedDialogs dialogs;
    auto profile = Profile(sshopt::AuthPublicKey);
    profile->SSHRekeyMinutes = 1;
    CTermoraSession* session = OpenWithKey(dialogs, profile);
    ASSERT_NE(session, nullptr);
    auto* timed = dynamic_cast<MarkableSession*>(session);
    ASSERT_NE(timed, nullptr);
    // The interval runs from the session's start; its clock has not moved since.
    const std::int64_t opened = timed->now;
    const QByteArray kexInit = "SSH2_MSG_KEXINIT received";
    ASSERT_EQ(server.log().count(kexInit), 1) << server.log().toStdString();

    const struct
    {
        int second;
        int exchanges;
    } ticks[] = {{59, 1}, {60, 2}, {119, 2}, {120, 3}};
    for (const auto& tick : ticks) {
        SCOPED_TRACE(tick.second);
        timed->now = opened + tick.second;
        bed.frame->onTimer(shellmsg::kClockTimerId);
        // A KEXINIT the tick sent goes out before the typed line, and the server reads it first.
        RunCommand(session, QStringLiteral("echo tick-$((%1+0))").arg(tick.second),
                   QStringLiteral("tick-%1").arg(tick.second));
        EXPECT_EQ(server.log().count(kexInit), tick.exchanges) << server.log().toStdString();
    }
    EXPECT_TRUE(server.waitForLog("SSH2_MSG_NEWKEYS received", 3)) << server.log().toStdString();
}

// A custom screen size gives a VT220 profile the Telnet type "DEC-VT220", which no Unix terminal
// database knows: the shell's terminal gets the name it knows, and the size.
TEST_F(SshSessionPeerTest, ACustomSizeVt220ProfileGetsATerminalTheHostKnows)
{
    if (!StartServer(false))
        GTEST_SKIP() << "no account to log in with";
    testsupport::ScriptedDialogs dialogs;
    auto profile = Profile(sshopt::AuthPublicKey);
    profile->SetTerminalType(*bed.store, kFamilyVt220, 40, 120);
    ASSERT_EQ(profile->TelnetTerminalType, QStringLiteral("DEC-VT220"));
    CTermoraSession* session = OpenWithKey(dialogs, profile);
    ASSERT_NE(session, nullptr);

    RunCommand(session, QStringLiteral("echo term=$TERM"), QStringLiteral("term=vt220"));
    RunCommand(session, QStringLiteral("echo size=$(stty size)"), QStringLiteral("size=40 120"));
    RunCommand(session, QStringLiteral("echo cols=$(tput cols) $?"), QStringLiteral("cols=120 0"));
}

// The lines of a text (a log file, screen rows), blanks at their ends removed, empty ones left out.
QStringList TextLines(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(u'\n'))
        if (const QString trimmed = line.trimmed(); !trimmed.isEmpty())
            lines.append(trimmed);
    return lines;
}

// Whether the lines end with the numbers from `first` to `last` in order, then `lastLine`.
::testing::AssertionResult EndWithNumbers(const QStringList& lines, int first, int last,
                                          const QString& lastLine)
{
    const qsizetype start = lines.size() - (last - first + 1) - 1;
    if (start < 0 || lines.last() != lastLine)
        return ::testing::AssertionFailure()
            << "ends with "
            << lines.mid(std::max<qsizetype>(0, lines.size() - 3)).join(u'|').toStdString();
    for (int number = first; number <= last; ++number)
        if (const QString& line = lines[start + number - first]; line != QString::number(number))
            return ::testing::AssertionFailure()
                << "line " << number << " is " << line.toStdString();
    return ::testing::AssertionSuccess();
}

// A host that sends a megabyte and closes the channel right behind it: every line has reached the
// screen (and, as it left the screen, the session log) when the session asks whether to connect
// again. The log is whole either way: with No the session's end logs the screen, with Yes the
// reconnect does before it clears the screen.
TEST_F(SshSessionPeerTest, AllOutputBeforeTheHostsCloseIsShownBeforeTheCloseIsTold)
{
    if (!StartServer(false))
        GTEST_SKIP() << "no account to log in with";
    bed.store->configuration.preferences |= ProgramConfiguration::kWarnWhenHostCloses;
    const QString lastLine = QStringLiteral("last-line-42");
    const QString reconnecting = QStringLiteral("Trying to connect to 127.0.0.1 port %1")
                                     .arg(server.port());
    for (const int answer : {platform::IDNO, platform::IDYES}) {
        const bool again = answer == platform::IDYES;
        SCOPED_TRACE(again ? "Yes" : "No");
        testsupport::ScriptedDialogs dialogs;
        CTermoraSession* session = OpenWithKey(dialogs, Profile(sshopt::AuthPublicKey));
        ASSERT_NE(session, nullptr);
        const QString logFile = bed.folder + QStringLiteral("session-%1.log").arg(answer);
        session->ScreenFiles().SetLogFile(logFile, false);
        session->ScreenFiles().StartLogging(false);
        const auto readLog = [&] {
            QFile file(logFile);
            return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll())
                                                  : QString();
        };
        // The reconnect logs in again, and is not asked to remember the host key.
        dialogs.push(QDialog::Accepted, {{ControlName(SshLoginIds::SecondBox),
                                          QString::fromLatin1(SshTestServer::kPassphrase)}});

        struct Seen
        {
            QString question;
            QString screen;
            QString log;
        };
        std::vector<Seen> seen;
        const platform::MessageBoxHandler previous =
            platform::setMessageBoxHandler([&](const platform::MessageBoxRequest& request) -> int {
                if (!request.text.endsWith(QStringLiteral("Reconnect?")))
                    return platform::IDNO;
                seen.push_back({request.text, Screen(session), readLog()});
                return answer;
            });
        // The shell gives way to one that writes the megabyte and ends: its last line is the
        // last thing the host sends.
        for (const QChar c : QStringLiteral("exec sh -c 'seq 1 150000; echo last-line-$((6*7))'\r"))
            session->TypeCharacter(c.unicode());
        // The session closes (No), or clears its screen to connect again (Yes). As long as the
        // machine's load makes it: the wait gives up once the screen stands still.
        const auto done = [&] {
            if (!bed.frame->IsSessionOpen(session))
                return true;
            return again && !seen.empty() && ScreenShows(session, reconnecting);
        };
        bool ended = false;
        for (QString shown = Screen(session);;) {
            ended = bed.PumpUntil(done);
            if (ended || Screen(session) == shown)
                break;
            shown = Screen(session);
        }
        // With Yes the log is read as the reconnect left it, before the session's end adds to it.
        const QString log = readLog();
        platform::setMessageBoxHandler(previous);
        ASSERT_TRUE(ended) << Utf8(Screen(session));
        EXPECT_EQ(bed.frame->IsSessionOpen(session), again);

        ASSERT_EQ(seen.size(), 1u);
        // The lines that left the screen are in the log; the rest are on the screen.
        EXPECT_TRUE(EndWithNumbers(TextLines(seen[0].screen), 149990, 150000, lastLine))
            << Utf8(seen[0].screen);
        EXPECT_TRUE(EndWithNumbers(TextLines(seen[0].log + seen[0].screen), 1, 150000, lastLine));
        // The log, once the screen is gone, holds every line once.
        EXPECT_TRUE(EndWithNumbers(TextLines(log), 1, 150000, lastLine));
        if (again) {
            bed.frame->CloseSession(session);
            ASSERT_TRUE(bed.PumpUntil([&] { return !bed.frame->IsSessionOpen(session); }));
            EXPECT_TRUE(readLog().contains(reconnecting)) << "the screen after the reconnect";
        }
    }
}

TEST_F(SshSessionPeerTest, SshRunsThroughASocks5Proxy)
{
    if (DanteProxy::program().isEmpty())
        GTEST_FAIL() << "dante-server is not installed";
    if (!StartServer(false))
        GTEST_SKIP() << "no account to log in with";
    DanteProxy proxy;
    ASSERT_TRUE(proxy.start({})) << Utf8(proxy.describe());
    testsupport::ScriptedDialogs dialogs;
    dialogs.push(QDialog::Accepted,
                 {{ControlName(SshLoginIds::SecondBox), QString::fromLatin1(SshTestServer::kPassphrase)}});
    bed.boxes.push(platform::IDNO);
    auto profile = Profile(sshopt::AuthPublicKey);
    profile->HostOptions |= hostopt::UseProxy;
    profile->ProxyHostName = QStringLiteral("127.0.0.1");
    profile->ProxyPort = int(proxy.port());
    profile->ProxyType = proxytype::Socks5;

    CTermoraSession* session = bed.frame->OpenSession(-1, profile);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(WaitForShell(session)) << Utf8(server.describe()) << Utf8(proxy.describe());
    EXPECT_TRUE(session->ProxyStepDone());
    RunCommand(session, QStringLiteral("echo socks-$((7*6))"), QStringLiteral("socks-42"));
}

// The data folder's path holds what the SSH library would read as its own escapes: "%d" (its
// folder) and a '%' before a blank (which it refuses). The host key the user trusts goes into
// the data folder's known_hosts, and a session of another profile for the host finds it there:
// it logs in without the question.
class SshPercentFolderPeerTest : public SshSessionPeerTest
{
protected:
    SshPercentFolderPeerTest() : SshSessionPeerTest(QStringLiteral("data 100% %d")) {}
};

TEST_F(SshPercentFolderPeerTest, AHostKeyTrustedOnceIsKnownInADataFolderWithPercentSigns)
{
    if (!StartServer(false))
        GTEST_SKIP() << "no account to log in with";
    testsupport::ScriptedDialogs dialogs;
    for (int i = 0; i < 2; ++i)
        dialogs.push(QDialog::Accepted, {{ControlName(SshLoginIds::SecondBox),
                                          QString::fromLatin1(SshTestServer::kPassphrase)}});
    bed.boxes.push(platform::IDYES); // trust and remember the host key
    CTermoraSession* first = bed.frame->OpenSession(-1, Profile(sshopt::AuthPublicKey));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(WaitForShell(first)) << Utf8(server.describe());
    ASSERT_EQ(bed.boxes.requests().size(), 1u);
    EXPECT_TRUE(KnownHosts().contains(QStringLiteral("ssh-ed25519"))) << Utf8(KnownHosts());

    CTermoraSession* second = bed.frame->OpenSession(-1, Profile(sshopt::AuthPublicKey));
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(WaitForShell(second)) << Utf8(server.describe());
    EXPECT_EQ(bed.boxes.requests().size(), 1u) << Utf8(bed.boxes.requests().back().text);
    RunCommand(second, QStringLiteral("echo known-$((5*5))"), QStringLiteral("known-25"));
}

} // namespace
