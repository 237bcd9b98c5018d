// Erasing, editing, scrolling, margins and line attributes of the character families.
#include "termora/engine/vt/VtFamily.h"

#include "termora/engine/ports/SessionServices.h"
#include "termora/engine/vt/VtCellCode.h"

#include <algorithm>

// ---- Erasing ----

void VtFamily::EraseCells(int row, int first, int last, bool keepLineAttributes, bool selective)
{
    // A row without cells makes the erase a no-op. The last column is inclusive and both ends are
    // clamped, so callers may pass a span that runs past the row: with 80 columns, 78 to 87 erases
    // 78 and 79, and a span whose end lies before its start erases nothing.
    ScreenCell* cells = m_screen.Row(row);
    if (!cells)
        return;
    first = std::max(first, 0);
    last = std::min(last, m_screen.Columns() - 1);
    for (int column = first; column <= last; ++column) {
        ScreenCell& cell = cells[column];
        // A selective erase passes over cells that carry the Protected bit; a plain erase wipes
        // them too.
        if (selective && (cell.attribute & VtState::Protected))
            continue;
        // The blank takes the current colours, not those of the cell it replaces, so a background
        // set by the host before an erase colours the erased area.
        ScreenCell erased;
        erased.character = ' ';
        erased.foreground = m_state.foreground;
        erased.background = m_state.background;
        // A selective erase keeps the whole attribute. A line erase keeps just the LineMask bits,
        // so a double-width or double-height row stays one, and a plain display erase leaves the
        // attribute of a fresh ScreenCell.
        if (selective)
            erased.attribute = cell.attribute;
        else if (keepLineAttributes)
            erased.attribute = cell.attribute & VtState::LineMask;
        cell = erased;
    }
    m_session.MarkScreenChanged();
}

// Stops at the first cell that is not blank. EraseInDisplay and ChangeColumns ask this before they
// push, so a blank screen adds no page to the history.
bool VtFamily::ScreenHasText() const
{
    for (int row = 0; row < m_screen.Rows(); ++row) {
        const ScreenCell* cells = m_screen.Row(row);
        if (std::any_of(cells, cells + m_screen.Columns(),
                        [](const ScreenCell& cell) { return !VtCellCode::IsBlank(cell); }))
            return true;
    }
    return false;
}

// Mode -1 takes the same path as 0. An unknown mode returns false before anything is pushed or
// erased, which lets the callers abandon the sequence with the screen unchanged.
bool VtFamily::EraseInDisplay(int mode, bool selective)
{
    const int rows = m_screen.Rows();
    const int columns = m_screen.Columns();
    const int row = m_state.cursorRow;
    const int column = CursorCell();
    if (mode != -1 && mode != 0 && mode != 1 && mode != 2)
        return false;

    // An erase that covers the first or the last cell of the screen keeps what it wipes in the
    // scroll-back history.
    const bool fromFirst = (mode <= 0 && row == 0 && column == 0) || mode == 2;
    // On a screen of 24 by 80 this needs the cursor at row 23, column 79; from an earlier cell,
    // mode 1 leaves part of the screen standing and nothing is pushed.
    const bool toLast = mode == 1 && row == rows - 1 && column == columns - 1;
    // The push has to come before the erase, while the text is still in the cells. A selective
    // erase pushes nothing.
    if (!selective && (fromFirst || toLast) && ScreenHasText()) {
        m_screen.PushScreenToHistory();
        m_session.HistoryChanged(m_screen.RowsInUse(), rows);
    }

    // The cursor's own cell is erased in both directions: mode 0 wipes from it to the end, mode 1
    // from the start up to and including it.
    if (mode <= 0) {
        EraseCells(row, column, columns - 1, false, selective);
        for (int below = row + 1; below < rows; ++below)
            EraseCells(below, 0, columns - 1, false, selective);
    } else if (mode == 1) {
        for (int above = 0; above < row; ++above)
            EraseCells(above, 0, columns - 1, false, selective);
        EraseCells(row, 0, column, false, selective);
    } else {
        for (int each = 0; each < rows; ++each)
            EraseCells(each, 0, columns - 1, false, selective);
    }
    return true;
}

// Passes keepLineAttributes as true, so the row keeps its double size, and leaves the history
// alone even when it wipes the whole row.
bool VtFamily::EraseInLine(int mode, bool selective)
{
    const int row = m_state.cursorRow;
    const int column = CursorCell();
    switch (mode) {
    case -1:
    case 0:
        EraseCells(row, column, m_screen.Columns() - 1, true, selective);
        return true;
    case 1:
        EraseCells(row, 0, column, true, selective);
        return true;
    case 2:
        EraseCells(row, 0, m_screen.Columns() - 1, true, selective);
        return true;
    default:
        return false;
    }
}

void VtFamily::EraseDisplay()
{
    if (!EraseInDisplay(Parameter(0), false))
        AbandonSequence();
}

void VtFamily::SelectiveEraseDisplay()
{
    if (!EraseInDisplay(Parameter(0), true))
        AbandonSequence();
}

// Mode 0 is valid, so the result needs no check. With the cursor on the first cell this also
// pushes the screen to the history.
void VtFamily::Vt52EraseToEnd()
{
    EraseInDisplay(0, false);
}

void VtFamily::EraseLine()
{
    if (!EraseInLine(Parameter(0), false))
        AbandonSequence();
}

void VtFamily::SelectiveEraseLine()
{
    if (!EraseInLine(Parameter(0), true))
        AbandonSequence();
}

void VtFamily::EraseCharacters()
{
    const int column = CursorCell();
    // Nothing moves in from the right and the cursor stays. From column 10 a count of 5 wipes 10
    // to 14; EraseCells cuts a span that runs past the row.
    EraseCells(m_state.cursorRow, column, column + Count(0) - 1, true, false);
}

// ---- Editing ----

void VtFamily::InsertCharacters()
{
    ScreenCell* cells = m_screen.Row(m_state.cursorRow);
    // A cursor standing past the last column has no cell to shift, and the count worked out below
    // would be zero or negative.
    if (!cells || m_state.cursorColumn >= m_screen.Columns())
        return;
    const int columns = m_screen.Columns();
    const int column = m_state.cursorColumn;
    const int count = std::min(Count(0), columns - column);
    // Source and target overlap, so the copy runs from the back. With 80 columns, the cursor at 10
    // and a count of 3, cells 10 to 76 go to 13 to 79, the last three fall off and 10 to 12 are
    // blanked.
    std::copy_backward(cells + column, cells + columns - count, cells + columns);
    EraseCells(m_state.cursorRow, column, column + count - 1, true, false);
}

void VtFamily::DeleteCharacters()
{
    ScreenCell* cells = m_screen.Row(m_state.cursorRow);
    if (!cells || m_state.cursorColumn >= m_screen.Columns())
        return;
    const int columns = m_screen.Columns();
    const int column = m_state.cursorColumn;
    const int count = std::min(Count(0), columns - column);
    // A move to the left needs the forward copy, which reads each cell before overwriting it. With
    // 80 columns, the cursor at 10 and a count of 3, cells 13 to 79 go to 10 to 76 and 77 to 79
    // are blanked.
    std::copy(cells + column + count, cells + columns, cells + column);
    EraseCells(m_state.cursorRow, columns - count, columns - 1, true, false);
}

// Borrows the margins in m_state: sets them to the wanted region, runs one scroll step per line,
// then puts margins and cursor back. A new return in between would leave the host's margins
// changed.
void VtFamily::ScrollLines(int top, int bottom, int count, bool up)
{
    // The scroll steps move the cursor with the lines; these commands leave it in place.
    const std::int16_t row = m_state.cursorRow;
    const std::int16_t column = m_state.cursorColumn;
    const std::int16_t savedTop = m_state.topMargin;
    const std::int16_t savedBottom = m_state.bottomMargin;
    m_state.topMargin = std::int16_t(top);
    m_state.bottomMargin = std::int16_t(bottom);
    // Rows 5 to 9 take at most 5 steps, however large the count the host sends.
    count = std::min(count, bottom - top + 1);
    for (int i = 0; i < count; ++i) {
        if (up)
            ScrollRegionUp();
        else
            ScrollRegionDown();
    }
    m_state.topMargin = savedTop;
    m_state.bottomMargin = savedBottom;
    m_state.cursorRow = row;
    m_state.cursorColumn = column;
    m_session.MarkScreenChanged();
}

// The cursor's row becomes the top of the scrolled region, so the lines above it stay. Inside the
// margins the region ends at the bottom margin, outside them at the last row of the screen.
void VtFamily::InsertLines()
{
    const int row = m_state.cursorRow;
    const bool inside = row >= m_state.topMargin && row <= m_state.bottomMargin;
    ScrollLines(row, inside ? m_state.bottomMargin : m_screen.Rows() - 1, Count(0), false);
    // ScrollLines restores the cursor column, so the move to the first column has to come after
    // it.
    m_state.cursorColumn = 0;
    ClampCursor();
}

void VtFamily::DeleteLines()
{
    const int row = m_state.cursorRow;
    const bool inside = row >= m_state.topMargin && row <= m_state.bottomMargin;
    ScrollLines(row, inside ? m_state.bottomMargin : m_screen.Rows() - 1, Count(0), true);
    ClampCursor();
}

void VtFamily::ScrollUpLines()
{
    ScrollLines(m_state.topMargin, m_state.bottomMargin, Count(0), true);
}

void VtFamily::ScrollDownLines()
{
    ScrollLines(m_state.topMargin, m_state.bottomMargin, Count(0), false);
}

// Shifts every row of the screen, whatever the margins. A count of the full width or more copies
// nothing and blanks the whole row.
void VtFamily::ShiftLeft()
{
    const int columns = m_screen.Columns();
    const int count = std::min(Count(0), columns);
    for (int row = 0; row < m_screen.Rows(); ++row) {
        ScreenCell* cells = m_screen.Row(row);
        std::copy(cells + count, cells + columns, cells);
        EraseCells(row, columns - count, columns - 1, true, false);
    }
}

void VtFamily::ShiftRight()
{
    const int columns = m_screen.Columns();
    const int count = std::min(Count(0), columns);
    for (int row = 0; row < m_screen.Rows(); ++row) {
        ScreenCell* cells = m_screen.Row(row);
        // The cells move right over themselves, so the copy runs from the back, as in
        // InsertCharacters.
        std::copy_backward(cells, cells + columns - count, cells + columns);
        EraseCells(row, 0, count - 1, true, false);
    }
}

void VtFamily::RepeatCharacter()
{
    // A value below 32 is a control code, not a graphic character, so there is nothing to repeat.
    const std::uint8_t character = m_state.lastGraphic;
    if (character < 32)
        return;
    // The count ends at the right edge of the screen: at column 78 of 80, a count of 10 writes two
    // characters.
    const int count = std::min(Count(0), m_screen.Columns() - m_state.cursorColumn);
    for (int i = 0; i < count; ++i)
        WriteCharacter(character);
}

void VtFamily::SetMargins()
{
    // Host values are kept inside the screen.
    const int last = m_screen.Rows() - 1;
    // Host rows count from 1, the margins from 0. On 24 rows, 5 and 20 become 4 and 19; an omitted
    // or zero bottom becomes 23.
    const int top = std::clamp(Parameter(0) - 1, 0, last);
    const int bottom = Parameter(1) <= 0 ? last : std::clamp(Parameter(1) - 1, 0, last);
    // A region needs two rows or more. Equal or reversed values, such as 10 and 10, select the
    // whole screen.
    if (top < bottom) {
        m_state.topMargin = std::int16_t(top);
        m_state.bottomMargin = std::int16_t(bottom);
    } else {
        m_state.topMargin = 0;
        m_state.bottomMargin = std::int16_t(last);
    }
    m_state.cursorRow = std::int16_t(UpperLimit());
    m_state.cursorColumn = 0;
    ClampCursor();
}

// ---- Line attributes and DECALN ----

void VtFamily::LineAttributes()
{
    // Adding 31 turns the parameter back into the final character: 20 gives 51, which is '3'.
    const int final = Parameter(0) + 31;
    std::uint8_t attribute = 0;
    switch (final) {
    case '3':
        attribute = VtState::DoubleHeightTop;
        break;
    case '4':
        attribute = VtState::DoubleHeightBottom;
        break;
    case '6':
        attribute = VtState::DoubleWidth;
        break;
    case '5':
    // The attribute stays 0, so the loop below just clears the LineMask bits and the row returns
    // to single size.
    case '7':
        break;
    case '8': {
        // DECALN: the screen filled with E.
        ScreenCell filled;
        filled.character = 'E';
        filled.foreground = m_state.foreground;
        filled.background = m_state.background;
        // Whole cells are replaced, their old attributes included; cursor and margins stay as they
        // are.
        for (int row = 0; row < m_screen.Rows(); ++row)
            std::fill_n(m_screen.Row(row), m_screen.Columns(), filled);
        m_session.MarkScreenChanged();
        return;
    }
    default:
        AbandonSequence();
        return;
    }
    ScreenCell* cells = m_screen.Row(m_state.cursorRow);
    if (!cells)
        return;
    // The line size belongs to the row but is stored in the cells, so each cell gets the same bits
    // while its other attributes are kept.
    for (int column = 0; column < m_screen.Columns(); ++column)
        cells[column].attribute =
            std::uint8_t((cells[column].attribute & ~VtState::LineMask) | attribute);
    // A line of double-width characters holds half the columns: the right half is lost.
    if (attribute != 0) {
        // The new bits are already in the row here, so LineColumns answers for the double-width
        // line: 40 of 80 columns.
        const int half = LineColumns(m_state.cursorRow);
        ClearWidePartner(cells, half, m_screen.Columns());
        for (int column = half; column < m_screen.Columns(); ++column) {
            VtCellCode::Store(cells[column], ' ', VtCellCode::SingleByte);
            cells[column].attribute = attribute;
        }
    }
    // The cursor may have stood in the half that was just lost.
    ClampCursor();
    m_session.MarkScreenChanged();
}
