// Scripts run as a person runs them in the orvaneftp program on a virtual X server: given on the
// command line (`/Script`), then chosen in File > Run Script, with no parent program and with one
// on the channel (its window shown with /Verbose), against pyftpdlib on 127.0.0.1 where a session
// is needed. Without a parent the run stays the user's: an error ends its script only, a missing
// password is asked in the password dialog, and a server certificate that cannot be verified is
// shown for the user to judge. A parent's run ends with exit code 99 at an error and refuses the
// certificate at once. However a run ends, every line it showed is in the session's log file.
// Keys are real X events from xdotool.

#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/tests/FtpParentSide.h"
#include "platform/MessagePump.h"
#include "tests/gui/XdoTool.h"
#include "tests/gui/orvaneftp/OrvaneftpMenuWalk.h"
#include "tests/gui/orvaneftp/OrvaneftpProgramRoad.h"
#include "tests/peers/PeerProcess.h"
#include "tests/peers/PyftpdlibServer.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// The error of the script "bad", whose second line is no command.
constexpr const char* kBadScriptError = "^Unknown script command 'frobnicate' in bad\\.txt, line 2$";
constexpr const char* kScriptEndedLine = "^Script ended$";

class OrvaneftpScriptRunRoadTest : public OrvaneftpProgramRoad
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OrvaneftpProgramRoad::SetUp());
        // Scripts in the Scripts folder, where File > Run Script opens.
        const QByteArray lcd = "lcd \"" + m_local.path().toUtf8() + "\"\n";
        for (const auto& [name, text] : {std::pair{"good", lcd}, std::pair{"bad", lcd + "frobnicate\n"},
                                         std::pair{"exit3", lcd + "exit 3\n"}})
            testfiles::writeBytes(QDir(app.ScriptsFolder()).filePath(QString::fromLatin1(name) + ".txt"), text);
    }

    void TearDown() override
    {
        EndRun();
        m_server.stop();
    }

    void StartServer(PyftpdlibServer::Tls tls)
    {
        ASSERT_EQ(PyftpdlibServer::missing(tls), QString());
        QString error;
        ASSERT_TRUE(m_server.start(tls, error)) << error.toStdString();
    }

    // The session NAME on the server, its password not kept: the run is given it, or asks.
    void SaveSession(const QString& name, uint32_t tlsMode = 0)
    {
        CFtpPersistentSession session(&app);
        session.ResetToDefaults();
        session.Profile().name = name;
        session.Profile().host = "127.0.0.1";
        session.Profile().port = uint16_t(m_server.port());
        session.Profile().user = m_server.userName();
        session.Profile().tlsMode = tlsMode;
        session.SetOptionFlags(0, CFtpPersistentSession::kOptionPassive);
        ASSERT_TRUE(session.Save());
    }

    // Starts the program with the arguments, the password in ORVANEFTP_PASSWORD when given; with
    // a parent, a process of its own whose channel the test reads (and /Verbose shows the window,
    // whose log files the test reads too).
    void StartProgram(QStringList arguments, bool parent, const std::optional<QString>& password = std::nullopt)
    {
        EnvironmentGuard secret("ORVANEFTP_PASSWORD",
                                password ? std::optional<QByteArray>(password->toUtf8()) : std::nullopt);
        std::optional<EnvironmentGuard> parentId;
        if (parent) {
            ASSERT_TRUE(m_parentProcess.start("sleep", {"300"}));
            const pid_t pid = pid_t(m_parentProcess.processId());
            m_parent = std::make_unique<FtpParentSide>(pid);
            ASSERT_TRUE(m_parent->ok);
            // A parent takes every line the program writes: a line not taken holds the program up.
            m_reading = true;
            m_reader = std::thread([this] {
                while (m_reading) {
                    const QByteArray line = m_parent->take(50);
                    if (line == "<nothing>")
                        continue;
                    const std::lock_guard lock(m_parentMutex);
                    m_parentLines << QString::fromUtf8(line).chopped(line.endsWith('\n') ? 1 : 0);
                }
            });
            parentId.emplace("ORVANEFTP_PARENT_PID", QString::number(pid));
            arguments << "/Verbose";
        } else {
            parentId.emplace("ORVANEFTP_PARENT_PID", std::nullopt);
        }
        ASSERT_TRUE(m_program.start(ORVANEFTP_PROGRAM, arguments)) << m_program.describe().toStdString();
    }

    // The program, its parent and their lines gone; the log files too, for the next run.
    void EndRun()
    {
        m_program.stop();
        m_reading = false;
        if (m_reader.joinable())
            m_reader.join();
        m_parentProcess.stop();
        m_parent.reset();
        m_parentLines.clear();
        for (const QString& name : QDir(app.LogFolder()).entryList({"*.log"}, QDir::Files))
            QFile::remove(QDir(app.LogFolder()).filePath(name));
    }

    QStringList ParentLines()
    {
        const std::lock_guard lock(m_parentMutex);
        return m_parentLines;
    }
    void EndParent()
    {
        m_parentProcess.stop();
    }

    qsizetype Logged(const char* pattern) const
    {
        return Log().filter(QRegularExpression(QString::fromLatin1(pattern))).size();
    }
    bool WaitUntil(const std::function<bool()>& condition)
    {
        return platform::pumpUntil(condition, kRoadWaitMs);
    }
    bool WaitForExit() { return m_program.waitForExit(kRoadWaitMs); }

    // The main window's File menu, and the item of the key.
    void FileMenu(const char* key)
    {
        ASSERT_NO_FATAL_FAILURE(FocusWindow("Orvane FTP 4\\."));
        ASSERT_NO_FATAL_FAILURE(XdoAct({"key", "alt+f"}));
        ASSERT_NO_FATAL_FAILURE(XdoAct({"key", key}));
    }
    // File > Run Script, the script's name typed into the file dialog.
    void RunScriptFromMenu(const QString& name)
    {
        ASSERT_NO_FATAL_FAILURE(FileMenu("u"));
        ASSERT_NO_FATAL_FAILURE(FocusWindow("^Select Script File Name$"));
        ASSERT_NO_FATAL_FAILURE(XdoAct({"type", "--delay", "20", name + ".txt"}));
        ASSERT_NO_FATAL_FAILURE(XdoAct({"key", "Return"}));
    }
    // File > Exit; a connected session is asked about, and closed.
    void ExitFromMenu(bool connected)
    {
        ASSERT_NO_FATAL_FAILURE(FileMenu("x"));
        if (connected) {
            ASSERT_NO_FATAL_FAILURE(FocusWindow("^Orvane FTP$"));
            ASSERT_NO_FATAL_FAILURE(XdoAct({"key", "Return"}));
        }
    }

    std::string Describe() override
    {
        return ("--- log files:\n" + Log().join(u'\n') + "\n--- parent:\n" + ParentLines().join(u'\n')
                + "\n--- windows shown:\n"
                + XdoTool::output({"search", "--onlyvisible", "--name", ".", "getwindowname", "%@"}, 5000)
                + "\n--- program: " + m_program.describe() + "\n--- server: " + m_server.describe())
            .toStdString();
    }

    PyftpdlibServer m_server;
    PeerProcess m_parentProcess;
    std::unique_ptr<FtpParentSide> m_parent;
    std::thread m_reader;
    std::atomic<bool> m_reading{false};
    std::mutex m_parentMutex;
    QStringList m_parentLines;
};

// A script whose second line is no command, run from the command line or, after the command
// line's script ended, from File > Run Script: without a parent the window stays and File > Exit
// ends the program (exit code 0); a parent's run ends at once with exit code 99. Either way the
// log files hold the error and each script's end.
TEST_F(OrvaneftpScriptRunRoadTest, AnErrorEndsTheScriptAndOnlyAParentsRunWithIt)
{
    struct Run
    {
        const char* what;
        bool parent;
        const char* commandLineScript;
        const char* menuScript; // run once the command line's script ended, or none
        int exitCode;
    };
    const Run runs[] = {
        {"the command line's script fails", false, "bad", nullptr, 0},
        {"a script from the menu fails after the command line's", false, "good", "bad", 0},
        {"a parent's run: the command line's script fails", true, "bad", nullptr, 99},
        {"a parent's run: a script from the menu fails", true, "good", "bad", 99},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.what);
        const qsizetype scripts = run.menuScript != nullptr ? 2 : 1;
        ASSERT_NO_FATAL_FAILURE(StartProgram({"/Script", run.commandLineScript}, run.parent));
        if (run.menuScript != nullptr) {
            ASSERT_TRUE(WaitUntil([&] { return Logged(kScriptEndedLine) == 1; })) << Describe();
            ASSERT_NO_FATAL_FAILURE(RunScriptFromMenu(run.menuScript));
        }
        if (!run.parent) {
            // The error is logged, and the window is still the user's.
            ASSERT_TRUE(WaitUntil([&] { return Logged(kBadScriptError) == 1 && Logged(kScriptEndedLine) == scripts; }))
                << Describe();
            EXPECT_TRUE(m_program.running()) << Describe();
            ASSERT_NO_FATAL_FAILURE(ExitFromMenu(false));
        }
        ASSERT_TRUE(WaitForExit()) << Describe();
        EXPECT_EQ(m_program.exitCode(), run.exitCode) << Describe();
        EXPECT_EQ(Logged(kBadScriptError), 1) << Describe();
        EXPECT_EQ(Logged(kScriptEndedLine), scripts) << Describe();
        EXPECT_EQ(Logged("^Running script file "), scripts) << Describe();
        EndRun();
    }
}

// The lines a run showed last are in its log file after each way the run ends: a script on a
// slot of its own ends (its file closes as the slot is freed), the script's "exit 3" (the exit
// code is the program's), the window closed with File > Exit (the session's QUIT and the
// server's answer), and the parent gone (everything the parent was given). An error that ends a
// parent's run is read in the test above.
TEST_F(OrvaneftpScriptRunRoadTest, EveryLineShownIsInTheLogFileHoweverTheRunEnds)
{
    ASSERT_NO_FATAL_FAILURE(StartServer(PyftpdlibServer::Tls::Plain));
    ASSERT_NO_FATAL_FAILURE(SaveSession("nightly"));
    const QStringList session = {"/Session", "nightly", "/Script", "good"};
    // The parent's last command, after the script.
    const QString otherFolder = QDir(m_local.path()).filePath("other");
    ASSERT_TRUE(QDir().mkpath(otherFolder));

    enum class Ending { ScriptEnd, ExitCommand, WindowClosed, ParentEnded };
    struct Run
    {
        const char* what;
        Ending ending;
        QStringList arguments;
        int exitCode;
        std::vector<const char*> lastLines; // patterns the log files must hold
    };
    const Run runs[] = {
        {"the script's end", Ending::ScriptEnd, {"/Script", "good"}, 0, {"^Local folder changed to ", kScriptEndedLine}},
        {"exit 3", Ending::ExitCommand, {"/Script", "exit3"}, 3, {"^exit 3$", kScriptEndedLine}},
        {"the window closed", Ending::WindowClosed, session, 0, {kScriptEndedLine, "^QUIT$", "^221 "}},
        {"the parent ended", Ending::ParentEnded, session, 0, {kScriptEndedLine, "^Local folder changed to '.*/other'$"}},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.what);
        ASSERT_NO_FATAL_FAILURE(StartProgram(run.arguments, run.ending == Ending::ParentEnded, m_server.password()));
        switch (run.ending) {
        case Ending::ScriptEnd:
            ASSERT_TRUE(WaitUntil([&] { return Logged(kScriptEndedLine) == 1; })) << Describe();
            ASSERT_NO_FATAL_FAILURE(ExitFromMenu(false));
            break;
        case Ending::ExitCommand:
            break;
        case Ending::WindowClosed:
            ASSERT_TRUE(WaitUntil([&] { return Logged(kScriptEndedLine) == 1; })) << Describe();
            ASSERT_NO_FATAL_FAILURE(ExitFromMenu(true));
            break;
        case Ending::ParentEnded: {
            // The script ended and the parent has its prompt; its command is done and the prompt
            // is back when the parent goes.
            const auto prompts = [&] { return ParentLines().filter(QRegularExpression("^ftp> $")).size(); };
            ASSERT_TRUE(WaitUntil([&] { return !ParentLines().filter(QRegularExpression(kScriptEndedLine)).isEmpty()
                                               && prompts() > 0; }))
                << Describe();
            const qsizetype before = prompts();
            m_parent->send(("lcd \"" + otherFolder + "\"").toUtf8().constData());
            ASSERT_TRUE(WaitUntil([&] { return prompts() > before; })) << Describe();
            EndParent();
            break;
        }
        }
        ASSERT_TRUE(WaitForExit()) << Describe();
        EXPECT_EQ(m_program.exitCode(), run.exitCode) << Describe();
        for (const char* line : run.lastLines)
            EXPECT_EQ(Logged(line), 1) << line << "\n" << Describe();
        if (run.ending == Ending::ParentEnded) {
            // What the parent was given of the script and after it, the log file holds in order.
            const QStringList given = ParentLines();
            const QStringList logged = Log();
            const QRegularExpression started("Running script file .*");
            const qsizetype from = given.indexOf(started);
            const qsizetype at = logged.indexOf(started);
            ASSERT_GE(from, 0) << Describe();
            ASSERT_GE(at, 0) << Describe();
            EXPECT_EQ(logged.mid(at, given.size() - from), given.mid(from)) << Describe();
        }
        EndRun();
    }
}

// A session whose password is kept nowhere: without a parent the password dialog asks for it
// and the script runs after the login; a parent is asked through its channel instead.
TEST_F(OrvaneftpScriptRunRoadTest, AMissingPasswordIsAskedOfTheUserOrOfTheParent)
{
    ASSERT_NO_FATAL_FAILURE(StartServer(PyftpdlibServer::Tls::Plain));
    ASSERT_NO_FATAL_FAILURE(SaveSession("asking"));
    for (const bool parent : {false, true}) {
        SCOPED_TRACE(parent ? "a parent's run" : "no parent");
        ASSERT_NO_FATAL_FAILURE(StartProgram({"/Session", "asking", "/Script", "good"}, parent));
        if (parent) {
            ASSERT_TRUE(WaitUntil([&] { return ParentLines().filter(QRegularExpression("^331 ")).size() == 1
                                               && ParentLines().constLast() == "ftp> "; }))
                << Describe();
            m_parent->send(m_server.password().toUtf8().constData());
        } else {
            ASSERT_NO_FATAL_FAILURE(FocusWindow("^Enter Password:$"));
            ASSERT_NO_FATAL_FAILURE(XdoAct({"type", "--delay", "20", m_server.password()}));
            ASSERT_NO_FATAL_FAILURE(XdoAct({"key", "Return"}));
        }
        ASSERT_TRUE(WaitUntil([&] { return Logged(kScriptEndedLine) == 1; })) << Describe();
        EXPECT_EQ(Logged("^230 "), 1) << Describe();
        EXPECT_TRUE(m_program.running()) << Describe();
        if (parent)
            EndParent();
        else
            ASSERT_NO_FATAL_FAILURE(ExitFromMenu(true));
        ASSERT_TRUE(WaitForExit()) << Describe();
        EXPECT_EQ(m_program.exitCode(), 0) << Describe();
        EndRun();
    }
}

// A server whose certificate the program cannot verify (pyftpdlib's own, made for the test):
// without a parent the certificate is shown and the user's Reject ends the session, the window
// staying; a parent cannot answer, so the certificate is refused at once and the run ends with
// exit code 99. The log says why: the user refused the certificate, or it was not accepted.
TEST_F(OrvaneftpScriptRunRoadTest, AnUnverifiedCertificateIsAskedOfTheUserAndRefusedForAParent)
{
    ASSERT_NO_FATAL_FAILURE(StartServer(PyftpdlibServer::Tls::Explicit));
    ASSERT_NO_FATAL_FAILURE(SaveSession("secure", 6));
    for (const bool parent : {false, true}) {
        SCOPED_TRACE(parent ? "a parent's run" : "no parent");
        ASSERT_NO_FATAL_FAILURE(StartProgram({"/Session", "secure", "/Script", "good"}, parent, m_server.password()));
        if (!parent) {
            ASSERT_NO_FATAL_FAILURE(FocusWindow("^SSL Server Certificate Details - Orvane FTP$"));
            ASSERT_NO_FATAL_FAILURE(XdoAct({"key", "Escape"}));
            ASSERT_TRUE(WaitUntil([&] { return Logged("^The user refused the server's certificate$") == 1; }))
                << Describe();
            EXPECT_TRUE(m_program.running()) << Describe();
            ASSERT_NO_FATAL_FAILURE(ExitFromMenu(false));
        }
        ASSERT_TRUE(WaitForExit()) << Describe();
        EXPECT_EQ(m_program.exitCode(), parent ? 99 : 0) << Describe();
        // The refusal says who refused; never the dialog's caption.
        EXPECT_EQ(Logged("^The user refused the server's certificate$"), parent ? 0 : 1) << Describe();
        EXPECT_EQ(Logged("^The server's certificate was not accepted$"), parent ? 1 : 0) << Describe();
        EXPECT_EQ(Logged("^SSL Server Certificate Details"), 0) << Describe();
        EXPECT_EQ(Logged("^The server certificate could not be verified \\(.+\\), and no one can be asked"),
                  parent ? 1 : 0)
            << Describe();
        EXPECT_EQ(Logged("^secure did not log in, and nobody is there to answer"), parent ? 1 : 0) << Describe();
        EXPECT_EQ(Logged("^Running script file "), 0) << Describe();
        EndRun();
    }
}

} // namespace
