// Ddexec: one DDE transaction with Termora from a command line; the DDE result is the exit status.
#include "ddexec/CDdexecApp.h"
#include "platform/DisplayCheck.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>

#include <memory>

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    std::unique_ptr<QCoreApplication> application;
    if (CDdexecApp::NeedsClipboard(CDdexecApp::ParseCommandLine(arguments))
        && platform::DisplayCheck::Available(argc, argv))
        application = std::make_unique<QGuiApplication>(argc, argv);
    else
        application = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));

    CDdexecApp app;
    app.InitInstance(arguments);
    return CDdexecApp::ExitStatus(app.ExitInstance());
}
