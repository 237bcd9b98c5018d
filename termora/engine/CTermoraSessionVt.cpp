// The character families (NVT, ANSI, VT100, VT220) in the session: their table, the installer
// that sizes the screen, and the routines the table needs as members of the session, each
// forwarding to the family object (vt/VtFamily).
#include "termora/engine/CTermoraSession.h"

constexpr TerminalPersonality CTermoraSession::kCharacterPersonality = {
    .Install = &CTermoraSession::InstallCharacterFamily,
    .Remove = &CTermoraSession::RemoveCharacterFamily,
    .HostData = &CTermoraSession::HostDataCharacter,
    .Character = &CTermoraSession::CharacterCharacter,
    .SetCursor = &CTermoraSession::SetCursorAddress,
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

    m_vt.Reset();
    m_personalityInstalled = true;
}

int CTermoraSession::RemoveCharacterFamily()
{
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
