// The character families' text access against a recorder of the session's services: row text for
// copies with line-drawing glyphs as '+', '-' and '|', the copy rectangle (scroll-back history,
// status text), GetTextAt with blanks as TAB, and the log flush.
#include "termora/engine/vt/VtFamily.h"

#include "termora/engine/ScreenTextArea.h"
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
        {"blanks kept", "a   b", 0, 5, 0x4 | 0x400000, 5, "a   b"},
        {"plain", "a   b", 1, 4, 0, 4, "   b"},
        {"on into the next row", "abcdefghij", 8, 4, 0, 4, "ij  "},
        {"glyphs and raw bytes", QByteArray("\x0e\x80", 2), 0, 2, 0, 2,
         QString::fromUtf16(u"+\u0080")},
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

} // namespace
