// Screen presentation: the paint, the history of screens for Undo and Redo, alerts.

#include "termora/engine/CTermoraSession.h"

#include "termora/engine/SessionFrame.h"
#include "termora/model/CTermoraSessionProfile.h"

void CTermoraSession::SaveScreenHistory() {}

void CTermoraSession::ClearScreenHistory() {}

void CTermoraSession::Alert(unsigned kind)
{
    if (m_frame != nullptr)
        m_frame->PlayAlert(kind);
}

void CTermoraSession::SetInsertMode(bool on)
{
    m_insertMode = on;
}

void CTermoraSession::ScreenChanged(int /*previousCursor*/, bool /*updateNow*/)
{
    InvalidateView();
}

std::uint32_t CTermoraSession::DisplayOptions() const
{
    return m_profile->DisplayOptions;
}

std::uint32_t CTermoraSession::EditOptions() const
{
    return m_profile->EditOptions;
}
