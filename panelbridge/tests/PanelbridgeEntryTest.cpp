// The exported entry points: start-up, clean-up, the dispatch of function numbers, and the first
// call of a process that finds no shared area.
#include "panelbridge/tests/PanelbridgeTestBed.h"

#include "common/hllapi/HllSharedView.h"
#include "platform/SharedMemory.h"

#include <cstring>

TEST_F(PanelbridgeTestBed, StartupAcceptsVersionsOneZeroAndOneOneAndAlwaysAnswersOneOne)
{
    struct Case
    {
        std::uint16_t requested;
        std::uint32_t status;
    };
    const Case cases[] = {{0x0101, 0}, {0x0001, 0}, {0x0000, 0xF001}, {0x0100, 0xF001},
                          {0x0201, 0xF004}, {0x0002, 0xF004}};
    for (const Case& c : cases) {
        HllStartupRecord record;
        std::memset(&record, 0x55, sizeof record);
        EXPECT_EQ(library->startup(c.requested, &record), c.status) << c.requested;
        EXPECT_EQ(record.Version, 0x0101);
        EXPECT_STREQ(record.Description, "Termora Release 4.0.8 WinHLLAPI");
    }
    EXPECT_EQ(library->cleanup(), 1u);
}

TEST_F(PanelbridgeTestBed, NumbersWithoutAHandlerGiveTenAndTouchNothing)
{
    for (std::uint16_t number : {0, 16, 17, 100, 106, 65535}) {
        HllCall call(number, "XY", 2, 7);
        EXPECT_EQ(Call(call), 10) << number;
        EXPECT_EQ(call.length, 2);
        EXPECT_EQ(call.Text(3), "XY\xEE");
    }
}

TEST_F(PanelbridgeTestBed, HllapiIsTheSameCall)
{
    HllCall call(20);
    library->hllapi(&call.function, call.data.data(), &call.length, &call.returnCode);
    EXPECT_EQ(call.returnCode, 0);
    EXPECT_EQ(call.Text(3), "101");
}

TEST_F(PanelbridgeTestBed, TheFirstCallCreatesTheAreaAndSessionsAreNotConnected)
{
    EXPECT_EQ(Call(1, "A"), 1);
    EXPECT_EQ(Call(22, "B", 18), 1);
    EXPECT_EQ(Call(7), 1);

    platform::SharedMemory memory;
    ASSERT_TRUE(memory.Open(hllshared::kSharedMemoryName, hllshared::kSharedAreaSize));
    const hllshared::HllSharedView view(memory.Data(), memory.Size());
    EXPECT_EQ(view.HeaderValue(0), 64u);
    EXPECT_EQ(view.HeaderValue(1), 80u);
    EXPECT_EQ(view.HeaderValue(2), 2144u);
    const auto* bytes = static_cast<const std::uint8_t*>(memory.Data());
    std::size_t nonZero = 0;
    for (std::size_t i = 12; i < hllshared::kRequestOffset; ++i)
        nonZero += bytes[i] != 0;
    EXPECT_EQ(nonZero, 0u);

    // An emulator that starts later uses the area as it is.
    ASSERT_TRUE(emulator.Start());
    emulator.AddSession('A');
    EXPECT_EQ(Call(1, "a"), 0);
}

// A request area the header puts outside the mapping, or over the header or a session record
// (where its clearing and data would overwrite another session's record), is no area: every call
// answers 9 and the records stay as they are.
TEST_F(PanelbridgeTestBed, AHeaderThatPointsOutsideTheAreaOrOverTheRecordsGivesNine)
{
    ASSERT_TRUE(emulator.Start());
    emulator.AddSession('A');
    emulator.AddSession('Z');
    const hllshared::HllSessionRecord recordZ = emulator.Record('Z');
    const struct
    {
        const char* what;
        std::uint32_t offset;
    } cases[] = {
        {"outside the mapping", 0xFFF0},
        {"over the header", 0},
        {"over session record D", 64 + 3 * 80},
        {"over the last byte of record Z", 2143},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::memcpy(static_cast<std::uint8_t*>(emulator.view.Base()) + 8, &c.offset, 4);
        EXPECT_EQ(Call(20), 9);
        EXPECT_EQ(Call(1, "A"), 9);
        EXPECT_TRUE(emulator.requests.empty());
        EXPECT_EQ(std::memcmp(&emulator.Record('Z'), &recordZ, sizeof recordZ), 0);
    }
}

TEST_F(PanelbridgeTestBed, UnknownSessionParametersAreCountedAndTheOthersApply)
{
    HllCall parameters(9, "TRON BOGUS EOT=;");
    EXPECT_EQ(Call(parameters), 2);
    EXPECT_EQ(parameters.length, 2);
    // TRON is in effect: the next call is traced.
    EXPECT_EQ(Call(20), 0);
    EXPECT_TRUE(QFile::exists(QStringLiteral("Panelbridge trace.txt")));
}
