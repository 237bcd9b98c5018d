// CMSocket through real SOCKS proxies to an echo server of the test: SOCKS4 through dante (which
// also refuses by its rules), SOCKS4 and SOCKS4a through OpenSSH's dynamic forwarding (dante does
// not speak SOCKS4a).
#include "common/CMSocket.h"
#include "common/tests/SocketEventLog.h"
#include "platform/SocketError.h"
#include "tests/peers/EchoServer.h"
#include "tests/peers/PeerFolder.h"
#include "tests/peers/PeerNetwork.h"
#include "tests/peers/PeerProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

QString currentUserName()
{
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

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
    log.action = [&](const SocketNotification& notification) {
        if (notification.code == SocketEventData) {
            QByteArray piece;
            notification.socket->TakeReceiveBuffer(piece);
            received += piece;
        }
    };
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
        const QString danted = PeerProcess::find("danted");
        if (danted.isEmpty())
            GTEST_SKIP() << "danted (package dante-server) is not installed";
        ASSERT_TRUE(folder.isValid());
        ASSERT_NE(echoServer.port(), 0u);
        blockedPort = peers::freePort();
        proxyPort = peers::freePort();
        // The first rule that matches decides: connections to the blocked port are refused.
        QByteArray config = QStringLiteral("logoutput: stderr\n"
                                           "internal: 127.0.0.1 port = %1\n"
                                           "external: 127.0.0.1\n"
                                           "clientmethod: none\n"
                                           "socksmethod: none\n")
                                .arg(proxyPort)
                                .toUtf8();
        if (runningAsRoot())
            config += "user.unprivileged: nobody\n";
        config += QStringLiteral("client pass {\n"
                                 "    from: 127.0.0.0/8 to: 0.0.0.0/0\n"
                                 "}\n"
                                 "socks block {\n"
                                 "    from: 127.0.0.0/8 to: 127.0.0.1/32 port = %1\n"
                                 "    command: connect\n"
                                 "}\n"
                                 "socks pass {\n"
                                 "    from: 127.0.0.0/8 to: 127.0.0.0/8\n"
                                 "    command: connect\n"
                                 "    protocol: tcp\n"
                                 "}\n")
                      .arg(blockedPort)
                      .toUtf8();
        ASSERT_TRUE(folder.write("danted.conf", config));
        ASSERT_TRUE(proxy.start(danted, {"-f", folder.path("danted.conf"), "-p",
                                         folder.path("danted.pid")}));
        ASSERT_TRUE(peers::waitListening(proxyPort)) << proxy.describe().toStdString();
    }

    PeerFolder folder;
    EchoServer echoServer;
    PeerProcess proxy;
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
    EXPECT_EQ(log.trace(SocketEventReadyToSend), "0 1 9 4 7")
        << "the refusal stays buffered and is offered once more before the close";
    EXPECT_EQ(socket->State(), SocketStateIdle);
}

// --- OpenSSH dynamic forwarding ------------------------------------------------------------------

// A private sshd on 127.0.0.1 that lets the current user in with a key made for the test, and
// an ssh client whose dynamic forwarding (-D) is the SOCKS proxy.
class SshForwardPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString sshd = PeerProcess::find("/usr/sbin/sshd"); // re-exec needs the full path
        const QString ssh = PeerProcess::find("ssh");
        const QString keygen = PeerProcess::find("ssh-keygen");
        if (sshd.isEmpty() || ssh.isEmpty() || keygen.isEmpty())
            GTEST_SKIP() << "OpenSSH (packages openssh-server and openssh-client) is not installed";
        ASSERT_TRUE(folder.isValid());
        // sshd run as root refuses to start without its privilege separation folder.
        if (runningAsRoot() && !QDir("/run/sshd").exists()) {
            ASSERT_TRUE(QDir().mkpath("/run/sshd"));
            ::chmod("/run/sshd", 0755);
        }
        QByteArray errors;
        for (const char* key : {"host_key", "client_key"})
            ASSERT_TRUE(PeerProcess::run(keygen, {"-q", "-t", "ed25519", "-N", "", "-f",
                                                  folder.path(key)},
                                         &errors))
                << errors.toStdString();
        QFile::copy(folder.path("client_key.pub"), folder.path("authorized_keys"));

        const unsigned sshPort = peers::freePort();
        const QString user = currentUserName();
        ASSERT_FALSE(user.isEmpty());
        const QByteArray config =
            QStringLiteral("Port %1\n"
                           "ListenAddress 127.0.0.1\n"
                           "HostKey %2\n"
                           "PidFile %3\n"
                           "AuthorizedKeysFile %4\n"
                           "StrictModes no\n"
                           "PubkeyAuthentication yes\n"
                           "PasswordAuthentication no\n"
                           "KbdInteractiveAuthentication no\n"
                           "UsePAM no\n"
                           "PermitRootLogin prohibit-password\n"
                           "AllowUsers %5\n"
                           "AllowTcpForwarding yes\n"
                           "LogLevel VERBOSE\n")
                .arg(sshPort)
                .arg(folder.path("host_key"), folder.path("sshd.pid"),
                     folder.path("authorized_keys"), user)
                .toUtf8();
        ASSERT_TRUE(folder.write("sshd_config", config));
        ASSERT_TRUE(server.start(sshd, {"-D", "-e", "-f", folder.path("sshd_config")}));
        ASSERT_TRUE(peers::waitListening(sshPort)) << server.describe().toStdString();

        proxyPort = peers::freePort();
        ASSERT_TRUE(client.start(
            ssh, {"-N", "-F", "/dev/null", "-D", QStringLiteral("127.0.0.1:%1").arg(proxyPort),
                  "-p", QString::number(sshPort), "-i", folder.path("client_key"), "-o",
                  "IdentitiesOnly=yes", "-o", "BatchMode=yes", "-o", "ExitOnForwardFailure=yes",
                  "-o", "UserKnownHostsFile=/dev/null", "-o", "StrictHostKeyChecking=no", "-o",
                  "LogLevel=ERROR", user + "@127.0.0.1"}));
        ASSERT_TRUE(peers::waitListening(proxyPort))
            << client.describe().toStdString() << "\n"
            << server.describe().toStdString();
    }

    void TearDown() override
    {
        client.stop(); // first: sshd's session processes end with their connection
        server.stop();
    }

    PeerFolder folder;
    PeerProcess server;
    PeerProcess client;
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
        << server.describe().toStdString();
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
