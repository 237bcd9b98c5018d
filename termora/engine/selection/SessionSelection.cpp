/*
 * Turns pixel positions from the mouse or keys into a rectangle of screen cells, and turns that
 * rectangle into clipboard text, a picture, a cut or a paste. The anchor points keep the direction
 * of the selection, while m_cells is the sorted, clipped rectangle, and an empty m_cells means
 * nothing is selected. A drag goes from LeftButtonDown through MouseMove to LeftButtonUp, which
 * copies; a press and release without a drag runs the button's function instead, at once or after
 * the double-click wait. That function may destroy this object, so members must not be touched
 * after it has run. Session data and session effects go through m_port, which must outlive the
 * selection.
 */
#include "termora/engine/selection/SessionSelection.h"

#include "platform/KeyStroke.h"
#include "termora/engine/selection/ClipboardText.h"
#include "termora/engine/selection/HotspotTarget.h"
#include "termora/model/CommandIds.h"
#include "termora/model/KeyFunctionIds.h"
#include "termora/model/SessionProfileOptions.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QStyleHints>

#include <algorithm>
#include <map>
#include <vector>

namespace {

constexpr int kLeftButton = 1;
constexpr int kDefaultDoubleClickMs = 400;

// Division rounding towards minus infinity (points above the screen give negative rows).
int floorDiv(int value, int divisor)
{
    // With a divisor of 16, -1 and -16 give -1 and -17 gives -2. Plain division would put -1 in
    // row 0, the first row of the screen.
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

// The text of one screen row cell by cell, as the family's text slot gives it whole (not one
// character per cell, as automation clients read it): a double-width
// character stands in its first cell (the second is its continuation and holds no text), a
// joined mark after its character in the same cell. The slot gives the row as one text; each
// cell's part is found from the lengths of the texts of the cells before it.
struct CellText
{
    QString text;
    bool continuation = false;
};

std::vector<CellText> RowCells(const SelectionPort& port, int row, int columns)
{
    const QString full = port.CellsText(QRect(0, row, columns, 1), false, screentext::kWholeCharacters);
    std::vector<qsizetype> starts(std::size_t(columns) + 1, 0);
    for (int column = 1; column < columns; ++column) {
        // Asks for the text of the first `column` cells, so a row of 80 columns costs 80 calls in
        // all. The clamp keeps the starts rising and inside the full text; otherwise a part could
        // get a negative length, and mid() with -1 takes the whole rest.
        const qsizetype before = port.CellsText(QRect(0, row, column, 1), false, screentext::kWholeCharacters).size();
        starts[std::size_t(column)] =
            std::clamp(before, starts[std::size_t(column) - 1], full.size());
    }
    starts[std::size_t(columns)] = full.size();
    std::vector<CellText> cells(static_cast<std::size_t>(columns));
    for (std::size_t column = 0; column < cells.size(); ++column) {
        // With a letter, a double-width character and another letter in four cells, the starts are
        // 0, 1, 2, 2 and 3: cell 2 gets an empty part and becomes the continuation of cell 1.
        const QString part = full.mid(starts[column], starts[column + 1] - starts[column]);
        // Nothing of its own, or the second half of a surrogate pair: the cell continues the
        // character of the cell before it.
        if (column > 0 && (part.isEmpty() || part.front().isLowSurrogate())) {
            // Column 0 is never marked as a continuation, so the walk back ends at a cell that
            // holds a character. A low surrogate is joined to its high half there, which leaves
            // the continuation cell without text.
            std::size_t lead = column - 1;
            while (lead > 0 && cells[lead].continuation)
                --lead;
            cells[lead].text += part;
            cells[column].continuation = true;
        } else {
            cells[column].text = part;
        }
    }
    return cells;
}

// A cell that ends a word: a blank (or no character at all); a continuation is part of its
// character.
bool IsBlank(const std::vector<CellText>& row, std::size_t column)
{
    while (column > 0 && row[column].continuation)
        --column;
    // Only column 0 can get here with empty text, because an empty cell further right was marked
    // as a continuation and the loop has already moved off it.
    return row[column].text.isEmpty() || row[column].text == QLatin1String(" ");
}

// Null when the application object is not a QGuiApplication, so each caller checks the result
// before using it.
QClipboard* clipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                       : nullptr;
}

} // namespace

void SessionSelection::Set(int x1, int y1, int x2, int y2)
{
    const SelectionPort::Geometry g = Geometry();
    // The divisions below need a cell size above zero. A call without one leaves the shown
    // selection as it is.
    if (g.cellWidth <= 0 || g.cellHeight <= 0)
        return;
    if (!m_cells.isEmpty())
        m_port.RepaintCells(m_cells);
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    // The far edges get +1 because they are exclusive. With cells 10 pixels wide, x from 20 to 50
    // gives left 2 and right 6, which is cells 2 to 5.
    const int left = std::max(0, floorDiv(x1, g.cellWidth));
    const int right = std::min(g.columns, floorDiv(x2, g.cellWidth) + 1);
    int top = floorDiv(y1, g.cellHeight);
    // Rows above the screen stay negative while there is still text to scroll back to; at the
    // oldest position nothing lies above, so the top is cut to 0.
    if (top < 0 && g.scrollBack >= g.maxScrollBack)
        top = 0;
    // Scrolling back pushes screen rows below the visible edge, so the limit grows with it: 24
    // rows scrolled back by 5 allow a bottom of up to 29.
    const int bottom = std::min(g.rows + g.scrollBack, floorDiv(y2, g.cellHeight) + 1);
    if (right <= left || bottom <= top) {
        m_cells = QRect();
        return;
    }
    m_cells = QRect(left, top, right - left, bottom - top);
    m_port.RepaintCells(m_cells);
}

void SessionSelection::SetAnchor(QPoint start, QPoint end)
{
    // The points are kept unsorted and unclipped, since Set sorts only its own copies. A later key
    // step or mouse move can thus go on from the end that was moved last.
    m_start = start;
    m_end = end;
    Set(start.x(), start.y(), end.x(), end.y());
}

void SessionSelection::End()
{
    if (m_cells.isEmpty())
        return;
    // The selection is emptied before the repaint is asked for, so painting that reads Cells() no
    // longer finds it. The anchor stays, but it counts for nothing until a new one is set.
    const QRect cells = std::exchange(m_cells, QRect());
    m_port.RepaintCells(cells);
}

void SessionSelection::Scrolled(int rows)
{
    if (m_cells.isEmpty())
        return;
    m_cells.translate(0, rows);
    // The anchor is in pixels and the rectangle in cells, so both must move by the same distance;
    // otherwise the next extension would start from the old place. Two rows of 16 pixels move it
    // by 32.
    const int pixels = rows * Geometry().cellHeight;
    m_start.ry() += pixels;
    m_end.ry() += pixels;
}

void SessionSelection::SelectAll()
{
    if (m_port.TransferRunning())
        return;
    End();
    const SelectionPort::Geometry g = Geometry();
    // The -1 keeps the end inside the last cell. With 24 rows of 16 pixels, y = 384 would be row
    // 24, which Set lets through while the screen is scrolled back.
    SetAnchor(QPoint(0, 0), QPoint(g.columns * g.cellWidth - 1, g.rows * g.cellHeight - 1));
}

void SessionSelection::SelectCells(const QRect& cells)
{
    End();
    const SelectionPort::Geometry g = Geometry();
    m_start = QPoint(cells.left() * g.cellWidth, cells.top() * g.cellHeight);
    // QRect::right() and bottom() name the last cell inside, so the anchor ends on that cell and
    // not one past it. The rectangle itself is taken over without the clipping that Set does.
    m_end = QPoint(cells.right() * g.cellWidth, cells.bottom() * g.cellHeight);
    m_cells = cells;
    m_port.RepaintCells(m_cells);
}

bool SessionSelection::StartExtending()
{
    const SelectionPort::Geometry g = Geometry();
    if (m_port.TransferRunning() || g.columns <= 0)
        return false;
    if (m_cells.isEmpty()) {
        // The cursor address counts cells row by row: with 80 columns, address 165 is column 5 of
        // row 2. The check on columns above keeps this from dividing by zero.
        const int cursor = m_port.SelectionCursorAddress();
        m_start = m_end = QPoint(cursor % g.columns * g.cellWidth, cursor / g.columns * g.cellHeight);
    }
    return true;
}

void SessionSelection::ExtendByKey(int direction)
{
    if (!StartExtending())
        return;
    const SelectionPort::Geometry g = Geometry();
    const int x = m_end.x() + direction * g.cellWidth;
    // A step over the edge is refused and leaves the selection unchanged. From a bare cursor, the
    // first step to the right selects two cells, the cursor's and the next.
    if (x < 0 || x >= g.columns * g.cellWidth)
        return;
    SetAnchor(m_start, QPoint(x, m_end.y()));
}

void SessionSelection::ExtendByKeyRows(int direction)
{
    if (!StartExtending())
        return;
    const SelectionPort::Geometry g = Geometry();
    // At the screen's edge the scroll-back moves instead (the selection moves with the text).
    if (!m_cells.isEmpty() && direction > 0 && g.scrollBack > 0 && m_cells.bottom() >= g.rows - 1) {
        m_port.ScrollBackTo(g.scrollBack - 1);
        return;
    }
    if (!m_cells.isEmpty() && direction < 0 && g.scrollBack < g.maxScrollBack && m_cells.top() <= 0) {
        m_port.ScrollBackTo(g.scrollBack + 1);
        return;
    }
    // Reached when no scrolling was done, so a step beyond the first or last row with nothing left
    // to scroll changes nothing.
    const int y = m_end.y() + direction * g.cellHeight;
    if (y < 0 || y >= g.rows * g.cellHeight)
        return;
    SetAnchor(m_start, QPoint(m_end.x(), y));
}

bool SessionSelection::SelectWordAt(int column, int row)
{
    const SelectionPort::Geometry g = Geometry();
    if (column < 0 || row < 0 || column >= g.columns || row >= g.rows)
        return false;
    const std::vector<CellText> cells = RowCells(m_port, row, g.columns);
    if (IsBlank(cells, std::size_t(column)))
        return false;
    // Both searches treat a continuation cell like its character, so the two halves of a
    // double-width character are taken together.
    int left = column;
    while (left > 0 && !IsBlank(cells, std::size_t(left) - 1))
        --left;
    int right = column + 1;
    while (right < g.columns && !IsBlank(cells, std::size_t(right)))
        ++right;
    End();
    // `right` is one past the word, but Set adds the last cell itself. A word in columns 3 to 7
    // has right 8, the anchor ends at column 7 and Set makes the edge 8 again.
    SetAnchor(QPoint(left * g.cellWidth, row * g.cellHeight),
              QPoint((right - 1) * g.cellWidth, row * g.cellHeight));
    return true;
}

QString SessionSelection::WordAt(int column, int row) const
{
    const SelectionPort::Geometry g = Geometry();
    if (column < 0 || row < 0 || column >= g.columns || row >= g.rows)
        return QString();
    // The rows are read as the search reaches them.
    std::map<int, std::vector<CellText>> rows;
    // Each row is kept after its first reading, because RowCells makes about one text request per
    // column and the search asks for the same cells again and again.
    const auto cellsOf = [&](int r) -> const std::vector<CellText>& {
        auto found = rows.find(r);
        if (found == rows.end())
            found = rows.emplace(r, RowCells(m_port, r, g.columns)).first;
        return found->second;
    };
    const auto blank = [&](int address) {
        return IsBlank(cellsOf(address / g.columns), std::size_t(address % g.columns));
    };
    // Cells are numbered through the whole screen, which lets a word run over a row end: with 80
    // columns, the last cell of row 0 is 79 and the first of row 1 is 80.
    const int at = row * g.columns + column;
    if (blank(at))
        return QString();
    int start = at;
    while (start > 0 && !blank(start - 1))
        --start;
    int end = at + 1;
    while (end < g.rows * g.columns && !blank(end))
        ++end;
    QString word;
    // Continuation cells add nothing here, since their text was moved to the lead cell, so a
    // double-width character comes out once.
    for (int address = start; address < end; ++address)
        word += cellsOf(address / g.columns)[std::size_t(address % g.columns)].text;
    return word;
}

QString SessionSelection::CopiedText(const QRect& cells) const
{
    const std::uint32_t options = m_port.SelectionEditOptions();
    // A copy keeps the characters whole (wide ones once, combining marks kept).
    screentext::Flags flags = screentext::kWholeCharacters;
    if (options & editopt::CopyAttributeAsTab)
        flags |= screentext::kAttributeAsTab;
    if (options & editopt::CopySpacesAsTabs)
        flags |= screentext::kCompressBlanks;
    // Rows in the scroll-back area are not read through the text slot.
    const QRect screen = cells.intersected(QRect(0, 0, Geometry().columns, Geometry().rows));
    return ClipboardText::FromCells(m_port.CellsText(screen, true, flags),
                                    (options & editopt::CopyTrimTrailingSpaces) != 0);
}

bool SessionSelection::Copy(bool append, bool deselect)
{
    const std::uint32_t options = m_port.SelectionEditOptions();
    QRect cells = m_cells;
    if (cells.isEmpty()) {
        if (!(options & editopt::CopyWholeScreen))
            return false;
        cells = QRect(0, 0, Geometry().columns, Geometry().rows);
    }
    QClipboard* board = clipboard();
    if (!board) {
        m_port.ClipboardFailure(kCannotOpenClipboard);
        return false;
    }
    // The old text must be read before setMimeData replaces the clipboard's contents.
    const QString old = append ? board->text() : QString();
    const QString text = ClipboardText::Appended(old, CopiedText(cells),
                                                 (options & editopt::CopyAppendNoNewline) != 0);
    auto* data = new QMimeData;
    const QByteArray rtf = ClipboardText::Rtf(text);
    data->setData(QStringLiteral("text/rtf"), rtf);
    data->setData(QStringLiteral("application/rtf"), rtf);
    data->setText(text);
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    board->setMimeData(data);
    if (deselect)
        End();
    return true;
}

bool SessionSelection::CopyAsImage()
{
    const SelectionPort::Geometry g = Geometry();
    const QRect cells = m_cells.isEmpty() ? QRect(0, 0, g.columns, g.rows) : m_cells;
    // The cells are noted first and the selection ended before the picture is made, so its
    // highlight is not painted into the image. It stays ended if the copy then fails.
    End();
    QClipboard* board = clipboard();
    const QImage image = m_port.CellsImage(cells);
    if (!board || image.isNull()) {
        m_port.ClipboardFailure(board ? kCannotSetClipboardData : kCannotOpenClipboard);
        return false;
    }
    board->setImage(image);
    return true;
}

bool SessionSelection::Cut(bool append)
{
    // The checks run in this order so that nothing reaches the clipboard when the family cannot
    // erase. The test for an empty selection keeps Copy from falling back to the whole screen, and
    // Copy leaves the selection standing for the erase that follows.
    if (!m_port.CanEraseSelection() || m_cells.isEmpty() || !Copy(append, false))
        return false;
    m_port.EraseSelectedCells();
    End();
    return true;
}

void SessionSelection::Paste(const QString& text)
{
    if (m_port.TransferRunning() || !m_port.CanPaste())
        return;
    End();
    m_port.PasteText(text);
}

void SessionSelection::FillPrimary()
{
    QClipboard* board = clipboard();
    if (board && board->supportsSelection() && !m_cells.isEmpty())
        board->setText(CopiedText(m_cells), QClipboard::Selection);
}

bool SessionSelection::PastePrimary()
{
    QClipboard* board = clipboard();
    const QString text =
        board && board->supportsSelection() ? board->text(QClipboard::Selection) : QString();
    if (text.isEmpty())
        return false;
    Paste(text);
    return true;
}

// Tries the word as an address or file, then its leading name as a function, then both as script
// names. True means the click was used up, even if the user declined or a program was refused.
bool SessionSelection::OpenHotspot(int column, int row)
{
    const QString word = WordAt(column, row);
    if (word.isEmpty())
        return false;
    const HotspotTarget target = HotspotTarget::Classify(word);
    switch (target.kind) {
    case HotspotTarget::Kind::Open:
        QDesktopServices::openUrl(target.url);
        return true;
    case HotspotTarget::Kind::AskOpen: {
        // Opened as a document by the desktop, never run: a local program is refused.
        const QFileInfo file(target.url.isLocalFile() ? target.url.toLocalFile() : QString());
        if (file.isFile() && file.isExecutable())
            return true;
        if (m_port.ConfirmOpen(word))
            QDesktopServices::openUrl(target.url);
        return true;
    }
    case HotspotTarget::Kind::None:
        break;
    }
    const QString name = HotspotTarget::LeadingName(word);
    if (!name.isEmpty()) {
        if (const int function = m_port.AidFunctionForName(name)) {
            m_port.PostFunctionCommand(function);
            return true;
        }
    }
    const QString folder = m_port.ScriptFolder();
    const QString extension = m_port.ScriptExtension();
    if (folder.isEmpty())
        return false;
    // The whole word goes before its leading name, and the first existing file wins. Names that
    // are not plain file names are skipped before a path is built.
    for (const QString& base : {word, name}) {
        if (!HotspotTarget::IsPlainFileName(base))
            continue;
        const QString path = folder + u'/' + base + u'.' + extension;
        if (QFileInfo(path).isFile()) {
            m_port.StartScript(path);
            return true;
        }
    }
    return false;
}

bool SessionSelection::CopyByButtonAssignment()
{
    const int function = m_port.MouseButtonFunction(kLeftButton, 0);
    if (function != menuid::Copy && function != menuid::CopyAppend)
        return false;
    // Leaves the selection shown; LeftButtonDown ends it afterwards, and LeftButtonUp keeps it
    // visible after a drag.
    return Copy(function == menuid::CopyAppend, false);
}

SessionSelection::SessionSelection(SelectionPort& port) : m_port(port) {}

void SessionSelection::SettlePendingClick(std::uint32_t time)
{
    if (!m_pendingClick)
        return;
    // Time stamps wrap after 49 days: the difference, taken modulo 2^32, is the time between.
    const std::int64_t elapsed = std::int32_t(time - m_pendingClick->releaseTime);
    // Release at 4294967290 and press at 10 are 16 ms apart despite the wrap. A difference equal
    // to the interval already counts as too late, and the click runs.
    if (elapsed < m_pendingClick->intervalMs)
        m_pendingClick.reset();
    else
        RunPendingClick();
}

void SessionSelection::RunPendingClick()
{
    if (!m_pendingClick)
        return;
    // The point is copied and the wait cleared before the function runs, because that function may
    // destroy this object.
    const QPoint point = m_pendingClick->point;
    m_pendingClick.reset();
    m_port.RunMouseFunction(point.x(), point.y(), kLeftButton, 0);
}

void SessionSelection::LeftButtonDown(int x, int y, std::uint32_t time)
{
    // A press within the interval: the waiting click was the first of a double click. A later
    // one runs it, which may end the session and this selection with it.
    const std::weak_ptr<const bool> life = m_life;
    SettlePendingClick(time);
    if (life.expired())
        return;
    m_ignoreButtonUp = false;
    const SelectionPort::Geometry g = Geometry();
    if (x < 0 || y < 0 || g.cellWidth <= 0 || g.cellHeight <= 0 || x >= g.columns * g.cellWidth
        || y >= g.rows * g.cellHeight)
        return;
    if (!m_cells.isEmpty()) {
        // A press on a shown selection that has just copied it must not act again on release,
        // hence the flag.
        if (CopyByButtonAssignment())
            m_ignoreButtonUp = true;
        End();
    }
    // Snapped to the cell's corner, so that MouseMove can compare cells: with a width of 10, x =
    // 37 becomes 30.
    m_start = m_end = QPoint(x / g.cellWidth * g.cellWidth, y / g.cellHeight * g.cellHeight);
    m_capturing = true;
    m_dragged = false;
}

void SessionSelection::LeftDoubleClick(std::uint32_t time)
{
    SettlePendingClick(time);
}

void SessionSelection::MouseMove(int x, int y)
{
    if (!m_capturing)
        return;
    const SelectionPort::Geometry g = Geometry();
    int column = std::clamp(floorDiv(x, g.cellWidth), 0, g.columns - 1);
    int row = floorDiv(y, g.cellHeight);
    if (row < 0) {
        if (g.scrollBack < g.maxScrollBack)
            m_port.ScrollBackTo(g.scrollBack + 1);
        row = 0;
    } else if (row >= g.rows) {
        if (g.scrollBack > 0)
            m_port.ScrollBackTo(g.scrollBack - 1);
        row = g.rows - 1;
    }
    const QPoint cell(column * g.cellWidth, row * g.cellHeight);
    // Small movements inside the pressed cell remain a click. Once the drag has left it, coming
    // back selects that single cell.
    if (!m_dragged && cell == m_start)
        return;
    m_dragged = true;
    SetAnchor(m_start, cell);
}

void SessionSelection::LeftButtonUp(int x, int y, std::uint32_t time)
{
    // Read and cleared on each release, so the flag can suppress one button-up at most.
    const bool ignore = std::exchange(m_ignoreButtonUp, false);
    m_capturing = false;
    if (!m_cells.isEmpty()) {
        FillPrimary();
        // AutoCopy goes before the button's assignment, so a finished drag is copied once at most,
        // and the button's other functions do not run.
        if (m_port.SelectionEditOptions() & editopt::AutoCopy)
            Copy(false, false);
        else
            CopyByButtonAssignment();
        return;
    }
    if (ignore)
        return;
    const int function = m_port.MouseButtonFunction(kLeftButton, 0);
    if (function == menuid::Copy || function == menuid::CopyAppend) {
        Copy(function == menuid::CopyAppend, true);
    } else if (function > 0
               && m_port.MouseButtonFunction(kLeftButton, platform::KeyModExtended)
                      == keysshared::KeyEditSelectWord) {
        const auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        const int interval =
            gui ? QGuiApplication::styleHints()->mouseDoubleClickInterval() : kDefaultDoubleClickMs;
        m_pendingClick = PendingClick {QPoint(x, y), time, interval, ++m_clickNumber};
        m_port.AfterInput(time, interval,
                          [this, life = std::weak_ptr<const bool>(m_life),
                           number = m_clickNumber] {
                              // The life check must come first, since `this` may be gone when the
                              // wait ends. The number stops an old wait from running a newer
                              // click.
                              if (!life.expired() && m_pendingClick
                                  && m_pendingClick->number == number)
                                  RunPendingClick();
                          });
    } else {
        m_port.RunMouseFunction(x, y, kLeftButton, 0);
    }
}
