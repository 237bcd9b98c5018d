#pragma once
// ScriptCommandFrame: the steps shared by the commands that compute a value and store it in a
// variable (string, number, date, text, file and environment commands):
// - the function form: with enhancements on, a target variable (an assignment, or "$" inside an
//   expression) and a first parameter other than the target's name, the target is put in front;
// - the count check (20825 too few, 20827 too many) and the result variable's check (20852 with 1);
// - parameter values through CTermoraScript::ParameterValue with their error texts ignored (an
//   unknown variable is used as written; the values a command is called with stay as they are);
// - numbers as IsDecimalNumber accepts them, converted as the C library's whole-number and double
//   conversions do, with out-of-range values clamped explicitly to 32 bits.
// Every report goes through CTermoraScript::ReportError with OK and Cancel.

#include "termora/script/ScriptResult.h"

#include <QString>
#include <cstdint>
#include <optional>

class CTermoraScript;
struct ScriptStatement;

class ScriptCommandFrame
{
public:
    // Puts the function form's target in front of the parameters (see above).
    static void InsertTarget(CTermoraScript& script, ScriptStatement& statement);
    // The statement's result when the count lies outside [minimum, maximum]; none when it fits.
    static std::optional<ScriptResult> CheckCount(CTermoraScript& script,
                                                  const ScriptStatement& statement, int minimum,
                                                  int maximum);
    // The start of a command with a result variable: the function form, the count, and the
    // variable's name normalised (Begin also checks its "$"). The statement's result when it ends
    // here; none to go on.
    static std::optional<ScriptResult> Begin(CTermoraScript& script, ScriptStatement& statement,
                                             int minimum, int maximum, QString& variable);
    static std::optional<ScriptResult> BeginUnchecked(CTermoraScript& script,
                                                      ScriptStatement& statement, int minimum,
                                                      int maximum, QString& variable);
    // The value of the parameter (0-based index; empty when absent), its error text ignored.
    static QString Value(CTermoraScript& script, const ScriptStatement& statement, int index);
    // The first parameter as a result variable, its name normalised; none when it does not begin
    // with "$".
    static std::optional<QString> ResultVariable(CTermoraScript& script,
                                                 const ScriptStatement& statement);

    static ScriptResult Missing(CTermoraScript& script, const ScriptStatement& statement);
    static ScriptResult TooMany(CTermoraScript& script, const ScriptStatement& statement);
    static ScriptResult Invalid(CTermoraScript& script, const ScriptStatement& statement,
                                int parameter);
    static ScriptResult NotVariable(CTermoraScript& script, const ScriptStatement& statement,
                                    int parameter = 1);
    static ScriptResult InvalidCommand(CTermoraScript& script, const ScriptStatement& statement);
    static ScriptResult NotActive(CTermoraScript& script, const ScriptStatement& statement);

    // A whole number's value as the C library converts its prefix, clamped to 32 bits (the
    // caller checks the text with IsDecimalNumber first where the command asks for it).
    static int ToInt(const QString& text);
    // The same without clamping, for checks of ranges beyond 32 bits.
    static qint64 ToInt64(const QString& text);
    // A double truncated toward zero into 32 bits; values outside (and NaN) are clamped.
    static int ClampToInt(double value);
    // "%.*f" with the precision (a negative one behaves as six places); with trim and at least
    // one decimal place, trailing "0" and then a trailing "." are removed.
    static QString FormatFixed(double value, int decimals, bool trim);
};
