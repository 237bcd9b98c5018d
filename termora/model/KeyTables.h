#pragma once
// The constant tables of the key-function vocabulary. Their contents and order are fixed: keyboard
// map files, toolbar files, WinHLLAPI keystroke strings and scripts rely on them, and every look-up
// takes the first matching row. CTermoraStatic searches them; the row counts are part of the types.

#include "termora/model/AIDKEY.h"
#include "termora/model/CONTROLSEQUENCE.h"
#include "termora/model/KEYFUNCTION.h"
#include "termora/model/KeyFunctionIds.h"
#include "termora/model/PCKEYNAME.h"

#include <cstdint>

// Key functions: the general commands and the terminal keys of each family (KeyFunctionTables.cpp).
extern const KEYFUNCTION kGeneralKeyFunctions[76];
extern const KEYFUNCTION k3270KeyFunctions[75];
extern const KEYFUNCTION k5250KeyFunctions[80];
extern const KEYFUNCTION kVtKeyFunctions[156];

// Names of the PC keys in key specs (PcKeyNameTable.cpp).
extern const PCKEYNAME kPcKeyNames[155];

// AID bytes of the 3270 and 5250 key functions (AidKeyTables.cpp).
extern const AIDKEY k3270AidKeys[30];
extern const AIDKEY k5250AidKeys[35];

// What the VT function keys 33101 to 33241 send, indexed by function id minus 33101, in ANSI mode
// and in VT52 mode (ControlSequenceTables.cpp).
constexpr std::uint32_t kFirstControlSequenceId = keysvt::KeyBackspace;
constexpr std::uint32_t kLastControlSequenceId = keysvt::KeyUdk20;
extern const CONTROLSEQUENCE kDefaultControlSequences[141];
extern const CONTROLSEQUENCE kVt52ControlSequences[141];
