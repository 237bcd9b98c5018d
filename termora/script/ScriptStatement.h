#pragma once
// ScriptStatement: one statement of a script as the parser leaves it (ScriptParser); the run loop
// runs these records, never the text.

#include <QString>
#include <QStringList>
#include <QtGlobal>

struct ScriptStatement
{
    enum Flags : unsigned {
        kAssignment = 1, // "$x = expression"
        kCallForm = 2,   // a command word directly followed by a parenthesised list
        kCommas = 4,     // the parameters are separated by commas (enhanced syntax)
        // The parameters are values already (a command called with evaluated arguments): they
        // are data and are taken as they stand, never read again as script text.
        kValues = 8,
        // The target stands before the parameters already (a command that takes its result
        // variable as its first parameter); a parameter that happens to equal it is a parameter.
        kTargetInserted = 16,
        // The command stands inside an expression, which needs its value at once: a command that
        // would wait for the user answers ScriptSuspended instead, before it shows anything.
        kInExpression = 32,
    };

    int lineNumber = 0; // 1-based line on which the statement begins
    unsigned flags = 0;
    QString label;   // with its colon, or empty
    QString target;  // the variable before "=", "$" for a command used as a function
    QString command; // lower-cased; "=" for an assignment; empty for a label alone
    QStringList parameters;
    // Bit n: parameter n of an ordinary command is an expression ("a" & $x) that is evaluated
    // before the command runs.
    quint64 expressions = 0;
    // "if" and "elseif" with a command after "then": that command as written, its continuation
    // lines after "\n"; empty otherwise.
    QString thenCommand;

    bool operator==(const ScriptStatement&) const = default;
};
