#pragma once
// The cell buffer of the character families: a ring of columns x (rows + scroll-back lines)
// cells. The live screen is `rows` consecutive ring rows starting at the origin; the ring rows
// before the origin hold the scroll-back history, newest last. Scrolling a region that starts at
// the top row advances the origin by one row, so the top line enters the history without being
// copied. Each ring row is contiguous, so a row is addressed by a pointer to its first cell.
//
// The ring is allocated zeroed by the system (its pages are touched only when written), and only
// the rows in use are set: a large scroll-back costs nothing until lines enter it.
//
// Rows are 0-based screen rows; history lines are counted back from the screen: line 1 is the one
// just above the top row, up to HistoryLines().

#include "termora/engine/ports/ScreenCell.h"

#include <cstddef>
#include <cstdlib>
#include <memory>

class VtScreen
{
public:
    // A new buffer of the size, every cell blank, no history.
    void Reset(int rows, int columns, int scrollBackLines, const ScreenCell& blank);
    // A new size keeping what it can: the last rows in use (history and screen), as many as the
    // new buffer holds, each truncated or padded with blanks to the new width; the old screen's
    // top row stays the new screen's top row when the whole old screen was kept (else the newest
    // lines kept start the screen). False (nothing changed) for the same rows, columns and
    // scroll-back lines.
    bool Resize(int rows, int columns, int scrollBackLines, const ScreenCell& blank);

    int Rows() const { return m_rows; }
    int Columns() const { return m_columns; }
    int ScrollBackLimit() const { return m_scrollBackLines; }
    // Lines of history (0 .. scroll-back limit).
    int HistoryLines() const { return m_rowsInUse - m_rows; }
    // Screen rows plus history lines.
    int RowsInUse() const { return m_rowsInUse; }
    bool Empty() const { return !m_cells; }

    // The first cell of a screen row (0 .. rows-1); null outside.
    ScreenCell* Row(int row);
    const ScreenCell* Row(int row) const;
    ScreenCell& Cell(int row, int column) { return Row(row)[column]; }
    const ScreenCell& Cell(int row, int column) const { return Row(row)[column]; }
    // The first cell of history line n (1 = just above the screen); null outside the history.
    const ScreenCell* HistoryRow(int line) const;

    // One line up within rows top..bottom: with top 0 the top line enters the history (the origin
    // advances; rows below `bottom` keep their place), else the lines move up and, when
    // `keepInHistory`, the line that left the region is also added to the history. The bottom row
    // becomes `blank`. True when a line entered the history.
    bool ScrollUp(int top, int bottom, const ScreenCell& blank, bool keepInHistory);
    // One line down within rows top..bottom; the top row becomes `blank`.
    void ScrollDown(int top, int bottom, const ScreenCell& blank);
    // Every screen row enters the history (as when it scrolls off the top), the screen keeps its
    // cells.
    void PushScreenToHistory();
    void ClearHistory();
    // Every screen cell becomes `blank` (the history stays).
    void ClearScreen(const ScreenCell& blank);

private:
    struct FreeCells
    {
        void operator()(ScreenCell* cells) const { std::free(cells); }
    };
    using Cells = std::unique_ptr<ScreenCell[], FreeCells>;

    // Cells of all-zero bytes (a default ScreenCell each), from pages the system zeroes when
    // first touched.
    static Cells allocate(std::size_t count);
    int RingRow(int screenRow) const;
    ScreenCell* ringRowCells(int ringRow) const
    {
        return m_cells.get() + std::size_t(ringRow) * std::size_t(m_columns);
    }

    Cells m_cells;
    int m_rows = 0;
    int m_columns = 0;
    int m_scrollBackLines = 0;
    int m_ringRows = 0;
    // The ring row holding screen row 0.
    int m_origin = 0;
    // Screen rows plus history lines.
    int m_rowsInUse = 0;
};
