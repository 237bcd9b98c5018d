// The parent-process channel, with this test as the parent: the objects it makes, the lines each
// way, a line signalled before the client waits, the wait for a line not yet taken, and a parent
// that ends.

#include "orvaneftp/engine/app/CFtpParentChannel.h"
#include "orvaneftp/engine/tests/FtpParentSide.h"

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <unistd.h>
#include <thread>

namespace {

TEST(FtpParentChannel, ObjectNamesCarryTheParentInHex)
{
    EXPECT_EQ(CFtpParentChannel::MappingName("input", 0x1a2b), "orvaneftp_input_00001a2b");
    EXPECT_EQ(CFtpParentChannel::EventName("output", 0x1a2b), "orvaneftp_output_event00001a2b");
}

TEST(FtpParentChannel, LinesBothWaysAndALineSentBeforeTheWait)
{
    FtpParentSide parent(::getpid(), 256);
    ASSERT_TRUE(parent.ok);
    CFtpParentChannel channel;
    ASSERT_EQ(channel.Open(::getpid()), 0);
    EXPECT_TRUE(channel.ParentAlive());

    channel.Write("ftp> ", true);
    EXPECT_EQ(parent.take(), "ftp> \n");

    // Signalled before the client reads: still taken.
    parent.send("cd /pub");
    QString line;
    int pumps = 0;
    ASSERT_TRUE(channel.Read([&pumps] { return ++pumps > 0; }, line));
    EXPECT_EQ(line, "cd /pub");
    EXPECT_GE(pumps, 1);

    // A pump that says the program quits ends the read without a line.
    EXPECT_FALSE(channel.Read([] { return false; }, line));

    // A line not yet taken holds the next one back until the parent takes it.
    channel.Write("first", false);
    std::atomic<bool> second{false};
    std::thread writer([&] {
        channel.Write("second", false);
        second = true;
    });
    QThread::msleep(100);
    EXPECT_FALSE(second.load());
    EXPECT_EQ(parent.take(), "first");
    writer.join();
    EXPECT_EQ(parent.take(), "second");
}

TEST(FtpParentChannel, LinesStayWithinTheMappingsBounds)
{
    FtpParentSide parent(::getpid(), 16);
    ASSERT_TRUE(parent.ok);
    CFtpParentChannel channel;
    ASSERT_EQ(channel.Open(::getpid()), 0);
    channel.Write(QString(100, u'x'), true);
    EXPECT_EQ(parent.take(), QByteArray(15, 'x'));
    // An input without its terminator ends with the mapping.
    std::memset(parent.input.Data(), 'y', parent.input.Size());
    parent.inputEvent.Set();
    QString line;
    ASSERT_TRUE(channel.Read({}, line));
    EXPECT_EQ(line, QString(16, u'y'));
}

TEST(FtpParentChannel, MissingObjectsNameWhatIsMissing)
{
    CFtpParentChannel channel;
    EXPECT_EQ(channel.Open(0x7ffffff0), CFtpParentChannel::kCannotOpenMapping);
    EXPECT_FALSE(channel.IsOpen());
    platform::SharedMemory input;
    ASSERT_TRUE(input.CreateOrOpen(CFtpParentChannel::MappingName("input", 0x7ffffff0), 64));
    EXPECT_EQ(channel.Open(0x7ffffff0), CFtpParentChannel::kCannotOpenEvent);
    platform::SharedMemory::Remove(CFtpParentChannel::MappingName("input", 0x7ffffff0));
}

TEST(FtpParentChannel, AParentThatEndsDropsLinesAndEndsReads)
{
    QProcess sleeper;
    sleeper.start("sleep", {"30"});
    ASSERT_TRUE(sleeper.waitForStarted());
    const pid_t pid = pid_t(sleeper.processId());
    FtpParentSide parent(pid, 256);
    ASSERT_TRUE(parent.ok);
    CFtpParentChannel channel;
    ASSERT_EQ(channel.Open(pid), 0);

    channel.Write("not taken", false);
    sleeper.kill();
    ASSERT_TRUE(sleeper.waitForFinished());
    EXPECT_FALSE(channel.ParentAlive());
    const auto started = std::chrono::steady_clock::now();
    channel.Write("dropped", false);
    QString line;
    EXPECT_FALSE(channel.Read({}, line));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(QByteArray(static_cast<const char*>(parent.output.Data())), "not taken");
}

} // namespace
