/*
 * Moves a read and a write index around a fixed array, so entries stay in place until overwritten.
 */
#include "termora/engine/TypeAheadRing.h"

void TypeAheadRing::Reallocate(int capacity)
{
    m_entries.assign(capacity > 0 ? std::size_t(capacity) : 0, TypeAheadEntry{});
    m_read = m_write = 0;
}

int TypeAheadRing::Count() const
{
    const int count = m_write - m_read;
    // With capacity 8, read 6 and write 1, the difference -5 becomes 3.
    return count >= 0 ? count : count + Capacity();
}

bool TypeAheadRing::Push(TypeAheadEntry entry)
{
    // With capacity 0, Next(0) is 1 and the ring would not look full, hence the first test.
    if (m_entries.empty() || Next(m_write) == m_read)
        return false;
    m_entries[std::size_t(m_write)] = entry;
    m_write = Next(m_write);
    return true;
}

std::optional<TypeAheadEntry> TypeAheadRing::Take()
{
    if (IsEmpty())
        return std::nullopt;
    const TypeAheadEntry entry = m_entries[std::size_t(m_read)];
    m_read = Next(m_read);
    return entry;
}
