#include "termora/shell/ScriptEditor.h"

#include "common/ShellCommands.h"

#include <QProcess>

QStringList ScriptEditor::CommandLine(const QString& configured, const QString& visual,
                                      const QString& editor, const QString& scriptPath)
{
    for (const QString& choice : {configured, visual, editor}) {
        QStringList words = QProcess::splitCommand(choice);
        if (words.isEmpty())
            continue;
        words.append(scriptPath);
        return words;
    }
    return {};
}

int ScriptEditor::Open(const QString& configured, const QString& scriptPath)
{
    QStringList words = CommandLine(configured, qEnvironmentVariable("VISUAL"),
                                    qEnvironmentVariable("EDITOR"), scriptPath);
    // The desktop's application for the file; a script file is never started as a program.
    if (words.isEmpty())
        return ShellOpen(scriptPath, 1);
    const QString program = words.takeFirst();
    return RunShellCommand(QStringLiteral("open"), program, words, 1, true, QString());
}
