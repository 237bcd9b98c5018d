/*
 * Gives the attention identifier byte and the names for each 3270 and 5250 key function, as two
 * constant tables that hold no logic of their own. The same byte means different keys in the two,
 * so a look-up has to start from the right family's table: 0xF1 is PF1 in the 3270 table and Enter
 * in the 5250 one. The bytes do not run on evenly, so they can't be computed from the key number:
 * PF9 is 0xF9 but PF10 is 0x7A. Rows without a name hold nullptr, which a search by name has to
 * skip.
 */
#include "termora/model/KeyTables.h"

#include <iterator>

// Rows: {AID byte, function id, AID names}. Look-ups take the first matching row.

// 3270 (families 16, 17, 18).
const AIDKEY k3270AidKeys[] = {
    {0xF1, keys3270::KeyPF1, "PF1,F1"},
    {0xF2, keys3270::KeyPF2, "PF2,F2"},
    {0xF3, keys3270::KeyPF3, "PF3,F3"},
    {0xF4, keys3270::KeyPF4, "PF4,F4"},
    {0xF5, keys3270::KeyPF5, "PF5,F5"},
    {0xF6, keys3270::KeyPF6, "PF6,F6"},
    {0xF7, keys3270::KeyPF7, "PF7,F7"},
    {0xF8, keys3270::KeyPF8, "PF8,F8"},
    {0xF9, keys3270::KeyPF9, "PF9,F9"},
    {0x7A, keys3270::KeyPF10, "PF10,F10"},
    {0x7B, keys3270::KeyPF11, "PF11,F11"},
    {0x7C, keys3270::KeyPF12, "PF12,F12"},
    {0xC1, keys3270::KeyPF13, "PF13,F13"},
    {0xC2, keys3270::KeyPF14, "PF14,F14"},
    {0xC3, keys3270::KeyPF15, "PF15,F15"},
    {0xC4, keys3270::KeyPF16, "PF16,F16"},
    {0xC5, keys3270::KeyPF17, "PF17,F17"},
    {0xC6, keys3270::KeyPF18, "PF18,F18"},
    {0xC7, keys3270::KeyPF19, "PF19,F19"},
    {0xC8, keys3270::KeyPF20, "PF20,F20"},
    {0xC9, keys3270::KeyPF21, "PF21,F21"},
    {0x4A, keys3270::KeyPF22, "PF22,F22"},
    {0x4B, keys3270::KeyPF23, "PF23,F23"},
    {0x4C, keys3270::KeyPF24, "PF24,F24"},
    {0x6C, keys3270::KeyPA1, "PA1"},
    {0x6E, keys3270::KeyPA2, "PA2"},
    {0x6B, keys3270::KeyPA3, "PA3"},
    {0x6D, keys3270::KeyClear, "CLEAR"},
    {0x7D, keys3270::KeyEnter, "ENTER"},
    {0x7E, keys3270::KeyCursorSelect, nullptr},
};
// 24 PF keys, 3 PA keys, Clear, Enter and cursor select. The check counts rows only; a wrong byte
// or a swapped order still builds.
static_assert(std::size(k3270AidKeys) == 30);

// 5250 (families 32, 34). Enter has two rows: its AID is 0xF1, and 0x3F also names it. 0xF8 belongs
// to RecordBackspace, which has no row in the 5250 key table.
const AIDKEY k5250AidKeys[] = {
    {0x31, keys5250::KeyF1, "F1"},
    {0x32, keys5250::KeyF2, "F2"},
    {0x33, keys5250::KeyF3, "F3"},
    {0x34, keys5250::KeyF4, "F4"},
    {0x35, keys5250::KeyF5, "F5"},
    {0x36, keys5250::KeyF6, "F6"},
    {0x37, keys5250::KeyF7, "F7"},
    {0x38, keys5250::KeyF8, "F8"},
    {0x39, keys5250::KeyF9, "F9"},
    {0x3A, keys5250::KeyF10, "F10"},
    {0x3B, keys5250::KeyF11, "F11"},
    {0x3C, keys5250::KeyF12, "F12"},
    {0xB1, keys5250::KeyF13, "F13"},
    {0xB2, keys5250::KeyF14, "F14"},
    {0xB3, keys5250::KeyF15, "F15"},
    {0xB4, keys5250::KeyF16, "F16"},
    {0xB5, keys5250::KeyF17, "F17"},
    {0xB6, keys5250::KeyF18, "F18"},
    {0xB7, keys5250::KeyF19, "F19"},
    {0xB8, keys5250::KeyF20, "F20"},
    {0xB9, keys5250::KeyF21, "F21"},
    {0xBA, keys5250::KeyF22, "F22"},
    {0xBB, keys5250::KeyF23, "F23"},
    {0xBC, keys5250::KeyF24, "F24"},
    {0x6C, keys5250::KeyPA1, "PA1"},
    {0x6E, keys5250::KeyPA2, "PA2"},
    {0x6B, keys5250::KeyPA3, "PA3"},
    {0xBD, keys5250::KeyClear, "CLEAR"},
    {0xF1, keys5250::KeyEnter, "ENTER"},
    {0xF3, keys5250::KeyHelp, "HELP"},
    {0xF4, keys5250::KeyRollDown, nullptr},
    {0xF5, keys5250::KeyRollUp, nullptr},
    {0xF6, keys5250::KeyPrint, nullptr},
    {0xF8, keys5250::KeyRecordBackspace, nullptr},
    {0x3F, keys5250::KeyEnter, nullptr},
};
// 34 functions and the second Enter row. That row has to stay below the 0xF1 one: a first-match
// search for KeyEnter then gives 0xF1, while a search for the byte 0x3F still finds Enter.
static_assert(std::size(k5250AidKeys) == 35);
