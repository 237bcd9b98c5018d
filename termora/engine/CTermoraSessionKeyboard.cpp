// Key input: the key path from the keyboard map to the terminal family, type-ahead and macro
// playback.

#include "termora/engine/CTermoraSession.h"

void CTermoraSession::KeyboardUnlocked() {}
