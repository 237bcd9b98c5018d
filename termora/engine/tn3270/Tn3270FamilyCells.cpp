// The 3270 family's cell looks: drawing flags and colour-table entries of a cell, and the
// double-byte status text of the cursor's cell.
#include "termora/engine/tn3270/Tn3270Family.h"

#include "termora/engine/ports/ScreenCell.h"
#include "termora/engine/ports/SessionServices.h"
#include "termora/engine/screen/DrawFlags.h"
#include "termora/engine/tn3270/Tn3270Codes.h"
#include "termora/model/SessionProfileOptions.h"

namespace {

// The own byte of a cell, else its field's.
std::uint8_t Effective(std::uint8_t own, const ScreenCell* field, std::uint8_t ScreenCell::*member)
{
    // Zero means "not set" at both levels, so a cell can't use zero to switch off what its field
    // gives. A cell with 0 in a field with 0xF4 yields 0xF4; with no field the result is 0.
    return own ? own : (field ? field->*member : 0);
}

// The colour-table entry of a 3279 colour code: 0xF0-0xF7 entries 7-14, 0xF8-0xFF the same
// entries again (0xF8 neutral as default, 0xFA red as 0xF2); -1 for no colour code.
int Entry3279(std::uint8_t code)
{
    if (code < 0xF0)
        return -1;
    // The second range subtracts one because 0xF8 has the low digit 8 and must land on entry 7:
    // 0xF2 gives 7 + 2 = 9, and 0xFA gives 10 - 1 = 9.
    return code < 0xF8 ? Tn3270Family::Colour3279Default + (code & 0x0F) : (code & 0x0F) - 1;
}

} // namespace

// The steps build on each other: highlighting and the field attribute set the flags, intensity and
// protection pick a base entry, 3279 codes may replace it, and non-display overrides the colours
// at the end.
Tn3270Family::CellLook Tn3270Family::GetCellAttributes(int attributeAddress, int cellAddress,
                                                       bool model3279,
                                                       std::uint32_t displayOptions) const
{
    CellLook look;
    const int size = ScreenSize();
    std::span<ScreenCell> cells = const_cast<Tn3270Family*>(this)->Cells();
    if (cellAddress < 0 || cellAddress >= size || int(cells.size()) < size)
        return look;
    const ScreenCell* field = attributeAddress >= 0 && attributeAddress < size
                                  ? &cells[std::size_t(attributeAddress)]
                                  : nullptr;
    // With no field in force 0x40 stands in. It has no protected, intensified or non-display bit,
    // so an unformatted screen draws as ordinary input.
    const int attribute = field && field->attribute ? field->attribute : 0x40;
    const ScreenCell& cell = cells[std::size_t(cellAddress)];
    // The attribute's own cell gets no highlighting, intensity or 3279 colour, just the base entry
    // for its protection.
    const bool isAttributeCell = cellAddress == attributeAddress;
    const std::uint8_t highlighting = Effective(cell.highlighting, field, &ScreenCell::highlighting);

    if (!isAttributeCell) {
        if (highlighting == tn3270::HlBlink)
            look.flags |= drawflag::Blink;
        else if (highlighting == tn3270::HlReverse)
            look.flags |= drawflag::Reverse;
        else if (highlighting == tn3270::HlUnderscore)
            look.flags |= drawflag::Underscore;
        if (Effective(cell.loadedSet, field, &ScreenCell::loadedSet))
            look.flags |= drawflag::GraphicEscape;
        if (Effective(cell.characterSet, field, &ScreenCell::characterSet) == tn3270::CsDoubleByte)
            look.flags |= drawflag::DoubleByte;
        if ((attribute & tn3270::FaDisplayMask) == tn3270::FaIntensified)
            look.flags |= drawflag::Intensified;
        else if ((attribute & tn3270::FaDisplayMask) == tn3270::FaNonDisplay)
            look.flags |= drawflag::NonDisplay;
        // Blink and Reverse come from exclusive branches above, so the flip turns Reverse on.
        // blinkPresent is not set then, although the Blink flag itself stays.
        if (look.flags & drawflag::Blink) {
            if (displayOptions & dispopt::BlinkAsReverse)
                look.flags ^= drawflag::Reverse;
            else
                look.blinkPresent = true;
        }
    }

    const bool isProtected = attribute & tn3270::FaProtected;
    if ((m_session.TerminalOptions() & termopt::IdentifyInputFields) && !isProtected)
        look.flags |= drawflag::ColumnSeparator;
    const bool intensified = look.flags & drawflag::Intensified;
    int entry = intensified ? (isProtected ? ColourProtectedHigh : ColourUnprotectedHigh)
                            : (isProtected ? ColourProtectedNormal : ColourUnprotectedNormal);
    int backgroundCodeEntry = -1;
    if (model3279 && !isAttributeCell) {
        const int chosen = Entry3279(Effective(cell.foreground, field, &ScreenCell::foreground));
        // 0xF0 and 0xF8 both mean the default colour, which must not hide intensity, so the high
        // entry is kept. Another colour code wins over intensity.
        if (chosen == Colour3279Default && intensified)
            entry = isProtected ? ColourProtectedHigh : ColourUnprotectedHigh;
        else if (chosen >= 0)
            entry = chosen;
        backgroundCodeEntry = Entry3279(Effective(cell.background, field, &ScreenCell::background));
        if ((highlighting & tn3270::HlReverse) == tn3270::HlReverse)
            look.flags |= drawflag::Reverse;
    }

    look.foregroundEntry = entry;
    // A background code names an entry whose foreground colour serves as the background, hence the
    // flag. Without a code both sides come from one entry.
    if (backgroundCodeEntry >= 0) {
        look.backgroundEntry = backgroundCodeEntry;
        look.backgroundFromForeground = true;
    } else {
        look.backgroundEntry = entry;
    }
    // This has to come last because it overrides the colours chosen above: text and background
    // both take the background of ColourUniform, so the characters can't be seen.
    if (look.flags & drawflag::NonDisplay) {
        look.foregroundEntry = ColourUniform;
        look.foregroundFromBackground = true;
        look.backgroundEntry = ColourUniform;
        look.backgroundFromForeground = false;
    }
    return look;
}

QString Tn3270Family::StatusText(int address) const
{
    const int size = ScreenSize();
    std::span<ScreenCell> cells = const_cast<Tn3270Family*>(this)->Cells();
    if (!m_session.DoubleByteMode() || address < 0 || address >= size || int(cells.size()) < size)
        return QString();
    const ScreenCell& cell = cells[std::size_t(address)];
    const int field = FindFieldAttribute(address);
    if (cell.attribute || field < 0)
        return QString();
    const ScreenCell& fieldCell = cells[std::size_t(field)];
    // The field's input control is tested before any character set, so such a field reports MIXED
    // even when it holds no double-byte cell.
    if (fieldCell.inputControl == tn3270::IcSoSiCreation) {
        if (cell.character == tn3270::ShiftOut)
            return QStringLiteral("MIXED (SO)");
        if (cell.character == tn3270::ShiftIn)
            return QStringLiteral("MIXED (SI)");
        return QStringLiteral("MIXED");
    }
    if (fieldCell.characterSet == tn3270::CsDoubleByte || cell.characterSet == tn3270::CsDoubleByte)
        return QStringLiteral("DBCS");
    // Looks for one double-byte cell from the field's first character up to the next attribute,
    // going round the buffer end. The bound leaves out the field's own attribute cell.
    for (int n = 1; n < size; ++n) {
        const ScreenCell& other = cells[std::size_t((field + n) % size)];
        if (other.attribute)
            break;
        if (other.characterSet == tn3270::CsDoubleByte)
            return QStringLiteral("MIXED");
    }
    return QString();
}
