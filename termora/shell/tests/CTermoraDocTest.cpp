// The document: binding new sessions to the view, and the road of a socket notification to the
// session and, for a session marked for closing, to the frame.
#include "FrameTestBed.h"

#include "common/CMSocket.h"
#include "common/SocketNotification.h"

#include <gtest/gtest.h>

using frametest::FrameBed;
using frametest::MarkableSession;

TEST(TermoraDocument, NewSessionsAreAttachedAndConnect)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    const auto s = bed.OpenSessions(2);
    for (CTermoraSession* session : s) {
        EXPECT_EQ(session->Owner(), &frame.Document());
        EXPECT_NE(session->GetConnectionState(), ConnectionState::Idle);
    }
    EXPECT_EQ(frame.GetActiveSession(), s[1]);
    EXPECT_GT(bed.view.layouts, 0);
}

TEST(TermoraDocument, HostCloseReachesTheSessionAndClosesItLater)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    const auto s = bed.OpenSessions(2);
    ASSERT_TRUE(bed.farEnd.accept());
    // The far end took the first session's connection; let it be established.
    ASSERT_TRUE(bed.PumpUntil(
        [&] { return s[0]->GetConnectionState() == ConnectionState::Connected; }));
    bed.farEnd.close();
    ASSERT_TRUE(bed.PumpUntil([&] { return !frame.IsSessionOpen(s[0]); }));
    EXPECT_TRUE(frame.IsSessionOpen(s[1]));
    EXPECT_EQ(frame.Slots().OpenCount(), 1);
}

TEST(TermoraDocument, MarkedSessionIsClosedByAPostedMessage)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    const auto s = bed.OpenSessions(1);
    // The host's close: the session marks itself for closing in the handler.
    const SocketNotification closed {s[0], SocketEventClosed, 0};
    SocketNotification copy = closed;
    EXPECT_TRUE(frame.Document().onCommand(ID_SOCKET_EVENT, platform::kCommandNotify, &copy));
    EXPECT_TRUE(s[0]->IsMarkedForClosing());
    EXPECT_TRUE(frame.IsSessionOpen(s[0]));
    ASSERT_TRUE(bed.PumpUntil([&] { return !frame.IsSessionOpen(s[0]); }));
}

TEST(TermoraDocument, NotificationsOfOtherSocketsAreDropped)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    const auto s = bed.OpenSessions(1);
    CMSocket stranger(nullptr, ID_SOCKET_EVENT);
    SocketNotification notification {&stranger, SocketEventClosed, 0};
    EXPECT_TRUE(frame.Document().onCommand(ID_SOCKET_EVENT, platform::kCommandNotify,
                                           &notification));
    EXPECT_FALSE(s[0]->IsMarkedForClosing());
    // Other commands are not the document's.
    EXPECT_FALSE(frame.Document().onCommand(5001, platform::kCommandNotify, &notification));
    EXPECT_TRUE(bed.boxes.requests().empty());
}
