#pragma once
// One descriptor of a CFtpSocket: the connection or the active-mode listener. It passes each
// notification of the asynchronous socket on to the CFtpSocket's handler, with the role it plays.

#include "platform/AsyncSocket.h"

class CFtpSocket;

class CFtpSocketPort : public platform::AsyncSocket
{
public:
    CFtpSocketPort(CFtpSocket& socket, bool listener) : m_socket(socket), m_listener(listener) {}

protected:
    void onReceive(int error) override;
    void onSend(int error) override;
    void onConnect(int error) override;
    void onAccept(int error) override;
    void onClose(int error) override;

private:
    CFtpSocket& m_socket;
    bool m_listener;
};
