// The 3270 family's painting: the cells drawn through the screen renderer inside a paint or print
// pass, the field tooltips, and the erasing of a selection.
//
// Drawing model: cells are drawn only inside a paint. Code that changes cells outside one (typing,
// erasing a selection) marks the screen changed and lets the session notify and invalidate the
// view, which then paints from the cell buffer.
#include "termora/engine/tn3270/Tn3270Family.h"

#include "common/ResourceText.h"
#include "platform/MessageBoxStyle.h"
#include "termora/engine/EraseSelectedCells.h"
#include "termora/engine/ports/ScreenCell.h"
#include "termora/engine/ports/SessionServices.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/engine/screen/DrawFlags.h"
#include "termora/engine/screen/FieldAttributeCell.h"
#include "termora/engine/screen/ScreenRenderer.h"
#include "termora/engine/tn3270/Tn3270Codes.h"
#include "termora/model/SessionProfileOptions.h"

#include <QRect>
#include <algorithm>

namespace {


// Cell bytes 2 to 10 (validation to input control): what decides a cell's look besides its field.
bool SameExtendedBytes(const ScreenCell& a, const ScreenCell& b)
{
    // The character is left out on purpose: neighbours that differ only in their text share one
    // look. A new extended byte that affects drawing must be added here, or Paint would go on
    // using the look of the cell before.
    return a.validation == b.validation && a.outlining == b.outlining
        && a.transparency == b.transparency && a.highlighting == b.highlighting
        && a.characterSet == b.characterSet && a.foreground == b.foreground
        && a.background == b.background && a.loadedSet == b.loadedSet
        && a.inputControl == b.inputControl;
}

// A look names a colour entry and which half of its pair to take, so swapped colours need no entry
// of their own: with foregroundFromBackground set, the text gets the entry's background colour.
QRgb LookForeground(const Tn3270Family::CellLook& look, const ScreenRenderer& renderer)
{
    const ColourPair& pair = renderer.Colour(look.foregroundEntry);
    return look.foregroundFromBackground ? pair.background : pair.foreground;
}

QRgb LookBackground(const Tn3270Family::CellLook& look, const ScreenRenderer& renderer)
{
    const ColourPair& pair = renderer.Colour(look.backgroundEntry);
    return look.backgroundFromForeground ? pair.foreground : pair.background;
}

} // namespace

// Walks the buffer once in address order, because the field, the shift state and the column
// separator all carry over from one cell to the next. A blink pass makes the same walk and leaves
// out the character cells that do not blink.
void Tn3270Family::Paint(ScreenRenderer& renderer, bool model3279)
{
    // Cleared first and noted again for each cell whose look blinks, so the mark reflects this
    // walk alone.
    renderer.ClearBlinkingPresent();
    const int columns = m_session.Columns();
    const int size = ScreenSize();
    std::span<ScreenCell> cells = Cells();
    const std::uint32_t displayOptions = m_session.DisplayOptions();
    const bool showAttributes = displayOptions & dispopt::ShowAttributes;
    const bool blinkPass = renderer.InBlinkPass();
    // The tips are collected anew as the walk meets field attributes, so the old ones go first.
    if (fieldattributecell::TipsApply(renderer))
        m_session.ClearFieldTips();

    // With no screen, or a buffer shorter than the screen, no cell is read; the flush and the
    // alarm below still run.
    if (size > 0 && int(cells.size()) >= size) {
        const bool doubleByteMode = m_session.DoubleByteMode();
        ScreenPainter* painter = renderer.Painter();
        const ColourPair attributeColours = renderer.Colour(ColourAttributeCharacter);

        // The buffer wraps, so the first cells can belong to a field whose attribute stands near
        // the end. After this lookup the field simply follows the attributes the loop passes.
        int field = FindFieldAttribute(0);
        CellLook look;
        // The cell `look` was computed for; none after a field attribute.
        const ScreenCell* lookCell = nullptr;
        bool shiftedOut = false;
        std::uint16_t previousFlags = 0;

        for (int address = 0; address < size;) {
            const int row = address / columns;
            const int column = address % columns;
            if (column == 0)
                previousFlags = 0;
            const ScreenCell& cell = cells[std::size_t(address)];

            if (cell.attribute) {
                field = address;
                // The next cell belongs to another field, so its look must be computed afresh even
                // if its extended bytes match. A shift-out does not reach past a field attribute
                // either.
                lookCell = nullptr;
                shiftedOut = false;
                // An attribute cell continues the column separator of the cell on its left; as
                // these flags become previousFlags, a row of adjacent attributes keeps it too.
                std::uint16_t flags = drawflag::FieldAttribute;
                if (column > 0 && (previousFlags & drawflag::ColumnSeparator))
                    flags |= drawflag::ColumnSeparator;
                previousFlags = flags;
                const QRect tip = fieldattributecell::Draw(renderer, column, row, showAttributes,
                                                           attributeColours, flags);
                if (!tip.isEmpty())
                    m_session.AddFieldTip(address, tip, FieldInfoText(row, column, cell));
                ++address;
                continue;
            }

            // Computing a look is saved while field and extended bytes stay the same, which holds
            // for most runs of text.
            if (lookCell == nullptr || !SameExtendedBytes(cell, *lookCell))
                look = GetCellAttributes(field, address, model3279, displayOptions);
            lookCell = &cell;
            if (look.blinkPresent)
                renderer.NoteBlinkingPresent();
            std::uint16_t flags = std::uint16_t(look.flags);
            QRgb foreground = LookForeground(look, renderer);
            const QRgb background = LookBackground(look, renderer);
            const bool nonDisplay = flags & drawflag::NonDisplay;
            // Double-byte drawing: after a shift-out, or in cells of the double-byte set.
            const bool doubleByteState =
                doubleByteMode && (shiftedOut || (flags & drawflag::DoubleByte));
            // The flag has done its part in doubleByteState. It is set again only when a pair is
            // really drawn, so a cell that ends up single is not drawn as double-byte.
            flags &= std::uint16_t(~drawflag::DoubleByte);

            const std::uint8_t code = cell.character;
            char16_t character = u' ';
            int width = 1;
            bool lineGraphics = false;
            // Tested before the pair case, so a shift code takes one cell of its own and pairing
            // starts at the cell after it. The state changes even in a non-display field, where
            // only the marker is withheld.
            if (code == tn3270::ShiftOut || code == tn3270::ShiftIn) {
                if (doubleByteMode)
                    shiftedOut = code == tn3270::ShiftOut;
                if (showAttributes && !nonDisplay) {
                    character = code == tn3270::ShiftOut ? u'<' : u'>';
                    foreground = attributeColours.foreground;
                }
            } else if (nonDisplay) {
                // The character stays a blank, and the marks go as well, since they would show
                // where hidden text stands.
                flags &= std::uint16_t(~(drawflag::TopMark | drawflag::Underscore));
            } else if (code == tn3270::CharDup || code == tn3270::CharFieldMark) {
                // The top mark tells these two from an asterisk or semicolon that is really in the
                // text.
                character = code == tn3270::CharDup ? u'*' : u';';
                flags |= drawflag::TopMark;
            } else if (doubleByteState && column + 1 < columns && address + 1 < size
                       && !cells[std::size_t(address + 1)].attribute) {
                // A pair that would start in the last column is drawn as two single cells:
                // a character two cells wide would run past the row.
                std::uint16_t pair =
                    std::uint16_t(code << 8 | cells[std::size_t(address + 1)].character);
                // The first cell is the high byte: 0x42 followed by 0xC1 gives 0x42C1. Two null
                // cells give 0 and are drawn as a double-byte blank.
                if (pair == 0)
                    pair = tn3270::DoubleByteBlank;
                character = m_session.FromHost(pair);
                flags |= drawflag::DoubleByte;
                // Steps over the second half, which would otherwise be drawn again as a character.
                // The pair takes its colours and flags from the first cell alone.
                width = 2;
            } else if (flags & drawflag::GraphicEscape) {
                character = painter ? MapGraphicEscape(code, *painter) : MapGraphicEscape(code);
                if (character >= u'A' && character <= u'Z')
                    flags |= drawflag::Underscore;
                // For a graphic-escape cell, mapped values below 0x20 and the digits are codes for
                // line drawing, not text, and go to DrawLineGraphics.
                lineGraphics = character < 0x20 || (character >= u'0' && character <= u'9');
            } else {
                character = m_session.FromHost(code);
                if (character < 0x20)
                    character = u' ';
            }
            previousFlags = flags;

            // The choice is made only here, after field, shift state and flags are up to date, so
            // a skipped cell still counts for those after it.
            const bool draw = !blinkPass || ((flags & drawflag::Blink) && !nonDisplay);
            if (draw) {
                if (lineGraphics) {
                    // Line graphics are drawn apart from the text run, so the text collected so
                    // far is put out first.
                    renderer.FlushTextRun();
                    renderer.DrawLineGraphics(column, row, character, foreground, background,
                                              flags);
                } else {
                    renderer.DrawCellRun(column, row, character, foreground, background, flags);
                }
            }
            address += width;
        }
    }

    // The last run has no later cell to end it.
    renderer.FlushTextRun();
    // EndWrite clears this bit once it has rung for a shown session. A bit kept for a hidden one
    // sounds at the next paint, and clearing it keeps later paints silent.
    if (m_state.lastWcc & tn3270::WccAlarm) {
        m_state.lastWcc &= std::uint8_t(~tn3270::WccAlarm);
        m_session.Alert(platform::MB_OK);
    }
}

// Draws nothing itself: after the range check it reports the change, and the view paints later.
// The count only has to be positive; it does not limit what is repainted.
void Tn3270Family::DrawCells(int start, int /*attributeAddress*/, int count)
{
    const int size = ScreenSize();
    if (count <= 0 || start < 0 || start >= size)
        return;
    m_session.MarkScreenChanged();
    m_session.ScreenChanged(m_session.CursorAddress(), false);
}

QString Tn3270Family::FieldInfoText(int row, int column, const ScreenCell& attributeCell)
{
    const int attribute = attributeCell.attribute;
    const bool isProtected = attribute & tn3270::FaProtected;
    const bool numeric = attribute & tn3270::FaNumeric;
    const int display = attribute & tn3270::FaDisplayMask;

    // Positions are shown counting from 1: an attribute at row 0, column 4 gives "1, 5, ".
    QString text = QStringLiteral("%1, %2, ").arg(row + 1).arg(column + 1);
    text += LoadResourceString(isProtected ? sessiontext::FieldProtected
                                           : sessiontext::FieldUnprotected);
    // Numeric together with protected means autoskip, so the same bit gets a different text in
    // each case.
    if (numeric)
        text += LoadResourceString(isProtected ? sessiontext::FieldAutoskip
                                               : sessiontext::FieldNumeric);
    if (display == tn3270::FaIntensified)
        text += LoadResourceString(sessiontext::FieldHighIntensity);
    // An intensified field is selectable too and gets both texts; display value 0x04 gets this one
    // alone.
    if (display == 0x04 || display == tn3270::FaIntensified)
        text += LoadResourceString(sessiontext::FieldSelectable);
    if (display == tn3270::FaNonDisplay)
        text += LoadResourceString(sessiontext::FieldNonDisplay);
    if (attribute & tn3270::FaModified)
        text += LoadResourceString(sessiontext::FieldMdtOn);
    if (attributeCell.highlighting == tn3270::HlBlink)
        text += LoadResourceString(sessiontext::FieldBlink);
    else if (attributeCell.highlighting == tn3270::HlReverse)
        text += LoadResourceString(sessiontext::FieldReverse);
    else if (attributeCell.highlighting == tn3270::HlUnderscore)
        text += LoadResourceString(sessiontext::FieldUnderscore);
    if (attributeCell.inputControl == tn3270::IcSoSiCreation)
        text += LoadResourceString(sessiontext::FieldSoSiCreation);
    return text;
}

void Tn3270Family::EraseSelection()
{
    const int size = ScreenSize();
    std::span<ScreenCell> cells = Cells();
    // A buffer shorter than the screen is passed as size 0, so that no address beyond the cells is
    // offered for erasing.
    EraseSelectedCells(m_session, int(cells.size()) < size ? 0 : size, [&](int address) {
        ScreenCell& cell = cells[std::size_t(address)];
        if (cell.attribute)
            return;
        // A negative result means the cell has no field attribute: it is then unprotected, and
        // there is no modified bit to set.
        const int field = FindFieldAttribute(address);
        if (field >= 0 && (cells[std::size_t(field)].attribute & tn3270::FaProtected))
            return;
        // Only the character changes; the cell keeps its colours and other extended bytes. The
        // field is marked modified, as after typing, so that a Read Modified from the host returns
        // it.
        cell.character = tn3270::CharBlank;
        if (field >= 0)
            cells[std::size_t(field)].attribute |= tn3270::FaModified;
    });
}
