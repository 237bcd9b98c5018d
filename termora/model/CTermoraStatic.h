#pragma once
// The key-function vocabulary: look-ups over the constant key tables, and the text forms of keys
// and of VT control sequences.
//
// Every general command and every terminal key of the 3270, 5250 and VT keyboards has a numeric
// id (a command id of the command routing) and a name, by which keyboard map files, toolbar files,
// macros, scripts, DDE "key" commands and traces refer to it; terminal keys also have the
// WinHLLAPI keystroke mnemonic. The tables themselves are in KeyTables.h. A family code selects
// the table: 0 the general commands, 16-18 the 3270 keys, 32 and 34 the 5250 keys, 257-260 the VT
// keys; any other code has no table and every look-up in it fails. Keyboard maps also use function
// ids that stand in no table: character codes below 256, 33300 (play a macro) and 33301 (run a
// script).
//
// Key spec: the text form of a key with its modifiers, used in keyboard map files, dialogs, menus
// and macros: "Shift+", "Ctrl+", "Alt+" and the Appl word with "+" (text 20821), in this order and
// only for the modifiers held, then the key name ("Shift+Ctrl+Tab", "RightCtrl", "Appl+F1"). A
// modifier word is left out when the key is that modifier. Key names come from the PC key name
// table; a key whose virtual key the layout decides (letters, digits, punctuation, space) is named
// either by its table name, which stands for its position (scan code) and is what files hold, or
// by the layout's own name text for that position, which is what the screen shows.
//
// Control sequence text: the bytes a VT key sends, as shown in dialogs and stored in keyboard map
// files. A byte 33-126 is its character; 127 is "^?"; a byte below 32 is "^" and the character of
// byte + 64 ("^[" for ESC, "^@" for 0); 32 and every byte from 128 are "0x" and two lower-case
// hexadecimal digits. The reader also takes "\" and three octal digits. "^", "\" and a "0" before
// an "x" or "X" are written in hexadecimal too, so that the text reads back as the same bytes.
// Sequences hold at most 255 bytes.
//
// No operation raises an error or shows a message: a failed look-up gives nullptr, -1, 0 or an
// empty text, and the caller decides what to tell the user. An empty name is never found. The
// keyboard layout (virtual key and scan code, key names, characters) and the live modifier state
// come from platform::KeyIdentity. For the GUI thread only.

#include "termora/model/AIDKEY.h"
#include "termora/model/CONTROLSEQUENCE.h"
#include "termora/model/KEYFUNCTION.h"
#include "termora/model/PCKEYNAME.h"
#include "termora/model/PcKey.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <span>

class CTermoraStatic
{
public:
    CTermoraStatic() = delete;

    // The longest control sequence.
    static constexpr int kMaxControlSequenceLength = 255;

    // Key functions. Names are compared without regard to case, mnemonics exactly.
    // The family's table; empty for a family without one.
    static std::span<const KEYFUNCTION> GetKeyFunctionTable(std::uint32_t family);
    static const KEYFUNCTION* FindKeyFunction(std::uint32_t family, std::uint32_t functionId);
    static const KEYFUNCTION* FindKeyFunctionByName(std::uint32_t family, QAnyStringView name);
    // The function id, or -1.
    static int GetFunctionIdByName(std::uint32_t family, QAnyStringView name);
    // The id of the first row with that mnemonic, or -1 ("A1" in the VT family is PF1, not F49).
    static int GetFunctionIdByMnemonic(std::uint32_t family, QAnyStringView mnemonic);
    // The function's name, empty when the family has no such function.
    static QString GetFunctionName(std::uint32_t family, std::uint32_t functionId);

    // AID bytes of the 3270 (16, 17, 18) and 5250 (32, 34) families.
    // The family's AID table; empty for the other families.
    static std::span<const AIDKEY> GetAidTable(std::uint32_t family);
    // The AID byte of the first row with that function, or 0.
    static std::uint8_t GetAidForFunction(std::uint32_t family, std::uint32_t functionId);
    // The function name of the first row with that AID byte, or empty.
    static QString GetFunctionNameForAid(std::uint32_t family, std::uint8_t aid);
    // The function id of the first row one of whose comma-separated AID names equals the text
    // without regard to case ("f5" is PF5 in the 3270 families), or -1.
    static int GetFunctionForAidName(std::uint32_t family, QAnyStringView name);

    // The PC key name table.
    static std::span<const PCKEYNAME> GetPcKeyNameTable();

    // Modifier bits (platform/KeyStroke.h) of a key message: Alt, Ctrl, Shift and the Appl key as
    // they are held now, 0x08 from the extended bit (0x100) of the key flags (the high word of the
    // message's lParam), then the corrections of ComposeModifierState.
    static std::uint8_t GetModifierState(std::uint16_t virtualKey, std::uint16_t keyFlags);
    // The same from given live state (held: Alt, Ctrl, Shift and Appl bits). The Appl bit is not
    // set on the Appl key itself; with Num Lock on, the keypad's navigation keys (Clear, PageUp to
    // Down, Insert, Delete; not extended) count as shifted digits and get the Shift bit;
    // Ctrl+Break (virtual key 0x03) loses the Ctrl bit.
    static std::uint8_t ComposeModifierState(std::uint16_t virtualKey, std::uint16_t keyFlags,
                                             std::uint8_t held, bool numLock);

    // The character the key gives in the layout, shifted when modifier bit 0x04 is set; 0 if none.
    static QChar GetKeyChar(std::uint16_t virtualKey, std::uint8_t modifiers);
    // The key's name: the first table row with that virtual key and the extended flag of bit 0x08
    // of the modifiers; else, for a key whose virtual key the layout decides, its table name or the
    // layout's name (at most 255 characters); else empty.
    static QString GetKeyName(std::uint16_t virtualKey, std::uint8_t modifiers, bool tableNames);
    // Only the second step of GetKeyName: the name of a layout-decided key, or empty.
    static QString GetKeyNameForVirtualKey(std::uint16_t virtualKey, bool tableNames);
    // The layout's name of the key at that position.
    static QString GetKeyNameText(std::uint8_t scanCode, bool extended = false);
    // A key by its name: first among the rows with a fixed virtual key, without regard to case;
    // then among the layout-decided rows, with case, against the row's own name (table names) or
    // the layout's name of its position.
    static std::optional<PcKey> FindPcKeyByName(QAnyStringView name, bool tableNames);
    // The same, searching only the layout-decided rows.
    static std::optional<PcKey> FindLayoutKeyByName(QAnyStringView name, bool tableNames);
    // The virtual-key column of the first row with that scan code (low byte) and extended flag
    // (bit 8): 0 on a layout-decided row, 255 when no row matches.
    static std::uint16_t GetVirtualKeyFromScanCode(std::uint16_t scanCode);

    // The modifier bits as the keyboard gives them with that key (GetModifierState): the Shift,
    // Ctrl and Alt keys with their own bit, the Appl key without the Appl bit. A key spec cannot
    // tell these apart, so maps hold keys in this form.
    static std::uint8_t KeyModifiers(std::uint16_t virtualKey, std::uint8_t modifiers);
    // The key spec of a key with its modifier bits.
    static QString FormatKeySpec(std::uint16_t virtualKey, std::uint8_t modifiers,
                                 bool tableNames);
    // Reads a key spec (with table names): the modifier words are compared with case, the key name
    // without (for a layout-decided key, with case); words after the key name are ignored. A
    // modifier word is one only with a "+" after it, so the last word names the key even when it
    // is "Shift". The Shift, Ctrl and Alt keys carry their own modifier bit. True when a key with
    // a virtual key was found; the outputs are set in any case.
    static bool ParseKeySpec(const QString& text, std::uint16_t& virtualKey,
                             std::uint8_t& modifiers);

    // VT control sequences.
    // The row of a VT function id (33101 to 33241) in the default (ANSI mode) or the VT52 table;
    // nullptr for other ids.
    static const CONTROLSEQUENCE* GetControlSequence(std::uint32_t functionId, bool vt52);
    // The control sequence text of the bytes.
    static QString FormatControlSequence(QByteArrayView bytes);
    // The bytes of a control sequence text (at most 255); nothing when the text is invalid. An
    // empty text gives an empty sequence. Wide text is converted to the ANSI code page first.
    static std::optional<QByteArray> ParseControlSequence(QByteArrayView text);
    static std::optional<QByteArray> ParseControlSequence(QStringView text);
};
