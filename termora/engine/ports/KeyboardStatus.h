#pragma once
// What a terminal family tells of its keyboard through its KeyboardState slot: whether it is
// locked, why, the data-stream error number of a program check and the message-waiting light.
// A family without the slot never locks its keyboard.

#include "termora/engine/tn3270/KeyboardLockReason.h"

struct KeyboardStatus
{
    bool locked = false;
    KeyboardLockReason reason = KeyboardLockReason::NotLocked;
    // The error number a program check shows (3270).
    int hostError = 0;
    // The host's message-waiting indicator (5250).
    bool messageWaiting = false;
};
