#include "tests/gui/XdoTool.h"

#include "tests/gui/XvfbServer.h"

#include "platform/MessagePump.h"

#include <QProcess>
#include <QGuiApplication>
#include <QStandardPaths>

// After Qt: Xlib defines macros (None, Bool) that Qt's headers use as names.
#include <X11/Xlib.h>

QString XdoTool::find()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdotool"));
}

bool XdoTool::run(const QStringList& arguments, QString* failure, std::uint32_t timeoutMs)
{
    const QString program = find();
    QString reason;
    bool ok = false;
    if (program.isEmpty()) {
        reason = QStringLiteral("xdotool is not installed");
    } else {
        QProcess process;
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(program, arguments);
        const bool finished = platform::pumpUntil(
            [&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
        if (!finished) {
            process.kill();
            process.waitForFinished(5000);
            reason = QStringLiteral("did not end in time");
        } else if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            reason = QStringLiteral("exit code %1").arg(process.exitCode());
        } else {
            ok = true;
        }
        if (!ok)
            reason += QStringLiteral("; errors: ")
                      + QString::fromLocal8Bit(process.readAllStandardError().right(1000));
    }
    if (!ok && failure)
        *failure = QStringLiteral("xdotool %1: %2").arg(arguments.join(u' '), reason);
    return ok;
}

QString XdoTool::output(const QStringList& arguments, std::uint32_t timeoutMs)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(find(), arguments);
    if (!process.waitForFinished(int(timeoutMs))) {
        process.kill();
        process.waitForFinished();
        return QString();
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

QRect XdoTool::windowArea(const QString& window)
{
    // Asked of the X server itself: xdotool's geometry counts a window manager's frame twice.
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                              : nullptr;
    bool number = false;
    const ::Window id = window.toULong(&number);
    Display* display = x11 ? x11->display() : nullptr;
    XWindowAttributes attributes {};
    int x = 0;
    int y = 0;
    ::Window child = 0;
    if (!display || !number || !XGetWindowAttributes(display, id, &attributes)
        || !XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return QRect();
    return QRect(x, y, attributes.width, attributes.height);
}

QString XdoTool::missingForWindowTests()
{
    XvfbServer* server = XvfbServer::current();
    if (!server)
        return QStringLiteral("Xvfb (package xvfb) is not installed");
    if (find().isEmpty())
        return QStringLiteral("xdotool (package xdotool) is not installed");
    if (!server->running())
        return server->failure();
    return QString();
}
