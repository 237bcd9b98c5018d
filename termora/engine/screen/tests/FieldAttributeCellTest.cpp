// Field attribute cells: a blank or the commercial at, and a tip rectangle only on a screen paint
// that shows attribute characters.
#include "termora/engine/screen/DrawFlags.h"
#include "termora/engine/screen/FieldAttributeCell.h"
#include "termora/engine/screen/ScreenRenderer.h"
#include "termora/engine/screen/tests/RecordingScreenPainter.h"
#include "termora/model/SessionProfileOptions.h"

#include <gtest/gtest.h>

namespace {

// Runs one field attribute cell through a real renderer pass against a painter that only logs,
// then checks both the returned tip rectangle and the logged calls. The fixture sets the geometry
// and colours, and a helper brackets the draw with the begin and end of a pass. Its three switches
// select printing, blink pass and attribute display, so each test differs only in those.
constexpr ColourPair kAttributeColours {0xFF00FF00, 0xFF000000};

class FieldAttributeCellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ScreenRenderer::Settings& settings = renderer.GetSettings();
        settings.columns = 80;
        settings.rows = 24;
        settings.cellWidth = 8;
        settings.cellHeight = 16;
        // Each cell is then drawn on its own instead of being batched, so one drawn character
        // gives one "text" line to count.
        settings.displayOptions = dispopt::OptimisedDrawingDisabled;
        settings.colours.assign(12, kAttributeColours);
    }
    // Draws the cell at column 3, row 2 in a pass of the kind; the tip rectangle.
    QRect DrawIn(bool printing, bool blinkPass, bool showAttributes)
    {
        renderer.SetBlinkPass(blinkPass);
        renderer.BeginPass(painter, printing);
        // Sampled between BeginPass and EndPass, because the answer depends on the kind of pass
        // that is running.
        tipsApply = fieldattributecell::TipsApply(renderer);
        const QRect tip = fieldattributecell::Draw(renderer, 3, 2, showAttributes,
                                                   kAttributeColours, drawflag::FieldAttribute);
        renderer.FlushTextRun();
        renderer.EndPass();
        return tip;
    }

    ScreenRenderer renderer;
    // The log is not cleared between passes, so the call counts hold only for one DrawIn per test.
    RecordingScreenPainter painter;
    bool tipsApply = false; // TipsApply during the last pass
};

TEST_F(FieldAttributeCellTest, ScreenPaintShowingAttributesDrawsAtAndGivesTheCellForATip)
{
    // Column 3 * 8 pixels = 24 and row 2 * 16 = 32; the size is one cell.
    EXPECT_EQ(DrawIn(false, false, true), QRect(24, 32, 8, 16));
    EXPECT_TRUE(tipsApply);
    ASSERT_EQ(painter.Calls(QStringLiteral("text")).size(), 1);
    // The logged text is enclosed in quotes, so this matches a run that is exactly one at sign.
    EXPECT_TRUE(painter.Calls(QStringLiteral("text")).at(0).contains(QStringLiteral("\"@\"")));
}

TEST_F(FieldAttributeCellTest, HiddenAttributesDrawABlankWithoutTip)
{
    EXPECT_TRUE(DrawIn(false, false, false).isEmpty());
    for (const QString& line : painter.Calls(QStringLiteral("text")))
        EXPECT_FALSE(line.contains(u'@')) << line.toStdString();
}

TEST_F(FieldAttributeCellTest, PrintingDrawsTheAtButRegistersNoTip)
{
    EXPECT_TRUE(DrawIn(true, false, true).isEmpty());
    EXPECT_FALSE(tipsApply);
    EXPECT_EQ(painter.Calls(QStringLiteral("text")).size(), 1);
}

TEST_F(FieldAttributeCellTest, BlinkPassDrawsNothing)
{
    EXPECT_TRUE(DrawIn(false, true, true).isEmpty());
    EXPECT_FALSE(tipsApply);
    EXPECT_TRUE(painter.log.filter(QStringLiteral("text ")).isEmpty());
    EXPECT_TRUE(painter.log.filter(QStringLiteral("fill ")).isEmpty());
}

} // namespace
