// 3270 painting through the screen renderer onto a recording painter: field colours of the 3278
// and the 3279, extended highlighting and blinking, attribute characters with their tooltips,
// DUP and Field Mark, non-display fields, graphic-escape characters, double-byte pairs, the
// alarm; and the erasing of a selection.
#include "termora/engine/tn3270/Tn3270Family.h"

#include "platform/StringTable.h"
#include "termora/engine/SessionStrings.h"
#include "termora/engine/screen/DrawFlags.h"
#include "termora/engine/screen/QtScreenPainter.h"
#include "termora/engine/screen/ScreenFonts.h"
#include "termora/engine/screen/ScreenRenderer.h"
#include "termora/model/SessionProfileOptions.h"
#include "testsupport/SessionServicesRecorder.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QString>
#include <optional>
#include <set>
#include <vector>

namespace {

// The checks turn a column and row into pixels with these sizes. Column 3 of row 1, for instance,
// starts at x 24, y 16.
constexpr int kPaintCellWidth = 8;
constexpr int kPaintCellHeight = 16;

// Distinct colours per colour-table entry.
QRgb EntryForeground(int entry) { return qRgb(100 + entry, 0, 0); }
// Foregrounds use the red channel and backgrounds the green one, so a failure shows both the entry
// and which half of the pair was taken: entry 4 is (104, 0, 0) on (0, 104, 0).
QRgb EntryBackground(int entry) { return qRgb(0, 100 + entry, 0); }

// Records what the renderer draws; the font has every glyph unless listed in `missingGlyphs`.
class PaintRecorder : public ScreenPainter
{
public:
    // One DrawText call as it came, in pixels. characterWidth tells a single cell (8) from a
    // double-byte pair (16).
    struct Text
    {
        int x, y, characterWidth;
        QString text;
        QRgb textColour, background;
    };
    struct Line
    {
        QPoint from, to;
        QRgb colour;
    };

    void SelectFont(Font font) override { m_font = font; }
    Font SelectedFont() const override { return m_font; }
    // Gives each UTF-16 unit one cell width, so the layout follows from the constants and does not
    // depend on the fonts installed.
    QSize TextExtent(const QString& text) override
    {
        return QSize(int(text.size()) * kPaintCellWidth, kPaintCellHeight);
    }
    bool HasGlyph(char32_t character) override { return !missingGlyphs.count(character); }
    void DrawText(int x, int y, int characterWidth, const QString& text, QRgb textColour,
                  QRgb background) override
    {
        texts.push_back({x, y, characterWidth, text, textColour, background});
    }
    // Keeps the rectangle and drops the colour, so the tests can ask where something was filled
    // but not in which colour.
    void FillRect(const QRect& rect, QRgb) override { fills.push_back(rect); }
    void DrawLine(QPoint from, QPoint to, QRgb colour, int) override
    {
        lines.push_back({from, to, colour});
    }
    void FillPolygon(const QPoint*, int, QRgb) override {}
    void InvertRect(const QRect&) override {}
    void DrawRubberBand(const QRect&) override {}
    // Far larger than the 80 x 32 pixels of the test screen, so that clipping leaves out no cell.
    QRect ClipBox() const override { return QRect(0, 0, 10000, 10000); }
    int ColourCount() const override { return 1 << 24; }

    // The text drawn at the cell, if any (each cell is drawn on its own in these tests).
    const Text* TextAt(int column, int row) const
    {
        // The position has to match the cell's top left corner exactly. The second cell of a
        // double-byte pair has no text of its own and gives null. The pointer leads into `texts`
        // and is void once the next Paint clears it.
        for (const Text& t : texts)
            if (t.x == column * kPaintCellWidth && t.y == row * kPaintCellHeight)
                return &t;
        return nullptr;
    }
    // A horizontal line across the cell at the pixel row inside it.
    bool LineAt(int column, int row, int yInCell) const
    {
        // Looks at the start point of a line alone. A line that begins in an earlier cell and runs
        // through this one is not found, which works because each cell is drawn as its own
        // segment.
        for (const Line& l : lines)
            if (l.from.y() == row * kPaintCellHeight + yInCell
                && l.from.x() == column * kPaintCellWidth)
                return true;
        return false;
    }

    std::set<char32_t> missingGlyphs;
    std::vector<Text> texts;
    std::vector<Line> lines;
    std::vector<QRect> fills;

private:
    Font m_font = Font::Normal;
};

class Tn3270PaintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::StringTable::install(kSessionStrings, kSessionStringCount);
        // No host record is used here: the tests set up blank cells directly. A cell with
        // attribute 0 is no field start, so the screen is unformatted until Field is called.
        session.cells.assign(std::size_t(session.rows * session.columns), ScreenCell());
        ScreenRenderer::Settings& settings = renderer.GetSettings();
        settings.columns = session.columns;
        settings.rows = session.rows;
        settings.cellWidth = kPaintCellWidth;
        settings.cellHeight = kPaintCellHeight;
        // Every cell a segment of its own, so each can be looked at.
        settings.displayOptions = dispopt::OptimisedDrawingDisabled;
        // Entry n gets the colours made from n, so an expected EntryForeground(4) says directly
        // that the family chose entry 4.
        for (int n = 0; n < 16; ++n)
            settings.colours.push_back({EntryForeground(n), EntryBackground(n)});
    }

    // Returns the cell so that a test can add extended attributes such as colours to it. The
    // attribute has to be non-zero to count as a field start, as 0x40 is for a plain unprotected
    // field.
    ScreenCell& Field(int address, std::uint8_t attribute)
    {
        ScreenCell& cell = session.cells[std::size_t(address)];
        cell.attribute = attribute;
        cell.character = 0;
        return cell;
    }
    // Changes the character alone. An attribute, a character set or a highlighting set earlier
    // stays on the cell.
    ScreenCell& Put(int address, std::uint8_t character)
    {
        ScreenCell& cell = session.cells[std::size_t(address)];
        cell.character = character;
        return cell;
    }
    // Paints one whole pass and keeps just its own calls, so counts are per paint. The renderer's
    // blink setting and the missing glyphs are not reset and carry over to the next call.
    void Paint(bool model3279 = true, bool printing = false)
    {
        painter.texts.clear();
        painter.lines.clear();
        painter.fills.clear();
        renderer.BeginPass(painter, printing);
        family.Paint(renderer, model3279);
        renderer.EndPass();
    }
    QString TextAt(int column, int row = 0) const
    {
        const PaintRecorder::Text* t = painter.TextAt(column, row);
        return t ? t->text : QStringLiteral("<none>");
    }

    testsupport::SessionServicesRecorder session {2, 10};
    Tn3270Family family {session};
    ScreenRenderer renderer;
    PaintRecorder painter;
};

// ---- Colours ----

struct FieldColourCase
{
    // One cell's host attributes and the colours they must lead to. The name becomes part of the
    // test name, so it may hold letters and digits but no spaces.
    const char* name;
    bool model3279;
    std::uint8_t attribute, foregroundCode, backgroundCode;
    QRgb text, background;
};

class Tn3270PaintColourTest : public Tn3270PaintTest,
                              public ::testing::WithParamInterface<FieldColourCase>
{
};

TEST_P(Tn3270PaintColourTest, CellColoursComeFromTheColourTable)
{
    const FieldColourCase& c = GetParam();
    Field(0, c.attribute);
    ScreenCell& cell = Put(1, 0xC1);
    // The codes are set on the character cell itself, while the field attribute at 0 supplies
    // protection and intensity. A code of 0 leaves the colour to the field.
    cell.foreground = c.foregroundCode;
    cell.background = c.backgroundCode;
    Paint(c.model3279);

    const PaintRecorder::Text* drawn = painter.TextAt(1, 0);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->text, QStringLiteral("A"));
    EXPECT_EQ(drawn->textColour, c.text);
    // On the 3279 the codes F1, F2 and F4 lead to entries 8, 9 and 11, and FA to the same entry as
    // F2. A background code uses the foreground of its entry: F1 gives EntryForeground(8). The
    // 3278 ignores the codes and colours by protection and intensity.
    EXPECT_EQ(drawn->background, c.background);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Tn3270PaintColourTest, ::testing::Values(
    FieldColourCase{"ProtectedOn3278",        false, 0x60, 0,    0,    EntryForeground(4), EntryBackground(4)},
    FieldColourCase{"IntensifiedUnprotected", false, 0x48, 0,    0,    EntryForeground(3), EntryBackground(3)},
    FieldColourCase{"Model3278IgnoresRed",    false, 0x60, 0xF2, 0,    EntryForeground(4), EntryBackground(4)},
    FieldColourCase{"Red3279",                true,  0x60, 0xF2, 0,    EntryForeground(9), EntryBackground(9)},
    FieldColourCase{"RedFromSecondRange",     true,  0x60, 0xFA, 0,    EntryForeground(9), EntryBackground(9)},
    FieldColourCase{"BackgroundCodeBlue",     true,  0x60, 0xF4, 0xF1, EntryForeground(11), EntryForeground(8)}),
    [](const ::testing::TestParamInfo<FieldColourCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(Tn3270PaintTest, AttributeCellIsABlankInTheAttributeColours)
{
    // One protected and one unprotected field, since the attribute cell takes entry 6 in both
    // cases and not the colour of the field it starts.
    Field(0, 0x60);
    Field(5, 0x40);
    Paint();
    for (int column : {0, 5}) {
        const PaintRecorder::Text* drawn = painter.TextAt(column, 0);
        ASSERT_NE(drawn, nullptr) << column;
        EXPECT_EQ(drawn->text, QStringLiteral(" "));
        EXPECT_EQ(drawn->textColour, EntryForeground(6));
        EXPECT_EQ(drawn->background, EntryBackground(6));
    }
}

TEST_F(Tn3270PaintTest, EveryCellOfTheScreenIsDrawnOnce)
{
    Field(3, 0x60);
    Paint();
    // 2 rows of 10, the attribute cell included. A cell that is skipped or drawn twice changes the
    // count.
    EXPECT_EQ(painter.texts.size(), std::size_t(20));
    // Unformatted screen: the cells still come out.
    session.cells.assign(20, ScreenCell());
    Paint();
    EXPECT_EQ(painter.texts.size(), std::size_t(20));
}

// ---- Highlighting and blinking ----

TEST_F(Tn3270PaintTest, ReverseAndUnderscore)
{
    Field(0, 0x60);
    // F2 is reverse video and F4 underscore. They are set on single characters, so the
    // highlighting must end with its cell and leave cell 3 plain.
    Put(1, 0xC1).highlighting = 0xF2;
    Put(2, 0xC2).highlighting = 0xF4;
    Put(3, 0xC3);
    Paint();

    const PaintRecorder::Text* reversed = painter.TextAt(1, 0);
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed->textColour, EntryBackground(4));
    EXPECT_EQ(reversed->background, EntryForeground(4));
    // The underscore is a line on the cell's last pixel row, 15 of 0 to 15, and not part of the
    // text.
    EXPECT_TRUE(painter.LineAt(2, 0, kPaintCellHeight - 1));
    EXPECT_FALSE(painter.LineAt(1, 0, kPaintCellHeight - 1));
    EXPECT_FALSE(painter.LineAt(3, 0, kPaintCellHeight - 1));
}

TEST_F(Tn3270PaintTest, BlinkIsNotedAndABlinkPassDrawsOnlyBlinkingCells)
{
    Field(0, 0x60);
    Put(1, 0xC1);
    Put(2, 0xC2).highlighting = 0xF1;
    Put(3, 0xC3);
    Paint();
    // A full paint notes whether the screen has blinking cells. It still draws the other cells
    // too, so the blinking one is there in its visible phase.
    EXPECT_TRUE(renderer.BlinkingPresent());
    EXPECT_EQ(painter.texts.size(), std::size_t(20));

    renderer.SetBlinkPass(true);
    Paint();
    // The blink pass must leave alone what does not blink: one text out of 20.
    ASSERT_EQ(painter.texts.size(), std::size_t(1));
    EXPECT_EQ(TextAt(2), QStringLiteral("B"));
    // The setting stays on the renderer after the pass, so it has to be switched off before the
    // next full paint.
    renderer.SetBlinkPass(false);

    // Once the blinking cell is gone, a paint clears the note.
    session.cells[2].highlighting = 0;
    Paint();
    EXPECT_FALSE(renderer.BlinkingPresent());
}

TEST_F(Tn3270PaintTest, BlinkShownAsReverseNeedsNoBlinkPasses)
{
    session.displayOptions = dispopt::BlinkAsReverse;
    Field(0, 0x60);
    Put(1, 0xC1).highlighting = 0xF1;
    Paint();
    // The cell is shown reversed for good, so the paint must not report blinking, which would call
    // for blink passes that have nothing to change.
    EXPECT_FALSE(renderer.BlinkingPresent());
    EXPECT_EQ(painter.TextAt(1, 0)->background, EntryForeground(4));
}

// ---- Attribute characters and tooltips ----

TEST_F(Tn3270PaintTest, ShownAttributesAreAtSignsWithTooltips)
{
    session.displayOptions = dispopt::ShowAttributes;
    Field(0, 0x68);
    // Cell 13 is row 1, column 3. The tooltip counts both from 1 and therefore says "2, 4".
    Field(13, 0x40);
    Paint();
    EXPECT_EQ(TextAt(0), QStringLiteral("@"));
    EXPECT_EQ(TextAt(3, 1), QStringLiteral("@"));
    EXPECT_EQ(session.TakeLog(),
              QStringList({
                  QStringLiteral("clear tips"),
                  QStringLiteral("tip 0 \"1, 1, protected, high intensity, selectable\""),
                  QStringLiteral("tip 13 \"2, 4, unprotected\""),
              }));
    // The rectangles are in pixels and in the order of the tips: the second one is at x 24, y 16
    // and covers one cell.
    ASSERT_EQ(session.tipRects.size(), std::size_t(2));
    EXPECT_EQ(session.tipRects[1], QRect(3 * kPaintCellWidth, kPaintCellHeight, kPaintCellWidth,
                                         kPaintCellHeight));

    // Printing and blink passes leave the view's tooltips alone.
    Paint(true, true);
    EXPECT_EQ(TextAt(0), QStringLiteral("@"));
    renderer.SetBlinkPass(true);
    Paint();
    // Neither of the two paints may log anything, not even "clear tips". Otherwise printing or a
    // blink would take the tooltips off the view.
    EXPECT_EQ(session.TakeLog(), QStringList());
}

TEST_F(Tn3270PaintTest, HiddenAttributesGiveNoTooltips)
{
    Field(0, 0x68);
    Paint();
    EXPECT_EQ(TextAt(0), QStringLiteral(" "));
    // The old tooltips are still cleared, so tips from a time when the attributes were shown do
    // not stay behind.
    EXPECT_EQ(session.TakeLog(), QStringList({QStringLiteral("clear tips")}));
}

// Row and column count from 0 here and from 1 in the text, so 42 and 79 become "43, 80".
struct FieldInfoCase
{
    int row, column;
    std::uint8_t attribute, highlighting, inputControl;
    const char* expected;
};

TEST_F(Tn3270PaintTest, FieldInfoTexts)
{
    // clang-format off
    const FieldInfoCase cases[] = {
        {0, 0,  0x68, 0,    0, "1, 1, protected, high intensity, selectable"},
        {2, 9,  0x40, 0,    0, "3, 10, unprotected"},
        {0, 0,  0x70, 0,    0, "1, 1, protected, autoskip"},
        {0, 0,  0x50, 0,    0, "1, 1, unprotected, numeric"},
        {0, 0,  0x44, 0,    0, "1, 1, unprotected, selectable"},
        {0, 0,  0x6C, 0,    0, "1, 1, protected, non-display"},
        {0, 0,  0x41, 0,    0, "1, 1, unprotected, MDT on"},
        {0, 0,  0x40, 0xF1, 0, "1, 1, unprotected, blink"},
        {0, 0,  0x40, 0xF2, 0, "1, 1, unprotected, reverse"},
        {0, 0,  0x40, 0xF4, 0, "1, 1, unprotected, underscore"},
        {0, 0,  0x40, 0xF3, 0, "1, 1, unprotected"},
        {0, 0,  0x40, 0,    1, "1, 1, unprotected, SO/SI creation enabled"},
        {42, 79, 0x79, 0xF2, 1,
         "43, 80, protected, autoskip, high intensity, selectable, MDT on, reverse, "
         "SO/SI creation enabled"},
    };
    // clang-format on
    for (const FieldInfoCase& c : cases) {
        ScreenCell cell;
        // The attribute bits add up to the text: 20 is protected, 10 numeric, both together
        // autoskip, 08 high intensity and selectable, 04 selectable, 08 and 04 together
        // non-display, 01 MDT. So 79 is 20 + 10 + 08 + 01: protected, autoskip, high intensity,
        // selectable, MDT on.
        cell.attribute = c.attribute;
        cell.highlighting = c.highlighting;
        cell.inputControl = c.inputControl;
        EXPECT_EQ(Tn3270Family::FieldInfoText(c.row, c.column, cell),
                  QString::fromLatin1(c.expected))
            << "attribute " << int(c.attribute);
    }
}

// ---- Special characters ----

TEST_F(Tn3270PaintTest, DupAndFieldMarkCarryATopMark)
{
    Field(0, 0x40);
    Put(1, 0x1C);
    Put(2, 0x1E);
    Put(3, 0xC1);
    Put(4, 0x05); // a control code: a blank
    Paint();
    EXPECT_EQ(TextAt(1), QStringLiteral("*"));
    EXPECT_EQ(TextAt(2), QStringLiteral(";"));
    EXPECT_EQ(TextAt(4), QStringLiteral(" "));
    // The mark that sets a DUP or Field Mark apart from a typed "*" or ";" is a line on pixel row
    // 1, near the top of the cell.
    EXPECT_TRUE(painter.LineAt(1, 0, 1));
    EXPECT_TRUE(painter.LineAt(2, 0, 1));
    EXPECT_FALSE(painter.LineAt(3, 0, 1));
}

TEST_F(Tn3270PaintTest, NonDisplayCellsAreBlanksWithoutMarks)
{
    Field(0, 0x6C);
    Put(1, 0xC1).highlighting = 0xF4;
    Put(2, 0x1C);
    Put(3, 0xC2);
    Paint();
    for (int column : {1, 2, 3}) {
        const PaintRecorder::Text* drawn = painter.TextAt(column, 0);
        ASSERT_NE(drawn, nullptr) << column;
        EXPECT_EQ(drawn->text, QStringLiteral(" ")) << column;
        // Blanks in equal colours are not enough by themselves: an underscore or a DUP mark would
        // still tell that something stands there, so no line may be drawn either.
        EXPECT_EQ(drawn->textColour, drawn->background) << column;
    }
    EXPECT_TRUE(painter.lines.empty());
}

// ---- Graphic escape ----

TEST_F(Tn3270PaintTest, GraphicEscapeWithAndWithoutAGlyph)
{
    const struct
    {
        std::uint8_t code;
        bool glyph;
        char16_t expected;
    } cases[] = {
        {0x70, true, 0x25C6},  {0x70, false, 0x01}, {0xE7, true, 0x20AC}, {0xE7, false, 0x80},
        {0xC0, true, u'{'},    {0xC0, false, u'{'}, {0xC1, true, 0x207D}, {0xC1, false, u' '},
        {0x41, false, u'A'},   {0xFA, true, u' '},  {0x3F, true, u' '},   {0xC5, true, 0x250C},
        {0xC5, false, 0x0D},
    };
    for (const auto& c : cases) {
        PaintRecorder glyphs;
        // The first call asks with a painter that has the glyph and so learns the preferred
        // character. That one is then declared missing, and the call below must give the fallback:
        // code 70 gives U+25C6 with the glyph and 01 without.
        if (!c.glyph)
            glyphs.missingGlyphs.insert(char32_t(Tn3270Family::MapGraphicEscape(c.code, painter)));
        EXPECT_EQ(int(Tn3270Family::MapGraphicEscape(c.code, glyphs)), int(c.expected))
            << "code " << int(c.code) << (c.glyph ? " with glyph" : " without glyph");
    }
}

TEST_F(Tn3270PaintTest, GraphicEscapeCellsOnScreen)
{
    Field(0, 0x60);
    // The value FF in loadedSet marks a character that came with a graphic escape. Without it C5
    // would be the letter "E".
    Put(1, 0xC5).loadedSet = 0xFF; // box corner
    Put(2, 0x41).loadedSet = 0xFF; // an APL letter A
    Put(3, 0x70).loadedSet = 0xFF; // diamond
    painter.missingGlyphs = {0x250C, 0x25C6};
    Paint();
    // Without glyphs the corner and the diamond are line graphics: filled, no text.
    EXPECT_EQ(painter.TextAt(1, 0), nullptr);
    EXPECT_EQ(painter.TextAt(3, 0), nullptr);
    // Looks for a fill of exactly the cell's rectangle, as the colour is not recorded.
    const auto filled = [&](int column) {
        for (const QRect& r : painter.fills)
            if (r == QRect(column * kPaintCellWidth, 0, kPaintCellWidth, kPaintCellHeight))
                return true;
        return false;
    };
    EXPECT_TRUE(filled(1));
    EXPECT_TRUE(filled(3));
    EXPECT_EQ(TextAt(2), QStringLiteral("A"));
    // The APL letter is shown as a plain "A" with a line on the bottom pixel row, which tells it
    // from an ordinary letter.
    EXPECT_TRUE(painter.LineAt(2, 0, kPaintCellHeight - 1));

    // With the glyphs they are text.
    painter.missingGlyphs.clear();
    Paint();
    EXPECT_EQ(TextAt(1), QString(QChar(0x250C)));
    EXPECT_EQ(TextAt(3), QString(QChar(0x25C6)));
}

// ---- Double-byte ----

TEST_F(Tn3270PaintTest, ShiftOutStartsDoubleBytePairs)
{
    // Shift characters and pairs count just while the session is in double-byte mode, so this has
    // to be set before the paint.
    session.doubleByte = true;
    Field(0, 0x40);
    Put(1, 0x0E);
    Put(2, 0x42);
    Put(3, 0x81);
    Put(4, 0x00);
    Put(5, 0x00);
    Put(6, 0x0F);
    Put(7, 0xC1);
    Put(8, 0x42); // double-byte set, but the next cell is an attribute
    session.cells[8].characterSet = 0xF8;
    Field(9, 0x40);
    Paint();

    EXPECT_EQ(TextAt(1), QStringLiteral(" "));
    const PaintRecorder::Text* pair = painter.TextAt(2, 0);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->characterWidth, 2 * kPaintCellWidth);
    // The first cell holds the high byte: 42 and 81 make the host code 4281. A pair of nulls is
    // drawn as the double-byte blank 4040, and the second cell of a pair gets no text of its own.
    EXPECT_EQ(pair->text, QString(QChar(session.FromHost(0x4281))));
    EXPECT_EQ(painter.TextAt(3, 0), nullptr);
    const PaintRecorder::Text* nullPair = painter.TextAt(4, 0);
    ASSERT_NE(nullPair, nullptr);
    EXPECT_EQ(nullPair->text, QString(QChar(session.FromHost(0x4040))));
    EXPECT_EQ(painter.TextAt(5, 0), nullptr);
    EXPECT_EQ(TextAt(6), QStringLiteral(" "));
    EXPECT_EQ(TextAt(7), QStringLiteral("A"));
    // Cell 8 asks for a pair by its character set, but its partner would be the attribute at 9. It
    // is drawn one cell wide, so the attribute cell keeps its place.
    EXPECT_EQ(painter.TextAt(8, 0)->characterWidth, kPaintCellWidth);
}

TEST_F(Tn3270PaintTest, APairThatWouldStartInTheLastColumnStaysInItsRow)
{
    // A double-byte string from column 7 of row 0 on: the pair at 7-8 is drawn, the cell in the
    // last column is drawn on its own, and column 0 of the next row is drawn, not skipped.
    session.doubleByte = true;
    // Cell 9 is the last column of row 0 and cell 10 the first of row 1. By address they are
    // neighbours and would make a pair, so the end of the row has to be checked as well.
    Field(0, 0x40);
    Put(6, 0x0E);
    Put(7, 0x42);
    Put(8, 0x81);
    Put(9, 0x42);
    Put(10, 0x81);
    Put(11, 0xC1);
    for (int address = 7; address <= 10; ++address)
        session.cells[std::size_t(address)].characterSet = 0xF8;
    Paint();

    ASSERT_NE(painter.TextAt(7, 0), nullptr);
    EXPECT_EQ(painter.TextAt(7, 0)->characterWidth, 2 * kPaintCellWidth);
    ASSERT_NE(painter.TextAt(9, 0), nullptr);
    EXPECT_EQ(painter.TextAt(9, 0)->characterWidth, kPaintCellWidth);
    EXPECT_NE(painter.TextAt(0, 1), nullptr);
}

TEST_F(Tn3270PaintTest, ShownShiftCharactersInTheAttributeColour)
{
    session.doubleByte = true;
    session.displayOptions = dispopt::ShowAttributes;
    Field(0, 0x60);
    Put(1, 0x0E);
    Put(2, 0x0F);
    Paint();
    EXPECT_EQ(TextAt(1), QStringLiteral("<"));
    EXPECT_EQ(TextAt(2), QStringLiteral(">"));
    EXPECT_EQ(painter.TextAt(1, 0)->textColour, EntryForeground(6));
    // The shift character takes its foreground from the attribute entry 6 but keeps the background
    // of its field, entry 4 for a protected one.
    EXPECT_EQ(painter.TextAt(1, 0)->background, EntryBackground(4));
}

TEST_F(Tn3270PaintTest, WithoutDoubleByteModeCellsStaySingle)
{
    Field(0, 0x40);
    // The mode is not switched on here, so 0E starts no pairs and the two letters after it are
    // drawn one by one.
    Put(1, 0x0E);
    Put(2, 0xC1);
    Put(3, 0xC2);
    Paint();
    EXPECT_EQ(TextAt(2), QStringLiteral("A"));
    EXPECT_EQ(TextAt(3), QStringLiteral("B"));
}

// ---- Column separators ----

TEST_F(Tn3270PaintTest, AttributeAfterMarkedCellsContinuesTheirSeparators)
{
    session.terminalOptions = termopt::IdentifyInputFields;
    Field(0, 0x40);
    Put(1, 0xC1);
    Field(2, 0x60);
    Field(10, 0x40); // column 0: no separator of its own
    Paint();
    // The attribute at column 2 follows a marked cell; the one at column 0 of row 1 does not.
    const auto marks = [&](int column, int row) {
        int count = 0;
        for (const QRect& r : painter.fills)
            if (r.x() == column * kPaintCellWidth
                && r.y() == (row + 1) * kPaintCellHeight - 2)
                ++count;
        return count;
    };
    EXPECT_EQ(marks(1, 0), 1);
    EXPECT_EQ(marks(2, 0), 1);
    // Column 3 lies in the protected field, so it has no mark. The attribute at column 2 carries
    // on the marks of the input cell before it but does not pass them to its own field.
    EXPECT_EQ(marks(3, 0), 0);
    EXPECT_EQ(marks(0, 1), 0);
}

// ---- Alarm ----

TEST_F(Tn3270PaintTest, AlarmSoundsOnceAfterThePaint)
{
    // 04 is the alarm bit of the write control character and 02 the keyboard-restore bit. The
    // paint clears the alarm bit alone, so the next paint stays silent and the rest of the value
    // is kept.
    family.State().lastWcc = 0x04 | 0x02;
    Paint();
    EXPECT_TRUE(session.TakeLog().contains(QStringLiteral("alert 0")));
    EXPECT_EQ(family.State().lastWcc, 0x02);
    Paint();
    EXPECT_FALSE(session.TakeLog().contains(QStringLiteral("alert 0")));
}

// ---- Changes outside a paint ----

TEST_F(Tn3270PaintTest, DrawCellsOnlyMarksAndNotifies)
{
    session.cursor = 5;
    // Outside a paint there is no painter to draw on, so the call marks the screen as changed and
    // tells the session, which the log shows with the cursor position 5.
    family.DrawCells(3, 0, 2);
    EXPECT_TRUE(session.screenChanged);
    EXPECT_EQ(session.TakeLog(), QStringList({QStringLiteral("changed 5 later")}));
    session.screenChanged = false;
    // A count of 0, and a start at 20 on a screen whose last cell is 19, are not changes and must
    // not cause a repaint.
    family.DrawCells(3, 0, 0);
    family.DrawCells(20, 0, 1);
    EXPECT_FALSE(session.screenChanged);
    EXPECT_EQ(session.TakeLog(), QStringList());
}

// ---- On an image ----

TEST_F(Tn3270PaintTest, SmallColourScreenOnAnImage)
{
    constexpr QRgb white = 0xFFFFFFFF, black = 0xFF000000, red = 0xFFFF0000, blue = 0xFF0000FF;
    constexpr QRgb yellow = 0xFFFFFF00, navy = 0xFF000080, magenta = 0xFFFF00FF;
    ScreenFonts fonts;
    ScreenFonts::Request request;
    request.face = ScreenFonts::SystemFixedFace();
    request.height = -14;
    fonts.Create(request);
    // The real font decides the cell size, so the image size and the pixel positions are worked
    // out from it and not from the constants.
    const int cw = fonts.CellWidth();
    const int ch = fonts.CellHeight();
    ScreenRenderer::Settings& settings = renderer.GetSettings();
    settings.cellWidth = cw;
    settings.cellHeight = ch;
    // Takes back the option set in SetUp, so this test draws with optimised drawing allowed,
    // unlike the tests on the recorder.
    settings.displayOptions = 0;
    // Replaces the 16 entries of SetUp. The attribute cells and other entries without a line below
    // get white on black.
    settings.colours.assign(15, ColourPair {white, black});
    settings.colours[4] = ColourPair {yellow, navy}; // protected normal intensity
    settings.colours[8] = ColourPair {blue, black};  // 3279 blue
    settings.colours[9] = ColourPair {red, black};   // 3279 red

    // Row 0: a red field on a blue background code; a protected field with a reversed and an
    // underscored blank. Row 1: the protected field goes on.
    ScreenCell& redField = Field(0, 0x60);
    // The codes stand on the field attribute this time, so cells 1 to 3, which have none of their
    // own, have to take them over from it.
    redField.foreground = 0xF2;
    redField.background = 0xF1;
    for (int a = 1; a < 4; ++a)
        Put(a, 0x40);
    Field(4, 0x60);
    Put(5, 0x40).highlighting = 0xF2;
    Put(6, 0x40);
    Put(7, 0x40).highlighting = 0xF4;
    for (int a = 8; a < 20; ++a)
        Put(a, 0x40);

    QImage image(10 * cw, 2 * ch, QImage::Format_RGB32);
    // Magenta is not in the colour table, so a pixel the paint missed cannot pass for a drawn one.
    image.fill(magenta);
    {
        // The inner block ends the QPainter before the image is read, so the pixels are read after
        // the drawing is finished.
        QPainter qpainter(&image);
        QtScreenPainter screen(qpainter, fonts);
        renderer.BeginPass(screen, false);
        family.Paint(renderer, true);
        renderer.EndPass();
    }
    // The cells hold blanks, so the middle pixel shows the background and no part of a glyph can
    // cover it.
    const auto centre = [&](int column, int row) {
        return image.pixel(column * cw + cw / 2, row * ch + ch / 2);
    };
    EXPECT_EQ(centre(0, 0), black);  // the attribute cell
    EXPECT_EQ(centre(2, 0), blue);   // the field's background code
    EXPECT_EQ(centre(5, 0), yellow); // reverse video: the foreground as background
    EXPECT_EQ(centre(6, 0), navy);
    EXPECT_EQ(centre(7, 0), navy);
    EXPECT_EQ(image.pixel(7 * cw + cw / 2, ch - 1), yellow); // the underscore
    EXPECT_EQ(image.pixel(6 * cw + cw / 2, ch - 1), navy);
    // Row 1 has no attribute of its own. The field that starts at cell 4 runs over the row end and
    // colours it.
    EXPECT_EQ(centre(9, 1), navy);
}

// ---- Erase selection ----

// Row 0: [unprot] A A A A [prot] B B B B; row 1: [unprot] C C C C [prot] D D D D.
class Tn3270EraseSelectionTest : public Tn3270PaintTest
{
protected:
    void SetUp() override
    {
        // The base SetUp assigns fresh cells, so it has to run before the letters and fields are
        // placed.
        Tn3270PaintTest::SetUp();
        // a / 5 gives each group of five one letter: cells 0 to 4 are "A", 5 to 9 "B". The Field
        // calls below then turn the first cell of each group into an attribute.
        for (int a = 0; a < 20; ++a)
            Put(a, std::uint8_t(0xC1 + (a / 5)));
        Field(0, 0x40);
        Field(5, 0x60);
        Field(10, 0x40);
        Field(15, 0x60);
    }
    // Writes the screen as one string so that a whole result fits in one comparison: "|" is an
    // attribute, "_" the blank 40, and a letter stands for its code counted from C1.
    QString Characters() const
    {
        QString out;
        for (const ScreenCell& cell : session.cells)
            out += cell.attribute            ? QChar(u'|')
                   : cell.character == 0x40 ? QChar(u'_')
                                            : QChar(u'a' + (cell.character - 0xC1));
        return out;
    }
};

TEST_F(Tn3270EraseSelectionTest, BlanksOnlyUnprotectedCells)
{
    // In row 0 the rectangle covers cells 2 to 7: 2 to 4 become blanks, the attribute at 5 and the
    // protected cells 6 and 7 stay. Row 1 works the same way.
    session.selection = QRect(2, 0, 6, 2); // columns 2-7 of both rows
    session.cursor = 7;
    family.EraseSelection();
    EXPECT_EQ(Characters(), QStringLiteral("|a___|bbbb|c___|dddd"));
    // Erasing counts as input, so the modified bit turns 40 into 41 in the two input fields, while
    // the protected fields keep 60.
    EXPECT_EQ(session.cells[0].attribute, 0x41);
    EXPECT_EQ(session.cells[5].attribute, 0x60);
    EXPECT_EQ(session.cells[10].attribute, 0x41);
    EXPECT_EQ(session.cells[15].attribute, 0x60);
    // The undo snapshot comes first, since it has to hold the cells as they were before the erase.
    EXPECT_EQ(session.TakeLog(),
              QStringList({QStringLiteral("save history"), QStringLiteral("changed 7 later")}));
    EXPECT_TRUE(session.screenChanged);
}

TEST_F(Tn3270EraseSelectionTest, NothingSelectedNothingDone)
{
    family.EraseSelection();
    session.selection = QRect(20, 5, 3, 3); // outside the screen
    family.EraseSelection();
    EXPECT_EQ(Characters(), QStringLiteral("|aaaa|bbbb|cccc|dddd"));
    // With nothing to erase there must be no snapshot either, or the next undo would take back
    // nothing.
    EXPECT_EQ(session.TakeLog(), QStringList());
}

TEST_F(Tn3270EraseSelectionTest, UnformattedScreenIsAllInput)
{
    for (int a = 0; a < 20; ++a) {
        // Put leaves attributes alone, so the fields from SetUp have to be removed here before the
        // four attribute cells can hold letters.
        session.cells[std::size_t(a)].attribute = 0;
        Put(a, std::uint8_t(0xC1 + (a / 5)));
    }
    // Columns 8 to 12 are asked for and 8 and 9 exist. Without the clipping, cells 10 to 12 at the
    // start of row 1 would be erased too.
    session.selection = QRect(8, 0, 5, 2); // clipped at the right edge
    family.EraseSelection();
    EXPECT_EQ(Characters(), QStringLiteral("aaaaabbb__cccccddd__"));
}

} // namespace
