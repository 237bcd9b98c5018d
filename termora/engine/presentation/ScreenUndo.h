#pragma once
// ScreenUndo: Undo and Redo of local edits on a session's screen, from the snapshots its
// presentation state keeps (ScreenHistory; the families save them through the session). After a
// swap the cells cover the screen, the cursor lies in it and the view repaints at once. The
// session owns one among its collaborators; the shell reaches it through UndoHistory().

#include <cstddef>

class CTermoraSession;

class ScreenUndo
{
public:
    explicit ScreenUndo(CTermoraSession& session) : m_session(session) {}

    // False when there is nothing to go back (forth) to.
    bool Undo();
    bool Redo();
    std::size_t UndoCount() const;
    std::size_t RedoCount() const;

private:
    void AfterSwap();

    CTermoraSession& m_session;
};
