#pragma once
// ScreenRenderer: turns the cells a terminal family walks into drawn text runs.
//
// A paint (the view's paint event, or a print pass) goes like this: the session calls BeginPass
// with a painter, the family's Paint slot calls DrawCellRun for every cell in row order (and
// DrawLineGraphics for line-drawing cells), then FlushTextRun; the session draws the selection
// and the status row and calls EndPass. Cells are batched into runs of equal colours and flags
// on one row and each run is drawn with DrawTextSegment: background, text, underscore, top mark,
// column-separator marks, then the inverted part of a reverse-video selection.
//
// Only cells inside the dirty rectangle are drawn. On screen it is the painter's clip box in
// cells; when printing it is the whole screen. ResetDirtyRect makes it the whole screen again
// after each paint.
//
// The renderer holds no cells and knows no family: the settings (sizes, cell size, option words,
// colour table, selection) are the session's, set before each pass. GUI thread only.

#include "termora/engine/screen/ScreenColours.h"
#include "termora/engine/screen/ScreenPainter.h"

#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>

class ScreenRenderer
{
public:
    // What the session decides and the renderer draws by.
    struct Settings
    {
        int columns = 80;
        int rows = 24;
        // Pixels of one character cell of the screen font (or of the printer font while printing).
        int cellWidth = 8;
        int cellHeight = 16;
        // The screen font is heavier than normal (line graphics are then drawn 2 pixels wide).
        bool boldScreenFont = false;
        std::uint32_t displayOptions = 0;
        std::uint32_t editOptions = 0;
        std::uint32_t printOptions = 0;
        std::uint32_t terminalOptions = 0;
        // The printer font's colour (used when printing in black and white).
        QRgb printerTextColour = 0xFF000000;
        // The session's colour table; entry 0 uniform, 1 status line, 11 column separators.
        ColourTable colours;
    };

    ScreenRenderer();

    Settings& GetSettings() { return m_settings; }
    const Settings& GetSettings() const { return m_settings; }
    const ColourPair& Colour(int entry) const;

    // ---- One pass ----

    // Starts a paint on the painter: empties the text run and takes the dirty rectangle from the
    // painter's clip box (the whole screen when printing). The status row does not count as a
    // screen row.
    void BeginPass(ScreenPainter& painter, bool printing);
    // Draws what is pending; the painter is no longer used.
    void EndPass();
    bool InPass() const { return m_painter != nullptr; }
    bool IsPrinting() const { return m_printing; }
    ScreenPainter* Painter() const { return m_painter; }

    // Adds one cell to the pending run, or draws it: the cell is skipped outside the dirty
    // rectangle; a cell that does not continue the run, or whose colours or flags differ, flushes
    // it first (a blank joins a run that agrees in the flags a blank shows). With optimised
    // drawing disabled every cell is drawn on its own.
    void DrawCellRun(int column, int row, char16_t character, QRgb foreground, QRgb background,
                     std::uint16_t flags);
    // The same for a cell whose character is more than one UTF-16 unit (a code point beyond the
    // basic plane, a character with its combining marks).
    void DrawCellRun(int column, int row, const QString& character, QRgb foreground,
                     QRgb background, std::uint16_t flags);
    // Draws the pending run, if any.
    void FlushTextRun();
    // Draws a run of text at the cell position (row == rows is the status row).
    void DrawTextSegment(int column, int row, const QString& text, QRgb foreground, QRgb background,
                         std::uint16_t flags);
    // The text and background colours for the cell colours and flags, on screen or on paper.
    void SetTextColors(QRgb foreground, QRgb background, std::uint16_t flags, QRgb& textColour,
                       QRgb& backgroundColour) const;
    // One cell as line graphics: a blank in its colours, then the glyph's lines (corners,
    // crossings, horizontal lines at sixths, verticals, diamond, checkerboard; the digits 0x30 to
    // 0x36 blocks and a bullet) in the text colour.
    void DrawLineGraphics(int column, int row, int glyph, QRgb foreground, QRgb background,
                          std::uint16_t flags);

    // The selection in cells, or none: x() and y() are the left column and top row, width() and
    // height() the count of columns and rows (so x() + width() is the exclusive right column).
    void SetSelection(std::optional<QRect> cells) { m_selection = cells; }
    const std::optional<QRect>& Selection() const { return m_selection; }
    bool RubberBandSelection() const;
    // The selection as a rubber band or inverted (a second inverting call restores the pixels).
    void DrawSelection();
    // The status row: the status text cut or padded to the screen width as one segment in colour
    // entry 1, then a one-pixel line in its text colour across the screen at the row's top.
    void DrawStatusRow(const QString& statusText);

    // ---- Dirty cells ----

    // Columns and rows (right and bottom exclusive) that the running paint draws.
    const QRect& DirtyRect() const { return m_dirty; }
    // The whole screen and the status row.
    void ResetDirtyRect();

    // ---- Blinking ----

    // A paint saw blinking cells (the blink tick then starts blink passes).
    void NoteBlinkingPresent() { m_blinkingPresent = true; }
    void ClearBlinkingPresent()
    {
        m_blinkingPresent = false;
        m_blinkRegion = QRegion();
    }
    bool BlinkingPresent() const { return m_blinkingPresent; }
    // The screen pixels of the blinking cells the family walked since the paint began (a blink
    // pass repaints only them).
    const QRegion& BlinkRegion() const { return m_blinkRegion; }
    // Blinking cells visible (true) or hidden.
    bool BlinkPhase() const { return m_blinkPhase; }
    void ToggleBlinkPhase() { m_blinkPhase = !m_blinkPhase; }
    // The running paint only redraws blinking cells.
    bool InBlinkPass() const { return m_blinkPass; }
    void SetBlinkPass(bool on) { m_blinkPass = on; }

private:
    struct TextRun
    {
        QString text;
        // The cells' characters in the text.
        int characters = 0;
        int column = 0;
        int row = 0;
        QRgb foreground = 0;
        QRgb background = 0;
        std::uint16_t flags = 0;
        bool allBlank = true;
    };

    bool CellInDirtyRect(int column, int row, std::uint16_t flags) const;
    // A cell with the blink flag joins the blink region (on screen only).
    void NoteBlinkingCell(int column, int row, std::uint16_t flags);
    // One character's cell of a segment with the flags, in pixels.
    QSize SegmentCell(std::uint16_t flags) const;
    // The colour a blank shows (its background) and, with underscore or top mark, its line colour.
    void BlankColours(QRgb foreground, QRgb background, std::uint16_t flags, QRgb& shown,
                      QRgb& line) const;
    // A blank with these colours and flags would look the same in the run.
    bool LooksAlikeAsBlank(const TextRun& run, QRgb foreground, QRgb background,
                           std::uint16_t flags) const;
    // Inverts the part of the cells (screen columns, rows) that lies in an inverted selection.
    void InvertSelectedPart(int screenColumn, int screenColumns, int row, int rows);

    Settings m_settings;
    ScreenPainter* m_painter = nullptr;
    bool m_printing = false;
    QRect m_dirty;
    std::optional<TextRun> m_run;
    std::optional<QRect> m_selection;
    bool m_blinkingPresent = false;
    QRegion m_blinkRegion;
    bool m_blinkPhase = true;
    bool m_blinkPass = false;
};
