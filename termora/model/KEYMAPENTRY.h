#pragma once
// One assignment of a keyboard map: a key with its modifier bits and what it does.

#include "termora/model/KeyFunctionIds.h"
#include "termora/model/KeyGroup.h"

#include <QString>
#include <cstdint>

struct KEYMAPENTRY
{
    // Below 256: the character to type; kPlayMacroFunction, kRunScriptFunction; else a key-function
    // id of the general table or of the map's terminal table.
    std::uint32_t functionId = 0;
    // The macro name or the script file; a null text for every other function.
    QString data;
    // Windows virtual-key code; 1, 2 and 4 are the left, right and middle mouse buttons.
    std::uint16_t virtualKey = 0;
    // Modifier bits (platform/KeyStroke.h); for mouse buttons 0x08 is a double click.
    std::uint8_t modifiers = 0;
    std::uint8_t group = KeyGroupGeneral;
};
