#pragma once
// The 3270 display families' table: the routines every record family shares
// (RecordFamilyRoutines) and the 3270 family's own, forwarding to the session's Tn3270Family
// (tn3270/).

#include "termora/engine/ports/TerminalPersonality.h"

class Tn3270Family;

class Personality3270
{
public:
    static const TerminalPersonality kTable;

    // The family object in the session.
    static Tn3270Family& Family(CTermoraSession& session);
    static void Install(CTermoraSession& session);
    static int Remove(CTermoraSession& session);
    static void Paint(CTermoraSession& session, ScreenRenderer& renderer);
    static KeyboardStatus KeyboardState(const CTermoraSession& session);
    static bool ResetKeyboard(CTermoraSession& session);
    // The FileTransfer slot: the file transfer dialog, then the transfer it asks for.
    static int FileTransfer(CTermoraSession& session);
};
