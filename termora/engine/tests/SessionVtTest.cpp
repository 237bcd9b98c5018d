// The character families in the session: the installed table, the screen the installer sizes and
// clears, removal, and the caret and repaint the family asks of the shown session's view. The
// family's own behaviour is tested against a recorder (vt/tests) and, byte for byte through the
// session, in the fixture files of data/vt/.
#include "termora/engine/ScreenTextArea.h"
#include "testsupport/SessionTestSupport.h"

#include <gtest/gtest.h>

using namespace sessiontest;

namespace {

// A session shown in a view.
class ShownSession : public TestSession
{
public:
    using TestSession::TestSession;

    void Show(SessionView* view)
    {
        m_view = view;
        SetShown(true);
    }
};

class SessionVt : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session = bed.MakeSession<ShownSession>();
        session->InstallPersonality(kFamilyVt220);
    }

    void Host(const QByteArray& bytes) { session->Receive(bytes); }
    QString Row(int row) const { return session->ScreenRowText(row).trimmed(); }

    SessionBed bed;
    std::unique_ptr<ShownSession> session;
};

TEST_F(SessionVt, InstallFillsTheTableAndABlankScreen)
{
    ASSERT_TRUE(session->IsPersonalityInstalled());
    const TerminalPersonality& table = session->Personality();
    EXPECT_TRUE(table.Install && table.Remove && table.HostData && table.Character
                && table.SetCursor);
    EXPECT_FALSE(table.EraseSelection || table.FileTransfer || table.StatusText
                 || table.IsFieldAttribute || table.PrintJobStatus);
    ASSERT_EQ(session->Cells().size(), std::size_t(24 * 80));
    for (const ScreenCell& cell : session->Cells()) {
        ASSERT_EQ(cell.character, ' ');
        ASSERT_EQ(cell.foreground, 2);
        ASSERT_EQ(cell.background, 0);
    }
    EXPECT_EQ(session->CursorAddress(), 0);

    // A second install (as after a renegotiation) starts from a blank screen again.
    Host("text\r\nmore");
    session->InstallPersonality(kFamilyVt220);
    EXPECT_EQ(Row(0), QString());
    EXPECT_EQ(session->CursorAddress(), 0);
    Host("x");
    EXPECT_EQ(Row(0), QStringLiteral("x"));

    session->RemovePersonality();
    EXPECT_FALSE(session->IsPersonalityInstalled());
    EXPECT_FALSE(session->Personality().HostData);
}

TEST_F(SessionVt, ACharacterSessionTakesItsAlternateSize)
{
    // Rows x columns of the model are the alternate size; the default is the smaller one.
    bed.SetFamily(kFamilyVt220, 27, 132);
    bed.profile->AlternateRows = 24;
    bed.profile->AlternateColumns = 80;
    auto wide = bed.MakeSession<ShownSession>();
    ASSERT_EQ(wide->Rows(), 24);
    wide->InstallPersonality(kFamilyVt220);
    EXPECT_EQ(wide->Rows(), 27);
    EXPECT_EQ(wide->Columns(), 132);
    EXPECT_EQ(wide->Cells().size(), std::size_t(27 * 132));

    // A 3270 session that fell back to NVT keeps the size it has.
    bed.SetFamily(kFamily3278, 27, 132);
    bed.profile->AlternateRows = 24;
    bed.profile->AlternateColumns = 80;
    auto fallback = bed.MakeSession<ShownSession>();
    fallback->InstallPersonality(kFamilyNvt);
    EXPECT_EQ(fallback->Rows(), 24);
    EXPECT_EQ(fallback->Columns(), 80);
    EXPECT_EQ(fallback->Cells().size(), std::size_t(24 * 80));
}

TEST_F(SessionVt, TheCaretFollowsTheCursorWhileShown)
{
    Host("abc");
    EXPECT_FALSE(bed.view.caret);
    EXPECT_FALSE(bed.view.pendingUpdate);
    session->Show(&bed.view);
    Host("\r\nxy");
    EXPECT_TRUE(bed.view.caret);
    EXPECT_EQ(bed.view.caretAddress, 82);
    EXPECT_TRUE(bed.view.pendingUpdate);
}

TEST_F(SessionVt, TheKeyboardPaintAndTextSlotsReachTheFamily)
{
    const TerminalPersonality& table = session->Personality();
    ASSERT_TRUE(table.Paint && table.KeyFunction && table.MouseAction && table.PasteText
                && table.GetText && table.GetTextAt && table.FlushLog && table.HllapiFunction
                && table.IsDoubleWidth && table.IsDoubleHeight && table.DbcsCellKind);
    // No WinHLLAPI function is supported on a character session.
    for (const int function : {1, 2, 5, 51, 99})
        EXPECT_EQ((session.get()->*table.HllapiFunction)(function, nullptr), 10);

    // Line drawing (DEC special graphics q and x) copies as '-' and '|'.
    Host("ab\x1b(0qx\x1b(B");
    ScreenTextArea area;
    area.width = 4;
    area.height = 1;
    EXPECT_EQ((session.get()->*table.GetText)(area), 4);
    EXPECT_EQ(area.text, QStringLiteral("ab-|"));
}

} // namespace
