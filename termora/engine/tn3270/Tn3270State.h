#pragma once
// Tn3270State: what the 3270 family of a session remembers between records.

#include "termora/engine/tn3270/KeyboardLockReason.h"

#include <array>
#include <cstdint>
#include <vector>

struct Tn3270State
{
    // Default (Erase/Write) and alternate (Erase/Write Alternate) sizes; from the profile at
    // install, replaced by a BIND image or by an address that grows the screen.
    int defaultRows = 24;
    int defaultColumns = 80;
    int alternateRows = 24;
    int alternateColumns = 80;
    // Where the next order or character of a write lands.
    int bufferAddress = 0;
    // The WCC of the last write (the alarm bit stays until the alarm sounded).
    std::uint8_t lastWcc = 0;
    std::uint8_t currentAid = 0x60;
    KeyboardLockReason lockReason = KeyboardLockReason::NotLocked;
    // A key refused without locking (KeyboardOptions do not lock on operator errors): its reason
    // stands in the status line's indicator until the next key.
    KeyboardLockReason refusedReason = KeyboardLockReason::NotLocked;
    // 401 or 402, the last data-stream error.
    int lastError = 0;
    // The last Set Reply Mode field as received; empty for field mode.
    std::vector<std::uint8_t> replyMode;
    // The last BIND-IMAGE record's data; empty before the first BIND and after UNBIND.
    std::vector<std::uint8_t> bindImage;
    // The five bytes of the last received TN3270E header.
    std::array<std::uint8_t, 5> lastHeader {};
    // The current record has had its answer (a RESPONSE, the printer's status record or the error
    // record): a record is answered once at most.
    bool answered = false;
    // The sequence number of the next 3270-DATA record sent.
    std::uint16_t sendSequence = 0;
    // The first and last cell of the text typed in SSCP-LU mode.
    int sscpLuStart = 0;
    int sscpLuEnd = 0;
    // The 3287 printer family: host data is printed, not shown.
    bool printer = false;
    // What the printer's current record carries: SCS data or the 3270 data stream (an LU3 print).
    bool scsData = false;
};
