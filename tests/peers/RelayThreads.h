#pragma once
// The threads a test relay starts, one for each connection it carries: started from any thread,
// all joined when the relay ends (after its listener has stopped, so that no more come).

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class RelayThreads
{
public:
    RelayThreads() = default;
    ~RelayThreads() { JoinAll(); }
    RelayThreads(const RelayThreads&) = delete;
    RelayThreads& operator=(const RelayThreads&) = delete;

    void Spawn(std::function<void()> work);
    // Waits for every thread started so far.
    void JoinAll();

private:
    std::mutex m_mutex;
    std::vector<std::thread> m_threads;
};
