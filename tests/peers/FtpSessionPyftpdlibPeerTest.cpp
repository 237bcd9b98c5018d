// An FTP session against pyftpdlib, plain and with explicit TLS, passive and active: log in,
// make a folder, upload and download in binary and in ASCII (pyftpdlib converts line ends in
// ASCII mode, so the files on its side show which type went out), list, restart an interrupted
// download, rename, delete and remove the folder; every file compared byte for byte with the
// server's.
#include "orvaneftp/engine/protocol/FtpRequestType.h"
#include "orvaneftp/engine/tests/FtpSessionHarness.h"
#include "tests/peers/FtpPeerSessionFixture.h"
#include "tests/peers/FtpSessionDriver.h"
#include "tests/peers/PyftpdlibServer.h"
#include "testsupport/PeerRequired.h"

#include <QFile>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

namespace Type = FtpRequestType;

using PyftpdlibForm = FtpPeerSessionForm<PyftpdlibServer>;

// The form's `tls` value goes to all three overrides, so what must be installed, how the server
// starts and what the client's profile asks for stay in step.
class FtpSessionPyftpdlibTest : public FtpPeerSessionFixture<PyftpdlibServer>
{
protected:
    QString Missing() const override { return PyftpdlibServer::missing(GetParam().tls); }
    bool Start(QString& error) override { return server.start(GetParam().tls, error); }
    void Login(CFtpPersistentSession& session) override
    {
        if (GetParam().tls == PyftpdlibServer::Tls::Explicit)
            session.Profile().tlsMode = 6;
        session.Profile().user = server.userName();
        session.SetPassword(server.password());
    }

    // Where a file of the test's folder lies on the server's disk: "data.bin" gives root +
    // "/work/data.bin". Reading there, past the FTP session, catches an error that upload and
    // download would make alike.
    QString ServerPath(const QString& name) const { return server.root() + "/work/" + name; }
};

// The steps build on each other, so their order matters: `data.bin` has to be there for the
// restarted download and the rename, and both files must be deleted before RMD, which takes an
// empty folder only. ASSERT guards the steps the rest depends on, EXPECT the checks that can fail
// alone.
TEST_P(FtpSessionPyftpdlibTest, FolderAndFileRoundTrip)
{
    CFtpPersistentSession& session = harness->session;
    FtpSessionDriver ftp(*harness);
    ASSERT_TRUE(ftp.Request(Type::kConnect)) << session.Result() << "\n" << Describe();
    if (GetParam().tls == PyftpdlibServer::Tls::Explicit) {
        EXPECT_TRUE(session.m_dataProtection);
    }
    // The window's lines of kind 4 are the commands the client sent; the login is among them by
    // now, and must not show the password.
    for (const QString& line : harness->window.LinesOfKind(4)) {
        EXPECT_FALSE(line.contains(server.password())) << line.toStdString();
    }

    ASSERT_TRUE(ftp.Request(Type::kMkd, "work")) << Describe();
    ASSERT_TRUE(ftp.Request(Type::kCwd, "/work")) << Describe();
    EXPECT_EQ(session.m_currentFolder, "/work");

    const QByteArray payload = FtpSessionDriver::BinaryPayload();
    ASSERT_TRUE(ftp.Upload("data.bin", payload)) << session.Result() << "\n" << Describe();
    EXPECT_EQ(FtpSessionDriver::FileBytes(ServerPath("data.bin")), payload);
    QByteArray downloaded;
    ASSERT_TRUE(ftp.Download("data.bin", downloaded)) << session.Result() << "\n" << Describe();
    EXPECT_EQ(downloaded, payload);

    // ASCII: CR LF on the wire, LF in the server's file, both ways.
    const QByteArray wire = "first line\r\nsecond line\r\n";
    const QByteArray stored = "first line\nsecond line\n";
    // The first argument names the flags to clear, the second those to set. Auto goes off along
    // with Binary, which leaves ASCII as the one of these three in force.
    session.SetOptionFlags(CFtpPersistentSession::kOptionTransferAuto |
                               CFtpPersistentSession::kOptionTransferBinary,
                           CFtpPersistentSession::kOptionTransferAscii);
    ASSERT_TRUE(ftp.Upload("notes.text", wire)) << Describe();
    // `wire` has 25 bytes and `stored` 23, one CR less for each line. A file of 25 bytes here
    // would mean that the upload went out as binary.
    EXPECT_EQ(FtpSessionDriver::FileBytes(ServerPath("notes.text")), stored);
    QByteArray textBack;
    ASSERT_TRUE(ftp.Download("notes.text", textBack)) << Describe();
    EXPECT_EQ(textBack, wire);
    // Binary again: the same file comes as it is stored.
    session.SetOptionFlags(CFtpPersistentSession::kOptionTransferAscii,
                           CFtpPersistentSession::kOptionTransferBinary);
    // In ASCII the server would put the CRs back, and 25 bytes would come instead of 23. Binary
    // also has to stay on for the restarted download below, whose payload must arrive unchanged.
    QByteArray raw;
    ASSERT_TRUE(ftp.Download("notes.text", raw)) << Describe();
    EXPECT_EQ(raw, stored);

    ASSERT_TRUE(ftp.Request(Type::kList, "/work")) << Describe();
    EXPECT_TRUE(session.ListingText().contains("data.bin")) << session.ListingText().constData();
    EXPECT_TRUE(session.ListingText().contains("notes.text")) << session.ListingText().constData();

    // A fatal assertion inside a helper returns from the helper alone; the wrapper makes it end
    // this test too. The helper fetches `data.bin` by name, so it runs before the rename.
    ASSERT_NO_FATAL_FAILURE(ExpectRestartedDownload("data.bin", payload));

    ASSERT_TRUE(ftp.Request(Type::kRename, "data.bin", "renamed.bin")) << Describe();
    EXPECT_FALSE(QFile::exists(ServerPath("data.bin")));
    EXPECT_EQ(FtpSessionDriver::FileBytes(ServerPath("renamed.bin")), payload);
    ASSERT_TRUE(ftp.Request(Type::kDele, "renamed.bin")) << Describe();
    ASSERT_TRUE(ftp.Request(Type::kDele, "notes.text")) << Describe();
    EXPECT_FALSE(QFile::exists(ServerPath("renamed.bin")));

    // `Run` rather than `Request`, as a refusal is wanted here: the request runs to its end and
    // `Result()` holds the server's 550. The refusal must leave the session open, since the next
    // steps use it.
    ASSERT_TRUE(harness->Run(Type::kRmd, "/no-such-folder"));
    EXPECT_EQ(session.Result(), 550);
    // RMD below names the folder relative to the current one, so the session has to be back in "/"
    // first: from "/work" the name would mean "/work/work".
    ASSERT_TRUE(ftp.Request(Type::kCdup)) << Describe();
    EXPECT_EQ(session.m_currentFolder, "/");
    ASSERT_TRUE(ftp.Request(Type::kRmd, "work")) << Describe();
    EXPECT_FALSE(QFile::exists(server.root() + "/work"));

    ASSERT_TRUE(harness->Run(Type::kClose)) << Describe();
    EXPECT_FALSE(session.IsConnected());
}

TEST(FtpSessionPyftpdlibLogin, WrongPasswordEndsTheSession)
{
    const QString missing = PyftpdlibServer::missing();
    REQUIRE_PEER(missing);
    PyftpdlibServer server;
    QString error;
    ASSERT_TRUE(server.start(PyftpdlibServer::Tls::Plain, error)) << error.toStdString();
    FtpSessionHarness harness(server.port());
    harness.session.Profile().user = server.userName();
    harness.session.SetPassword(server.password() + "x");
    ASSERT_TRUE(harness.Run(Type::kConnect));
    EXPECT_EQ(harness.session.Result(), 911);
    EXPECT_FALSE(harness.session.IsConnected());
}

// TLS was asked for and the server will not protect data connections: the session ends after
// the login instead of moving files in the clear.
TEST(FtpSessionPyftpdlibLogin, RefusedDataProtectionEndsTheSession)
{
    const QString missing = PyftpdlibServer::missing(PyftpdlibServer::Tls::Explicit);
    REQUIRE_PEER(missing);
    PyftpdlibServer server;
    QString error;
    ASSERT_TRUE(server.start(PyftpdlibServer::Tls::Explicit, error, true)) << error.toStdString();
    FtpSessionHarness harness(server.port());
    FtpPeerServices services;
    // Done before the connect, so that the certificate is not what ends the session and the login
    // gets as far as PROT.
    ASSERT_TRUE(services.TrustFor(harness, server.certificateFile()));
    harness.session.Profile().tlsMode = 6;
    harness.session.Profile().user = server.userName();
    harness.session.SetPassword(server.password());
    ASSERT_TRUE(harness.Run(Type::kConnect));
    EXPECT_EQ(harness.session.Result(), 911);
    EXPECT_FALSE(harness.session.IsConnected());
    EXPECT_FALSE(harness.session.m_dataProtection);
    const QStringList commands = harness.window.LinesOfKind(4);
    // Shows that the client did ask; without it, the checks below would also pass for a session
    // that ended earlier.
    EXPECT_TRUE(commands.contains("PROT P")) << commands.join('|').toStdString();
    for (const char* verb : {"PASV", "PORT", "LIST", "RETR", "STOR", "SYST"}) {
        for (const QString& line : commands) {
            EXPECT_FALSE(line.startsWith(verb)) << line.toStdString();
        }
    }
}

// A server on ::1, named as the bare address and in brackets: the control connection is IPv6,
// and the data connections go through EPSV (passive) and EPRT (active), since PASV and PORT
// have no room for an IPv6 address.
TEST(FtpSessionPyftpdlibIPv6, ListsAndDownloadsPassiveAndActive)
{
    const QString missing = PyftpdlibServer::missing();
    REQUIRE_PEER(missing);
    PyftpdlibServer server;
    server.setAddress(QStringLiteral("::1"));
    QString error;
    ASSERT_TRUE(server.start(PyftpdlibServer::Tls::Plain, error)) << error.toStdString();
    const QByteArray payload = FtpSessionDriver::BinaryPayload();
    {
        // The file is put into the server's root directly, without an upload. The block closes it,
        // which writes out what QFile still buffers before the server reads it.
        QFile file(server.root() + "/data.bin");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(payload), payload.size());
    }
    const struct
    {
        const char* host;
        bool passive;
        // Start of the command expected in the log. In "EPRT |2|::1|" the 2 is the protocol number
        // for IPv6; the port that follows can differ from run to run and is left out.
        const char* dataCommand;
    } cases[] = {{"::1", true, "EPSV"}, {"[::1]", false, "EPRT |2|::1|"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        // A harness for each case gives a new session and a new command log, so an EPSV of the
        // first case cannot count for the second.
        FtpSessionHarness harness(server.port());
        CFtpPersistentSession& session = harness.session;
        session.Profile().host = QString::fromLatin1(c.host);
        session.Profile().user = server.userName();
        session.SetPassword(server.password());
        session.SetOptionFlags(CFtpPersistentSession::kOptionPassive,
                               c.passive ? CFtpPersistentSession::kOptionPassive : 0);
        FtpSessionDriver ftp(harness);
        ASSERT_TRUE(ftp.Request(Type::kConnect)) << session.Result();
        ASSERT_TRUE(ftp.Request(Type::kList, "/")) << session.Result();
        EXPECT_TRUE(session.ListingText().contains("data.bin")) << session.ListingText().constData();
        QByteArray downloaded;
        ASSERT_TRUE(ftp.Download("data.bin", downloaded)) << session.Result();
        EXPECT_EQ(downloaded, payload);
        const QStringList commands = harness.window.LinesOfKind(4);
        const auto sent = [&](const char* verb) {
            return std::any_of(commands.begin(), commands.end(),
                               [&](const QString& line) { return line.startsWith(verb); });
        };
        EXPECT_TRUE(sent(c.dataCommand)) << commands.join('|').toStdString();
        // A client that tried PASV or PORT first and then fell back could still get its files;
        // only the log tells.
        EXPECT_FALSE(sent("PASV")) << commands.join('|').toStdString();
        EXPECT_FALSE(sent("PORT")) << commands.join('|').toStdString();
        ASSERT_TRUE(harness.Run(Type::kClose));
    }
}

// Both TLS modes with both data modes. The names become the end of the test names
// (".../PlainActive"), where GoogleTest takes letters, digits and underscores only, and no two may
// be the same.
INSTANTIATE_TEST_SUITE_P(
    Forms, FtpSessionPyftpdlibTest,
    ::testing::Values(PyftpdlibForm{"PlainPassive", PyftpdlibServer::Tls::Plain, true},
                      PyftpdlibForm{"PlainActive", PyftpdlibServer::Tls::Plain, false},
                      PyftpdlibForm{"ExplicitPassive", PyftpdlibServer::Tls::Explicit, true},
                      PyftpdlibForm{"ExplicitActive", PyftpdlibServer::Tls::Explicit, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
