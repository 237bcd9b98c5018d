#pragma once
// A listener on 127.0.0.1 for the relays and proxies the tests put between a client and a peer:
// each connection is handed to the owner on the acceptor's thread, and one stop descriptor tells
// the owner's own waits that the relay is ending.

#include <functional>
#include <thread>

class LoopbackAcceptor
{
public:
    // Listens on a port the system picks; `onClient` takes each accepted socket (and closes it).
    explicit LoopbackAcceptor(std::function<void(int client)> onClient);
    ~LoopbackAcceptor();
    LoopbackAcceptor(const LoopbackAcceptor&) = delete;
    LoopbackAcceptor& operator=(const LoopbackAcceptor&) = delete;

    // 0 when it could not listen.
    unsigned port() const { return m_port; }
    // Readable once Stop was called, until the acceptor goes.
    int stopFd() const { return m_stopFd; }
    // Signals the stop and waits for the accepting thread (and a connection it hands on) to end.
    void Stop();

private:
    void Run();

    std::function<void(int)> m_onClient;
    unsigned m_port = 0;
    int m_listener = -1;
    int m_stopFd = -1;
    std::thread m_thread;
};
