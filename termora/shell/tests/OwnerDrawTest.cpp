/*
 * Checks the owner-draw painting helpers by letting them paint on small in-memory images and
 * comparing single pixels with the expected colours. Each test starts from a white image, paints
 * through a QPainter whose block ends before any pixel is read, and then probes places picked to
 * tell one painted part from another. The frame and arrow tests also check the geometry the
 * helpers hand back through their arguments.
 */
#include "termora/shell/OwnerDraw.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

QImage ownerDrawImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has undefined contents, so the fill is needed: the tests take white to mean
    // that nothing was painted there.
    image.fill(Qt::white);
    return image;
}

// Gives each role its own colour, so that a probed pixel shows which role painted it. Two equal
// colours would let swapped edges pass.
QPalette ownerDrawPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Button, QColor(200, 200, 200));
    palette.setColor(QPalette::ButtonText, QColor(0, 0, 0));
    palette.setColor(QPalette::Light, QColor(255, 255, 0));
    palette.setColor(QPalette::Midlight, QColor(0, 255, 255));
    palette.setColor(QPalette::Dark, QColor(255, 0, 0));
    palette.setColor(QPalette::Shadow, QColor(0, 0, 255));
    return palette;
}

} // namespace

TEST(OwnerDraw, GradientStepsOnePerRowOrPerTwoRows)
{
    for (const int height : {256, 512}) {
        QImage image = ownerDrawImage(4, height);
        {
            QPainter painter(&image);
            ownerdraw::FillGradient(painter, QColor(0, 0, 255), QRect(0, 0, 4, height));
        }
        const int rowsPerStep = height / 256;
        for (int y = 0; y < height; ++y) {
            // The blue falls by one per step: at height 512 rows 0 and 1 are 255, rows 2 and 3 are
            // 254, and row 511 is 255 - 255 = 0.
            const int expected = 255 - y / rowsPerStep;
            ASSERT_EQ(QColor(image.pixel(2, y)), QColor(0, 0, expected)) << height << " " << y;
        }
    }
}

TEST(OwnerDraw, GradientLeavesTheRectangleOut)
{
    QImage image = ownerDrawImage(10, 10);
    // Covers columns 3 to 6 and rows 2 to 6. The probes below sit just left and right of it, on
    // two of its corners, and one row beneath.
    const QRect leaveOut(3, 2, 4, 5);
    {
        QPainter painter(&image);
        ownerdraw::FillGradient(painter, QColor(255, 0, 0), QRect(0, 0, 10, 10), &leaveOut);
    }
    EXPECT_EQ(QColor(image.pixel(2, 3)), ownerdraw::GradientRowColour(QColor(255, 0, 0), 3, 10));
    EXPECT_EQ(QColor(image.pixel(7, 3)), ownerdraw::GradientRowColour(QColor(255, 0, 0), 3, 10));
    EXPECT_EQ(QColor(image.pixel(3, 2)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(6, 6)), QColor(Qt::white));
    EXPECT_NE(QColor(image.pixel(6, 7)), QColor(Qt::white));
}

TEST(OwnerDraw, SunkenFrameBordersAndShrinks)
{
    const QPalette palette = ownerDrawPalette();
    QImage image = ownerDrawImage(10, 10);
    // Not const: the call shrinks it by the two border lines on each side, from 10 to 6 pixels
    // each way.
    QRect rect(0, 0, 10, 10);
    {
        QPainter painter(&image);
        ownerdraw::DrawFrame3d(painter, rect, true, false, nullptr, palette);
    }
    EXPECT_EQ(rect, QRect(2, 2, 6, 6));
    // Sunken: shadow outside top-left, highlight outside bottom-right; dark shadow and 3-D
    // light inside; the face within.
    EXPECT_EQ(QColor(image.pixel(4, 0)), palette.color(QPalette::Dark));
    EXPECT_EQ(QColor(image.pixel(0, 4)), palette.color(QPalette::Dark));
    EXPECT_EQ(QColor(image.pixel(4, 9)), palette.color(QPalette::Light));
    EXPECT_EQ(QColor(image.pixel(9, 4)), palette.color(QPalette::Light));
    EXPECT_EQ(QColor(image.pixel(4, 1)), palette.color(QPalette::Shadow));
    EXPECT_EQ(QColor(image.pixel(8, 4)), palette.color(QPalette::Midlight));
    EXPECT_EQ(QColor(image.pixel(4, 4)), palette.color(QPalette::Button));
}

TEST(OwnerDraw, DisabledArrowIsEmbossed)
{
    const QPalette palette = ownerDrawPalette();
    QImage image = ownerDrawImage(20, 20);
    // A 5-point box of 6 x 6 pixels: an arrow pointing down.
    QPolygon arrow({QPoint(0, 0), QPoint(5, 0), QPoint(5, 1), QPoint(3, 5), QPoint(0, 1)});
    const QRect box(0, 0, 6, 6);
    {
        QPainter painter(&image);
        // The call moves the polygon itself; a 6-pixel box in 20 starts at (20 - 6) / 2 = 7.
        ownerdraw::DrawArrow(painter, QRect(0, 0, 20, 20), ownerdraw::kDisabled, arrow, box,
                             palette);
    }
    // Centred at (7, 7), moved down-right by one while disabled, then back up-left for the shadow.
    EXPECT_EQ(arrow.boundingRect().topLeft(), QPoint(7, 7));
    EXPECT_EQ(QColor(image.pixel(8, 8)), palette.color(QPalette::Dark));
    // The highlight shows below right of the shadow copy.
    EXPECT_EQ(QColor(image.pixel(13, 9)), palette.color(QPalette::Light));
}

TEST(OwnerDraw, BigCaptionIsASixthOfTheRectangleHigh)
{
    const QFont font = ownerdraw::BigCaptionFont(QRect(0, 0, 800, 600));
    EXPECT_EQ(font.pixelSize(), 100);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.italic());
    QImage image = ownerDrawImage(300, 120);
    {
        QPainter painter(&image);
        ownerdraw::DrawBigCaption(painter, QRect(0, 0, 300, 120), QStringLiteral("Termora"),
                                  QColor(Qt::black));
    }
    // Drawn in the middle band, nothing at the very top.
    bool inkAtTop = false;
    bool inkInMiddle = false;
    for (int x = 0; x < 300; ++x) {
        inkAtTop |= QColor(image.pixel(x, 2)) != QColor(Qt::white);
        // A sixth of 120 is a 20-pixel font, which centred takes rows 50 to 69.
        for (int y = 50; y < 70; ++y)
            inkInMiddle |= QColor(image.pixel(x, y)) != QColor(Qt::white);
    }
    EXPECT_FALSE(inkAtTop);
    EXPECT_TRUE(inkInMiddle);
}
