// CMSocket over real loopback connections: the far end (a peer, or a fake SOCKS proxy) is a plain
// socket driven by the test, and a recording owner logs every notification with the socket's
// state and event selection at that moment.
#include "common/CMSocket.h"
#include "testsupport/ByteList.h"
#include "testsupport/ClosedPort.h"
#include "testsupport/LoopbackFarEnd.h"
#include "testsupport/SocketEventLog.h"
#include "platform/MessagePump.h"
#include "platform/SocketError.h"

#include <gtest/gtest.h>

#include <openssl/ssl.h>

#include <memory>
#include <vector>
#include <sys/socket.h>

using namespace platform;

namespace {

// The selection expected of a connected socket. A recorded selection of 0 means that the socket's
// events were suspended during that notification.
constexpr long kReadWriteClose = FD_READ | FD_WRITE | FD_CLOSE;

// A host name the resolver rejects without asking any server: its first label is longer than
// the 63 characters a DNS label may have.
const QString kUnresolvableName =
    QStringLiteral("no-such-host-with-a-label-far-longer-than-sixty-three-characters-x.invalid");

// Most tests compare `log.trace()`, the notification codes in order. As used here, 0 is
// connecting, 1 connected to the proxy, 2 connected, 4 data, 5 ready to send, 7 closed, 8 error
// and 9 refused by the proxy. A call to settle() before a comparison gives an unwanted extra
// notification the time to show up.
class CMSocketTest : public ::testing::Test
{
protected:
    // A socket of the owner `log`, connected (directly or through the fake proxy) to `far`.
    std::unique_ptr<CMSocket> connectTo(LoopbackFarEnd& farEnd, const QString& host = "127.0.0.1",
                                        int port = 0)
    {
        auto socket = std::make_unique<CMSocket>(&log, ID_SOCKET_EVENT);
        EXPECT_TRUE(socket->CreateSocket(false, farEnd.port(), "127.0.0.1", SOCK_STREAM,
                                         FD_ALL_EVENTS));
        // Port 0 stands for the far end's own port, which is what direct connections need.
        EXPECT_TRUE(socket->Connect(host, port ? port : int(farEnd.port())));
        // The far end can accept before the socket has notified its owner, so tests that compare
        // traces first wait for connected or ready to send.
        EXPECT_TRUE(farEnd.accept());
        return socket;
    }

    // Returns once the proxy connection is notified, and leaves the SOCKS request unread for the
    // test. `kind` chooses between SOCKS4 and SOCKS4a. As the helper returns a value, its checks
    // are EXPECT_ and a failure does not end the calling test.
    std::unique_ptr<CMSocket> connectThroughProxy(LoopbackFarEnd& proxy, int kind,
                                                  const QString& host, int port,
                                                  const QString& userId = "alice")
    {
        auto socket = std::make_unique<CMSocket>(&log, ID_SOCKET_EVENT);
        // Has to come before Connect, which decides from it whether the peer is a proxy or the
        // target.
        socket->SetSocksProxy(kind, "127.0.0.1", int(proxy.port()), userId);
        EXPECT_TRUE(socket->CreateSocket(false, proxy.port(), "127.0.0.1", SOCK_STREAM,
                                         FD_ALL_EVENTS));
        EXPECT_TRUE(socket->Connect(host, port));
        EXPECT_TRUE(proxy.accept());
        EXPECT_TRUE(log.waitFor(SocketEventSocksConnected));
        return socket;
    }

    // Owner of the sockets made here. As a fixture member it outlives those that tests keep as
    // locals.
    SocketEventLog log;
};

TEST_F(CMSocketTest, ClientConnectionGoesThroughConnectDataSendAndClose)
{
    LoopbackFarEnd farEnd;
    auto socket = std::make_unique<CMSocket>(&log, ID_SOCKET_EVENT);
    ASSERT_TRUE(socket->CreateSocket(false, farEnd.port(), "127.0.0.1", SOCK_STREAM,
                                     FD_ALL_EVENTS));
    EXPECT_EQ(socket->State(), SocketStateIdle);
    ASSERT_TRUE(socket->Connect("127.0.0.1", int(farEnd.port())));
    // No event loop has run since Connect, so connecting is notified from within the call itself.
    ASSERT_EQ(log.trace(), "0");
    EXPECT_EQ(log.events[0].state, SocketStateConnecting);
    EXPECT_EQ(log.events[0].value, 0);
    EXPECT_EQ(log.events[0].id, ID_SOCKET_EVENT);

    ASSERT_TRUE(farEnd.accept());
    ASSERT_TRUE(log.waitFor(SocketEventReadyToSend));
    // Ready to send comes after connected, so an owner that starts sending on it already knows of
    // the connection.
    ASSERT_EQ(log.trace(), "0 2 5");
    const SocketEventRecord& connected = log.events[1];
    EXPECT_EQ(connected.value, 0);
    EXPECT_EQ(connected.state, SocketStateConnected);
    EXPECT_EQ(connected.selected, 0) << "connect is notified with the socket's events suspended";
    EXPECT_EQ(log.events[2].selected, kReadWriteClose) << "ready to send is not suspended";

    ASSERT_TRUE(farEnd.write("hello"));
    ASSERT_TRUE(log.waitFor(SocketEventData));
    // The bytes are already in the receive buffer when the owner is told; the notification carries
    // no data of its own.
    EXPECT_EQ(log.last(SocketEventData).buffered, 5);
    EXPECT_EQ(log.last(SocketEventData).selected, 0) << "data is notified suspended";
    EXPECT_EQ(socket->selectedEvents(), kReadWriteClose) << "and selection is back afterwards";
    QByteArray received;
    // Returns the number of bytes handed over and leaves the buffer empty.
    EXPECT_EQ(socket->TakeReceiveBuffer(received), 5);
    EXPECT_EQ(received, "hello");
    EXPECT_EQ(socket->ReceivedCount(), 0);

    socket->SendData("world", 5);
    EXPECT_EQ(farEnd.read(5), "world");

    farEnd.close();
    ASSERT_TRUE(log.waitFor(SocketEventClosed));
    EXPECT_EQ(log.trace(), "0 2 5 4 7");
    EXPECT_EQ(log.last(SocketEventClosed).value, 0);
    // The state is idle before the owner is called, so it can see from inside the notification
    // that the connection is over.
    EXPECT_EQ(log.last(SocketEventClosed).state, SocketStateIdle);
    for (const auto& event : log.events)
        EXPECT_EQ(event.id, ID_SOCKET_EVENT);
}

TEST_F(CMSocketTest, DataStillBufferedAtACloseIsReportedBeforeTheClose)
{
    // If the owner takes the bytes when first told, nothing is left to report at the close. If it
    // leaves them, data is notified once more so that they are not overlooked.
    for (const bool ownerTakesData : {false, true}) {
        SCOPED_TRACE(ownerTakesData ? "owner takes the data" : "owner leaves the data");
        log.events.clear();
        LoopbackFarEnd farEnd;
        auto socket = connectTo(farEnd);
        ASSERT_TRUE(log.waitFor(SocketEventReadyToSend));
        QByteArray taken;
        log.action = [&](const SocketNotification& notification) {
            if (ownerTakesData && notification.code == SocketEventData)
                notification.socket->TakeReceiveBuffer(taken);
        };
        // The close follows the write at once, so the last bytes and the end of the connection may
        // be waiting together when the socket gets to read.
        ASSERT_TRUE(farEnd.write("tail"));
        farEnd.close();
        ASSERT_TRUE(log.waitFor(SocketEventClosed));
        // The action refers to `taken`, which belongs to this round.
        log.action = nullptr;

        // The notification just before the close is data when bytes were still buffered.
        ASSERT_GE(log.events.size(), 2u);
        // The size check above keeps this index from wrapping around.
        const SocketEventRecord& beforeClose = log.events[log.events.size() - 2];
        if (ownerTakesData) {
            EXPECT_EQ(log.count(SocketEventData), 1) << log.trace();
            EXPECT_EQ(taken, "tail");
        } else {
            EXPECT_EQ(beforeClose.code, SocketEventData) << log.trace();
            EXPECT_EQ(beforeClose.buffered, 4);
            EXPECT_EQ(beforeClose.selected, 0);
            EXPECT_EQ(socket->ReceivedCount(), 4) << "the bytes stay until the owner takes them";
        }
        EXPECT_EQ(log.events.back().code, SocketEventClosed);
    }
}

TEST_F(CMSocketTest, TheFarEndsCloseOrResetIsReportedOnceAsTheClose)
{
    // Both endings arrive as the same closed notification; its value alone tells them apart, 0 or
    // the reset error.
    const struct
    {
        const char* name;
        bool reset;
        int value;
    } cases[] = {{"orderly close", false, 0}, {"reset", true, WSAECONNRESET}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.events.clear();
        LoopbackFarEnd farEnd;
        auto socket = connectTo(farEnd);
        ASSERT_TRUE(log.waitFor(SocketEventReadyToSend));
        if (c.reset)
            farEnd.reset();
        else
            farEnd.close();
        ASSERT_TRUE(log.waitFor(SocketEventClosed));
        settle();
        // Once closed, once only: no data, and no separate error notification for the reset.
        EXPECT_EQ(log.trace(), "0 2 5 7");
        EXPECT_EQ(log.last(SocketEventClosed).value, c.value);
        EXPECT_EQ(socket->State(), SocketStateIdle);
    }
}

TEST_F(CMSocketTest, MoreThanOneReadBufferArrivesWholeAndInOrder)
{
    LoopbackFarEnd farEnd;
    auto socket = connectTo(farEnd);
    ASSERT_TRUE(log.waitFor(SocketEventReadyToSend));
    // 300 KiB, so that the bytes have to arrive in more than one read.
    QByteArray sent(300 * 1024, Qt::Uninitialized);
    // The values run 0, 4, 8, 13 and so on, and the pattern repeats after 1792 bytes. A block
    // whose size is a power of two is never a multiple of that, so a lost or swapped one changes
    // the contents.
    for (qsizetype i = 0; i < sent.size(); ++i)
        sent[i] = char(i * 31 / 7);
    QByteArray received;
    // Installs an action that collects the data as it is notified; it refers to `received` and is
    // removed again below.
    log.gatherData(received);
    ASSERT_TRUE(farEnd.write(sent));
    farEnd.close();
    ASSERT_TRUE(log.waitFor(SocketEventClosed));
    log.action = nullptr;
    EXPECT_EQ(received.size(), sent.size());
    // Compared inside EXPECT_TRUE so that a failure does not print both arrays of 300 KiB.
    EXPECT_TRUE(received == sent);
    EXPECT_EQ(log.events.back().code, SocketEventClosed);
}

// The socket reads into the same block again and again: bytes an owner took and still holds, and
// bytes it left in the receive buffer for later, stay as they were while further reads arrive.
TEST_F(CMSocketTest, BytesTakenOrLeftStayAsTheyWereWhileLaterReadsArrive)
{
    LoopbackFarEnd farEnd;
    auto socket = connectTo(farEnd);
    ASSERT_TRUE(log.waitFor(SocketEventReadyToSend));
    std::vector<QByteArray> held;   // as taken, never copied
    std::vector<QByteArray> copies; // what they held when taken
    int notifications = 0;
    // Other codes leave the function before the counter is raised, so it counts data notifications
    // alone. The first is taken, the second left, and the third takes its own bytes together with
    // those left by the second.
    log.action = [&](const SocketNotification& notification) {
        // Every other notification leaves the bytes for the next one.
        if (notification.code != SocketEventData || ++notifications % 2 == 0)
            return;
        QByteArray piece;
        notification.socket->TakeReceiveBuffer(piece);
        // Built from pointer and length to get bytes of its own. An ordinary QByteArray copy would
        // share the block with `piece`, and a later overwrite would change both and go unnoticed.
        copies.emplace_back(piece.constData(), piece.size());
        // Moved, not copied, so the array held is the very one the socket handed out.
        held.push_back(std::move(piece));
    };
    QByteArray sent;
    for (int chunk = 0; chunk < 40; ++chunk) {
        // The chunks grow from 1000 to 4783 bytes and change letter each time, so stale or
        // overwritten bytes stand out.
        const QByteArray bytes(1000 + chunk * 97, char('a' + chunk % 26));
        sent += bytes;
        ASSERT_TRUE(farEnd.write(bytes));
        // One read per chunk, mostly: the socket has read what came before the next is sent.
        const qsizetype expected = sent.size();
        ASSERT_TRUE(platform::pumpUntil(
            [&] {
                // Bytes are either still in the socket or in a held piece; the sum is right
                // whichever way the last notification went.
                qsizetype got = socket->ReceivedCount();
                for (const QByteArray& piece : held)
                    got += piece.size();
                return got == expected;
            },
            SocketEventLog::kDeadlineMs));
    }
    log.action = nullptr;
    QByteArray rest;
    // The last notification may have been one that left its bytes, so the remainder is fetched
    // here.
    socket->TakeReceiveBuffer(rest);
    QByteArray received;
    for (std::size_t i = 0; i < held.size(); ++i) {
        EXPECT_EQ(held[i], copies[i]) << "piece " << i;
        received += held[i];
    }
    // Makes sure that pieces were really held across later reads; with one big piece at the end
    // the test would show nothing.
    EXPECT_GT(held.size(), 5u);
    EXPECT_TRUE(received + rest == sent);
}

TEST_F(CMSocketTest, RefusedConnectEndsIdleWithTheError)
{
    // Supplies a port with no listener, so that the connect is refused.
    const ClosedPort closed;
    const unsigned port = closed.port();
    CMSocket socket(&log, ID_SOCKET_EVENT);
    ASSERT_TRUE(socket.CreateSocket(false, port, "127.0.0.1", SOCK_STREAM, FD_ALL_EVENTS));
    ASSERT_TRUE(socket.Connect("127.0.0.1", int(port)));
    // A failed connect uses the same notification as a successful one; an owner has to look at the
    // value, which is 0 only on success.
    ASSERT_TRUE(log.waitFor(SocketEventConnected));
    settle();
    // Neither ready to send nor closed follows, since there never was a connection.
    EXPECT_EQ(log.trace(), "0 2");
    EXPECT_EQ(log.last(SocketEventConnected).value, WSAECONNREFUSED);
    EXPECT_EQ(socket.State(), SocketStateIdle);
}

TEST_F(CMSocketTest, ConnectWithoutAResolvedAddressDialsTheNameOverIPv4)
{
    LoopbackFarEnd farEnd;
    CMSocket socket(&log, ID_SOCKET_EVENT);
    ASSERT_TRUE(socket.create()); // the plain socket creation: nothing resolved
    ASSERT_TRUE(socket.Connect("localhost", int(farEnd.port())));
    ASSERT_TRUE(farEnd.accept());
    ASSERT_TRUE(log.waitFor(SocketEventConnected));
    EXPECT_EQ(log.last(SocketEventConnected).value, 0);
    // The socket reports the name as it was given, not the address it was resolved to.
    EXPECT_EQ(socket.Host(), "localhost");
    EXPECT_EQ(socket.Port(), int(farEnd.port()));
}

TEST_F(CMSocketTest, CreateSocketReportsResolverAndBindErrors)
{
    CMSocket badAddress(&log, ID_SOCKET_EVENT);
    // Not a valid IPv6 address, so the lookup fails before there is a socket; the handle stays
    // invalid.
    EXPECT_FALSE(badAddress.CreateSocket(true, 23, "::zz", SOCK_STREAM, FD_ALL_EVENTS));
    EXPECT_EQ(lastSocketError(), WSAHOST_NOT_FOUND);
    EXPECT_EQ(badAddress.handle(), kInvalidSocket);

    CMSocket listener(&log, ID_SOCKET_EVENT);
    // Without an address the socket is bound, and port 0 lets the system choose a free one, which
    // sockName then returns.
    ASSERT_TRUE(listener.CreateSocket(false, 0, QString(), SOCK_STREAM, FD_ALL_EVENTS));
    ASSERT_TRUE(listener.StartListening(5));
    QString address;
    unsigned port = 0;
    ASSERT_TRUE(listener.sockName(address, port));
    CMSocket second(&log, ID_SOCKET_EVENT);
    // The listener still holds this port, so the bind fails. The half-made socket has to be closed
    // again, which the invalid handle below shows.
    EXPECT_FALSE(second.CreateSocket(false, port, QString(), SOCK_STREAM, FD_ALL_EVENTS));
    // Read straight after the failing call, because a later socket call may change the last error.
    EXPECT_EQ(lastSocketError(), WSAEADDRINUSE);
    EXPECT_EQ(second.handle(), kInvalidSocket);
    // CreateSocket reports failure by its return value and the last error, not to the owner.
    EXPECT_TRUE(log.events.empty());
}

// A socket created without an address listens on the loopback address of the family; the
// accepted connection is handed to the owner, which then runs it as its own.
TEST_F(CMSocketTest, ListeningSocketHandsAcceptedConnectionsToTheOwner)
{
    for (const bool ipv6 : {false, true}) {
        SCOPED_TRACE(ipv6 ? "IPv6" : "IPv4");
        log.events.clear();
        CMSocket listener(&log, ID_SOCKET_EVENT);
        ASSERT_TRUE(listener.CreateSocket(ipv6, 0, QString(), SOCK_STREAM, FD_ALL_EVENTS));
        ASSERT_TRUE(listener.StartListening(5));
        EXPECT_EQ(listener.State(), SocketStateListening);
        QString address;
        unsigned port = 0;
        ASSERT_TRUE(listener.sockName(address, port));
        EXPECT_EQ(address, ipv6 ? "::1" : "127.0.0.1");

        // A log of its own keeps the client's notifications out of the listener's, whose log is
        // the one waited on for the accept.
        SocketEventLog clientLog;
        CMSocket client(&clientLog, 1);
        ASSERT_TRUE(client.CreateSocket(ipv6, port, address, SOCK_STREAM, FD_ALL_EVENTS));
        ASSERT_TRUE(client.Connect(address, int(port)));
        ASSERT_TRUE(log.waitFor(SocketEventAccepted));
        // For this notification the value is the handle of the new connection, and it serves as
        // the key to fetch the socket.
        const int handle = log.last(SocketEventAccepted).value;
        // Ownership passes to the caller here; a second request for the same handle finds nothing.
        std::unique_ptr<CMSocket> accepted = listener.TakeAcceptedSocket(handle);
        ASSERT_TRUE(accepted);
        EXPECT_EQ(accepted->handle(), handle);
        EXPECT_EQ(accepted->State(), SocketStateConnected);
        EXPECT_FALSE(listener.TakeAcceptedSocket(handle)) << "a connection is handed out once";

        SocketEventLog acceptedLog;
        // From here on the connection notifies its new owner, under the new id 7, while the
        // listener keeps its own.
        accepted->SetOwner(&acceptedLog, 7);
        ASSERT_TRUE(clientLog.waitFor(SocketEventConnected));
        client.SendData("ping", 4);
        ASSERT_TRUE(acceptedLog.waitFor(SocketEventData));
        EXPECT_EQ(acceptedLog.last(SocketEventData).id, 7u);
        QByteArray received;
        accepted->TakeReceiveBuffer(received);
        EXPECT_EQ(received, "ping");
        accepted->SendData("pong", 4);
        ASSERT_TRUE(clientLog.waitFor(SocketEventData));
        // The same array is used again: taking replaces the earlier "ping" and does not append to
        // it.
        client.TakeReceiveBuffer(received);
        EXPECT_EQ(received, "pong");
    }
}

TEST_F(CMSocketTest, ReceiveBufferIsTakenWholeOrInPieces)
{
    LoopbackFarEnd farEnd;
    auto socket = connectTo(farEnd);
    ASSERT_TRUE(farEnd.write("abcdef"));
    // Waits for the count and not for a notification, as the six bytes need not arrive in one
    // read.
    ASSERT_TRUE(platform::pumpUntil([&] { return socket->ReceivedCount() == 6; }, 10000));
    char piece[16] = {};
    // Reading removes what it copies: 4 of 6 bytes leave 2, so the next call gets "ef" even though
    // it asks for 16.
    EXPECT_EQ(socket->ReadReceived(piece, 4), 4);
    EXPECT_EQ(QByteArray(piece, 4), "abcd");
    EXPECT_EQ(socket->ReceivedCount(), 2);
    EXPECT_EQ(socket->ReadReceived(piece, 16), 2);
    EXPECT_EQ(QByteArray(piece, 2), "ef");
    // An empty buffer gives 0; it is neither an error nor a wait.
    EXPECT_EQ(socket->ReadReceived(piece, 16), 0);

    ASSERT_TRUE(farEnd.write("xyz"));
    ASSERT_TRUE(platform::pumpUntil([&] { return socket->ReceivedCount() == 3; }, 10000));
    QByteArray text;
    EXPECT_EQ(socket->ReadAllAsString(text), 3);
    EXPECT_EQ(text, "xyz");
    // With nothing buffered the call also empties `text`, so the earlier "xyz" cannot be taken for
    // new data.
    EXPECT_EQ(socket->ReadAllAsString(text), 0);
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(CMSocketTest, BytesQueuedWhileIdleGoOutOnceConnected)
{
    LoopbackFarEnd farEnd;
    CMSocket socket(&log, ID_SOCKET_EVENT);
    ASSERT_TRUE(socket.CreateSocket(false, farEnd.port(), "127.0.0.1", SOCK_STREAM,
                                    FD_ALL_EVENTS));
    // There is no connection yet, so the bytes are kept in the send queue instead of being
    // refused.
    socket.SendString("early");
    EXPECT_EQ(socket.QueuedCount(), 5);
    ASSERT_TRUE(socket.Connect("127.0.0.1", int(farEnd.port())));
    ASSERT_TRUE(farEnd.accept());
    // The first chance to write after connecting is used to empty the queue. The owner gets no
    // ready to send for it, as checked below.
    EXPECT_EQ(farEnd.read(5), "early");
    EXPECT_EQ(socket.QueuedCount(), 0);
    EXPECT_EQ(log.count(SocketEventReadyToSend), 0)
        << "the write notification went to the queue, not to the owner";
}

TEST_F(CMSocketTest, LargeSendIsQueuedAndDeliveredInOrder)
{
    LoopbackFarEnd farEnd;
    auto socket = connectTo(farEnd);
    ASSERT_TRUE(log.waitFor(SocketEventReadyToSend));
    // 32 MiB, far more than the connection takes while the far end is not reading.
    QByteArray data(32 * 1024 * 1024, '\0');
    // The term i / 4096 shifts the pattern by one for every 4096 bytes: byte 0 is 0, byte 4096 is
    // 1. Without it the contents would repeat every 256 bytes, and swapped blocks would look the
    // same.
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char((i * 7 + i / 4096) & 0xFF);
    socket->SendData(data.constData(), int(data.size()));
    EXPECT_GT(socket->QueuedCount(), 0) << "the socket cannot take it all at once";
    // Sent while earlier bytes are still queued, so it has to line up behind them, even if the
    // connection could take three bytes at once.
    socket->SendData("END", 3);
    // Reading at the far end makes room again, and the rest of the queue goes out piece by piece
    // as the socket becomes writable.
    const QByteArray received = farEnd.read(data.size() + 3);
    ASSERT_EQ(received.size(), data.size() + 3);
    EXPECT_TRUE(received.startsWith(data));
    EXPECT_TRUE(received.endsWith("END"));
    EXPECT_EQ(socket->QueuedCount(), 0);
    EXPECT_EQ(log.count(SocketEventError), 0);
}

TEST_F(CMSocketTest, SendErrorIsNotifiedAndTheQueueKept)
{
    LoopbackFarEnd farEnd;
    auto socket = connectTo(farEnd);
    ASSERT_TRUE(log.waitFor(SocketEventReadyToSend));
    socket->shutdown(SHUT_WR); // our own sending side is gone: the next send fails
    socket->SendData("lost", 4);
    // There is no wait before this check: the error is notified from within SendData.
    ASSERT_EQ(log.count(SocketEventError), 1) << log.trace();
    EXPECT_EQ(log.last(SocketEventError).value, WSAESHUTDOWN);
    // The four bytes were not sent and are not thrown away; the owner can still see how much is
    // outstanding.
    EXPECT_EQ(socket->QueuedCount(), 4);
}

TEST_F(CMSocketTest, CloseConnectionDropsBuffersAndTheHandle)
{
    LoopbackFarEnd farEnd;
    auto socket = connectTo(farEnd);
    ASSERT_TRUE(log.waitFor(SocketEventConnected));
    ASSERT_TRUE(farEnd.write("unread"));
    // The owner leaves these bytes in the buffer, so the close has something to drop.
    ASSERT_TRUE(log.waitFor(SocketEventData));
    socket->CloseConnection(false);
    EXPECT_EQ(socket->State(), SocketStateIdle);
    EXPECT_EQ(socket->handle(), kInvalidSocket);
    EXPECT_EQ(socket->ReceivedCount(), 0);
    EXPECT_TRUE(farEnd.waitForPeerClose());
    // Remembers the number of notifications after the close, so that a late one, for instance from
    // the far end's reaction, would show.
    const std::size_t before = log.events.size();
    settle();
    EXPECT_EQ(log.events.size(), before) << "nothing is notified after the owner's own close";
}

// The owner may delete the socket inside a notification: the socket touches nothing of itself
// after the owner's call.
TEST_F(CMSocketTest, OwnerMayDeleteTheSocketInsideANotification)
{
    {
        SCOPED_TRACE("data notified at a close");
        LoopbackFarEnd farEnd;
        std::unique_ptr<CMSocket> socket = connectTo(farEnd);
        ASSERT_TRUE(log.waitFor(SocketEventReadyToSend));
        // Leaves only what follows in the trace, which then consists of the two data
        // notifications.
        log.events.clear();
        ASSERT_TRUE(farEnd.write("x"));
        ASSERT_TRUE(log.waitFor(SocketEventData));
        // Installed only after the first data notification, so that the deletion happens in the
        // one the close brings about.
        log.action = [&](const SocketNotification& notification) {
            if (notification.code == SocketEventData)
                socket.reset();
        };
        farEnd.close(); // the byte is still buffered: data comes first, then would come close
        ASSERT_TRUE(platform::pumpUntil([&] { return !socket; }, 10000));
        settle();
        EXPECT_EQ(log.trace(), "4 4") << "no close is notified by a deleted socket";
    }
    {
        SCOPED_TRACE("connected to the SOCKS proxy");
        log.events.clear();
        // The action from the block above refers to a `socket` that no longer exists; it must be
        // gone before the new one notifies anything.
        log.action = nullptr;
        LoopbackFarEnd proxy;
        std::unique_ptr<CMSocket> socket = std::make_unique<CMSocket>(&log, ID_SOCKET_EVENT);
        socket->SetSocksProxy(Socks4, "127.0.0.1", int(proxy.port()), "");
        ASSERT_TRUE(socket->CreateSocket(false, proxy.port(), "127.0.0.1", SOCK_STREAM,
                                         FD_ALL_EVENTS));
        // The deletion falls between the connection to the proxy and the SOCKS request, the point
        // at which the socket would next use its own members.
        log.action = [&](const SocketNotification& notification) {
            if (notification.code == SocketEventSocksConnected)
                socket.reset();
        };
        ASSERT_TRUE(socket->Connect("127.0.0.1", 80));
        ASSERT_TRUE(proxy.accept());
        ASSERT_TRUE(platform::pumpUntil([&] { return !socket; }, 10000));
        // Destroying the socket closes its connection, and the proxy sees that.
        EXPECT_TRUE(proxy.waitForPeerClose());
        EXPECT_TRUE(proxy.readAvailable().isEmpty()) << "no request from a deleted socket";
    }
}

// --- SOCKS4 and SOCKS4a against a fake proxy ----------------------------------------------------

TEST_F(CMSocketTest, SocksRequestIsSentAfterTheProxyConnectIsNotified)
{
    LoopbackFarEnd proxy;
    // A value the action cannot produce here, so a 0 afterwards proves that it ran.
    std::size_t queuedDuringEvent = 99;
    log.action = [&](const SocketNotification& notification) {
        // The request could already be at the proxy or still be queued, so both places are
        // counted.
        if (notification.code == SocketEventSocksConnected)
            queuedDuringEvent = std::size_t(proxy.readAvailable().size()
                                            + notification.socket->QueuedCount());
    };
    auto socket = connectThroughProxy(proxy, Socks4, "127.0.0.1", 0x1234, "alice");
    EXPECT_EQ(queuedDuringEvent, 0u) << "the request is queued after the owner's call";
    const SocketEventRecord& event = log.last(SocketEventSocksConnected);
    EXPECT_EQ(event.state, SocketStateSocksWait);
    EXPECT_EQ(event.selected, 0) << "suspended";
    // 14 bytes: version 4, command 1, two bytes of port with the high one first, four of address,
    // then the user id "alice" and the zero that ends it.
    EXPECT_EQ(proxy.read(14),
              byteList({4, 1, 0x12, 0x34, 127, 0, 0, 1, 'a', 'l', 'i', 'c', 'e', 0}));
    EXPECT_EQ(socket->State(), SocketStateSocksWait);
    EXPECT_EQ(log.count(SocketEventConnected), 0);
}

TEST_F(CMSocketTest, SocksReplyIsJudgedOnlyAtEightBytesAndDataBehindItFollows)
{
    LoopbackFarEnd proxy;
    auto socket = connectThroughProxy(proxy, Socks4, "127.0.0.1", 23, "");
    // With an empty user id the request is its 8 fixed bytes and the closing zero.
    ASSERT_EQ(proxy.read(9).size(), 9);
    const QByteArray reply = byteList({0, 90, 0, 23, 127, 0, 0, 1});
    // An incomplete reply stays in the receive buffer and grows byte by byte, without a data
    // notification, because the owner must not take it for host data.
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(proxy.write(reply.mid(i, 1)));
        settle();
        EXPECT_EQ(socket->ReceivedCount(), i + 1);
    }
    EXPECT_EQ(log.trace(SocketEventReadyToSend), "0 1") << "no judgement before 8 bytes";
    EXPECT_EQ(socket->State(), SocketStateSocksWait);

    // The buffer now holds 8 bytes of reply and 9 of data. The first 8 are removed before
    // connected is notified, which leaves the 9 checked below.
    ASSERT_TRUE(proxy.write(reply.mid(7) + "host data"));
    ASSERT_TRUE(log.waitFor(SocketEventData));
    EXPECT_EQ(log.trace(SocketEventReadyToSend), "0 1 2 4");
    const SocketEventRecord& connected = log.last(SocketEventConnected);
    EXPECT_EQ(connected.value, 0);
    EXPECT_EQ(connected.state, SocketStateConnected);
    EXPECT_EQ(connected.selected, 0);
    EXPECT_EQ(connected.buffered, 9) << "the reply is dropped, the data stays";
    QByteArray data;
    socket->TakeReceiveBuffer(data);
    EXPECT_EQ(data, "host data");
}

TEST_F(CMSocketTest, SocksGrantAloneGivesConnectedOnly)
{
    LoopbackFarEnd proxy;
    auto socket = connectThroughProxy(proxy, Socks4, "127.0.0.1", 23, "");
    ASSERT_EQ(proxy.read(9).size(), 9);
    // 90 means granted. Port and address are zero here, and the grant counts all the same.
    ASSERT_TRUE(proxy.write(byteList({0, 90, 0, 0, 0, 0, 0, 0})));
    ASSERT_TRUE(log.waitFor(SocketEventConnected));
    settle();
    EXPECT_EQ(log.count(SocketEventData), 0) << log.trace();
    EXPECT_EQ(socket->ReceivedCount(), 0);
    EXPECT_EQ(socket->State(), SocketStateConnected);
}

// A refusal is reported once: neither the reply nor what the proxy sends after it piles up in
// the socket, raises the refusal again, or reaches the owner as data at the close.
TEST_F(CMSocketTest, SocksRefusalIsReportedOnceAndWhatFollowsIsDropped)
{
    // The SOCKS4 codes for a refused request; each is passed on as the notification's value.
    for (const int status : {91, 92, 93}) {
        SCOPED_TRACE(status);
        log.events.clear();
        LoopbackFarEnd proxy;
        auto socket = connectThroughProxy(proxy, Socks4, "127.0.0.1", 23, "");
        ASSERT_EQ(proxy.read(9).size(), 9);
        ASSERT_TRUE(proxy.write(byteList({0, status, 0, 0, 0, 0, 0, 0})));
        ASSERT_TRUE(log.waitFor(SocketEventSocksRefused));
        settle();
        EXPECT_EQ(log.trace(SocketEventReadyToSend), "0 1 9");
        const SocketEventRecord& refused = log.last(SocketEventSocksRefused);
        EXPECT_EQ(refused.value, status);
        EXPECT_EQ(refused.state, SocketStateSocksWait);
        EXPECT_EQ(refused.selected, kReadWriteClose) << "not suspended";
        EXPECT_EQ(socket->State(), SocketStateSocksWait);
        EXPECT_EQ(socket->ReceivedCount(), 0);

        // The blocks are filled with the status byte itself: if they were kept and judged as
        // another reply, its second byte would again read as a refusal. In all 1 MiB is sent.
        for (int i = 0; i < 16; ++i)
            ASSERT_TRUE(proxy.write(QByteArray(65536, char(status))));
        settle();
        EXPECT_EQ(socket->ReceivedCount(), 0);
        EXPECT_EQ(socket->State(), SocketStateSocksWait);
        // Closing by the proxy still reaches the owner, and without a data notification before it,
        // since nothing was buffered.
        proxy.close();
        ASSERT_TRUE(log.waitFor(SocketEventClosed));
        EXPECT_EQ(log.trace(SocketEventReadyToSend), "0 1 9 7");
    }
}

TEST_F(CMSocketTest, Socks4aSendsTheNameOnlyWhenTheLocalLookupFails)
{
    struct Case {
        int kind;
        QString host;
        // The complete request, compared byte for byte: 8 fixed bytes, the user id with its zero
        // and, for a name passed on, the name with a zero of its own.
        QByteArray request;
    };
    const QByteArray name = kUnresolvableName.toLatin1();
    const Case cases[] = {
        {Socks4a, "localhost", byteList({4, 1, 0, 80, 127, 0, 0, 1, 'u', 0})},
        {Socks4a, "127.0.0.1", byteList({4, 1, 0, 80, 127, 0, 0, 1, 'u', 0})},
        {Socks4a, kUnresolvableName, byteList({4, 1, 0, 80, 0, 0, 0, 1, 'u', 0}) + name + '\0'},
        {Socks4, "localhost", byteList({4, 1, 0, 80, 127, 0, 0, 1, 'u', 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host.toStdString() + (c.kind == Socks4a ? " SOCKS4a" : " SOCKS4"));
        log.events.clear();
        LoopbackFarEnd proxy;
        auto socket = connectThroughProxy(proxy, c.kind, c.host, 80, "u");
        EXPECT_EQ(proxy.read(c.request.size()), c.request);
    }
}

TEST_F(CMSocketTest, Socks4WithAnUnresolvableNameSendsNothing)
{
    LoopbackFarEnd proxy;
    auto socket = connectThroughProxy(proxy, Socks4, kUnresolvableName, 80, "u");
    // Plain SOCKS4 has no way to pass on a name, so the failed lookup ends in this error. It is
    // read directly after the connect, before other calls can change it.
    EXPECT_EQ(lastSocketError(), WSAEINVAL);
    settle();
    EXPECT_TRUE(proxy.readAvailable().isEmpty());
    EXPECT_EQ(socket->QueuedCount(), 0);
    // The owner is not told: neither connected nor refused nor an error is notified. The last
    // error is the sign of the failure, and the socket goes on waiting.
    EXPECT_EQ(log.count(SocketEventConnected) + log.count(SocketEventSocksRefused)
                  + log.count(SocketEventError),
              0)
        << log.trace();
    EXPECT_EQ(socket->State(), SocketStateSocksWait);
}

TEST_F(CMSocketTest, SocksWithoutAResolvedAddressDialsTheProxyByName)
{
    LoopbackFarEnd proxy;
    CMSocket socket(&log, ID_SOCKET_EVENT);
    socket.SetSocksProxy(Socks4, "localhost", int(proxy.port()), "");
    // Nothing is resolved here, so Connect has to dial the proxy by its name.
    ASSERT_TRUE(socket.create());
    ASSERT_TRUE(socket.Connect("127.0.0.2", 2323));
    ASSERT_TRUE(proxy.accept());
    // Port 2323 is 0x0913. The request names the target, although the connection was made to the
    // proxy.
    EXPECT_EQ(proxy.read(9), byteList({4, 1, 0x09, 0x13, 127, 0, 0, 2, 0}));
}

TEST_F(CMSocketTest, ProxyKindZeroKeepsTheStoredProxyButConnectsDirectly)
{
    LoopbackFarEnd target;
    CMSocket socket(&log, ID_SOCKET_EVENT);
    socket.SetSocksProxy(Socks4, "127.0.0.1", 1, "");
    // The kind alone decides: with SocksNone neither this call's host nor the proxy stored before
    // is dialled, and the target itself has to accept.
    socket.SetSocksProxy(SocksNone, "ignored", 2, "ignored");
    ASSERT_TRUE(socket.create());
    ASSERT_TRUE(socket.Connect("127.0.0.1", int(target.port())));
    ASSERT_TRUE(target.accept());
    ASSERT_TRUE(log.waitFor(SocketEventConnected));
    EXPECT_EQ(log.count(SocketEventSocksConnected), 0);
}

// --- TLS handshake limits -----------------------------------------------------------------------

class CMSocketTlsLimitTest : public CMSocketTest
{
protected:
    // The limit is static and applies to all CMSocket objects. 300 ms keeps a handshake that is
    // bound to fail short.
    void SetUp() override { CMSocket::SetTlsHandshakeLimit(300); }
    // Restores the default, so that tests run later in the same process do not inherit the short
    // limit.
    void TearDown() override
    {
        CMSocket::SetTlsHandshakeLimit(CMSocket::kDefaultTlsHandshakeLimitMs);
    }
};

TEST_F(CMSocketTlsLimitTest, HandshakeWithASilentPeerGivesUpWithWantRead)
{
    EXPECT_EQ(CMSocket::TlsHandshakeLimit(), 300u);
    LoopbackFarEnd silent;
    auto socket = connectTo(silent);
    ASSERT_TRUE(log.waitFor(SocketEventConnected));
    // The deleter frees the context on every way out of the test, including a failed ASSERT_.
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()),
                                                             SSL_CTX_free);
    ASSERT_TRUE(context);
    const std::size_t before = log.events.size();
    // The difference is taken in unsigned arithmetic, so it stays right even if the tick counter
    // wraps around during the handshake.
    const std::uint32_t start = tickCount();
    // The call blocks until the limit has passed. The peer has accepted the connection but never
    // answers, so the handshake is still waiting to read when it gives up.
    EXPECT_EQ(socket->TlsConnect(context.get()), SSL_ERROR_WANT_READ);
    EXPECT_GE(tickCount() - start, 300u);
    EXPECT_EQ(log.events.size(), before) << "the handshake notifies nothing";
    EXPECT_TRUE(socket->TlsSession()) << "a failed handshake stays attached until the close";
    EXPECT_EQ(socket->TlsContext(), context.get());
    // 0x16 is the TLS record type for handshake messages, so the socket did start the handshake
    // and the limit ran out during the wait for the answer.
    EXPECT_EQ(silent.read(1).left(1), byteList({0x16})) << "a TLS handshake record went out";
    // The close releases the session and forgets the context, as the two checks after it show.
    socket->CloseConnection(true);
    EXPECT_FALSE(socket->TlsSession());
    EXPECT_FALSE(socket->TlsContext());
}

TEST_F(CMSocketTlsLimitTest, HandshakeAgainstAPeerThatHangsUpGivesItsErrorClass)
{
    LoopbackFarEnd farEnd;
    auto socket = connectTo(farEnd);
    ASSERT_TRUE(log.waitFor(SocketEventConnected));
    // Closed before the handshake begins, so it fails on the missing peer and not on the time
    // limit.
    farEnd.close();
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()),
                                                             SSL_CTX_free);
    const int result = socket->TlsConnect(context.get());
    // OpenSSL may report a connection that ends in mid-handshake as a protocol error or as a
    // system error, so both are accepted. The wait for a silent peer, WANT_READ, is not.
    EXPECT_TRUE(result == SSL_ERROR_SSL || result == SSL_ERROR_SYSCALL) << result;
}

} // namespace
