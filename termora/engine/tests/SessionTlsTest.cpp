// The session's TLS context as the profile's protocol choice asks for it, the certificate error
// classes the profile accepts and the one-time hand-out of a key's pass phrase.
#include "testsupport/SessionTestSupport.h"

#include "termora/engine/SessionStringIds.h"
#include "termora/engine/connection/TlsClientContext.h"
#include "termora/engine/connection/ServerCertificateCheck.h"
#include "termora/model/SessionProfileOptions.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <cstring>

using namespace sessiontest;

namespace {

// The program's own table holds this text; the engine's tests do not link the program.
const platform::StringTableEntry kTlsStrings[] = {
    {sessiontext::ProtocolNotSupported, "protocol version not supported"},
};

// Opens the session's protected m_tls to the tests. The inherited constructors let the bed build
// this type like any other test session. The tests only look at the context pointer and never free
// it.
class ContextSession : public TestSession
{
public:
    using TestSession::TestSession;

    SSL_CTX* Context() const { return m_tls.context; }
    const QString& Protocol() const { return m_tls.protocol; }
};

// Every session here comes from the bed through MakeSession, so a test varies the options word and
// nothing else in the profile.
class SessionTls : public ::testing::Test
{
protected:
    // Installed before a session exists, because the failure text expected further down contains
    // this table's entry.
    SessionTls() { platform::StringTable::install(kTlsStrings); }

    // Overwrites the whole options word of the bed's one profile before building the session.
    // Nothing of an earlier call's bits remains, so loops can call it once per row.
    std::unique_ptr<ContextSession> MakeSession(std::uint32_t choice)
    {
        bed.profile->SSLOptions = choice;
        return bed.MakeSession<ContextSession>();
    }

    SessionBed bed;
};

// With no protocol chosen, PrepareTls still returns true. True therefore means "nothing failed",
// and a caller has to look at the context to learn whether TLS is in use.
TEST_F(SessionTls, ChoiceZeroMakesNoContext)
{
    auto session = MakeSession(sslopt::TlsNone);
    EXPECT_TRUE(session->PrepareTls());
    EXPECT_EQ(session->Context(), nullptr);
    EXPECT_TRUE(session->Protocol().isEmpty());
}

TEST_F(SessionTls, ASupportedChoiceMakesAVerifyingContextOnce)
{
    struct
    {
        std::uint32_t options;
        // Compared with the lower bound of the first session's context and with the upper bound of
        // the second's.
        int version;
        const char* name;
    } cases[] = {
        {sslopt::TlsV1, TLS1_VERSION, "TLSv1"},
        {sslopt::TlsV1_1, TLS1_1_VERSION, "TLSv1.1"},
        // STARTTLS does not change the context.
        {sslopt::StartTls | sslopt::TlsV1_2, TLS1_2_VERSION, "TLSv1.2"},
        {sslopt::TlsV1_3, TLS1_3_VERSION, "TLSv1.3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs its own session, since a session that already has a context keeps it.
        auto session = MakeSession(c.options);
        ASSERT_TRUE(session->PrepareTls());
        SSL_CTX* context = session->Context();
        ASSERT_NE(context, nullptr);
        // A profile's choice is the lowest version offered.
        EXPECT_EQ(SSL_CTX_get_min_proto_version(context), c.version);
        // The verify mode is a set of flags, so only the peer bit is compared and others may be
        // set beside it.
        EXPECT_EQ(SSL_CTX_get_verify_mode(context) & SSL_VERIFY_PEER, SSL_VERIFY_PEER);
        EXPECT_NE(SSL_CTX_get_verify_callback(context), nullptr);
        EXPECT_EQ(SSL_CTX_get_verify_depth(context), 9);
        EXPECT_EQ(session->Protocol(), QLatin1String(c.name));
        // A repeated call succeeds and leaves the same context in place, so pointers taken from it
        // earlier stay good.
        EXPECT_TRUE(session->PrepareTls());
        EXPECT_EQ(session->Context(), context);

        // The version a script names is the highest offered: TLS 1.3 still reaches a TLS 1.2
        // server.
        auto upgraded = MakeSession(c.options);
        // The bound is applied when the context is made, so this needs a second session: the first
        // would just keep the context it has.
        ASSERT_TRUE(upgraded->PrepareTls(TlsClientContext::VersionBound::Highest));
        EXPECT_EQ(SSL_CTX_get_max_proto_version(upgraded->Context()), c.version);
        // If both bounds were TLS 1.3, an older server could not be reached. The lower rows have
        // no such check, as only their upper bound matters here.
        if (c.version == TLS1_3_VERSION) {
            EXPECT_NE(SSL_CTX_get_min_proto_version(upgraded->Context()), TLS1_3_VERSION);
        }
    }
}

TEST_F(SessionTls, AnUnsupportedChoiceFailsWithAMessage)
{
    // Numbers for which no context can be made. Each must fail in the same way, with no context
    // left behind.
    for (std::uint32_t choice : {1u, 2u, 7u, 15u}) {
        SCOPED_TRACE(choice);
        // Made anew in each round, so the count of one request below belongs to this round's call
        // alone. It answers the box with OK, so the test does not wait for a user.
        testsupport::ScriptedMessageBoxes boxes{platform::IDOK};
        auto session = MakeSession(choice);
        session->SetShown(true);
        EXPECT_FALSE(session->PrepareTls());
        EXPECT_EQ(session->Context(), nullptr);
        // The table's text stands between a fixed beginning and a full stop. The status message,
        // the box and the frame must all carry this same sentence.
        const QString message =
            QStringLiteral("SSL/TLS initialization failed: protocol version not supported.");
        EXPECT_EQ(session->StatusMessage(), message);
        // An assertion that ends the test, because the next line indexes the first request.
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].text, message);
        EXPECT_FALSE(bed.frame.messages.isEmpty());
        // The bed and its frame outlive the rounds of the loop, so only the newest message is
        // compared.
        EXPECT_EQ(bed.frame.messages.last(), message);
    }
}

// A prepared context alone starts nothing: without a connection no TLS session is made and the
// socket state stays idle.
TEST_F(SessionTls, StartTlsWithoutAConnectionDoesNothing)
{
    auto session = MakeSession(sslopt::TlsV1_2);
    ASSERT_TRUE(session->PrepareTls());
    session->StartTls();
    EXPECT_EQ(session->TlsSession(), nullptr);
    EXPECT_EQ(session->State(), SocketStateIdle);
}

TEST_F(SessionTls, EachErrorClassIsAcceptedOnlyByItsOwnBit)
{
    // The rows pair each accepting bit with errors inside and outside its class. AcceptAnyInvalid
    // is narrower than it sounds: it takes a host name mismatch or an unknown issuer, but expired
    // and self-signed certificates still need their own bits. The last row shows that two bits
    // unrelated to acceptance let nothing through.
    const struct
    {
        std::uint32_t options;
        long result;
        bool accepted;
    } cases[] = {
        {sslopt::AcceptNotYetValid, X509_V_ERR_CERT_NOT_YET_VALID, true},
        {sslopt::AcceptNotYetValid, X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD, true},
        {sslopt::AcceptNotYetValid, X509_V_ERR_CERT_HAS_EXPIRED, false},
        {sslopt::AcceptExpired, X509_V_ERR_CERT_HAS_EXPIRED, true},
        {sslopt::AcceptExpired, X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD, true},
        {sslopt::AcceptExpired, X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, false},
        {sslopt::AcceptSelfSigned, X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, true},
        {sslopt::AcceptSelfSigned, X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN, true},
        {sslopt::AcceptSelfSigned, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, false},
        {sslopt::AcceptSelfSigned, X509_V_ERR_HOSTNAME_MISMATCH, false},
        {sslopt::AcceptAnyInvalid, X509_V_ERR_HOSTNAME_MISMATCH, true},
        {sslopt::AcceptAnyInvalid, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, true},
        {sslopt::AcceptAnyInvalid, X509_V_ERR_CERT_HAS_EXPIRED, false},
        {sslopt::AcceptAnyInvalid, X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, false},
        {sslopt::ShowCertificate | sslopt::SystemCertificateStore, X509_V_ERR_CERT_REVOKED, false},
    };
    for (const auto& c : cases) {
        // The protocol choice shares the word with the accepting bits, so it is set as well to
        // show that it does not disturb the decision.
        auto session = MakeSession(sslopt::TlsV1_2 | c.options);
        // The check needs only the options and the verify result, so no handshake takes place.
        EXPECT_EQ(ServerCertificateCheck::IsErrorAccepted(session->Profile().SSLOptions, c.result), c.accepted)
            << "options " << c.options << " result " << c.result;
    }
}

// The size counts the closing NUL while the returned length does not: "secret" has 6 characters,
// so size 7 returns 6 and size 6 returns 0.
TEST(TlsPassPhrase, IsHandedOutOnceAndOnlyWhenItFits)
{
    const struct
    {
        const char* held;
        int size;
        int returned;
    } cases[] = {
        {"secret", 7, 6},
        {"secret", 64, 6},
        {"secret", 6, 0}, // no room for the NUL
        {"", 64, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        QByteArray holder(c.held);
        // As large as the largest size in the table, so no row offers more room than there is.
        char buffer[64];
        // Filled with a letter so that the string comparison passes only if the call writes the
        // NUL itself.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(TlsClientContext::HandOutPassPhrase(holder, buffer, c.size), c.returned);
        if (c.returned > 0) {
            EXPECT_STREQ(buffer, c.held);
        }
        // The holder is emptied even when the phrase did not fit. The second call then returns 0
        // in every row, so a caller cannot retry with a larger buffer.
        EXPECT_TRUE(holder.isEmpty());
        EXPECT_EQ(TlsClientContext::HandOutPassPhrase(holder, buffer, c.size), 0);
    }
}

TEST_F(SessionTls, ACertificateFileThatCannotBeReadStopsTheContext)
{
    const QString missing = QStringLiteral("/nonexistent/client.pem");
    QString failure;
    // Called without a session. Failure shows in two ways: the null result and the text placed in
    // the last argument.
    EXPECT_EQ(TlsClientContext::Create(sslopt::TlsV1_2, QString(), missing, QStringLiteral("pw"),
                                       failure),
              nullptr);
    // Only the beginning is compared, as far as the file name, which leaves the reason after the
    // comma open.
    EXPECT_TRUE(
        failure.startsWith(QStringLiteral("Error reading certificate file '/nonexistent/client.pem', ")))
        << failure.toStdString();
}

// The cipher list as the context takes it: TLS 1.3 suites to the TLS 1.3 list, the rest (and
// directives) to the older versions' list, each list left at the library's default when the
// cipher list names nothing for it.
TEST_F(SessionTls, CipherListsGoToTheListOfTheirVersion)
{
    // An untouched context supplies the default lists that the rows with an empty expectation are
    // compared with.
    SSL_CTX* defaults = SSL_CTX_new(TLS_client_method());
    // OpenSSL returns the suites of all versions in one list. TLS 1.3 names begin with "TLS_" and
    // older ones do not, so the prefix separates them, and the order within each part is kept. The
    // stack belongs to the context and is not freed here.
    const auto names = [](SSL_CTX* context) {
        QStringList tls13;
        QStringList older;
        const STACK_OF(SSL_CIPHER)* ciphers = SSL_CTX_get_ciphers(context);
        for (int i = 0; i < sk_SSL_CIPHER_num(ciphers); ++i) {
            const QString name =
                QString::fromLatin1(SSL_CIPHER_get_name(sk_SSL_CIPHER_value(ciphers, i)));
            (name.startsWith(QLatin1String("TLS_")) ? tls13 : older).append(name);
        }
        return std::pair{tls13, older};
    };
    const auto [defaultTls13, defaultOlder] = names(defaults);
    // The names were copied into string lists, so the context is no longer needed.
    SSL_CTX_free(defaults);
    struct Case
    {
        const char* list;
        bool accepted;
        QStringList tls13; // empty: the default
        QStringList older; // empty: the default
    } cases[] = {
        {"TLS_CHACHA20_POLY1305_SHA256", true, {QStringLiteral("TLS_CHACHA20_POLY1305_SHA256")}, {}},
        {"ECDHE-RSA-AES128-GCM-SHA256, TLS_AES_128_GCM_SHA256:AES256-SHA", true,
         {QStringLiteral("TLS_AES_128_GCM_SHA256")},
         {QStringLiteral("ECDHE-RSA-AES128-GCM-SHA256"), QStringLiteral("AES256-SHA")}},
        {"@SECLEVEL=0:AES128-SHA", true, {}, {QStringLiteral("AES128-SHA")}},
        {"", true, {}, {}},
        {"NO-SUCH-CIPHER", false, {}, {}},
        {"TLS_NO_SUCH_SUITE", false, {}, {}},
    };
    // The second row mixes both separators: "ECDHE-RSA-AES128-GCM-SHA256,
    // TLS_AES_128_GCM_SHA256:AES256-SHA" gives one TLS 1.3 suite and two older ones in their
    // written order. In the third, @SECLEVEL=0 is taken as a directive, so AES128-SHA is the only
    // older name and the TLS 1.3 part stays at the default.
    for (const Case& c : cases) {
        // A new context for each row, so that no list set by an earlier row is mistaken for a
        // default.
        SSL_CTX* context = SSL_CTX_new(TLS_client_method());
        EXPECT_EQ(TlsClientContext::SetCiphers(context, QString::fromLatin1(c.list)), c.accepted)
            << c.list;
        // After a refused list the test makes no statement about what the context holds.
        if (c.accepted) {
            const auto [tls13, older] = names(context);
            EXPECT_EQ(tls13, c.tls13.isEmpty() ? defaultTls13 : c.tls13) << c.list;
            EXPECT_EQ(older, c.older.isEmpty() ? defaultOlder : c.older) << c.list;
        }
        // Reached in every round, because the checks above are expectations that do not leave the
        // loop.
        SSL_CTX_free(context);
    }
}

} // namespace
