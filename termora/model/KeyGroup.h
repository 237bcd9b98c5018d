#pragma once
// What kind of assignment a keyboard map entry is; the key mapper shows one group at a time.

#include <cstdint>

enum KeyGroup : std::uint8_t {
    KeyGroupGeneral = 0,    // general commands, posted to the main window
    KeyGroupTerminal = 1,   // terminal keys of the map's family, executed by the session
    KeyGroupCharacter = 2,  // function id = character code 32 to 255
    KeyGroupMacro = 3,      // function id kPlayMacroFunction, data = macro name
    KeyGroupScript = 4,     // function id kRunScriptFunction, data = script file
};
