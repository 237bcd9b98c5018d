// The 5250 family's painting: the cells drawn through the screen renderer with the attribute
// colour tables, the field tooltips of attribute cells, the erasing of a selection and the mouse.
#include "termora/engine/tn5250/Tn5250Family.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/MessageBoxStyle.h"
#include "termora/engine/EraseSelectedCells.h"
#include "termora/engine/ports/ScreenCell.h"
#include "termora/engine/ports/SessionServices.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/engine/screen/DrawFlags.h"
#include "termora/engine/screen/FieldAttributeCell.h"
#include "termora/engine/screen/ScreenRenderer.h"
#include "termora/model/SessionProfileOptions.h"

#include <QRect>
#include <algorithm>
#include <array>

namespace {

// Drawing bytes of the attributes 0x20 to 0x3F.
constexpr std::array<std::uint8_t, 32> kColourLook = {
    0x04, 0x84, 0x09, 0x89, 0x44, 0xC4, 0x49, 0x0F, 0x03, 0x83, 0x23, 0xA3, 0x43, 0xC3, 0x63, 0x0F,
    0x18, 0x98, 0x17, 0x97, 0x58, 0xD8, 0x57, 0x0F, 0x06, 0x86, 0x05, 0x85, 0x46, 0xC6, 0x45, 0x0F};
// Indexed the same way as the colour table, by attribute minus 0x20, so both must keep 32 entries
// in attribute order.
constexpr std::array<std::uint8_t, 32> kMonochromeLook = {
    0x04, 0x84, 0x09, 0x89, 0x44, 0xC4, 0x49, 0x0F, 0x24, 0xA4, 0x29, 0xA9, 0x64, 0xE4, 0x69, 0x0F,
    0x14, 0x94, 0x19, 0x99, 0x54, 0xD4, 0x59, 0x0F, 0x34, 0xB4, 0x39, 0xB9, 0x74, 0xF4, 0x79, 0x0F};

// A look byte has two halves: the low four bits are a colour number for the renderer, with 0x0F
// kept for hidden text, and the four bits above are independent flags that may be combined.
constexpr std::uint8_t kLookNonDisplay = 0x0F;
constexpr std::uint8_t kLookColumnSeparators = 0x10;
constexpr std::uint8_t kLookBlink = 0x20;
constexpr std::uint8_t kLookUnderline = 0x40;
constexpr std::uint8_t kLookReverse = 0x80;

// Codes as they stand in the screen cells, before FromHost converts them. The blank is the EBCDIC
// space 0x40, not the 0x20 of ASCII, which would count as an attribute here.
constexpr std::uint8_t kDup = 0x1C;
constexpr std::uint8_t kFieldMark = 0x1E;
constexpr std::uint8_t kShiftOut = 0x0E;
constexpr std::uint8_t kShiftIn = 0x0F;
constexpr std::uint8_t kBlank = 0x40;
constexpr std::uint8_t kAlarm = 0x04;

// This range test also guards the table lookup in AttributeLook, so widening it means extending
// both tables.
bool IsAttributeByte(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }

} // namespace

// Attribute 0x25 reads entry 5 of the chosen table. A byte that is no attribute gives 0, meaning
// colour 0 with no flags, which is not the same as hidden.
std::uint8_t Tn5250Family::AttributeLook(std::uint8_t attribute, bool monochrome)
{
    if (!IsAttributeByte(attribute))
        return 0;
    return (monochrome ? kMonochromeLook : kColourLook)[std::size_t(attribute - 0x20)];
}

// Walks the cells once in address order, carrying the look of the last attribute passed and the
// shift state. Both have to be followed through every cell, even in a blink pass that draws only a
// few of them.
void Tn5250Family::Paint(ScreenRenderer& renderer)
{
    // Reset here and noted again at each blinking cell below, so the mark describes the screen as
    // it is now.
    renderer.ClearBlinkingPresent();
    // At least 1, because the row and column of each cell come from dividing by it.
    const int columns = std::max(m_session.Columns(), 1);
    const int size = CellCount();
    auto cells = m_session.ScreenCells();
    const std::uint32_t displayOptions = m_session.DisplayOptions();
    const bool showAttributes = displayOptions & dispopt::ShowAttributes;
    const bool blinkAsReverse = displayOptions & dispopt::BlinkAsReverse;
    const bool monochrome = m_session.TerminalOptions() & termopt::Monochrome;
    const bool blinkPass = renderer.InBlinkPass();
    // Old tips go before the loop adds new ones. When tips do not apply to this renderer, the
    // existing ones are left alone.
    if (fieldattributecell::TipsApply(renderer))
        m_session.ClearFieldTips();
    const bool doubleByteMode = m_session.DoubleByteMode();
    const ColourPair defaults = renderer.Colour(0);

    // The look in force: from the nearest attribute before the first cell.
    std::uint8_t look = 0;
    if (size > 0) {
        // The first cell may belong to an attribute that is not at address 0. With none found, the
        // look is 0x04: colour 4 without flags.
        const int before = AttributeBefore(0);
        look = before >= 0 ? AttributeLook(cells[std::size_t(before)].character, monochrome) : 0x04;
    }
    bool shiftedOut = false;
    for (int address = 0; address < size;) {
        const int row = address / columns;
        const int column = address % columns;
        const std::uint8_t code = cells[std::size_t(address)].character;
        if (IsAttributeByte(code)) {
            look = AttributeLook(code, monochrome);
            // An attribute ends a double-byte run, so the text after it is read as single bytes
            // until the next shift out.
            shiftedOut = false;
            // The attribute takes up a cell of its own. An empty rectangle means there is no tip
            // to register for it.
            const QRect tip = fieldattributecell::Draw(renderer, column, row, showAttributes,
                                                       defaults, drawflag::FieldAttribute);
            if (!tip.isEmpty())
                m_session.AddFieldTip(address, tip, FieldInfoText(address));
            ++address;
            continue;
        }

        // Only the colour half is tested, so a hidden cell skips the flag tests below and gets no
        // underline, separators, reverse or blink.
        const bool nonDisplay = (look & 0x0F) == kLookNonDisplay;
        std::uint16_t flags = 0;
        QRgb foreground = defaults.foreground;
        QRgb background = defaults.background;
        if (nonDisplay) {
            flags |= drawflag::NonDisplay;
        } else {
            const ColourPair& pair = renderer.Colour(look & 0x0F);
            foreground = pair.foreground;
            background = pair.background;
            if (look & kLookColumnSeparators)
                flags |= drawflag::ColumnSeparator;
            if (look & kLookUnderline)
                flags |= drawflag::Underscore;
            if (look & kLookReverse)
                flags |= drawflag::Reverse;
            if (look & kLookBlink) {
                if (blinkAsReverse) {
                    // Toggled rather than set, so blinking stays visible on text that is already
                    // reversed: look 0x24 becomes reverse, while 0xA4 returns to normal. This must
                    // come after the reverse test.
                    flags ^= drawflag::Reverse;
                } else {
                    flags |= drawflag::Blink;
                    // Noted in either pass, whether or not the cell is drawn.
                    renderer.NoteBlinkingPresent();
                }
            }
        }

        // The blank stands for whatever the branches below do not replace: hidden cells, nulls and
        // unhandled codes under 0x40. The hidden test precedes the DUP and double-byte branches so
        // that neither can reveal content.
        char16_t character = u' ';
        int width = 1;
        if (code == kShiftOut || code == kShiftIn) {
            // The shift state changes even in hidden text; otherwise the cells after it would be
            // decoded wrongly.
            if (doubleByteMode)
                shiftedOut = code == kShiftOut;
            if (showAttributes && !nonDisplay)
                character = code == kShiftOut ? u'<' : u'>';
        } else if (nonDisplay || code == 0) {
        } else if (code == kDup || code == kFieldMark) {
            character = code == kDup ? u'*' : u';';
            flags |= drawflag::TopMark;
        } else if (doubleByteMode && shiftedOut && column + 1 < columns && address + 1 < size
                   && !IsAttributeByte(cells[std::size_t(address + 1)].character)) {
            // The first cell is the high byte: 0x42 then 0xC1 gives 0x42C1. A pair split by the
            // row end, the screen end or an attribute is not joined, and its first byte falls
            // through to the single-byte branch.
            character = m_session.FromHost(
                std::uint16_t(code << 8 | cells[std::size_t(address + 1)].character));
            flags |= drawflag::DoubleByte;
            width = 2;
        } else if (code >= 0x40) {
            character = m_session.FromHost(code);
            // A conversion that yields a control character is shown as a blank.
            if (character < 0x20)
                character = u' ';
        }

        // A blink pass redraws just the blinking cells and leaves the others as they are.
        if (!blinkPass || ((flags & drawflag::Blink) && !nonDisplay))
            renderer.DrawCellRun(column, row, character, foreground, background, flags);
        // Two for a double-byte character, so its second half is not drawn again as a character of
        // its own.
        address += width;
    }

    renderer.FlushTextRun();
    if (m_state.lastCc2 & kAlarm) {
        // Cleared before the alert, so one request sounds once and not at each repaint.
        m_state.lastCc2 &= std::uint8_t(~kAlarm);
        m_session.Alert(0);
    }
}

// Builds the tip for one attribute cell: position, then the field it introduces, then how it
// looks. An address off the screen or a cell without an attribute gives an empty string.
QString Tn5250Family::FieldInfoText(int address) const
{
    const int size = CellCount();
    if (address < 0 || address >= size)
        return QString();
    auto cells = m_session.ScreenCells();
    const std::uint8_t attribute = cells[std::size_t(address)].character;
    if (!IsAttributeByte(attribute))
        return QString();
    const int columns = std::max(m_session.Columns(), 1);
    // Shown counting from 1: with 80 columns, address 165 is row 3, column 6.
    const int row = address / columns + 1;
    const int column = address % columns + 1;

    // The non-bypass field covering the cell after the attribute, and its number (middle and
    // last segments of continued fields are not counted).
    const auto& fields = m_state.table.fields;
    // Bypass fields are counted although they can never match below. A middle or last segment
    // keeps the number reached before it.
    int number = 0;
    const FieldEntry5250* field = nullptr;
    for (const FieldEntry5250& entry : fields) {
        if (entry.continued != 0x8603 && entry.continued != 0x8602)
            ++number;
        // The field starts after its attribute, hence address + 1: an attribute at 100 matches a
        // field running from 101 to 110.
        if (!entry.Bypass() && address + 1 >= entry.first && address + 1 <= entry.last) {
            field = &entry;
            break;
        }
    }

    QString text;
    if (!field) {
        text = QStringLiteral("%1, %2, ").arg(row).arg(column)
               + LoadResourceString(sessiontext::FieldProtected);
    } else {
        text = QStringLiteral("%1, %2, (%3) ").arg(row).arg(column).arg(number)
               + LoadResourceString(sessiontext::FieldUnprotected);
        const auto add = [&text](bool present, std::uint16_t id) {
            if (present)
                text += LoadResourceString(id);
        };
        add(field->Modified(), sessiontext::FieldMdtOn);
        add(field->ffw[0] & 0x10, sessiontext::Field5250DupEnabled);
        // The low three bits pick one of eight strings, whose ids must stay consecutive from
        // Field5250FirstType.
        text += QStringLiteral(", ")
                + LoadResourceString(std::uint16_t(sessiontext::Field5250FirstType
                                                   + (field->ffw[0] & 0x07)));
        add(field->ffw[1] & 0x80, sessiontext::Field5250AutoEnter);
        add(field->ffw[1] & 0x40, sessiontext::Field5250FieldExitRequired);
        add(field->ffw[1] & 0x20, sessiontext::Field5250Monocase);
        add(field->ffw[1] & 0x08, sessiontext::Field5250MandatoryEnter);
        // These three bits form one value, not separate flags, so they are compared whole; values
        // other than 5, 6 and 7 add nothing.
        const int fill = field->ffw[1] & 0x07;
        add(fill == 5, sessiontext::Field5250ZeroFill);
        add(fill == 6, sessiontext::Field5250BlankFill);
        add(fill == 7, sessiontext::Field5250MandatoryFill);
        add(field->forwardEdge, sessiontext::Field5250ForwardEdge);
        // Only the low byte is shown, so 0x1234 would appear as 52.
        if (field->cursorProgression)
            text += FormatString(LoadResourceString(sessiontext::Field5250CursorProgression),
                                 field->cursorProgression & 0xFF);
        add(field->resequencing, sessiontext::Field5250Resequencing);
        add(field->magneticStripe, sessiontext::Field5250MagStripe);
        add(field->lightPen, sessiontext::Field5250LightPen);
        add(field->transparency, sessiontext::Field5250Transparent);
        add(field->highlightedEntry, sessiontext::Field5250Highlighted);
        add(field->selfCheck, sessiontext::Field5250SelfCheck);
        add(field->continued, sessiontext::Field5250ContinuedEntry);
        add(field->wordWrap, sessiontext::Field5250WordWrapEntry);
    }

    // The same lookup as in Paint, but blink is named as blink here even when it is painted as
    // reverse.
    const std::uint8_t look =
        AttributeLook(attribute, m_session.TerminalOptions() & termopt::Monochrome);
    if (look & kLookReverse)
        text += LoadResourceString(sessiontext::FieldReverse);
    if (look & kLookUnderline)
        text += LoadResourceString(sessiontext::FieldUnderscore);
    if (look & kLookBlink)
        text += LoadResourceString(sessiontext::FieldBlink);
    if (look & kLookColumnSeparators)
        text += LoadResourceString(sessiontext::Field5250ColumnSeparators);
    const int colour = look & 0x0F;
    if (look == kLookNonDisplay)
        text += LoadResourceString(sessiontext::FieldNonDisplay);
    else if (colour >= 3 && colour <= 9)
        text += QStringLiteral(", ")
                + LoadResourceString(std::uint16_t(sessiontext::Field5250FirstColour + colour - 3));
    return text;
}

// Clears only cells inside non-bypass fields; selected cells elsewhere, attributes included, keep
// their content. Each cleared cell also marks its field modified.
void Tn5250Family::EraseSelection()
{
    auto cells = m_session.ScreenCells();
    EraseSelectedCells(m_session, CellCount(), [&](int address) {
        const int index = FieldIndexAt(address);
        if (index < 0 || m_state.table.fields[std::size_t(index)].Bypass())
            return;
        cells[std::size_t(address)].character = kBlank;
        SetFieldModified(index);
    });
}

// Returns 1 on every path, including those that do nothing or only alert.
int Tn5250Family::MouseAction(int functionId, int column, int row)
{
    const int columns = m_session.Columns();
    // Meaningful only with the check below: with 80 columns, column 80 of row 0 would give address
    // 80, the first cell of the next row.
    const int address = row * columns + column;
    // A cell off the presentation space (the status row, past the row end) has no address: the
    // cursor is not moved there, nor does anything run as if it had been.
    const bool onScreen = column >= 0 && column < columns && row >= 0 && address < CellCount();
    switch (functionId) {
    case KeyCursorSelect:
        if (!onScreen)
            break;
        // The target address travels inside the function id. The cursor has to move first so that
        // the select acts on the clicked cell.
        m_session.RunKeyFunction(KeyCursorTo + address);
        m_session.RunKeyFunction(KeyCursorSelect);
        break;
    case KeyCursorMove:
        if (onScreen)
            m_session.RunKeyFunction(KeyCursorTo + address);
        break;
    case KeyHotspot:
        // The hotspot is tried first, even off the screen; Enter at the clicked cell is only the
        // fallback when none opens.
        if (!m_session.OpenHotspot(column, row) && onScreen) {
            m_session.RunKeyFunction(KeyCursorTo + address);
            m_session.RunKeyFunction(KeyEnter);
        }
        break;
    case KeyEditSelectWord:
        m_session.SelectWordAt(column, row);
        break;
    case KeyEditSelectField:
    case KeyEditSelectEof: {
        // A click off the screen is treated like one outside any field and ends in the alert.
        const int index = onScreen ? FieldIndexAt(address) : -1;
        if (index < 0) {
            m_session.Alert(platform::MB_ICONEXCLAMATION);
            break;
        }
        const FieldEntry5250& field = m_state.table.fields[std::size_t(index)];
        const int from = functionId == KeyEditSelectEof ? address : field.first;
        // The field's cells on the clicked row.
        const int rowStart = row * columns;
        // With 80 columns, a field from 150 to 250 clicked on row 2 is cut to 160 to 239, giving
        // columns 0 to 79. Selecting to the end from address 170 starts at column 10 instead.
        const int left = std::max(from, rowStart) - rowStart;
        const int right = std::min<int>(field.last, rowStart + columns - 1) - rowStart;
        if (right < left) {
            m_session.Alert(platform::MB_ICONEXCLAMATION);
            break;
        }
        m_session.SelectCells(QRect(left, row, right - left + 1, 1));
        break;
    }
    default:
        m_session.RunKeyFunction(functionId);
        break;
    }
    return 1;
}
