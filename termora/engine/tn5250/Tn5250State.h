#pragma once
// Tn5250State: what the 5250 family of a session remembers between records.

#include "termora/engine/tn3270/KeyboardLockReason.h"
#include "termora/engine/tn5250/FormatTable5250.h"

#include <cstdint>
#include <vector>

struct Tn5250State
{
    // Keyboard states.
    static constexpr int kNormal = 0;
    static constexpr int kPowerOn = 3;
    static constexpr int kSystemRequest = 4;
    static constexpr int kLocked = 5;
    static constexpr int kError = 6;
    static constexpr int kHelpInError = 7;
    // Modes of the normal state.
    static constexpr int kInsert = 1;
    static constexpr int kOverwrite = 2;

    // The printer family (34) rather than the display (32).
    bool printer = false;
    FormatTable5250 table;
    // The format table kept while the system request line is shown.
    FormatTable5250 savedTable;
    // Where the order stream writes next; -1 is before the first cell.
    int writeAddress = 0;
    // The insert-cursor address set by IC (0 = none).
    int insertCursor = 0;
    // An AID typed before the host asked for a read (0 = none).
    std::uint8_t pendingAid = 0;
    // The AID sent (or held for the host's read) last: the status line names it while it waits.
    std::uint8_t sentAid = 0;
    // The outstanding read: its command code and control bytes.
    bool readPending = false;
    std::uint8_t readCommand = 0;
    std::uint8_t readCc1 = 0;
    std::uint8_t readCc2 = 0;
    // The CC2 of the last Write To Display.
    std::uint8_t lastCc2 = 0;
    int keyboardState = kPowerOn;
    int keyboardMode = kOverwrite;
    // 5250 uses NotLocked, WaitingForHost (an AID sent) and SystemLock.
    KeyboardLockReason lockReason = KeyboardLockReason::NotLocked;
    bool messageWaiting = false;
    bool cursorBlink = false;
    bool someMdtOn = false;
    // The error row under an error message (empty while no message is shown) with what the
    // message replaced.
    std::vector<std::uint8_t> errorLineSave;
    int savedKeyboardState = 0;
    int savedKeyboardMode = 0;
    KeyboardLockReason savedLockReason = KeyboardLockReason::NotLocked;
    int savedCursor = 0;
    int savedInsertCursor = 0;
    // The error row, keyboard state and cursor kept while the system request line is shown (the
    // format table goes to savedTable); apart from the error slot above so that an operator error
    // on the system request line comes back to that line.
    std::vector<std::uint8_t> systemRequestLineSave;
    // A host message's error-row save, set aside so that an error on the line has its own.
    std::vector<std::uint8_t> systemRequestErrorLineSave;
    int systemRequestKeyboardState = 0;
    int systemRequestKeyboardMode = 0;
    KeyboardLockReason systemRequestLockReason = KeyboardLockReason::NotLocked;
    int systemRequestCursor = 0;
    int systemRequestInsertCursor = 0;
    // The first segment of the continued field being defined (-1 = none), and that of the table
    // kept while the system request line is shown.
    int openChain = -1;
    int systemRequestOpenChain = -1;
    // The operation code of the last record received; every record sent repeats it.
    std::uint8_t lastOpcode = 0;
    std::uint16_t lastOperatorError = 0;
    // When the last AID left (for the response time).
    std::int64_t lastAidTime = 0;
};
