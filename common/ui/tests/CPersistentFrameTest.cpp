// The frame's stored placement: the texts it reads (six numbers, or four with the older flag
// entries), the text it writes, and where a stored rectangle opens on the screen.
#include "common/ui/CPersistentFrame.h"
#include "platform/AppBase.h"
#include "testsupport/ConfigSandbox.h"

#include <QScreen>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

const QString kSection = QStringLiteral("Window size");

// The stored numbers are left, top, right and bottom, with right and bottom just outside the
// rectangle: 10 20 810 590 reads as 800 wide and 570 high.
TEST(PersistentFrameTest, ReadsStoredPlacements)
{
    ConfigSandbox sandbox;
    platform::AppBase app;
    struct Case
    {
        const char* rect;
        int icon, max; // the older entries; -1 when absent
        bool read;
        QRect rect_;
        bool iconic, maximised;
    };
    // The negative row is written with corner points because QRect's second corner lies inside the
    // rectangle: a stored right of 1928 is pixel 1927. The refused rows are an empty text, too few
    // numbers, letters, a zero width (left and right both 10) and seven numbers.
    const Case cases[] = {
        {"0010 0020 0810 0590 0 1", -1, -1, true, QRect(10, 20, 800, 570), false, true},
        {"0010 0020 0810 0590 1 0", -1, -1, true, QRect(10, 20, 800, 570), true, false},
        // Four numbers: the flags come from "icon" and "max".
        {"0010 0020 0810 0590", 0, 1, true, QRect(10, 20, 800, 570), false, true},
        {"10 20 810 590", -1, -1, true, QRect(10, 20, 800, 570), false, false},
        // The six numbers win over the older entries.
        {"10 20 810 590 0 0", 1, 1, true, QRect(10, 20, 800, 570), false, false},
        {"-008 -008 1928 1088 0 1", -1, -1, true, QRect(QPoint(-8, -8), QPoint(1927, 1087)), false,
         true},
        {"", -1, -1, false, {}, false, false},
        {"1 2 3", -1, -1, false, {}, false, false},
        {"a b c d", -1, -1, false, {}, false, false},
        {"10 10 10 300", -1, -1, false, {}, false, false},
        {"1 2 300 400 0 0 7", -1, -1, false, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rect);
        // The rows share one section, so without this an "icon" or "max" entry from one row would
        // still be there for the next.
        app.WriteProfileStringEx(kSection, QString(),
                                 QString()); // the section anew
        app.WriteProfileStringEx(kSection, QStringLiteral("Rect"), QString::fromLatin1(c.rect));
        if (c.icon >= 0)
            app.WriteProfileIntEx(kSection, QStringLiteral("icon"), c.icon);
        if (c.max >= 0)
            app.WriteProfileIntEx(kSection, QStringLiteral("max"), c.max);
        CPersistentFrame::Placement placement;
        ASSERT_EQ(CPersistentFrame::ReadWindowPlacement(app, kSection, placement), c.read);
        // A refused text has no placement to compare.
        if (!c.read)
            continue;
        EXPECT_EQ(placement.rect, c.rect_);
        EXPECT_EQ(placement.iconic, c.iconic);
        EXPECT_EQ(placement.maximised, c.maximised);
    }
}

TEST(PersistentFrameTest, WritesSixNumbers)
{
    EXPECT_EQ(CPersistentFrame::FormatPlacement({QRect(10, 20, 800, 570), false, true}),
              QStringLiteral("0010 0020 0810 0590 0 1"));
    // The minus sign counts towards the four places, so -8 is written -008. The right edge is -8 +
    // 100 = 92 and the bottom 5 + 50 = 55.
    EXPECT_EQ(CPersistentFrame::FormatPlacement({QRect(-8, 5, 100, 50), true, false}),
              QStringLiteral("-008 0005 0092 0055 1 0"));
}

// One row of the table below. The name becomes part of the test's name, so it must be unique and
// hold only letters, digits and underscores.
struct OnScreenCase
{
    const char* name;
    QRect wanted;
    QRect expected;
};

// GoogleTest finds this overload by argument type and prints the row's name in messages instead of
// its raw bytes.
void PrintTo(const OnScreenCase& row, std::ostream* out)
{
    *out << row.name;
}

class KeepOnScreenTable : public ::testing::TestWithParam<OnScreenCase>
{
};

// The available area of a 1920x1080 screen with a 40-pixel panel at its top.
const QRect kAvailable(0, 40, 1920, 1040);

TEST_P(KeepOnScreenTable, KeepsTheFrameOnTheAvailableArea)
{
    const OnScreenCase& row = GetParam();
    EXPECT_EQ(CPersistentFrame::KeepOnScreen(row.wanted, kAvailable), row.expected);
}

// A frame past an edge is moved just far enough and keeps its size. At the bottom right of the
// area, x becomes 1920 - 690 = 1230 and y becomes 40 + 1040 - 215 = 865. Only a frame larger than
// the area is resized, to the area itself.
INSTANTIATE_TEST_SUITE_P(
    Rows, KeepOnScreenTable,
    ::testing::Values(
        OnScreenCase{"InsideStaysAsItIs", QRect(100, 100, 690, 215), QRect(100, 100, 690, 215)},
        OnScreenCase{"TitleBarAboveTheTopComesDown", QRect(10, 10, 690, 215),
                     QRect(10, 40, 690, 215)},
        OnScreenCase{"NegativeTopComesDown", QRect(10, -300, 690, 215), QRect(10, 40, 690, 215)},
        OnScreenCase{"LeftOfTheScreenComesIn", QRect(-500, 200, 690, 215),
                     QRect(0, 200, 690, 215)},
        OnScreenCase{"PastTheBottomRightComesBack", QRect(1800, 1000, 690, 215),
                     QRect(1230, 865, 690, 215)},
        OnScreenCase{"LargerThanTheScreenShrinksToIt", QRect(-10, 0, 4000, 3000), kAvailable},
        OnScreenCase{"OnAnotherScreenComesOntoThisOne", QRect(3000, 500, 690, 215),
                     QRect(1230, 500, 690, 215)}),
    [](const ::testing::TestParamInfo<OnScreenCase>& info) { return std::string(info.param.name); });

TEST(PersistentFrameTest, DefaultSizeFollowsTheScreen)
{
    // The small screen limits the frame to its full width and to 450 of its 480 rows; the large
    // one gives 800 by 570.
    EXPECT_EQ(CPersistentFrame::DefaultRect(QSize(640, 480)), QRect(0, 0, 640, 450));
    EXPECT_EQ(CPersistentFrame::DefaultRect(QSize(1920, 1080)), QRect(0, 0, 800, 570));
}

// A stored placement whose title bar lies above the screen opens with it on the screen.
TEST(PersistentFrameTest, StoredPlacementAboveTheScreenIsBroughtOnto)
{
    ConfigSandbox sandbox;
    platform::AppBase app;
    // This reads as x 30, y -200, 300 wide and 200 high, so the whole frame lies above the screen.
    // Only its top may change.
    app.WriteProfileStringEx(kSection, QStringLiteral("Rect"), QStringLiteral("30 -200 330 0"));
    // The fallback is 690 by 215, so the size check below also proves that the stored text was
    // used.
    CPersistentFrame frame(app, kSection, QRect(QPoint(10, 10), QPoint(699, 224)));
    frame.show();
    const QRect available = frame.screen()->availableGeometry();
    EXPECT_EQ(frame.frameGeometry().top(), available.top());
    EXPECT_EQ(frame.pos().x(), 30);
    EXPECT_EQ(frame.size(), QSize(300, 200));
}

// Three frames in turn share one section, each standing for a run of the program. The inner scopes
// destroy a frame before the next one reads what it stored.
TEST(PersistentFrameTest, PlacementSurvivesARestart)
{
    ConfigSandbox sandbox;
    platform::AppBase app;
    const QRect fallback(10, 10, 690, 215);
    // The rectangle's top left is the frame's, title bar included; its size the window's.
    const auto placed = [](const CPersistentFrame& frame) {
        return QRect(frame.pos(), frame.size());
    };
    {
        CPersistentFrame frame(app, kSection, fallback);
        frame.show();
        // Nothing is stored yet, so the first frame opens at the fallback.
        EXPECT_EQ(placed(frame), fallback);
        frame.move(40, 50);
        frame.resize(300, 200);
        frame.close();
    }
    // Right is 40 + 300 = 340 and bottom is 50 + 200 = 250; both flags are 0 for a normal window.
    EXPECT_EQ(app.GetProfileStringEx(kSection, QStringLiteral("Rect")),
              QStringLiteral("0040 0050 0340 0250 0 0"));
    {
        CPersistentFrame frame(app, kSection, fallback);
        // Not before it is shown.
        EXPECT_EQ(frame.size(), fallback.size());
        frame.show();
        EXPECT_EQ(placed(frame), QRect(40, 50, 300, 200));
        // Closed maximised: the normal rectangle and the maximised flag.
        frame.showMaximized();
        frame.close();
    }
    CPersistentFrame::Placement placement;
    ASSERT_TRUE(CPersistentFrame::ReadWindowPlacement(app, kSection, placement));
    // The rectangle is still the one from before maximising, so a later restore has a normal size
    // to go back to.
    EXPECT_EQ(placement.rect, QRect(40, 50, 300, 200));
    EXPECT_FALSE(placement.iconic);
    EXPECT_TRUE(placement.maximised);
    CPersistentFrame frame(app, kSection, fallback);
    frame.show();
    // The last frame shows that the stored flag is applied on show, not just read.
    EXPECT_TRUE(frame.isMaximized());
}

} // namespace
