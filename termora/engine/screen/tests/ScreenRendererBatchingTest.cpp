// Cell batching: which cells the renderer joins into one text run and where it splits, drawn with
// a recording painter (8 x 16 cells, 80 x 24 screen).
#include "termora/engine/screen/DrawFlags.h"
#include "termora/engine/screen/ScreenRenderer.h"
#include "termora/engine/screen/tests/RecordingScreenPainter.h"
#include "termora/model/SessionProfileOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The recorder logs colours as six hex digits without the alpha byte, so kGreen reads 00FF00 in
// the expected calls.
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kBlack = 0xFF000000;
// Differs from the text colours, so a fill of 808000 in the log can be traced to a column
// separator.
constexpr QRgb kSeparator = 0xFF808000;

// One DrawCellRun call. Column and row count from 0, and the colours are those before Reverse is
// applied.
struct BatchCell
{
    int column;
    int row;
    char16_t character;
    QRgb foreground;
    QRgb background;
    std::uint16_t flags = 0;
};

// Cells fed in order within one pass, and the text calls that must come out of them; fills and
// lines are not compared.
struct BatchCase
{
    const char* name;
    std::vector<BatchCell> cells;
    QStringList texts;
    // The painter's text advance (8 fills the cell exactly).
    int advance = 8;
    std::uint32_t displayOptions = 0;
    // Covers 80 columns and 25 rows of 16 pixels: the 24 screen rows and one more for the status
    // line.
    QRect clip{0, 0, 640, 400};
};

void SetUpBatchRenderer(ScreenRenderer& renderer)
{
    ScreenRenderer::Settings& settings = renderer.GetSettings();
    settings.columns = 80;
    settings.rows = 24;
    settings.cellWidth = 8;
    settings.cellHeight = 16;
    settings.colours.assign(12, ColourPair{kGreen, kBlack});
    // The foreground of pair 11 draws the column separators; the segment test expects its 808000
    // in the fills.
    settings.colours[11] = ColourPair{kSeparator, kBlack};
}

// An expected call gives the run's corner in pixels, then w, the step for one character and not
// the run's width. Column 79 of row 0 is thus x 79 * 8 = 632, and w stays 8 for three joined cells
// but is 16 for double-width ones.
const std::vector<BatchCase>& BatchCases()
{
    using F = std::uint16_t;
    // Ordinary cells join a run when they follow it directly on the same row with equal colours
    // and flags. A blank is judged by what shows: its foreground counts only when underscored, and
    // under Reverse its background is the unseen one. A run of blanks has no fixed foreground yet:
    // red and blue blanks before a green A are drawn green. Double-width cells count columns in
    // double steps, so column 5 is x 5 * 16 = 80, while double-byte characters count single
    // columns and go from 0 to 2.
    static const std::vector<BatchCase> cases = {
        {"equal cells join",
         {{0, 0, u'A', kGreen, kBlack}, {1, 0, u'B', kGreen, kBlack}, {2, 0, u'C', kGreen, kBlack}},
         {"text 0,0 w=8 \"ABC\" fg=00FF00 bg=000000"}},
        {"foreground splits",
         {{0, 0, u'A', kGreen, kBlack}, {1, 0, u'B', kRed, kBlack}},
         {"text 0,0 w=8 \"A\" fg=00FF00 bg=000000", "text 8,0 w=8 \"B\" fg=FF0000 bg=000000"}},
        {"flags split",
         {{0, 0, u'A', kGreen, kBlack}, {1, 0, u'B', kGreen, kBlack, drawflag::Intensified}},
         {"text 0,0 w=8 \"A\" fg=00FF00 bg=000000", "text 8,0 w=8 \"B\" fg=00FF00 bg=000000"}},
        {"next row splits",
         {{79, 0, u'A', kGreen, kBlack}, {0, 1, u'B', kGreen, kBlack}},
         {"text 632,0 w=8 \"A\" fg=00FF00 bg=000000", "text 0,16 w=8 \"B\" fg=00FF00 bg=000000"}},
        {"gap splits",
         {{0, 0, u'A', kGreen, kBlack}, {2, 0, u'B', kGreen, kBlack}},
         {"text 0,0 w=8 \"A\" fg=00FF00 bg=000000", "text 16,0 w=8 \"B\" fg=00FF00 bg=000000"}},
        {"blank joins whatever its unseen foreground",
         {{0, 0, u'A', kGreen, kBlack}, {1, 0, u' ', kRed, kBlack, drawflag::Intensified},
          {2, 0, u'B', kGreen, kBlack}},
         {"text 0,0 w=8 \"A B\" fg=00FF00 bg=000000"}},
        {"reversed blank joins whatever its unseen background",
         {{0, 0, u'A', kGreen, kBlack, drawflag::Reverse},
          {1, 0, u' ', kGreen, kBlue, drawflag::Reverse}},
         {"text 0,0 w=8 \"A \" fg=000000 bg=00FF00"}},
        {"blank with another background splits",
         {{0, 0, u'A', kGreen, kBlack}, {1, 0, u' ', kGreen, kBlue}},
         {"text 0,0 w=8 \"A\" fg=00FF00 bg=000000", "text 8,0 w=8 \" \" fg=00FF00 bg=0000FF"}},
        {"blank with a visible flag more splits",
         {{0, 0, u'A', kGreen, kBlack}, {1, 0, u' ', kGreen, kBlack, drawflag::ColumnSeparator}},
         {"text 0,0 w=8 \"A\" fg=00FF00 bg=000000", "text 8,0 w=8 \" \" fg=00FF00 bg=000000"}},
        {"underscored blank shows its foreground in the line and splits",
         {{0, 0, u'A', kGreen, kBlack, drawflag::Underscore},
          {1, 0, u' ', kRed, kBlack, drawflag::Underscore}},
         {"text 0,0 w=8 \"A\" fg=00FF00 bg=000000", "text 8,0 w=8 \" \" fg=FF0000 bg=000000"}},
        {"blank run takes the colours of the first matching character",
         {{0, 0, u' ', kRed, kBlack}, {1, 0, u' ', kBlue, kBlack}, {2, 0, u'A', kGreen, kBlack},
          {3, 0, u'B', kGreen, kBlack}},
         {"text 0,0 w=8 \"  AB\" fg=00FF00 bg=000000"}},
        {"blank run on another background stays apart",
         {{0, 0, u' ', kGreen, kBlue}, {1, 0, u'A', kGreen, kBlack}},
         {"text 0,0 w=8 \" \" fg=00FF00 bg=0000FF", "text 8,0 w=8 \"A\" fg=00FF00 bg=000000"}},
        {"field attribute joins when the font fills the cells",
         {{0, 0, u'A', kGreen, kBlack},
          {1, 0, u' ', kGreen, kBlack, F(drawflag::FieldAttribute)}},
         {"text 0,0 w=8 \"A \" fg=00FF00 bg=000000"}},
        {"field attribute flushes a run the font does not fill",
         {{0, 0, u'A', kGreen, kBlack}, {1, 0, u'B', kGreen, kBlack},
          {2, 0, u' ', kGreen, kBlack, F(drawflag::FieldAttribute)}},
         {"text 0,0 w=8 \"AB\" fg=00FF00 bg=000000", "text 16,0 w=8 \" \" fg=00FF00 bg=000000"},
         7},
        {"double width cells step two columns",
         {{0, 2, u'A', kGreen, kBlack, drawflag::DoubleWidth},
          {1, 2, u'B', kGreen, kBlack, drawflag::DoubleWidth},
          {5, 2, u'C', kGreen, kBlack, drawflag::DoubleWidth}},
         {"text 0,32 w=16 \"AB\" fg=00FF00 bg=000000", "text 80,32 w=16 \"C\" fg=00FF00 bg=000000"}},
        {"double-byte characters continue two cells on",
         {{0, 0, u'\u4E00', kGreen, kBlack, drawflag::DoubleByte},
          {2, 0, u'\u4E01', kGreen, kBlack, drawflag::DoubleByte},
          {4, 0, u' ', kGreen, kBlack}},
         {"text 0,0 w=16 \"\u4E00\u4E01\" fg=00FF00 bg=000000",
          "text 32,0 w=8 \" \" fg=00FF00 bg=000000"}},
        {"optimised drawing off draws every cell alone",
         {{0, 0, u'A', kGreen, kBlack}, {1, 0, u'B', kGreen, kBlack}},
         {"text 0,0 w=8 \"A\" fg=00FF00 bg=000000", "text 8,0 w=8 \"B\" fg=00FF00 bg=000000"},
         8,
         dispopt::OptimisedDrawingDisabled},
        {"cells outside the dirty rectangle are skipped",
         {{1, 1, u'A', kGreen, kBlack}, {2, 1, u'B', kGreen, kBlack}, {3, 1, u'C', kGreen, kBlack},
          {4, 1, u'D', kGreen, kBlack}, {2, 0, u'X', kGreen, kBlack}, {2, 3, u'Y', kGreen, kBlack}},
         {"text 16,16 w=8 \"BC\" fg=00FF00 bg=000000"},
         8,
         0,
         QRect(17, 20, 15, 20)},
        {"a double-width cell half inside the dirty rectangle is drawn",
         {{1, 0, u'A', kGreen, kBlack, drawflag::DoubleWidth},
          {2, 0, u'B', kGreen, kBlack, drawflag::DoubleWidth}},
         {"text 16,0 w=16 \"A\" fg=00FF00 bg=000000"},
         8,
         0,
         QRect(24, 0, 8, 16)},
    };
    return cases;
}

} // namespace

TEST(ScreenRendererBatching, JoinsAndSplitsRuns)
{
    for (const BatchCase& batch : BatchCases()) {
        SCOPED_TRACE(batch.name);
        // A fresh renderer for each case, so that no pending run, option or dirty rectangle
        // carries over.
        ScreenRenderer renderer;
        SetUpBatchRenderer(renderer);
        renderer.GetSettings().displayOptions = batch.displayOptions;
        RecordingScreenPainter painter;
        // At 7 pixels a character, text falls short of its 8-pixel cells; a field attribute then
        // flushes "AB" and starts its own run, while at 8 it joins.
        painter.advance = batch.advance;
        // Set before BeginPass, which turns it into dirty cells. The clip 17,20 15x20 spans pixels
        // 17 to 31 and 20 to 39, so columns 2 to 3 and rows 1 to 2, and only B and C are drawn.
        painter.clip = batch.clip;
        renderer.BeginPass(painter, false);
        for (const BatchCell& cell : batch.cells)
            renderer.DrawCellRun(cell.column, cell.row, cell.character, cell.foreground,
                                 cell.background, cell.flags);
        // A run is held back until a cell does not fit it, so the last one is drawn only here and
        // the log must be read afterwards.
        renderer.EndPass();
        EXPECT_EQ(painter.Calls(QStringLiteral("text")), batch.texts);
    }
}

TEST(ScreenRendererBatching, DirtyRectangleFollowsTheClipBoxAndPrintingTakesAll)
{
    ScreenRenderer renderer;
    SetUpBatchRenderer(renderer);
    RecordingScreenPainter painter;
    // Pixels 9 to 16 across touch columns 1 and 2. Pixels 17 to 516 down start in row 1 and would
    // reach row 32, but stop at the last screen row, 23, which makes 23 rows.
    painter.clip = QRect(9, 17, 8, 500);
    renderer.BeginPass(painter, false);
    EXPECT_EQ(renderer.DirtyRect(), QRect(1, 1, 2, 23));
    renderer.EndPass();

    // The painter still has the small clip; a printing pass ignores it.
    renderer.BeginPass(painter, true);
    EXPECT_EQ(renderer.DirtyRect(), QRect(0, 0, 80, 24));
    renderer.EndPass();

    // The reset rectangle has 25 rows, one more than the screen, and so takes in row 24, where the
    // status line is drawn.
    renderer.ResetDirtyRect();
    EXPECT_EQ(renderer.DirtyRect(), QRect(0, 0, 80, 25));
}

// The whole log is compared because order matters: later calls paint over earlier ones, and the
// inversion comes last so that a selected cell's marks are inverted together with its text.
TEST(ScreenRendererBatching, SegmentDrawsLinesMarksAndSelectionInOrder)
{
    ScreenRenderer renderer;
    SetUpBatchRenderer(renderer);
    // Columns 2 to 11 are selected but the segment covers only 1 and 2, so just B's cell, at x 16
    // and 8 wide, is inverted.
    renderer.SetSelection(QRect(2, 1, 10, 1));
    RecordingScreenPainter painter;
    // A font lower than the cell: the background is filled first.
    painter.height = 15;
    renderer.BeginPass(painter, false);
    renderer.DrawTextSegment(1, 1, QStringLiteral("AB"), kGreen, kBlue,
                             drawflag::Underscore | drawflag::TopMark |
                                 drawflag::ColumnSeparator);
    renderer.EndPass();
    // Row 1 spans y 16 to 31: the underscore lies on its last pixel row and the top mark at 17,
    // one below its first. The lines end at x 8 + 2 * 8 - 1 = 23. The separators stand at the left
    // edge of each cell, x 8 and 16.
    const QStringList expected = {
        "fill 8,16 16x16 0000FF",
        "text 8,16 w=8 \"AB\" fg=00FF00 bg=0000FF",
        "line 8,31-23,31 00FF00 w1",
        "line 8,17-23,17 00FF00 w1",
        "fill 8,30 1x2 808000",
        "fill 16,30 1x2 808000",
        "invert 16,16 8x16",
    };
    EXPECT_EQ(painter.log, expected);
}

TEST(ScreenRendererBatching, ColumnSeparatorsOffAndRubberBandSelectionDrawNothingExtra)
{
    ScreenRenderer renderer;
    SetUpBatchRenderer(renderer);
    // Without this option and the next, the segment would also log two separator fills and an
    // inversion, as in the test before.
    renderer.GetSettings().terminalOptions = termopt::NoColumnSeparators;
    renderer.GetSettings().editOptions = editopt::RubberBandSelection;
    renderer.SetSelection(QRect(0, 0, 10, 2));
    RecordingScreenPainter painter;
    renderer.BeginPass(painter, false);
    renderer.DrawTextSegment(0, 0, QStringLiteral("AB"), kGreen, kBlue, drawflag::ColumnSeparator);
    // Checked before EndPass: DrawTextSegment draws at once, unlike DrawCellRun.
    EXPECT_EQ(painter.log, QStringList{"text 0,0 w=8 \"AB\" fg=00FF00 bg=0000FF"});
    // The rubber band is drawn by this call and not with the text: 10 columns by 2 rows give 80 x
    // 32 pixels.
    renderer.DrawSelection();
    EXPECT_EQ(painter.log.last(), "rubberband 0,0 80x32");
    renderer.EndPass();
}

TEST(ScreenRendererBatching, StatusRowIsPaddedOneSegmentBelowTheScreenWithItsLine)
{
    ScreenRenderer renderer;
    SetUpBatchRenderer(renderer);
    // The column count sets the length of the status text: "ABC" gains three blanks and "ABCDEFGH"
    // loses its last two letters.
    renderer.GetSettings().columns = 6;
    // Pair 1 colours the status row, its foreground also the line above the text.
    renderer.GetSettings().colours[1] = ColourPair{kRed, kBlue};
    // The 25 rows reach into the status row, yet the log must show no inversion there.
    renderer.SetSelection(QRect(0, 0, 6, 25));
    RecordingScreenPainter painter;
    renderer.BeginPass(painter, false);
    renderer.DrawStatusRow(QStringLiteral("ABC"));
    renderer.DrawStatusRow(QStringLiteral("ABCDEFGH"));
    renderer.EndPass();
    // The 24 rows end at y 24 * 16 = 384, where the line runs from 0 to 6 * 8 - 1 = 47. The text
    // starts one pixel lower and so leaves the line visible.
    const QStringList expected = {
        "text 0,385 w=8 \"ABC   \" fg=FF0000 bg=0000FF",
        "line 0,384-47,384 FF0000 w1",
        "text 0,385 w=8 \"ABCDEF\" fg=FF0000 bg=0000FF",
        "line 0,384-47,384 FF0000 w1",
    };
    EXPECT_EQ(painter.log, expected);
}

TEST(ScreenRendererBatching, LineGraphicsCornerAndSixthsInCellPixels)
{
    ScreenRenderer renderer;
    SetUpBatchRenderer(renderer);
    // With the bold screen font set, the graphic lines are expected two pixels wide.
    renderer.GetSettings().boldScreenFont = true;
    RecordingScreenPainter painter;
    renderer.BeginPass(painter, false);
    // The cell's corner is 16,16 and both strokes start at its middle, 16 + 4 and 16 + 8, then run
    // to the right and bottom edges.
    renderer.DrawLineGraphics(2, 1, 13, kGreen, kBlue, 0);
    // The line spans the cell's full width, x 24 to 31, so that it meets the same graphic in the
    // next cell.
    renderer.DrawLineGraphics(3, 1, 16, kGreen, kBlue, 0);
    // Reverse swaps the colours before anything is drawn: the cell is filled green and its left
    // half, 4 of 8 pixels, blue.
    renderer.DrawLineGraphics(4, 1, 0x30, kGreen, kBlue, drawflag::Reverse);
    // The block is inset by a quarter of the cell on each side: x 40 + 2, y 16 + 4, which leaves 4
    // x 8.
    renderer.DrawLineGraphics(5, 1, 0x35, kGreen, kBlue, 0);
    renderer.EndPass();
    const QStringList expected = {
        "fill 16,16 8x16 0000FF",
        "line 20,24-23,24 00FF00 w2",
        "line 20,24-20,31 00FF00 w2",
        "fill 24,16 8x16 0000FF",
        "line 24,18-31,18 00FF00 w2",
        "fill 32,16 8x16 00FF00",
        "fill 32,16 4x16 0000FF",
        "fill 40,16 8x16 0000FF",
        "fill 42,20 4x8 00FF00",
    };
    EXPECT_EQ(painter.log, expected);
}
