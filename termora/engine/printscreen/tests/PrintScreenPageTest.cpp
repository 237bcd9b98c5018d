// The printed page of a screen: the margins, the page offset and the font search as a table of
// settings against a measured fake face; the underlined header and footer lines on a picture.
#include "termora/engine/printscreen/PrintScreenPage.h"

#include "termora/model/SessionProfileOptions.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A fake face: a negative height is the character height, whose cell is a quarter higher; a
// positive height is the cell height. Without a width the character is 3/5 of its height wide.
QSize FakeCell(int height, int width)
{
    const int cellHeight = height < 0 ? -height * 5 / 4 : height;
    const int characterHeight = height < 0 ? -height : height;
    return {width > 0 ? width : characterHeight * 3 / 5, cellHeight};
}

// A4 at 600 dots per inch, 100 pixels unprintable on every edge.
PrintScreenPage::Device A4()
{
    PrintScreenPage::Device device;
    device.paper = QSize(4961, 7016);
    device.printableOffset = QPoint(100, 100);
    device.printable = QSize(4761, 6816);
    return device;
}

struct FitCase
{
    const char* name;
    std::array<std::int32_t, 4> margins;
    std::uint32_t options;
    int rows;
    bool titles;
    int weight;
    // Expected.
    QPoint pageOffset;
    QSize area;
    int fontHeight;
    int characterWidth;
    int lineHeight;
    int linesPerPage;
    QPoint origin;
};

class PrintScreenPageFit : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(PrintScreenPageFit, MarginsFontAndOffset)
{
    const FitCase& c = GetParam();
    PrintScreenPage::Settings settings;
    settings.rows = c.rows;
    settings.margins = c.margins;
    settings.printOptions = c.options;
    settings.weight = c.weight;
    if (c.titles) {
        settings.header = QStringLiteral("header");
        settings.footer = QStringLiteral("footer");
    }
    const PrintScreenPage::Metrics m = PrintScreenPage::Fit(settings, A4(), FakeCell);
    EXPECT_EQ(m.pageOffset, c.pageOffset);
    EXPECT_EQ(m.area, c.area);
    EXPECT_EQ(m.fontHeight, c.fontHeight);
    EXPECT_EQ(m.characterWidth, c.characterWidth);
    EXPECT_EQ(m.lineHeight, c.lineHeight);
    EXPECT_EQ(m.linesPerPage, c.linesPerPage);
    EXPECT_EQ(m.origin, c.origin);
    // Whatever was asked, the columns fit the area's width.
    EXPECT_LE(80 * m.characterWidth, m.area.width());
}

// 10 points at 600 dpi: a character height of 83 pixels, a cell of 103. A page of such lines is
// 64 lines (6816 - 2 * 103) / 103. The screen needs 24 + 5 lines, 4 fewer without the header and
// footer, one more with the status line.
INSTANTIATE_TEST_SUITE_P(
    Pages, PrintScreenPageFit,
    ::testing::Values(
        FitCase {"NoMargins", {0, 0, 0, 0}, 0, 24, false, 400,
                 {0, 0}, {4761, 6816}, -83, 59, 103, 64, {0, 0}},
        // One inch all round (600 pixels, less the 100 the printer cannot reach): 64 lines of 103
        // do not fit 5816 pixels, so the font search starts at 5816 / 64 = 90.
        FitCase {"InchMargins", {1000, 1000, 1000, 1000}, 0, 24, false, 400,
                 {500, 500}, {3761, 5816}, 90, 47, 90, 64, {500, 500}},
        FitCase {"MetricMargins", {2540, 2540, 2540, 2540}, printopt::MetricMargins, 24, false, 400,
                 {500, 500}, {3761, 5816}, 90, 47, 90, 64, {500, 500}},
        // A margin inside the unprintable edge counts as none.
        FitCase {"MarginInsideTheEdge", {100, 150, 0, 0}, 0, 24, false, 400,
                 {0, 0}, {4761, 6816}, -83, 59, 103, 64, {0, 0}},
        FitCase {"RightAndBottomMargins", {0, 0, 500, 500}, 0, 24, false, 400,
                 {0, 0}, {4561, 6616}, -83, 57, 103, 64, {0, 0}},
        // Centred on the paper: 30 lines with the titles and the status line.
        FitCase {"Centred", {0, 0, 0, 0}, printopt::CentreOnPage | printopt::PrintStatusLine, 24, true, 400,
                 {0, 0}, {4761, 6816}, -83, 59, 103, 64, {(4961 - 80 * 59) / 2 - 100, (7016 - 30 * 103) / 2 - 100}},
        FitCase {"BoldIsOnePixelNarrower", {0, 0, 0, 0}, 0, 24, false, 700,
                 {0, 0}, {4761, 6816}, -83, 58, 103, 64, {0, 0}},
        FitCase {"FaceWidth", {0, 0, 0, 0}, printopt::NoFontWidthScaling, 24, false, 400,
                 {0, 0}, {4761, 6816}, -83, 49, 103, 64, {0, 0}},
        // A screen of 1200 rows needs 1201 lines: the font goes down to the lowest height.
        FitCase {"TallScreenDownToTheLowestFont", {0, 0, 0, 0}, 0, 1200, false, 400,
                 {0, 0}, {4761, 6816}, PrintScreenPage::kSmallestHeight, 59, 5, 1201, {0, 0}}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

// Rows of the picture whose pixels are dark over nearly its whole width.
std::vector<int> RuledRows(const QImage& image)
{
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        int dark = 0;
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        if (dark >= image.width() * 95 / 100)
            rows.push_back(y);
    }
    return rows;
}

// The bands of neighbouring rows.
int Bands(const std::vector<int>& rows)
{
    int bands = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
        bands += (i == 0 || rows[i] != rows[i - 1] + 1) ? 1 : 0;
    return bands;
}

TEST(PrintScreenPageTitles, HeaderAndFooterAreUnderlinedAcrossTheScreen)
{
    // A picture that is the printable page: the screen's 10 columns span its width.
    QImage image(600, 600, QImage::Format_RGB32);
    PrintScreenPage::Device device;
    device.paper = image.size();
    device.printable = image.size();
    device.dpiX = device.dpiY = 100;
    PrintScreenPage::Settings settings;
    settings.columns = 10;
    settings.rows = 3;
    settings.face = QStringLiteral("DejaVu Sans Mono");
    QSize drawnCell;
    const auto paint = [&] {
        image.fill(Qt::white);
        QPainter painter(&image);
        PrintScreenPage::Paint(painter, device, settings, [&](ScreenPainter&, QSize cell) { drawnCell = cell; });
    };

    paint();
    EXPECT_TRUE(RuledRows(image).empty());
    ASSERT_GT(drawnCell.width(), 0);
    EXPECT_GE(10 * drawnCell.width(), 570);

    // The header's line; the footer's line of blanks and its own line.
    settings.header = QStringLiteral("AB        ");
    settings.footer = QStringLiteral("CD        ");
    paint();
    const std::vector<int> ruled = RuledRows(image);
    ASSERT_EQ(Bands(ruled), 3);
    const int lineHeight = drawnCell.height();
    // The header's rule lies within its line; the footer's two below the screen's three rows.
    EXPECT_LT(ruled.front(), lineHeight);
    EXPECT_GE(ruled.back(), (2 + 3 + 1) * lineHeight);
    EXPECT_LT(ruled.back(), (2 + 3 + 2) * lineHeight);
}

} // namespace
