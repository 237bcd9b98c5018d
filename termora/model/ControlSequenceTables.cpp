#include "termora/model/KeyTables.h"

#include <iterator>

// Rows: {length, bytes}, one per function id from 33101 to 33241. ESC is 0x1B; the Telnet rows are
// IAC and the commands AO, AYT, BRK, EC, EL, IP. A row of length 0 sends nothing.

static_assert(kLastControlSequenceId - kFirstControlSequenceId + 1 == 141);

// ANSI mode.
const CONTROLSEQUENCE kDefaultControlSequences[] = {
    {1, {0x08}},                                     // 33101 Backspace: 0x08
    {3, {0x1B, 0x5B, 0x42}},                         // 33102 CursorDown: ESC [ B
    {3, {0x1B, 0x5B, 0x44}},                         // 33103 CursorLeft: ESC [ D
    {3, {0x1B, 0x5B, 0x43}},                         // 33104 CursorRight: ESC [ C
    {3, {0x1B, 0x5B, 0x41}},                         // 33105 CursorUp: ESC [ A
    {1, {0x7F}},                                     // 33106 Delete: 0x7F
    {1, {0x1B}},                                     // 33107 Escape: ESC
    {1, {0x30}},                                     // 33108 Keypad0: 0
    {1, {0x31}},                                     // 33109 Keypad1: 1
    {1, {0x32}},                                     // 33110 Keypad2: 2
    {1, {0x33}},                                     // 33111 Keypad3: 3
    {1, {0x34}},                                     // 33112 Keypad4: 4
    {1, {0x35}},                                     // 33113 Keypad5: 5
    {1, {0x36}},                                     // 33114 Keypad6: 6
    {1, {0x37}},                                     // 33115 Keypad7: 7
    {1, {0x38}},                                     // 33116 Keypad8: 8
    {1, {0x39}},                                     // 33117 Keypad9: 9
    {1, {0x2C}},                                     // 33118 KeypadComma: ,
    {1, {0x2E}},                                     // 33119 KeypadDecimal: .
    {1, {0x0D}},                                     // 33120 KeypadEnter: 0x0D
    {1, {0x2D}},                                     // 33121 KeypadMinus: -
    {1, {0x0A}},                                     // 33122 LineFeed: 0x0A
    {3, {0x1B, 0x4F, 0x50}},                         // 33123 PF1: ESC O P
    {3, {0x1B, 0x4F, 0x51}},                         // 33124 PF2: ESC O Q
    {3, {0x1B, 0x4F, 0x52}},                         // 33125 PF3: ESC O R
    {3, {0x1B, 0x4F, 0x53}},                         // 33126 PF4: ESC O S
    {2, {0x0D, 0x0A}},                               // 33127 Enter: 0x0D 0x0A
    {1, {0x09}},                                     // 33128 Tab: 0x09
    {3, {0x1B, 0x4F, 0x42}},                         // 33129 CursorDownApplMode: ESC O B
    {3, {0x1B, 0x4F, 0x44}},                         // 33130 CursorLeftApplMode: ESC O D
    {3, {0x1B, 0x4F, 0x43}},                         // 33131 CursorRightApplMode: ESC O C
    {3, {0x1B, 0x4F, 0x41}},                         // 33132 CursorUpApplMode: ESC O A
    {3, {0x1B, 0x4F, 0x70}},                         // 33133 Keypad0ApplMode: ESC O p
    {3, {0x1B, 0x4F, 0x71}},                         // 33134 Keypad1ApplMode: ESC O q
    {3, {0x1B, 0x4F, 0x72}},                         // 33135 Keypad2ApplMode: ESC O r
    {3, {0x1B, 0x4F, 0x73}},                         // 33136 Keypad3ApplMode: ESC O s
    {3, {0x1B, 0x4F, 0x74}},                         // 33137 Keypad4ApplMode: ESC O t
    {3, {0x1B, 0x4F, 0x75}},                         // 33138 Keypad5ApplMode: ESC O u
    {3, {0x1B, 0x4F, 0x76}},                         // 33139 Keypad6ApplMode: ESC O v
    {3, {0x1B, 0x4F, 0x77}},                         // 33140 Keypad7ApplMode: ESC O w
    {3, {0x1B, 0x4F, 0x78}},                         // 33141 Keypad8ApplMode: ESC O x
    {3, {0x1B, 0x4F, 0x79}},                         // 33142 Keypad9ApplMode: ESC O y
    {3, {0x1B, 0x4F, 0x6C}},                         // 33143 KeypadCommaApplMode: ESC O l
    {3, {0x1B, 0x4F, 0x6E}},                         // 33144 KeypadDecimalApplMode: ESC O n
    {3, {0x1B, 0x4F, 0x4D}},                         // 33145 KeypadEnterApplMode: ESC O M
    {3, {0x1B, 0x4F, 0x6D}},                         // 33146 KeypadMinusApplMode: ESC O m
    {5, {0x1B, 0x5B, 0x31, 0x31, 0x7E}},             // 33147 F1: ESC [ 1 1 ~
    {5, {0x1B, 0x5B, 0x31, 0x32, 0x7E}},             // 33148 F2: ESC [ 1 2 ~
    {5, {0x1B, 0x5B, 0x31, 0x33, 0x7E}},             // 33149 F3: ESC [ 1 3 ~
    {5, {0x1B, 0x5B, 0x31, 0x34, 0x7E}},             // 33150 F4: ESC [ 1 4 ~
    {5, {0x1B, 0x5B, 0x31, 0x35, 0x7E}},             // 33151 F5: ESC [ 1 5 ~
    {5, {0x1B, 0x5B, 0x31, 0x37, 0x7E}},             // 33152 F6: ESC [ 1 7 ~
    {5, {0x1B, 0x5B, 0x31, 0x38, 0x7E}},             // 33153 F7: ESC [ 1 8 ~
    {5, {0x1B, 0x5B, 0x31, 0x39, 0x7E}},             // 33154 F8: ESC [ 1 9 ~
    {5, {0x1B, 0x5B, 0x32, 0x30, 0x7E}},             // 33155 F9: ESC [ 2 0 ~
    {5, {0x1B, 0x5B, 0x32, 0x31, 0x7E}},             // 33156 F10: ESC [ 2 1 ~
    {5, {0x1B, 0x5B, 0x32, 0x33, 0x7E}},             // 33157 F11: ESC [ 2 3 ~
    {5, {0x1B, 0x5B, 0x32, 0x34, 0x7E}},             // 33158 F12: ESC [ 2 4 ~
    {5, {0x1B, 0x5B, 0x32, 0x35, 0x7E}},             // 33159 F13: ESC [ 2 5 ~
    {5, {0x1B, 0x5B, 0x32, 0x36, 0x7E}},             // 33160 F14: ESC [ 2 6 ~
    {5, {0x1B, 0x5B, 0x32, 0x38, 0x7E}},             // 33161 F15(Help): ESC [ 2 8 ~
    {5, {0x1B, 0x5B, 0x32, 0x39, 0x7E}},             // 33162 F16(Do): ESC [ 2 9 ~
    {5, {0x1B, 0x5B, 0x33, 0x31, 0x7E}},             // 33163 F17: ESC [ 3 1 ~
    {5, {0x1B, 0x5B, 0x33, 0x32, 0x7E}},             // 33164 F18: ESC [ 3 2 ~
    {5, {0x1B, 0x5B, 0x33, 0x33, 0x7E}},             // 33165 F19: ESC [ 3 3 ~
    {5, {0x1B, 0x5B, 0x33, 0x34, 0x7E}},             // 33166 F20: ESC [ 3 4 ~
    {4, {0x1B, 0x5B, 0x32, 0x7E}},                   // 33167 Insert: ESC [ 2 ~
    {4, {0x1B, 0x5B, 0x33, 0x7E}},                   // 33168 Del(VT220): ESC [ 3 ~
    {4, {0x1B, 0x5B, 0x31, 0x7E}},                   // 33169 Home(Find): ESC [ 1 ~
    {4, {0x1B, 0x5B, 0x34, 0x7E}},                   // 33170 End(Select): ESC [ 4 ~
    {4, {0x1B, 0x5B, 0x35, 0x7E}},                   // 33171 PageUp: ESC [ 5 ~
    {4, {0x1B, 0x5B, 0x36, 0x7E}},                   // 33172 PageDown: ESC [ 6 ~
    {2, {0xFF, 0xF5}},                               // 33173 TelnetAbortOutput: 0xFF 0xF5
    {2, {0xFF, 0xF6}},                               // 33174 TelnetAreYouThere: 0xFF 0xF6
    {2, {0xFF, 0xF3}},                               // 33175 TelnetBreak: 0xFF 0xF3
    {2, {0xFF, 0xF7}},                               // 33176 TelnetEraseCharacter: 0xFF 0xF7
    {2, {0xFF, 0xF8}},                               // 33177 TelnetEraseLine: 0xFF 0xF8
    {2, {0xFF, 0xF4}},                               // 33178 TelnetInterruptProcess: 0xFF 0xF4
    {1, {0x00}},                                     // 33179 Null: 0x00
    {3, {0x1B, 0x5B, 0x67}},                         // 33180 F21: ESC [ g
    {3, {0x1B, 0x5B, 0x68}},                         // 33181 F22: ESC [ h
    {3, {0x1B, 0x5B, 0x69}},                         // 33182 F23: ESC [ i
    {3, {0x1B, 0x5B, 0x6A}},                         // 33183 F24: ESC [ j
    {3, {0x1B, 0x5B, 0x6B}},                         // 33184 F25: ESC [ k
    {3, {0x1B, 0x5B, 0x6C}},                         // 33185 F26: ESC [ l
    {3, {0x1B, 0x5B, 0x6D}},                         // 33186 F27: ESC [ m
    {3, {0x1B, 0x5B, 0x6E}},                         // 33187 F28: ESC [ n
    {3, {0x1B, 0x5B, 0x6F}},                         // 33188 F29: ESC [ o
    {3, {0x1B, 0x5B, 0x70}},                         // 33189 F30: ESC [ p
    {3, {0x1B, 0x5B, 0x71}},                         // 33190 F31: ESC [ q
    {3, {0x1B, 0x5B, 0x72}},                         // 33191 F32: ESC [ r
    {3, {0x1B, 0x5B, 0x73}},                         // 33192 F33: ESC [ s
    {3, {0x1B, 0x5B, 0x74}},                         // 33193 F34: ESC [ t
    {3, {0x1B, 0x5B, 0x75}},                         // 33194 F35: ESC [ u
    {3, {0x1B, 0x5B, 0x76}},                         // 33195 F36: ESC [ v
    {3, {0x1B, 0x5B, 0x77}},                         // 33196 F37: ESC [ w
    {3, {0x1B, 0x5B, 0x78}},                         // 33197 F38: ESC [ x
    {3, {0x1B, 0x5B, 0x79}},                         // 33198 F39: ESC [ y
    {3, {0x1B, 0x5B, 0x7A}},                         // 33199 F40: ESC [ z
    {3, {0x1B, 0x5B, 0x40}},                         // 33200 F41: ESC [ @
    {3, {0x1B, 0x5B, 0x5B}},                         // 33201 F42: ESC [ [
    {3, {0x1B, 0x5B, 0x5C}},                         // 33202 F43: ESC [ 0x5C
    {3, {0x1B, 0x5B, 0x5D}},                         // 33203 F44: ESC [ ]
    {3, {0x1B, 0x5B, 0x5E}},                         // 33204 F45: ESC [ ^
    {3, {0x1B, 0x5B, 0x5F}},                         // 33205 F46: ESC [ _
    {3, {0x1B, 0x5B, 0x2C}},                         // 33206 F47: ESC [ ,
    {3, {0x1B, 0x5B, 0x7B}},                         // 33207 F48: ESC [ {
    {3, {0x1B, 0x5B, 0x77}},                         // 33208 F49: ESC [ w
    {3, {0x1B, 0x5B, 0x78}},                         // 33209 F50: ESC [ x
    {3, {0x1B, 0x5B, 0x79}},                         // 33210 F51: ESC [ y
    {3, {0x1B, 0x5B, 0x7A}},                         // 33211 F52: ESC [ z
    {3, {0x1B, 0x5B, 0x40}},                         // 33212 F53: ESC [ @
    {3, {0x1B, 0x5B, 0x5B}},                         // 33213 F54: ESC [ [
    {3, {0x1B, 0x5B, 0x5C}},                         // 33214 F55: ESC [ 0x5C
    {3, {0x1B, 0x5B, 0x5D}},                         // 33215 F56: ESC [ ]
    {3, {0x1B, 0x5B, 0x5E}},                         // 33216 F57: ESC [ ^
    {3, {0x1B, 0x5B, 0x5F}},                         // 33217 F58: ESC [ _
    {3, {0x1B, 0x5B, 0x2C}},                         // 33218 F59: ESC [ ,
    {3, {0x1B, 0x5B, 0x7B}},                         // 33219 F60: ESC [ {
    {1, {0x09}},                                     // 33220 Backtab: 0x09
    {3, {0x1B, 0x5B, 0x45}},                         // 33221 Clear: ESC [ E
    {0, {}},                                         // 33222 UDK1
    {0, {}},                                         // 33223 UDK2
    {0, {}},                                         // 33224 UDK3
    {0, {}},                                         // 33225 UDK4
    {0, {}},                                         // 33226 UDK5
    {0, {}},                                         // 33227 UDK6
    {0, {}},                                         // 33228 UDK7
    {0, {}},                                         // 33229 UDK8
    {0, {}},                                         // 33230 UDK9
    {0, {}},                                         // 33231 UDK10
    {0, {}},                                         // 33232 UDK11
    {0, {}},                                         // 33233 UDK12
    {0, {}},                                         // 33234 UDK13
    {0, {}},                                         // 33235 UDK14
    {0, {}},                                         // 33236 UDK15
    {0, {}},                                         // 33237 UDK16
    {0, {}},                                         // 33238 UDK17
    {0, {}},                                         // 33239 UDK18
    {0, {}},                                         // 33240 UDK19
    {0, {}},                                         // 33241 UDK20
};
static_assert(std::size(kDefaultControlSequences) == 141);

// VT52 mode: the cursor keys, PF1 to PF4 and the application keypad send the VT52 forms; the
// function keys, the editing keys, Backtab, Clear and the user-defined keys send nothing.
const CONTROLSEQUENCE kVt52ControlSequences[] = {
    {1, {0x08}},                                     // 33101 Backspace: 0x08
    {2, {0x1B, 0x42}},                               // 33102 CursorDown: ESC B
    {2, {0x1B, 0x44}},                               // 33103 CursorLeft: ESC D
    {2, {0x1B, 0x43}},                               // 33104 CursorRight: ESC C
    {2, {0x1B, 0x41}},                               // 33105 CursorUp: ESC A
    {1, {0x7F}},                                     // 33106 Delete: 0x7F
    {1, {0x1B}},                                     // 33107 Escape: ESC
    {1, {0x30}},                                     // 33108 Keypad0: 0
    {1, {0x31}},                                     // 33109 Keypad1: 1
    {1, {0x32}},                                     // 33110 Keypad2: 2
    {1, {0x33}},                                     // 33111 Keypad3: 3
    {1, {0x34}},                                     // 33112 Keypad4: 4
    {1, {0x35}},                                     // 33113 Keypad5: 5
    {1, {0x36}},                                     // 33114 Keypad6: 6
    {1, {0x37}},                                     // 33115 Keypad7: 7
    {1, {0x38}},                                     // 33116 Keypad8: 8
    {1, {0x39}},                                     // 33117 Keypad9: 9
    {1, {0x2C}},                                     // 33118 KeypadComma: ,
    {1, {0x2E}},                                     // 33119 KeypadDecimal: .
    {1, {0x0D}},                                     // 33120 KeypadEnter: 0x0D
    {1, {0x2D}},                                     // 33121 KeypadMinus: -
    {1, {0x0A}},                                     // 33122 LineFeed: 0x0A
    {2, {0x1B, 0x50}},                               // 33123 PF1: ESC P
    {2, {0x1B, 0x51}},                               // 33124 PF2: ESC Q
    {2, {0x1B, 0x52}},                               // 33125 PF3: ESC R
    {2, {0x1B, 0x53}},                               // 33126 PF4: ESC S
    {2, {0x0D, 0x0A}},                               // 33127 Enter: 0x0D 0x0A
    {1, {0x09}},                                     // 33128 Tab: 0x09
    {2, {0x1B, 0x42}},                               // 33129 CursorDownApplMode: ESC B
    {2, {0x1B, 0x44}},                               // 33130 CursorLeftApplMode: ESC D
    {2, {0x1B, 0x43}},                               // 33131 CursorRightApplMode: ESC C
    {2, {0x1B, 0x41}},                               // 33132 CursorUpApplMode: ESC A
    {3, {0x1B, 0x3F, 0x70}},                         // 33133 Keypad0ApplMode: ESC ? p
    {3, {0x1B, 0x3F, 0x71}},                         // 33134 Keypad1ApplMode: ESC ? q
    {3, {0x1B, 0x3F, 0x72}},                         // 33135 Keypad2ApplMode: ESC ? r
    {3, {0x1B, 0x3F, 0x73}},                         // 33136 Keypad3ApplMode: ESC ? s
    {3, {0x1B, 0x3F, 0x74}},                         // 33137 Keypad4ApplMode: ESC ? t
    {3, {0x1B, 0x3F, 0x75}},                         // 33138 Keypad5ApplMode: ESC ? u
    {3, {0x1B, 0x3F, 0x76}},                         // 33139 Keypad6ApplMode: ESC ? v
    {3, {0x1B, 0x3F, 0x77}},                         // 33140 Keypad7ApplMode: ESC ? w
    {3, {0x1B, 0x3F, 0x78}},                         // 33141 Keypad8ApplMode: ESC ? x
    {3, {0x1B, 0x3F, 0x79}},                         // 33142 Keypad9ApplMode: ESC ? y
    {3, {0x1B, 0x3F, 0x6C}},                         // 33143 KeypadCommaApplMode: ESC ? l
    {3, {0x1B, 0x3F, 0x6E}},                         // 33144 KeypadDecimalApplMode: ESC ? n
    {3, {0x1B, 0x3F, 0x4D}},                         // 33145 KeypadEnterApplMode: ESC ? M
    {3, {0x1B, 0x3F, 0x6D}},                         // 33146 KeypadMinusApplMode: ESC ? m
    {0, {}},                                         // 33147 F1
    {0, {}},                                         // 33148 F2
    {0, {}},                                         // 33149 F3
    {0, {}},                                         // 33150 F4
    {0, {}},                                         // 33151 F5
    {0, {}},                                         // 33152 F6
    {0, {}},                                         // 33153 F7
    {0, {}},                                         // 33154 F8
    {0, {}},                                         // 33155 F9
    {0, {}},                                         // 33156 F10
    {0, {}},                                         // 33157 F11
    {0, {}},                                         // 33158 F12
    {0, {}},                                         // 33159 F13
    {0, {}},                                         // 33160 F14
    {0, {}},                                         // 33161 F15(Help)
    {0, {}},                                         // 33162 F16(Do)
    {0, {}},                                         // 33163 F17
    {0, {}},                                         // 33164 F18
    {0, {}},                                         // 33165 F19
    {0, {}},                                         // 33166 F20
    {0, {}},                                         // 33167 Insert
    {0, {}},                                         // 33168 Del(VT220)
    {0, {}},                                         // 33169 Home(Find)
    {0, {}},                                         // 33170 End(Select)
    {0, {}},                                         // 33171 PageUp
    {0, {}},                                         // 33172 PageDown
    {2, {0xFF, 0xF5}},                               // 33173 TelnetAbortOutput: 0xFF 0xF5
    {2, {0xFF, 0xF6}},                               // 33174 TelnetAreYouThere: 0xFF 0xF6
    {2, {0xFF, 0xF3}},                               // 33175 TelnetBreak: 0xFF 0xF3
    {2, {0xFF, 0xF7}},                               // 33176 TelnetEraseCharacter: 0xFF 0xF7
    {2, {0xFF, 0xF8}},                               // 33177 TelnetEraseLine: 0xFF 0xF8
    {2, {0xFF, 0xF4}},                               // 33178 TelnetInterruptProcess: 0xFF 0xF4
    {1, {0x00}},                                     // 33179 Null: 0x00
    {0, {}},                                         // 33180 F21
    {0, {}},                                         // 33181 F22
    {0, {}},                                         // 33182 F23
    {0, {}},                                         // 33183 F24
    {0, {}},                                         // 33184 F25
    {0, {}},                                         // 33185 F26
    {0, {}},                                         // 33186 F27
    {0, {}},                                         // 33187 F28
    {0, {}},                                         // 33188 F29
    {0, {}},                                         // 33189 F30
    {0, {}},                                         // 33190 F31
    {0, {}},                                         // 33191 F32
    {0, {}},                                         // 33192 F33
    {0, {}},                                         // 33193 F34
    {0, {}},                                         // 33194 F35
    {0, {}},                                         // 33195 F36
    {0, {}},                                         // 33196 F37
    {0, {}},                                         // 33197 F38
    {0, {}},                                         // 33198 F39
    {0, {}},                                         // 33199 F40
    {0, {}},                                         // 33200 F41
    {0, {}},                                         // 33201 F42
    {0, {}},                                         // 33202 F43
    {0, {}},                                         // 33203 F44
    {0, {}},                                         // 33204 F45
    {0, {}},                                         // 33205 F46
    {0, {}},                                         // 33206 F47
    {0, {}},                                         // 33207 F48
    {0, {}},                                         // 33208 F49
    {0, {}},                                         // 33209 F50
    {0, {}},                                         // 33210 F51
    {0, {}},                                         // 33211 F52
    {0, {}},                                         // 33212 F53
    {0, {}},                                         // 33213 F54
    {0, {}},                                         // 33214 F55
    {0, {}},                                         // 33215 F56
    {0, {}},                                         // 33216 F57
    {0, {}},                                         // 33217 F58
    {0, {}},                                         // 33218 F59
    {0, {}},                                         // 33219 F60
    {0, {}},                                         // 33220 Backtab
    {0, {}},                                         // 33221 Clear
    {0, {}},                                         // 33222 UDK1
    {0, {}},                                         // 33223 UDK2
    {0, {}},                                         // 33224 UDK3
    {0, {}},                                         // 33225 UDK4
    {0, {}},                                         // 33226 UDK5
    {0, {}},                                         // 33227 UDK6
    {0, {}},                                         // 33228 UDK7
    {0, {}},                                         // 33229 UDK8
    {0, {}},                                         // 33230 UDK9
    {0, {}},                                         // 33231 UDK10
    {0, {}},                                         // 33232 UDK11
    {0, {}},                                         // 33233 UDK12
    {0, {}},                                         // 33234 UDK13
    {0, {}},                                         // 33235 UDK14
    {0, {}},                                         // 33236 UDK15
    {0, {}},                                         // 33237 UDK16
    {0, {}},                                         // 33238 UDK17
    {0, {}},                                         // 33239 UDK18
    {0, {}},                                         // 33240 UDK19
    {0, {}},                                         // 33241 UDK20
};
static_assert(std::size(kVt52ControlSequences) == 141);
