/*
 * Offers each key to the borrowed filters in turn until one answers.
 */
#include "termora/engine/keys/KeyPath.h"

#include <algorithm>

void KeyPath::RemoveFilter(KeyFilter* filter)
{
    m_filters.erase(std::remove(m_filters.begin(), m_filters.end(), filter), m_filters.end());
}

std::optional<int> KeyPath::Filter(const TypeAheadEntry& key) const
{
    for (KeyFilter* filter : m_filters) {
        // Tests the optional, not its number: an answer of 0 (refused) also ends the walk.
        if (const std::optional<int> answer = filter->FilterKey(key))
            return answer;
    }
    return std::nullopt;
}
