// CMSocket's TLS handshakes against OpenSSL's own test peers: the client handshake against
// `openssl s_server`, the server handshake against `openssl s_client`, each with a self-signed
// certificate for 127.0.0.1 made for the test.
#include "common/CMSocket.h"
#include "testsupport/SocketEventLog.h"
#include "platform/SocketError.h"
#include "tests/peers/PeerFolder.h"
#include "tests/peers/PeerNetwork.h"
#include "tests/peers/PeerProcess.h"

#include <gtest/gtest.h>

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <QTimer>

#include <csignal>
#include <memory>
#include <sys/socket.h>

using namespace platform;

namespace {

constexpr long kReadWriteClose = FD_READ | FD_WRITE | FD_CLOSE;

struct ContextDeleter {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
using ContextPtr = std::unique_ptr<SSL_CTX, ContextDeleter>;

// Collects what the socket receives, as an owner does on each data notification.
void collectInto(SocketEventLog& log, QByteArray& received)
{
    log.action = [&received](const SocketNotification& notification) {
        if (notification.code == SocketEventData) {
            QByteArray piece;
            notification.socket->TakeReceiveBuffer(piece);
            received += piece;
        }
    };
}

class TlsPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        openssl = PeerProcess::find("openssl");
        if (openssl.isEmpty())
            GTEST_FAIL() << "openssl (package openssl) is not installed";
        ASSERT_TRUE(folder.isValid());
        QByteArray errors;
        ASSERT_TRUE(folder.makeCertificate(openssl, "/CN=127.0.0.1", "IP:127.0.0.1,DNS:localhost",
                                           &errors))
            << errors.toStdString();
    }

    // A client context that trusts the test's certificate and checks the peer against it.
    ContextPtr trustingClientContext()
    {
        ContextPtr context(SSL_CTX_new(TLS_client_method()));
        EXPECT_EQ(SSL_CTX_load_verify_locations(context.get(),
                                                folder.path("cert.pem").toLocal8Bit().constData(),
                                                nullptr),
                  1);
        SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
        return context;
    }

    // s_server for one connection; it prints what it receives, sends what is written to its
    // standard input and reports the end of the TLS session ("DONE" for a close-notify).
    void startServer(const QStringList& extra = {})
    {
        serverPort = peers::startOpensslServer(peer, openssl,
                                               QStringList{"-cert", folder.path("cert.pem"), "-key",
                                                           folder.path("key.pem"), "-naccept", "1"}
                                                   + extra);
        ASSERT_NE(serverPort, 0u) << peer.describe().toStdString();
    }

    template <typename Socket = CMSocket> std::unique_ptr<Socket> connectToServer()
    {
        auto socket = std::make_unique<Socket>(&log, ID_SOCKET_EVENT);
        EXPECT_TRUE(socket->CreateSocket(false, serverPort, "127.0.0.1", SOCK_STREAM,
                                         FD_ALL_EVENTS));
        EXPECT_TRUE(socket->Connect("127.0.0.1", int(serverPort)));
        EXPECT_TRUE(log.waitFor(SocketEventConnected));
        EXPECT_EQ(log.last(SocketEventConnected).value, 0);
        return socket;
    }

    QString openssl;
    PeerFolder folder;
    PeerProcess peer;
    unsigned serverPort = 0;
    SocketEventLog log;
};

TEST_F(TlsPeerTest, ClientHandshakeCarriesDataBothWaysAndClosesWithCloseNotify)
{
    startServer();
    auto socket = connectToServer();
    ContextPtr context = trustingClientContext();
    ASSERT_EQ(socket->TlsConnect(context.get()), 0) << peer.describe().toStdString();
    EXPECT_EQ(SSL_get_verify_result(socket->TlsSession()), X509_V_OK);
    EXPECT_EQ(socket->selectedEvents(), kReadWriteClose);

    QByteArray received;
    collectInto(log, received);
    socket->SendString("from the client\n");
    EXPECT_TRUE(peer.waitForOutput("from the client\n")) << peer.describe().toStdString();
    peer.write("from the server\n");
    EXPECT_TRUE(pumpUntil([&] { return received == "from the server\n"; },
                          SocketEventLog::kDeadlineMs))
        << received.toStdString();

    socket->CloseConnection(false);
    EXPECT_EQ(socket->handle(), kInvalidSocket);
    // s_server says DONE when the client's close-notify ends the session (ERROR when the
    // connection just drops), then ends after its one connection.
    EXPECT_TRUE(peer.waitForOutput("DONE\n")) << peer.describe().toStdString();
    EXPECT_TRUE(peer.waitForExit());
    EXPECT_EQ(log.count(SocketEventError), 0) << log.trace();
}

// Rejects every peer and notes what it was shown.
class RejectingSocket : public CMSocket
{
public:
    using CMSocket::CMSocket;

    QString subject;
    long selectedDuringCheck = -1;

protected:
    int VerifyPeerCertificate(SSL* session) override
    {
        selectedDuringCheck = selectedEvents();
        if (X509* certificate = SSL_get0_peer_certificate(session)) {
            char line[256] = {};
            X509_NAME_oneline(X509_get_subject_name(certificate), line, sizeof line);
            subject = QString::fromLatin1(line);
        }
        return 42;
    }
};

TEST_F(TlsPeerTest, RejectedPeerCertificateIsTheHandshakesResult)
{
    startServer();
    auto socket = connectToServer<RejectingSocket>();
    ContextPtr context(SSL_CTX_new(TLS_client_method()));
    EXPECT_EQ(socket->TlsConnect(context.get()), 42);
    EXPECT_EQ(socket->subject, "/CN=127.0.0.1");
    EXPECT_EQ(socket->selectedDuringCheck, 0) << "the check runs with notifications off";
    EXPECT_EQ(socket->selectedEvents(), kReadWriteClose) << "and they are on again afterwards";
    EXPECT_TRUE(socket->TlsSession()) << "the caller closes";
}

TEST_F(TlsPeerTest, UntrustedCertificateFailsTheHandshakeWithItsErrorClass)
{
    startServer();
    auto socket = connectToServer();
    ContextPtr context(SSL_CTX_new(TLS_client_method()));
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr); // and no trusted certificate
    EXPECT_EQ(socket->TlsConnect(context.get()), SSL_ERROR_SSL);
    EXPECT_EQ(SSL_get_verify_result(socket->TlsSession()),
              X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT);
}

// A listening socket that accepts into its own kind of connection object, as a program with its
// own connection class does, and keeps it.
class ServerSocket : public CMSocket
{
public:
    using CMSocket::CMSocket;
    SSL* acceptedSession = nullptr;

protected:
    int OnTlsAccepted(SSL* session) override
    {
        acceptedSession = session;
        return 0;
    }
};

class AcceptingListener : public CMSocket
{
public:
    using CMSocket::CMSocket;
    std::unique_ptr<ServerSocket> connection;
    platform::CommandTarget* connectionOwner = nullptr;

protected:
    void onAccept(int error) override
    {
        auto accepted = std::make_unique<ServerSocket>(connectionOwner, 5001);
        if (error != 0 || !accept(*accepted)) {
            Notify(SocketEventError, error ? error : lastSocketError(), false);
            return;
        }
        accepted->select(kReadWriteClose);
        accepted->SetState(SocketStateConnected);
        const int handle = accepted->handle();
        connection = std::move(accepted);
        Notify(SocketEventAccepted, handle, false);
    }
};

TEST_F(TlsPeerTest, ServerHandshakeAcceptsTheClientAndCarriesData)
{
    ContextPtr context(SSL_CTX_new(TLS_server_method()));
    ASSERT_EQ(SSL_CTX_use_certificate_chain_file(context.get(),
                                                 folder.path("cert.pem").toLocal8Bit().constData()),
              1);
    ASSERT_EQ(SSL_CTX_use_PrivateKey_file(context.get(),
                                          folder.path("key.pem").toLocal8Bit().constData(),
                                          SSL_FILETYPE_PEM),
              1);

    SocketEventLog connectionLog;
    AcceptingListener listener(&log, ID_SOCKET_EVENT);
    listener.connectionOwner = &connectionLog;
    ASSERT_TRUE(listener.CreateSocket(false, 0, QString(), SOCK_STREAM, FD_ALL_EVENTS));
    ASSERT_TRUE(listener.StartListening(5));
    QString address;
    unsigned port = 0;
    ASSERT_TRUE(listener.sockName(address, port));

    // The client checks our certificate and gives up on a failed check.
    ASSERT_TRUE(peer.start(openssl, {"s_client", "-connect",
                                     QStringLiteral("127.0.0.1:%1").arg(port), "-CAfile",
                                     folder.path("cert.pem"), "-verify_return_error", "-quiet"}));
    // The handshake runs inside the handling of the accept: once messages are pumped again, the
    // client's first bytes would be read as plain data.
    int handshake = -1;
    log.action = [&](const SocketNotification& notification) {
        if (notification.code == SocketEventAccepted && listener.connection)
            handshake = listener.connection->TlsAccept(context.get());
    };
    ASSERT_TRUE(log.waitFor(SocketEventAccepted)) << peer.describe().toStdString();
    ASSERT_TRUE(listener.connection);
    ServerSocket& connection = *listener.connection;
    EXPECT_EQ(log.last(SocketEventAccepted).value, connection.handle());
    EXPECT_EQ(connection.State(), SocketStateConnected);
    ASSERT_EQ(handshake, 0) << peer.describe().toStdString();
    EXPECT_EQ(connection.acceptedSession, connection.TlsSession());

    QByteArray received;
    collectInto(connectionLog, received);
    peer.write("from the client\n");
    EXPECT_TRUE(pumpUntil([&] { return received == "from the client\n"; },
                          SocketEventLog::kDeadlineMs))
        << received.toStdString() << peer.describe().toStdString();
    connection.SendString("from the server\n");
    EXPECT_TRUE(peer.waitForOutput("from the server\n")) << peer.describe().toStdString();

    // Our close-notify ends s_client's session, and s_client with it.
    connection.CloseConnection(false);
    EXPECT_TRUE(peer.waitForExit()) << peer.describe().toStdString();
    EXPECT_EQ(peer.exitCode(), 0) << peer.describe().toStdString();
}

} // namespace

// The handshake of StartTlsConnect runs from the event loop: while the server is held (SIGSTOP)
// a timer fires and what the owner sends waits; once the server goes on the handshake completes,
// the callback is told, and the waiting bytes go out over TLS.
TEST_F(TlsPeerTest, AsyncClientHandshakeLetsTheLoopTurnWhileThePeerIsSilent)
{
    startServer();
    auto socket = connectToServer();
    ContextPtr context = trustingClientContext();
    peer.signal(SIGSTOP);
    int result = -100;
    int calls = 0;
    socket->StartTlsConnect(context.get(), [&](int outcome) {
        result = outcome;
        ++calls;
    });
    EXPECT_TRUE(socket->TlsHandshakePending());
    socket->SendString("queued during the handshake\n");
    bool fired = false;
    QTimer::singleShot(50, [&] { fired = true; });
    ASSERT_TRUE(pumpUntil([&] { return fired; }, SocketEventLog::kDeadlineMs));
    EXPECT_EQ(calls, 0) << "the silent server has not answered";
    EXPECT_TRUE(socket->TlsHandshakePending());
    EXPECT_EQ(socket->QueuedCount(), int(sizeof "queued during the handshake\n" - 1));

    peer.signal(SIGCONT);
    ASSERT_TRUE(pumpUntil([&] { return calls != 0; }, SocketEventLog::kDeadlineMs))
        << peer.describe().toStdString();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result, 0) << peer.describe().toStdString();
    EXPECT_FALSE(socket->TlsHandshakePending());
    EXPECT_EQ(SSL_get_verify_result(socket->TlsSession()), X509_V_OK);
    EXPECT_TRUE(peer.waitForOutput("queued during the handshake\n")) << peer.describe().toStdString();

    QByteArray received;
    collectInto(log, received);
    peer.write("from the server\n");
    EXPECT_TRUE(pumpUntil([&] { return received == "from the server\n"; },
                          SocketEventLog::kDeadlineMs))
        << received.toStdString();
    EXPECT_EQ(log.count(SocketEventData), 1) << "no handshake bytes were handed to the owner";
    socket->CloseConnection(true);
}

// A handshake that fails is told once with its result, and what waited is never sent: a server
// that speaks only a newer version, a certificate that is not trusted, a server that never
// answers within the time limit, a server that goes away.
TEST_F(TlsPeerTest, AsyncClientHandshakeFailuresAreReported)
{
    struct Case
    {
        const char* name;
        QStringList serverOptions;
        bool trusting;
        int result;
        int socketError; // 0: any
        enum { Answer, Hold, Kill } server;
    };
    const Case cases[] = {
        {"the server speaks only TLS 1.3", {"-tls1_3"}, true, SSL_ERROR_SSL, 0, Case::Answer},
        {"an untrusted certificate", {}, false, SSL_ERROR_SSL, 0, Case::Answer},
        {"a server that never answers", {}, true, SSL_ERROR_WANT_READ, WSAETIMEDOUT, Case::Hold},
        {"a server that goes away", {}, true, SSL_ERROR_SYSCALL, 0, Case::Kill},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.events.clear();
        CMSocket::SetTlsHandshakeLimit(c.server == Case::Hold ? 300 : 10000);
        startServer(c.serverOptions);
        auto socket = connectToServer();
        ContextPtr context = c.trusting ? trustingClientContext()
                                        : ContextPtr(SSL_CTX_new(TLS_client_method()));
        if (!c.trusting)
            SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
        SSL_CTX_set_max_proto_version(context.get(), TLS1_2_VERSION);
        if (c.server != Case::Answer)
            peer.signal(SIGSTOP);
        int result = -100;
        int socketError = -1;
        int calls = 0;
        socket->StartTlsConnect(context.get(), [&](int outcome) {
            result = outcome;
            socketError = lastSocketError();
            ++calls;
        });
        // A quick server may have answered already: then the bytes are sent after a failed
        // handshake, which sends nothing either.
        const bool duringHandshake = calls == 0;
        socket->SendString("never in the clear\n");
        if (c.server == Case::Kill)
            peer.signal(SIGKILL);
        ASSERT_TRUE(pumpUntil([&] { return calls != 0; }, SocketEventLog::kDeadlineMs));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(result, c.result) << peer.describe().toStdString();
        if (c.socketError != 0) {
            EXPECT_EQ(socketError, c.socketError);
        }
        if (duringHandshake) {
            EXPECT_EQ(socket->QueuedCount(), 0);
        }
        EXPECT_FALSE(socket->TlsHandshakePending());
        socket->CloseConnection(true);
        if (c.server == Case::Hold)
            peer.signal(SIGCONT);
        peer.stop();
        EXPECT_FALSE(peer.output().contains("never in the clear"));
        EXPECT_EQ(log.count(SocketEventData), 0);
        pumpUntil([] { return false; }, 20);
        EXPECT_EQ(calls, 1) << "told once";
    }
    CMSocket::SetTlsHandshakeLimit(CMSocket::kDefaultTlsHandshakeLimitMs);
}

// A connection closed while the handshake waits for the server: the caller hears that it was
// abandoned, once.
TEST_F(TlsPeerTest, AsyncClientHandshakeAbandonedByAClose)
{
    startServer();
    auto socket = connectToServer();
    ContextPtr context = trustingClientContext();
    peer.signal(SIGSTOP);
    std::vector<int> results;
    socket->StartTlsConnect(context.get(), [&](int outcome) { results.push_back(outcome); });
    socket->CloseConnection(true);
    peer.signal(SIGCONT);
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(results, std::vector<int> {CMSocket::kTlsHandshakeAbandoned});
    EXPECT_FALSE(socket->TlsHandshakePending());
}
