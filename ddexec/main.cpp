// Ddexec: one DDE transaction with Termora from a command line; the DDE result is the exit status.
#include "ddexec/CDdexecApp.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>

#include <memory>

namespace {

// A GUI application (for the clipboard) can be made: a display or a platform is named.
bool displayAvailable()
{
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
        || qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    std::unique_ptr<QCoreApplication> application;
    if (CDdexecApp::NeedsClipboard(CDdexecApp::ParseCommandLine(arguments)) && displayAvailable())
        application = std::make_unique<QGuiApplication>(argc, argv);
    else
        application = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));

    CDdexecApp app;
    app.InitInstance(arguments);
    return CDdexecApp::ExitStatus(app.ExitInstance());
}
