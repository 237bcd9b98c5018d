// The orvaneftp program without its windows: the application object, the document and the
// window that carries the engine's messages. A parent program that drives it names its process
// id in ORVANEFTP_PARENT_PID (the hidden start).

#include "orvaneftp/engine/CFtpCommandRunner.h"
#include "orvaneftp/engine/CFtpDoc.h"
#include "orvaneftp/engine/CFtpDocWindow.h"
#include "orvaneftp/engine/COrvaneftpApp.h"

#include <QApplication>
#include <QTimer>

#include <cstdlib>

int main(int argc, char* argv[])
{
    QApplication qtApp(argc, argv);
    COrvaneftpApp app;
    pid_t parent = 0;
    if (const char* pid = std::getenv("ORVANEFTP_PARENT_PID"))
        parent = pid_t(std::strtol(pid, nullptr, 10));
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    if (!app.InitInstance(arguments, parent))
        return 3;

    bool quitting = false;
    app.SetPump([&app, &quitting] {
        app.PumpMessages();
        return !quitting;
    });

    CFtpDoc doc(app);
    CFtpDocWindow window(app, doc);
    CFtpCommandRunner commands(app, doc);
    window.onCommand = [&quitting](uint32_t command) {
        if (command == CFtpDoc::kCommandExit) {
            quitting = true;
            QApplication::exit(0);
        }
    };

    const CFtpCmdLineInfo& commandLine = app.CommandLine();
    if (commandLine.IsAddress()) {
        window.address = commandLine.m_fileName;
    } else if (commandLine.m_shellCommand == CFtpCmdLineInfo::ShellCommand::FileOpen
               && !doc.OnOpenDocument(commandLine.m_fileName)) {
        app.SetExitCode(3);
        return app.ExitInstance();
    }
    window.post(CFtpDocWindow::kMsgStartupAction, 0, app.GetStartupAction());

    // The parent's end ends the program, once.
    QTimer idle;
    QObject::connect(&idle, &QTimer::timeout, [&app, &window] {
        if (app.ParentEnded())
            window.post(CFtpDocWindow::kMsgCommand, CFtpDoc::kCommandExit, 0);
    });
    idle.start(250);

    QApplication::exec();
    return app.ExitInstance();
}
