/*
 * Feeds ScreenHistory hand-made screens and checks which one comes back. A screen is filled with a
 * single character, so its first cell is enough to tell it from the others, and the cursor saved
 * with it serves as a second mark. Save takes the live pair before the test replaces it; Undo and
 * Redo write the restored pair back through the same two variables and leave them as they were
 * when they return false.
 */
#include "termora/engine/ScreenHistory.h"

#include <gtest/gtest.h>

namespace {

// A screen of `count` cells all holding the character.
std::vector<ScreenCell> HistoryScreen(std::uint8_t character, std::size_t count = 4)
{
    ScreenCell cell;
    cell.character = character;
    return std::vector<ScreenCell>(count, cell);
}

std::uint8_t HistoryMark(const std::vector<ScreenCell>& cells)
{
    return cells.empty() ? 0 : cells.front().character;
}

TEST(ScreenHistory, UndoAndRedoSwapTheLiveScreenWithTheNewestSnapshot)
{
    ScreenHistory history;
    std::vector<ScreenCell> live = HistoryScreen('a');
    int cursor = 1;
    history.Save(live, cursor);
    live = HistoryScreen('b');
    cursor = 2;
    history.Save(live, cursor);
    // Six cells instead of four, so that the last Redo also has to bring back the screen's size.
    // This pair is never saved: the first Undo is what keeps it for Redo.
    live = HistoryScreen('c', 6);
    cursor = 3;

    ASSERT_TRUE(history.Undo(live, cursor));
    EXPECT_EQ(HistoryMark(live), 'b');
    EXPECT_EQ(cursor, 2);
    ASSERT_TRUE(history.Undo(live, cursor));
    EXPECT_EQ(HistoryMark(live), 'a');
    EXPECT_EQ(cursor, 1);
    EXPECT_EQ(history.UndoCount(), 0u);
    EXPECT_EQ(history.RedoCount(), 2u);

    // Nothing left to undo: the live screen stays.
    EXPECT_FALSE(history.Undo(live, cursor));
    EXPECT_EQ(HistoryMark(live), 'a');

    ASSERT_TRUE(history.Redo(live, cursor));
    EXPECT_EQ(HistoryMark(live), 'b');
    ASSERT_TRUE(history.Redo(live, cursor));
    EXPECT_EQ(HistoryMark(live), 'c');
    EXPECT_EQ(live.size(), 6u);
    EXPECT_EQ(cursor, 3);
    EXPECT_FALSE(history.Redo(live, cursor));
    EXPECT_EQ(history.UndoCount(), 2u);
}

TEST(ScreenHistory, KeepsOnlyTheNewestSnapshots)
{
    ScreenHistory history;
    // Five more than the limit: saves 0 to 4 fall out, and the oldest one left carries cursor 5
    // and character 5.
    const int saved = int(ScreenHistory::kMaxSnapshots) + 5;
    for (int i = 0; i < saved; ++i)
        history.Save(HistoryScreen(std::uint8_t(i)), i);
    EXPECT_EQ(history.UndoCount(), ScreenHistory::kMaxSnapshots);

    std::vector<ScreenCell> live = HistoryScreen(0xFF);
    int cursor = -1;
    while (history.Undo(live, cursor)) {
    }
    // The five oldest were dropped.
    EXPECT_EQ(cursor, 5);
    EXPECT_EQ(HistoryMark(live), 5);
    // The redo list is bounded as well.
    EXPECT_EQ(history.RedoCount(), ScreenHistory::kMaxSnapshots);
}

TEST(ScreenHistory, ClearDropsBothLists)
{
    ScreenHistory history;
    std::vector<ScreenCell> live = HistoryScreen('x');
    int cursor = 0;
    history.Save(live, cursor);
    history.Save(live, cursor);
    // One Undo after two saves leaves one entry in each list, so Clear has something to drop from
    // both.
    ASSERT_TRUE(history.Undo(live, cursor));
    history.Clear();
    EXPECT_EQ(history.UndoCount(), 0u);
    EXPECT_EQ(history.RedoCount(), 0u);
    EXPECT_FALSE(history.Redo(live, cursor));
}

} // namespace
