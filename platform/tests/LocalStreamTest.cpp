// Local sockets served from the event loop: the listener's socket file and what a stream does
// with bytes that come in pieces, with more bytes than the peer takes at once, and with the
// peer's close.
#include "platform/LocalEndpoint.h"
#include "platform/LocalListener.h"
#include "platform/LocalStream.h"
#include "platform/MessagePump.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>
#include <string>

namespace {

constexpr std::uint32_t kStreamPatience = 5000;

using platform::LocalEndpoint;
using platform::LocalListener;
using platform::LocalStream;

class LocalStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath(QStringLiteral("endpoint"));
    }

    // Listens at the path; the accepted stream lands in `accepted`, its events in the counters.
    void listen()
    {
        ASSERT_TRUE(listener.Listen(path, [this](LocalStream* stream) {
            accepted = stream;
            stream->SetHandlers([this] { ++readyReads; }, [this] { ++disconnects; },
                                [this] { ++written; });
        }));
    }

    int connectClient()
    {
        const int fd = LocalEndpoint::Connect(QFile::encodeName(path).toStdString());
        EXPECT_GE(fd, 0);
        EXPECT_TRUE(platform::pumpUntil([this] { return !accepted.isNull(); }, kStreamPatience));
        return fd;
    }

    // Reads what comes until the connection ends (a close or a reset); false when it does not.
    static bool peerSeesTheEnd(int fd)
    {
        char buffer[4096];
        return platform::pumpUntil(
            [&] {
                errno = 0;
                const long n = LocalEndpoint::ReceiveSome(fd, buffer, sizeof(buffer), 0);
                return n == 0 || (n < 0 && errno != 0);
            },
            kStreamPatience);
    }

    QTemporaryDir folder;
    QString path;
    LocalListener listener;
    QPointer<LocalStream> accepted;
    int readyReads = 0;
    int disconnects = 0;
    int written = 0;
};

TEST_F(LocalStreamTest, ALeftOverFileIsReplacedByASocketOnlyThisUserMayOpen)
{
    QFile leftOver(path);
    ASSERT_TRUE(leftOver.open(QIODevice::WriteOnly));
    leftOver.close();
    listen();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    listener.Close();
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(LocalStreamTest, PiecesGatherAndThePeersCloseComesAfterItsLastBytes)
{
    listen();
    const int fd = connectClient();
    ASSERT_TRUE(LocalEndpoint::SendAll(fd, "hel", 3));
    ASSERT_TRUE(platform::pumpUntil([this] { return accepted->BytesAvailable() == 3; }, kStreamPatience));
    ASSERT_TRUE(LocalEndpoint::SendAll(fd, "lo", 2));
    ::close(fd);
    ASSERT_TRUE(platform::pumpUntil([this] { return disconnects == 1; }, kStreamPatience));
    EXPECT_GE(readyReads, 1);
    EXPECT_EQ(accepted->ReadAll(), QByteArray("hello"));
    EXPECT_FALSE(accepted->IsOpen());
    // Writing to an ended stream does nothing and tells nothing more.
    accepted->Write("late");
    platform::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(disconnects, 1);
}

// More than the socket takes at once waits in the stream and goes out as the peer reads; a close
// asked for meanwhile comes after the last byte.
TEST_F(LocalStreamTest, WhatThePeerCannotTakeYetGoesOutLaterAndTheCloseWaitsForIt)
{
    listen();
    const int fd = connectClient();
    const QByteArray big(4 * 1024 * 1024, 'x');
    accepted->Write(big);
    EXPECT_GT(accepted->BytesToWrite(), 0);
    accepted->CloseAfterWriting();

    QByteArray received;
    char buffer[65536];
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kStreamPatience) {
        platform::pumpUntil([] { return false; }, 1);
        const long n = LocalEndpoint::ReceiveSome(fd, buffer, sizeof(buffer), 0);
        if (n == 0)
            break;   // the stream closed after everything went out
        if (n > 0)
            received.append(buffer, n);
        ASSERT_LE(received.size(), big.size());
    }
    ::close(fd);
    EXPECT_EQ(received.size(), big.size());
    EXPECT_GE(written, 1);
    EXPECT_EQ(disconnects, 1);
}

// A listener that takes no connection (its queue full) does not hold a client past its time-out.
TEST_F(LocalStreamTest, AConnectToAListenerThatTakesNothingEndsAtItsTimeOut)
{
    const int held = LocalEndpoint::Listen(QFile::encodeName(path).toStdString(), 0);
    ASSERT_GE(held, 0);
    std::vector<int> waiting;
    for (int i = 0; i < 64; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(fd);
            break;   // the queue is full
        }
        waiting.push_back(fd);
    }
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(LocalEndpoint::Connect(QFile::encodeName(path).toStdString(), 100), -1);
    EXPECT_LT(clock.elapsed(), qint64(kStreamPatience));
    for (const int fd : waiting)
        ::close(fd);
    ::close(held);
}

// What a peer can make a stream hold is bounded: past a bound the connection is dropped
// (disconnected is told) and the listener goes on taking others.
TEST_F(LocalStreamTest, APeerPastABoundIsDroppedAndTheListenerGoesOn)
{
    struct Case
    {
        const char* bound;
        LocalStream::Limits limits;
        // What the peer (fd) and this side do to pass it.
        std::function<void(int fd, LocalStream& stream)> pass;
    };
    const Case cases[] = {
        {"half a message with no new byte", {1024, 1024, 100},
         [](int fd, LocalStream&) { LocalEndpoint::SendAll(fd, "hal", 3); }},
        {"bytes not taken", {1024, 1024, 60000},
         [](int fd, LocalStream&) {
             const QByteArray bytes(2048, 'x');
             LocalEndpoint::SendAll(fd, bytes.constData(), size_t(bytes.size()));
         }},
        {"replies not read", {1024, 1024, 60000},
         [](int, LocalStream& stream) {
             // The socket's own buffer takes some; the rest waits in the stream.
             for (int i = 0; i < 4096 && stream.IsOpen(); ++i)
                 stream.Write(QByteArray(1024, 'r'));
         }},
    };
    listen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bound);
        listener.SetLimits(c.limits);
        disconnects = 0;
        accepted.clear();
        const int fd = connectClient();
        ASSERT_FALSE(accepted.isNull());
        c.pass(fd, *accepted);
        EXPECT_TRUE(platform::pumpUntil([this] { return disconnects == 1; }, kStreamPatience));
        EXPECT_TRUE(peerSeesTheEnd(fd));
        ::close(fd);
        accepted->deleteLater();
    }
}

// Bytes of a message the owner is still reading (its handler runs a loop of its own) are not
// taken as a peer that went quiet.
TEST_F(LocalStreamTest, TheIdleClockWaitsForAnOwnerStillInItsReadHandler)
{
    int handled = 0;
    int disconnectsInside = -1;
    ASSERT_TRUE(listener.Listen(path, [&](LocalStream* stream) {
        accepted = stream;
        stream->SetHandlers(
            [&] {
                if (handled++ > 0)
                    return;
                // Longer than the idle time-out.
                platform::pumpUntil([] { return false; }, 400);
                disconnectsInside = disconnects;
            },
            [this] { ++disconnects; });
    }));
    listener.SetLimits({1024, 1024, 100});
    const int fd = connectClient();
    ASSERT_TRUE(LocalEndpoint::SendAll(fd, "abc", 3));
    ASSERT_TRUE(platform::pumpUntil([&] { return disconnectsInside >= 0; }, kStreamPatience));
    EXPECT_EQ(disconnectsInside, 0);
    EXPECT_EQ(disconnects, 0);
    // Once the owner is back and leaves the bytes untaken, the clock ends the connection.
    EXPECT_TRUE(platform::pumpUntil([this] { return disconnects == 1; }, kStreamPatience));
    ::close(fd);
}

// Past the number of connections the listener allows, a new one is closed unanswered; one more
// is taken once an earlier one is gone.
TEST_F(LocalStreamTest, ConnectionsPastTheLimitAreClosed)
{
    std::vector<QPointer<LocalStream>> streams;
    ASSERT_TRUE(listener.Listen(path, [&](LocalStream* stream) { streams.emplace_back(stream); }));
    listener.SetLimits({}, 2);
    std::vector<int> fds;
    for (int i = 0; i < 3; ++i)
        fds.push_back(LocalEndpoint::Connect(QFile::encodeName(path).toStdString()));
    ASSERT_TRUE(peerSeesTheEnd(fds[2]));
    EXPECT_EQ(streams.size(), 2u);
    EXPECT_EQ(listener.ConnectionCount(), 2);

    delete streams[0].data();
    const int again = LocalEndpoint::Connect(QFile::encodeName(path).toStdString());
    EXPECT_TRUE(platform::pumpUntil([&] { return streams.size() == 3; }, kStreamPatience));
    for (const int fd : fds)
        ::close(fd);
    ::close(again);
}

} // namespace
