// CMSocket's TLS reads, writes and closes against a TLS server on a thread of the test: plain
// blocking OpenSSL on a loopback socket, with a certificate made in memory, so the far end can
// hold back its reads (to make the socket's writes block) and tell exactly what it saw.
#include "common/CMSocket.h"
#include "testsupport/SocketEventLog.h"
#include "platform/MessagePump.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <csignal>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace platform;

namespace {

constexpr std::uint32_t kDeadlineMs = 10000;

template <typename T, void (*Free)(T*)> struct OpenSslDeleter {
    void operator()(T* object) const { Free(object); }
};
using ContextPtr = std::unique_ptr<SSL_CTX, OpenSslDeleter<SSL_CTX, SSL_CTX_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, OpenSslDeleter<EVP_PKEY, EVP_PKEY_free>>;
using CertificatePtr = std::unique_ptr<X509, OpenSslDeleter<X509, X509_free>>;

// A server context with a fresh self-signed P-256 certificate for 127.0.0.1.
ContextPtr makeServerContext()
{
    KeyPtr key(EVP_EC_gen("P-256"));
    CertificatePtr certificate(X509_new());
    if (!key || !certificate)
        return nullptr;
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(certificate.get(), name);
    X509_set_pubkey(certificate.get(), key.get());
    if (X509_sign(certificate.get(), key.get(), EVP_sha256()) == 0)
        return nullptr;
    ContextPtr context(SSL_CTX_new(TLS_server_method()));
    if (!context || SSL_CTX_use_certificate(context.get(), certificate.get()) != 1
        || SSL_CTX_use_PrivateKey(context.get(), key.get()) != 1)
        return nullptr;
    return context;
}

// Reads exactly `count` bytes; fewer when the connection ends or an error comes first.
QByteArray readExactly(SSL* ssl, qsizetype count)
{
    QByteArray data;
    char buffer[65536];
    while (data.size() < count) {
        const int got =
            SSL_read(ssl, buffer, int(std::min<qsizetype>(sizeof buffer, count - data.size())));
        if (got <= 0)
            break;
        data.append(buffer, got);
    }
    return data;
}

bool writeAll(SSL* ssl, const QByteArray& data)
{
    return SSL_write(ssl, data.constData(), int(data.size())) == data.size();
}

// Waits in the test's thread (pumping its messages) for a flag the server thread sets.
bool waitForFlag(const std::atomic<bool>& flag)
{
    return pumpUntil([&] { return flag.load(); }, kDeadlineMs);
}

QByteArray pattern(qsizetype size, int seed)
{
    QByteArray data(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char((i * 31 + i / 1000 + seed) & 0xFF);
    return data;
}

// One TLS connection served on a thread: accept, handshake, then the test's script. Blocking
// calls give up after kDeadlineMs, so a failing test cannot hang the thread.
class TlsTestServer
{
public:
    explicit TlsTestServer(std::function<void(SSL*)> script)
        : m_context(makeServerContext()), m_script(std::move(script))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_listener, 1) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~TlsTestServer()
    {
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
    }

    unsigned port() const { return m_port; }
    bool ready() const { return m_context && m_port != 0; }
    std::atomic<bool> handshakeDone{false};
    std::atomic<bool> finished{false};

private:
    void serve()
    {
        // OpenSSL writes to the plain descriptor: a client that has already gone must give this
        // thread EPIPE, not kill the test with SIGPIPE.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, int(kDeadlineMs)) == 1) {
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            const timeval limit{kDeadlineMs / 1000, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
            SSL* ssl = SSL_new(m_context.get());
            SSL_set_fd(ssl, fd);
            if (SSL_accept(ssl) == 1) {
                handshakeDone = true;
                m_script(ssl);
            }
            SSL_free(ssl);
            ::close(fd);
        }
        finished = true;
    }

    ContextPtr m_context;
    std::function<void(SSL*)> m_script;
    int m_listener = -1;
    unsigned m_port = 0;
    std::thread m_thread;
};

class CMSocketTlsTest : public ::testing::Test
{
protected:
    // Connects to the server and runs the client handshake; the socket's owner is `log`.
    std::unique_ptr<CMSocket> connectTls(TlsTestServer& server)
    {
        auto socket = std::make_unique<CMSocket>(&log, ID_SOCKET_EVENT);
        EXPECT_TRUE(socket->CreateSocket(false, server.port(), "127.0.0.1", SOCK_STREAM,
                                         FD_ALL_EVENTS));
        EXPECT_TRUE(socket->Connect("127.0.0.1", int(server.port())));
        EXPECT_TRUE(log.waitFor(SocketEventConnected));
        EXPECT_EQ(socket->TlsConnect(clientContext.get()), 0);
        EXPECT_TRUE(socket->TlsSession());
        return socket;
    }

    // Collects what the socket receives, as an owner does on each data notification.
    void collectData()
    {
        log.action = [this](const SocketNotification& notification) {
            if (notification.code == SocketEventData) {
                QByteArray piece;
                notification.socket->TakeReceiveBuffer(piece);
                received += piece;
            }
        };
    }

    ContextPtr clientContext{SSL_CTX_new(TLS_client_method())};
    SocketEventLog log;
    QByteArray received;
};

TEST_F(CMSocketTlsTest, DataGoesBothWaysAndOurCloseSendsCloseNotify)
{
    const QByteArray fromServer = pattern(300000, 1); // many TLS records
    const QByteArray fromClient = pattern(4 * 1024 * 1024, 2);
    std::atomic<bool> serverMayRead{false};
    std::atomic<bool> closeNotifySeen{false};
    QByteArray serverGot;
    QByteArray serverGreeting;
    TlsTestServer server([&](SSL* ssl) {
        serverGreeting = readExactly(ssl, 5);
        writeAll(ssl, fromServer);
        while (!serverMayRead)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        serverGot = readExactly(ssl, fromClient.size() + 3);
        char byte = 0;
        const int result = SSL_read(ssl, &byte, 1);
        closeNotifySeen = result == 0 && SSL_get_error(ssl, result) == SSL_ERROR_ZERO_RETURN;
        SSL_shutdown(ssl);
    });
    ASSERT_TRUE(server.ready());
    auto socket = connectTls(server);
    collectData();

    socket->SendData("hello", 5);
    ASSERT_TRUE(pumpUntil([&] { return received.size() >= fromServer.size(); }, kDeadlineMs));
    EXPECT_EQ(received, fromServer);

    // The server does not read yet: the socket takes only part of the data, and what is added
    // to the queue meanwhile must follow it unchanged.
    socket->SendData(fromClient.constData(), int(fromClient.size()));
    EXPECT_GT(socket->QueuedCount(), 0);
    socket->SendData("END", 3);
    serverMayRead = true;
    ASSERT_TRUE(pumpUntil([&] { return socket->QueuedCount() == 0; }, kDeadlineMs));

    socket->CloseConnection(false);
    EXPECT_EQ(socket->handle(), kInvalidSocket);
    EXPECT_FALSE(socket->TlsSession());
    ASSERT_TRUE(waitForFlag(server.finished));
    EXPECT_EQ(serverGreeting, "hello");
    EXPECT_EQ(serverGot.size(), fromClient.size() + 3);
    EXPECT_TRUE(serverGot == fromClient + "END");
    EXPECT_TRUE(closeNotifySeen);
    EXPECT_EQ(log.count(SocketEventError), 0) << log.trace();
}

TEST_F(CMSocketTlsTest, PeerCloseNotifyEndsTheConnectionAfterItsData)
{
    TlsTestServer server([&](SSL* ssl) {
        writeAll(ssl, "bye");
        SSL_shutdown(ssl);
        char byte = 0;
        SSL_read(ssl, &byte, 1); // until the client's side is closed
    });
    ASSERT_TRUE(server.ready());
    auto socket = connectTls(server);
    collectData();
    ASSERT_TRUE(log.waitFor(SocketEventClosed));
    EXPECT_EQ(received, "bye");
    EXPECT_EQ(log.last(SocketEventClosed).value, 0);
    EXPECT_EQ(socket->State(), SocketStateIdle);
    EXPECT_EQ(log.count(SocketEventError), 0) << log.trace();
    socket->CloseConnection(false);
    EXPECT_TRUE(waitForFlag(server.finished));
}

// Even an immediate close shuts the TLS session down before it closes the handle, so the server
// sees a TLS close (a zero return), not a bare end of the connection.
TEST_F(CMSocketTlsTest, ImmediateCloseStillSendsCloseNotify)
{
    std::atomic<int> endClass{-1};
    TlsTestServer server([&](SSL* ssl) {
        char byte = 0;
        const int result = SSL_read(ssl, &byte, 1);
        endClass = SSL_get_error(ssl, result);
    });
    ASSERT_TRUE(server.ready());
    auto socket = connectTls(server);
    socket->CloseConnection(true);
    ASSERT_TRUE(waitForFlag(server.finished));
    EXPECT_EQ(endClass, SSL_ERROR_ZERO_RETURN);
}

} // namespace
