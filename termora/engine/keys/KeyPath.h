#pragma once
// KeyPath: the ordered key filters every typed character and key function passes before the
// terminal family sees it. The first filter that uses the key up ends the walk.

#include "termora/engine/keys/KeyFilter.h"

#include <optional>
#include <vector>

class KeyPath
{
public:
    // Appends a filter (not owned); the filters run in the order they were added.
    void AddFilter(KeyFilter* filter) { m_filters.push_back(filter); }
    void RemoveFilter(KeyFilter* filter);
    // The answer of the filter that used the key up; nothing when every filter let it pass.
    std::optional<int> Filter(const TypeAheadEntry& key) const;

private:
    std::vector<KeyFilter*> m_filters;
};
