// The text of a rectangle of cells: clipping to the screen, the rows asked of the family, line
// ends and the status line.
#include "termora/engine/screen/RectangleText.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <ostream>

namespace {

struct RectangleCase
{
    const char* name;
    int left, top, width, height;
    bool lineEnds;
    const char* status; // nullptr: no status text
    // The rows asked of the family as "address+cells", then the text.
    QStringList asked;
    QString text;
};

void PrintTo(const RectangleCase& c, std::ostream* os) { *os << c.name; }

class RectangleTextTest : public ::testing::TestWithParam<RectangleCase>
{
};

// A 4 x 10 screen; the family's row text is "<address:cells>".
TEST_P(RectangleTextTest, ClipsAndJoinsRows)
{
    const RectangleCase& c = GetParam();
    QString text = QStringLiteral("old");
    QStringList asked;
    const QString status = c.status ? QString::fromLatin1(c.status) : QString();
    const int added = rectangletext::Append(
        c.left, c.top, c.width, c.height, 4, 10, c.lineEnds, c.status ? &status : nullptr, text,
        [&](int address, int cells) {
            asked.append(QStringLiteral("%1+%2").arg(address).arg(cells));
            text += QStringLiteral("<%1:%2>").arg(address).arg(cells);
        });
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(text, QStringLiteral("old") + c.text);
    EXPECT_EQ(added, int(c.text.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RectangleTextTest,
    ::testing::Values(
        RectangleCase {"InsideWithLineEnds", 2, 1, 3, 2, true, nullptr, {"12+3", "22+3"},
                       "<12:3>\r\n<22:3>\r\n"},
        RectangleCase {"NegativeCornerIsClipped", -2, -1, 5, 2, false, nullptr, {"0+3"}, "<0:3>"},
        RectangleCase {"PastTheRightAndBottomIsClipped", 8, 3, 5, 4, false, nullptr, {"38+2"},
                       "<38:2>"},
        RectangleCase {"NothingWideGivesNoRows", 12, 0, 3, 2, true, nullptr, {}, ""},
        RectangleCase {"StatusIsPaddedTo80", 0, 0, 0, 0, true, "ready", {},
                       QStringLiteral("ready").leftJustified(80, u' ') + QStringLiteral("\r\n")},
        RectangleCase {"StatusIsCutAt80", 0, 3, 1, 1, false,
                       "0123456789" "0123456789" "0123456789" "0123456789"
                       "0123456789" "0123456789" "0123456789" "0123456789" "TAIL",
                       {"30+1"},
                       QStringLiteral("<30:1>") + QStringLiteral("0123456789").repeated(8)}),
    [](const ::testing::TestParamInfo<RectangleCase>& info) { return std::string(info.param.name); });

} // namespace
