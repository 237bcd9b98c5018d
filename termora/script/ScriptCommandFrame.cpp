/*
 * Prepares commands that store a value and converts their numbers. Begin first puts the function
 * form's target in front of the parameters, then checks the count, then resolves the first
 * parameter's name and requires a leading "$"; a filled optional means an error was reported and
 * the command must return that result. Parameters are read afterwards with Value, whose index 0 is
 * then the inserted target. The report helpers pick a message and hand it to the script, and the
 * whole-number conversions saturate instead of overflowing.
 */
#include "termora/script/ScriptStringIds.h"
#include "termora/script/ScriptCommandFrame.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "termora/script/CTermoraScript.h"
#include "termora/script/ScriptStatement.h"

#include <climits>
#include <cmath>
#include <cstdio>

using namespace scriptids;

void ScriptCommandFrame::InsertTarget(CTermoraScript& script, ScriptStatement& statement)
{
    // A statement can run more than once, so the flag keeps the target from being added twice.
    // With target $a, the parameters $b and 3 become $a, $b and 3; an empty list stays empty and
    // fails the count check when the minimum is above 0.
    if (script.Enhanced() && !statement.parameters.isEmpty() && !statement.target.isEmpty()
        && !(statement.flags & ScriptStatement::kTargetInserted)) {
        statement.parameters.prepend(statement.target);
        statement.flags |= ScriptStatement::kTargetInserted;
    }
}

std::optional<ScriptResult> ScriptCommandFrame::CheckCount(CTermoraScript& script,
                                                           const ScriptStatement& statement,
                                                           int minimum, int maximum)
{
    if (statement.parameters.size() < minimum)
        return Missing(script, statement);
    if (statement.parameters.size() > maximum)
        return TooMany(script, statement);
    return std::nullopt;
}

std::optional<ScriptResult> ScriptCommandFrame::Begin(CTermoraScript& script,
                                                      ScriptStatement& statement, int minimum,
                                                      int maximum, QString& variable)
{
    if (auto result = BeginUnchecked(script, statement, minimum, maximum, variable))
        return result;
    if (!variable.startsWith(u'$'))
        return NotVariable(script, statement);
    return std::nullopt;
}

std::optional<ScriptResult> ScriptCommandFrame::BeginUnchecked(CTermoraScript& script,
                                                               ScriptStatement& statement,
                                                               int minimum, int maximum,
                                                               QString& variable)
{
    // Insertion precedes the count, so the limits include the target: with both limits at 2,
    // target $a and one parameter pass.
    InsertTarget(script, statement);
    if (auto result = CheckCount(script, statement, minimum, maximum))
        return result;
    // Needs a minimum of at least 1, since an empty list would otherwise pass the check and be
    // indexed here.
    variable = statement.parameters[0];
    script.ResolveVariableName(variable);
    return std::nullopt;
}

QString ScriptCommandFrame::Value(CTermoraScript& script, const ScriptStatement& statement,
                                  int index)
{
    if (index < 0 || index >= statement.parameters.size())
        return QString();
    // The lookup works on a copy, so the statement keeps its parameter as written for a later run.
    QString value = statement.parameters[index];
    QString ignored;
    script.ParameterValue(statement, value, ignored);
    return value;
}

std::optional<QString> ScriptCommandFrame::ResultVariable(CTermoraScript& script,
                                                          const ScriptStatement& statement)
{
    if (statement.parameters.isEmpty())
        return std::nullopt;
    QString name = statement.parameters[0];
    script.ResolveVariableName(name);
    if (!name.startsWith(u'$'))
        return std::nullopt;
    return name;
}

ScriptResult ScriptCommandFrame::Missing(CTermoraScript& script, const ScriptStatement& statement)
{
    return script.ReportString(statement, IDS_MISSING);
}

ScriptResult ScriptCommandFrame::TooMany(CTermoraScript& script, const ScriptStatement& statement)
{
    return script.ReportString(statement, IDS_TOO_MANY);
}

ScriptResult ScriptCommandFrame::Invalid(CTermoraScript& script, const ScriptStatement& statement,
                                         int parameter)
{
    return script.ReportError(statement,
                              FormatString(LoadResourceString(IDS_PARAMETER_INVALID), parameter),
                              false);
}

ScriptResult ScriptCommandFrame::NotVariable(CTermoraScript& script,
                                             const ScriptStatement& statement, int parameter)
{
    return script.ReportError(statement,
                              FormatString(LoadResourceString(IDS_NOT_VARIABLE), parameter), false);
}

ScriptResult ScriptCommandFrame::InvalidCommand(CTermoraScript& script,
                                                const ScriptStatement& statement)
{
    return script.ReportError(
        statement, FormatString(LoadResourceString(IDS_INVALID_COMMAND), statement.command), false);
}

ScriptResult ScriptCommandFrame::NotActive(CTermoraScript& script, const ScriptStatement& statement)
{
    return script.ReportString(statement, IDS_NOT_ACTIVE);
}

qint64 ScriptCommandFrame::ToInt64(const QString& text)
{
    // The C library's prefix: blanks, a sign, then digits; saturating at 64 bits.
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int digit = text[i].unicode() - u'0';
        // Tested before multiplying, as signed overflow is undefined. At 922337203685477580 a next
        // digit of 7 still fits and gives LLONG_MAX, while 8 saturates; with a minus sign that 8
        // yields LLONG_MIN, which is the exact value.
        if (value > (LLONG_MAX - digit) / 10)
            return negative ? LLONG_MIN : LLONG_MAX;
        value = value * 10 + digit;
    }
    // Text after the digits is ignored and a text without digits gives 0: "-12x" is -12 and "abc"
    // is 0.
    return negative ? -value : value;
}

int ScriptCommandFrame::ToInt(const QString& text)
{
    const qint64 value = ToInt64(text);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
}

int ScriptCommandFrame::ClampToInt(double value)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    const double truncated = std::trunc(value);
    if (truncated >= double(INT_MAX))
        return INT_MAX;
    if (truncated <= double(INT_MIN))
        return INT_MIN;
    return int(truncated);
}

QString ScriptCommandFrame::FormatFixed(double value, int decimals, bool trim)
{
    if (decimals < 0)
        decimals = 6;
    // Beyond this the text only grows with zeros; the C library's limit is of the same order.
    decimals = std::min(decimals, 340);
    // The C library's rounding of the exact binary value.
    char buffer[720];
    // The largest double has 309 digits before the point; with a sign, the point, 340 decimals and
    // the terminator that makes 652 characters, which fits the buffer.
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    QString text = QString::fromLatin1(buffer);
    // Without a decimal point nothing is cut, so 100 stays 100 and "inf" is kept; 2.500 becomes
    // 2.5 and 3.000 becomes 3.
    if (trim && decimals > 0 && text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}
