/*
 * Checks the list of terminal models: which built-in models it starts with, how a model is found
 * by name or by family and size, and which reply bytes to a host's query it carries. The fixture
 * gives every test its own list of fifteen models, so what one test adds or removes does not show
 * in the next. Within a test the order of calls counts, because an added model goes to the end of
 * the list and a removal moves the later ones down. Reply bytes are compared with literal tables,
 * in which sizes are two-byte numbers, high byte first.
 */
#include "termora/model/CTermoraTerminalTypes.h"

#include "termora/model/QueryReplySet3270.h"
#include "termora/model/QueryResponse5250.h"
#include "termora/model/TERMINALMODEL.h"

#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies a reply into a vector because std::span has no equality operator, while vectors compare
// byte by byte and GoogleTest can print them when they differ.
Bytes ToBytes(std::span<const std::uint8_t> reply)
{
    return Bytes(reply.begin(), reply.end());
}

// The caller must know that offset + count lies within the reply, since subspan does not check it.
// Slice(area, 6, 4) takes bytes 6 to 9 and so needs a reply of at least ten bytes.
Bytes Slice(std::span<const std::uint8_t> reply, std::size_t offset, std::size_t count)
{
    return ToBytes(reply.subspan(offset, count));
}

Bytes Zeros(std::size_t count)
{
    // The parentheses pick the constructor that takes a count and a value; braces would ask for a
    // list of two elements.
    return Bytes(count, 0x00);
}

// Joins the parts in the order given, so a long block can be written as fixed pieces and runs of
// zeros. A braced part such as {0x11} becomes a vector with that one byte, not one of 17 zeros,
// because braces prefer the list constructor.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class CTermoraTerminalTypesTest : public ::testing::Test
{
protected:
    CTermoraTerminalTypes types;
};

// Other tests here pick models by index, so this one pins the order along with the data: 0 is a 24
// x 80 display, 8 and 9 are the 5250 displays, 13 is the 3287 printer. A model inserted in the
// middle of the table would shift those indexes.
TEST_F(CTermoraTerminalTypesTest, BuiltInModelsInTableOrder)
{
    ASSERT_EQ(kTerminalModels.size(), 15u);
    ASSERT_EQ(types.GetCount(), 15);
    EXPECT_EQ(types.GetBuiltInCount(), 15);

    struct Row
    {
        int index;
        const char* name;
        // Several telnet names share one string with a semicolon between them.
        const char* telnetTypes;
        std::uint32_t family;
        std::uint16_t rows;
        std::uint16_t columns;
    };
    // A sample of the model table, as the models are documented.
    const Row sample[] = {
        {0, "IBM 3278-2 (24x80)", "IBM-3278-2", 16, 24, 80},
        {2, "IBM 3278-4 (43x80)", "IBM-3278-4", 16, 43, 80},
        {3, "IBM 3278-5 (27x132)", "IBM-3278-5", 16, 27, 132},
        {5, "IBM 3279-3 (32x80)", "IBM-3278-3-E", 17, 32, 80},
        {7, "IBM 3279-5 (27x132)", "IBM-3278-5-E", 17, 27, 132},
        {8, "IBM 5250 (24x80)", "IBM-3179-2", 32, 24, 80},
        {9, "IBM 5250 (27x132)", "IBM-3477-FC", 32, 27, 132},
        {10, "VT100", "vt100;DEC-VT100", 259, 24, 80},
        {11, "VT220", "vt220;DEC-VT220", 260, 24, 80},
        {12, "ANSI", "ansi;ANSI", 258, 24, 80},
        {13, "IBM 3287-1", "IBM-3287-1", 18, 24, 80},
        {14, "IBM 3812-1", "IBM-3812-1", 34, 24, 80},
    };
    for (const Row& row : sample) {
        SCOPED_TRACE(row.name);
        const TERMINALTYPE* type = types.GetAt(row.index);
        // A null result has to end the test here, since the next lines read through the pointer.
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->name, QString::fromLatin1(row.name));
        EXPECT_EQ(type->telnetTypes, QString::fromLatin1(row.telnetTypes));
        EXPECT_EQ(type->family, row.family);
        EXPECT_EQ(type->rows, row.rows);
        EXPECT_EQ(type->columns, row.columns);
    }
    // Display names are unique, so every model can be found by its name.
    for (int i = 0; i < types.GetCount(); ++i)
        EXPECT_EQ(types.FindTypeByName(types.GetAt(i)->name), types.GetAt(i));
    // Both neighbours of the valid range 0 to 14 give null.
    EXPECT_EQ(types.GetAt(-1), nullptr);
    EXPECT_EQ(types.GetAt(15), nullptr);
}

// Families 16 to 18 carry 3270 replies and family 32 a 5250 response; family 34 and the VT and
// ANSI families carry neither. Both checks run for every model, so a pointer that is set where
// null is expected fails too.
TEST_F(CTermoraTerminalTypesTest, ModelDataByFamily)
{
    for (int i = 0; i < types.GetCount(); ++i) {
        const TERMINALTYPE* type = types.GetAt(i);
        SCOPED_TRACE(type->name.toStdString());
        const bool is3270 = type->family >= 16 && type->family <= 18;
        EXPECT_EQ(type->queryReplies3270 != nullptr, is3270);
        EXPECT_EQ(type->queryResponse5250 != nullptr, type->family == 32);
    }
    // Addresses are compared, not contents: the models point at the shared constant blocks and
    // hold no copies.
    EXPECT_EQ(types.GetAt(8)->queryResponse5250, &queryresponse5250::k3179Model2);
    EXPECT_EQ(types.GetAt(9)->queryResponse5250, &queryresponse5250::k3477ModelFC);
}

// Walks the slots of model 0 and checks how each reply starts: a two-byte length, then 0x81, then
// the code. The code alone does not identify a slot, because 0x85 stands at both slot 2 and slot
// 13.
TEST_F(CTermoraTerminalTypesTest, ReplySlotsHoldTheirReplies)
{
    // Slot -> reply code (byte 3); 0 for the slot that is never set.
    const std::uint8_t codes[QueryReplySet3270::SlotCount] = {
        0x80, 0x81, 0x85, 0x86, 0x87, 0xA6, 0x8A, 0x95, 0x98, 0x9E, 0x88, 0x9F, 0x00, 0x85, 0x91,
    };
    const QueryReplySet3270& set = *types.GetAt(0)->queryReplies3270;
    for (int slot = 0; slot < QueryReplySet3270::SlotCount; ++slot) {
        SCOPED_TRACE(slot);
        const std::span<const std::uint8_t> reply = set.Reply(slot);
        if (codes[slot] == 0) {
            EXPECT_TRUE(reply.empty());
            continue;
        }
        ASSERT_GE(reply.size(), 4u);
        // The length counts its own two bytes: 00 1B gives 0 * 256 + 27 for a reply of 27 bytes.
        EXPECT_EQ(reply[0] * 256u + reply[1], reply.size()) << "length field";
        EXPECT_EQ(reply[2], 0x81);
        EXPECT_EQ(reply[3], codes[slot]);
    }
    // A slot outside the range gives an empty span, the same answer as the slot that is not set.
    EXPECT_TRUE(set.Reply(-1).empty());
    EXPECT_TRUE(set.Reply(QueryReplySet3270::SlotCount).empty());

    // The size-dependent replies are each model's own; the others are shared.
    const QueryReplySet3270& other = *types.GetAt(13)->queryReplies3270;
    // Comparing data() compares storage. Models 0 and 13 are both 24 x 80, so equal contents could
    // not tell a shared reply from two separate ones.
    EXPECT_NE(set.Reply(QueryReplySet3270::UsableArea).data(),
              other.Reply(QueryReplySet3270::UsableArea).data());
    EXPECT_NE(set.Reply(QueryReplySet3270::ImplicitPartition).data(),
              other.Reply(QueryReplySet3270::ImplicitPartition).data());
    EXPECT_EQ(set.Reply(QueryReplySet3270::Color).data(),
              other.Reply(QueryReplySet3270::Color).data());
}

// Pins the full bytes of replies that do not depend on the screen size, which is why model 0 can
// stand for the others.
TEST_F(CTermoraTerminalTypesTest, TemplateBytes)
{
    const QueryReplySet3270& set = *types.GetAt(0)->queryReplies3270;
    struct Case
    {
        int slot;
        Bytes bytes;
    };
    const Case cases[] = {
        {QueryReplySet3270::Summary,
         {0x00, 0x0B, 0x81, 0x80, 0x80, 0x81, 0x85, 0x86, 0x87, 0x88, 0xA6}},
        {QueryReplySet3270::FieldValidation, {0x00, 0x05, 0x81, 0x8A, 0x00}},
        {QueryReplySet3270::DataChaining, {0x00, 0x06, 0x81, 0x98, 0x80, 0x00}},
        {QueryReplySet3270::AuxiliaryDevice,
         {0x00, 0x0F, 0x81, 0x9E, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x04, 0x01, 0x81,
          0x01}},
        {QueryReplySet3270::CharacterSets,
         {0x00, 0x1B, 0x81, 0x85, 0x82, 0x00, 0x0D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00,
          0x00, 0x00, 0x02, 0xB9, 0x00, 0x25, 0x01, 0x00, 0xF1, 0x03, 0xC3, 0x01, 0x36}},
        {QueryReplySet3270::Highlighting,
         {0x00, 0x11, 0x81, 0x87, 0x06, 0x00, 0xF0, 0xF0, 0xF0, 0xF1, 0xF1, 0xF2, 0xF2, 0xF4,
          0xF4, 0xF8, 0xF8}},
        {QueryReplySet3270::DbcsAsia,
         {0x00, 0x0B, 0x81, 0x91, 0x00, 0x03, 0x01, 0x80, 0x03, 0x02, 0x01}},
        {QueryReplySet3270::Reply9F, {0x00, 0x06, 0x81, 0x9F, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(ToBytes(set.Reply(c.slot)), c.bytes);
    }
    // The double-byte character sets: the second descriptor, then the last bytes.
    const std::span<const std::uint8_t> dbcs = set.Reply(QueryReplySet3270::CharacterSetsDbcs);
    // These two reads cover bytes 24 to 34 and 42 to 45, so the reply must hold at least 46 bytes.
    EXPECT_EQ(Slice(dbcs, 24, 11),
              (Bytes{0x80, 0x20, 0xF8, 0x18, 0x18, 0x41, 0x7F, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Slice(dbcs, 42, 4), (Bytes{0x03, 0xC3, 0x01, 0x36}));
}

// In Usable Area the columns stand at bytes 6 and 7, the rows at 8 and 9 and their product at 21
// and 22. Comparing whole replies also shows that the bytes around the sizes keep their values.
TEST_F(CTermoraTerminalTypesTest, SizeRepliesPatchedForEachModel)
{
    // 3278-5: 27 x 132, a buffer of 3564 (0D EC).
    const QueryReplySet3270& model5 = *types.GetAt(3)->queryReplies3270;
    const Bytes usableArea = ToBytes(model5.Reply(QueryReplySet3270::UsableArea));
    EXPECT_EQ(usableArea,
              (Bytes{0x00, 0x1B, 0x81, 0x81, 0x01, 0x00, 0x00, 0x84, 0x00, 0x1B, 0x00, 0x00, 0x02,
                     0x00, 0x89, 0x00, 0x02, 0x00, 0x85, 0x09, 0x10, 0x0D, 0xEC, 0x00, 0x00, 0x00,
                     0x00}));
    // Implicit Partition: default 80 x 24 stays, alternate 132 x 27.
    EXPECT_EQ(ToBytes(model5.Reply(QueryReplySet3270::ImplicitPartition)),
              (Bytes{0x00, 0x11, 0x81, 0xA6, 0x00, 0x00, 0x0B, 0x01, 0x00, 0x00, 0x50, 0x00, 0x18,
                     0x00, 0x84, 0x00, 0x1B}));

    // The 3287 printer: 24 x 80, a buffer of 1920 (07 80).
    const QueryReplySet3270& printer = *types.GetAt(13)->queryReplies3270;
    const std::span<const std::uint8_t> printerArea = printer.Reply(QueryReplySet3270::UsableArea);
    // 80 is 0x50 and 24 is 0x18. Columns come before rows here, the reverse of the order in which
    // FindType and GetTypeName take them.
    EXPECT_EQ(Slice(printerArea, 6, 4), (Bytes{0x00, 0x50, 0x00, 0x18}));
    EXPECT_EQ(Slice(printerArea, 21, 2), (Bytes{0x07, 0x80}));
}

// Both blocks are built from the same head, middle and zeros, so the models differ in two places:
// the eight-byte part after the first zeros and the single byte after the middle. The lengths add
// up as 10 + 16 + 8 + 13 + 1 + 12 = 60.
TEST_F(CTermoraTerminalTypesTest, QueryResponse5250Blocks)
{
    const Bytes head = {0x00, 0x3A, 0xD9, 0x70, 0x80, 0x06, 0x00, 0x02, 0x02, 0x00};
    const Bytes middle = {0x02, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00,
                          0x7F};
    const Bytes model3179 = Concat({head, Zeros(16),
                                    {0x01, 0xF3, 0xF1, 0xF7, 0xF9, 0xF0, 0xF0, 0xF2}, middle,
                                    {0x11}, Zeros(12)});
    const Bytes model3477 = Concat({head, Zeros(16),
                                    {0x01, 0xF3, 0xF4, 0xF7, 0xF7, 0x40, 0xC6, 0xC3}, middle,
                                    {0x31}, Zeros(12)});
    // Checks the expected block itself, so a piece typed with a byte too few is not mistaken for
    // wrong model data.
    ASSERT_EQ(model3179.size(), 60u);
    EXPECT_EQ(ToBytes(*types.GetAt(8)->queryResponse5250), model3179);
    EXPECT_EQ(ToBytes(*types.GetAt(9)->queryResponse5250), model3477);
}

// The first GetTypeName for an unlisted size adds a model and returns its name; the second finds
// that model, so asking again does not grow the list.
TEST_F(CTermoraTerminalTypesTest, DynamicModelAddedOnce)
{
    const QString name = types.GetTypeName(17, 30, 100);
    EXPECT_EQ(name, QStringLiteral("IBM DYNAMIC (30x100)"));
    ASSERT_EQ(types.GetCount(), 16);
    // The built-in count stays at 15 and so marks where the added models begin.
    EXPECT_EQ(types.GetBuiltInCount(), 15);

    const TERMINALTYPE* type = types.FindType(17, 30, 100);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type, types.GetAt(15));
    EXPECT_EQ(type->name, name);
    EXPECT_EQ(type->telnetTypes, QStringLiteral("IBM-DYNAMIC"));
    ASSERT_NE(type->queryReplies3270, nullptr);
    const std::span<const std::uint8_t> area =
        type->queryReplies3270->Reply(QueryReplySet3270::UsableArea);
    EXPECT_EQ(Slice(area, 6, 4), (Bytes{0x00, 0x64, 0x00, 0x1E})); // 100 columns, 30 rows
    EXPECT_EQ(Slice(area, 21, 2), (Bytes{0x0B, 0xB8}));             // 3000
    const std::span<const std::uint8_t> partition =
        type->queryReplies3270->Reply(QueryReplySet3270::ImplicitPartition);
    // The first four bytes keep the default 80 x 24, the last four hold this model's 100 x 30.
    EXPECT_EQ(Slice(partition, 9, 8), (Bytes{0x00, 0x50, 0x00, 0x18, 0x00, 0x64, 0x00, 0x1E}));

    EXPECT_EQ(types.GetTypeName(17, 30, 100), name);
    EXPECT_EQ(types.GetCount(), 16);
}

// One list serves all the cases, so added models pile up and countBefore is taken anew for each;
// it is also the index of the next added model. A case without telnetTypes must leave the count
// alone, whether the size was found or the family gets no new model.
TEST_F(CTermoraTerminalTypesTest, GetTypeNameByFamily)
{
    struct Case
    {
        std::uint32_t family;
        std::uint16_t rows;
        std::uint16_t columns;
        const char* name;        // empty: no model
        const char* telnetTypes; // of an added model; null when the list holds the size already
    };
    // In family 17, 27 x 80 joins the rows of one built-in model to the columns of another. Both
    // numbers must match the same model, so this counts as a new size.
    const Case cases[] = {
        {17, 24, 80, "IBM 3279-2 (24x80)", nullptr},
        {16, 43, 80, "IBM 3278-4 (43x80)", nullptr},
        {32, 27, 132, "IBM 5250 (27x132)", nullptr},
        {259, 24, 80, "VT100", nullptr},
        {34, 24, 80, "IBM 3812-1", nullptr},
        {258, 30, 100, "ANSI (30x100)", "ANSI"},
        {259, 30, 100, "VT100 (30x100)", "DEC-VT100"},
        {260, 48, 160, "VT220 (48x160)", "DEC-VT220"},
        {17, 27, 80, "IBM DYNAMIC (27x80)", "IBM-DYNAMIC"},
        // Families that get no model for a new size, and codes that name no family.
        {16, 30, 100, "", nullptr},
        {18, 30, 100, "", nullptr},
        {32, 30, 100, "", nullptr},
        {34, 30, 100, "", nullptr},
        {0, 24, 80, "", nullptr},
        {261, 30, 100, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int countBefore = types.GetCount();
        // QString treats null and empty as equal in comparisons, so either one passes for no
        // model.
        EXPECT_EQ(types.GetTypeName(c.family, c.rows, c.columns), QString::fromLatin1(c.name));
        if (c.telnetTypes == nullptr) {
            EXPECT_EQ(types.GetCount(), countBefore);
            continue;
        }
        ASSERT_EQ(types.GetCount(), countBefore + 1);
        const TERMINALTYPE* added = types.GetAt(countBefore);
        EXPECT_EQ(added->name, QString::fromLatin1(c.name));
        // An added VT100 has the single name DEC-VT100, where the built-in one lists vt100 before
        // it.
        EXPECT_EQ(added->telnetTypes, QString::fromLatin1(c.telnetTypes));
        EXPECT_EQ(added->family, c.family);
        EXPECT_EQ(added->rows, c.rows);
        EXPECT_EQ(added->columns, c.columns);
        EXPECT_EQ(added->queryReplies3270 != nullptr, c.family == 17);
        EXPECT_EQ(added->queryResponse5250, nullptr);
    }
}

// AddType chooses the query data from the family and size, not from the telnet name: "5250 big" is
// given IBM-3477-FC and still gets the 3179 block, because it is not 27 x 132.
TEST_F(CTermoraTerminalTypesTest, AddedModelsOfOtherFamilies)
{
    // A 5250 display of another size answers as the 24 x 80 model; a 27 x 132 one as the 3477.
    types.AddType(QStringLiteral("5250 big"), QStringLiteral("IBM-3477-FC"), 32, 30, 100);
    types.AddType(QStringLiteral("5250 wide"), QStringLiteral("IBM-3477-FC"), 32, 27, 132);
    types.AddType(QStringLiteral("printer"), QStringLiteral("IBM-3287-1"), 18, 66, 132);
    types.AddType(QStringLiteral("code 100"), QStringLiteral("X"), 100, 24, 80);
    ASSERT_EQ(types.GetCount(), 19);
    EXPECT_EQ(types.GetAt(15)->queryResponse5250, &queryresponse5250::k3179Model2);
    EXPECT_EQ(types.GetAt(16)->queryResponse5250, &queryresponse5250::k3477ModelFC);
    ASSERT_NE(types.GetAt(17)->queryReplies3270, nullptr);
    EXPECT_EQ(Slice(types.GetAt(17)->queryReplies3270->Reply(QueryReplySet3270::UsableArea), 6, 4),
              (Bytes{0x00, 0x84, 0x00, 0x42}));
    // Family 100 is neither a 3270 nor a 5250 one; the model is accepted but carries no query
    // data.
    EXPECT_EQ(types.GetAt(18)->queryReplies3270, nullptr);
    EXPECT_EQ(types.GetAt(18)->queryResponse5250, nullptr);

    // FindType gives the first model of a family and size: the built-in one.
    EXPECT_EQ(types.FindType(32, 27, 132), types.GetAt(9));
    EXPECT_EQ(types.FindTypeByName(QStringLiteral("5250 wide")), types.GetAt(16));
}

// 260 is the highest family accepted. A refusal shows in the unchanged count, as AddType reports
// nothing here. The accepted model repeats the family and size of the built-in VT220, so a
// duplicate size is no ground for refusal.
TEST_F(CTermoraTerminalTypesTest, FamilyAbove260IsRefused)
{
    types.AddType(QStringLiteral("too high"), QStringLiteral("X"), 261, 24, 80);
    EXPECT_EQ(types.GetCount(), 15);
    EXPECT_EQ(types.FindTypeByName(QStringLiteral("too high")), nullptr);
    types.AddType(QStringLiteral("highest"), QStringLiteral("X"), 260, 24, 80);
    EXPECT_EQ(types.GetCount(), 16);
}

TEST_F(CTermoraTerminalTypesTest, FindTypeByNameCountsCase)
{
    EXPECT_EQ(types.FindTypeByName(QStringLiteral("ibm 3278-2 (24x80)")), nullptr);
    EXPECT_EQ(types.FindTypeByName(QStringLiteral("IBM 3278-2 (24x80) ")), nullptr);
    EXPECT_EQ(types.FindTypeByName(QString()), nullptr);
    EXPECT_EQ(types.FindTypeByName(QStringLiteral("IBM 3278-2 (24x80)")), types.GetAt(0));
    // Rows come first: 80 rows by 24 columns matches nothing, though the same family has a 24 x 80
    // model.
    EXPECT_EQ(types.FindType(16, 80, 24), nullptr);
    EXPECT_EQ(types.FindType(17, 43, 80), types.GetAt(6));
}

// Removal goes by index and works on built-in models too; an index outside the list changes
// nothing. Later models move down by one, so an index held from before the call then means another
// model.
TEST_F(CTermoraTerminalTypesTest, RemoveTypeClosesTheGap)
{
    types.RemoveType(-1);
    types.RemoveType(15);
    ASSERT_EQ(types.GetCount(), 15);

    types.RemoveType(0);
    ASSERT_EQ(types.GetCount(), 14);
    EXPECT_EQ(types.GetAt(0)->name, QStringLiteral("IBM 3278-3 (32x80)"));
    EXPECT_EQ(types.FindTypeByName(QStringLiteral("IBM 3278-2 (24x80)")), nullptr);
    // The moved models keep their own query replies.
    const QueryReplySet3270& set = *types.GetAt(0)->queryReplies3270;
    EXPECT_EQ(Slice(set.Reply(QueryReplySet3270::UsableArea), 6, 4),
              (Bytes{0x00, 0x50, 0x00, 0x20}));

    // A size that was removed is made again as a dynamic model.
    types.RemoveType(3); // IBM 3279-2 (24x80)
    EXPECT_EQ(types.GetTypeName(17, 24, 80), QStringLiteral("IBM DYNAMIC (24x80)"));
}

} // namespace
