// An FTP session against vsftpd, plain and over TLS (explicit with data connections that must
// resume the control connection's TLS session, and implicit), with passive and active data
// connections: log in, make a folder, upload, list, download, restart an interrupted download,
// rename, delete and remove the folder; every file compared byte for byte with the server's.
#include "orvaneftp/engine/protocol/FtpRequestType.h"
#include "orvaneftp/engine/protocol/FtpResultCode.h"
#include "orvaneftp/engine/tests/FtpSessionHarness.h"
#include "tests/peers/FtpPeerWindows.h"
#include "tests/peers/FtpPeerSessionFixture.h"
#include "tests/peers/FtpSessionDriver.h"
#include "tests/peers/VsftpdReuseFixture.h"
#include "tests/peers/VsftpdServer.h"

#include "testsupport/ScriptedDialogs.h"

#include <QDialog>
#include <QFile>

#include <gtest/gtest.h>

namespace {

namespace Type = FtpRequestType;

using VsftpdSessionForm = FtpPeerSessionForm<VsftpdServer>;

// The class supplies the three hooks that differ per server: whether it is missing, how it starts,
// and how the session logs in. The form under test comes from GetParam(), so one test body runs
// against each form, and Start and Login must read the same tls value or client and server would
// disagree on when TLS begins.
class FtpSessionVsftpdTest : public FtpPeerSessionFixture<VsftpdServer>
{
protected:
    QString Missing() const override { return VsftpdServer::missing(); }
    bool Start(QString& error) override
    {
        // True for both TLS forms, explicit and implicit; the plain server gets false for the
        // second start option.
        const bool tls = GetParam().tls != VsftpdServer::Tls::Plain;
        return server.start({GetParam().tls, tls, false}, error);
    }
    void Login(CFtpPersistentSession& session) override
    {
        // A plain form leaves tlsMode as it was. Implicit has its own constant, because there TLS
        // starts before any FTP command; the explicit forms take the other mode.
        if (GetParam().tls != VsftpdServer::Tls::Plain) {
            session.Profile().tlsMode = GetParam().tls == VsftpdServer::Tls::Implicit
                                            ? CFtpPersistentSession::kTlsModeImplicit
                                            : 6;
        }
        session.Profile().user = QStringLiteral("anonymous");
        session.SetPassword(QStringLiteral("guest@localhost"));
    }
};

// The steps form a chain: each works in the folder and on the files the ones before left behind,
// so most are ASSERTs that stop at the first failure. Moving one means checking the current folder
// and the names still on the server.
TEST_P(FtpSessionVsftpdTest, FolderAndFileRoundTrip)
{
    CFtpPersistentSession& session = harness->session;
    FtpSessionDriver ftp(*harness);
    ASSERT_TRUE(ftp.Request(Type::kConnect)) << session.Result() << "\n" << Describe();
    EXPECT_TRUE(session.IsConnected());
    if (GetParam().tls != VsftpdServer::Tls::Plain) {
        EXPECT_TRUE(session.m_dataProtection);
        EXPECT_TRUE(harness->window.LinesOfKind(4).contains("PROT P"));
    }

    ASSERT_TRUE(ftp.Request(Type::kPwd)) << Describe();
    EXPECT_EQ(session.m_currentFolder, "/");
    ASSERT_TRUE(ftp.Request(Type::kCwd, "/pub")) << Describe();
    EXPECT_EQ(session.m_currentFolder, "/pub");
    ASSERT_TRUE(ftp.Request(Type::kMkd, "work")) << Describe();
    // The uploads, downloads and deletes below use bare names, so they depend on this being the
    // current folder. On disk it is work below server.uploadFolder().
    ASSERT_TRUE(ftp.Request(Type::kCwd, "/pub/work")) << Describe();

    // The bytes shift by one every 256: index 0 gives 0, while index 256 gives (1792 + 1) & 0xFF =
    // 1. A block lost, repeated or swapped therefore shows up in the comparison.
    const QByteArray payload = FtpSessionDriver::BinaryPayload();
    ASSERT_TRUE(ftp.Upload("data.bin", payload)) << session.Result() << "\n" << Describe();
    // Checked on the server's disk before anything is downloaded, so an upload error cannot be
    // hidden by a download that undoes it.
    EXPECT_EQ(FtpSessionDriver::FileBytes(server.uploadFolder() + "/work/data.bin"), payload);

    ASSERT_TRUE(ftp.Request(Type::kList, "/pub/work")) << Describe();
    EXPECT_TRUE(session.ListingText().contains("data.bin")) << session.ListingText().constData();

    QByteArray downloaded;
    ASSERT_TRUE(ftp.Download("data.bin", downloaded)) << session.Result() << "\n" << Describe();
    EXPECT_EQ(downloaded, payload);

    // A text file goes as TYPE A (automatic mode, by its extension); vsftpd keeps its bytes.
    const QByteArray text = "first line\r\nsecond line\r\n";
    ASSERT_TRUE(ftp.Upload("notes.txt", text)) << Describe();
    EXPECT_TRUE(harness->window.LinesOfKind(4).contains("TYPE A"));
    EXPECT_EQ(FtpSessionDriver::FileBytes(server.uploadFolder() + "/work/notes.txt"), text);
    QByteArray textBack;
    ASSERT_TRUE(ftp.Download("notes.txt", textBack)) << Describe();
    EXPECT_EQ(textBack, text);
    // Removed now because the folder must be empty for the RMD at the end.
    ASSERT_TRUE(ftp.Request(Type::kDele, "notes.txt")) << Describe();

    // Has to come before the rename, as it fetches data.bin by that name. A fatal failure inside a
    // helper returns only from the helper, so the macro is what ends the test here.
    ASSERT_NO_FATAL_FAILURE(ExpectRestartedDownload("data.bin", payload));

    ASSERT_TRUE(ftp.Request(Type::kRename, "data.bin", "renamed.bin")) << Describe();
    EXPECT_FALSE(QFile::exists(server.uploadFolder() + "/work/data.bin"));
    EXPECT_EQ(FtpSessionDriver::FileBytes(server.uploadFolder() + "/work/renamed.bin"), payload);
    ASSERT_TRUE(ftp.Request(Type::kDele, "renamed.bin")) << Describe();
    EXPECT_FALSE(QFile::exists(server.uploadFolder() + "/work/renamed.bin"));

    // A refused command leaves the session usable.
    ASSERT_TRUE(harness->Run(Type::kDele, "no-such-file"));
    EXPECT_EQ(session.Result(), 550);
    // Steps out of the folder first, so that "work" in the RMD is resolved against /pub.
    ASSERT_TRUE(ftp.Request(Type::kCdup)) << Describe();
    EXPECT_EQ(session.m_currentFolder, "/pub");
    ASSERT_TRUE(ftp.Request(Type::kRmd, "work")) << Describe();
    EXPECT_FALSE(QFile::exists(server.uploadFolder() + "/work"));

    ASSERT_TRUE(harness->Run(Type::kClose)) << Describe();
    EXPECT_FALSE(session.IsConnected());
}

// Each of the three TLS forms is paired with passive (true) and active (false) data connections.
// The name becomes the test's suffix, as in FolderAndFileRoundTrip/PlainPassive, so it must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Forms, FtpSessionVsftpdTest,
    ::testing::Values(VsftpdSessionForm{"PlainPassive", VsftpdServer::Tls::Plain, true},
                      VsftpdSessionForm{"PlainActive", VsftpdServer::Tls::Plain, false},
                      VsftpdSessionForm{"ExplicitPassive", VsftpdServer::Tls::Explicit, true},
                      VsftpdSessionForm{"ExplicitActive", VsftpdServer::Tls::Explicit, false},
                      VsftpdSessionForm{"ImplicitPassive", VsftpdServer::Tls::Implicit, true},
                      VsftpdSessionForm{"ImplicitActive", VsftpdServer::Tls::Implicit, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Adds nothing to the fixture; it gives the certificate tests a suite name of their own.
class FtpSessionVsftpdCertificate : public VsftpdReuseFixture
{
};

TEST_F(FtpSessionVsftpdCertificate, UntrustedCertificateIsAskedAndRejectionEndsTheSession)
{
    FtpSessionHarness harness(server.port());
    harness.session.Profile().user = QStringLiteral("anonymous");
    harness.session.SetPassword(QStringLiteral("guest@localhost"));
    harness.session.Profile().tlsMode = 6; // the system's trust only: the test's certificate is unknown
    FtpPeerWindows windows;
    harness.services.windows = &windows;
    // The answer has to be in place before the connect, since the certificate question comes up
    // while Run is still working.
    testsupport::ScriptedDialogs dialogs{QDialog::Rejected};
    ASSERT_TRUE(harness.Run(Type::kConnect));
    EXPECT_EQ(harness.session.Result(), 911);
    EXPECT_FALSE(harness.session.IsConnected());
    EXPECT_EQ(dialogs.shown().size(), 1u);
    // The rejection must come before the login: neither the user name nor the password may have
    // been sent.
    for (const auto& entry : harness.window.LinesOfKind(4))
        EXPECT_FALSE(entry.startsWith("USER") || entry.startsWith("PASS")) << entry.toStdString();
}

// Accepted in the dialog, the same certificate carries the session, its protected data
// connections included: nothing waits for an answer that never comes.
TEST_F(FtpSessionVsftpdCertificate, UntrustedCertificateAcceptedCarriesTheListing)
{
    FtpSessionHarness harness(server.port());
    harness.session.Profile().user = QStringLiteral("anonymous");
    harness.session.SetPassword(QStringLiteral("guest@localhost"));
    harness.session.Profile().tlsMode = 6;
    FtpPeerWindows windows;
    harness.services.windows = &windows;
    testsupport::ScriptedDialogs dialogs{QDialog::Accepted};
    ASSERT_TRUE(harness.Run(Type::kConnect));
    ASSERT_EQ(harness.session.Result(), 200);
    EXPECT_EQ(dialogs.shown().size(), 1u);
    // A listing needs a data connection, which makes its own TLS handshake with the server. The
    // dialog count is taken again afterwards, and still being 1 shows that the answer given at
    // connect covered this one too.
    ASSERT_TRUE(harness.Run(Type::kList, QStringLiteral("/")));
    EXPECT_EQ(harness.session.Result(), 200);
    EXPECT_EQ(dialogs.shown().size(), 1u) << "the data connections ask nothing more";
}

} // namespace
