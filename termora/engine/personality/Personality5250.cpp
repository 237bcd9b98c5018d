/*
 * Fills the record family table for 5250 and forwards its own routines to m_tn5250. The order of
 * installing and removing is the same as for 3270, but no file transfer is added to the shared
 * table.
 */
#include "termora/engine/personality/Personality5250.h"

#include "termora/engine/ports/KeyboardStatus.h"
#include "termora/engine/personality/RecordFamilyRoutines.h"

constexpr TerminalPersonality Personality5250::kTable =
    RecordFamilyRoutines<Personality5250>::MakeTable();

Tn5250Family& Personality5250::Family(CTermoraSession& s)
{
    return s.m_tn5250;
}

void Personality5250::Install(CTermoraSession& s)
{
    s.BeginRecordInstall(kTable);
    s.m_tn5250.Install(s.m_currentFamily == kFamily5250Printer);
    s.EndRecordInstall();
}

int Personality5250::Remove(CTermoraSession& s)
{
    s.m_tn5250.Remove();
    return s.RemoveRecordFamily();
}

void Personality5250::Paint(CTermoraSession& s, ScreenRenderer& renderer)
{
    s.m_tn5250.Paint(renderer);
}

KeyboardStatus Personality5250::KeyboardState(const CTermoraSession& s)
{
    const Tn5250State& state = s.m_tn5250.State();
    // Lock and reason come from separate sources here, and the error number is always 0.
    return {s.m_tn5250.KeyboardLocked(), state.lockReason, 0, state.messageWaiting};
}

bool Personality5250::ResetKeyboard(CTermoraSession& s)
{
    // The reset runs as an ordinary key function; the lock is then read anew for the result.
    s.m_tn5250.KeyFunction(Tn5250Family::KeyErrorReset);
    return !s.Keyboard().locked;
}
