// Termora's WinHLLAPI server as a client reaches it: the kernel objects the application makes (the
// area's header written once, the lock waited for while messages run), and requests sent to the
// main frame's remote window, routed by short name to the session, with the close intercept and
// the window functions the frame answers.
#include "FrameTestBed.h"

#include "common/hllapi/HllSharedArea.h"
#include "platform/RemoteWindowClient.h"
#include "platform/RemoteWindowServer.h"
#include "platform/RobustMutex.h"
#include "platform/SharedMemory.h"
#include "termora/shell/HllapiKernelObjects.h"
#include "testsupport/EnvironmentGuard.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

using namespace frametest;

namespace {

// Kernel objects of names of this test process, removed afterwards.
struct TestObjectNames
{
    TestObjectNames()
    {
        static int serial = 0;
        const std::string suffix = std::to_string(::getpid()) + " " + std::to_string(++serial);
        lock = "Termora test lock " + suffix;
        memory = "Termora test memory " + suffix;
    }
    ~TestObjectNames()
    {
        platform::RobustMutex::Remove(lock);
        platform::SharedMemory::Remove(memory);
    }
    std::string lock;
    std::string memory;
};

TEST(HllapiKernelObjects, CreatorWritesTheHeaderOthersUseTheAreaAsItIs)
{
    const TestObjectNames names;
    HllapiKernelObjects first(names.lock, names.memory);
    const hllshared::HllSharedView view = first.GetHllapiSharedMemory();
    ASSERT_TRUE(view.IsValid());
    EXPECT_EQ(view.Size(), hllshared::kSharedAreaSize);
    EXPECT_EQ(view.HeaderValue(0), 64u);
    EXPECT_EQ(view.HeaderValue(1), 80u);
    EXPECT_EQ(view.HeaderValue(2), 2144u);

    // A second process finds the area made: it does not write the header again.
    const std::uint32_t changed = 72;
    std::memcpy(view.Base(), &changed, sizeof changed);
    HllapiKernelObjects second(names.lock, names.memory);
    EXPECT_EQ(second.GetHllapiSharedMemory().HeaderValue(0), 72u);
}

TEST(HllapiKernelObjects, LockWaitServesMessagesAndLockIsTakenOnce)
{
    const TestObjectNames names;
    // Another holder (a client thread) keeps the lock until the waiting side has served it.
    std::mutex guard;
    std::condition_variable changed;
    bool held = false;
    bool release = false;
    std::thread client([&] {
        platform::RobustMutex mutex;
        ASSERT_TRUE(mutex.CreateOrOpen(names.lock));
        ASSERT_EQ(mutex.Lock(-1), platform::RobustMutex::LockResult::Acquired);
        std::unique_lock<std::mutex> lock(guard);
        held = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        mutex.Unlock();
    });
    {
        std::unique_lock<std::mutex> lock(guard);
        changed.wait(lock, [&] { return held; });
    }
    HllapiKernelObjects objects(names.lock, names.memory);
    int served = 0;
    objects.SetPump([&] {
        // The client's request is answered here; then it lets go.
        if (++served == 3) {
            std::lock_guard<std::mutex> lock(guard);
            release = true;
            changed.notify_all();
        }
    });
    EXPECT_TRUE(objects.LockHllapiSharedMemory().IsValid());
    EXPECT_GE(served, 3);
    EXPECT_TRUE(objects.IsLockHeld());
    // Held: taken again at once, without waiting or serving.
    const int servedBefore = served;
    EXPECT_TRUE(objects.LockHllapiSharedMemory().IsValid());
    EXPECT_EQ(served, servedBefore);
    objects.UnlockHllapiSharedMemory();
    EXPECT_FALSE(objects.IsLockHeld());
    client.join();
}

// A frame with sessions, its kernel objects and a private runtime folder; requests go to the
// frame's remote window from a client thread while this thread runs the frame.
class HllapiFrameTest : public ::testing::Test
{
protected:
    HllapiFrameTest()
        : runtime("XDG_RUNTIME_DIR", runtimeFolder.path()), objects(names.lock, names.memory)
    {
        HllSharedMemoryAccess::SetInstance(&objects);
    }
    ~HllapiFrameTest() override
    {
        bed.frame.reset();
        HllSharedMemoryAccess::SetInstance(nullptr);
    }

    CTermoraSession* OpenWithShortName(const QString& name, QChar shortName)
    {
        auto profile = bed.AddProfile(name);
        profile->ShortName = shortName;
        return bed.frame->OpenSession(-1, profile);
    }
    // The request as the client library sends it: the lock held around the exchange.
    std::optional<std::int64_t> Request(char letter, int function)
    {
        std::optional<std::int64_t> result;
        std::atomic<bool> done {false};
        std::thread client([&] {
            platform::RobustMutex lock;
            if (lock.CreateOrOpen(names.lock) && lock.Lock(-1) != platform::RobustMutex::LockResult::Failed) {
                result = platform::RemoteWindowClient::Send(
                    hllshared::kFrameWindowClass, std::uint32_t(::getpid()),
                    hllshared::WM_HLLAPI_REQUEST, std::uint64_t(letter), function, 20000);
                lock.Unlock();
            }
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        client.join();
        return result;
    }
    hllshared::HllSharedView View() { return objects.GetHllapiSharedMemory(); }

    TestObjectNames names;
    QTemporaryDir runtimeFolder;
    EnvironmentGuard runtime;
    HllapiKernelObjects objects;
    FrameBed bed;
};

TEST_F(HllapiFrameTest, RequestsReachTheSessionOfTheShortName)
{
    bed.MakeFrame();
    CTermoraSession* a = OpenWithShortName(QStringLiteral("Alpha"), u'A');
    ASSERT_TRUE(a);
    OpenWithShortName(QStringLiteral("Plain"), u' ');
    EXPECT_EQ(View().RecordForLetter('A')->FrameWindow, std::uint32_t(::getpid()));

    EXPECT_EQ(Request('a', 1), std::optional<std::int64_t>(0));
    EXPECT_EQ(Request('A', 99), std::optional<std::int64_t>(10));   // the VT family: not supported
    EXPECT_EQ(Request('B', 1), std::optional<std::int64_t>(9));     // no session B

    // After the session is gone its record is all zeros and the letter answers 9.
    bed.frame->CloseSession(a);
    const auto* record = reinterpret_cast<const std::uint8_t*>(View().RecordForLetter('A'));
    EXPECT_EQ(std::count(record, record + 80, 0), 80);
    EXPECT_EQ(Request('A', 1), std::optional<std::int64_t>(9));
}

TEST_F(HllapiFrameTest, ShortNameHeldByAWindowIsNotOpenedAgain)
{
    bed.MakeFrame();
    ASSERT_TRUE(OpenWithShortName(QStringLiteral("Alpha"), u'A'));
    bed.boxes.push(platform::IDOK);
    EXPECT_FALSE(OpenWithShortName(QStringLiteral("Again"), u'a'));
    ASSERT_EQ(bed.boxes.requests().size(), 1u);
    EXPECT_EQ(bed.boxes.requests()[0].text, QStringLiteral("WinHLLAPI session A in use elsewhere"));
    EXPECT_EQ(bed.frame->Slots().OpenCount(), 1);
    // Another instance's window counts as well while it listens.
    platform::RemoteWindowServer other;
    ASSERT_TRUE(other.Listen(hllshared::kFrameWindowClass, 99,
                             [](std::uint32_t, std::uint64_t, std::int64_t, std::uint32_t) { return 0; }));
    View().RecordForLetter('D')->FrameWindow = 99;
    bed.boxes.push(platform::IDOK);
    EXPECT_FALSE(OpenWithShortName(QStringLiteral("Delta"), u'D'));
    EXPECT_TRUE(OpenWithShortName(QStringLiteral("Echo"), u'E'));
    // A record left by an instance that died (its window no longer listens) holds nothing, nor
    // one left naming this window by a session of it that closed while a client held the lock.
    other.Close();
    EXPECT_TRUE(OpenWithShortName(QStringLiteral("Delta"), u'D'));
    View().RecordForLetter('F')->FrameWindow = std::uint32_t(::getpid());
    View().RecordForLetter('F')->OwnerThreadId = 1234;
    EXPECT_TRUE(OpenWithShortName(QStringLiteral("Foxtrot"), u'F'));
    EXPECT_EQ(View().RecordForLetter('F')->OwnerThreadId, 0u);
    EXPECT_EQ(bed.boxes.requests().size(), 2u);
}

TEST_F(HllapiFrameTest, CloseInterceptKeepsTheWindowOpenAndTellsTheClient)
{
    bed.MakeFrame().show();
    ASSERT_TRUE(OpenWithShortName(QStringLiteral("Alpha"), u'A'));
    ASSERT_EQ(Request('A', 41), std::optional<std::int64_t>(0));
    EXPECT_FALSE(bed.frame->close());
    EXPECT_TRUE(bed.frame->isVisible());
    EXPECT_EQ(Request('A', 42), std::optional<std::int64_t>(26));
    EXPECT_EQ(Request('A', 42), std::optional<std::int64_t>(0));
    ASSERT_EQ(Request('A', 43), std::optional<std::int64_t>(0));
}

// Connect Presentation Space under the session parameter CONPHYS shows the session and brings
// its window to the front; without it the frame stays as it is.
TEST_F(HllapiFrameTest, ConnectUnderConPhysBringsTheSessionToTheFront)
{
    bed.MakeFrame().show();
    CTermoraSession* a = OpenWithShortName(QStringLiteral("Alpha"), u'A');
    CTermoraSession* b = OpenWithShortName(QStringLiteral("Beta"), u'B');
    ASSERT_TRUE(a && b);
    ASSERT_EQ(bed.frame->GetActiveSession(), b);
    View().Request()->Flags = 0;
    ASSERT_EQ(Request('A', 1), std::optional<std::int64_t>(0));
    EXPECT_EQ(bed.frame->GetActiveSession(), b);

    bed.frame->showMinimized();
    View().Request()->Flags = hllshared::kFlagConPhys;
    ASSERT_EQ(Request('A', 1), std::optional<std::int64_t>(0));
    EXPECT_EQ(bed.frame->GetActiveSession(), a);
    EXPECT_FALSE(bed.frame->isMinimized());
}

TEST_F(HllapiFrameTest, WindowFunctionsActOnTheFrame)
{
    bed.MakeFrame().show();
    CTermoraSession* a = OpenWithShortName(QStringLiteral("Alpha"), u'A');
    ASSERT_TRUE(a);
    std::uint8_t* data = View().Data();

    // Change PS Window Name: the length counts the short name and the option byte; the title is
    // cut to it.
    std::memcpy(data, "A\x01New title here", 17);
    View().Request()->Length = 2 + 9;
    ASSERT_EQ(Request('A', 105), std::optional<std::int64_t>(0));
    EXPECT_EQ(a->GetTitle(), QStringLiteral("New title"));
    View().Request()->Length = 1;
    EXPECT_EQ(Request('A', 105), std::optional<std::int64_t>(2));
    data[1] = 2;
    ASSERT_EQ(Request('A', 105), std::optional<std::int64_t>(0));
    EXPECT_EQ(a->GetTitle(), QStringLiteral("1[A]: Alpha"));
    data[1] = 7;
    EXPECT_EQ(Request('A', 105), std::optional<std::int64_t>(2));

    // Window Status: a bad z-order changes nothing; size only with 0x0003.
    const QSize before = bed.frame->size();
    data[1] = 1;
    const std::uint16_t zFlags = 0x0005;
    std::memcpy(data + 2, &zFlags, 2);
    const std::int16_t width = 420, height = 310;
    std::memcpy(data + 8, &width, 2);
    std::memcpy(data + 10, &height, 2);
    const std::uint32_t badZ = 5;
    std::memcpy(data + 12, &badZ, 4);
    EXPECT_EQ(Request('A', 104), std::optional<std::int64_t>(2));
    EXPECT_EQ(bed.frame->size(), before);
    const std::uint16_t sizeFlags = 0x0003;
    std::memcpy(data + 2, &sizeFlags, 2);
    ASSERT_EQ(Request('A', 104), std::optional<std::int64_t>(0));
    // (The frame never grows beyond what its screen of cells needs.)
    EXPECT_EQ(bed.frame->size(), QSize(420, 310).boundedTo(bed.frame->maximumSize()));
    EXPECT_NE(bed.frame->size(), before);

    data[1] = 2;
    ASSERT_EQ(Request('A', 104), std::optional<std::int64_t>(0));
    std::uint16_t status = 0;
    std::memcpy(&status, data + 2, 2);
    EXPECT_EQ(status & 0x0F18, 0x0008);
    data[1] = 9;
    EXPECT_EQ(Request('A', 104), std::optional<std::int64_t>(2));
}

} // namespace
