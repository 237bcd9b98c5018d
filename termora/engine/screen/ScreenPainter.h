#pragma once
// ScreenPainter: the few drawing operations the screen renderer uses, so that the same drawing
// code paints the view, prints a screen and runs in tests against a recorder.
//
// Coordinates are pixels of the session's screen, (0, 0) the top-left corner of the first cell;
// the implementation adds whatever origin its device needs (the view's scroll origin, a print
// offset). QtScreenPainter draws on a QPainter; tests record the calls.
//
// Drawing model: everything the screen shows is drawn from the cell buffer inside a paint (the
// view's paint event or a print pass). Code that changes cells outside a paint marks them dirty
// and asks the view to repaint them; it never draws by itself.

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QList>
#include <QString>
#include <optional>

class ScreenPainter
{
public:
    // The session's fonts (ScreenFonts creates them).
    enum class Font { Normal, Bold, DoubleWidth, DoubleWidthBold, DoubleHeight, DoubleHeightBold,
                      Printer, PrinterBold };

    virtual ~ScreenPainter() = default;

    virtual void SelectFont(Font font) = 0;
    virtual Font SelectedFont() const = 0;
    // The extent of the text in the selected font.
    virtual QSize TextExtent(const QString& text) = 0;
    // Whether the selected font has a glyph for the character.
    virtual bool HasGlyph(char32_t character) = 0;

    // The text with its top-left corner at (x, y), one character every `characterWidth` pixels,
    // each character's cell (characterWidth by the font's cell height) filled with the background
    // first (opaque text). A character is a code point with the combining marks that follow it.
    virtual void DrawText(int x, int y, int characterWidth, const QString& text, QRgb textColour,
                          QRgb background) = 0;
    virtual void FillRect(const QRect& rect, QRgb colour) = 0;
    // The characters of a text as DrawText places them: each starts at the returned offsets (a
    // code point, its low surrogate and its combining marks make one).
    static QList<qsizetype> CharacterStarts(const QString& text);
    // A line `width` pixels wide from `from` to `to`, both ends included; the extra pixels of a
    // wider line lie right of a vertical line and below a horizontal one.
    virtual void DrawLine(QPoint from, QPoint to, QRgb colour, int width = 1) = 0;
    // A filled polygon without an outline.
    virtual void FillPolygon(const QPoint* points, int count, QRgb colour) = 0;
    // Inverts the pixels of the rectangle; inverting twice restores them.
    virtual void InvertRect(const QRect& rect) = 0;
    // The rubber-band selection: a 2-pixel inside frame and a backward-diagonal hatch, both light
    // grey (192, 192, 192), over what is drawn.
    virtual void DrawRubberBand(const QRect& rect) = 0;

    // Limits drawing to the rectangle, or lifts the limit (nullopt): a double-height line on the
    // last row must not draw below the screen.
    virtual void SetClip(const std::optional<QRect>& /*rect*/) {}
    // The part of the screen this paint has to draw (the whole screen when printing).
    virtual QRect ClipBox() const = 0;
    // The region (screen pixels) the paint may change; the clip box where the device knows no
    // finer one.
    virtual QRegion ClipRegion() const { return QRegion(ClipBox()); }
    // The colours the device can show: 2 for a black-and-white printer; many on screen.
    virtual int ColourCount() const = 0;
};
