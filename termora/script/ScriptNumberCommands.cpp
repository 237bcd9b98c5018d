/*
 * Takes the text parameters of three arithmetic statements, turns them into doubles, calculates
 * and stores the result as text in the variable named by the first parameter. Each command reads
 * its values, checks them and only then calls SetVariable, so a refused parameter never gets as
 * far as the store. F::Value counts parameters from 0 and F::Invalid from 1: the value read at
 * index 1 is reported as parameter 2. The commands share no state.
 */
#include "termora/script/ScriptNumberCommands.h"

#include "common/NumberText.h"
#include "termora/script/CTermoraScript.h"
#include "termora/script/ScriptCommandFrame.h"
#include "termora/script/ScriptStatement.h"

#include <climits>
#include <cmath>

namespace {

using F = ScriptCommandFrame;

// The C library's double conversion of a text IsDecimalNumber accepted.
double ToDouble(const QString& text)
{
    // QString converts by the C locale, whatever the user's is, and gives 0 for text it can't
    // read, so callers check the text first.
    return text.toDouble();
}

bool IsTrim(const QString& option)
{
    return option.compare(u"TRIM", Qt::CaseInsensitive) == 0;
}

// A value of "calcvar": trimmed, without thousands separators, "0" when nothing is left.
QString CalcValue(CTermoraScript& script, const ScriptStatement& statement, int index)
{
    QString value = F::Value(script, statement, index).trimmed();
    // The test for empty text comes after this, so an operand of nothing but commas also counts as
    // 0.
    value.remove(u',');
    return value.isEmpty() ? QStringLiteral("0") : value;
}

} // namespace

ScriptResult ScriptNumberCommands::CmdInt(CTermoraScript& script, ScriptStatement& statement)
{
    QString name;
    if (auto result = F::Begin(script, statement, 2, 2, name))
        return *result;
    const QString value = F::Value(script, statement, 1);
    if (!IsDecimalNumber(value, true))
        return F::Invalid(script, statement, 2);
    script.SetVariable(name, QString::number(F::ClampToInt(ToDouble(value))));
    return ScriptContinue;
}

ScriptResult ScriptNumberCommands::CmdRound(CTermoraScript& script, ScriptStatement& statement)
{
    QString name;
    if (auto result = F::Begin(script, statement, 2, 4, name))
        return *result;
    const QString value = F::Value(script, statement, 1);
    // Only a missing third parameter means 0 decimals; one that is given goes through the check
    // below, even when its value is empty.
    const QString decimals =
        statement.parameters.size() > 2 ? F::Value(script, statement, 2) : QStringLiteral("0");
    const QString trim = F::Value(script, statement, 3);
    if (!IsDecimalNumber(value, true))
        return F::Invalid(script, statement, 2);
    if (!IsDecimalNumber(decimals, false))
        return F::Invalid(script, statement, 3);
    if (!trim.isEmpty() && !IsTrim(trim))
        return F::Invalid(script, statement, 4);
    script.SetVariable(name, F::FormatFixed(ToDouble(value), F::ToInt(decimals), !trim.isEmpty()));
    return ScriptContinue;
}

ScriptResult ScriptNumberCommands::CmdCalcVar(CTermoraScript& script, ScriptStatement& statement)
{
    // The order decides what is reported: a first parameter that is no variable comes before a
    // wrong count.
    if (statement.parameters.isEmpty())
        return F::Missing(script, statement);
    const auto name = F::ResultVariable(script, statement);
    if (!name)
        return F::NotVariable(script, statement);
    if (auto result = F::CheckCount(script, statement, 4, 6))
        return *result;
    const QString a = CalcValue(script, statement, 1);
    const QString op = F::Value(script, statement, 2);
    const QString b = CalcValue(script, statement, 3);
    const QString decimals = F::Value(script, statement, 4);
    const QString trim = F::Value(script, statement, 5);
    // The switch looks at op[0] alone, so an empty operator or a longer one such as "+5" must be
    // refused here.
    if (op.size() != 1)
        return F::Invalid(script, statement, 3);
    // The remainder is taken on whole numbers, so its operands are checked by the stricter form
    // and read again below as 64-bit integers instead of using x and y.
    const bool remainder = op == u"%";
    if (!IsDecimalNumber(a, !remainder))
        return F::Invalid(script, statement, 2);
    if (!IsDecimalNumber(b, !remainder))
        return F::Invalid(script, statement, 4);
    if (!decimals.isEmpty() && !IsDecimalNumber(decimals, false))
        return F::Invalid(script, statement, 5);
    if (!trim.isEmpty() && !IsTrim(trim))
        return F::Invalid(script, statement, 6);
    const double x = ToDouble(a);
    const double y = ToDouble(b);
    double result = 0;
    switch (op[0].unicode()) {
    case u'+':
        result = x + y;
        break;
    case u'-':
        result = x - y;
        break;
    case u'*':
        result = x * y;
        break;
    case u'/':
        // An operand left blank ends up here too, since CalcValue made it "0".
        if (y == 0)
            return F::Invalid(script, statement, 4);
        result = x / y;
        break;
    case u'%': {
        const qint64 dividend = F::ToInt64(a);
        const qint64 divisor = F::ToInt64(b);
        if (dividend < INT_MIN || dividend > INT_MAX)
            return F::Invalid(script, statement, 2);
        if (divisor < INT_MIN || divisor > INT_MAX || divisor == 0
            || (dividend == INT_MIN && divisor == -1))
            return F::Invalid(script, statement, 4);
        // The sign follows the dividend: -7 % 3 gives -1.
        result = double(dividend % divisor);
        break;
    }
    default:
        return F::Invalid(script, statement, 3);
    }
    // Without decimals the result is stored as a whole number within 32 bits, and "TRIM" has no
    // effect.
    const QString text = decimals.isEmpty()
                             ? QString::number(F::ClampToInt(result))
                             : F::FormatFixed(result, F::ToInt(decimals), !trim.isEmpty());
    script.SetVariable(*name, text);
    return ScriptContinue;
}
