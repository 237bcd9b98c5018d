#pragma once
// The program that edits a script file, in this order: the setting ScriptEditor when it names one
// (split into a program and its own arguments as a shell would split words, without running a
// shell); else the desktop's application for the file, its text editor; else, where the desktop
// opens nothing, the user's $VISUAL or $EDITOR inside a terminal emulator (Debian's
// x-terminal-emulator, else xterm), as such editors need a terminal to show in.

#include <QString>
#include <QStringList>

class ScriptEditor
{
public:
    // The configured editor: program first, then its arguments, then the script's path as one
    // argument of its own; empty when nothing is configured.
    static QStringList ConfiguredCommand(const QString& configured, const QString& scriptPath);
    // A terminal editor in the terminal emulator: terminal, "-e", the editor's words ($VISUAL,
    // else $EDITOR), the path; empty without an editor or a terminal emulator.
    static QStringList TerminalCommand(const QString& visual, const QString& editor,
                                       const QString& terminal, const QString& scriptPath);
    // The terminal emulator found on the PATH; empty when none.
    static QString TerminalEmulator();
    // Opens the script as above; a failure shows the system's reason. 0 or an errno.
    static int Open(const QString& configured, const QString& scriptPath);
};
