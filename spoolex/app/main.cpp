// Spoolex's program entry: the application object starts the server and its main window; the
// message loop runs until the main window has closed (in tray mode only its menu's Exit closes
// it).
#include "platform/DisplayCheck.h"
#include "platform/QtMessageBox.h"
#include "spoolex/SpoolexStrings.h"
#include "spoolex/ui/CSpoolexDesktopApp.h"
#include "spoolex/ui/CSpoolexMainFrame.h"
#include "spoolex/ui/TerminationSignal.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (!platform::DisplayCheck::Require(QStringLiteral("Spoolex"), argc, argv))
        return 1;
    QApplication app(argc, argv);
    platform::setMessageBoxHandler(platform::qtMessageBox);
    // The settings live under the maker's and the suite's names.
    QApplication::setOrganizationName(QStringLiteral("Orvane"));
    QApplication::setApplicationName(QStringLiteral("Termora"));
    // Dialogs shown while the window is hidden in the tray must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallSpoolexStringTables();

    CSpoolexDesktopApp spoolex;
    // A SIGTERM ends the program as its Exit does: the settings are saved and the log says so.
    // One that comes during the start is handled once the message loop runs.
    TerminationSignal termination([&spoolex] { spoolex.OnTerminate(); });
    if (!spoolex.InitInstance())
        return 1;
    // Told to end while the start showed a box.
    if (spoolex.IsTerminated())
        return 0;
    spoolex.MainFrame()->onClosed = [] { QApplication::quit(); };
    return app.exec();
}
