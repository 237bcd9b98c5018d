// Words and hotspots on a real VT screen in UTF-8 with double-width and combining characters:
// cells map to the characters they show, so a click finds the word under the pointer, a double
// click selects its cells, and a file question shows format characters escaped.
#include "platform/MessageBox.h"
#include "testsupport/FakeUrlHandler.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "testsupport/SessionTestSupport.h"
#include "platform/KeyIdentity.h"
#include "platform/KeyStroke.h"
#include "termora/engine/presentation/ScreenPresentation.h"

#include <gtest/gtest.h>

using namespace sessiontest;

namespace {

class SessionWords : public ::testing::Test
{
protected:
    SessionWords()
    {
        bed.profile->ANSICodePage = 65001;
        session = bed.MakeSession();
        session->ApplySettings();
        session->PretendConnected();
        session->InstallPersonality(session->CurrentFamily());
        // Row 0: four CJK characters (eight cells), then two addresses.
        // Row 1: "e" with a combining acute twice, then "mot" + acute + "s" and "x".
        // Row 2: a pictograph outside the BMP (two cells) glued to a word.
        session->Receive(QStringLiteral("\u6F22\u5B57\u6F22\u5B57 www.safe.example "
                                        "http://evil.example\r\n"
                                        "e\u0301e\u0301 mot\u0301s x\r\n"
                                        "\U0001F600ab cd")
                             .toUtf8());
    }

    SessionBed bed;
    std::unique_ptr<TestSession> session;
};

TEST_F(SessionWords, ACellFindsTheWordItShows)
{
    const SessionSelection& selection = session->Selection();
    struct Case
    {
        int column;
        int row;
        QString word;
    } cases[] = {
        {0, 0, QStringLiteral("\u6F22\u5B57\u6F22\u5B57")},
        {7, 0, QStringLiteral("\u6F22\u5B57\u6F22\u5B57")}, // the second half of the fourth
        {8, 0, QString()},
        {9, 0, QStringLiteral("www.safe.example")},
        {24, 0, QStringLiteral("www.safe.example")},
        {26, 0, QStringLiteral("http://evil.example")},
        {1, 1, QStringLiteral("e\u0301e\u0301")},
        {6, 1, QStringLiteral("mot\u0301s")},
        {8, 1, QStringLiteral("x")},
        {1, 2, QStringLiteral("\U0001F600ab")},
        {3, 2, QStringLiteral("\U0001F600ab")},
        {5, 2, QStringLiteral("cd")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(selection.WordAt(c.column, c.row), c.word) << c.column << "," << c.row;
}

TEST_F(SessionWords, ADoubleClickSelectsTheCellsOfTheWord)
{
    struct Case
    {
        int column;
        int row;
        QRect cells;
    } cases[] = {
        {3, 0, QRect(0, 0, 8, 1)},
        {24, 0, QRect(9, 0, 16, 1)},
        {30, 0, QRect(26, 0, 19, 1)},
        {0, 1, QRect(0, 1, 2, 1)},
        {5, 1, QRect(3, 1, 4, 1)},
        {1, 2, QRect(0, 2, 4, 1)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(session->Selection().SelectWordAt(c.column, c.row)) << c.column;
        EXPECT_EQ(session->Selection().Cells(), c.cells) << c.column << "," << c.row;
    }
    EXPECT_FALSE(session->Selection().SelectWordAt(8, 0));
}

TEST_F(SessionWords, AClickOpensTheAddressUnderIt)
{
    FakeUrlHandler handler({QStringLiteral("http")});
    EXPECT_TRUE(session->Selection().OpenHotspot(24, 0));
    EXPECT_TRUE(session->Selection().OpenHotspot(27, 0));
    ASSERT_EQ(handler.opened.size(), 2);
    EXPECT_EQ(handler.opened[0], QUrl(QStringLiteral("http://www.safe.example")));
    EXPECT_EQ(handler.opened[1], QUrl(QStringLiteral("http://evil.example")));
}

// A right-to-left override would show "file:///tmp/exe.txt" for a program's name: the question
// shows it escaped, in its real order.
TEST_F(SessionWords, TheFileQuestionShowsFormatCharactersEscaped)
{
    session->Receive(QStringLiteral("\r\nfile:///tmp/\u202Etxt.exe").toUtf8());
    FakeUrlHandler handler({QStringLiteral("file")});
    testsupport::ScriptedMessageBoxes boxes{platform::IDNO};
    EXPECT_TRUE(session->Selection().OpenHotspot(3, 3));
    ASSERT_EQ(boxes.requests().size(), 1u);
    const QString text = boxes.requests()[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral("file:///tmp/\\u{202e}txt.exe")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QChar(0x202E)));
    EXPECT_TRUE(handler.opened.isEmpty());
}

} // namespace

namespace {

// A session whose cells have a size, so that points find cells.
class ClickedSession : public TestSession
{
public:
    using TestSession::TestSession;
    void SetCell(int width, int height) { m_presentation->SetCellSize(width, height); }
};

} // namespace

// A double click on a word of a VT screen, with the VT map's mouse assignments, as the view gets
// it (press, release, the double click instead of the second press, release): the word is
// selected and nothing goes to the host (neither click moves the host's cursor).
TEST(SessionDoubleClick, ADoubleClickSelectsTheWordAndSendsNothing)
{
    SessionBed bed;
    auto session = bed.MakeSession<ClickedSession>();
    session->ApplySettings();
    session->PretendConnected();
    session->InstallPersonality(session->CurrentFamily());
    session->SetCell(8, 16);
    session->Receive("hello world\r\n$ ");
    session->TakeSent();
    const int x = 7 * 8 + 3;
    const int y = 5;
    SessionSelection& selection = session->Selection();
    selection.LeftButtonDown(x, y, 1000);
    selection.LeftButtonUp(x, y, 1010);
    selection.LeftDoubleClick(1090);
    EXPECT_TRUE(session->Keys().OnMouseKey(x, y, platform::VK_LBUTTON, platform::KeyModExtended));
    selection.IgnoreNextButtonUp();
    selection.LeftButtonUp(x, y, 1100);
    EXPECT_EQ(selection.Cells(), QRect(6, 0, 5, 1));
    EXPECT_FALSE(selection.ClickPending());
    EXPECT_EQ(session->TakeSent(), QByteArray());
}

