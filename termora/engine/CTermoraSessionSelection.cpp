// The session's selection services (selection/SessionSelection holds the selection,
// selection/SessionSelectionPort is the session's side of it): what the families ask, and the text
// of a rectangle of cells.

#include "termora/engine/CTermoraSession.h"

#include "termora/engine/ports/ScreenTextArea.h"

// ---- Selection services of the families (KeyboardServices) ----

void CTermoraSession::EndSelection()
{
    m_selectionModel.End();
}

void CTermoraSession::SelectCells(const QRect& cells)
{
    m_selectionModel.SelectCells(cells);
}

void CTermoraSession::SelectWordAt(int column, int row)
{
    m_selectionModel.SelectWordAt(column, row);
}

bool CTermoraSession::OpenHotspot(int column, int row)
{
    return m_selectionModel.OpenHotspot(column, row);
}

void CTermoraSession::AdvancePastePosition(int count)
{
    m_selectionModel.AdvancePaste(count);
}

// ---- The text of a rectangle of cells ----

QString CTermoraSession::CellsText(const QRect& cells, bool lineEnds, screentext::Flags flags) const
{
    const QRect screen = cells.intersected(QRect(0, 0, m_columns, m_rows));
    if (!m_personality.GetText || screen.isEmpty())
        return QString();
    ScreenTextArea area;
    area.left = screen.left();
    area.top = screen.top();
    area.width = screen.width();
    area.height = screen.height();
    area.flags = int(flags);
    area.lineEnds = lineEnds;
    // The text slots read the screen only; they are not const because the table is shared.
    m_personality.GetText(const_cast<CTermoraSession&>(*this), area);
    return area.text;
}
