#pragma once
// ScriptProgramCommands: the commands that reach the environment and other programs: "getenv",
// "setenv", "getuserenv" (also "userenv"), "setuserenv", "command", "run", "rundirectory" and
// "reltoabs" (a position relative to a screen area as an absolute screen position).
//
// "command" runs the user's command line through /bin/sh -c, as written (host data a script puts
// into it is run as well), in a child process; the script waits suspended while sessions,
// keep-alives and other scripts go on, and its next step comes when the command ends. Ending the
// script ends the command.
//
// "run" splits its command line into a program and arguments (blanks separate; double quotes
// group, "" inside them and \" anywhere stand for a double quote) and starts the program directly,
// without a shell and without waiting. When no program of that name can be started, the whole
// command line is opened with the desktop's handler for it (documents, folders, addresses; never a
// program). The window mode words are checked; this desktop has no use for them.
//
// The user environment is the persistent one of UserEnvironmentFile; "setuserenv" stores there
// and sets the process environment too. Programs started from scripts get the script globals in
// their environment (ScriptGlobalStore::ChildEnvironment).

#include "termora/script/ScriptResult.h"

#include <QString>
#include <QStringList>

class CTermoraScript;
struct ScriptStatement;

class ScriptProgramCommands
{
public:
    static ScriptResult CmdGetEnv(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdSetEnv(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdGetUserEnv(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdSetUserEnv(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdCommand(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdRun(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdRunDirectory(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdRelToAbs(CTermoraScript& script, ScriptStatement& statement);

    // The program and its arguments of a "run" command line (see above).
    static QStringList SplitCommandLine(const QString& commandLine);
};
