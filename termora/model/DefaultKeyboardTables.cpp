/*
 * Turns compact text tables of default key assignments into KEYMAPENTRY vectors and hands out
 * views of them by map type and group. buildTable splits each line, asks CTermoraStatic for the
 * function id and for the key code and modifiers, and adds one entry per key spec.
 * GetDefaultKeyboardTable keeps the five results in function-local statics, so callers share the
 * same read-only storage. The 3270 and 5250 maps share one general table; the VT one leaves plain
 * Ctrl+letter keys unassigned, since Ctrl+C and its like belong to the host. Names and specs must
 * be known to the look-ups, which is only asserted.
 */
#include "termora/model/DefaultKeyboardTables.h"

#include "termora/model/CTermoraStatic.h"
#include "termora/model/TerminalFamilies.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace {

// Each line: a function name of the table, "=", the key specs (table names) joined by ":".
// 22 assignments
const char* const kCommonDefaultText[] = {
    "HostPrint=Ctrl+P",
    "HostPrintScreen=PrtScr",
    "HostSession1=Alt+1",
    "HostSession2=Alt+2",
    "HostSession3=Alt+3",
    "HostSession4=Alt+4",
    "HostSession5=Alt+5",
    "HostSession6=Alt+6",
    "HostSession7=Alt+7",
    "HostSession8=Alt+8",
    "HostSession9=Alt+9",
    "HostExit=Alt+F4",
    "EditUndo=Ctrl+Z",
    "EditRedo=Ctrl+Y",
    "EditCut=Ctrl+X",
    "EditCopy=Ctrl+C",
    "EditPaste=Ctrl+V",
    "EditSelectAll=Ctrl+A",
    "EditDeselect=Ctrl+D",
    "ViewNextSession=Ctrl+Tab",
    "ViewPreviousSession=Shift+Ctrl+Tab",
    "PopupMenu=MouseRightClick",
};
// 16 assignments
const char* const kVtCommonDefaultText[] = {
    "HostPrintScreen=PrtScr",
    "HostSession1=Alt+1",
    "HostSession2=Alt+2",
    "HostSession3=Alt+3",
    "HostSession4=Alt+4",
    "HostSession5=Alt+5",
    "HostSession6=Alt+6",
    "HostSession7=Alt+7",
    "HostSession8=Alt+8",
    "HostSession9=Alt+9",
    "HostExit=Alt+F4",
    "ViewNextSession=Ctrl+Tab",
    "ViewPreviousSession=Shift+Ctrl+Tab",
    "PopupMenu=MouseRightClick",
    // Ctrl+C and Ctrl+V are the host's; a Linux terminal copies and pastes with Shift held too.
    "EditCopy=Shift+Ctrl+C",
    "EditPaste=Shift+Ctrl+V",
};
// 98 assignments
const char* const k3270DefaultText[] = {
    "AlternateCodePage=Ctrl+F3",
    "Attn=Alt+A",
    "Backspace=Bksp",
    "Backtab=Shift+Tab",
    "CentSign=Shift+Alt+4",
    "Clear=Pause:Esc:Alt+C",
    "CursorDown=Down",
    "CursorLeft=Left",
    "CursorMove=MouseLeftClick",
    "CursorRight=Right",
    "CursorSelect=MouseLeftDoubleClick",
    "CursorUp=Up",
    "Delete=Del:NumDel",
    "Dup=Alt+D",
    "EditSelectionDown=Shift+Down",
    "EditSelectionLeft=Shift+Left",
    "EditSelectionRight=Shift+Right",
    "EditSelectionUp=Shift+Up",
    "Enter=Enter:NumEnter:RightCtrl",
    "EraseEof=Shift+End:Shift+NumEnd",
    "EraseInput=Shift+Del:Shift+NumDel",
    "FastCursorDown=NumDown",
    "FastCursorLeft=NumLeft",
    "FastCursorRight=NumRight",
    "FastCursorUp=NumUp",
    "FieldEnd=End:NumEnd",
    "FieldMark=Alt+F",
    "Home=Home:NumHome",
    "Insert=Ins",
    "InsertOn=NumIns",
    "Newline=Shift+Enter:Shift+NumEnter",
    "Null=Alt+0",
    "PA1=PageUp:NumPageUp:Alt+F1",
    "PA2=PageDown:NumPageDown:Alt+F2",
    "PA3=Alt+F3",
    "PF1=F1",
    "PF2=F2",
    "PF3=F3",
    "PF4=F4",
    "PF5=F5",
    "PF6=F6",
    "PF7=Shift+PageUp:Shift+NumPageUp:F7",
    "PF8=Shift+PageDown:Shift+NumPageDown:F8",
    "PF9=F9",
    "PF10=F10",
    "PF11=F11",
    "PF12=F12",
    "PF13=Shift+F1:F13",
    "PF14=Shift+F2:F14",
    "PF15=Shift+F3:F15",
    "PF16=Shift+F4:F16",
    "PF17=Shift+F5:F17",
    "PF18=Shift+F6:F18",
    "PF19=Shift+F7:F19",
    "PF20=Shift+F8:F20",
    "PF21=Shift+F9:F21",
    "PF22=Shift+F10:F22",
    "PF23=Shift+F11:F23",
    "PF24=Shift+F12:F24",
    "Reset=LeftCtrl:Alt+R",
    "SystemRequest=Alt+S",
    "Tab=Tab",
    "TestRequest=Alt+T",
    "ToggleCrossHairCursor=Alt+X",
    "WordDelete=Alt+Del",
    "WordLeft=Alt+Left",
    "WordRight=Alt+Right",
};
// 89 assignments
const char* const k5250DefaultText[] = {
    "AlternateCodePage=Ctrl+F3",
    "Attn=Alt+A",
    "Backspace=Bksp",
    "Backtab=Shift+Tab",
    "CentSign=Shift+Alt+4",
    "Clear=Esc:Alt+C",
    "CursorDown=Down",
    "CursorLeft=Left",
    "CursorMove=MouseLeftClick",
    "CursorRight=Right",
    "CursorSelect=MouseLeftDoubleClick",
    "CursorUp=Up",
    "Delete=Del:NumDel",
    "Dup=Alt+D",
    "EditSelectionDown=Shift+Down",
    "EditSelectionLeft=Shift+Left",
    "EditSelectionRight=Shift+Right",
    "EditSelectionUp=Shift+Up",
    "Enter=Enter:RightCtrl",
    "EraseEof=Shift+End:Shift+NumEnd",
    "EraseInput=Shift+Del:Shift+NumDel",
    "ErrorReset=LeftCtrl",
    "FastCursorDown=NumDown",
    "FastCursorLeft=NumLeft",
    "FastCursorRight=NumRight",
    "FastCursorUp=NumUp",
    "FieldEnd=End:NumEnd",
    "FieldExit=NumEnter",
    "FieldMark=Alt+F",
    "FieldMinus=Num-",
    "FieldPlus=NumAdd",
    "F1=F1",
    "F2=F2",
    "F3=F3",
    "F4=F4",
    "F5=F5",
    "F6=F6",
    "F7=F7",
    "F8=F8",
    "F9=F9",
    "F10=F10",
    "F11=F11",
    "F12=F12",
    "F13=Shift+F1:F13",
    "F14=Shift+F2:F14",
    "F15=Shift+F3:F15",
    "F16=Shift+F4:F16",
    "F17=Shift+F5:F17",
    "F18=Shift+F6:F18",
    "F19=Shift+F7:F19",
    "F20=Shift+F8:F20",
    "F21=Shift+F9:F21",
    "F22=Shift+F10:F22",
    "F23=Shift+F11:F23",
    "F24=Shift+F12:F24",
    "Help=Pause",
    "Home=Home:NumHome",
    "Insert=Ins",
    "InsertOn=NumIns",
    "Newline=Shift+Enter",
    "RollDown/PageUp=PageUp:NumPageUp",
    "RollUp/PageDown=PageDown:NumPageDown",
    "SystemRequest=Alt+S",
    "Tab=Tab",
    "ToggleCrossHairCursor=Alt+X",
    "WordDelete=Alt+Del",
    "WordLeft=Alt+Left",
    "WordRight=Alt+Right",
};
// 87 assignments
const char* const kVtDefaultText[] = {
    "Backspace=Bksp",
    "Backtab=Shift+Tab",
    "CursorDown=Down",
    "CursorDownApplMode=Alt+Down",
    "CursorLeft=Left",
    "CursorLeftApplMode=Alt+Left",
    "CursorRight=Right",
    "CursorRightApplMode=Alt+Right",
    "CursorUp=Up",
    "CursorUpApplMode=Alt+Up",
    "CursorMove=MouseLeftClick",
    // As in xterm: the word goes into the primary selection; no cursor keys are sent.
    "EditSelectWord=MouseLeftDoubleClick",
    "Delete=Del",
    "EditSelectionDown=Shift+Down",
    "EditSelectionLeft=Shift+Left",
    "EditSelectionRight=Shift+Right",
    "EditSelectionUp=Shift+Up",
    "Enter=Enter",
    "Escape=Esc",
    "Keypad0=Num0",
    "Keypad1=Num1",
    "Keypad2=Num2",
    "Keypad3=Num3",
    "Keypad4=Num4",
    "Keypad5=Num5",
    "Keypad6=Num6",
    "Keypad7=Num7",
    "Keypad8=Num8",
    "Keypad9=Num9",
    "Keypad0ApplMode=NumIns",
    "Keypad1ApplMode=NumEnd",
    "Keypad2ApplMode=NumDown",
    "Keypad3ApplMode=NumPageDown",
    "Keypad4ApplMode=NumLeft",
    "Keypad5ApplMode=NumCenter",
    "Keypad6ApplMode=NumRight",
    "Keypad7ApplMode=NumHome",
    "Keypad8ApplMode=NumUp",
    "Keypad9ApplMode=NumPageUp",
    "KeypadComma=NumAdd",
    "KeypadCommaApplMode=Shift+NumAdd",
    "KeypadDecimal=Num.",
    "KeypadDecimalApplMode=NumDel",
    "KeypadEnter=NumEnter",
    "KeypadEnterApplMode=Shift+NumEnter",
    "KeypadMinus=Num-",
    "KeypadMinusApplMode=Shift+Num-",
    "LineFeed=Shift+Enter",
    "Null=Ctrl+Space",
    "PF1=F1",
    "PF2=F2",
    "PF3=F3",
    "PF4=F4",
    "ScrollLineUp=Ctrl+Up",
    "ScrollLineDown=Ctrl+Down",
    "ScrollPageUp=Ctrl+PageUp",
    "ScrollPageDown=Ctrl+PageDown",
    "ScrollHome=Ctrl+Home",
    "ScrollEnd=Ctrl+End",
    "Tab=Tab",
    "ToggleCrossHairCursor=Alt+X",
    "F1=Ctrl+F1",
    "F2=Ctrl+F2",
    "F3=Ctrl+F3",
    "F4=Ctrl+F4",
    "F5=F5",
    "F6=F6",
    "F7=F7",
    "F8=F8",
    "F9=F9",
    "F10=F10",
    "F11=F11",
    "F12=F12",
    "F13=Shift+F1",
    "F14=Shift+F2",
    "F15(Help)=Shift+F3",
    "F16(Do)=Shift+F4",
    "F17=Shift+F5",
    "F18=Shift+F6",
    "F19=Shift+F7",
    "F20=Shift+F8",
    "Home(Find)=Home",
    "End(Select)=End",
    "Insert=Ins",
    "Del(VT220)=Shift+Del",
    "PageUp=PageUp",
    "PageDown=PageDown",
};

// Builds the entries of one text table. The array is taken by reference so that N comes from its
// type, and lines can be added without a terminator or a separate count. The family selects the
// function names to search, 0 being the general commands, and must fit the text: F1 is a name in
// both the 5250 and the VT text, yet each family has its own id range. The group is merely copied
// into the entries.
template <std::size_t N>
std::vector<KEYMAPENTRY> buildTable(const char* const (&lines)[N], std::uint32_t family,
                                    std::uint8_t group)
{
    std::vector<KEYMAPENTRY> entries;
    for (const char* line : lines) {
        const QString text = QString::fromLatin1(line);
        // The first equals sign ends the function name and colons separate the keys, so neither
        // character can be part of what it delimits. In "PF7=Shift+PageUp:Shift+NumPageUp:F7" the
        // sign is at index 3: left(3) gives "PF7" and mid(4) leaves three key specs.
        const qsizetype equals = text.indexOf(u'=');
        // A negative result means that the family has no function of this name. It is held in a
        // signed int until it has been checked, because the unsigned field of the entry could not
        // show it.
        const int functionId = CTermoraStatic::GetFunctionIdByName(family, text.left(equals));
        Q_ASSERT(functionId >= 0);
        // Each key spec becomes an entry of its own with the same function id, so a table can hold
        // more entries than its text has lines. The 98 given above the 3270 text counts these
        // entries: "Clear=Pause:Esc:Alt+C" alone adds three.
        for (const QString& keySpec : text.mid(equals + 1).split(u':')) {
            KEYMAPENTRY entry;
            entry.functionId = static_cast<std::uint32_t>(functionId);
            entry.group = group;
            // The parse fills in the key and its modifiers, so the call has to stay outside
            // Q_ASSERT, whose argument is not evaluated in builds without assertions.
            [[maybe_unused]] const bool valid =
                CTermoraStatic::ParseKeySpec(keySpec, entry.virtualKey, entry.modifiers);
            Q_ASSERT(valid);
            // The data text stays null, as KEYMAPENTRY requires for functions other than macros
            // and scripts.
            entries.push_back(entry);
        }
    }
    return entries;
}

} // namespace

// The first call parses all five tables, whatever type and group it asks for; later calls only
// choose among them. Initialisation of function-local statics is thread-safe in C++, and the
// vectors are const, so they never reallocate and a span handed out earlier stays valid. A
// combination without defaults gives an empty span, not an error.
std::span<const KEYMAPENTRY> GetDefaultKeyboardTable(std::uint32_t type, std::uint8_t group)
{
    static const std::vector<KEYMAPENTRY> common =
        buildTable(kCommonDefaultText, 0, KeyGroupGeneral);
    static const std::vector<KEYMAPENTRY> vtCommon =
        buildTable(kVtCommonDefaultText, 0, KeyGroupGeneral);
    static const std::vector<KEYMAPENTRY> keys3270 =
        buildTable(k3270DefaultText, kGroup3270, KeyGroupTerminal);
    static const std::vector<KEYMAPENTRY> keys5250 =
        buildTable(k5250DefaultText, kGroup5250, KeyGroupTerminal);
    // One table serves both VT types: the names are looked up under the group constant, not under
    // either of the two family values tested in the switch.
    static const std::vector<KEYMAPENTRY> keysVt =
        buildTable(kVtDefaultText, kGroupTypeVt, KeyGroupTerminal);

    const bool general = group == KeyGroupGeneral;
    // Everything that is not general counts as terminal below, so without this test the macro
    // group (3), for instance, would be given the terminal keys.
    if (group != KeyGroupGeneral && group != KeyGroupTerminal)
        return {};
    switch (type) {
    case kGroup3270:
        // Both operands are const vectors of the same type, so the conditional yields the static
        // vector itself and the span points into it. If the operand types differed, a temporary
        // copy could arise here and the span would dangle.
        return general ? common : keys3270;
    case kGroup5250:
        return general ? common : keys5250;
    case kFamilyVt100:
    case kFamilyVt220:
        return general ? vtCommon : keysVt;
    // Type 0, which MapOldTerminalFamily gives for an unknown old code, ends here.
    default:
        return {};
    }
}
