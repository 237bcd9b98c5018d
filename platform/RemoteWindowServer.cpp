#include "platform/RemoteWindowServer.h"

#include "platform/LocalListener.h"
#include "platform/LocalStream.h"
#include "platform/PeerCredentials.h"
#include "platform/RemoteWindowClient.h"
#include "platform/RemoteWindowMessage.h"

#include <QPointer>
#include <QString>

#include <cstring>
#include <unistd.h>

namespace platform {

class RemoteWindowServer::Impl
{
public:
    bool listen(std::string_view windowClass, std::uint32_t handle, Handler handler)
    {
        close();
        const std::string path = RemoteWindowClient::SocketPath(windowClass, handle);
        if (path.empty())
            return false;
        // A socket of that name whose window still answers belongs to someone else; one that
        // nobody listens on any more is left over and goes (the listener replaces it).
        if (::access(path.c_str(), F_OK) == 0 && RemoteWindowClient::Exists(windowClass, handle))
            return false;
        auto listener = std::make_unique<LocalListener>();
        // A connection holds one of the listener's places until it has sent its message: one
        // that sends nothing goes after the idle limit, as one that sent a part of it does.
        LocalStream::Limits limits;
        limits.idleMs = messageWaitMs;
        limits.timedBeforeFirstByte = true;
        listener->SetLimits(limits);
        if (!listener->Listen(QString::fromStdString(path),
                              [this](LocalStream* connection) { accept(connection); }))
            return false;
        m_listener = std::move(listener);
        m_handler = std::move(handler);
        return true;
    }

    // Connections still open end with the listener (its children).
    void close() { m_listener.reset(); }

    bool listening() const { return m_listener != nullptr; }

    int messageWaitMs = kMessageWaitMs;

private:
    void accept(LocalStream* connection)
    {
        const auto drop = [connection] {
            connection->Abort();
            connection->deleteLater();
        };
        connection->SetHandlers([this, connection, drop] { receive(connection, drop); }, drop);
    }

    void receive(LocalStream* connection, const std::function<void()>& drop)
    {
        if (connection->BytesAvailable() < qint64(sizeof(RemoteWindowMessage::Request)))
            return;
        RemoteWindowMessage::Request request {};
        const QByteArray received = connection->ReadAll();
        std::memcpy(&request, received.constData(), sizeof(request));
        // One message per connection: whatever comes after it (also while a nested event loop
        // in the handler runs) ends the connection unanswered.
        connection->SetHandlers(drop, drop);
        if (received.size() != qsizetype(sizeof(request))
            || request.magic != RemoteWindowMessage::kRequestMagic || !m_handler) {
            drop();
            return;
        }
        QPointer<LocalStream> alive(connection);
        const Handler handler = m_handler;
        const std::uint32_t sender = PeerCredentials::ProcessId(connection->Descriptor());
        const std::int64_t result = handler(request.msg, request.wParam, request.lParam, sender);
        // The handler may have closed the server, and with it this connection.
        if (!alive || !connection->IsOpen())
            return;
        const RemoteWindowMessage::Reply reply {RemoteWindowMessage::kReplyMagic, 0, result};
        connection->Write(QByteArray(reinterpret_cast<const char*>(&reply), sizeof(reply)));
        connection->CloseAfterWriting();
    }

    std::unique_ptr<LocalListener> m_listener;
    Handler m_handler;
};

RemoteWindowServer::RemoteWindowServer() : m_impl(std::make_unique<Impl>()) {}

RemoteWindowServer::~RemoteWindowServer() = default;

bool RemoteWindowServer::Listen(std::string_view windowClass, std::uint32_t handle,
                                Handler handler)
{
    return m_impl->listen(windowClass, handle, std::move(handler));
}

void RemoteWindowServer::SetMessageWait(int ms)
{
    m_impl->messageWaitMs = ms;
}

void RemoteWindowServer::Close()
{
    m_impl->close();
}

bool RemoteWindowServer::IsListening() const
{
    return m_impl->listening();
}

} // namespace platform
