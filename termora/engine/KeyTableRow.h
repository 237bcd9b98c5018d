#pragma once
// KeyTableRow: one row of a record family's key table (3270, 5250), which its DispatchKey looks a
// key function up in and runs. A row covers the key functions `id` to `id + count - 1` (one, or a
// run such as the PF keys) and names what they do; the handler gets the family and the key.

#include <algorithm>
#include <array>
#include <cstddef>

// A key function under way: its id, and the cursor, row length and screen size before it.
struct PressedKey
{
    int id;
    int cursor;
    int columns;
    int size;
};

template <class Family>
struct KeyTableRow
{
    int id;
    int count;
    // The row of the family's key state table that admits the keys (the 5250's; a key it does
    // not name is admitted by its own row); 0: admitted here, the key makes its own checks.
    int stateRow;
    // AID keys: the screen history's undo ends with them.
    bool aid;
    void (*run)(Family& family, const PressedKey& key);

    // The row that covers the key function, or null.
    template <std::size_t N>
    static const KeyTableRow* Find(const std::array<KeyTableRow, N>& rows, int key)
    {
        const auto row = std::find_if(rows.begin(), rows.end(), [key](const KeyTableRow& r) {
            return key >= r.id && key < r.id + r.count;
        });
        return row != rows.end() ? &*row : nullptr;
    }
};
