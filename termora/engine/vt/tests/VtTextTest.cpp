// The character families' text access against a recorder of the session's services: row text for
// copies with line-drawing glyphs as '+', '-' and '|', the copy rectangle (scroll-back history,
// status text), GetTextAt with blanks as TAB, and the log flush; automation reads one character
// per cell, copies keep characters whole.
#include "termora/engine/vt/VtFamily.h"

#include "termora/engine/ports/ScreenTextArea.h"
#include "termora/engine/ports/ScreenTextFlags.h"
#include "testsupport/SessionServicesRecorder.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

class VtTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session.scrollBackCapacity = 10;
        session.ansiCodePage = 1252;
        vt.Install(259);
        session.TakeLog();
    }
    void Write(int row, int column, const QByteArray& bytes)
    {
        for (qsizetype i = 0; i < bytes.size(); ++i)
            vt.Screen().Cell(row, column + int(i)).character = std::uint8_t(bytes[i]);
    }

    testsupport::SessionServicesRecorder session {3, 10};
    VtFamily vt {session};
};

TEST_F(VtTextTest, LineDrawingCellsCopyAsPlusMinusAndBar)
{
    // Corner, horizontal line, vertical line, vertical tee, horizontal tee, a glyph without a
    // copy character.
    Write(0, 0, QByteArray("\x0d\x12\x19\x15\x17\x01" "a\x80", 8));
    EXPECT_EQ(vt.CopyRowText(0, false, true), QString::fromUtf16(u"+-||+ a\u20ac"));
    EXPECT_EQ(vt.CopyRowText(1, true, true), QStringLiteral("\r\n"));
    EXPECT_EQ(vt.CopyRowText(1, false, false), QString(10, u' '));
    EXPECT_EQ(vt.CopyRowText(3, false, false), QString());
}

struct VtTextAtCase
{
    const char* name;
    QByteArray row;
    int position;
    int count;
    int flags;
    int result;
    QString text;
};

TEST_F(VtTextTest, GetTextAt)
{
    const VtTextAtCase cases[] = {
        {"blanks as TAB", "a   b", 0, 3, 0x4, 3, "a\tb"},
        {"a single blank stays", "a b", 0, 3, 0x4, 3, "a b"},
        {"blanks kept", "a   b", 0, 5, 0x4 | screentext::kVtKeepBlanks, 5, "a   b"},
        {"plain", "a   b", 1, 4, 0, 4, "   b"},
        {"on into the next row", "abcdefghij", 8, 4, 0, 4, "ij  "},
        // A byte reads in the code page, as GetText reads it.
        {"glyphs and code page bytes", QByteArray("\x0e\x80\x9f", 3), 0, 3, 0, 3,
         QString::fromUtf16(u"+\u20ac\u0178")},
        {"DEC graphics pi, not equal, pound, centred dot", QByteArray("\x1c\x1d\x1e\x1f", 4), 0, 4,
         0, 4, QString::fromUtf16(u"\u03c0\u2260\u00a3\u00b7")},
        {"DEC graphics degree, plus-minus, less and greater or equal",
         QByteArray("\x07\x08\x1a\x1b", 4), 0, 4, 0, 4,
         QString::fromUtf16(u"\u00b0\u00b1\u2264\u2265")},
        {"refused", "abc", 0, 3, 0x1, -1, ""},
    };
    for (const VtTextAtCase& c : cases) {
        SCOPED_TRACE(c.name);
        vt.Install(259);
        Write(0, 0, c.row);
        QString text;
        EXPECT_EQ(vt.GetTextAt(c.position, c.count, text, c.flags), c.result);
        if (c.result >= 0) {
            EXPECT_EQ(text, c.text);
        }
    }
}

TEST_F(VtTextTest, GetTextReadsTheViewAndTheStatusText)
{
    Write(0, 0, "old");
    ScreenCell blank;
    blank.character = ' ';
    vt.Screen().ScrollUp(0, 2, blank, false);
    Write(0, 0, "new");
    session.statusText = QStringLiteral("status");

    ScreenTextArea area;
    area.left = 0;
    area.top = 0;
    area.width = 3;
    area.height = 2;
    area.lineEnds = true;
    area.statusText = true;
    session.scrollBack = 1;
    EXPECT_EQ(vt.GetText(area), 5 + 5 + 82);
    EXPECT_EQ(area.text, QStringLiteral("old\r\nnew\r\n")
                             + QStringLiteral("status").leftJustified(80) + QStringLiteral("\r\n"));

    ScreenTextArea live;
    live.left = 1;
    live.width = 2;
    live.height = 1;
    session.scrollBack = 0;
    EXPECT_EQ(vt.GetText(live), 2);
    EXPECT_EQ(live.text, QStringLiteral("ew"));
}

TEST_F(VtTextTest, FlushLogWritesEveryRowWithLineEnds)
{
    Write(0, 0, "one");
    Write(2, 0, "\x12");
    EXPECT_EQ(vt.FlushLog(), 3);
    EXPECT_EQ(session.TakeLog(),
              (QStringList {"log \"one       \r\n\"", "log \"          \r\n\"",
                            "log \"-         \r\n\""}));
}

// UTF-8 host text as the data stream writes it, read back by every text route: the copy and DDE
// rectangle, the log's rows and GetTextAt.
TEST_F(VtTextTest, Utf8TextReadsBackThroughEveryRoute)
{
    session.ansiCodePage = 65001;
    vt.Install(260);
    // "é€┌─┐" on row 0, "日本x" on row 1, "e" with a combining acute on row 2.
    const QByteArray bytes("\xc3\xa9\xe2\x82\xac\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90\r\n"
                           "\xe6\x97\xa5\xe6\x9c\xacx\r\ne\xcc\x81!");
    vt.HostData(int(bytes.size()), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    const QString row0 = QString::fromUtf16(u"\u00e9\u20ac\u250c\u2500\u2510");
    const QString row1 = QString::fromUtf16(u"\u65e5\u672cx");
    const QString row2 = QString::fromUtf16(u"e\u0301!");
    // By cell: a wide character's second cell a blank, the mark composed with its letter.
    const QString row1Cells = QString::fromUtf16(u"\u65e5 \u672c x");
    const QString row2Cells = QString::fromUtf16(u"\u00e9!");

    EXPECT_EQ(vt.RowText(0), row0 + QString(5, u' '));
    EXPECT_EQ(vt.CopyRowText(1, false, true), row1);
    EXPECT_EQ(vt.CopyRowText(2, true, true), row2 + QStringLiteral("\r\n"));

    // A copy reads characters whole; automation one per cell.
    ScreenTextArea copy;
    copy.width = 10;
    copy.height = 3;
    copy.lineEnds = true;
    copy.flags = int(screentext::kWholeCharacters);
    vt.GetText(copy);
    EXPECT_EQ(copy.text, row0 + QString(5, u' ') + QStringLiteral("\r\n") + row1
                             + QString(5, u' ') + QStringLiteral("\r\n") + row2
                             + QString(8, u' ') + QStringLiteral("\r\n"));
    ScreenTextArea cells;
    cells.width = 10;
    cells.height = 3;
    vt.GetText(cells);
    EXPECT_EQ(cells.text, row0 + QString(5, u' ') + row1Cells + QString(5, u' ') + row2Cells
                              + QString(8, u' '));

    QString text;
    EXPECT_EQ(vt.GetTextAt(0, 5, text, 0), 5);
    EXPECT_EQ(text, row0);
    text.clear();
    EXPECT_EQ(vt.GetTextAt(10, 5, text, 0), 5);
    EXPECT_EQ(text, row1Cells);

    vt.FlushLog();
    const QStringList log = session.TakeLog();
    EXPECT_TRUE(log.contains(QStringLiteral("log \"") + row1 + QString(5, u' ')
                             + QStringLiteral("\r\n\"")))
        << log.join(u'\n').toStdString();
}

// GetTextAt appends (an area over several rows is read row by row into one text), counts cells
// (a character beyond U+FFFF and a combining mark take one cell each) and agrees with GetText.
TEST_F(VtTextTest, GetTextAtAppendsCellsAndAgreesWithGetText)
{
    session.ansiCodePage = 65001;
    vt.Install(260);
    // "a😀b" (the emoji is wide), "e" with an acute and "q" with a mark that has no composed
    // form, then a second row.
    const QByteArray bytes("a\xf0\x9f\x98\x80" "be\xcc\x81q\xcc\xb8z\r\nrow 2");
    vt.HostData(int(bytes.size()), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    QString text = QStringLiteral(">");
    EXPECT_EQ(vt.GetTextAt(0, 8, text, 0), 9);
    EXPECT_EQ(text, QString::fromUtf16(u">a\U0001F600 b\u00e9qz "));
    EXPECT_EQ(vt.GetTextAt(10, 5, text, 0), 5);
    EXPECT_EQ(text, QString::fromUtf16(u">a\U0001F600 b\u00e9qz row 2"));
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        ScreenTextArea area;
        area.top = row;
        area.width = 10;
        area.height = 1;
        vt.GetText(area);
        QString at;
        vt.GetTextAt(row * 10, 10, at, 0);
        EXPECT_EQ(at, area.text);
        EXPECT_EQ(area.text.toUcs4().size(), 10);
    }
}

} // namespace
