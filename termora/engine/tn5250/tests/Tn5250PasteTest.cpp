// 5250 paste in block, block word-wrap, stream and overlay modes.
#include "Tn5250Fixture.h"

#include "termora/model/SessionProfileOptions.h"

namespace tn5250pastetest {

using tn5250test::Tn5250Fixture;

class Tn5250PasteTest : public Tn5250Fixture
{
protected:
    void SetUp() override
    {
        Tn5250Fixture::SetUp();
        // Three input fields of 8 cells at column 6 of rows 1 to 3 (attributes at column 5).
        Host(3, "04 40 04 11 00 08 11 01 05 1d 40 00 20 00 08 11 02 05 1d 40 00 20 00 08 "
                "11 03 05 1d 40 00 20 00 08");
        ASSERT_EQ(family.State().table.FieldCount(), 3);
        ASSERT_FALSE(family.KeyboardLocked());
        session.cursor = 5;
        session.TakeLog();
    }
    QString Row(int row)
    {
        QString text;
        int attribute = 0;
        family.GetTextAt(row * 80 + 5, 8, text, attribute, 0);
        return text;
    }
    bool Logged(const QString& line) { return session.log.contains(line); }
};

TEST_F(Tn5250PasteTest, BlockPutsLinesAtTheStartColumnAndDropsWhatDoesNotFit)
{
    session.editOptions = editopt::PasteBlock;
    const QString text = QStringLiteral("abc\r\ndefghijklmn\nxyz");
    family.Paste(text);
    EXPECT_EQ(Row(0), QStringLiteral("abc     "));
    EXPECT_EQ(Row(1), QStringLiteral("defghijk"));
    EXPECT_EQ(Row(2), QStringLiteral("xyz     "));
    EXPECT_TRUE(Logged(QStringLiteral("paste position %1").arg(text.size())));
    EXPECT_EQ(session.cursor, 5); // back where the paste started
    EXPECT_TRUE(Field(0).Modified());
}

TEST_F(Tn5250PasteTest, BlockStopsAtARefusedCharacterAndCountsBeforeIt)
{
    session.editOptions = editopt::PasteBlock | editopt::PasteMovesCursor;
    session.cursor = 3; // protected cells before the field: the first character is refused
    family.Paste(QStringLiteral("ab"));
    EXPECT_EQ(Cell(3), 0x00);
    EXPECT_TRUE(Logged(QStringLiteral("paste position 0")));
    EXPECT_EQ(session.cursor, 3);
}

TEST_F(Tn5250PasteTest, WordWrapMovesTheBrokenWordToTheNextRow)
{
    session.editOptions = editopt::PasteBlockWordWrap;
    family.Paste(QStringLiteral("alpha beta"));
    EXPECT_EQ(Row(0), QStringLiteral("alpha   "));
    EXPECT_EQ(Row(1), QStringLiteral("beta    "));
}

TEST_F(Tn5250PasteTest, StreamTabRunsFieldExitUnlessTabsAreBlanks)
{
    session.editOptions = editopt::PasteStream | editopt::PasteMovesCursor;
    family.Paste(QStringLiteral("ab\tcd"));
    EXPECT_EQ(Row(0), QStringLiteral("ab      "));
    EXPECT_EQ(Row(1), QStringLiteral("cd      "));
    EXPECT_EQ(session.cursor, 87);

    Host(3, "04 11 00 08 11 01 06 40 40 40 40 40 40 40 40");
    session.cursor = 5;
    session.editOptions = editopt::PasteStream | editopt::PasteTabsAsSpaces;
    family.Paste(QStringLiteral("ab\tcd"));
    EXPECT_EQ(Row(0), QStringLiteral("ab cd   "));
}

TEST_F(Tn5250PasteTest, OverlayTypesOnlyIntoInputCells)
{
    session.editOptions = editopt::PasteOverlayBlock;
    session.cursor = 2; // two protected cells and the attribute before the field
    family.Paste(QStringLiteral("xyzabcdefghij"));
    EXPECT_EQ(Cell(2), 0x00);
    EXPECT_EQ(Cell(3), 0x00);
    EXPECT_EQ(Cell(4), 0x20);
    EXPECT_EQ(Row(0), QStringLiteral("abcdefgh"));
}

TEST_F(Tn5250PasteTest, LockedKeyboardRefusesWithAnAlert)
{
    Host(3, "04 11 20 00");
    ASSERT_TRUE(family.KeyboardLocked());
    session.TakeLog();
    family.Paste(QStringLiteral("ab"));
    EXPECT_EQ(Cell(5), 0x00);
    EXPECT_EQ(session.TakeLog(), QStringList({QStringLiteral("alert 48")}));
}

} // namespace tn5250pastetest
