// What the families ask of the session's screen presentation (PresentationServices, the status
// text and the 3270 field tooltips), answered by presentation/ScreenPresentation, which the shell
// reaches through Presentation(); the alternate host code page.

#include "termora/engine/CTermoraSession.h"
#include "termora/engine/presentation/ScreenPresentation.h"

#include "common/CTermoraCodePage.h"
#include "termora/engine/ports/SessionView.h"

// ---- After an update, the undo snapshots, alerts and options ----

void CTermoraSession::ScreenChanged(int previousCursor, bool updateNow)
{
    m_presentation->ScreenChanged(previousCursor, updateNow);
}

void CTermoraSession::SaveScreenHistory()
{
    m_presentation->SaveScreenHistory();
}

void CTermoraSession::ClearScreenHistory()
{
    m_presentation->ClearScreenHistory();
}

bool CTermoraSession::ScreenHistoryEmpty() const
{
    return m_presentation->ScreenHistoryEmpty();
}

void CTermoraSession::Alert(unsigned kind)
{
    m_presentation->Alert(kind);
}

std::uint32_t CTermoraSession::DisplayOptions() const
{
    return m_presentation->DisplayOptions();
}

std::uint32_t CTermoraSession::EditOptions() const
{
    return m_presentation->EditOptions();
}

// ---- The caret ----

bool CTermoraSession::InsertMode() const
{
    return m_presentation->InsertMode();
}

void CTermoraSession::SetInsertMode(bool on)
{
    m_presentation->SetInsertMode(on);
}

void CTermoraSession::SetCursorBlink(bool on)
{
    m_presentation->SetCursorBlink(on);
}

void CTermoraSession::SuspendCursorUpdates(bool suspended)
{
    m_presentation->SuspendCursorUpdates(suspended);
}

// ---- The status line ----

QString CTermoraSession::StatusLineText() const
{
    return m_presentation->StatusLine();
}

// ---- Field tooltips ----

void CTermoraSession::ClearFieldTips()
{
    m_presentation->ClearFieldTips();
}

void CTermoraSession::AddFieldTip(int /*address*/, const QRect& cell, const QString& text)
{
    m_presentation->AddFieldTip(cell, text);
}

bool CTermoraSession::OnToolTipNeedText(QString& text) const
{
    text.clear();
    return false;
}

// ---- The alternate host code page ----

bool CTermoraSession::ToggleCodePage()
{
    if (!m_hostCodePage)
        return false;
    const QString alternate = m_hostCodePage->GetAlternatePath();
    if (alternate.isEmpty())
        return false;
    auto page = std::make_unique<CTermoraCodePage>(true);
    // The loader tells the user why a file does not load; the current code page stays.
    if (!page->LoadFile(alternate))
        return false;
    ForgetTraceCharacterTable();
    m_hostCodePage = std::move(page);
    m_screenChanged = true;
    ++m_screenChanges;
    if (m_view)
        m_view->InvalidateAll();
    return true;
}
