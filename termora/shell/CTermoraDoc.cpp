/*
 * Binds newly opened sessions to the document and its view, and carries socket notifications from
 * the command route to the session that owns the socket. onCommand unpacks the notification and
 * OnSocketEvent finds the session through the frame's slot table, which numbers its slots from 1.
 */
#include "termora/shell/CTermoraDoc.h"

#include "common/SocketNotification.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/TypeAheadRing.h"
#include "termora/shell/CMainFrame.h"

// One call attaches at most one session: the loop stops after the first slot whose session has no
// owner, whether or not it could connect.
bool CTermoraDoc::OnNewDocument()
{
    const SessionSlotTable& table = m_frame.Slots();
    for (int n = 1; n <= table.Capacity(); ++n) {
        CTermoraSession* session = table.At(n);
        if (!session || session->Owner())
            continue;
        // A failed attach may already have removed the session, so it is closed only while the
        // frame still lists it.
        if (session->AttachAndConnect(this, m_frame.GetSessionView()))
            m_frame.ActivateSession(session);
        else if (m_frame.IsSessionOpen(session))
            m_frame.CloseSession(session);
        break;
    }
    return true;
}

bool CTermoraDoc::onCommand(std::uint32_t id, int code, void* extra)
{
    if (id != ID_SOCKET_EVENT || code != platform::kCommandNotify || !extra)
        return false;
    const auto* notification = static_cast<const SocketNotification*>(extra);
    OnSocketEvent(notification->socket, notification->code, notification->value);
    return true;
}

void CTermoraDoc::OnSocketEvent(CMSocket* socket, int code, int value)
{
    CTermoraSession* session = m_frame.Slots().FindBySocket(socket);
    if (!session)
        return;
    // A message box inside the handler runs the message loop, and a close posted earlier may
    // delete the session meanwhile.
    const std::weak_ptr<const void> life = session->LifeToken();
    session->HandleSocketEvent(code, value);
    if (life.expired() || !m_frame.IsSessionOpen(session))
        return;
    if (session->IsMarkedForClosing()) {
        m_frame.PostCloseSession(session);
        return;
    }
    // The replay check covers every slot, not just the session that got this event.
    const SessionSlotTable& table = m_frame.Slots();
    for (int n = 1; n <= table.Capacity(); ++n) {
        CTermoraSession* other = table.At(n);
        if (other && other->Keys().IsReplayingTypeAhead())
            other->Keys().ReplayTypeAhead();
    }
}
