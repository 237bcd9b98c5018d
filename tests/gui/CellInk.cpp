#include "tests/gui/CellInk.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdlib>
#include <map>

namespace {

// A pixel is ink when one of its colour channels differs from the background's by more than
// this: the faint edge a glyph's smoothing leaves in the cell next to it is not.
constexpr int kInkContrast = 0x60;
// A cell has ink from this many ink pixels on.
constexpr int kInkPixels = 2;

bool isInk(QRgb pixel, QRgb background)
{
    return std::abs(qRed(pixel) - qRed(background)) > kInkContrast
           || std::abs(qGreen(pixel) - qGreen(background)) > kInkContrast
           || std::abs(qBlue(pixel) - qBlue(background)) > kInkContrast;
}

} // namespace

QImage CellInk::grab(const QRect& global)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QImage();
    // Window 0 is the root window: the pixels of every window as they stand on the screen.
    return screen->grabWindow(0, global.x(), global.y(), global.width(), global.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QString CellInk::rowPattern(const QImage& picture, int row, int columns, int cellWidth,
                            int cellHeight)
{
    const int top = row * cellHeight;
    const int width = std::min(columns * cellWidth, picture.width());
    std::map<QRgb, int> counts;
    for (int y = top; y < top + cellHeight && y < picture.height(); ++y)
        for (int x = 0; x < width; ++x)
            ++counts[picture.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (const auto& [colour, count] : counts) {
        if (count > most) {
            most = count;
            background = colour;
        }
    }

    QString pattern;
    for (int column = 0; column < columns; ++column) {
        int ink = 0;
        for (int y = top; y < top + cellHeight && y < picture.height(); ++y)
            for (int x = column * cellWidth; x < (column + 1) * cellWidth && x < picture.width();
                 ++x)
                if (isInk(picture.pixel(x, y), background))
                    ++ink;
        pattern.append(ink >= kInkPixels ? u'#' : u' ');
    }
    return pattern;
}

QString CellInk::textPattern(const QString& text)
{
    QString pattern;
    for (const QChar character : text)
        pattern.append(character == u' ' ? u' ' : u'#');
    return pattern;
}
