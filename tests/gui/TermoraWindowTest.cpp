// Termora as a user runs it, on a virtual X server: the application object and its main frame
// started with a command line, keys typed with xdotool (real X key events to the focused window),
// the screen's pixels read back from the server, and real hosts on 127.0.0.1 (the Hercules 3270
// console with a fixed logo, a telnet daemon with a shell). A second start of the real program
// hands its command line to the first, and closing with Host > Exit saves the settings for the
// next start. A new user opens hosts with Host > Connect instead, and goes to full screen and back.
// With TERMORA_SCREENSHOT_DIR set, pictures of a selection (selection.png) and of Print Preview
// (print-preview.png) go there (`make selection-screenshots` writes them into docs/).
#include "platform/KeyIdentity.h"
#include "platform/MessagePump.h"
#include "platform/ModalDialog.h"
#include "platform/ProfileStore.h"
#include "platform/StringTable.h"
#include "termora/dialogs/CTermoraConnectDialog.h"
#include "termora/dialogs/CTermoraFullScreenPrompt.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/presentation/ScreenPresentation.h"
#include "termora/model/CTermoraKeyboardMap.h"
#include "termora/model/CTermoraMacro.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/model/TerminalFamilies.h"
#include "termora/shell/CMainFrame.h"
#include "termora/shell/CTermoraApp.h"
#include "termora/shell/CTermoraToolbarWindow.h"
#include "termora/shell/FramePlacement.h"
#include "termora/shell/FrameToolbars.h"
#include "termora/shell/MainMenuResource.h"
#include "termora/shell/SessionTabs.h"
#include "termora/shell/ShellMessages.h"
#include "termora/model/tests/QStringPrinting.h"
#include "tests/gui/GuiPatience.h"
#include "tests/gui/CellInk.h"
#include "tests/gui/DoubleClickTime.h"
#include "tests/gui/ServerNumLock.h"
#include "tests/gui/ShownOnServer.h"
#include "tests/gui/XdoTool.h"
#include "tests/gui/XvfbServer.h"
#include "tests/peers/HerculesConsole.h"
#include "tests/peers/PeerProcess.h"
#include "tests/peers/TelnetDaemon.h"
#include "tests/peers/TermoraSandbox.h"
#include "termora/engine/ports/ScreenTextFlags.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTabBar>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <span>

using ConnectIds = CTermoraConnectDialog::Control;
using FullScreenIds = CTermoraFullScreenPrompt::Control;

namespace {

constexpr std::uint32_t kPaintWaitMs = 5000;

// The text another program (xclip) reads from the X selection ("clipboard", "primary").
QString readXSelection(const QString& xclip, const QString& selection)
{
    QProcess reader;
    reader.start(xclip, {QStringLiteral("-o"), QStringLiteral("-selection"), selection});
    // This process owns the selection: its event loop must run while xclip asks for it.
    platform::pumpUntil([&] { return reader.state() == QProcess::NotRunning; }, kHostWaitMs);
    return QString::fromUtf8(reader.readAllStandardOutput());
}

class TermoraWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { TermoraSandbox::InstallApplication(); }

    void SetUp() override
    {
        if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();

        // The user's folders, all private to the test: settings, policies (none), data, the
        // instance section, home and the current folder.
        ASSERT_NO_FATAL_FAILURE(m_termora.Prepare());
    }

    void TearDown() override { m_termora.Restore(); }

    QString root(const char* name) const { return m_termora.root(name); }

    // ---- Hosts ----

    // inetutils telnetd with a shell (no login), run by socat for each connection; its port.
    unsigned startTelnetDaemon(const QString& shell = QStringLiteral("/bin/sh"))
    {
        return m_telnetd.start(shell) ? m_telnetd.port() : 0;
    }

    // ---- The program ----

    // Runs the real ddexec to its end while this process serves DDE; its exit status, -1 when it
    // did not end in time.
    static int runDdexec(const QStringList& arguments)
    {
        QProcess ddexec;
        ddexec.start(QStringLiteral(DDEXEC_PROGRAM), arguments);
        if (!ddexec.waitForStarted(kHostWaitMs)
            || !platform::pumpUntil([&] { return ddexec.state() == QProcess::NotRunning; },
                                    kHostWaitMs)) {
            ddexec.kill();
            ddexec.waitForFinished();
            return -1;
        }
        return ddexec.exitStatus() == QProcess::NormalExit ? ddexec.exitCode() : -1;
    }

    // The application object and its real main frame, started with the command line's words.
    void startTermora(const QStringList& words) { m_termora.Start(words); }

    // Gives the frame the keyboard focus as a user's click would (there is no window manager),
    // and keeps the pointer off the window, so no tooltip covers the screen.
    void focusFrame()
    {
        QString failure;
        ASSERT_TRUE(XdoTool::run({QStringLiteral("mousemove"), QStringLiteral("1023"),
                                  QStringLiteral("767")},
                                 &failure))
            << failure.toStdString();
        ASSERT_TRUE(XdoTool::run({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                  QString::number(m_termora.frame->winId())},
                                 &failure))
            << failure.toStdString();
        ASSERT_TRUE(platform::pumpUntil(
            [&] {
                return m_termora.frame->isActiveWindow()
                       && m_termora.frame->ViewWidget()->hasFocus();
            },
            kPaintWaitMs))
            << "the frame did not get the keyboard focus";
        // A click at once after the window got the focus is the click that gave it (a window
        // manager hands it on); a hand's later clicks act.
        platform::pumpUntil([] { return false; }, 200);
    }

    void xdotool(const QStringList& arguments)
    {
        QString failure;
        ASSERT_TRUE(XdoTool::run(arguments, &failure)) << failure.toStdString();
    }

    // The X screen coordinates of a cell's centre, as xdotool's words.
    static QStringList cellCentre(const CTermoraSession& session, int column, int row)
    {
        const ScreenPresentation& presentation = session.Presentation();
        const QPoint point = presentation.GetScreenRect().topLeft()
            + QPoint(column * presentation.CellWidth() + presentation.CellWidth() / 2,
                     row * presentation.CellHeight() + presentation.CellHeight() / 2);
        return QStringList {QString::number(point.x()), QString::number(point.y())};
    }

    CTermoraSession* activeSession() const
    {
        return m_termora.frame ? m_termora.frame->GetActiveSession() : nullptr;
    }

    // A row's text in Unicode (the cells of a 3270 session hold host codes; the character
    // families keep their own cells), trailing blanks removed.
    static QString rowText(const CTermoraSession& session, int row)
    {
        if (IsCharacterFamily(session.CurrentFamily())) {
            QString text = session.ScreenRowText(row);
            while (text.endsWith(u' '))
                text.chop(1);
            return text;
        }
        QString text = session.GetRowText(row);
        text.chop(2); // the line end
        return text;
    }
    static QStringList screenText(const CTermoraSession& session)
    {
        QStringList rows;
        for (int row = 0; row < session.Rows(); ++row)
            rows.append(rowText(session, row));
        return rows;
    }
    static std::string described(const CTermoraSession* session)
    {
        if (!session)
            return "no active session";
        return ("status: " + session->StatusMessage() + "\nscreen:\n"
                + screenText(*session).join(u'\n'))
            .toStdString();
    }

    // With TERMORA_SCREENSHOT_DIR set, a picture of the area of the X screen goes there.
    static void screenshot(const QRect& area, const char* name)
    {
        const QString folder = qEnvironmentVariable("TERMORA_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        // The paint may still be under way.
        platform::pumpUntil([] { return false; }, 300);
        const QString path = folder + u'/' + QString::fromLatin1(name);
        ASSERT_TRUE(CellInk::grab(area).save(path)) << path.toStdString();
    }

    // The ink of a row's cells on the X screen, columns [first, last].
    static QString inkOf(const CTermoraSession& session, int row, int first, int last)
    {
        const QImage picture = CellInk::grab(session.Presentation().GetScreenRect());

        return CellInk::rowPattern(picture, row, session.Columns(),
                                   session.Presentation().CellWidth(),
                                   session.Presentation().CellHeight())
            .mid(first, last - first + 1);
    }
    static QString textOf(const CTermoraSession& session, int row, int first, int last)
    {
        return CellInk::textPattern(rowText(session, row).leftJustified(session.Columns()))
            .mid(first, last - first + 1);
    }
    // Waits until the screen shows the row's text in its cells (the paint may still be under
    // way); the last picture's ink, for the comparison.
    static QString waitForInk(const CTermoraSession& session, int row, int first, int last)
    {
        QString ink;
        platform::pumpUntil(
            [&] {
                ink = inkOf(session, row, first, last);
                return ink == textOf(session, row, first, last);
            },
            kPaintWaitMs);
        return ink;
    }

    // Termora started with the Hercules console's address and port; returns when the logo is in
    // the session's cells and the frame has the keyboard focus.
    void openLogoSession()
    {
        if (HerculesConsole::program().isEmpty())
            GTEST_FAIL() << "hercules (package hercules) is not installed";
        // A logo of two lines.
        ASSERT_TRUE(m_hercules.start("@SBA 0,0\nTEST 3270 PEER\n@NL\nLINE TWO\n"))
            << m_hercules.describe().toStdString();
        ASSERT_NO_FATAL_FAILURE(
            startTermora({QStringLiteral("127.0.0.1"), QString::number(m_hercules.port())}));
        auto logoShown = [&] {
            const CTermoraSession* session = activeSession();
            return session && rowText(*session, 0) == QStringLiteral(" TEST 3270 PEER");
        };
        ASSERT_TRUE(platform::pumpUntil(logoShown, kHostWaitMs)) << described(activeSession());
        ASSERT_NO_FATAL_FAILURE(focusFrame());
    }

    // Termora started with the address of a telnet daemon running the shell, as a VT session;
    // returns when the shell's prompt stands left of the cursor and the frame has the keyboard
    // focus.
    void openShellSession(const QString& shell)
    {
        const unsigned port = startTelnetDaemon(shell);
        if (port == 0
            && (PeerProcess::find(QStringLiteral("socat")).isEmpty()
                || PeerProcess::find(QStringLiteral("telnetd")).isEmpty()))
            GTEST_FAIL() << "socat or telnetd (packages socat, inetutils-telnetd) is not installed";
        ASSERT_NE(port, 0u) << m_telnetd.describe().toStdString();
        ASSERT_NO_FATAL_FAILURE(startTermora(
            {QStringLiteral("Telnet"), QStringLiteral("127.0.0.1"), QString::number(port)}));
        auto prompt = [&] {
            const CTermoraSession* session = activeSession();
            if (!session || session->Columns() <= 0)
                return false;
            const int row = session->CursorAddress() / session->Columns();
            const QString left =
                rowText(*session, row).left(session->CursorAddress() % session->Columns());
            return left.endsWith(QStringLiteral("#")) || left.endsWith(QStringLiteral("$"));
        };
        ASSERT_TRUE(platform::pumpUntil(prompt, kHostWaitMs)) << described(activeSession());
        ASSERT_NO_FATAL_FAILURE(focusFrame());
    }

    // A second start of the real program with the telnet daemon's address (handed to this
    // instance, MaxInstances being 1); returns when the shell's prompt stands in the new
    // session's cells and the frame has the keyboard focus.
    void openShellTab()
    {
        const unsigned port = startTelnetDaemon();
        if (port == 0
            && (PeerProcess::find(QStringLiteral("socat")).isEmpty()
                || PeerProcess::find(QStringLiteral("telnetd")).isEmpty()))
            GTEST_FAIL() << "socat or telnetd (packages socat, inetutils-telnetd) is not installed";
        ASSERT_NE(port, 0u) << m_telnetd.describe().toStdString();
        m_telnetPort = port;
        CTermoraSession* first = activeSession();

        PeerProcess second;
        ASSERT_TRUE(second.start(QStringLiteral(TERMORA_PROGRAM),
                                 {QStringLiteral("Telnet"), QStringLiteral("127.0.0.1"),
                                  QString::number(port)}));
        ASSERT_TRUE(second.waitForExit()) << second.describe().toStdString();
        EXPECT_EQ(second.exitCode(), 0) << second.describe().toStdString();

        auto shellPrompt = [&] {
            const CTermoraSession* session = activeSession();
            if (!session || session == first)
                return false;
            const int row = session->CursorAddress() / session->Columns();
            const QString left =
                rowText(*session, row).left(session->CursorAddress() % session->Columns());
            return left.endsWith(QStringLiteral("#")) || left.endsWith(QStringLiteral("$"));
        };
        ASSERT_TRUE(platform::pumpUntil(shellPrompt, kHostWaitMs)) << described(activeSession());
        ASSERT_NO_FATAL_FAILURE(focusFrame());
    }

    // Types a command line into the active session; the row where its answer stands.
    int runShellCommand(const QString& command, const QString& answer)
    {
        CTermoraSession& shell = *activeSession();
        QString failure;
        EXPECT_TRUE(XdoTool::run({QStringLiteral("type"), QStringLiteral("--delay"),
                                  QStringLiteral("20"), command},
                                 &failure))
            << failure.toStdString();
        // Return runs the key map's Enter function, which sends the line end.
        EXPECT_TRUE(XdoTool::run({QStringLiteral("key"), QStringLiteral("Return")}, &failure))
            << failure.toStdString();
        int row = -1;
        platform::pumpUntil(
            [&] {
                row = int(screenText(shell).indexOf(answer));
                return row >= 0;
            },
            kHostWaitMs);
        return row;
    }

    // Starts a program that reads the terminal (cat) from bash's prompt; returns once bash has run
    // the line, as a user sees before typing on. From then the terminal is in line mode with its
    // echo: keys typed earlier reach it while bash's line editor still holds it raw (no echo,
    // Return not a line end), and the program gets them once, unechoed, or never as a line.
    void startJob(const QString& program)
    {
        ASSERT_GE(runShellCommand(QStringLiteral("echo job\"\"started; ") + program,
                                  QStringLiteral("jobstarted")),
                  0)
            << described(activeSession());
    }

    // One instance: a second start brings the first forward with its command line.
    static void allowOneInstance()
    {
        ASSERT_EQ(platform::ProfileStore::instance().writeNumber(
                      QStringLiteral("Configuration"), QStringLiteral("MaxInstances"), 1),
                  0);
    }

    HerculesConsole m_hercules;
    TelnetDaemon m_telnetd;
    unsigned m_telnetPort = 0;
    // Last: the program ends before its hosts and its folders go.
    TermoraSandbox m_termora;
};

TEST_F(TermoraWindowTest, HostAndPortOnTheCommandLineOpenASessionWithTheLogo)
{
    ASSERT_NO_FATAL_FAILURE(openLogoSession());
    CTermoraSession& session = *activeSession();
    EXPECT_TRUE(IsFamilyIn3270Group(session.CurrentFamily()));
    EXPECT_EQ(session.GetName(), QStringLiteral("127.0.0.1:%1").arg(m_hercules.port()));
    EXPECT_EQ(rowText(session, 1), QStringLiteral(" LINE TWO"));
    EXPECT_EQ(m_termora.frame->Slots().OpenCount(), 1);
    // One session: no tabs.
    EXPECT_EQ(m_termora.frame->Tabs()->Count(), 0);
}

TEST_F(TermoraWindowTest, TheLogoIsPaintedInItsCells)
{
    ASSERT_NO_FATAL_FAILURE(openLogoSession());
    CTermoraSession& session = *activeSession();
    // Ink exactly in the cells of the logo's characters. Column 0 (the field attribute) holds
    // the caret.
    const int last = session.Columns() - 1;
    EXPECT_EQ(waitForInk(session, 0, 1, last).toStdString(),
              textOf(session, 0, 1, last).toStdString());
    EXPECT_EQ(waitForInk(session, 1, 1, last).toStdString(),
              textOf(session, 1, 1, last).toStdString());
    EXPECT_EQ(inkOf(session, 5, 0, last).toStdString(), std::string(session.Columns(), ' '));
}

// Typed characters land on the logo's protected field: refused, nothing changes and nothing goes
// out. Enter goes out as an AID record without modified fields (Enter, the cursor, IAC EOR), and
// the keyboard waits for the host, which never answers: no system runs behind the console.
TEST_F(TermoraWindowTest, KeysOnTheLogoAreRefusedAndEnterGoesToTheHost)
{
    ASSERT_NO_FATAL_FAILURE(openLogoSession());
    CTermoraSession& session = *activeSession();
    const std::uint64_t sentBefore = session.BytesSent();
    ASSERT_NO_FATAL_FAILURE(
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                 QStringLiteral("abc")}));
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(platform::pumpUntil([&] { return session.BytesSent() > sentBefore; }, kHostWaitMs))
        << described(&session);
    platform::pumpUntil([] { return false; }, 200);
    EXPECT_EQ(session.BytesSent(), sentBefore + 5) << described(&session);
    EXPECT_EQ(session.Tn3270().State().lockReason, KeyboardLockReason::WaitingForHost);
    EXPECT_EQ(rowText(session, 0), QStringLiteral(" TEST 3270 PEER")) << described(&session);
    EXPECT_EQ(session.GetConnectionState(), ConnectionState::Connected);
}

// A mouse drag over the logo's first line selects its cells; Ctrl+C (the key map's Edit Copy)
// puts their text on the X clipboard, where another program (xclip) reads it; Edit > Copy of the
// menu does the same for a second selection.
TEST_F(TermoraWindowTest, ADragSelectsAndCopyPutsTheTextOnTheXClipboard)
{
    const QString xclip = PeerProcess::find(QStringLiteral("xclip"));
    if (xclip.isEmpty())
        GTEST_FAIL() << "xclip (package xclip) is not installed";
    ASSERT_NO_FATAL_FAILURE(openLogoSession());
    CTermoraSession& session = *activeSession();
    const auto cellPoint = [&](int column, int row) { return cellCentre(session, column, row); };
    const auto readClipboard = [&] { return readXSelection(xclip, QStringLiteral("clipboard")); };
    const auto drag = [&](int fromColumn, int toColumn, int row) {
        xdotool(QStringList {QStringLiteral("mousemove")} + cellPoint(fromColumn, row));
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        xdotool(QStringList {QStringLiteral("mousemove")} + cellPoint(toColumn, row));
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    };

    ASSERT_NO_FATAL_FAILURE(drag(1, 9, 0));
    ASSERT_TRUE(platform::pumpUntil([&] { return !session.Selection().Cells().isEmpty(); },
                                    kPaintWaitMs));
    EXPECT_EQ(session.Selection().Cells(), QRect(1, 0, 9, 1));
    // Ctrl is held while C is pressed, as a hand does (Left Ctrl alone is the 3270 Reset, which
    // ends a selection when it comes without Ctrl held).
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl")}));
    platform::pumpUntil([] { return false; }, 100);
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("c")}));
    ASSERT_TRUE(platform::pumpUntil([&] { return !session.Selection().Shown(); }, kPaintWaitMs));
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl")}));
    EXPECT_EQ(readClipboard(), QStringLiteral("TEST 3270"));

    ASSERT_NO_FATAL_FAILURE(drag(1, 8, 1));
    ASSERT_TRUE(platform::pumpUntil([&] { return session.Selection().Shown(); }, kPaintWaitMs));
    ASSERT_NO_FATAL_FAILURE(screenshot(m_termora.frame->frameGeometry(), "selection.png"));
    QMenu* edit = m_termora.frame->menuBar()->actions().value(menuid::kEdit)->menu();
    ASSERT_NE(edit, nullptr);
    QAction* copy = MainMenuResource::FindCommand(*edit, 57634);
    ASSERT_NE(copy, nullptr);
    m_termora.frame->UpdateCommand(*copy);
    ASSERT_TRUE(copy->isEnabled());
    copy->trigger();
    EXPECT_EQ(readClipboard(), QStringLiteral("LINE TWO"));

    // Host > Print Preview shows the screen as its printed page, with a header and a footer
    // between margins of an inch.
    CTermoraSessionProfile& profile = session.Profile();
    profile.PrintScreenHeader = QStringLiteral("Screen of $SESSION");
    profile.PrintScreenFooter = QStringLiteral("Printed by Termora");
    std::fill(std::begin(profile.PageMargins), std::end(profile.PageMargins), 1000);
    bool previewed = false;
    platform::setModalDialogHandler([&](QDialog& dialog) {
        dialog.resize(900, 760);
        EXPECT_TRUE(ShowOnServer(dialog, kPaintWaitMs));
        auto* preview = dialog.findChild<QPrintPreviewWidget*>();
        EXPECT_NE(preview, nullptr);
        previewed = preview && platform::pumpUntil([&] { return preview->pageCount() == 1; }, kPaintWaitMs);
        if (previewed)
            preview->fitToWidth();
        EXPECT_NO_FATAL_FAILURE(screenshot(dialog.frameGeometry(), "print-preview.png"));
        dialog.reject();
        return int(QDialog::Rejected);
    });
    QMenu* host = m_termora.frame->menuBar()->actions().value(menuid::kHost)->menu();
    ASSERT_NE(host, nullptr);
    QAction* preview = MainMenuResource::FindCommand(*host, 57609);
    ASSERT_NE(preview, nullptr);
    m_termora.frame->UpdateCommand(*preview);
    ASSERT_TRUE(preview->isEnabled());
    preview->trigger();
    platform::setModalDialogHandler(nullptr);
    EXPECT_TRUE(previewed);
}

TEST_F(TermoraWindowTest, ASecondStartOpensItsHostInASecondTabThatRunsTypedCommands)
{
    ASSERT_NO_FATAL_FAILURE(allowOneInstance());
    ASSERT_NO_FATAL_FAILURE(openLogoSession());
    CTermoraSession* console = activeSession();
    ASSERT_NO_FATAL_FAILURE(openShellTab());
    CTermoraSession& shell = *activeSession();

    EXPECT_EQ(shell.CurrentFamily(), kFamilyVt100);
    EXPECT_EQ(m_termora.frame->Slots().OpenCount(), 2);
    ASSERT_EQ(m_termora.frame->Tabs()->Count(), 2);
    EXPECT_TRUE(m_termora.frame->Tabs()->Bar()->isVisible());
    EXPECT_EQ(m_termora.frame->Tabs()->TabTip(0),
              QStringLiteral("127.0.0.1:%1").arg(m_hercules.port()));
    EXPECT_EQ(m_termora.frame->Tabs()->TabTip(1), QStringLiteral("127.0.0.1:%1").arg(m_telnetPort));
    EXPECT_EQ(m_termora.frame->Tabs()->CurrentIndex(), 1);

    // The shell runs what is typed into its tab, and its answer comes back into the cells.
    const int answer = runShellCommand(QStringLiteral("echo xyz$((100+23))"),
                                       QStringLiteral("xyz123"));
    ASSERT_GE(answer, 0) << described(&shell);
    EXPECT_TRUE(screenText(shell).join(u'\n').contains(QStringLiteral("echo xyz$((100+23))")))
        << described(&shell);
    // The answer is painted in its cells, and nothing beside it.
    const int last = shell.Columns() - 1;
    EXPECT_EQ(waitForInk(shell, answer, 0, last).toStdString(),
              textOf(shell, answer, 0, last).toStdString());

    // The console session lives on behind its tab.
    EXPECT_TRUE(m_termora.frame->IsSessionOpen(console));
    EXPECT_EQ(console->GetConnectionState(), ConnectionState::Connected);
}

// A new user on a Linux desktop opens a bash shell through the telnet daemon from the command line:
// the new profile reads UTF-8, keeps 1000 lines of scroll-back that Shift+Page Up walks, a mouse
// selection fills the X primary selection that a middle click and Shift+Insert paste, and the
// click that activates the window sends nothing to the shell.
TEST_F(TermoraWindowTest, ABashShellOnALinuxDesktopBehavesAsInXterm)
{
    const QString xclip = PeerProcess::find(QStringLiteral("xclip"));
    if (xclip.isEmpty())
        GTEST_FAIL() << "xclip (package xclip) is not installed";
    const EnvironmentGuard locale("LC_ALL", QByteArray("C.UTF-8"));
    ASSERT_NO_FATAL_FAILURE(openShellSession(QStringLiteral("/bin/bash")));
    CTermoraSession& shell = *activeSession();
    EXPECT_EQ(shell.Profile().ANSICodePage, 65001);
    EXPECT_EQ(shell.Profile().ScrollBackLines, 1000);

    // UTF-8 from the host shows as its characters.
    EXPECT_GE(runShellCommand(QStringLiteral("printf 'caf\\303\\251 \\342\\202\\254 \\342\\224\\200\\n'"),
                              QString::fromUtf16(u"caf\u00e9 \u20ac \u2500")),
              0)
        << described(&shell);

    // Shift+Page Up walks the scroll-back up to the first line of `seq`; Shift+End comes back.
    ASSERT_GE(runShellCommand(QStringLiteral("seq 1 300"), QStringLiteral("300")), 0)
        << described(&shell);
    const auto viewRows = [&] {
        return shell.CellsText(QRect(0, 0, shell.Columns(), shell.Rows()), true,
                               screentext::kWholeCharacters)
            .split(QStringLiteral("\r\n"));
    };
    const auto showsLineOne = [&] {
        for (const QString& row : viewRows())
            if (row.trimmed() == QStringLiteral("1"))
                return true;
        return false;
    };
    for (int press = 0; press < 20 && !showsLineOne(); ++press) {
        const int before = shell.Presentation().ScrollBackPosition();
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("shift+Prior")}));
        ASSERT_TRUE(platform::pumpUntil(
            [&] { return shell.Presentation().ScrollBackPosition() != before; }, kPaintWaitMs))
            << "Shift+Page Up did not scroll back; " << described(&shell);
    }
    EXPECT_TRUE(showsLineOne()) << viewRows().join(u'\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("shift+End")}));
    EXPECT_TRUE(platform::pumpUntil(
        [&] { return shell.Presentation().ScrollBackPosition() == 0; }, kPaintWaitMs));

    // A mouse selection fills the primary selection; a middle click and Shift+Insert paste it.
    const int row = runShellCommand(QStringLiteral("echo pasteme"), QStringLiteral("pasteme"));
    ASSERT_GE(row, 0) << described(&shell);
    const auto cellPoint = [&](int column, int cellRow) { return cellCentre(shell, column, cellRow); };
    ASSERT_NO_FATAL_FAILURE(xdotool(QStringList {QStringLiteral("mousemove")} + cellPoint(0, row)));
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    ASSERT_NO_FATAL_FAILURE(xdotool(QStringList {QStringLiteral("mousemove")} + cellPoint(6, row)));
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    ASSERT_TRUE(platform::pumpUntil([&] { return shell.Selection().Shown(); }, kPaintWaitMs));
    EXPECT_EQ(readXSelection(xclip, QStringLiteral("primary")), QStringLiteral("pasteme"));

    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("type"), QStringLiteral("echo A")}));
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("click"), QStringLiteral("2")}));
    EXPECT_GE(runShellCommand(QString(), QStringLiteral("Apasteme")), 0) << described(&shell);
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("type"), QStringLiteral("echo B")}));
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("shift+Insert")}));
    EXPECT_GE(runShellCommand(QString(), QStringLiteral("Bpasteme")), 0) << described(&shell);

    // The click that activates the window (as a window manager hands it on) sends nothing: cat -v
    // would show a cursor key's bytes.
    ASSERT_NO_FATAL_FAILURE(startJob(QStringLiteral("cat -v")));
    QWidget elsewhere;
    elsewhere.setWindowTitle(QStringLiteral("elsewhere"));
    elsewhere.setGeometry(700, 600, 200, 100);
    elsewhere.show();
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                     QString::number(elsewhere.winId())}));
    ASSERT_TRUE(platform::pumpUntil([&] { return elsewhere.isActiveWindow(); }, kPaintWaitMs))
        << "the other window did not get the keyboard focus";
    const int cursorRow = shell.CursorAddress() / shell.Columns();
    // A window manager gives the focus and hands the press on before the program has read either:
    // xdotool makes both while the program's event loop stands still.
    QByteArray handErrors;
    ASSERT_TRUE(PeerProcess::run(XdoTool::find(),
                                 QStringList {QStringLiteral("mousemove")}
                                     + cellPoint(5, std::max(cursorRow - 3, 0))
                                     + QStringList {QStringLiteral("windowfocus"),
                                                    QString::number(m_termora.frame->winId()),
                                                    QStringLiteral("click"), QStringLiteral("1")},
                                 &handErrors, kHostWaitMs))
        << handErrors.toStdString();
    ASSERT_TRUE(platform::pumpUntil([&] { return m_termora.frame->isActiveWindow(); },
                                    kPaintWaitMs));
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QStringLiteral("1023"),
                                     QStringLiteral("767")}));
    // A click acts once the double-click time has passed on the X server's clock; what it sent
    // would then stand before cat's copy of the next line.
    ASSERT_TRUE(waitPastDoubleClickTime(kHostWaitMs));
    EXPECT_GE(runShellCommand(QStringLiteral("q"), QStringLiteral("q")), 0) << described(&shell);
    EXPECT_FALSE(screenText(shell).join(u'\n').contains(QStringLiteral("^[")))
        << described(&shell);
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+c")}));
}

// A menu opened with a click and closed with Escape gives the keys back to the session: every
// letter typed then reaches the shell, none opens a menu.
// The X server toggles Num Lock itself. Mapped to a terminal function, the key runs the function
// and leaves the lock as it was; unmapped, it toggles the lock as everywhere else.
TEST_F(TermoraWindowTest, ANumLockKeyMappedToAFunctionLeavesTheLockAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(openShellSession(QStringLiteral("/bin/bash")));
    CTermoraSession& shell = *activeSession();
    const std::shared_ptr<CTermoraKeyboardMap> map =
        m_termora.app->GetPersistentData()->FindKeyboardMap(shell.Profile().KeyboardMapName);
    ASSERT_TRUE(map);
    const KEYMAPENTRY* pf1 = map->FindEntry(platform::VK_F1, 0);
    ASSERT_TRUE(pf1) << "the VT map gives F1 no function";
    KEYMAPENTRY mapped = *pf1;
    mapped.virtualKey = platform::VK_NUMLOCK;
    mapped.modifiers = platform::KeyModExtended;

    // cat -v shows the bytes the host gets; a line typed after Num Lock comes back when the
    // program has had the key's release.
    ASSERT_NO_FATAL_FAILURE(startJob(QStringLiteral("cat -v")));
    const auto count = [&](const QString& text) {
        return screenText(shell).join(u'\n').count(text);
    };
    int line = 0;
    // Num Lock, then a line of its own; true when cat gave the line back.
    const auto pressNumLock = [&] {
        const QString marker = QStringLiteral("line%1").arg(++line);
        xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")});
        xdotool({QStringLiteral("type"), marker});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        // The terminal's echo and cat's copy.
        return platform::pumpUntil([&] { return count(marker) >= 2; }, kHostWaitMs);
    };

    for (const bool lockedBefore : {false, true}) {
        SCOPED_TRACE(lockedBefore ? "Num Lock on" : "Num Lock off");
        // Unmapped, the key toggles the lock.
        const std::optional<bool> locked = serverNumLockLocked();
        ASSERT_TRUE(locked.has_value()) << "the X server has no Num Lock";
        if (*locked != lockedBefore) {
            ASSERT_TRUE(pressNumLock()) << described(&shell);
            ASSERT_EQ(serverNumLockLocked(), lockedBefore);
        }

        map->AddEntries(std::span(&mapped, 1), false);
        const qsizetype sent = count(QStringLiteral("^[OP"));
        ASSERT_TRUE(pressNumLock()) << described(&shell);
        EXPECT_GT(count(QStringLiteral("^[OP")), sent) << described(&shell);
        EXPECT_EQ(serverNumLockLocked(), lockedBefore);
        map->RemoveEntry(map->FindEntry(platform::VK_NUMLOCK, platform::KeyModExtended));
    }
}

TEST_F(TermoraWindowTest, AfterAMenuClosesWithEscapeTypedKeysGoToTheSession)
{
    ASSERT_NO_FATAL_FAILURE(openShellSession(QStringLiteral("/bin/sh")));
    CTermoraSession& shell = *activeSession();

    CMainFrame& frame = *m_termora.frame;
    for (const int position : {menuid::kEdit, menuid::kHost}) {
        QMenu* menu = frame.MainMenus().value(position);
        ASSERT_NE(menu, nullptr);
        const QPoint at =
            frame.menuBar()->mapToGlobal(frame.menuBar()->actionGeometry(menu->menuAction()).center());
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(at.x()),
                                         QString::number(at.y()), QStringLiteral("click"),
                                         QStringLiteral("1")}));
        ASSERT_TRUE(platform::pumpUntil([&] { return menu->isVisible(); }, kPaintWaitMs))
            << menu->title().toStdString() << " did not open";
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QStringLiteral("1023"),
                                         QStringLiteral("767"), QStringLiteral("key"),
                                         QStringLiteral("Escape")}));
        ASSERT_TRUE(platform::pumpUntil([&] { return !menu->isVisible(); }, kPaintWaitMs))
            << menu->title().toStdString() << " did not close";
        const QString word = QStringLiteral("echo seen-%1").arg(position);
        EXPECT_GE(runShellCommand(word, QStringLiteral("seen-%1").arg(position)), 0)
            << described(&shell);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// In a VT session Ctrl+Shift+C copies the selection to the clipboard and Ctrl+Shift+V pastes the
// clipboard to the host, as in a Linux terminal: neither sends an interrupt, at the prompt or to a
// running job.
TEST_F(TermoraWindowTest, CtrlShiftCAndCtrlShiftVCopyAndPasteTheClipboard)
{
    const QString xclip = PeerProcess::find(QStringLiteral("xclip"));
    if (xclip.isEmpty())
        GTEST_FAIL() << "xclip (package xclip) is not installed";
    ASSERT_NO_FATAL_FAILURE(openShellSession(QStringLiteral("/bin/bash")));
    CTermoraSession& shell = *activeSession();
    const int row = runShellCommand(QStringLiteral("x=pasted; echo echo $x"),
                                    QStringLiteral("echo pasted"));
    ASSERT_GE(row, 0) << described(&shell);

    // A command line begun before the copy: an interrupt would throw it away.
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("type"), QStringLiteral("echo kept")}));
    ASSERT_TRUE(platform::pumpUntil(
        [&] {
            return rowText(shell, shell.CursorAddress() / shell.Columns())
                .endsWith(QStringLiteral("echo kept"));
        },
        kHostWaitMs))
        << described(&shell);
    ASSERT_NO_FATAL_FAILURE(
        xdotool(QStringList {QStringLiteral("mousemove")} + cellCentre(shell, 0, row)));
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    ASSERT_NO_FATAL_FAILURE(
        xdotool(QStringList {QStringLiteral("mousemove")} + cellCentre(shell, 10, row)));
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    ASSERT_TRUE(platform::pumpUntil([&] { return shell.Selection().Shown(); }, kPaintWaitMs));
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QStringLiteral("1023"),
                                     QStringLiteral("767")}));
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+c")}));
    QString copied;
    platform::pumpUntil(
        [&] {
            copied = readXSelection(xclip, QStringLiteral("clipboard"));
            return copied == QStringLiteral("echo pasted");
        },
        kPaintWaitMs);
    EXPECT_EQ(copied, QStringLiteral("echo pasted"));
    EXPECT_GE(runShellCommand(QStringLiteral(" safe"), QStringLiteral("kept safe")), 0)
        << described(&shell);

    // The clipboard's command line reaches bash and runs.
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+v")}));
    EXPECT_GE(runShellCommand(QString(), QStringLiteral("pasted")), 0) << described(&shell);

    // A running job goes on: cat echoes what comes after the key, where an interrupt would leave
    // bash to take the word as a command.
    ASSERT_NO_FATAL_FAILURE(startJob(QStringLiteral("cat")));
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+c")}));
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("type"), QStringLiteral("still")}));
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    EXPECT_TRUE(platform::pumpUntil(
        [&] { return screenText(shell).count(QStringLiteral("still")) == 2; }, kHostWaitMs))
        << described(&shell);
    // Ctrl+C alone still interrupts it.
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+c")}));
    EXPECT_GE(runShellCommand(QStringLiteral("echo back"), QStringLiteral("back")), 0)
        << described(&shell);
}

TEST_F(TermoraWindowTest, ClosingSavesTheSettingsAndARestartFindsTheRecentList)
{
    const unsigned port = startTelnetDaemon();
    if (port == 0 && (PeerProcess::find(QStringLiteral("socat")).isEmpty()
                      || PeerProcess::find(QStringLiteral("telnetd")).isEmpty()))
        GTEST_FAIL() << "socat or telnetd (packages socat, inetutils-telnetd) is not installed";
    ASSERT_NE(port, 0u) << m_telnetd.describe().toStdString();

    // The recent scripts of an earlier run: one of them is gone since.
    const QString logon = root("work") + QStringLiteral("/logon.txt");
    const QString gone = root("work") + QStringLiteral("/gone.txt");
    const QString daily = root("work") + QStringLiteral("/daily.txt");
    for (const QString& script : {logon, daily}) {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    platform::ProfileStore& store = platform::ProfileStore::instance();
    const QString recent = QStringLiteral("RecentScriptsList");
    ASSERT_EQ(store.writeString(recent, QStringLiteral("Script1"), logon), 0);
    ASSERT_EQ(store.writeString(recent, QStringLiteral("Script2"), gone), 0);
    ASSERT_EQ(store.writeString(recent, QStringLiteral("Script3"), daily), 0);

    const QString name = QStringLiteral("127.0.0.1:%1").arg(port);
    ASSERT_NO_FATAL_FAILURE(startTermora(
        {QStringLiteral("Telnet"), QStringLiteral("127.0.0.1"), QString::number(port)}));
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return activeSession() && activeSession()->IsPersonalityInstalled(); },
        kHostWaitMs))
        << described(activeSession());
    EXPECT_EQ(activeSession()->GetName(), name);

    // Host > Exit with the keyboard, and Yes to closing the connected session.
    ASSERT_NO_FATAL_FAILURE(focusFrame());
    testsupport::ScriptedMessageBoxes boxes{platform::IDYES};
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("alt+h")}));
    ASSERT_TRUE(platform::pumpUntil([&] { return m_termora.frame->HostMenu()->isVisible(); },
                                    kPaintWaitMs))
        << "the Host menu did not open";
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("x")}));
    ASSERT_TRUE(platform::pumpUntil([&] { return !m_termora.frame->isVisible(); }, kPaintWaitMs))
        << "the frame did not close";
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].style & platform::MB_TYPEMASK, platform::MB_YESNO);
    EXPECT_EQ(m_termora.frame->Slots().OpenCount(), 0);

    // Saved: the recent list without the script that is gone, and the profile made for the host.
    EXPECT_EQ(store.readString(platform::ProfileStore::Hive::User, recent,
                               QStringLiteral("Script1")),
              logon);
    EXPECT_EQ(store.readString(platform::ProfileStore::Hive::User, recent,
                               QStringLiteral("Script2")),
              daily);
    EXPECT_FALSE(store.readString(platform::ProfileStore::Hive::User, recent,
                                  QStringLiteral("Script3"))
                     .has_value());
    m_termora.frame = nullptr;
    m_termora.app.reset();
    platform::ProfileStore::reset();

    // The next start finds both.
    ASSERT_NO_FATAL_FAILURE(startTermora({QStringLiteral("/S")}));
    EXPECT_EQ(m_termora.app->GetPersistentData()->RecentScripts().Paths(),
              (QStringList{logon, daily}));
    const auto profile = m_termora.app->GetPersistentData()->FindSessionProfile(name);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->Host, name);
    EXPECT_EQ(profile->ModelName, QStringLiteral("VT100"));
    EXPECT_EQ(m_termora.frame->Slots().OpenCount(), 0);
}

// ddexec starts scripts: on SYSTEM a script bound to no session, on a session's topic one bound
// to that session; a second on a session whose script still runs is answered busy.
TEST_F(TermoraWindowTest, DdexecStartsScriptsAndASessionRunningOneIsBusy)
{
    ASSERT_NO_FATAL_FAILURE(openLogoSession());
    const QString topic = activeSession()->GetName();
    const auto writeScript = [&](const char* name, const QString& text) {
        QFile file(root("work") + u'/' + QString::fromLatin1(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return file.fileName();
    };
    const QString mark = root("work") + QStringLiteral("/ran.txt");
    const QString writes =
        writeScript("writes.scr", QStringLiteral("putstring \"ran\",\"%1\",CREATE\r\n").arg(mark));
    const QString waits = writeScript("waits.scr", QStringLiteral("wait 60000\r\n"));
    // The failed start's message.
    testsupport::ScriptedMessageBoxes boxes;

    EXPECT_EQ(runDdexec({QStringLiteral("SYSTEM"), QStringLiteral("script"), writes}), 0);
    EXPECT_TRUE(platform::pumpUntil([&] { return QFile::exists(mark); }, kHostWaitMs));

    EXPECT_EQ(runDdexec({topic, QStringLiteral("script"), waits}), 0);
    // DMLERR_BUSY's low byte.
    EXPECT_EQ(runDdexec({topic, QStringLiteral("script"), writes}), 1);
    EXPECT_EQ(runDdexec({QStringLiteral("SYSTEM"), QStringLiteral("script"),
                         root("work") + QStringLiteral("/missing.scr")}),
              9);
    // The box that says why comes once the refusal was answered.
    EXPECT_TRUE(platform::pumpUntil([&] { return boxes.requests().size() == 1; }, kPaintWaitMs));
}

// A new user's road: Termora started with no argument, Host > Connect opens the Connect dialog,
// a typed loopback host connects (Hercules' 3270 console, then a shell through the telnet daemon in
// a second tab), the status bar shows the session's panes, and View > Full Screen goes to full
// screen and back. Modal dialogs are shown for real and played with xdotool while they are open.
//
// With TERMORA_SCREENSHOT_DIR set, pictures of the open Host menu (menu.png) and of the Connect
// dialog (connect-dialog.png) go there (`make menu-screenshots` writes them into docs/).
class ConnectRoadTest : public TermoraWindowTest
{
protected:
    void TearDown() override
    {
        platform::setModalDialogHandler(nullptr);
        TermoraWindowTest::TearDown();
    }

    void key(const QString& keys) { xdotool({QStringLiteral("key"), keys}); }
    void typeText(const QString& text)
    {
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
    }

    // Host > Save As... on the logo session; inside the dialog (its own loop: the person acts from
    // a timer) ddexec sends HostClose to the SYSTEM topic, the close question answered Yes; then
    // `answer` ends the dialog, says whether the session was still open when it had to be, and
    // gives the file chosen. The session closes once the command is done; the file has the screen.
    void saveAsWhileDdexecCloses(const std::function<QString(QFileDialog&, bool& stillOpen)>& answer)
    {
        ASSERT_NO_FATAL_FAILURE(openLogoSession());
        CMainFrame& frame = *m_termora.frame;
        CTermoraSession* session = activeSession();
        testsupport::ScriptedMessageBoxes boxes {platform::IDYES};
        int ddexecStatus = -2;
        bool stillOpen = false;
        QString target;
        QTimer person;
        person.setInterval(50);
        QObject::connect(&person, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            person.stop();
            ddexecStatus = runDdexec({QStringLiteral("SYSTEM"), QStringLiteral("HostClose")});
            target = answer(*dialog, stillOpen);
        });
        person.start();
        ASSERT_NO_FATAL_FAILURE(chooseFromMenu(menuid::kHost, menuid::SaveAs));
        ASSERT_TRUE(platform::pumpUntil([&] { return ddexecStatus != -2 && !person.isActive()
                                                     && !QApplication::activeModalWidget(); },
                                        kHostWaitMs))
            << "ddexec " << ddexecStatus;
        EXPECT_EQ(ddexecStatus, 0);
        ASSERT_TRUE(stillOpen);
        EXPECT_TRUE(platform::pumpUntil([&] { return !frame.IsSessionOpen(session); }, kHostWaitMs));
        ASSERT_FALSE(target.isEmpty());
        QFile saved(target);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_TRUE(saved.readAll().contains("TEST 3270 PEER"));
    }
    // A left click in the middle of the widget, as a person's pointer gives it.
    void clickOn(const QWidget* widget)
    {
        ASSERT_NE(widget, nullptr);
        const QPoint at = widget->mapToGlobal(widget->rect().center());
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
    }
    void focusWindow(const QWidget& window)
    {
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                 QString::number(window.winId())});
        ASSERT_TRUE(platform::pumpUntil([&] { return window.isActiveWindow(); }, kPaintWaitMs))
            << "the window did not get the keyboard focus";
    }

    // Modal dialogs are shown for real and played by `person` while they are open; the run's
    // result is the dialog's own once the person has closed it.
    void playDialogs(std::function<void(QDialog&)> person)
    {
        platform::setModalDialogHandler([this, person](QDialog& dialog) {
            EXPECT_TRUE(ShowOnServer(dialog, kPaintWaitMs)) << dialog.objectName().toStdString();
            focusWindow(dialog);
            person(dialog);
            EXPECT_TRUE(platform::pumpUntil([&] { return !dialog.isVisible(); }, kPaintWaitMs))
                << "the dialog did not close";
            return dialog.result();
        });
    }

    // Clicks the menu bar's popup at the position, then its item with the command id (a picture
    // of the open Host menu is taken when asked for).
    void chooseFromMenu(int position, std::uint32_t id, bool picture = false)
    {
        CMainFrame& frame = *m_termora.frame;
        ASSERT_NO_FATAL_FAILURE(focusWindow(frame));
        QMenu* menu = frame.MainMenus().value(position);
        ASSERT_NE(menu, nullptr);
        const QRect title = frame.menuBar()->actionGeometry(menu->menuAction());
        const QPoint at = frame.menuBar()->mapToGlobal(title.center());
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(at.x()),
                                         QString::number(at.y()), QStringLiteral("click"),
                                         QStringLiteral("1")}));
        ASSERT_TRUE(platform::pumpUntil([&] { return menu->isVisible(); }, kPaintWaitMs))
            << menu->title().toStdString() << " did not open";
        QAction* action = MainMenuResource::FindCommand(*menu, id);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        if (picture && !m_menuPictured) {
            m_menuPictured = true;
            ASSERT_NO_FATAL_FAILURE(
                screenshot(frame.frameGeometry().united(menu->geometry()), "menu.png"));
        }
        const QPoint item = menu->mapToGlobal(menu->actionGeometry(action).center());
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(item.x()),
                                         QString::number(item.y()), QStringLiteral("click"),
                                         QStringLiteral("1")}));
    }

    // Host > Connect with the pointer; the dialog is played by `person`.
    void connectWith(std::function<void(QDialog&)> person)
    {
        bool shown = false;
        playDialogs([&](QDialog& dialog) {
            shown = dynamic_cast<CTermoraConnectDialog*>(&dialog) != nullptr;
            person(dialog);
        });
        ASSERT_NO_FATAL_FAILURE(chooseFromMenu(menuid::kHost, menuid::Connect, true));
        ASSERT_TRUE(platform::pumpUntil([&] { return shown; }, kPaintWaitMs))
            << "Host > Connect showed no Connect dialog";
    }

    // Types the values into the open Connect dialog and presses Return (Connect).
    void fillAndConnect(QDialog& dialog, const QString& name, unsigned port, int typeRow)
    {
        auto* session = dialog.findChild<QComboBox*>(ControlName(ConnectIds::Session));
        ASSERT_NO_FATAL_FAILURE(clickOn(session->lineEdit()));
        ASSERT_NO_FATAL_FAILURE(key(QStringLiteral("ctrl+a")));
        ASSERT_NO_FATAL_FAILURE(typeText(name));
        ASSERT_NO_FATAL_FAILURE(
            clickOn(dialog.findChild<QLineEdit*>(ControlName(ConnectIds::Host))));
        ASSERT_NO_FATAL_FAILURE(key(QStringLiteral("ctrl+a")));
        ASSERT_NO_FATAL_FAILURE(typeText(QStringLiteral("127.0.0.1")));
        ASSERT_NO_FATAL_FAILURE(
            clickOn(dialog.findChild<QLineEdit*>(ControlName(ConnectIds::Port))));
        ASSERT_NO_FATAL_FAILURE(key(QStringLiteral("ctrl+a")));
        ASSERT_NO_FATAL_FAILURE(typeText(QString::number(port)));
        auto* types = dialog.findChild<QListWidget*>(ControlName(ConnectIds::TerminalTypes));
        const QRect row = types->visualItemRect(types->item(typeRow));
        const QPoint at = types->viewport()->mapToGlobal(row.center());
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(at.x()),
                                         QString::number(at.y()), QStringLiteral("click"),
                                         QStringLiteral("1")}));
        ASSERT_TRUE(platform::pumpUntil([&] { return types->currentRow() == typeRow; },
                                        kPaintWaitMs));
        if (!m_dialogPictured) {
            m_dialogPictured = true;
            ASSERT_NO_FATAL_FAILURE(screenshot(dialog.frameGeometry(), "connect-dialog.png"));
        }
        ASSERT_NO_FATAL_FAILURE(
            clickOn(dialog.findChild<QLineEdit*>(ControlName(ConnectIds::Host))));
        ASSERT_NO_FATAL_FAILURE(key(QStringLiteral("Return")));
    }

    bool m_menuPictured = false;
    bool m_dialogPictured = false;
};

TEST_F(ConnectRoadTest, HostConnectOpensTypedHostsInTabsAndFullScreenComesBack)
{
    if (HerculesConsole::program().isEmpty())
        GTEST_FAIL() << "hercules (package hercules) is not installed";
    ASSERT_TRUE(m_hercules.start("@SBA 0,0\nROAD 3270 PEER\n"))
        << m_hercules.describe().toStdString();
    const unsigned telnetPort = startTelnetDaemon();
    if (telnetPort == 0
        && (PeerProcess::find(QStringLiteral("socat")).isEmpty()
            || PeerProcess::find(QStringLiteral("telnetd")).isEmpty()))
        GTEST_FAIL() << "socat or telnetd (packages socat, inetutils-telnetd) is not installed";
    ASSERT_NE(telnetPort, 0u) << m_telnetd.describe().toStdString();

    // The defaults but the Connect dialog at start-up: the person opens it from the menu.
    ASSERT_EQ(platform::ProfileStore::instance().writeNumber(
                  QStringLiteral("Configuration"), QStringLiteral("Preferences"),
                  ProgramConfiguration::kDefaultPreferences
                      & ~std::uint32_t(ProgramConfiguration::kShowConnectDialogAtStart)),
              0);
    ASSERT_NO_FATAL_FAILURE(m_termora.Start({}));
    CMainFrame& frame = *m_termora.frame;
    ASSERT_TRUE(platform::pumpUntil([&] { return frame.isVisible(); }, kPaintWaitMs));
    EXPECT_EQ(frame.Slots().OpenCount(), 0);
    EXPECT_TRUE(frame.menuBar()->isVisible());

    // The Hercules console as a 3270 session.
    ASSERT_NO_FATAL_FAILURE(connectWith([&](QDialog& dialog) {
        fillAndConnect(dialog, QStringLiteral("Console"), m_hercules.port(), 0);
    }));
    auto logo = [&] {
        const CTermoraSession* session = activeSession();
        return session && session->GetRowText(0).startsWith(QStringLiteral(" ROAD 3270 PEER"));
    };
    ASSERT_TRUE(platform::pumpUntil(logo, kHostWaitMs)) << described(activeSession());
    CTermoraSession* console = activeSession();
    EXPECT_EQ(console->GetName(), QStringLiteral("Console"));
    EXPECT_TRUE(IsFamilyIn3270Group(console->CurrentFamily()));

    // The shell as a VT100 session, in a second tab.
    ASSERT_NO_FATAL_FAILURE(connectWith([&](QDialog& dialog) {
        fillAndConnect(dialog, QStringLiteral("Shell"), telnetPort, 4);
    }));
    auto prompt = [&] {
        const CTermoraSession* session = activeSession();
        if (!session || session == console)
            return false;
        const int row = session->CursorAddress() / session->Columns();
        const QString left =
            rowText(*session, row).left(session->CursorAddress() % session->Columns());
        return left.endsWith(QStringLiteral("#")) || left.endsWith(QStringLiteral("$"));
    };
    ASSERT_TRUE(platform::pumpUntil(prompt, kHostWaitMs))
        << described(activeSession()) << "\nfamily " << activeSession()->CurrentFamily();
    CTermoraSession& shell = *activeSession();
    EXPECT_EQ(shell.GetName(), QStringLiteral("Shell"));
    EXPECT_EQ(shell.CurrentFamily(), kFamilyVt100);
    EXPECT_TRUE(shell.Profile().TerminalOptions & termopt::LineWrap);
    EXPECT_EQ(shell.Profile().Host, QStringLiteral("127.0.0.1:%1").arg(telnetPort));
    ASSERT_EQ(frame.Tabs()->Count(), 2);
    EXPECT_TRUE(frame.IsSessionOpen(console));

    // The status bar shows the shown session's panes: its peer and its terminal.
    EXPECT_TRUE(frame.statusBar()->isVisible());
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return frame.StatusPaneLabel(3)->text().contains(QStringLiteral("127.0.0.1")); },
        kPaintWaitMs))
        << frame.StatusPaneLabel(3)->text().toStdString();
    EXPECT_FALSE(frame.StatusPaneLabel(7)->text().isEmpty());
    EXPECT_TRUE(frame.StatusPaneLabel(9)->isVisible());

    // View > Full Screen: the reminder first, where the person keeps the menu bar; then the
    // frame covers the screen. View > Full Screen again brings the window back.
    const QRect before = frame.geometry();
    bool reminded = false;
    playDialogs([&](QDialog& dialog) {
        reminded = true;
        EXPECT_EQ(dialog.objectName(), ControlName(FullScreenIds::Dialog));
        auto* keepMenu =
            dialog.findChild<QAbstractButton*>(ControlName(FullScreenIds::KeepMenuBar));
        // On its box: the row is wider than what a click can hit.
        const QPoint box = keepMenu->mapToGlobal(QPoint(8, keepMenu->height() / 2));
        xdotool({QStringLiteral("mousemove"), QString::number(box.x()), QString::number(box.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
        EXPECT_TRUE(platform::pumpUntil([&] { return keepMenu->isChecked(); }, kPaintWaitMs));
        key(QStringLiteral("Return"));
    });
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(menuid::kView, menuid::FullScreen));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return frame.IsFullScreen() && frame.geometry() == screen; }, kPaintWaitMs))
        << "full screen: " << frame.IsFullScreen() << " " << frame.geometry().width() << "x"
        << frame.geometry().height() << "+" << frame.geometry().x() << "+" << frame.geometry().y()
        << " max " << frame.maximumWidth() << "x" << frame.maximumHeight();
    EXPECT_TRUE(reminded);
    EXPECT_TRUE(m_termora.app->GetPersistentData()->configuration.preferences
                & ProgramConfiguration::kFullScreenMenuBar);
    EXPECT_TRUE(frame.menuBar()->isVisible());
    EXPECT_FALSE(frame.statusBar()->isVisible());

    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(menuid::kView, menuid::FullScreen));
    ASSERT_TRUE(platform::pumpUntil(
        [&] {
            // The window again, fitted to the session as before, not the screen.
            return !frame.IsFullScreen() && frame.width() == before.width()
                   && frame.height() < screen.height();
        },
        kPaintWaitMs))
        << "back: " << frame.IsFullScreen() << " " << frame.width() << "x" << frame.height()
        << " before " << before.width() << "x" << before.height();
    EXPECT_TRUE(frame.statusBar()->isVisible());
    EXPECT_TRUE(frame.IsSessionOpen(console));
}

// The Macros menu lists the recent macros of the shown session's terminal group: after a second
// session (a shell) opens its own group's, and after it closes the console's again.
TEST_F(ConnectRoadTest, TheMacrosMenuFollowsTheShownSessionsGroup)
{
    ASSERT_NO_FATAL_FAILURE(allowOneInstance());
    ASSERT_NO_FATAL_FAILURE(openLogoSession());
    CMainFrame& frame = *m_termora.frame;
    CTermoraSession* console = activeSession();
    CTermoraPersistentData& store = *m_termora.app->GetPersistentData();
    for (const auto& [name, family] : {std::pair {"ToConsole", console->CurrentFamily()},
                                       std::pair {"ToShell", std::uint32_t(kFamilyVt100)}}) {
        auto macro = std::make_shared<CTermoraMacro>(QString::fromLatin1(name), family);
        macro->SetText(QStringLiteral("x"));
        store.AddMacro(macro, false);
        store.AddRecentMacro(QString::fromLatin1(name));
    }
    // Macros > Replay as the person opens it: the list's entries.
    const auto replayList = [&] {
        QStringList texts;
        QMenu* macros = frame.MainMenus().value(menuid::kMacros);
        EXPECT_NE(macros, nullptr);
        if (!macros)
            return texts;
        focusWindow(frame);
        const QPoint at = frame.menuBar()->mapToGlobal(
            frame.menuBar()->actionGeometry(macros->menuAction()).center());
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
        EXPECT_TRUE(platform::pumpUntil([&] { return macros->isVisible(); }, kPaintWaitMs));
        if (QMenu* replay = MainMenuResource::FindSubmenuHolding(*macros, menuid::ReplayMacro)) {
            for (QAction* action : replay->actions())
                texts.append(action->text());
        }
        key(QStringLiteral("Escape"));
        EXPECT_TRUE(platform::pumpUntil([&] { return !macros->isVisible(); }, kPaintWaitMs));
        return texts;
    };

    ASSERT_NO_FATAL_FAILURE(openShellTab());
    CTermoraSession* shell = activeSession();
    EXPECT_EQ(replayList(), QStringList {QStringLiteral("&1 ToShell")});
    frame.CloseSession(shell);
    ASSERT_EQ(activeSession(), console);
    EXPECT_EQ(replayList(), QStringList {QStringLiteral("&1 ToConsole")});
}

// ddexec, the real program, sends HostClose to the SYSTEM topic while Host > Save As... is open
// on the session; the close question is answered Yes. The session stays until the dialog ends:
// the chosen file gets the screen, and the session closes then.
TEST_F(ConnectRoadTest, AHostCloseFromDdexecWaitsUntilTheSaveAsDialogEnds)
{
    const QString target = root("work") + QStringLiteral("/saved.log");
    saveAsWhileDdexecCloses([&](QFileDialog& dialog, bool& stillOpen) {
        stillOpen = m_termora.frame->IsSessionOpen(activeSession());
        focusWindow(dialog);
        key(QStringLiteral("ctrl+a"));
        typeText(target);
        key(QStringLiteral("Return"));
        return target;
    });
}

// The file dialog has taken the name and hidden itself, but the handler that opened it has not
// had its answer yet: a one-second tick due in that same turn of the loop still must not close the
// session the handler is about to write from.
TEST_F(ConnectRoadTest, ATickAsTheSaveAsDialogEndsLeavesTheSessionToItsHandler)
{
    saveAsWhileDdexecCloses([&](QFileDialog& dialog, bool& stillOpen) {
        CMainFrame& frame = *m_termora.frame;
        CTermoraSession* session = activeSession();
        // The proposed name is taken as it stands.
        static_cast<QDialog&>(dialog).accept();
        const QString target = dialog.selectedFiles().value(0);
        // The clock comes due at once and runs before the dialog's loop hands back its answer.
        frame.setTimer(shellmsg::kClockTimerId, 0);
        platform::pumpUntil([] { return false; }, 50);
        frame.setTimer(shellmsg::kClockTimerId, 1000);
        stillOpen = frame.IsSessionOpen(session);
        return target;
    });
}

// ---- The Connect dialog's new sessions, the last session's bars, a refused DDE script ----

// A VT profile in the running program's store, made the last session, so the Connect dialog shows
// it; `change` sets what the test needs.
std::shared_ptr<CTermoraSessionProfile> addShownProfile(
    CTermoraPersistentData& store, const QString& name, const QString& host,
    const std::function<void(CTermoraSessionProfile&)>& change)
{
    auto profile = std::make_shared<CTermoraSessionProfile>(store);
    profile->SetVtHostDefaults(store);
    profile->SetName(store, name);
    profile->Host = host;
    change(*profile);
    profile->Modified = true;
    store.AddSessionProfile(profile, false);
    store.configuration.sessionName = name;
    store.Save();
    return profile;
}

// Whether the session's cursor stands right of a shell prompt.
bool atShellPrompt(const CTermoraSession* session)
{
    if (!session || session->Columns() <= 0)
        return false;
    const int row = session->CursorAddress() / session->Columns();
    QString left = session->ScreenRowText(row).left(session->CursorAddress() % session->Columns());
    while (left.endsWith(u' '))
        left.chop(1);
    return left.endsWith(u'#') || left.endsWith(u'$');
}

class ConnectedSessionRoadTest : public ConnectRoadTest
{
protected:
    // Termora started with no session; the telnet daemon's port.
    unsigned startWithShellHost()
    {
        const unsigned port = startTelnetDaemon();
        if (port == 0
            && (PeerProcess::find(QStringLiteral("socat")).isEmpty()
                || PeerProcess::find(QStringLiteral("telnetd")).isEmpty()))
            ADD_FAILURE() << "socat or telnetd (packages socat, inetutils-telnetd) is not installed";
        EXPECT_NE(port, 0u) << m_telnetd.describe().toStdString();
        TermoraSandbox::NoConnectDialogAtStart();
        m_termora.Start({});
        EXPECT_TRUE(platform::pumpUntil([&] { return m_termora.frame->isVisible(); }, kPaintWaitMs));
        return port;
    }
    CTermoraPersistentData& store() { return *m_termora.app->GetPersistentData(); }

    // Host > Connect; the person types a session name (empty: keeps the one shown) and a host
    // and port (0: keeps those shown), and presses Return.
    void connectAs(const QString& name, unsigned port = 0)
    {
        ASSERT_NO_FATAL_FAILURE(connectWith([&](QDialog& dialog) {
            if (!name.isEmpty()) {
                auto* session = dialog.findChild<QComboBox*>(ControlName(ConnectIds::Session));
                clickOn(session->lineEdit());
                key(QStringLiteral("ctrl+a"));
                typeText(name);
            }
            auto* host = dialog.findChild<QLineEdit*>(ControlName(ConnectIds::Host));
            clickOn(host);
            if (port != 0) {
                key(QStringLiteral("ctrl+a"));
                typeText(QStringLiteral("127.0.0.1"));
                clickOn(dialog.findChild<QLineEdit*>(ControlName(ConnectIds::Port)));
                key(QStringLiteral("ctrl+a"));
                typeText(QString::number(port));
            }
            key(QStringLiteral("Return"));
        }));
    }
    // Waits for the shell's prompt in the shown session of that name.
    void waitForPrompt(const QString& name)
    {
        ASSERT_TRUE(platform::pumpUntil(
            [&] {
                const CTermoraSession* session = activeSession();
                return session && session->GetName() == name && atShellPrompt(session);
            },
            kHostWaitMs))
            << described(activeSession());
    }
};

// The profile shown has a start-up script that logs on and a WinHLLAPI letter; the person types a
// new name and another host and connects. The new session runs no script against that host, and
// its profile has neither; the shown profile keeps both.
TEST_F(ConnectedSessionRoadTest, ANewSessionForAnotherHostRunsNotTheShownProfilesLogon)
{
    const unsigned port = startWithShellHost();
    ASSERT_NE(port, 0u);
    const QString ran = root("work") + QStringLiteral("/logon-ran.txt");
    const QString logon = root("work") + QStringLiteral("/logon.scr");
    QFile script(logon);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("putstring \"alice\",\"%1\",CREATE\r\n").arg(ran).toUtf8());
    script.close();
    // Its own host is one the test never reaches (TEST-NET-1).
    addShownProfile(store(), QStringLiteral("Logon"), QStringLiteral("192.0.2.1:23"),
                    [&](CTermoraSessionProfile& p) {
                        p.ScriptFile = logon;
                        p.ShortName = u'A';
                    });

    ASSERT_NO_FATAL_FAILURE(connectAs(QStringLiteral("Other"), port));
    ASSERT_NO_FATAL_FAILURE(waitForPrompt(QStringLiteral("Other")));
    // A command's round trip: a script started on connecting has run its line by now.
    ASSERT_NO_FATAL_FAILURE(focusFrame());
    EXPECT_GE(runShellCommand(QStringLiteral("echo $((6*7))up"), QStringLiteral("42up")), 0)
        << described(activeSession());
    EXPECT_FALSE(QFile::exists(ran));

    const auto other = store().FindSessionProfile(QStringLiteral("Other"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->Host, QStringLiteral("127.0.0.1:%1").arg(port));
    EXPECT_EQ(other->ScriptFile, QString());
    EXPECT_EQ(other->ShortName, QChar(u' '));
    const auto shown = store().FindSessionProfile(QStringLiteral("Logon"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->ScriptFile, logon);
    EXPECT_EQ(shown->ShortName, QChar(u'A'));
}

// A new name typed over a shown profile whose session cannot open: that profile is open with
// WinHLLAPI letter A (a new name for the same host keeps the letter), or it asks for SSH-1 (which
// no session speaks: the session is made and closes at once), or its host name is not found (the
// session is made and cannot make its socket). Each shown profile logs its sessions. The person
// is told why, and neither the list, the next start nor the settings' window places keep a
// profile that never opened, nor is a log file of it left in the data folder.
TEST_F(ConnectedSessionRoadTest, ASessionThatCannotOpenSaysWhyAndLeavesNoProfileBehind)
{
    struct Case
    {
        const char* shown;
        bool shownOpen;
        const char* host; // null: the telnet daemon
        std::function<void(CTermoraSessionProfile&)> change;
        const char* typed;
        const char* said;
        // The message only begins so (the system's own words for the failure follow).
        bool saidBegins = false;
    };
    const Case cases[] = {
        {"Lettered", true, nullptr, [](CTermoraSessionProfile& p) { p.ShortName = u'A'; },
         "Twin", "WinHLLAPI session A in use elsewhere"},
        {"Old", false, nullptr,
         [](CTermoraSessionProfile& p) { p.SSHOptions = sshopt::MethodV1; }, "Fresh",
         "protocol version not supported"},
        {"Nameless", false, "nosuchhost.invalid:23", [](CTermoraSessionProfile&) {}, "Nowhere",
         "Failed to create new socket: Socket error ", true},
    };
    const unsigned port = startWithShellHost();
    ASSERT_NE(port, 0u);
    CMainFrame& frame = *m_termora.frame;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString shown = QString::fromLatin1(c.shown);
        const QString typed = QString::fromLatin1(c.typed);
        addShownProfile(store(), shown,
                        c.host ? QString::fromLatin1(c.host)
                               : QStringLiteral("127.0.0.1:%1").arg(port),
                        [&c](CTermoraSessionProfile& p) {
                            p.HostOptions |= hostopt::LoggingEnabled;
                            c.change(p);
                        });
        if (c.shownOpen) {
            ASSERT_NO_FATAL_FAILURE(connectAs(QString()));
            ASSERT_NO_FATAL_FAILURE(waitForPrompt(shown));
        }
        const int open = frame.Slots().OpenCount();

        testsupport::ScriptedMessageBoxes boxes;
        ASSERT_NO_FATAL_FAILURE(connectAs(typed));
        ASSERT_TRUE(platform::pumpUntil([&] { return !boxes.requests().empty(); }, kPaintWaitMs))
            << "no session and no word why";
        const QString said = boxes.requests().front().text;
        if (c.saidBegins) {
            EXPECT_TRUE(said.startsWith(QString::fromLatin1(c.said))) << said.toStdString();
        } else {
            EXPECT_EQ(said, QString::fromLatin1(c.said));
        }
        ASSERT_TRUE(platform::pumpUntil([&] { return frame.Slots().OpenCount() == open; },
                                        kPaintWaitMs));
        EXPECT_EQ(store().FindSessionProfile(typed), nullptr);
        const QStringList files = QDir(store().DataFolder()).entryList(QDir::Files);
        EXPECT_FALSE(files.contains(typed + QStringLiteral(".tsp")));
        EXPECT_FALSE(files.contains(typed + QStringLiteral(".log")))
            << files.join(u' ').toStdString();
        EXPECT_EQ(store().configuration.sessionName, shown);
        // As the next start reads them.
        const platform::ProfileStore& settings = platform::ProfileStore::instance();
        const auto user = platform::ProfileStore::Hive::User;
        EXPECT_EQ(settings.readString(user, QStringLiteral("Configuration"),
                                      QStringLiteral("SessionName"))
                      .value_or(QString()),
                  shown);
        const QString places = QString::fromLatin1(FramePlacement::kSection);
        EXPECT_FALSE(settings.readString(user, places, typed).has_value());
    }
}

// A session that shows its keypad and custom toolbars is closed with Host > Close: the empty
// window keeps no bar of buttons for no session, and has its standard bar and status bar.
TEST_F(ConnectedSessionRoadTest, TheLastSessionsKeypadAndCustomBarsGoWithIt)
{
    const unsigned port = startWithShellHost();
    ASSERT_NE(port, 0u);
    const auto profile = addShownProfile(
        store(), QStringLiteral("Pad"), QStringLiteral("127.0.0.1:%1").arg(port),
        [](CTermoraSessionProfile& p) {
            p.DisplayOptions |= dispopt::KeypadToolbar | dispopt::CustomToolbar;
        });
    ASSERT_FALSE(profile->KeypadToolbarName.isEmpty());
    ASSERT_FALSE(profile->CustomToolbarName.isEmpty());
    ASSERT_NO_FATAL_FAILURE(connectAs(QString()));
    ASSERT_NO_FATAL_FAILURE(waitForPrompt(QStringLiteral("Pad")));
    CMainFrame& frame = *m_termora.frame;
    QWidget* keypad = frame.Toolbars().Find(profile->KeypadToolbarName);
    QWidget* custom = frame.Toolbars().Find(profile->CustomToolbarName);
    ASSERT_NE(keypad, nullptr);
    ASSERT_NE(custom, nullptr);
    ASSERT_TRUE(platform::pumpUntil([&] { return keypad->isVisible() && custom->isVisible(); },
                                    kPaintWaitMs));

    // Yes to closing a connected session.
    testsupport::ScriptedMessageBoxes boxes {platform::IDYES};
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(menuid::kHost, menuid::Close));
    ASSERT_TRUE(platform::pumpUntil([&] { return frame.Slots().OpenCount() == 0; }, kHostWaitMs));
    EXPECT_TRUE(platform::pumpUntil([&] { return !keypad->isVisible() && !custom->isVisible(); },
                                    kPaintWaitMs))
        << "keypad shown " << keypad->isVisible() << ", custom shown " << custom->isVisible();
    EXPECT_TRUE(frame.Toolbars().IsShown(menuid::StandardToolbar).value_or(false));
    EXPECT_TRUE(frame.statusBar()->isVisible());
}

} // namespace
