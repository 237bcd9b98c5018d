#include "termora/model/KeyTables.h"

#include <iterator>

// Rows: {AID byte, function id, AID names}. Look-ups take the first matching row.

// 3270 (families 16, 17, 18).
const AIDKEY k3270AidKeys[] = {
    {0xF1, 32923, "PF1,F1"},
    {0xF2, 32924, "PF2,F2"},
    {0xF3, 32925, "PF3,F3"},
    {0xF4, 32926, "PF4,F4"},
    {0xF5, 32927, "PF5,F5"},
    {0xF6, 32928, "PF6,F6"},
    {0xF7, 32929, "PF7,F7"},
    {0xF8, 32930, "PF8,F8"},
    {0xF9, 32931, "PF9,F9"},
    {0x7A, 32932, "PF10,F10"},
    {0x7B, 32933, "PF11,F11"},
    {0x7C, 32934, "PF12,F12"},
    {0xC1, 32935, "PF13,F13"},
    {0xC2, 32936, "PF14,F14"},
    {0xC3, 32937, "PF15,F15"},
    {0xC4, 32938, "PF16,F16"},
    {0xC5, 32939, "PF17,F17"},
    {0xC6, 32940, "PF18,F18"},
    {0xC7, 32941, "PF19,F19"},
    {0xC8, 32942, "PF20,F20"},
    {0xC9, 32943, "PF21,F21"},
    {0x4A, 32944, "PF22,F22"},
    {0x4B, 32945, "PF23,F23"},
    {0x4C, 32946, "PF24,F24"},
    {0x6C, 32920, "PA1"},
    {0x6E, 32921, "PA2"},
    {0x6B, 32922, "PA3"},
    {0x6D, 32904, "CLEAR"},
    {0x7D, 32913, "ENTER"},
    {0x7E, 32955, nullptr},
};
static_assert(std::size(k3270AidKeys) == 30);

// 5250 (families 32, 34). Enter has two rows: its AID is 0xF1, and 0x3F also names it. 0xF8 belongs
// to id 33029, which has no row in the 5250 key table.
const AIDKEY k5250AidKeys[] = {
    {0x31, 33031, "F1"},
    {0x32, 33032, "F2"},
    {0x33, 33033, "F3"},
    {0x34, 33034, "F4"},
    {0x35, 33035, "F5"},
    {0x36, 33036, "F6"},
    {0x37, 33037, "F7"},
    {0x38, 33038, "F8"},
    {0x39, 33039, "F9"},
    {0x3A, 33040, "F10"},
    {0x3B, 33041, "F11"},
    {0x3C, 33042, "F12"},
    {0xB1, 33043, "F13"},
    {0xB2, 33044, "F14"},
    {0xB3, 33045, "F15"},
    {0xB4, 33046, "F16"},
    {0xB5, 33047, "F17"},
    {0xB6, 33048, "F18"},
    {0xB7, 33049, "F19"},
    {0xB8, 33050, "F20"},
    {0xB9, 33051, "F21"},
    {0xBA, 33052, "F22"},
    {0xBB, 33053, "F23"},
    {0xBC, 33054, "F24"},
    {0x6C, 33055, "PA1"},
    {0x6E, 33056, "PA2"},
    {0x6B, 33057, "PA3"},
    {0xBD, 33003, "CLEAR"},
    {0xF1, 33012, "ENTER"},
    {0xF3, 33020, "HELP"},
    {0xF4, 33025, nullptr},
    {0xF5, 33024, nullptr},
    {0xF6, 33068, nullptr},
    {0xF8, 33029, nullptr},
    {0x3F, 33012, nullptr},
};
static_assert(std::size(k5250AidKeys) == 35);
