// The character families (NVT, ANSI, VT100, VT220) in the session: their table, the installer
// that sizes the screen, and the routines the table needs as members of the session, each
// forwarding to the family object (vt/VtFamily); and what the family's keyboard and painting ask
// of the session.
#include "termora/engine/CTermoraSession.h"

#include "termora/engine/ScreenTextArea.h"
#include "termora/model/CTermoraKeyboardMap.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/model/SessionProfileOptions.h"

constexpr TerminalPersonality CTermoraSession::kCharacterPersonality = {
    .Install = &CTermoraSession::InstallCharacterFamily,
    .Remove = &CTermoraSession::RemoveCharacterFamily,
    .HostData = &CTermoraSession::HostDataCharacter,
    .Paint = &CTermoraSession::PaintVt,
    .KeyFunction = &CTermoraSession::KeyFunctionVt,
    .Character = &CTermoraSession::CharacterCharacter,
    .MouseAction = &CTermoraSession::MouseActionVt,
    .PasteText = &CTermoraSession::PasteVt,
    .GetText = &CTermoraSession::GetTextVt,
    .GetTextAt = &CTermoraSession::GetTextAtVt,
    .SetCursor = &CTermoraSession::SetCursorVt,
    .FlushLog = &CTermoraSession::FlushLogVt,
    .HllapiFunction = &CTermoraSession::HllapiFunctionVt,
    .IsDoubleWidth = &CTermoraSession::IsDoubleWidthVt,
    .IsDoubleHeight = &CTermoraSession::IsDoubleHeightVt,
    .DbcsCellKind = &CTermoraSession::GetDbcsCellKindVt,
    .KeyboardState = &CTermoraSession::KeyboardStateVt,
};

void CTermoraSession::InstallCharacterFamily()
{
    m_personality = kCharacterPersonality;

    // A character session uses its alternate size; a 3270 or 5250 session that fell back to NVT
    // keeps the size it has.
    if (IsCharacterFamily(m_requestedFamily)) {
        m_rows = m_alternateRows;
        m_columns = m_alternateColumns;
    }
    m_cellCount = m_rows * m_columns;

    m_vt.Install(int(m_currentFamily));
    m_personalityInstalled = true;
}

int CTermoraSession::RemoveCharacterFamily()
{
    m_vt.Remove();
    m_personality = TerminalPersonality();
    m_personalityInstalled = false;
    return 1;
}

int CTermoraSession::HostDataCharacter(int length, const std::uint8_t* bytes)
{
    return m_vt.HostData(length, bytes);
}

int CTermoraSession::CharacterCharacter(char16_t character)
{
    return m_vt.Character(character);
}

QString CTermoraSession::ScreenRowText(int row) const
{
    return m_vt.RowText(row);
}

// ---- The table's forwarders ----

void CTermoraSession::PaintVt(ScreenRenderer& renderer)
{
    m_vt.Paint(renderer);
}

void CTermoraSession::KeyFunctionVt(int functionId)
{
    m_vt.KeyFunction(functionId);
}

int CTermoraSession::MouseActionVt(int functionId, int column, int row)
{
    return m_vt.MouseAction(functionId, column, row);
}

void CTermoraSession::PasteVt(const QString& text)
{
    m_vt.Paste(text);
}

int CTermoraSession::GetTextVt(ScreenTextArea& area)
{
    return m_vt.GetText(area);
}

int CTermoraSession::GetTextAtVt(int position, int count, QString& text, QByteArray*, int flags)
{
    return m_vt.GetTextAt(position, count, text, flags);
}

int CTermoraSession::SetCursorVt(int address, int)
{
    return m_vt.SetCursor(address);
}

int CTermoraSession::FlushLogVt()
{
    return m_vt.FlushLog();
}

int CTermoraSession::HllapiFunctionVt(int, HllRequestArea*)
{
    return VtFamily::kHllapiNotSupported;
}

int CTermoraSession::IsDoubleWidthVt(int position)
{
    return m_vt.IsDoubleWidth(position) ? 1 : 0;
}

int CTermoraSession::IsDoubleHeightVt(int position)
{
    return m_vt.IsDoubleHeight(position) ? 1 : 0;
}

int CTermoraSession::GetDbcsCellKindVt(int position)
{
    return m_vt.DbcsCellKind(position);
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
    SetScrollBackPosition(lines);
}

void CTermoraSession::ReturnToLiveScreen()
{
    ResetScrollBack();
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
    if (!m_loggingEnabled || m_logFile.isEmpty())
        return;
    if (!AppendLogText(text))
        m_loggingEnabled = false;
}
