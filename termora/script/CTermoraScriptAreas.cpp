// CTermoraScript: screen areas and dialog placement in parameters.
#include "termora/script/ScriptStringIds.h"
#include "termora/script/CTermoraScript.h"

#include "common/FormatString.h"
#include "common/NumberText.h"
#include "common/ResourceText.h"
#include "termora/engine/ports/SessionAutomation.h"
#include "termora/script/ScriptFrame.h"
#include "termora/script/ScriptText.h"

using namespace scriptids;

namespace {

// A screen area has five items at most; more are not collected.
constexpr int kMaximumItems = 6;

// Twelve characters at most always fit a qint64, so the conversion can't overflow. `value` is left
// alone on failure.
bool ToNumber(const QString& text, qint64& value)
{
    if (!IsDecimalNumber(text, false) || text.size() > 12)
        return false;
    value = text.toLongLong();
    return true;
}

// The parts of a value, as they stand (empty ones left out): a value is data, never read again
// as script text.
void SplitValue(QString value, QStringList& items)
{
    while (!ScriptText::TrimLeft(value).isEmpty() && items.size() < kMaximumItems) {
        // Taking a token shortens the local copy, which is what ends the loop.
        const QString part = ScriptText::TakeRawToken(value);
        if (!part.isEmpty())
            items.append(part);
    }
}

} // namespace

// The cap of six is one above what an area may have, so a list that is too long still arrives with
// six items and is refused by ScreenAreaOfItems instead of being cut to a valid one.
void CTermoraScript::CollectList(const QString& text, QStringList& items, bool isValue)
{
    if (isValue) {
        SplitValue(text, items);
        return;
    }
    // A list that is one value as a whole (a variable holding "2,10,5") stands for its parts.
    QString whole = text;
    QString error;
    // The error is dropped: a list that is no name as a whole is simply read item by item below.
    GetVariableValue(whole, error);
    if (whole != text) {
        SplitValue(whole, items);
        return;
    }
    // Each item's value; one before the last may stand for several (a variable holding "2,10").
    QString list = text;
    while (!ScriptText::TrimLeft(list).isEmpty() && items.size() < kMaximumItems) {
        const QString item = ArgumentValue(ScriptText::TakeRawToken(list));
        // Tested after the token is taken, so it tells whether more items follow. With A holding
        // "2,10", the list "A,5" gives 2, 10, 5. The last item stays whole, even when empty or
        // holding commas.
        if (!ScriptText::TrimLeft(list).isEmpty())
            SplitValue(item, items);
        else
            items.append(item);
    }
}

bool CTermoraScript::ParseScreenArea(const QString& text, int rect[4], bool& rectangleForm)
{
    // Nine characters is the bare "$SCREEN()". For "$SCREEN(2,10,5)", 15 long, mid(8, 6) below
    // leaves "2,10,5".
    if (!m_session || !text.startsWith(u"$SCREEN") || text.size() < 9 || text[7] != u'('
        || !text.endsWith(u')'))
        return false;
    QStringList items;
    CollectList(text.mid(8, text.size() - 9), items);
    return ScreenAreaOfItems(items, rect, rectangleForm);
}

// Fills `rect` with the 0-based left column and top row, then the last column and row as 1-based
// numbers, which makes them exclusive ends. `rect` is written only once the cell range has passed.
bool CTermoraScript::ScreenAreaOfItems(const QStringList& items, int rect[4], bool& rectangleForm)
{
    if (!m_session || items.size() > 5 || items.size() < 3)
        return false;
    qint64 row = 0;
    qint64 column = 0;
    qint64 third = 0;
    if (!ToNumber(items[0], row) || !ToNumber(items[1], column) || !ToNumber(items[2], third)
        || row < 1 || column < 1 || third < 1)
        return false;
    const qint64 columns = m_session->Columns();
    const qint64 cells = qint64(m_session->Rows()) * columns;
    // Must come before the division by `columns` in the length form.
    if (columns <= 0)
        return false;
    // Cells are numbered from 1 along the rows. On 80 columns, row 2, column 10 is cell 90.
    const qint64 first = columns * (row - 1) + column;
    qint64 lastRow;
    qint64 lastColumn;
    qint64 fourth = 0;
    // A numeric fourth item makes the third the last row; otherwise the third is a length.
    if (items.size() >= 4 && ToNumber(items[3], fourth)) {
        if (fourth < 1)
            return false;
        lastRow = third;
        lastColumn = fourth;
    } else {
        // `end` is the cell after the area. With 80 columns and "2,10,5" it is 95, giving row 2,
        // column 14, so `last` is 94 and rect is 9, 1, 14, 2.
        const qint64 end = first + third;
        lastRow = end / columns + 1;
        lastColumn = end % columns - 1;
    }
    const qint64 last = lastColumn + (lastRow - 1) * columns;
    if (first < 1 || first > cells || last < first || last > cells)
        return false;
    rect[0] = int(column - 1);
    rect[1] = int(row - 1);
    rect[2] = int(lastColumn);
    rect[3] = int(lastRow);
    // As a run of cells, "2,10,4,5" is valid because it goes on through whole rows; with "rect"
    // the same corners are refused below.
    rectangleForm = items.size() == 5 && items[4].compare(u"rect", Qt::CaseInsensitive) == 0;
    // A rectangle's columns must run forwards.
    if (rectangleForm && rect[2] <= rect[0])
        return false;
    return true;
}

// Returns the placement mode for PlaceWindow. 0 means both the default placement and a failure,
// and `error` is written only on failure, so the caller must pass it in empty to tell them apart.
int CTermoraScript::ParseWindowPos(const QString& option, QString& error, QPoint& position,
                                   QSize* size, int parameter)
{
    position = QPoint(0, 0);
    if (size)
        *size = QSize(-1, -1);
    const QString invalid = FormatString(LoadResourceString(IDS_PARAMETER_INVALID), parameter);
    if (!option.endsWith(u')') || !option.contains(u'(')) {
        error = invalid;
        return 0;
    }
    const qsizetype open = option.indexOf(u'(');
    QString inner = option.mid(open + 1, option.size() - open - 2);
    // Each call takes the next token off `inner`, so the order of the calls is the order of the
    // parameters.
    auto next = [this, &inner]() {
        QString token = TakeToken(inner);
        QString ignored;
        GetVariableValue(token, ignored);
        return token;
    };
    const QString a = next();
    const QString b = next();
    QString c = next();
    // A word alone needs no coordinates; "cursor" keeps the offset (0, 0).
    if (b.isEmpty() && c.isEmpty()) {
        const QString word = a.toLower();
        if (word == u"center" || word == u"centre" || word == u"default")
            return 0;
        if (word == u"cursor") {
            if (m_session)
                return 3;
            error = LoadResourceString(IDS_NOT_ACTIVE);
            return 0;
        }
    }
    qint64 x = 0;
    qint64 y = 0;
    if (!ToNumber(a, x) || !ToNumber(b, y)) {
        error = invalid;
        return 0;
    }
    QString units = c;
    qint64 width = 0;
    // Only a caller that passes `size` may get a width and height before the units, as in
    // "(10,20,300,200,screen)". Otherwise a third number is taken as the units and refused.
    if (size && ToNumber(c, width)) {
        qint64 height = 0;
        if (!ToNumber(next(), height)) {
            error = invalid;
            return 0;
        }
        *size = QSize(int(width), int(height));
        units = next();
    }
    if (!ScriptText::TrimLeft(inner).isEmpty()) {
        error = invalid;
        return 0;
    }
    position = QPoint(int(x), int(y));
    const QString word = units.toLower();
    int mode;
    if (word.isEmpty() || word == u"pixels")
        mode = 2;
    else if (word == u"screen")
        mode = 1;
    else if (word == u"cursor")
        mode = 3;
    else if (word == u"rowcol")
        mode = 4;
    else {
        error = invalid;
        return 0;
    }
    // Cell placements are measured from the session's screen, so they need one.
    if ((mode == 3 || mode == 4) && !m_session) {
        error = LoadResourceString(IDS_NOT_ACTIVE);
        return 0;
    }
    return mode;
}

QPoint CTermoraScript::PlaceWindow(int x, int y, int mode) const
{
    const ScriptFrame::Placement geometry = m_frame.PlacementGeometry(m_session);
    if (mode == 0)
        return QPoint(0, 0);
    if (mode == 1)
        return geometry.workArea.topLeft() + QPoint(x, y);
    if ((mode == 3 || mode == 4) && m_session) {
        if (mode == 3) {
            // At least 1, since it divides the cursor address.
            const int columns = std::max(m_session->Columns(), 1);
            // The added 1 makes the position 1-based like mode 4, and the shared formula takes it
            // off again. With 80 columns, cursor address 165 and offset (2, 1), x is 8 and y is 4:
            // 7 cells right and 3 down.
            x = x + 1 + m_session->CursorAddress() % columns;
            y = y + 1 + m_session->CursorAddress() / columns;
        }
        return QPoint((x - 1) * geometry.cell.width() + geometry.screen.left(),
                      (y - 1) * geometry.cell.height() + geometry.screen.top());
    }
    // Mode 2, and also modes 3 and 4 when there is no session: the numbers then count as pixels
    // from the frame.
    return geometry.frame.topLeft() + QPoint(x, y);
}
