#pragma once
// The LPD server's listening socket. Each accepted connection becomes a CDataSocket with the same
// owner; the owner hears of it with event 3 and the connection's handle, and takes it with
// TakeConnection. While the application's limit of open connections is reached, or its limit of
// connections from one host is reached for the new connection's host, a new connection is closed
// as soon as it is accepted. When accepting fails (out of file descriptors, say) the
// listener stops listening for a while, longer after each failure in a row, so a waiting
// connection cannot keep the program busy. GUI thread only.

#include "common/CMSocket.h"
#include "spoolex/DeleteLater.h"

#include <memory>
#include <vector>

class QTimer;

class CDataSocket;
class CSpoolexApp;

class CListenSocket : public CMSocket
{
public:
    // Notification ids of the listener and of its connections.
    static constexpr std::uint32_t kListenNotifyId = 5000;
    static constexpr std::uint32_t kConnectionNotifyId = 5001;

    CListenSocket(platform::CommandTarget* owner, std::uint32_t notifyId, CSpoolexApp* app);
    ~CListenSocket() override;

    // Listens on every interface at the port (backlog 5): IPv6 and IPv4 alike where the machine
    // has IPv6 (an IPv4 peer's address is then told in its IPv4 form), else IPv4 only; false with
    // lastSocketError() set.
    // `listenFailed` tells whether the socket was made and bound but would not listen.
    bool Listen(unsigned port, int backlog = 5, bool* listenFailed = nullptr);
    // The port listened on (the one the system chose for port 0).
    unsigned LocalPort() const;

    // The connection accepted for the handle of an event 3; the caller owns it from now on.
    std::unique_ptr<CDataSocket> TakeConnection(int handle);

    // The pause after the first failed accept, and the longest one.
    static constexpr int kFirstAcceptPauseMs = 100;
    static constexpr int kLongestAcceptPauseMs = 10000;
    // The pause the next failed accept starts (0 while accepting works).
    int AcceptPauseMs() const { return m_acceptPauseMs; }

protected:
    void onAccept(int error) override;

private:
    // The socket, bound to every interface at the port.
    bool BindEveryInterface(unsigned port);
    void PauseAccepting(int error);
    // A connection over the limit: accepted and closed at once.
    void RefuseConnection();


    CSpoolexApp* m_app;
    std::vector<std::unique_ptr<CDataSocket>> m_pending;
    LaterDeleted<QTimer> m_resumeTimer;
    int m_acceptPauseMs = 0;
};
