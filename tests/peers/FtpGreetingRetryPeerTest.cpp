// A server that greets later than the connect time-out: vsftpd behind a relay that keeps the
// first connection silent and greets on the second after 2 s, within the time-out of 3 s. The
// session gives the first connection up, connects again and says nothing until the greeting has
// come; then it logs in (over TLS too, where AUTH TLS must follow the greeting) and its replies
// are read in step: a listing shows the server's file.

#include "orvaneftp/engine/protocol/FtpRequestType.h"
#include "orvaneftp/engine/protocol/FtpResultCode.h"
#include "orvaneftp/engine/tests/FtpSessionHarness.h"
#include "platform/MessagePump.h"
#include "tests/peers/FtpPeerServices.h"
#include "tests/peers/FtpSlowReplyRelay.h"
#include "tests/peers/VsftpdServer.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

namespace Type = FtpRequestType;

class FtpGreetingRetryPeerTest : public ::testing::TestWithParam<VsftpdServer::Tls>
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(VsftpdServer::missing(), QString());
        QString error;
        const bool tls = GetParam() != VsftpdServer::Tls::Plain;
        ASSERT_TRUE(server.start({GetParam(), tls, false}, error)) << error.toStdString();
        relay = std::make_unique<FtpSlowReplyRelay>(server.port(), 0);
        ASSERT_NE(relay->port(), 0u);
        relay->SetGreetingDelays({-1, 2000});
        harness = std::make_unique<FtpSessionHarness>(relay->port());
        CFtpPersistentSession& session = harness->session;
        if (tls) {
            ASSERT_TRUE(services.TrustFor(*harness, server.certificateFile()));
        }
        session.Profile().user = QStringLiteral("anonymous");
        session.SetPassword(QStringLiteral("guest@localhost"));
        // Connect time-out 3 s, one retry; TLS with any version when asked for.
        session.SetConnectionSettings(3, 1, 30, 0, tls ? 6 : 0);
        // The document's once-a-second tick, a little more often.
        ticker.callOnTimeout([&session] { session.CheckTimeouts(platform::tickCount()); });
        ticker.start(200);
    }

    void TearDown() override
    {
        ticker.stop();
        if (harness && harness->session.IsConnected())
            harness->Run(Type::kClose);
        harness.reset();
        relay.reset();
        server.stop();
    }

    std::string Log() const
    {
        std::string text;
        for (const auto& [kind, line] : harness->window.log)
            text += std::to_string(kind) + ' ' + line.toStdString() + '\n';
        return text;
    }

    VsftpdServer server;
    FtpPeerServices services;
    std::unique_ptr<FtpSlowReplyRelay> relay;
    std::unique_ptr<FtpSessionHarness> harness;
    QTimer ticker;
};

TEST_P(FtpGreetingRetryPeerTest, TheRetryWaitsForTheGreetingBeforeItsFirstCommand)
{
    CFtpPersistentSession& session = harness->session;
    const bool ended = harness->Run(Type::kConnect);
    ASSERT_TRUE(ended) << Log();
    EXPECT_EQ(relay->connections(), 2) << Log();
    EXPECT_FALSE(relay->spokeBeforeGreeting(1)) << "a command went out before the greeting\n" << Log();
    EXPECT_EQ(harness->window.LinesOfKind(1).filter("Timeout connecting to 127.0.0.1 - retry (1)").size(), 1) << Log();
    ASSERT_TRUE(session.IsConnected()) << session.Result() << "\n" << Log();
    EXPECT_TRUE(FtpResultCode::IsSuccess(session.Result())) << session.Result() << "\n" << Log();
    EXPECT_TRUE(session.WelcomeText().startsWith("220")) << session.WelcomeText().toStdString();
    if (GetParam() != VsftpdServer::Tls::Plain) {
        EXPECT_TRUE(session.m_dataProtection) << Log();
    }

    ASSERT_TRUE(harness->Run(Type::kList, "/")) << Log();
    EXPECT_EQ(session.Result(), 200) << Log();
    EXPECT_TRUE(session.ListingText().contains("readme.txt")) << session.ListingText().constData() << "\n" << Log();
}

INSTANTIATE_TEST_SUITE_P(Tls, FtpGreetingRetryPeerTest,
                         ::testing::Values(VsftpdServer::Tls::Plain, VsftpdServer::Tls::Explicit),
                         [](const auto& info) {
                             return info.param == VsftpdServer::Tls::Plain ? "Plain" : "ExplicitTls";
                         });

} // namespace
