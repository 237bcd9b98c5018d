#pragma once
// KeyFilter: one stage of the session's key path between the keyboard map and the terminal
// family (the WinHLLAPI reservation and intercept, the reconnect on a key, macro recording).

#include "termora/engine/ports/TypeAheadEntry.h"

#include <optional>

class KeyFilter
{
public:
    virtual ~KeyFilter() = default;
    // Nothing: the key goes on to the next stage. A value: the filter used the key up, and the
    // value is the key path's answer (0 refused, else taken).
    virtual std::optional<int> FilterKey(const TypeAheadEntry& key) = 0;

protected:
    KeyFilter() = default;
    KeyFilter(const KeyFilter&) = default;
    KeyFilter& operator=(const KeyFilter&) = default;
};
