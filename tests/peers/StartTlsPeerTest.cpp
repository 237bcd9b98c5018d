// A session whose profile asks for TLS by Telnet STARTTLS, against a scripted host on 127.0.0.1
// that negotiates STARTTLS in the clear and then runs an OpenSSL server handshake on the same
// connection. Bytes that come in the clear behind the host's STARTTLS FOLLOWS (as a third party on
// the path could add them) are neither shown nor answered. The host's certificate is made by
// `openssl req` and trusted through SSL_CERT_FILE.
#include "testsupport/SessionTestSupport.h"

#include "platform/MessagePump.h"
#include "tests/peers/PeerFolder.h"
#include "tests/peers/PeerProcess.h"
#include "tests/peers/PeerTestHelpers.h"
#include "tests/peers/ScriptedLoopbackHost.h"
#include "termora/model/SessionProfileOptions.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "tests/peers/PeerPatience.h"

#include <gtest/gtest.h>

#include <openssl/ssl.h>
#include <sys/socket.h>

using namespace sessiontest;
using namespace telnet;
using peertest::Bytes;

namespace {

// The host: one connection on a thread of its own. It asks for STARTTLS, takes the session's
// WILL STARTTLS and FOLLOWS, sends its own FOLLOWS with `injected` behind it in one write, runs
// the TLS handshake, sends `overTls` and reads until the session's answer to it has come. The
// connection stays open until the object is destroyed.
class StartTlsHost : public ScriptedLoopbackHost
{
public:
    StartTlsHost(const QString& certificate, const QString& key, QByteArray injected,
                 QByteArray overTls, QByteArray awaited)
        : m_injected(std::move(injected)), m_overTls(std::move(overTls)),
          m_awaited(std::move(awaited))
    {
        m_context = SSL_CTX_new(TLS_server_method());
        if (!m_context
            || SSL_CTX_use_certificate_file(m_context, certificate.toLocal8Bit().constData(),
                                            SSL_FILETYPE_PEM) != 1
            || SSL_CTX_use_PrivateKey_file(m_context, key.toLocal8Bit().constData(),
                                           SSL_FILETYPE_PEM) != 1)
            return;
        Start();
    }

    ~StartTlsHost() override
    {
        Stop();
        if (m_tls)
            SSL_free(m_tls);
        SSL_CTX_free(m_context);
    }

    // What the session sent in the clear and over TLS.
    QByteArray plainReceived() const { return finished() ? m_plain : QByteArray(); }
    QByteArray tlsReceived() const { return finished() ? m_secured : QByteArray(); }

private:
    const char* Run() override
    {
        const int peer = connection();
        // The handshake and the TLS reads block: they give up when the session stays silent.
        timeval limit{time_t(kWaitMs / 1000), 0};
        ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        const QByteArray doStartTls = Bytes({IAC, DO, OptStartTls});
        if (::send(peer, doStartTls.constData(), doStartTls.size(), 0) < 0)
            return "send failed";
        const QByteArray expected = Bytes({IAC, WILL, OptStartTls, IAC, SB, OptStartTls,
                                           StartTlsFollows, IAC, SE});
        while (m_plain.size() < expected.size()) {
            char buffer[64];
            if (!WaitReadable(peer))
                return "no STARTTLS answer";
            const ssize_t got = ::recv(peer, buffer, sizeof buffer, 0);
            if (got <= 0)
                return "closed before the STARTTLS answer";
            m_plain.append(buffer, got);
        }
        // FOLLOWS and what was slipped in behind it arrive together.
        const QByteArray follows =
            Bytes({IAC, SB, OptStartTls, StartTlsFollows, IAC, SE}) + m_injected;
        if (::send(peer, follows.constData(), follows.size(), 0) != follows.size())
            return "send failed";

        m_tls = SSL_new(m_context);
        SSL_set_fd(m_tls, peer);
        if (SSL_accept(m_tls) != 1)
            return "handshake failed";
        if (SSL_write(m_tls, m_overTls.constData(), int(m_overTls.size())) <= 0)
            return "TLS write failed";
        while (!m_secured.contains(m_awaited)) {
            if (SSL_pending(m_tls) == 0 && !WaitReadable(peer))
                return "no answer over TLS";
            char buffer[256];
            const int got = SSL_read(m_tls, buffer, sizeof buffer);
            if (got <= 0)
                return "TLS read failed";
            m_secured.append(buffer, got);
        }
        return "";
    }

    QByteArray m_injected;
    QByteArray m_overTls;
    QByteArray m_awaited;
    SSL_CTX* m_context = nullptr;
    SSL* m_tls = nullptr;
    // Written by the host's thread until finished().
    QByteArray m_plain;
    QByteArray m_secured;
};

class StartTlsPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString openssl = PeerProcess::find(QStringLiteral("openssl"));
        if (openssl.isEmpty())
            GTEST_FAIL() << "openssl (package openssl) is not installed";
        ASSERT_TRUE(folder.isValid());
        QByteArray errors;
        ASSERT_TRUE(folder.makeCertificate(openssl, "/CN=termora test", "IP:127.0.0.1", &errors))
            << errors.toStdString();
        qputenv("SSL_CERT_FILE", folder.path("cert.pem").toLocal8Bit());
    }

    void TearDown() override { qunsetenv("SSL_CERT_FILE"); }

    bool ScreenShows(const QString& text) const
    {
        for (int row = 0; row < session->Rows(); ++row)
            if (session->ScreenRowText(row).contains(text))
                return true;
        return false;
    }

    PeerFolder folder;
    SessionBed bed;
    std::unique_ptr<TestSession> session;
};

TEST_F(StartTlsPeerTest, ClearTextBehindFollowsIsNeitherShownNorAnswered)
{
    StartTlsHost host(folder.path("cert.pem"), folder.path("key.pem"),
                      QByteArray("INJECTED\r\n") + Bytes({IAC, DO, 99}),
                      QByteArray("over-tls\r\n") + Bytes({IAC, DO, 98}), Bytes({IAC, WONT, 98}));
    ASSERT_NE(host.port(), 0u);
    bed.profile->Host = QStringLiteral("127.0.0.1:%1").arg(host.port());
    bed.profile->SSLOptions = sslopt::StartTls | sslopt::TlsV1_2;
    testsupport::ScriptedMessageBoxes boxes{platform::IDOK};

    session = bed.MakeSession();
    session->capture = false;
    session->SetShown(true);
    ASSERT_TRUE(session->AttachAndConnect(&bed.document, &bed.view));
    ASSERT_TRUE(platform::pumpUntil(
        [&] {
            return (host.finished() && ScreenShows(QStringLiteral("over-tls")))
                || session->IsMarkedForClosing();
        },
        kWaitMs))
        << host.failure() << " / " << session->StatusMessage().toStdString();
    ASSERT_STREQ(host.failure(), "") << session->StatusMessage().toStdString();

    EXPECT_NE(session->TlsSession(), nullptr);
    EXPECT_FALSE(session->IsMarkedForClosing());
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_FALSE(ScreenShows(QStringLiteral("INJECTED")));
    EXPECT_EQ(host.plainReceived().toHex(' '),
              Bytes({IAC, WILL, OptStartTls, IAC, SB, OptStartTls, StartTlsFollows, IAC, SE})
                  .toHex(' '));
    EXPECT_FALSE(host.tlsReceived().contains(Bytes({IAC, WONT, 99})))
        << host.tlsReceived().toHex(' ').toStdString();
}

} // namespace
