#pragma once
// What the parameterised FTP session tests against a real server share: the server, started
// for each test in the form's TLS mode; the harness with its session, set for passive or active
// data connections; services that trust the server's certificate; and a session closed and a
// server stopped after each test. A test names what its server needs, starts it and gives the
// session its login.

#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/protocol/CFtpSocket.h"
#include "orvaneftp/engine/protocol/FtpRequestType.h"
#include "orvaneftp/engine/tests/FtpSessionHarness.h"
#include "tests/peers/FtpPeerServices.h"
#include "tests/peers/FtpSessionDriver.h"
#include "testsupport/PeerRequired.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

// One form of a session: its name in the test's name, the server's TLS mode, and passive or
// active data connections.
template <class Server>
struct FtpPeerSessionForm
{
    const char* name;
    typename Server::Tls tls;
    bool passive;
};

template <class Server>
class FtpPeerSessionFixture : public ::testing::TestWithParam<FtpPeerSessionForm<Server>>
{
protected:
    void SetUp() override
    {
        const QString missing = Missing();
        REQUIRE_PEER(missing);
        QString error;
        ASSERT_TRUE(Start(error)) << error.toStdString();
        harness = std::make_unique<FtpSessionHarness>(server.port());
        if (this->GetParam().tls != Server::Tls::Plain) {
            ASSERT_TRUE(services.TrustFor(*harness, server.certificateFile()));
        }
        harness->session.SetOptionFlags(
            CFtpPersistentSession::kOptionPassive,
            this->GetParam().passive ? CFtpPersistentSession::kOptionPassive : 0);
        Login(harness->session);
    }

    void TearDown() override
    {
        if (harness && harness->session.IsConnected())
            harness->Run(FtpRequestType::kClose);
        harness.reset();
        server.stop();
    }

    // What the server needs and this machine lacks, or an empty text.
    virtual QString Missing() const = 0;
    // Starts the server in the form's TLS mode; false with the reason in `error`.
    virtual bool Start(QString& error) = 0;
    // Gives the session the user, the password and the TLS mode for the server.
    virtual void Login(CFtpPersistentSession& session) = 0;

    // An interrupted download of the file restarts where it stopped: a part read, the transfer
    // closed, the rest fetched from that offset; both parts together are the payload.
    void ExpectRestartedDownload(const QString& name, const QByteArray& payload)
    {
        FtpSessionDriver ftp(*harness);
        ASSERT_TRUE(ftp.Open(name, true)) << Describe();
        QByteArray first;
        ASSERT_TRUE(ftp.ReadAll(first, 3 * CFtpSocket::kBlockSize)) << Describe();
        ASSERT_TRUE(ftp.Request(FtpRequestType::kCloseTransfer)) << Describe();
        ASSERT_LT(first.size(), payload.size());
        QByteArray rest;
        ASSERT_TRUE(ftp.Download(name, rest, uint64_t(first.size())))
            << harness->session.Result() << "\n" << Describe();
        EXPECT_EQ(first + rest, payload);
    }

    // The session's log and the server's state, for failure messages.
    std::string Describe()
    {
        return FtpSessionDriver(*harness).Log() + "\n--- server:\n"
               + server.describe().toStdString();
    }

    Server server;
    FtpPeerServices services;
    std::unique_ptr<FtpSessionHarness> harness;
};
