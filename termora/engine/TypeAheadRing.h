#pragma once
// A ring of keystrokes that wait, oldest first: the type-ahead of a locked keyboard and the
// keystrokes a WinHLLAPI client intercepts.
//
// A ring of capacity n holds at most n - 1 entries: one slot always stays free, so that a full
// ring and an empty one differ. A capacity of 0 (or less) is no ring: it takes nothing.

#include "termora/engine/ports/TypeAheadEntry.h"

#include <optional>
#include <vector>

class TypeAheadRing
{
public:
    TypeAheadRing() = default;
    explicit TypeAheadRing(int capacity) { Reallocate(capacity); }

    // Drops every entry and allocates `capacity` zeroed entries (none for 0 or less).
    void Reallocate(int capacity);
    int Capacity() const { return int(m_entries.size()); }

    bool IsEmpty() const { return m_read == m_write; }
    int Count() const;
    // Stores the entry behind the others; false (nothing stored) when the ring has no entries
    // or is full.
    bool Push(TypeAheadEntry entry);
    // Takes the oldest entry; nothing when the ring is empty.
    std::optional<TypeAheadEntry> Take();
    // Drops every waiting entry.
    void Clear() { m_read = m_write; }

private:
    int Next(int position) const { return position + 1 == Capacity() ? 0 : position + 1; }

    std::vector<TypeAheadEntry> m_entries;
    int m_write = 0;
    int m_read = 0;
};
