// The orvaneftp program: the application object, the session document, the window that carries
// the engine's messages and, unless a parent program drives it, the main frame. A parent names
// its process id in ORVANEFTP_PARENT_PID: the program then runs hidden, its one-second timer and
// everything else of the engine going on as with the frame.

#include "orvaneftp/engine/commands/CFtpCommandRunner.h"
#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/app/CFtpDocWindow.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/ui/CFtpWindowServices.h"
#include "orvaneftp/ui/CMainFrame.h"
#include "orvaneftp/ui/FtpUiStrings.h"
#include "platform/CommandTarget.h"
#include "platform/DisplayCheck.h"
#include "platform/QtMessageBox.h"

#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <memory>

namespace {

// The program's end, asked of the document's window (the engine's exit command): the event loop
// and the message pump of a blocking wait both stop.
class ProgramExit : public platform::CommandTarget
{
public:
    bool onCommand(std::uint32_t id, int, void*) override
    {
        if (id != CFtpDoc::kCommandExit)
            return false;
        quitting = true;
        QApplication::exit(0);
        return true;
    }

    bool quitting = false;
};

} // namespace

int main(int argc, char* argv[])
{
    pid_t parent = 0;
    if (const char* pid = std::getenv("ORVANEFTP_PARENT_PID"))
        parent = pid_t(std::strtol(pid, nullptr, 10));
    if (parent == 0 && !platform::DisplayCheck::Require(QStringLiteral("Orvaneftp"), argc, argv))
        return 1;
    // Driven by a parent the program shows no window, so it needs no display.
    if (parent != 0 && !platform::DisplayCheck::Available(argc, argv))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qtApp(argc, argv);
    platform::setMessageBoxHandler(platform::qtMessageBox);
    COrvaneftpApp app;
    // What the program asks before its frame is up, and after it is gone, in boxes of their own;
    // a program that no one sees asks nothing.
    CFtpWindowServices ownWindows(nullptr);
    app.SetUserInterface(&ownWindows);
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    if (!app.InitInstance(arguments, parent))
        return parent != 0 ? COrvaneftpApp::kExitParentRunFailed : 3;
    const bool seen = !app.HasParentChannel() && !app.IsHidden();
    if (!seen)
        app.SetUserInterface(nullptr);
    InstallFtpUiStringTables();

    ProgramExit programExit;
    app.SetPump([&app, &programExit] {
        app.PumpMessages();
        return !programExit.quitting;
    });

    CFtpDoc doc(app);
    CFtpDocWindow window(app, doc);
    CFtpCommandRunner commands(doc);
    window.SetCommandTarget(&programExit);

    // Started for a parent the program stays hidden, unless /Verbose asks for its window on a
    // display; otherwise the frame is its window.
    const CFtpCmdLineInfo& commandLine = app.CommandLine();
    const bool verbose = (commandLine.m_flags & CFtpCmdLineInfo::kVerbose) != 0
                         && platform::DisplayCheck::Available(argc, argv);
    std::unique_ptr<CMainFrame> frame;
    if (!app.HasParentChannel() || verbose) {
        frame = std::make_unique<CMainFrame>(app, doc);
        // A window a person sees first offers to make the program the handler of ftp: links; a
        // run nobody attends asks nothing.
        if (!app.StartsUnattended())
            app.CheckDefaultClient();
        frame->show();
    }

    if (commandLine.IsAddress()) {
        window.address = commandLine.m_fileName;
    } else if (commandLine.m_shellCommand == CFtpCmdLineInfo::ShellCommand::FileOpen
               && !doc.OnOpenDocument(commandLine.m_fileName)) {
        app.SetExitCode(3);
        frame.reset();
        if (seen)
            app.SetUserInterface(&ownWindows);
        return app.ExitInstance();
    }
    window.post(CFtpDocWindow::kMsgStartupAction, 0, app.GetStartupAction());
    // A normal start without an address, a session or a script offers the Connect dialog when
    // the option says so.
    const bool named = (commandLine.m_flags & (CFtpCmdLineInfo::kSession | CFtpCmdLineInfo::kScript)) != 0;
    if (frame != nullptr && !app.StartsUnattended() && !named && !commandLine.IsAddress()
        && app.GetOption(COrvaneftpApp::kShowConnectionDialog).toInt() != 0) {
        CMainFrame* shown = frame.get();
        QTimer::singleShot(0, shown, [shown] { shown->RunToolBarCommand(CSessionCommands::kConnect); });
    }

    // The parent's end ends the program, once.
    QTimer idle;
    QObject::connect(&idle, &QTimer::timeout, [&app, &window] {
        if (app.ParentEnded())
            window.post(CFtpDocWindow::kMsgCommand, CFtpDoc::kCommandExit, 0);
    });
    idle.start(250);

    QApplication::exec();
    // The lines logged on the way out (an error that ended the run, "Script ended") reach the
    // parent, the output log and the log files before these close.
    doc.PassOnLogLines();
    frame.reset();
    if (seen)
        app.SetUserInterface(&ownWindows);
    return app.ExitInstance();
}
