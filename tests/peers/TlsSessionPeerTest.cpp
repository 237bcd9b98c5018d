// A session's TLS against `openssl s_server`: the handshake right after connecting, the host's
// text on the screen, the certificate dialog for a certificate that is not trusted or names
// another host (answered by ScriptedDialogs), the profile's accepted error classes, a client
// certificate with an encrypted key, and the host name sent to the server (SNI). The test's
// certificate is made trusted through SSL_CERT_FILE, which OpenSSL's default verify paths read.
// Termora itself over TLS: the secure pane's double click shows the server's certificate.
#include "testsupport/SessionTestSupport.h"
#include "testsupport/ProgramSessionDialogs.h"
#include "common/CSSLCertificateDialog.h"
#include "common/ControlId.h"

#include "platform/MessagePump.h"
#include "tests/peers/PeerFolder.h"
#include "tests/peers/PeerNetwork.h"
#include "tests/peers/PeerProcess.h"
#include "platform/ModalDialog.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "tests/peers/PeerPatience.h"
#include "termora/engine/connection/TlsUpgrade.h"
#include "termora/model/SessionProfileOptions.h"
#include "tests/peers/PeerScriptRun.h"
#include "tests/peers/StunnelServer.h"
#include "termora/dialogs/CTermoraConnectDialog.h"
#include "termora/model/CTermoraPersistentData.h"
#include "tests/peers/TermoraSandbox.h"
#include "termora/model/TerminalFamilies.h"

#include <QTimer>
#include <csignal>

#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QProcess>
#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <openssl/ssl.h>

using namespace sessiontest;

using CertIds = CSSLCertificateDialog::Control;

namespace {

constexpr std::uint32_t kTls12 = 5; // SSLOptions protocol choice
constexpr int kSecurePane = 1;      // the status bar's pane of the secure icon

class TlsSessionPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseProgramDialogs(bed.frame);
        openssl = PeerProcess::find(QStringLiteral("openssl"));
        if (openssl.isEmpty())
            GTEST_FAIL() << "openssl (package openssl) is not installed";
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
    // goes to the session. The session dials the host name given, on the port given (0: one the
    // system picks).
    void StartServer(const QStringList& extra = {},
                     const QString& hostName = QStringLiteral("127.0.0.1"), unsigned onPort = 0)
    {
        const QStringList arguments{"-cert", folder.path("cert.pem"), "-key",
                                    folder.path("key.pem"), "-naccept", "1"};
        port = peers::startOpensslServer(peer, openssl, arguments + extra, onPort);
        ASSERT_NE(port, 0u) << peer.describe().toStdString();
        bed.profile->Host = QStringLiteral("%1:%2").arg(hostName).arg(port);
        bed.profile->SSLOptions = kTls12;
    }

    // The certificate file's SHA-256 fingerprint as openssl prints it ("AB:CD:...").
    QString Sha256Fingerprint(const QString& file)
    {
        QProcess x509;
        x509.start(openssl, {"x509", "-noout", "-fingerprint", "-sha256", "-in", file});
        if (!x509.waitForFinished(PeerProcess::kDeadlineMs))
            return QString();
        const QString line = QString::fromLatin1(x509.readAllStandardOutput()).trimmed();
        return line.mid(line.indexOf(u'=') + 1);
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
            [&] {
                return (session->TlsSession() != nullptr && !session->TlsHandshakePending())
                    || session->IsMarkedForClosing();
            },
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

// A certificate that does not check out is shown in the dialog: Accept goes on (the profile's
// accepted error classes stay as they are), Reject closes the connection without a message box.
TEST_F(TlsSessionPeerTest, CertificatesThatDoNotCheckOutAreShownForTheUserToDecide)
{
    struct
    {
        const char* name;
        QString names;
        bool trusted;
        int answer;
        const char* reason;
        std::uint32_t remembered;
    } cases[] = {
        {"not trusted, rejected", QStringLiteral("IP:127.0.0.1"), false, QDialog::Rejected,
         "self-signed certificate", 0},
        {"not trusted, accepted", QStringLiteral("IP:127.0.0.1"), false, QDialog::Accepted,
         "self-signed certificate", 0},
        {"another host, rejected", QStringLiteral("DNS:elsewhere.test"), true, QDialog::Rejected,
         "mismatch", 0},
        {"another host, accepted", QStringLiteral("DNS:elsewhere.test"), true, QDialog::Accepted,
         "mismatch", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeCertificate(c.names, c.trusted);
        StartServer();
        testsupport::ScriptedMessageBoxes boxes{};
        testsupport::ScriptedDialogs dialogs{c.answer};
        ConnectAndHandshake();

        ASSERT_EQ(dialogs.shown().size(), 1u);
        const auto& shown = dialogs.shown()[0];
        EXPECT_EQ(shown.name, ControlName(CertIds::Dialog));
        EXPECT_EQ(shown.fields.value(ControlName(CertIds::IssuedTo)), QStringLiteral("termora test\n"));
        const QString reason = shown.fields.value(ControlName(CertIds::VerifyMessage));
        EXPECT_TRUE(reason.startsWith(QStringLiteral("Certificate verification failed, reason: ")))
            << reason.toStdString();
        EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << reason.toStdString();
        EXPECT_EQ(shown.fields.value("1"), QStringLiteral("&Accept"));
        EXPECT_EQ(shown.fields.value("2"), QStringLiteral("&Reject"));
        EXPECT_TRUE(boxes.requests().empty());

        if (c.answer == QDialog::Accepted) {
            EXPECT_EQ(session->State(), SocketStateConnected);
            EXPECT_FALSE(session->IsMarkedForClosing());
            EXPECT_EQ(session->StatusMessage(),
                      QStringLiteral("Connected to 127.0.0.1 port %1").arg(port));
        } else {
            EXPECT_EQ(session->State(), SocketStateIdle);
            EXPECT_TRUE(session->IsMarkedForClosing());
        }
        EXPECT_EQ(bed.profile->SSLOptions, kTls12 | c.remembered);
        if (c.remembered != 0) {
            EXPECT_TRUE(bed.profile->Modified);
        }

        session.reset();
        peer.stop();
        bed.profile->Modified = false;
        qunsetenv("SSL_CERT_FILE");
    }
}

// Accepting a self-signed certificate remembers that certificate for the host and port, not the
// whole error class: it connects again without a question, and another self-signed certificate
// there is asked about again, with word that it changed and both fingerprints; only Accept
// replaces the one remembered.
TEST_F(TlsSessionPeerTest, AnAcceptedCertificateIsRememberedForItsHostNotItsErrorClass)
{
    struct Step
    {
        const char* name;
        bool newCertificate;
        int answer;             // -1: no dialog expected
        bool connects;
        bool changed;           // the dialog says the certificate changed
    };
    const Step steps[] = {
        {"first time, accepted", true, QDialog::Accepted, true, false},
        {"the same certificate", false, -1, true, false},
        {"another certificate, rejected", true, QDialog::Rejected, false, true},
        {"another certificate, accepted", false, QDialog::Accepted, true, true},
        {"that one again", false, -1, true, false},
    };
    // The first start takes a port; the others keep it, where the remembered certificate is.
    unsigned samePort = 0;
    QString acceptedPrint;
    QString presentedPrint;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.newCertificate) {
            MakeCertificate(QStringLiteral("IP:127.0.0.1"), false);
            presentedPrint = Sha256Fingerprint(folder.path("cert.pem"));
        }
        StartServer({}, QStringLiteral("127.0.0.1"), samePort);
        samePort = port;
        testsupport::ScriptedDialogs dialogs;
        if (step.answer >= 0)
            dialogs.push(step.answer);
        ConnectAndHandshake();
        ASSERT_EQ(dialogs.shown().size(), step.answer >= 0 ? 1u : 0u);
        if (step.answer >= 0) {
            const QString message = dialogs.shown()[0].fields.value(ControlName(CertIds::VerifyMessage));
            EXPECT_EQ(message.startsWith(QStringLiteral(
                          "WARNING: the server's certificate changed since it was accepted.\n")),
                      step.changed)
                << message.toStdString();
            if (step.changed) {
                EXPECT_TRUE(message.contains(QStringLiteral("Accepted: ") + acceptedPrint + u'\n'))
                    << message.toStdString();
                EXPECT_TRUE(message.contains(QStringLiteral("Now: ") + presentedPrint + u'\n'))
                    << message.toStdString();
            }
            EXPECT_TRUE(message.contains(QStringLiteral("self-signed certificate")))
                << message.toStdString();
        }
        if (step.answer == QDialog::Accepted)
            acceptedPrint = presentedPrint;
        EXPECT_EQ(session->State() == SocketStateConnected, step.connects)
            << session->StatusMessage().toStdString();
        EXPECT_EQ(bed.profile->SSLOptions, kTls12);
        session.reset();
        peer.stop();
    }
}

// While the certificate waits for the user's verdict the dialog's loop runs timers and macros:
// nothing typed meanwhile may reach a server the user then rejects, and a connection closed
// meanwhile leaves nothing behind to crash on.
TEST_F(TlsSessionPeerTest, NothingReachesTheServerWhileItsCertificateIsJudged)
{
    struct
    {
        const char* name;
        int answer;
        bool closeMeanwhile;
        bool typedArrives;
    } cases[] = {
        {"rejected", QDialog::Rejected, false, false},
        {"accepted", QDialog::Accepted, false, true},
        {"closed during the dialog", QDialog::Accepted, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeCertificate(QStringLiteral("IP:127.0.0.1"), false);
        StartServer();
        testsupport::ScriptedMessageBoxes boxes{};
        session = bed.MakeSession();
        session->capture = false;
        session->SetShown(true);
        // Typed text that base64 in the server's own output cannot contain.
        const QString typed = QStringLiteral("Z!x!");
        auto previous = platform::setModalDialogHandler([&](QDialog&) {
            for (QChar character : typed)
                session->TypeCharacter(character.unicode());
            if (c.closeMeanwhile)
                session->CloseConnection(true);
            return c.answer;
        });
        ASSERT_TRUE(session->AttachAndConnect(&bed.document, &bed.view));
        platform::pumpUntil(
            [&] {
                return (session->TlsSession() != nullptr && !session->TlsHandshakePending())
                    || session->IsMarkedForClosing();
            },
            kWaitMs);
        platform::setModalDialogHandler(previous);
        EXPECT_EQ(session->TlsSession() != nullptr, c.answer == QDialog::Accepted && !c.closeMeanwhile);
        if (c.typedArrives) {
            EXPECT_TRUE(peer.waitForOutput(typed.toLatin1())) << peer.describe().toStdString();
        } else {
            platform::pumpUntil([] { return false; }, 300);
            EXPECT_FALSE(peer.output().contains(typed.toLatin1())) << peer.describe().toStdString();
            EXPECT_TRUE(session->IsMarkedForClosing());
        }
        session.reset();
        peer.stop();
        qunsetenv("SSL_CERT_FILE");
    }
}

// An accepted error class passes without a question, and loosens only what it names.
TEST_F(TlsSessionPeerTest, AcceptedErrorClassesLoosenOnlyWhatTheyName)
{
    struct
    {
        const char* name;
        QString names;
        std::uint32_t accepted;
        bool asked;
    } cases[] = {
        {"self-signed accepted", QStringLiteral("IP:127.0.0.1"), sslopt::AcceptSelfSigned, false},
        {"self-signed accepted, another host", QStringLiteral("DNS:elsewhere.test"),
         sslopt::AcceptSelfSigned, true},
        {"expiry accepted", QStringLiteral("IP:127.0.0.1"), sslopt::AcceptExpired, true},
        {"any invalid accepted", QStringLiteral("DNS:elsewhere.test"),
         sslopt::AcceptAnyInvalid | sslopt::AcceptSelfSigned, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeCertificate(c.names, false);
        StartServer();
        bed.profile->SSLOptions |= c.accepted;
        testsupport::ScriptedDialogs dialogs{QDialog::Rejected};
        ConnectAndHandshake();

        EXPECT_EQ(dialogs.shown().size(), c.asked ? 1u : 0u);
        EXPECT_EQ(session->State(), c.asked ? SocketStateIdle : SocketStateConnected);
        if (!c.asked) {
            EXPECT_EQ(SSL_get_verify_result(session->TlsSession()), X509_V_OK);
        }

        session.reset();
        peer.stop();
    }
}

// A TLS 1.3 session whose cipher list names only TLS 1.3 suites: they reach the library's TLS 1.3
// list, so the session agrees on the suite named (not the library's first choice), and a server
// that offers none of them refuses the handshake.
TEST_F(TlsSessionPeerTest, ATls13CipherListChoosesTheSuite)
{
    constexpr std::uint32_t kTls13 = 6;
    struct
    {
        const char* name;
        const char* serverSuites;
        bool connects;
    } cases[] = {
        {"offered", "TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256", true},
        {"not offered", "TLS_AES_256_GCM_SHA384", false},
    };
    MakeCertificate(QStringLiteral("IP:127.0.0.1"), true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartServer({"-tls1_3", "-ciphersuites", QString::fromLatin1(c.serverSuites)});
        bed.profile->SSLOptions = kTls13;
        bed.profile->CipherList = QStringLiteral("TLS_CHACHA20_POLY1305_SHA256");
        testsupport::ScriptedMessageBoxes boxes;
        ConnectAndHandshake();
        if (c.connects) {
            ASSERT_EQ(session->State(), SocketStateConnected)
                << session->StatusMessage().toStdString();
            EXPECT_STREQ(SSL_get_version(session->TlsSession()), "TLSv1.3");
            EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(session->TlsSession())),
                         "TLS_CHACHA20_POLY1305_SHA256");
            EXPECT_TRUE(boxes.requests().empty());
        } else {
            EXPECT_NE(session->State(), SocketStateConnected);
        }
        session.reset();
        peer.stop();
    }
}

// With "show the certificate" a certificate that checks out is shown for information: one OK
// button and no reason.
TEST_F(TlsSessionPeerTest, ACertificateThatChecksOutIsShownWhenAskedFor)
{
    MakeCertificate(QStringLiteral("IP:127.0.0.1"), true);
    StartServer();
    bed.profile->SSLOptions |= sslopt::ShowCertificate;
    testsupport::ScriptedDialogs dialogs{QDialog::Accepted};
    ConnectAndHandshake();

    ASSERT_EQ(dialogs.shown().size(), 1u);
    const auto& shown = dialogs.shown()[0];
    EXPECT_EQ(shown.fields.value("1"), QStringLiteral("OK"));
    EXPECT_FALSE(shown.fields.contains("2"));
    EXPECT_TRUE(shown.fields.value(ControlName(CertIds::VerifyMessage)).isEmpty());
    EXPECT_TRUE(shown.fields.value(ControlName(CertIds::ProtocolAndCipher)).startsWith(QStringLiteral("TLSv1.")));
    EXPECT_EQ(session->State(), SocketStateConnected);
    EXPECT_EQ(bed.profile->SSLOptions, kTls12 | sslopt::ShowCertificate);
}

// A client certificate whose key is encrypted: the profile's pass phrase opens it and the server,
// which insists on a client certificate it trusts, lets the session in. A wrong pass phrase stops
// the connect before any socket exists, and says so.
TEST_F(TlsSessionPeerTest, AClientCertificateWithAnEncryptedKeyLogsIn)
{
    MakeCertificate(QStringLiteral("IP:127.0.0.1"), true);
    QByteArray errors;
    ASSERT_TRUE(PeerProcess::run(
        openssl,
        {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-keyout",
         folder.path("client-key.pem"), "-passout", "pass:open sesame", "-out",
         folder.path("client-cert.pem"), "-days", "2", "-subj", "/CN=termora client"},
        &errors))
        << errors.toStdString();
    QFile certificate(folder.path("client-cert.pem"));
    QFile key(folder.path("client-key.pem"));
    ASSERT_TRUE(certificate.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly));
    ASSERT_TRUE(folder.write("client.pem", certificate.readAll() + key.readAll()));

    bed.profile->ClientCertificateFile = folder.path("client.pem");
    bed.profile->SSLOptions = kTls12;
    // A wrong pass phrase, or none: one box, which says that the key's pass phrase was not
    // accepted (and shows no pass phrase).
    for (const QString& wrong : {QStringLiteral("wrong"), QString()}) {
        SCOPED_TRACE(wrong.toStdString());
        bed.profile->ClientCertificatePassword = wrong;
        testsupport::ScriptedMessageBoxes boxes{platform::IDOK, platform::IDOK};
        auto refused = bed.MakeSession();
        EXPECT_FALSE(refused->PrepareTls());
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].text,
                  QStringLiteral("Error loading private key file '%1': the key's pass phrase was "
                                 "not accepted.")
                      .arg(folder.path("client.pem")));
        EXPECT_EQ(refused->StatusMessage(), boxes.requests()[0].text);
    }

    StartServer({"-Verify", "1", "-CAfile", folder.path("client-cert.pem")});
    bed.profile->ClientCertificateFile = folder.path("client.pem");
    bed.profile->ClientCertificatePassword = QStringLiteral("open sesame");
    ConnectAndHandshake();
    ASSERT_EQ(session->State(), SocketStateConnected) << session->StatusMessage().toStdString();
    peer.write("client-ok\r\n");
    ASSERT_TRUE(platform::pumpUntil([&] { return ScreenShows(QStringLiteral("client-ok")); },
                                    kWaitMs))
        << peer.describe().toStdString();
    EXPECT_TRUE(platform::pumpUntil(
        [&] { return (peer.output() + peer.errors()).contains("termora client"); }, kWaitMs))
        << peer.describe().toStdString();
}

// stunnel limited to TLS 1.2, reached by a profile whose TLS the Connect dialog chose: that
// choice accepts TLS 1.2 and up.
TEST_F(TlsSessionPeerTest, TheConnectDialogsTlsChoiceReachesAServerLimitedToTls12)
{
    ASSERT_FALSE(StunnelServer::program().isEmpty()) << "stunnel (package stunnel4) is not installed";
    MakeCertificate(QStringLiteral("IP:127.0.0.1"), true);
    StunnelServer server;
    ASSERT_TRUE(server.start({folder.path("cert.pem"), folder.path("key.pem"),
                              QStringLiteral("TLSv1.2"), QString()}))
        << server.describe().toStdString();

    bed.profile->Host = QStringLiteral("127.0.0.1:%1").arg(server.port());
    bed.profile->SSLOptions = 0;
    bed.store->AddSessionProfile(bed.profile, true);
    bed.store->configuration.sessionName = bed.profile->Name;
    {
        CTermoraConnectDialog dialog(*bed.store);
        auto previous = platform::setModalDialogHandler([](QDialog& shown) {
            shown.findChild<QAbstractButton*>(ControlName(CTermoraConnectDialog::Control::Tls))->click();
            shown.accept();
            return shown.result();
        });
        const bool connect = dialog.DoModal();
        platform::setModalDialogHandler(previous);
        ASSERT_TRUE(connect);
    }
    bed.profile = bed.store->FindSessionProfile(bed.profile->Name);
    ASSERT_NE(bed.profile, nullptr);

    testsupport::ScriptedMessageBoxes boxes;
    ConnectAndHandshake();
    ASSERT_EQ(session->State(), SocketStateConnected) << session->StatusMessage().toStdString();
    EXPECT_STREQ(SSL_get_version(session->TlsSession()), "TLSv1.2");
    session->TypeCharacter(u'K');
    EXPECT_TRUE(platform::pumpUntil([&] { return ScreenShows(QStringLiteral("K")); }, kWaitMs))
        << server.describe().toStdString();
    EXPECT_TRUE(boxes.requests().empty());
}

// A server that requires a client certificate the profile does not have ends the connection with
// an alert (after the TLS 1.3 handshake, at the first read): the message names it.
TEST_F(TlsSessionPeerTest, AMissingClientCertificateNamesTheServersAlert)
{
    ASSERT_FALSE(StunnelServer::program().isEmpty()) << "stunnel (package stunnel4) is not installed";
    MakeCertificate(QStringLiteral("IP:127.0.0.1"), true);
    StunnelServer server;
    ASSERT_TRUE(server.start({folder.path("cert.pem"), folder.path("key.pem"), QString(),
                              folder.path("cert.pem")}))
        << server.describe().toStdString();
    bed.profile->Host = QStringLiteral("127.0.0.1:%1").arg(server.port());
    bed.profile->SSLOptions = kTls12;

    testsupport::ScriptedMessageBoxes boxes{platform::IDOK};
    ConnectAndHandshake();
    ASSERT_TRUE(platform::pumpUntil([&] { return session->IsMarkedForClosing(); }, kWaitMs))
        << server.describe().toStdString();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.requests()[0].text.contains(QStringLiteral("certificate required")))
        << boxes.requests()[0].text.toStdString();
    EXPECT_EQ(session->StatusMessage(), boxes.requests()[0].text);
}

// The host's name goes to the server in the handshake: s_server switches to the certificate for
// that name, which checks out, where its default certificate names another host.
TEST_F(TlsSessionPeerTest, TheHostNameReachesTheServer)
{
    QByteArray errors;
    ASSERT_TRUE(PeerProcess::run(
        openssl,
        {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
         "-keyout", folder.path("named-key.pem"), "-out", folder.path("named-cert.pem"), "-days",
         "2", "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost"},
        &errors))
        << errors.toStdString();
    MakeCertificate(QStringLiteral("DNS:elsewhere.test"), false);
    qputenv("SSL_CERT_FILE", folder.path("named-cert.pem").toLocal8Bit());
    StartServer({"-servername", "localhost", "-servername_fatal", "-cert2",
                 folder.path("named-cert.pem"), "-key2", folder.path("named-key.pem")},
                QStringLiteral("localhost"));
    testsupport::ScriptedDialogs dialogs{QDialog::Rejected};
    ConnectAndHandshake();

    EXPECT_TRUE(dialogs.shown().empty());
    ASSERT_EQ(session->State(), SocketStateConnected) << session->StatusMessage().toStdString();
    EXPECT_TRUE(peer.waitForOutput("Switching server context")) << peer.describe().toStdString();
}

} // namespace

// "sslconnect" on a plain connection to s_server: the window goes on while the server is held
// (a timer fires, the script waits), the script goes on once the connection is secured and
// types over TLS; when the handshake fails the failure is reported and the script's next
// statement, which would type a password, never runs. The version named is the highest the
// session offers: TLS 1.3 reaches a server limited to TLS 1.2 as well as one limited to TLS 1.3;
// TLS 1.2 does not reach a server that speaks only TLS 1.3.
TEST_F(TlsSessionPeerTest, SslConnectSecuresAPlainConnectionWithoutHoldingTheWindow)
{
    MakeCertificate(QStringLiteral("IP:127.0.0.1"), true);
    struct Case
    {
        const char* name;
        const char* version; // the highest version the session's context offers
        int code;
        QStringList serverOptions;
        const char* negotiated; // empty: refused
    };
    const Case cases[] = {
        {"TLS 1.2 at a server of both", "TLSv1.2", 5, {}, "TLSv1.2"},
        {"TLS 1.3 at a server limited to TLS 1.2", "TLSv1.3", 6, {"-tls1_2"}, "TLSv1.2"},
        {"TLS 1.3 at a server limited to TLS 1.3", "TLSv1.3", 6, {"-tls1_3"}, "TLSv1.3"},
        {"TLS 1.2 at a server limited to TLS 1.3", "TLSv1.2", 5, {"-tls1_3"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartServer(c.serverOptions);
        bed.profile->SSLOptions = 0; // plain until the script secures it
        session = bed.MakeSession();
        session->capture = false;
        session->SetShown(true);
        ASSERT_TRUE(session->AttachAndConnect(&bed.document, &bed.view));
        ASSERT_TRUE(platform::pumpUntil(
            [&] { return session->State() == SocketStateConnected; }, kWaitMs));

        peertest::PeerScriptRun run;
        run.frame.sessions.startTls = [this](SessionAutomation&, int code,
                                             std::function<void(const QString&)> done) {
            TlsUpgrade::Start(*session, code, std::move(done));
        };
        const QString path = run.Write(QStringLiteral("sslconnect \"%1\"\n"
                                                      "type \"pw-typed\"\n"
                                                      "$after = 1\n")
                                           .arg(QLatin1String(c.version))
                                           .toUtf8()
                                           .constData());
        // OK to the session's failure message and to the script's report.
        testsupport::ScriptedMessageBoxes boxes {platform::IDOK, platform::IDOK};
        peer.signal(SIGSTOP);
        // The loop is looked at once the script has begun the handshake (how soon depends on
        // the machine's load); the stopped server keeps it pending until it goes on.
        bool fired = false;
        QTimer during;
        during.setInterval(10);
        QObject::connect(&during, &QTimer::timeout, [&] {
            if (!session->TlsHandshakePending())
                return;
            during.stop();
            fired = true;
            // Not shown as secured before it is.
            session->Presentation().UpdateStatusPanes();
            EXPECT_EQ(bed.frame.paneIcons[kSecurePane].first, SessionFrame::StatusIcon::None);
            EXPECT_EQ(run.Value(QStringLiteral("$after")), QStringLiteral("<unset>"));
            peer.signal(SIGCONT);
        });
        during.start();
        const bool ended = run.Run(*session, path, kWaitMs, [] { return false; });
        peer.signal(SIGCONT);
        ASSERT_TRUE(ended) << peer.describe().toStdString();
        EXPECT_TRUE(fired) << "the loop turned during the handshake";
        EXPECT_EQ(run.frame.sessions.log, QStringList {QStringLiteral("tls %1").arg(c.code)});
        if (*c.negotiated) {
            EXPECT_EQ(run.Value(QStringLiteral("$after")), QStringLiteral("1"));
            ASSERT_NE(session->TlsSession(), nullptr);
            EXPECT_STREQ(SSL_get_version(session->TlsSession()), c.negotiated);
            session->Presentation().UpdateStatusPanes();
            EXPECT_EQ(bed.frame.paneIcons[kSecurePane].first, SessionFrame::StatusIcon::Secure);
            EXPECT_TRUE(peer.waitForOutput("pw-typed")) << peer.describe().toStdString();
            EXPECT_TRUE(boxes.requests().empty());
        } else {
            EXPECT_EQ(run.Value(QStringLiteral("$after")), QStringLiteral("<unset>"));
            EXPECT_EQ(session->State(), SocketStateIdle);
            ASSERT_EQ(boxes.requests().size(), 2u);
            EXPECT_TRUE(boxes.requests()[0].text.startsWith(
                QStringLiteral("%1 handshake failure: ").arg(QLatin1String(c.version))))
                << boxes.requests()[0].text.toStdString();
            EXPECT_TRUE(boxes.requests()[1].text.endsWith(boxes.requests()[0].text));
            EXPECT_FALSE(peer.output().contains("pw-typed"));
        }
        peer.stop();
        session.reset();
    }
}


namespace {

// Termora itself, with a session over TLS: a double click on the status bar's secure pane shows
// the server's certificate for the user to look at (OK only).
TEST(TlsFramePeerTest, ADoubleClickOnTheSecurePaneShowsTheServersCertificate)
{
    TermoraSandbox::InstallApplication();
    const QString openssl = PeerProcess::find(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        GTEST_FAIL() << "openssl (package openssl) is not installed";
    PeerFolder folder;
    QByteArray errors;
    ASSERT_TRUE(folder.makeCertificate(openssl, "/CN=termora test", QStringLiteral("IP:127.0.0.1"),
                                       &errors))
        << errors.toStdString();
    qputenv("SSL_CERT_FILE", folder.path("cert.pem").toLocal8Bit());
    PeerProcess server;
    const unsigned port = peers::startOpensslServer(
        server, openssl,
        {"-cert", folder.path("cert.pem"), "-key", folder.path("key.pem"), "-naccept", "1"});
    ASSERT_NE(port, 0u) << server.describe().toStdString();

    // Last: the program ends before its host.
    TermoraSandbox termora;
    ASSERT_NO_FATAL_FAILURE(termora.Prepare());
    ASSERT_NO_FATAL_FAILURE(TermoraSandbox::NoConnectDialogAtStart());
    ASSERT_NO_FATAL_FAILURE(termora.Start({}));
    CTermoraPersistentData& store = *termora.app->GetPersistentData();
    auto profile = std::make_shared<CTermoraSessionProfile>(store);
    profile->SetName(store, QStringLiteral("Secure"));
    profile->Host = QStringLiteral("127.0.0.1:%1").arg(port);
    profile->SetTerminalType(store, kFamilyVt220, 24, 80);
    profile->SSLOptions = kTls12;
    store.AddSessionProfile(profile, false);
    CTermoraSession* session = termora.frame->OpenSession(-1, profile);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return session->TlsSession() != nullptr && !session->TlsHandshakePending(); },
        kWaitMs))
        << session->StatusMessage().toStdString();

    testsupport::ScriptedDialogs dialogs {QDialog::Accepted};
    QWidget* pane = termora.frame->StatusPaneLabel(kSecurePane);
    const QPointF at(pane->width() / 2.0, pane->height() / 2.0);
    QMouseEvent click(QEvent::MouseButtonDblClick, at, pane->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane, &click);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_TRUE(dialogs.shown()[0].fields.value(ControlName(CertIds::IssuedTo)).contains(QStringLiteral("termora test")));
    EXPECT_EQ(dialogs.shown()[0].fields.value("1"), QStringLiteral("OK"));
    EXPECT_FALSE(dialogs.shown()[0].fields.contains("2"));
    qunsetenv("SSL_CERT_FILE");
}

} // namespace
