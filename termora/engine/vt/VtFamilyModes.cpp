// Modes, renditions and colours, character sets, the conformance level and the full reset of the
// character families.
#include "termora/engine/vt/VtFamily.h"

#include "termora/engine/ports/SessionServices.h"
#include "termora/model/SessionProfileOptions.h"

#include <algorithm>
#include <array>

namespace {

// Colour-scheme rows of the ANSI colours 0-7 (black, red, green, yellow, blue, magenta, cyan,
// white).
constexpr std::array<std::uint8_t, 8> kAnsiForeground = {9, 3, 4, 6, 5, 7, 8, 10};
// Differs from the foreground table in black alone, which is row 0 as a background and row 9 as
// text.
constexpr std::array<std::uint8_t, 8> kAnsiBackground = {0, 3, 4, 6, 5, 7, 8, 10};
// Colour-scheme rows of the PC colour numbers 0-15.
constexpr std::array<std::uint8_t, 16> kPcColours = {9,  5,  4,  8,  3,  7,  6,  10,
                                                     0, 14, 13, 17, 12, 16, 15, 19};

} // namespace

// ---- Modes ----

void VtFamily::SetMode()
{
    // The parameters are applied one by one. An unknown number abandons the sequence but does not
    // undo the modes set before it.
    for (int i = 0; i < ParameterCount(); ++i) {
        switch (Parameter(i)) {
        case 2:
            m_state.keyboardLocked = true;
            break;
        case 4:
            m_state.insertMode = true;
            // The session holds its own copy of insert mode, so both have to change together, here
            // and in ResetMode.
            m_session.SetInsertMode(true);
            break;
        case 20:
            // EnterSendsCrOnly reads this: while it is on, Enter and pasted line ends go out as CR
            // LF, unless the profile option asks for CR alone.
            m_state.newLineMode = true;
            break;
        // Known modes without effect here; listing them keeps them from abandoning the sequence.
        case 6:
        case 12:
            break;
        default:
            AbandonSequence();
            break;
        }
    }
}

void VtFamily::ResetMode()
{
    for (int i = 0; i < ParameterCount(); ++i) {
        switch (Parameter(i)) {
        case 2:
            m_state.keyboardLocked = false;
            break;
        case 4:
            m_state.insertMode = false;
            m_session.SetInsertMode(false);
            break;
        case 20:
            m_state.newLineMode = false;
            break;
        case 6:
        case 12:
            break;
        default:
            AbandonSequence();
            break;
        }
    }
}

// Saves the text to the history, clears, homes the cursor and then resizes. The push has to
// precede the clear, and the view is laid out again when SetScreenSize returns true.
void VtFamily::ChangeColumns(int rows, int columns)
{
    if (ScreenHasText()) {
        m_screen.PushScreenToHistory();
        m_session.HistoryChanged(m_screen.RowsInUse(), m_screen.Rows());
    }
    // These blanks take the default colours, where EraseCells would take the current ones.
    ScreenCell blank;
    blank.character = ' ';
    blank.foreground = m_state.defaultForeground;
    blank.background = m_state.defaultBackground;
    m_screen.ClearScreen(blank);
    m_state.cursorRow = 0;
    m_state.cursorColumn = 0;
    m_session.MarkScreenChanged();
    if (SetScreenSize(rows, columns))
        m_session.LayOutView();
}

// Serves both SetPrivateMode and ResetPrivateMode. It returns false just for an unknown number, on
// which they abandon the sequence; a mode that is known but has no effect still returns true.
bool VtFamily::SetPrivateModeValue(int value, bool on)
{
    switch (value) {
    case 1:
        // The profile option outranks the host: while it is set, a request for application cursor
        // keys leaves the mode off.
        m_state.cursorKeysApplication =
            on && !(m_session.KeyboardOptions() & kbdopt::AppCursorKeysDisabled);
        return true;
    case 2:
        // The sense is inverted: resetting mode 2 enters VT52 mode, and EnterAnsiMode leaves it
        // again.
        m_state.vt52 = !on;
        return true;
    case 3: {
        const int rows = m_session.AlternateRows();
        const int alternateColumns = m_session.AlternateColumns();
        // Switching off goes to the alternate width, but no less than 80. Switching on goes to 132
        // if mode 40 allows it and the alternate width is smaller. An alternate width of 100 thus
        // gives 132 and 100; with 132 or more, switching on neither clears nor resizes.
        if (!on)
            ChangeColumns(rows, std::max(alternateColumns, 80));
        else if (m_state.allow132 && alternateColumns < 132)
            ChangeColumns(rows, 132);
        // The margins are reset even when the size stayed the same. This has to follow
        // ChangeColumns, because the bottom comes from the new number of rows.
        m_state.topMargin = 0;
        m_state.bottomMargin = std::int16_t(m_screen.Rows() - 1);
        ClampCursor();
        return true;
    }
    case 4:
    case 42:
        return true;
    case 5:
        // The flag covers the whole screen and no cell changes, so the redraw has to be requested
        // here; setting the same value again requests none.
        if (m_state.reverseScreen != on) {
            m_state.reverseScreen = on;
            m_session.MarkScreenChanged();
            m_session.InvalidateView();
        }
        return true;
    case 6:
        // Changed before UpperLimit is asked, so that the cursor goes to the home position of the
        // new origin mode.
        m_state.originMode = on;
        m_state.cursorRow = std::int16_t(UpperLimit());
        m_state.cursorColumn = 0;
        ClampCursor();
        return true;
    case 7:
        m_state.autowrap = on;
        return true;
    case 8:
        m_state.autoRepeat = on;
        return true;
    case 25:
        m_state.cursorVisible = on;
        return true;
    case 40:
        m_state.allow132 = on;
        return true;
    default:
        return false;
    }
}

void VtFamily::SetPrivateMode()
{
    for (int i = 0; i < ParameterCount(); ++i)
        if (!SetPrivateModeValue(Parameter(i), true))
            AbandonSequence();
}

void VtFamily::ResetPrivateMode()
{
    for (int i = 0; i < ParameterCount(); ++i)
        if (!SetPrivateModeValue(Parameter(i), false))
            AbandonSequence();
}

void VtFamily::KeypadApplication()
{
    // The option blocks just the switch to application mode; KeypadNumeric works regardless of it.
    if (!(m_session.KeyboardOptions() & kbdopt::AppKeypadDisabled))
        m_state.keypadApplication = true;
}

void VtFamily::KeypadNumeric()
{
    m_state.keypadApplication = false;
}

void VtFamily::EnterAnsiMode()
{
    m_state.vt52 = false;
}

// ---- Renditions and colours ----

void VtFamily::SetGraphicRendition()
{
    // Parameters build on each other from left to right: 0, 1, 31 clears the rendition, adds bold
    // and then takes colour row 3.
    for (int i = 0; i < ParameterCount(); ++i) {
        const int value = Parameter(i);
        switch (value) {
        case -1:
        case 0:
            // Keeps the Protected bit and drops the rest, since protection is set and cleared by
            // SelectCharacterAttribute.
            m_state.rendition &= VtState::Protected;
            m_state.foreground = VtState::kDefaultForeground;
            m_state.background = VtState::kDefaultBackground;
            break;
        case 1:
            m_state.rendition |= VtState::Bold;
            break;
        case 4:
            m_state.rendition |= VtState::Underline;
            break;
        case 5:
        case 6:
            m_state.rendition |= VtState::Blink;
            break;
        case 7:
            m_state.rendition |= VtState::Reverse;
            break;
        case 8:
            m_state.rendition |= VtState::Invisible;
            break;
        case 2:
        case 3:
        case 9:
        case 23:
        case 29:
            break;
        case 10:
        case 11:
        case 12:
            // Maps 10, 11 and 12 to font modes 0, 1 and 2.
            m_state.ansiFontMode = std::uint8_t(value - 10);
            break;
        case 22:
            m_state.rendition &= std::uint8_t(~VtState::Bold);
            break;
        case 24:
            m_state.rendition &= std::uint8_t(~VtState::Underline);
            break;
        case 25:
            m_state.rendition &= std::uint8_t(~VtState::Blink);
            break;
        case 27:
            m_state.rendition &= std::uint8_t(~VtState::Reverse);
            break;
        case 28:
            m_state.rendition &= std::uint8_t(~VtState::Invisible);
            break;
        case 39:
            m_state.foreground = VtState::kDefaultForeground;
            break;
        // A black background is taken as the default background, which is why the table lookup
        // below starts at 41.
        case 40:
        case 49:
            m_state.background = VtState::kDefaultBackground;
            break;
        case 38:
        case 48: {
            // A colour of the 256-colour palette (5;n) or a direct colour (2;r;g;b): its
            // parameters are skipped, never read as renditions; the colour is not taken.
            const int kind = Parameter(i + 1);
            // Leaves i on the last parameter of the colour, and the loop then steps past it. In
            // 38, 5, 196, 1 the index goes from 0 to 2, and the 1 that follows is read as bold. An
            // unknown kind skips just itself.
            i += kind == 5 ? 2 : kind == 2 ? 4 : 1;
            break;
        }
        default:
            if (value >= 30 && value <= 37)
                m_state.foreground = kAnsiForeground[std::size_t(value - 30)];
            else if (value >= 41 && value <= 47)
                m_state.background = kAnsiBackground[std::size_t(value - 40)];
            else
                AbandonSequence();
            break;
        }
    }
}

// PC numbering has blue at 1 and red at 4, the reverse of ANSI, so 1 gives row 5 here where ANSI
// 31 gives row 3. An omitted value is refused, not read as 0.
void VtFamily::SetPcForeground()
{
    const int value = Parameter(0);
    if (value < 0 || value >= int(kPcColours.size())) {
        AbandonSequence();
        return;
    }
    m_state.foreground = kPcColours[std::size_t(value)];
}

void VtFamily::SetPcBackground()
{
    const int value = Parameter(0);
    if (value < 0 || value >= int(kPcColours.size())) {
        AbandonSequence();
        return;
    }
    m_state.background = kPcColours[std::size_t(value)];
}

// Switches the Protected bit of the current rendition, the bit that selective erases look for in a
// cell.
void VtFamily::SelectCharacterAttribute()
{
    for (int i = 0; i < ParameterCount(); ++i) {
        switch (Parameter(i)) {
        case 1:
            m_state.rendition |= VtState::Protected;
            break;
        case -1:
        case 0:
        case 2:
            m_state.rendition &= std::uint8_t(~VtState::Protected);
            break;
        default:
            AbandonSequence();
            break;
        }
    }
}

// Keeps no state for the lamps; the values are just checked, and one above 4 abandons the
// sequence.
void VtFamily::LoadLeds()
{
    for (int i = 0; i < ParameterCount(); ++i)
        if (Parameter(i) > 4)
            AbandonSequence();
}

// ---- Character sets ----

void VtFamily::DesignateCharacterSet()
{
    // Undoes the offset of 31 as in LineAttributes: 35 gives 66, which is 'B'.
    const char set = char(Parameter(0) + 31);
    // The first character of the sequence picks the slot: ( is 0, ) is 1, * is 2 and + is 3.
    // Another character gives -1, and so does an empty sequence, on which at(0) must not be
    // called.
    const int slot = m_state.sequence.isEmpty()
                         ? -1
                         : int(QByteArray("()*+").indexOf(m_state.sequence.at(0)));
    if (slot < 0 || !(set == '0' || set == '1' || set == '2' || set == 'A' || set == 'B')) {
        AbandonSequence();
        return;
    }
    // This just fills the slot; gl, gr and singleShift say which slot is in use.
    m_state.designators[std::size_t(slot)] = set;
}

// A locking shift changes gl itself, so it holds until another function sets gl again.
void VtFamily::LockingShift2()
{
    m_state.gl = 2;
}

void VtFamily::LockingShift3()
{
    m_state.gl = 3;
}

void VtFamily::LockingShift1Right()
{
    m_state.gr = 1;
}

void VtFamily::LockingShift2Right()
{
    m_state.gr = 2;
}

void VtFamily::LockingShift3Right()
{
    m_state.gr = 3;
}

// A single shift is meant for one character, so it is kept apart from gl, which stays as it was.
void VtFamily::SingleShift2()
{
    m_state.singleShift = 2;
}

void VtFamily::SingleShift3()
{
    m_state.singleShift = 3;
}

// Both VT52 switches fill slot 0 and also point gl at it; otherwise an earlier locking shift would
// leave the new set without effect.
void VtFamily::Vt52GraphicsOn()
{
    m_state.designators[0] = '0';
    m_state.gl = 0;
}

void VtFamily::Vt52GraphicsOff()
{
    m_state.designators[0] = 'B';
    m_state.gl = 0;
}

// Level 61 stores 0. Level 62 stores 1 when the second parameter is 1, and 2 when it is omitted, 0
// or 2. Another combination leaves the stored level alone and does not abandon the sequence.
void VtFamily::SetConformanceLevel()
{
    const int level = Parameter(0);
    const int bits = Parameter(1);
    if (level == 61)
        m_state.conformanceLevel = 0;
    else if (level == 62 && bits == 1)
        m_state.conformanceLevel = 1;
    else if (level == 62 && (bits == -1 || bits == 0 || bits == 2))
        m_state.conformanceLevel = 2;
}

// ---- Full reset ----

void VtFamily::FullReset()
{
    m_state.tabStops.clear();
    // Unlike rendition 0 in SetGraphicRendition, this clears the Protected bit as well.
    m_state.rendition = 0;
    m_state.foreground = m_state.defaultForeground = VtState::kDefaultForeground;
    m_state.background = m_state.defaultBackground = VtState::kDefaultBackground;
    m_state.ansiFontMode = 0;
    m_state.gl = 0;
    m_state.gr = 1;
    m_state.singleShift = 0;
    // With gl at 0 and gr at 1, 'B' serves the left half and '1' the right.
    m_state.designators = {{'B', '1', 'B', '1'}};
    m_state.conformanceLevel = 0;
    // "Enable line wrap" gives autowrap's state here; from then on the host's DECAWM rules.
    m_state.autowrap = (m_session.TerminalOptions() & termopt::LineWrap) != 0;
    m_state.cursorKeysApplication = false;
    m_state.vt52 = false;
    m_state.newLineMode = false;
    m_state.keypadApplication = false;
    m_state.reverseScreen = false;
    m_state.originMode = false;
    m_state.cursorVisible = true;
    m_state.allow132 = true;
    m_state.printerBuffer.reset();
    m_state.printerControllerOn = false;
    m_state.escapePassed = false;
    m_state.autoPrintBuffer.reset();
    m_state.autoPrintOn = false;
    m_state.topMargin = 0;
    // An empty screen has no rows, and without the lower bound its bottom margin would become -1.
    m_state.bottomMargin = std::int16_t(std::max(m_screen.Rows() - 1, 0));

    // The screen is cleared, not kept in the history, and the history emptied.
    m_screen.ClearHistory();
    ScreenCell blank;
    blank.character = ' ';
    blank.foreground = VtState::kDefaultForeground;
    blank.background = VtState::kDefaultBackground;
    m_screen.ClearScreen(blank);
    m_state.cursorRow = 0;
    m_state.cursorColumn = 0;
    // Drops the saved state too, so that a later restore cannot bring back values from before the
    // reset.
    m_state.saved = VtState::Saved();
    // The count is 0 because no rows were pushed, but the session still has to learn that the
    // history is now empty.
    m_session.HistoryChanged(m_screen.RowsInUse(), 0);
    m_session.MarkScreenChanged();
    m_session.LayOutView();
}
