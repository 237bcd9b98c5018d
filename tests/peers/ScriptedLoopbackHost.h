#pragma once
// The common part of a scripted host in a peer test: it listens on a free port of 127.0.0.1,
// takes one connection on a thread of its own and runs the derived host's script on it, then
// keeps the connection open until the test is done with the session.
//
// A derived host calls Start() at the end of its constructor (the thread calls Run(), so the
// derived part must be whole by then) and Stop() first thing in its destructor (the thread must
// be gone before the derived part is destroyed).

#include <atomic>
#include <thread>

class ScriptedLoopbackHost
{
public:
    ScriptedLoopbackHost(const ScriptedLoopbackHost&) = delete;
    ScriptedLoopbackHost& operator=(const ScriptedLoopbackHost&) = delete;

    // 0 when the host could not listen (or was never started).
    unsigned port() const { return m_port; }
    bool finished() const { return m_finished; }
    // Empty when the script ran to its end; else where it stopped.
    const char* failure() const { return m_finished ? m_failure : "still running"; }
    // The bytes the client has sent so far: a long script on a loaded machine is alive while this
    // grows.
    unsigned long long heard() const { return m_heard; }

protected:
    ScriptedLoopbackHost() = default;
    virtual ~ScriptedLoopbackHost();

    // Listens and starts the thread; leaves port() at 0 when it cannot listen.
    void Start();
    // Ends the thread's wait and joins it; safe to call more than once.
    void Stop();

    // The script, on the host's thread once a connection has been accepted: "" when it ran to its
    // end, else where it stopped.
    virtual const char* Run() = 0;

    int connection() const { return m_connection; }
    // Waits for the descriptor to be readable, giving up when the test ends or time runs out.
    bool WaitReadable(int descriptor) const;
    // Reads what the client sent (at least a byte) into the buffer, waiting in the read itself
    // as WaitReadable waits; the count, or -1 when the connection ended, failed or time ran out.
    long ReceiveSome(char* buffer, unsigned long size) const;

private:
    void Serve();

    int m_listener = -1;
    int m_connection = -1;
    unsigned m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop {false};
    std::atomic<bool> m_finished {false};
    mutable std::atomic<unsigned long long> m_heard {0};
    // Written by the host's thread until m_finished is set.
    const char* m_failure = "";
};
