/*
 * Lets scripts read and change environment variables, start programs, and turn a position within a
 * screen area into an absolute one. CmdCommand is the command that waits: it hands a child process
 * to the script and returns suspended, and the signals of that process later resume the script, or
 * send it back to the same statement to report a failed start. CmdRun starts its program detached
 * and goes on at once; it uses up the folder that CmdRunDirectory left in the script. When nothing
 * can be started, it falls back to the desktop's handler.
 */
#include "termora/script/ScriptStringIds.h"
#include "termora/script/ScriptProgramCommands.h"

#include "common/ErrorText.h"
#include "common/NumberText.h"
#include "common/RegistryAccess.h"
#include "common/ResourceText.h"
#include "common/ShellCommands.h"
#include "termora/engine/ports/SessionAutomation.h"
#include "termora/script/CTermoraScript.h"
#include "termora/script/ScriptAutomationState.h"
#include "termora/script/ScriptCommandFrame.h"
#include "termora/script/ScriptGlobalStore.h"
#include "termora/script/ScriptStatement.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cerrno>
#include <memory>
#include <unistd.h>

using namespace scriptids;

namespace {

using F = ScriptCommandFrame;

const QString kShell = QStringLiteral("/bin/sh");

// Shared body of CmdGetEnv and CmdGetUserEnv. The result variable is set in either case, so a name
// that is not found leaves it with an empty text instead of stopping the script.
ScriptResult GetVariable(CTermoraScript& script, ScriptStatement& statement, bool user)
{
    QString name;
    if (auto result = F::Begin(script, statement, 2, 2, name))
        return *result;
    const QString variable = F::Value(script, statement, 1);
    QString value;
    // A process variable's name cannot be empty or hold "="; such a name is not looked up and the
    // value stays empty.
    if (user)
        RegReadString(RegistryRoot::CurrentUser, QStringLiteral("Environment"), variable, value);
    else if (!variable.isEmpty() && !variable.contains(u'='))
        value = qEnvironmentVariable(variable.toLocal8Bit().constData());
    script.SetVariable(name, value);
    return ScriptContinue;
}

// The errno of a program that cannot be started, 0 when it can.
int ProgramError(const QString& program, const QString& folder)
{
    QString path = program;
    // A name without a slash is searched for in PATH; one with a slash is taken as a path.
    if (!program.contains(u'/')) {
        path = QStandardPaths::findExecutable(program);
        if (path.isEmpty())
            return ENOENT;
    } else if (QFileInfo(program).isRelative() && !folder.isEmpty()) {
        // A relative path is checked below the run folder, because that folder becomes the working
        // directory of the program.
        path = folder + u'/' + program;
    }
    const QFileInfo info(path);
    // Tested before the permissions, since a missing file is not executable either and would be
    // reported as access denied.
    if (!info.exists())
        return ENOENT;
    // Folders commonly carry the execute permission too, so they are ruled out by name.
    if (info.isDir() || !info.isExecutable())
        return EACCES;
    return 0;
}

// Whether the system refuses to start the program with these arguments and this environment for
// their size: one text beyond the longest the system takes, or all of them beyond the total.
bool TooBigToStart(const QString& program, const QStringList& arguments,
                   const QStringList& environment)
{
    // With pages of 4096 bytes the longest text is 32 * 4096 = 131072 bytes.
    const long page = sysconf(_SC_PAGESIZE);
    const long total = sysconf(_SC_ARG_MAX);
    // Linux takes no single text longer than 32 pages.
    const qint64 longest = page > 0 ? 32 * qint64(page) : 131072;
    qint64 sum = 0;
    for (const QStringList* list : {&arguments, &environment}) {
        for (const QString& text : *list) {
            // Counted in bytes as the system gets them, plus the closing zero: under a limit of
            // 131072, a text of 131071 bytes still passes and one of 131072 does not.
            const qint64 size = text.toLocal8Bit().size() + 1;
            if (size > longest)
                return true;
            // Each text also costs one pointer in the argument or environment table.
            sum += size + qint64(sizeof(char*));
        }
    }
    sum += program.toLocal8Bit().size() + 1 + qint64(sizeof(char*));
    // sysconf gives -1 when there is no fixed limit; then only the single texts are checked.
    return total > 0 && sum > total;
}

} // namespace

// One pass with two flags: `quoted` makes blanks part of the text, `inArgument` tells an empty
// argument from no argument. For example, run "a b" x\"y "" gives run, then a b, then x"y, then an
// empty argument. A quote that is never closed takes the rest of the line into the last argument.
QStringList ScriptProgramCommands::SplitCommandLine(const QString& commandLine)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < commandLine.size(); ++i) {
        const QChar c = commandLine[i];
        // Only a backslash directly before a double quote is special; all others stay as they are,
        // so paths with backslashes survive.
        if (c == u'\\' && i + 1 < commandLine.size() && commandLine[i + 1] == u'"') {
            current.append(u'"');
            inArgument = true;
            ++i;
        } else if (c == u'"') {
            // Doubling counts only inside quotes. Outside, the first quote opens and the second
            // closes, which is how "" becomes an empty argument.
            if (quoted && i + 1 < commandLine.size() && commandLine[i + 1] == u'"') {
                current.append(u'"');
                ++i;
            } else {
                quoted = !quoted;
            }
            inArgument = true;
        } else if ((c == u' ' || c == u'\t') && !quoted) {
            // Runs of blanks add nothing, because the flag is already false after the first one.
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
        } else {
            current.append(c);
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.append(current);
    return arguments;
}

ScriptResult ScriptProgramCommands::CmdGetEnv(CTermoraScript& script, ScriptStatement& statement)
{
    return GetVariable(script, statement, false);
}

ScriptResult ScriptProgramCommands::CmdGetUserEnv(CTermoraScript& script,
                                                  ScriptStatement& statement)
{
    return GetVariable(script, statement, true);
}

// Works on the environment of this process, so a later CmdGetEnv sees the change.
ScriptResult ScriptProgramCommands::CmdSetEnv(CTermoraScript& script, ScriptStatement& statement)
{
    if (auto result = F::CheckCount(script, statement, 2, 2))
        return *result;
    const QString name = F::Value(script, statement, 0);
    const QString value = F::Value(script, statement, 1);
    // A zero character would cut the text short on its way to the system, and "=" would end the
    // name early.
    if (name.isEmpty() || name.contains(u'=') || name.contains(QChar(0)) || value.contains(QChar(0)))
        return F::InvalidCommand(script, statement);
    const QByteArray key = name.toLocal8Bit();
    // An empty value removes the variable instead of storing an empty one.
    const bool done = value.isEmpty() ? qunsetenv(key.constData())
                                      : qputenv(key.constData(), value.toLocal8Bit());
    return done ? ScriptContinue : F::InvalidCommand(script, statement);
}

ScriptResult ScriptProgramCommands::CmdSetUserEnv(CTermoraScript& script,
                                                  ScriptStatement& statement)
{
    if (auto result = F::CheckCount(script, statement, 2, 2))
        return *result;
    if (!SetUserEnvironmentVariable(F::Value(script, statement, 0), F::Value(script, statement, 1)))
        return F::InvalidCommand(script, statement);
    return ScriptContinue;
}

// Runs up to twice for one statement: first to start the shell and suspend, and again only when
// the shell failed to start, to report the text kept in commandFailure.
ScriptResult ScriptProgramCommands::CmdCommand(CTermoraScript& script, ScriptStatement& statement)
{
    ScriptAutomationState& state = script.Automation();
    if (!state.commandFailure.isEmpty()) {
        // The same statement again: its interpreter could not be started.
        const QString failure = state.commandFailure;
        // Cleared before the report, or the next "command" would report this failure again instead
        // of running.
        state.commandFailure.clear();
        return script.ReportError(statement, failure, false);
    }
    if (auto result = F::CheckCount(script, statement, 1, 1))
        return *result;
    if (!QFileInfo(kShell).isExecutable())
        return script.ReportString(statement, IDS_NO_COMMAND_INTERPRETER);
    auto process = std::make_unique<QProcess>();
    // The whole line is one argument after -c, so the shell does all splitting and quoting.
    const QStringList arguments {QStringLiteral("-c"), F::Value(script, statement, 0)};
    const QProcessEnvironment environment = ScriptGlobalStore::ChildEnvironment();
    process->setProgram(kShell);
    process->setArguments(arguments);
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // A command that reads its input finds the end at once instead of waiting for a terminal.
    process->setStandardInputFile(QProcess::nullDevice());
    QProcess* running = process.get();
    CTermoraScript* owner = &script;
    // The process belongs to the script: when the script goes first, the process goes with it
    // and so do these connections.
    auto done = [owner, running] {
        // Acts only while the script still holds this very process, so a late or second signal
        // cannot resume the script twice.
        if (owner->CommandProcess() != running)
            return;
        // Deleted later, because this code runs inside a signal of the process itself. The release
        // comes before Resume so that the next statement may set a process of its own.
        owner->ReleaseCommandProcess()->deleteLater();
        owner->Resume();
    };
    // The exit code is not looked at: a command that ends with an error lets the script go on as
    // well.
    QObject::connect(running, &QProcess::finished, running, done);
    QObject::connect(
        running, &QProcess::errorOccurred, running,
        [owner, running, done, arguments, environment](QProcess::ProcessError error) {
            // Other errors, such as a crash, are followed by `finished`; after a failed start that
            // signal never comes, so this handler has to end the wait.
            if (error != QProcess::FailedToStart || owner->CommandProcess() != running)
                return;
            // The same statement runs again and reports why.
            owner->Automation().commandFailure =
                TooBigToStart(kShell, arguments, environment.toStringList())
                    ? LoadResourceString(IDS_COMMAND_TOO_BIG)
                    : running->errorString();
            // One step back, so that Resume takes up this statement again and not the one after
            // it. The failure text must be in place before done() resumes the script and frees the
            // process.
            owner->SetCurrentStatement(owner->CurrentStatement() - 1);
            done();
        });
    // Handed over before start(), because a failure may be signalled from within start() and the
    // handlers ignore a process the script does not hold.
    script.SetCommandProcess(std::move(process));
    running->start();
    return ScriptSuspended;
}

ScriptResult ScriptProgramCommands::CmdRunDirectory(CTermoraScript& script,
                                                    ScriptStatement& statement)
{
    if (auto result = F::CheckCount(script, statement, 1, 1))
        return *result;
    // Kept for the next CmdRun only; whether the folder exists is not checked here.
    script.SetRunDirectory(F::Value(script, statement, 0));
    return ScriptContinue;
}

ScriptResult ScriptProgramCommands::CmdRun(CTermoraScript& script, ScriptStatement& statement)
{
    if (auto result = F::CheckCount(script, statement, 1, 2))
        return *result;
    const QString commandLine = F::Value(script, statement, 0);
    if (statement.parameters.size() > 1) {
        const QString& mode = statement.parameters[1];
        if (mode.compare(u"hidden", Qt::CaseInsensitive) != 0
            && mode.compare(u"minimized", Qt::CaseInsensitive) != 0
            && mode.compare(u"maximized", Qt::CaseInsensitive) != 0)
            return F::Invalid(script, statement, 2);
    }
    // Taken and cleared before the start is tried, so the folder serves one "run" whether it
    // succeeds or not. An error in the count or the mode word above leaves it in place.
    QString folder = script.RunDirectory();
    script.SetRunDirectory(QString());
    QStringList arguments = SplitCommandLine(commandLine);
    const QString program = arguments.isEmpty() ? QString() : arguments.takeFirst();
    // Without a run folder, a program given by its full path works in its own folder:
    // /opt/tool/start runs in /opt/tool.
    if (folder.isEmpty() && program.contains(u'/') && QFileInfo(program).isAbsolute())
        folder = QFileInfo(program).absolutePath();
    int error = program.isEmpty() ? ENOENT : ProgramError(program, folder);
    if (error == 0) {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setWorkingDirectory(folder);
        process.setProcessEnvironment(ScriptGlobalStore::ChildEnvironment());
        process.setStandardInputFile(QProcess::nullDevice());
        if (process.startDetached())
            return ScriptContinue;
        // The checks passed but the start failed; this code supplies the error text if the desktop
        // cannot open the line either.
        error = ENOEXEC;
    }
    // Not a program: a document, folder or address for the desktop's handler.
    if (ShellOpen(commandLine, 0) == 0)
        return ScriptContinue;
    return script.ReportError(statement, GetSystemErrorText(std::uint32_t(error)), false);
}

// Items after the collecting step are the result variable, the position, and the area as row,
// column, last row and last column, optionally followed by "rect". The position counts from 1; a
// place outside the screen gives -1.
ScriptResult ScriptProgramCommands::CmdRelToAbs(CTermoraScript& script, ScriptStatement& statement)
{
    F::InsertTarget(script, statement);
    QStringList items;
    for (int i = 1; i < statement.parameters.size(); ++i)
        script.CollectList(statement.parameters[i], items,
                           (statement.flags & ScriptStatement::kValues) != 0);
    // The first parameter goes in as written, since it names the result variable and its value is
    // not wanted.
    if (!statement.parameters.isEmpty())
        items.prepend(statement.parameters[0]);
    // Checks and reports use a copy holding the collected items, so parameter numbers count items
    // and the script's own statement keeps its parameters.
    ScriptStatement collected = statement;
    collected.parameters = items;
    if (auto result = F::CheckCount(script, collected, 4, 7))
        return *result;
    const auto name = F::ResultVariable(script, collected);
    if (!name)
        return F::NotVariable(script, collected);
    SessionAutomation* session = script.Session();
    if (!session)
        return F::NotActive(script, collected);
    const qint64 rows = session->Rows();
    // At least 1, because the column count divides below.
    const qint64 columns = std::max(session->Columns(), 1);
    const QString& positionText = items[1];
    if (!IsDecimalNumber(positionText, false) || F::ToInt64(positionText) < 1)
        return F::Invalid(script, collected, 2);
    const qint64 p = F::ToInt(positionText);
    qint64 a[4] = {};
    const int count = int(items.size()) - 2;
    for (int i = 0; i < 4 && i < count; ++i) {
        a[i] = F::ToInt(items[i + 2]);
        const bool isRow = i % 2 == 0;
        if ((i > 0 && a[i] < 1) || (isRow && a[i] > rows) || (!isRow && a[i] > columns))
            return F::Invalid(script, collected, i + 3);
    }
    qint64 result = -1;
    qint64 row = 0;
    qint64 column = 0;
    if (count == 2) {
        script.SetVariable(*name, QString::number(a[0] + p));
        return ScriptContinue;
    }
    if (count == 3) {
        // Three items place no area: the first two as a row and a column.
        result = a[0] >= 1 && a[0] <= rows && a[1] >= 1 && a[1] <= columns
                     ? (a[0] - 1) * columns + a[1]
                     : -1;
        script.SetVariable(*name, QString::number(result));
        return ScriptContinue;
    }
    // The text runs on to the full screen width: with 80 columns, an area from row 5, column 10
    // and position 3 give row 5, column 12, so 4 * 80 + 12 = 332.
    if (count == 4) {
        row = a[0] + (p - 1) / columns;
        column = a[1] + (p - 1) % columns;
    } else {
        if (items[6].compare(u"rect", Qt::CaseInsensitive) != 0)
            return F::Invalid(script, collected, 7);
        // In a rectangle the lines wrap at its own width: columns 10 to 20 are 11 wide, so from
        // row 5 position 12 falls on row 6, column 10, which is 5 * 80 + 10 = 410 on 80 columns.
        const qint64 width = a[3] - a[1] + 1;
        if (width < 1)
            return F::Invalid(script, collected, 6);
        row = a[0] + (p - 1) / width;
        column = a[1] + (p - 1) % width;
    }
    if (row >= 1 && row <= rows && column >= 1 && column <= columns)
        result = (row - 1) * columns + column;
    script.SetVariable(*name, QString::number(result));
    return ScriptContinue;
}
