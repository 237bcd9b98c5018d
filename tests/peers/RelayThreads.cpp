/*
 * Collects threads under a mutex and joins them from a swapped-out list, so the lock is free while
 * joining.
 */
#include "tests/peers/RelayThreads.h"

void RelayThreads::Spawn(std::function<void()> work)
{
    const std::lock_guard lock(m_mutex);
    m_threads.emplace_back(std::move(work));
}

void RelayThreads::JoinAll()
{
    std::vector<std::thread> threads;
    {
        const std::lock_guard lock(m_mutex);
        threads.swap(m_threads);
    }
    for (std::thread& thread : threads)
        thread.join();
}
