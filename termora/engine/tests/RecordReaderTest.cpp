// RecordReader: reads take bytes in order, and a read the record cannot hold gives zeros and
// leaves the position at the record's end, never past it.
#include "termora/engine/RecordReader.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(RecordReaderTest, ReadsTakeTheirBytesInOrder)
{
    const std::uint8_t record[] = {0x11, 0xC1, 0x50, 0x01, 0x02, 0x05, 0x0A, 0x7F};
    RecordReader reader(record, int(sizeof record), 1);
    // 12-bit coded: address 80, row 1 column 0 of an 80-column screen.
    EXPECT_EQ(reader.Address3270(), 80);
    // 14-bit binary.
    EXPECT_EQ(reader.Address3270(), 0x0102);
    const RecordReader::RowColumn rowColumn = reader.Address5250();
    EXPECT_EQ(rowColumn.row, 0x05);
    EXPECT_EQ(rowColumn.column, 0x0A);
    EXPECT_TRUE(reader.Has(1));
    EXPECT_FALSE(reader.Has(2));
    EXPECT_EQ(reader.Byte(), 0x7F);
    EXPECT_TRUE(reader.AtEnd());
}

TEST(RecordReaderTest, ReadsPastTheEndGiveZerosAndStopThere)
{
    const std::uint8_t record[] = {0x12, 0x34, 0x56};
    struct Case
    {
        const char* name;
        int start;
        std::uint16_t word;
        int positionAfter;
    };
    const Case cases[] = {
        {"whole", 0, 0x1234, 2},
        {"half", 2, 0x5600, 3},
        {"none", 3, 0x0000, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordReader reader(record, int(sizeof record), c.start);
        EXPECT_EQ(reader.Word(), c.word);
        EXPECT_EQ(reader.Position(), c.positionAfter);
    }
    RecordReader reader(record, int(sizeof record), 1);
    reader.Skip(10);
    EXPECT_EQ(reader.Position(), 3);
    EXPECT_EQ(reader.Peek(), 0);
    EXPECT_EQ(reader.Peek(-1), 0x56);
    EXPECT_EQ(reader.Byte(), 0);
    EXPECT_EQ(reader.Remaining(), 0);
}
