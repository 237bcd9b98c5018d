/*
 * Runs the script commands that choose the next statement, start other scripts and set options and
 * variables. Handlers take the parsed parameters, resolve them through the script and answer with
 * a ScriptResult; errors go through the script's report functions. A jump stores the index of the
 * statement before the one to run, because the run goes on after the current statement. Block
 * state lives in the script: a true block condition sets the branch-taken flag, a later "elseif"
 * or "else" reads it to skip ahead, and the end of the block clears it.
 */
#include "termora/script/ScriptStringIds.h"
#include "termora/script/ScriptControlCommands.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "termora/script/CTermoraScript.h"
#include "termora/script/ScriptCommandTable.h"
#include "termora/script/ScriptDates.h"
#include "termora/script/ScriptHost.h"
#include "termora/script/ScriptParser.h"
#include "termora/script/ScriptText.h"

#include <QFileInfo>

using namespace scriptids;

namespace {


ScriptResult Report(CTermoraScript& script, const ScriptStatement& statement, const QString& text)
{
    return script.ReportError(statement, text, false);
}

QString Invalid(int parameter)
{
    return FormatString(LoadResourceString(IDS_INVALID), parameter);
}

// Gives a negative index when there is no such statement. Callers start at the statement after the
// current one.
int FindEndIf(const CTermoraScript& script, int from)
{
    return ScriptParser::FindStatement(script.Statements(), QStringLiteral("end"),
                                       QStringLiteral("if"), from);
}

// Matches a whole parameter: "EQ" counts, while "EQ5" is plain text.
bool IsWordOperator(const QString& parameter)
{
    static const char16_t* const words[] = {u"EQ", u"NE", u"GT", u"LT", u"GE", u"LE", u"LIKE"};
    for (const char16_t* word : words)
        if (parameter.compare(QStringView(word), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The path a script file is known by: canonical when it exists, else absolute and cleaned.
QString CanonicalPath(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

// In enhanced mode the first "then" behind the first parameter selects RunIfThen; everything else
// is read as the label form. CmdElseIf comes through here too, so both forms hold for it.
ScriptResult ScriptControlCommands::CmdIf(CTermoraScript& script, ScriptStatement& statement)
{
    const QStringList& parameters = statement.parameters;
    if (script.Enhanced() && parameters.size() >= 2) {
        for (int i = 1; i < parameters.size(); ++i)
            if (parameters[i].compare(u"then", Qt::CaseInsensitive) == 0)
                return RunIfThen(script, statement, i);
    }
    // The label form: value, operator, value, label [, NOCASE].
    if (parameters.size() < 4)
        return script.ReportString(statement, IDS_MISSING);
    if (parameters.size() > 5)
        return script.ReportString(statement, IDS_TOO_MANY);
    // Copies, because ParameterValue replaces the text in place. The label is resolved like the
    // two values.
    QString values[3] = {parameters[0], parameters[2], parameters[3]};
    for (QString& value : values) {
        QString ignored;
        script.ParameterValue(statement, value, ignored);
    }
    const QString& op = parameters[1];
    // The operator is judged by its length here: "<=" or "EQ" goes on to CompareValues, while
    // "LIKE" with four characters is refused.
    if (op.size() >= 3)
        return Report(script, statement, Invalid(2));
    // Looked up before comparing, so an unknown label is reported even when the condition is
    // false. Values below -1 mean not found; -1 itself is a usable target.
    const int target = ScriptParser::FindLabel(script.Statements(), values[2]);
    if (target < -1)
        return Report(script, statement,
                      FormatString(LoadResourceString(IDS_LABEL_NOT_FOUND), values[2]));
    bool ignoreCase = false;
    if (parameters.size() == 5) {
        if (parameters[4].compare(u"NOCASE", Qt::CaseInsensitive) != 0)
            return Report(script, statement, Invalid(5));
        ignoreCase = true;
    }
    QString error;
    const bool holds = CTermoraScript::CompareValues(values[0], op, values[1], ignoreCase, error);
    if (!error.isEmpty())
        return Report(script, statement, error);
    if (holds)
        script.SetCurrentStatement(target);
    return ScriptContinue;
}

// With nothing behind "then" the statement opens a block, otherwise the rest is a command to run
// at once. The false target is worked out first, so a block without "end if" is reported whether
// or not its condition holds.
ScriptResult ScriptControlCommands::RunIfThen(CTermoraScript& script, ScriptStatement& statement,
                                              int then)
{
    const QStringList& parameters = statement.parameters;
    const int current = script.CurrentStatement();
    const bool block = then == parameters.size() - 1;
    int falseTarget = current;
    if (block) {
        const int end = FindEndIf(script, current + 1);
        if (end < 0)
            return script.ReportString(statement, IDS_END_IF_NOT_FOUND);
        // One before the "end if", so that CmdEnd runs next and clears the flag: an "end if" at 15
        // gives 14.
        falseTarget = end - 1;
        const int x = ScriptParser::FindStatement(script.Statements(), QStringLiteral("else"),
                                                  std::nullopt, current + 1);
        // The "else" itself is the target, so the run goes on behind it without calling CmdElse. A
        // match past the "end if" belongs to a later block.
        if (x >= 0 && x < end)
            falseTarget = x;
        const int y = ScriptParser::FindStatement(script.Statements(), QStringLiteral("elseif"),
                                                  std::nullopt, current + 1);
        // An "elseif" wins over an "else" and is targeted one before, because CmdElseIf must run
        // to test its condition. With "elseif" at 12 and "else" at 14 the target is 11; if that
        // condition fails too, the search starts again from 13.
        if (y >= 0 && y < end)
            falseTarget = y - 1;
    }
    // The condition: comparisons joined by "and" / "or", strictly from the left.
    enum State { Left, Operator, Right };
    // The raw text of one comparison, gathered first and evaluated later. empty stays true when no
    // parameter arrived, as after a trailing "and", and is reported as missing.
    struct Comparison
    {
        QString left, op, right;
        State state = Left;
        bool empty = true;
    };
    std::vector<Comparison> comparisons(1);
    // joinAnd[k - 1] joins comparison k to the result so far, so there is one entry fewer than
    // comparisons.
    std::vector<bool> joinAnd;
    for (int i = 0; i < then; ++i) {
        const QString& parameter = parameters[i];
        if (parameter.compare(u"and", Qt::CaseInsensitive) == 0
            || parameter.compare(u"or", Qt::CaseInsensitive) == 0) {
            joinAnd.push_back(parameter.compare(u"and", Qt::CaseInsensitive) == 0);
            comparisons.emplace_back();
            continue;
        }
        Comparison& comparison = comparisons.back();
        comparison.empty = false;
        // Behind an operator the same word is part of the right text. The state skips Operator
        // because a word operator is complete, while "<" may still be continued.
        if (comparison.state == Left && IsWordOperator(parameter)) {
            comparison.op = parameter;
            comparison.state = Right;
            continue;
        }
        for (const QChar c : parameter) {
            switch (comparison.state) {
            case Left:
                // "!" and "~" can begin an operator but not continue one: "a!=b" gives "!=", while
                // "a=~b" gives "=" and the right text "~b".
                if (c == u'!' || c == u'<' || c == u'=' || c == u'>' || c == u'~') {
                    comparison.op.append(c);
                    comparison.state = Operator;
                } else {
                    comparison.left.append(c);
                }
                break;
            case Operator:
                if (c == u'<' || c == u'=' || c == u'>') {
                    comparison.op.append(c);
                } else {
                    comparison.right.append(c);
                    comparison.state = Right;
                }
                break;
            case Right:
                // Operator characters are plain text from here on: "a=b=c" compares "a" with
                // "b=c".
                comparison.right.append(c);
                break;
            }
        }
        // An operator goes on into the next parameter ("<" then "="); the right text begins
        // with the first character that is no operator character.
    }
    bool result = false;
    for (std::size_t k = 0; k < comparisons.size(); ++k) {
        const Comparison& comparison = comparisons[k];
        if (comparison.empty || comparison.state != Right)
            return script.ReportString(statement, IDS_MISSING);
        QString ignored;
        const QString left = script.EvaluateExpression(statement, comparison.left, ignored);
        ignored.clear();
        const QString right = script.EvaluateExpression(statement, comparison.right, ignored);
        QString error;
        // This form ignores case, whereas the label form needs NOCASE for that.
        const bool holds = CTermoraScript::CompareValues(left, comparison.op, right, true, error);
        if (!error.isEmpty())
            return Report(script, statement, error);
        // A settled result does not stop the loop, so functions in later comparisons still run.
        // "and" does not bind tighter than "or": true or true and false is taken as (true or true)
        // and false, which is false.
        if (k == 0)
            result = holds;
        else if (joinAnd[k - 1])
            result = result && holds;
        else
            result = result || holds;
    }
    if (!result) {
        script.SetCurrentStatement(falseTarget);
        return ScriptContinue;
    }
    if (block) {
        // Without the flag the run would fall from this branch into a following "else" and execute
        // that as well.
        script.SetBranchTaken(true);
        return ScriptContinue;
    }
    // The command after "then" as written, parsed from lines of its own as a statement of its
    // own (its commas and blanks as the command's own rules read them) and run with the if's
    // line number.
    QStringList command;
    if (!statement.thenCommand.isEmpty()) {
        command = statement.thenCommand.split(u'\n');
    } else {
        // Rebuilds the command from the parameters with a blank after each: "goto" and "x" give
        // "goto x ".
        QString joined;
        for (int i = then + 1; i < parameters.size(); ++i)
            joined += parameters[i] + u' ';
        command.append(joined);
    }
    QStringList& lines = script.SourceLines();
    // The command is lent to the script's line list for parsing: with 40 lines it is read from
    // index 40, and the list is cut back to 40 before Dispatch, so the script's own lines stay as
    // they were.
    const int index = int(lines.size());
    lines.append(command);
    ScriptStatement inner;
    script.Parser().ParseStatement(inner, lines, index);
    lines.resize(index);
    inner.lineNumber = statement.lineNumber;
    if (inner.command.isEmpty())
        return ScriptContinue;
    return script.Dispatch(inner);
}

// Moves onto the "end if" itself, so CmdEnd does not run and the flag has to be cleared here.
ScriptResult ScriptControlCommands::SkipToEndIf(CTermoraScript& script)
{
    const int end = FindEndIf(script, script.CurrentStatement() + 1);
    if (end >= 0)
        script.SetCurrentStatement(end);
    script.SetBranchTaken(false);
    return ScriptContinue;
}

// Reached from a taken branch above, when the rest of the block is skipped, or as the false target
// of an earlier condition, when it is tested like an "if".
ScriptResult ScriptControlCommands::CmdElseIf(CTermoraScript& script, ScriptStatement& statement)
{
    if (script.BranchTaken())
        return SkipToEndIf(script);
    return CmdIf(script, statement);
}

// A failed condition jumps past the "else", so the flag matters when a taken branch runs into it.
ScriptResult ScriptControlCommands::CmdElse(CTermoraScript& script, ScriptStatement&)
{
    if (script.BranchTaken())
        return SkipToEndIf(script);
    return ScriptContinue;
}

// A flag left set would make the next block skip its "elseif" without testing it.
ScriptResult ScriptControlCommands::CmdEnd(CTermoraScript& script, ScriptStatement&)
{
    script.SetBranchTaken(false);
    return ScriptContinue;
}

ScriptResult ScriptControlCommands::CmdGoto(CTermoraScript& script, ScriptStatement& statement)
{
    if (statement.parameters.isEmpty())
        return script.ReportString(statement, IDS_MISSING);
    if (statement.parameters.size() > 1)
        return script.ReportString(statement, IDS_TOO_MANY);
    QString label = statement.parameters[0];
    QString error;
    script.ParameterValue(statement, label, error);
    if (!error.isEmpty())
        return Report(script, statement, error);
    // A jump of its own: only the commands with error labels leave a way back for "errorretry".
    const int index = ScriptParser::FindLabel(script.Statements(), label);
    if (index < -1)
        return Report(script, statement, FormatString(LoadResourceString(IDS_LABEL_NOT_FOUND), label));
    script.SetCurrentStatement(index);
    return ScriptContinue;
}

ScriptResult ScriptControlCommands::CmdExit(CTermoraScript&, ScriptStatement&)
{
    return ScriptCompleted;
}

// Suspends this script and runs the file as a child that carries this script's id as its parent.
// If the start fails, the child is discarded and this script becomes the running one of its
// session again.
ScriptResult ScriptControlCommands::CmdInclude(CTermoraScript& script, ScriptStatement& statement)
{
    if (statement.parameters.isEmpty())
        return script.ReportString(statement, IDS_MISSING);
    if (statement.parameters.size() > 1)
        return script.ReportString(statement, IDS_TOO_MANY);
    QString file = statement.parameters[0];
    QString ignored;
    script.ParameterValue(statement, file, ignored);
    const QString canonical = CanonicalPath(file);
    // The walk covers this script and its parents: A including B including A is refused, while two
    // includes of one file in a row pass. The run is cancelled whatever the report answers.
    for (CTermoraScript* up = &script; up; up = script.Host().Find(up->ParentId())) {
        if (CanonicalPath(up->Path()) == canonical) {
            Report(script, statement, FormatString(LoadResourceString(IDS_LOOPING), file));
            return ScriptCancelled;
        }
    }
    ScriptHost& host = script.Host();
    host.SetRunningScript(script.Session(), nullptr);
    CTermoraScript& child = host.Create(script.Session(), script.Id());
    const std::uint32_t childId = child.Id();
    if (child.Start(file, false))
        return ScriptSuspended;
    host.Discard(childId);
    if (script.Session())
        host.SetRunningScript(script.Session(), &script);
    return Report(script, statement, FormatString(LoadResourceString(IDS_UNABLE_TO_RUN), file));
}

ScriptResult ScriptControlCommands::CmdOption(CTermoraScript& script, ScriptStatement& statement)
{
    if (statement.parameters.isEmpty())
        return script.ReportString(statement, IDS_MISSING);
    static const struct
    {
        const char16_t* keyword;
        CTermoraScript::Dialog dialog;
    } positions[] = {
        {u"ASKFORPOS(", CTermoraScript::AskFor},
        {u"WAITFORPOS(", CTermoraScript::WaitFor},
        {u"CHECKLISTPOS(", CTermoraScript::CheckList},
        {u"TEXTBOXPOS(", CTermoraScript::TextBox},
    };
    // Options take effect one by one from the left, so those before a wrong one stay set.
    for (int n = 1; n <= statement.parameters.size(); ++n) {
        const QString& parameter = statement.parameters[n - 1];
        bool handled = false;
        for (const auto& position : positions) {
            if (!parameter.startsWith(QStringView(position.keyword), Qt::CaseInsensitive))
                continue;
            QString error;
            QPoint point;
            const int mode = script.ParseWindowPos(parameter, error, point, nullptr, n);
            CTermoraScript::Placement& placement = script.DialogPlacement(position.dialog);
            placement.mode = mode;
            placement.x = mode ? point.x() : 0;
            placement.y = mode ? point.y() : 0;
            if (!error.isEmpty())
                return Report(script, statement, error);
            handled = true;
            break;
        }
        if (handled)
            continue;
        if (parameter.startsWith(u"DATEFORMAT(", Qt::CaseInsensitive)) {
            // "DATEFORMAT(x)" becomes "x)" and then "x"; the last character is taken to be the
            // closing parenthesis.
            QString text = parameter.mid(parameter.indexOf(u'(') + 1);
            text.chop(1);
            const QString format = script.TakeToken(text);
            if (ScriptDates::ParseDateFormat(format).order < 0)
                return Report(script, statement, Invalid(n));
            script.SetDateFormat(format);
            continue;
        }
        return Report(script, statement, Invalid(n));
    }
    return ScriptContinue;
}

// Hands on the variable's present value, or an empty text when it has none. Names before a wrong
// one are already stored.
ScriptResult ScriptControlCommands::CmdGlobal(CTermoraScript& script, ScriptStatement& statement)
{
    if (statement.parameters.isEmpty())
        return script.ReportString(statement, IDS_MISSING);
    for (int n = 1; n <= statement.parameters.size(); ++n) {
        const QString& name = statement.parameters[n - 1];
        if (!name.startsWith(u'$'))
            return Report(script, statement,
                          FormatString(LoadResourceString(IDS_NOT_VARIABLE), n));
        const auto found = script.Variables().find(name);
        script.SetGlobal(name, found == script.Variables().end() ? QString() : found->second);
    }
    return ScriptContinue;
}

// The values are joined without a separator: "x" and "y" store "xy".
ScriptResult ScriptControlCommands::CmdSetVar(CTermoraScript& script, ScriptStatement& statement)
{
    if (statement.parameters.size() < 2)
        return script.ReportString(statement, IDS_MISSING);
    QString name = statement.parameters[0];
    if (!name.startsWith(u'$'))
        return Report(script, statement, FormatString(LoadResourceString(IDS_NOT_VARIABLE), 1));
    script.ResolveVariableName(name);
    QString value;
    for (int i = 1; i < statement.parameters.size(); ++i) {
        QString part = statement.parameters[i];
        QString ignored;
        script.ParameterValue(statement, part, ignored);
        value += part;
    }
    script.SetVariable(name, value);
    return ScriptContinue;
}

// A single parameter in the form of a command call goes to CallCommandAsFunction, whose result
// ends the command; everything else is evaluated as one expression and stored in the target.
ScriptResult ScriptControlCommands::CmdAssign(CTermoraScript& script, ScriptStatement& statement)
{
    if (statement.parameters.isEmpty())
        return script.ReportString(statement, IDS_MISSING);
    if (statement.parameters.size() == 1 && statement.parameters[0].endsWith(u')')) {
        const QString& parameter = statement.parameters[0];
        if (const ScriptCommand* row = ScriptCommandTable::FindCall(parameter)) {
            // The parenthesis stays with the arguments: "day(...)" leaves "(...)".
            const QString arguments = parameter.mid(QStringView(row->name).size());
            return script.CallCommandAsFunction(statement, *row, arguments);
        }
    }
    // Glues the split expression together again: "$a", "+" and "1" become "$a+1".
    const QString expression = statement.parameters.join(QString());
    QString error;
    const QString value = script.EvaluateExpression(statement, expression, error);
    // A command used as a function has reported its own error already.
    if (!error.isEmpty() && error == script.LastErrorReport())
        return script.LastErrorResult();
    if (!error.isEmpty())
        return Report(script, statement, error);
    QString target = statement.target;
    script.ResolveVariableName(target);
    script.SetVariable(target, value);
    return ScriptContinue;
}

// Goes back to the statement the error jump came from: origin 20 sets 19, so 20 runs again. The
// origin is then cleared, so a second "errorretry" without a new jump is reported as an invalid
// command.
ScriptResult ScriptControlCommands::CmdErrorRetry(CTermoraScript& script,
                                                  ScriptStatement& statement)
{
    if (!statement.parameters.isEmpty())
        return script.ReportString(statement, IDS_TOO_MANY);
    if (script.JumpOrigin() >= 0) {
        script.SetCurrentStatement(script.JumpOrigin() - 1);
        script.SetJumpOrigin(-1);
        return ScriptContinue;
    }
    return Report(script, statement,
                  FormatString(LoadResourceString(IDS_INVALID_COMMAND), statement.command));
}
