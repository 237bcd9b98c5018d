// Cursor movement, tab stops and the saved cursor of the character families.
#include "termora/engine/vt/VtFamily.h"

#include "termora/engine/ports/SessionServices.h"
#include "termora/model/TerminalFamilyCodes.h"

#include <algorithm>

// ---- Parameters and limits ----

int VtFamily::Parameter(int index) const
{
    // parameterIndex is the index of the last parameter, not a count, so an index equal to it is
    // still read. Handlers may ask for an index past the list and get -1 without a check of their
    // own.
    if (index < 0 || index >= VtState::kMaxParameters || index > m_state.parameterIndex)
        return -1;
    return m_state.parameters[std::size_t(index)];
}

int VtFamily::Count(int index) const
{
    const int value = Parameter(index);
    return value <= 0 ? 1 : value;
}

int VtFamily::ParameterCount() const
{
    // At least 1, so a list handler runs once even for a sequence without parameters and sees -1
    // there. The upper bound keeps its loop inside the parameter array.
    return std::clamp(m_state.parameterIndex + 1, 1, VtState::kMaxParameters);
}

int VtFamily::UpperLimit() const
{
    return m_state.originMode ? m_state.topMargin : 0;
}

int VtFamily::LowerLimit() const
{
    return m_state.originMode ? m_state.bottomMargin : m_screen.Rows() - 1;
}

int VtFamily::CursorCell() const
{
    // On 80 columns a pending-wrap column of 80 gives cell 79. The inner max keeps the upper bound
    // from falling below 0, which std::clamp requires.
    return std::clamp<int>(m_state.cursorColumn, 0, std::max(m_screen.Columns() - 1, 0));
}

// ---- Cursor movement ----

void VtFamily::CursorUp()
{
    // Stops at the limit and scrolls nothing, unlike IndexUp. With origin mode off the limit is
    // row 0, so the cursor can leave the scroll region.
    m_state.cursorRow = std::int16_t(std::max(m_state.cursorRow - Count(0), UpperLimit()));
    ClampCursor();
}

void VtFamily::CursorDown()
{
    // The limit is applied in int, before the narrowing, so a sum beyond 16 bits cannot wrap round
    // to a wrong row.
    m_state.cursorRow = std::int16_t(std::min(m_state.cursorRow + Count(0), LowerLimit()));
    ClampCursor();
}

void VtFamily::CursorForward()
{
    // The bound is the column count, one past the last cell, so the move may reach the
    // pending-wrap column; ClampCursor settles it.
    m_state.cursorColumn =
        std::int16_t(std::min(m_state.cursorColumn + Count(0), int(m_screen.Columns())));
    ClampCursor();
}

void VtFamily::CursorBackward()
{
    m_state.cursorColumn = std::int16_t(std::max(m_state.cursorColumn - Count(0), 0));
    ClampCursor();
}

void VtFamily::CursorPosition()
{
    // In origin mode the row counts from the top margin and stays inside the region.
    const int row = std::max(Parameter(0) - 1, 0) + UpperLimit();
    const int column = std::max(Parameter(1) - 1, 0);
    // Parameters count from 1, and a missing one or 0 means the first row or column. With origin
    // mode on and the top margin at row 4, "3;10" gives row 2 + 4 = 6 and column 9.
    m_state.cursorRow = std::int16_t(std::min(row, LowerLimit()));
    m_state.cursorColumn = std::int16_t(std::min(column, m_screen.Columns() - 1));
    ClampCursor();
}

void VtFamily::CursorColumn()
{
    m_state.cursorColumn =
        std::int16_t(std::min(std::max(Parameter(0) - 1, 0), m_screen.Columns() - 1));
    ClampCursor();
}

void VtFamily::CursorRow()
{
    const int row = std::max(Parameter(0) - 1, 0) + UpperLimit();
    m_state.cursorRow = std::int16_t(std::min(row, LowerLimit()));
    ClampCursor();
}

void VtFamily::Vt52Home()
{
    m_state.cursorRow = std::int16_t(UpperLimit());
    m_state.cursorColumn = 0;
    ClampCursor();
}

void VtFamily::IndexDown()
{
    // The scroll step moves the cursor up with the lines, so the step down below ends on the
    // margin again.
    if (m_state.cursorRow == m_state.bottomMargin)
        ScrollRegionUp();
    // Below the region the cursor only steps down, with nothing scrolled, and stays on the last
    // row once there.
    m_state.cursorRow = std::int16_t(std::min(m_state.cursorRow + 1, LowerLimit()));
}

void VtFamily::IndexUp()
{
    // Only a cursor exactly on the top margin scrolls the region; one above it just climbs towards
    // row 0.
    if (m_state.cursorRow == m_state.topMargin)
        ScrollRegionDown();
    m_state.cursorRow = std::int16_t(std::max(m_state.cursorRow - 1, UpperLimit()));
}

void VtFamily::Index()
{
    IndexDown();
    ClampCursor();
}

void VtFamily::ReverseIndex()
{
    IndexUp();
    ClampCursor();
}

void VtFamily::NextLine()
{
    m_state.cursorColumn = 0;
    Index();
}

void VtFamily::CursorNextLine()
{
    m_state.cursorColumn = 0;
    // The host chooses the count, so the loop is capped: on 24 rows a count of 9999 runs 24 steps.
    // Each step may scroll the region, which CursorDown does not do.
    const int count = std::min(Count(0), m_screen.Rows());
    for (int i = 0; i < count; ++i)
        IndexDown();
    ClampCursor();
}

void VtFamily::CursorPrecedingLine()
{
    m_state.cursorColumn = 0;
    const int count = std::min(Count(0), m_screen.Rows());
    for (int i = 0; i < count; ++i)
        IndexUp();
    ClampCursor();
}

// ---- Tab stops ----

void VtFamily::NextTabStop()
{
    const int columns = m_screen.Columns();
    const bool wraps = m_family == kFamilyAnsi && m_state.autowrap;
    // A tab from the pending-wrap column first moves to the start of the next line, scrolling if
    // needed, and then looks for a stop from there.
    if (wraps && m_state.cursorColumn >= columns) {
        m_state.cursorColumn = 0;
        IndexDown();
    }
    const int column = m_state.cursorColumn;
    // upper_bound finds a stop strictly beyond the cursor, so a cursor already on a stop moves on.
    // Past the last stop, or with an empty list, every eighth column serves: 10 goes to 16.
    const auto stop = std::upper_bound(m_state.tabStops.begin(), m_state.tabStops.end(), column);
    const int next = stop != m_state.tabStops.end() ? int(*stop) : (column / 8 + 1) * 8;
    m_state.cursorColumn = std::int16_t(std::min(next, columns));
    ClampCursor();
}

void VtFamily::PreviousTabStop()
{
    const int column = m_state.cursorColumn;
    const auto& stops = m_state.tabStops;
    const auto atOrBeyond = std::lower_bound(stops.begin(), stops.end(), column);
    int previous = 0;
    // With no stop at or beyond the cursor the columns of eight are used: 20 goes to 16, and 16 to
    // 8. A cursor at or before the first stop goes to column 0.
    if (atOrBeyond == stops.end())
        previous = column > 0 ? (column - 1) / 8 * 8 : 0;
    else if (atOrBeyond != stops.begin())
        previous = *(atOrBeyond - 1);
    m_state.cursorColumn = std::int16_t(previous);
    ClampCursor();
}

void VtFamily::ForwardTab()
{
    // Tabs that wrap can run on over later rows, so the cap is the number of cells on the screen.
    // BackwardTab stays in its row, where one step per column is enough to reach column 0.
    const int count = std::min(Count(0), m_screen.Columns() * m_screen.Rows());
    for (int i = 0; i < count; ++i)
        NextTabStop();
}

void VtFamily::BackwardTab()
{
    const int count = std::min(Count(0), m_screen.Columns());
    for (int i = 0; i < count; ++i)
        PreviousTabStop();
}

void VtFamily::SetTabStop()
{
    const std::int16_t column = std::int16_t(CursorCell());
    auto& stops = m_state.tabStops;
    // Inserting at the lower bound keeps the list sorted and free of duplicates; the binary
    // searches in NextTabStop and PreviousTabStop depend on that order.
    const auto at = std::lower_bound(stops.begin(), stops.end(), column);
    if (at == stops.end() || *at != column)
        stops.insert(at, column);
}

void VtFamily::ClearTabStops()
{
    auto& stops = m_state.tabStops;
    switch (Parameter(0)) {
    case -1:
    case 0: {
        const auto at =
            std::find(stops.begin(), stops.end(), std::int16_t(m_state.cursorColumn));
        if (at != stops.end())
            stops.erase(at);
        break;
    }
    case 3:
        // With the list empty, tabs fall back to every eighth column.
        stops.clear();
        break;
    // These values are accepted without effect, while an unknown one is marked as dropped for the
    // trace.
    case 1:
    case 2:
    case 4:
    case 5:
        break;
    default:
        AbandonSequence();
        break;
    }
}

// ---- Save and restore ----

void VtFamily::SaveCursor()
{
    VtState::Saved& saved = m_state.saved;
    saved.row = m_state.cursorRow;
    saved.column = m_state.cursorColumn;
    saved.rendition = m_state.rendition;
    saved.foreground = m_state.foreground;
    saved.background = m_state.background;
    saved.defaultForeground = m_state.defaultForeground;
    saved.defaultBackground = m_state.defaultBackground;
    saved.gl = m_state.gl;
    saved.gr = m_state.gr;
    saved.designators = m_state.designators;
}

void VtFamily::RestoreCursor()
{
    const VtState::Saved& saved = m_state.saved;
    m_state.cursorRow = saved.row;
    m_state.cursorColumn = saved.column;
    m_state.rendition = saved.rendition;
    m_state.foreground = saved.foreground;
    m_state.background = saved.background;
    m_state.defaultForeground = saved.defaultForeground;
    m_state.defaultBackground = saved.defaultBackground;
    m_state.gl = saved.gl;
    m_state.gr = saved.gr;
    m_state.designators = saved.designators;
    // The screen may have shrunk since the save, so the saved position can lie outside it.
    ClampCursor();
}

void VtFamily::SavePosition()
{
    // Shares the slot of SaveCursor but overwrites only the position, so a later RestoreCursor
    // combines this position with the colours and character sets saved before.
    m_state.saved.row = m_state.cursorRow;
    m_state.saved.column = m_state.cursorColumn;
}

void VtFamily::RestorePosition()
{
    m_state.cursorRow = m_state.saved.row;
    m_state.cursorColumn = m_state.saved.column;
    ClampCursor();
}
