// Sessions through real proxies to an echo server of the test: what the session types and sends
// comes back through the proxy into its parser. SOCKS4, SOCKS5 and SOCKS5 with user name and
// password through dante; SOCKS4a through OpenSSH's dynamic forwarding; HTTP CONNECT through
// tinyproxy, with and without Basic authentication, and its refusals.
#include "testsupport/SessionTestSupport.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/MessagePump.h"
#include "termora/model/ProgramConfiguration.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "tests/peers/DanteProxy.h"
#include "tests/peers/EchoServer.h"
#include "testsupport/ClosedPort.h"
#include "tests/peers/PeerProcess.h"
#include "tests/peers/SshSocksForward.h"
#include "tests/peers/TinyProxy.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>

#include <memory>
#include <string>
#include <unistd.h>

namespace {

using sessiontest::SessionBed;
using sessiontest::TestSession;
using testsupport::ScriptedMessageBoxes;

// Bounds each wait in these tests, for chpasswd as well as for the sessions; a wait ends sooner
// once its condition holds.
constexpr std::uint32_t kDeadlineMs = 10000;

std::string S(const QString& text) { return text.toStdString(); }

// Builds an expected message from the string resource itself, so the tests don't repeat its
// wording.
template <typename... Args> QString Text(std::uint16_t id, const Args&... args)
{
    return FormatString(LoadResourceString(id), args...);
}

// A session whose received data the test sees.
class PeerSession : public TestSession
{
public:
    using TestSession::TestSession;

    // Replaces the personality's data handler, so that received bytes collect in hostData. The
    // cast inside relies on the session being a PeerSession, which holds because the handler is
    // set on this object.
    void CaptureHostData()
    {
        m_personality.HostData = [](CTermoraSession& session, auto... arguments) {
            return static_cast<PeerSession&>(session).HostData(arguments...);
        };
    }

    QByteArray hostData;

private:
    // Appends by length and not up to a zero byte, so binary data would be kept whole.
    int HostData(int length, const std::uint8_t* bytes)
    {
        hostData.append(reinterpret_cast<const char*>(bytes), length);
        return length;
    }
};

// A system account for danted's password check, made for the test with a random password and
// removed afterwards. Only root can make one.
class SystemTestUser
{
public:
    static constexpr char kName[] = "termorasockstest";

    ~SystemTestUser()
    {
        if (m_made)
            PeerProcess::run(PeerProcess::find("userdel"), {kName});
    }

    // Returns false with the reason in `error`. The password is valid only after it returned true,
    // and the account lives as long as this object.
    bool make(QString& error)
    {
        const QString useradd = PeerProcess::find("useradd");
        const QString chpasswd = PeerProcess::find("chpasswd");
        if (useradd.isEmpty() || chpasswd.isEmpty()) {
            error = QStringLiteral("useradd or chpasswd is missing");
            return false;
        }
        QByteArray errors;
        // An account left over from an earlier run is reused: when `id` finds the name, useradd is
        // not called. The new account gets no home folder and no login shell.
        if (!PeerProcess::run(PeerProcess::find("id"), {kName})
            && !PeerProcess::run(useradd, {"-M", "-s", "/usr/sbin/nologin", kName}, &errors)) {
            error = QString::fromLocal8Bit(errors);
            return false;
        }
        // Set before the password step, so that the destructor removes the account even when
        // chpasswd fails. A reused account is removed too.
        m_made = true;
        // Two 64-bit numbers in hexadecimal, up to 32 digits: plain ASCII with nothing in it that
        // could break the name:password line below.
        password = QString::fromLatin1(
            QByteArray::number(QRandomGenerator::system()->generate64(), 16)
            + QByteArray::number(QRandomGenerator::system()->generate64(), 16));
        // The password goes through standard input, never on a command line.
        QProcess process;
        process.start(chpasswd, {});
        if (!process.waitForStarted(kDeadlineMs)) {
            error = QStringLiteral("chpasswd does not start");
            return false;
        }
        process.write(QByteArray(kName) + ':' + password.toLatin1() + '\n');
        // chpasswd reads until its input ends, so without this the wait below would run into the
        // deadline.
        process.closeWriteChannel();
        if (!process.waitForFinished(kDeadlineMs) || process.exitCode() != 0) {
            error = QString::fromLocal8Bit(process.readAllStandardError());
            return false;
        }
        return true;
    }

    QString password;

private:
    bool m_made = false;
};

// A test starts its proxy, opens a session with Open, waits for it with WaitThrough and compares
// what Echo brings back. The echo server's connection count then tells how many sessions really
// got through.
class SessionProxyPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The host's close goes without a question.
        bed.store->configuration.preferences &= ~ProgramConfiguration::kWarnWhenHostCloses;
        ASSERT_NE(echo.port(), 0u);
    }

    // A session to the host entry through the proxy on 127.0.0.1.
    std::unique_ptr<PeerSession> Open(int type, unsigned proxyPort, const QString& host,
                                      const QString& user = QString(),
                                      const QString& password = QString())
    {
        // The profile is shared by the sessions of one test, so the proxy fields are all written
        // each time: a case without credentials must not inherit those of the case before.
        bed.profile->Host = host;
        bed.profile->HostOptions |= 0x10;
        bed.profile->ProxyHostName = "127.0.0.1";
        bed.profile->ProxyPort = int(proxyPort);
        // The tests pass 1 for SOCKS4, 2 for SOCKS4a, 3 for SOCKS5 and 5 for HTTP CONNECT.
        bed.profile->ProxyType = type;
        bed.profile->ProxyUserName = user;
        bed.profile->ProxyPassword = password;
        // Types 1 and 2 get a text here; for the others the field is emptied, whatever an earlier
        // session left in it.
        bed.profile->ProxyCommand = type <= 2 ? QStringLiteral("tester") : QString();
        auto session = bed.MakeSession<PeerSession>();
        session->capture = false;
        session->SetShown(true);
        EXPECT_TRUE(session->AttachAndConnect(&bed.document, &bed.view));
        session->CaptureHostData();
        return session;
    }

    // Waits until the session is through the proxy, or gave up.
    static bool WaitThrough(PeerSession& session, const ScriptedMessageBoxes* boxes = nullptr)
    {
        // Both the connected state and the finished proxy step are asked for, since a connection
        // to the proxy alone is not yet one to the host. Closing or a message box ends the wait as
        // well, so a refusal does not cost the full ten seconds.
        platform::pumpUntil(
            [&] {
                return (session.State() == SocketStateConnected && session.ProxyStepDone())
                    || session.IsMarkedForClosing() || (boxes && !boxes->requests().empty());
            },
            kDeadlineMs);
        // Asked again, because the wait also ends on a refusal or at the deadline.
        return session.State() == SocketStateConnected && session.ProxyStepDone();
    }

    // Types one text (through the family, as keys) and sends another; what comes back.
    static QByteArray Echo(PeerSession& session, const QString& typed, const QString& sent)
    {
        for (const QChar character : typed)
            session.TypeCharacter(character.unicode());
        session.SendText(sent);
        // Counts characters as bytes, which holds for the ASCII texts used here: "typed " and
        // "sent\r\n" make 6 + 6 = 12. hostData is not cleared first, so call this once for a
        // session; stray bytes from the proxy that arrived earlier then spoil the comparison, as
        // they should.
        const qsizetype expected = typed.size() + sent.size();
        platform::pumpUntil([&] { return session.hostData.size() >= expected; }, kDeadlineMs);
        return session.hostData;
    }

    QString LastMessage() const
    {
        return bed.frame.messages.isEmpty() ? QString() : bed.frame.messages.last();
    }

    // A numeric address, so no name has to be resolved on the way; the port follows the colon.
    QString EchoEntry() const { return QStringLiteral("127.0.0.1:%1").arg(echo.port()); }

    // The sessions hold pointers into the bed. They are locals of the tests and so are gone before
    // these members are destroyed.
    SessionBed bed;
    EchoServer echo;
};

// --- dante ---------------------------------------------------------------------------------------

class DanteSessionTest : public SessionProxyPeerTest
{
protected:
    // A missing danted fails the test and does not skip it; a fatal failure in SetUp also keeps
    // the test's body from running.
    void SetUp() override
    {
        SessionProxyPeerTest::SetUp();
        if (DanteProxy::program().isEmpty())
            GTEST_FAIL() << "danted (package dante-server) is not installed";
    }

    DanteProxy proxy;
};

TEST_F(DanteSessionTest, Socks4CarriesTypedAndSentBytes)
{
    ASSERT_TRUE(proxy.start({})) << S(proxy.describe());
    auto session = Open(1, proxy.port(), EchoEntry());
    ASSERT_TRUE(WaitThrough(*session)) << S(session->StatusMessage()) << S(proxy.describe());
    // Message 20497 appears twice, with the proxy's address first and the echo server's once the
    // session is through. The first is therefore looked for anywhere in the list and the second
    // must be the last.
    EXPECT_TRUE(bed.frame.messages.contains(Text(20497, "127.0.0.1", int(proxy.port()))))
        << "the proxy connected";
    EXPECT_EQ(S(LastMessage()), S(Text(20497, "127.0.0.1", int(echo.port()))));
    EXPECT_EQ(Echo(*session, "typed ", "sent\r\n"), "typed sent\r\n");
    EXPECT_EQ(echo.connectionCount(), 1);
}

TEST_F(DanteSessionTest, Socks5WithoutAuthenticationLetsTheProxyResolveTheName)
{
    ASSERT_TRUE(proxy.start({})) << S(proxy.describe());
    // The entry holds a name where the SOCKS4 test has an address, and no credentials are given.
    auto session = Open(3, proxy.port(), QStringLiteral("localhost:%1").arg(echo.port()));
    ASSERT_TRUE(WaitThrough(*session)) << S(session->StatusMessage()) << S(proxy.describe());
    EXPECT_EQ(Echo(*session, "five", " by name"), "five by name");
}

TEST_F(DanteSessionTest, Socks5WithUserAndPassword)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "SOCKS5 user name and password: danted checks system accounts, and only "
                        "root can make one for the test";
    // Must outlive the logins below, since danted checks them against the account. The destructor
    // removes it even when an assertion leaves the test early.
    SystemTestUser user;
    QString error;
    ASSERT_TRUE(user.make(error)) << S(error);
    ASSERT_TRUE(proxy.start({0, true})) << S(proxy.describe());

    {
        SCOPED_TRACE("right password");
        auto session = Open(3, proxy.port(), EchoEntry(), SystemTestUser::kName, user.password);
        ASSERT_TRUE(WaitThrough(*session)) << S(session->StatusMessage()) << S(proxy.describe());
        EXPECT_EQ(Echo(*session, "auth", "enticated"), "authenticated");
    }

    struct Case {
        const char* what;
        QString user;
        QString password;
        int value;
    };
    // The refusals come at different stages, hence the different numbers: a wrong password fails
    // in the user and password step, while a client without credentials already shares no method
    // with a proxy that demands them. The prefix makes a password that surely differs from the
    // random one.
    const Case refusals[] = {
        {"wrong password", SystemTestUser::kName, "wrong" + user.password,
         Socks5AuthenticationFailed + 1},
        {"no credentials", {}, {}, Socks5NoAcceptableMethod},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.what);
        // The document is shared by the cases and may still carry the close request of the session
        // before.
        bed.document.closeRequested = false;
        // Made anew for each case, so that the count of one box below covers this case alone, and
        // before Open, so that it is in place when the refusal arrives.
        ScriptedMessageBoxes boxes{platform::IDOK};
        auto session = Open(3, proxy.port(), EchoEntry(), c.user, c.password);
        EXPECT_FALSE(WaitThrough(*session, &boxes));
        const QString text = FormatString(u"Error connecting to SOCKS host: %d", c.value);
        ASSERT_EQ(boxes.requests().size(), 1u) << S(session->StatusMessage());
        EXPECT_EQ(S(boxes.requests()[0].text), S(text));
        // dante hangs up after its refusal: the session closes, and the refusal never reaches
        // the screen.
        ASSERT_TRUE(platform::pumpUntil([&] { return session->IsMarkedForClosing(); },
                                        kDeadlineMs));
        EXPECT_TRUE(session->hostData.isEmpty());
        EXPECT_EQ(echo.connectionCount(), 1) << "only the authenticated session got through";
    }
}

// --- OpenSSH dynamic forwarding ------------------------------------------------------------------

TEST_F(SessionProxyPeerTest, Socks4aThroughSshForwardingReachesAnIPv6OnlyHost)
{
    if (!SshSocksForward::installed())
        GTEST_FAIL() << "OpenSSH (packages openssh-server and openssh-client) is not installed";
    SshSocksForward forward;
    QString error;
    ASSERT_TRUE(forward.start(error)) << S(error);
    // A second echo server, reached at ::1; the one of the fixture is not used here.
    EchoServer echo6(true);
    ASSERT_NE(echo6.port(), 0u);
    // "::1" is nothing the local IPv4 lookup resolves: the proxy gets it as a name.
    auto session = Open(2, forward.port(), QStringLiteral("[::1]:%1").arg(echo6.port()));
    ASSERT_TRUE(WaitThrough(*session)) << S(session->StatusMessage()) << S(forward.describe());
    EXPECT_EQ(Echo(*session, "4a", " through ssh"), "4a through ssh");
    // Counted at the second server, which shows that the echo came from the IPv6 side.
    EXPECT_EQ(echo6.connectionCount(), 1);
}

// --- tinyproxy -----------------------------------------------------------------------------------

class TinyProxySessionTest : public SessionProxyPeerTest
{
protected:
    void SetUp() override
    {
        SessionProxyPeerTest::SetUp();
        if (TinyProxy::program().isEmpty())
            GTEST_FAIL() << "tinyproxy is not installed";
    }

    TinyProxy proxy;
};

TEST_F(TinyProxySessionTest, HttpConnectCarriesTypedAndSentBytes)
{
    // The list holds the ports the proxy lets CONNECT reach; the two empty texts mean that it asks
    // for no credentials.
    ASSERT_TRUE(proxy.start({{echo.port()}, {}, {}})) << S(proxy.describe());
    auto session = Open(5, proxy.port(), EchoEntry());
    ASSERT_TRUE(WaitThrough(*session)) << S(session->StatusMessage()) << S(proxy.describe());
    // The last message names the echo server although the socket itself leads to the proxy.
    EXPECT_EQ(S(LastMessage()), S(Text(20497, "127.0.0.1", int(echo.port()))));
    EXPECT_EQ(Echo(*session, "http ", "connect\r\n"), "http connect\r\n")
        << "nothing of the proxy's reply reaches the parser";
}

TEST_F(TinyProxySessionTest, HttpConnectWithBasicAuthentication)
{
    const QString password = QString::number(QRandomGenerator::system()->generate64(), 16);
    ASSERT_TRUE(proxy.start({{echo.port()}, "proxyuser", password})) << S(proxy.describe());
    {
        SCOPED_TRACE("right credentials");
        auto session = Open(5, proxy.port(), EchoEntry(), "proxyuser", password);
        ASSERT_TRUE(WaitThrough(*session)) << S(session->StatusMessage()) << S(proxy.describe());
        EXPECT_EQ(Echo(*session, "basic", " auth"), "basic auth");
    }
    // tinyproxy answers missing credentials with 407 and wrong ones with 401.
    struct Case {
        const char* what;
        QString user;
        QString password;
        QString code;
    };
    // The spaces around each code make it match only as a word of its own in the status line, not
    // as digits inside a longer number.
    const Case refusals[] = {
        {"wrong password", "proxyuser", "x" + password, " 401 "},
        {"no credentials", {}, {}, " 407 "},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.what);
        bed.document.closeRequested = false;
        ScriptedMessageBoxes boxes{platform::IDOK};
        auto session = Open(5, proxy.port(), EchoEntry(), c.user, c.password);
        EXPECT_FALSE(WaitThrough(*session, &boxes));
        ASSERT_EQ(boxes.requests().size(), 1u) << S(session->StatusMessage());
        const QString text = boxes.requests()[0].text;
        // The minor version is left open, so a reply as HTTP/1.0 or HTTP/1.1 passes.
        EXPECT_TRUE(text.startsWith("Proxy refused the connection: HTTP/1.")) << S(text);
        EXPECT_TRUE(text.contains(c.code)) << S(text);
        EXPECT_EQ(S(session->StatusMessage()), S(text));
        // Checked without pumping again, unlike in the dante test: the session must already be
        // marked when the wait for the message box ends.
        EXPECT_TRUE(session->IsMarkedForClosing());
        EXPECT_TRUE(bed.document.closeRequested);
        EXPECT_TRUE(session->hostData.isEmpty());
    }
    // Only the session with the right credentials reached the echo server; the refused ones were
    // stopped at the proxy.
    EXPECT_EQ(echo.connectionCount(), 1);
}

TEST_F(TinyProxySessionTest, ConnectToAPortTheProxyDoesNotAllowIsAnError)
{
    ASSERT_TRUE(proxy.start({{echo.port()}, {}, {}})) << S(proxy.describe());
    ScriptedMessageBoxes boxes{platform::IDOK};
    // Its port is not in the proxy's list, which holds the echo server's alone. The 403 expected
    // below shows that the proxy forbade the port, and did not merely fail to connect to it.
    const ClosedPort other;
    ASSERT_NE(other.port(), 0u);
    auto session = Open(5, proxy.port(), QStringLiteral("127.0.0.1:%1").arg(other.port()));
    EXPECT_FALSE(WaitThrough(*session, &boxes));
    ASSERT_EQ(boxes.requests().size(), 1u) << S(session->StatusMessage());
    const QString text = boxes.requests()[0].text;
    EXPECT_TRUE(text.startsWith("Proxy refused the connection: HTTP/1.")) << S(text);
    EXPECT_TRUE(text.contains(" 403 ")) << S(text);
    EXPECT_TRUE(session->IsMarkedForClosing());
}

} // namespace
