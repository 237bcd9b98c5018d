// The 3270 painting slots as the session fills them: the 3279's colours chosen by the installed
// family, and the field tooltips a paint hands to the view and answers by view point. What the
// family draws for each cell is tested against a recorder in tn3270/tests.
#include "testsupport/SessionTestSupport.h"

#include "termora/engine/screen/tests/RecordingScreenPainter.h"
#include "termora/model/SessionProfileOptions.h"

#include <gtest/gtest.h>

using namespace sessiontest;

namespace {

class Paint3270Session : public TestSession
{
public:
    using TestSession::TestSession;
    // As record mode starts once the host agreed it.
    void EnterRecordMode(TerminalFamily family)
    {
        m_currentFamily = family;
        InstallPersonality(family);
    }
    void Show(SessionView* view)
    {
        m_view = view;
        SetShown(true);
    }
    void Host(const std::vector<std::uint8_t>& record)
    {
        m_personality.HostData(*this, int(record.size()), record.data());
    }
};

std::unique_ptr<Paint3270Session> Make3270Session(SessionBed& bed, TerminalFamily family)
{
    bed.SetFamily(family, 24, 80);
    auto session = bed.MakeSession<Paint3270Session>();
    session->ApplySettings();
    session->EnterRecordMode(family);
    session->Show(&bed.view);
    return session;
}

// The foreground of the text drawn from the cell at (x, 0), as the recorder writes it.
QString ForegroundAt(const RecordingScreenPainter& painter, int x)
{
    for (const QString& line : painter.Calls(QStringLiteral("text")))
        if (line.startsWith(QStringLiteral("text %1,0 ").arg(x)))
            return line.section(QStringLiteral("fg="), 1).left(6);
    return QString();
}

TEST(Session3270Paint, The3279DrawsColourCodesThe3278DoesNot)
{
    // Erase/Write: a protected field at 0 with foreground red (SFE), "A" at 1.
    const std::vector<std::uint8_t> record = {0xF5, 0xC3, 0x29, 0x02, 0xC0, 0x60, 0x42, 0xF2, 0xC1};
    QString colours[2];
    int n = 0;
    for (TerminalFamily family : {kFamily3278, kFamily3279}) {
        SessionBed bed;
        // Every cell drawn on its own, so that the cell's colour can be read.
        bed.profile->DisplayOptions = dispopt::OptimisedDrawingDisabled;
        auto session = Make3270Session(bed, family);
        ASSERT_TRUE(session->Personality().Paint && session->Personality().EraseSelection);
        session->Host(record);
        RecordingScreenPainter painter;
        session->Presentation().Paint(painter, false);
        colours[n] = ForegroundAt(painter, 8);
        const int entry = family == kFamily3279 ? 9 : 4;
        EXPECT_EQ(colours[n], RecordingScreenPainter::Hex(
                                  session->Presentation().Renderer().Colour(entry).foreground))
            << family;
        ++n;
    }
    EXPECT_NE(colours[0], colours[1]);
}

TEST(Session3270Paint, FieldTooltipsFollowTheViewOrigin)
{
    SessionBed bed;
    bed.profile->DisplayOptions = dispopt::ShowAttributes;
    auto session = Make3270Session(bed, kFamily3278);
    // Erase/Write: a protected intensified field at row 1, column 1 (address 81).
    session->Host({0xF5, 0xC3, 0x11, 0xC1, 0xD1, 0x1D, 0x68, 0xC1});
    bed.view.origin = QPoint(0, 16);
    const int cw = session->Presentation().CellWidth();
    const int ch = session->Presentation().CellHeight();

    RecordingScreenPainter painter;
    session->Presentation().Paint(painter, false);
    ASSERT_EQ(bed.view.tools.size(), std::size_t(1));
    EXPECT_EQ(bed.view.tools[0], QRect(cw, ch - 16, cw, ch));
    EXPECT_EQ(session->Presentation().FieldTipText(QPoint(cw + 1, ch - 16 + 1)),
              QStringLiteral("2, 2, protected, high intensity, selectable"));
    EXPECT_EQ(session->Presentation().FieldTipText(QPoint(1, 1)), QString());

    // Repainting does not pile the tooltips up; hiding the attributes drops them.
    session->Presentation().Paint(painter, false);
    EXPECT_EQ(bed.view.tools.size(), std::size_t(1));
    bed.profile->DisplayOptions = 0;
    session->Presentation().Paint(painter, false);
    EXPECT_TRUE(bed.view.tools.empty());
    EXPECT_EQ(session->Presentation().FieldTipText(QPoint(cw + 1, ch - 16 + 1)), QString());
}

} // namespace

// Keys typed ahead while the host was busy belong to that screen: when the family is installed
// again (a reconnect's record mode), they are dropped instead of holding every later key.
TEST(Session3270Keyboard, AReinstalledFamilyStartsWithoutTypeAhead)
{
    SessionBed bed;
    bed.profile->TypeAheadBufferSize = 16;
    auto session = Make3270Session(bed, kFamily3278);
    // Erase/Write with keyboard restore: an input field from address 1.
    session->Host({0xF5, 0xC3, 0x1D, 0x40});
    session->ExecuteKeyFunction(Tn3270Family::KeyEnter);
    ASSERT_EQ(session->Tn3270().State().lockReason, KeyboardLockReason::WaitingForHost);
    session->TypeCharacter(u'a');

    session->EnterRecordMode(kFamily3278);
    session->Host({0xF5, 0xC3, 0x1D, 0x40});
    session->Presentation().SetCursorAddress(1, false);
    session->TypeCharacter(u'b');
    EXPECT_EQ(session->Cells()[1].character, 0x82); // "b"
}
