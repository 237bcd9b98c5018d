// Host notification, keystroke intercept and Get Key against the emulator stand-in, which sets
// the record's flags and pulses the events as the emulator does.
#include "panelbridge/tests/PanelbridgeTestBed.h"

#include "platform/NamedEvent.h"

#include <cstring>

namespace {

// The stand-in's side of starting notification and intercept.
int StartLikeTheEmulator(const HllEmulatorStandIn::Request& request, hllshared::HllRequestArea&,
                         std::uint8_t*, hllshared::HllSessionRecord& record)
{
    if (request.number == 23)
        record.NotifyFlags = 0x80 | 0x40;
    else if (request.number == 25)
        record.NotifyFlags = 0;
    else if (request.number == 50)
        record.InterceptFlags = 0x80;
    else if (request.number == 53)
        record.InterceptFlags = 0;
    else
        return -1;
    return 0;
}

} // namespace

TEST_F(PanelbridgeTestBed, HostNotificationStartsOnceAndReportsUpdatesOnce)
{
    StartWithConnectedSession();
    emulator.answer = &StartLikeTheEmulator;
    EXPECT_EQ(Call(24, "A"), 8);
    EXPECT_EQ(Call(23, "AX"), 2);
    EXPECT_EQ(Call(23, "Ap"), 0);
    EXPECT_EQ(Call(23, " P"), 0);
    EXPECT_EQ(CountRequests(23), 1);

    hllshared::HllSessionRecord& record = emulator.Record('A');
    record.NotifyFlags = record.NotifyFlags | 0x10;
    EXPECT_EQ(Call(24, "A"), 22);
    EXPECT_EQ(Call(24, "A"), 0);
    record.NotifyFlags = record.NotifyFlags | 0x18;
    EXPECT_EQ(Call(24, "A"), 23);
    record.NotifyFlags = record.NotifyFlags | 0x08;
    EXPECT_EQ(Call(24, " "), 21);

    // One stop ends the one reference the two starts took: the event is closed.
    platform::NamedEvent event;
    ASSERT_TRUE(event.Open(hllshared::kHostNotifyName));
    event.Close();
    EXPECT_EQ(Call(25, "A"), 0);
    EXPECT_EQ(Call(24, "A"), 8);
    EXPECT_FALSE(event.Open(hllshared::kHostNotifyName));
}

TEST_F(PanelbridgeTestBed, PauseUnderIpauseEndsWithAHostEvent)
{
    StartWithConnectedSession();
    emulator.answer = &StartLikeTheEmulator;
    ASSERT_EQ(Call(23, "AB"), 0);
    ASSERT_EQ(Call(9, "IPAUSE"), 0);
    hllshared::HllSessionRecord& record = emulator.Record('A');
    record.NotifyFlags = record.NotifyFlags | 0x10;
    EXPECT_EQ(Call(18, "", 60), 26);

    // A pulse of the event ends the pause.
    record.NotifyFlags = 0xC0;
    platform::NamedEvent event;
    ASSERT_TRUE(event.Open(hllshared::kHostNotifyName));
    HllCall pause(18, "", 60);
    std::atomic<bool> stop{false};
    // Pulses until the pause has ended (a pulse before its wait began reaches nobody).
    std::thread pulser([&] {
        while (!stop) {
            event.Pulse();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    EXPECT_TRUE(caller->Call(pause, 25000));
    stop = true;
    pulser.join();
    EXPECT_EQ(pause.returnCode, 26);
}

TEST_F(PanelbridgeTestBed, KeystrokeInterceptAndGetKey)
{
    StartWithConnectedSession();
    emulator.answer = &StartLikeTheEmulator;
    EXPECT_EQ(Call(51, "A"), 8);
    EXPECT_EQ(Call(50, "AX"), 2);
    EXPECT_EQ(Call(50, "Ad"), 0);
    EXPECT_EQ(Call(50, "AD"), 4);

    // Nothing queued: under NWAIT the answer comes at once.
    int asked = 0;
    emulator.answer = [&asked](const HllEmulatorStandIn::Request& request,
                               hllshared::HllRequestArea&, std::uint8_t* data,
                               hllshared::HllSessionRecord&) {
        if (request.number != 51)
            return -1;
        // Data bytes 1 to 7 are zeroed, then the key comes.
        std::memset(data + 1, 0, 7);
        if (++asked < 3)
            return 25;
        data[1] = 'A';
        data[2] = 'x';
        return 0;
    };
    ASSERT_EQ(Call(9, "NWAIT"), 0);
    EXPECT_EQ(Call(51, "A"), 25);

    // Otherwise Get Key waits for the key and asks again.
    ASSERT_EQ(Call(9, "TWAIT"), 0);
    HllCall key(51, "A", 8);
    EXPECT_EQ(Call(key), 0);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(key.Text(4), std::string("AAx\0", 4));
    EXPECT_EQ(emulator.requests.back().length, 8);
    EXPECT_EQ(emulator.requests.back().data.substr(0, 1), "@");

    emulator.answer = &StartLikeTheEmulator;
    EXPECT_EQ(Call(52, "AQ"), 2);
    EXPECT_EQ(Call(52, "Ar", -1, 5), 0);
    EXPECT_EQ(emulator.requests.back().length, 'R');
    EXPECT_EQ(Call(53, "A"), 0);
    EXPECT_EQ(Call(52, "AA"), 8);
}

TEST_F(PanelbridgeTestBed, WindowServicesBelongToTheThreadThatConnectedThem)
{
    StartWithConnectedSession();
    EXPECT_EQ(Call(103, "A", 17), 1);
    EXPECT_EQ(Call(101, "A"), 0);
    EXPECT_EQ(emulator.Record('A').WindowServicesThreadId, caller->ThreadId());

    HllCallerThread other(library->winHllapi);
    HllCall foreign(105, "A\x01Title", 7);
    ASSERT_TRUE(other.Call(foreign));
    EXPECT_EQ(foreign.returnCode, 1);

    EXPECT_EQ(Call(105, "A\x01Title"), 0);
    EXPECT_EQ(emulator.requests.back().data, "A\x01Title");
    EXPECT_EQ(Call(102, "A"), 0);
    EXPECT_EQ(emulator.Record('A').WindowServicesThreadId, 0u);
}

// The status block of kind 1 or 2 is 16 bytes: a Length of 20 in the area (the extended size)
// copies no more than that into the caller's block.
TEST_F(PanelbridgeTestBed, WindowStatusCopiesBackNoMoreThanTheKindAskedFor)
{
    StartWithConnectedSession();
    ASSERT_EQ(Call(101, "A"), 0);
    emulator.answer = [](const HllEmulatorStandIn::Request& request, hllshared::HllRequestArea& area,
                         std::uint8_t* data, hllshared::HllSessionRecord&) {
        if (request.number != 104)
            return -1;
        std::memset(data + 2, 0x55, 18);
        area.Length = 20;
        return 0;
    };
    HllCall status(104, "A\x02", 16);
    EXPECT_EQ(Call(status), 0);
    EXPECT_EQ(status.data[15], 0x55);
    EXPECT_EQ(status.data[16], 0xEE);
    EXPECT_EQ(status.data[19], 0xEE);

    HllCall extended(104, "A\x03", 20);
    EXPECT_EQ(Call(extended), 0);
    EXPECT_EQ(extended.data[19], 0x55);
    EXPECT_EQ(extended.data[20], 0xEE);
}
