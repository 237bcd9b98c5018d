#pragma once
// The owner of the listening socket and its connections in the receiver tests, as the job view
// is in the program: it keeps each accepted connection, logs its arrival and departure, and
// deletes a connection when it reports event 7.

#include "common/ResourceText.h"
#include "platform/CommandTarget.h"
#include "spoolex/CDataSocket.h"
#include "spoolex/CListenSocket.h"
#include "spoolex/CSpoolexApp.h"
#include "spoolex/SpoolexStrings.h"

#include <algorithm>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <memory>
#include <vector>

class LpdTestServer : public platform::CommandTarget
{
public:
    explicit LpdTestServer(CSpoolexApp& app)
        : m_app(app), listener(this, CListenSocket::kListenNotifyId, &app)
    {
    }

    bool start() { return listener.Listen(0); }
    unsigned port() const { return listener.LocalPort(); }

    bool onCommand(std::uint32_t id, int code, void* extra) override
    {
        if (code != platform::kCommandNotify || !extra)
            return false;
        const auto& notification = *static_cast<const SocketNotification*>(extra);
        if (id == CListenSocket::kListenNotifyId && notification.code == SocketEventAccepted) {
            if (std::unique_ptr<CDataSocket> connection =
                    listener.TakeConnection(notification.value)) {
                m_app.Log(connection.get(), LoadResourceString(spoolex_strings::IDS_ACCEPTED));
                connections.push_back(std::move(connection));
            }
            return true;
        }
        if (id == CListenSocket::kConnectionNotifyId && notification.code == SocketEventClosed) {
            m_app.Log(notification.socket, LoadResourceString(spoolex_strings::IDS_DISCONNECTED));
            std::erase_if(connections, [&](const auto& connection) {
                return connection.get() == notification.socket;
            });
            ++closed;
            return true;
        }
        return true;
    }

    // Bytes the connections have answered that have not reached the client yet.
    int unanswered()
    {
        int total = 0;
        for (const auto& connection : connections) {
            int count = 0;
            if (::ioctl(connection->handle(), SIOCOUTQ, &count) == 0)
                total += count;
            total += connection->QueuedCount();
        }
        return total;
    }

    // Bytes the connections have not read yet (0 when none is open).
    std::uint32_t unread()
    {
        std::uint32_t total = 0;
        for (const auto& connection : connections) {
            std::uint32_t count = 0;
            if (connection->readableBytes(count))
                total += count;
        }
        return total;
    }

private:
    CSpoolexApp& m_app;

public:
    CListenSocket listener;
    std::vector<std::unique_ptr<CDataSocket>> connections;
    int closed = 0;
};
