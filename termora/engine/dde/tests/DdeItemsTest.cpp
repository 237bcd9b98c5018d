// The DDE items against a recording fake of the session: the advise loops hear the host's and the
// local changes, the items read the port, and a closing session leaves nothing to read.
#include "termora/engine/dde/DdeItems.h"

#include "platform/DdeCodes.h"
#include "testsupport/RecordingAutomation.h"

#include <gtest/gtest.h>

using automationtest::RecordingAutomation;
namespace dde = platform::dde;

namespace ddeitemstest {

// Gives each test a fresh fake session with the items attached, and a list that records what the
// advise sink was handed.
class DdeItemsTest : public ::testing::Test
{
protected:
    std::optional<QString> Text(const char* item)
    {
        // "pane" and 77 stand in for the frame's message pane and window handle.
        const auto data = items.Request(dde::CF_TEXT, QString::fromLatin1(item),
                                        QStringLiteral("pane"), 77);
        if (!data)
            return std::nullopt;
        // Drops the terminating zero that FormatText adds, so the tests compare plain text.
        return QString::fromLatin1(data->left(data->size() - 1));
    }

    // Declared ahead of `items`, and so destroyed after it: the destructor of DdeItems still calls
    // RemoveObserver on the session.
    RecordingAutomation session;
    std::vector<int> posted;
    DdeItems items {session, QStringLiteral("Topic"), [this](int item) { posted.push_back(item); }};
};

// Each row sets the two loops, fires one notice and compares the exact list of posts, so a surplus
// post fails as well as a missing one.
TEST_F(DdeItemsTest, AdviseLoopsHearHostAndLocalChanges)
{
    using Notice = std::function<void()>;
    struct Case
    {
        const char* name;
        bool ps;
        bool cursor;
        Notice notice;
        std::vector<int> posted;
    };
    const int ps = DdeItems::kAdvisePresentationSpace;
    const int cursor = DdeItems::kAdviseCursor;
    // This notice and the next differ just in the fromHost flag, and both are expected to post.
    const Notice hostWrite = [&] { session.Update(SessionObserver::kPsUpdated, true); };
    const Notice localEdit = [&] { session.Update(SessionObserver::kPsUpdated, false); };
    // Lacks the screen bit, so nothing may be posted even with both loops on.
    const Notice oiaOnly = [&] { session.Update(SessionObserver::kOiaUpdated, true); };
    const Notice moved = [&] { session.MoveCursor(9); };
    const Case cases[] = {
        {"host write, PS advised", true, false, hostWrite, {ps}},
        {"local edit, PS advised", true, false, localEdit, {ps}},
        {"host write, no loop", false, false, hostWrite, {}},
        {"OIA only: no PS advise", true, true, oiaOnly, {}},
        {"cursor moved, cursor advised", false, true, moved, {cursor}},
        {"cursor moved, only PS advised", true, false, moved, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared by the rows, and posts of the previous one would otherwise count
        // here.
        posted.clear();
        items.SetAdvise(c.ps, c.cursor);
        c.notice();
        EXPECT_EQ(posted, c.posted);
    }
}

TEST_F(DdeItemsTest, ItemsReadThePort)
{
    // Two rows of four cells; the eight characters are cells 0 to 7, with row 2 starting at "c".
    session.rows = 2;
    session.columns = 4;
    session.screen = QStringLiteral("ab  cdef");
    session.cursor = 5;
    // The NUL inside the line checks that the OIA item stops in front of it.
    session.statusLine = QStringLiteral("OIA") + QChar(0) + QStringLiteral("rest");
    session.keyboard.locked = true;
    EXPECT_EQ(Text("PS"), QStringLiteral("ab  cdef"));
    EXPECT_EQ(session.textFlags, screentext::kShowNonDisplay);
    // Address 5 counted from 1; the lower-case name also shows that case is ignored.
    EXPECT_EQ(Text("cursor"), QStringLiteral("6"));
    EXPECT_EQ(Text("R2"), QStringLiteral("cdef"));
    // One past the last row gives no answer, not an empty text.
    EXPECT_EQ(Text("R3"), std::nullopt);
    EXPECT_EQ(Text("Keyboard"), QStringLiteral("Locked"));
    EXPECT_EQ(Text("OIA"), QStringLiteral("OIA"));
    EXPECT_EQ(Text("SBMSG"), QStringLiteral("pane"));
    // Once hidden, the session reports its own message instead of the frame's pane.
    session.shown = false;
    session.statusMessage = QStringLiteral("own");
    EXPECT_EQ(Text("SBMSG"), QStringLiteral("own"));

    // Fields: attributes at 0 (unprotected) and 4 (protected); the second field wraps.
    session.fields = {0, 4};
    // Bit 0x20 is clear in 0x40 and set in 0x60, which makes the second field the protected one.
    session.attributeByte = {{0, 0x40}, {4, 0x60}};
    // Cells 1 to 3: the field starts behind its attribute at 0 and ends at the one at 4.
    EXPECT_EQ(Text("F1"), QStringLiteral("b  "));
    // The filter skips the field at 0. The walk runs from cell 5 to 7 and ends on cell 0 in its
    // second pass.
    EXPECT_EQ(Text("F1P"), QStringLiteral("def"));
    // Position 6 is cell 5, and the search back stops at the attribute in cell 4.
    EXPECT_EQ(Text("P6F"), QStringLiteral("def"));
    session.hasFields = false;
    EXPECT_EQ(Text("F1"), std::nullopt);
}

TEST_F(DdeItemsTest, PokesTypeAndPlaceTheCursorThroughThePort)
{
    // With the default escape character "@", the "a" is typed as text and "@E" becomes one key.
    EXPECT_EQ(items.Poke(QStringLiteral("Keystroke"), QStringLiteral("a@E")), dde::DDE_FACK);
    EXPECT_EQ(session.log, (QStringList {QStringLiteral("type a"), QStringLiteral("key 32913")}));
    EXPECT_EQ(items.Poke(QStringLiteral("Cursor"), QStringLiteral("12")), dde::DDE_FACK);
    EXPECT_EQ(session.cursor, 11);
    // Here the session itself declines the move, after the range and CanSetCursor tests have
    // passed.
    session.cursorRefused = true;
    EXPECT_EQ(items.Poke(QStringLiteral("Cursor"), QStringLiteral("3")), 0u);
    // PokeCursor now stops before it calls SetCursor, so the cleared log has to stay empty.
    session.canSetCursor = false;
    session.log.clear();
    EXPECT_EQ(items.Poke(QStringLiteral("Cursor"), QStringLiteral("3")), 0u);
    EXPECT_TRUE(session.log.isEmpty());
}

TEST_F(DdeItemsTest, AClosedSessionAnswersNothing)
{
    // Both loops are on, so the session closes while the items are still being advised.
    items.SetAdvise(true, true);
    session.Close();
    // SessionClosing took the observer off during the close, without waiting for the destructor.
    EXPECT_TRUE(session.observers.empty());
    EXPECT_EQ(Text("Rows"), std::nullopt);
    EXPECT_EQ(items.Poke(QStringLiteral("Keystroke"), QStringLiteral("a")), 0u);
    EXPECT_TRUE(session.log.isEmpty());
}

} // namespace ddeitemstest
