// Screen presentation: scroll-back, for families that hold more rows than the screen shows.

#include "termora/engine/presentation/ScreenPresentation.h"

#include "termora/engine/ports/SessionView.h"
#include "termora/engine/presentation/ScrollCode.h"

#include <algorithm>
#include <cstdlib>

// m_scrollBack counts the rows above the live screen, so moving up adds. The codes only compute a
// target; SetScrollBackPosition limits it to the history.
void ScreenPresentation::Scroll(int code, int thumb)
{
    const int rows = m_port.ScreenRows();
    const int virtualRows = VirtualRows();
    if (virtualRows <= rows)
        return;
    int lines = m_scrollBack;
    switch (code) {
    case ScrollLineUp:
        lines += 1;
        break;
    case ScrollLineDown:
        lines -= 1;
        break;
    case ScrollPageUp:
        lines += rows;
        break;
    case ScrollPageDown:
        lines -= rows;
        break;
    case ScrollThumbTrack:
        // The thumb counts from the top of the history, the reverse direction: with 100 virtual
        // rows and 24 shown, thumb 0 gives 76 and thumb 76 gives 0, the live screen.
        lines = virtualRows - rows - thumb;
        break;
    case ScrollTop:
        lines = virtualRows - rows;
        break;
    case ScrollBottom:
        lines = 0;
        break;
    default:
        return;
    }
    SetScrollBackPosition(lines);
}

void ScreenPresentation::SetScrollBackPosition(int lines)
{
    const int rows = m_port.ScreenRows();
    lines = std::clamp(lines, 0, std::max(0, VirtualRows() - rows));
    // The view's own scroll bar may already stand there (it moved before it told the session):
    // the presentation's position decides whether anything moves.
    if (lines == m_scrollBack)
        return;
    const int difference = lines - m_scrollBack;
    const bool leavingLive = m_scrollBack == 0;
    const bool returningLive = lines == 0;
    m_scrollBack = lines;
    SyncScrollBar();
    // What was selected moves with the text.
    m_port.SelectionScrolled(difference);
    SessionView* view = m_port.View();
    if (!m_port.Shown() || !view)
        return;

    // A jump past half the screen repaints it whole; with 24 rows, 12 lines are still shifted and
    // 13 are not.
    if (std::abs(difference) > rows / 2) {
        m_port.SetCellsChanged(true);
        view->InvalidateAll();
        return;
    }
    // UpdateCursor puts up no caret while scrolled back, so the one from the live screen goes
    // before the window's content is shifted.
    if (leavingLive)
        view->DestroyCursor();
    const QPoint origin = view->ScreenOrigin();
    view->ScrollWindow(difference * m_cellHeight,
                       QRect(-origin.x(), -origin.y(), m_port.ScreenColumns() * m_cellWidth,
                             rows * m_cellHeight));
    m_renderer.SetBlinkPass(false);
    view->UpdateNow();
    // The status text depends on whether the screen is scrolled back, not on how far, so only
    // these two changes redraw it.
    if (leavingLive || returningLive)
        DrawStatusLine();
}

void ScreenPresentation::SyncScrollBar()
{
    if (SessionView* view = m_port.View())
        view->SetScrollPosition(VirtualRows() - m_scrollBack - m_port.ScreenRows());
}

void ScreenPresentation::ResetScrollBack()
{
    m_scrollBack = 0;
    SyncScrollBar();
    m_port.SetCellsChanged(true);
    if (SessionView* view = m_port.View(); m_port.Shown() && view) {
        view->InvalidateAll();
        view->UpdateNow();
    }
}

int ScreenPresentation::VirtualRows() const
{
    return std::max(m_virtualRows, m_port.ScreenRows());
}

// rowsInUse is the new total, screen included. At 10 lines back, 3 added lines make it 13, but no
// more than the history holds.
void ScreenPresentation::HistoryChanged(int rowsInUse, int linesAdded)
{
    const int rows = m_port.ScreenRows();
    // Taken before m_virtualRows changes, because it compares the old row count with the new.
    const bool historyAppears = VirtualRows() <= rows && rowsInUse > rows;
    m_virtualRows = rowsInUse;
    // A user looking at the history keeps the same lines in view while new ones arrive below.
    if (m_scrollBack > 0)
        m_scrollBack = std::clamp(m_scrollBack + std::max(linesAdded, 0), 0,
                                  std::max(0, VirtualRows() - rows));
    if (SessionView* view = m_port.View(); historyAppears && m_port.Shown() && view)
        view->UpdateLayout();
    SyncScrollBar();
}
