// The asynchronous socket over real loopback connections. The far end is a plain blocking BSD
// socket driven by the test itself, so every byte, close and reset is under the test's control.
#include "platform/AsyncSocket.h"
#include "platform/MessagePump.h"
#include "platform/SocketError.h"
#include "testsupport/ClosedPort.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

// Generous: it only matters when a test fails.
constexpr std::uint32_t kDeadlineMs = 5000;

// Long enough for a notification that should not come to show up if it were going to.
void settle()
{
    pumpUntil([] { return false; }, 100);
}

// How often the event loop woke up during a settle. A quiet loop wakes about ten times (its
// time slices); a notifier that keeps firing wakes it thousands of times.
int wakeUpsWhileSettling()
{
    int wakeUps = 0;
    pumpUntil([&] { return ++wakeUps < 0; }, 100);
    return wakeUps;
}
constexpr int kBusyLoop = 300;

// What the socket under test was told, in order; kept outside the socket so that a handler may
// delete the socket. The action runs after each notification is recorded.
struct EventLog {
    std::vector<std::string> events;
    std::function<void(AsyncSocket&, const std::string&)> action;

    int count(const std::string& event) const
    {
        return int(std::count(events.begin(), events.end(), event));
    }
    bool waitFor(const std::string& event)
    {
        return pumpUntil([&] { return count(event) > 0; }, kDeadlineMs);
    }
};

class RecordingSocket : public AsyncSocket
{
public:
    explicit RecordingSocket(EventLog& log) : m_log(log) {}

protected:
    void onReceive(int error) override { record("receive", error); }
    void onSend(int error) override { record("send", error); }
    void onConnect(int error) override { record("connect", error); }
    void onAccept(int error) override { record("accept", error); }
    void onClose(int error) override { record("close", error); }

private:
    void record(const char* name, int error)
    {
        EventLog& log = m_log; // `this` may be gone once the action has run
        log.events.push_back(std::string(name) + " " + std::to_string(error));
        if (log.action)
            log.action(*this, log.events.back());
    }

    EventLog& m_log;
};

// Reads what the socket reports as readable, as the socket layer does on each notification; at
// most `limit` bytes when a limit is given.
void readAvailable(AsyncSocket& socket, QByteArray& into, std::uint32_t limit = 0)
{
    std::uint32_t count = 0;
    ASSERT_TRUE(socket.readableBytes(count));
    if (limit != 0)
        count = std::min(count, limit);
    if (count == 0)
        return;
    QByteArray chunk(int(count), '\0');
    const int got = socket.receive(chunk.data(), chunk.size());
    ASSERT_EQ(got, int(count));
    into += chunk;
}

// --- the far end: plain blocking sockets ---------------------------------------------------------

struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(Fd&& other) noexcept : fd(other.fd) { other.fd = -1; }
    Fd& operator=(Fd&& other) noexcept
    {
        std::swap(fd, other.fd);
        return *this;
    }
    ~Fd() { reset(); }
    void reset()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

sockaddr_in loopback(unsigned port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

unsigned localPort(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

Fd rawListener(unsigned& port)
{
    Fd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address = loopback(0);
    if (::bind(listener.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener.fd, 8) != 0)
        return Fd();
    port = localPort(listener.fd);
    return listener;
}

bool waitReadable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, int(kDeadlineMs)) == 1;
}

Fd rawAccept(int listener)
{
    if (!waitReadable(listener))
        return Fd();
    return Fd(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
}

Fd rawConnect(unsigned port)
{
    Fd client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address = loopback(port);
    if (::connect(client.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return Fd();
    return client;
}

bool rawSend(int fd, const QByteArray& data)
{
    return ::send(fd, data.constData(), std::size_t(data.size()), MSG_NOSIGNAL) == data.size();
}

// Reads exactly `count` bytes, or less when the deadline passes or the peer closes first.
QByteArray rawReceive(int fd, qsizetype count)
{
    QByteArray data;
    char buffer[65536];
    while (data.size() < count && waitReadable(fd)) {
        const ssize_t got =
            ::recv(fd, buffer, std::size_t(std::min<qsizetype>(count - data.size(), sizeof buffer)),
                   0);
        if (got <= 0)
            break;
        data.append(buffer, qsizetype(got));
    }
    return data;
}

// Closes with a reset instead of an orderly close.
void rawReset(Fd& fd)
{
    linger option{1, 0};
    ::setsockopt(fd.fd, SOL_SOCKET, SO_LINGER, &option, sizeof option);
    fd.reset();
}

// Starts a non-blocking connect to 127.0.0.1: it is done at once or under way (10035).
::testing::AssertionResult startConnect(AsyncSocket& socket, unsigned port)
{
    const sockaddr_in address = loopback(port);
    if (socket.connect(reinterpret_cast<const sockaddr*>(&address), sizeof address)
        || lastSocketError() == WSAEWOULDBLOCK)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "connect failed with " << lastSocketError();
}

QByteArray pattern(qsizetype size)
{
    QByteArray data(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char('a' + i % 23);
    return data;
}

// --- fixture: the socket under test connected to a raw peer -------------------------------------

class AsyncSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        listener = rawListener(listenPort);
        ASSERT_GE(listener.fd, 0);
        socket = std::make_unique<RecordingSocket>(log);
    }

    // Connects the socket to the raw peer and waits for the connect and the first onSend.
    void connectToPeer(long events = FD_ALL_EVENTS)
    {
        ASSERT_TRUE(socket->create(0, SOCK_STREAM, events));
        ASSERT_TRUE(startConnect(*socket, listenPort));
        peer = rawAccept(listener.fd);
        ASSERT_GE(peer.fd, 0);
        ASSERT_TRUE(log.waitFor("send 0"));
        ASSERT_EQ(log.events, (std::vector<std::string>{"connect 0", "send 0"}));
        log.events.clear();
    }

    EventLog log;
    std::unique_ptr<RecordingSocket> socket;
    Fd listener;
    unsigned listenPort = 0;
    Fd peer;
};

TEST_F(AsyncSocketTest, ConnectToClosedPortReportsRefusedOnce)
{
    ASSERT_TRUE(socket->create());
    const ClosedPort closed;
    const unsigned port = closed.port();
    EXPECT_FALSE(socket->connect(QStringLiteral("127.0.0.1"), port));
    EXPECT_EQ(lastSocketError(), WSAEWOULDBLOCK);
    ASSERT_TRUE(log.waitFor("connect 10061"));
    settle();
    EXPECT_EQ(log.events, std::vector<std::string>{"connect 10061"});
}

TEST_F(AsyncSocketTest, ConnectIsFollowedByOneOnSendNotOneForEveryWritableMoment)
{
    connectToPeer();
    // The socket stays writable all along; no further onSend is owed, and nothing keeps waking
    // the loop for it.
    ASSERT_GT(socket->send("x", 1), 0);
    settle();
    EXPECT_LT(wakeUpsWhileSettling(), kBusyLoop);
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(rawReceive(peer.fd, 1), QByteArray("x"));
}

TEST_F(AsyncSocketTest, NameBasedConnectResolvesForIPv4)
{
    ASSERT_TRUE(socket->create());
    if (!socket->connect(QStringLiteral("localhost"), listenPort)) {
        ASSERT_EQ(lastSocketError(), WSAEWOULDBLOCK);
    }
    ASSERT_TRUE(log.waitFor("send 0"));
    EXPECT_EQ(log.events, (std::vector<std::string>{"connect 0", "send 0"}));
    QString address;
    unsigned port = 0;
    ASSERT_TRUE(socket->peerName(address, port));
    EXPECT_EQ(address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(port, listenPort);
}

TEST_F(AsyncSocketTest, IPv6SocketConnectsAndNamesItsPeer)
{
    Fd listener6(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    if (listener6.fd < 0
        || ::bind(listener6.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener6.fd, 1) != 0)
        GTEST_SKIP() << "no IPv6 loopback here";
    socklen_t length = sizeof address;
    ::getsockname(listener6.fd, reinterpret_cast<sockaddr*>(&address), &length);

    ASSERT_TRUE(socket->createFamily(AF_INET6, SOCK_STREAM, IPPROTO_TCP, FD_ALL_EVENTS));
    if (!socket->connect(reinterpret_cast<const sockaddr*>(&address), sizeof address)) {
        ASSERT_EQ(lastSocketError(), WSAEWOULDBLOCK);
    }
    Fd peer6 = rawAccept(listener6.fd);
    ASSERT_GE(peer6.fd, 0);
    ASSERT_TRUE(log.waitFor("send 0"));
    EXPECT_EQ(log.events, (std::vector<std::string>{"connect 0", "send 0"}));
    QString host;
    unsigned port = 0;
    ASSERT_TRUE(socket->peerName(host, port));
    EXPECT_EQ(host, QStringLiteral("::1"));
    EXPECT_EQ(port, ntohs(address.sin6_port));
}

TEST_F(AsyncSocketTest, CallsWithoutASocketFailWithNotSocket)
{
    char byte = 0;
    std::uint32_t count = 0;
    setLastSocketError(0);
    EXPECT_EQ(socket->receive(&byte, 1), -1);
    EXPECT_EQ(lastSocketError(), WSAENOTSOCK);
    setLastSocketError(0);
    EXPECT_EQ(socket->send(&byte, 1), -1);
    EXPECT_EQ(lastSocketError(), WSAENOTSOCK);
    setLastSocketError(0);
    EXPECT_FALSE(socket->readableBytes(count));
    EXPECT_EQ(lastSocketError(), WSAENOTSOCK);
    setLastSocketError(0);
    EXPECT_FALSE(socket->connect(QStringLiteral("127.0.0.1"), listenPort));
    EXPECT_EQ(lastSocketError(), WSAENOTSOCK);
    setLastSocketError(0);
    EXPECT_FALSE(socket->select(FD_READ));
    EXPECT_EQ(lastSocketError(), WSAENOTSOCK);
    socket->close(); // harmless without a socket, and again
    socket->close();
}

TEST_F(AsyncSocketTest, DataFlowsBothWays)
{
    connectToPeer();
    QByteArray received;
    log.action = [&](AsyncSocket& s, const std::string& event) {
        if (event == "receive 0")
            readAvailable(s, received);
    };
    ASSERT_TRUE(rawSend(peer.fd, "hello from the peer"));
    ASSERT_TRUE(pumpUntil([&] { return received == "hello from the peer"; }, kDeadlineMs));
    EXPECT_GE(log.count("receive 0"), 1);

    const QByteArray reply = "and back again";
    EXPECT_EQ(socket->send(reply.constData(), int(reply.size())), int(reply.size()));
    EXPECT_EQ(rawReceive(peer.fd, reply.size()), reply);
}

TEST_F(AsyncSocketTest, OrderlyCloseIsReportedOnceWithZero)
{
    connectToPeer();
    peer.reset();
    ASSERT_TRUE(log.waitFor("close 0"));
    settle();
    EXPECT_EQ(log.events, std::vector<std::string>{"close 0"});
}

TEST_F(AsyncSocketTest, ResetIsReportedAsConnectionReset)
{
    connectToPeer();
    rawReset(peer);
    ASSERT_TRUE(log.waitFor("close 10054"));
    settle();
    EXPECT_EQ(log.events, std::vector<std::string>{"close 10054"});
}

// The peer sends and closes before the socket has read anything: every byte is delivered through
// onReceive before onClose, whether the owner reads all that is readable or a little each time.
class UnreadBytesBeforeCloseTest : public AsyncSocketTest,
                                   public ::testing::WithParamInterface<std::uint32_t>
{
};

TEST_P(UnreadBytesBeforeCloseTest, AreDeliveredBeforeTheClose)
{
    connectToPeer();
    const QByteArray sent = pattern(20000);
    QByteArray received;
    qsizetype receivedAtClose = -1;
    log.action = [&](AsyncSocket& s, const std::string& event) {
        if (event == "receive 0")
            readAvailable(s, received, GetParam());
        else if (event == "close 0")
            receivedAtClose = received.size();
    };
    ASSERT_TRUE(rawSend(peer.fd, sent));
    peer.reset();
    ASSERT_TRUE(log.waitFor("close 0"));
    settle();
    EXPECT_EQ(receivedAtClose, sent.size());
    EXPECT_EQ(received, sent);
    EXPECT_EQ(log.count("close 0"), 1);
    EXPECT_EQ(log.events.back(), "close 0");
}

INSTANTIATE_TEST_SUITE_P(ReadSizes, UnreadBytesBeforeCloseTest,
                         ::testing::Values(0u /* all that is readable */, 7u));

// One byte at a time, so that no send is cut short: the send that fails with 10035 alone owes
// the onSend. Small buffers keep the number of sends down.
TEST_F(AsyncSocketTest, BlockedSendGoesOnWithOnSendOnceThePeerDrains)
{
    const int small = 4096;
    ASSERT_EQ(::setsockopt(listener.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
    connectToPeer();
    ASSERT_EQ(::setsockopt(socket->handle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    qsizetype sent = 0;
    int error = 0;
    for (int i = 0; i < 10'000'000 && error == 0; ++i) {
        const int count = socket->send("z", 1);
        if (count < 0)
            error = lastSocketError();
        else
            sent += count;
    }
    ASSERT_EQ(error, WSAEWOULDBLOCK);

    // The onSend may come as soon as the socket has room again; once the peer has read it all, it
    // must have come, and only once.
    EXPECT_EQ(rawReceive(peer.fd, sent), QByteArray(sent, 'z'));
    ASSERT_TRUE(log.waitFor("send 0"));
    settle();
    EXPECT_EQ(log.events, std::vector<std::string>{"send 0"});

    const QByteArray more = "more after the drain";
    EXPECT_EQ(socket->send(more.constData(), int(more.size())), int(more.size()));
    EXPECT_EQ(rawReceive(peer.fd, more.size()), more);
}

TEST_F(AsyncSocketTest, SendCutShortIsFollowedByOnSend)
{
    connectToPeer();
    // Far more than the loopback buffers take at once: the send takes part of it.
    const QByteArray big = pattern(32 * 1024 * 1024);
    const int count = socket->send(big.constData(), int(big.size()));
    ASSERT_GT(count, 0);
    ASSERT_LT(count, big.size());
    EXPECT_EQ(rawReceive(peer.fd, count).size(), count);
    ASSERT_TRUE(log.waitFor("send 0"));
}

TEST_F(AsyncSocketTest, SendAfterShutdownFailsWithoutSignal)
{
    connectToPeer();
    ASSERT_TRUE(socket->shutdown());
    EXPECT_EQ(rawReceive(peer.fd, 1), QByteArray()); // the peer sees the end of the data
    // Without MSG_NOSIGNAL this would end the test program with SIGPIPE.
    EXPECT_EQ(socket->send("x", 1), -1);
    EXPECT_EQ(lastSocketError(), WSAESHUTDOWN);
}

TEST_F(AsyncSocketTest, SendToAPeerThatHasGoneFailsWithoutSignal)
{
    connectToPeer();
    rawReset(peer);
    ASSERT_TRUE(log.waitFor("close 10054"));
    EXPECT_EQ(socket->send("x", 1), -1);
    EXPECT_TRUE(lastSocketError() == WSAECONNRESET || lastSocketError() == WSAESHUTDOWN)
        << lastSocketError();
}

TEST_F(AsyncSocketTest, ListeningSocketAcceptsAndTheConnectionIsToldItCanSend)
{
    listener.reset();
    ASSERT_TRUE(socket->create(0, SOCK_STREAM, FD_ACCEPT, QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(socket->listen());
    QString address;
    unsigned port = 0;
    ASSERT_TRUE(socket->sockName(address, port));
    EXPECT_EQ(address, QStringLiteral("127.0.0.1"));

    RecordingSocket probe(log);
    setLastSocketError(0);
    EXPECT_FALSE(socket->accept(probe));
    EXPECT_EQ(lastSocketError(), WSAEWOULDBLOCK);

    EventLog connectionLog;
    RecordingSocket connection(connectionLog);
    QByteArray received;
    connectionLog.action = [&](AsyncSocket& s, const std::string& event) {
        if (event == "receive 0")
            readAvailable(s, received);
    };
    sockaddr_in peerAddress{};
    unsigned peerLength = sizeof peerAddress;
    log.action = [&](AsyncSocket& s, const std::string& event) {
        if (event == "accept 0") {
            EXPECT_TRUE(
                s.accept(connection, reinterpret_cast<sockaddr*>(&peerAddress), &peerLength));
        }
    };

    Fd client = rawConnect(port);
    ASSERT_GE(client.fd, 0);
    ASSERT_TRUE(connectionLog.waitFor("send 0"));
    EXPECT_EQ(log.events, std::vector<std::string>{"accept 0"});
    EXPECT_EQ(connection.selectedEvents(), FD_READ | FD_WRITE | FD_CLOSE);
    EXPECT_EQ(peerLength, sizeof(sockaddr_in));
    EXPECT_EQ(ntohs(peerAddress.sin_port), localPort(client.fd));

    ASSERT_TRUE(rawSend(client.fd, "over the accepted connection"));
    ASSERT_TRUE(pumpUntil([&] { return received == "over the accepted connection"; }, kDeadlineMs));
    client.reset();
    ASSERT_TRUE(connectionLog.waitFor("close 0"));
}

TEST_F(AsyncSocketTest, NothingIsReportedWhileSelectionIsOff)
{
    connectToPeer();
    ASSERT_TRUE(socket->select(0));
    ASSERT_TRUE(rawSend(peer.fd, "held back"));
    peer.reset();
    settle();
    EXPECT_LT(wakeUpsWhileSettling(), kBusyLoop);
    EXPECT_TRUE(log.events.empty());

    QByteArray received;
    log.action = [&](AsyncSocket& s, const std::string& event) {
        if (event == "receive 0")
            readAvailable(s, received);
    };
    ASSERT_TRUE(socket->select(FD_READ | FD_WRITE | FD_CLOSE));
    ASSERT_TRUE(log.waitFor("close 0"));
    EXPECT_EQ(received, QByteArray("held back"));
    EXPECT_EQ(log.events.front(), "receive 0");
}

TEST_F(AsyncSocketTest, ConnectFinishedWhileSelectionIsOffIsReportedWhenSwitchedOn)
{
    ASSERT_TRUE(socket->create(0, SOCK_STREAM, 0));
    ASSERT_TRUE(startConnect(*socket, listenPort));
    peer = rawAccept(listener.fd);
    ASSERT_GE(peer.fd, 0);
    settle();
    EXPECT_TRUE(log.events.empty());
    ASSERT_TRUE(socket->select(FD_ALL_EVENTS));
    ASSERT_TRUE(log.waitFor("send 0"));
    EXPECT_EQ(log.events, (std::vector<std::string>{"connect 0", "send 0"}));
}

// The socket layer switches selection off while its owner handles a notification (the owner may
// pump messages) and back to read, write and close afterwards.
TEST_F(AsyncSocketTest, NothingArrivesInsideAHandlerThatSwitchedSelectionOff)
{
    connectToPeer();
    QByteArray received;
    std::vector<std::string> insideHandler;
    bool suspended = false;
    log.action = [&](AsyncSocket& s, const std::string& event) {
        if (suspended) {
            insideHandler.push_back(event);
            return;
        }
        if (event != "receive 0")
            return;
        readAvailable(s, received);
        if (received != "first")
            return;
        suspended = true;
        s.select(0);
        rawSend(peer.fd, "second");
        peer.reset();
        settle();
        s.select(FD_READ | FD_WRITE | FD_CLOSE);
        suspended = false;
    };
    ASSERT_TRUE(rawSend(peer.fd, "first"));
    ASSERT_TRUE(log.waitFor("close 0"));
    EXPECT_TRUE(insideHandler.empty());
    EXPECT_EQ(received, QByteArray("firstsecond"));
}

// Close selected without read: the close waits until the owner has read the bytes itself, and the
// waiting bytes do not keep calling anybody.
TEST_F(AsyncSocketTest, CloseWithoutReadSelectedWaitsForTheBytesToBeRead)
{
    connectToPeer();
    ASSERT_TRUE(socket->select(FD_CLOSE));
    ASSERT_TRUE(rawSend(peer.fd, "unread"));
    peer.reset();
    settle();
    EXPECT_LT(wakeUpsWhileSettling(), kBusyLoop);
    EXPECT_TRUE(log.events.empty());

    QByteArray received;
    readAvailable(*socket, received);
    EXPECT_EQ(received, QByteArray("unread"));
    ASSERT_TRUE(log.waitFor("close 0"));
    EXPECT_EQ(log.events, std::vector<std::string>{"close 0"});
}

// An owner that does not read is told once; each receive() brings the next notification while
// bytes are left, and the close comes once they are all read.
TEST_F(AsyncSocketTest, OwnerThatDoesNotReadIsToldOnceUntilItReads)
{
    connectToPeer();
    ASSERT_TRUE(rawSend(peer.fd, "abc"));
    ASSERT_TRUE(log.waitFor("receive 0"));
    EXPECT_LT(wakeUpsWhileSettling(), kBusyLoop);
    EXPECT_EQ(log.events, std::vector<std::string>{"receive 0"});

    char byte = 0;
    ASSERT_EQ(socket->receive(&byte, 1), 1);
    ASSERT_TRUE(pumpUntil([&] { return log.count("receive 0") == 2; }, kDeadlineMs));
    peer.reset();
    settle();
    EXPECT_EQ(log.events, (std::vector<std::string>{"receive 0", "receive 0"}))
        << "the close came before the last bytes were read";

    QByteArray rest;
    readAvailable(*socket, rest);
    EXPECT_EQ(rest, QByteArray("bc"));
    ASSERT_TRUE(log.waitFor("close 0"));
    settle();
    EXPECT_EQ(log.events, (std::vector<std::string>{"receive 0", "receive 0", "close 0"}));
}

// The same for a listening socket: one onAccept until the owner accepts, then another while a
// connection is still waiting.
TEST_F(AsyncSocketTest, OwnerThatDoesNotAcceptIsToldOnceUntilItAccepts)
{
    listener.reset();
    ASSERT_TRUE(socket->create(0, SOCK_STREAM, FD_ACCEPT, QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(socket->listen());
    QString address;
    unsigned port = 0;
    ASSERT_TRUE(socket->sockName(address, port));

    Fd first = rawConnect(port);
    Fd second = rawConnect(port);
    ASSERT_GE(first.fd, 0);
    ASSERT_GE(second.fd, 0);
    ASSERT_TRUE(log.waitFor("accept 0"));
    EXPECT_LT(wakeUpsWhileSettling(), kBusyLoop);
    EXPECT_EQ(log.count("accept 0"), 1);

    EventLog connectionLog;
    RecordingSocket connection1(connectionLog), connection2(connectionLog);
    ASSERT_TRUE(socket->accept(connection1));
    ASSERT_TRUE(pumpUntil([&] { return log.count("accept 0") == 2; }, kDeadlineMs))
        << "the second waiting connection was not reported";
    ASSERT_TRUE(socket->accept(connection2));
    settle();
    EXPECT_EQ(log.count("accept 0"), 2);
    EXPECT_EQ(log.events.size(), 2u);
}

TEST_F(AsyncSocketTest, CloseInsideAHandlerEndsTheNotifications)
{
    connectToPeer();
    log.action = [&](AsyncSocket& s, const std::string& event) {
        if (event == "receive 0")
            s.close();
    };
    ASSERT_TRUE(rawSend(peer.fd, "data"));
    peer.reset();
    ASSERT_TRUE(log.waitFor("receive 0"));
    settle();
    EXPECT_EQ(log.events, std::vector<std::string>{"receive 0"});
    EXPECT_EQ(socket->handle(), kInvalidSocket);
}

// A handler may delete the socket that calls it; nothing of the socket is touched afterwards.
struct DeleteCase {
    const char* name;
    std::string event;
};

class DeleteInsideHandlerTest : public AsyncSocketTest,
                                public ::testing::WithParamInterface<DeleteCase>
{
};

TEST_P(DeleteInsideHandlerTest, IsSafe)
{
    const std::string event = GetParam().event;
    RecordingSocket* raw = socket.release();
    log.action = [&](AsyncSocket& s, const std::string& happened) {
        if (happened == event) {
            ASSERT_EQ(&s, raw);
            delete raw;
            raw = nullptr;
        }
    };
    ASSERT_TRUE(raw->create());
    const ClosedPort closed;
    const unsigned port = event == "connect 10061" ? closed.port() : listenPort;
    ASSERT_TRUE(startConnect(*raw, port));
    if (event != "connect 10061") {
        peer = rawAccept(listener.fd);
        ASSERT_GE(peer.fd, 0);
    }
    if (event == "receive 0") {
        ASSERT_TRUE(rawSend(peer.fd, "data"));
    }
    if (event == "close 0")
        peer.reset();

    ASSERT_TRUE(log.waitFor(event));
    settle();
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(log.events.back(), event);
    if (raw)
        delete raw;
}

INSTANTIATE_TEST_SUITE_P(Events, DeleteInsideHandlerTest,
                         ::testing::Values(DeleteCase{"Connect", "connect 10061"},
                                           DeleteCase{"Send", "send 0"},
                                           DeleteCase{"Receive", "receive 0"},
                                           DeleteCase{"Close", "close 0"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AsyncSocketTest, DetachHandsOverTheDescriptorAndAttachTakesItBack)
{
    connectToPeer();
    const int fd = socket->detach();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(socket->handle(), kInvalidSocket);
    ASSERT_TRUE(rawSend(peer.fd, "after detach"));
    settle();
    EXPECT_TRUE(log.events.empty());

    EventLog otherLog;
    RecordingSocket other(otherLog);
    QByteArray received;
    otherLog.action = [&](AsyncSocket& s, const std::string& event) {
        if (event == "receive 0")
            readAvailable(s, received);
    };
    ASSERT_TRUE(other.attach(fd, FD_READ | FD_WRITE | FD_CLOSE));
    ASSERT_TRUE(pumpUntil([&] { return received == "after detach"; }, kDeadlineMs));
    EXPECT_EQ(otherLog.count("send 0"), 1);
}

} // namespace
