#pragma once
// A customer thread: it makes the WinHLLAPI calls handed to it, one after the other, while the
// test's thread keeps pumping events so that an emulator it serves can answer. Being one thread,
// it keeps its session parameters and connection from call to call.

#include "panelbridge/PanelbridgeApi.h"
#include "panelbridge/tests/HllCall.h"

#include "platform/MessagePump.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <unistd.h>

class HllCallerThread
{
public:
    explicit HllCallerThread(WinHLLAPIFunction entry) : m_entry(entry), m_thread([this] { Run(); })
    {
    }
    ~HllCallerThread()
    {
        {
            std::lock_guard guard(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    HllCallerThread(const HllCallerThread&) = delete;
    HllCallerThread& operator=(const HllCallerThread&) = delete;

    // Makes the call on the thread; false when it did not end within the time-out (the test
    // cannot go on then: the call still runs).
    bool Call(HllCall& call, std::uint32_t timeoutMs = 60000)
    {
        {
            std::lock_guard guard(m_mutex);
            m_call = &call;
            m_done = false;
        }
        m_changed.notify_all();
        return platform::pumpUntil(
            [this] {
                std::lock_guard guard(m_mutex);
                return m_done;
            },
            timeoutMs);
    }

    // The thread's id as the shared session records keep it.
    std::uint32_t ThreadId()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_threadId != 0; });
        return m_threadId;
    }

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        m_threadId = static_cast<std::uint32_t>(::gettid());
        m_changed.notify_all();
        for (;;) {
            m_changed.wait(lock, [this] { return m_stop || m_call; });
            if (m_stop)
                return;
            HllCall* call = m_call;
            m_call = nullptr;
            lock.unlock();
            m_entry(&call->function, call->data.data(), &call->length, &call->returnCode);
            lock.lock();
            m_done = true;
        }
    }

    WinHLLAPIFunction m_entry;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    HllCall* m_call = nullptr;
    bool m_done = false;
    bool m_stop = false;
    std::uint32_t m_threadId = 0;
    std::thread m_thread;
};
