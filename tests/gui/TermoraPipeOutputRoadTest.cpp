// Output into pipes in Termora, as an ordinary user (nobody when the test is root, as CI runs it)
// meets it on the virtual X server, bare and under openbox: a VT session whose log file and print
// file (the file of Print Screen and of the printer controller's jobs, "<<Disk File: append>>")
// are FIFOs. Whatever a pipe does, the window answers within a second (the host's request for the
// terminal's attributes is answered: the GUI thread handles the connection); a pipe nobody reads
// and a reader that leaves halfway are each said once, in the program's own box that names the
// pipe and the cause; the program lives on; Host > Exit ends it, even while a job waits for a
// pipe's reader.
//
// The real frame and the real keys (Print Screen, the Host menu) in this process, whose boxes are
// read as shown; and the real program as the user starts it, for its end.
#include "platform/MessageBox.h"
#include "platform/MessagePump.h"
#include "platform/QtMessageBox.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/shell/CMainFrame.h"
#include "termora/shell/MainMenuResource.h"
#include "tests/gui/GuiPatience.h"
#include "tests/gui/OpenboxWindowManager.h"
#include "tests/gui/RoadPerson.h"
#include "tests/gui/StoredVtSession.h"
#include "tests/gui/WindowAnswers.h"
#include "tests/gui/XdoTool.h"
#include "tests/peers/PeerProcess.h"
#include "tests/peers/TermoraSandbox.h"
#include "testsupport/FilledPipe.h"
#include "testsupport/LoopbackFarEnd.h"
#include "testsupport/UnprivilegedRun.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace pipe_output_road {

// Exit ends the program well within the printer thread's own bound (30 s): a job that waits for a
// pipe ends by its own wait (a moment without a reader, some seconds without progress).
constexpr std::uint32_t kExitMs = 8000;

// The printer controller's job of more bytes than a pipe holds.
QByteArray ControllerJob(char fill)
{
    return "\x1b[5i" + QByteArray(100 * 1024, fill) + "\r\n\x1b[4i";
}

// The sandbox, the FIFOs, the host and the session "Piped" on disk: a VT session to the host,
// logging from its start into one pipe and printing into another; the program's settings without
// the Connect dialog or a question at Exit.
class PipedSession
{
public:
    void Prepare()
    {
        ASSERT_NO_FATAL_FAILURE(sandbox.Prepare({"pipes"}));
        log = sandbox.root("pipes") + QStringLiteral("/session.log");
        print = sandbox.root("pipes") + QStringLiteral("/print");
        for (const QString& pipe : {log, print})
            ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        ASSERT_NE(host.port(), 0u);
        ASSERT_NO_FATAL_FAILURE(StoreVtSession(sandbox.root("work") + u'/', QStringLiteral("Piped"), host.port(),
                                               [this](CTermoraSessionProfile& profile) {
                                                   profile.LogFile = log;
                                                   profile.HostOptions |= hostopt::LoggingEnabled;
                                                   profile.PrintOptions |= printopt::ToDiskFile;
                                                   profile.PrinterFile = print;
                                               }));
    }

    // The host's data, then its request for the terminal's attributes: the window answers.
    void AnswersTheHost(const QByteArray& data = QByteArray()) { ExpectTheWindowAnswers(host, data); }

    TermoraSandbox sandbox;
    LoopbackFarEnd host;
    QString log;
    QString print;
};

class TermoraPipeOutputRoadTest : public ::testing::TestWithParam<bool>
{
protected:
    static void SetUpTestSuite() { TermoraSandbox::InstallApplication(); }

    void TearDown() override
    {
        m_person.stop();
        m_filled.reset();
        if (m_programBoxes)
            platform::setMessageBoxHandler(std::move(*m_programBoxes));
        m_piped.sandbox.Restore();
        m_windowManager.stop();
        RoadPerson::SetWindowManager(false);
    }

    // As nobody (the test itself runs again as nobody when it is root): the display, the window
    // manager, the session's files; then Termora as the command line "termora Piped" starts it,
    // with the program's own boxes, which a person reads and closes with Return.
    void Start()
    {
        if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();
        if (GetParam()) {
            const QString missing = OpenboxWindowManager::missing();
            if (!missing.isEmpty())
                GTEST_FAIL() << missing.toStdString();
            ASSERT_TRUE(m_windowManager.start()) << m_windowManager.describe().toStdString();
            RoadPerson::SetWindowManager(true);
        }
        ASSERT_NO_FATAL_FAILURE(m_piped.Prepare());
        ASSERT_NO_FATAL_FAILURE(m_piped.sandbox.Start({QStringLiteral("Piped")}));
        ASSERT_TRUE(m_piped.host.accept());
        CMainFrame& frame = *m_piped.sandbox.frame;
        ASSERT_TRUE(platform::pumpUntil([&] { return frame.isVisible(); }, kHostWaitMs));
        m_programBoxes = platform::setMessageBoxHandler(platform::qtMessageBox);
        m_person.setInterval(20);
        QObject::connect(&m_person, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // xdotool runs while the events are pumped: the person acts once at a time.
            if (m_acting || !box || !box->isVisible())
                return;
            m_acting = true;
            if (box != m_read) {
                m_read = box;
                m_said.append(box->text());
            }
            // Return once the box has the keyboard, which it is given as a click would.
            if (!box->isActiveWindow())
                XdoTool::run({QStringLiteral("windowfocus"), QString::number(box->winId())});
            else
                XdoTool::run({QStringLiteral("key"), QStringLiteral("Return")});
            m_acting = false;
        });
        m_person.start();
    }

    // The next thing said, once its box is closed.
    QString NextSaid()
    {
        const qsizetype wanted = m_taken + 1;
        if (!platform::pumpUntil(
                [&] { return m_said.size() >= wanted && !QApplication::activeModalWidget(); },
                kHostWaitMs)) {
            ADD_FAILURE() << "nothing was said";
            return QString();
        }
        return m_said.value(m_taken++);
    }

    // A key the person presses in the main window, held as a hand holds it: under openbox Print
    // Screen is the desktop's too (openbox takes its press for its screenshot), and Termora acts
    // on its release.
    void Press(const QString& key)
    {
        ASSERT_NO_FATAL_FAILURE(RoadPerson::FocusWindow(*m_piped.sandbox.frame));
        ASSERT_NO_FATAL_FAILURE(RoadPerson::KeyHeld(key));
    }

    // The test reads the pipe and fills it with a writer of its own, so that Termora's output
    // waits in it; once Termora holds the pipe open to write (the window answering meanwhile),
    // the reader leaves, with the filling writer.
    void FillWithReaderThatLeaves(const QString& pipe)
    {
        m_filled.emplace(pipe);
        ASSERT_TRUE(m_filled->IsFilled());
    }
    void ReaderLeavesOnceTermoraWrites(const QString& pipe)
    {
        ASSERT_TRUE(platform::pumpUntil([&] { return m_filled->OpenHere() == 3; }, kHostWaitMs))
            << "Termora did not open " << pipe.toStdString();
        ASSERT_NO_FATAL_FAILURE(m_piped.AnswersTheHost());
        m_filled.reset();
    }

    // Host > Exit: the frame closes, and the application's end (its printer thread's) follows
    // within kExitMs.
    void ExitEndsTheProgram()
    {
        CMainFrame& frame = *m_piped.sandbox.frame;
        ASSERT_NO_FATAL_FAILURE(RoadPerson::ChooseFromMenu(frame, menuid::kHost, menuid::Exit));
        ASSERT_TRUE(platform::pumpUntil([&] { return !frame.isVisible(); }, kHostWaitMs));
        m_person.stop();
        QElapsedTimer ending;
        ending.start();
        m_piped.sandbox.Close();
        EXPECT_LT(ending.elapsed(), kExitMs);
    }

    QString NoReader(const QString& pipe) const
    {
        return QStringLiteral("no program reads the pipe ") + pipe;
    }

    PipedSession m_piped;
    OpenboxWindowManager m_windowManager;
    std::optional<platform::MessageBoxHandler> m_programBoxes;
    QTimer m_person;
    bool m_acting = false;
    QPointer<QMessageBox> m_read;
    QStringList m_said;
    qsizetype m_taken = 0;
    std::optional<FilledPipe> m_filled;
};

// Nobody reads the pipes: the log's lines, a Print Screen and a printer controller's job each
// fail once with the pipe named, while the window answers at once; Exit while a job waits for a
// reader ends the program.
TEST_P(TermoraPipeOutputRoadTest, AsAnOrdinaryUserAPipeNobodyReadsNeverHoldsTheWindow)
{
    if (testsupport::UnprivilegedRun::RanAsNobody())
        return;
    ASSERT_NO_FATAL_FAILURE(Start());
    const QString& log = m_piped.log;
    const QString& print = m_piped.print;

    ASSERT_NO_FATAL_FAILURE(m_piped.AnswersTheHost(HostLines(60)));
    EXPECT_EQ(NextSaid(), log + QStringLiteral(" file open failure: ") + NoReader(log)
                              + QStringLiteral(". Logging is turned off."));

    ASSERT_NO_FATAL_FAILURE(Press(QStringLiteral("Print")));
    ASSERT_NO_FATAL_FAILURE(m_piped.AnswersTheHost());
    EXPECT_EQ(NextSaid(), print + QStringLiteral(" file open failure: ") + NoReader(print));

    ASSERT_NO_FATAL_FAILURE(m_piped.AnswersTheHost(ControllerJob('c')));
    EXPECT_EQ(NextSaid(), QStringLiteral("ERROR: Printing failed: ") + NoReader(print));

    // Another job waits for a reader when the person leaves.
    ASSERT_NO_FATAL_FAILURE(m_piped.AnswersTheHost(ControllerJob('d')));
    ASSERT_NO_FATAL_FAILURE(ExitEndsTheProgram());
}

// A reader that leaves while Termora writes to it: the log, a Print Screen and a printer
// controller's job each fail once with "Broken pipe", and Termora lives on (the signal of the
// write does not end it, nor this test's process) until Exit.
TEST_P(TermoraPipeOutputRoadTest, AsAnOrdinaryUserAReaderThatLeavesEndsTheOutputNotTheProgram)
{
    if (testsupport::UnprivilegedRun::RanAsNobody())
        return;
    ASSERT_NO_FATAL_FAILURE(Start());
    const QString& log = m_piped.log;
    const QString& print = m_piped.print;

    ASSERT_NO_FATAL_FAILURE(FillWithReaderThatLeaves(log));
    ASSERT_NO_FATAL_FAILURE(m_piped.AnswersTheHost(HostLines(60)));
    ASSERT_NO_FATAL_FAILURE(ReaderLeavesOnceTermoraWrites(log));
    EXPECT_EQ(NextSaid(), log + QStringLiteral(" file write failure: Broken pipe. Logging is "
                                               "turned off."));

    ASSERT_NO_FATAL_FAILURE(FillWithReaderThatLeaves(print));
    ASSERT_NO_FATAL_FAILURE(Press(QStringLiteral("Print")));
    ASSERT_NO_FATAL_FAILURE(ReaderLeavesOnceTermoraWrites(print));
    EXPECT_EQ(NextSaid(), print + QStringLiteral(" file write failure: Broken pipe"));

    ASSERT_NO_FATAL_FAILURE(FillWithReaderThatLeaves(print));
    ASSERT_TRUE(m_piped.host.write(ControllerJob('c')));
    ASSERT_NO_FATAL_FAILURE(ReaderLeavesOnceTermoraWrites(print));
    EXPECT_EQ(NextSaid(), QStringLiteral("ERROR: Printing failed: Broken pipe"));

    ASSERT_NO_FATAL_FAILURE(m_piped.AnswersTheHost());
    ASSERT_NO_FATAL_FAILURE(ExitEndsTheProgram());
}

INSTANTIATE_TEST_SUITE_P(Desktop, TermoraPipeOutputRoadTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "UnderOpenbox" : "BareXServer";
                         });

// The real program, started by the ordinary user with the session on its command line: while
// its printer controller's job waits for the print pipe's reader, Host > Exit (its keys) ends
// the process.
TEST(TermoraPipeExitRoadTest, AsAnOrdinaryUserExitEndsTheProgramWhileAJobWaitsForAPipe)
{
    if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
        GTEST_FAIL() << missing.toStdString();
    TermoraSandbox::InstallApplication();
    PipedSession piped;
    ASSERT_NO_FATAL_FAILURE(piped.Prepare());
    QStringList run{QStringLiteral(TERMORA_PROGRAM), QStringLiteral("Piped")};
    if (::geteuid() == 0) {
        QByteArray errors;
        ASSERT_TRUE(PeerProcess::run(QStringLiteral("chown"),
                                     {QStringLiteral("-R"), QStringLiteral("nobody:nogroup"),
                                      QFileInfo(piped.sandbox.root("work")).path()},
                                     &errors))
            << errors.toStdString();
        run = QStringList{PeerProcess::find(QStringLiteral("setpriv")),
                          QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                          QStringLiteral("--clear-groups")}
              + run;
    }
    PeerProcess termora;
    ASSERT_TRUE(termora.start(run.first(), run.mid(1)));
    ASSERT_TRUE(piped.host.accept()) << termora.describe().toStdString();
    const QString window = XdoTool::shownWindowOf(termora.processId());
    ASSERT_FALSE(window.isEmpty()) << termora.describe().toStdString();

    ASSERT_NO_FATAL_FAILURE(piped.AnswersTheHost(ControllerJob('e')));
    // The keys; a box that came first (the log's, the job's) is closed, and the keys pressed
    // again.
    EXPECT_TRUE(XdoTool::exitTermora(termora, window, kExitMs)) << termora.describe().toStdString();
    termora.stop();
    piped.sandbox.Restore();
}

} // namespace pipe_output_road
