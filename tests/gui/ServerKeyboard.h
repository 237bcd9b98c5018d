#pragma once

#include <optional>

// Whether a client of the X server of $DISPLAY holds the keyboard (a window manager holds it from
// the press of a key it binds for itself until it has dealt with the press), asked over a
// connection of its own by trying to take the keyboard a moment; nothing when no server answers.
std::optional<bool> serverKeyboardHeld();
