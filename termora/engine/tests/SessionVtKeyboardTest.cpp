// A character session's keyboard as the session runs it: keys typed while the user looks at the
// scroll-back history return to the live screen, a paint of the scrolled-back view shows the
// history lines, and the host's keyboard lock (KAM) is the session's keyboard lock.
#include "testsupport/SessionTestSupport.h"

#include "termora/engine/screen/tests/RecordingScreenPainter.h"

#include <gtest/gtest.h>

using namespace sessiontest;

namespace {

constexpr int kCursorUp = 33105;

class KeyboardVtSession : public TestSession
{
public:
    using TestSession::TestSession;
    using CTermoraSession::KeyboardLocked;
    using CTermoraSession::ScrollBackLines;
};

class SessionVtKeyboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bed.profile->ScrollBackLines = 50;
        session = bed.MakeSession<KeyboardVtSession>();
        session->InstallPersonality(kFamilyVt220);
        session->PretendConnected();
    }

    void Host(const QByteArray& bytes) { session->Receive(bytes); }
    // The text the paint drew on the view row (every run on it, in order).
    static QString PaintedRow(const RecordingScreenPainter& painter, int y)
    {
        QString text;
        const QString start = QStringLiteral("text ");
        for (const QString& line : painter.Calls(QStringLiteral("text"))) {
            const QString position = line.mid(start.size()).section(u' ', 0, 0);
            if (position.section(u',', 1, 1).toInt() == y)
                text += line.section(u'"', 1, 1);
        }
        return text.trimmed();
    }

    SessionBed bed;
    std::unique_ptr<KeyboardVtSession> session;
};

TEST_F(SessionVtKeyboard, TheScrolledBackViewPaintsHistoryAndKeysReturnToTheLiveScreen)
{
    // 30 lines on 24 rows: L0-L6 enter the history, the screen shows L7-L29.
    QByteArray lines;
    for (int n = 0; n < 30; ++n)
        lines += "L" + QByteArray::number(n) + "\r\n";
    Host(lines);
    session->Presentation().SetScrollBackPosition(3);
    ASSERT_EQ(session->ScrollBackLines(), 3);

    RecordingScreenPainter painter;
    session->Presentation().Paint(painter, false);
    const int cellHeight = session->Presentation().Renderer().GetSettings().cellHeight;
    EXPECT_EQ(PaintedRow(painter, 0), QStringLiteral("L4"));
    EXPECT_EQ(PaintedRow(painter, 2 * cellHeight), QStringLiteral("L6"));
    EXPECT_EQ(PaintedRow(painter, 3 * cellHeight), QStringLiteral("L7"));

    session->TypeCharacter(u'x');
    EXPECT_EQ(session->ScrollBackLines(), 0);
    EXPECT_EQ(session->TakeSent(), QByteArray("x"));

    session->Presentation().SetScrollBackPosition(5);
    ASSERT_EQ(session->ScrollBackLines(), 5);
    session->ExecuteKeyFunction(kCursorUp);
    EXPECT_EQ(session->ScrollBackLines(), 0);
    EXPECT_EQ(session->TakeSent(), QByteArray("\x1b[A"));
}

TEST_F(SessionVtKeyboard, KamLocksTheSessionsKeyboard)
{
    EXPECT_FALSE(session->KeyboardLocked());
    Host("\x1b[2h");
    EXPECT_TRUE(session->KeyboardLocked());
    EXPECT_EQ(session->Presentation().GetInhibitText(), QStringLiteral("X SYSTEM"));
    // A full reset leaves the lock; RM 2 ends it.
    Host("\x1b" "c");
    EXPECT_TRUE(session->KeyboardLocked());
    Host("\x1b[2l");
    EXPECT_FALSE(session->KeyboardLocked());
    EXPECT_EQ(session->Presentation().GetInhibitText(), QString());

    // Another family's session is not locked by what the character family last held.
    Host("\x1b[2h");
    session->RemovePersonality();
    EXPECT_FALSE(session->KeyboardLocked());
}

} // namespace
