// Reading the 3270 screen as text: the text flags, the current attribute, non-display fields, the
// character mapping (controls, DUP, Field Mark, graphic escape, double-byte pairs), the attribute
// words, the rectangle reader and the double-byte cell kinds, over a small screen built cell by
// cell.
#include "termora/engine/tn3270/Tn3270Family.h"

#include "testsupport/SessionServicesRecorder.h"

#include <gtest/gtest.h>

#include <QString>
#include <string>

namespace {

// The recorder with a double-byte part: a pair maps to U+4E00 + its low byte, so the tests see
// which pair was read.
class DoubleByteRecorder : public testsupport::SessionServicesRecorder
{
public:
    DoubleByteRecorder() : SessionServicesRecorder(3, 10) {}
    char16_t FromHost(std::uint16_t hostCode) const override
    {
        return hostCode > 0xFF ? char16_t(0x4E00 + (hostCode & 0xFF))
                               : SessionServicesRecorder::FromHost(hostCode);
    }
};

std::string Show(const QString& text)
{
    std::string out;
    for (const QChar c : text) {
        if (c == u'\t')
            out += "<TAB>";
        else if (c.unicode() >= 0x80 || c.unicode() < 0x20)
            out += "<" + QString::number(c.unicode(), 16).toStdString() + ">";
        else
            out += char(c.unicode());
    }
    return out;
}

// A 3 x 10 screen (IBM 037 host codes):
//   row 0:  Q  [60] A  B  .  .  C  [4C] X  Y      [..] field attribute, . null
//   row 1: [40] DUP FM 0C 15 19 FF ge:C5 ge:A2 ge:C1
//   row 2: ge:85 a  .  .  .  .  .  .  .  Z
// Field 1 is protected, field 7 non-display, field 10 unprotected and governs address 0 by the
// wrap; ge: cells are graphic-escape characters (a box corner, a line, an APL letter, a bar).
class Tn3270TextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session.defaultRows = session.alternateRows = 3;
        session.defaultColumns = session.alternateColumns = 10;
        family.Install();
        Put(0, 0xD8);
        Attribute(1, 0x60);
        Put(2, 0xC1);
        Put(3, 0xC2);
        Put(6, 0xC3);
        Attribute(7, 0x4C);
        Put(8, 0xE7);
        Put(9, 0xE8);
        Attribute(10, 0x40);
        const std::uint8_t controls[] = {0x1C, 0x1E, 0x0C, 0x15, 0x19, 0xFF};
        for (int i = 0; i < 6; ++i)
            Put(11 + i, controls[i]);
        Put(17, 0xC5, true);
        Put(18, 0xA2, true);
        Put(19, 0xC1, true);
        Put(20, 0x85, true);
        Put(21, 0x81);
        Put(29, 0xE9);
    }

    void Put(int address, std::uint8_t code, bool graphicEscape = false)
    {
        session.cells[std::size_t(address)].character = code;
        if (graphicEscape)
            session.cells[std::size_t(address)].loadedSet = 0xFF;
    }
    void Attribute(int address, std::uint8_t attribute)
    {
        session.cells[std::size_t(address)].attribute = attribute;
    }

    QString TextAt(int address, int count, int flags, int* attribute = nullptr)
    {
        int current = attribute ? *attribute : 0;
        QString text;
        const int written = family.GetTextAt(address, count, text, current, flags);
        EXPECT_EQ(written, text.size());
        if (attribute)
            *attribute = current;
        return text;
    }

    DoubleByteRecorder session;
    Tn3270Family family {session};
};

struct TextCase
{
    const char* name;
    int address;
    int count;
    int flags;
    QString expected;
};

TEST_F(Tn3270TextTest, TextFlagsShapeTheCellsText)
{
    const QString row1 = QStringLiteral(" *;    +- ");
    const QString row2 = QStringLiteral("|a       Z");
    const TextCase cases[] = {
        {"plain", 0, 30, 0, QStringLiteral("Q AB  C   ") + row1 + row2},
        {"non-display shown", 0, 10, Tn3270Family::TextShowNonDisplay,
         QStringLiteral("Q AB  C XY")},
        {"attributes as TAB", 0, 11, Tn3270Family::TextAttributeAsTab,
         QStringLiteral("Q\tAB  C\t  \t")},
        {"attribute bytes", 0, 11, Tn3270Family::TextAttributeBytes,
         QStringLiteral("Q") + QChar(0xE0) + QStringLiteral("AB  C") + QChar(0xCC)
             + QStringLiteral("  ") + QChar(0xC0)},
        {"blank runs", 0, 30, Tn3270Family::TextCompressBlanks,
         QStringLiteral("Q AB\tC\t*;\t+- |a\tZ")},
        {"stops at the screen end", 28, 5, 0, QStringLiteral(" Z")},
        {"wraps and stops at the next field", 28, 5, Tn3270Family::TextWrapToField,
         QStringLiteral(" ZQ")},
        {"stops at the next field", 2, 30, Tn3270Family::TextWrapToField,
         QStringLiteral("AB  C")},
        {"outside the screen", 30, 5, 0, QString()},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(Show(TextAt(c.address, c.count, c.flags)), Show(c.expected)) << c.name;
}

TEST_F(Tn3270TextTest, CurrentAttributeDecidesNonDisplayAndFollowsTheFields)
{
    // 0 starts from the field governing the address: non-display.
    int attribute = 0;
    EXPECT_EQ(TextAt(8, 2, 0, &attribute), QStringLiteral("  "));
    EXPECT_EQ(attribute, 0x4C);
    // A caller's attribute carries over from an earlier piece.
    attribute = 0x60;
    EXPECT_EQ(TextAt(8, 2, 0, &attribute), QStringLiteral("XY"));
    EXPECT_EQ(attribute, 0x60);
    // Every attribute passed replaces it.
    attribute = 0;
    TextAt(0, 12, 0, &attribute);
    EXPECT_EQ(attribute, 0x40);
    // An unformatted screen reads as one displayed field.
    for (ScreenCell& cell : session.cells)
        cell.attribute = 0;
    attribute = 0;
    EXPECT_EQ(TextAt(8, 2, 0, &attribute), QStringLiteral("XY"));
    EXPECT_EQ(attribute, 0x40);
}

TEST_F(Tn3270TextTest, AttributeWordsPrecedeEachCharacter)
{
    // Cell A: its own reverse highlighting and red; cell B: its own blue background, the rest
    // from its field (green, blink).
    session.cells[1].foreground = 0xF4;
    session.cells[1].highlighting = 0xF1;
    session.cells[2].highlighting = 0xF2;
    session.cells[2].foreground = 0xF2;
    session.cells[3].background = 0xF1;
    const int words = Tn3270Family::TextAttributeWords;
    EXPECT_EQ(Show(TextAt(2, 4, words)),
              Show(QString(QChar(0x90)) + u'A' + QChar(0x60) + u'B'));
    EXPECT_EQ(Show(TextAt(2, 4, words | Tn3270Family::TextColourBytes)),
              Show(QString(QChar(0x04)) + u'A' + QChar(0x12) + u'B'));
    // An extended colour (0xF8-0xFF) keeps its whole low nibble: A in white (0xFF), reverse.
    session.cells[2].foreground = 0xFF;
    EXPECT_EQ(Show(TextAt(2, 2, words)), Show(QString(QChar(0xF8)) + u'A'));
    // Blank runs are not folded between attribute words.
    EXPECT_EQ(TextAt(4, 4, words | Tn3270Family::TextCompressBlanks).size(), 4);
}

TEST_F(Tn3270TextTest, DoubleBytePairsGiveOneCharacter)
{
    session.doubleByte = true;
    Put(20, 0x81, false);
    session.cells[20].loadedSet = 0;
    const std::uint8_t row[] = {0x0E, 0x45, 0x41, 0x0F, 0x81};
    for (int i = 0; i < 5; ++i)
        Put(21 + i, row[i]);
    EXPECT_EQ(Show(TextAt(20, 6, 0)), Show(QStringLiteral("a ") + QChar(0x4E41) + QStringLiteral(" a")));

    struct KindCase
    {
        int address;
        int kind;
    };
    const KindCase kinds[] = {{20, 0}, {21, -1}, {22, 1}, {23, 2}, {24, -2}, {25, 0}, {1, 0}};
    for (const KindCase& k : kinds)
        EXPECT_EQ(family.DbcsCellKind(k.address), k.kind) << k.address;

    // A first half right before a field attribute has no second half.
    Put(8, 0x0E);
    EXPECT_EQ(family.DbcsCellKind(9), 0);

    // Outside double-byte mode the same cells are single bytes.
    session.doubleByte = false;
    EXPECT_EQ(family.DbcsCellKind(22), 0);
    EXPECT_EQ(family.DbcsCellKind(21), 0);
}

TEST_F(Tn3270TextTest, GraphicEscapeTableMapsLineDrawingAndLetters)
{
    struct MapCase
    {
        std::uint8_t code;
        char16_t expected;
    };
    // Fallback bytes first (line-drawing codes, letters), the graphic character where the
    // fallback is a blank, and a blank below the table.
    const MapCase cases[] = {
        {0xC5, 0x0D}, {0xA2, 0x12}, {0x85, 0x19}, {0xC1, 0x207D}, {0x41, u'A'}, {0xE9, 0x0020},
        {0xB0, 0x03B1}, {0x73, 0x233B}, {0x3F, u' '}, {0xF1, 0xB9},
    };
    for (const MapCase& c : cases)
        EXPECT_EQ(int(Tn3270Family::MapGraphicEscape(c.code)), int(c.expected)) << int(c.code);
}

TEST_F(Tn3270TextTest, RectangleReadsRowsWithLineEndsAndStatusText)
{
    QString text;
    EXPECT_EQ(family.GetText(2, 0, 3, 2, text, 0, true, nullptr), 10);
    EXPECT_EQ(Show(text), Show(QStringLiteral("AB \r\n;  \r\n")));

    // Each row finds its own governing field; a rectangle past the screen is cut.
    text.clear();
    family.GetText(8, 0, 5, 5, text, 0, false, nullptr);
    EXPECT_EQ(Show(text), Show(QStringLiteral("  -  Z")));

    const QString status = QStringLiteral("Ready");
    text = QStringLiteral("kept");
    EXPECT_EQ(family.GetText(0, 0, 1, 1, text, 0, true, &status), 1 + 2 + 80 + 2);
    EXPECT_EQ(text, QStringLiteral("keptQ\r\n") + status.leftJustified(80) + QStringLiteral("\r\n"));

    const QString longStatus(100, u'x');
    text.clear();
    family.GetText(0, 0, 0, 0, text, 0, false, &longStatus);
    EXPECT_EQ(text, QString(80, u'x'));
}

} // namespace
