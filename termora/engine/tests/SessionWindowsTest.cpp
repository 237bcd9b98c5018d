// The windows a session opens are asked of its frame: the SSH login until the key loads or the
// user cancels, with what failed told between; the TLS set-up's failures told in order.
#include "testsupport/SessionTestSupport.h"

#include "platform/SocketError.h"
#include "termora/engine/connection/TlsClientContext.h"
#include "termora/model/SessionProfileOptions.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <deque>

using namespace sessiontest;

namespace {

// A private key that does not load is asked for again with the user name last typed; each
// failure is told through the frame before the next question, and Cancel stops the connect
// before any socket.
TEST(SessionWindows, AnSshKeyThatDoesNotLoadIsAskedForUntilTheUserCancels)
{
    SessionBed bed;
    bed.profile->SSHOptions = sshopt::MethodV2 | sshopt::AuthPublicKey;
    bed.profile->SSHUserName = QStringLiteral("tester");
    bed.profile->SSHPrivateKeyFile = QStringLiteral("/nonexistent/key");
    std::deque<bool> answers {true, true, false};
    bed.frame.sshLogonDialog = [&](QString& userName, QString& secret, const QString&, bool) {
        const bool ok = answers.front();
        answers.pop_front();
        userName = QStringLiteral("typed%1").arg(answers.size());
        secret = QStringLiteral("wrong");
        return ok;
    };
    testsupport::ScriptedMessageBoxes boxes {platform::IDOK, platform::IDOK};
    auto session = bed.MakeSession();
    EXPECT_FALSE(session->AttachAndConnect(&bed.document, &bed.view));
    EXPECT_EQ(session->handle(), platform::kInvalidSocket);

    const QString label = QStringLiteral("Private key file passphrase:");
    ASSERT_EQ(bed.frame.sshLogons.size(), 3u);
    const QString presets[] = {QStringLiteral("tester"), QStringLiteral("typed2"),
                               QStringLiteral("typed1")};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bed.frame.sshLogons[i].userName, presets[i]);
        EXPECT_EQ(bed.frame.sshLogons[i].secondLabel, label);
        EXPECT_FALSE(bed.frame.sshLogons[i].userNameOnly);
    }
    ASSERT_EQ(bed.frame.asked.size(), 2u) << "one message for each pass phrase that failed";
    for (const platform::MessageBoxRequest& told : bed.frame.asked) {
        EXPECT_TRUE(told.text.startsWith(
            QStringLiteral("Error loading private key file '/nonexistent/key'")))
            << told.text.toStdString();
        EXPECT_EQ(told.style, unsigned(platform::MB_OK | platform::MB_ICONEXCLAMATION));
    }
}

// Without a frame to ask, the login counts as cancelled and nothing is shown.
TEST(SessionWindows, ASessionWithoutAFrameAsksNobody)
{
    SessionBed bed;
    bed.profile->SSHOptions = sshopt::MethodV2 | sshopt::AuthPassword;
    testsupport::ScriptedMessageBoxes boxes;
    TestSession session(1, bed.profile, *bed.store, nullptr);
    EXPECT_FALSE(session.AttachAndConnect(&bed.document, &bed.view));
    EXPECT_EQ(session.handle(), platform::kInvalidSocket);
    EXPECT_TRUE(boxes.requests().empty());
}

// A client certificate that cannot be read is told, then the failed TLS set-up, both as errors
// through the frame.
TEST(SessionWindows, AnUnreadableClientCertificateIsToldBeforeTheFailedSetUp)
{
    SessionBed bed;
    bed.profile->SSLOptions = sslopt::TlsV1_2;
    bed.profile->ClientCertificateFile = QStringLiteral("/nonexistent/client.pem");
    testsupport::ScriptedMessageBoxes boxes {platform::IDOK, platform::IDOK};
    auto session = bed.MakeSession();
    EXPECT_FALSE(session->PrepareTls());
    ASSERT_EQ(bed.frame.asked.size(), 2u);
    EXPECT_TRUE(bed.frame.asked[0].text.startsWith(
        QStringLiteral("Error reading certificate file '/nonexistent/client.pem', ")))
        << bed.frame.asked[0].text.toStdString();
    EXPECT_EQ(bed.frame.asked[1].text, session->StatusMessage());
    for (const platform::MessageBoxRequest& told : bed.frame.asked)
        EXPECT_EQ(told.style, unsigned(platform::MB_OK | platform::MB_ICONERROR));
}

} // namespace
