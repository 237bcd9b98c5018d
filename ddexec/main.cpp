// Ddexec: one DDE transaction with Termora from a command line; the DDE result is the exit status.
#include "ddexec/CClipboardLossWatch.h"
#include "ddexec/CDdexecApp.h"
#include "platform/DisplayCheck.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>

namespace {

QStringList argumentList(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

int runHere(int argc, char* argv[], const QStringList& arguments, bool gui)
{
    std::unique_ptr<QCoreApplication> application;
    if (gui)
        application = std::make_unique<QGuiApplication>(argc, argv);
    else
        application = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
    CDdexecApp app;
    app.InitInstance(arguments);
    return CDdexecApp::ExitStatus(app.ExitInstance());
}

// On a desktop the clipboard's text is served by the program that put it there, for as long as
// it owns the clipboard: the answer would leave with this process. So a child process puts it
// there and serves it until another program (or a clipboard manager) has taken the clipboard;
// this process ends with the result as soon as the child has reported it.
int runServingClipboard(int argc, char* argv[], const QStringList& arguments)
{
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return runHere(argc, argv, arguments, true);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return runHere(argc, argv, arguments, true);
    }
    if (child > 0) {
        ::close(report[1]);
        std::uint32_t result = 0;
        std::size_t got = 0;
        while (got < sizeof result) {
            const ssize_t n = ::read(report[0], reinterpret_cast<char*>(&result) + got,
                                     sizeof result - got);
            if (n > 0)
                got += std::size_t(n);
            else if (n == 0 || errno != EINTR)
                break;
        }
        ::close(report[0]);
        // A child that ended without a report delivered nothing.
        if (got != sizeof result)
            result = CDdexecApp::kDeliveryFailed;
        return CDdexecApp::ExitStatus(result);
    }

    ::close(report[0]);
    // The child serves in the background: it holds no terminal and none of the caller's pipes.
    ::setsid();
    QGuiApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
    // Watched from before the answer goes on the clipboard, so that a program taking it at once
    // is not missed.
    const CClipboardLossWatch watch([] { QCoreApplication::quit(); });
    CDdexecApp app;
    app.InitInstance(arguments);
    const std::uint32_t result = app.ExitInstance();
    const int nothing = ::open("/dev/null", O_RDWR);
    if (nothing >= 0) {
        ::dup2(nothing, 0);
        ::dup2(nothing, 1);
        ::dup2(nothing, 2);
        if (nothing > 2)
            ::close(nothing);
    }
    [[maybe_unused]] const ssize_t written = ::write(report[1], &result, sizeof result);
    ::close(report[1]);

    QClipboard* clipboard = QGuiApplication::clipboard();
    if (result != 0 || !clipboard || !clipboard->ownsClipboard() || watch.Lost())
        return 0;
    return application.exec();
}

} // namespace

int main(int argc, char* argv[])
{
    const QStringList arguments = argumentList(argc, argv);
    const bool clipboard = CDdexecApp::NeedsClipboard(CDdexecApp::ParseCommandLine(arguments));
    if (clipboard && platform::DisplayCheck::Available(argc, argv))
        return runServingClipboard(argc, argv, arguments);
    // Without a display there is no clipboard: the answer cannot be delivered.
    return runHere(argc, argv, arguments, false);
}
