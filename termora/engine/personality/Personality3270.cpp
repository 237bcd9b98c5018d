#include "termora/engine/personality/Personality3270.h"

#include "termora/engine/KeyboardStatus.h"
#include "termora/engine/personality/RecordFamilyRoutines.h"

constexpr TerminalPersonality Personality3270::kTable =
    RecordFamilyRoutines<Personality3270>::MakeTable();

Tn3270Family& Personality3270::Family(CTermoraSession& s)
{
    return s.m_tn3270;
}

void Personality3270::Install(CTermoraSession& s)
{
    s.BeginRecordInstall(kTable);
    s.m_tn3270.Install(s.m_currentFamily == kFamily3287);
    s.EndRecordInstall();
}

int Personality3270::Remove(CTermoraSession& s)
{
    s.m_tn3270.Remove();
    return s.RemoveRecordFamily();
}

void Personality3270::Paint(CTermoraSession& s, ScreenRenderer& renderer)
{
    s.m_tn3270.Paint(renderer, s.m_currentFamily == kFamily3279);
}

KeyboardStatus Personality3270::KeyboardState(const CTermoraSession& s)
{
    const Tn3270State& state = s.m_tn3270.State();
    return {state.lockReason != KeyboardLockReason::NotLocked, state.lockReason, state.lastError,
            false};
}

bool Personality3270::ResetKeyboard(CTermoraSession& s)
{
    s.m_tn3270.ResetKeyboard();
    return !s.Keyboard().locked;
}
