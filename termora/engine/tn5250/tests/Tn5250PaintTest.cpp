// 5250 painting on an offscreen image (attribute colour tables, reverse, non-display), the field
// tooltips of attribute cells, and the erasing of a selection.
#include "Tn5250Fixture.h"
#include "testsupport/CaseNames.h"

#include "platform/StringTable.h"
#include "termora/engine/ports/ScreenCell.h"
#include "termora/engine/SessionStrings.h"
#include "termora/engine/screen/QtScreenPainter.h"
#include "termora/engine/screen/ScreenFonts.h"
#include "termora/engine/screen/ScreenRenderer.h"
#include "termora/model/SessionProfileOptions.h"

#include <QImage>
#include <QPainter>

namespace tn5250painttest {

using tn5250test::Tn5250Fixture;

// Keeps the characters drawn on the first row, one per 8-pixel cell.
class RowRecorder : public ScreenPainter
{
public:
    void SelectFont(Font font) override { m_font = font; }
    Font SelectedFont() const override { return m_font; }
    QSize TextExtent(const QString& text) override { return QSize(int(text.size()) * 8, 16); }
    bool HasGlyph(char32_t) override { return true; }
    void DrawText(int x, int y, int characterWidth, const QString& text, QRgb, QRgb) override
    {
        if (y != 0)
            return;
        for (int i = 0; i < int(text.size()); ++i) {
            const int column = (x + i * std::max(characterWidth, 8)) / 8;
            if (column < int(row.size()))
                row[column] = text.at(i);
        }
    }
    void FillRect(const QRect&, QRgb) override {}
    void DrawLine(QPoint, QPoint, QRgb, int) override {}
    void FillPolygon(const QPoint*, int, QRgb) override {}
    void InvertRect(const QRect&) override {}
    void DrawRubberBand(const QRect&) override {}
    QRect ClipBox() const override { return QRect(0, 0, 10000, 10000); }
    int ColourCount() const override { return 1 << 24; }

    QString row = QString(16, QChar(u'?'));

private:
    Font m_font {};
};

class Tn5250PaintTest : public Tn5250Fixture
{
protected:
    void SetUp() override
    {
        Tn5250Fixture::SetUp();
        platform::StringTable::install(kSessionStrings, kSessionStringCount);
    }

    // Paints the screen onto an image with a colour per pair: entry n foreground (n, 0, 200),
    // background (0, n * 10, 0).
    QImage PaintImage(bool monochrome = false)
    {
        ScreenFonts::Request request;
        request.face = ScreenFonts::SystemFixedFace();
        request.height = -14;
        fonts.Create(request);
        cw = fonts.CellWidth();
        ch = fonts.CellHeight();
        ScreenRenderer::Settings& settings = renderer.GetSettings();
        settings.columns = session.columns;
        settings.rows = session.rows;
        settings.cellWidth = cw;
        settings.cellHeight = ch;
        settings.colours.clear();
        for (int n = 0; n < 16; ++n)
            settings.colours.push_back({Foreground(n), Background(n)});
        if (monochrome)
            session.terminalOptions |= termopt::Monochrome;
        QImage image(session.columns * cw, session.rows * ch, QImage::Format_RGB32);
        image.fill(0xFFFF00FF);
        {
            QPainter qpainter(&image);
            QtScreenPainter screen(qpainter, fonts);
            renderer.BeginPass(screen, false);
            family.Paint(renderer);
            renderer.EndPass();
        }
        return image;
    }
    QRgb Centre(const QImage& image, int column, int row) const
    {
        return image.pixel(column * cw + cw / 2, row * ch + ch / 2);
    }
    static QRgb Foreground(int entry) { return qRgb(entry, 0, 200); }
    static QRgb Background(int entry) { return qRgb(0, entry * 10, 0); }

    ScreenFonts fonts;
    ScreenRenderer renderer;
    int cw = 8;
    int ch = 16;
};

TEST_F(Tn5250PaintTest, ColourTableDecidesBlankCellsOnTheImage)
{
    // Row 1: blanks after 0x20 (green, pair 4); 0x21 at column 5 (reverse green); 0x27 at column
    // 8 (non-display) over an 'S'; 0x28 at column 11 (red, pair 3).
    Host(3, "04 40 04 11 00 08 11 01 02 40 40 11 01 05 21 40 40 27 e2 e2 28 40 40");
    const QImage image = PaintImage();
    EXPECT_EQ(Centre(image, 0, 0), Background(0));     // attribute cell: default colours
    EXPECT_EQ(Centre(image, 1, 0), Background(4));     // green field background
    EXPECT_EQ(Centre(image, 5, 0), Foreground(4));     // reverse: the foreground as background
    EXPECT_EQ(Centre(image, 8, 0), Background(0));     // non-display: nothing of the 'S'
    EXPECT_EQ(Centre(image, 11, 0), Background(3));    // red
}

TEST_F(Tn5250PaintTest, MonochromeTableChangesTheAttributes)
{
    // 0x28 is red (0x03) in colour but pair 4 with blink (0x24) in monochrome.
    Host(3, "04 40 04 11 00 08 11 01 01 28 40 40");
    const QImage image = PaintImage(true);
    EXPECT_EQ(Centre(image, 1, 0), Background(4));
}

TEST_F(Tn5250PaintTest, AttributeCellsGetFieldTipsWhenShown)
{
    // The first field behind 0x20 at row 1 column 1; 0x22 at row 2 column 5 starts no field.
    Host(3, "04 40 04 11 00 08 11 01 01 1d 40 00 20 00 05 11 02 05 22");
    session.TakeLog();
    session.displayOptions = dispopt::ShowAttributes;
    PaintImage();
    const QStringList log = session.TakeLog();
    EXPECT_TRUE(log.contains(QStringLiteral("tip 0 \"1, 1, (1) unprotected, alpha shift, green\"")))
        << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("tip 84 \"2, 5, protected, white\"")))
        << log.join(u'\n').toStdString();
    // Without the option no tips are added.
    session.displayOptions = 0;
    PaintImage();
    for (const QString& line : session.TakeLog())
        EXPECT_FALSE(line.startsWith(QStringLiteral("tip "))) << line.toStdString();
}

TEST_F(Tn5250PaintTest, FieldInfoTextNamesFfwFcwAndColour)
{
    // MDT, signed numeric, field exit required, right adjust zero fill; self-check FCW; reverse
    // red attribute 0x29. Row 2: cursor progression to field 1 behind 0x35 (reverse, underscore,
    // column separators, turquoise).
    Host(3, "04 40 04 11 00 00 11 01 01 1d 4f 45 b1 a0 29 00 04 11 02 01 1d 40 00 88 01 35 00 04");
    EXPECT_EQ(family.FieldInfoText(0),
              QStringLiteral("1, 1, (1) unprotected, MDT on, signed numeric, field exit required, "
                             "right adjust zero fill, self-check, reverse, red"));
    EXPECT_EQ(family.FieldInfoText(80).toStdString(),
              QStringLiteral("2, 1, (2) unprotected, alpha shift, cursor progression(1), reverse, "
                             "underscore, column separators, turquoise")
                  .toStdString());
    EXPECT_EQ(family.FieldInfoText(1), QString()); // not an attribute
}

TEST_F(Tn5250PaintTest, EraseSelectionBlanksOnlyInputCellsAndSetsMdt)
{
    // Field of 4 behind the attribute at column 5 (address 4), data 5 to 8, holding "ABCD".
    Host(3, "04 40 04 11 00 08 11 01 01 c1 c1 c1 11 01 05 1d 40 00 20 00 04 c1 c2 c3 c4");
    session.selection = QRect(2, 0, 5, 1); // columns 2 to 6
    family.EraseSelection();
    EXPECT_EQ(Cell(2), 0xC1); // protected text stays
    EXPECT_EQ(Cell(4), 0x20); // the attribute stays
    EXPECT_EQ(Cell(5), 0x40);
    EXPECT_EQ(Cell(6), 0x40);
    EXPECT_EQ(Cell(7), 0xC3); // outside the selection
    EXPECT_TRUE(Field(0).Modified());
}

TEST_F(Tn5250PaintTest, AttributeCharactersShowAsAtAndShiftsAsBrackets)
{
    session.doubleByte = true;
    // 0x20, 'A', SO, SI, DUP, Field Mark, 0x27 (non-display) over 'B'.
    const std::uint8_t bytes[] = {0x20, 0xC1, 0x0E, 0x0F, 0x1C, 0x1E, 0x27, 0xC2};
    for (std::size_t i = 0; i < sizeof bytes; ++i)
        session.cells[i].character = bytes[i];
    ScreenRenderer::Settings& settings = renderer.GetSettings();
    settings.columns = session.columns;
    settings.rows = session.rows;
    settings.cellWidth = 8;
    settings.cellHeight = 16;
    RowRecorder recorder;
    auto paint = [&](std::uint32_t options) {
        session.displayOptions = options;
        settings.displayOptions = options | dispopt::OptimisedDrawingDisabled;
        recorder.row = QString(16, QChar(u'?'));
        renderer.BeginPass(recorder, false);
        family.Paint(renderer);
        renderer.EndPass();
        return recorder.row.left(8);
    };
    EXPECT_EQ(paint(dispopt::ShowAttributes), QStringLiteral("@A<>*;@ "));
    EXPECT_EQ(paint(0), QStringLiteral(" A  *;  "));
}

TEST_F(Tn5250PaintTest, AlarmSoundsOnceWhetherTheWindowIsShownOrHidden)
{
    auto alerts = [this] {
        return int(session.TakeLog().count(QStringLiteral("alert 0")));
    };
    ScreenRenderer::Settings& settings = renderer.GetSettings();
    settings.columns = session.columns;
    settings.rows = session.rows;
    settings.cellWidth = 8;
    settings.cellHeight = 16;
    RowRecorder recorder;
    auto paint = [&] {
        renderer.BeginPass(recorder, false);
        family.Paint(renderer);
        renderer.EndPass();
    };
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        session.shown = shown;
        session.TakeLog();
        Host(3, "04 11 00 04");
        EXPECT_EQ(alerts(), shown ? 1 : 0) << "on the record";
        session.shown = true;
        paint();
        EXPECT_EQ(alerts(), shown ? 0 : 1) << "on the first paint";
        paint();
        EXPECT_EQ(alerts(), 0) << "on a later paint";
    }
}

struct MouseCase
{
    const char* name;
    int function, column, row;
    QStringList expected;
};

void PrintTo(const MouseCase& c, std::ostream* os)
{
    *os << c.name;
}

class Tn5250MouseTest : public Tn5250Fixture, public ::testing::WithParamInterface<MouseCase>
{};

TEST_P(Tn5250MouseTest, ClicksMoveTheCursorOnlyWithinTheScreen)
{
    // A field of 4 at the start of row 2 (data 80 to 83), so a wrapped address would find it.
    Host(3, "04 40 04 11 00 08 11 01 50 1d 40 00 20 00 04");
    session.TakeLog();
    const MouseCase& c = GetParam();
    family.MouseAction(c.function, c.column, c.row);
    QStringList actions;
    for (const QString& line : session.TakeLog())
        if (line.startsWith(QStringLiteral("key ")) || line.startsWith(QStringLiteral("hotspot "))
            || line.startsWith(QStringLiteral("select ")) || line.startsWith(QStringLiteral("alert ")))
            actions.append(line);
    EXPECT_EQ(actions, c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Tn5250MouseTest, ::testing::Values(
    MouseCase {"move on the screen", 33063, 5, 1, {"key 50085"}},
    MouseCase {"move on the status row", 33063, 5, 24, {}},
    MouseCase {"move past the row end", 33063, 80, 0, {}},
    MouseCase {"select on the status row", 33062, 0, 24, {}},
    MouseCase {"hotspot on the status row", 33306, 3, 24, {"hotspot 3,24"}},
    MouseCase {"hotspot on the screen", 33306, 3, 1, {"hotspot 3,1", "key 50083", "key 33012"}},
    MouseCase {"field past the row end", 33311, 81, 0, {"alert 48"}},
    MouseCase {"field on the screen", 33311, 1, 1, {"select 0,1 4x1"}}),
    testsupport::ByCaseName());

} // namespace tn5250painttest
