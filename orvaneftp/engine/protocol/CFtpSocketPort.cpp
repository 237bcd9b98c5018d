/*
 * Routes socket notifications to the CFtpSocket by the port's role: a listener passes on accepts
 * alone, a connection everything else, and the rest is dropped. Each handler runs between the
 * owner's SocketEventBegins and SocketEventEnded, if there is an owner.
 */
#include "orvaneftp/engine/protocol/CFtpSocketPort.h"

#include "orvaneftp/engine/protocol/CFtpSocket.h"
#include "orvaneftp/engine/protocol/CFtpSocketOwner.h"

namespace {

// The owner outlives the notification; the port may not (a handler may close the connection).
template <typename Handler>
void AsOwnersEvent(CFtpSocket& socket, Handler handle)
{
    // Read before the handler runs, so that begin and end reach the same owner without touching
    // the socket afterwards.
    CFtpSocketOwner* owner = socket.Owner();
    if (owner != nullptr)
        owner->SocketEventBegins();
    handle();
    if (owner != nullptr)
        owner->SocketEventEnded();
}

} // namespace

void CFtpSocketPort::onReceive(int error)
{
    if (!m_listener)
        AsOwnersEvent(m_socket, [&socket = m_socket, error] { socket.OnReceive(error); });
}

void CFtpSocketPort::onSend(int error)
{
    if (!m_listener)
        AsOwnersEvent(m_socket, [&socket = m_socket, error] { socket.OnSend(error); });
}

void CFtpSocketPort::onConnect(int error)
{
    if (!m_listener)
        AsOwnersEvent(m_socket, [&socket = m_socket, error] { socket.OnConnect(error); });
}

void CFtpSocketPort::onAccept(int)
{
    // The accept's error code stops here, since OnAccept takes none.
    if (m_listener)
        AsOwnersEvent(m_socket, [&socket = m_socket] { socket.OnAccept(); });
}

void CFtpSocketPort::onClose(int error)
{
    if (!m_listener)
        AsOwnersEvent(m_socket, [&socket = m_socket, error] { socket.OnClose(error); });
}
