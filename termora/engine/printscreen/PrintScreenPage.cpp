/*
 * Lays out and paints one screen as a single printed page. Printing fixes the orientation, reads
 * the page's geometry and opens a painter; painting then runs the font search and draws header,
 * screen and footer downwards. The search measures through a callback that remakes one shared font
 * set, so the last size measured must be the one chosen: drawing uses whatever fonts it leaves
 * behind.
 */
#include "termora/engine/printscreen/PrintScreenPage.h"

#include "termora/engine/screen/QtScreenPainter.h"
#include "termora/engine/screen/ScreenFonts.h"
#include "termora/model/SessionProfileOptions.h"

#include <QFontMetrics>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace {

constexpr int kNormalWeight = 400;
constexpr QRgb kPaper = 0xFFFFFFFF;

// A margin in device pixels: thousandths of an inch, or hundredths of a millimetre.
int MarginPixels(std::int32_t margin, int dpi, bool metric)
{
    const std::int64_t perInch = metric ? 2540 : 1000;
    // At 600 dpi, 500 thousandths of an inch and 1270 hundredths of a millimetre both give 300
    // pixels; the 64-bit product keeps large margins from overflowing.
    return static_cast<int>(std::int64_t(std::max(margin, 0)) * dpi / perInch);
}

} // namespace

PrintScreenPage::Device PrintScreenPage::Device::Of(QPagedPaintDevice& device)
{
    const QPageLayout given = device.pageLayout();
    device.setPageMargins(given.minimumMargins(), given.units());
    // Read again, since `given` is a copy that still has the old margins.
    const QPageLayout layout = device.pageLayout();
    Device page;
    page.dpiX = std::max(device.logicalDpiX(), 1);
    page.dpiY = std::max(device.logicalDpiY(), 1);
    page.paper = layout.fullRectPixels(page.dpiY).size();
    const QRect printable = layout.paintRectPixels(page.dpiY);
    page.printableOffset = printable.topLeft();
    page.printable = printable.size();
    return page;
}

PrintScreenPage::Metrics PrintScreenPage::Fit(const Settings& settings, const Device& device,
                                              const Measure& measure)
{
    Metrics m;
    const std::uint32_t options = settings.printOptions;
    const bool metric = (options & printopt::MetricMargins) != 0;
    const int columns = std::max(settings.columns, 1);
    // The margins less the unprintable edges, each at least 0.
    const int right = device.paper.width() - device.printable.width() - device.printableOffset.x();
    const int bottom = device.paper.height() - device.printable.height() - device.printableOffset.y();
    // On paper 5100 wide with 4900 printable and both edges 100, margins of 300 pixels leave 200 a
    // side and an area 4500 wide.
    const int leftMargin = std::max(MarginPixels(settings.margins[0], device.dpiX, metric) - device.printableOffset.x(), 0);
    const int topMargin = std::max(MarginPixels(settings.margins[1], device.dpiY, metric) - device.printableOffset.y(), 0);
    const int rightMargin = std::max(MarginPixels(settings.margins[2], device.dpiX, metric) - right, 0);
    const int bottomMargin = std::max(MarginPixels(settings.margins[3], device.dpiY, metric) - bottom, 0);
    m.pageOffset = QPoint(leftMargin, topMargin);
    m.area = QSize(std::max(device.printable.width() - leftMargin - rightMargin, 1),
                   std::max(device.printable.height() - topMargin - bottomMargin, 1));

    // The face at its point size, as wide as the area allows for the columns.
    m.fontHeight = -static_cast<int>((std::int64_t(device.dpiY) * std::max(settings.points, 1) + 36) / 72);
    // An area 4500 wide gives 80 columns a width of 56, or 55 in bold. The height above is rounded
    // by the 36, half of 72: 10 points at 600 dpi give 83.
    m.fontWidth = (options & printopt::NoFontWidthScaling) ? 0 : m.area.width() / columns;
    if (settings.weight > kNormalWeight && m.fontWidth > 0)
        --m.fontWidth;
    QSize cell = measure(m.fontHeight, m.fontWidth).expandedTo(QSize(1, 1));

    // For 24 rows without a status line: 29 with both titles, 25 with neither, one line of it
    // spare.
    m.linesNeeded = settings.rows + 5 + ((options & printopt::PrintStatusLine) ? 1 : 0)
                    - (settings.header.isEmpty() ? kHeaderLines : 0)
                    - (settings.footer.isEmpty() ? kFooterLines : 0);
    // Fixed from the first font while the search goes lower. With 6000 printable pixels and lines
    // of 100 it is 58; an area 5600 high cannot hold 5800, so the search starts at 5600 / 58 = 96.
    // A start below the smallest height runs no step and keeps the first font.
    m.linesPerPage = std::max(m.linesNeeded, (device.printable.height() - 2 * cell.height()) / cell.height());

    // Lower fonts until the columns and a page of lines fit the area.
    for (int height = m.area.height() / std::max(m.linesPerPage, 1);
         (m.area.width() < columns * cell.width() || m.area.height() < m.linesPerPage * cell.height())
         && height >= kSmallestHeight;
         --height) {
        cell = measure(height, m.fontWidth).expandedTo(QSize(1, 1));
        m.fontHeight = height;
    }
    m.characterWidth = cell.width();
    m.lineHeight = cell.height();

    // Centring is worked out on the paper, but the painter's (0, 0) is the printable corner, so
    // the offset comes off: 80 columns of 50 on 5100 start at 550, drawn at 450 for an offset of
    // 100.
    if (options & printopt::CentreOnPage)
        m.origin = QPoint((device.paper.width() - m.characterWidth * columns) / 2 - device.printableOffset.x(),
                          (device.paper.height() - m.linesNeeded * m.lineHeight) / 2 - device.printableOffset.y());
    else
        m.origin = m.pageOffset;
    return m;
}

PrintScreenPage::Measure PrintScreenPage::MeasureWith(ScreenFonts& fonts, const Settings& settings,
                                                      const QPainter& painter)
{
    // Holds references to the fonts and settings, so it must not outlive them.
    return [&fonts, &settings, device = painter.device()](int height, int width) {
        ScreenFonts::Request request;
        request.face = settings.face;
        request.fallbackFace = settings.fallbackFace;
        request.weight = settings.weight;
        request.height = height;
        request.width = width;
        request.points = settings.points;
        request.dpiY = device ? device->logicalDpiY() : 96;
        fonts.Create(request, device);
        fonts.PrintInScreenFonts();
        return fonts.CellSize();
    };
}

void PrintScreenPage::DrawTitle(QPainter& painter, const ScreenFonts& fonts, const Metrics& metrics,
                                int columns, int y, const QString& text, QRgb ink)
{
    QtScreenPainter screen(painter, fonts);
    screen.DrawText(0, y, metrics.characterWidth, text, ink, kPaper);
    // The underline runs under the whole line, blanks included.
    const QFontMetrics font(fonts.Get(ScreenPainter::Font::Normal), painter.device());
    const int thickness = std::max(font.lineWidth(), 1);
    // At least a pixel below the ascent, yet with the whole stroke inside the line: ascent 80,
    // position 10, thickness 5 and line height 100 give min(90, 95) = 90.
    const int under = std::min(y + font.ascent() + std::max(font.underlinePos(), 1),
                               y + metrics.lineHeight - thickness);
    // A line, not a filled rectangle: a preview that shrinks the page still shows it.
    painter.save();
    painter.setPen(QPen(QColor::fromRgb(ink), thickness, Qt::SolidLine, Qt::FlatCap));
    // The pen centres its stroke on the path: 92.5 covers 90 to 95.
    const qreal middle = under + thickness / 2.0;
    painter.drawLine(QPointF(0, middle), QPointF(columns * metrics.characterWidth, middle));
    painter.restore();
}

void PrintScreenPage::Paint(QPainter& painter, const Device& device, const Settings& settings,
                            const DrawScreen& draw)
{
    ScreenFonts fonts;
    const Metrics metrics = Fit(settings, device, MeasureWith(fonts, settings, painter));
    const int columns = std::max(settings.columns, 1);
    painter.save();
    painter.translate(metrics.origin);
    int y = 0;
    if (!settings.header.isEmpty()) {
        DrawTitle(painter, fonts, metrics, columns, 0, settings.header, settings.ink);
        y += kHeaderLines * metrics.lineHeight;
    }
    painter.save();
    // The caller draws from (0, 0), which has to lie below the header.
    painter.translate(0, y);
    {
        QtScreenPainter screen(painter, fonts);
        draw(screen, QSize(metrics.characterWidth, metrics.lineHeight));
    }
    painter.restore();
    y += (settings.rows + ((settings.printOptions & printopt::PrintStatusLine) ? 1 : 0)) * metrics.lineHeight;
    if (!settings.footer.isEmpty()) {
        // The underlined blanks rule the screen off from the footer: after a header and 24 rows of
        // 100 pixels they lie at 2600, the footer at 2700.
        DrawTitle(painter, fonts, metrics, columns, y, QString(columns, u' '), settings.ink);
        DrawTitle(painter, fonts, metrics, columns, y + metrics.lineHeight, settings.footer, settings.ink);
    }
    painter.restore();
}

bool PrintScreenPage::Print(QPagedPaintDevice& device, const Settings& settings, const DrawScreen& draw)
{
    // Comes before the page is read, since turning it swaps the paper's width and height.
    device.setPageOrientation((settings.printOptions & printopt::Landscape) ? QPageLayout::Landscape
                                                                           : QPageLayout::Portrait);
    const Device page = Device::Of(device);
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    Paint(painter, page, settings, draw);
    painter.end();
    return true;
}
