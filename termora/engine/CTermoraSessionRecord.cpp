// The record-mode families (3270 and 5250) as far as the session needs them to switch into
// record mode: the installers mark the family installed and give it its Remove routine. The data
// streams fill the other entries.
#include "termora/engine/CTermoraSession.h"

constexpr TerminalPersonality CTermoraSession::kRecordPersonality3270 = {
    .Install = &CTermoraSession::InstallRecordFamily3270,
    .Remove = &CTermoraSession::RemoveRecordFamily,
    .SetCursor = &CTermoraSession::SetCursorGeneric,
};

constexpr TerminalPersonality CTermoraSession::kRecordPersonality5250 = {
    .Install = &CTermoraSession::InstallRecordFamily5250,
    .Remove = &CTermoraSession::RemoveRecordFamily,
    .SetCursor = &CTermoraSession::SetCursorGeneric,
};

void CTermoraSession::InstallRecordFamily3270()
{
    m_personality = kRecordPersonality3270;
    m_cells.assign(std::size_t(m_cellCount), ScreenCell());
    m_cursorAddress = 0;
    m_personalityInstalled = true;
}

void CTermoraSession::InstallRecordFamily5250()
{
    m_personality = kRecordPersonality5250;
    m_cells.assign(std::size_t(m_cellCount), ScreenCell());
    m_cursorAddress = 0;
    m_personalityInstalled = true;
}

int CTermoraSession::RemoveRecordFamily()
{
    m_personality = TerminalPersonality();
    m_personalityInstalled = false;
    m_telnet.ClearRecord();
    return 1;
}
