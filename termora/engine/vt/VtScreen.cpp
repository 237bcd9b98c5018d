#include "termora/engine/vt/VtScreen.h"

#include <algorithm>
#include <new>
#include <vector>

VtScreen::Cells VtScreen::allocate(std::size_t count)
{
    // calloc: a large block comes as fresh zero pages, which cost nothing until written.
    Cells cells(static_cast<ScreenCell*>(std::calloc(count, sizeof(ScreenCell))));
    if (!cells)
        throw std::bad_alloc();
    return cells;
}

void VtScreen::Reset(int rows, int columns, int scrollBackLines, const ScreenCell& blank)
{
    m_rows = std::max(rows, 1);
    m_columns = std::max(columns, 1);
    m_scrollBackLines = std::max(scrollBackLines, 0);
    m_ringRows = m_rows + m_scrollBackLines;
    m_cells = allocate(std::size_t(m_ringRows) * std::size_t(m_columns));
    m_origin = 0;
    m_rowsInUse = m_rows;
    // Only the screen is in use; the other ring rows are written before they are read.
    std::fill_n(m_cells.get(), std::size_t(m_rows) * std::size_t(m_columns), blank);
}

bool VtScreen::Resize(int rows, int columns, int scrollBackLines, const ScreenCell& blank)
{
    rows = std::max(rows, 1);
    columns = std::max(columns, 1);
    scrollBackLines = std::max(scrollBackLines, 0);
    if (!m_cells) {
        Reset(rows, columns, scrollBackLines, blank);
        return true;
    }
    if (rows == m_rows && columns == m_columns && scrollBackLines == m_scrollBackLines)
        return false;

    const int ringRows = rows + scrollBackLines;
    Cells cells = allocate(std::size_t(ringRows) * std::size_t(columns));
    // The newest lines in use (history, then the screen) that fit, leaving room below the old
    // screen for the rows a taller screen adds.
    const int room = ringRows - std::max(0, rows - m_rows);
    const int copied = std::min(m_rowsInUse, room);
    // The old screen's top row stays the top row when the whole old screen was kept; the lines
    // above it are the history.
    const int origin = copied >= m_rows ? copied - m_rows : 0;
    const int inUse = std::min(origin + rows, ringRows);
    std::fill_n(cells.get(), std::size_t(inUse) * std::size_t(columns), blank);
    const int width = std::min(columns, m_columns);
    for (int i = 0; i < copied; ++i) {
        // Line i of the copied ones; the last is the old screen's bottom row.
        const int fromBottom = copied - 1 - i;
        const int oldScreenRow = m_rows - 1 - fromBottom;
        const ScreenCell* source = ringRowCells((m_origin + oldScreenRow + m_ringRows) % m_ringRows);
        std::copy(source, source + width, cells.get() + std::size_t(i) * std::size_t(columns));
    }

    m_origin = origin;
    m_cells = std::move(cells);
    m_rows = rows;
    m_columns = columns;
    m_scrollBackLines = scrollBackLines;
    m_ringRows = ringRows;
    m_rowsInUse = inUse;
    return true;
}

int VtScreen::RingRow(int screenRow) const
{
    return (m_origin + screenRow) % m_ringRows;
}

ScreenCell* VtScreen::Row(int row)
{
    if (row < 0 || row >= m_rows || !m_cells)
        return nullptr;
    return ringRowCells(RingRow(row));
}

const ScreenCell* VtScreen::Row(int row) const
{
    if (row < 0 || row >= m_rows || !m_cells)
        return nullptr;
    return ringRowCells(RingRow(row));
}

const ScreenCell* VtScreen::HistoryRow(int line) const
{
    if (line < 1 || line > HistoryLines() || !m_cells)
        return nullptr;
    return ringRowCells(((m_origin - line) % m_ringRows + m_ringRows) % m_ringRows);
}

bool VtScreen::ScrollUp(int top, int bottom, const ScreenCell& blank, bool keepInHistory)
{
    if (!m_cells)
        return false;
    top = std::clamp(top, 0, m_rows - 1);
    bottom = std::clamp(bottom, top, m_rows - 1);
    const auto ringRow = [this](int ring) { return ringRowCells(ring % m_ringRows); };
    const auto copyRow = [this](const ScreenCell* from, ScreenCell* to) {
        std::copy(from, from + m_columns, to);
    };

    const bool intoHistory = m_scrollBackLines > 0 && (top == 0 || keepInHistory);
    if (top > 0 && !intoHistory) {
        for (int row = top; row < bottom; ++row)
            copyRow(Row(row + 1), Row(row));
        std::fill(Row(bottom), Row(bottom) + m_columns, blank);
        return false;
    }

    // The origin advances: old screen row r+1 becomes screen row r, and the old top row is the
    // newest history line. Rows outside the region move back down to keep their place.
    const std::vector<ScreenCell> leaving =
        top > 0 ? std::vector<ScreenCell>(Row(top), Row(top) + m_columns) : std::vector<ScreenCell>();
    const int oldOrigin = m_origin;
    for (int row = m_rows - 1; row > bottom; --row)
        copyRow(ringRow(oldOrigin + row), ringRow(oldOrigin + row + 1));
    for (int row = top - 1; row >= 0; --row)
        copyRow(ringRow(oldOrigin + row), ringRow(oldOrigin + row + 1));
    m_origin = (m_origin + 1) % m_ringRows;
    m_rowsInUse = std::min(m_rowsInUse + 1, m_ringRows);
    std::fill(Row(bottom), Row(bottom) + m_columns, blank);
    if (top > 0)
        std::copy(leaving.begin(), leaving.end(), ringRow(oldOrigin));
    return m_scrollBackLines > 0;
}

void VtScreen::ScrollDown(int top, int bottom, const ScreenCell& blank)
{
    if (!m_cells)
        return;
    top = std::clamp(top, 0, m_rows - 1);
    bottom = std::clamp(bottom, top, m_rows - 1);
    for (int row = bottom; row > top; --row)
        std::copy(Row(row - 1), Row(row - 1) + m_columns, Row(row));
    std::fill(Row(top), Row(top) + m_columns, blank);
}

void VtScreen::PushScreenToHistory()
{
    if (!m_cells || m_scrollBackLines == 0)
        return;
    std::vector<ScreenCell> screen;
    screen.reserve(std::size_t(m_rows) * std::size_t(m_columns));
    for (int row = 0; row < m_rows; ++row)
        screen.insert(screen.end(), Row(row), Row(row) + m_columns);
    m_origin = (m_origin + m_rows) % m_ringRows;
    m_rowsInUse = std::min(m_rowsInUse + m_rows, m_ringRows);
    for (int row = 0; row < m_rows; ++row)
        std::copy_n(&screen[std::size_t(row) * std::size_t(m_columns)], m_columns, Row(row));
}

void VtScreen::ClearHistory()
{
    m_rowsInUse = m_rows;
}

void VtScreen::ClearScreen(const ScreenCell& blank)
{
    for (int row = 0; row < m_rows; ++row)
        std::fill(Row(row), Row(row) + m_columns, blank);
}
