// Host notification, keystroke intercept and Get Key against the emulator stand-in, which sets
// the record's flags and pulses the events as the emulator does.
#include "panelbridge/tests/PanelbridgeTestBed.h"

#include "platform/NamedEvent.h"

#include <QElapsedTimer>
#include <QFile>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// The stand-in's side of host notification and intercept, for one program as the emulator
// serves it: a second start of its notification changes nothing, a second start of its intercept
// answers 4, the program's host updates are read (and cleared by Query Host Update), and a stop
// of what it has not started answers 8.
int StartLikeTheEmulator(const HllEmulatorStandIn::Request& request, hllshared::HllRequestArea&,
                         std::uint8_t*, hllshared::HllSessionRecord& record)
{
    const std::uint8_t notify = record.NotifyFlags;
    const std::uint8_t marks = notify & 0x18;
    switch (request.number) {
    case 23:
        if (!(notify & 0x80))
            record.NotifyFlags = 0x80 | 0x40;
        return 0;
    case 18:
    case 24:
        if (!(notify & 0x80))
            return 8;
        if (request.number == 24)
            record.NotifyFlags = notify & ~0x18;
        return marks == 0x18 ? 23 : marks == 0x10 ? 22 : marks == 0x08 ? 21 : 0;
    case 25:
        record.NotifyFlags = 0;
        return notify & 0x80 ? 0 : 8;
    case 50:
        if (record.InterceptFlags & 0x80)
            return 4;
        record.InterceptFlags = 0x80;
        return 0;
    case 53:
        if (!(record.InterceptFlags & 0x80))
            return 8;
        record.InterceptFlags = 0;
        return 0;
    default:
        return -1;
    }
}

// The processor time a thread of this process has used so far, in clock ticks (user and system).
unsigned long long ThreadTicks(std::uint32_t thread)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(thread));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The fields after the name in parentheses, from the state (3) on: utime is 14, stime 15.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toULongLong() + fields[12].toULongLong() : 0;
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
    // Both reach the emulator, which knows whether the program's notification runs already.
    EXPECT_EQ(CountRequests(23), 2);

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

    // A pulse of the event ends the pause once the update is the program's own: the pulses
    // of another program's update (no mark of this one's) do not.
    record.NotifyFlags = 0xC0;
    platform::NamedEvent event;
    ASSERT_TRUE(event.Open(hllshared::kHostNotifyName));
    HllCall pause(18, "", 60);
    std::atomic<int> pulses{0};
    std::atomic<bool> stop{false};
    // Pulses until the pause has ended (a pulse before its wait began reaches nobody); the
    // program's update comes with the tenth.
    std::thread pulser([&] {
        while (!stop) {
            if (++pulses == 10)
                emulator.Record('A').NotifyFlags = 0xD0;
            event.Pulse();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    EXPECT_TRUE(caller->Call(pause, 25000));
    stop = true;
    pulser.join();
    EXPECT_EQ(pause.returnCode, 26);
    EXPECT_GE(pulses, 10);
    EXPECT_GE(CountRequests(18), 1);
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
    // Another thread's connect takes nothing from a thread that still runs.
    HllCall taking(101, "A");
    ASSERT_TRUE(other.Call(taking));
    EXPECT_EQ(taking.returnCode, 11);
    EXPECT_EQ(emulator.Record('A').WindowServicesThreadId, caller->ThreadId());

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

// A waiting Get Key whose process holds no Keystroke Intercept event (the intercept the record
// shows is another program's, and the emulator answers 25 all the same) waits between its
// requests instead of asking again at once: over two seconds its thread uses little of the
// processor. Then the emulator's 8 ends it.
TEST_F(PanelbridgeTestBed, AWaitingGetKeyWithoutAnEventToWaitOnDoesNotSpin)
{
    StartWithConnectedSession();
    emulator.Record('A').InterceptFlags = hllshared::kInterceptActive;
    const std::uint32_t thread = caller->ThreadId();
    QElapsedTimer waited;
    unsigned long long ticksAtFirst = 0;
    unsigned long long ticksUsed = 0;
    emulator.answer = [&](const HllEmulatorStandIn::Request& request, hllshared::HllRequestArea&,
                          std::uint8_t*, hllshared::HllSessionRecord&) {
        if (request.number != 51)
            return -1;
        if (!waited.isValid()) {
            waited.start();
            ticksAtFirst = ThreadTicks(thread);
        }
        if (waited.elapsed() < 2000)
            return 25;
        ticksUsed = ThreadTicks(thread) - ticksAtFirst;
        return 8;
    };
    HllCall key(51, "A", 8);
    EXPECT_EQ(Call(key), 8);
    // A tenth of the time at most (a loop that asks again at once keeps the thread busy, a third
    // of the time or more); the wait itself uses next to none.
    EXPECT_LT(ticksUsed, static_cast<unsigned long long>(::sysconf(_SC_CLK_TCK)) / 5);
}
