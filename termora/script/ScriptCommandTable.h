#pragma once
// ScriptCommandTable: the script commands, one row each: the command word (lower case), whether it
// may be used as a function inside expressions, and its handler. Dispatch looks a word up in row
// order with an exact comparison; a word without a row is an invalid command. A new command is one
// row here and its handler (a function taking the script and the statement).

#include "termora/script/ScriptResult.h"

#include <QStringView>
#include <span>

class CTermoraScript;
struct ScriptStatement;

struct ScriptCommand
{
    enum Flags : unsigned { kFunction = 2 };

    const char16_t* name;
    unsigned flags;
    ScriptResult (*handler)(CTermoraScript& script, ScriptStatement& statement);
};

class ScriptCommandTable
{
public:
    static std::span<const ScriptCommand> Rows();
    // The row of the command word (exact), or null.
    static const ScriptCommand* Find(QStringView command);
    // The first row whose name followed by "(" begins the text, without regard to case; null.
    static const ScriptCommand* FindCall(QStringView text);
};
