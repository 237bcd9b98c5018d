// `make demo` on a virtual X server: tools/demo/run-demo starts the Hercules 3270 console and a
// telnet daemon with a login shell on 127.0.0.1, then Termora with a session on each in two tabs.
// What Termora shows is checked on the hosts' side: the console logs the 3270 client it sent its
// logo to, and the shell (bash, with a profile of the test) notes each prompt it prints. However
// the demo ends (Termora killed, the demo interrupted as Ctrl+C does, or the script killed), no
// process of it is left.
//
// With TERMORA_DEMO_SCREENSHOT set to a file name, the first test writes a picture of the two
// sessions there (`make demo-screenshot` writes docs/demo.png for the README).
#include "platform/MessagePump.h"
#include "tests/gui/CellInk.h"
#include "tests/gui/ServerWindows.h"
#include "tests/gui/XdoTool.h"
#include "tests/gui/XvfbServer.h"
#include "tests/peers/PeerProcess.h"
#include "tests/peers/ProcessTicks.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace {

// Only reached when something is broken.
constexpr std::uint32_t kDemoStartWaitMs = 30000;
constexpr std::uint32_t kDemoEndWaitMs = 15000;
constexpr std::uint32_t kDemoPaintWaitMs = 5000;

const QByteArray kBannerEnd = "Both hosts stop when Termora exits.";
const QByteArray kRefusal = "This shell is only for the user who started the Termora demo.";

struct DemoProcess
{
    pid_t pid = 0;
    pid_t parent = 0;
    QString program;
    QByteArray environment;
};

// The live processes of the machine; zombies (ended, not yet reaped) are left out.
std::vector<DemoProcess> liveProcesses()
{
    std::vector<DemoProcess> processes;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        // "pid (name) state parent ...": the name may hold blanks and parentheses.
        const QList<QByteArray> fields = processStatFields(entry.toLatin1());
        if (fields.size() < 2 || fields[0] == "Z")
            continue;
        DemoProcess process;
        process.pid = pid;
        process.parent = fields[1].toInt();
        process.program = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environment.open(QIODevice::ReadOnly))
            process.environment = environment.readAll();
        processes.push_back(process);
    }
    return processes;
}

class DemoScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();
        for (const char* program : {"hercules", "socat", "telnetd", "setpriv", "bash"})
            if (PeerProcess::find(QString::fromLatin1(program)).isEmpty())
                GTEST_FAIL() << program << " is not installed (tools/install-deps installs it)";

        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir().mkpath(home()));
        ASSERT_TRUE(QDir().mkpath(temporary()));
        // The login shell: bash, which notes the terminal type each time it prints its prompt.
        QFile profile(home() + QStringLiteral("/.bash_profile"));
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        profile.write("PS1='\\u@demo:\\w\\$ '\n"
                      "PROMPT_COMMAND='echo \"$TERM\" >> \"$HOME/prompts\"'\n");
        profile.close();
        // Every process of the demo but the shell inherits it; the shell has the home above.
        m_mark = QStringLiteral("%1-%2").arg(::getpid()).arg(QDateTime::currentMSecsSinceEpoch());
    }

    void TearDown() override
    {
        // Nothing of a failed test lives on.
        if (m_demo.state() != QProcess::NotRunning) {
            ::kill(-pid_t(m_demo.processId()), SIGKILL);
            m_demo.waitForFinished();
        }
        for (const DemoProcess& process : leftovers())
            ::kill(process.pid, SIGKILL);
    }

    QString home() const { return m_root.filePath(QStringLiteral("home")); }
    QString temporary() const { return m_root.filePath(QStringLiteral("tmp")); }

    // The demo's folders in the temporary folder it was given.
    QStringList demoFolders() const
    {
        return QDir(temporary()).entryList({QStringLiteral("termora-demo.*")}, QDir::Dirs);
    }

    // The processes the demo started that still live: Hercules, socat, telnetd and Termora carry
    // the test's mark in their environment, the shell its home.
    std::vector<DemoProcess> leftovers() const
    {
        const QByteArray mark = "TERMORA_DEMO_TEST_MARK=" + m_mark.toLocal8Bit();
        const QByteArray shellHome = "HOME=" + home().toLocal8Bit();
        std::vector<DemoProcess> found;
        for (const DemoProcess& process : liveProcesses()) {
            const QList<QByteArray> variables = process.environment.split('\0');
            if (variables.contains(mark) || variables.contains(shellHome))
                found.push_back(process);
        }
        return found;
    }
    static std::string listed(const std::vector<DemoProcess>& processes)
    {
        std::string text;
        for (const DemoProcess& process : processes)
            text += std::to_string(process.pid) + " " + process.program.toStdString() + "\n";
        return text;
    }

    std::string describeDemo()
    {
        return ("demo output:\n" + m_demo.readAllStandardOutput() + "\nerrors:\n"
                + m_demo.readAllStandardError())
            .toStdString();
    }

    QString hostLog(const QString& name) const
    {
        const QStringList folders = demoFolders();
        if (folders.size() != 1)
            return QString();
        QFile log(QDir(temporary()).filePath(folders.first() + u'/' + name));
        return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
    }
    QStringList prompts() const
    {
        QFile file(home() + QStringLiteral("/prompts"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Runs the demo as `make demo` does, with the test's home, bash as the login shell and a
    // temporary folder of the test; returns once both hosts answered Termora: the console sent
    // its logo to a 3270 client, the shell printed its prompt, and Termora's window is on the
    // screen.
    void startDemo()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home());
        environment.insert(QStringLiteral("SHELL"), PeerProcess::find(QStringLiteral("bash")));
        environment.insert(QStringLiteral("TMPDIR"), temporary());
        environment.insert(QStringLiteral("TERMORA_DEMO_TEST_MARK"), m_mark);
        m_demo.setProcessEnvironment(environment);
        // Its own process group, as a shell's job: Ctrl+C reaches the script and Termora.
        m_demo.setChildProcessModifier([] { ::setsid(); });
        m_demo.setStandardInputFile(QProcess::nullDevice());
        m_demo.start(QStringLiteral(TERMORA_DEMO_SCRIPT), {QStringLiteral(TERMORA_PROGRAM)});
        ASSERT_TRUE(m_demo.waitForStarted()) << m_demo.errorString().toStdString();

        QByteArray& output = m_banner;
        ASSERT_TRUE(platform::pumpUntil(
            [&] {
                output += m_demo.readAllStandardOutput();
                return output.contains(kBannerEnd) || m_demo.state() == QProcess::NotRunning;
            },
            kDemoStartWaitMs));
        ASSERT_TRUE(output.contains(kBannerEnd))
            << output.toStdString() << m_demo.readAllStandardError().toStdString();
        const QRegularExpression address(QStringLiteral("127\\.0\\.0\\.1:(\\d+)"));
        auto ports = address.globalMatch(QString::fromLocal8Bit(output));
        for (unsigned* port : {&m_consolePort, &m_shellPort}) {
            ASSERT_TRUE(ports.hasNext()) << output.toStdString();
            *port = ports.next().captured(1).toUInt();
        }
        ASSERT_EQ(demoFolders().size(), 1) << demoFolders().join(u' ').toStdString();

        // The console: a client on a 3270 display (a VT client would be on the 3215).
        const QString connected =
            QStringLiteral("HHCTE009I Client 127.0.0.1 connected to 3270 device 0:0010");
        ASSERT_TRUE(platform::pumpUntil(
            [&] { return hostLog(QStringLiteral("console/hercules.log")).contains(connected); },
            kDemoStartWaitMs))
            << hostLog(QStringLiteral("console/hercules.log")).toStdString() << describeDemo();
        // The shell: its login ran and it printed its prompt.
        ASSERT_TRUE(platform::pumpUntil([&] { return !prompts().isEmpty(); }, kDemoStartWaitMs))
            << hostLog(QStringLiteral("shell/socat.log")).toStdString() << describeDemo();

        // Termora: the script's child, with its window on the screen.
        const QString program = QFileInfo(QStringLiteral(TERMORA_PROGRAM)).canonicalFilePath();
        for (const DemoProcess& process : liveProcesses())
            if (process.parent == pid_t(m_demo.processId()) && process.program == program)
                m_termora = process.pid;
        ASSERT_NE(m_termora, 0) << listed(leftovers());
        m_window = XdoTool::shownWindowOf(m_termora, kDemoStartWaitMs);
        ASSERT_FALSE(m_window.isEmpty()) << "Termora's window is not on the screen";
    }

    // The pixels of Termora's window as the X server shows them.
    QImage windowPicture() const
    {
        const QRect frame = serverWindowGeometry(m_window);
        return frame.isEmpty() ? QImage() : CellInk::grab(frame);
    }

    // Pictures of both tabs: the shell's (the tab Termora shows last), then the console's,
    // brought forward with the Host menu's window list (Alt+H, 1); one picture of the two, one
    // above the other, goes where TERMORA_DEMO_SCREENSHOT says.
    void pictureBothTabs()
    {
        QString failure;
        ASSERT_TRUE(XdoTool::run({QStringLiteral("mousemove"), QStringLiteral("1023"),
                                  QStringLiteral("767")},
                                 &failure))
            << failure.toStdString();
        ASSERT_TRUE(
            XdoTool::run({QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_window},
                         &failure))
            << failure.toStdString();
        // The paint of the prompt may still be under way.
        platform::pumpUntil([] { return false; }, 500);
        const QImage shell = windowPicture();
        ASSERT_FALSE(shell.isNull());

        ASSERT_TRUE(XdoTool::run({QStringLiteral("key"), QStringLiteral("alt+h")}, &failure))
            << failure.toStdString();
        platform::pumpUntil([] { return false; }, 300);
        ASSERT_TRUE(XdoTool::run({QStringLiteral("key"), QStringLiteral("1")}, &failure))
            << failure.toStdString();
        QImage console;
        ASSERT_TRUE(platform::pumpUntil(
            [&] {
                console = windowPicture();
                return !console.isNull() && console != shell;
            },
            kDemoPaintWaitMs))
            << "the window did not change with Alt+H, 1 (the console's tab)";
        platform::pumpUntil([] { return false; }, 500);
        console = windowPicture();

        const QString target = qEnvironmentVariable("TERMORA_DEMO_SCREENSHOT");
        if (target.isEmpty())
            return;
        const int gap = 8;
        QImage both(std::max(shell.width(), console.width()),
                    console.height() + gap + shell.height(), QImage::Format_RGB32);
        both.fill(Qt::white);
        QPainter painter(&both);
        painter.drawImage(0, 0, console);
        painter.drawImage(0, console.height() + gap, shell);
        painter.end();
        ASSERT_TRUE(both.save(target)) << target.toStdString();
    }

    // Waits for the script to end; then no process of the demo may be left, nor its folder.
    void expectDemoGone(int exitCode)
    {
        ASSERT_TRUE(platform::pumpUntil([&] { return m_demo.state() == QProcess::NotRunning; },
                                        kDemoEndWaitMs))
            << describeDemo();
        EXPECT_EQ(m_demo.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_demo.exitCode(), exitCode) << describeDemo();
        // The shell ends with its session's hang-up, a moment after the daemon.
        platform::pumpUntil([&] { return leftovers().empty(); }, kDemoEndWaitMs);
        EXPECT_EQ(listed(leftovers()), "");
        EXPECT_EQ(demoFolders(), QStringList());
    }

    // A command run by bash as a user runs it in another shell of the folder the demo was
    // started in, after the lines given; its exit code, and what it printed in `output`.
    static int runInAnotherShell(const QString& lines, const QString& command, QByteArray& output)
    {
        QProcess shell;
        shell.setStandardInputFile(QProcess::nullDevice());
        shell.start(PeerProcess::find(QStringLiteral("bash")),
                    {QStringLiteral("-c"), lines + u'\n' + command});
        if (!shell.waitForFinished(int(kDemoEndWaitMs)))
            return -1;
        output = shell.readAllStandardOutput() + shell.readAllStandardError();
        return shell.exitCode();
    }

    QTemporaryDir m_root;
    QString m_mark;
    QByteArray m_banner;
    QProcess m_demo;
    unsigned m_consolePort = 0;
    unsigned m_shellPort = 0;
    pid_t m_termora = 0;
    QString m_window;
};

TEST_F(DemoScriptTest, BothHostsAnswerTermoraAndEndWhenTermoraIsKilled)
{
    ASSERT_NO_FATAL_FAILURE(startDemo());
    // The shell's session announced a VT terminal type (the daemon's "network" means none).
    const QStringList terminalTypes = prompts();
    ASSERT_EQ(terminalTypes.size(), 1) << terminalTypes.join(u' ').toStdString();
    EXPECT_EQ(terminalTypes.first(), QStringLiteral("vt100"));

    ASSERT_NO_FATAL_FAILURE(pictureBothTabs());

    ASSERT_EQ(::kill(m_termora, SIGKILL), 0);
    // The script ends with Termora's status: killed by signal 9.
    expectDemoGone(128 + SIGKILL);
}

// Another shell of the user reaches the demo's Termora with Ddexec once the line the demo prints
// is pasted into it; without it, Ddexec finds no Termora there.
TEST_F(DemoScriptTest, DdexecReachesTheDemoAfterThePrintedLine)
{
    ASSERT_NO_FATAL_FAILURE(startDemo());
    const QRegularExpression exported(QStringLiteral("^\\s*(export XDG_RUNTIME_DIR=\\S+)$"),
                                      QRegularExpression::MultilineOption);
    const QRegularExpressionMatch line = exported.match(QString::fromLocal8Bit(m_banner));
    ASSERT_TRUE(line.hasMatch()) << m_banner.toStdString();

    // The example the demo prints runs as it stands: the build's Ddexec, named from here.
    const QRegularExpression example(
        QStringLiteral("^\\s*\\(then, in this folder, for example: (.+)\\)$"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch printed = example.match(QString::fromLocal8Bit(m_banner));
    ASSERT_TRUE(printed.hasMatch()) << m_banner.toStdString();
    const QString screen = printed.captured(1);
    EXPECT_TRUE(screen.endsWith(QStringLiteral("ddexec/ddexec session#2 request /E \"\" PS")))
        << screen.toStdString();
    EXPECT_EQ(QFileInfo(screen.section(u' ', 0, 0)).canonicalFilePath(),
              QFileInfo(QStringLiteral(DDEXEC_PROGRAM)).canonicalFilePath())
        << screen.toStdString();
    QByteArray output;
    EXPECT_EQ(runInAnotherShell(QString(), screen, output), 10) << output.toStdString();
    EXPECT_TRUE(output.contains("Termora is not running for this user")) << output.toStdString();
    EXPECT_TRUE(output.contains("XDG_RUNTIME_DIR must be the one Termora runs with"))
        << output.toStdString();

    // The shell session's screen: its prompt (the paint may still be under way).
    int status = -1;
    platform::pumpUntil(
        [&] {
            status = runInAnotherShell(line.captured(1), screen, output);
            return status == 0 && output.contains("@demo:");
        },
        kDemoStartWaitMs);
    EXPECT_EQ(status, 0) << output.toStdString();
    EXPECT_TRUE(output.contains("@demo:")) << output.toStdString();

    ASSERT_EQ(::kill(-pid_t(m_demo.processId()), SIGINT), 0);
    expectDemoGone(128 + SIGINT);
}

TEST_F(DemoScriptTest, CtrlCEndsTermoraAndBothHosts)
{
    ASSERT_NO_FATAL_FAILURE(startDemo());
    ASSERT_EQ(::kill(-pid_t(m_demo.processId()), SIGINT), 0);
    expectDemoGone(128 + SIGINT);
}

// Killed itself, the script cannot clean up: the kernel ends Termora and both hosts (their
// parent-death signal), and the shell goes with its session. Only the folder stays behind.
TEST_F(DemoScriptTest, KillingTheScriptEndsTermoraAndBothHosts)
{
    ASSERT_NO_FATAL_FAILURE(startDemo());
    ASSERT_EQ(::kill(pid_t(m_demo.processId()), SIGKILL), 0);
    ASSERT_TRUE(platform::pumpUntil([&] { return m_demo.state() == QProcess::NotRunning; },
                                    kDemoEndWaitMs));
    EXPECT_EQ(m_demo.exitStatus(), QProcess::CrashExit);
    platform::pumpUntil([&] { return leftovers().empty(); }, kDemoEndWaitMs);
    EXPECT_EQ(listed(leftovers()), "");
}

// The shell asks for no password, so the daemon serves only the user who runs the demo: another
// user's connection is refused before the daemon runs, the same user's gets the daemon's
// first negotiation (IAC WILL AUTHENTICATION).
TEST_F(DemoScriptTest, OnlyTheDemosUserGetsTheShell)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "connecting as another user needs root";
    ASSERT_NO_FATAL_FAILURE(startDemo());
    const QString setpriv = PeerProcess::find(QStringLiteral("setpriv"));
    const QString socat = PeerProcess::find(QStringLiteral("socat"));
    const QStringList asNobody{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                               QStringLiteral("--clear-groups")};
    struct Client
    {
        QStringList user;
        QByteArray expected;
    };
    const Client clients[] = {{asNobody, kRefusal + "\r\n"}, {{}, QByteArray("\xff\xfb\x25", 3)}};
    for (const Client& client : clients) {
        QProcess process;
        process.setStandardInputFile(QProcess::nullDevice());
        // -u: from the host to standard output only; -T 2: done after 2 s without data.
        const QString host = QStringLiteral("TCP:127.0.0.1:%1").arg(m_shellPort);
        process.start(setpriv, client.user
                                   + QStringList{socat, QStringLiteral("-u"), QStringLiteral("-T"),
                                                 QStringLiteral("2"), host,
                                                 QStringLiteral("STDOUT")});
        ASSERT_TRUE(process.waitForFinished(int(kDemoEndWaitMs)));
        const QByteArray answer = process.readAllStandardOutput();
        EXPECT_TRUE(answer.startsWith(client.expected))
            << client.user.join(u' ').toStdString() << ": " << answer.toHex().toStdString()
            << process.readAllStandardError().toStdString();
    }
    // Termora's session is still the shell's only login.
    EXPECT_EQ(prompts().size(), 1);
}

} // namespace
