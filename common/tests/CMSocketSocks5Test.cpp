// CMSocket's SOCKS5 step against a fake proxy on loopback: a plain socket driven by the test that
// checks every byte the socket sends and answers in whole or in pieces.
#include "common/CMSocket.h"
#include "testsupport/ByteList.h"
#include "testsupport/LoopbackFarEnd.h"
#include "testsupport/SocketEventLog.h"
#include "platform/MessagePump.h"
#include "platform/SocketError.h"

#include <gtest/gtest.h>

#include <memory>
#include <sys/socket.h>

using namespace platform;

namespace {

// Greeting layout: version 5, the number of methods, then the methods. Here one is offered: 0, no
// authentication.
const QByteArray kNoAuthGreeting = byteList({5, 1, 0});
// Two methods are offered, 0 and 2 (user name and password), so the proxy chooses whether a login
// takes place.
const QByteArray kCredentialsGreeting = byteList({5, 2, 0, 2});
// CONNECT 127.0.0.1:23
const QByteArray kConnectLoopback23 = byteList({5, 1, 0, 1, 127, 0, 0, 1, 0, 23});
// Granted, bound to 10.0.0.1:4660.
const QByteArray kGrantIPv4 = byteList({5, 0, 0, 1, 10, 0, 0, 1, 0x12, 0x34});

// The tests play the proxy in lockstep: connect, check the bytes the socket sent, write the
// answer, check what follows from it. The notifications go to `log`, which lives for a whole test,
// while a test that loops over cases makes a new proxy and socket per round. That is why such
// loops clear the recorded events first: otherwise counts and traces would include the round
// before.
class CMSocketSocks5Test : public ::testing::Test
{
protected:
    // `host` and `port` name the target behind the proxy. The greeting is left unread for the
    // caller to check. Because the helper returns a value it has to use EXPECT_, so a failure here
    // is recorded but does not stop the calling test.
    std::unique_ptr<CMSocket> connectThroughProxy(LoopbackFarEnd& proxy, const QString& host,
                                                  int port, const QString& user = QString(),
                                                  const QString& password = QString())
    {
        auto socket = std::make_unique<CMSocket>(&log, ID_SOCKET_EVENT);
        socket->SetSocksProxy(Socks5, "127.0.0.1", int(proxy.port()), user, password);
        // The TCP connection goes to the proxy, so its address is given here; the target is first
        // named in Connect.
        EXPECT_TRUE(socket->CreateSocket(false, proxy.port(), "127.0.0.1", SOCK_STREAM,
                                         FD_ALL_EVENTS));
        EXPECT_TRUE(socket->Connect(host, port));
        EXPECT_TRUE(proxy.accept());
        // Returning only after this event means the socket has begun the SOCKS step, so callers
        // can go straight on to the greeting.
        EXPECT_TRUE(log.waitFor(SocketEventSocksConnected));
        return socket;
    }

    // Reads what the socket sent since the last call: exactly `expected`, nothing more.
    void expectSent(LoopbackFarEnd& proxy, const QByteArray& expected)
    {
        // Waits for the expected number of bytes without consuming them; the same bytes are
        // compared again below, after anything extra has had time to arrive.
        EXPECT_EQ(proxy.read(expected.size()), expected);
        settle();
        EXPECT_EQ(proxy.readAvailable(), expected) << "nothing else was sent";
        // Without this the next call would still see the bytes checked here.
        proxy.clearReceived();
    }

    // Declared in the fixture, so it outlives the sockets that tests hold as locals and that
    // notify it.
    SocketEventLog log;
};

TEST_F(CMSocketSocks5Test, GrantWithoutAuthenticationConnectsAndKeepsDataBehindTheReply)
{
    LoopbackFarEnd proxy;
    auto socket = connectThroughProxy(proxy, "127.0.0.1", 23);
    // A connection to the proxy is not yet a connection to the target, and the state says so
    // already during the notification.
    EXPECT_EQ(log.last(SocketEventSocksConnected).state, SocketStateSocksWait);
    expectSent(proxy, kNoAuthGreeting);

    // Version 5, method 0 chosen: no login follows, so the CONNECT request is next.
    ASSERT_TRUE(proxy.write(byteList({5, 0})));
    expectSent(proxy, kConnectLoopback23);
    EXPECT_EQ(socket->State(), SocketStateSocksWait);
    EXPECT_EQ(log.count(SocketEventConnected), 0);

    // Reply and data arrive in one write: 10 bytes of grant and 9 of data. The socket has to cut
    // at exactly 10 for the 9 buffered bytes checked below.
    ASSERT_TRUE(proxy.write(kGrantIPv4 + "host data"));
    ASSERT_TRUE(log.waitFor(SocketEventData));
    // With ready-to-send left out, the codes read: connecting, connected to the proxy, connected
    // to the target, data. Connected has to come before the data that arrived with it.
    EXPECT_EQ(log.trace(SocketEventReadyToSend), "0 1 2 4");
    const SocketEventRecord& connected = log.last(SocketEventConnected);
    EXPECT_EQ(connected.value, 0);
    EXPECT_EQ(connected.state, SocketStateConnected);
    EXPECT_EQ(connected.buffered, 9) << "the reply is dropped, the data stays";
    QByteArray data;
    socket->TakeReceiveBuffer(data);
    EXPECT_EQ(data, "host data");

    socket->SendData("typed", 5);
    EXPECT_EQ(proxy.read(5), "typed") << "after the grant, data goes through as it is";
}

// The target as the request names it: IPv4 and IPv6 literals as addresses, anything else as a
// name for the proxy to resolve.
TEST_F(CMSocketSocks5Test, ConnectRequestNamesTheTargetByItsKind)
{
    struct Case {
        QString host;
        // Address type followed by the address, as it stands between the request's first three
        // bytes and the port. Type 1 has 4 bytes, type 4 has 16, and type 3 has a length byte and
        // the name, such as 9 for "localhost".
        QByteArray address;
    };
    const Case cases[] = {
        {"192.168.1.20", byteList({1, 192, 168, 1, 20})},
        {"::1", byteList({4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})},
        {"[fe80::2]", byteList({4, 0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2})},
        {"localhost", byteList({3, 9}) + "localhost"},
        {"host.example", byteList({3, 12}) + "host.example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host.toStdString());
        log.events.clear();
        LoopbackFarEnd proxy;
        // Port 8080 is 0x1F90. Its two bytes differ, so a request with them in the wrong order
        // would fail the check below.
        auto socket = connectThroughProxy(proxy, c.host, 0x1F90);
        expectSent(proxy, kNoAuthGreeting);
        ASSERT_TRUE(proxy.write(byteList({5, 0})));
        expectSent(proxy, byteList({5, 1, 0}) + c.address + byteList({0x1F, 0x90}));
    }
}

TEST_F(CMSocketSocks5Test, ReplyInPiecesIsReadToTheEndOfTheBoundAddress)
{
    // A name as bound address: the length byte decides where the reply ends.
    const QByteArray reply = byteList({5, 0, 0, 3, 5}) + "proxy" + byteList({0, 80});
    LoopbackFarEnd proxy;
    auto socket = connectThroughProxy(proxy, "127.0.0.1", 23);
    expectSent(proxy, kNoAuthGreeting);
    // Even the two-byte method answer is split, so the socket has to remember the version byte
    // until the method arrives.
    ASSERT_TRUE(proxy.write(byteList({5})));
    settle();
    EXPECT_TRUE(proxy.readAvailable().isEmpty()) << "no request before the method is known";
    ASSERT_TRUE(proxy.write(byteList({0})));
    expectSent(proxy, kConnectLoopback23);

    // The reply has 12 bytes: 4 fixed ones, the length byte 5, the 5 bytes of the name and 2 of
    // port. Bytes 0 to 10 must leave the socket waiting; byte 11 completes the grant.
    for (qsizetype i = 0; i < reply.size(); ++i) {
        ASSERT_TRUE(proxy.write(reply.mid(i, 1)));
        settle();
        if (i + 1 < reply.size()) {
            EXPECT_EQ(socket->State(), SocketStateSocksWait) << "byte " << i;
            EXPECT_EQ(log.count(SocketEventConnected) + log.count(SocketEventData), 0)
                << log.trace();
        }
    }
    ASSERT_TRUE(log.waitFor(SocketEventConnected));
    EXPECT_EQ(socket->State(), SocketStateConnected);
    // Had the end been computed too early, the rest of the reply would be left here and pass for
    // host data.
    EXPECT_EQ(socket->ReceivedCount(), 0);
    EXPECT_EQ(log.count(SocketEventData), 0) << "a grant alone is no data";

    ASSERT_TRUE(proxy.write("after"));
    ASSERT_TRUE(log.waitFor(SocketEventData));
    QByteArray data;
    socket->TakeReceiveBuffer(data);
    EXPECT_EQ(data, "after");
}

TEST_F(CMSocketSocks5Test, IPv6BoundAddressIsSkippedWhole)
{
    // 4 fixed bytes, 16 of address and 2 of port make 22. The first write below holds back the
    // last one.
    QByteArray reply = byteList({5, 0, 0, 4});
    reply += QByteArray(16, '\x01') + byteList({0, 1});
    LoopbackFarEnd proxy;
    auto socket = connectThroughProxy(proxy, "127.0.0.1", 23);
    expectSent(proxy, kNoAuthGreeting);
    ASSERT_TRUE(proxy.write(byteList({5, 0})));
    expectSent(proxy, kConnectLoopback23);
    ASSERT_TRUE(proxy.write(reply.left(21)));
    settle();
    EXPECT_EQ(log.count(SocketEventConnected), 0);
    // The final reply byte comes together with one byte of data. Skipping too little would put a
    // reply byte in front of "x"; skipping too much would swallow it.
    ASSERT_TRUE(proxy.write(reply.mid(21) + "x"));
    ASSERT_TRUE(log.waitFor(SocketEventData));
    QByteArray data;
    socket->TakeReceiveBuffer(data);
    EXPECT_EQ(data, "x");
}

TEST_F(CMSocketSocks5Test, RefusalReportsTheReplyCodeAndStaysWaiting)
{
    // Codes 1 to 8 are the failure replies SOCKS5 defines; the owner gets the code unchanged as
    // the notification's value.
    for (int code = 1; code <= 8; ++code) {
        SCOPED_TRACE(code);
        log.events.clear();
        LoopbackFarEnd proxy;
        auto socket = connectThroughProxy(proxy, "127.0.0.1", 23);
        expectSent(proxy, kNoAuthGreeting);
        ASSERT_TRUE(proxy.write(byteList({5, 0})));
        expectSent(proxy, kConnectLoopback23);
        ASSERT_TRUE(proxy.write(byteList({5, code, 0, 1, 0, 0, 0, 0, 0, 0})));
        ASSERT_TRUE(log.waitFor(SocketEventSocksRefused));
        // Sent after the refusal to show that later bytes neither raise it a second time nor reach
        // the owner as data.
        ASSERT_TRUE(proxy.write("more"));
        settle();
        EXPECT_EQ(log.trace(SocketEventReadyToSend), "0 1 9") << "refused once, no data";
        EXPECT_EQ(log.last(SocketEventSocksRefused).value, code);
        EXPECT_EQ(socket->State(), SocketStateSocksWait);
    }
}

// A refused step has no use for what the proxy sends: none of it piles up in the socket.
TEST_F(CMSocketSocks5Test, WhatARefusingProxySendsIsNotKept)
{
    LoopbackFarEnd proxy;
    auto socket = connectThroughProxy(proxy, "127.0.0.1", 23);
    expectSent(proxy, kNoAuthGreeting);
    ASSERT_TRUE(proxy.write(byteList({5, 0})));
    expectSent(proxy, kConnectLoopback23);
    ASSERT_TRUE(proxy.write(byteList({5, 2, 0, 1, 0, 0, 0, 0, 0, 0})));
    ASSERT_TRUE(log.waitFor(SocketEventSocksRefused));
    // 16 blocks of 65536 bytes, 1 MiB in all, far more than a reply could need.
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(proxy.write(QByteArray(65536, 'x')));
    settle();
    EXPECT_EQ(socket->ReceivedCount(), 0);
    EXPECT_EQ(log.count(SocketEventSocksRefused), 1);
    EXPECT_EQ(socket->State(), SocketStateSocksWait);
}

// A request that cannot be sent is an error notification inside the step; the owner may delete
// the socket there, and the socket then touches nothing of itself.
TEST_F(CMSocketSocks5Test, OwnerMayDeleteTheSocketWhenARequestCannotBeSent)
{
    // One round for each request that can follow the greeting: CONNECT after method 0, the login
    // after method 2.
    for (const bool credentials : {false, true}) {
        SCOPED_TRACE(credentials ? "authentication request" : "CONNECT request");
        log.events.clear();
        LoopbackFarEnd proxy;
        std::unique_ptr<CMSocket> socket =
            credentials ? connectThroughProxy(proxy, "127.0.0.1", 23, "alice", "s3cret")
                        : connectThroughProxy(proxy, "127.0.0.1", 23);
        expectSent(proxy, credentials ? kCredentialsGreeting : kNoAuthGreeting);
        // Runs inside the socket's own notification, so the object is destroyed while its code is
        // still on the call stack.
        log.action = [&](const SocketNotification& notification) {
            if (notification.code == SocketEventError)
                socket.reset();
        };
        // The next send fails; the proxy's answers after it are already there for the loop.
        ASSERT_EQ(::shutdown(socket->handle(), SHUT_WR), 0);
        // With credentials the bytes are the method answer {5, 2}, the login status {1, 0} and a
        // grant. A socket that carried on after its deletion would find a complete success to
        // process.
        ASSERT_TRUE(proxy.write(credentials ? byteList({5, 2, 1, 0}) + kGrantIPv4
                                            : byteList({5, 0}) + kGrantIPv4));
        ASSERT_TRUE(platform::pumpUntil([&] { return !socket; }, 10000));
        settle();
        EXPECT_EQ(log.trace(SocketEventReadyToSend), "0 1 8")
            << "nothing is notified by a deleted socket";
        // The action refers to this round's `socket`, which is gone when the round ends, while
        // `log` lives on.
        log.action = nullptr;
    }
}

TEST_F(CMSocketSocks5Test, NoAcceptableMethodIsARefusal)
{
    struct Case {
        const char* what;
        bool credentials;
        int method;
    };
    // A method counts as acceptable only if this greeting offered it: 2 is refused when no
    // credentials were given, and 1 even when they were. These cases report the same value as the
    // proxy's own 0xFF.
    const Case cases[] = {
        {"0xFF", false, 0xFF},
        {"0xFF with credentials", true, 0xFF},
        {"user and password not offered", false, 2},
        {"GSSAPI never offered", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.events.clear();
        LoopbackFarEnd proxy;
        auto socket = c.credentials ? connectThroughProxy(proxy, "127.0.0.1", 23, "u", "p")
                                    : connectThroughProxy(proxy, "127.0.0.1", 23);
        expectSent(proxy, c.credentials ? kCredentialsGreeting : kNoAuthGreeting);
        ASSERT_TRUE(proxy.write(byteList({5, c.method})));
        ASSERT_TRUE(log.waitFor(SocketEventSocksRefused));
        EXPECT_EQ(log.last(SocketEventSocksRefused).value, Socks5NoAcceptableMethod);
        settle();
        EXPECT_TRUE(proxy.readAvailable().isEmpty()) << "nothing follows a refused greeting";
        EXPECT_EQ(socket->State(), SocketStateSocksWait);
    }
}

TEST_F(CMSocketSocks5Test, UserAndPasswordAreSentWhenTheProxyAsksForThem)
{
    LoopbackFarEnd proxy;
    auto socket = connectThroughProxy(proxy, "127.0.0.1", 23, "alice", "s3cret");
    expectSent(proxy, kCredentialsGreeting);
    ASSERT_TRUE(proxy.write(byteList({5, 2})));
    // Login layout: its own version number 1, then user and password, each behind a length byte,
    // here 5 and 6.
    expectSent(proxy, byteList({1, 5}) + "alice" + byteList({6}) + "s3cret");
    // The first half of the status. CONNECT may go out only when the second byte has arrived and
    // is 0.
    ASSERT_TRUE(proxy.write(byteList({1})));
    settle();
    EXPECT_TRUE(proxy.readAvailable().isEmpty()) << "the status is read whole first";
    ASSERT_TRUE(proxy.write(byteList({0})));
    expectSent(proxy, kConnectLoopback23);
    ASSERT_TRUE(proxy.write(kGrantIPv4));
    ASSERT_TRUE(log.waitFor(SocketEventConnected));
    EXPECT_EQ(log.last(SocketEventConnected).value, 0);
    EXPECT_EQ(socket->State(), SocketStateConnected);
}

TEST_F(CMSocketSocks5Test, CredentialsAreOfferedButNotForcedOnAProxyThatNeedsNone)
{
    LoopbackFarEnd proxy;
    // An empty user with a password is enough for method 2 to be offered.
    auto socket = connectThroughProxy(proxy, "127.0.0.1", 23, "", "only-a-password");
    expectSent(proxy, kCredentialsGreeting);
    // The proxy picks method 0, so the login is skipped and the next bytes are the CONNECT
    // request.
    ASSERT_TRUE(proxy.write(byteList({5, 0})));
    expectSent(proxy, kConnectLoopback23);
}

TEST_F(CMSocketSocks5Test, RejectedCredentialsReportTheStatusAboveTheReplyCodes)
{
    // A status other than 0 means failure. 0xFF also shows that the byte is added as 255 and not
    // as a negative number.
    for (const int status : {1, 0xFF}) {
        SCOPED_TRACE(status);
        log.events.clear();
        LoopbackFarEnd proxy;
        auto socket = connectThroughProxy(proxy, "127.0.0.1", 23, "alice", "wrong");
        expectSent(proxy, kCredentialsGreeting);
        ASSERT_TRUE(proxy.write(byteList({5, 2})));
        expectSent(proxy, byteList({1, 5}) + "alice" + byteList({5}) + "wrong");
        ASSERT_TRUE(proxy.write(byteList({1, status})));
        ASSERT_TRUE(log.waitFor(SocketEventSocksRefused));
        settle();
        EXPECT_EQ(log.last(SocketEventSocksRefused).value, Socks5AuthenticationFailed + status);
        EXPECT_TRUE(proxy.readAvailable().isEmpty()) << "no CONNECT after a failed login";
        EXPECT_EQ(log.count(SocketEventConnected), 0);
    }
}

TEST_F(CMSocketSocks5Test, AnswerThatIsNoSocks5IsABadReply)
{
    struct Case {
        const char* what;
        QByteArray reply; // after the method answer {5, 0}
        // True when the answer takes the place of the method answer, false when it comes after
        // CONNECT.
        bool methodStage;
    };
    const Case cases[] = {
        {"SOCKS4 answer to the greeting", byteList({0, 90}), true},
        {"wrong version in the reply", byteList({4, 0, 0, 1, 0, 0, 0, 0, 0, 0}), false},
        {"unknown address type", byteList({5, 0, 0, 9, 0, 0, 0, 0, 0, 0}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.events.clear();
        LoopbackFarEnd proxy;
        auto socket = connectThroughProxy(proxy, "127.0.0.1", 23);
        expectSent(proxy, kNoAuthGreeting);
        if (!c.methodStage) {
            ASSERT_TRUE(proxy.write(byteList({5, 0})));
            expectSent(proxy, kConnectLoopback23);
        }
        // An unknown address type gives no length to wait for, so the reply has to be judged bad
        // at once instead of waiting for more bytes.
        ASSERT_TRUE(proxy.write(c.reply));
        ASSERT_TRUE(log.waitFor(SocketEventSocksRefused));
        EXPECT_EQ(log.last(SocketEventSocksRefused).value, Socks5BadReply);
        EXPECT_EQ(log.count(SocketEventConnected), 0);
    }
}

TEST_F(CMSocketSocks5Test, WhatCannotBeSentEndsTheStepWithAnErrorBeforeTheGreeting)
{
    struct Case {
        const char* what;
        QString host;
        QString user;
        QString password;
    };
    // Names, users and passwords travel behind a single length byte, so 255 is the longest that
    // fits and 256 the first that cannot be sent.
    const Case cases[] = {
        {"name of 256 bytes", QString(256, u'a'), {}, {}},
        {"user of 256 bytes", "127.0.0.1", QString(256, u'u'), "p"},
        {"password of 256 bytes", "127.0.0.1", "u", QString(256, u'p')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.events.clear();
        LoopbackFarEnd proxy;
        // The helper still succeeds: the proxy is reached and notified as connected, and the
        // length error follows from the step itself.
        auto socket = connectThroughProxy(proxy, c.host, 23, c.user, c.password);
        ASSERT_TRUE(log.waitFor(SocketEventError));
        EXPECT_EQ(log.last(SocketEventError).value, WSAEINVAL);
        settle();
        EXPECT_TRUE(proxy.readAvailable().isEmpty());
        EXPECT_EQ(log.count(SocketEventConnected), 0);
    }
    // 255 bytes still fit.
    log.events.clear();
    LoopbackFarEnd proxy;
    auto socket = connectThroughProxy(proxy, QString(255, u'a'), 23);
    expectSent(proxy, kNoAuthGreeting);
    ASSERT_TRUE(proxy.write(byteList({5, 0})));
    // The request has 4 fixed bytes, the length byte, 255 of name and 2 of port, 262 in all. The
    // two bytes picked from offset 3 are the address type and the length.
    EXPECT_EQ(proxy.read(5 + 255 + 2).mid(3, 2), byteList({3, 255}));
}

TEST_F(CMSocketSocks5Test, WithoutAResolvedAddressTheProxyIsDialledByName)
{
    LoopbackFarEnd proxy;
    CMSocket socket(&log, ID_SOCKET_EVENT);
    socket.SetSocksProxy(Socks5, "localhost", int(proxy.port()), "");
    // Creates the socket without resolving anything, so Connect has to look up the proxy's name
    // itself.
    ASSERT_TRUE(socket.create());
    // The target differs from the proxy, so the accept below shows which of the two was dialled.
    ASSERT_TRUE(socket.Connect("127.0.0.2", 2323));
    ASSERT_TRUE(proxy.accept());
    EXPECT_EQ(proxy.read(3), kNoAuthGreeting);
}

} // namespace
