// The FTP control connection's TLS against `openssl s_server`: the verdict on the server's
// certificate (host name and chain verified; the user asked only when that fails, and a refusal
// ends the connection, the question asked by the windows), explicit and implicit TLS.
#include "orvaneftp/engine/protocol/CFtpSocket.h"
#include "orvaneftp/engine/protocol/CFtpTlsContexts.h"
#include "orvaneftp/engine/app/FtpStrings.h"
#include "orvaneftp/engine/tests/FtpSocketOwnerRecorder.h"
#include "common/CSSLCertificateDialog.h"
#include "common/ControlId.h"
#include "platform/ModalDialog.h"
#include "tests/peers/FtpPeerWindows.h"
#include "tests/peers/PeerFolder.h"
#include "tests/peers/PeerNetwork.h"
#include "tests/peers/PeerProcess.h"
#include "testsupport/ScriptedDialogs.h"

#include <QDialog>

#include <gtest/gtest.h>

#include <openssl/ssl.h>

using CertIds = CSSLCertificateDialog::Control;

namespace {

struct FtpCertificateCase
{
    const char* what;
    const char* altNames;   // of the server's certificate
    bool implicitTls;
    int answer;             // the user's answer, when asked
    int expectedCode;       // what the handshake reports
    std::size_t dialogs;    // how often the user is asked
    bool trusted = true;    // whether the client trusts the certificate's chain
    const char* reasons = nullptr; // what the question names, when it says
};

TEST(FtpSocketTlsPeerTest, ServerCertificateIsJudgedByChainAndHostName)
{
    const QString openssl = PeerProcess::find("openssl");
    if (openssl.isEmpty())
        GTEST_FAIL() << "openssl (package openssl) is not installed";
    InstallFtpStringTables();

    const std::vector<FtpCertificateCase> cases = {
        {"matching address", "IP:127.0.0.1", false, QDialog::Rejected, 200, 0},
        {"matching address, implicit TLS", "IP:127.0.0.1", true, QDialog::Rejected, 200, 0},
        {"other host name, refused", "DNS:ftp.invalid", false, QDialog::Rejected, 920, 1},
        {"other host name, accepted", "DNS:ftp.invalid", false, QDialog::Accepted, 200, 1},
        {"other host name, implicit TLS, refused", "DNS:ftp.invalid", true, QDialog::Rejected,
         920, 1},
        // An untrusted chain and another name: the question names both reasons.
        {"self-signed, other host name", "DNS:ftp.invalid", false, QDialog::Rejected, 920, 1, false,
         "'self-signed certificate', 'IP address mismatch'"},
    };
    for (const FtpCertificateCase& certificateCase : cases) {
        SCOPED_TRACE(certificateCase.what);
        PeerFolder folder;
        ASSERT_TRUE(folder.isValid());
        QByteArray errors;
        ASSERT_TRUE(folder.makeCertificate(openssl, "/CN=ftp test",
                                           QString::fromLatin1(certificateCase.altNames), &errors))
            << errors.toStdString();
        PeerProcess server;
        const unsigned port = peers::startOpensslServer(
            server, openssl,
            {"-cert", folder.path("cert.pem"), "-key", folder.path("key.pem"), "-naccept", "1"});
        ASSERT_NE(port, 0u) << server.describe().toStdString();

        // The chain is trusted (unless the case says otherwise): only the name decides.
        SSL_CTX* context = CFtpTlsContexts::Create(CFtpTlsContexts::Any);
        ASSERT_NE(context, nullptr);
        if (certificateCase.trusted) {
            ASSERT_EQ(SSL_CTX_load_verify_locations(
                          context, folder.path("cert.pem").toLocal8Bit().constData(), nullptr),
                      1);
        }

        testsupport::ScriptedDialogs dialogs{certificateCase.answer};
        FtpPeerWindows windows;
        FtpSocketOwnerRecorder owner;
        owner.windows = &windows;
        owner.settings.host = QStringLiteral("127.0.0.1");
        owner.settings.port = std::uint16_t(port);
        owner.tlsContext = context;
        {
            CFtpSocket control;
            control.SetOwner(&owner, false);
            control.SetImplicitTls(certificateCase.implicitTls);
            ASSERT_EQ(control.Open(1), 200);
            ASSERT_EQ(control.Connect(), 200);
            if (!certificateCase.implicitTls) {
                ASSERT_TRUE(owner.waitForReplies(1));
                ASSERT_EQ(owner.lastCode(), 200);
                owner.replies.clear();
                control.StartControlTls(context);
            }
            ASSERT_TRUE(owner.waitForReplies(1)) << server.describe().toStdString();
            EXPECT_EQ(owner.codes(), std::vector<int>{certificateCase.expectedCode})
                << owner.log.join('|').toStdString();
            EXPECT_EQ(owner.replies[0].closeFlag, 1);
            EXPECT_EQ(dialogs.shown().size(), certificateCase.dialogs);
            for (const auto& shown : dialogs.shown()) {
                EXPECT_EQ(shown.caption, QStringLiteral("SSL Server Certificate Details - Orvane FTP"));
                if (certificateCase.reasons != nullptr) {
                    EXPECT_TRUE(shown.fields.value(ControlName(CertIds::VerifyMessage)).contains(QString::fromLatin1(certificateCase.reasons)))
                        << shown.fields.value(ControlName(CertIds::VerifyMessage)).toStdString();
                }
            }
            EXPECT_EQ(owner.certificateChecks, 1);

            if (certificateCase.expectedCode == 200) {
                const QByteArray noop = "NOOP\r\n";
                control.SetSendBuffer(noop.constData(), int(noop.size()));
                control.OnSend(0);
                EXPECT_TRUE(server.waitForOutput("NOOP")) << server.describe().toStdString();
                EXPECT_TRUE(owner.logHas(QStringLiteral("Encrypted control connection established")));
            }
            control.Close();
        }
        server.stop();
        SSL_CTX_free(context);
    }
}

// Implicit TLS with a certificate the user is asked about: the question stays open past the
// connect time-out (the document's timer checks the time-outs meanwhile, here far past it), and
// no time-out ends the connection under it; Accept then goes on with the connection.
TEST(FtpSocketTlsPeerTest, NoTimeOutRunsWhileTheCertificateQuestionIsOpen)
{
    const QString openssl = PeerProcess::find("openssl");
    if (openssl.isEmpty())
        GTEST_FAIL() << "openssl (package openssl) is not installed";
    InstallFtpStringTables();
    PeerFolder folder;
    ASSERT_TRUE(folder.isValid());
    QByteArray errors;
    ASSERT_TRUE(folder.makeCertificate(openssl, "/CN=ftp test", QStringLiteral("DNS:ftp.invalid"), &errors))
        << errors.toStdString();
    PeerProcess server;
    const unsigned port = peers::startOpensslServer(
        server, openssl, {"-cert", folder.path("cert.pem"), "-key", folder.path("key.pem"), "-naccept", "1"});
    ASSERT_NE(port, 0u) << server.describe().toStdString();
    SSL_CTX* context = CFtpTlsContexts::Create(CFtpTlsContexts::Any);
    ASSERT_NE(context, nullptr);

    FtpPeerWindows windows;
    FtpSocketOwnerRecorder owner;
    owner.windows = &windows;
    owner.settings.host = QStringLiteral("127.0.0.1");
    owner.settings.port = std::uint16_t(port);
    owner.settings.connectTimeout = 2;
    owner.settings.retries = 1;
    owner.tlsContext = context;
    {
        CFtpSocket control;
        control.SetOwner(&owner, false);
        control.SetImplicitTls(true);
        int questions = 0;
        bool lived = false;
        const platform::ModalDialogHandler previous = platform::setModalDialogHandler([&](QDialog&) {
            ++questions;
            // The user reads the certificate for a minute: the time-out checks come every second.
            for (std::uint32_t later = 1000; later <= 60000; later += 1000)
                control.CheckTimeouts(control.ActivityTick() + later);
            lived = control.IsConnected();
            return int(QDialog::Accepted);
        });
        ASSERT_EQ(control.Open(1), 200);
        ASSERT_EQ(control.Connect(), 200);
        const bool replied = owner.waitForReplies(1);
        platform::setModalDialogHandler(previous);
        ASSERT_TRUE(replied) << owner.log.join('|').toStdString();
        EXPECT_EQ(questions, 1);
        EXPECT_TRUE(lived) << owner.log.join('|').toStdString();
        EXPECT_EQ(owner.codes(), std::vector<int>{200}) << owner.log.join('|').toStdString();
        EXPECT_FALSE(owner.logHas(QStringLiteral("Timeout connecting"))) << owner.log.join('|').toStdString();

        const QByteArray noop = "NOOP\r\n";
        control.SetSendBuffer(noop.constData(), int(noop.size()));
        control.OnSend(0);
        EXPECT_TRUE(server.waitForOutput("NOOP")) << server.describe().toStdString();
        control.Close();
    }
    server.stop();
    SSL_CTX_free(context);
}

} // namespace
