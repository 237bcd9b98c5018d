// The character families' painting: the ring's live screen, or the history lines the view is
// scrolled back to, drawn through the screen renderer in runs of equal style. Colours come from
// the 21 entries of the VT colour scheme; double-width rows draw their left half with the double
// fonts, a double-height top row draws both rows, and line-drawing glyphs are drawn as lines
// unless the font draws them itself.
#include "termora/engine/vt/VtFamily.h"

#include "common/CodePageConverter.h"
#include "termora/engine/ports/SessionServices.h"
#include "termora/engine/screen/DrawFlags.h"
#include "termora/engine/screen/ScreenRenderer.h"
#include "termora/engine/vt/VtCellCode.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/model/TerminalFamilyCodes.h"

#include <array>
#include <optional>

namespace {

constexpr unsigned kUtf8 = 65001;
// Colour-scheme entries: the default foreground, the first and last bold colour (the normal
// entry plus kBoldOffset) and the reverse-video pair.
constexpr int kDefaultForegroundEntry = 2;
constexpr int kBoldOffset = 9;
constexpr int kLastBoldEntry = 19;
constexpr int kReverseVideoEntry = 20;

// What a cell is drawn with.
struct CellStyle
{
    QRgb text = 0;
    QRgb background = 0;
    std::uint16_t flags = 0;
    ScreenPainter::Font font = ScreenPainter::Font::Normal;
};

ScreenPainter::Font FontFor(bool bold, std::uint16_t flags, bool printing)
{
    using Font = ScreenPainter::Font;
    if (printing)
        return bold ? Font::PrinterBold : Font::Printer;
    if (flags & drawflag::DoubleHeight)
        return bold ? Font::DoubleHeightBold : Font::DoubleHeight;
    if (flags & drawflag::DoubleWidth)
        return bold ? Font::DoubleWidthBold : Font::DoubleWidth;
    return bold ? Font::Bold : Font::Normal;
}

} // namespace

void VtFamily::Paint(ScreenRenderer& renderer)
{
    renderer.ClearBlinkingPresent();
    m_doubleByteShown = false;
    ScreenPainter* painter = renderer.Painter();
    const int rows = m_screen.Rows();
    const int columns = m_screen.Columns();
    if (!painter || m_screen.Empty() || rows <= 0 || columns <= 0) {
        renderer.FlushTextRun();
        return;
    }

    const bool printing = renderer.IsPrinting();
    const bool blinkPass = renderer.InBlinkPass();
    const std::uint32_t displayOptions = m_session.DisplayOptions();
    const unsigned codePage = unsigned(m_session.AnsiCodePage());
    const bool glyphsAsLines = m_family == kFamilyVt100 || m_family == kFamilyVt220
        || (m_family == kFamilyAnsi && !m_session.FontHasLineDrawing());
    const int scrollBack = m_session.ScrollBackLines();
    const ScreenPainter::Font previousFont = painter->SelectedFont();

    // The characters of the single bytes, converted once per paint.
    std::array<std::optional<char16_t>, 256> byteCharacters;
    const auto characterOf = [&](std::uint8_t byte) {
        std::optional<char16_t>& known = byteCharacters[byte];
        if (!known && codePage == kUtf8) {
            // A UTF-8 session's single-byte cells hold the code points below 256.
            known = char16_t(byte);
        } else if (!known) {
            const QString text = CodePageConverter::fromBytes(QByteArray(1, char(byte)), codePage);
            known = text.size() == 1 ? text[0].unicode() : char16_t(0xFFFD);
        }
        return *known;
    };

    const auto styleOf = [&](const ScreenCell& cell) {
        CellStyle style;
        const std::uint8_t attribute = cell.attribute;
        style.flags = std::uint16_t(attribute & 0x0F);
        if (attribute & VtState::DoubleWidth)
            style.flags |= drawflag::DoubleWidth;
        if ((attribute & VtState::LineMask) == VtState::DoubleHeightTop)
            style.flags |= drawflag::DoubleHeight;
        bool bold = attribute & VtState::Bold;

        if (m_family == kFamilyNvt) {
            const ColourPair& uniform = renderer.Colour(0);
            style.text = uniform.foreground;
            style.background = uniform.background;
            style.font = FontFor(bold, style.flags, printing);
            return style;
        }
        int foreground = cell.foreground;
        if (bold && foreground + kBoldOffset <= kLastBoldEntry
            && !(renderer.Colour(foreground + kBoldOffset) == renderer.Colour(foreground))) {
            foreground += kBoldOffset;
            bold = false;
        }
        if (style.flags & drawflag::Blink) {
            if (displayOptions & dispopt::BlinkAsReverse)
                style.flags = std::uint16_t((style.flags ^ drawflag::Reverse) & ~drawflag::Blink);
            else
                renderer.NoteBlinkingPresent();
        }
        if ((style.flags & drawflag::Reverse) && cell.foreground == kDefaultForegroundEntry
            && cell.background == 0) {
            // The entry holds the reversed colours already: drawn as they are.
            const ColourPair& reverse = renderer.Colour(kReverseVideoEntry);
            style.text = reverse.foreground;
            style.background = reverse.background;
            style.flags &= std::uint16_t(~drawflag::Reverse);
            if (m_state.reverseScreen)
                style.flags ^= drawflag::Reverse;
        } else {
            const ColourPair& pair = renderer.Colour(foreground);
            style.text = pair.foreground;
            style.background =
                cell.background != 0 ? renderer.Colour(cell.background).foreground
                                     : pair.background;
            if (m_state.reverseScreen)
                style.flags ^= drawflag::Reverse;
        }
        style.font = FontFor(bold, style.flags, printing);
        return style;
    };

    bool clipped = false;
    for (int row = 0; row < rows; ++row) {
        const ScreenCell* cells = ViewRow(row);
        if (!cells)
            continue;
        const std::uint8_t lineAttribute = cells[0].attribute & VtState::LineMask;
        // The top half paints both rows of a double-height line.
        if (lineAttribute == VtState::DoubleHeightBottom)
            continue;
        const bool doubleWidth = lineAttribute != 0;
        const int shownColumns = doubleWidth ? columns / 2 : columns;
        // A live top half takes the renditions of its bottom half, so the two halves agree.
        const int screenRow = row - scrollBack;
        const bool mergeBelow =
            lineAttribute == VtState::DoubleHeightTop && screenRow >= 0 && screenRow + 1 < rows;
        ScreenCell* top = mergeBelow ? m_screen.Row(screenRow) : nullptr;
        const ScreenCell* below = mergeBelow ? m_screen.Row(screenRow + 1) : nullptr;

        std::optional<int> previousKey;
        CellStyle style;
        for (int column = 0; column < shownColumns; ++column) {
            if (top)
                top[column].attribute |= std::uint8_t(below[column].attribute & 0x0F);
            const ScreenCell& cell = cells[column];
            const int key = cell.attribute << 16 | cell.foreground << 8 | cell.background;
            if (key != previousKey) {
                previousKey = key;
                style = styleOf(cell);
                renderer.FlushTextRun();
                painter->SelectFont(style.font);
            }
            if (blinkPass && !(cell.attribute & VtState::Blink))
                continue;
            if ((style.flags & drawflag::DoubleHeight) && row == rows - 1 && !clipped) {
                // The lower half would fall below the screen.
                const int cellHeight = renderer.GetSettings().cellHeight;
                painter->SetClip(QRect(0, row * cellHeight,
                                       columns * renderer.GetSettings().cellWidth, cellHeight));
                clipped = true;
            }
            const bool single =
                (style.flags & drawflag::DoubleHeight) || (cell.attribute & VtState::Bold);
            if (single)
                renderer.FlushTextRun();

            const std::uint16_t flags = style.flags;
            const std::uint8_t code = cell.character;
            if (cell.characterSet == VtCellCode::WideFirst && column + 1 < shownColumns) {
                m_doubleByteShown = true;
                renderer.DrawCellRun(column, row, VtCellCode::CodeText(cell), style.text,
                                     style.background,
                                     std::uint16_t(flags | drawflag::DoubleByte));
                renderer.FlushTextRun();
                ++column;
                continue;
            }
            if (VtCellCode::IsGlyph(cell) && glyphsAsLines) {
                renderer.FlushTextRun();
                renderer.DrawLineGraphics(column, row, code, style.text, style.background, flags);
                continue;
            }
            const char16_t mark = VtCellCode::MarkOf(cell);
            if (cell.characterSet == VtCellCode::SingleByte && mark == 0) {
                const char16_t character = code < 0x20 ? char16_t(code) : characterOf(code);
                renderer.DrawCellRun(column, row, character, style.text, style.background, flags);
            } else {
                // A code point, or a character with its mark: one cell's text of its own.
                QString text;
                if (cell.characterSet == VtCellCode::SingleByte)
                    text = QString(QChar(characterOf(code))) + QChar(mark);
                else if (cell.characterSet == VtCellCode::CodePoint)
                    text = VtCellCode::CodeText(cell);
                else
                    text = QStringLiteral(" ");
                renderer.DrawCellRun(column, row, text, style.text, style.background, flags);
            }
            if (single)
                renderer.FlushTextRun();
        }
    }

    renderer.FlushTextRun();
    painter->SelectFont(previousFont);
    if (clipped)
        painter->SetClip(std::nullopt);
}
