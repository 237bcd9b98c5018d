/*
 * Runs the script commands that measure, cut, search and change text, and the one that converts
 * between a screen position and a row and column. Each command has ScriptCommandFrame check the
 * parameter count and find the result variable, then reads its parameters through F::Value, tests
 * them and stores one result in a script variable. A refused parameter ends the command with the
 * report from F::Invalid, before anything is stored. No state is kept between calls. Only "find"
 * and "convert" look at the session, for its screen size and, in "find", the origin of a screen
 * area.
 */
#include "termora/script/ScriptStringCommands.h"

#include "common/NumberText.h"
#include "common/TextSplit.h"
#include "termora/engine/ports/SessionAutomation.h"
#include "termora/script/CTermoraScript.h"
#include "termora/script/ScriptCommandFrame.h"
#include "termora/script/ScriptPattern.h"
#include "termora/script/ScriptStatement.h"

#include <climits>

namespace {

using F = ScriptCommandFrame;

// Ends a command that succeeded. Numbers are stored as text too, so a command that computes one
// formats it first.
ScriptResult Store(CTermoraScript& script, const QString& variable, const QString& value)
{
    script.SetVariable(variable, value);
    return ScriptContinue;
}

// Only "A" to "Z" (or "a" to "z") change, as in the C locale.
QString AsciiCase(QString text, bool lower)
{
    // The case distance is 32 in ASCII, so "A" (65) becomes "a" (97). Accented and non-Latin
    // letters stay as they are, and the length never changes.
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (lower && u >= u'A' && u <= u'Z')
            c = QChar(u + 32);
        else if (!lower && u >= u'a' && u <= u'z')
            c = QChar(u - 32);
    }
    return text;
}

// Shared by "left" and "right", which differ only in the end of the text they keep. Parameter 0 is
// the result variable, 1 the text and 2 the count.
ScriptResult LeftOrRight(CTermoraScript& script, ScriptStatement& statement, bool left)
{
    QString variable;
    // F::Begin gives back a result only when the command must stop. An empty optional means that
    // `variable` is filled in and the command goes on.
    if (auto result = F::Begin(script, statement, 3, 3, variable))
        return *result;
    const QString text = F::Value(script, statement, 1);
    const QString countText = F::Value(script, statement, 2);
    // F::Invalid numbers parameters from 1 while F::Value counts from 0, so the value read at
    // index 2 is reported as parameter 3. The same shift holds in the other commands.
    if (!IsDecimalNumber(countText, false))
        return F::Invalid(script, statement, 3);
    const qint64 count = F::ToInt64(countText);
    // A count of zero or less is no error and gives an empty text. A count at or beyond the length
    // gives the whole text, so left and right below see only counts inside it.
    if (count <= 0)
        return Store(script, variable, QString());
    if (count >= text.size())
        return Store(script, variable, text);
    return Store(script, variable, left ? text.left(count) : text.right(count));
}

// The function form of "replace" and "trim": the result goes to the target and the first
// parameter is the text; in the statement form the first parameter is the variable, changed in
// place. The variable to store in, and the text; none after a report.
std::optional<ScriptResult> TextAndTarget(CTermoraScript& script, ScriptStatement& statement,
                                          int minimum, int maximum, QString& variable,
                                          QString& text)
{
    if (auto result = F::CheckCount(script, statement, minimum, maximum))
        return result;
    // A target counts only in enhanced syntax. In both forms the text is parameter 0, so the
    // callers read their further parameters from index 1 without asking which form was used.
    if (script.Enhanced() && !statement.target.isEmpty()) {
        variable = statement.target;
        script.ResolveVariableName(variable);
        text = F::Value(script, statement, 0);
        return std::nullopt;
    }
    const auto name = F::ResultVariable(script, statement);
    if (!name)
        return F::NotVariable(script, statement);
    variable = *name;
    text = F::Value(script, statement, 0);
    return std::nullopt;
}

bool IsTrimmed(QChar c, const QString& set)
{
    return set.contains(c);
}

// A delimiter of "getstringat": a set of characters, an exact string ("\" followed by at least
// two characters, the first not "\"), or a wildcard pattern (the side's option).
struct Delimiter
{
    // Set matches one character, so its length is 1. String and Pattern can match several, which
    // is why Find also reports a length.
    enum Kind { Set, String, Pattern } kind = Set;
    QString text;

    Delimiter(const QString& written, bool wildcards)
    {
        // The written text "\ab" searches for the exact string "ab". "\a" is too short and "\\a"
        // has a second backslash, so both stay sets, or patterns with the wildcard option. The
        // string form wins over that option.
        if (written.size() >= 3 && written[0] == u'\\' && written[1] != u'\\') {
            kind = String;
            text = written.mid(1);
        } else {
            kind = wildcards ? Pattern : Set;
            text = written;
        }
    }

    // The first occurrence at or after `from`: its index and length; -1 when none.
    int Find(const QString& source, int from, int& length) const
    {
        // QString::indexOf counts a negative start from the end of the text, so it is raised to 0
        // first.
        if (from < 0)
            from = 0;
        if (kind == Set) {
            for (int i = from; i < source.size(); ++i)
                if (text.contains(source[i])) {
                    length = 1;
                    return i;
                }
            return -1;
        }
        // The length is set here even when nothing is found, so callers must test the index before
        // they use it.
        if (kind == String) {
            const qsizetype found = source.indexOf(text, from);
            length = int(text.size());
            return int(found);
        }
        return ScriptPattern::FindText(source, text, from, &length);
    }
};

} // namespace

ScriptResult ScriptStringCommands::CmdLen(CTermoraScript& script, ScriptStatement& statement)
{
    QString variable;
    if (auto result = F::Begin(script, statement, 2, 2, variable))
        return *result;
    // The size counts UTF-16 units, so a character outside the basic plane counts as two.
    return Store(script, variable, QString::number(F::Value(script, statement, 1).size()));
}

ScriptResult ScriptStringCommands::CmdLCase(CTermoraScript& script, ScriptStatement& statement)
{
    QString variable;
    if (auto result = F::Begin(script, statement, 2, 2, variable))
        return *result;
    return Store(script, variable, AsciiCase(F::Value(script, statement, 1), true));
}

ScriptResult ScriptStringCommands::CmdUCase(CTermoraScript& script, ScriptStatement& statement)
{
    QString variable;
    if (auto result = F::Begin(script, statement, 2, 2, variable))
        return *result;
    return Store(script, variable, AsciiCase(F::Value(script, statement, 1), false));
}

ScriptResult ScriptStringCommands::CmdLeft(CTermoraScript& script, ScriptStatement& statement)
{
    return LeftOrRight(script, statement, true);
}

ScriptResult ScriptStringCommands::CmdRight(CTermoraScript& script, ScriptStatement& statement)
{
    return LeftOrRight(script, statement, false);
}

// Cuts from a 1-based start, with an optional count. For "abcdef", start 3 and count 2, the start
// becomes index 2 and the result is "cd".
ScriptResult ScriptStringCommands::CmdMid(CTermoraScript& script, ScriptStatement& statement)
{
    QString variable;
    if (auto result = F::Begin(script, statement, 3, 4, variable))
        return *result;
    const QString text = F::Value(script, statement, 1);
    const QString startText = F::Value(script, statement, 2);
    const QString countText = F::Value(script, statement, 3);
    if (!IsDecimalNumber(startText, false))
        return F::Invalid(script, statement, 3);
    // Starts 0 and 1 both mean the first character.
    const qint64 start = std::max<qint64>(F::ToInt64(startText) - 1, 0);
    if (start > INT_MAX)
        return F::Invalid(script, statement, 3);
    // An omitted count and an empty one are treated alike: the rest of the text is taken. A start
    // past the end gives an empty text, not a report.
    if (countText.isEmpty())
        return Store(script, variable, start >= text.size() ? QString() : text.mid(start));
    if (!IsDecimalNumber(countText, false))
        return F::Invalid(script, statement, 4);
    const qint64 count = F::ToInt64(countText);
    // The sum is tested as well as the count, so that the end of the cut also stays within an int.
    // A cut that merely runs past the text is shortened by mid.
    if (count > INT_MAX || start + count > INT_MAX)
        return F::Invalid(script, statement, 4);
    if (count <= 0 || start >= text.size())
        return Store(script, variable, QString());
    return Store(script, variable, text.mid(start, count));
}

ScriptResult ScriptStringCommands::CmdChr(CTermoraScript& script, ScriptStatement& statement)
{
    QString variable;
    if (auto result = F::Begin(script, statement, 2, 2, variable))
        return *result;
    const QString code = F::Value(script, statement, 1);
    if (!IsDecimalNumber(code, true))
        return F::Invalid(script, statement, 2);
    const int whole = F::ToInt(code);
    if (whole > 255)
        return F::Invalid(script, statement, 2);
    return Store(script, variable, QString(QChar(char16_t(unsigned(whole) & 0xFFFF))));
}

// Gives the 1-based place of the search text in the source, or "0" when it is absent. When the
// source is written as a screen area, the place is counted over the whole screen, not within the
// area's text.
ScriptResult ScriptStringCommands::CmdFind(CTermoraScript& script, ScriptStatement& statement)
{
    QString variable;
    if (auto result = F::Begin(script, statement, 3, 5, variable))
        return *result;
    // A value the command was called with is no screen area as written.
    const bool written = !(statement.flags & ScriptStatement::kValues);
    // The area has to be recognised in the parameter as written, because F::Value yields the text
    // to search, which no longer tells where on the screen it came from.
    const QString& text = statement.parameters[1];
    int rect[4] = {};
    bool rectangle = false;
    const bool area = written && script.ParseScreenArea(text, rect, rectangle);
    // A rectangle area the session refuses has no offsets to give.
    if (!area && written && text.startsWith(u"$SCREEN(", Qt::CaseSensitive)
        && text.endsWith(u"rect)", Qt::CaseInsensitive))
        return F::Invalid(script, statement, 2);
    const QString source = F::Value(script, statement, 1);
    const QString search = F::Value(script, statement, 2);
    bool wildcards = false;
    QString startText;
    bool haveStart = false;
    // The option and the start position may come in either order. The option is compared as
    // written, not evaluated, and a second parameter that is not the option is refused.
    for (int n = 3; n < statement.parameters.size(); ++n) {
        if (statement.parameters[n].compare(u"usewildcards", Qt::CaseInsensitive) == 0) {
            wildcards = true;
            continue;
        }
        if (haveStart)
            return F::Invalid(script, statement, 4);
        startText = F::Value(script, statement, n);
        haveStart = true;
    }
    if (source.isEmpty())
        return F::Invalid(script, statement, 2);
    if (search.isEmpty())
        return F::Invalid(script, statement, 3);
    qint64 start = 1;
    if (haveStart) {
        if (!IsDecimalNumber(startText, false))
            return F::Invalid(script, statement, 4);
        start = F::ToInt64(startText);
    }
    // The start is 1-based and must lie on a character of the source. Without a start parameter
    // the search begins at 1.
    if (start < 1 || start > source.size())
        return F::Invalid(script, statement, 4);
    const int found = wildcards ? ScriptPattern::FindText(source, search, int(start - 1))
                                : int(source.indexOf(search, start - 1));
    if (found < 0)
        return Store(script, variable, QStringLiteral("0"));
    // From here the offset is 0-based. The 1 added when storing keeps a match at the very
    // beginning apart from the "0" of no match.
    qint64 offset = found;
    if (area && script.Session()) {
        const qint64 columns = script.Session()->Columns();
        if (rectangle) {
            // A rectangle's text wraps at its own width, so the match is split into row and column
            // inside it first. With 80 columns, left 10, right 30, top 4 and match 25, the width
            // is 20, the offset 15 + 5 * 80 = 415 and the result 416.
            const qint64 width = rect[2] - rect[0];
            offset = (found % width + rect[0]) + (found / width + rect[1]) * columns;
        } else {
            // Any other area runs on across full screen lines, so only its starting cell is added.
            // Match 25 from row 4, column 10 on 80 columns gives 25 + 320 + 10 = 355, stored as
            // 356.
            offset = found + rect[1] * columns + rect[0];
        }
    }
    return Store(script, variable, QString::number(offset + 1));
}

// Three parameters turn a position into its row or column; four turn a row and a column into a
// position. All these numbers are 1-based.
ScriptResult ScriptStringCommands::CmdConvert(CTermoraScript& script, ScriptStatement& statement)
{
    F::InsertTarget(script, statement);
    SessionAutomation* session = script.Session();
    // The session is tested before the parameters are counted, so without one the report is the
    // same whatever the parameters are.
    if (!session)
        return F::NotActive(script, statement);
    QString name;
    if (auto result = F::Begin(script, statement, 3, 4, name))
        return *result;
    const QString first = F::Value(script, statement, 1);
    const QString second = F::Value(script, statement, 2);
    const QString third = F::Value(script, statement, 3);
    if (!IsDecimalNumber(first, false))
        return F::Invalid(script, statement, 2);
    // At least one column is assumed, because the width is a divisor below.
    const qint64 columns = std::max(session->Columns(), 1);
    const qint64 rows = session->Rows();
    const qint64 a = F::ToInt(first);
    if (statement.parameters.size() == 3) {
        // On 80 columns, position 416 gives row 415 / 80 + 1 = 6 and column 415 % 80 + 1 = 16.
        if (second.compare(u"ROW", Qt::CaseInsensitive) == 0)
            return Store(script, name, QString::number((a - 1) / columns + 1));
        if (second.compare(u"COL", Qt::CaseInsensitive) == 0)
            return Store(script, name, QString::number((a - 1) % columns + 1));
        return F::Invalid(script, statement, 3);
    }
    if (!IsDecimalNumber(second, false))
        return F::Invalid(script, statement, 3);
    if (third.compare(u"POS", Qt::CaseInsensitive) != 0)
        return F::Invalid(script, statement, 4);
    const qint64 column = F::ToInt(second);
    // A row or column outside the screen is no error: the variable becomes empty, which a script
    // can test.
    if (a < 1 || a > rows || column < 1 || column > columns)
        return Store(script, name, QString());
    // The reverse of the ROW and COL forms: row 6, column 16 on 80 columns gives 5 * 80 + 16 =
    // 416.
    return Store(script, name, QString::number((a - 1) * columns + column));
}

ScriptResult ScriptStringCommands::CmdReplace(CTermoraScript& script, ScriptStatement& statement)
{
    QString variable;
    QString text;
    if (auto result = TextAndTarget(script, statement, 3, 3, variable, text))
        return *result;
    const QString searched = F::Value(script, statement, 1);
    const QString replacement = F::Value(script, statement, 2);
    // An empty search text would match between all characters, so the text is then stored
    // unchanged.
    if (!searched.isEmpty()) {
        // A shorter replacement can make new occurrences; passes go on until one changes
        // nothing (each pass shortens the text, so they end).
        const bool repeat = replacement.size() < searched.size();
        // Replacing two spaces by one in a run of four leaves two, then one, and a third pass
        // changes nothing and ends the loop. An equal or longer replacement gets a single pass,
        // since "a" replaced by "aa" would never settle.
        for (;;) {
            const QString before = text;
            text.replace(searched, replacement);
            if (!repeat || text == before)
                break;
        }
    }
    return Store(script, variable, text);
}

ScriptResult ScriptStringCommands::CmdTrim(CTermoraScript& script, ScriptStatement& statement)
{
    QString variable;
    QString text;
    if (auto result = TextAndTarget(script, statement, 1, 3, variable, text))
        return *result;
    // The parameter is a set of characters, each trimmed on its own, not a string to match as a
    // whole. Without it only spaces are trimmed.
    QString set = F::Value(script, statement, 1);
    const QString mode = F::Value(script, statement, 2);
    if (set.isEmpty())
        set = QStringLiteral(" ");
    // The word "crlf" is a special case, not a set of four letters: it strips carriage returns and
    // line feeds from the end only, and the mode has no effect.
    if (set.compare(u"crlf", Qt::CaseInsensitive) == 0) {
        while (text.endsWith(u'\r') || text.endsWith(u'\n'))
            text.chop(1);
        return Store(script, variable, text);
    }
    const bool left = mode.compare(u"left", Qt::CaseInsensitive) == 0;
    const bool right = mode.compare(u"right", Qt::CaseInsensitive) == 0;
    if (!mode.isEmpty() && !left && !right)
        return F::Invalid(script, statement, 3);
    // Each side is skipped only when the other one was asked for, so an empty mode trims both.
    // With set "x", "xxabx" becomes "xxab" here and "ab" below.
    if (!left)
        while (!text.isEmpty() && IsTrimmed(text.back(), set))
            text.chop(1);
    if (!right) {
        qsizetype i = 0;
        while (i < text.size() && IsTrimmed(text[i], set))
            ++i;
        text.remove(0, i);
    }
    return Store(script, variable, text);
}

// Cuts out the piece of the source around a position, from behind the delimiter on its left up to
// the delimiter on its right. Position 0 instead takes the piece behind the first left delimiter.
ScriptResult ScriptStringCommands::CmdGetStringAt(CTermoraScript& script,
                                                  ScriptStatement& statement)
{
    QString target;
    if (auto result = F::BeginUnchecked(script, statement, 3, 8, target))
        return *result;
    const QString source = F::Value(script, statement, 1);
    const QString positionText = F::Value(script, statement, 2);
    // An empty parameter counts as omitted, so an empty delimiter cannot be asked for: it becomes
    // a space.
    auto valueOr = [&](int index, const QString& fallback) {
        const QString value = F::Value(script, statement, index);
        return value.isEmpty() ? fallback : value;
    };
    const QString lengthText = valueOr(3, QStringLiteral("1"));
    const QString leftText = valueOr(4, QStringLiteral(" "));
    const QString rightText = valueOr(5, QStringLiteral(" "));
    bool leftWild = false;
    bool rightWild = false;
    for (int n = 6; n < statement.parameters.size(); ++n) {
        const QString& option = statement.parameters[n];
        if (option.compare(u"leftwildcards", Qt::CaseInsensitive) == 0)
            leftWild = true;
        else if (option.compare(u"rightwildcards", Qt::CaseInsensitive) == 0)
            rightWild = true;
        else if (option.compare(u"usewildcards", Qt::CaseInsensitive) == 0)
            leftWild = rightWild = true;
        else
            return F::Invalid(script, statement, n + 1);
    }
    // BeginUnchecked leaves the test of the target to the command. It comes after the options, so
    // a bad option is reported first.
    if (!target.startsWith(u'$'))
        return F::NotVariable(script, statement);
    const qint64 size = source.size();
    if (!IsDecimalNumber(positionText, false))
        return F::Invalid(script, statement, 3);
    const qint64 p = F::ToInt64(positionText);
    if (p < 0 || p > size)
        return F::Invalid(script, statement, 3);
    if (!IsDecimalNumber(lengthText, false))
        return F::Invalid(script, statement, 4);
    const qint64 n = F::ToInt64(lengthText);
    if (n < 1 || n > size - p)
        return F::Invalid(script, statement, 4);
    const Delimiter left(leftText, leftWild);
    const Delimiter right(rightText, rightWild);
    // `s` is the 0-based index where the result starts and `v` the 1-based position from which the
    // length is counted; `v` stays at p unless p is 0.
    qint64 s = 0;
    qint64 v = p;
    int length = 0;
    if (left.kind == Delimiter::Set) {
        if (p >= 1) {
            // The search runs backwards from the character at p itself. In "ab cde fg" with p 5
            // (the "d") it meets the space at index 2, so s is 3. Without a delimiter s stays 0,
            // the start of the text.
            for (qint64 i = p - 1; i >= 0; --i)
                if (left.text.contains(source[i])) {
                    s = i + 1;
                    break;
                }
        } else {
            // With p 0 the first delimiter sets both values. In "x=12;y" with "=" it is found at
            // index 1, so s is 2 and v is 3.
            const int i = left.Find(source, 0, length);
            s = i < 0 ? 0 : i + 1;
            v = i < 0 ? 0 : s + 1;
        }
    } else if (p >= 1) {
        // The last occurrence that begins before the character at p.
        int at = left.Find(source, 0, length);
        // Strings and patterns are searched forwards, keeping the end of the latest match.
        // Stepping on by one character, not by the match length, also finds overlapping matches.
        while (at >= 0 && at < p - 1) {
            s = at + length;
            at = left.Find(source, at + 1, length);
        }
    } else {
        const int i = left.Find(source, 0, length);
        s = i < 0 ? 0 : i + length;
        v = i < 0 ? 0 : s + 1;
    }
    // The right delimiter is looked for only behind the n characters that start at v, so
    // delimiters among them stay in the result. For "ab cde fg", p 5 and n 1 this is index 5; the
    // space at 6 ends the piece, giving "cde".
    const qint64 from = std::max<qint64>(v + n - 1, 0);
    qint64 e = from >= size ? -1 : right.Find(source, int(from), length);
    // Without a right delimiter the piece runs to the end of the text.
    if (e < 0)
        e = size;
    // A left match can end at or behind the right one. The result is then empty; the test also
    // keeps mid from getting a length of -1, which means the rest of the text.
    const QString result = s < e ? source.mid(s, e - s) : QString();
    script.SetVariable(target, result);
    return ScriptContinue;
}

// Gives the field with a 1-based number from a separated text. A number beyond the last field
// gives an empty value, not a report.
ScriptResult ScriptStringCommands::CmdGetField(CTermoraScript& script, ScriptStatement& statement)
{
    QString target;
    if (auto result = F::BeginUnchecked(script, statement, 3, 4, target))
        return *result;
    QString text = F::Value(script, statement, 1);
    const QString numberText = F::Value(script, statement, 2);
    // The comma stands in only when the parameter is absent. One that is given but empty is passed
    // on as it is.
    const QString separator =
        statement.parameters.size() > 3 ? F::Value(script, statement, 3) : QStringLiteral(",");
    if (!target.startsWith(u'$'))
        return F::NotVariable(script, statement);
    if (!IsDecimalNumber(numberText, false) || F::ToInt64(numberText) < 1)
        return F::Invalid(script, statement, 3);
    if (separator.size() > 1)
        return F::Invalid(script, statement, 4);
    // No more pieces than the text holds: later ones are all empty.
    const qint64 n = std::min<qint64>(F::ToInt64(numberText), text.size() + 2);
    QString piece;
    // Each round takes the next piece off the front of `text`, and the last one taken is the
    // answer: field 2 of "a,b,c" needs two rounds. Three characters hold at most four fields, so
    // the limit of five rounds already yields the empty piece that any higher number would.
    for (qint64 i = 0; i < n; ++i)
        piece = SplitAtAnyOf(text, separator);
    script.SetVariable(target, piece);
    return ScriptContinue;
}
