// CTermoraScript: expressions, arithmetic, commands used as functions and comparisons.
#include "termora/script/ScriptStringIds.h"
#include "termora/script/CTermoraScript.h"

#include "common/FormatString.h"
#include "common/NumberText.h"
#include "common/ResourceText.h"
#include "termora/script/CMyShuntingYard.h"
#include "termora/script/ScriptCommandTable.h"
#include "termora/script/ScriptPattern.h"
#include "termora/script/ScriptText.h"

using namespace scriptids;

namespace {

// Expressions inside expressions (function arguments) deeper than this are a syntax error.
constexpr int kMaximumDepth = 32;

// What Tokenize found. kArithmetic text is still to be worked out by Calculate, kCall is a word
// with its parentheses, and kVariable covers "$" names, "$" calls and "%...%" references. kError
// may come without an error text.
enum TokenKind { kError = 0, kQuoted = 1, kWord = 2, kCall = 3, kVariable = 4, kArithmetic = 5,
                 kConcatenate = 6 };

// "%" is also the mark of an environment reference; Tokenize tries that meaning first at the start
// of a token. Parentheses are not operators here, so callers test for them separately.
bool IsOperator(QChar c)
{
    return c == u'%' || c == u'*' || c == u'+' || c == u'-' || c == u'/' || c == u'^';
}

// Arithmetic from i: every character but blanks and tabs up to a double quote, "&" or the end.
// The text taken (appended) and the index of the last character looked at.
int ReadArithmetic(const QString& expression, int i, QString& token)
{
    // In 1 + 2 & "x" the token is 1+2 and the result is 5, the blank before "&". If nothing is
    // taken, the result is i - 1.
    int last = i - 1;
    while (i < expression.size() && expression[i] != u'"' && expression[i] != u'&') {
        if (!ScriptText::IsBlank(expression[i]))
            token.append(expression[i]);
        last = i;
        ++i;
    }
    return last;
}

// A variable from i (on the "$"): kind 4, or 5 when an operator follows it directly; the
// position of its last character. 0 with the error text on a missing ")".
int ReadVariable(const QString& expression, int& i, QString& token, QString& error)
{
    const int start = i;
    int j = i;
    while (j < expression.size()) {
        const QChar c = expression[j];
        if (ScriptText::IsBlank(c) || c == u'"' || c == u'&')
            break;
        if (c == u'(') {
            // The parentheses are skipped in one go, so blanks, quotes and operators among the
            // arguments do not end the variable.
            const int close = ScriptText::FindClosingParen(expression, j);
            if (close < 0) {
                error = LoadResourceString(IDS_MISSING_PAREN);
                return kError;
            }
            j = close + 1;
            continue;
        }
        // $a+1 becomes one arithmetic token, with the rest read by ReadArithmetic. In $a +1 the
        // blank ends the variable first, and +1 is a token of its own.
        if (j > start && IsOperator(c)) {
            token += expression.mid(start, j - start);
            i = ReadArithmetic(expression, j, token);
            return kArithmetic;
        }
        ++j;
    }
    token += expression.mid(start, j - start);
    i = j - 1;
    return kVariable;
}

// The "%...%" reference from i, when it is longer than two characters: its end, else -1.
int EnvironmentEnd(const QString& expression, int i)
{
    for (int j = i + 1; j < expression.size(); ++j) {
        const QChar c = expression[j];
        // The length includes both percent signs: %A% is a reference, %% is not. A blank before
        // the second sign also rules it out, so a lone percent sign remains ordinary text.
        if (c == u'%')
            return j - i + 1 > 2 ? j : -1;
        if (ScriptText::IsBlank(c))
            return -1;
    }
    return -1;
}

QString InvalidText(const QString& what)
{
    QString format = LoadResourceString(IDS_PARAMETER_INVALID);
    // The resource text has a place for a number; here the wrong text itself is shown, so the
    // place is changed to take a string.
    format.replace(QStringLiteral("%d"), QStringLiteral("%s"));
    return FormatString(format, what);
}

// Counts the EvaluateExpression calls now running, over all script objects together. It is a plain
// int, so expressions must be evaluated on one thread.
int g_expressionDepth = 0;

// Ties the count to the scope, since EvaluateExpression has many early returns and each must lower
// it again. Depth 32 is still accepted, 33 is not.
class DepthGuard
{
public:
    DepthGuard() { ++g_expressionDepth; }
    ~DepthGuard() { --g_expressionDepth; }
    bool TooDeep() const { return g_expressionDepth > kMaximumDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

} // namespace

// Reads one token from position on and leaves position on the last character used, so the caller
// must add one before the next call. After an error position is at the end of the expression. Only
// blanks left gives kError with an empty error text.
int CTermoraScript::Tokenize(const QString& expression, int& position, QString& token,
                             QString& error)
{
    token.clear();
    int i = position;
    while (i < expression.size() && ScriptText::IsBlank(expression[i]))
        ++i;
    if (i >= expression.size()) {
        position = i;
        return kError;
    }
    const QChar c = expression[i];
    // A leading digit, sign or parenthesis makes everything up to the next quote or "&"
    // arithmetic, so text such as 3rd has to be quoted to stay text.
    if (c.isDigit() || c == u'(' || c == u'+' || c == u'-') {
        position = ReadArithmetic(expression, i, token);
        return kArithmetic;
    }
    if (c == u'"') {
        const int close = ScriptText::FindClosingQuote(expression, i);
        if (close < 0) {
            error = LoadResourceString(IDS_MISSING_QUOTE);
            position = int(expression.size());
            return kError;
        }
        token = expression.mid(i, close - i + 1);
        position = close;
        return kQuoted;
    }
    if (c == u'$') {
        const int kind = ReadVariable(expression, i, token, error);
        position = kind == kError ? int(expression.size()) : i;
        return kind;
    }
    if (c == u'%') {
        // When no reference starts here, the percent sign falls through and becomes the first
        // character of a plain word.
        const int end = EnvironmentEnd(expression, i);
        if (end >= 0) {
            token = expression.mid(i, end - i + 1);
            position = end;
            return kVariable;
        }
    }
    if (c == u'&') {
        token = QStringLiteral("&");
        position = i;
        return kConcatenate;
    }
    // A plain word; blanks inside are dropped.
    int j = i;
    while (j < expression.size()) {
        const QChar d = expression[j];
        // So hello world gives helloworld, and a blank between a command name and its "("
        // disappears, which the kCall case relies on when it cuts the name off by length.
        if (ScriptText::IsBlank(d)) {
            ++j;
            continue;
        }
        if (d == u'&')
            break;
        if (d == u'(') {
            const int close = ScriptText::FindClosingParen(expression, j);
            if (close < 0) {
                error = LoadResourceString(IDS_MISSING_PAREN);
                position = int(expression.size());
                return kError;
            }
            // The arguments are copied with their blanks and quotes; they are split and evaluated
            // later.
            token += expression.mid(j, close - j + 1);
            position = close;
            return kCall;
        }
        if (d == u'"') {
            const int close = ScriptText::FindClosingQuote(expression, j);
            if (close < 0) {
                error = LoadResourceString(IDS_MISSING_QUOTE);
                position = int(expression.size());
                return kError;
            }
            token += expression.mid(j, close - j + 1);
            position = close;
            return kQuoted;
        }
        if (d == u'$') {
            // The letters read so far stay in front of the variable in the same token, and the
            // kind is the variable's.
            const int kind = ReadVariable(expression, j, token, error);
            position = kind == kError ? int(expression.size()) : j;
            return kind;
        }
        // At j == i the reference test above has already failed, so it is not repeated for the
        // first character.
        if (d == u'%' && j > i) {
            const int end = EnvironmentEnd(expression, j);
            if (end >= 0) {
                token += expression.mid(j, end - j + 1);
                position = end;
                return kVariable;
            }
        }
        token.append(d);
        ++j;
    }
    position = j - 1;
    return kWord;
}

// Replaces call, a text such as $f(1,2), by its value. It must hold a "(" and end with the
// matching ")"; both callers check this. Here open is 2 and inner is 1,2.
bool CTermoraScript::CallValue(const ScriptStatement& statement, QString& call, QString& error)
{
    const qsizetype open = call.indexOf(u'(');
    const QString inner = call.mid(open + 1, call.size() - open - 2);
    QStringList values;
    QString list = inner;
    while (!ScriptText::TrimLeft(list).isEmpty()) {
        // NextArgument takes the argument off the front of the list, which is what ends the loop.
        // The arguments are evaluated left to right and the first error stops it.
        values.append(EvaluateExpression(statement, ScriptText::NextArgument(list), error));
        if (!error.isEmpty())
            return false;
    }
    ValueOfCall(call, call.left(open), inner, values, true, error);
    return error.isEmpty();
}

// Joins the values of an expression into one text: 1+2 & "x" gives 3x. The error must be empty on
// entry, since it is tested after each step. On failure the expression itself comes back, so
// callers must look at the error and not at the result.
QString CTermoraScript::EvaluateExpression(const ScriptStatement& statement,
                                           const QString& expression, QString& error)
{
    DepthGuard depth;
    if (depth.TooDeep()) {
        error = LoadResourceString(IDS_SYNTAX_ERROR);
        return expression;
    }
    QString result;
    bool pending = false;
    int position = 0;
    while (position < expression.size()) {
        while (position < expression.size() && ScriptText::IsBlank(expression[position]))
            ++position;
        if (position >= expression.size())
            break;
        QString token;
        const int kind = Tokenize(expression, position, token, error);
        // Tokenize stops on the last character of the token; this moves past it.
        ++position;
        switch (kind) {
        case kQuoted: {
            int index = 0;
            token = ScriptText::ReadQuotedText(token, index);
            break;
        }
        case kWord:
            break;
        case kCall: {
            const ScriptCommand* row = ScriptCommandTable::FindCall(token);
            // A word with parentheses that names no command is not an error: it stays as plain
            // text, parentheses included.
            if (!row)
                break;
            if (!(row->flags & ScriptCommand::kFunction)) {
                error = InvalidText(token);
                return expression;
            }
            const qsizetype nameLength = QStringView(row->name).size();
            ScriptStatement call;
            call.lineNumber = statement.lineNumber;
            call.label = statement.label;
            call.flags = statement.flags | ScriptStatement::kValues | ScriptStatement::kInExpression;
            // The command puts its answer into the variable "$", from where it is fetched below.
            call.target = QStringLiteral("$");
            call.command = token.left(nameLength);
            // For a three-letter name, abc(xy) has 7 characters: the argument text starts at 4 and
            // is 7 - 3 - 2 = 2 long.
            QString inner = token.mid(nameLength + 1, token.size() - nameLength - 2);
            while (!ScriptText::TrimLeft(inner).isEmpty()) {
                const QString argument = ScriptText::NextArgument(inner);
                call.parameters.append(EvaluateExpression(statement, argument, error));
                if (!error.isEmpty())
                    return expression;
            }
            // Saved after the arguments are evaluated, because calls inside them use "$" as well.
            // The old value is copied, not kept as an iterator, since the command may change the
            // map.
            const auto saved = m_variables.find(QStringLiteral("$"));
            const bool hadValue = saved != m_variables.end();
            const QString savedValue = hadValue ? saved->second : QString();
            // Cleared first, so a command that sets no value gives empty text and not the answer
            // of an earlier call.
            m_variables[QStringLiteral("$")] = QString();
            const ScriptResult answer = row->handler(*this, call);
            const QString value = m_variables[QStringLiteral("$")];
            if (hadValue)
                m_variables[QStringLiteral("$")] = savedValue;
            else
                m_variables.erase(QStringLiteral("$"));
            // A command that would wait for the user cannot give a value here: it answers
            // suspended before it shows anything, and it is reported as the command's own error
            // (so also where the caller does not report, as in a condition).
            if (answer == ScriptSuspended) {
                ReportError(call, InvalidText(token), false);
                error = m_lastErrorReport;
                return expression;
            }
            if (answer != ScriptContinue) {
                // The command has reported its error itself. Passing on the same text lets
                // CallCommandAsFunction recognise it and not report it twice.
                error = m_lastErrorReport;
                return expression;
            }
            token = value;
            break;
        }
        case kVariable: {
            // "global" and "checklist" take variable names, not values.
            if (statement.command == u"global" || statement.command == u"checklist")
                break;
            // A "$" name with parentheses is worked out by CallValue; a plain name or a "%...%"
            // reference goes to GetVariableValue.
            if (token.startsWith(u'$') && token.endsWith(u')') && token.contains(u'(')) {
                if (!CallValue(statement, token, error))
                    return expression;
                break;
            }
            GetVariableValue(token, error);
            if (!error.isEmpty())
                return expression;
            break;
        }
        case kArithmetic:
            token = Calculate(statement, token, error);
            if (!error.isEmpty())
                return expression;
            break;
        case kConcatenate:
            pending = true;
            // Goes straight to the next token, so that the "&" adds no text and pending stays set
            // for the value after it.
            continue;
        default:
            // Callers know a failure only by a non-empty error, so a kError without text gets a
            // general one.
            if (error.isEmpty())
                error = LoadResourceString(IDS_SYNTAX_ERROR);
            return expression;
        }
        // Two values side by side need an "&" between them: "a" "b" is an error, "a" & "b" gives
        // ab. The test looks at the text gathered so far, so nothing is required while that is
        // empty.
        if (!result.isEmpty() && !pending) {
            error = LoadResourceString(IDS_MISSING_CONCATENATION);
            return expression;
        }
        result += token;
        pending = false;
    }
    return result;
}

// Puts the value of each "$" name into a copy of the text and has the copy evaluated: with $a
// holding 3, $a*2 becomes 3*2 and gives 6. On any error the result is empty.
QString CTermoraScript::Calculate(const ScriptStatement& statement, const QString& text,
                                  QString& error)
{
    QString copy;
    int i = 0;
    while (i < text.size()) {
        if (text[i] != u'$') {
            copy.append(text[i]);
            ++i;
            continue;
        }
        int j = i + 1;
        while (j < text.size()) {
            const QChar c = text[j];
            // These characters end the name; an opening parenthesis also marks it as a call, whose
            // text then runs to the matching ")".
            if (ScriptText::IsBlank(c) || c == u'&' || c == u')' || IsOperator(c) || c == u'(')
                break;
            ++j;
        }
        QString name = text.mid(i, j - i);
        if (j < text.size() && text[j] == u'(') {
            const int close = ScriptText::FindClosingParen(text, j);
            if (close < 0) {
                error = LoadResourceString(IDS_MISSING_PAREN);
                return QString();
            }
            name = text.mid(i, close + 1 - i);
            j = close + 1;
            if (!CallValue(statement, name, error))
                return QString();
        } else {
            GetVariableValue(name, error);
            if (!error.isEmpty())
                return QString();
        }
        copy += name;
        // Goes on after the name in the source text, so an inserted value is not searched for
        // variables again.
        i = j;
    }
    CMyShuntingYard evaluator;
    const double value = evaluator.Evaluate(copy, error);
    if (!error.isEmpty())
        return QString();
    // Ten decimals, then the zeros at the end go: 2.5 is first 2.5000000000, and 100 loses its
    // zeros and then its point. The test for a point keeps the zeros of a whole number from being
    // cut.
    QString number = QString::asprintf("%.10f", value);
    if (number.contains(u'.')) {
        while (number.endsWith(u'0'))
            number.chop(1);
        if (number.endsWith(u'.'))
            number.chop(1);
    }
    return number;
}

// Runs a command written with parentheses as a statement. Unlike a call inside an expression, it
// keeps the statement's own target and hands the command's result back as it is, suspended
// included.
ScriptResult CTermoraScript::CallCommandAsFunction(ScriptStatement& statement,
                                                   const ScriptCommand& row,
                                                   const QString& arguments)
{
    ScriptStatement call;
    call.lineNumber = statement.lineNumber;
    call.label = statement.label;
    call.target = statement.target;
    call.command = QString::fromUtf16(row.name);
    // The arguments become values; "global" and "checklist" keep their variable names.
    call.flags = statement.flags;
    if (call.command != u"global" && call.command != u"checklist")
        call.flags |= ScriptStatement::kValues;
    // Drops the outer parentheses, which the argument text must still have.
    QString inner = arguments.mid(1, arguments.size() - 2);
    QString error;
    while (!ScriptText::TrimLeft(inner).isEmpty()) {
        call.parameters.append(EvaluateExpression(statement, ScriptText::NextArgument(inner), error));
        if (!error.isEmpty())
            break;
    }
    if (!error.isEmpty()) {
        // The same text as the last report means that a command among the arguments has already
        // told the user; its result is passed on without a second message.
        if (error == m_lastErrorReport)
            return m_lastErrorResult;
        return ReportError(call, error, false);
    }
    return row.handler(*this, call);
}

// Answers false both for a comparison that does not hold and for an unknown operator; only the
// error tells them apart, so it is cleared first.
bool CTermoraScript::CompareValues(const QString& left, const QString& op, const QString& right,
                                   bool ignoreCase, QString& error)
{
    error.clear();
    int order;
    // Both sides must be numbers to be compared as such: 10 is greater than 9, and 1.0 equals 1.
    // If one side is not a number, both are compared as text, where 10 comes before 9a.
    if (IsDecimalNumber(left, true) && IsDecimalNumber(right, true)) {
        const double a = left.toDouble();
        const double b = right.toDouble();
        order = a < b ? -1 : a > b ? 1 : 0;
    } else {
        order = QString::compare(left, right, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    }
    const QString upper = op.toUpper();
    if (upper == u"EQ" || upper == u"=" || upper == u"==")
        return order == 0;
    if (upper == u"NE" || upper == u"<>" || upper == u"!=")
        return order != 0;
    if (upper == u"GT" || upper == u">")
        return order > 0;
    if (upper == u"LT" || upper == u"<")
        return order < 0;
    if (upper == u"GE" || upper == u">=")
        return order >= 0;
    if (upper == u"LE" || upper == u"<=")
        return order <= 0;
    if (upper == u"LIKE" || upper == u"~")
        return ScriptPattern::MatchPattern(left, right) > 0;
    error = InvalidText(op);
    return false;
}
