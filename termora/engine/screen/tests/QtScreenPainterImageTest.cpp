// The renderer drawing through QtScreenPainter onto an image: pixels in the cells' background
// areas and on the drawn lines (never glyph shapes), with the system's fixed-pitch font.
#include "termora/engine/screen/DrawFlags.h"
#include "termora/engine/screen/QtScreenPainter.h"
#include "termora/engine/screen/ScreenFonts.h"
#include "termora/engine/screen/ScreenRenderer.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr QRgb kImgWhite = 0xFFFFFFFF;
constexpr QRgb kImgBlack = 0xFF000000;
constexpr QRgb kImgBlue = 0xFF0000FF;
constexpr QRgb kImgYellow = 0xFFFFFF00;
constexpr QRgb kImgRed = 0xFFFF0000;
constexpr QRgb kImgGreen = 0xFF00FF00;
constexpr QRgb kImgCyan = 0xFF00FFFF;
constexpr QRgb kImgNavy = 0xFF000080;
constexpr QRgb kImgMagenta = 0xFFFF00FF;

// A 12 x 3 screen with its status row on an image, painted in passes.
class ImageScreen
{
public:
    static constexpr int kColumns = 12;
    static constexpr int kRows = 3;

    ImageScreen()
    {
        ScreenFonts::Request request;
        request.face = ScreenFonts::SystemFixedFace();
        request.height = -14;
        fonts.Create(request);
        cw = fonts.CellWidth();
        ch = fonts.CellHeight();
        ScreenRenderer::Settings& settings = renderer.GetSettings();
        settings.columns = kColumns;
        settings.rows = kRows;
        settings.cellWidth = cw;
        settings.cellHeight = ch;
        settings.colours.assign(12, ColourPair{kImgWhite, kImgBlack});
        settings.colours[1] = ColourPair{kImgCyan, kImgNavy};
        settings.colours[11] = ColourPair{kImgGreen, kImgBlack};
        image = QImage(kColumns * cw, (kRows + 1) * ch + 1, QImage::Format_RGB32);
        image.fill(kImgMagenta);
    }

    void Paint(const std::function<void(ScreenRenderer&)>& draw, QPoint origin = {})
    {
        QPainter painter(&image);
        QtScreenPainter screen(painter, fonts, origin);
        renderer.BeginPass(screen, false);
        draw(renderer);
        renderer.EndPass();
    }

    // A blank run of `count` cells.
    static void Blanks(ScreenRenderer& r, int column, int row, int count, QRgb fg, QRgb bg,
                       std::uint16_t flags)
    {
        for (int i = 0; i < count; ++i)
            r.DrawCellRun(column + i, row, u' ', fg, bg, flags);
    }

    QRgb At(int x, int y) const { return image.pixel(x, y); }

    ScreenFonts fonts;
    ScreenRenderer renderer;
    QImage image;
    int cw = 0;
    int ch = 0;
};

} // namespace

TEST(QtScreenPainterImage, CellsBackgroundsLinesAndMarks)
{
    ImageScreen s;
    ASSERT_GE(s.cw, 4);
    ASSERT_GE(s.ch, 8);
    s.Paint([](ScreenRenderer& r) {
        ImageScreen::Blanks(r, 0, 0, 2, kImgWhite, kImgBlue, 0);
        ImageScreen::Blanks(r, 2, 0, 2, kImgYellow, kImgBlue, drawflag::Reverse);
        ImageScreen::Blanks(r, 4, 0, 2, kImgRed, kImgBlack, drawflag::Underscore);
        ImageScreen::Blanks(r, 6, 0, 2, kImgWhite, kImgBlack, drawflag::ColumnSeparator);
        ImageScreen::Blanks(r, 8, 0, 1, kImgRed, kImgBlack, drawflag::TopMark);
        r.FlushTextRun();
    });
    const int cw = s.cw;
    const int ch = s.ch;
    EXPECT_EQ(s.At(cw + cw / 2, ch / 2), kImgBlue);
    EXPECT_EQ(s.At(2 * cw + 1, ch / 2), kImgYellow);
    EXPECT_EQ(s.At(3 * cw + cw - 1, ch - 1), kImgYellow);
    // Underscore on the bottom pixel row only.
    EXPECT_EQ(s.At(4 * cw + 1, ch - 1), kImgRed);
    EXPECT_EQ(s.At(6 * cw - 1, ch - 1), kImgRed);
    EXPECT_EQ(s.At(4 * cw + 1, ch - 2), kImgBlack);
    // Column-separator marks: 1 x 2 at each cell's bottom-left corner.
    EXPECT_EQ(s.At(6 * cw, ch - 1), kImgGreen);
    EXPECT_EQ(s.At(6 * cw, ch - 2), kImgGreen);
    EXPECT_EQ(s.At(7 * cw, ch - 1), kImgGreen);
    EXPECT_EQ(s.At(6 * cw, ch - 3), kImgBlack);
    EXPECT_EQ(s.At(6 * cw + 1, ch - 1), kImgBlack);
    // Top mark on the second pixel row.
    EXPECT_EQ(s.At(8 * cw + 2, 1), kImgRed);
    EXPECT_EQ(s.At(8 * cw + 2, 0), kImgBlack);
    EXPECT_EQ(s.At(8 * cw + 2, 2), kImgBlack);
    // Nothing drawn beyond the cells given.
    EXPECT_EQ(s.At(9 * cw + 1, 1), kImgMagenta);
}

TEST(QtScreenPainterImage, StatusRowAndItsLine)
{
    ImageScreen s;
    s.Paint([](ScreenRenderer& r) { r.DrawStatusRow(QString()); });
    const int top = ImageScreen::kRows * s.ch;
    EXPECT_EQ(s.At(1, top), kImgCyan);
    EXPECT_EQ(s.At(ImageScreen::kColumns * s.cw - 1, top), kImgCyan);
    EXPECT_EQ(s.At(1, top + 1 + s.ch / 2), kImgNavy);
    EXPECT_EQ(s.At(1, top - 1), kImgMagenta);
}

TEST(QtScreenPainterImage, LineGraphicsCornerAndHalfLine)
{
    ImageScreen s;
    s.Paint([](ScreenRenderer& r) {
        r.DrawLineGraphics(0, 1, 13, kImgWhite, kImgBlack, 0);
        r.DrawLineGraphics(1, 1, 18, kImgWhite, kImgBlack, 0);
        r.DrawLineGraphics(2, 1, 0x30, kImgWhite, kImgBlack, 0);
    });
    const int cw = s.cw;
    const int ch = s.ch;
    const int midX = cw / 2;
    const int midY = ch + ch / 2;
    // Right-and-down corner: lines from the middle to the right and bottom edges only.
    EXPECT_EQ(s.At(cw - 1, midY), kImgWhite);
    EXPECT_EQ(s.At(midX, 2 * ch - 1), kImgWhite);
    EXPECT_EQ(s.At(0, midY), kImgBlack);
    EXPECT_EQ(s.At(midX, ch), kImgBlack);
    // A horizontal line at half the height, across the cell, one pixel high.
    int whiteRows = 0;
    for (int y = ch; y < 2 * ch; ++y)
        if (s.At(cw + 1, y) == kImgWhite) {
            ++whiteRows;
            EXPECT_NEAR(y, midY, 1);
        }
    EXPECT_EQ(whiteRows, 1);
    EXPECT_EQ(s.At(2 * cw - 1, midY), kImgWhite);
    // Left half block.
    EXPECT_EQ(s.At(2 * cw, ch + 1), kImgWhite);
    EXPECT_EQ(s.At(3 * cw - 1, ch + 1), kImgBlack);
}

TEST(QtScreenPainterImage, SelectionInvertsAndASecondCallRestores)
{
    ImageScreen s;
    const auto screen = [](ScreenRenderer& r) {
        for (int row = 0; row < ImageScreen::kRows; ++row)
            ImageScreen::Blanks(r, 0, row, ImageScreen::kColumns, kImgWhite, kImgBlue, 0);
    };
    s.Paint(screen);
    const QImage plain = s.image;

    s.renderer.SetSelection(QRect(1, 0, 3, 2));
    s.Paint([](ScreenRenderer& r) { r.DrawSelection(); });
    EXPECT_EQ(s.At(s.cw + 1, 1), kImgYellow);
    EXPECT_EQ(s.At(4 * s.cw - 1, 2 * s.ch - 1), kImgYellow);
    EXPECT_EQ(s.At(s.cw - 1, 1), kImgBlue);
    EXPECT_EQ(s.At(s.cw + 1, 2 * s.ch), kImgBlue);
    const QImage inverted = s.image;

    s.Paint([](ScreenRenderer& r) { r.DrawSelection(); });
    EXPECT_EQ(s.image, plain);

    // A paint with the selection shows it inverted just the same.
    s.Paint(screen);
    EXPECT_EQ(s.image, inverted);
}

TEST(QtScreenPainterImage, OriginMovesDrawingAndTheDirtyRectangle)
{
    ImageScreen s;
    const int cw = s.cw;
    const int ch = s.ch;
    QPainter painter(&s.image);
    painter.setClipRect(QRect(0, 0, cw, ch));
    QtScreenPainter screen(painter, s.fonts, QPoint(2 * cw, 0));
    s.renderer.BeginPass(screen, false);
    EXPECT_EQ(s.renderer.DirtyRect(), QRect(2, 0, 1, 1));
    ImageScreen::Blanks(s.renderer, 2, 0, 1, kImgWhite, kImgBlue, 0);
    s.renderer.EndPass();
    painter.end();
    EXPECT_EQ(s.At(1, 1), kImgBlue);
    EXPECT_EQ(s.At(cw + 1, 1), kImgMagenta);
}

TEST(QtScreenPainterImage, DeviceColourCount)
{
    ScreenFonts fonts;
    QImage mono(8, 8, QImage::Format_Mono);
    QImage colour(8, 8, QImage::Format_RGB32);
    QPainter monoPainter(&mono);
    QPainter colourPainter(&colour);
    EXPECT_EQ(QtScreenPainter(monoPainter, fonts).ColourCount(), 2);
    EXPECT_GT(QtScreenPainter(colourPainter, fonts).ColourCount(), 256);
}

// A scalable face's advance is often fractional; a long run must still put every character in
// its own cell: the last one of 80 inks its cell, and nothing spills into the margin after it.
TEST(QtScreenPainterImage, ALongRunStaysOnItsCells)
{
    ScreenFonts fonts;
    ScreenFonts::Request request;
    request.face = ScreenFonts::SystemFixedFace();
    request.height = -12;
    fonts.Create(request);
    const int cw = fonts.CellWidth();
    const int ch = fonts.CellHeight();
    constexpr int kRunColumns = 80;
    QImage image((kRunColumns + 4) * cw, ch, QImage::Format_RGB32);
    image.fill(kImgBlack);
    {
        QPainter qp(&image);
        QtScreenPainter painter(qp, fonts);
        painter.DrawText(0, 0, cw, QString(kRunColumns, u'M'), kImgWhite, kImgBlack);
    }
    const auto inked = [&](int column) {
        for (int x = column * cw; x < (column + 1) * cw; ++x)
            for (int y = 0; y < ch; ++y)
                if (image.pixel(x, y) != kImgBlack)
                    return true;
        return false;
    };
    EXPECT_TRUE(inked(kRunColumns - 1));
    EXPECT_FALSE(inked(kRunColumns)) << "the run slid off its cells";
    EXPECT_FALSE(inked(kRunColumns + 1));
}

// Runs drawn as glyphs put each character where QPainter::drawText puts it alone at its cell (a
// glyph narrower than the cell in its middle): the same pixels, with the face's own width and
// with the face stretched to a wider cell. A character with a combining mark is drawn as well.
TEST(QtScreenPainterImage, GlyphRunsMatchCharactersDrawnAtTheirCells)
{
    for (const int width : {0, 13}) {
        SCOPED_TRACE(width);
        ScreenFonts fonts;
        ScreenFonts::Request request;
        request.face = ScreenFonts::SystemFixedFace();
        request.height = 17;
        request.width = width;
        fonts.Create(request);
        const int cw = fonts.CellWidth();
        const int ch = fonts.CellHeight();
        if (width > 0) {
            ASSERT_NEAR(cw, width, 1);
        }
        const QString text = QStringLiteral("AiM.|W%1e%2x").arg(QChar(0x00E9)).arg(QChar(0x0301));
        const QList<qsizetype> starts = ScreenPainter::CharacterStarts(text);
        const int count = static_cast<int>(starts.size());
        QImage ours(count * cw, ch, QImage::Format_RGB32);
        ours.fill(kImgBlack);
        {
            QPainter qp(&ours);
            QtScreenPainter painter(qp, fonts);
            painter.DrawText(0, 0, cw, text, kImgWhite, kImgBlack);
        }
        QImage alone(ours.size(), QImage::Format_RGB32);
        alone.fill(kImgBlack);
        {
            QPainter qp(&alone);
            qp.setFont(fonts.Get(ScreenPainter::Font::Normal));
            qp.setPen(QColor::fromRgba(kImgWhite));
            const QFontMetrics metrics = qp.fontMetrics();
            for (int column = 0; column < count; ++column) {
                const qsizetype end = column + 1 < count ? starts.at(column + 1) : text.size();
                const QString character = text.mid(starts.at(column), end - starts.at(column));
                const int advance = metrics.horizontalAdvance(character);
                const int offset = advance < cw ? (cw - advance) / 2 : 0;
                qp.drawText(QPoint(column * cw + offset, metrics.ascent()), character);
            }
        }
        EXPECT_EQ(ours, alone);
        // Every character inked its cell.
        for (int column = 0; column < count; ++column) {
            bool inked = false;
            for (int x = column * cw; x < (column + 1) * cw && !inked; ++x)
                for (int y = 0; y < ch && !inked; ++y)
                    inked = ours.pixel(x, y) != kImgBlack;
            EXPECT_TRUE(inked) << "column " << column;
        }
    }
}
