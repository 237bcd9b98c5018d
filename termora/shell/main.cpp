// Termora's program entry: the application object starts the program and, when it is to run,
// the message loop runs until the main window is gone.
#include "termora/shell/CMainFrame.h"
#include "termora/shell/CTermoraApp.h"
#include "termora/shell/TermoraStrings.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The settings live under the maker's and the product's names.
    QApplication::setOrganizationName(QStringLiteral("Orvane"));
    QApplication::setApplicationName(QStringLiteral("Termora"));
    InstallTermoraStringTables();

    CTermoraApp termora;
    // The SSH layer names the program and its version to servers.
    QApplication::setApplicationVersion(termora.GetVersionText());
    if (termora.InitInstance(QApplication::arguments(), &CMainFrame::Create) == 0)
        return 0;
    // The loop ends with the last window; the application object then ends the program.
    return app.exec();
}
