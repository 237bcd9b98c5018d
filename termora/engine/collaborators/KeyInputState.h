#pragma once
// What a session's key input keeps between keys: the keys parked while the keyboard is locked and
// their replay, whether the keyboard map claimed the last key-down, auto-repeat, and the data of
// the last macro and script assignments the map gave.

#include "termora/engine/TypeAheadRing.h"

#include <QString>

struct KeyInputState
{
    // Sized by the profile's TypeAheadBufferSize.
    TypeAheadRing typeAhead;
    bool replayingTypeAhead = false;
    // A replay waits in the event queue (KeyboardUnlocked posts one at a time).
    bool typeAheadReplayPosted = false;
    bool keyMapped = false;
    // Off while the VT auto-repeat mode is reset.
    bool autoRepeat = true;
    QString keyMacroName;
    QString keyScriptFile;
};
