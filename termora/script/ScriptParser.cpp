/*
 * Reads script lines into statements in file order. ParseStatement has ParseCommand split off the
 * label and the command word, then ParseChain collects the parameters and any commands after
 * "then". ParseLoop calls ParseParameters once for each parameter and steers by the position it
 * returns: 0 moves to the next line, the line's length ends the statement. The index of the last
 * line used travels back up, so that BuildStatements goes on after it. The syntax flag is the only
 * state; everything else is passed along.
 */
#include "termora/script/ScriptParser.h"

#include "termora/script/ScriptText.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Gives the line's size when only blanks are left, so callers compare with the size before they
// index.
int SkipBlanks(const QString& line, int p)
{
    while (p < line.size() && ScriptText::IsBlank(line[p]))
        ++p;
    return p;
}

// The end of a "(" group from i (on the "("), nesting counted, quotes not considered: the index
// after the matching ")", or the line's end.
int SkipParenGroup(const QString& line, int i)
{
    // In "(a(b)c),d" from 0 the depth goes 1, 2, 1, 0 and the result is 7, the comma's index.
    int depth = 0;
    for (int j = i; j < line.size(); ++j) {
        if (line[j] == u'(')
            ++depth;
        else if (line[j] == u')' && --depth == 0)
            return j + 1;
    }
    return int(line.size());
}

// "=", "if" and "elseif" separate their parameters by blanks (expressions and conditions).
bool IsBlankSeparated(const QString& command)
{
    // The command is in lower case by now; "=" is what ParseCommand stores for an assignment.
    return command == u"=" || command == u"if" || command == u"elseif";
}

// The end of an expression from i: the next comma outside quotes and parentheses, or the line's
// end.
int ExpressionEnd(const QString& line, int i)
{
    const int length = int(line.size());
    while (i < length && line[i] != u',') {
        int close = -1;
        if (line[i] == u'"')
            close = ScriptText::FindClosingQuote(line, i);
        else if (line[i] == u'(')
            close = ScriptText::FindClosingParen(line, i);
        else {
            ++i;
            continue;
        }
        // A closed group is stepped over whole, so a comma inside it doesn't end the expression.
        i = close < 0 ? length : close + 1;
    }
    return i;
}

} // namespace

bool ScriptParser::IsComment(const QString& line) const
{
    if (m_enhanced) {
        const int p = SkipBlanks(line, 0);
        return p >= line.size() || line[p] == u'*' || line[p] == u'\'';
    }
    // Nothing is skipped first in the plain syntax: a line of blanks is no comment and becomes a
    // statement without a command.
    return line.isEmpty() || line[0] == u'*';
}

std::vector<ScriptStatement> ScriptParser::BuildStatements(const QStringList& lines) const
{
    std::vector<ScriptStatement> statements;
    for (int i = 0; i < lines.size(); ++i) {
        if (IsComment(lines[i]))
            continue;
        ScriptStatement statement;
        // The index moves to the last line the statement used, so the loop's own step lands on the
        // first unread one.
        i = ParseStatement(statement, lines, i);
        statements.push_back(std::move(statement));
    }
    return statements;
}

int ScriptParser::ParseStatement(ScriptStatement& statement, const QStringList& lines,
                                 int lineIndex, int from) const
{
    // A line with only a label still yields a statement; its empty command is what FindLabel goes
    // by.
    const int position = ParseCommand(statement, lines, lineIndex, from);
    if (position < 0)
        return lineIndex;
    return ParseChain(statement, lines, lineIndex, position, statement.command == u"filetransfer");
}

int ScriptParser::ParseCommand(ScriptStatement& statement, const QStringList& lines,
                               int lineIndex, int from) const
{
    const QString& line = lines[lineIndex];
    statement.lineNumber = lineIndex + 1;
    // In the plain syntax an indented line gives an empty word at once and so holds no command.
    int p = m_enhanced ? SkipBlanks(line, from) : from;
    auto readWord = [&]() {
        const int start = p;
        while (p < line.size()) {
            const QChar c = line[p];
            if (ScriptText::IsBlank(c) || c == u'"')
                break;
            // This lets "$x=5" and "round(2.5)" be split without blanks around the sign.
            if (m_enhanced && (c == u'(' || c == u'='))
                break;
            ++p;
        }
        return line.mid(start, p - start);
    };
    QString word = readWord();
    // The colon stays part of the stored label. A command may follow on the same line, so a second
    // word is read.
    if (!word.isEmpty() && (word.endsWith(u':') || word.startsWith(u':'))) {
        statement.label = word;
        p = SkipBlanks(line, p);
        word = readWord();
    }
    if (word.isEmpty())
        return -1;
    if (m_enhanced) {
        const int next = SkipBlanks(line, p);
        // The target must begin with "$". For "$x = 5" the "=" is at 3 and the parameters begin at
        // 4.
        if (next < line.size() && line[next] == u'=' && word.startsWith(u'$')) {
            statement.target = word;
            statement.command = QStringLiteral("=");
            statement.flags |= ScriptStatement::kAssignment;
            return next + 1;
        }
        if (next < line.size() && line[next] == u'(') {
            statement.flags |= ScriptStatement::kCallForm;
            statement.command = word.toLower();
            // The position stays on the "(", so the parentheses become part of the first
            // parameter's text.
            return next;
        }
    }
    statement.command = word.toLower();
    // Steps over the character that ended the word. When the word ends the line this lies past its
    // size, and ParseLoop then reads no parameters.
    return p + 1;
}

int ScriptParser::ParseParameters(ScriptStatement& statement, const QStringList& lines,
                                  int lineIndex, int position, int parameter) const
{
    const QString& line = lines[lineIndex];
    const int length = int(line.size());
    // With only blanks left no parameter is added, so the list can be shorter than the index the
    // caller asked for.
    int p = SkipBlanks(line, position);
    if (p >= length)
        return length;
    const bool callForm = m_enhanced && (statement.flags & ScriptStatement::kCallForm);
    int index = parameter;
    // All pieces of a call are joined in parameter 0, and the "_" that carried it over is dropped
    // first. "f(1, _" followed by "2)" is stored as "(1, _" and then becomes "(1, 2)".
    if (callForm && parameter > 0 && !statement.parameters.isEmpty()) {
        index = 0;
        if (statement.parameters[0].endsWith(u'_'))
            statement.parameters[0].chop(1);
    }
    while (statement.parameters.size() <= index)
        statement.parameters.append(QString());

    QString text;
    const int start = p;
    if (line[p] == u'"') {
        // The enhanced syntax keeps the quotes in the text, which tells a quoted text from a name
        // later on; the plain one drops them here.
        if (m_enhanced) {
            const int close = ScriptText::FindClosingQuote(line, p);
            const int end = close < 0 ? length : close + 1;
            text = line.mid(p, end - p);
            p = end;
        } else {
            ++p;
            while (p < length) {
                if (line[p] == u'"') {
                    // Two quotes in a row stand for one, so "a""b" gives a"b; a single one ends
                    // the parameter.
                    if (p + 1 < length && line[p + 1] == u'"') {
                        text.append(u'"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                text.append(line[p]);
                ++p;
            }
        }
    } else {
        while (p < length) {
            const QChar c = line[p];
            if (c == u',' || ScriptText::IsBlank(c))
                break;
            // Blanks and commas inside parentheses belong to the parameter, so the group is
            // skipped whole.
            if (c == u'(') {
                p = SkipParenGroup(line, p);
                continue;
            }
            if (m_enhanced && c == u'"') {
                const int close = ScriptText::FindClosingQuote(line, p);
                p = close < 0 ? length : close + 1;
                continue;
            }
            ++p;
        }
        // A comma where a parameter begins: in the call form the text continues with it; in a
        // comma list the parameter is empty and the list goes on after that comma.
        if (p == start && callForm)
            ++p;
        text = line.mid(start, p - start);
        // The loop stops at a blank, but an unclosed "(" takes the line to its end, trailing
        // blanks included. They must go for a closing "_" to be found as the last character.
        while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
            text.chop(1);
        // A blank between a function's name and its "(" is closed up: "$x = round (2.5)" stores
        // "round(2.5)". The flag makes the pieces that follow join parameter 0.
        if ((statement.flags & ScriptStatement::kAssignment) && !text.startsWith(u'$')) {
            const int next = SkipBlanks(line, p);
            if (next < length && line[next] == u'(') {
                const int close = ScriptText::FindClosingParen(line, next);
                if (close >= 0) {
                    text += line.mid(next, close + 1 - next);
                    p = close + 1;
                    statement.flags |= ScriptStatement::kCallForm;
                }
            }
        }
    }
    // A parameter of an ordinary command followed by "&" is an expression: it runs on to the next
    // comma, and its value is taken when the command runs.
    if (m_enhanced && !callForm && !IsBlankSeparated(statement.command)) {
        const int next = SkipBlanks(line, p);
        if (next < length && line[next] == u'&') {
            p = ExpressionEnd(line, next);
            // Taken again from the parameter's start, so the part before the "&" and its quotes
            // stay in: "a" & $b is one text.
            text = line.mid(start, p - start);
            while (!text.isEmpty() && ScriptText::IsBlank(text.back()))
                text.chop(1);
            // One bit stands for each index, and a shift by 64 or more is undefined; parameters
            // from 64 on keep their text but are not marked.
            if (index < 64)
                statement.expressions |= quint64(1) << index;
        }
    }
    // Appended, not assigned: a call may have earlier pieces here, and a "filetransfer" parameter
    // already holds its name and "=".
    statement.parameters[index] += text;

    // The first comma directly after a parameter switches the statement to comma rules for good,
    // even an "if".
    if (m_enhanced && !callForm && p < length && line[p] == u',')
        statement.flags |= ScriptStatement::kCommas;

    const QString& command = statement.command;
    const bool blankSeparated =
        m_enhanced && !(statement.flags & ScriptStatement::kCommas)
        && (IsBlankSeparated(command) || (statement.flags & ScriptStatement::kCallForm));
    if (blankSeparated) {
        p = SkipBlanks(line, p);
        // The "_" may be the last character of the parameter or stand alone after a blank; both
        // carry the statement on to the next line.
        if (statement.parameters[index].endsWith(u'_') || (p < length && line[p] == u'_'))
            return 0;
        if (p >= length || line[p] == u'\'')
            return length;
        return p;
    }
    if (p < length && line[p] == u',') {
        // For "x,y" the result is 2, where y begins. For "x, y" it is 0: the list goes on with the
        // next line and this y is not read.
        if (p + 1 >= length || ScriptText::IsBlank(line[p + 1]))
            return 0;
        return p + 1;
    }
    return length;
}

int ScriptParser::ParseLoop(ScriptStatement& statement, const QStringList& lines, int lineIndex,
                            int position, bool fileTransfer, ThenStart& then) const
{
    int parameter = 0;
    int last = lineIndex;
    int line = lineIndex;
    int p = position;
    // The condition of an "if" ends at its first "then"; a command after it is its own.
    const bool condition = m_enhanced && !fileTransfer
                           && (statement.command == u"if" || statement.command == u"elseif");
    // An empty line has no position below its size, so it ends the statement here, before the
    // comment test could skip it.
    while (line < lines.size() && p < lines[line].size()) {
        // Set before the comment test, so comment lines inside a continued statement count as
        // used.
        last = line;
        if (line != lineIndex && p == 0 && IsComment(lines[line])) {
            ++line;
            continue;
        }
        int next;
        // The name up to and including "=" is copied as written, blanks too, and only the value
        // follows the quote and comma rules. "a=b,c=d" gives "a=b" and then, from position 4,
        // "c=d". Without "=" the rest of the line is one parameter.
        if (fileTransfer) {
            const QString& text = lines[line];
            const int start = SkipBlanks(text, p);
            const int equals = int(text.indexOf(u'=', start));
            while (statement.parameters.size() <= parameter)
                statement.parameters.append(QString());
            if (equals < 0) {
                statement.parameters[parameter] += text.mid(start);
                next = int(text.size());
            } else {
                statement.parameters[parameter] += text.mid(start, equals + 1 - start);
                next = ParseParameters(statement, lines, line, equals + 1, parameter);
            }
        } else {
            next = ParseParameters(statement, lines, line, p, parameter);
        }
        // A "then" in first place is no end, since a condition has to come before it. The size is
        // checked because the last call may have added nothing.
        if (condition && parameter >= 1 && parameter < statement.parameters.size()
            && statement.parameters[parameter].compare(u"then", Qt::CaseInsensitive) == 0) {
            // The command follows on this line, or on the next line that is no comment after
            // " _"; nothing after "then" (the end of the line, a comment) makes a block.
            if (next != 0) {
                if (next < lines[line].size())
                    then = {line, next};
                return line;
            }
            int commandLine = line + 1;
            while (commandLine < lines.size() && IsComment(lines[commandLine]))
                ++commandLine;
            // The script ends before a command was found, so the "if" takes all lines up to the
            // last.
            if (commandLine >= lines.size())
                return int(lines.size()) - 1;
            then = {commandLine, 0};
            return commandLine;
        }
        ++parameter;
        if (next == 0) {
            ++line;
            p = 0;
        } else {
            // A position that has not moved forward ends the line instead of being read again,
            // which keeps the loop from standing still.
            p = next > p ? next : int(lines[line].size());
        }
    }
    return last;
}

int ScriptParser::ParseChain(ScriptStatement& statement, const QStringList& lines, int lineIndex,
                             int position, bool fileTransfer) const
{
    ThenStart then;
    int last = ParseLoop(statement, lines, lineIndex, position, fileTransfer, then);
    std::vector<ScriptStatement> commands;
    std::vector<ThenStart> starts;
    while (then.line >= 0) {
        // Taking the start out resets it to line -1, so the loop goes on only when this command
        // holds a "then" of its own.
        starts.push_back(std::exchange(then, ThenStart()));
        ScriptStatement& command = commands.emplace_back();
        const int start = ParseCommand(command, lines, starts.back().line, starts.back().position);
        // Text without a command word takes just its own line.
        last = start < 0 ? starts.back().line
                         : ParseLoop(command, lines, starts.back().line, start,
                                     command.command == u"filetransfer", then);
    }
    // Every statement of the chain ends where the innermost command ends.
    for (int i = int(commands.size()) - 1; i >= 0; --i)
        AttachThenCommand(i == 0 ? statement : commands[std::size_t(i) - 1], commands[std::size_t(i)],
                          lines, starts[std::size_t(i)], last);
    return last;
}

void ScriptParser::AttachThenCommand(ScriptStatement& holder, const ScriptStatement& command,
                                     const QStringList& lines, ThenStart start, int last)
{
    // Kept as written, so that it runs as it would on a line of its own.
    QString text = lines[start.line].mid(start.position);
    for (int i = start.line + 1; i <= last; ++i)
        text += u'\n' + lines[i];
    if (text.trimmed().isEmpty())
        return;
    holder.thenCommand = text;
    // Its words follow "then" (a text that holds no command word stands as one), so that a
    // command after "then" is never taken for the end of a block's "if".
    const qsizetype before = holder.parameters.size();
    // "if $a then $b = 1" ends up with the parameters $a, then, $b, = and 1.
    for (const QString* word : {&command.label, &command.target, &command.command})
        if (!word->isEmpty())
            holder.parameters.append(*word);
    if (holder.parameters.size() == before)
        holder.parameters.append(text.trimmed());
    else
        holder.parameters.append(command.parameters);
}

int ScriptParser::FindLabel(const std::vector<ScriptStatement>& statements, const QString& label)
{
    if (label.isEmpty())
        return -2;
    for (int i = 0; i < int(statements.size()); ++i) {
        // A label with a command gives the index before it, so that the step to the next statement
        // runs that command. In statement 0 this is -1, which is why -2 stands for not found. Of
        // equal labels the first wins.
        if (statements[i].label == label)
            return statements[i].command.isEmpty() ? i : i - 1;
    }
    return -2;
}

int ScriptParser::FindStatement(const std::vector<ScriptStatement>& statements,
                                const QString& command, const std::optional<QString>& first,
                                int start)
{
    for (int i = std::max(start, 0); i < int(statements.size()); ++i) {
        const ScriptStatement& statement = statements[i];
        // Compared exactly with the stored lower-case word, so the caller must pass the command in
        // lower case.
        if (statement.command != command)
            continue;
        if (first) {
            // When a first parameter is asked for, a statement without parameters never fits.
            if (statement.parameters.isEmpty()
                || statement.parameters[0].compare(*first, Qt::CaseInsensitive) != 0)
                continue;
        }
        return i;
    }
    return -1;
}
