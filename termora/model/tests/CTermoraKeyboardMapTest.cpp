/*
 * Checks the keyboard map that ties PC keys to terminal functions: its built-in defaults, the
 * rules for assigning a key, lookup by key or by function, control sequences, and saving to and
 * reading from text files. Most tests start from a map filled with defaults or from a small file
 * written into a sandbox folder, then act on the map and compare its entries, its modified flag or
 * the bytes on disk. Scripted message boxes take the place of the user, so a test can state which
 * questions appear and how they are answered. The modified flag links many of the steps: changes
 * set it, a successful write clears it, and a write without it leaves the disk alone. Tests
 * therefore set or clear it by hand before the step they measure.
 */
#include "termora/model/CTermoraKeyboardMap.h"
#include "termora/model/tests/QStringPrinting.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/model/KeyStrings.h"

#include "platform/AppBase.h"
#include "platform/KeyIdentity.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "testsupport/ConfigSandbox.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <optional>
#include <ostream>
#include <vector>

namespace {

using namespace platform;

constexpr std::uint32_t kType3270 = 16;
constexpr std::uint32_t kType5250 = 32;
// Terminal type 260 is given the same built-in map and the same default name as this one, while 18
// has no built-in map at all.
constexpr std::uint32_t kTypeVt = 259;

// Function ids used below.
constexpr std::uint32_t k3270Enter = 32913;
constexpr std::uint32_t k3270Newline = 32919;
constexpr std::uint32_t k3270Reset = 32947;
constexpr std::uint32_t k3270CursorMove = 32956;
constexpr std::uint32_t k3270CursorSelect = 32955;
constexpr std::uint32_t k3270Attn = 32900;
constexpr std::uint32_t k3270PA1 = 32920;
constexpr std::uint32_t k3270PA3 = 32922;
// The PF ids run in sequence, so k3270PF1 + 4 is the function that the defaults put on F5.
constexpr std::uint32_t k3270PF1 = 32923;
constexpr std::uint32_t k3270CursorDown = 32905;
// Can be put on mouse keys only; the assignment cases below rely on this to provoke a refusal.
constexpr std::uint32_t kHotspot = 33306;
constexpr std::uint32_t kPopupMenu = 33382;
constexpr std::uint32_t kHostPrint = 57607;
constexpr std::uint32_t kMacroStartRecording = 33332;
constexpr std::uint32_t k5250Enter = 33012;
constexpr std::uint32_t k5250FieldExit = 33015;
constexpr std::uint32_t kVtEnter = 33127;
constexpr std::uint32_t kVtKeypadEnter = 33120;
// The ids that follow are consecutive too: kVtPF1 + 2 and kVtPF1 + 3 are used below for PF3 and
// PF4.
constexpr std::uint32_t kVtPF1 = 33123;
constexpr std::uint32_t kVtPF2 = 33124;
constexpr std::uint32_t kVtF1 = 33147;
constexpr std::uint32_t kVtBackspace = 33101;

// The virtual-key code of a letter equals its uppercase ASCII code, which is why other tests
// simply write 'L', 'S' or 'P' for a key.
constexpr std::uint16_t VK_A = 0x41;
// Function keys have consecutive codes, so F5 is four after F1.
constexpr std::uint16_t VK_F5 = VK_F1 + 4;

// The files the three built-in maps write, line ends aside.
const char* const k3270Golden = R"([Keyboard Map]
Name=3270 Default
Type=3270
HostPrint=Ctrl+P
HostPrintScreen=PrtScr
HostSession1=Alt+1
HostSession2=Alt+2
HostSession3=Alt+3
HostSession4=Alt+4
HostSession5=Alt+5
HostSession6=Alt+6
HostSession7=Alt+7
HostSession8=Alt+8
HostSession9=Alt+9
HostExit=Alt+F4
EditUndo=Ctrl+Z
EditRedo=Ctrl+Y
EditCut=Ctrl+X
EditCopy=Ctrl+C
EditPaste=Ctrl+V
EditSelectAll=Ctrl+A
EditDeselect=Ctrl+D
ViewNextSession=Ctrl+Tab
ViewPreviousSession=Shift+Ctrl+Tab
PopupMenu=MouseRightClick
AlternateCodePage=Ctrl+F3
Attn=Alt+A
Backspace=Bksp
Backtab=Shift+Tab
CentSign=Shift+Alt+4
Clear=Pause:Esc:Alt+C
CursorDown=Down
CursorLeft=Left
CursorMove=MouseLeftClick
CursorRight=Right
CursorSelect=MouseLeftDoubleClick
CursorUp=Up
Delete=Del:NumDel
Dup=Alt+D
EditSelectionDown=Shift+Down
EditSelectionLeft=Shift+Left
EditSelectionRight=Shift+Right
EditSelectionUp=Shift+Up
Enter=Enter:NumEnter:RightCtrl
EraseEof=Shift+End:Shift+NumEnd
EraseInput=Shift+Del:Shift+NumDel
FastCursorDown=NumDown
FastCursorLeft=NumLeft
FastCursorRight=NumRight
FastCursorUp=NumUp
FieldEnd=End:NumEnd
FieldMark=Alt+F
Home=Home:NumHome
Insert=Ins
InsertOn=NumIns
Newline=Shift+Enter:Shift+NumEnter
Null=Alt+0
PA1=PageUp:NumPageUp:Alt+F1
PA2=PageDown:NumPageDown:Alt+F2
PA3=Alt+F3
PF1=F1
PF2=F2
PF3=F3
PF4=F4
PF5=F5
PF6=F6
PF7=Shift+PageUp:Shift+NumPageUp:F7
PF8=Shift+PageDown:Shift+NumPageDown:F8
PF9=F9
PF10=F10
PF11=F11
PF12=F12
PF13=Shift+F1:F13
PF14=Shift+F2:F14
PF15=Shift+F3:F15
PF16=Shift+F4:F16
PF17=Shift+F5:F17
PF18=Shift+F6:F18
PF19=Shift+F7:F19
PF20=Shift+F8:F20
PF21=Shift+F9:F21
PF22=Shift+F10:F22
PF23=Shift+F11:F23
PF24=Shift+F12:F24
Reset=LeftCtrl:Alt+R
SystemRequest=Alt+S
Tab=Tab
TestRequest=Alt+T
ToggleCrossHairCursor=Alt+X
WordDelete=Alt+Del
WordLeft=Alt+Left
WordRight=Alt+Right
)";

// Differs from the 3270 map where the tests look closely: the keypad Enter is FieldExit and not a
// second Enter, and left Ctrl is ErrorReset. All keys of one function share a line, separated by
// colons.
const char* const k5250Golden = R"([Keyboard Map]
Name=5250 Default
Type=5250
HostPrint=Ctrl+P
HostPrintScreen=PrtScr
HostSession1=Alt+1
HostSession2=Alt+2
HostSession3=Alt+3
HostSession4=Alt+4
HostSession5=Alt+5
HostSession6=Alt+6
HostSession7=Alt+7
HostSession8=Alt+8
HostSession9=Alt+9
HostExit=Alt+F4
EditUndo=Ctrl+Z
EditRedo=Ctrl+Y
EditCut=Ctrl+X
EditCopy=Ctrl+C
EditPaste=Ctrl+V
EditSelectAll=Ctrl+A
EditDeselect=Ctrl+D
ViewNextSession=Ctrl+Tab
ViewPreviousSession=Shift+Ctrl+Tab
PopupMenu=MouseRightClick
AlternateCodePage=Ctrl+F3
Attn=Alt+A
Backspace=Bksp
Backtab=Shift+Tab
CentSign=Shift+Alt+4
Clear=Esc:Alt+C
CursorDown=Down
CursorLeft=Left
CursorMove=MouseLeftClick
CursorRight=Right
CursorSelect=MouseLeftDoubleClick
CursorUp=Up
Delete=Del:NumDel
Dup=Alt+D
EditSelectionDown=Shift+Down
EditSelectionLeft=Shift+Left
EditSelectionRight=Shift+Right
EditSelectionUp=Shift+Up
Enter=Enter:RightCtrl
EraseEof=Shift+End:Shift+NumEnd
EraseInput=Shift+Del:Shift+NumDel
ErrorReset=LeftCtrl
FastCursorDown=NumDown
FastCursorLeft=NumLeft
FastCursorRight=NumRight
FastCursorUp=NumUp
FieldEnd=End:NumEnd
FieldExit=NumEnter
FieldMark=Alt+F
FieldMinus=Num-
FieldPlus=NumAdd
F1=F1
F2=F2
F3=F3
F4=F4
F5=F5
F6=F6
F7=F7
F8=F8
F9=F9
F10=F10
F11=F11
F12=F12
F13=Shift+F1:F13
F14=Shift+F2:F14
F15=Shift+F3:F15
F16=Shift+F4:F16
F17=Shift+F5:F17
F18=Shift+F6:F18
F19=Shift+F7:F19
F20=Shift+F8:F20
F21=Shift+F9:F21
F22=Shift+F10:F22
F23=Shift+F11:F23
F24=Shift+F12:F24
Help=Pause
Home=Home:NumHome
Insert=Ins
InsertOn=NumIns
Newline=Shift+Enter
RollDown/PageUp=PageUp:NumPageUp
RollUp/PageDown=PageDown:NumPageDown
SystemRequest=Alt+S
Tab=Tab
ToggleCrossHairCursor=Alt+X
WordDelete=Alt+Del
WordLeft=Alt+Left
WordRight=Alt+Right
)";

// The plain Ctrl+letter combinations are left free here, so copy and paste need Shift as well. F1
// to F4 carry PF1 to PF4, which moves the functions F1 to F4 to Ctrl. There is no control sequence
// section, because a map whose sequences are all at their defaults writes none.
const char* const kVtGolden = R"([Keyboard Map]
Name=VT100 Default
Type=VT100
HostPrintScreen=PrtScr
HostSession1=Alt+1
HostSession2=Alt+2
HostSession3=Alt+3
HostSession4=Alt+4
HostSession5=Alt+5
HostSession6=Alt+6
HostSession7=Alt+7
HostSession8=Alt+8
HostSession9=Alt+9
HostExit=Alt+F4
EditCopy=Shift+Ctrl+C
EditPaste=Shift+Ctrl+V
ViewNextSession=Ctrl+Tab
ViewPreviousSession=Shift+Ctrl+Tab
PopupMenu=MouseRightClick
Backspace=Bksp
Backtab=Shift+Tab
CursorDown=Down
CursorDownApplMode=Alt+Down
CursorLeft=Left
CursorLeftApplMode=Alt+Left
CursorRight=Right
CursorRightApplMode=Alt+Right
CursorUp=Up
CursorUpApplMode=Alt+Up
CursorMove=MouseLeftClick
Delete=Del
EditSelectionDown=Shift+Down
EditSelectionLeft=Shift+Left
EditSelectionRight=Shift+Right
EditSelectionUp=Shift+Up
EditSelectWord=MouseLeftDoubleClick
Enter=Enter
Escape=Esc
Keypad0=Num0
Keypad0ApplMode=NumIns
Keypad1=Num1
Keypad1ApplMode=NumEnd
Keypad2=Num2
Keypad2ApplMode=NumDown
Keypad3=Num3
Keypad3ApplMode=NumPageDown
Keypad4=Num4
Keypad4ApplMode=NumLeft
Keypad5=Num5
Keypad5ApplMode=NumCenter
Keypad6=Num6
Keypad6ApplMode=NumRight
Keypad7=Num7
Keypad7ApplMode=NumHome
Keypad8=Num8
Keypad8ApplMode=NumUp
Keypad9=Num9
Keypad9ApplMode=NumPageUp
KeypadComma=NumAdd
KeypadCommaApplMode=Shift+NumAdd
KeypadDecimal=Num.
KeypadDecimalApplMode=NumDel
KeypadEnter=NumEnter
KeypadEnterApplMode=Shift+NumEnter
KeypadMinus=Num-
KeypadMinusApplMode=Shift+Num-
LineFeed=Shift+Enter
Null=Ctrl+Space
PF1=F1
PF2=F2
PF3=F3
PF4=F4
ScrollLineUp=Ctrl+Up
ScrollLineDown=Ctrl+Down
ScrollPageUp=Ctrl+PageUp
ScrollPageDown=Ctrl+PageDown
ScrollHome=Ctrl+Home
ScrollEnd=Ctrl+End
Tab=Tab
ToggleCrossHairCursor=Alt+X
F1=Ctrl+F1
F2=Ctrl+F2
F3=Ctrl+F3
F4=Ctrl+F4
F5=F5
F6=F6
F7=F7
F8=F8
F9=F9
F10=F10
F11=F11
F12=F12
F13=Shift+F1
F14=Shift+F2
F15(Help)=Shift+F3
F16(Do)=Shift+F4
F17=Shift+F5
F18=Shift+F6
F19=Shift+F7
F20=Shift+F8
Home(Find)=Home
End(Select)=End
Insert=Ins
Del(VT220)=Shift+Del
PageUp=PageUp
PageDown=PageDown
)";

// Builds an entry for AssignKey. Leave the key and modifiers at zero when a capture callback will
// supply them, and give data only for entries that need it, such as the name of a macro.
KEYMAPENTRY makeEntry(std::uint32_t functionId, std::uint8_t group, std::uint16_t virtualKey = 0,
                      std::uint8_t modifiers = 0, const QString& data = QString())
{
    // Fields are set by name, so the helper does not depend on the order in which KEYMAPENTRY
    // declares them.
    KEYMAPENTRY entry;
    entry.functionId = functionId;
    entry.group = group;
    entry.virtualKey = virtualKey;
    entry.modifiers = modifiers;
    entry.data = data;
    return entry;
}

// Gives one line per assignment, key and function separated by a tab. Comparing two of these lists
// compares the assignments and their order, but not the control sequences or the modified flag.
QStringList listOf(const CTermoraKeyboardMap& map)
{
    QStringList lines;
    map.ListByPcKey(lines);
    return lines;
}

// Assignments of one key may stand in another order after reading a file: they keep the order in
// which they arrived.
QStringList sortedListOf(const CTermoraKeyboardMap& map)
{
    QStringList lines = listOf(map);
    lines.sort();
    return lines;
}

// Each test gets a fresh fixture object, with its own sandbox and application object, so maps and
// settings made by one test are not carried into the next through these members.
class CTermoraKeyboardMapTest : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite. The expected box texts and entry texts below
    // are compared word for word, so the string table has to be in place before a map builds any
    // of them.
    static void SetUpTestSuite() { StringTable::install(kKeyStrings, kKeyStringCount); }

    // The map comes back marked as modified, because LoadDefaults sets the flag. A test can thus
    // write it at once, but must clear the flag first if it wants to observe a later change.
    static CTermoraKeyboardMap defaults(const QString& name, std::uint32_t type)
    {
        CTermoraKeyboardMap map(name, type);
        map.LoadDefaults();
        return map;
    }

    QString folder() const { return sandbox.root(); }
    QString path(const QString& fileName) const { return sandbox.root() + u'/' + fileName; }

    // A file that cannot be opened gives an empty array, so a comparison with expected content
    // fails instead of the helper stopping the test. Opened without text mode, so line ends arrive
    // exactly as stored.
    QByteArray readBytes(const QString& fileName) const
    {
        QFile file(path(fileName));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The assertion needs a function returning void, and when it fails it leaves only this helper,
    // not the calling test. The file is closed when the local QFile goes out of scope, so the
    // content is on disk before the test goes on to read it.
    void writeBytes(const QString& fileName, const QByteArray& bytes) const
    {
        QFile file(path(fileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // The text as a program on Windows writes it: UTF-16LE with a byte-order mark, CRLF.
    void writeWindowsFile(const QString& fileName, QString text) const
    {
        // Line ends are expanded while the text is still a QString; after the encoding each
        // character takes two bytes and a search for a single newline byte would no longer fit.
        text.replace(u"\n"_qs, u"\r\n"_qs);
        QByteArray bytes("\xff\xfe", 2);
        // size() counts UTF-16 units, hence two bytes for each. The units are copied in the byte
        // order of the host, which matches the FF FE mark on a little-endian machine.
        bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        writeBytes(fileName, bytes);
    }

    // Declared before the application object on purpose of order: members are constructed from top
    // to bottom and destroyed in reverse, so the sandbox exists for the whole life of app.
    ConfigSandbox sandbox;
    AppBase app;
};

// Counts are of assignments, not of functions: in the 3270 map Enter sits on three keys and counts
// three times. Loading must succeed without a question, mark the map as modified and leave the
// entries in ascending order of virtual key.
TEST_F(CTermoraKeyboardMapTest, BuiltInMapsHoldTheirDefaultsSortedByKey)
{
    struct Case
    {
        const char* name;
        std::uint32_t type;
        int general;
        int terminal;
    };
    // The last row has a name that is no default name and a type other than 259, showing that the
    // type alone selects the built-in map.
    const Case cases[] = {
        {"3270 Default", kType3270, 22, 98},
        {"5250 Default", kType5250, 22, 89},
        {"VT100 Default", kTypeVt, 16, 87},
        {"VT220 map", 260, 16, 87},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No answers are queued, so any question raised while the defaults load shows up in
        // requests().
        testsupport::ScriptedMessageBoxes boxes;
        CTermoraKeyboardMap map(QString::fromLatin1(c.name), c.type);
        EXPECT_FALSE(map.IsModified());
        map.LoadDefaults();
        EXPECT_TRUE(map.IsModified());
        EXPECT_TRUE(boxes.requests().empty());
        EXPECT_EQ(map.CountGroup(KeyGroupGeneral), c.general);
        EXPECT_EQ(map.CountGroup(KeyGroupTerminal), c.terminal);
        const auto entries = map.GetEntries();
        // The two groups add up to the whole map, for example 22 + 98 = 120 for the 3270, so the
        // defaults hold no character, macro or script entries.
        ASSERT_EQ(static_cast<int>(entries.size()), c.general + c.terminal);
        // The left mouse button has the lowest virtual-key code, 1, and so comes first.
        EXPECT_EQ(entries[0].virtualKey, VK_LBUTTON);
        // Equal neighbours are allowed, since one key may appear several times with different
        // modifiers. Starting at 1 keeps the index i - 1 valid.
        for (std::size_t i = 1; i < entries.size(); ++i)
            EXPECT_LE(entries[i - 1].virtualKey, entries[i].virtualKey);
        for (const KEYMAPENTRY& entry : entries)
            EXPECT_FALSE(map.GetEntryText(entry).isEmpty()) << entry.functionId;
    }
    // The default name follows from the type; the name passed in, here just x, plays no part.
    EXPECT_EQ(CTermoraKeyboardMap(u"x"_qs, 16).GetDefaultName(), u"3270 Default"_qs);
    EXPECT_EQ(CTermoraKeyboardMap(u"x"_qs, 260).GetDefaultName(), u"VT100 Default"_qs);
    // A type without a built-in map is no error: loading leaves the map empty and the default name
    // is an empty string.
    CTermoraKeyboardMap other(u"x"_qs, 18);
    other.LoadDefaults();
    EXPECT_TRUE(other.GetEntries().empty());
    EXPECT_TRUE(other.GetDefaultName().isEmpty());
}

// Compares the written file byte for byte, then reads it into an empty map. A change of a default
// key, of a function name or of the line order in the file has to be matched in the golden texts
// above.
TEST_F(CTermoraKeyboardMapTest, BuiltInMapsWriteTheirGoldenFilesAndReadThemBack)
{
    struct Case
    {
        const char* name;
        std::uint32_t type;
        const char* golden;
    };
    const Case cases[] = {
        {"3270 Default", kType3270, k3270Golden},
        {"5250 Default", kType5250, k5250Golden},
        {"VT100 Default", kTypeVt, kVtGolden},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTermoraKeyboardMap map = defaults(QString::fromLatin1(c.name), c.type);
        const QString fileName = map.GetFileName();
        EXPECT_EQ(fileName, QString::fromLatin1(c.name) + u".tkm"_qs);
        // Writes only because defaults() left the map modified; with the flag cleared the call
        // would succeed and create nothing.
        ASSERT_TRUE(map.WriteFile(folder(), fileName));
        EXPECT_FALSE(map.IsModified());
        QByteArray expected(c.golden);
        // The golden texts hold bare line feeds, while the map writes CRLF.
        expected.replace("\n", "\r\n");
        EXPECT_EQ(readBytes(fileName), expected);

        // Reading asks when a key is given twice, so an empty request list also proves that no
        // built-in map puts one key on two functions.
        testsupport::ScriptedMessageBoxes boxes;
        CTermoraKeyboardMap back;
        ASSERT_TRUE(back.ReadFile(folder(), fileName));
        EXPECT_TRUE(boxes.requests().empty());
        EXPECT_FALSE(back.IsModified());
        EXPECT_EQ(back.GetName(), map.GetName());
        EXPECT_EQ(back.GetType(), c.type);
        // Compared sorted, because the file is ordered by function and the entries of one key can
        // arrive in another order than they were loaded in.
        EXPECT_EQ(sortedListOf(back), sortedListOf(map));
        EXPECT_EQ(back.CountGroup(KeyGroupGeneral), map.CountGroup(KeyGroupGeneral));
    }
}

// Lookup needs the exact modifier set, with no falling back to the plain key: Ctrl+Enter finds
// nothing although Enter is assigned.
TEST_F(CTermoraKeyboardMapTest, FindEntryMatchesKeyAndModifiersExactly)
{
    const CTermoraKeyboardMap map3270 = defaults(u"3270 Default"_qs, kType3270);
    const CTermoraKeyboardMap map5250 = defaults(u"5250 Default"_qs, kType5250);
    const CTermoraKeyboardMap mapVt = defaults(u"VT100 Default"_qs, kTypeVt);
    struct Case
    {
        const CTermoraKeyboardMap* map;
        std::uint16_t virtualKey;
        std::uint8_t modifiers;
        int functionId;
    };
    // KeyModExtended tells twin keys apart: keypad Enter from Enter, right Ctrl from left, and a
    // double click from a single one. Ctrl pressed alone carries its own KeyModCtrl bit. The key
    // 0x0100 + VK_RETURN is 0x010D; cut down to eight bits it would wrongly match Enter, so the
    // result has to be -1.
    const Case cases[] = {
        {&map3270, VK_RETURN, 0, k3270Enter},
        {&map3270, VK_RETURN, KeyModExtended, k3270Enter}, // keypad Enter
        {&map3270, VK_RETURN, KeyModShift, k3270Newline},
        {&map3270, VK_RETURN, KeyModCtrl, -1},
        {&map3270, VK_CONTROL, KeyModCtrl, k3270Reset},                   // left Ctrl
        {&map3270, VK_CONTROL, KeyModCtrl | KeyModExtended, k3270Enter}, // right Ctrl
        {&map3270, VK_F1, 0, k3270PF1},
        {&map3270, VK_F1, KeyModAppl, -1},
        {&map3270, VK_LBUTTON, 0, k3270CursorMove},
        {&map3270, VK_LBUTTON, KeyModExtended, k3270CursorSelect}, // double click
        {&map3270, VK_RBUTTON, 0, kPopupMenu},
        {&map3270, VK_RBUTTON, KeyModExtended, -1},
        {&map3270, 0x0100 + VK_RETURN, 0, -1},
        {&map5250, VK_RETURN, 0, k5250Enter},
        {&map5250, VK_RETURN, KeyModExtended, k5250FieldExit},
        {&mapVt, VK_RETURN, 0, kVtEnter},
        {&mapVt, VK_RETURN, KeyModExtended, kVtKeypadEnter},
        {&mapVt, VK_CONTROL, KeyModCtrl, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.map->GetName().toStdString() << " key " << c.virtualKey
                                        << " modifiers " << int(c.modifiers));
        EXPECT_EQ(c.map->GetFunctionAtKey(c.virtualKey, c.modifiers), c.functionId);
        const KEYMAPENTRY* entry = c.map->FindEntry(c.virtualKey, c.modifiers);
        // Both lookups must agree: a null entry goes exactly with the function -1.
        EXPECT_EQ(entry != nullptr, c.functionId >= 0);
    }

    // The Appl key is a modifier of its own.
    CTermoraKeyboardMap map = map3270;
    // Confirmation is on, yet F1 with Appl replaces nothing, so no question is due and plain F1
    // keeps PF1.
    ASSERT_TRUE(map.AssignKey(makeEntry(k3270PA1, KeyGroupTerminal, VK_F1, KeyModAppl), {}, true));
    EXPECT_EQ(map.GetFunctionAtKey(VK_F1, KeyModAppl), static_cast<int>(k3270PA1));
    EXPECT_EQ(map.GetFunctionAtKey(VK_F1, 0), static_cast<int>(k3270PF1));
}

// Every case starts from fresh 3270 defaults, where left Ctrl is Reset and right Ctrl is Enter,
// and makes one AssignKey call. Checked are the result, the modified flag, the boxes shown and the
// function found at the key afterwards.
TEST_F(CTermoraKeyboardMapTest, AssignKeyAppliesTheKeyRulesAndAsksBeforeReplacing)
{
    struct Box
    {
        const char* text; // the beginning of the text shown
        unsigned buttons;
    };
    struct Case
    {
        const char* what;
        std::optional<KEYMAPENTRY> before; // assigned first, without questions
        KEYMAPENTRY entry;
        bool capture;       // the key comes from the capture dialog
        bool captureCancel; // ... which the user cancels
        std::uint16_t key;
        std::uint8_t modifiers;
        // Governs only the question about replacing an existing assignment. The warnings about
        // Ctrl keys appear even when it is false, as the two left Ctrl cases show.
        bool confirm;
        // Given to the boxes in this order; a box with just an OK button needs its IDOK here as
        // well.
        std::vector<int> answers;
        // Doubles as the expected modified flag. Assigning the same function to the same key again
        // counts as stored, so it marks the map as modified although nothing differs.
        bool stored;
        std::vector<Box> boxes;
        int functionAfter; // at the key afterwards
    };
    const KEYMAPENTRY hotspot = makeEntry(kHotspot, KeyGroupTerminal);
    // The rules differ by key. With both Ctrl keys in use, a captured Ctrl key or Ctrl combination
    // brings a warning that Yes overrides, whereas a second Alt key is refused outright. The same
    // Ctrl+F5 taken from the entry without a capture asks nothing. Repeating an ordinary
    // assignment is silent, but repeating a macro still asks. A virtual key of 0x100 is turned
    // down without any box.
    const Case cases[] = {
        {"mouse-only function on F1", {}, hotspot, true, false, VK_F1, 0, true, {IDOK}, false,
         {{"The 'Hotspot' function is a mouse-only function.", MB_OK}}, int(k3270PF1)},
        {"mouse-only function on a double click", {}, hotspot, true, false, VK_LBUTTON,
         KeyModExtended, false, {}, true, {}, int(kHotspot)},
        {"mouse-only function replacing CursorSelect", {}, hotspot, true, false, VK_LBUTTON,
         KeyModExtended, true, {IDYES}, true,
         {{"The 'MouseLeftDoubleClick' key is already assigned to the 'CursorSelect' function.",
           MB_YESNO}},
         int(kHotspot)},
        {"capture cancelled", {}, makeEntry(k3270Attn, KeyGroupTerminal), true, true, VK_F5, 0,
         true, {}, false, {}, int(k3270PF1 + 4)},
        {"left Ctrl while the right one is assigned, No", {}, makeEntry(k3270Attn, 1), true,
         false, VK_CONTROL, KeyModCtrl, false, {IDNO}, false,
         {{"Warning: configuring both Ctrl keys", MB_YESNO}}, int(k3270Reset)},
        {"left Ctrl while the right one is assigned, Yes", {}, makeEntry(k3270Attn, 1), true,
         false, VK_CONTROL, KeyModCtrl, false, {IDYES}, true,
         {{"Warning: configuring both Ctrl keys", MB_YESNO}}, int(k3270Attn)},
        {"Ctrl combination with both Ctrl keys assigned, No", {}, makeEntry(k3270PA3, 1), true,
         false, VK_F5, KeyModCtrl, true, {IDNO}, false,
         {{"Warning: both Ctrl keys are already configured.", MB_YESNO}}, -1},
        {"Ctrl combination with both Ctrl keys assigned, Yes", {}, makeEntry(k3270PA3, 1), true,
         false, VK_F5, KeyModCtrl, true, {IDYES}, true,
         {{"Warning: both Ctrl keys are already configured.", MB_YESNO}}, int(k3270PA3)},
        {"Ctrl combination from a file asks nothing", {},
         makeEntry(k3270PA3, 1, VK_F5, KeyModCtrl), false, false, 0, 0, true, {}, true, {},
         int(k3270PA3)},
        {"left Alt while the right one is assigned",
         makeEntry(k3270Attn, 1, VK_MENU, KeyModAlt | KeyModExtended), makeEntry(k3270Reset, 1),
         true, false, VK_MENU, KeyModAlt, true, {IDOK}, false,
         {{"Cannot configure both Alt keys.", MB_OK}}, -1},
        {"right Alt while the left one is assigned", makeEntry(k3270Attn, 1, VK_MENU, KeyModAlt),
         makeEntry(k3270Reset, 1), true, false, VK_MENU, KeyModAlt | KeyModExtended, true, {IDOK},
         false, {{"Cannot configure both Alt keys.", MB_OK}}, -1},
        {"one Alt key", {}, makeEntry(k3270Reset, 1), true, false, VK_MENU, KeyModAlt, true, {},
         true, {}, int(k3270Reset)},
        {"replacing Enter, No", {}, makeEntry(k3270PA1, 1, VK_RETURN, 0), false, false, 0, 0, true,
         {IDNO}, false,
         {{"The 'Enter' key is already assigned to the 'Enter' function.\nDo you want to "
           "replace the existing assignment?",
           MB_YESNO}},
         int(k3270Enter)},
        {"replacing Enter, Yes", {}, makeEntry(k3270PA1, 1, VK_RETURN, 0), false, false, 0, 0,
         true, {IDYES}, true, {{"The 'Enter' key is already assigned", MB_YESNO}}, int(k3270PA1)},
        {"the same assignment again", {}, makeEntry(k3270Enter, 1, VK_RETURN, 0), false, false, 0,
         0, true, {}, true, {}, int(k3270Enter)},
        {"replacing without confirmation", {}, makeEntry(k3270PA1, 1, VK_RETURN, 0), false,
         false, 0, 0, false, {}, true, {}, int(k3270PA1)},
        {"the same macro again still asks",
         makeEntry(kPlayMacroFunction, KeyGroupMacro, VK_F5, KeyModAlt, u"Logon"_qs),
         makeEntry(kPlayMacroFunction, KeyGroupMacro, VK_F5, KeyModAlt, u"Logon"_qs), false,
         false, 0, 0, true, {IDNO}, false,
         {{"The 'Alt+F5' key is already assigned to the 'Macro: Logon' function.", MB_YESNO}},
         int(kPlayMacroFunction)},
        {"a virtual key above 255", {}, makeEntry(k3270PA1, 1, 0x100, 0), false, false, 0, 0,
         true, {}, false, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTermoraKeyboardMap map = defaults(u"3270 Default"_qs, kType3270);
        if (c.before) {
            ASSERT_TRUE(map.AssignKey(*c.before, {}, false));
        }
        // Loading the defaults and the preparing assignment both set the flag; it is cleared so
        // that the check below sees the effect of the tested call alone.
        map.SetModified(false);
        const QStringList before = listOf(map);

        // Created after the preparation, so that only boxes from the tested call are recorded.
        testsupport::ScriptedMessageBoxes boxes;
        for (int answer : c.answers)
            boxes.push(answer);
        int captures = 0;
        // Stays empty when the case has no capture, which makes AssignKey take the key from the
        // entry itself.
        CTermoraKeyboardMap::KeyCapture capture;
        if (c.capture) {
            capture = [&](std::uint16_t& key, std::uint8_t& modifiers) {
                ++captures;
                key = c.key;
                modifiers = c.modifiers;
                // False stands for a cancelled dialog. Key and modifiers are filled in even then,
                // so the case proves that they are ignored.
                return !c.captureCancel;
            };
        }
        EXPECT_EQ(map.AssignKey(c.entry, capture, c.confirm), c.stored);
        EXPECT_EQ(captures, c.capture ? 1 : 0);
        EXPECT_EQ(map.IsModified(), c.stored);
        // A refusal or a No must leave the assignments exactly as they were, including their
        // order.
        if (!c.stored) {
            EXPECT_EQ(listOf(map), before);
        }

        const auto requests = boxes.requests();
        ASSERT_EQ(requests.size(), c.boxes.size());
        for (std::size_t i = 0; i < requests.size(); ++i) {
            // Only the beginning is compared, so the table need not repeat the full text of each
            // message.
            EXPECT_TRUE(requests[i].text.startsWith(QString::fromUtf8(c.boxes[i].text)))
                << requests[i].text.toStdString();
            // The mask keeps the button set and drops the other style bits, such as the icon.
            EXPECT_EQ(requests[i].style & MB_TYPEMASK, c.boxes[i].buttons);
        }
        // Together these two checks make the script exact: no box went without a queued answer,
        // and no answer was left over.
        EXPECT_EQ(boxes.unscriptedCount(), 0u);
        EXPECT_EQ(boxes.pendingAnswers(), 0u);

        // A captured key takes the place of the one in the entry, so the lookup has to use
        // whichever of the two was really assigned.
        const std::uint16_t key = c.capture ? c.key : c.entry.virtualKey;
        const std::uint8_t modifiers = c.capture ? c.modifiers : c.entry.modifiers;
        EXPECT_EQ(map.GetFunctionAtKey(key, modifiers), c.functionAfter);
    }
}

// The steps share one map and build on each other, so the counts further down hold only if each
// earlier step has put back what it removed.
TEST_F(CTermoraKeyboardMapTest, ResetsAndRemovalsRestoreTheDefaults)
{
    CTermoraKeyboardMap map = defaults(u"3270 Default"_qs, kType3270);

    // Enter sits on three keys, in key order.
    int position = -1;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> keys;
    // The position is passed by reference and carries the search from call to call. It starts at
    // -1 and is set back to -1 when the search ends with null, ready for another run.
    while (const KEYMAPENTRY* entry = map.FindNextByFunction(k3270Enter, std::nullopt, position))
        keys.emplace_back(entry->virtualKey, entry->modifiers);
    EXPECT_EQ(position, -1);
    // Sorted by virtual key, Enter (0x0D) comes before Ctrl (0x11); the two Enter keys share a
    // code and differ only in the extended bit.
    const std::vector<std::pair<std::uint16_t, std::uint8_t>> enterKeys = {
        {VK_RETURN, 0}, {VK_RETURN, KeyModExtended}, {VK_CONTROL, KeyModCtrl | KeyModExtended}};
    EXPECT_EQ(keys, enterKeys);

    // Takes away all three keys of Enter, so the terminal group drops from 98 to 95. Passing no
    // data means that the function is looked up by its id alone.
    map.RemoveFunctionKeys(k3270Enter, std::nullopt);
    EXPECT_EQ(map.CountGroup(KeyGroupTerminal), 95);
    EXPECT_EQ(map.FindByFunction(k3270Enter, std::nullopt), nullptr);
    // Brings back every default key of this one function, not just the first, which makes it 98
    // again.
    map.ResetFunction(KeyGroupTerminal, k3270Enter, std::nullopt);
    EXPECT_EQ(map.CountGroup(KeyGroupTerminal), 98);
    EXPECT_EQ(map.GetFunctionAtKey(VK_CONTROL, KeyModCtrl | KeyModExtended), int(k3270Enter));

    // Macros are told apart by their names.
    ASSERT_TRUE(map.AssignKey(makeEntry(kPlayMacroFunction, KeyGroupMacro, VK_F5, KeyModAlt,
                                        u"A"_qs),
                              {}, true));
    ASSERT_TRUE(map.AssignKey(makeEntry(kPlayMacroFunction, KeyGroupMacro, VK_F5 + 1, KeyModAlt,
                                        u"B"_qs),
                              {}, true));
    // All macros share one function id, so the name given as data has to match too; otherwise the
    // search could return macro A.
    const KEYMAPENTRY* macroB = map.FindByFunction(kPlayMacroFunction, u"B"_qs);
    ASSERT_NE(macroB, nullptr);
    EXPECT_EQ(macroB->virtualKey, VK_F5 + 1);
    EXPECT_EQ(map.GetEntryText(*macroB), u"Macro: B"_qs);
    map.RemoveFunctionKeys(kPlayMacroFunction, u"A"_qs);
    EXPECT_EQ(map.CountGroup(KeyGroupMacro), 1);
    // Returns how many entries were removed: macro B is the last one left, and a second call finds
    // nothing and returns 0.
    EXPECT_EQ(map.RemoveGroup(KeyGroupMacro), 1);
    EXPECT_EQ(map.RemoveGroup(KeyGroupMacro), 0);

    // Resetting the general commands puts HostPrint back on Ctrl+P, after asking.
    ASSERT_TRUE(map.AssignKey(makeEntry('p', KeyGroupCharacter, 'P', KeyModCtrl), {}, false));
    // For a character entry the function id is the character code itself, here 'p'. Without
    // confirmation it has silently pushed HostPrint off Ctrl+P.
    EXPECT_EQ(map.GetEntryText(*map.FindEntry('P', KeyModCtrl)), u"Character: p"_qs);
    {
        // Just one answer is queued. The other general commands are still on their default keys,
        // and assigning the same function again asks nothing, so Ctrl+P is the only conflict.
        testsupport::ScriptedMessageBoxes boxes{IDYES};
        map.ResetGroup(KeyGroupGeneral);
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.requests()[0].text.startsWith(
            u"The 'Ctrl+P' key is already assigned to the 'Character: p' function."_qs));
    }
    EXPECT_EQ(map.GetFunctionAtKey('P', KeyModCtrl), int(kHostPrint));
    EXPECT_EQ(map.CountGroup(KeyGroupGeneral), 22);
    // The Yes replaced the character entry; it does not remain beside HostPrint on the same key.
    EXPECT_EQ(map.CountGroup(KeyGroupCharacter), 0);

    // Characters and cursor movement repeat while the key is held down, whereas Enter and macros
    // do not.
    EXPECT_TRUE(map.IsRepeatable('x'));
    EXPECT_TRUE(map.IsRepeatable(k3270CursorDown));
    EXPECT_FALSE(map.IsRepeatable(k3270Enter));
    EXPECT_FALSE(map.IsRepeatable(kPlayMacroFunction));

    QStringList lines;
    map.ListByPcKey(lines);
    // All macros and characters are gone, leaving 22 general and 98 terminal assignments.
    ASSERT_EQ(lines.size(), 120);
    EXPECT_EQ(lines[0], u"MouseLeftClick\tCursorMove"_qs);
}

// A copy takes over the assignments and the changed control sequences, but not the modified flag:
// it counts as modified even when the original does not.
TEST_F(CTermoraKeyboardMapTest, CopiesAreIndependentAndChanged)
{
    CTermoraKeyboardMap original = defaults(u"VT100 Default"_qs, kTypeVt);
    ASSERT_TRUE(original.SetControlSequence(kVtPF1, QByteArray("\x1b[11~")));
    // Cleared so that the flag seen on the copy must come from copying and cannot be inherited.
    original.SetModified(false);

    CTermoraKeyboardMap copy(original);
    EXPECT_TRUE(copy.IsModified());
    EXPECT_EQ(listOf(copy), listOf(original));
    EXPECT_EQ(copy.GetControlSequence(kVtPF1, false), QByteArray("\x1b[11~"));
    // Emptying the copy must not reach the original, which shows that the two share no entries.
    copy.RemoveAll();
    EXPECT_EQ(copy.FindEntry(VK_RETURN, 0), nullptr);
    EXPECT_EQ(original.GetFunctionAtKey(VK_RETURN, 0), int(kVtEnter));
}

// The second argument of GetControlSequence selects the VT52 form, for PF1 ESC P instead of ESC O
// P. A sequence set by the user replaces only the normal form.
TEST_F(CTermoraKeyboardMapTest, ControlSequencesWithAndWithoutVt52)
{
    CTermoraKeyboardMap vt = defaults(u"VT100 Default"_qs, kTypeVt);
    const CTermoraKeyboardMap map3270 = defaults(u"3270 Default"_qs, kType3270);

    EXPECT_EQ(vt.GetControlSequence(kVtPF1, false), QByteArray("\x1bOP"));
    EXPECT_EQ(vt.GetControlSequence(kVtPF1, true), QByteArray("\x1bP"));
    // A map of another terminal type has no sequences, and in a VT map a function that sends none
    // gives no value either.
    EXPECT_EQ(map3270.GetControlSequence(kVtPF1, false), std::nullopt);
    EXPECT_EQ(vt.GetControlSequence(kHotspot, false), std::nullopt);

    const CONTROLSEQUENCE* f1 = CTermoraStatic::GetControlSequence(kVtF1, false);
    ASSERT_NE(f1, nullptr);
    // Takes the default bytes of F1 as the new sequence for PF1, so the test need not spell them
    // out.
    const QByteArray f1Bytes = f1->view().toByteArray();
    ASSERT_FALSE(f1Bytes.isEmpty());
    vt.SetModified(false);
    ASSERT_TRUE(vt.SetControlSequence(kVtPF1, f1Bytes));
    EXPECT_TRUE(vt.IsModified());
    EXPECT_EQ(vt.GetControlSequence(kVtPF1, false), f1Bytes);
    // The VT52 form of PF1 keeps its default after the normal form was changed.
    EXPECT_EQ(vt.GetControlSequence(kVtPF1, true), QByteArray("\x1bP"));

    vt.SetModified(false);
    // An invalid id and a function without a sequence are both refused, and a refused call must
    // not mark the map as modified.
    EXPECT_FALSE(vt.SetControlSequence(-1, QByteArray("x")));
    EXPECT_FALSE(vt.SetControlSequence(int(kHotspot), QByteArray("x")));
    EXPECT_FALSE(vt.IsModified());

    // Written and read back.
    vt.SetModified(true);
    // The flag was cleared for the checks above, and WriteFile writes nothing for an unmodified
    // map, so it had to be set again by hand first.
    ASSERT_TRUE(vt.WriteFile(folder(), vt.GetFileName()));
    CTermoraKeyboardMap back;
    ASSERT_TRUE(back.ReadFile(folder(), vt.GetFileName()));
    EXPECT_EQ(back.GetControlSequence(kVtPF1, false), f1Bytes);
    // PF2 was not changed, so after reading it still gives its default.
    EXPECT_EQ(back.GetControlSequence(kVtPF2, false), QByteArray("\x1bOQ"));

    // Back to the default.
    ASSERT_TRUE(back.SetControlSequence(kVtPF1, std::nullopt));
    // Passing no value removes the override, which brings back the built-in sequence; it does not
    // leave the function without one.
    EXPECT_EQ(back.GetControlSequence(kVtPF1, false), QByteArray("\x1bOP"));
}

// The file mixes valid lines with ones that cannot be used. The bad ones are skipped without a
// question, and the good ones are all kept.
TEST_F(CTermoraKeyboardMapTest, ReadsAFileTheWindowsProgramWrote)
{
    // Char999, Char31, CharX and NoSuchFunction name nothing usable and are dropped, while PF1
    // loses only the key Bogus and keeps F1. A macro line starts with the name and a script line
    // with the key, so the colon in the script path belongs to the path. In the second section ^[
    // is ESC and ^H is backspace; the empty PF3 and the malformed PF4 are ignored.
    writeWindowsFile(u"Windows Map.tkm"_qs, uR"([Keyboard Map]
Name=Windows Map
Type=VT100
Enter=Enter
Char97=Alt+A:Appl+A
Char999=F5
Char31=F6
CharX=F7
Macro_1=Logon:Ctrl+L
Script_1=Alt+S:C:\Scripts\x.txt
MacroStartRecording=Alt+R
NoSuchFunction=F8
PF1=Bogus:F1
[Control Sequences]
PF2=^[[99~
PF3=
PF4=0xg1
Backspace=^H
Hotspot=^A
)"_qs);

    testsupport::ScriptedMessageBoxes boxes;
    CTermoraKeyboardMap map;
    ASSERT_TRUE(map.ReadFile(folder(), u"Windows Map.tkm"_qs));
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_FALSE(map.IsModified());
    EXPECT_EQ(map.GetName(), u"Windows Map"_qs);
    EXPECT_EQ(map.GetType(), kTypeVt);

    struct Expected
    {
        std::uint16_t key;
        std::uint8_t modifiers;
        std::uint32_t functionId;
        std::uint8_t group;
        QString data;
    };
    const Expected expected[] = {
        {VK_RETURN, 0, kVtEnter, KeyGroupTerminal, {}},
        {VK_A, KeyModAlt, 'a', KeyGroupCharacter, {}},
        {VK_A, KeyModAppl, 'a', KeyGroupCharacter, {}},
        {'L', KeyModCtrl, kPlayMacroFunction, KeyGroupMacro, u"Logon"_qs},
        {'S', KeyModAlt, kRunScriptFunction, KeyGroupScript, uR"(C:\Scripts\x.txt)"_qs},
        {'R', KeyModAlt, kMacroStartRecording, KeyGroupGeneral, {}},
        {VK_F1, 0, kVtPF1, KeyGroupTerminal, {}},
    };
    // Seven entries and no more: the skipped lines add none, and the built-in map is not mixed in
    // once the file has valid assignments.
    EXPECT_EQ(map.GetEntries().size(), std::size(expected));
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.functionId);
        const KEYMAPENTRY* entry = map.FindEntry(e.key, e.modifiers);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->functionId, e.functionId);
        EXPECT_EQ(entry->group, e.group);
        EXPECT_EQ(entry->data, e.data);
    }
    EXPECT_EQ(map.GetControlSequence(kVtPF2, false), QByteArray("\x1b[99~"));
    EXPECT_EQ(map.GetControlSequence(kVtBackspace, false), QByteArray("\b"));
    // PF3 and PF4 still give their defaults, because their lines held no usable sequence.
    EXPECT_EQ(map.GetControlSequence(kVtPF1 + 2, false), QByteArray("\x1bOR"));
    EXPECT_EQ(map.GetControlSequence(kVtPF1 + 3, false), QByteArray("\x1bOS"));

    // Written again: one line per character, macros and scripts numbered, paths kept whole.
    map.Rename(u"Copy"_qs);
    // Renaming marks the map as modified, so this write takes place without setting the flag by
    // hand.
    ASSERT_TRUE(map.WriteFile(folder(), map.GetFileName()));
    // Splitting at the line feed leaves the carriage return at the end of every line, so the
    // expected lines carry it as well.
    const QList<QByteArray> lines = readBytes(u"Copy.tkm"_qs).split('\n');
    EXPECT_TRUE(lines.contains("Char97=Alt+A:Appl+A\r"));
    EXPECT_TRUE(lines.contains("Macro_1=Logon:Ctrl+L\r"));
    EXPECT_TRUE(lines.contains("Script_1=Alt+S:C:\\Scripts\\x.txt\r"));
    EXPECT_TRUE(lines.contains("MacroStartRecording=Alt+R\r"));
    EXPECT_TRUE(lines.contains("PF2=^[[99~\r"));
    CTermoraKeyboardMap back;
    ASSERT_TRUE(back.ReadFile(folder(), u"Copy.tkm"_qs));
    EXPECT_EQ(listOf(back), listOf(map));
}

// The Shift key is written as "Shift", the modifier word: the assignment must come back, not the
// built-in map.
TEST_F(CTermoraKeyboardMapTest, AssignmentsOnModifierKeysSurviveASave)
{
    // Plain single-byte text with bare line feeds is read just as well as the UTF-16 form with
    // CRLF.
    writeBytes(u"Mods.tkm"_qs, "[Keyboard Map]\nName=Mods\nType=3270\n"
                               "Enter=Shift:Ctrl+Shift\nReset=RightCtrl:Alt+LeftCtrl\n");
    CTermoraKeyboardMap map;
    ASSERT_TRUE(map.ReadFile(folder(), u"Mods.tkm"_qs));
    // Two keys for each of the two functions. Had none of them been understood, the built-in 3270
    // map with its 120 entries would have been loaded instead.
    EXPECT_EQ(map.GetEntries().size(), 4u);
    // The Shift key is stored with its own modifier bit, as the keyboard reports it while the key
    // is down.
    EXPECT_EQ(map.GetFunctionAtKey(VK_SHIFT, KeyModShift), int(k3270Enter));
    EXPECT_EQ(map.GetFunctionAtKey(VK_SHIFT, KeyModShift | KeyModCtrl), int(k3270Enter));

    // Assigned without their own bit (or the Appl key with it), modifier keys are held as the
    // keyboard gives them, the one form their key specs have.
    const std::pair<std::uint16_t, std::uint8_t> bare[] = {
        {VK_SHIFT, KeyModAlt}, {VK_CONTROL, KeyModExtended}, {VK_MENU, 0},
        {VK_APPS, KeyModAppl | KeyModExtended}};
    for (const auto& [key, modifiers] : bare) {
        KEYMAPENTRY entry;
        entry.virtualKey = key;
        entry.modifiers = modifiers;
        entry.functionId = k3270PA1;
        entry.group = KeyGroupTerminal;
        // There is neither a capture nor a confirmation, so the rules for Ctrl and Alt keys raise
        // no box here.
        ASSERT_TRUE(map.AssignKey(entry, {}, false));
    }
    // Each bare form is completed on the way in: Shift with Alt gains the Shift bit, and Alt with
    // no modifiers gains the Alt bit.
    EXPECT_EQ(map.GetFunctionAtKey(VK_SHIFT, KeyModShift | KeyModAlt), int(k3270PA1));
    // Right Ctrl held Reset from the file, which this assignment replaced without asking.
    EXPECT_EQ(map.GetFunctionAtKey(VK_CONTROL, KeyModCtrl | KeyModExtended), int(k3270PA1));
    EXPECT_EQ(map.GetFunctionAtKey(VK_MENU, KeyModAlt), int(k3270PA1));
    // The Appl key goes the other way: its own modifier bit is removed and only the extended bit
    // remains.
    EXPECT_EQ(map.GetFunctionAtKey(VK_APPS, KeyModExtended), int(k3270PA1));

    map.Rename(u"Mods2"_qs);
    ASSERT_TRUE(map.WriteFile(folder(), map.GetFileName()));
    CTermoraKeyboardMap back;
    ASSERT_TRUE(back.ReadFile(folder(), u"Mods2.tkm"_qs));
    EXPECT_EQ(listOf(back), listOf(map));
}

// A bare CR does not end a line of the file, and a NUL does not either, so either can stand inside a
// value; the INI engine refuses both in a value it writes.
TEST_F(CTermoraKeyboardMapTest, LineBreakOrNulInAValueBecomesABlank)
{
    for (const char odd : {'\r', '\0'}) {
        SCOPED_TRACE(int(odd));
        // The # marks the place of the odd character. A NUL written straight into the literal
        // would end the string there, so it is put in afterwards, when the array already knows its
        // length.
        QByteArray text("[Keyboard Map]\nName=Two#Words\nType=3270\nEnter=Enter\n"
                        "Macro_1=Log#on:Ctrl+L\nScript_1=Alt+S:/tmp/a#b.txt\n");
        text.replace('#', odd);
        writeBytes(u"Odd.tkm"_qs, text);
        CTermoraKeyboardMap map;
        ASSERT_TRUE(map.ReadFile(folder(), u"Odd.tkm"_qs));
        EXPECT_EQ(map.GetName(), u"Two Words"_qs);
        const KEYMAPENTRY* macro = map.FindEntry('L', KeyModCtrl);
        ASSERT_NE(macro, nullptr);
        EXPECT_EQ(macro->data, u"Log on"_qs);
        const KEYMAPENTRY* script = map.FindEntry('S', KeyModAlt);
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(script->data, u"/tmp/a b.txt"_qs);

        // Reading leaves the map unmodified, so the flag has to be set for the file to be written
        // again.
        map.SetModified(true);
        ASSERT_TRUE(map.WriteFile(folder(), u"Odd.tkm"_qs));
        CTermoraKeyboardMap back;
        ASSERT_TRUE(back.ReadFile(folder(), u"Odd.tkm"_qs));
        EXPECT_EQ(back.GetName(), u"Two Words"_qs);
        EXPECT_EQ(listOf(back), listOf(map));

        // At the end of a value it goes, as the blanks there do.
        text = "[Keyboard Map]\nName=Ends\nType=3270\nMacro_1=Logon#:Ctrl+L#\n"
               "Script_1=Alt+S:/tmp/ab.txt#\n";
        // The marks now stand at the end of the macro name, of the macro key and of the script
        // path. Each has to vanish, and Ctrl+L must still be recognised as a key.
        text.replace('#', odd);
        writeBytes(u"Ends.tkm"_qs, text);
        CTermoraKeyboardMap ends;
        ASSERT_TRUE(ends.ReadFile(folder(), u"Ends.tkm"_qs));
        // Asserted first because the next line dereferences the result of the same search.
        ASSERT_NE(ends.FindEntry('L', KeyModCtrl), nullptr);
        EXPECT_EQ(ends.FindEntry('L', KeyModCtrl)->data, u"Logon"_qs);
        ASSERT_NE(ends.FindEntry('S', KeyModAlt), nullptr);
        EXPECT_EQ(ends.FindEntry('S', KeyModAlt)->data, u"/tmp/ab.txt"_qs);
    }
}

// Reading a file asks before replacing, in file order. The answer No keeps the first assignment,
// and the file as a whole still counts as read.
TEST_F(CTermoraKeyboardMapTest, AKeyGivenTwiceInAFileAsks)
{
    writeBytes(u"Twice.tkm"_qs, "[Keyboard Map]\nName=Twice\nType=3270\nEnter=Enter\nTab=Enter\n");
    testsupport::ScriptedMessageBoxes boxes{IDNO};
    CTermoraKeyboardMap map;
    ASSERT_TRUE(map.ReadFile(folder(), u"Twice.tkm"_qs));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.requests()[0].text.startsWith(
        u"The 'Enter' key is already assigned to the 'Enter' function."_qs));
    EXPECT_EQ(map.GetFunctionAtKey(VK_RETURN, 0), int(k3270Enter));
    // The rejected Tab line adds nothing, and one remaining assignment is enough to keep the
    // built-in map out.
    EXPECT_EQ(map.GetEntries().size(), 1u);
}

// A file needs a name that is not empty and a known type. If it has both but no usable assignment,
// the built-in map of its type is loaded.
TEST_F(CTermoraKeyboardMapTest, FilesWithoutNameOrKnownTypeAreRejected)
{
    struct Case
    {
        const char* content;
        bool read;
        std::size_t entries;
    };
    // The entry counts tell the cases apart: 103 is the full VT map (16 + 87) and 111 the full
    // 5250 map (22 + 89), loaded because nothing in those files could be assigned. The last file
    // has a single valid line and stays at 1. Section keys, function names and key names are
    // matched without regard to case.
    const Case cases[] = {
        {"[Keyboard Map]\nName=X\nType=VT52\nEnter=Enter\n", false, 0},
        {"[Keyboard Map]\nType=3270\nEnter=Enter\n", false, 0},
        {"[Keyboard Map]\nName=\nType=3270\nEnter=Enter\n", false, 0},
        {"", false, 0},
        {"[Keyboard Map]\nName=X\nType=VT100\n", true, 103},
        {"[Keyboard Map]\nname=X\ntype=5250\nNoSuchFunction=F1\nChar300=F2\n", true, 111},
        {"[Keyboard Map]\nName=X\nType=3270\nenter=ENTER\n", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        writeBytes(u"X.tkm"_qs, c.content);
        CTermoraKeyboardMap map;
        EXPECT_EQ(map.ReadFile(folder(), u"X.tkm"_qs), c.read);
        // A rejected file leaves the map empty, even where it held a valid Enter line.
        EXPECT_EQ(map.GetEntries().size(), c.entries);
    }
    CTermoraKeyboardMap missing;
    EXPECT_FALSE(missing.ReadFile(folder(), u"Missing.tkm"_qs));
}

// The file name follows the current name of the map, not the file it was read from.
TEST_F(CTermoraKeyboardMapTest, RenameMakesANewFileName)
{
    writeBytes(u"Old.tkm"_qs, "[Keyboard Map]\nName=Old\nType=3270\nEnter=Enter\n");
    CTermoraKeyboardMap map;
    ASSERT_TRUE(map.ReadFile(folder(), u"Old.tkm"_qs));
    EXPECT_EQ(map.GetFileName(), u"Old.tkm"_qs);
    map.Rename(u"New"_qs);
    EXPECT_TRUE(map.IsModified());
    EXPECT_EQ(map.GetFileName(), u"New.tkm"_qs);
    // A slash in the name must not reach the file name, where it would point into another folder.
    EXPECT_EQ(CTermoraKeyboardMap(u"a/b:c"_qs, kType3270).GetFileName().contains(u'/'), false);
}

// An unmodified map reports success without creating a file, so success alone does not mean that a
// file exists.
TEST_F(CTermoraKeyboardMapTest, WriteFileWritesOnlyChangedMapsAndKeepsThemChangedWhenTheWriteFails)
{
    CTermoraKeyboardMap map = defaults(u"3270 Default"_qs, kType3270);
    map.SetModified(false);
    EXPECT_TRUE(map.WriteFile(folder(), map.GetFileName()));
    EXPECT_FALSE(QFile::exists(path(map.GetFileName())));

    // A folder that is a file.
    writeBytes(u"NotAFolder"_qs, "x");
    map.SetModified(true);
    // The path names an ordinary file, so nothing can be created beneath it and the write has to
    // fail.
    EXPECT_FALSE(map.WriteFile(path(u"NotAFolder"_qs), map.GetFileName()));
    EXPECT_TRUE(map.IsModified()); // the changes are kept for the next save
}

} // namespace
