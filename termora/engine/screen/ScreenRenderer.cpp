/*
 * Draws screen cells through a ScreenPainter, gathering neighbouring cells of like appearance into
 * one text run so that a row needs fewer drawing calls. A pass goes from BeginPass, which stores
 * the painter and works out the dirty cells, through DrawCellRun, DrawLineGraphics and
 * DrawStatusRow, to EndPass, which flushes the last run. Cell text and the status row both end in
 * DrawTextSegment, which settles the colours and inverts the selected part. The pending run is
 * measured and drawn in whatever font is selected at that moment, so it has to be flushed before
 * another font is selected.
 */
#include "termora/engine/screen/ScreenRenderer.h"

#include "termora/engine/screen/DrawFlags.h"
#include "termora/model/SessionProfileOptions.h"

#include <QPoint>
#include <algorithm>
#include <array>

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;

// Flags that change a cell's size on screen: cells differing in them never share a run.
constexpr std::uint16_t kGeometryFlags =
    drawflag::DoubleWidth | drawflag::DoubleHeight | drawflag::DoubleByte;

bool IsBlank(char16_t character)
{
    return character == u' ';
}

// Rounds up for values from 0: 30 pixels over 8-pixel cells touch 4 cells.
int CeilDiv(int value, int divisor)
{
    return (value + divisor - 1) / divisor;
}

} // namespace

ScreenRenderer::ScreenRenderer()
{
    ResetDirtyRect();
}

// An entry outside the table gives opaque black on black; the pair is static so that the returned
// reference stays valid.
const ColourPair& ScreenRenderer::Colour(int entry) const
{
    static const ColourPair kNone{};
    if (entry < 0 || entry >= static_cast<int>(m_settings.colours.size()))
        return kNone;
    return m_settings.colours[static_cast<std::size_t>(entry)];
}

// ---- One pass ----

void ScreenRenderer::BeginPass(ScreenPainter& painter, bool printing)
{
    m_painter = &painter;
    m_printing = printing;
    // A run left over from an earlier pass must not reach this painter.
    m_run.reset();
    const int columns = std::max(m_settings.columns, 0);
    const int rows = std::max(m_settings.rows, 0);
    if (printing) {
        m_dirty = QRect(0, 0, columns, rows);
        return;
    }
    const QRect clip = painter.ClipBox();
    const int cellWidth = std::max(m_settings.cellWidth, 1);
    const int cellHeight = std::max(m_settings.cellHeight, 1);
    // Left and top round down, right and bottom round up, so a partly covered cell is drawn whole:
    // a clip from 10, 20 pixels wide, over 8-pixel cells gives columns 1 to 3.
    const int left = std::clamp(clip.left() / cellWidth, 0, columns);
    const int top = std::clamp(clip.top() / cellHeight, 0, rows);
    const int right = std::clamp(CeilDiv(clip.left() + clip.width(), cellWidth), 0, columns);
    // Stops at the last screen row; DrawStatusRow draws without asking the dirty rectangle.
    const int bottom = std::clamp(CeilDiv(clip.top() + clip.height(), cellHeight), 0, rows);
    m_dirty = QRect(left, top, std::max(right - left, 0), std::max(bottom - top, 0));
}

void ScreenRenderer::EndPass()
{
    // Must come while the painter is still set, as DrawTextSegment draws nothing without one.
    if (m_painter != nullptr)
        FlushTextRun();
    m_painter = nullptr;
    m_printing = false;
}

bool ScreenRenderer::CellInDirtyRect(int column, int row, std::uint16_t flags) const
{
    // A double-width cell covers two screen columns, a double-height one two rows; it is drawn
    // when any part of it has to be.
    const bool doubleWidth = (flags & drawflag::DoubleWidth) != 0;
    // The column counts cells of the line's own width: column 5 of a double-width line covers
    // screen columns 10 and 11, and a double-byte character there covers 10 to 13.
    const int screenColumn = doubleWidth ? column * 2 : column;
    const int width = (doubleWidth ? 2 : 1) * ((flags & drawflag::DoubleByte) != 0 ? 2 : 1);
    const int height = (flags & drawflag::DoubleHeight) != 0 ? 2 : 1;
    return m_dirty.intersects(QRect(screenColumn, row, width, height));
}

// The drawing methods call this ahead of their dirty test, so blinking cells outside the current
// clip are collected too. Paper does not blink, so printing notes nothing.
void ScreenRenderer::NoteBlinkingCell(int column, int row, std::uint16_t flags)
{
    if ((flags & drawflag::Blink) == 0 || m_printing)
        return;
    const bool doubleWidth = (flags & drawflag::DoubleWidth) != 0;
    const QSize cell = SegmentCell(flags);
    m_blinkRegion += QRect(column * m_settings.cellWidth * (doubleWidth ? 2 : 1),
                           row * m_settings.cellHeight, cell.width(), cell.height());
}

// Gives the two colours a blank can show: its cell and its lines. A line value of 0 means no line
// and differs from opaque black, which is 0xFF000000.
void ScreenRenderer::BlankColours(QRgb foreground, QRgb background, std::uint16_t flags,
                                  QRgb& shown, QRgb& line) const
{
    QRgb text = 0;
    SetTextColors(foreground, background, flags, text, shown);
    // The underscore and the top mark are drawn in the text colour, so a blank with them shows it.
    line = (flags & (drawflag::Underscore | drawflag::TopMark)) != 0 ? text : 0;
}

// Compares what a blank would show instead of its attributes: a reversed blank with a blue
// foreground matches a plain one with a blue background. BlankVisible and the geometry flags must
// be equal in any case.
bool ScreenRenderer::LooksAlikeAsBlank(const TextRun& run, QRgb foreground, QRgb background,
                                       std::uint16_t flags) const
{
    constexpr std::uint16_t kShared = drawflag::BlankVisible | kGeometryFlags;
    if ((run.flags & kShared) != (flags & kShared))
        return false;
    QRgb runShown = 0;
    QRgb runLine = 0;
    QRgb cellShown = 0;
    QRgb cellLine = 0;
    BlankColours(run.foreground, run.background, run.flags, runShown, runLine);
    BlankColours(foreground, background, flags, cellShown, cellLine);
    return runShown == cellShown && runLine == cellLine;
}

void ScreenRenderer::DrawCellRun(int column, int row, char16_t character, QRgb foreground,
                                 QRgb background, std::uint16_t flags)
{
    DrawCellRun(column, row, QString(QChar{character}), foreground, background, flags);
}

// Each call brings one character, which either extends the pending run or flushes it and starts a
// new one. The character therefore appears only at a later flush, unless optimised drawing is
// disabled.
void ScreenRenderer::DrawCellRun(int column, int row, const QString& text, QRgb foreground,
                                 QRgb background, std::uint16_t flags)
{
    NoteBlinkingCell(column, row, flags);
    if (m_painter == nullptr || text.isEmpty())
        return;
    const bool blank = text.size() == 1 && IsBlank(text.at(0).unicode());
    if ((m_settings.displayOptions & dispopt::OptimisedDrawingDisabled) != 0) {
        // The pending run goes first to keep the drawing order; this path then draws each cell at
        // once, without the dirty test.
        FlushTextRun();
        DrawTextSegment(column, row, text, foreground, background, flags);
        return;
    }
    // A skipped cell leaves the run pending; the gap then makes the next drawn cell fail the
    // continuation test.
    if (!CellInDirtyRect(column, row, flags))
        return;

    if (m_run) {
        if ((flags & drawflag::FieldAttribute) != 0) {
            // A font whose glyphs do not fill the cells exactly leaves gaps a run would not cover
            // before the attribute position: draw what is pending first.
            const QSize extent = m_painter->TextExtent(m_run->text);
            const QSize cell = SegmentCell(m_run->flags);
            if (extent != QSize(m_run->characters * cell.width(), cell.height()))
                FlushTextRun();
        }
    }
    if (m_run) {
        const int cellsPerCharacter = (m_run->flags & drawflag::DoubleByte) != 0 ? 2 : 1;
        // The run's character count goes by calls, not by QChars, so marks and surrogates do not
        // shift the column. Three double-byte characters from column 10 continue at column 16.
        const bool continues =
            row == m_run->row &&
            column == m_run->column + m_run->characters * cellsPerCharacter;
        if (!continues) {
            FlushTextRun();
        } else if (foreground == m_run->foreground && background == m_run->background &&
                   flags == m_run->flags) {
            m_run->text.append(text);
            ++m_run->characters;
            // Stays true only while every character of the run is blank, which the recolouring
            // below relies on.
            m_run->allBlank = m_run->allBlank && blank;
            return;
        } else if (blank && LooksAlikeAsBlank(*m_run, foreground, background, flags)) {
            // The blank looks the same with the run's attributes, so it takes them on, and
            // allBlank keeps its value.
            m_run->text.append(text);
            ++m_run->characters;
            return;
        } else if (m_run->allBlank && LooksAlikeAsBlank(*m_run, foreground, background, flags)) {
            // This cell is not blank, since a matching blank was taken above. The blanks so far
            // take its attributes: three spaces and a green A on the same background become one
            // green run of four characters.
            m_run->foreground = foreground;
            m_run->background = background;
            m_run->flags = flags;
            m_run->text.append(text);
            ++m_run->characters;
            m_run->allBlank = false;
            return;
        } else {
            FlushTextRun();
        }
    }
    TextRun run;
    run.text = text;
    run.characters = 1;
    run.column = column;
    run.row = row;
    run.foreground = foreground;
    run.background = background;
    run.flags = flags;
    run.allBlank = blank;
    m_run = std::move(run);
}

void ScreenRenderer::FlushTextRun()
{
    if (!m_run)
        return;
    const TextRun run = std::move(*m_run);
    m_run.reset();
    DrawTextSegment(run.column, run.row, run.text, run.foreground, run.background, run.flags);
}

// The factors multiply: with cells of 8 by 16, a double-width double-byte character takes 32 by 16
// pixels.
QSize ScreenRenderer::SegmentCell(std::uint16_t flags) const
{
    const int width = m_settings.cellWidth * ((flags & drawflag::DoubleWidth) != 0 ? 2 : 1) *
                      ((flags & drawflag::DoubleByte) != 0 ? 2 : 1);
    const int height = m_settings.cellHeight * ((flags & drawflag::DoubleHeight) != 0 ? 2 : 1);
    return {width, height};
}

// The order counts: background, glyphs, then the lines and marks over them, and the selection
// last, because inverting has to cover all of these.
void ScreenRenderer::DrawTextSegment(int column, int row, const QString& text, QRgb foreground,
                                     QRgb background, std::uint16_t flags)
{
    if (m_painter == nullptr || text.isEmpty())
        return;
    QRgb textColour = 0;
    QRgb backgroundColour = 0;
    SetTextColors(foreground, background, flags, textColour, backgroundColour);

    const bool doubleWidth = (flags & drawflag::DoubleWidth) != 0;
    const int cellWidth = m_settings.cellWidth * (doubleWidth ? 2 : 1);
    const QSize cell = SegmentCell(flags);
    const int characterWidth = cell.width();
    const int height = cell.height();
    const int x = column * cellWidth;
    // The status row sits one pixel lower, leaving room for the line DrawStatusRow draws above it.
    const int y = row * m_settings.cellHeight + (row == m_settings.rows ? 1 : 0);
    // Counts characters and not QChars, so a surrogate pair or a letter with its marks takes one
    // cell.
    const int count = static_cast<int>(ScreenPainter::CharacterStarts(text).size());
    const int width = count * characterWidth;

    // Mirrors the black-and-white test in SetTextColors: there the background is white, and the
    // paper needs no fill. Change both together.
    const bool fill = !m_printing || (m_painter->ColourCount() > 2 &&
                                      (m_settings.printOptions & printopt::BlackAndWhite) == 0);
    if (fill) {
        const QSize extent = m_painter->TextExtent(text);
        // Text narrower or lower than its cells can leave strips uncovered, so the whole area is
        // filled first.
        if (extent.width() < width || extent.height() < height)
            m_painter->FillRect(QRect(x, y, width, height), backgroundColour);
    }
    m_painter->DrawText(x, y, characterWidth, text, textColour, backgroundColour);

    if ((flags & drawflag::Underscore) != 0)
        m_painter->DrawLine(QPoint(x, y + height - 1), QPoint(x + width - 1, y + height - 1),
                            textColour);
    if ((flags & drawflag::TopMark) != 0)
        m_painter->DrawLine(QPoint(x, y + 1), QPoint(x + width - 1, y + 1), textColour);
    if ((flags & drawflag::ColumnSeparator) != 0 &&
        (m_settings.terminalOptions & termopt::NoColumnSeparators) == 0) {
        const QRgb mark = Colour(screencolour::ColumnSeparator).foreground;
        // Steps by cell and not by character, so a double-byte character gets a mark under each
        // half.
        for (int cellX = x; cellX < x + width; cellX += cellWidth)
            m_painter->FillRect(QRect(cellX, y + height - 2, 1, 2), mark);
    }

    const int screenColumn = doubleWidth ? column * 2 : column;
    const int screenColumns = width / std::max(m_settings.cellWidth, 1);
    InvertSelectedPart(screenColumn, screenColumns, row,
                       (flags & drawflag::DoubleHeight) != 0 ? 2 : 1);
}

// Cells 5 to 9 with a selection of columns 3 to 6 invert only 5 and 6. This has to follow each
// redraw, which puts the pixels back to their unselected colours. A rubber band is left to
// DrawSelection.
void ScreenRenderer::InvertSelectedPart(int screenColumn, int screenColumns, int row, int rows)
{
    if (!m_selection || RubberBandSelection())
        return;
    const QRect& selection = *m_selection;
    const int left = std::max(screenColumn, selection.x());
    const int right = std::min(screenColumn + screenColumns, selection.x() + selection.width());
    if (left >= right)
        return;
    for (int r = row; r < row + rows; ++r) {
        // Also leaves out the status row and the lower half of a double-height line on the last
        // row.
        if (r >= m_settings.rows || r < selection.y() || r >= selection.y() + selection.height())
            continue;
        m_painter->InvertRect(QRect(left * m_settings.cellWidth, r * m_settings.cellHeight,
                                    (right - left) * m_settings.cellWidth, m_settings.cellHeight));
    }
}

// Attributes are resolved in a fixed order: reverse swaps the colours, non-display then hides the
// text in the already swapped background, and last come blinking on screen or the paper rules in
// print.
void ScreenRenderer::SetTextColors(QRgb foreground, QRgb background, std::uint16_t flags,
                                   QRgb& textColour, QRgb& backgroundColour) const
{
    const bool reverse = (flags & drawflag::Reverse) != 0;
    backgroundColour = reverse ? foreground : background;
    const QRgb other = reverse ? background : foreground;
    const bool nonDisplay = (flags & drawflag::NonDisplay) != 0;
    textColour = nonDisplay ? backgroundColour : other;

    if (!m_printing) {
        // In the off phase the text takes the background colour, while the cell keeps its own.
        if ((flags & drawflag::Blink) != 0 && m_blinkingPresent && !m_blinkPhase)
            textColour = backgroundColour;
        return;
    }
    // Without a painter the count is 0, which leads to the black-and-white branch.
    const int colourCount = m_painter != nullptr ? m_painter->ColourCount() : 0;
    if (colourCount < 3 || (m_settings.printOptions & printopt::BlackAndWhite) != 0) {
        backgroundColour = kWhite;
        // Hidden text stays hidden on paper.
        textColour = nonDisplay ? kWhite : m_settings.printerTextColour;
        return;
    }
    if (textColour == backgroundColour) {
        // Hidden text stays hidden, without printing a block of colour.
        textColour = kWhite;
        backgroundColour = kWhite;
    } else if (backgroundColour == Colour(screencolour::Uniform).background) {
        // The screen's uniform background becomes bare paper: with a black one, white text prints
        // black on white and green text green on white. Text on another background keeps its
        // colours.
        backgroundColour = kWhite;
        if (textColour == kWhite)
            textColour = kBlack;
    }
}

// Draws at once instead of joining a run. Lines reach the cell's edges or meet at midX and midY,
// so that the glyphs of neighbouring cells connect.
void ScreenRenderer::DrawLineGraphics(int column, int row, int glyph, QRgb foreground,
                                      QRgb background, std::uint16_t flags)
{
    if (m_painter == nullptr)
        return;
    NoteBlinkingCell(column, row, flags);
    if ((m_settings.displayOptions & dispopt::OptimisedDrawingDisabled) == 0 &&
        !CellInDirtyRect(column, row, flags))
        return;
    QRgb text = 0;
    QRgb back = 0;
    SetTextColors(foreground, background, flags, text, back);

    const bool doubleWidth = (flags & drawflag::DoubleWidth) != 0;
    const int w = m_settings.cellWidth * (doubleWidth ? 2 : 1);
    const int h = m_settings.cellHeight * ((flags & drawflag::DoubleHeight) != 0 ? 2 : 1);
    const int x = column * w;
    const int y = row * m_settings.cellHeight;
    const int right = x + w - 1;
    const int bottom = y + h - 1;
    const int midX = x + w / 2;
    const int midY = y + h / 2;
    // The second pixel falls right of or below the line, so thick lines of neighbouring cells
    // still meet.
    const int pen = m_settings.boldScreenFont ? 2 : 1;
    ScreenPainter& p = *m_painter;

    p.FillRect(QRect(x, y, w, h), back);
    const auto horizontal = [&](int lineY, int from, int to) {
        p.DrawLine(QPoint(from, lineY), QPoint(to, lineY), text, pen);
    };
    const auto vertical = [&](int lineX, int from, int to) {
        p.DrawLine(QPoint(lineX, from), QPoint(lineX, to), text, pen);
    };
    const auto character = [&](char16_t c) {
        p.DrawText(x, y, w, QString(QChar{c}), text, back);
    };

    switch (glyph) {
    case 1: {
        const std::array<QPoint, 4> diamond{QPoint(midX, y + h / 4), QPoint(right, midY),
                                            QPoint(midX, y + (3 * h) / 4), QPoint(x, midY)};
        p.FillPolygon(diamond.data(), static_cast<int>(diamond.size()), text);
        break;
    }
    case 2:
        // Sets every other pixel, shifted by one on odd rows, which gives a checkerboard
        // half-tone.
        for (int py = y; py <= bottom; ++py)
            for (int px = x + ((py - y) & 1); px <= right; px += 2)
                p.FillRect(QRect(px, py, 1, 1), text);
        break;
    case 7: character(u'\u00B0'); break;
    case 8: character(u'\u00B1'); break;
    case 30: character(u'\u00A3'); break;
    case 31: character(u'\u00B7'); break;
    case 26: character(u'<'); break;
    case 27: character(u'>'); break;
    case 29:
        character(u'=');
        // The rising stroke turns the equals sign into a not-equal sign.
        p.DrawLine(QPoint(x + w / 4, y + (3 * h) / 4), QPoint(x + (3 * w) / 4, y + h / 4), text,
                   pen);
        break;
    // Glyphs 11 to 14 are corners: two half lines that share the centre point, here from the left
    // and the top edge.
    case 11: horizontal(midY, x, midX); vertical(midX, y, midY); break;
    case 12: horizontal(midY, x, midX); vertical(midX, midY, bottom); break;
    case 13: horizontal(midY, midX, right); vertical(midX, midY, bottom); break;
    case 14: horizontal(midY, midX, right); vertical(midX, y, midY); break;
    case 15: horizontal(midY, x, right); vertical(midX, y, bottom); break;
    // Lines at one to five sixths of the height: 18 pixels give 3, 6, 9, 12 and 15. Glyph 18 falls
    // on midY and so connects with the other glyphs' horizontal lines.
    case 16: case 17: case 18: case 19: case 20:
        horizontal(y + (h * (glyph - 15)) / 6, x, right);
        break;
    case 21: vertical(midX, y, bottom); horizontal(midY, midX, right); break;
    case 22: vertical(midX, y, bottom); horizontal(midY, x, midX); break;
    case 23: horizontal(midY, x, right); vertical(midX, y, midY); break;
    case 24: horizontal(midY, x, right); vertical(midX, midY, bottom); break;
    case 25: vertical(midX, y, bottom); break;
    // The 3270 graphic-escape digits: blocks and a bullet.
    case 0x30: p.FillRect(QRect(x, y, w / 2, h), text); break;
    // Takes the rest of the width, so the halves cover an odd cell: 9 pixels split into 4 and 5.
    case 0x31: p.FillRect(QRect(x + w / 2, y, w - w / 2, h), text); break;
    case 0x32: p.FillRect(QRect(x, y, w, h / 2), text); break;
    case 0x33: p.FillRect(QRect(x, y + h / 2, w, h - h / 2), text); break;
    case 0x34: p.FillRect(QRect(x, y, w, h), text); break;
    // Taking the margin off twice keeps the block centred: a cell of 8 by 16 gets a block of 4 by
    // 8 at offset (2, 4).
    case 0x35: p.FillRect(QRect(x + w / 4, y + h / 4, w - 2 * (w / 4), h - 2 * (h / 4)), text); break;
    case 0x36: {
        // An octagon as round as a few pixels need.
        const int r = std::max(std::min(w, h) / 4, 1);
        // Half the length of the flat sides: r of 4 gives 1, while r of 2 gives 0 and the octagon
        // becomes a diamond.
        const int s = std::max((r * 5) / 12, 0);
        const std::array<QPoint, 8> bullet{
            QPoint(midX - s, midY - r), QPoint(midX + s, midY - r), QPoint(midX + r, midY - s),
            QPoint(midX + r, midY + s), QPoint(midX + s, midY + r), QPoint(midX - s, midY + r),
            QPoint(midX - r, midY + s), QPoint(midX - r, midY - s)};
        p.FillPolygon(bullet.data(), static_cast<int>(bullet.size()), text);
        break;
    }
    // A number without a case leaves just the background filled above.
    default:
        break;
    }

    InvertSelectedPart(doubleWidth ? column * 2 : column, doubleWidth ? 2 : 1, row,
                       (flags & drawflag::DoubleHeight) != 0 ? 2 : 1);
}

bool ScreenRenderer::RubberBandSelection() const
{
    return (m_settings.editOptions & editopt::RubberBandSelection) != 0;
}

// Marks the whole selection over what is already painted. Inverting undoes itself, so a second
// call over the same pixels takes the mark away again.
void ScreenRenderer::DrawSelection()
{
    if (m_painter == nullptr || !m_selection)
        return;
    const QRect& cells = *m_selection;
    const QRect pixels(cells.x() * m_settings.cellWidth, cells.y() * m_settings.cellHeight,
                       cells.width() * m_settings.cellWidth, cells.height() * m_settings.cellHeight);
    if (pixels.isEmpty())
        return;
    if (RubberBandSelection())
        m_painter->DrawRubberBand(pixels);
    else
        m_painter->InvertRect(pixels);
}

void ScreenRenderer::DrawStatusRow(const QString& statusText)
{
    if (m_painter == nullptr)
        return;
    // DrawTextSegment below bypasses the pending run, so the cells waiting in it are drawn first.
    FlushTextRun();
    const int columns = std::max(m_settings.columns, 0);
    QString text = statusText.left(columns);
    // Padding to the full width paints over the end of a longer earlier text.
    if (text.size() < columns)
        text.append(QString(columns - text.size(), QChar(u' ')));
    if (text.isEmpty())
        return;
    const ColourPair& colours = Colour(screencolour::StatusLine);
    DrawTextSegment(0, m_settings.rows, text, colours.foreground, colours.background, 0);
    QRgb line = 0;
    QRgb back = 0;
    // Taken through SetTextColors so that the line follows the same printing rules as the text.
    SetTextColors(colours.foreground, colours.background, 0, line, back);
    // With 24 rows of 16 pixels the line lies at 384 and the status text starts at 385.
    const int y = m_settings.rows * m_settings.cellHeight;
    m_painter->DrawLine(QPoint(0, y), QPoint(columns * m_settings.cellWidth - 1, y), line);
}

// ---- Dirty cells ----

void ScreenRenderer::ResetDirtyRect()
{
    // One row more than the screen has, so that the status row counts too; BeginPass replaces this
    // with the pass's own area.
    m_dirty = QRect(0, 0, std::max(m_settings.columns, 0), std::max(m_settings.rows, 0) + 1);
}
