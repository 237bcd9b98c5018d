#pragma once
// ScreenHistory: the screens Undo and Redo go back and forth between.
//
// A snapshot is a copy of the whole cell buffer and the cursor address. The families save one
// before each local key function and before typing; every AID key drops both lists. Each list
// keeps its newest kMaxSnapshots (the oldest dropped): a long editing session without an AID key
// would otherwise gather whole-screen copies without end.

#include "termora/engine/ports/ScreenCell.h"

#include <cstddef>
#include <deque>
#include <vector>

class ScreenHistory
{
public:
    static constexpr std::size_t kMaxSnapshots = 100;

    // Pushes a copy of the screen at the head of the undo list.
    void Save(const std::vector<ScreenCell>& cells, int cursor);
    // Drops both lists.
    void Clear();
    // Swaps the live screen with the head of the undo (redo) list; the live screen goes to the
    // head of the other list. False, nothing changed, when the list is empty.
    bool Undo(std::vector<ScreenCell>& cells, int& cursor);
    bool Redo(std::vector<ScreenCell>& cells, int& cursor);

    std::size_t UndoCount() const { return m_undo.size(); }
    std::size_t RedoCount() const { return m_redo.size(); }

private:
    struct Snapshot
    {
        std::vector<ScreenCell> cells;
        int cursor = 0;
    };

    static void Push(std::deque<Snapshot>& list, Snapshot snapshot);
    static bool Swap(std::deque<Snapshot>& from, std::deque<Snapshot>& to,
                     std::vector<ScreenCell>& cells, int& cursor);

    // Newest first.
    std::deque<Snapshot> m_undo;
    std::deque<Snapshot> m_redo;
};
