// The orvaneftp program itself, started as a person starts it, on a virtual X server against
// vsftpd on 127.0.0.1, with settings and data folders of the test's own: with no address it
// offers to handle ftp: links (Yes makes it the desktop's handler), then shows the Connect dialog,
// through which a new session is typed in and connected; the server lists the folder for the
// window; File > Exit asks for the connection, sends QUIT and ends the program. Started with an
// ftp:// address it connects to the address's port. Started by a parent program, it shows its
// window (after the same offer) only with /Verbose. Keys are real X events from xdotool.

#include "orvaneftp/engine/tests/FtpParentSide.h"
#include "tests/gui/OpenboxWindowManager.h"
#include "tests/gui/XdoTool.h"
#include "tests/gui/orvaneftp/OrvaneftpMenuWalk.h"
#include "tests/peers/PeerProcess.h"
#include "tests/peers/PyftpdlibServer.h"
#include "tests/peers/VsftpdServer.h"
#include "testsupport/EnvironmentGuard.h"

#include "platform/MessagePump.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kProgramWaitMs = 20000;
// The program's start with its question whether to handle ftp: links: the desktop's answer
// (xdg-mime, which the program waits 30 s for) and the program's own start.
constexpr std::uint32_t kDesktopAnswerWaitMs = 50000;

class OrvaneftpStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();
        // The window manager, when there is one, with the system's configuration: started
        // before the program's folders are set.
        if (m_withOpenbox) {
            if (const QString missing = OpenboxWindowManager::missing(); !missing.isEmpty())
                GTEST_FAIL() << missing.toStdString();
            ASSERT_TRUE(m_openbox.start()) << m_openbox.describe().toStdString();
        }
        ASSERT_TRUE(m_home.isValid());
        // The program's settings, data and desktop files in folders of the test's own, on a
        // plain desktop that knows no handler of ftp: links.
        const QString home = m_home.path();
        for (const char* folder : {"config", "data", "system"})
            ASSERT_TRUE(QDir(home).mkpath(folder));
        set("HOME", home);
        set("XDG_CONFIG_HOME", home + "/config");
        set("XDG_CONFIG_DIRS", home + "/system");
        set("XDG_DATA_HOME", home + "/data");
        set("XDG_DATA_DIRS", home + "/system");
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID"})
            m_environment.push_back(std::make_unique<EnvironmentGuard>(name, std::nullopt));
        // No session bus: the desktop tools' question to it fails at once, as on a plain
        // desktop, instead of trying to start one for the display.
        set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home + "/no-session-bus");
    }

    void TearDown() override
    {
        m_program.stop();
        m_ftp.stop();
        m_openbox.stop();
    }

    void set(const char* name, const QString& value)
    {
        m_environment.push_back(std::make_unique<EnvironmentGuard>(name, value));
    }

    void StartServer()
    {
        QString error;
        ASSERT_TRUE(m_ftp.start({VsftpdServer::Tls::Plain, false, true}, error))
            << error.toStdString();
        QFile file(m_ftp.localRoot() + "/welcome.txt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("hello\n");
        file.close();
        ASSERT_EQ(QProcess::execute("chown", {"-R", m_ftp.userName() + ":", m_ftp.localRoot()}), 0);
    }

    // Waits for a shown window whose title matches the pattern and gives it the keyboard.
    void FocusWindow(const QString& pattern, std::uint32_t waitMs = kProgramWaitMs)
    {
        QString failure;
        ASSERT_TRUE(FocusWindowTitled(pattern, waitMs, m_withOpenbox, failure))
            << failure.toStdString() << "\n" << m_program.describe().toStdString();
    }
    // Whether the program shows a window now.
    bool ShowsAWindow()
    {
        return XdoTool::run({"search", "--onlyvisible", "--pid",
                             QString::number(m_program.processId())});
    }
    // Types into the field that has the focus, replacing what it holds.
    void Type(const QString& text)
    {
        XdoAct({"key", "ctrl+a", "BackSpace"});
        XdoAct({"type", "--delay", "20", text});
    }
    QString ServerLog() { return m_ftp.describe(); }
    bool ServerLogged(const QString& text)
    {
        return platform::pumpUntil([&] { return ServerLog().contains(text); }, kProgramWaitMs);
    }

    bool m_withOpenbox = false;
    OpenboxWindowManager m_openbox;
    QTemporaryDir m_home;
    std::vector<std::unique_ptr<EnvironmentGuard>> m_environment;
    VsftpdServer m_ftp;
    PeerProcess m_program;
};

// The first road on a bare X server and under a window manager, as on a user's desktop.
enum class Desktop { BareX, Openbox };

class OrvaneftpFirstRoadTest : public OrvaneftpStartTest,
                               public ::testing::WithParamInterface<Desktop>
{
protected:
    void SetUp() override
    {
        m_withOpenbox = GetParam() == Desktop::Openbox;
        OrvaneftpStartTest::SetUp();
    }
};

TEST_P(OrvaneftpFirstRoadTest, NoAddressShowsTheConnectDialogThatConnectsAndListsAndExitQuits)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_TRUE(m_program.start(ORVANEFTP_PROGRAM, {})) << m_program.describe().toStdString();

    // No program handles ftp: links here: the program offers itself (once the desktop has
    // answered whether one does, which a busy machine makes slow); Yes.
    ASSERT_NO_FATAL_FAILURE(FocusWindow("^Orvane FTP$", kDesktopAnswerWaitMs));
    ASSERT_NO_FATAL_FAILURE(XdoAct({"key", "Return"}));

    // Then the Connect dialog, for a new session typed in field after field as Tab reaches
    // them in the order they are drawn: session name, host, port, host type (left at
    // "Automatic detect"), user name, "Anonymous" (left unchecked), password.
    ASSERT_NO_FATAL_FAILURE(FocusWindow("^Connect to Host - Orvane FTP$"));
    ASSERT_NO_FATAL_FAILURE(Type("loopback"));
    const QString skip;
    for (const QString& field :
         {QStringLiteral("127.0.0.1"), QString::number(m_ftp.port()), skip, m_ftp.userName(),
          skip, m_ftp.password()}) {
        ASSERT_NO_FATAL_FAILURE(XdoAct({"key", "Tab"}));
        if (!field.isEmpty()) {
            ASSERT_NO_FATAL_FAILURE(Type(field));
        }
    }
    ASSERT_NO_FATAL_FAILURE(XdoAct({"key", "Return"}));

    // Logged in, the folder listed for the window, whose title names the session.
    EXPECT_TRUE(ServerLogged("\"USER " + m_ftp.userName() + "\"")) << ServerLog().toStdString();
    EXPECT_TRUE(ServerLogged("\"230 Login successful.\"")) << ServerLog().toStdString();
    EXPECT_TRUE(ServerLogged("\"LIST")) << ServerLog().toStdString();
    EXPECT_TRUE(ServerLogged("\"226 Directory send OK.\"")) << ServerLog().toStdString();
    ASSERT_NO_FATAL_FAILURE(FocusWindow("^loopback \\(connected\\) - Orvane FTP"));

    // The session was kept, and the program is now the desktop's handler of ftp: links.
    EXPECT_TRUE(QFileInfo::exists(m_home.path()
                                  + "/data/Orvane/Termora/FTP/Sessions/loopback.fps"));
    QFile defaults(m_home.path() + "/config/mimeapps.list");
    ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
    EXPECT_TRUE(defaults.readAll().contains("x-scheme-handler/ftp=orvaneftp.desktop"));

    // File > Exit (Alt+F, X) asks whether to close the connection: OK. QUIT goes out and the
    // program ends by itself.
    ASSERT_NO_FATAL_FAILURE(XdoAct({"key", "alt+f"}));
    ASSERT_NO_FATAL_FAILURE(XdoAct({"key", "x"}));
    ASSERT_NO_FATAL_FAILURE(FocusWindow("^Orvane FTP$"));
    ASSERT_NO_FATAL_FAILURE(XdoAct({"key", "Return"}));
    EXPECT_TRUE(ServerLogged("\"QUIT\"")) << ServerLog().toStdString();
    ASSERT_TRUE(m_program.waitForExit(kProgramWaitMs)) << m_program.describe().toStdString();
    EXPECT_EQ(m_program.exitCode(), 0) << m_program.describe().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Desktops, OrvaneftpFirstRoadTest,
                         ::testing::Values(Desktop::BareX, Desktop::Openbox),
                         [](const ::testing::TestParamInfo<Desktop>& info) {
                             return std::string(info.param == Desktop::BareX ? "BareX"
                                                                             : "Openbox");
                         });

// Started with an ftp:// address (as the desktop starts the handler of ftp: links) the program
// logs in at the address's port, whatever follows it: a slash, a path; and with an IPv6 address
// in brackets. It is the desktop's handler already, so it asks nothing first.
TEST_F(OrvaneftpStartTest, AnAddressKeepsItsPortBeforeASlashOrAPathAndAfterBrackets)
{
    QFile defaults(m_home.path() + "/config/mimeapps.list");
    ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
    defaults.write("[Default Applications]\nx-scheme-handler/ftp=orvaneftp.desktop\n");
    defaults.close();
    ASSERT_TRUE(QDir(m_home.path()).mkpath("data/applications"));
    QFile entry(m_home.path() + "/data/applications/orvaneftp.desktop");
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Orvane FTP\nExec=orvaneftp %u\n"
                "MimeType=x-scheme-handler/ftp;\n");
    entry.close();
    const struct
    {
        const char* address;
        bool ipv6;
    } cases[] = {{"ftp://127.0.0.1:%1/", false}, {"ftp://127.0.0.1:%1/pub/", false}, {"ftp://[::1]:%1/", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // vsftpd takes the anonymous login; pyftpdlib (on ::1) has no anonymous user, and its
        // log of the session opened shows where the program went.
        VsftpdServer vsftpd;
        PyftpdlibServer pyftpdlib;
        QString error;
        if (c.ipv6) {
            pyftpdlib.setAddress(QStringLiteral("::1"));
            ASSERT_TRUE(pyftpdlib.start(PyftpdlibServer::Tls::Plain, error)) << error.toStdString();
        } else {
            ASSERT_TRUE(vsftpd.start({VsftpdServer::Tls::Plain, false, false}, error)) << error.toStdString();
        }
        const unsigned port = c.ipv6 ? pyftpdlib.port() : vsftpd.port();
        // The whole log: the line looked for is soon out of the end that describe() shows.
        const auto log = [&] { return c.ipv6 ? pyftpdlib.log() : vsftpd.log(); };
        const QString reached = c.ipv6 ? QStringLiteral("FTP session opened") : QStringLiteral("\"USER anonymous\"");
        ASSERT_TRUE(m_program.start(ORVANEFTP_PROGRAM, {QString::fromLatin1(c.address).arg(port)}))
            << m_program.describe().toStdString();
        EXPECT_TRUE(platform::pumpUntil([&] { return log().contains(reached); }, kProgramWaitMs))
            << (c.ipv6 ? pyftpdlib.describe() : vsftpd.describe()).toStdString() << "\n"
            << m_program.describe().toStdString();
        m_program.stop();
    }
}

// A parent program's run is hidden; /Verbose shows its window.
TEST_F(OrvaneftpStartTest, AParentsRunShowsItsWindowOnlyWithVerbose)
{
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "/Verbose" : "hidden");
        PeerProcess parentProcess;
        ASSERT_TRUE(parentProcess.start("sleep", {"60"}));
        const pid_t parentPid = pid_t(parentProcess.processId());
        FtpParentSide parent(parentPid);
        ASSERT_TRUE(parent.ok);
        EnvironmentGuard pid("ORVANEFTP_PARENT_PID", QString::number(parentPid));
        ASSERT_TRUE(m_program.start(ORVANEFTP_PROGRAM,
                                    verbose ? QStringList{"/Verbose"} : QStringList{}))
            << m_program.describe().toStdString();
        // The program is up once its banner reached the parent.
        QStringList lines;
        ASSERT_TRUE(parent.readUntil("Orvane FTP release", lines, int(kProgramWaitMs)))
            << lines.join(u'\n').toStdString() << m_program.describe().toStdString();
        if (verbose) {
            // The window shows at once: a run a parent drives makes no offer to handle ftp: links.
            ASSERT_NO_FATAL_FAILURE(FocusWindow("^Orvane FTP 4"));
            EXPECT_FALSE(XdoTool::run({"search", "--onlyvisible", "--name", "^Orvane FTP$"}));
            EXPECT_TRUE(ShowsAWindow());
        } else {
            platform::pumpUntil([] { return false; }, 1500);
            EXPECT_FALSE(ShowsAWindow());
        }
        // The parent ends: so does the program.
        parentProcess.stop();
        EXPECT_TRUE(m_program.waitForExit(kProgramWaitMs)) << m_program.describe().toStdString();
        m_program.stop();
    }
}

} // namespace
