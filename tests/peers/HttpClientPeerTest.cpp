// The web client against loopback peers: Python's http.server plain and over TLS with a test CA,
// a silent listener for the time-outs, a recording proxy for the proxy rules, and a scripted
// server for the exact request bytes and for truncated and headerless responses.
#include "common/CHTTPSocket.h"
#include "tests/peers/HttpPeers.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/PeerRequired.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// One connection on 127.0.0.1: the request is read (headers and the announced body), the
// canned answer written, the connection closed.
class ScriptedHttpServer
{
public:
    // The socket listens and its port is known before the thread starts, so a client may connect
    // as soon as the object exists: the backlog holds the connection until Serve() accepts it.
    explicit ScriptedHttpServer(QByteArray answer) : m_answer(std::move(answer))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        // The port stays 0 from the zeroed address, so the system picks a free one, and
        // getsockname writes it back for m_port.
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 4);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    // The order matters: shutdown wakes an accept() that no client ever reached, the join then
    // lets Serve() finish, and only after that is the descriptor closed, so the thread can't be
    // left using a closed or reused number.
    ~ScriptedHttpServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
    }
    unsigned port() const { return m_port; }
    // The request, once the answer went out.
    QByteArray request()
    {
        // Blocks until Serve() has ended, so call it only after a client has connected. m_request
        // has no lock: the join is what puts this read after the thread's last write. A second
        // call, or the destructor afterwards, finds nothing to join.
        if (m_thread.joinable())
            m_thread.join();
        return m_request;
    }

private:
    void Serve()
    {
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        char buffer[4096];
        // Stays -1 until the empty line has arrived, then holds the full length of the request.
        // Headers split over several reads are therefore collected first, however the bytes come
        // in.
        qsizetype wanted = -1;
        while (wanted < 0 || m_request.size() < wanted) {
            const long n = ::recv(client, buffer, sizeof buffer, 0);
            // The client left or the read failed: the loop ends with what came so far, and the
            // answer is still sent.
            if (n <= 0)
                break;
            m_request.append(buffer, n);
            const qsizetype end = m_request.indexOf("\r\n\r\n");
            if (end >= 0 && wanted < 0) {
                // Without an announced body the request ends right after the empty line. With
                // "Content-Length: 10" ten more bytes are awaited, so that the connection isn't
                // answered and closed before the body has been read.
                wanted = end + 4;
                const qsizetype at = m_request.indexOf("Content-Length: ");
                // Only a match before the empty line is a header; the same text inside a body
                // doesn't count. 16 is the length of "Content-Length: ", and the number runs from
                // there to the next carriage return.
                if (at >= 0 && at < end)
                    wanted += m_request.mid(at + 16, m_request.indexOf('\r', at) - at - 16).toInt();
            }
        }
        ::send(client, m_answer.constData(), size_t(m_answer.size()), MSG_NOSIGNAL);
        ::close(client);
    }

    QByteArray m_answer;
    // Written by the thread alone; read through request(), after the join.
    QByteArray m_request;
    int m_listener = -1;
    unsigned m_port = 0;
    std::thread m_thread;
};

QString local(unsigned port, const char* path = "/news.txt", const char* scheme = "http")
{
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(QLatin1String(scheme)).arg(port).arg(
        QLatin1String(path));
}

TEST(HttpClientTest, ChoosesTheProxyByTheListRules)
{
    struct Case
    {
        const char* list;
        const char* scheme;
        const char* host;
        int port;
    };
    // An entry with a scheme serves that scheme alone, whatever its case; one without serves any,
    // so in "ftp=proxy4:21;all:1" the host for http is "all". No match gives an empty host and
    // port 0, while an entry without a port gives its host and port 0: the port alone doesn't tell
    // the two apart.
    const Case cases[] = {
        {"http=proxy1:8080;https=proxy2:8443", "http", "proxy1", 8080},
        {"http=proxy1:8080;https=proxy2:8443", "HTTPS", "proxy2", 8443},
        {"proxy3:3128", "http", "proxy3", 3128},
        {"ftp=proxy4:21", "http", "", 0},
        {"ftp=proxy4:21;all:1", "http", "all", 1},
        {"", "http", "", 0},
        {"http=noport", "http", "noport", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        QString host;
        EXPECT_EQ(CHTTPSocket::ProxyFromList(QLatin1String(c.list), QLatin1String(c.scheme), host),
                  c.port);
        EXPECT_EQ(host, QLatin1String(c.host));
    }
}

TEST(HttpClientTest, SendsGetAndPostAndSplitsTheResponse)
{
    {
        // No length is announced, so the body ends where the server closes the connection.
        ScriptedHttpServer server("HTTP/1.0 200 OK\r\n\r\nabc");
        CHTTPSocket socket;
        QString header, body;
        ASSERT_EQ(socket.Request(local(server.port(), "/a?b=1"), "Pragma: no-cache\r\n", {},
                                 &header, &body, 5000, false),
                  CHTTPSocket::kOk);
        // The header part keeps its closing empty line; the body starts right after it.
        EXPECT_EQ(header, u"HTTP/1.0 200 OK\r\n\r\n");
        EXPECT_EQ(body, u"abc");
        const QByteArray request = server.request();
        EXPECT_TRUE(request.startsWith("GET /a?b=1 HTTP/1.0\r\nAccept: ")) << request.constData();
        // The caller's own header lines come last, after Host, and bring their own line end; the
        // client adds the empty line.
        EXPECT_TRUE(request.endsWith("\r\nHost: 127.0.0.1:" + QByteArray::number(server.port())
                                     + "\r\nPragma: no-cache\r\n\r\n"))
            << request.constData();
        EXPECT_FALSE(request.contains("Content-Length"));
    }
    {
        // A non-empty body turns the request into a POST. An answer without an empty line isn't an
        // error: all of it counts as header and the body is empty.
        ScriptedHttpServer server("no empty line here");
        CHTTPSocket socket;
        QString header, body;
        ASSERT_EQ(socket.Request(local(server.port()), {}, QByteArray("0123456789"), &header,
                                 &body, 5000, false),
                  CHTTPSocket::kOk);
        EXPECT_EQ(header, u"no empty line here");
        EXPECT_TRUE(body.isEmpty());
        const QByteArray request = server.request();
        EXPECT_TRUE(request.startsWith("POST /news.txt HTTP/1.0\r\n"));
        EXPECT_TRUE(request.contains("\r\nContent-Length: 10\r\n"));
        EXPECT_TRUE(request.endsWith("\r\n\r\n0123456789"));
    }
}

TEST(HttpClientTest, TruncatedBodyAndBadAddressesFail)
{
    {
        // Ten bytes are announced and three sent before the close. The caller gets the error and
        // none of the partial body.
        ScriptedHttpServer server("HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc");
        CHTTPSocket socket;
        QString body;
        EXPECT_EQ(socket.Request(local(server.port()), {}, {}, nullptr, &body, 5000, false),
                  CHTTPSocket::kTruncated);
        EXPECT_TRUE(body.isEmpty());
    }
    CHTTPSocket socket;
    // Other schemes, text that is no address and an address without a host are each refused as
    // kBadUrl.
    for (const char* url : {"ftp://127.0.0.1/x", "file:///etc/passwd", "not a url", "http:///x"})
        EXPECT_EQ(socket.Request(QLatin1String(url), {}, {}, nullptr, nullptr, 1000, false),
                  CHTTPSocket::kBadUrl)
            << url;
}

// The response's size is capped: a body past the cap, sent or announced, fails the request; one
// just under it is taken whole.
TEST(HttpClientTest, AResponsePastTheSizeCapFails)
{
    const QByteArray header = "HTTP/1.0 200 OK\r\n\r\n";
    // The cap counts header and body together: the header takes 19 bytes, so the largest body that
    // passes is the cap less 19.
    const qsizetype fits = CHTTPSocket::kMaxResponseBytes - header.size();
    struct Case
    {
        const char* name;
        QByteArray answer;
        int result;
    } cases[] = {
        {"fits", header + QByteArray(fits, 'n'), CHTTPSocket::kOk},
        {"one byte more", header + QByteArray(fits + 1, 'n'), CHTTPSocket::kTooLarge},
        {"endless", header + QByteArray(4 * CHTTPSocket::kMaxResponseBytes, 'n'),
         CHTTPSocket::kTooLarge},
        {"announced", "HTTP/1.0 200 OK\r\nContent-Length: 99999999999\r\n\r\nabc",
         CHTTPSocket::kTooLarge},
    };
    // For "announced" only three body bytes are sent, so the result must come from the stated
    // length, which is also too large for 32 bits. For "endless" the client may leave while the
    // server still sends; MSG_NOSIGNAL keeps that from ending the test program.
    for (const Case& c : cases) {
        ScriptedHttpServer server(c.answer);
        CHTTPSocket socket;
        QString body;
        EXPECT_EQ(socket.Request(local(server.port()), {}, {}, nullptr, &body, 5000, false), c.result)
            << c.name;
        // A response that is too large leaves the body empty, not cut at the cap.
        EXPECT_EQ(body.size(), c.result == CHTTPSocket::kOk ? fits : 0) << c.name;
    }
}

class HttpPeerTest : public ::testing::Test
{
protected:
    void start(int wanted)
    {
        QString error;
        ASSERT_TRUE(peers.start(wanted, error)) << error.toStdString();
        ASSERT_TRUE(peers.writeFile(QStringLiteral("news.txt"), "NEWS 1\nline two\n"));
    }
    HttpPeers peers;
};

TEST_F(HttpPeerTest, FetchesOverHttpAndVerifiedHttps)
{
    REQUIRE_PEER(HttpPeers::missing());
    start(HttpPeers::Https | HttpPeers::Plain);
    CHTTPSocket socket;
    QString header, body;
    ASSERT_EQ(socket.Request(local(peers.plainPort()), {}, {}, &header, &body, 5000, false),
              CHTTPSocket::kOk);
    EXPECT_TRUE(header.startsWith(u"HTTP/1.0 200")) << header.toStdString();
    EXPECT_EQ(body, u"NEWS 1\nline two\n");

    {
        // OpenSSL takes its trusted certificates from the file this variable names. The server's
        // certificate has to hold for the address and for the name, since both are fetched.
        EnvironmentGuard ca("SSL_CERT_FILE", peers.caFile());
        for (const char* host : {"127.0.0.1", "localhost"}) {
            const QString url = QStringLiteral("https://%1:%2/news.txt")
                                    .arg(QLatin1String(host))
                                    .arg(peers.httpsPort());
            CHTTPSocket secure;
            ASSERT_EQ(secure.Request(url, {}, {}, &header, &body, 5000, false), CHTTPSocket::kOk)
                << host;
            EXPECT_EQ(body, u"NEWS 1\nline two\n");
        }
    }
    // Without the test CA the certificate is not trusted: no response.
    EnvironmentGuard none("SSL_CERT_FILE", peers.root() + QStringLiteral("/news.txt"));
    // The variable now names a file that exists but holds no certificate, so the TLS handshake
    // fails and the result is a failed connect, not a receive error.
    CHTTPSocket untrusted;
    EXPECT_EQ(untrusted.Request(local(peers.httpsPort(), "/news.txt", "https"), {}, {}, &header,
                                &body, 5000, false),
              CHTTPSocket::kConnectFailed);
    // body still held the text of the fetch before, so this also shows that a failed request
    // clears it.
    EXPECT_TRUE(body.isEmpty());
}

TEST_F(HttpPeerTest, SilentServerTimesOutAndCancelEndsAtOnce)
{
    REQUIRE_PEER(HttpPeers::missing());
    start(HttpPeers::Silent);
    QElapsedTimer timer;
    timer.start();
    CHTTPSocket socket;
    EXPECT_EQ(socket.Request(local(peers.silentPort()), {}, {}, nullptr, nullptr, 300, false),
              CHTTPSocket::kReceiveTimeout);
    // A little under the 300 ms asked for, to leave room for timer rounding.
    EXPECT_GE(timer.elapsed(), 290);
    // Over https the silence already falls into the TLS handshake, which counts as connecting;
    // over plain http the connection stands and the wait for the answer runs out.
    EXPECT_EQ(socket.Request(local(peers.silentPort(), "/", "https"), {}, {}, nullptr, nullptr, 300,
                             false),
              CHTTPSocket::kConnectTimeout);

    // No time-out at all: Cancel from another thread still ends it.
    CHTTPSocket waiting;
    // A time-out of 0 means no limit, so only Cancel() can end this request.
    timer.restart();
    std::thread canceller([&] {
        // Gives the request time to be waiting for its answer when Cancel() comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        waiting.Cancel();
    });
    EXPECT_EQ(waiting.Request(local(peers.silentPort()), {}, {}, nullptr, nullptr, 0, false),
              CHTTPSocket::kCancelled);
    // The thread refers to waiting, so it has to end before that object goes.
    canceller.join();
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST_F(HttpPeerTest, GoesThroughTheUsersProxy)
{
    REQUIRE_PEER(HttpPeers::missing());
    start(HttpPeers::Https | HttpPeers::Plain | HttpPeers::Proxy);
    const QByteArray proxy = "http://127.0.0.1:" + QByteArray::number(peers.proxyPort()) + "/";
    EnvironmentGuard http("http_proxy", proxy);
    EnvironmentGuard https("https_proxy", proxy);
    EnvironmentGuard noProxy("no_proxy", std::nullopt);
    EnvironmentGuard noProxyUpper("NO_PROXY", std::nullopt);
    EnvironmentGuard ca("SSL_CERT_FILE", peers.caFile());
    QString body;
    CHTTPSocket plain;
    ASSERT_EQ(plain.Request(local(peers.plainPort()), {}, {}, nullptr, &body, 5000, true),
              CHTTPSocket::kOk);
    EXPECT_EQ(body, u"NEWS 1\nline two\n");
    CHTTPSocket secure;
    // Through the proxy this becomes a CONNECT tunnel with TLS inside it, so the test CA is needed
    // here too.
    ASSERT_EQ(secure.Request(local(peers.httpsPort(), "/news.txt", "https"), {}, {}, nullptr,
                             &body, 5000, true),
              CHTTPSocket::kOk);
    EXPECT_EQ(body, u"NEWS 1\nline two\n");
    // Without the proxy flag, and for a host no_proxy names, the request goes directly.
    CHTTPSocket direct;
    // The proxy variables are still set here; the last argument alone decides that they aren't
    // used.
    ASSERT_EQ(direct.Request(local(peers.plainPort()), {}, {}, nullptr, &body, 5000, false),
              CHTTPSocket::kOk);
    {
        EnvironmentGuard excluded("no_proxy", QByteArray("localhost,127.0.0.1"));
        CHTTPSocket skipped;
        ASSERT_EQ(skipped.Request(local(peers.plainPort()), {}, {}, nullptr, &body, 5000, true),
                  CHTTPSocket::kOk);
    }
    const QByteArray port = QByteArray::number(peers.plainPort());
    // The whole log is compared, so it also proves that the two direct requests never reached the
    // proxy. Plain http sends the proxy the full address in its GET, https just host and port in a
    // CONNECT.
    EXPECT_EQ(peers.proxyLog(),
              "GET http://127.0.0.1:" + port + "/news.txt HTTP/1.0\nCONNECT 127.0.0.1:"
                  + QByteArray::number(peers.httpsPort()) + " HTTP/1.0\n");
}

} // namespace
