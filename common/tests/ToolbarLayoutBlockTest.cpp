// The binary layout and state blocks of a toolbar: round trips, the record layout and damaged
// blocks, which are refused before any record is read.
#include "common/ToolbarLayoutBlock.h"

#include <gtest/gtest.h>

namespace {

TEST(ToolbarLayoutBlockTest, RoundTripsButtonsAndState)
{
    std::vector<ToolbarButton> buttons = {ToolbarButton::ForCommand(32780, 0),
                                          ToolbarButton::ForCommand(0),
                                          ToolbarButton::ForCommand(57603, 2)};
    // Changes state, data and string index away from what ForCommand set, so a field dropped by
    // either direction breaks the round trip.
    buttons[0].state |= ToolbarButton::kStateWrap;
    buttons[2].data = 0xDEADBEEF;
    buttons[2].stringIndex = 7;
    const QByteArray block = ToolbarLayoutBlock::Encode(buttons);
    // Four bytes of count and 20 per record, 64 in all. Numbers are little-endian: command 32780
    // is 0x800C and appears below as 0c800000.
    ASSERT_EQ(block.size(), 4 + 3 * 20);
    // The record's layout: image, command, state, style, reserved, data, string index.
    EXPECT_EQ(block.mid(4, 20).toHex(), QByteArray("000000000c8000002400000000000000ffffffff"));
    EXPECT_EQ(ToolbarLayoutBlock::Decode(block), buttons);
    const QByteArray state = ToolbarLayoutBlock::EncodeState(3, buttons);
    const auto split = ToolbarLayoutBlock::SplitState(state);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->first, 3);
    EXPECT_EQ(split->second, block);
    // An empty list must decode to an engaged optional holding no buttons, distinct from the empty
    // optional that marks a damaged block.
    EXPECT_EQ(ToolbarLayoutBlock::Decode(ToolbarLayoutBlock::Encode({})),
              std::vector<ToolbarButton>{});
}

TEST(ToolbarLayoutBlockTest, RefusesDamagedBlocks)
{
    const QByteArray good = ToolbarLayoutBlock::Encode(
        {ToolbarButton::ForCommand(1), ToolbarButton::ForCommand(2)});
    struct Case
    {
        const char* what;
        QByteArray block;
        bool decodes;
    };
    QByteArray hugeCount = good;
    // Makes the count 0x0FFFFFFF. At 20 bytes a record that is 5368709100 bytes, more than 32 bits
    // can hold, so the size check must not be fooled by a wrapped product.
    hugeCount[0] = char(0xFF);
    hugeCount[1] = char(0xFF);
    hugeCount[2] = char(0xFF);
    hugeCount[3] = char(0x0F);
    QByteArray negative = good;
    // Sets the top bit of the count, turning 2 into 0x80000002, which is negative as a signed
    // 32-bit number.
    negative[3] = char(0x80);
    const Case cases[] = {
        {"empty", QByteArray(), false},
        {"three bytes", good.left(3), false},
        {"one byte short", good.left(good.size() - 1), false},
        {"count past the end", hugeCount, false},
        {"negative count", negative, false},
        {"whole", good, true},
        {"trailing bytes", good + QByteArray("xyz"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ToolbarLayoutBlock::Decode(c.block).has_value(), c.decodes);
    }
    EXPECT_FALSE(ToolbarLayoutBlock::SplitState(QByteArray("abc")));
}

} // namespace
