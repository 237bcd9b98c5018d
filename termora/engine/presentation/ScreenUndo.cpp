#include "termora/engine/presentation/ScreenUndo.h"

#include "termora/engine/CTermoraSession.h"
#include "termora/engine/SessionView.h"
#include "termora/engine/presentation/PresentationState.h"

bool ScreenUndo::Undo()
{
    if (!m_session.m_look->history.Undo(m_session.m_cells, m_session.m_cursorAddress))
        return false;
    AfterSwap();
    return true;
}

bool ScreenUndo::Redo()
{
    if (!m_session.m_look->history.Redo(m_session.m_cells, m_session.m_cursorAddress))
        return false;
    AfterSwap();
    return true;
}

std::size_t ScreenUndo::UndoCount() const
{
    return m_session.m_look->history.UndoCount();
}

std::size_t ScreenUndo::RedoCount() const
{
    return m_session.m_look->history.RedoCount();
}

void ScreenUndo::AfterSwap()
{
    CTermoraSession& s = m_session;
    // A snapshot taken before the screen grew must still cover the screen.
    if (int(s.m_cells.size()) < s.m_cellCount)
        s.m_cells.resize(std::size_t(s.m_cellCount));
    if (s.m_cellCount > 0 && (s.m_cursorAddress < 0 || s.m_cursorAddress >= s.m_cellCount))
        s.m_cursorAddress = 0;
    s.m_screenChanged = true;
    if (s.m_shown && s.m_view) {
        s.m_view->InvalidateAll();
        s.m_view->UpdateNow();
    }
}
