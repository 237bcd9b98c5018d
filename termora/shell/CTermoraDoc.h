#pragma once
// CTermoraDoc: the one document. It stores nothing; it is the command target through which the
// sessions' sockets reach the sessions (ID_SOCKET_EVENT), and its new-document step binds each
// newly opened session to the view.
//
// The main frame owns it. GUI thread only.

#include "platform/CommandTarget.h"

#include <cstdint>

class CMSocket;
class CMainFrame;

class CTermoraDoc : public platform::CommandTarget
{
public:
    explicit CTermoraDoc(CMainFrame& frame) : m_frame(frame) {}

    // The first open session (slot order) not yet attached to the document is attached to it and
    // the view and starts connecting; it is then activated, or closed when it cannot be used.
    bool OnNewDocument();

    // ID_SOCKET_EVENT with a SocketNotification; anything else is not the document's.
    bool onCommand(std::uint32_t id, int code, void* extra) override;

    // A notification of an open session's socket goes to the session; a session then marked for
    // closing is closed later (WM_CLOSE_SESSION posted to the frame), otherwise the sessions in
    // the middle of a type-ahead replay go on with it. Notifications of sockets that are no open
    // session are dropped.
    void OnSocketEvent(CMSocket* socket, int code, int value);

private:
    CMainFrame& m_frame;
};
