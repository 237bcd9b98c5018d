/*
 * Builds a session's screen and printer fonts from a requested face and measures the character
 * cell they give. Create settles the face, turns the requested size into a pixel size, stretches
 * the font to the width, and derives the bold and double variants from that one normal font. The
 * two printer slots are filled apart from that, by CreatePrinterFonts or by PrintInScreenFonts,
 * which copies the screen fonts and so has to follow Create. All fonts share one array and one
 * glyph cache, and both creating methods clear that cache.
 */
#include "termora/engine/screen/ScreenFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPaintDevice>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kBoldWeight = 700;
constexpr int kNormalWeight = 400;
// Qt's widest stretch factor.
constexpr int kMaxStretch = 4000;

std::size_t Index(ScreenPainter::Font font)
{
    return static_cast<std::size_t>(font);
}

// Zero or less counts as no weight given and becomes 400; other values are held to 1 to 1000, the
// range Qt accepts.
QFont::Weight WeightOf(int weight)
{
    return static_cast<QFont::Weight>(std::clamp(weight <= 0 ? kNormalWeight : weight, 1, 1000));
}

QFontMetrics MetricsOf(const QFont& font, const QPaintDevice* device)
{
    return device != nullptr ? QFontMetrics(font, device) : QFontMetrics(font);
}

// A point is 1/72 inch: 10 points at 96 dpi give 13.33, rounded to 13. The result is at least 1,
// since Qt rejects a pixel size of 0.
int PixelsOfPoints(int points, int dpi)
{
    return std::max(static_cast<int>(std::lround(points * std::max(dpi, 1) / 72.0)), 1);
}

// The face to use for the request, and whether it stands in for one that is not installed.
QString ChooseFace(const ScreenFonts::Request& request, bool& fellBack)
{
    fellBack = !ScreenFonts::FaceInstalled(request.face);
    if (!fellBack)
        return request.face;
    if (ScreenFonts::FaceInstalled(request.fallbackFace))
        return request.fallbackFace;
    return ScreenFonts::SystemFixedFace();
}

QFont BaseFont(const QString& face, int weight)
{
    QFont font(face);
    font.setStyleHint(QFont::TypeWriter, QFont::PreferMatch);
    // Kerning would pull glyph pairs together and upset the fixed advance per cell.
    font.setKerning(false);
    font.setWeight(WeightOf(weight));
    return font;
}

// Stretches the font so that its cell is `width` pixels wide (as near as Qt's percent steps go).
void StretchToWidth(QFont& font, int width, bool scalable, const QPaintDevice* device)
{
    if (width <= 0)
        return;
    // Back to 100 percent first, because the factor is relative to the unstretched width: natural
    // 8 and wanted 10 give 125.
    font.setStretch(QFont::Unstretched);
    const int natural = ScreenFonts::MeasureCell(font, scalable, device).width();
    if (natural <= 0 || natural == width)
        return;
    font.setStretch(std::clamp(static_cast<int>(std::lround(100.0 * width / natural)), 1,
                               kMaxStretch));
}

} // namespace

// Fills every slot, the printer ones included, so that Get has a font to return before any Create
// call.
ScreenFonts::ScreenFonts()
{
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_fonts.fill(fixed);
    m_face = SystemFixedFace();
}

QString ScreenFonts::SystemFixedFace()
{
    // The system font may name an alias ("monospace"); the face it matches is what is installed.
    return QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
}

bool ScreenFonts::FaceInstalled(const QString& face)
{
    return !face.isEmpty() && QFontDatabase::hasFamily(face);
}

QSize ScreenFonts::MeasureCell(const QFont& font, bool scalable, const QPaintDevice* device)
{
    const QFontMetrics metrics = MetricsOf(font, device);
    QSize cell;
    if (scalable) {
        const QString sample = QString::fromLatin1(kSample);
        // Integer division drops the fraction: a sample 500 pixels wide gives a cell width of 8.
        cell = QSize(metrics.horizontalAdvance(sample) / static_cast<int>(sample.size()),
                     metrics.height());
    } else {
        cell = QSize(metrics.averageCharWidth(), metrics.height() + metrics.leading());
    }
    // At least one pixel each way, so that a cell size can be divided by.
    return cell.expandedTo(QSize(1, 1));
}

ScreenFonts::Result ScreenFonts::Create(const Request& request, const QPaintDevice* device)
{
    Result result;
    const QString face = ChooseFace(request, result.fellBack);
    result.face = face;
    // The requested size was meant for the missing face, so a replacement is sized by the points
    // instead.
    int height = result.fellBack ? 0 : request.height;
    int width = result.fellBack ? 0 : request.width;
    const int dpi = device != nullptr ? device->logicalDpiY() : request.dpiY;
    const bool scalable = QFontDatabase::isScalable(face);

    QFont normal = BaseFont(face, request.weight);
    if (height == 0 && !scalable && width == 0) {
        // A bitmap face: the first of its sizes as high as the points ask for becomes the size.
        const int wanted = PixelsOfPoints(request.points, dpi);
        const QList<int> sizes = QFontDatabase::pointSizes(face);
        for (const int points : sizes) {
            QFont candidate = normal;
            candidate.setPointSize(points);
            const QSize cell = MeasureCell(candidate, false, device);
            // The last size is taken even when it is too low. If the face lists no sizes, height
            // stays 0 and the points decide below.
            if (cell.height() >= wanted || points == sizes.back()) {
                height = cell.height();
                width = cell.width();
                result.sizeChosen = true;
                break;
            }
        }
    }
    result.height = height;
    result.width = width;

    if (height > 0) {
        // The cell height: the largest pixel size whose cell still fits it.
        int pixels = height;
        // A cell is usually higher than the font's pixel size, so start at the wanted height and
        // step down until the cell fits. At 1 pixel the loop ends whether it fits or not.
        normal.setPixelSize(pixels);
        while (pixels > 1 && MeasureCell(normal, scalable, device).height() > height)
            normal.setPixelSize(--pixels);
    } else if (height < 0) {
        normal.setPixelSize(-height);
    } else {
        normal.setPixelSize(PixelsOfPoints(request.points, dpi));
    }
    // Comes after the pixel size, on which the natural width depends; width 0 keeps the face's own
    // width.
    StretchToWidth(normal, width, scalable, device);

    // Glyphs drawn with the previous fonts do not fit the new ones.
    m_glyphs.Clear();
    m_face = face;
    m_scalable = scalable;
    // Any weight above 400 counts, so 500 is already bold here.
    m_bold = WeightOf(request.weight) > QFont::Normal;
    m_cell = MeasureCell(normal, scalable, device);

    QFont bold = normal;
    bold.setWeight(WeightOf(kBoldWeight));
    m_fonts[Index(ScreenPainter::Font::Normal)] = normal;
    m_fonts[Index(ScreenPainter::Font::Bold)] = bold;

    QFont doubleWidth = normal;
    // Measured afresh from the unstretched font: natural 8 and a cell of 10 give a stretch of 250.
    StretchToWidth(doubleWidth, 2 * m_cell.width(), scalable, device);
    QFont doubleWidthBold = doubleWidth;
    doubleWidthBold.setWeight(WeightOf(kBoldWeight));
    m_fonts[Index(ScreenPainter::Font::DoubleWidth)] = doubleWidth;
    m_fonts[Index(ScreenPainter::Font::DoubleWidthBold)] = doubleWidthBold;

    // Twice as high is twice as wide already: the normal font's stretch stays.
    QFont doubleHeight = normal;
    // pixelSize() can be used because each branch above sized the font in pixels; for a font sized
    // in points it would be -1.
    doubleHeight.setPixelSize(2 * normal.pixelSize());
    QFont doubleHeightBold = doubleHeight;
    doubleHeightBold.setWeight(WeightOf(kBoldWeight));
    m_fonts[Index(ScreenPainter::Font::DoubleHeight)] = doubleHeight;
    m_fonts[Index(ScreenPainter::Font::DoubleHeightBold)] = doubleHeightBold;
    return result;
}

// Leaves the screen fonts, their cell and the face name alone. A replaced face ignores the
// requested width, and the result's height stays 0 because the size comes from the points.
ScreenFonts::Result ScreenFonts::CreatePrinterFonts(const Request& request,
                                                    const QPaintDevice* device)
{
    Result result;
    const QString face = ChooseFace(request, result.fellBack);
    result.face = face;
    const bool scalable = QFontDatabase::isScalable(face);
    m_glyphs.Clear();
    QFont printer = BaseFont(face, request.weight);
    printer.setPointSize(std::max(request.points, 1));
    if (!result.fellBack)
        StretchToWidth(printer, request.width, scalable, device);
    result.width = result.fellBack ? 0 : request.width;
    QFont printerBold = printer;
    printerBold.setWeight(WeightOf(kBoldWeight));
    m_fonts[Index(ScreenPainter::Font::Printer)] = printer;
    m_fonts[Index(ScreenPainter::Font::PrinterBold)] = printerBold;
    m_printerCell = MeasureCell(printer, scalable, device);
    return result;
}

void ScreenFonts::PrintInScreenFonts()
{
    // These are copies: a later Create does not reach the printer slots until this runs again.
    m_fonts[Index(ScreenPainter::Font::Printer)] = m_fonts[Index(ScreenPainter::Font::Normal)];
    m_fonts[Index(ScreenPainter::Font::PrinterBold)] = m_fonts[Index(ScreenPainter::Font::Bold)];
    m_printerCell = m_cell;
}

const QFont& ScreenFonts::Get(ScreenPainter::Font font) const
{
    return m_fonts[Index(font)];
}

// The double sizes are computed from the normal cell, not measured, so they stay on the grid even
// where the stretch was rounded.
QSize ScreenFonts::CellSizeOf(ScreenPainter::Font font) const
{
    switch (font) {
    case ScreenPainter::Font::Normal:
    case ScreenPainter::Font::Bold:
        return m_cell;
    case ScreenPainter::Font::DoubleWidth:
    case ScreenPainter::Font::DoubleWidthBold:
        return {2 * m_cell.width(), m_cell.height()};
    case ScreenPainter::Font::DoubleHeight:
    case ScreenPainter::Font::DoubleHeightBold:
        return {2 * m_cell.width(), 2 * m_cell.height()};
    case ScreenPainter::Font::Printer:
    case ScreenPainter::Font::PrinterBold:
        return m_printerCell;
    }
    return m_cell;
}
