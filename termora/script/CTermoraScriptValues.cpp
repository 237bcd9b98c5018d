// CTermoraScript: variables, built-in variables, "$" functions and the global store.
#include "termora/script/ScriptStringIds.h"
#include "termora/script/CTermoraScript.h"

#include "common/DateHelpers.h"
#include "common/EnvironmentReferences.h"
#include "common/FileErrorCause.h"
#include "common/FormatString.h"
#include "common/NumberText.h"
#include "common/ResourceText.h"
#include "common/SystemInfo.h"
#include "common/TextSplit.h"
#include "termora/engine/ports/SessionAutomation.h"
#include "termora/script/ScriptDates.h"
#include "termora/script/ScriptFileCommands.h"
#include "termora/script/ScriptFrame.h"
#include "termora/script/ScriptGlobalStore.h"
#include "termora/script/ScriptPattern.h"
#include "termora/script/ScriptText.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>

using namespace scriptids;

namespace {

// Nesting of values inside values (names inside names, functions inside functions) beyond which
// a text is taken as it stands.
constexpr int kMaximumNesting = 32;

// A whole number as IsDecimalNumber accepts it, within 32 bits.
bool ToNumber(const QString& text, int& value)
{
    // The number is read in 64 bits so that the range can be tested: "3000000000" parses but is
    // above INT_MAX and is refused. On failure `value` keeps what it held.
    if (!IsDecimalNumber(text, false))
        return false;
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    if (!ok || number < INT_MIN || number > INT_MAX)
        return false;
    value = int(number);
    return true;
}

// The values looked up for one outermost value: beyond it (names made of names made of names...)
// a text is taken as it stands, so no text makes the lookup work without end.
constexpr int kMaximumLookups = 20000;

// Both counters are shared by all scripts and have no lock, so lookups must stay on one thread.
// They are global because GetVariableValue and ResolveVariableName call each other and must count
// together.
int g_valueDepth = 0;
int g_valueLookups = 0;

// Counts one running lookup for as long as it lives, so each early return in the functions below
// gives its level back.
class NestingGuard
{
public:
    explicit NestingGuard(int& depth) : m_depth(depth)
    {
        // A depth of 0 means an outermost value, which starts the lookup count afresh; nested
        // lookups add to the same count.
        if (m_depth++ == 0)
            g_valueLookups = 0;
        ++g_valueLookups;
    }
    ~NestingGuard() { --m_depth; }
    // Depth 32 and lookup 20000 are still allowed; the next one of either is too many.
    bool TooDeep() const { return m_depth > kMaximumNesting || g_valueLookups > kMaximumLookups; }
    // A copy would lower the depth a second time when destroyed.
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    int& m_depth;
};

} // namespace

// Cuts the next token off the front of `text` and completes a name made of other names, but does
// not look up the finished name. The outer quotes go last: a quoted token does not start with "$",
// so ResolveVariableName leaves its content alone. A lone quote is shorter than two characters and
// stays.
QString CTermoraScript::TakeToken(QString& text)
{
    QString token = ScriptText::TakeRawToken(text);
    ResolveVariableName(token);
    if (token.size() >= 2 && token.startsWith(u'"') && token.endsWith(u'"'))
        token = token.mid(1, token.size() - 2);
    return token;
}

// Replaces `value` in place by what it stands for. The result is 1 on every path; an unknown name
// is reported through `error`, and `value` then stays as written. An empty or too deeply nested
// value is also left as it is.
int CTermoraScript::GetVariableValue(QString& value, QString& error)
{
    NestingGuard nesting(g_valueDepth);
    if (value.isEmpty() || nesting.TooDeep())
        return 1;
    // Text without a leading "$" stands for itself, apart from a %NAME% reference and, in enhanced
    // mode, a quoted text, which is read by the quoting rules.
    if (!value.startsWith(u'$')) {
        if (value.size() >= 2 && value.startsWith(u'%') && value.endsWith(u'%')) {
            ExpandEnvironmentReferences(value);
        } else if (m_enhanced && value.size() > 1 && value.startsWith(u'"') && value.endsWith(u'"')) {
            int index = 0;
            value = ScriptText::ReadQuotedText(value, index);
        }
        return 1;
    }
    // Tested before the bracket form, so nothing after the prefix is looked up: "$LITERAL$A" gives
    // "$A" even when $A has a value.
    if (value.startsWith(u"$LITERAL")) {
        value = value.mid(8);
        return 1;
    }
    // The name ends at the first "(" and the content runs to the final ")". For "$LEN($A)" the
    // bracket is at 4, so the name is "$LEN" and the content is the 8 - 4 - 2 = 2 characters "$A".
    if (value.endsWith(u')') && value.contains(u'(')) {
        const qsizetype open = value.indexOf(u'(');
        const QString inner = value.mid(open + 1, value.size() - open - 2);
        QStringList arguments;
        QString list = inner;
        // Each argument is valued before the function is known, while `inner` keeps the written
        // form that $SCREEN and $FIND need.
        while (!ScriptText::TrimLeft(list).isEmpty())
            arguments.append(ArgumentValue(ScriptText::TakeRawToken(list)));
        ValueOfCall(value, value.left(open), inner, arguments, false, error);
        return 1;
    }
    // A start of 0 and a count of -1 ask for the whole value.
    ValueOfName(value, value, 0, -1, error);
    return 1;
}

int CTermoraScript::ParameterValue(const ScriptStatement& statement, QString& value,
                                   QString& error)
{
    // These parameters are values already; a second lookup would take a value that happens to
    // begin with "$" for a name.
    if (statement.flags & ScriptStatement::kValues)
        return 1;
    return GetVariableValue(value, error);
}

// The quotes come off before the lookup, so a quoted "$A" is looked up too. The error is dropped:
// an unknown name reaches the function as its own text.
QString CTermoraScript::ArgumentValue(const QString& written)
{
    QString value = written;
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    QString ignored;
    GetVariableValue(value, ignored);
    return value;
}

// Tries three readings in turn: a function, a substring of a variable, and a variable whose name
// includes the brackets.
void CTermoraScript::ValueOfCall(QString& value, const QString& name, const QString& inner,
                                 const QStringList& arguments, bool evaluated, QString& error)
{
    QString result;
    // False means "not a function call that can be answered", not an error. "$LEFT(abc,x)" fails
    // on the count, is no substring either, and ends as an unknown variable name.
    if (CallFunction(name, inner, arguments, evaluated, result)) {
        value = result;
        return;
    }
    // A substring: a start of 1 or more, and a count (none: 1; 0 or less: the whole value).
    int first = 0;
    // With $A holding "abcdef", $A(3,2) gives "cd", $A(3) gives "c" and $A(3,0) gives the whole
    // value.
    if (!arguments.isEmpty() && arguments.size() <= 2 && ToNumber(arguments[0], first) && first > 0) {
        if (arguments.size() == 1) {
            ValueOfName(value, name, first, 1, error);
            return;
        }
        int count = 0;
        if (ToNumber(arguments[1], count)) {
            ValueOfName(value, name, first, count > 0 ? count : -1, error);
            return;
        }
    }
    ValueOfName(value, value, 0, -1, error);
}

// `name` is a copy because callers pass the same string as `value` and as name, and completing the
// name must not change `value` if the lookup then fails.
void CTermoraScript::ValueOfName(QString& value, QString name, int start, int count,
                                 QString& error)
{
    ResolveVariableName(name);
    const auto found = m_variables.find(name);
    QString result;
    // The script's own variables come first, so a variable set under a built-in name hides the
    // built-in one.
    if (found != m_variables.end()) {
        result = found->second;
    } else {
        bool builtIn = false;
        result = ValueOfBuiltIn(name, builtIn);
        if (!builtIn) {
            error = FormatString(LoadResourceString(IDS_VARIABLE_NOT_FOUND), name);
            return;
        }
    }
    // Positions count from 1 and mid counts from 0. A count past the end is cut short: 5 and 4 on
    // "abcdef" give "ef".
    if (start > 0 && count > 0)
        result = result.mid(start - 1, count);
    value = result;
}

// `found` tells a built-in with an empty value from an unknown name. Names that need a session
// match none of the branches without one and so end as unknown.
QString CTermoraScript::ValueOfBuiltIn(const QString& name, bool& found)
{
    found = true;
    SessionAutomation* session = m_session;
    if (name == u"$CLIPBOARD") {
        bool hasView = false;
        const QString text = m_frame.ClipboardText(hasView);
        // Without a view to ask, $CLIPBOARD falls through to the end and counts as unknown, not as
        // empty.
        if (hasView)
            return text;
    } else if (session && name == u"$OIA") {
        return session->StatusLineText();
    } else if (session && name == u"$SCREEN") {
        return session->ScreenText(0);
    } else if (session && name == u"$SESSION") {
        return session->SessionName();
    } else if (name == u"$COMPUTERNAME") {
        return GetClientComputerName(true);
    } else if (name == u"$USERNAME") {
        return GetLogonUserName();
    } else if (name == u"$DATE") {
        // Until the script has its own date format, the date is written as yyyy-MM-dd.
        if (m_userDateFormat.isEmpty())
            return QDate::currentDate().toString(Qt::ISODate);
        return FormatShortDate();
    } else if (name == u"$DATEYMD") {
        return FormatTimestamp(true, true).left(10);
    } else if (name == u"$DATEDMY" || name == u"$DATEMDY") {
        const QDate today = QDate::currentDate();
        // The precision pads with zeros: 5 March 2024 is "05/03/2024" for $DATEDMY and
        // "03/05/2024" for $DATEMDY.
        return name == u"$DATEDMY"
                   ? QString::asprintf("%.2d/%.2d/%.4d", today.day(), today.month(), today.year())
                   : QString::asprintf("%.2d/%.2d/%.4d", today.month(), today.day(), today.year());
    } else if (name == u"$LONGDATE") {
        return FormatLongDate();
    } else if (name == u"$TIME") {
        return FormatShortTime();
    } else if (name == u"$CRLF") {
        return QStringLiteral("\r\n");
    } else if (session && name == u"$CURSOR") {
        // The session counts cells from 0, scripts from 1: the top left cell is 1.
        return QString::number(session->CursorAddress() + 1);
    } else if (session && name == u"$ROWS") {
        return QString::number(session->Rows());
    } else if (session && name == u"$COLS") {
        return QString::number(session->Columns());
    } else if (name == u"$SESSIONNAME") {
        // Unlike $SESSION, this name has a value without a session too, so a script can test for
        // one.
        return session ? session->SessionName() : QStringLiteral("<none>");
    } else if (name == u"$SCRIPTNAME") {
        return m_name;
    } else if (name == u"$PARENTSCRIPT") {
        const CTermoraScript* parent = m_host.Find(m_parentId);
        return parent ? parent->Name() : QStringLiteral("<none>");
    } else if (name == u"$VERSION") {
        return QString::number(m_frame.VersionNumber());
    } else if (name == u"$SCRIPTFOLDER") {
        return m_folder;
    }
    found = false;
    return QString();
}

// Returns false for an unknown name, a missing session or unusable arguments, and leaves `value`
// untouched then, so that ValueOfCall can try its other readings.
bool CTermoraScript::CallFunction(const QString& name, const QString& inner,
                                  const QStringList& arguments, bool evaluated, QString& value)
{
    // QStringList::value gives an empty string for a missing argument, so the branches can ask for
    // more arguments than were written.
    auto argument = [&arguments](int index) { return arguments.value(index); };
    if (name == u"$SCREEN" && m_session) {
        QStringList items;
        // Evaluated arguments are collected one by one; otherwise the area is read from the text
        // as written between the brackets.
        if (evaluated) {
            for (const QString& argument : arguments)
                CollectList(argument, items, true);
        } else {
            CollectList(inner, items);
        }
        int rect[4];
        bool rectangle = false;
        if (!ScreenAreaOfItems(items, rect, rectangle))
            return false;
        const int columns = m_session->Columns();
        QString text;
        // rect holds left, top, right and bottom, counted from 0, with right and bottom just past
        // the area. A rectangle is read row by row, each time for its own width.
        if (rectangle) {
            for (int row = rect[1]; row < rect[3]; ++row)
                m_session->ScreenTextAt(row * columns + rect[0], rect[2] - rect[0], text, 0);
        } else {
            // A running area goes from its first cell to its last through all the columns between.
            // With 80 columns and rect 10, 2, 5, 4, first is 170 and count is 240 + 5 - 170 = 75:
            // 70 cells of one row and 5 of the next.
            const int first = columns * rect[1] + rect[0];
            const int count = columns * (rect[3] - 1) + rect[2] - first;
            m_session->ScreenTextAt(first, count, text, 0);
        }
        value = text;
        return true;
    }
    if (name == u"$LEN") {
        value = QString::number(argument(0).size());
        return true;
    }
    if (name == u"$LEFT" || name == u"$RIGHT") {
        const bool left = name == u"$LEFT";
        const QString text = argument(0);
        int count = 0;
        if (!ToNumber(argument(1), count))
            return false;
        // left and right return the whole text for a negative count, so it is raised to 0 and
        // gives an empty text.
        count = std::max(count, 0);
        value = left ? text.left(count) : text.right(count);
        return true;
    }
    if (name == u"$MID") {
        const QString text = argument(0);
        int start = 0;
        if (!ToNumber(argument(1), start))
            return false;
        const QString countText = argument(2);
        int count = -1;
        if (!countText.isEmpty() && !ToNumber(countText, count))
            return false;
        // A start below 1 counts as 1. No count means the rest of the text, while a negative one
        // gives nothing; it must be raised to 0 because mid takes -1 as "to the end".
        start = std::max(start, 1);
        value = countText.isEmpty() ? text.mid(start - 1) : text.mid(start - 1, std::max(count, 0));
        return true;
    }
    if (name == u"$FIND") {
        // The first argument is kept as written, since its value no longer shows whether it came
        // from a screen area.
        QString probe = inner;
        const QString firstWritten = ScriptText::TakeRawToken(probe).trimmed();
        const QString text = argument(0);
        const QString search = argument(1);
        const QString startText = argument(2);
        const QString option = argument(3);
        int start = 1;
        if (text.isEmpty() || search.isEmpty())
            return false;
        // The start counts from 1 and must lie within the text.
        if (!startText.isEmpty() && (!ToNumber(startText, start) || start < 1 || start > text.size()))
            return false;
        if (option.compare(u"usewildcards", Qt::CaseInsensitive) != 0)
            return false;
        const int found = ScriptPattern::FindText(text, search, start - 1);
        // 0 means not found; a hit is counted from 1.
        int position = found < 0 ? 0 : found + 1;
        int rect[4];
        bool rectangle = false;
        // When the text was a screen area, the hit is turned from a place in that text into a
        // position on the screen.
        if (found >= 0 && m_session && ParseScreenArea(firstWritten, rect, rectangle)) {
            const int columns = m_session->Columns();
            if (rectangle) {
                // The text of a rectangle is folded back by its width. With 80 columns, left 10,
                // top 2, right 15 and a hit at 7, the width is 5, the row 3 and the column 12, so
                // the position is 3 * 80 + 12 + 1 = 253. The minimum of 1 prevents a division by
                // zero.
                const int width = std::max(rect[2] - rect[0], 1);
                position = (rect[1] + found / width) * columns + rect[0] + found % width + 1;
            } else {
                position = columns * rect[1] + rect[0] + found + 1;
            }
        }
        value = QString::number(position);
        return true;
    }
    if (name == u"$CONVERT" && m_session) {
        const QString a = argument(0);
        const QString b = argument(1);
        const QString c = argument(2);
        const int columns = m_session->Columns();
        const int rows = m_session->Rows();
        int x = 0;
        int y = 0;
        // The test on columns protects the divisions below.
        if (columns <= 0 || !ToNumber(a, x))
            return false;
        if (c.isEmpty()) {
            // Two arguments turn a position into its row or column: with 80 columns, 165 is row
            // 164 / 80 + 1 = 3 and column 164 % 80 + 1 = 5.
            if (b.compare(u"ROW", Qt::CaseInsensitive) == 0)
                value = QString::number((x - 1) / columns + 1);
            else if (b.compare(u"COL", Qt::CaseInsensitive) == 0)
                value = QString::number((x - 1) % columns + 1);
            else
                return false;
            return true;
        }
        if (!ToNumber(b, y) || c.compare(u"POS", Qt::CaseInsensitive) != 0)
            return false;
        if (x < 1 || x > rows || y < 1 || y > columns)
            return false;
        // The way back, with row and column checked against the screen: row 3 and column 5 give 2
        // * 80 + 5 = 165.
        value = QString::number((x - 1) * columns + y);
        return true;
    }
    if (name == u"$FILESTAT") {
        const QString file = argument(0);
        const QString modes = argument(1);
        if (arguments.size() > 2 || file.isEmpty() || modes.isEmpty())
            return false;
        int access = 0;
        // The modes are joined by "+", in any letter case. The sharing words and "moderead" are
        // accepted but leave the access at 0; "modeWrite+shareExclusive" gives 1. An unknown word
        // refuses the whole call.
        for (const QString& mode : modes.split(u'+')) {
            const QString word = mode.trimmed().toLower();
            if (word == u"modewrite")
                access = 1;
            else if (word == u"modereadwrite")
                access = 2;
            else if (word != u"moderead" && word != u"sharedenynone" && word != u"sharedenyread"
                     && word != u"sharedenywrite" && word != u"shareexclusive")
                return false;
        }
        value = QString::number(ScriptFileCommands::TryOpen(file, access));
        return true;
    }
    if (name == u"$LCASE" || name == u"$UCASE") {
        const bool lower = name == u"$LCASE";
        const QString text = argument(0);
        value = lower ? text.toLower() : text.toUpper();
        return true;
    }
    if (name == u"$DATE") {
        const QString formatText = argument(0);
        // A negative order marks a format that could not be used; ValueOfCall then tries the
        // brackets as a substring or as part of a name.
        const ScriptDates::Format format = ScriptDates::ParseDateFormat(formatText);
        // Today's date written in that format (whatever the script's own date format is).
        if (format.order < 0)
            return false;
        const QDate today = QDate::currentDate();
        value = ScriptDates::FormatDate(format, today.day(), today.month(), today.year());
        return true;
    }
    return false;
}

// Completes a name built from other names by valuing its pieces from the right. With $B holding
// "2", "$A$B" becomes "$A2", which the caller can then look up. Each piece is valued on its own,
// and the leading name is not valued here. The guard bounds the recursion through
// GetVariableValue.
void CTermoraScript::ResolveVariableName(QString& name)
{
    NestingGuard nesting(g_valueDepth);
    if (!name.startsWith(u'$') || name.indexOf(u'$', 1) < 0 || nesting.TooDeep())
        return;
    QString copy = name;
    QString result;
    while (copy.indexOf(u'$', 1) >= 0) {
        // A closing bracket belongs to a call, so the cut is made at the "$" before its "(", not
        // at one inside. "$A$LEN($X)" is cut into "$A" and "$LEN($X)"; with $X holding "abc" the
        // name becomes "$A3".
        qsizetype cut;
        if (copy.endsWith(u')') && copy.contains(u'('))
            cut = copy.lastIndexOf(u'$', copy.lastIndexOf(u'('));
        else
            cut = copy.lastIndexOf(u'$');
        // The whole name is no piece of itself.
        if (cut <= 0)
            break;
        QString piece = copy.mid(cut);
        copy.truncate(cut);
        QString ignored;
        // An unknown piece stays in the name as its own text, and its error is dropped.
        GetVariableValue(piece, ignored);
        // The pieces come from right to left, so each goes in front of those already valued.
        result.prepend(piece);
    }
    if (!result.isEmpty())
        name = copy + result;
}

// Sets the variable for this script and passes the value on if the name is already a global; it
// makes no new global.
void CTermoraScript::SetVariable(const QString& name, const QString& value)
{
    m_variables[name] = value;
    SaveGlobals();
}

void CTermoraScript::LoadGlobals()
{
    // The store is one text of name=value lines. Each turn takes one line off the front, and a
    // stored value replaces a variable of the same name.
    QString text = ScriptGlobalStore::Read(StoreName());
    while (!text.isEmpty()) {
        const QString name = SplitAtChar(text, u'=');
        const QString value = SplitAtChar(text, u'\n');
        m_variables[name] = value;
    }
}

void CTermoraScript::SaveGlobals()
{
    QString text = ScriptGlobalStore::Read(StoreName());
    // With no globals in the store there is nothing to refresh, and ordinary assignments write
    // nothing.
    if (text.isEmpty())
        return;
    QString rebuilt;
    while (!text.isEmpty()) {
        const QString name = SplitAtChar(text, u'=');
        // The stored value is only stepped over: names and their order come from the store, values
        // from this script's variables.
        SplitAtChar(text, u'\n');
        const auto found = m_variables.find(name);
        rebuilt += name + u'=' + (found == m_variables.end() ? QString() : found->second) + u'\n';
    }
    ScriptGlobalStore::Write(StoreName(), rebuilt);
}

// Makes or changes a global. Other lines keep their stored values, unlike in SaveGlobals, which
// writes this script's values for them.
void CTermoraScript::SetGlobal(const QString& name, const QString& value)
{
    m_variables[name] = value;
    QString text = ScriptGlobalStore::Read(StoreName());
    QString rebuilt;
    bool replaced = false;
    while (!text.isEmpty()) {
        const QString lineName = SplitAtChar(text, u'=');
        const QString lineValue = SplitAtChar(text, u'\n');
        if (lineName == name) {
            rebuilt += name + u'=' + value + u'\n';
            replaced = true;
        } else {
            rebuilt += lineName + u'=' + lineValue + u'\n';
        }
    }
    // A new name goes at the end; from then on SaveGlobals finds it in the store and keeps it up
    // to date.
    if (!replaced)
        rebuilt += name + u'=' + value + u'\n';
    ScriptGlobalStore::Write(StoreName(), rebuilt);
}
