#pragma once
// The LPD server's listening socket. Each accepted connection becomes a CDataSocket with the same
// owner; the owner hears of it with event 3 and the connection's handle, and takes it with
// TakeConnection. GUI thread only.

#include "common/CMSocket.h"

#include <memory>
#include <vector>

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

    // Listens on every interface at the port (backlog 5); false with lastSocketError() set.
    // `listenFailed` tells whether the socket was made and bound but would not listen.
    bool Listen(unsigned port, int backlog = 5, bool* listenFailed = nullptr);
    // The port listened on (the one the system chose for port 0).
    unsigned LocalPort() const;

    // The connection accepted for the handle of an event 3; the caller owns it from now on.
    std::unique_ptr<CDataSocket> TakeConnection(int handle);

protected:
    void onAccept(int error) override;

private:
    CSpoolexApp* m_app;
    std::vector<std::unique_ptr<CDataSocket>> m_pending;
};
