#include "termora/shell/ScriptEditor.h"

#include "common/ErrorText.h"
#include "common/ShellCommands.h"
#include "platform/MessageBox.h"

#include <QProcess>
#include <QStandardPaths>

QStringList ScriptEditor::ConfiguredCommand(const QString& configured, const QString& scriptPath)
{
    QStringList words = QProcess::splitCommand(configured);
    if (!words.isEmpty())
        words.append(scriptPath);
    return words;
}

QStringList ScriptEditor::TerminalCommand(const QString& visual, const QString& editor,
                                          const QString& terminal, const QString& scriptPath)
{
    if (terminal.isEmpty())
        return {};
    for (const QString& choice : {visual, editor}) {
        const QStringList words = QProcess::splitCommand(choice);
        if (words.isEmpty())
            continue;
        return QStringList{terminal, QStringLiteral("-e")} + words + QStringList{scriptPath};
    }
    return {};
}

QString ScriptEditor::TerminalEmulator()
{
    for (const char* name : {"x-terminal-emulator", "xterm"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

int ScriptEditor::Open(const QString& configured, const QString& scriptPath)
{
    QStringList words = ConfiguredCommand(configured, scriptPath);
    if (words.isEmpty()) {
        // The desktop's application for the file; a script file is never started as a program.
        const int opened = ShellOpen(scriptPath, 1);
        if (opened == 0)
            return 0;
        words = TerminalCommand(qEnvironmentVariable("VISUAL"), qEnvironmentVariable("EDITOR"),
                                TerminalEmulator(), scriptPath);
        if (words.isEmpty()) {
            platform::messageBox(scriptPath + QStringLiteral("\n\n")
                                     + GetSystemErrorText(std::uint32_t(opened)).trimmed(),
                                 QString(), platform::MB_OK | platform::MB_ICONERROR);
            return opened;
        }
    }
    const QString program = words.takeFirst();
    return RunShellCommand(QStringLiteral("open"), program, words, 1, true, QString());
}
