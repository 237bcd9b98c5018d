#include "platform/KeyIdentity.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <optional>

namespace platform {

namespace {

// One key of a PC keyboard with the US layout. evdev is the Linux input code of
// the key (0 for rows that only name a scan code or a virtual key); numLockVk
// is the keypad key's virtual key while Num Lock makes it a digit; normal and
// shifted are the characters it gives.
struct KeyPosition
{
    quint8 evdev;
    quint8 scan;
    bool extended;
    quint16 vk;
    quint16 numLockVk;
    char16_t normal;
    char16_t shifted;
    const char* name;
};

// The order matters where virtual keys repeat: a look-up by virtual key takes
// the first row, so the main Enter, the left Shift, Ctrl and Alt and the grey
// navigation keys come before their twins.
// clang-format off
constexpr KeyPosition keyPositions[] = {
    //evdev scan  ext    vk             numLockVk         normal shifted name
    {   1, 0x01, false, VK_ESCAPE,     0,                0x1B, 0x1B, "Esc"},
    {   2, 0x02, false, '1',           0,                '1',  '!',  "1"},
    {   3, 0x03, false, '2',           0,                '2',  '@',  "2"},
    {   4, 0x04, false, '3',           0,                '3',  '#',  "3"},
    {   5, 0x05, false, '4',           0,                '4',  '$',  "4"},
    {   6, 0x06, false, '5',           0,                '5',  '%',  "5"},
    {   7, 0x07, false, '6',           0,                '6',  '^',  "6"},
    {   8, 0x08, false, '7',           0,                '7',  '&',  "7"},
    {   9, 0x09, false, '8',           0,                '8',  '*',  "8"},
    {  10, 0x0A, false, '9',           0,                '9',  '(',  "9"},
    {  11, 0x0B, false, '0',           0,                '0',  ')',  "0"},
    {  12, 0x0C, false, VK_OEM_MINUS,  0,                '-',  '_',  "-"},
    {  13, 0x0D, false, VK_OEM_PLUS,   0,                '=',  '+',  "="},
    {  14, 0x0E, false, VK_BACK,       0,                0x08, 0x08, "Backspace"},
    {  15, 0x0F, false, VK_TAB,        0,                0x09, 0x09, "Tab"},
    {  16, 0x10, false, 'Q',           0,                'q',  'Q',  "Q"},
    {  17, 0x11, false, 'W',           0,                'w',  'W',  "W"},
    {  18, 0x12, false, 'E',           0,                'e',  'E',  "E"},
    {  19, 0x13, false, 'R',           0,                'r',  'R',  "R"},
    {  20, 0x14, false, 'T',           0,                't',  'T',  "T"},
    {  21, 0x15, false, 'Y',           0,                'y',  'Y',  "Y"},
    {  22, 0x16, false, 'U',           0,                'u',  'U',  "U"},
    {  23, 0x17, false, 'I',           0,                'i',  'I',  "I"},
    {  24, 0x18, false, 'O',           0,                'o',  'O',  "O"},
    {  25, 0x19, false, 'P',           0,                'p',  'P',  "P"},
    {  26, 0x1A, false, VK_OEM_4,      0,                '[',  '{',  "["},
    {  27, 0x1B, false, VK_OEM_6,      0,                ']',  '}',  "]"},
    {  28, 0x1C, false, VK_RETURN,     0,                0x0D, 0x0D, "Enter"},
    {  29, 0x1D, false, VK_CONTROL,    0,                0,    0,    "Ctrl"},
    {  30, 0x1E, false, 'A',           0,                'a',  'A',  "A"},
    {  31, 0x1F, false, 'S',           0,                's',  'S',  "S"},
    {  32, 0x20, false, 'D',           0,                'd',  'D',  "D"},
    {  33, 0x21, false, 'F',           0,                'f',  'F',  "F"},
    {  34, 0x22, false, 'G',           0,                'g',  'G',  "G"},
    {  35, 0x23, false, 'H',           0,                'h',  'H',  "H"},
    {  36, 0x24, false, 'J',           0,                'j',  'J',  "J"},
    {  37, 0x25, false, 'K',           0,                'k',  'K',  "K"},
    {  38, 0x26, false, 'L',           0,                'l',  'L',  "L"},
    {  39, 0x27, false, VK_OEM_1,      0,                ';',  ':',  ";"},
    {  40, 0x28, false, VK_OEM_7,      0,                '\'', '"',  "'"},
    {  41, 0x29, false, VK_OEM_3,      0,                '`',  '~',  "`"},
    {  42, 0x2A, false, VK_SHIFT,      0,                0,    0,    "Shift"},
    {  43, 0x2B, false, VK_OEM_5,      0,                '\\', '|',  "\\"},
    {  44, 0x2C, false, 'Z',           0,                'z',  'Z',  "Z"},
    {  45, 0x2D, false, 'X',           0,                'x',  'X',  "X"},
    {  46, 0x2E, false, 'C',           0,                'c',  'C',  "C"},
    {  47, 0x2F, false, 'V',           0,                'v',  'V',  "V"},
    {  48, 0x30, false, 'B',           0,                'b',  'B',  "B"},
    {  49, 0x31, false, 'N',           0,                'n',  'N',  "N"},
    {  50, 0x32, false, 'M',           0,                'm',  'M',  "M"},
    {  51, 0x33, false, VK_OEM_COMMA,  0,                ',',  '<',  ","},
    {  52, 0x34, false, VK_OEM_PERIOD, 0,                '.',  '>',  "."},
    {  53, 0x35, false, VK_OEM_2,      0,                '/',  '?',  "/"},
    {  54, 0x36, false, VK_SHIFT,      0,                0,    0,    "Right Shift"},
    {  55, 0x37, false, VK_MULTIPLY,   0,                '*',  '*',  "Num *"},
    {  56, 0x38, false, VK_MENU,       0,                0,    0,    "Alt"},
    {  57, 0x39, false, VK_SPACE,      0,                ' ',  ' ',  "Space"},
    {  58, 0x3A, false, VK_CAPITAL,    0,                0,    0,    "Caps Lock"},
    {  59, 0x3B, false, VK_F1,         0,                0,    0,    "F1"},
    {  60, 0x3C, false, VK_F1 + 1,     0,                0,    0,    "F2"},
    {  61, 0x3D, false, VK_F1 + 2,     0,                0,    0,    "F3"},
    {  62, 0x3E, false, VK_F1 + 3,     0,                0,    0,    "F4"},
    {  63, 0x3F, false, VK_F1 + 4,     0,                0,    0,    "F5"},
    {  64, 0x40, false, VK_F1 + 5,     0,                0,    0,    "F6"},
    {  65, 0x41, false, VK_F1 + 6,     0,                0,    0,    "F7"},
    {  66, 0x42, false, VK_F1 + 7,     0,                0,    0,    "F8"},
    {  67, 0x43, false, VK_F1 + 8,     0,                0,    0,    "F9"},
    {  68, 0x44, false, VK_F1 + 9,     0,                0,    0,    "F10"},
    // Pause and Num Lock share scan code 0x45: Pause plain, Num Lock extended; Ctrl+Pause is Break.
    { 119, 0x45, false, VK_PAUSE,      0,                0,    0,    "Pause"},
    {  69, 0x45, true,  VK_NUMLOCK,    0,                0,    0,    "Num Lock"},
    {  70, 0x46, false, VK_SCROLL,     0,                0,    0,    "Scroll Lock"},
    {   0, 0x46, true,  VK_CANCEL,     0,                0,    0,    "Break"},
    // The grey navigation keys before the keypad keys that give the same virtual keys.
    { 102, 0x47, true,  VK_HOME,       0,                0,    0,    "Home"},
    { 103, 0x48, true,  VK_UP,         0,                0,    0,    "Up"},
    { 104, 0x49, true,  VK_PRIOR,      0,                0,    0,    "Page Up"},
    { 105, 0x4B, true,  VK_LEFT,       0,                0,    0,    "Left"},
    { 106, 0x4D, true,  VK_RIGHT,      0,                0,    0,    "Right"},
    { 107, 0x4F, true,  VK_END,        0,                0,    0,    "End"},
    { 108, 0x50, true,  VK_DOWN,       0,                0,    0,    "Down"},
    { 109, 0x51, true,  VK_NEXT,       0,                0,    0,    "Page Down"},
    { 110, 0x52, true,  VK_INSERT,     0,                0,    0,    "Insert"},
    { 111, 0x53, true,  VK_DELETE,     0,                0,    0,    "Delete"},
    {  71, 0x47, false, VK_HOME,       VK_NUMPAD0 + 7,   '7',  '7',  "Num 7"},
    {  72, 0x48, false, VK_UP,         VK_NUMPAD0 + 8,   '8',  '8',  "Num 8"},
    {  73, 0x49, false, VK_PRIOR,      VK_NUMPAD0 + 9,   '9',  '9',  "Num 9"},
    {  74, 0x4A, false, VK_SUBTRACT,   0,                '-',  '-',  "Num -"},
    {  75, 0x4B, false, VK_LEFT,       VK_NUMPAD0 + 4,   '4',  '4',  "Num 4"},
    {  76, 0x4C, false, VK_CLEAR,      VK_NUMPAD0 + 5,   '5',  '5',  "Num 5"},
    {  77, 0x4D, false, VK_RIGHT,      VK_NUMPAD0 + 6,   '6',  '6',  "Num 6"},
    {  78, 0x4E, false, VK_ADD,        0,                '+',  '+',  "Num +"},
    {  79, 0x4F, false, VK_END,        VK_NUMPAD0 + 1,   '1',  '1',  "Num 1"},
    {  80, 0x50, false, VK_DOWN,       VK_NUMPAD0 + 2,   '2',  '2',  "Num 2"},
    {  81, 0x51, false, VK_NEXT,       VK_NUMPAD0 + 3,   '3',  '3',  "Num 3"},
    {  82, 0x52, false, VK_INSERT,     VK_NUMPAD0,       '0',  '0',  "Num 0"},
    {  83, 0x53, false, VK_DELETE,     VK_DECIMAL,       '.',  '.',  "Num Del"},
    {  96, 0x1C, true,  VK_RETURN,     0,                0x0D, 0x0D, "Num Enter"},
    {  97, 0x1D, true,  VK_CONTROL,    0,                0,    0,    "Right Ctrl"},
    {  98, 0x35, true,  VK_DIVIDE,     0,                '/',  '/',  "Num /"},
    { 100, 0x38, true,  VK_MENU,       0,                0,    0,    "Right Alt"},
    // Print Screen as the Sys Req scan code without the extended flag, which is what the US layout
    // gives VK_SNAPSHOT, so a stored Print Screen key carries no extended bit.
    {  99, 0x54, false, VK_SNAPSHOT,   0,                0,    0,    "Sys Req"},
    {   0, 0x37, true,  VK_SNAPSHOT,   0,                0,    0,    "Prnt Scrn"},
    {  86, 0x56, false, VK_OEM_102,    0,                '\\', '|',  "\\"},
    {  87, 0x57, false, VK_F1 + 10,    0,                0,    0,    "F11"},
    {  88, 0x58, false, VK_F1 + 11,    0,                0,    0,    "F12"},
    { 183, 0x64, false, VK_F1 + 12,    0,                0,    0,    "F13"},
    { 184, 0x65, false, VK_F1 + 13,    0,                0,    0,    "F14"},
    { 185, 0x66, false, VK_F1 + 14,    0,                0,    0,    "F15"},
    { 186, 0x67, false, VK_F1 + 15,    0,                0,    0,    "F16"},
    { 187, 0x68, false, VK_F1 + 16,    0,                0,    0,    "F17"},
    { 188, 0x69, false, VK_F1 + 17,    0,                0,    0,    "F18"},
    { 189, 0x6A, false, VK_F1 + 18,    0,                0,    0,    "F19"},
    { 190, 0x6B, false, VK_F1 + 19,    0,                0,    0,    "F20"},
    { 191, 0x6C, false, VK_F1 + 20,    0,                0,    0,    "F21"},
    { 192, 0x6D, false, VK_F1 + 21,    0,                0,    0,    "F22"},
    { 193, 0x6E, false, VK_F1 + 22,    0,                0,    0,    "F23"},
    { 194, 0x76, false, VK_F24,        0,                0,    0,    "F24"},
    { 125, 0x5B, true,  VK_LWIN,       0,                0,    0,    "Left Windows"},
    { 126, 0x5C, true,  VK_RWIN,       0,                0,    0,    "Right Windows"},
    { 127, 0x5D, true,  VK_APPS,       0,                0,    0,    "Application"},
    // The side-specific virtual keys of the modifiers, for the look-up by virtual key only.
    {   0, 0x2A, false, VK_LSHIFT,     0,                0,    0,    nullptr},
    {   0, 0x36, false, VK_RSHIFT,     0,                0,    0,    nullptr},
    {   0, 0x1D, false, VK_LCONTROL,   0,                0,    0,    nullptr},
    {   0, 0x1D, true,  VK_RCONTROL,   0,                0,    0,    nullptr},
    {   0, 0x38, false, VK_LMENU,      0,                0,    0,    nullptr},
    {   0, 0x38, true,  VK_RMENU,      0,                0,    0,    nullptr},
};
// clang-format on

// XKB keycodes, the native scan codes on X11 and Wayland, are the evdev codes
// plus 8.
constexpr quint32 xkbKeycodeOffset = 8;

const KeyPosition* findByEvdev(quint32 evdev)
{
    if (evdev == 0)
        return nullptr;
    for (const KeyPosition& key : keyPositions)
        if (key.evdev == evdev)
            return &key;
    return nullptr;
}

const KeyPosition* findByScan(quint16 scan, bool extended)
{
    for (const KeyPosition& key : keyPositions)
        if (key.scan == scan && key.extended == extended)
            return &key;
    return nullptr;
}

// The first row of the virtual key, among the rows with the given extended flag
// when there are any.
const KeyPosition* findByVirtualKey(quint16 vk, std::optional<bool> extended = std::nullopt)
{
    if (vk == 0)
        return nullptr;
    for (const KeyPosition& key : keyPositions)
        if ((key.vk == vk || key.numLockVk == vk) && (!extended || key.extended == *extended))
            return &key;
    return extended ? findByVirtualKey(vk) : nullptr;
}

// The row whose unshifted or shifted character is c (punctuation and shifted
// digits).
const KeyPosition* findByCharacter(char16_t c)
{
    if (c <= 0x20)
        return nullptr;
    for (const KeyPosition& key : keyPositions)
        if (key.numLockVk == 0 && !(key.vk >= VK_NUMPAD0 && key.vk <= VK_DIVIDE) &&
            (key.normal == c || key.shifted == c))
            return &key;
    return nullptr;
}

bool isDigitKey(int key)
{
    return key >= Qt::Key_0 && key <= Qt::Key_9;
}

bool isKeypadDigitKey(int key)
{
    return isDigitKey(key) || key == Qt::Key_Period || key == Qt::Key_Comma;
}

// The virtual key of a Qt navigation key (the keypad's with Num Lock off, or
// the grey keys); 0 for any other key.
quint16 navigationVirtualKey(int key)
{
    switch (key) {
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Clear: return VK_CLEAR;
    default: return 0;
    }
}

struct KeyChoice
{
    quint16 vk = 0;
    std::optional<bool> extended;
};

// The virtual key of a Qt key of the keypad, for events without a native scan
// code.
KeyChoice keypadKeyChoice(int key)
{
    if (isDigitKey(key))
        return {quint16(VK_NUMPAD0 + (key - Qt::Key_0)), false};
    switch (key) {
    case Qt::Key_Period:
    case Qt::Key_Comma: return {VK_DECIMAL, false};
    case Qt::Key_Enter:
    case Qt::Key_Return: return {VK_RETURN, true};
    case Qt::Key_Asterisk: return {VK_MULTIPLY, false};
    case Qt::Key_Plus: return {VK_ADD, false};
    case Qt::Key_Minus: return {VK_SUBTRACT, false};
    case Qt::Key_Slash: return {VK_DIVIDE, true};
    default: break;
    }
    if (const quint16 vk = navigationVirtualKey(key))
        return {vk, false};
    return {};
}

// The virtual key of a Qt key off the keypad, for events without a native scan
// code.
KeyChoice mainKeyChoice(int key, Qt::KeyboardModifiers modifiers)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return {quint16(key), false};
    if (isDigitKey(key))
        return {quint16(key), false};
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return {quint16(VK_F1 + (key - Qt::Key_F1)), false};
    if (key != Qt::Key_Clear) {
        if (const quint16 vk = navigationVirtualKey(key))
            return {vk, true};
    }
    switch (key) {
    case Qt::Key_Escape: return {VK_ESCAPE, false};
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return {VK_TAB, false};
    case Qt::Key_Backspace: return {VK_BACK, false};
    case Qt::Key_Return: return {VK_RETURN, false};
    case Qt::Key_Enter: return {VK_RETURN, true};
    case Qt::Key_Clear: return {VK_CLEAR, false};
    case Qt::Key_Space: return {VK_SPACE, false};
    case Qt::Key_Shift: return {VK_SHIFT, false};
    case Qt::Key_Control: return {VK_CONTROL, false};
    case Qt::Key_Alt: return {VK_MENU, false};
    case Qt::Key_AltGr: return {VK_MENU, true};
    case Qt::Key_Meta:
    case Qt::Key_Super_L: return {VK_LWIN, true};
    case Qt::Key_Super_R: return {VK_RWIN, true};
    case Qt::Key_Menu: return {VK_APPS, true};
    case Qt::Key_CapsLock: return {VK_CAPITAL, false};
    case Qt::Key_NumLock: return {VK_NUMLOCK, true};
    case Qt::Key_ScrollLock: return {VK_SCROLL, false};
    case Qt::Key_Pause:
        if (modifiers & Qt::ControlModifier)
            return {VK_CANCEL, true};
        return {VK_PAUSE, false};
    case Qt::Key_Cancel: return {VK_CANCEL, true};
    case Qt::Key_Print:
    case Qt::Key_SysReq: return {VK_SNAPSHOT, false};
    default: break;
    }
    if (key > 0x20 && key < 0x7F) {
        if (const KeyPosition* position = findByCharacter(char16_t(key)))
            return {position->vk, position->extended};
    }
    return {};
}

// The Alt, Ctrl and Shift bits of Qt modifiers.
quint8 modifierBits(Qt::KeyboardModifiers qtModifiers)
{
    quint8 modifiers = 0;
    if (qtModifiers & Qt::AltModifier)
        modifiers |= KeyModAlt;
    if (qtModifiers & Qt::ControlModifier)
        modifiers |= KeyModCtrl;
    if (qtModifiers & Qt::ShiftModifier)
        modifiers |= KeyModShift;
    return modifiers;
}

bool applHeld = false;
bool numLock = false;

} // namespace

KeyStroke KeyIdentity::fromKeyEvent(const QKeyEvent& event)
{
    const int key = event.key();
    const Qt::KeyboardModifiers qtModifiers = event.modifiers();
    KeyStroke stroke;

    const quint32 native = event.nativeScanCode();
    const KeyPosition* position =
        native > xkbKeycodeOffset ? findByEvdev(native - xkbKeycodeOffset) : nullptr;
    if (position) {
        // A keypad key is a digit only with Num Lock on and Shift up, even where
        // the keyboard options of the X server make Shift give digits.
        stroke.virtualKey = position->vk;
        if (position->numLockVk != 0 && isKeypadDigitKey(key) &&
            !(qtModifiers & Qt::ShiftModifier)) {
            stroke.virtualKey = position->numLockVk;
        } else if (position->vk == VK_PAUSE && (qtModifiers & Qt::ControlModifier)) {
            position = findByVirtualKey(VK_CANCEL); // Ctrl+Pause is the Break key
            stroke.virtualKey = VK_CANCEL;
        } else if (position->vk >= 'A' && position->vk <= 'Z' && key >= Qt::Key_A &&
                   key <= Qt::Key_Z) {
            stroke.virtualKey = quint16(key); // letters follow the active layout
        }
        stroke.scanCode = position->scan;
        stroke.extended = position->extended;
    } else {
        const KeyChoice choice = (qtModifiers & Qt::KeypadModifier)
                                     ? keypadKeyChoice(key)
                                     : mainKeyChoice(key, qtModifiers);
        stroke.virtualKey = choice.vk;
        if (const KeyPosition* found = findByVirtualKey(choice.vk, choice.extended)) {
            stroke.scanCode = found->scan;
            stroke.extended = found->extended;
            if (found->numLockVk == choice.vk && (qtModifiers & Qt::ShiftModifier))
                stroke.virtualKey = found->vk; // see the keypad with Shift above
        }
        if (choice.extended)
            stroke.extended = *choice.extended;
    }

    quint8 modifiers = modifierBits(qtModifiers);
    // A modifier key is down during its own press and up during its release,
    // whatever the platform reports as the state before or after the event.
    quint8 own = 0;
    switch (stroke.virtualKey) {
    case VK_MENU: own = KeyModAlt; break;
    case VK_CONTROL: own = KeyModCtrl; break;
    case VK_SHIFT: own = KeyModShift; break;
    default: break;
    }
    if (event.type() == QEvent::KeyRelease)
        modifiers &= quint8(~own);
    else
        modifiers |= own;
    if (stroke.extended)
        modifiers |= KeyModExtended;
    if (applHeld && stroke.virtualKey != VK_APPS)
        modifiers |= KeyModAppl;
    if (stroke.virtualKey == VK_CANCEL)
        modifiers &= quint8(~KeyModCtrl); // Break is Ctrl+Pause: the Ctrl is part of the key
    stroke.modifiers = modifiers;
    return stroke;
}

QString KeyIdentity::characterOf(const QKeyEvent& event)
{
    return event.text();
}

QChar KeyIdentity::characterOfVirtualKey(quint16 virtualKey, bool shift)
{
    const KeyPosition* position = findByVirtualKey(virtualKey);
    if (!position)
        return QChar();
    if (virtualKey == position->numLockVk || (virtualKey >= VK_MULTIPLY && virtualKey <= VK_DIVIDE))
        return QChar(position->normal);
    if (position->numLockVk != 0)
        return QChar(); // a keypad key with Num Lock off
    return QChar(shift ? position->shifted : position->normal);
}

QString KeyIdentity::keyNameText(quint16 scanCode, bool extended)
{
    const KeyPosition* position = findByScan(scanCode, extended);
    return position && position->name ? QString::fromLatin1(position->name) : QString();
}

quint16 KeyIdentity::virtualKeyToScanCode(quint16 virtualKey, bool* extended)
{
    const KeyPosition* position = findByVirtualKey(virtualKey);
    if (extended)
        *extended = position && position->extended;
    return position ? position->scan : 0;
}

quint16 KeyIdentity::scanCodeToVirtualKey(quint16 scanCode, bool extended)
{
    const KeyPosition* position = findByScan(scanCode, extended);
    return position ? position->vk : 0;
}

quint8 KeyIdentity::currentModifiers()
{
    quint8 modifiers = modifierBits(QGuiApplication::queryKeyboardModifiers());
    if (applHeld)
        modifiers |= KeyModAppl;
    return modifiers;
}

bool KeyIdentity::applKeyHeld()
{
    return applHeld;
}

bool KeyIdentity::numLockOn()
{
    return numLock;
}

void KeyIdentity::setNumLockOn(bool on)
{
    numLock = on;
}

void KeyIdentity::noteKeyPress(const QKeyEvent& event)
{
    const int key = event.key();
    if (key == Qt::Key_Menu) {
        applHeld = true;
        return;
    }
    if (key == Qt::Key_NumLock) {
        if (!event.isAutoRepeat())
            numLock = !numLock;
        return;
    }
    // With Shift the keypad gives navigation keys or digits depending on the
    // keyboard options of the X server, so only keypad keys without Shift tell
    // the state.
    if ((event.modifiers() & Qt::KeypadModifier) && !(event.modifiers() & Qt::ShiftModifier)) {
        if (isKeypadDigitKey(key))
            numLock = true;
        else if (navigationVirtualKey(key) != 0)
            numLock = false;
    }
}

void KeyIdentity::noteKeyRelease(const QKeyEvent& event)
{
    if (event.key() == Qt::Key_Menu && !event.isAutoRepeat())
        applHeld = false;
}

void KeyIdentity::noteFocusLost()
{
    applHeld = false;
}

} // namespace platform
