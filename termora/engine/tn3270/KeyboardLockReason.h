#pragma once
// Why the keyboard of a 3270 session is locked; the status line shows "X " and a text for it.

#include <cstdint>

enum class KeyboardLockReason : std::uint8_t {
    NotLocked = 0,
    WaitingForHost = 1,  // an AID was sent; the key-function name of the AID, or "SYSTEM"
    SystemLock = 2,      // a DFT file transfer runs: "SYSTEM"
    ProgramCheck = 3,    // a data-stream error: "PROG" and the error number
    OperatorError = 4,   // key not allowed now, type-ahead full: "?+"
    FunctionMissing = 5, // not available in the current TN3270E state: "-f"
    ProtectedCursor = 6, // cursor in a protected position: "<0>"
    NoRoomToInsert = 7,  // "0>"
    NumericField = 8,    // "NUM"
};
