// What the VT command set asks of the session: the host's window title, host command strings
// (only with the user's consent, never through a shell), print screen and the view's layout.
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/presentation/ScreenPresentation.h"

#include "platform/CommandTarget.h"
#include "termora/engine/ports/SessionView.h"
#include "termora/model/CommandIds.h"

void CTermoraSession::RunHostCommand(const QString& command)
{
    if (command.trimmed().isEmpty())
        return;
    // The same rules as the 5250 host's PC command: the user's consent to the exact text, an
    // argument list without a shell, and documents or addresses only for the open fall-back.
    RunHostPcCommand(command, false);
}

void CTermoraSession::PrintScreen()
{
    if (m_shown && m_document)
        m_document->onCommand(menuid::PrintDirect, 0, nullptr);
}

void CTermoraSession::LayOutView()
{
    if (m_shown && m_view) {
        m_view->UpdateLayout();
        m_view->UpdateScrollBar();
    }
}

void CTermoraSession::SetHostTitle(const QString& title)
{
    m_presentation->SetHostTitle(title);
}
