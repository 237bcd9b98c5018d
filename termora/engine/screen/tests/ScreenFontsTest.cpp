// The screen fonts: sizes from the request, the cell-size rule, the fall-back face.
#include "termora/engine/screen/ScreenFonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

// The fall-back test expects this same face when the requested one is missing, so asking for it by
// name must not fall back.
QString FixedFace()
{
    return ScreenFonts::SystemFixedFace();
}

} // namespace

TEST(ScreenFonts, ScalableFaceCellIsTheSampleWidthOverSixtyTwo)
{
    ScreenFonts fonts;
    ScreenFonts::Request request;
    request.face = FixedFace();
    // A negative height is the character height in pixels: -15 asks for a 15-pixel font, the rule
    // the size cases check with -16.
    request.height = -15;
    const ScreenFonts::Result result = fonts.Create(request);
    // The rule checked below is the one for scalable faces, so the test stops here for any other.
    ASSERT_TRUE(fonts.Scalable());
    EXPECT_FALSE(result.fellBack);
    EXPECT_EQ(fonts.FaceName(), FixedFace());
    const QFontMetrics metrics(fonts.Get(ScreenPainter::Font::Normal));
    // Whole-number division drops the remainder: a sample 560 pixels wide gives a cell width of 9.
    EXPECT_EQ(fonts.CellWidth(), metrics.horizontalAdvance(QString::fromLatin1(ScreenFonts::kSample)) / 62);
    EXPECT_EQ(fonts.CellHeight(), metrics.height());
    EXPECT_EQ(fonts.Get(ScreenPainter::Font::Bold).weight(), QFont::Bold);
    EXPECT_EQ(fonts.CellSizeOf(ScreenPainter::Font::DoubleHeight), fonts.CellSize() * 2);
}

TEST(ScreenFontsSizes, RequestedSizesGiveTheCell)
{
    struct SizeCase
    {
        const char* name;
        int height;
        int width;
        int points;
        int dpi;
    };
    // The height picks the rule: above 0 it is the cell's height, below 0 the character's, and 0
    // leaves the size to points and dpi. The points of the first three cases must therefore have
    // no effect.
    const SizeCase cases[] = {
        {"cell height and width", 20, 11, 10, 96},
        {"cell height, the face's width", 18, 0, 10, 96},
        {"character height", -16, 0, 10, 96},
        {"points at 96 dpi", 0, 0, 12, 96},
        {"points at 144 dpi", 0, 0, 12, 144},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenFonts fonts;
        ScreenFonts::Request request;
        request.face = FixedFace();
        request.height = c.height;
        request.width = c.width;
        request.points = c.points;
        request.dpiY = c.dpi;
        fonts.Create(request);
        // The font is fitted into the requested cell and may leave up to 3 pixels unused: a height
        // of 20 accepts 17 to 20.
        if (c.height > 0) {
            EXPECT_LE(fonts.CellHeight(), c.height);
            EXPECT_GE(fonts.CellHeight(), c.height - 3);
        } else {
            // 12 points give 12 * 96 / 72 = 16 pixels at 96 dpi and 24 at 144.
            const int pixels = c.height < 0 ? -c.height : c.points * c.dpi / 72;
            EXPECT_EQ(fonts.Get(ScreenPainter::Font::Normal).pixelSize(), pixels);
            EXPECT_GE(fonts.CellHeight(), pixels);
        }
        // Width 0 keeps the face's own width, which depends on the machine's face, so there is no
        // number to compare.
        if (c.width > 0) {
            EXPECT_NEAR(fonts.CellWidth(), c.width, 1);
        }
        // The double-width fonts are twice as wide as the cell.
        const QSize doubleWidth = ScreenFonts::MeasureCell(
            fonts.Get(ScreenPainter::Font::DoubleWidth), fonts.Scalable());
        // One pixel of slack, because the double-width font is measured itself and not computed
        // from the cell.
        EXPECT_NEAR(doubleWidth.width(), 2 * fonts.CellWidth(), 1);
        EXPECT_EQ(doubleWidth.height(), fonts.CellHeight());
    }
}

TEST(ScreenFonts, MissingFaceFallsBackAndSaysSo)
{
    ScreenFonts fonts;
    ScreenFonts::Request request;
    request.face = QStringLiteral("No Such Face Termora 7Q");
    request.height = 20;
    request.width = 11;
    request.points = 9;
    request.dpiY = 96;
    const ScreenFonts::Result result = fonts.Create(request);
    EXPECT_TRUE(result.fellBack);
    EXPECT_EQ(result.face, FixedFace());
    // The fall-back discards the requested 20 x 11 cell and sizes the font from the points
    // instead: 9 * 96 / 72 = 12 pixels.
    EXPECT_EQ(result.height, 0);
    EXPECT_EQ(result.width, 0);
    EXPECT_EQ(fonts.FaceName(), FixedFace());
    EXPECT_EQ(fonts.Get(ScreenPainter::Font::Normal).pixelSize(), 12);

    // A named fall-back face still counts as falling back. The flag describes one Create call, so
    // it is false again once the same object gets a face that exists.
    request.fallbackFace = FixedFace();
    EXPECT_TRUE(fonts.Create(request).fellBack);
    request.face = FixedFace();
    EXPECT_FALSE(fonts.Create(request).fellBack);
}

TEST(ScreenFonts, PrinterFontsAreMeasuredApart)
{
    ScreenFonts fonts;
    ScreenFonts::Request screen;
    screen.face = FixedFace();
    screen.height = -12;
    fonts.Create(screen);
    // Taken before the printer fonts are created, to show that creating them leaves the screen
    // cell as it was.
    const QSize screenCell = fonts.CellSize();
    ScreenFonts::Request printer;
    printer.face = FixedFace();
    printer.points = 30;
    fonts.CreatePrinterFonts(printer);
    EXPECT_EQ(fonts.CellSize(), screenCell);
    EXPECT_GT(fonts.PrinterCellSize().height(), screenCell.height());
    EXPECT_EQ(fonts.CellSizeOf(ScreenPainter::Font::PrinterBold), fonts.PrinterCellSize());
    EXPECT_EQ(fonts.Get(ScreenPainter::Font::PrinterBold).weight(), QFont::Bold);
}
