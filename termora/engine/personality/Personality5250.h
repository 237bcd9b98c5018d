#pragma once
// The 5250 display and printer families' table: the routines every record family shares
// (RecordFamilyRoutines) and the 5250 family's own, forwarding to the session's Tn5250Family
// (tn5250/).

#include "termora/engine/ports/TerminalPersonality.h"

class Tn5250Family;

class Personality5250
{
public:
    static const TerminalPersonality kTable;

    // The family object in the session.
    static Tn5250Family& Family(CTermoraSession& session);
    static void Install(CTermoraSession& session);
    static int Remove(CTermoraSession& session);
    static void Paint(CTermoraSession& session, ScreenRenderer& renderer);
    static KeyboardStatus KeyboardState(const CTermoraSession& session);
    static bool ResetKeyboard(CTermoraSession& session);
};
