#pragma once
// PrintScreenPage: the screen printed as one page in a printer font of its own.
//
// The page is measured as a printer describes it: the paper, its unprintable edges and the
// printable part, in device pixels. The profile's margins (PageLayout: thousandths of an inch, or
// hundredths of a millimetre with PrintOptions 0x80) less the unprintable edges give the area the
// screen is printed in. The font search makes the printer face as high as its point size asks and
// as wide as the area's width divided by the screen's columns (the face's own width with
// PrintOptions 0x4000, one pixel narrower for a bold face); while the columns do not fit the area's
// width or a page of lines (at least the lines the page needs) its height, the font is made again
// one pixel lower, down to a height of 5. The screen is drawn in that font, at the margins or
// centred on the paper (PrintOptions 0x10), below the header line and above the footer lines: the
// header and footer in the underlined font, the footer after an underlined line of blanks.
//
// The cells themselves are drawn by the caller (the session's paint in its printing pass) with the
// fonts and the cell size handed to it; this class knows nothing of sessions. GUI thread only.

#include <QPoint>
#include <QRgb>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class QPagedPaintDevice;
class QPainter;
class ScreenFonts;
class ScreenPainter;

class PrintScreenPage
{
public:
    // What the page shows and how the profile wants it printed.
    struct Settings
    {
        int columns = 80;
        int rows = 24;
        // The header and footer lines as printed (variables expanded, as wide as the screen);
        // empty: none.
        QString header;
        QString footer;
        // PrintOptions: the status line, centring, landscape, metric margins, no width scaling.
        std::uint32_t printOptions = 0;
        // Left, top, right, bottom.
        std::array<std::int32_t, 4> margins{};
        // The printer font.
        QString face;
        int points = 10;
        int weight = 400;
        // Takes the place of a face that is not installed.
        QString fallbackFace;
        QRgb ink = 0xFF000000;
    };

    // The page of the device in its pixels, as the printer describes it.
    struct Device
    {
        QSize paper;
        // The unprintable left and top edges: where the device's (0, 0) lies on the paper.
        QPoint printableOffset;
        QSize printable;
        int dpiX = 600;
        int dpiY = 600;

        // The device's page with its page margins set to the printer's own minimum, so that its
        // (0, 0) is the corner of the printable part.
        static Device Of(QPagedPaintDevice& device);
    };

    // What the font search found; the offsets and sizes in device pixels.
    struct Metrics
    {
        // The font asked for: a negative height is the character height, a positive one the
        // cell height; the width of a character (0: the face's own).
        int fontHeight = 0;
        int fontWidth = 0;
        int characterWidth = 0;
        int lineHeight = 0;
        // The lines the page needs (the screen, the header and footer lines, the status line)
        // and the lines a page holds in the first font.
        int linesNeeded = 0;
        int linesPerPage = 0;
        // The margins less the unprintable edges, and the area inside them.
        QPoint pageOffset;
        QSize area;
        // Where the header's top-left corner lies on the device.
        QPoint origin;
    };

    // Makes the font of that height and width and gives its cell: character width and line height.
    using Measure = std::function<QSize(int height, int width)>;
    // Draws the screen's cells (and the status line) at (0, 0) of the painter in the fonts, whose
    // cell the page's character width and line height are.
    using DrawScreen = std::function<void(ScreenPainter& painter, QSize cell)>;

    // The font search and the page's offsets.
    static Metrics Fit(const Settings& settings, const Device& device, const Measure& measure);
    // Prints the page on the device (its orientation and margins set first); false when it cannot
    // be painted on.
    static bool Print(QPagedPaintDevice& device, const Settings& settings, const DrawScreen& draw);
    // Draws the page with the painter on a device of that page.
    static void Paint(QPainter& painter, const Device& device, const Settings& settings,
                      const DrawScreen& draw);

    // The header's line, and the footer's two, in the underlined font.
    static constexpr int kHeaderLines = 2;
    static constexpr int kFooterLines = 2;
    // The lowest font the search tries.
    static constexpr int kSmallestHeight = 5;

private:
    // Makes the fonts of the settings' face on the painter's device for the font search.
    static Measure MeasureWith(ScreenFonts& fonts, const Settings& settings, const QPainter& painter);
    // One title line at (0, y) in the underlined font: ink on white, underlined across the screen.
    static void DrawTitle(QPainter& painter, const ScreenFonts& fonts, const Metrics& metrics,
                          int columns, int y, const QString& text, QRgb ink);
};
