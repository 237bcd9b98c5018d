#pragma once

#include <optional>

// The Num Lock lock as the X server of $DISPLAY keeps it, read over a connection of its own;
// nothing when no server answers.
std::optional<bool> serverNumLockLocked();
