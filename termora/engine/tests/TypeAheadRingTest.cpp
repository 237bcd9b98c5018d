// The ring of waiting keystrokes: capacity minus one entries, oldest first across the wrap, and
// no ring at all for a capacity of 0.
#include "termora/engine/TypeAheadRing.h"

#include <gtest/gtest.h>

namespace {

TypeAheadEntry KeyEntry(int value)
{
    return TypeAheadEntry {TypeAheadEntry::kKeyFunction, value};
}

TEST(TypeAheadRing, HoldsOneEntryLessThanItsCapacity)
{
    for (const int capacity : {1, 2, 8, 512}) {
        SCOPED_TRACE(capacity);
        TypeAheadRing ring(capacity);
        for (int i = 0; i < capacity - 1; ++i)
            ASSERT_TRUE(ring.Push(KeyEntry(i)));
        EXPECT_FALSE(ring.Push(KeyEntry(-1))) << "one slot stays free";
        EXPECT_EQ(ring.Count(), capacity - 1);
        for (int i = 0; i < capacity - 1; ++i)
            EXPECT_EQ(ring.Take()->value, i);
        EXPECT_TRUE(ring.IsEmpty());
        EXPECT_FALSE(ring.Take());
    }
}

TEST(TypeAheadRing, KeepsTheOrderAcrossTheWrap)
{
    TypeAheadRing ring(4);
    int next = 0;
    int expected = 0;
    // Three in, two out, over and over: the positions wrap many times.
    for (int round = 0; round < 10; ++round) {
        while (ring.Push(KeyEntry(next)))
            ++next;
        for (int i = 0; i < 2; ++i) {
            const std::optional<TypeAheadEntry> entry = ring.Take();
            ASSERT_TRUE(entry);
            EXPECT_EQ(entry->value, expected++);
        }
    }
    EXPECT_EQ(ring.Count(), 1);
}

TEST(TypeAheadRing, NoCapacityTakesNothingAndReallocatingEmpties)
{
    TypeAheadRing none(0);
    EXPECT_FALSE(none.Push(KeyEntry(1)));
    EXPECT_TRUE(none.IsEmpty());

    TypeAheadRing ring(8);
    ring.Push(KeyEntry(1));
    ring.Push(KeyEntry(2));
    ring.Reallocate(16);
    EXPECT_TRUE(ring.IsEmpty());
    EXPECT_EQ(ring.Capacity(), 16);
    ring.Push(KeyEntry(3));
    ring.Clear();
    EXPECT_TRUE(ring.IsEmpty());
    EXPECT_TRUE(ring.Push(KeyEntry(4)));
    EXPECT_EQ(ring.Take()->value, 4);
}

} // namespace
