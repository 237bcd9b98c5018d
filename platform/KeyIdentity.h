#pragma once
// Key identity as the keyboard maps store it: a Qt key event becomes the
// Windows virtual-key code, the PC (set 1) scan code with its extended flag,
// and the modifier bits that go with every stored key. The tables are those of
// a US keyboard layout; only the letters follow the active layout, as their
// virtual keys do on Windows. Keyboard map files hold virtual-key codes, so
// they stay the same on every machine.
//
// The native scan code of a key event on X11 and Wayland is the XKB keycode,
// which is the Linux evdev code plus 8; evdev codes are the PC scan codes for
// most keys, and a table gives the rest. Events without a native scan code (0,
// as from the offscreen platform) fall back on the Qt key and
// Qt::KeypadModifier.
//
// Live state: the Alt, Ctrl and Shift keys come from Qt. The Appl
// (context-menu) key and Num Lock are not offered by Qt, so they are tracked
// from the key events the view passes to noteKeyPress and noteKeyRelease; Num
// Lock can also be set by whoever knows it better. All of it is for the GUI
// thread only.

#include "platform/KeyStroke.h"

#include <QString>
#include <QtGlobal>

class QKeyEvent;

namespace platform {

// Windows virtual-key codes.
inline constexpr quint16 VK_LBUTTON = 0x01;
inline constexpr quint16 VK_RBUTTON = 0x02;
inline constexpr quint16 VK_CANCEL = 0x03;
inline constexpr quint16 VK_MBUTTON = 0x04;
inline constexpr quint16 VK_BACK = 0x08;
inline constexpr quint16 VK_TAB = 0x09;
inline constexpr quint16 VK_CLEAR = 0x0C;
inline constexpr quint16 VK_RETURN = 0x0D;
inline constexpr quint16 VK_SHIFT = 0x10;
inline constexpr quint16 VK_CONTROL = 0x11;
inline constexpr quint16 VK_MENU = 0x12;
inline constexpr quint16 VK_PAUSE = 0x13;
inline constexpr quint16 VK_CAPITAL = 0x14;
inline constexpr quint16 VK_ESCAPE = 0x1B;
inline constexpr quint16 VK_SPACE = 0x20;
inline constexpr quint16 VK_PRIOR = 0x21;
inline constexpr quint16 VK_NEXT = 0x22;
inline constexpr quint16 VK_END = 0x23;
inline constexpr quint16 VK_HOME = 0x24;
inline constexpr quint16 VK_LEFT = 0x25;
inline constexpr quint16 VK_UP = 0x26;
inline constexpr quint16 VK_RIGHT = 0x27;
inline constexpr quint16 VK_DOWN = 0x28;
inline constexpr quint16 VK_SNAPSHOT = 0x2C;
inline constexpr quint16 VK_INSERT = 0x2D;
inline constexpr quint16 VK_DELETE = 0x2E;
// '0' to '9' (0x30-0x39) and 'A' to 'Z' (0x41-0x5A) are their own virtual keys.
inline constexpr quint16 VK_LWIN = 0x5B;
inline constexpr quint16 VK_RWIN = 0x5C;
inline constexpr quint16 VK_APPS = 0x5D;
inline constexpr quint16 VK_NUMPAD0 = 0x60; // to VK_NUMPAD9 0x69
inline constexpr quint16 VK_MULTIPLY = 0x6A;
inline constexpr quint16 VK_ADD = 0x6B;
inline constexpr quint16 VK_SEPARATOR = 0x6C;
inline constexpr quint16 VK_SUBTRACT = 0x6D;
inline constexpr quint16 VK_DECIMAL = 0x6E;
inline constexpr quint16 VK_DIVIDE = 0x6F;
inline constexpr quint16 VK_F1 = 0x70; // to VK_F24 0x87
inline constexpr quint16 VK_F24 = 0x87;
inline constexpr quint16 VK_NUMLOCK = 0x90;
inline constexpr quint16 VK_SCROLL = 0x91;
inline constexpr quint16 VK_LSHIFT = 0xA0;
inline constexpr quint16 VK_RSHIFT = 0xA1;
inline constexpr quint16 VK_LCONTROL = 0xA2;
inline constexpr quint16 VK_RCONTROL = 0xA3;
inline constexpr quint16 VK_LMENU = 0xA4;
inline constexpr quint16 VK_RMENU = 0xA5;
inline constexpr quint16 VK_OEM_1 = 0xBA;      // ; :
inline constexpr quint16 VK_OEM_PLUS = 0xBB;   // = +
inline constexpr quint16 VK_OEM_COMMA = 0xBC;  // , <
inline constexpr quint16 VK_OEM_MINUS = 0xBD;  // - _
inline constexpr quint16 VK_OEM_PERIOD = 0xBE; // . >
inline constexpr quint16 VK_OEM_2 = 0xBF;      // / ?
inline constexpr quint16 VK_OEM_3 = 0xC0;      // ` ~
inline constexpr quint16 VK_OEM_4 = 0xDB;      // [ {
inline constexpr quint16 VK_OEM_5 = 0xDC;      // \ |
inline constexpr quint16 VK_OEM_6 = 0xDD;      // ] }
inline constexpr quint16 VK_OEM_7 = 0xDE;      // ' "
inline constexpr quint16 VK_OEM_102 = 0xE2;    // the extra key beside the left Shift

class KeyIdentity
{
public:
    KeyIdentity() = delete;

    // The key of a key press or release. Modifier bits: Alt, Ctrl and Shift as
    // the event carries them, a modifier key's own bit while it is down (set on
    // its press, clear on its release), 0x08 for an extended key, 0x40 while the
    // Appl key is held (not on the Appl key itself), and no Ctrl on Ctrl+Break
    // (VK_CANCEL). Keypad keys give VK_NUMPAD0..9 and VK_DECIMAL when they give a
    // digit without Shift (Num Lock on), else VK_INSERT, VK_END,
    // ... VK_CLEAR without the extended flag; the grey keys of the same names are
    // extended.
    static KeyStroke fromKeyEvent(const QKeyEvent& event);

    // The text the key gives (empty for keys that give none).
    static QString characterOf(const QKeyEvent& event);
    // The character a virtual key gives on the US layout, shifted or not; 0 when
    // none.
    static QChar characterOfVirtualKey(quint16 virtualKey, bool shift);

    // The key's name in English on the US layout ("Enter", "Num Enter", "Right
    // Ctrl", "Num 7", "F1", "A", ...); empty for an unknown key.
    static QString keyNameText(quint16 scanCode, bool extended);

    // The US layout's scan code of a virtual key (0 when none); extended, when
    // given, tells whether it is the E0-prefixed key. VK_SHIFT, VK_CONTROL and
    // VK_MENU give the left key; the grey navigation keys give their extended
    // scan codes, VK_NUMPAD0..9 the keypad's.
    static quint16 virtualKeyToScanCode(quint16 virtualKey, bool* extended = nullptr);
    // The virtual key of a scan code on the US layout (0 when none): VK_SHIFT,
    // VK_CONTROL and VK_MENU for either side; the keypad digits give their Num
    // Lock off keys (VK_HOME, ...).
    static quint16 scanCodeToVirtualKey(quint16 scanCode, bool extended);

    // Live state: Alt, Ctrl and Shift as the keyboard holds them now, and 0x40
    // while the Appl key is held.
    static quint8 currentModifiers();
    static bool applKeyHeld();
    static bool numLockOn();
    static void setNumLockOn(bool on);

    // The view feeds every key press and release here before it looks the key up:
    // Appl key held, Num Lock learnt from the keypad keys pressed without Shift
    // (digits mean on, navigation keys off) and toggled by the Num Lock key.
    // Auto-repeat releases are ignored.
    static void noteKeyPress(const QKeyEvent& event);
    static void noteKeyRelease(const QKeyEvent& event);
    // Keys released while another window had the focus are never seen: the view
    // calls this when it loses the focus.
    static void noteFocusLost();
};

} // namespace platform
