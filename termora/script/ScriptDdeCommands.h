#pragma once
// ScriptDdeCommands: the DDE client commands of scripts: "ddeinitiate", "ddeexecute", "ddepoke",
// "dderequest", "ddeterminate" and the one-statement exchange "dde" (ScriptDdeClient). A
// conversation is only usable by the script that opened it. A failure goes to the statement's
// error label when it names one, else it is reported; a failed connection offers Retry.

#include "termora/script/ScriptResult.h"

class CTermoraScript;
struct ScriptStatement;

class ScriptDdeCommands
{
public:
    static ScriptResult CmdDdeInitiate(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdDdeExecute(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdDdePoke(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdDdeRequest(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdDdeTerminate(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdDde(CTermoraScript& script, ScriptStatement& statement);
};
