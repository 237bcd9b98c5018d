// Screen presentation: scroll-back, for families that hold more rows than the screen shows.

#include "termora/engine/CTermoraSession.h"
#include "termora/engine/presentation/PresentationState.h"

#include "termora/engine/SessionView.h"

#include <cstdlib>

// Moves the visible window over the rows a family holds beyond the screen. The position counts
// rows back from the live screen: 0 is live and VirtualRows() - m_rows is the oldest. A scroll-bar
// code becomes such a position here and goes to SetScrollBackPosition, which clamps it, carries
// the selection along, shifts or repaints the view and redraws the status row when the live screen
// is left or reached. ResetScrollBack goes straight to live with a full repaint and does not touch
// the selection.
void CTermoraSession::Scroll(int code, int thumb)
{
    const int virtualRows = VirtualRows();
    if (virtualRows <= m_rows)
        return;
    int lines = m_look->scrollBack;
    switch (code) {
    case ScrollLineUp:
        lines += 1;
        break;
    case ScrollLineDown:
        lines -= 1;
        break;
    case ScrollPageUp:
        lines += m_rows;
        break;
    case ScrollPageDown:
        lines -= m_rows;
        break;
    case ScrollThumbTrack:
        // The thumb counts from the oldest row, the position from the newest: with 100 virtual
        // rows, 24 shown and the thumb at 70, lines is 6.
        lines = virtualRows - m_rows - thumb;
        break;
    case ScrollTop:
        lines = virtualRows - m_rows;
        break;
    case ScrollBottom:
        lines = 0;
        break;
    default:
        return;
    }
    SetScrollBackPosition(lines);
}

void CTermoraSession::SetScrollBackPosition(int lines)
{
    lines = std::clamp(lines, 0, std::max(0, VirtualRows() - m_rows));
    // The view's own scroll bar may already stand there (it moved before it told the session):
    // the session's position decides whether anything moves.
    if (lines == m_look->scrollBack)
        return;
    const int difference = lines - m_look->scrollBack;
    const bool leavingLive = m_look->scrollBack == 0;
    const bool returningLive = lines == 0;
    m_look->scrollBack = lines;
    SyncScrollBar();
    // What was selected moves with the text.
    m_selectionModel.Scrolled(difference);
    if (!m_shown || !m_view)
        return;

    // Past half a screen everything is repainted instead of shifted: with 24 rows a difference of
    // 12 still scrolls, 13 repaints.
    if (std::abs(difference) > m_rows / 2) {
        m_screenChanged = true;
        m_view->InvalidateAll();
        return;
    }
    if (leavingLive)
        m_view->DestroyCursor();
    const QPoint origin = m_view->ScreenOrigin();
    m_view->ScrollWindow(difference * m_look->cellHeight,
                         QRect(-origin.x(), -origin.y(), m_columns * m_look->cellWidth,
                               m_rows * m_look->cellHeight));
    m_look->renderer.SetBlinkPass(false);
    m_view->UpdateNow();
    if (leavingLive || returningLive)
        DrawStatusLine();
}

void CTermoraSession::SyncScrollBar()
{
    if (m_view)
        m_view->SetScrollPosition(VirtualRows() - m_look->scrollBack - m_rows);
}

void CTermoraSession::ResetScrollBack()
{
    m_look->scrollBack = 0;
    SyncScrollBar();
    m_screenChanged = true;
    if (m_shown && m_view) {
        m_view->InvalidateAll();
        m_view->UpdateNow();
    }
}
