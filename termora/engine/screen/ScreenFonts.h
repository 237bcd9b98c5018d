#pragma once
// ScreenFonts: a session's fonts and the character cell they give.
//
// From one face the screen fonts are made: normal and bold (weight 700), double width (twice the
// cell width) and double height (twice the cell height and twice the width), each normal and
// bold; the printer fonts (normal and bold) come from the printer face for print passes. The cell
// size is measured on the normal font: for a scalable face the width of a 62-character sample
// divided by 62 and the sample's height, else the average character width and the height plus
// the leading.
//
// A face that is not installed is replaced by the system's fixed-pitch font (or by the fallback
// face the request names); the result says so, and gives the face and size that the session then
// puts into its profile. GUI thread only.

#include "termora/engine/screen/GlyphCache.h"
#include "termora/engine/screen/ScreenPainter.h"

#include <QFont>
#include <QSize>
#include <QString>
#include <array>

class QPaintDevice;

class ScreenFonts
{
public:
    // What the profile asks for.
    struct Request
    {
        QString face;
        // Greater than 0: the cell height in pixels, with `width` the character width in pixels
        // (0: the face's own width at that height). Less than 0: the character height in pixels,
        // the face's own width. 0: the size by `points`.
        int height = 0;
        int width = 0;
        int points = 10;
        // Weight of the profile's font (400 normal, 700 bold; 0 counts as normal).
        int weight = 400;
        // The device's vertical resolution, dots per inch, to turn points into pixels.
        int dpiY = 96;
        // Takes the place of a face that is not installed; empty: the system's fixed-pitch font.
        QString fallbackFace;
    };

    // What became of the request.
    struct Result
    {
        // The face asked for is not installed; `face` is the one used instead, with height and
        // width 0 (the size then comes from the points).
        bool fellBack = false;
        // A bitmap face sized by points picked one of its sizes: `height` and `width` are that
        // size, to be kept in the profile.
        bool sizeChosen = false;
        QString face;
        int height = 0;
        int width = 0;
    };

    // The 62-character sample a scalable face's cell width is measured on.
    static constexpr const char* kSample =
        "AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz1234567890";

    ScreenFonts();

    // Makes the six screen fonts and measures the cell (on `device` when given, so that its
    // resolution counts).
    Result Create(const Request& request, const QPaintDevice* device = nullptr);
    // Makes the printer fonts of the face at the point size (with `width` > 0 that character width
    // in the device's pixels), measured on the printing device.
    Result CreatePrinterFonts(const Request& request, const QPaintDevice* device = nullptr);
    // The printer fonts become the normal and bold screen fonts with their cell (a print pass
    // whose screen fonts were made for the printer).
    void PrintInScreenFonts();

    const QFont& Get(ScreenPainter::Font font) const;
    // Pixels of one character cell of the normal screen font.
    QSize CellSize() const { return m_cell; }
    int CellWidth() const { return m_cell.width(); }
    int CellHeight() const { return m_cell.height(); }
    // Pixels of one character cell of the printer font.
    QSize PrinterCellSize() const { return m_printerCell; }
    // The cell one character of the font covers: the double fonts cover two cells' width (and the
    // double-height ones two cells' height).
    QSize CellSizeOf(ScreenPainter::Font font) const;
    // The screen face is scalable (the "TrueType" face of the cell-size rule).
    bool Scalable() const { return m_scalable; }
    // The screen font is heavier than normal.
    bool Bold() const { return m_bold; }
    // The face the screen fonts use.
    QString FaceName() const { return m_face; }
    // The glyphs the fonts have drawn (a cache: painting through a const ScreenFonts fills it).
    GlyphCache& Glyphs() const { return m_glyphs; }

    // The cell size of a font by the rule above.
    static QSize MeasureCell(const QFont& font, bool scalable, const QPaintDevice* device = nullptr);
    // Whether the face is installed.
    static bool FaceInstalled(const QString& face);
    // The installed face the system's fixed-pitch font resolves to.
    static QString SystemFixedFace();

private:
    std::array<QFont, 8> m_fonts;
    QSize m_cell{8, 16};
    QSize m_printerCell{8, 16};
    bool m_scalable = true;
    bool m_bold = false;
    QString m_face;
    mutable GlyphCache m_glyphs;
};
