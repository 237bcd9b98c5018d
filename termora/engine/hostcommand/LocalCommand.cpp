// A command line run for the host: an argument list, no shell, no terminal.

#include "termora/engine/hostcommand/LocalCommand.h"

#include "platform/MessagePump.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <cstdint>
#include <limits>

namespace {

// The error of a program that could not be started, as errno gives it.
int StartFailure(const QString& program)
{
    QString path = program;
    if (!program.contains(u'/')) {
        path = QStandardPaths::findExecutable(program);
        if (path.isEmpty())
            return ENOENT;
    }
    const QFileInfo file(path);
    if (!file.exists())
        return ENOENT;
    if (file.isDir() || !file.isExecutable())
        return EACCES;
    return ENOEXEC;
}

// Runs the program with its arguments, no shell, no terminal: standard input, output and error
// are the null device. Without the wait flag it runs on by itself; with it, messages are pumped
// until it ends. 0, or the errno-style cause when it cannot be started.
int RunHiddenProcess(const QString& program, const QStringList& arguments, bool wait)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!wait)
        return process.startDetached() ? 0 : StartFailure(program);

    bool failedToStart = false;
    QObject::connect(&process, &QProcess::errorOccurred, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            failedToStart = true;
    });
    process.start();
    platform::pumpUntil([&] { return process.state() == QProcess::NotRunning; },
                        std::numeric_limits<std::uint32_t>::max());
    return failedToStart ? StartFailure(program) : 0;
}

} // namespace

int LocalCommand::Run(const QString& commandLine, bool wait)
{
    QStringList arguments = QProcess::splitCommand(commandLine);
    if (arguments.isEmpty())
        return EINVAL;
    const QString program = arguments.takeFirst();
    return RunHiddenProcess(program, arguments, wait);
}
