// The character families (NVT, ANSI, VT100, VT220) in the session: what the family's keyboard and
// painting ask of the session (their table is personality/CharacterPersonality).
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/presentation/ScreenPresentation.h"

#include "termora/engine/ports/ScreenTextArea.h"
#include "termora/engine/printscreen/ScreenFileWriter.h"
#include "termora/model/CTermoraKeyboardMap.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/model/SessionProfileOptions.h"

QString CTermoraSession::ScreenRowText(int row) const
{
    return m_vt.RowText(row);
}

// ---- What the family's keyboard and painting ask of the session ----

std::optional<QByteArray> CTermoraSession::VtKeySequence(int functionId, bool vt52) const
{
    if (m_keyboardMap)
        return m_keyboardMap->GetControlSequence(std::uint32_t(functionId), vt52);
    // Without a map the built-in tables answer.
    const CONTROLSEQUENCE* row =
        CTermoraStatic::GetControlSequence(std::uint32_t(functionId), vt52);
    if (!row)
        return std::nullopt;
    return row->view().toByteArray();
}

bool CTermoraSession::LocalEcho() const
{
    if (m_telnet.HostWillEcho())
        return false;
    if (m_telnet.SessionWillEcho())
        return true;
    return (TerminalOptions() & termopt::LocalEcho) != 0;
}

int CTermoraSession::ConfiguredFamily() const
{
    return int(m_requestedFamily);
}

void CTermoraSession::ScrollBackTo(int lines)
{
    m_presentation->SetScrollBackPosition(lines);
}

void CTermoraSession::ReturnToLiveScreen()
{
    m_presentation->ResetScrollBack();
}

bool CTermoraSession::FontHasLineDrawing() const
{
    // OEM_CHARSET: the PC code page with its box-drawing characters.
    constexpr std::uint8_t kOemCharSet = 255;
    const ProfileFont& font = m_profile->ScreenFont;
    return font.charSet == kOemCharSet
        || font.faceName.compare(QLatin1String("Terminal"), Qt::CaseInsensitive) == 0
        || font.faceName.compare(QLatin1String("MS LineDraw"), Qt::CaseInsensitive) == 0;
}

void CTermoraSession::LogText(const QString& text)
{
    ScreenFiles().Log(text);
}

int CTermoraSession::ScrollBackLines() const
{
    return m_presentation->ScrollBackPosition();
}

QString CTermoraSession::StatusText() const
{
    return m_presentation->StatusLine();
}
