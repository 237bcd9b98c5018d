// CMSocket through real SOCKS proxies to an echo server of the test: SOCKS4 through dante (which
// also refuses by its rules), SOCKS4 and SOCKS4a through OpenSSH's dynamic forwarding (dante does
// not speak SOCKS4a).
#include "common/CMSocket.h"
#include "testsupport/SocketEventLog.h"
#include "platform/SocketError.h"
#include "tests/peers/DanteProxy.h"
#include "tests/peers/EchoServer.h"
#include "testsupport/ClosedPort.h"
#include "tests/peers/SshSocksForward.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

using namespace platform;

namespace {

// Connects through the SOCKS proxy on 127.0.0.1:proxyPort to host:port; returns once the
// connection is granted, refused or failed.
std::unique_ptr<CMSocket> connectThrough(SocketEventLog& log, unsigned proxyPort, int kind,
                                         const QString& host, unsigned port)
{
    auto socket = std::make_unique<CMSocket>(&log, ID_SOCKET_EVENT);
    socket->SetSocksProxy(kind, "127.0.0.1", int(proxyPort), "tester");
    EXPECT_TRUE(socket->CreateSocket(false, proxyPort, "127.0.0.1", SOCK_STREAM, FD_ALL_EVENTS));
    EXPECT_TRUE(socket->Connect(host, int(port)));
    EXPECT_TRUE(pumpUntil(
        [&] {
            return log.count(SocketEventConnected) + log.count(SocketEventSocksRefused)
                       + log.count(SocketEventClosed)
                   > 0;
        },
        SocketEventLog::kDeadlineMs));
    return socket;
}

// Sends the text and waits for all of it to come back.
QByteArray echo(SocketEventLog& log, CMSocket& socket, const QByteArray& text)
{
    QByteArray received;
    log.gatherData(received);
    socket.SendString(text);
    pumpUntil([&] { return received.size() >= text.size() || log.count(SocketEventClosed) > 0; },
              SocketEventLog::kDeadlineMs);
    log.action = nullptr;
    return received;
}

// --- dante ---------------------------------------------------------------------------------------

class DantePeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (DanteProxy::program().isEmpty())
            GTEST_FAIL() << "danted (package dante-server) is not installed";
        ASSERT_NE(echoServer.port(), 0u);
        blockedPort = closedPort.port();
        ASSERT_NE(blockedPort, 0u);
        // Connections to the blocked port are refused by a rule.
        ASSERT_TRUE(proxy.start({blockedPort, false})) << proxy.describe().toStdString();
        proxyPort = proxy.port();
    }

    EchoServer echoServer;
    DanteProxy proxy;
    ClosedPort closedPort;
    unsigned proxyPort = 0;
    unsigned blockedPort = 0;
    SocketEventLog log;
};

TEST_F(DantePeerTest, Socks4ConnectionCarriesDataBothWays)
{
    auto socket = connectThrough(log, proxyPort, Socks4, "127.0.0.1", echoServer.port());
    ASSERT_EQ(log.trace(SocketEventReadyToSend), "0 1 2") << proxy.describe().toStdString();
    EXPECT_EQ(log.last(SocketEventConnected).value, 0);
    EXPECT_EQ(socket->State(), SocketStateConnected);
    EXPECT_EQ(socket->ReceivedCount(), 0) << "the proxy's reply is not data";
    EXPECT_EQ(echo(log, *socket, "through dante\r\n"), "through dante\r\n");
    EXPECT_EQ(echoServer.connectionCount(), 1);
}

TEST_F(DantePeerTest, Socks4NameResolvedLocallyIsSentAsAnAddress)
{
    auto socket = connectThrough(log, proxyPort, Socks4, "localhost", echoServer.port());
    ASSERT_EQ(log.count(SocketEventConnected), 1) << log.trace();
    EXPECT_EQ(echo(log, *socket, "by name"), "by name");
}

TEST_F(DantePeerTest, RefusalByTheProxysRulesIsReported)
{
    auto socket = connectThrough(log, proxyPort, Socks4, "127.0.0.1", blockedPort);
    ASSERT_EQ(log.count(SocketEventSocksRefused), 1) << log.trace();
    EXPECT_EQ(log.last(SocketEventSocksRefused).value, 91);
    EXPECT_EQ(log.last(SocketEventSocksRefused).state, SocketStateSocksWait);
    // dante hangs up after its refusal.
    ASSERT_TRUE(log.waitFor(SocketEventClosed));
    EXPECT_EQ(log.trace(SocketEventReadyToSend), "0 1 9 7")
        << "the refusal is reported once, and its reply never reaches the owner as data";
    EXPECT_EQ(socket->State(), SocketStateIdle);
}

// --- OpenSSH dynamic forwarding ------------------------------------------------------------------

class SshForwardPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!SshSocksForward::installed())
            GTEST_FAIL() << "OpenSSH (packages openssh-server and openssh-client) is not installed";
        QString error;
        ASSERT_TRUE(forward.start(error)) << error.toStdString();
        proxyPort = forward.port();
    }

    SshSocksForward forward;
    unsigned proxyPort = 0;
    SocketEventLog log;
};

// "::1" is no IPv4 address and no name the local IPv4 lookup resolves (and asks no DNS server
// for), so SOCKS4a hands it to the proxy, which connects to the IPv6 loopback.
TEST_F(SshForwardPeerTest, Socks4aLetsTheProxyResolveWhatTheLocalLookupCannot)
{
    EchoServer echoServer(true);
    ASSERT_NE(echoServer.port(), 0u);
    auto socket = connectThrough(log, proxyPort, Socks4a, "::1", echoServer.port());
    ASSERT_EQ(log.count(SocketEventConnected), 1) << log.trace();
    EXPECT_EQ(echo(log, *socket, "through ssh, by name"), "through ssh, by name")
        << forward.describe().toStdString();
    EXPECT_EQ(echoServer.connectionCount(), 1);
}

TEST_F(SshForwardPeerTest, Socks4aWithAResolvableNameSendsTheAddress)
{
    EchoServer echoServer;
    ASSERT_NE(echoServer.port(), 0u);
    auto socket = connectThrough(log, proxyPort, Socks4a, "localhost", echoServer.port());
    ASSERT_EQ(log.count(SocketEventConnected), 1) << log.trace();
    EXPECT_EQ(echo(log, *socket, "through ssh"), "through ssh");
}

TEST_F(SshForwardPeerTest, Socks4CannotReachAnIPv6OnlyTarget)
{
    // SOCKS4 has no way to name "::1": nothing is sent and the connection stays waiting.
    auto socket = std::make_unique<CMSocket>(&log, ID_SOCKET_EVENT);
    socket->SetSocksProxy(Socks4, "127.0.0.1", int(proxyPort), "");
    ASSERT_TRUE(socket->CreateSocket(false, proxyPort, "127.0.0.1", SOCK_STREAM, FD_ALL_EVENTS));
    ASSERT_TRUE(socket->Connect("::1", 7));
    ASSERT_TRUE(log.waitFor(SocketEventSocksConnected));
    EXPECT_EQ(lastSocketError(), WSAEINVAL);
    settle();
    EXPECT_EQ(socket->State(), SocketStateSocksWait);
    EXPECT_EQ(log.count(SocketEventConnected) + log.count(SocketEventSocksRefused), 0)
        << log.trace();
}

} // namespace
