#include "orvaneftp/engine/protocol/CFtpSocketPort.h"

#include "orvaneftp/engine/protocol/CFtpSocket.h"

void CFtpSocketPort::onReceive(int error)
{
    if (!m_listener)
        m_socket.OnReceive(error);
}

void CFtpSocketPort::onSend(int error)
{
    if (!m_listener)
        m_socket.OnSend(error);
}

void CFtpSocketPort::onConnect(int error)
{
    if (!m_listener)
        m_socket.OnConnect(error);
}

void CFtpSocketPort::onAccept(int)
{
    if (m_listener)
        m_socket.OnAccept();
}

void CFtpSocketPort::onClose(int)
{
    if (!m_listener)
        m_socket.OnClose();
}
