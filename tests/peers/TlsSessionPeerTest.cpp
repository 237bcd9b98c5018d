// A session's TLS against `openssl s_server`: the handshake right after connecting, the host's
// text on the screen, and the refusals of a certificate that is not trusted or names another
// host. The test's certificate is made trusted through SSL_CERT_FILE, which OpenSSL's default
// verify paths read.
#include "testsupport/SessionTestSupport.h"

#include "platform/MessagePump.h"
#include "tests/peers/PeerFolder.h"
#include "tests/peers/PeerNetwork.h"
#include "tests/peers/PeerProcess.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "tests/peers/PeerPatience.h"

#include <gtest/gtest.h>

using namespace sessiontest;

namespace {

constexpr std::uint32_t kTls12 = 5; // SSLOptions protocol choice

class TlsSessionPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        openssl = PeerProcess::find(QStringLiteral("openssl"));
        if (openssl.isEmpty())
            GTEST_SKIP() << "openssl (package openssl) is not installed";
        ASSERT_TRUE(folder.isValid());
    }

    void TearDown() override { qunsetenv("SSL_CERT_FILE"); }

    // A self-signed certificate with the subject alternative names; trusted by the session when
    // asked.
    void MakeCertificate(const QString& names, bool trusted)
    {
        QByteArray errors;
        ASSERT_TRUE(folder.makeCertificate(openssl, "/CN=termora test", names, &errors))
            << errors.toStdString();
        if (trusted)
            qputenv("SSL_CERT_FILE", folder.path("cert.pem").toLocal8Bit());
    }

    // s_server for one connection; what it reads is in its output, what it is given to write
    // goes to the session.
    void StartServer()
    {
        port = peers::freePort();
        ASSERT_TRUE(peer.start(openssl, {"s_server", "-accept",
                                         QStringLiteral("127.0.0.1:%1").arg(port), "-cert",
                                         folder.path("cert.pem"), "-key", folder.path("key.pem"),
                                         "-naccept", "1"}))
            << peer.describe().toStdString();
        ASSERT_TRUE(peers::waitListening(port)) << peer.describe().toStdString();
        bed.profile->Host = QStringLiteral("127.0.0.1:%1").arg(port);
        bed.profile->SSLOptions = kTls12;
    }

    bool ScreenShows(const QString& text) const
    {
        for (int row = 0; row < session->Rows(); ++row)
            if (session->ScreenRowText(row).contains(text))
                return true;
        return false;
    }

    // Connects and waits until the handshake has ended one way or the other.
    void ConnectAndHandshake()
    {
        session = bed.MakeSession();
        session->capture = false;
        session->SetShown(true);
        ASSERT_TRUE(session->AttachAndConnect(&bed.document, &bed.view));
        ASSERT_TRUE(platform::pumpUntil(
            [&] { return session->TlsSession() != nullptr || session->IsMarkedForClosing(); },
            kWaitMs))
            << session->StatusMessage().toStdString();
    }

    QString openssl;
    PeerFolder folder;
    PeerProcess peer;
    unsigned port = 0;
    SessionBed bed;
    std::unique_ptr<TestSession> session;
};

TEST_F(TlsSessionPeerTest, ATrustedServerCarriesTheSession)
{
    MakeCertificate(QStringLiteral("IP:127.0.0.1"), true);
    StartServer();
    ConnectAndHandshake();
    ASSERT_EQ(session->State(), SocketStateConnected) << session->StatusMessage().toStdString();
    EXPECT_FALSE(session->IsMarkedForClosing());
    EXPECT_EQ(session->StatusMessage(), QStringLiteral("Connected to 127.0.0.1 port %1").arg(port));
    EXPECT_TRUE(bed.frame.messages.contains(QStringLiteral("TLSv1.2 handshake started.")));

    peer.write("over-tls\r\n");
    ASSERT_TRUE(platform::pumpUntil([&] { return ScreenShows(QStringLiteral("over-tls")); },
                                    kWaitMs))
        << peer.describe().toStdString();
    session->TypeCharacter(u'K');
    EXPECT_TRUE(peer.waitForOutput("K")) << peer.describe().toStdString();
}

TEST_F(TlsSessionPeerTest, CertificatesThatDoNotCheckOutEndTheConnection)
{
    struct
    {
        const char* name;
        QString names;
        bool trusted;
        const char* reason;
    } cases[] = {
        {"not trusted", QStringLiteral("IP:127.0.0.1"), false, "self"},
        {"another host", QStringLiteral("DNS:elsewhere.test"), true, "mismatch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeCertificate(c.names, c.trusted);
        StartServer();
        testsupport::ScriptedMessageBoxes boxes{platform::IDOK};
        ConnectAndHandshake();

        EXPECT_EQ(session->State(), SocketStateIdle);
        EXPECT_TRUE(session->IsMarkedForClosing());
        const QString status = session->StatusMessage();
        EXPECT_TRUE(status.startsWith(QStringLiteral("TLSv1.2 handshake failure: ")))
            << status.toStdString();
        EXPECT_TRUE(status.contains(QLatin1String(c.reason))) << status.toStdString();
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].text, status);

        session.reset();
        peer.stop();
        qunsetenv("SSL_CERT_FILE");
    }
}

} // namespace
