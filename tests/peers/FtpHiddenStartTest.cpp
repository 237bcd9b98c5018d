// The orvaneftp program started for a parent on a machine without a display: it serves its
// parent all the same or says on standard error why it cannot, refuses a certificate nothing here
// trusts at once, and ends a script that lost its connection with exit code 1.

#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/tests/FtpAppSandbox.h"
#include "orvaneftp/engine/tests/FtpParentSide.h"
#include "orvaneftp/engine/tests/FtpScriptedServer.h"
#include "platform/MessagePump.h"
#include "testsupport/Patience.h"
#include "testsupport/TestFiles.h"
#include "tests/peers/PyftpdlibServer.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The program started for a parent on a machine without a display.
class FtpHiddenStartTest : public ::testing::Test, protected FtpAppSandbox
{
protected:
    // The parent's process, for its id; it stands still until the test ends.
    void SetUp() override
    {
        parentProcess.start("sleep", {"120"});
        ASSERT_TRUE(parentProcess.waitForStarted());
    }
    void TearDown() override
    {
        parentProcess.kill();
        parentProcess.waitForFinished();
    }

    // Starts the program for the parent, with a display (offscreen) or none, and the password of
    // its Session switch when one is given.
    void StartProgram(QProcess& program, const QStringList& arguments, bool display,
                      const QString& password = QString())
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!password.isEmpty())
            environment.insert("ORVANEFTP_PASSWORD", password);
        for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(variable);
        if (display)
            environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("ORVANEFTP_PARENT_PID", QString::number(parentProcess.processId()));
        program.setProcessEnvironment(environment);
        program.start(ORVANEFTP_PROGRAM, arguments);
        ASSERT_TRUE(program.waitForStarted());
    }

    // A session file for the program: passive, with the password kept when one is given.
    bool SaveSession(const QString& name, unsigned port, const QString& user,
                     const QString& password, uint32_t tlsMode)
    {
        if (!app.InitInstance({}, 0))
            return false;
        CFtpPersistentSession session(&app);
        session.ResetToDefaults();
        session.Profile().name = name;
        session.Profile().host = "127.0.0.1";
        session.Profile().port = uint16_t(port);
        session.Profile().user = user;
        session.SetPassword(password);
        session.Profile().tlsMode = tlsMode;
        session.SetOptionFlags(0, CFtpPersistentSession::kOptionPassive
                                      | (password.isEmpty() ? 0 : CFtpPersistentSession::kOptionSavePassword));
        return session.Save();
    }

    // Waits for the program's end, taking the lines it writes for the parent meanwhile (it waits
    // for each to be taken).
    bool Finish(QProcess& program, FtpParentSide* parent, QStringList& lines)
    {
        return platform::pumpUntil(
            [&] {
                if (parent != nullptr)
                    parent->readUntil("<no such line>", lines, 20);
                return program.state() == QProcess::NotRunning;
            },
            kPatience);
    }

    QProcess parentProcess;
};

// Without a display the program runs for its parent all the same; a parent whose channel is
// missing learns nothing through it, so the reason goes to standard error and the program ends
// with the error code of a parent's run, never waiting on a box that no one sees.
TEST_F(FtpHiddenStartTest, WithoutADisplayTheProgramServesItsParentOrSaysWhyItCannot)
{
    struct Case
    {
        const char* what;
        bool channel;
        int exitCode;
    };
    for (const Case& c : {Case{"the channel is there", true, 5}, Case{"the channel is missing", false, 99}}) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<FtpParentSide> parent;
        if (c.channel) {
            parent = std::make_unique<FtpParentSide>(pid_t(parentProcess.processId()));
            ASSERT_TRUE(parent->ok);
        }
        QProcess program;
        StartProgram(program, {}, false);
        QStringList lines;
        if (parent) {
            ASSERT_TRUE(parent->readUntil("ftp> ", lines, int(kPatience))) << lines.join(u'\n').toStdString();
            parent->send("exit 5");
        }
        ASSERT_TRUE(Finish(program, parent.get(), lines)) << lines.join(u'\n').toStdString();
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        EXPECT_EQ(program.exitCode(), c.exitCode) << errors.toStdString();
        EXPECT_EQ(errors.contains("Could not open interprocess communication"), !c.channel)
            << errors.toStdString();
    }
}

// A hidden run meets a server whose certificate nothing here trusts: no one could accept it, so
// it is refused at once, the parent is told why, and the run ends with its error code.
TEST_F(FtpHiddenStartTest, AnUntrustedCertificateIsRefusedAtOnce)
{
    ASSERT_EQ(PyftpdlibServer::missing(PyftpdlibServer::Tls::Explicit), QString());
    PyftpdlibServer server;
    QString error;
    ASSERT_TRUE(server.start(PyftpdlibServer::Tls::Explicit, error)) << error.toStdString();
    // TLS on any version, trusting what the system trusts: not the server's own certificate.
    ASSERT_TRUE(SaveSession("secure", server.port(), server.userName(), server.password(), 6));

    FtpParentSide parent(pid_t(parentProcess.processId()));
    ASSERT_TRUE(parent.ok);
    QProcess program;
    StartProgram(program, {"/Session", "secure"}, true);
    QStringList lines;
    EXPECT_TRUE(parent.readUntil("no one can be asked to accept it", lines, int(kPatience)))
        << lines.join(u'\n').toStdString();
    ASSERT_TRUE(Finish(program, &parent, lines)) << lines.join(u'\n').toStdString();
    EXPECT_EQ(program.exitCode(), 99);
    EXPECT_TRUE(lines.filter("USER").isEmpty()) << lines.join(u'\n').toStdString();
}

// A parent's run whose script loses its connection ends with exit code 1: the script did not
// finish, and the parent learns it from the code.
TEST_F(FtpHiddenStartTest, AScriptThatLosesItsConnectionEndsTheRunWithCodeOne)
{
    std::vector<FtpScriptedServer::Step> steps = FtpScriptedServer::Login();
    steps.insert(steps.end(),
                 {FtpScriptedServer::Answer("PWD", "257 \"/\""), FtpScriptedServer::Pasv(),
                  FtpScriptedServer::Transfer("LIST", "150 Here comes the listing",
                                              "-rw-r--r-- 1 bob bob 5 Jan 1 2024 a.txt\r\n",
                                              "226 Directory send OK"),
                  FtpScriptedServer::Hangup("HANGUP")});
    FtpScriptedServer server(std::move(steps));
    ASSERT_TRUE(SaveSession("scripted", server.port(), "bob", QString(), 0));
    QTemporaryDir folder;
    const QString script = folder.filePath("job.scp");
    testfiles::writeBytes(script, "literal HANGUP\nexit 5\n");

    FtpParentSide parent(pid_t(parentProcess.processId()));
    ASSERT_TRUE(parent.ok);
    QProcess program;
    StartProgram(program, {"/Session", "scripted", "/Script", script}, true, "s3cret");
    QStringList lines;
    ASSERT_TRUE(Finish(program, &parent, lines)) << lines.join(u'\n').toStdString() << server.failure().constData();
    EXPECT_TRUE(server.receivedAny("HANGUP")) << lines.join(u'\n').toStdString();
    EXPECT_EQ(program.exitCode(), 1) << lines.join(u'\n').toStdString();
}

} // namespace
