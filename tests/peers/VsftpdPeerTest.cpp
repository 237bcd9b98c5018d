// The FTP connections against vsftpd: the server of each TLS form starts and greets; data
// connections over TLS, passive and active, resume the control connection's TLS session, as a
// server that insists on it (require_ssl_reuse) demands.
#include "orvaneftp/engine/protocol/CFtpSocket.h"
#include "orvaneftp/engine/protocol/CFtpTlsContexts.h"
#include "orvaneftp/engine/tests/FtpSocketOwnerRecorder.h"
#include "tests/peers/VsftpdReuseFixture.h"
#include "tests/peers/VsftpdServer.h"
#include "testsupport/PeerRequired.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <openssl/ssl.h>

#include <arpa/inet.h>

namespace {

// Lets the unique_ptr drop its reference through OpenSSL's own function; a context must not go
// through delete.
struct VsftpdContextDeleter
{
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
using VsftpdContext = std::unique_ptr<SSL_CTX, VsftpdContextDeleter>;

// A client context that trusts the server's own certificate.
VsftpdContext trustingVsftpd(const VsftpdServer& server)
{
    VsftpdContext context(CFtpTlsContexts::Create(CFtpTlsContexts::Any));
    // A context that could not be created is handed back as null, so each test asserts it before
    // opening a socket with it.
    if (context)
        SSL_CTX_load_verify_locations(context.get(),
                                      server.certificateFile().toLocal8Bit().constData(), nullptr);
    return context;
}

// The control connection of a hand-driven FTP dialogue.
class VsftpdControl
{
public:
    explicit VsftpdControl(unsigned port, bool implicitTls, SSL_CTX* context)
    {
        owner.settings.host = QStringLiteral("127.0.0.1");
        owner.settings.port = std::uint16_t(port);
        owner.tlsContext = context;
        socket.SetOwner(&owner, false);
        socket.SetImplicitTls(implicitTls);
    }

    // Connects; the first reply (the connect's, or the implicit handshake's) is returned.
    int Connect()
    {
        if (socket.Open(1) != 200 || socket.Connect() != 200)
            return 0;
        return Next();
    }
    // The next reply's code (0 when none came).
    int Next()
    {
        // Replies stay in the recorder and `handed` counts those already returned, so one that
        // arrives early is not lost: a 226 recorded while the listing is read is what Next()
        // returns afterwards. When the wait fails, `handed` stays put and a late reply goes to the
        // following call.
        const std::size_t seen = handed;
        if (!owner.waitForReplies(seen + 1))
            return 0;
        ++handed;
        return owner.replies[seen].code;
    }
    // Sends one line, adding its CRLF, and returns the next unread reply. An earlier reply nobody
    // has taken would be returned instead, so each expected reply must be read before the next
    // command.
    int Command(const QByteArray& line)
    {
        const QByteArray sent = line + "\r\n";
        // The buffer is filled before OnSend(0), which is called by hand here to start the
        // sending.
        socket.SetSendBuffer(sent.constData(), int(sent.size()));
        socket.OnSend(0);
        return Next();
    }
    QString Log() const { return owner.log.join('|'); }

    // Declared before the socket, which holds a pointer to it: members are destroyed in reverse
    // order, so the owner outlives the socket.
    FtpSocketOwnerRecorder owner;
    CFtpSocket socket;
    std::size_t handed = 0;
};

struct VsftpdGreetingCase
{
    const char* what;
    VsftpdServer::Tls tls;
};

TEST(VsftpdPeerTest, ServerStartsAndGreetsInEachForm)
{
    const QString missing = VsftpdServer::missing();
    REQUIRE_PEER(missing);
    for (const VsftpdGreetingCase& greeting :
         {VsftpdGreetingCase{"plain", VsftpdServer::Tls::Plain},
          VsftpdGreetingCase{"explicit TLS", VsftpdServer::Tls::Explicit},
          VsftpdGreetingCase{"implicit TLS", VsftpdServer::Tls::Implicit}}) {
        SCOPED_TRACE(greeting.what);
        VsftpdServer server;
        QString error;
        // Neither session reuse nor a local user is asked for: this test opens no data connection
        // and logs in anonymously.
        ASSERT_TRUE(server.start({greeting.tls, false, false}, error)) << error.toStdString();
        VsftpdContext context = trustingVsftpd(server);
        ASSERT_TRUE(context);
        const bool implicitTls = greeting.tls == VsftpdServer::Tls::Implicit;
        VsftpdControl control(server.port(), implicitTls, context.get());
        ASSERT_EQ(control.Connect(), 200) << control.Log().toStdString();
        // The greeting is the second reply: Connect() has already taken the 200 of the connection
        // or the implicit handshake.
        ASSERT_EQ(control.Next(), 220) << control.Log().toStdString();
        // AUTH TLS and its 234 still travel in the clear. The handshake begins only after that
        // reply, and its success is recorded as one more reply, 200, which must be read before
        // USER is sent.
        if (greeting.tls == VsftpdServer::Tls::Explicit) {
            ASSERT_EQ(control.Command("AUTH TLS"), 234) << control.Log().toStdString();
            control.socket.StartControlTls(context.get());
            ASSERT_EQ(control.Next(), 200) << control.Log().toStdString();
        }
        EXPECT_EQ(control.socket.TlsObject() != nullptr, greeting.tls != VsftpdServer::Tls::Plain);
        // The server is configured with no_anon_password, so USER alone logs in: 230 comes at
        // once, without a 331 asking for a password.
        EXPECT_EQ(control.Command("USER anonymous"), 230) << control.Log().toStdString();
        EXPECT_EQ(control.Command("QUIT"), 221);
    }
}

// Adds nothing to the fixture but a suite name for these tests; the fixture's SetUp has the server
// running, with session reuse required, before the body starts.
class VsftpdReusePeerTest : public VsftpdReuseFixture
{
};

TEST_F(VsftpdReusePeerTest, TlsDataConnectionsResumeTheControlSession)
{
    VsftpdContext context = trustingVsftpd(server);
    ASSERT_TRUE(context);

    // Both rounds use the same server and client context, but each opens its own control
    // connection, so the data connection has that round's session to resume.
    for (const bool passive : {true, false}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        VsftpdControl control(server.port(), false, context.get());
        ASSERT_EQ(control.Connect(), 200);
        ASSERT_EQ(control.Next(), 220);
        ASSERT_EQ(control.Command("AUTH TLS"), 234);
        control.socket.StartControlTls(context.get());
        ASSERT_EQ(control.Next(), 200) << control.Log().toStdString();
        ASSERT_EQ(control.Command("USER anonymous"), 230);
        // FTP over TLS wants PBSZ before PROT; PROT P then makes the data connections encrypted.
        ASSERT_EQ(control.Command("PBSZ 0"), 200);
        ASSERT_EQ(control.Command("PROT P"), 200);

        FtpSocketOwnerRecorder dataOwner;
        dataOwner.tlsContext = context.get();
        CFtpSocket data;
        data.SetOwner(&dataOwner, true);
        // Ties the data socket to the control socket whose TLS session it is to resume; this is
        // done before the data connection is opened in either mode.
        data.SetControlConnection(&control.socket);
        if (passive) {
            ASSERT_EQ(control.Command("PASV"), 227);
            const QRegularExpressionMatch numbers =
                QRegularExpression("\\((\\d+),(\\d+),(\\d+),(\\d+),(\\d+),(\\d+)\\)")
                    .match(QString::fromLatin1(control.socket.LastReply()));
            ASSERT_TRUE(numbers.hasMatch()) << control.socket.LastReply().constData();
            ASSERT_EQ(data.ConnectData(numbers.captured(1).toInt(), numbers.captured(2).toInt(),
                                       numbers.captured(3).toInt(), numbers.captured(4).toInt(),
                                       numbers.captured(5).toInt(), numbers.captured(6).toInt()),
                      200);
            ASSERT_TRUE(dataOwner.waitForReplies(1));
            ASSERT_EQ(dataOwner.lastCode(), 200);
        } else {
            // Active mode listens on the address the control connection uses locally, which the
            // server can reach. Listening comes before PORT, since the command has to name the
            // listening port.
            sockaddr_storage address = control.socket.LocalAddress();
            ASSERT_EQ(data.Listen(address), 200);
            const std::uint32_t host =
                ntohl(reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr);
            const unsigned port = CFtpSocket::AddressPort(address);
            const QByteArray portCommand = QStringLiteral("PORT %1,%2,%3,%4,%5,%6")
                                               .arg(host >> 24)
                                               .arg((host >> 16) & 0xFF)
                                               .arg((host >> 8) & 0xFF)
                                               .arg(host & 0xFF)
                                               .arg(port / 256)
                                               .arg(port % 256)
                                               .toLatin1();
            ASSERT_EQ(control.Command(portCommand), 200);
        }
        ASSERT_EQ(control.Command("LIST"), 150) << control.Log().toStdString();
        // The reply starts the handshake too; on an accepted connection it is already running.
        ASSERT_EQ(data.StartDataTls(context.get()), 0);
        ASSERT_TRUE(platform::pumpUntil(
            [&] {
                // Ends on a finished handshake or on any reply other than 200, so a refused
                // connection fails at once instead of after ten seconds. The empty check comes
                // first because an active connection may have no reply yet.
                return (data.TlsObject() && !data.TlsHandshakeRunning())
                       || (!dataOwner.replies.empty() && dataOwner.lastCode() != 200);
            },
            10000))
            << dataOwner.log.join('|').toStdString();
        ASSERT_NE(data.TlsObject(), nullptr) << dataOwner.log.join('|').toStdString();
        EXPECT_TRUE(data.TlsSessionReused());

        // The mode is set before the first read, so the bytes are taken as a listing; OnReceive(0)
        // is called by hand to begin reading.
        data.SetMode(CFtpSocket::ModeListing);
        data.OnReceive(0);
        ASSERT_TRUE(platform::pumpUntil([&] { return dataOwner.listingDone; }, 10000))
            << dataOwner.log.join('|').toStdString() << " / " << server.describe().toStdString();
        EXPECT_TRUE(dataOwner.listing.contains("readme.txt")) << dataOwner.listing.constData();
        EXPECT_EQ(control.Next(), 226) << control.Log().toStdString();
        // Checked last, so that an error recorded after the handshake, during the transfer or at
        // its end, fails the test too.
        for (const auto& reply : dataOwner.replies) {
            EXPECT_EQ(reply.code, 200) << dataOwner.log.join('|').toStdString();
        }
        control.Command("QUIT");
    }
}

} // namespace
