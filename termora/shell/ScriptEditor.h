#pragma once
// The program that edits a script file: the setting ScriptEditor when it names one, else the
// user's $VISUAL, else $EDITOR (each split into a program and its own arguments as a shell would
// split words, without running a shell); empty when none is set, and the desktop's application
// for text files opens the script instead.

#include <QString>
#include <QStringList>

class ScriptEditor
{
public:
    // Program first, then its arguments, then the script's path as one argument of its own.
    static QStringList CommandLine(const QString& configured, const QString& visual,
                                   const QString& editor, const QString& scriptPath);
    // Starts the editor on the script (CommandLine with the environment's variables); a failure
    // shows the system's reason. 0 or an errno.
    static int Open(const QString& configured, const QString& scriptPath);
};
