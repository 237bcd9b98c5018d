// Key identity from Qt key events: the events carry the X11 keycodes a US
// keyboard sends (evdev code plus 8), or no native scan code at all as on the
// offscreen platform.
#include "platform/KeyIdentity.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

#include <ostream>

namespace platform {

// Checks the translation of Qt key events into PC-style key strokes: virtual key, scan code,
// extended flag and modifier bits. Most tests walk a table of cases and hand each row to a static
// KeyIdentity function; the later ones test the lookups between scan codes, virtual keys, names
// and characters without any event. KeyIdentity remembers across calls whether the Appl key is
// held and whether Num Lock is on, so the fixture resets both around each test. This printer lets
// googletest show a stroke in hex when a comparison fails; it is found by argument-dependent
// lookup, so it has to stay in the namespace of KeyStroke, outside the unnamed one.
void PrintTo(const KeyStroke& stroke, std::ostream* out)
{
    *out << std::hex << "{vk 0x" << stroke.virtualKey << ", scan 0x" << stroke.scanCode
         << (stroke.extended ? " extended" : "") << ", modifiers 0x" << int(stroke.modifiers)
         << "}";
}

namespace {

// Typed as flag sets, so that a combination such as Keypad | Shift can stand in a table row as it
// is. Keypad tells where the key sits and gives no modifier bit of its own: keypad 7 is expected
// with modifiers 0x00.
constexpr Qt::KeyboardModifiers Keypad = Qt::KeypadModifier;
constexpr Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers Alt = Qt::AltModifier;

// Builds an event of either type with the native scan code filled in, which Qt's shorter
// constructor leaves at 0. Tests call it directly when they need a release, a text or an
// auto-repeat.
QKeyEvent keyEvent(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, quint32 x11Keycode,
                   const QString& text = {}, bool autoRepeat = false)
{
    // The two zeros are the native virtual key and the native modifiers, so the keycode is the
    // only native information the event carries.
    return QKeyEvent(type, key, modifiers, x11Keycode, 0, 0, text, autoRepeat);
}

// Shorthand for a first press without text. Leaving out the keycode gives 0, the case in which
// only the Qt key and the keypad flag can identify the key.
QKeyEvent press(int key, Qt::KeyboardModifiers modifiers = {}, quint32 x11Keycode = 0)
{
    return keyEvent(QEvent::KeyPress, key, modifiers, x11Keycode);
}

// Every test that touches the remembered key state must use this fixture, since that state belongs
// to the process and not to an object a test could create afresh.
class KeyIdentityTest : public ::testing::Test
{
protected:
    // Losing the focus is what clears a held Appl key, as the Appl test shows. Num Lock is set
    // separately, so that the sequence of Num Lock steps starts from a known "off".
    void SetUp() override
    {
        KeyIdentity::noteFocusLost();
        KeyIdentity::setNumLockOn(false);
    }
    // The same reset again, so that a test that ends with Num Lock on, as the Num Lock test does,
    // leaves nothing behind for tests outside this fixture.
    void TearDown() override { SetUp(); }
};

// One key press and the stroke it must become.
struct StrokeCase
{
    const char* what;
    // A plain int and not Qt::Key, because Qt reports letters without a named key by their Unicode
    // value, as in the Cyrillic row with 0x0419.
    int key;
    Qt::KeyboardModifiers modifiers;
    quint32 x11Keycode; // 0: no native scan code
    // In the order virtual key, scan code, extended flag, modifier bits. The bits are 0x01 Alt,
    // 0x02 Ctrl, 0x04 Shift and 0x08 for an extended key, so right Ctrl gives 0x08 + 0x02 = 0x0A.
    // In each row the flag and the 0x08 bit agree.
    KeyStroke expected;
};

// For many keys the scan code is the keycode less 8: Return is 36 - 8 = 28 = 0x1C. Others need a
// mapping: keypad Enter is 104 - 8 = 96, yet must give 0x1C extended. The keycode fixes the
// position, while the Qt key can still choose the virtual key: keycode 79 is VK_NUMPAD0 + 7 or
// VK_HOME, and keycode 24 is 'A' for a Latin A but 'Q' for a Cyrillic letter, with scan code 0x10
// both times.
const StrokeCase pressCases[] = {
    {"Return", Qt::Key_Return, {}, 36, {VK_RETURN, 0x1C, false, 0x00}},
    {"keypad Enter", Qt::Key_Enter, Keypad, 104, {VK_RETURN, 0x1C, true, 0x08}},
    {"left Ctrl", Qt::Key_Control, {}, 37, {VK_CONTROL, 0x1D, false, 0x02}},
    {"right Ctrl", Qt::Key_Control, {}, 105, {VK_CONTROL, 0x1D, true, 0x0A}},
    {"left Alt", Qt::Key_Alt, {}, 64, {VK_MENU, 0x38, false, 0x01}},
    {"right Alt", Qt::Key_Alt, {}, 108, {VK_MENU, 0x38, true, 0x09}},
    {"AltGr", Qt::Key_AltGr, {}, 108, {VK_MENU, 0x38, true, 0x09}},
    {"left Shift", Qt::Key_Shift, {}, 50, {VK_SHIFT, 0x2A, false, 0x04}},
    {"right Shift", Qt::Key_Shift, {}, 62, {VK_SHIFT, 0x36, false, 0x04}},
    {"keypad 7, Num Lock on", Qt::Key_7, Keypad, 79, {VK_NUMPAD0 + 7, 0x47, false, 0x00}},
    {"keypad 7, Num Lock off", Qt::Key_Home, Keypad, 79, {VK_HOME, 0x47, false, 0x00}},
    {"grey Home", Qt::Key_Home, {}, 110, {VK_HOME, 0x47, true, 0x08}},
    {"keypad 8, Num Lock off", Qt::Key_Up, Keypad, 80, {VK_UP, 0x48, false, 0x00}},
    {"grey Up", Qt::Key_Up, {}, 111, {VK_UP, 0x48, true, 0x08}},
    {"keypad 4, Num Lock off", Qt::Key_Left, Keypad, 83, {VK_LEFT, 0x4B, false, 0x00}},
    {"grey Left", Qt::Key_Left, {}, 113, {VK_LEFT, 0x4B, true, 0x08}},
    {"keypad 3, Num Lock off", Qt::Key_PageDown, Keypad, 89, {VK_NEXT, 0x51, false, 0x00}},
    {"grey Page Down", Qt::Key_PageDown, {}, 117, {VK_NEXT, 0x51, true, 0x08}},
    {"keypad 5, Num Lock on", Qt::Key_5, Keypad, 84, {VK_NUMPAD0 + 5, 0x4C, false, 0x00}},
    {"keypad 5, Num Lock off", Qt::Key_Clear, Keypad, 84, {VK_CLEAR, 0x4C, false, 0x00}},
    {"keypad 0, Num Lock on", Qt::Key_0, Keypad, 90, {VK_NUMPAD0, 0x52, false, 0x00}},
    {"keypad 0, Num Lock off", Qt::Key_Insert, Keypad, 90, {VK_INSERT, 0x52, false, 0x00}},
    {"grey Insert", Qt::Key_Insert, {}, 118, {VK_INSERT, 0x52, true, 0x08}},
    {"keypad decimal, Num Lock on", Qt::Key_Period, Keypad, 91, {VK_DECIMAL, 0x53, false, 0x00}},
    {"keypad decimal as comma", Qt::Key_Comma, Keypad, 91, {VK_DECIMAL, 0x53, false, 0x00}},
    {"keypad decimal, Num Lock off", Qt::Key_Delete, Keypad, 91, {VK_DELETE, 0x53, false, 0x00}},
    {"grey Delete", Qt::Key_Delete, {}, 119, {VK_DELETE, 0x53, true, 0x08}},
    {"Shift+keypad 1", Qt::Key_End, Keypad | Shift, 87, {VK_END, 0x4F, false, 0x04}},
    // Where the X server's options make Shift give the digit, the key is still
    // the navigation key.
    {"Shift+keypad 1 giving the digit", Qt::Key_1, Keypad | Shift, 87, {VK_END, 0x4F, false, 0x04}},
    {"Shift+keypad decimal giving it",
     Qt::Key_Period,
     Keypad | Shift,
     91,
     {VK_DELETE, 0x53, false, 0x04}},
    {"keypad /", Qt::Key_Slash, Keypad, 106, {VK_DIVIDE, 0x35, true, 0x08}},
    {"main /", Qt::Key_Slash, {}, 61, {VK_OEM_2, 0x35, false, 0x00}},
    {"keypad *", Qt::Key_Asterisk, Keypad, 63, {VK_MULTIPLY, 0x37, false, 0x00}},
    {"keypad -", Qt::Key_Minus, Keypad, 82, {VK_SUBTRACT, 0x4A, false, 0x00}},
    {"keypad +", Qt::Key_Plus, Keypad, 86, {VK_ADD, 0x4E, false, 0x00}},
    {"F1", Qt::Key_F1, {}, 67, {VK_F1, 0x3B, false, 0x00}},
    {"F10", Qt::Key_F10, {}, 76, {VK_F1 + 9, 0x44, false, 0x00}},
    {"F11", Qt::Key_F11, {}, 95, {VK_F1 + 10, 0x57, false, 0x00}},
    {"Shift+F12", Qt::Key_F12, Shift, 96, {VK_F1 + 11, 0x58, false, 0x04}},
    {"Shift+A", Qt::Key_A, Shift, 38, {'A', 0x1E, false, 0x04}},
    {"Ctrl+Alt+Shift+Z", Qt::Key_Z, Ctrl | Alt | Shift, 52, {'Z', 0x2C, false, 0x07}},
    {"A where Q sits on a French layout", Qt::Key_A, {}, 24, {'A', 0x10, false, 0x00}},
    {"Cyrillic letter keeps the US key", 0x0419, {}, 24, {'Q', 0x10, false, 0x00}},
    {"Shift+1", Qt::Key_Exclam, Shift, 10, {'1', 0x02, false, 0x04}},
    {"Escape", Qt::Key_Escape, {}, 9, {VK_ESCAPE, 0x01, false, 0x00}},
    {"Pause", Qt::Key_Pause, {}, 127, {VK_PAUSE, 0x45, false, 0x00}},
    {"Ctrl+Pause is Break without Ctrl", Qt::Key_Pause, Ctrl, 127, {VK_CANCEL, 0x46, true, 0x08}},
    {"Num Lock", Qt::Key_NumLock, {}, 77, {VK_NUMLOCK, 0x45, true, 0x08}},
    {"Appl", Qt::Key_Menu, {}, 135, {VK_APPS, 0x5D, true, 0x08}},
    {"left Windows", Qt::Key_Super_L, {}, 133, {VK_LWIN, 0x5B, true, 0x08}},
    {"Print Screen", Qt::Key_Print, {}, 107, {VK_SNAPSHOT, 0x54, false, 0x00}},
    {"Backspace", Qt::Key_Backspace, {}, 22, {VK_BACK, 0x0E, false, 0x00}},
    {"key beside left Shift", Qt::Key_Less, {}, 94, {VK_OEM_102, 0x56, false, 0x00}},
    {"F24", Qt::Key_F24, {}, 202, {VK_F24, 0x76, false, 0x00}},

    // Without a native scan code the Qt key and the keypad flag decide.
    {"Return, no scan code", Qt::Key_Return, {}, 0, {VK_RETURN, 0x1C, false, 0x00}},
    {"keypad Enter, no scan code", Qt::Key_Enter, Keypad, 0, {VK_RETURN, 0x1C, true, 0x08}},
    {"keypad 7 on, no scan code", Qt::Key_7, Keypad, 0, {VK_NUMPAD0 + 7, 0x47, false, 0x00}},
    {"keypad 7 off, no scan code", Qt::Key_Home, Keypad, 0, {VK_HOME, 0x47, false, 0x00}},
    {"Shift+keypad 7 digit, no scan code",
     Qt::Key_7,
     Keypad | Shift,
     0,
     {VK_HOME, 0x47, false, 0x04}},
    {"grey Home, no scan code", Qt::Key_Home, {}, 0, {VK_HOME, 0x47, true, 0x08}},
    {"keypad decimal, no scan code", Qt::Key_Period, Keypad, 0, {VK_DECIMAL, 0x53, false, 0x00}},
    {"keypad Delete, no scan code", Qt::Key_Delete, Keypad, 0, {VK_DELETE, 0x53, false, 0x00}},
    {"grey Delete, no scan code", Qt::Key_Delete, {}, 0, {VK_DELETE, 0x53, true, 0x08}},
    {"keypad 5 off, no scan code", Qt::Key_Clear, Keypad, 0, {VK_CLEAR, 0x4C, false, 0x00}},
    {"keypad /, no scan code", Qt::Key_Slash, Keypad, 0, {VK_DIVIDE, 0x35, true, 0x08}},
    {"keypad -, no scan code", Qt::Key_Minus, Keypad, 0, {VK_SUBTRACT, 0x4A, false, 0x00}},
    {"main -, no scan code", Qt::Key_Minus, {}, 0, {VK_OEM_MINUS, 0x0C, false, 0x00}},
    {"Shift+A, no scan code", Qt::Key_A, Shift, 0, {'A', 0x1E, false, 0x04}},
    {"Shift+1, no scan code", Qt::Key_Exclam, Shift, 0, {'1', 0x02, false, 0x04}},
    {"Shift+;, no scan code", Qt::Key_Colon, Shift, 0, {VK_OEM_1, 0x27, false, 0x04}},
    {"F12, no scan code", Qt::Key_F12, {}, 0, {VK_F1 + 11, 0x58, false, 0x00}},
    {"F24, no scan code", Qt::Key_F24, {}, 0, {VK_F24, 0x76, false, 0x00}},
    {"Ctrl, no scan code", Qt::Key_Control, {}, 0, {VK_CONTROL, 0x1D, false, 0x02}},
    {"AltGr, no scan code", Qt::Key_AltGr, {}, 0, {VK_MENU, 0x38, true, 0x09}},
    {"Ctrl+Pause, no scan code", Qt::Key_Pause, Ctrl, 0, {VK_CANCEL, 0x46, true, 0x08}},
    {"Appl, no scan code", Qt::Key_Menu, {}, 0, {VK_APPS, 0x5D, true, 0x08}},
    {"Backtab, no scan code", Qt::Key_Backtab, Shift, 0, {VK_TAB, 0x0F, false, 0x04}},
    {"unknown key, no scan code", Qt::Key_Launch0, {}, 0, {0, 0, false, 0x00}},
    {"unknown keycode falls back", Qt::Key_F1, {}, 255, {VK_F1, 0x3B, false, 0x00}},
};

// No row notes a key press first, so the remembered Num Lock stays off from SetUp. The keypad
// digit rows still expect VK_NUMPAD0 + n: the event's own Qt key decides there, not the remembered
// state.
TEST_F(KeyIdentityTest, KeyPressesBecomeVirtualKeysScanCodesAndModifierBits)
{
    for (const StrokeCase& c : pressCases) {
        // Adds the row's name to a failure, which would otherwise show only the two strokes.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KeyIdentity::fromKeyEvent(press(c.key, c.modifiers, c.x11Keycode)), c.expected);
    }
}

// The modifiers of a Qt event may not yet count the key the event is about, so the key's own bit
// has to follow from the event type. The first press below carries no modifiers and still expects
// 0x02.
TEST_F(KeyIdentityTest, AModifierKeyHasItsOwnBitOnlyWhileDown)
{
    // Whatever state the platform reports with the event: down on the press, up
    // on the release.
    EXPECT_EQ(KeyIdentity::fromKeyEvent(keyEvent(QEvent::KeyPress, Qt::Key_Control, {}, 105)),
              (KeyStroke{VK_CONTROL, 0x1D, true, 0x0A}));
    // The event still reports Ctrl, but its own bit goes: 0x0A less 0x02 leaves 0x08, the mark of
    // the right-hand key.
    EXPECT_EQ(KeyIdentity::fromKeyEvent(keyEvent(QEvent::KeyRelease, Qt::Key_Control, Ctrl, 105)),
              (KeyStroke{VK_CONTROL, 0x1D, true, 0x08}));
    // Only Alt's own bit is dropped; Shift, still down, stays as 0x04.
    EXPECT_EQ(KeyIdentity::fromKeyEvent(keyEvent(QEvent::KeyRelease, Qt::Key_Alt, Alt | Shift, 64)),
              (KeyStroke{VK_MENU, 0x38, false, 0x04}));
    // Another key's release keeps the modifiers that are down.
    EXPECT_EQ(KeyIdentity::fromKeyEvent(keyEvent(QEvent::KeyRelease, Qt::Key_F1, Ctrl, 67)),
              (KeyStroke{VK_F1, 0x3B, false, 0x02}));
}

// Qt has no modifier flag for the Appl key, so its bit can come only from presses and releases
// noted earlier. The order of the calls here is the test.
TEST_F(KeyIdentityTest, ApplKeyHeldAddsItsBitToOtherKeys)
{
    const QKeyEvent applDown = keyEvent(QEvent::KeyPress, Qt::Key_Menu, {}, 135);
    const QKeyEvent applUp = keyEvent(QEvent::KeyRelease, Qt::Key_Menu, {}, 135);
    // Qt can deliver a held key as pairs of release and press marked as auto-repeat; this is the
    // release half of such a pair.
    const QKeyEvent applRepeatUp = keyEvent(QEvent::KeyRelease, Qt::Key_Menu, {}, 135, {}, true);

    // Converting an event is not enough to mark the key as held; the press has to be noted.
    KeyIdentity::noteKeyPress(applDown);
    EXPECT_TRUE(KeyIdentity::applKeyHeld());
    // 0x40 for the held Appl key plus 0x04 for Shift.
    EXPECT_EQ(KeyIdentity::fromKeyEvent(press(Qt::Key_F1, Shift, 67)).modifiers, 0x44);
    // 0x40 plus 0x08, as the grey Home key is extended.
    EXPECT_EQ(KeyIdentity::fromKeyEvent(press(Qt::Key_Home, {}, 110)).modifiers, 0x48);
    EXPECT_EQ(KeyIdentity::fromKeyEvent(applDown).modifiers, 0x08) << "not on the Appl key itself";
    // Only this bit is compared, since this call takes no event and the test sets up no other
    // modifier for it.
    EXPECT_EQ(KeyIdentity::currentModifiers() & KeyModAppl, KeyModAppl);

    // If this counted as a release, the bit would vanish while the key is still held down.
    KeyIdentity::noteKeyRelease(applRepeatUp);
    EXPECT_TRUE(KeyIdentity::applKeyHeld()) << "an auto-repeat release is no release";

    KeyIdentity::noteKeyRelease(applUp);
    EXPECT_FALSE(KeyIdentity::applKeyHeld());
    EXPECT_EQ(KeyIdentity::fromKeyEvent(press(Qt::Key_F1, {}, 67)).modifiers, 0x00);
    EXPECT_EQ(KeyIdentity::currentModifiers() & KeyModAppl, 0);

    // Held once more, this time with no release before the focus goes. Without the reset the bit
    // would stay on other keys after the user comes back.
    KeyIdentity::noteKeyPress(applDown);
    KeyIdentity::noteFocusLost();
    EXPECT_FALSE(KeyIdentity::applKeyHeld()) << "a release in another window is never seen";
}

// The state is inferred from what the keypad produces: an unshifted digit or decimal means on, an
// unshifted navigation key or Clear means off. With Shift either may appear in either state, so
// nothing is learnt.
TEST_F(KeyIdentityTest, NumLockIsLearntFromTheKeypadAndToggledByItsKey)
{
    struct Step
    {
        const char* what;
        QKeyEvent event;
        // The state after this step, which is also the state the next step starts from.
        bool numLockAfter;
    };
    // The order matters, as each step builds on the one before. Near the end the Num Lock key
    // turns off into on, its auto-repeat must leave it on, and the next real press turns it off; a
    // repeat that toggled would fail at once.
    const Step steps[] = {
        {"keypad digit", press(Qt::Key_7, Keypad, 79), true},
        {"main-row digit says nothing", press(Qt::Key_7, {}, 16), true},
        {"keypad navigation key", press(Qt::Key_Home, Keypad, 79), false},
        {"Shift+keypad navigation key says nothing", press(Qt::Key_End, Keypad | Shift, 87), false},
        {"keypad digit again", press(Qt::Key_1, Keypad, 87), true},
        {"Shift+keypad digit says nothing", press(Qt::Key_1, Keypad | Shift, 87), true},
        {"keypad navigation key again", press(Qt::Key_End, Keypad, 87), false},
        {"keypad decimal", press(Qt::Key_Period, Keypad, 91), true},
        {"keypad 5 as Clear", press(Qt::Key_Clear, Keypad, 84), false},
        {"keypad operator says nothing", press(Qt::Key_Plus, Keypad, 86), false},
        {"keypad Enter says nothing", press(Qt::Key_Enter, Keypad, 104), false},
        {"Num Lock key", press(Qt::Key_NumLock, {}, 77), true},
        {"Num Lock auto-repeat", keyEvent(QEvent::KeyPress, Qt::Key_NumLock, {}, 77, {}, true),
         true},
        {"Num Lock key again", press(Qt::Key_NumLock, {}, 77), false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        KeyIdentity::noteKeyPress(step.event);
        EXPECT_EQ(KeyIdentity::numLockOn(), step.numLockAfter);
    }
    // The last step left it off, so this shows that the direct setter takes effect.
    KeyIdentity::setNumLockOn(true);
    EXPECT_TRUE(KeyIdentity::numLockOn());
}

// Names belong to a position, given by scan code and extended flag, and not to a virtual key.
TEST_F(KeyIdentityTest, KeyNamesFollowTheUsLayout)
{
    struct NameCase
    {
        quint16 scan;
        bool extended;
        const char* name;
    };
    // The flag can select a wholly different key: 0x45 is Pause, but Num Lock when extended. The
    // last four rows are pairs without a key and must give an empty name.
    const NameCase cases[] = {
        {0x1C, false, "Enter"},
        {0x1C, true, "Num Enter"},
        {0x1D, false, "Ctrl"},
        {0x1D, true, "Right Ctrl"},
        {0x38, false, "Alt"},
        {0x38, true, "Right Alt"},
        {0x2A, false, "Shift"},
        {0x36, false, "Right Shift"},
        {0x47, false, "Num 7"},
        {0x47, true, "Home"},
        {0x53, false, "Num Del"},
        {0x53, true, "Delete"},
        {0x35, false, "/"},
        {0x35, true, "Num /"},
        {0x37, false, "Num *"},
        {0x37, true, "Prnt Scrn"},
        {0x45, false, "Pause"},
        {0x45, true, "Num Lock"},
        {0x46, false, "Scroll Lock"},
        {0x46, true, "Break"},
        {0x3B, false, "F1"},
        {0x58, false, "F12"},
        {0x1E, false, "A"},
        {0x29, false, "`"},
        {0x5D, true, "Application"},
        {0x01, false, "Esc"},
        {0x39, false, "Space"},
        {0x00, false, ""},
        {0x1E, true, ""},
        {0x7F, false, ""},
        {0x2A, true, ""},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.scan << (c.extended ? " extended" : ""));
        // Qt treats a null and an empty string as equal, so the rows without a name accept either.
        EXPECT_EQ(KeyIdentity::keyNameText(c.scan, c.extended), QString::fromLatin1(c.name));
    }
}

// A virtual key can stand for several physical keys, and one must be chosen: VK_CONTROL, VK_MENU
// and VK_SHIFT lead to the left key, VK_HOME and VK_DELETE to the grey key and not the keypad.
TEST_F(KeyIdentityTest, VirtualKeysMapToScanCodes)
{
    struct VkCase
    {
        quint16 vk;
        quint16 scan;
        bool extended;
    };
    // The last three rows have no key on the keyboard: the scan code is 0 and the flag must be
    // false.
    const VkCase cases[] = {
        {VK_RETURN, 0x1C, false},  {VK_CONTROL, 0x1D, false}, {VK_RCONTROL, 0x1D, true},
        {VK_MENU, 0x38, false},    {VK_RMENU, 0x38, true},    {VK_SHIFT, 0x2A, false},
        {VK_RSHIFT, 0x36, false},  {VK_HOME, 0x47, true},     {VK_NUMPAD0 + 7, 0x47, false},
        {VK_CLEAR, 0x4C, false},   {VK_DECIMAL, 0x53, false}, {VK_DELETE, 0x53, true},
        {VK_DIVIDE, 0x35, true},   {VK_OEM_2, 0x35, false},   {'A', 0x1E, false},
        {'1', 0x02, false},        {VK_F1 + 11, 0x58, false}, {VK_F1 + 12, 0x64, false},
        {VK_F24, 0x76, false},     {VK_NUMLOCK, 0x45, true},  {VK_PAUSE, 0x45, false},
        {VK_CANCEL, 0x46, true},   {VK_APPS, 0x5D, true},     {VK_SNAPSHOT, 0x54, false},
        {VK_LBUTTON, 0x00, false}, {0xFF, 0x00, false},       {0, 0x00, false},
    };
    for (const VkCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << "vk 0x" << c.vk);
        // Starts as the opposite of the expected value, so a call that leaves the flag unwritten
        // fails, even for a virtual key without a scan code.
        bool extended = !c.extended;
        EXPECT_EQ(KeyIdentity::virtualKeyToScanCode(c.vk, &extended), c.scan);
        EXPECT_EQ(extended, c.extended);
    }
    EXPECT_EQ(KeyIdentity::virtualKeyToScanCode(VK_RETURN), 0x1C) << "the flag is optional";
}

// This direction loses the side: right Ctrl gives VK_CONTROL, not VK_RCONTROL. A keypad position
// gives its navigation key, here with Num Lock off from SetUp, and a position without a key gives
// 0.
TEST_F(KeyIdentityTest, ScanCodesMapToVirtualKeys)
{
    struct ScanCase
    {
        quint16 scan;
        bool extended;
        quint16 vk;
    };
    const ScanCase cases[] = {
        {0x1C, false, VK_RETURN},
        {0x1C, true, VK_RETURN},
        {0x36, false, VK_SHIFT},
        {0x1D, true, VK_CONTROL},
        {0x38, true, VK_MENU},
        {0x47, false, VK_HOME},
        {0x47, true, VK_HOME},
        {0x4C, false, VK_CLEAR},
        {0x45, false, VK_PAUSE},
        {0x45, true, VK_NUMLOCK},
        {0x37, false, VK_MULTIPLY},
        {0x37, true, VK_SNAPSHOT},
        {0x2B, false, VK_OEM_5},
        {0x10, false, 'Q'},
        {0x5B, true, VK_LWIN},
        {0x60, false, 0},
        {0x10, true, 0},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.scan << (c.extended ? " extended" : ""));
        EXPECT_EQ(KeyIdentity::scanCodeToVirtualKey(c.scan, c.extended), c.vk);
    }
}

// The round trip is compared by virtual key, as the scan code may change on the way: extended 0x37
// gives VK_SNAPSHOT, which leads back to plain 0x54, and that gives VK_SNAPSHOT again.
TEST_F(KeyIdentityTest, ScanCodeAndVirtualKeyTablesAgree)
{
    // Every key that has a virtual key leads back to a scan code of that same
    // virtual key.
    for (bool extended : {false, true}) {
        // Starts at 1 because 0 means "no scan code".
        for (quint16 scan = 1; scan < 0x80; ++scan) {
            const quint16 vk = KeyIdentity::scanCodeToVirtualKey(scan, extended);
            // Positions without a virtual key have nothing to lead back to.
            if (vk == 0)
                continue;
            SCOPED_TRACE(::testing::Message() << std::hex << scan << (extended ? " e" : ""));
            bool backExtended = false;
            const quint16 back = KeyIdentity::virtualKeyToScanCode(vk, &backExtended);
            EXPECT_NE(back, 0);
            EXPECT_EQ(KeyIdentity::scanCodeToVirtualKey(back, backExtended), vk);
            // Asked for the position the loop started from, not the one led back to, so both keys
            // of such a pair need a name.
            EXPECT_FALSE(KeyIdentity::keyNameText(scan, extended).isEmpty());
        }
    }
}

// Shift changes the main keys but not the keypad ones: VK_DECIMAL with Shift is still '.'. Return
// gives a carriage return, while navigation, function and modifier keys give nothing.
TEST_F(KeyIdentityTest, CharactersOfKeys)
{
    struct CharCase
    {
        quint16 vk;
        bool shift;
        char16_t character; // 0: none
    };
    const CharCase cases[] = {
        {'A', false, 'a'},
        {'A', true, 'A'},
        {'1', true, '!'},
        {VK_OEM_1, true, ':'},
        {VK_OEM_7, false, '\''},
        {VK_OEM_102, false, '\\'},
        {VK_NUMPAD0 + 7, false, '7'},
        {VK_DECIMAL, true, '.'},
        {VK_MULTIPLY, false, '*'},
        {VK_DIVIDE, false, '/'},
        {VK_RETURN, false, '\r'},
        {VK_SPACE, true, ' '},
        {VK_HOME, false, 0},
        {VK_CLEAR, false, 0},
        {VK_F1, false, 0},
        {VK_CONTROL, false, 0},
        {0xFF, false, 0},
    };
    for (const CharCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << std::hex << "vk 0x" << c.vk << (c.shift ? " shift" : ""));
        // A value of 0 becomes the null QChar, which is how "no character" is returned.
        EXPECT_EQ(KeyIdentity::characterOfVirtualKey(c.vk, c.shift), QChar(c.character));
    }
    // The variant for events returns a string, so a key without a character, such as F1, gives an
    // empty one and not a null character.
    EXPECT_EQ(KeyIdentity::characterOf(keyEvent(QEvent::KeyPress, Qt::Key_A, Shift, 38, "A")), "A");
    EXPECT_EQ(KeyIdentity::characterOf(keyEvent(QEvent::KeyPress, Qt::Key_F1, {}, 67)), "");
}

} // namespace
} // namespace platform
