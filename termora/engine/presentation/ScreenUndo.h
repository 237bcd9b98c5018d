#pragma once
// ScreenUndo: Undo and Redo of local edits on a session's screen, from the snapshots its
// presentation keeps (ScreenPresentation::History; the families save them through the session).
// After a swap the cells cover the screen, the cursor lies in it and the view repaints at once. The
// session owns one among its collaborators; the shell reaches it through UndoHistory().

#include <cstddef>

class PresentationPort;
class ScreenHistory;

class ScreenUndo
{
public:
    ScreenUndo(ScreenHistory& history, PresentationPort& screen) : m_history(history), m_screen(screen) {}

    // False when there is nothing to go back (forth) to.
    bool Undo();
    bool Redo();
    std::size_t UndoCount() const;
    std::size_t RedoCount() const;

private:
    bool Swap(bool redo);

    ScreenHistory& m_history;
    PresentationPort& m_screen;
};
