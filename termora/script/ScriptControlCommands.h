#pragma once
// ScriptControlCommands: the commands that steer a running script: the block "if" with "elseif",
// "else" and "end if", the one-line "if ... then command", the label form "if a op b label
// [NOCASE]", "goto", "exit", "include", "option", "global", "setvar", "errorretry" and the
// assignment "$x = expression". Blocks use one branch-taken flag and take the first matching
// statement after the current one (blocks do not nest, as scripts have always run them).
//
// The include guard compares canonical paths (symbolic links and "./" resolved), so the same file
// reached by two spellings cannot include itself.

#include "termora/script/ScriptResult.h"

class CTermoraScript;
struct ScriptStatement;

class ScriptControlCommands
{
public:
    static ScriptResult CmdIf(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdElseIf(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdElse(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdEnd(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdGoto(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdExit(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdInclude(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdOption(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdGlobal(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdSetVar(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdAssign(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdErrorRetry(CTermoraScript& script, ScriptStatement& statement);

private:
    static ScriptResult RunIfThen(CTermoraScript& script, ScriptStatement& statement, int then);
    static ScriptResult SkipToEndIf(CTermoraScript& script);
};
