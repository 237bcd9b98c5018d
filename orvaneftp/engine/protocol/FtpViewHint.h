#pragma once

// What changed, for the views of the document: each view refreshes what the hint touches, for
// the slot given with it.
enum FtpViewHint : int {
    kHintAll = 0,          // everything (a view's first update)
    kHintClearLog = 1,     // the slot's log starts again (a new connection)
    kHintShowSlot = 2,     // the slot became the one shown
    kHintLocal = 3,        // the local listing changed
    kHintRemote = 4,       // the slot's remote listing or its title changed
    kHintDriveChanged = 5, // the local listing was read again after a drive change (slot: drive)
    kHintSynchronise = 6,  // the synchronise window was shown
};
