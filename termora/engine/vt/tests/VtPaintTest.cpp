// The character families' painting through the screen renderer onto a recording painter: the
// colours of the VT scheme (bold colours, reverse video, reverse screen, the NVT's uniform
// colours), double-width and double-height rows, line-drawing glyphs as lines or as text, the
// scroll-back view, blink passes and double-byte characters.
#include "termora/engine/vt/VtFamily.h"

#include "termora/engine/screen/DrawFlags.h"
#include "termora/engine/screen/ScreenRenderer.h"
#include "termora/model/SessionProfileOptions.h"
#include "testsupport/SessionServicesRecorder.h"

#include <gtest/gtest.h>

#include <QString>
#include <optional>
#include <vector>

namespace {

// Cells are written straight into the family's screen, or come from host bytes, and Paint() then
// runs one renderer pass onto a painter that stores calls instead of drawing. Tests look up what
// was drawn by pixel position, cell row, column being at x = column * 8, y = row * 16. Each
// colour-table entry has its own two colours, so a recorded colour tells which entry was chosen
// and whether it was swapped. The renderer's size, cell metrics and options are set by hand in
// SetUp and have to agree with the session's.
constexpr int kVtCellWidth = 8;
constexpr int kVtCellHeight = 16;
// Large enough for the highest entry the tests expect, the reverse-video entry 20, and for the
// bold entries nine above their foreground.
constexpr int kVtColourEntries = 21;

// Distinct colours per colour-table entry.
QRgb VtEntryForeground(int entry) { return qRgb(100 + entry, 0, 0); }
// Foregrounds are red and backgrounds green, so the two cannot be confused: entry 4 is (104, 0, 0)
// on (0, 104, 0). The highest value, 120, stays well within a byte.
QRgb VtEntryBackground(int entry) { return qRgb(0, 100 + entry, 0); }

// Records what the renderer and the family draw.
class VtPaintRecorder : public ScreenPainter
{
public:
    // Holds the font that was selected when the text was drawn, since DrawText itself is not
    // passed one.
    struct Text
    {
        int x, y;
        QString text;
        QRgb textColour, background;
        Font font;
    };
    struct Line
    {
        QPoint from, to;
    };

    void SelectFont(Font font) override { m_font = font; }
    Font SelectedFont() const override { return m_font; }
    // Measures in whole cells per UTF-16 unit, so text fits the grid and the results do not depend
    // on fonts installed on the machine.
    QSize TextExtent(const QString& text) override
    {
        return QSize(int(text.size()) * kVtCellWidth, kVtCellHeight);
    }
    bool HasGlyph(char32_t) override { return true; }
    void DrawText(int x, int y, int, const QString& text, QRgb textColour,
                  QRgb background) override
    {
        texts.push_back({x, y, text, textColour, background, m_font});
    }
    // Fills are dropped because a cell's background is checked through the colour passed to
    // DrawText.
    void FillRect(const QRect&, QRgb) override {}
    void DrawLine(QPoint from, QPoint to, QRgb, int) override { lines.push_back({from, to}); }
    void FillPolygon(const QPoint*, int, QRgb) override {}
    void InvertRect(const QRect&) override {}
    void DrawRubberBand(const QRect&) override {}
    // An empty value stands for lifting the clip and is recorded too, so a test can see that a
    // clip was set and taken back.
    void SetClip(const std::optional<QRect>& rect) override { clips.push_back(rect); }
    // Far larger than the 80 by 48 pixel screen, so no cell is left out for lying outside the area
    // to repaint.
    QRect ClipBox() const override { return QRect(0, 0, 10000, 10000); }
    int ColourCount() const override { return 1 << 24; }

    // Matches the exact top-left corner and returns the first text drawn there, or nullptr. The
    // pointer leads into the texts vector, so it is stale after the next Paint().
    const Text* TextAt(int x, int y) const
    {
        for (const Text& t : texts)
            if (t.x == x && t.y == y)
                return &t;
        return nullptr;
    }
    int TextsOnRow(int y) const
    {
        int count = 0;
        for (const Text& t : texts)
            count += t.y == y ? 1 : 0;
        return count;
    }

    std::vector<Text> texts;
    std::vector<Line> lines;
    std::vector<std::optional<QRect>> clips;

private:
    Font m_font = Font::Normal;
};

class VtPaintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The history needs room, or the line that the scroll-back test pushes off the screen
        // could not be shown again.
        session.scrollBackCapacity = 10;
        session.ansiCodePage = 1252;
        vt.Install(259);
        ScreenRenderer::Settings& settings = renderer.GetSettings();
        settings.columns = session.columns;
        settings.rows = session.rows;
        settings.cellWidth = kVtCellWidth;
        settings.cellHeight = kVtCellHeight;
        // Every cell a segment of its own, so each can be looked at.
        settings.displayOptions = dispopt::OptimisedDrawingDisabled;
        // The renderer and the family each read their own copy of the display options, so the flag
        // is set in both. The blink test later changes the session's copy alone.
        session.displayOptions = dispopt::OptimisedDrawingDisabled;
        // Entries are appended in order, so the index in the vector is the entry number the
        // expected colours are computed from.
        for (int n = 0; n < kVtColourEntries; ++n)
            settings.colours.push_back({VtEntryForeground(n), VtEntryBackground(n)});
    }

    // The defaults are the normal cell: foreground 2 and background 0. Background 0 is no colour
    // of its own but means the background belonging to the foreground's entry. All four fields are
    // overwritten, so what a cell held before does not show through.
    ScreenCell& Put(int row, int column, std::uint8_t character, std::uint8_t attribute = 0,
                    std::uint8_t foreground = 2, std::uint8_t background = 0)
    {
        ScreenCell& cell = vt.Screen().Cell(row, column);
        cell.character = character;
        cell.attribute = attribute;
        cell.foreground = foreground;
        cell.background = background;
        return cell;
    }
    void Paint()
    {
        // A fresh recorder per paint keeps earlier texts, lines and clips out of the checks. It is
        // assigned to the same member, and the pass has to be opened on it before the family
        // paints.
        painter = VtPaintRecorder();
        renderer.BeginPass(painter, false);
        vt.Paint(renderer);
        renderer.EndPass();
    }

    // Three rows of ten columns. The session comes first because the family is constructed from
    // it.
    testsupport::SessionServicesRecorder session {3, 10};
    VtFamily vt {session};
    ScreenRenderer renderer;
    VtPaintRecorder painter;
};

struct VtColourCase
{
    const char* name;
    int family;
    std::uint8_t attribute;
    std::uint8_t foreground;
    std::uint8_t background;
    bool reverseScreen;
    // The bold entry of the foreground looks like the normal one.
    bool boldSameAsNormal;
    QRgb text;
    // Named with an underscore because background is already taken by the cell's colour number;
    // this one is the colour expected on the painter.
    QRgb background_;
    ScreenPainter::Font font;
};

TEST_F(VtPaintTest, CellColoursAndFonts)
{
    using Font = ScreenPainter::Font;
    // A background number n other than 0 is painted in the foreground colour of entry n. Reverse
    // swaps the two colours, except on the default foreground 2, where entry 20 is used unswapped.
    // A reversed screen then swaps the result once more, which brings a reversed cell in colour 5
    // back to its plain look. The NVT ignores the cell's colours and uses entry 0.
    const VtColourCase cases[] = {
        {"plain", 259, 0, 2, 0, false, false, VtEntryForeground(2), VtEntryBackground(2),
         Font::Normal},
        {"background number", 259, 0, 2, 4, false, false, VtEntryForeground(2),
         VtEntryForeground(4), Font::Normal},
        {"reverse on a colour", 259, VtState::Reverse, 5, 0, false, false, VtEntryBackground(5),
         VtEntryForeground(5), Font::Normal},
        // The reverse-video entry holds the reversed colours: drawn as they stand.
        {"reverse on the default", 259, VtState::Reverse, 2, 0, false, false,
         VtEntryForeground(20), VtEntryBackground(20), Font::Normal},
        {"bold reverse on the default", 259, VtState::Reverse | VtState::Bold, 2, 0, false,
         false, VtEntryForeground(20), VtEntryBackground(20), Font::Normal},
        {"reverse screen on a reversed default cell", 259, VtState::Reverse, 2, 0, true, false,
         VtEntryBackground(20), VtEntryForeground(20), Font::Normal},
        {"bold with its own colour", 259, VtState::Bold, 3, 0, false, false, VtEntryForeground(12),
         VtEntryBackground(12), Font::Normal},
        {"bold without its own colour", 259, VtState::Bold, 3, 0, false, true, VtEntryForeground(3),
         VtEntryBackground(3), Font::Bold},
        {"reverse screen", 259, 0, 2, 0, true, false, VtEntryBackground(2), VtEntryForeground(2),
         Font::Normal},
        {"reverse screen on a reversed cell", 260, VtState::Reverse, 5, 0, true, false,
         VtEntryForeground(5), VtEntryBackground(5), Font::Normal},
        {"NVT", 257, 0, 5, 4, false, false, VtEntryForeground(0), VtEntryBackground(0),
         Font::Normal},
    };
    for (const VtColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        vt.Install(c.family);
        vt.State().reverseScreen = c.reverseScreen;
        ScreenRenderer::Settings& settings = renderer.GetSettings();
        // The whole table is restored for each row, because the row without its own bold colour
        // overwrites an entry.
        for (int n = 0; n < kVtColourEntries; ++n)
            settings.colours[std::size_t(n)] = {VtEntryForeground(n), VtEntryBackground(n)};
        // The bold colour lies nine entries above the normal one: for foreground 3 it is entry 12.
        // When both look alike, bold would be invisible as a colour, so the family is expected to
        // switch to the bold font.
        if (c.boldSameAsNormal)
            settings.colours[std::size_t(c.foreground + 9)] = settings.colours[c.foreground];
        Put(0, 0, 'A', c.attribute, c.foreground, c.background);
        Paint();
        const VtPaintRecorder::Text* text = painter.TextAt(0, 0);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text, QStringLiteral("A"));
        EXPECT_EQ(text->textColour, c.text);
        EXPECT_EQ(text->background, c.background_);
        EXPECT_EQ(int(text->font), int(c.font));
    }
}

TEST_F(VtPaintTest, BlinkAsReverseShowsBlinkingCellsReversed)
{
    Put(0, 0, 'A', VtState::Blink, 5);
    // With this option a blinking cell is shown by swapped colours and stands still, so the
    // renderer must not report anything that blinks.
    session.displayOptions |= dispopt::BlinkAsReverse;
    Paint();
    ASSERT_NE(painter.TextAt(0, 0), nullptr);
    EXPECT_EQ(painter.TextAt(0, 0)->textColour, VtEntryBackground(5));
    EXPECT_FALSE(renderer.BlinkingPresent());

    // The cell is unchanged and only the option is taken back, so the choice between blinking and
    // reverse has to be made anew at each paint.
    session.displayOptions &= ~dispopt::BlinkAsReverse;
    Paint();
    EXPECT_EQ(painter.TextAt(0, 0)->textColour, VtEntryForeground(5));
    EXPECT_TRUE(renderer.BlinkingPresent());
}

TEST_F(VtPaintTest, ABlinkPassDrawsOnlyBlinkingCells)
{
    Put(0, 0, 'A');
    Put(0, 1, 'B', VtState::Blink);
    // In a blink pass the steady cells keep what an earlier pass drew, so A must not be drawn at
    // all, while B appears at x = 8.
    renderer.SetBlinkPass(true);
    Paint();
    EXPECT_EQ(painter.TextAt(0, 0), nullptr);
    ASSERT_NE(painter.TextAt(kVtCellWidth, 0), nullptr);
    EXPECT_EQ(painter.TextAt(kVtCellWidth, 0)->text, QStringLiteral("B"));
}

TEST_F(VtPaintTest, ADoubleWidthRowDrawsItsLeftHalfWithTheDoubleFont)
{
    for (int column = 0; column < 10; ++column)
        Put(1, column, std::uint8_t('A' + column), VtState::DoubleWidth);
    Paint();
    // Each character takes two cells, so just the first five of the ten fit. The C of column 2
    // starts at 2 * 2 * 8 = 32 pixels, and the cells from column 5 on are not drawn.
    EXPECT_EQ(painter.TextsOnRow(kVtCellHeight), 5);
    const VtPaintRecorder::Text* third = painter.TextAt(2 * 2 * kVtCellWidth, kVtCellHeight);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->text, QStringLiteral("C"));
    EXPECT_EQ(int(third->font), int(ScreenPainter::Font::DoubleWidth));
    EXPECT_TRUE(vt.IsDoubleWidth(1 * 10 + 3));
    EXPECT_FALSE(vt.IsDoubleHeight(1 * 10 + 3));
}

TEST_F(VtPaintTest, ADoubleHeightLineDrawsBothRowsFromItsTopHalf)
{
    Put(0, 0, 'T', VtState::DoubleHeightTop);
    // The underline is put on the bottom half alone, to see that it reaches the glyph, which is
    // drawn from the top half.
    Put(1, 0, 'T', std::uint8_t(VtState::DoubleHeightBottom | std::uint8_t(VtState::Underline)));
    Paint();
    ASSERT_NE(painter.TextAt(0, 0), nullptr);
    EXPECT_EQ(int(painter.TextAt(0, 0)->font), int(ScreenPainter::Font::DoubleHeight));
    // The double-height font covers both rows from the top row, so drawing anything for the bottom
    // row would paint over the lower half of the glyph.
    EXPECT_EQ(painter.TextsOnRow(kVtCellHeight), 0);
    // The top half took the bottom half's underline.
    EXPECT_TRUE(vt.Screen().Cell(0, 0).attribute & VtState::Underline);
    // Both rows lie on the screen, so there is nothing to clip.
    EXPECT_TRUE(painter.clips.empty());
    EXPECT_TRUE(vt.IsDoubleHeight(0));
    EXPECT_TRUE(vt.IsDoubleWidth(0));
    // Address 10 is the bottom half at row 1, column 0. It answers false: the double-height query
    // is true for the top half.
    EXPECT_FALSE(vt.IsDoubleHeight(10));
}

TEST_F(VtPaintTest, DoubleHeightOnTheLastRowIsClippedToTheScreen)
{
    // Row 2 is the last one, so a glyph two rows high would reach from y = 32 to 64, past the
    // screen's end at 48.
    Put(2, 0, 'T', VtState::DoubleHeightTop);
    Put(2, 1, 'U', VtState::DoubleHeightTop);
    Paint();
    // Two cells but one pair of clips: the row is limited to its own 80 by 16 pixels once and the
    // clip is lifted once afterwards. If it stayed in force, whatever is drawn next would be cut
    // to this row.
    ASSERT_EQ(painter.clips.size(), 2u);
    EXPECT_EQ(painter.clips[0], QRect(0, 2 * kVtCellHeight, 10 * kVtCellWidth, kVtCellHeight));
    EXPECT_EQ(painter.clips[1], std::nullopt);
}

struct VtGlyphCase
{
    const char* name;
    int family;
    bool fontHasLineDrawing;
    bool drawnAsLine;
};

TEST_F(VtPaintTest, LineDrawingGlyphsAreLinesUnlessTheFontHasThem)
{
    // A VT family draws the glyph as a line even when the font has it, ANSI leaves it to such a
    // font, and the NVT treats the code as text in any case.
    const VtGlyphCase cases[] = {
        {"VT100", 259, false, true},
        {"VT220 with a line-drawing font", 260, true, true},
        {"ANSI", 258, false, true},
        {"ANSI with a line-drawing font", 258, true, false},
        {"NVT", 257, false, false},
    };
    constexpr std::uint8_t kHorizontalMiddle = 18;
    for (const VtGlyphCase& c : cases) {
        SCOPED_TRACE(c.name);
        vt.Install(c.family);
        session.fontHasLineDrawing = c.fontHasLineDrawing;
        Put(1, 2, kHorizontalMiddle);
        Paint();
        // Looks for a line starting at the left edge of the cell and half-way down it, at x = 16
        // and y = 16 + 8 = 24. The end point is not compared.
        const bool line = std::any_of(painter.lines.begin(), painter.lines.end(),
                                      [](const VtPaintRecorder::Line& l) {
                                          return l.from.y() == kVtCellHeight + kVtCellHeight / 2
                                              && l.from.x() == 2 * kVtCellWidth;
                                      });
        EXPECT_EQ(line, c.drawnAsLine);
        const VtPaintRecorder::Text* text = painter.TextAt(2 * kVtCellWidth, kVtCellHeight);
        // A blank may still be drawn to fill the cell's background behind the line, so a space is
        // accepted as well as no text.
        if (c.drawnAsLine)
            EXPECT_TRUE(text == nullptr || text->text == QStringLiteral(" "));
        else
            EXPECT_EQ(text ? text->text : QString(), QString(QChar(kHorizontalMiddle)));
    }
}

TEST_F(VtPaintTest, TheScrolledBackViewShowsTheHistory)
{
    Put(0, 0, 'H');
    ScreenCell blank;
    blank.character = ' ';
    blank.foreground = 2;
    // Scrolling rows 0 to 2 up by one moves the H into the history and fills the freed row with
    // the blank cell, which carries the default foreground. The S then takes the H's old place on
    // the live screen.
    vt.Screen().ScrollUp(0, 2, blank, false);
    Put(0, 0, 'S');
    // One line back, the view starts with the last history line, and the live rows follow one
    // lower: H at y = 0 and S at y = 16, with the live bottom row out of sight.
    session.scrollBack = 1;
    Paint();
    ASSERT_NE(painter.TextAt(0, 0), nullptr);
    EXPECT_EQ(painter.TextAt(0, 0)->text, QStringLiteral("H"));
    ASSERT_NE(painter.TextAt(0, kVtCellHeight), nullptr);
    EXPECT_EQ(painter.TextAt(0, kVtCellHeight)->text, QStringLiteral("S"));

    session.scrollBack = 0;
    Paint();
    EXPECT_EQ(painter.TextAt(0, 0)->text, QStringLiteral("S"));
}

TEST_F(VtPaintTest, HighBytesAreReadInTheSessionCodePage)
{
    // Code page 1252 has the euro sign at 80. Read as Latin-1, the byte would be a control
    // character instead.
    Put(0, 0, 0x80);
    Paint();
    ASSERT_NE(painter.TextAt(0, 0), nullptr);
    EXPECT_EQ(painter.TextAt(0, 0)->text, QString(QChar(0x20AC)));
}

TEST_F(VtPaintTest, DoubleByteCharactersAndTheirCellKinds)
{
    session.ansiCodePage = 932;
    // A double-byte character as the data stream writes it, and an unmarked pair of bytes after
    // an ASCII cell.
    const QByteArray bytes("\x1b[1;3H\x82\xa0");
    vt.HostData(int(bytes.size()), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    // The ASCII cell fixes where pairing starts. The bytes at 6 and 7 carry no mark from the data
    // stream, so they must be recognised as a pair by their values.
    Put(0, 5, 'a');
    Put(0, 6, 0x82);
    Put(0, 7, 0xA0);
    // Before a paint showed a double-byte character every cell is single.
    EXPECT_EQ(vt.DbcsCellKind(2), 0);

    Paint();
    ASSERT_NE(painter.TextAt(2 * kVtCellWidth, 0), nullptr);
    // Both bytes are drawn as one text at the first cell. A second text at column 3 would cover
    // its right half.
    EXPECT_EQ(painter.TextAt(2 * kVtCellWidth, 0)->text, QString::fromUtf16(u"あ"));
    EXPECT_EQ(painter.TextAt(3 * kVtCellWidth, 0), nullptr);
    // The kinds are 0 for a single cell, 1 for the first half of a double-byte character and 2 for
    // the second. They are known after a paint has worked them out, so the order of paint and
    // query matters.
    EXPECT_EQ(vt.DbcsCellKind(2), 1);
    EXPECT_EQ(vt.DbcsCellKind(3), 2);
    EXPECT_EQ(vt.DbcsCellKind(5), 0);
    EXPECT_EQ(vt.DbcsCellKind(6), 1);
    EXPECT_EQ(vt.DbcsCellKind(7), 2);
}

TEST_F(VtPaintTest, Utf8CharactersArePaintedAsTheyCame)
{
    session.ansiCodePage = 65001;
    // é, a box-drawing corner, e with a combining acute, a wide character.
    const QByteArray bytes("\xc3\xa9\xe2\x94\x8c" "e\xcc\x81\xe6\x97\xa5");
    vt.HostData(int(bytes.size()), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    Paint();
    // The accent joins the e in column 2 and takes no column of its own, so the wide character
    // begins at column 3 and covers 4. The box corner is expected as text, since it arrived as a
    // Unicode character.
    const struct
    {
        int column;
        QString text;
    } expected[] = {
        {0, QString::fromUtf16(u"\u00e9")},
        {1, QString::fromUtf16(u"\u250c")},
        {2, QString::fromUtf16(u"e\u0301")},
        {3, QString::fromUtf16(u"\u65e5")},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.column);
        const VtPaintRecorder::Text* text = painter.TextAt(e.column * kVtCellWidth, 0);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text, e.text);
    }
    // The wide character's second cell is drawn with its first.
    EXPECT_EQ(painter.TextAt(4 * kVtCellWidth, 0), nullptr);
}

TEST_F(VtPaintTest, TheBlinkRegionHoldsOnlyTheBlinkingCells)
{
    Put(0, 0, 'A');
    Put(0, 1, 'B', VtState::Blink);
    Put(1, 3, 'C', VtState::Blink);
    Paint();
    EXPECT_TRUE(renderer.BlinkingPresent());
    // The region is the union of the two cells' pixel rectangles, (8, 0) and (24, 16), each 8 by
    // 16, and not the box around them. A bounding box would take in steady cells too.
    EXPECT_EQ(renderer.BlinkRegion(),
              QRegion(kVtCellWidth, 0, kVtCellWidth, kVtCellHeight)
                  + QRegion(3 * kVtCellWidth, kVtCellHeight, kVtCellWidth, kVtCellHeight));
}

} // namespace
