#pragma once
// ReconnectKeyFilter: a key pressed while a reconnect counts down reconnects at once and is used
// up (a key function counts as taken, a character as refused).

#include "termora/engine/keys/KeyFilter.h"

#include <functional>

class ReconnectKeyFilter : public KeyFilter
{
public:
    ReconnectKeyFilter(std::function<bool()> countingDown, std::function<void()> reconnect)
        : m_countingDown(std::move(countingDown)), m_reconnect(std::move(reconnect))
    {
    }

    std::optional<int> FilterKey(const TypeAheadEntry& key) override
    {
        if (!m_countingDown())
            return std::nullopt;
        m_reconnect();
        return key.kind == TypeAheadEntry::kKeyFunction ? 1 : 0;
    }

private:
    std::function<bool()> m_countingDown;
    std::function<void()> m_reconnect;
};
