#pragma once
// ScriptStringCommands: the commands that compute a text and store it in a variable: "len",
// "lcase", "ucase", "left", "right", "mid", "chr", "find", "convert", "replace" and "trim", and the
// text extraction commands "getstringat" and "getfield". Each is a statement (result variable
// first) and a function inside expressions (ScriptCommandFrame). Lengths and positions count
// 16-bit characters; positions are 1-based and 0 means not found.
//
// Safe forms: "mid" with a start or a start plus count beyond 32 bits reports the invalid
// parameter; "find" in a rectangle screen area that the session refuses (a width of zero or less
// included) reports parameter 2 invalid.

#include "termora/script/ScriptResult.h"

class CTermoraScript;
struct ScriptStatement;

class ScriptStringCommands
{
public:
    static ScriptResult CmdLen(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdLCase(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdUCase(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdLeft(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdRight(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdMid(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdChr(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdFind(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdConvert(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdReplace(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdTrim(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdGetStringAt(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdGetField(CTermoraScript& script, ScriptStatement& statement);
};
