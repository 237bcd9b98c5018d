#pragma once
// ScriptNumberCommands: "int" (the whole part), "round" (a fixed number of decimals) and
// "calcvar" (one operation on two values, with optional decimals). "int" and "round" are also
// functions inside expressions; "calcvar" is a statement only.
//
// Safe forms: values beyond 32 bits are clamped explicitly to the 32-bit range where a whole number
// is stored; "%" refuses operands beyond 32 bits and the one overflowing remainder
// (-2147483648 % -1) as invalid, and a zero divisor as invalid parameter 4.

#include "termora/script/ScriptResult.h"

class CTermoraScript;
struct ScriptStatement;

class ScriptNumberCommands
{
public:
    static ScriptResult CmdInt(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdRound(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdCalcVar(CTermoraScript& script, ScriptStatement& statement);
};
