#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// The manual-reset event a blocking requester of an FTP session waits on: cleared when a blocking
// request is dispatched, set when it ends, reset by the waiter.
class CFtpCompletionEvent
{
public:
    void Set();
    void Reset();
    bool IsSet() const;
    // True when the event was set within the time.
    bool Wait(std::chrono::milliseconds timeout);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_set = false;
};
