// bench_screen_paint: how fast the screen renderer paints a full 43 x 80 colour screen.
//
// The screen holds rows of text in runs of seven colours on two backgrounds, some runs reversed
// and some underscored, with column-separator marks on a few; the status row is drawn too. Each
// frame is one whole paint pass (every cell through the renderer's batching and QtScreenPainter)
// onto an offscreen image, and the program prints frames per second. Beside it, in the same run,
// the same characters are drawn with plain QPainter::drawText one row string at a time in one
// colour on a cleared image, as a figure of what drawing the text costs at all, and the ratio.
//
// It measures and prints; it asserts nothing about time. Usage: bench_screen_paint [frames]
#include "termora/engine/screen/DrawFlags.h"
#include "termora/engine/screen/QtScreenPainter.h"
#include "termora/engine/screen/ScreenFonts.h"
#include "termora/engine/screen/ScreenRenderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kRows = 43;
constexpr int kColumns = 80;

struct BenchCell
{
    char16_t character;
    QRgb foreground;
    QRgb background;
    std::uint16_t flags;
};

constexpr QRgb kPalette[] = {0xFF00FF00, 0xFF40C0FF, 0xFFFF4040, 0xFFFFFFFF,
                             0xFFFFFF00, 0xFFFF80FF, 0xFF00FFFF};

// Rows of runs 5 to 12 cells long, each run in its own colour, every fourth reversed, every fifth
// underscored, every seventh with column separators; a blank between runs.
std::vector<BenchCell> BuildScreen()
{
    std::vector<BenchCell> cells;
    cells.reserve(kRows * kColumns);
    int run = 0;
    for (int row = 0; row < kRows; ++row) {
        int column = 0;
        while (column < kColumns) {
            const int length = 5 + (run * 7 + row) % 8;
            const QRgb foreground = kPalette[run % 7];
            const QRgb background = (run % 3 == 0) ? 0xFF000080 : 0xFF000000;
            std::uint16_t flags = 0;
            if (run % 4 == 0)
                flags |= drawflag::Reverse;
            if (run % 5 == 0)
                flags |= drawflag::Underscore;
            if (run % 7 == 0)
                flags |= drawflag::ColumnSeparator;
            for (int i = 0; i < length && column < kColumns; ++i, ++column)
                cells.push_back({static_cast<char16_t>(u'A' + (row + column) % 26), foreground,
                                 background, flags});
            if (column < kColumns) {
                cells.push_back({u' ', foreground, background, 0});
                ++column;
            }
            ++run;
        }
    }
    return cells;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(std::atoi(argv[1]), 1) : 300;

    ScreenFonts fonts;
    ScreenFonts::Request request;
    request.face = ScreenFonts::SystemFixedFace();
    request.height = -14;
    fonts.Create(request);
    const int cw = fonts.CellWidth();
    const int ch = fonts.CellHeight();

    ScreenRenderer renderer;
    ScreenRenderer::Settings& settings = renderer.GetSettings();
    settings.columns = kColumns;
    settings.rows = kRows;
    settings.cellWidth = cw;
    settings.cellHeight = ch;
    settings.colours.assign(12, ColourPair{0xFF00FF00, 0xFF000000});
    settings.colours[1] = ColourPair{0xFF00FFFF, 0xFF202020};
    settings.colours[11] = ColourPair{0xFF808080, 0xFF000000};

    const std::vector<BenchCell> screen = BuildScreen();
    const QString status = QStringLiteral("TA@     X SYSTEM    1:BENCH");
    QImage image(kColumns * cw, (kRows + 1) * ch + 1, QImage::Format_RGB32);

    const auto paintOurs = [&] {
        QPainter painter(&image);
        QtScreenPainter screenPainter(painter, fonts);
        renderer.BeginPass(screenPainter, false);
        for (int i = 0; i < static_cast<int>(screen.size()); ++i) {
            const BenchCell& cell = screen[static_cast<std::size_t>(i)];
            renderer.DrawCellRun(i % kColumns, i / kColumns, cell.character, cell.foreground,
                                 cell.background, cell.flags);
        }
        renderer.FlushTextRun();
        renderer.DrawStatusRow(status);
        renderer.EndPass();
        renderer.ResetDirtyRect();
    };

    std::vector<QString> rowTexts(kRows);
    for (int i = 0; i < static_cast<int>(screen.size()); ++i)
        rowTexts[static_cast<std::size_t>(i / kColumns)].append(
            QChar(screen[static_cast<std::size_t>(i)].character));
    const QFont& font = fonts.Get(ScreenPainter::Font::Normal);
    const auto paintPlain = [&] {
        QPainter painter(&image);
        painter.setFont(font);
        painter.fillRect(image.rect(), Qt::black);
        painter.setPen(QColor(0, 255, 0));
        const int ascent = painter.fontMetrics().ascent();
        for (int row = 0; row < kRows; ++row)
            painter.drawText(0, row * ch + ascent, rowTexts[static_cast<std::size_t>(row)]);
        painter.drawText(0, kRows * ch + 1 + ascent, status);
    };

    // One frame each first, so font caches are warm for both.
    paintOurs();
    paintPlain();

    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
        paintOurs();
    const double oursSeconds = SecondsSince(start);

    start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
        paintPlain();
    const double plainSeconds = SecondsSince(start);

    std::printf("screen: %d x %d cells of %d x %d pixels, face %s\n", kColumns, kRows, cw, ch,
                qPrintable(fonts.FaceName()));
    std::printf("renderer:           %d frames in %.3f s: %.1f frames/s\n", frames, oursSeconds,
                frames / oursSeconds);
    std::printf("plain drawText rows: %d frames in %.3f s: %.1f frames/s\n", frames, plainSeconds,
                frames / plainSeconds);
    std::printf("ratio renderer/plain (time per frame): %.2f\n", oursSeconds / plainSeconds);
    return 0;
}
