// Sessions whose profile asks for SSH (a password login typed into the login dialog, a connect
// time-out of 2 seconds), through the real main frame and document, against scripted hosts on
// 127.0.0.1 that do not carry the session through: a host that says nothing, one that answers with
// a Telnet login prompt, one that negotiates Telnet, an SSH server that stops after its version
// line, one that never answers the password and one that asks for a new password. Each session
// ends with the message that says what happened: at the time-out where only time tells, at once
// where the host's answer does. A host that is no SSH server receives nothing, neither the login
// nor what the user types meanwhile.
#include "termora/shell/tests/FrameTestBed.h"

#include "common/ControlId.h"
#include "termora/dialogs/CSSHLoginDialog.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/shell/ShellMessages.h"
#include "testsupport/ScriptedDialogs.h"
#include "tests/peers/GreetingHost.h"
#include "tests/peers/PeerPatience.h"
#include "tests/peers/ScriptedSshServer.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace frametest;

namespace {

constexpr int kConnectTimeout = 2;

enum HostKind {
    Silent,
    LoginPrompt,
    Telnet,
    VersionLineOnly,
    PasswordUnanswered,
    PasswordExpired,
};

// The host of the kind on 127.0.0.1: one that greets (or says nothing) and then only reads, or an
// SSH server of the test's own.
ScriptedLoopbackHost& StartHost(HostKind kind, std::optional<GreetingHost>& reading,
                                std::optional<ScriptedSshServer>& server)
{
    switch (kind) {
    case Silent:
        reading.emplace(QByteArray());
        break;
    case LoginPrompt:
        reading.emplace("login: ");
        break;
    case Telnet:
        reading.emplace("\xFF\xFD\x18\xFF\xFD\x20login: "); // DO TERMINAL-TYPE, DO TSPEED
        break;
    case VersionLineOnly:
        reading.emplace("SSH-2.0-OpenSSH_9.2p1 Debian-2+deb12u3\r\n");
        break;
    case PasswordUnanswered:
        server.emplace(ScriptedSshServer::PasswordAnswer::None);
        break;
    case PasswordExpired:
        server.emplace(ScriptedSshServer::PasswordAnswer::ChangeRequest);
        break;
    }
    return reading ? static_cast<ScriptedLoopbackHost&>(*reading)
                   : static_cast<ScriptedLoopbackHost&>(*server);
}

// The frame's clock while the session is open, its seconds four times as fast (the session's time
// goes with it); `ticks` counts the seconds.
void RunFastClock(QTimer& seconds, FrameBed& bed, CTermoraSession* session, MarkableSession& timed,
                  int& ticks)
{
    QObject::connect(&seconds, &QTimer::timeout, [&bed, session, &timed, &ticks] {
        if (!bed.frame->IsSessionOpen(session))
            return;
        ++ticks;
        ++timed.now;
        bed.frame->onTimer(shellmsg::kClockTimerId);
    });
    seconds.start(250);
}

TEST(SshDeadlinePeerTest, EachSessionEndsWithWhatTheHostDidInstead)
{
    enum When { AtTheTimeOut, AtOnce };
    struct Case
    {
        const char* what;
        HostKind host;
        When when;
        QString message; // %1: the host's port
    };
    const QString failed = QStringLiteral("SSH connection failed due to error (error code is %1)");
    const Case cases[] = {
        {"no answer", Silent, AtTheTimeOut,
         "No SSH version line from 127.0.0.1 port %1 within 2 seconds. The connection is closed."},
        {"a Telnet login prompt", LoginPrompt, AtTheTimeOut,
         "Host 127.0.0.1 port %1 answered with something other than SSH: \"login:\". The "
         "connection is closed."},
        {"Telnet negotiation", Telnet, AtOnce,
         "Host 127.0.0.1 port %1 answered with Telnet negotiation instead of SSH. The connection "
         "is closed."},
        {"silence after the version line", VersionLineOnly, AtTheTimeOut,
         failed.arg(103) + QStringLiteral(": key exchange failed")},
        {"a password never answered", PasswordUnanswered, AtTheTimeOut,
         failed.arg(10) + QStringLiteral(": authentication failed")},
        {"an expired password", PasswordExpired, AtOnce,
         failed.arg(116)
             + QStringLiteral(": the password has expired and must be changed on the host")},
    };
    FrameBed bed;
    bed.MakeFrame();
    int profiles = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<GreetingHost> reading;
        std::optional<ScriptedSshServer> server;
        ScriptedLoopbackHost& host = StartHost(c.host, reading, server);
        ASSERT_NE(host.port(), 0u);
        const bool sshServer = c.host == PasswordUnanswered || c.host == PasswordExpired;
        auto profile = bed.AddProfile(QStringLiteral("ssh%1").arg(++profiles));
        profile->Host = QStringLiteral("127.0.0.1:%1").arg(host.port());
        profile->SSHOptions = sshopt::MethodV2 | sshopt::AuthPassword;
        profile->SSHUserName = QStringLiteral("tester");
        profile->ConnectTimeout = kConnectTimeout;
        testsupport::ScriptedDialogs dialogs;
        dialogs.push(QDialog::Accepted,
                     {{ControlName(CSSHLoginDialog::Control::SecondBox), QStringLiteral("pass")}});
        if (sshServer)
            bed.boxes.push(platform::IDNO); // the host key, taken without being remembered
        const std::size_t boxesBefore = bed.boxes.requests().size();

        QElapsedTimer clock;
        clock.start();
        CTermoraSession* session = bed.frame->OpenSession(-1, profile);
        ASSERT_NE(session, nullptr);
        auto* timed = dynamic_cast<MarkableSession*>(session);
        ASSERT_NE(timed, nullptr);
        int ticks = 0;
        QTimer seconds;
        RunFastClock(seconds, bed, session, *timed, ticks);
        ASSERT_TRUE(bed.PumpUntil([&] {
            return !bed.frame->IsSessionOpen(session) || session->SshMode();
        }));
        // The user types while the session waits.
        if (bed.frame->IsSessionOpen(session))
            for (const QChar typed : QStringLiteral("secret\r"))
                session->TypeCharacter(typed.unicode());
        ASSERT_TRUE(platform::pumpUntil([&] { return !bed.frame->IsSessionOpen(session); },
                                        kWaitMs))
            << "the session did not end";
        const qint64 elapsed = clock.elapsed();
        seconds.stop();

        const auto boxes = bed.boxes.requests();
        ASSERT_GT(boxes.size(), boxesBefore);
        const QString expected =
            c.message.contains(u"%1") ? c.message.arg(host.port()) : c.message;
        EXPECT_EQ(boxes.back().text.toStdString(), expected.toStdString());
        EXPECT_EQ(boxes.size() - boxesBefore, sshServer ? 2u : 1u)
            << boxes.back().text.toStdString();
        if (c.when == AtTheTimeOut) {
            EXPECT_GT(ticks, kConnectTimeout) << "the session did not wait its time";
        }
        if (c.host == VersionLineOnly || c.host == PasswordUnanswered) {
            EXPECT_GE(elapsed, kConnectTimeout * 1000) << "the step did not get its time";
        }
        if (sshServer) {
            EXPECT_TRUE(server->passwordHeard());
        } else if (c.host != VersionLineOnly) {
            EXPECT_EQ(host.heard(), 0u) << "the host received bytes of the session";
        }
    }
}

} // namespace
