#pragma once
// The periodic duties of a session's connection: the keep-alive (interval in milliseconds, next
// time), the SSH re-key (minutes, next time) and the printer session's receive time-out and its
// countdown. Times are seconds since 1970.

#include <cstdint>

struct ConnectionTimers
{
    std::int32_t keepAliveInterval = 0;
    std::int64_t nextKeepAlive = 0;
    std::int32_t rekeyMinutes = 0;
    std::int64_t nextRekey = 0;
    std::int32_t printerReceiveTimeout = 0;
    std::int32_t printerCountdown = 0;
};
