/*
 * Keeps a flag under a mutex and wakes all waiters when it is set; a wait leaves it set until
 * Reset().
 */
#include "orvaneftp/engine/protocol/CFtpCompletionEvent.h"

void CFtpCompletionEvent::Set()
{
    {
        std::lock_guard lock(m_mutex);
        m_set = true;
    }
    m_changed.notify_all();
}

void CFtpCompletionEvent::Reset()
{
    std::lock_guard lock(m_mutex);
    m_set = false;
}

bool CFtpCompletionEvent::IsSet() const
{
    std::lock_guard lock(m_mutex);
    return m_set;
}

bool CFtpCompletionEvent::Wait(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // The predicate returns at once when the flag is already set and ignores spurious wake-ups.
    return m_changed.wait_for(lock, timeout, [this] { return m_set; });
}
