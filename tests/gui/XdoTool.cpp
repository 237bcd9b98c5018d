/*
 * Starts xdotool as a child process for each command and waits for it while pumping the event
 * loop. One path reports success with a reason for failure, the other returns the printed text,
 * and both kill a child that overruns its time. The window search and the exit of Termora are
 * built from these two. Nothing is kept between calls, so the program is looked up afresh for each
 * command.
 */
#include "tests/gui/XdoTool.h"

#include "tests/gui/GuiPatience.h"
#include "tests/gui/XvfbServer.h"
#include "tests/peers/PeerProcess.h"

#include "platform/MessagePump.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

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
            // The kill is followed by a wait so that the process object is not destroyed with its
            // child still running.
            process.kill();
            process.waitForFinished(5000);
            reason = QStringLiteral("did not end in time");
        } else if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            reason = QStringLiteral("exit code %1").arg(process.exitCode());
        } else {
            ok = true;
        }
        // Only the last 1000 bytes of the error output go into the reason, read while the process
        // object still exists.
        if (!ok)
            reason += QStringLiteral("; errors: ")
                      + QString::fromLocal8Bit(process.readAllStandardError().right(1000));
    }
    if (!ok && failure)
        *failure = QStringLiteral("xdotool %1: %2").arg(arguments.join(u' '), reason);
    return ok;
}

QString XdoTool::missingForWindowTests()
{
    XvfbServer* server = XvfbServer::current();
    if (!server)
        return QStringLiteral("Xvfb (package xvfb) is not installed");
    // The server pointer is tested first because the last check asks that server for its own
    // failure text.
    if (find().isEmpty())
        return QStringLiteral("xdotool (package xdotool) is not installed");
    if (!server->running())
        return server->failure();
    return QString();
}

// An empty result does not tell failure, timeout and a command that printed nothing apart.
QString XdoTool::output(const QStringList& arguments, std::uint32_t timeoutMs)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(find(), arguments);
    if (!platform::pumpUntil([&] { return process.state() == QProcess::NotRunning; }, timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return QString();
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

QString XdoTool::shownWindowOf(qint64 processId, std::uint32_t timeoutMs)
{
    // With two windows listed as "12\n34" this gives "34". Empty output splits into one empty
    // string, so last() always has an element.
    return output({QStringLiteral("search"), QStringLiteral("--sync"),
                   QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                   QString::number(processId)},
                  timeoutMs)
        .split(u'\n')
        .last();
}

bool XdoTool::exitTermora(PeerProcess& termora, const QString& window, qint64 withinMs)
{
    QElapsedTimer exiting;
    exiting.start();
    bool ended = false;
    // The time is checked only between rounds, so a round begun just before withinMs still runs to
    // its end.
    while (!ended && exiting.elapsed() < withinMs) {
        const QString boxes = output({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                      QStringLiteral("--pid"), QString::number(termora.processId()),
                                      QStringLiteral("--name"), QStringLiteral("^Termora$")},
                                     kHostWaitMs);
        for (const QString& shown : boxes.split(u'\n', Qt::SkipEmptyParts)) {
            // The main window is skipped by its id, since its title could match the pattern too
            // and Return would then go to it.
            if (shown != window) {
                run({QStringLiteral("windowfocus"), QStringLiteral("--sync"), shown});
                run({QStringLiteral("key"), QStringLiteral("Return")});
            }
        }
        // The results are ignored on purpose of the loop: keys that went astray are simply sent
        // again in the next round.
        run({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        run({QStringLiteral("key"), QStringLiteral("alt+h")});
        run({QStringLiteral("key"), QStringLiteral("x")});
        ended = termora.waitForExit(2000);
    }
    return ended;
}
