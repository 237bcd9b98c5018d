#pragma once
// The periodic duties of a session's connection: the keep-alive (interval in milliseconds, next
// time) and the SSH re-key (minutes, next time). Times are seconds since 1970. (A printer
// session's receive time-out is its PrinterSession's.)

#include <cstdint>

struct ConnectionTimers
{
    std::int32_t keepAliveInterval = 0;
    std::int64_t nextKeepAlive = 0;
    std::int32_t rekeyMinutes = 0;
    std::int64_t nextRekey = 0;

    // The next keep-alive one interval (in whole seconds) after `now`; none is set while the
    // interval is 0.
    void RestartKeepAlive(std::int64_t now)
    {
        if (keepAliveInterval > 0)
            nextKeepAlive = now + keepAliveInterval / 1000;
    }
    // The next re-key the set minutes after `now`.
    void RestartRekey(std::int64_t now) { nextRekey = now + std::int64_t(rekeyMinutes) * 60; }
};
