// Bytes a server (or anybody on the way) sends in the clear where TLS has been agreed: replies
// behind the AUTH TLS acceptance in the same read, and listing bytes on a protected data
// connection before its handshake. Neither may be taken for what the server said.
#include "orvaneftp/engine/protocol/CFtpSocket.h"
#include "orvaneftp/engine/protocol/CFtpTlsContexts.h"
#include "orvaneftp/engine/tests/FtpLoopbackControl.h"
#include "orvaneftp/engine/tests/FtpSocketOwnerRecorder.h"
#include "platform/MessagePump.h"
#include "testsupport/LoopbackFarEnd.h"

#include <gtest/gtest.h>

#include <openssl/ssl.h>

#include <memory>

namespace {

class FtpClearTextBeforeTlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        control.SetOwner(&owner, false);
        context = CFtpTlsContexts::Create(CFtpTlsContexts::Any);
        ASSERT_NE(context, nullptr);
        owner.tlsContext = context;
        ConnectLoopbackControl(control, owner, server);
    }

    void TearDown() override
    {
        control.Close();
        if (context)
            SSL_CTX_free(context);
    }

    FtpSocketOwnerRecorder owner;
    CFtpSocket control;
    LoopbackFarEnd server;
    SSL_CTX* context = nullptr;
};

void settle()
{
    platform::pumpUntil([] { return false; }, 100);
}

TEST_F(FtpClearTextBeforeTlsTest, RepliesBehindTheAuthTlsAcceptanceAreDropped)
{
    // As the session does: the 234 starts the handshake.
    owner.afterReply = [this](int code) {
        if (code == 234)
            control.StartControlTls(context);
    };
    ASSERT_TRUE(server.write("234 Proceed with negotiation.\r\n"
                             "230 Login successful.\r\n"
                             "257 \"/forged\" is the current directory\r\n"));
    ASSERT_TRUE(owner.waitForReplies(1));
    settle();
    EXPECT_EQ(owner.codes(), std::vector<int>{234});
    EXPECT_TRUE(control.TlsHandshakeRunning());
    const QByteArray hello = server.read(5);
    ASSERT_FALSE(hello.isEmpty());
    EXPECT_EQ(hello[0], 0x16) << "the client hello went out";
    EXPECT_TRUE(owner.logHas(QStringLiteral("received in the clear before the TLS handshake")))
        << owner.log.join('|').toStdString();
}

TEST_F(FtpClearTextBeforeTlsTest, ProtectedListingIsNotReadBeforeItsHandshake)
{
    LoopbackFarEnd dataServer;
    CFtpSocket data;
    data.SetOwner(&owner, true);
    data.SetControlConnection(&control);
    data.SetMode(CFtpSocket::ModeListing);
    data.SetDataProtected(true);
    ASSERT_EQ(data.ConnectData(127, 0, 0, 1, int(dataServer.port() / 256),
                               int(dataServer.port() % 256)),
              200);
    ASSERT_TRUE(dataServer.accept());
    ASSERT_TRUE(owner.waitForReplies(1));
    owner.replies.clear();

    // Before the LIST's 150 asks for the handshake, a listing arrives in the clear.
    ASSERT_TRUE(dataServer.write("-rw-r--r--   1 ftp ftp  10 Jan 01 12:00 forged.txt\r\n"));
    dataServer.close();
    settle();
    ASSERT_FALSE(owner.listingDone) << owner.listing.toStdString();

    // The handshake then meets no server: the transfer fails instead of showing the bytes.
    EXPECT_EQ(data.StartDataTls(context), 0);
    ASSERT_TRUE(owner.waitForReplies(1, 40000));
    EXPECT_EQ(owner.lastCode(), 919);
    settle();
    EXPECT_FALSE(owner.listing.contains("forged")) << owner.listing.toStdString();
    data.Close();
}

} // namespace
