// Termora's program entry: the application object starts the program and, when it is to run,
// the message loop runs until the main window is gone.
#include "platform/DisplayCheck.h"
#include "platform/QtMessageBox.h"
#include "termora/shell/CMainFrame.h"
#include "termora/shell/CTermoraApp.h"
#include "termora/shell/CommandLineParser.h"
#include "termora/shell/TermoraStrings.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (!platform::DisplayCheck::Require(QStringLiteral("Termora"), argc, argv))
        return 1;
    QApplication app(argc, argv);
    platform::setMessageBoxHandler(platform::qtMessageBox);
    // The settings live under the maker's and the product's names.
    QApplication::setOrganizationName(QStringLiteral("Orvane"));
    QApplication::setApplicationName(QStringLiteral("Termora"));
    InstallTermoraStringTables();
    // Qt has taken its own options out of the arguments; any other unknown one ends the program
    // before it is taken for a host or handed to a running instance.
    const QString unknownOption = CommandLineParser::Parse(QApplication::arguments()).unknownOption;
    if (!unknownOption.isEmpty()) {
        std::fprintf(stderr, "%s\n",
                     CommandLineParser::UsageMessage(unknownOption).toLocal8Bit().constData());
        return 2;
    }

    CTermoraApp termora;
    // The SSH layer names the program and its version to servers.
    QApplication::setApplicationVersion(termora.GetVersionText());
    if (termora.InitInstance(QApplication::arguments(), &CMainFrame::Create) == 0)
        return 0;
    // The loop ends with the last window; the application object then ends the program.
    return app.exec();
}
