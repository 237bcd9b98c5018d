// A session's connection: the host list and its alternates, connecting over real loopback
// sockets, the connect time-out, reconnection, keep-alive, the deferred call, the blink tick, the
// command and HTTP proxies, the SSH banner wait and local commands.
#include "termora/engine/screen/DrawFlags.h"
#include "testsupport/SessionTestSupport.h"
#include "testsupport/ProgramSessionDialogs.h"
#include "termora/engine/screen/ScreenRenderer.h"
#include "termora/engine/connection/HttpProxyReply.h"
#include "termora/engine/connection/SshTransport.h"
#include "termora/engine/printscreen/ScreenFileWriter.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/SocketErrorText.h"
#include "testsupport/ClosedPort.h"
#include "testsupport/LoopbackFarEnd.h"
#include "platform/MessagePump.h"
#include "platform/SocketError.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/model/ProgramConfiguration.h"
#include "termora/model/ProxyType.h"
#include "termora/model/SessionProfileOptions.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "termora/engine/hostcommand/LocalCommand.h"
#include "common/ControlId.h"
#include "termora/dialogs/CSSHLoginDialog.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using sessiontest::SessionBed;
using sessiontest::TestSession;
using testsupport::ScriptedMessageBoxes;
using SshLoginIds = CSSHLoginDialog::Control;

// Upper bound for a wait that pumps messages, in milliseconds. A wait ends as soon as its
// condition holds, so the generous value costs time in a failing test and next to nothing in a
// passing one.
constexpr std::uint32_t kDeadlineMs = 10000;

// Expected texts are built from the same resource strings the program loads, so a change of
// wording does not break the tests. Ports are passed as int, which is why the callers cast what
// LoopbackFarEnd returns.
template <typename... Args> QString Text(std::uint16_t id, const Args&... args)
{
    return FormatString(LoadResourceString(id), args...);
}

// Comparisons go through std::string because gtest prints it as readable text when an expectation
// fails.
std::string S(const QString& text) { return text.toStdString(); }

// Long enough for a notification that should not come to show up if it were going to.
void settle()
{
    // The condition never holds, so the full 100 ms pass. Messages are dispatched meanwhile, which
    // a plain sleep would not do: an unwanted notification gets its chance to arrive and be seen
    // by the next check.
    platform::pumpUntil([] { return false; }, 100);
}

// Boxes that keep the program running while they are shown, as a modal box does: each pumps
// messages for a while, runs `whileShown`, and gives the style's default answer.
class ModalBoxes
{
public:
    // The handler stays installed for the life of the object and refers to it through `this`.
    // Declare it before the session whose boxes it answers, so that it is destroyed after that
    // session.
    explicit ModalBoxes(std::function<void()> whileShown = {})
        : m_whileShown(std::move(whileShown))
    {
        m_previous = platform::setMessageBoxHandler([this](const platform::MessageBoxRequest& r) {
            // The text is recorded before the pump, so a box that opened inside this one would be
            // listed after it, and the list keeps the order in which the boxes appeared.
            texts.append(r.text);
            // 300 ms of dispatching let a waiting socket event be handled while the box is still
            // open. That is the situation a box with an immediate answer cannot produce.
            platform::pumpUntil([] { return false; }, 300);
            // Runs after the pump, so the callback sees whatever was handled while the box was up.
            // The callback may be empty, and calling an empty std::function would throw.
            if (m_whileShown)
                m_whileShown();
            return platform::defaultAnswer(r.style);
        });
    }
    // Puts back the handler found at construction. Objects of this kind therefore have to end in
    // the reverse order of their creation, as locals do.
    ~ModalBoxes() { platform::setMessageBoxHandler(m_previous); }
    // A copy would leave the handler pointing at the first object, and its destructor would
    // restore the previous handler a second time.
    ModalBoxes(const ModalBoxes&) = delete;
    ModalBoxes& operator=(const ModalBoxes&) = delete;

    QStringList texts;

private:
    std::function<void()> m_whileShown;
    // What setMessageBoxHandler returned at construction, kept for the destructor.
    platform::MessageBoxHandler m_previous;
};

// A shorter TLS handshake limit for as long as it lives.
struct ShortTlsHandshakes {
    // The limit is set through a static function and so is not tied to one session: create this
    // before the handshake that should be cut short. With 300 ms a far end that stays silent fails
    // the handshake quickly instead of holding up the test.
    ShortTlsHandshakes() { CMSocket::SetTlsHandshakeLimit(300); }
    // Goes back to the default and not to the value found before, so two of these must not be
    // nested: the end of the inner one would lift the limit for the outer one too.
    ~ShortTlsHandshakes() { CMSocket::SetTlsHandshakeLimit(CMSocket::kDefaultTlsHandshakeLimitMs); }
};

bool Contains(const std::vector<int>& events, int code)
{
    return std::find(events.begin(), events.end(), code) != events.end();
}

// A session whose routines, deferred call and tick the tests reach.
class ConnSession : public TestSession
{
public:
    using TestSession::TestSession;

    // The reply limit under a name the tests can use: a header of kMaxReply + 1 bytes is the
    // shortest that is refused for its length alone.
    static constexpr int kMaxReply = HttpProxyReply::kMaxBytes;


    // What AttachAndConnect does before it connects.
    void Prepare(SessionBed& bed)
    {
        // Lets a test drive events and ticks by hand with no socket open. The personality comes
        // last, after the settings are applied, and it is needed even by tests that only tick,
        // because a tick without one does nothing. The Capture functions change the personality's
        // entries, so call them after this.
        m_document = &bed.document;
        m_view = &bed.view;
        SetOwner(&bed.document, ID_SOCKET_EVENT);
        ApplySettings();
        InstallPersonality(m_currentFamily);
    }

    // One call stands for one second of the session's timer, so countdowns run without real
    // waiting. The clock `now` is separate: a tick does not move it, and tests of keep-alive or of
    // the banner wait advance it themselves.
    void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            OnTimerTick(kTickTimerId);
    }

    void CaptureTyping()
    {
        // The lambda captures nothing and finds its object through the session argument. The
        // downcast holds because the entry is changed only in this object's own personality, and
        // this object is a ConnSession. Characters then land in `typed` and are not encoded or
        // sent.
        m_personality.Character = [](CTermoraSession& session, auto... arguments) {
            return static_cast<ConnSession&>(session).Typed(arguments...);
        };
    }
    // Same hook for key functions: their ids are collected in `keys`, in the order they come, and
    // the real key handling does not run.
    void CaptureKeys() { m_personality.KeyFunction = [](CTermoraSession& session, auto... arguments) {
            return static_cast<ConnSession&>(session).Key(arguments...);
        }; }
    void CaptureHostData()
    {
        // From here on host bytes are collected instead of being parsed onto the screen. Bytes
        // that arrived before this call are not in `hostData`, so install it before the far end
        // writes what the test wants to see.
        m_personality.HostData = [](CTermoraSession& session, auto... arguments) {
            return static_cast<ConnSession&>(session).HostData(arguments...);
        };
    }
    bool Schedule(std::uint32_t seconds)
    {
        // Casting a pointer to a member of the derived class to the base's routine type is valid
        // as long as the call is made on an object that really is a ConnSession, which it is here.
        // The result is false when a deferred call is already pending.
        return ScheduleCall(seconds, static_cast<SessionRoutine>(&ConnSession::Count));
    }

    void SetBlinkingContent(bool blinking)
    {
        // Turning it on takes two steps, the note that blinking content is present and a drawn
        // cell with the Blink flag, as a paint would leave the renderer. Turning it off clears the
        // note alone, which is enough for a session that has drawn nothing yet.
        if (blinking) {
            // A blinking cell as a paint walks it.
            m_presentation->Renderer().NoteBlinkingPresent();
            m_presentation->Renderer().DrawCellRun(0, 0, u'x', 0, 0, drawflag::Blink);
        } else
            m_presentation->Renderer().ClearBlinkingPresent();
    }
    // As after an earlier connection of the session.
    void MarkConnected() { m_hasConnected = true; }
    bool BlinkPhase() { return m_presentation->Renderer().BlinkPhase(); }
    void WriteOnScreen(const QString& text) { WriteHostText(text); }
    // Where OnConnected leaves a session connected to a command proxy.
    void AwaitProxyLogin() { SetConnectionState(ConnectionState::CommandProxyLogin); }

    // The text of a screen row, trailing blanks cut.
    QString Row(int row) const
    {
        // Only blanks at the end are cut, so leading and inner blanks still count in a comparison.
        // A row of nothing but blanks gives an empty string, by which the log test tells unused
        // rows.
        QString text = ScreenRowText(row);
        while (text.endsWith(u' '))
            text.chop(1);
        return text;
    }

    // Filled by the personality hook once CaptureTyping has been called; stays empty before that,
    // whatever is typed.
    QString typed;
    std::vector<int> keys;
    // Grows over all chunks since CaptureHostData, so a test can compare the joined bytes without
    // caring how the socket split them.
    QByteArray hostData;
    // How often the routine given to Schedule has run, which shows both a call that came too early
    // and one that came twice.
    int calls = 0;

private:
    // Returns 1 for the one character it took; the character is appended as a UTF-16 unit, before
    // any translation to the host's code page.
    int Typed(char16_t character)
    {
        typed += QChar(character);
        return 1;
    }
    void Key(int functionId) { keys.push_back(functionId); }
    int HostData(int length, const std::uint8_t* bytes)
    {
        // Copies the bytes, since the pointer belongs to the caller's buffer. Returning the full
        // length reports the whole chunk as taken.
        hostData.append(reinterpret_cast<const char*>(bytes), length);
        return length;
    }
    void Count() { ++calls; }
};

class SessionConnectionTest : public ::testing::Test
{
protected:
    // Members are constructed before the constructor's body runs, so `bed` is ready here although
    // it is declared at the end of the class.
    SessionConnectionTest() { UseProgramDialogs(bed.frame); }

    // Set up the profile before calling this: the session takes its first host entry while it is
    // being made. The session is neither attached nor connected, and its sends are recorded for
    // TakeSent.
    std::unique_ptr<ConnSession> Make() { return bed.MakeSession<ConnSession>(); }

    // A session that connects for real (its sends go to the socket).
    std::unique_ptr<ConnSession> Attach()
    {
        // Returns while the connect is still under way. The caller has to accept at the far end
        // and pump messages until HasConnected. The check is an EXPECT because gtest's ASSERT
        // macros cannot be used in a function that returns a value.
        auto session = Make();
        // Must be set before the connect, or what the session sends on connecting would be
        // recorded instead of reaching the far end.
        session->capture = false;
        session->SetShown(true);
        EXPECT_TRUE(session->AttachAndConnect(&bed.document, &bed.view));
        return session;
    }

    QString LastMessage() const
    {
        // An empty string when nothing was reported, so the test fails in its comparison and does
        // not read from an empty list.
        return bed.frame.messages.isEmpty() ? QString() : bed.frame.messages.last();
    }

    static QString Entry(unsigned port) { return QStringLiteral("127.0.0.1:%1").arg(port); }

    // The profile's host entry reached through a proxy of the type (1-5).
    void UseProxy(const QString& host, ProxyType type, const QString& proxyHost,
                  int proxyPort = 23)
    {
        // The proxy type alone has no effect without the UseProxy option, so both are set. The
        // option is added with an OR to keep what the test has set already, such as automatic
        // reconnection.
        bed.profile->Host = host;
        bed.profile->HostOptions |= hostopt::UseProxy;
        bed.profile->ProxyHostName = proxyHost;
        bed.profile->ProxyPort = proxyPort;
        bed.profile->ProxyType = static_cast<std::int32_t>(type);
    }

    // Shared by every session of a test, including those made in a loop: profile, view, frame and
    // document keep their values from one case to the next, so loops reset what they check.
    // Sessions are locals of the test bodies and are gone before it is destroyed.
    SessionBed bed;
};

// --- The host list ---------------------------------------------------------------------------

TEST_F(SessionConnectionTest, HostListIsConsumedEntryByEntry)
{
    struct Host {
        QString host;
        int port;
    };
    struct Case {
        QString list;
        std::vector<Host> hosts;
    };
    // Blanks around an entry are dropped and an empty entry is skipped: \"a,,b\" gives two hosts.
    // Without a port the entry gets 23, but a port that is no number gives 0 and not the default,
    // as \"h:port\" shows. Brackets are removed from the host, and only behind them does an IPv6
    // address have a port.
    const Case cases[] = {
        {"a", {{"a", 23}}},
        {"a:23", {{"a", 23}}},
        {"b:2323", {{"b", 2323}}},
        {"[::1]:992", {{"::1", 992}}},
        {"[::1]", {{"::1", 23}}},
        // An IPv6 address without brackets is a host alone: its last group is no port.
        {"fe80::1:2323", {{"fe80::1:2323", 23}}},
        {"a,b:2323,[::1]:992", {{"a", 23}, {"b", 2323}, {"::1", 992}}},
        {" a , b:2323 ", {{"a", 23}, {"b", 2323}}},
        {"a,,b", {{"a", 23}, {"b", 23}}},
        {"h:port", {{"h", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(S(c.list));
        bed.profile->Host = c.list;
        auto session = Make(); // the session takes the first entry
        for (std::size_t i = 0; i < c.hosts.size(); ++i) {
            SCOPED_TRACE(i);
            // Entry 0 was selected when the session was made, so SelectNextHost is called one time
            // less than there are entries.
            if (i > 0) {
                ASSERT_TRUE(session->SelectNextHost());
            }
            EXPECT_EQ(S(session->CurrentHost()), S(c.hosts[i].host));
            EXPECT_EQ(session->CurrentPort(), c.hosts[i].port);
        }
        // A failed selection changes nothing. The session keeps a usable current host after the
        // list has run out, and a later reconnect dials that one.
        EXPECT_FALSE(session->SelectNextHost()) << "the list is used up";
        EXPECT_TRUE(session->RemainingHosts().isEmpty());
        EXPECT_EQ(S(session->CurrentHost()), S(c.hosts.back().host)) << "the last entry stays";
    }
}

// U+00FF has the value 0xFF, the byte that starts a command in a Telnet stream. Text written to
// the screen has to keep it as a character, both between other characters and at the very end,
// where a parser could wait for the rest of a command.
TEST_F(SessionConnectionTest, TextOnTheScreenKeepsEveryByteOfTheCodePage)
{
    auto session = bed.MakeSession<ConnSession>();
    session->Prepare(bed);
    session->WriteOnScreen(QStringLiteral("a\u00FFb\u00FF"));
    EXPECT_EQ(session->ScreenRowText(0).left(4), QStringLiteral("a\u00FFb\u00FF"));
}

TEST_F(SessionConnectionTest, EntryAndRemainingListFollowTheSelection)
{
    // The entry is the text as it stands in the list, with brackets and port, unlike CurrentHost.
    // The remaining list excludes the current entry: after the first selection it goes from
    // \"b:2323,[::1]:992\" to \"[::1]:992\".
    bed.profile->Host = "a,b:2323,[::1]:992";
    auto session = Make();
    EXPECT_EQ(S(session->CurrentEntry()), "a");
    EXPECT_EQ(S(session->RemainingHosts()), "b:2323,[::1]:992");
    ASSERT_TRUE(session->SelectNextHost());
    EXPECT_EQ(S(session->CurrentEntry()), "b:2323");
    EXPECT_EQ(S(session->RemainingHosts()), "[::1]:992");
    ASSERT_TRUE(session->SelectNextHost());
    EXPECT_EQ(S(session->CurrentEntry()), "[::1]:992");
}

// --- Connecting -------------------------------------------------------------------------------

TEST_F(SessionConnectionTest, AttachConnectsAndReportsThePeer)
{
    LoopbackFarEnd host;
    bed.profile->Host = Entry(host.port());
    auto session = Attach();
    // The connecting event has to be the very first one the document sees; any event before it
    // would refer to a connection that does not exist yet.
    EXPECT_EQ(bed.document.events.front(), SocketEventConnecting);
    EXPECT_GE(bed.view.layouts, 1);
    EXPECT_TRUE(session->IsPersonalityInstalled());
    EXPECT_TRUE(bed.frame.messages.contains(
        Text(sessiontext::TryingToConnect, "127.0.0.1", int(host.port()))));
    ASSERT_TRUE(host.accept());
    // The connection is made by the kernel, but the session learns of it from a message. Without
    // pumping HasConnected would stay false even after the accept above.
    ASSERT_TRUE(platform::pumpUntil([&] { return session->HasConnected(); }, kDeadlineMs));
    EXPECT_EQ(S(LastMessage()), S(Text(sessiontext::ConnectedTo, "127.0.0.1", int(host.port()))));
    EXPECT_EQ(S(session->PeerAddress()), "127.0.0.1");
    EXPECT_EQ(session->IpVersion(), 4);
    // The time-out is off once the connection stands; a count left running would end a working
    // session some ticks later.
    EXPECT_EQ(session->ConnectCountdown(), 0);

    // Host bytes reach the session's parser.
    session->CaptureHostData();
    ASSERT_TRUE(host.write("login: "));
    ASSERT_TRUE(platform::pumpUntil([&] { return session->hostData == "login: "; }, kDeadlineMs));
}

TEST_F(SessionConnectionTest, BracketedIPv6EntryConnectsOverIPv6)
{
    // A Qt server is used because the loopback helper works with IPv4 addresses. The connection is
    // never taken from the server: a listening socket is enough for the client's connect to
    // succeed.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHostIPv6, 0));
    bed.profile->Host = QStringLiteral("[::1]:%1").arg(server.serverPort());
    // The brackets in the entry separate address and port; the option selects the address family.
    // Peer address and current host are reported without brackets.
    bed.profile->HostOptions |= hostopt::UseIPv6;
    auto session = Attach();
    ASSERT_TRUE(platform::pumpUntil([&] { return session->HasConnected(); }, kDeadlineMs));
    EXPECT_EQ(session->IpVersion(), 6);
    EXPECT_EQ(S(session->PeerAddress()), "::1");
    EXPECT_EQ(S(session->CurrentHost()), "::1");
}

TEST_F(SessionConnectionTest, AnAddressThatCannotBeUsedFailsAtTheSocket)
{
    ScriptedMessageBoxes boxes{platform::IDOK};
    // \"zz\" is no hexadecimal group, so the text cannot become an IPv6 address. The failure comes
    // before any dialling, as a host that was not found, and AttachAndConnect returns false with
    // one box and the same text as status.
    bed.profile->Host = "[::zz]:23";
    bed.profile->HostOptions |= hostopt::UseIPv6;
    auto session = Make();
    EXPECT_FALSE(session->AttachAndConnect(&bed.document, &bed.view));
    const QString expected =
        Text(sessiontext::CannotCreateSocket, SocketErrorText(platform::WSAHOST_NOT_FOUND));
    EXPECT_EQ(S(session->StatusMessage()), S(expected));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(S(boxes.requests()[0].text), S(expected));
}

TEST_F(SessionConnectionTest, SshVersionOneIsRefusedBeforeAnySocket)
{
    ScriptedMessageBoxes boxes{platform::IDOK};
    // The refusal has to come before there is anything to undo: the socket handle is still invalid
    // and the document has not seen a single event.
    bed.profile->SSHOptions = sshopt::MethodV1;
    auto session = Make();
    EXPECT_FALSE(session->AttachAndConnect(&bed.document, &bed.view));
    EXPECT_EQ(S(session->StatusMessage()),
              S(LoadResourceString(sessiontext::ProtocolNotSupported)));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(session->handle(), platform::kInvalidSocket);
    EXPECT_TRUE(bed.document.events.empty());
}

// A first connection tries the alternates; later ones (reconnects) stay with the current host.
TEST_F(SessionConnectionTest, AlternatesAreTriedOnlyBeforeTheFirstConnection)
{
    // Held by pointer so that the test can destroy this host, listener included, while the session
    // lives on. Its port is copied because it is compared after that.
    auto first = std::make_unique<LoopbackFarEnd>();
    const int firstPort = int(first->port());
    LoopbackFarEnd second;
    // Nothing listens on this port, so the connect is refused and the session has a reason to move
    // on to the second entry.
    const ClosedPort closed;
    bed.profile->Host =
        Entry(closed.port()) + u',' + Entry(first->port()) + u',' + Entry(second.port());
    bed.profile->HostOptions |= hostopt::AutoReconnect;
    // No countdown: after the host closes, a single tick is enough to dial again.
    bed.profile->ReconnectDelay = 0;
    auto session = Attach();

    // The closed port fails before the session ever connected: the next entry is dialled.
    ASSERT_TRUE(first->accept());
    ASSERT_TRUE(platform::pumpUntil([&] { return session->HasConnected(); }, kDeadlineMs));
    EXPECT_EQ(session->CurrentPort(), int(first->port()));
    // The first connection used up the closed port and the first host. The second host stays in
    // the list, and the checks below rely on it still being there, unused, at the end.
    EXPECT_EQ(S(session->RemainingHosts()), S(Entry(second.port())));

    // The host goes away: the reconnect dials the current host, not the first entry.
    first->close();
    ASSERT_TRUE(platform::pumpUntil([&] { return session->State() == SocketStateIdle; },
                                    kDeadlineMs));
    ASSERT_FALSE(bed.frame.alerts.empty());
    EXPECT_EQ(bed.frame.alerts.back(), unsigned(platform::MB_ICONEXCLAMATION));
    session->Tick();
    ASSERT_TRUE(first->accept()) << "reconnected to the current host";
    ASSERT_TRUE(platform::pumpUntil([&] { return session->State() == SocketStateConnected; },
                                    kDeadlineMs));

    // Now the current host is gone for good: no alternate is tried.
    bed.profile->HostOptions &= ~hostopt::AutoReconnect;
    bed.store->configuration.preferences |= ProgramConfiguration::kWarnWhenHostCloses;
    ScriptedMessageBoxes boxes{platform::IDYES, platform::IDOK};
    // Now the listener is gone too, so the reconnect is refused. This is the failure that must not
    // lead to an alternate, since the session has been connected before.
    first.reset();
    ASSERT_TRUE(platform::pumpUntil([&] { return !boxes.requests().empty(); }, kDeadlineMs));
    session->Tick(); // the second pass of the reconnect connects
    ASSERT_TRUE(platform::pumpUntil([&] { return boxes.requests().size() == 2; }, kDeadlineMs));
    // Gives a wrong connect to the second host time to arrive before the check that nothing came.
    settle();
    EXPECT_FALSE(second.connected());
    EXPECT_EQ(S(session->RemainingHosts()), S(Entry(second.port())));
    EXPECT_EQ(session->CurrentPort(), firstPort);
    EXPECT_EQ(boxes.unscriptedCount(), 0u);
}

// The broadcast address cannot be dialled: the connect fails at once, inside Connect.
TEST_F(SessionConnectionTest, ConnectThatFailsAtOnceTriesTheAlternatesOfAFirstConnection)
{
    for (const bool connectedBefore : {false, true}) {
        SCOPED_TRACE(connectedBefore ? "connected before" : "first connection");
        ScriptedMessageBoxes boxes{platform::IDOK};
        LoopbackFarEnd alternate;
        bed.profile->Host = QStringLiteral("255.255.255.255:23,") + Entry(alternate.port());
        auto session = Make();
        // Set before attaching, so the session takes the failure for that of a later connection
        // and must leave the list alone.
        if (connectedBefore)
            session->MarkConnected();
        const bool started = session->AttachAndConnect(&bed.document, &bed.view);
        if (!connectedBefore) {
            // True although the first entry failed: the result says that some connect is under
            // way, here the one to the alternate.
            EXPECT_TRUE(started);
            EXPECT_TRUE(alternate.accept());
            EXPECT_TRUE(boxes.requests().empty());
            continue;
        }
        // Not asserted, since the number of boxes is checked below. The failure may come inside
        // the call or as a later event, so the test allows both and then waits a little longer for
        // an unwanted connect to the alternate.
        platform::pumpUntil([&] { return !boxes.requests().empty(); }, kDeadlineMs);
        settle();
        EXPECT_FALSE(alternate.connected());
        EXPECT_EQ(S(session->RemainingHosts()), S(Entry(alternate.port())));
        ASSERT_EQ(boxes.requests().size(), 1u);
        // The exact beginning of the text is checked only if the connect failed inside the call; a
        // failure that is reported later may be worded differently.
        if (!started) {
            EXPECT_TRUE(boxes.requests()[0].text.startsWith(
                Text(sessiontext::HostUnreachable, "255.255.255.255", 23) + QStringLiteral(": ")));
        }
    }
}

TEST_F(SessionConnectionTest, ConnectTimeOutReportsHostUnreachable)
{
    ScriptedMessageBoxes boxes{platform::IDOK};
    LoopbackFarEnd host;
    bed.profile->Host = Entry(host.port());
    bed.profile->ConnectTimeout = 10;
    auto session = Make();
    session->SetShown(true);
    // No message is pumped: the connect stays unanswered for the session.
    ASSERT_TRUE(session->AttachAndConnect(&bed.document, &bed.view));
    // The listener makes the kernel complete the connection, but the session has not been told, so
    // for it the connect is still open. The test therefore needs no unreachable address and no
    // real waiting.
    ASSERT_EQ(session->State(), SocketStateConnecting);
    EXPECT_EQ(session->ConnectCountdown(), 10);

    // The count starts at 10 and each tick takes one off: nine ticks leave 1 and the session still
    // connecting, and the tenth reaches 0 and ends it.
    session->Tick(9);
    EXPECT_EQ(session->State(), SocketStateConnecting);
    EXPECT_EQ(session->ConnectCountdown(), 1);
    EXPECT_TRUE(boxes.requests().empty());

    session->Tick();
    // The time-out is reported as an unreachable host, with the session's number and the entry
    // including its port. Status line and box carry the same text, and with no other entry and no
    // reconnect the session is marked for closing.
    const QString expected = Text(sessiontext::ErrorOnSession, 1, Entry(host.port()),
                                  SocketErrorText(platform::WSAEHOSTUNREACH));
    EXPECT_EQ(S(session->StatusMessage()), S(expected));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(S(boxes.requests()[0].text), S(expected));
    EXPECT_TRUE(session->IsMarkedForClosing());
    EXPECT_EQ(session->State(), SocketStateIdle);
    EXPECT_FALSE(session->HasConnected());
}

TEST_F(SessionConnectionTest, ConnectTimeOutDoesNotCountOnceConnected)
{
    LoopbackFarEnd host;
    bed.profile->Host = Entry(host.port());
    bed.profile->ConnectTimeout = 2;
    auto session = Attach();
    ASSERT_TRUE(host.accept());
    ASSERT_TRUE(platform::pumpUntil([&] { return session->HasConnected(); }, kDeadlineMs));
    // More ticks than the time-out of 2 allows, so a count still running would have ended the
    // session by now.
    session->Tick(5);
    EXPECT_EQ(session->State(), SocketStateConnected);
    EXPECT_FALSE(session->IsMarkedForClosing());
}

// --- Reconnection ------------------------------------------------------------------------------

TEST_F(SessionConnectionTest, AutomaticReconnectCountsDownWritesTheTextAndConnects)
{
    LoopbackFarEnd host;
    bed.profile->Host = Entry(host.port());
    bed.profile->HostOptions |= hostopt::AutoReconnect;
    bed.profile->ReconnectDelay = 3;
    auto session = Attach();
    ASSERT_TRUE(host.accept());
    ASSERT_TRUE(platform::pumpUntil([&] { return session->HasConnected(); }, kDeadlineMs));

    host.close();
    // The close is handled while messages are pumped, and the count then holds the profile's
    // delay. No tick has been given yet, so the first message names the full 3 seconds.
    ASSERT_TRUE(platform::pumpUntil([&] { return session->ReconnectCount() == 3; }, kDeadlineMs));
    const QString closed = Text(sessiontext::DisconnectedByHost, 1, "127.0.0.1");
    EXPECT_EQ(S(LastMessage()), S(closed + Text(sessiontext::SecondsUntilReconnect, 3)));
    session->Tick();
    EXPECT_EQ(S(LastMessage()), S(closed + Text(sessiontext::SecondsUntilReconnect, 2)));
    session->Tick();
    EXPECT_EQ(S(LastMessage()), S(closed + Text(sessiontext::SecondsUntilReconnect, 1)));
    EXPECT_EQ(session->State(), SocketStateIdle);

    // The third tick brings the count to 0 and only writes the text; the fourth dials. A delay of
    // 3 thus takes four ticks: 2, 1, the text, the connect.
    session->Tick();
    const QString trying = Text(sessiontext::TryingToConnect, "127.0.0.1", int(host.port()));
    EXPECT_EQ(S(LastMessage()), S(trying));
    EXPECT_EQ(S(session->Row(0)), S(trying)) << "the text is written onto the screen";
    EXPECT_EQ(session->ReconnectCount(), 0);
    EXPECT_EQ(session->State(), SocketStateIdle) << "the connect waits one more second";
    EXPECT_FALSE(host.connected());

    session->Tick();
    ASSERT_TRUE(host.accept());
    ASSERT_TRUE(platform::pumpUntil([&] { return session->State() == SocketStateConnected; },
                                    kDeadlineMs));
}

TEST_F(SessionConnectionTest, AKeyDuringTheCountdownReconnectsAtOnce)
{
    LoopbackFarEnd host;
    bed.profile->Host = Entry(host.port());
    bed.profile->HostOptions |= hostopt::AutoReconnect;
    // Long enough that a connect after a single tick can only be due to the key.
    bed.profile->ReconnectDelay = 30;
    auto session = Attach();
    ASSERT_TRUE(host.accept());
    ASSERT_TRUE(platform::pumpUntil([&] { return session->HasConnected(); }, kDeadlineMs));
    host.close();
    ASSERT_TRUE(platform::pumpUntil([&] { return session->ReconnectCount() == 30; }, kDeadlineMs));

    // The character is not sent, as there is no connection: it ends the countdown. The reconnect
    // then goes its usual way, with the connect at the next tick.
    session->TypeCharacter(u'x');
    EXPECT_EQ(session->ReconnectCount(), 0);
    EXPECT_EQ(session->State(), SocketStateIdle) << "the connect follows one second later";
    session->Tick();
    ASSERT_TRUE(host.accept());
    // The countdown that was running is over: later ticks start nothing more.
    session->Tick(3);
    EXPECT_EQ(session->ReconnectCount(), 0);
    ASSERT_TRUE(platform::pumpUntil([&] { return session->State() == SocketStateConnected; },
                                    kDeadlineMs));
}

TEST_F(SessionConnectionTest, HostCloseAsksWhetherToReconnectWhenThePreferenceIsSet)
{
    bed.store->configuration.preferences |= ProgramConfiguration::kWarnWhenHostCloses;
    for (const int answer : {platform::IDYES, platform::IDNO}) {
        SCOPED_TRACE(answer == platform::IDYES ? "Yes" : "No");
        // The document is shared by both answers, and a close request left from one case would
        // make the check in the other meaningless.
        bed.document.closeRequested = false;
        LoopbackFarEnd host;
        bed.profile->Host = Entry(host.port());
        bed.profile->ReconnectDelay = 5;
        auto session = Attach();
        ASSERT_TRUE(host.accept());
        ASSERT_TRUE(platform::pumpUntil([&] { return session->HasConnected(); }, kDeadlineMs));

        // Created once the connection stands, so the first recorded request is the question about
        // the host's close. Each case scripts a single answer, and the loop covers both.
        ScriptedMessageBoxes boxes{answer};
        host.close();
        ASSERT_TRUE(platform::pumpUntil([&] { return !boxes.requests().empty(); }, kDeadlineMs));
        const auto box = boxes.requests()[0];
        EXPECT_EQ(S(box.text), S(Text(sessiontext::DisconnectedByHost, 1, "127.0.0.1")
                                 + LoadResourceString(sessiontext::ReconnectQuestion)));
        EXPECT_EQ(box.style & platform::MB_TYPEMASK, unsigned(platform::MB_YESNO));
        // The second button, No, is the default, so pressing Enter by accident does not dial the
        // host again.
        EXPECT_EQ(box.style & platform::MB_DEFMASK, unsigned(platform::MB_DEFBUTTON2));
        if (answer == platform::IDYES) {
            EXPECT_FALSE(session->IsMarkedForClosing());
            EXPECT_EQ(S(LastMessage()),
                      S(Text(sessiontext::TryingToConnect, "127.0.0.1", int(host.port()))))
                << "no countdown: the reconnect starts at once";
            // The question skips the countdown. It must do so without writing 0 into the profile,
            // which would change every later automatic reconnect as well.
            EXPECT_EQ(bed.profile->ReconnectDelay, 5) << "the profile keeps its delay";
            session->Tick();
            EXPECT_TRUE(host.accept());
        } else {
            EXPECT_TRUE(session->IsMarkedForClosing());
            EXPECT_TRUE(bed.document.closeRequested);
        }
    }
}

// Yes to "Reconnect?": a screen the reconnect makes anew has its rows logged first; the NVT
// screen, which a reconnect keeps, has them logged as they leave it later. Either way every line
// the host sent is in the log or still on the screen, once.
TEST_F(SessionConnectionTest, AReconnectKeepsTheSessionLogWhole)
{
    bed.store->configuration.preferences |= ProgramConfiguration::kWarnWhenHostCloses;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct Case
    {
        const char* name;
        std::uint32_t family;
        bool screenKept;
    };
    // The last column says whether the rows are still on the screen after the reconnect. For the
    // first three they must be in the log by then; for NVT they must not be there yet, or they
    // would be logged a second time when they scroll off.
    const Case cases[] = {
        {"VT220", kFamilyVt220, false},
        {"VT100", kFamilyVt100, false},
        {"ANSI", kFamilyAnsi, false},
        {"NVT", kFamilyNvt, true},
    };
    const QStringList sent {QStringLiteral("row 1"), QStringLiteral("row 2"),
                            QStringLiteral("row 3")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackFarEnd host;
        bed.profile->Host = Entry(host.port());
        bed.profile->SetTerminalType(*bed.store, c.family, 24, 80);
        const QString logFile = folder.filePath(QString::fromLatin1(c.name) + QStringLiteral(".log"));
        bed.profile->LogFile = logFile;
        bed.profile->HostOptions |= hostopt::LoggingEnabled;
        // Without appending, a file holds nothing but the lines of its own session.
        bed.profile->HostOptions &= ~hostopt::LogAppend;
        auto session = Attach();
        ASSERT_TRUE(host.accept());
        ASSERT_TRUE(platform::pumpUntil([&] { return session->HasConnected(); }, kDeadlineMs));
        ASSERT_TRUE(host.write((sent.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1()));
        // Waits for the parsed text and not only for the bytes: when the third row shows its text,
        // the two before it are on the screen as well.
        ASSERT_TRUE(platform::pumpUntil([&] { return session->Row(2) == sent.last(); },
                                        kDeadlineMs));

        ScriptedMessageBoxes boxes{platform::IDYES};
        host.close();
        ASSERT_TRUE(platform::pumpUntil([&] { return !boxes.requests().empty(); }, kDeadlineMs));
        // The reconnect writes this text onto the screen. It is no line of the host's, so it is
        // left out when the rows are gathered.
        const QString reconnecting = Text(sessiontext::TryingToConnect, "127.0.0.1",
                                          int(host.port()));
        // The file is read while the session still logs to it, so the rows have to be in the file
        // and not only in a buffer. Trimming removes the carriage return that splitting at the
        // line feed leaves behind.
        QStringList logged;
        QFile log(logFile);
        if (log.open(QIODevice::ReadOnly))
            for (const QByteArray& line : log.readAll().split('\n'))
                if (!line.trimmed().isEmpty())
                    logged.append(QString::fromLatin1(line.trimmed()));
        QStringList shown;
        for (int row = 0; row < session->Rows(); ++row)
            if (const QString text = session->Row(row); !text.isEmpty() && text != reconnecting)
                shown.append(text);
        // Log first, then screen, must give \"row 1|row 2|row 3\". A lost row, a row in both
        // places and a wrong order all break this one comparison.
        EXPECT_EQ(S((logged + shown).join(u'|')), S(sent.join(u'|')))
            << S(logged.join(u'|')) << " / " << S(shown.join(u'|'));
        // Keeps the sum above from passing for the wrong reason: a renewed screen shows none of
        // the rows, a kept one shows some.
        EXPECT_EQ(shown.isEmpty(), !c.screenKept);
        EXPECT_TRUE(session->ScreenFiles().LoggingEnabled()) << "logging goes on";
    }
}

TEST_F(SessionConnectionTest, HostCloseWithoutReconnectOrQuestionClosesTheSession)
{
    // With neither automatic reconnection nor the question, nothing is left to do for the session:
    // it is marked for closing and the document is asked to close.
    bed.store->configuration.preferences &= ~ProgramConfiguration::kWarnWhenHostCloses;
    LoopbackFarEnd host;
    bed.profile->Host = Entry(host.port());
    auto session = Attach();
    ASSERT_TRUE(host.accept());
    ASSERT_TRUE(platform::pumpUntil([&] { return session->HasConnected(); }, kDeadlineMs));
    host.close();
    ASSERT_TRUE(platform::pumpUntil([&] { return session->IsMarkedForClosing(); }, kDeadlineMs));
    EXPECT_EQ(S(session->StatusMessage()),
              S(Text(sessiontext::DisconnectedByHost, 1, "127.0.0.1")));
    EXPECT_TRUE(bed.document.closeRequested);
}

// A socket error while the host's close is already on its way (a send that failed on a connection
// the host has just ended): the error is handled once, and the close is no second event in the
// middle of that handling.
TEST_F(SessionConnectionTest, ErrorWhileTheHostsCloseWaitsIsHandledOnce)
{
    LoopbackFarEnd host;
    bed.profile->Host = Entry(host.port());
    bed.profile->HostOptions |= hostopt::AutoReconnect;
    bed.profile->ReconnectDelay = 3;
    auto session = Attach();
    ASSERT_TRUE(host.accept());
    ASSERT_TRUE(platform::pumpUntil([&] { return session->HasConnected(); }, kDeadlineMs));
    // Lets the events that belong to connecting run out, so the lists cleared next hold only what
    // the error causes.
    settle();
    bed.frame.alerts.clear();
    bed.document.events.clear();

    host.close();
    // The sleep lets the host's close reach the socket while the session knows nothing of it yet.
    // The error is then handed over directly, before the waiting close can be dispatched.
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // no message is pumped
    session->HandleSocketEvent(SocketEventError, platform::WSAECONNRESET);
    EXPECT_FALSE(Contains(bed.document.events, SocketEventClosed));
    // Two alerts would mean that error and close had both started a reconnect. The status text is
    // that of the error, followed by the countdown.
    EXPECT_EQ(bed.frame.alerts.size(), 1u) << "one reconnect";
    EXPECT_EQ(session->ReconnectCount(), 3) << "the countdown runs";
    EXPECT_EQ(S(session->StatusMessage()),
              S(Text(sessiontext::ErrorOnSession, 1, Entry(host.port()),
                     SocketErrorText(platform::WSAECONNRESET))
                + Text(sessiontext::SecondsUntilReconnect, 3)));
    // Pumps now, when a close still queued for the old socket would be delivered. It must not
    // come, or it would disturb the countdown that is running.
    settle();
    EXPECT_FALSE(Contains(bed.document.events, SocketEventClosed)) << "the socket is closed";
}

// A connect that fails at once, when the alternates run out or in a reconnect, leaves the session
// reconnecting (automatic reconnect) or marked for closing, never idle and forgotten.
TEST_F(SessionConnectionTest, ConnectThatFailsAtOnceLaterEndsInReconnectOrClosing)
{
    bed.store->configuration.preferences &= ~ProgramConfiguration::kWarnWhenHostCloses;
    for (const bool reconnect : {false, true}) {
        for (const bool automatic : {false, true}) {
            SCOPED_TRACE(std::string(reconnect ? "reconnect" : "alternates")
                         + (automatic ? ", automatic reconnect" : ""));
            ScriptedMessageBoxes boxes{platform::IDOK};
            // Set or cleared explicitly for each case, since the profile still holds the option
            // from the case before.
            bed.profile->HostOptions =
                automatic ? (bed.profile->HostOptions | hostopt::AutoReconnect)
                          : (bed.profile->HostOptions & ~hostopt::AutoReconnect);
            bed.profile->ReconnectDelay = 2;
            std::unique_ptr<ConnSession> session;
            if (reconnect) {
                bed.profile->Host = QStringLiteral("255.255.255.255:23");
                // This case goes through Prepare instead of attaching, so the connect after the
                // countdown is the first one made and its failure can be watched from within a
                // tick.
                session = Make();
                session->Prepare(bed);
                session->MarkConnected();
                session->StartReconnect();
                session->Tick(3); // 2, 1, the screen text, then the connect
            } else {
                // The refused first entry sends the session on to the broadcast address while it
                // handles that failure, so the second connect fails inside the handling of the
                // first.
                const ClosedPort closed;
                bed.profile->Host =
                    Entry(closed.port()) + QStringLiteral(",255.255.255.255:23");
                session = Make();
                session->SetShown(true);
                ASSERT_TRUE(session->AttachAndConnect(&bed.document, &bed.view));
                platform::pumpUntil([&] { return !boxes.requests().empty(); }, kDeadlineMs);
            }
            // One box for the failure that counts: a refused entry that still had an alternate is
            // passed over without one.
            ASSERT_EQ(boxes.requests().size(), 1u);
            EXPECT_TRUE(boxes.requests()[0].text.startsWith(
                Text(sessiontext::HostUnreachable, "255.255.255.255", 23)));
            if (automatic) {
                // The count is at the full delay of 2 again, which shows that the failed connect
                // started a new countdown.
                EXPECT_EQ(session->ReconnectCount(), 2);
                EXPECT_FALSE(session->IsMarkedForClosing());
            } else {
                EXPECT_TRUE(session->IsMarkedForClosing());
            }
        }
    }
}

// --- Socket events -----------------------------------------------------------------------------

TEST_F(SessionConnectionTest, SocksRefusalOnlyInforms)
{
    ScriptedMessageBoxes boxes{platform::IDOK};
    auto session = Make();
    session->SetShown(true);
    // The code is shown in the message as a decimal number. The session is not marked for closing
    // here, because the end of the connection arrives as an event of its own.
    session->HandleSocketEvent(SocketEventSocksRefused, 91);
    EXPECT_EQ(S(LastMessage()), "Error connecting to SOCKS host: 91");
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(S(boxes.requests()[0].text), "Error connecting to SOCKS host: 91");
    EXPECT_FALSE(session->IsMarkedForClosing());
}

TEST_F(SessionConnectionTest, SocksConnectedEventEndsTheProxyStep)
{
    UseProxy("127.0.0.1:23", ProxyType::Socks4, "proxy.test", 1080);
    auto session = Make();
    session->Prepare(bed);
    session->SetShown(true);
    session->HandleSocketEvent(SocketEventSocksConnected, 0);
    EXPECT_TRUE(session->ProxyStepDone());
    // For SOCKS the message names the proxy and its port, while the command and HTTP proxies
    // report the target once their step is done.
    EXPECT_EQ(S(LastMessage()), S(Text(sessiontext::ConnectedTo, "proxy.test", 1080)));
}

// RFC 1928: the proxy closes the connection right after its refusal. The close is handled once
// the refusal's box has been answered, not inside it.
TEST_F(SessionConnectionTest, SocksRefusalBoxIsAnsweredBeforeTheProxysCloseIsHandled)
{
    bed.store->configuration.preferences &= ~ProgramConfiguration::kWarnWhenHostCloses;
    LoopbackFarEnd proxy;
    UseProxy("127.0.0.1:23", ProxyType::Socks5, "127.0.0.1", int(proxy.port()));
    bool closedDuringBox = false;
    // The callback runs after the box has pumped for 300 ms. By then the proxy's close has had
    // time to arrive, so the flag shows whether it was handled with the box still open.
    ModalBoxes boxes([&] { closedDuringBox = Contains(bed.document.events, SocketEventClosed); });
    auto session = Attach();
    ASSERT_TRUE(proxy.accept());
    // The client's greeting: version 5, one method offered, method 0 for no authentication. The
    // lengths are given explicitly because the data contains zero bytes, at which a plain string
    // would end.
    ASSERT_EQ(proxy.read(3), QByteArray("\x05\x01\x00", 3));
    // Drops the greeting, so that the ten bytes read next are the request alone.
    proxy.clearReceived();
    ASSERT_TRUE(proxy.write(QByteArray("\x05\x00", 2)));
    // A request for an IPv4 target has ten bytes: version, command, a reserved byte, the address
    // type, four bytes of address and two of port.
    ASSERT_EQ(proxy.read(10).size(), 10);
    // The refusal has the same layout, with the reply code 5 in its second byte; that number
    // appears in the message. The proxy closes at once afterwards, so refusal and close are on
    // their way together.
    ASSERT_TRUE(proxy.write(QByteArray("\x05\x05\x00\x01\0\0\0\0\0\0", 10)));
    proxy.close();

    ASSERT_TRUE(platform::pumpUntil([&] { return session->IsMarkedForClosing(); }, kDeadlineMs));
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(S(boxes.texts[0]), "Error connecting to SOCKS host: 5");
    EXPECT_FALSE(closedDuringBox);
    // The status ends up with the close and not with the refusal, which shows that the close was
    // handled after the box and not lost.
    EXPECT_EQ(S(session->StatusMessage()),
              S(Text(sessiontext::DisconnectedByHost, 1, "127.0.0.1")));
}

// --- The deferred call and the tick ------------------------------------------------------------

TEST_F(SessionConnectionTest, DeferredCallRunsOnceAfterItsSecondsAndRefusesASecondOne)
{
    auto session = Make();
    session->Prepare(bed);
    // There is a single slot. With a count of 3 the first two ticks do nothing and the third runs
    // the routine. A second request is turned down and does not replace the first, so callers have
    // to check the result.
    EXPECT_TRUE(session->Schedule(3));
    EXPECT_FALSE(session->Schedule(1)) << "refused while one is pending";
    session->Tick(2);
    EXPECT_EQ(session->calls, 0);
    session->Tick();
    EXPECT_EQ(session->calls, 1);
    session->Tick(5);
    EXPECT_EQ(session->calls, 1) << "once";

    // The slot is free again once the routine has run, and the pending count is then independent
    // of the five idle ticks before.
    EXPECT_TRUE(session->Schedule(1)) << "free again after it ran";
    session->OnTimerTick(CTermoraSession::kTickTimerId + 1);
    EXPECT_EQ(session->calls, 1) << "another timer does nothing";
    session->Tick();
    EXPECT_EQ(session->calls, 2) << "a count of 1 runs at the next tick";
}

TEST_F(SessionConnectionTest, KeepAliveGoesOutAfterTheIntervalWithoutReceivedData)
{
    // The profile holds milliseconds, the session's clock counts seconds: 300000 becomes 300.
    bed.profile->KeepAliveInterval = 300000; // 5 minutes
    bed.profile->KeepAliveString = "FFF1";
    auto session = Make();
    const std::int64_t start = session->now;
    session->Prepare(bed);
    session->PretendConnected();

    // One second short of the interval nothing may be sent; at 300 exactly the two bytes go out.
    session->now = start + 299;
    session->Tick();
    EXPECT_TRUE(session->TakeSent().isEmpty());
    session->now = start + 300;
    session->Tick();
    EXPECT_EQ(session->TakeSent(), QByteArray("\xFF\xF1", 2));

    // A received chunk at +500 pushes the next one to +800.
    session->now = start + 500;
    // The event alone restarts the interval, even though no bytes come with it. Without it the
    // next keep-alive would be due at 600, one interval after the last; with it the time is 500 +
    // 300 = 800, which the two checks below tell apart.
    session->HandleSocketEvent(SocketEventData, 0);
    session->now = start + 600;
    session->Tick();
    EXPECT_TRUE(session->TakeSent().isEmpty());
    session->now = start + 800;
    session->Tick();
    EXPECT_EQ(session->TakeSent(), QByteArray("\xFF\xF1", 2));
}

TEST_F(SessionConnectionTest, KeepAliveStringIsAKeyFunctionHexBytesOrElseNop)
{
    struct Case {
        QString keepAlive;
        QByteArray sent;
        bool keyFunction;
    };
    // An even number of hexadecimal digits in either case gives bytes: \"0D0A\" becomes CR LF.
    // Text that is no hexadecimal number, a single digit and an empty string fall back to FF F1,
    // Telnet's NOP. A key function's name sends no bytes of its own and goes through the key
    // handler.
    const Case cases[] = {
        {"0D0A", "\r\n", false},
        {"fff1", QByteArray("\xFF\xF1", 2), false},
        {"XYZ", QByteArray("\xFF\xF1", 2), false},
        {"F", QByteArray("\xFF\xF1", 2), false},
        {"", QByteArray("\xFF\xF1", 2), false},
        {"Enter", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(S(c.keepAlive));
        bed.profile->KeepAliveInterval = 1000;
        bed.profile->KeepAliveString = c.keepAlive;
        auto session = Make();
        session->Prepare(bed);
        session->CaptureKeys();
        session->PretendConnected();
        // The interval of 1000 ms is one second of the session's clock, so this step makes the
        // keep-alive due at the next tick.
        session->now += 1;
        session->Tick();
        EXPECT_EQ(session->TakeSent(), c.sent);
        if (c.keyFunction) {
            const int id = CTermoraStatic::GetFunctionIdByName(kFamilyVt220, c.keepAlive);
            // A negative id means that the name is unknown. The comparison after it would then say
            // nothing about the keep-alive.
            ASSERT_GE(id, 0);
            EXPECT_EQ(session->keys, std::vector<int>{id});
        } else {
            EXPECT_TRUE(session->keys.empty());
        }
    }
}

TEST_F(SessionConnectionTest, KeepAliveWaitsWhileThereIsNoConnection)
{
    bed.profile->KeepAliveInterval = 1000;
    auto session = Make();
    session->Prepare(bed);
    session->CaptureKeys();
    // A key function is the stricter choice here: its hook would record a call even with no
    // connection to send on, whereas bytes could get lost unnoticed.
    bed.profile->KeepAliveString = "Enter";
    session->now += 5;
    session->Tick();
    EXPECT_TRUE(session->keys.empty());
}

TEST_F(SessionConnectionTest, BlinkTogglesOnlyWhenShownBlinkingAndFree)
{
    struct Case {
        const char* what;
        bool shown;
        bool blinking;
        bool reverseVideo;
        bool pendingUpdate;
        bool minimized;
        bool toggles;
    };
    // Each row after the first changes a single condition, so a toggle where none is expected
    // points to the check that is missing.
    const Case cases[] = {
        {"shown with blinking content", true, true, false, false, false, true},
        {"not shown", false, true, false, false, false, false},
        {"nothing blinks", true, false, false, false, false, false},
        {"blink shown as reverse video", true, true, true, false, false, false},
        {"an update is pending", true, true, false, true, false, false},
        {"frame minimised", true, true, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bed.profile->DisplayOptions = c.reverseVideo ? dispopt::BlinkAsReverse : 0;
        // A toggle sets this flag itself, so it has to be put back for each case, or one toggle
        // would block the following ones. The caret is shown again for the same reason.
        bed.view.pendingUpdate = c.pendingUpdate;
        bed.view.caret = true;
        bed.frame.minimized = c.minimized;
        auto session = Make();
        session->Prepare(bed);
        session->SetShown(c.shown);
        session->SetBlinkingContent(c.blinking);
        const bool before = session->BlinkPhase();
        session->Tick();
        EXPECT_EQ(session->BlinkPhase() != before, c.toggles);
        // The new phase becomes visible through a repaint, so the toggle requests an update and
        // takes the caret off the screen.
        if (c.toggles) {
            EXPECT_TRUE(bed.view.pendingUpdate);
            EXPECT_FALSE(bed.view.caret);
        }
    }
    bed.frame.minimized = false;
}

TEST_F(SessionConnectionTest, TickDoesNothingWithoutAPersonality)
{
    auto session = Make(); // never attached: no family installed
    ASSERT_FALSE(session->IsPersonalityInstalled());
    // The call is accepted, but its count does not run: ticks are ignored until a personality is
    // installed. This is why tests with deferred calls use Prepare first.
    EXPECT_TRUE(session->Schedule(1));
    session->Tick();
    EXPECT_EQ(session->calls, 0);
}

// A host that resets the connection during the TLS handshake: the failure names the socket's own
// error after the TLS reason.
TEST_F(SessionConnectionTest, TlsHandshakeFailureNamesTheSocketsOwnError)
{
    ShortTlsHandshakes shortHandshakes;
    ScriptedMessageBoxes boxes{platform::IDOK};
    // The handshake runs on this thread without pumping: the host is a thread of its own.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system choose a free one; the actual number is read back after the listen
    // and then goes into the profile, converted from network byte order.
    sockaddr_in address = LoopbackFarEnd::loopback(0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // Neither wait of the host outlasts a failing test.
    const timeval limit{10, 0};
    ::setsockopt(listener, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // Takes the descriptor and the limit by value, so the thread depends on no local of the test.
    // On a failed or timed-out accept it just ends, and the join below still returns.
    std::thread host([listener, limit] {
        const int connection = ::accept(listener, nullptr, nullptr);
        if (connection < 0)
            return;
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        // Waiting for the hello makes sure that the reset falls into the handshake and not into
        // the connect.
        char hello[4096];
        ::recv(connection, hello, sizeof hello, 0); // the client's hello
        // Lingering switched on with a time of 0 makes close send a reset instead of an orderly
        // end. The client then sees the connection reset and not an end of the stream.
        linger option{1, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &option, sizeof option);
        ::close(connection);
    });
    bed.profile->Host = Entry(ntohs(address.sin_port));
    bed.profile->SSLOptions = sslopt::TlsV1_2;
    auto session = Attach();
    // The result is kept and asserted after the join. An ASSERT here would leave the function with
    // the thread still joinable, and destroying such a std::thread ends the whole program.
    const bool ended = platform::pumpUntil([&] { return session->IsMarkedForClosing(); },
                                           kDeadlineMs);
    host.join();
    ::close(listener);
    ASSERT_TRUE(ended);
    ASSERT_EQ(boxes.requests().size(), 1u);
    const QString text = boxes.requests()[0].text;
    EXPECT_TRUE(text.startsWith("TLSv1.2 handshake failure: ")) << S(text);
    // The reason from TLS comes first and the socket's error follows on a line of its own. The
    // status repeats the text of the box in full.
    EXPECT_TRUE(text.contains("\r\n" + SocketErrorText(platform::WSAECONNRESET))) << S(text);
    EXPECT_EQ(S(session->StatusMessage()), S(text));
}

// --- The command proxy -------------------------------------------------------------------------

TEST_F(SessionConnectionTest, CommandProxyTextIsExpandedAndTyped)
{
    struct Case {
        QString command;
        QString typed;
    };
    // Placeholders match exactly and without looking at what follows: \"$HOSTNAME\" becomes
    // \"hNAME\", \"<cr>\" in lower case stays, and in \"$$PORT\" the first dollar sign stays in
    // front of 23. An unfinished one such as \"$HOS\" is typed as it is.
    const Case cases[] = {
        {"$HOST:$PORT<CR><LF>", "h:23\r\n"},
        {"telnet $HOST $PORT<CR>", "telnet h 23\r"},
        {"$HOSTNAME<cr>", "hNAME<cr>"},
        {"<<CR>$$PORT", "<\r$23"},
        {"$HOS", "$HOS"},
        {"<C", "<C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(S(c.command));
        UseProxy("h", ProxyType::Command, "jump.test");
        bed.profile->ProxyCommand = c.command;
        auto session = Make();
        session->Prepare(bed);
        session->SetShown(true);
        session->CaptureTyping();
        session->PretendConnected();
        session->RunProxyLogin();
        EXPECT_EQ(S(session->typed), S(c.typed));
        // The text takes the way of typed characters through the personality, so it is encoded as
        // a user's typing would be. With the typing hook in place, nothing may show up as sent.
        EXPECT_TRUE(session->TakeSent().isEmpty()) << "typed, not sent raw";
        EXPECT_TRUE(session->ProxyStepDone());
        EXPECT_EQ(S(LastMessage()), S(Text(sessiontext::ConnectedTo, "h", 23)));
    }
}

TEST_F(SessionConnectionTest, CommandProxyLoginRunsWhenTheProxyFirstSendsData)
{
    UseProxy("h", ProxyType::Command, "jump.test");
    bed.profile->ProxyCommand = "$HOST<CR>";
    auto session = Make();
    session->Prepare(bed);
    session->CaptureTyping();
    session->PretendConnected();
    // Puts the session where it waits for the proxy's first output. Any data triggers the login,
    // whatever it says; the state then moves on, so later data does not type it again.
    session->AwaitProxyLogin();
    session->Receive("jump> ");
    EXPECT_EQ(S(session->typed), "h\r");
    session->Receive("more");
    EXPECT_EQ(S(session->typed), "h\r") << "once";
}

TEST_F(SessionConnectionTest, ProxyLoginWithoutAProxyTypesNothing)
{
    // The type and the text are left over in the profile while the UseProxy option is off. The
    // option decides: the text could hold a password and must not be typed to the host itself.
    bed.profile->ProxyType = proxytype::Command;
    bed.profile->ProxyCommand = "secret<CR>";
    auto session = Make(); // HostOptions without UseProxy: no proxy in use
    session->Prepare(bed);
    session->CaptureTyping();
    session->PretendConnected();
    session->RunProxyLogin();
    EXPECT_TRUE(session->typed.isEmpty());
}

// The login text can hold the jump host's password: the trace says that something was sent, and
// neither the text nor its bytes.
TEST_F(SessionConnectionTest, CommandProxyLoginIsHiddenInTheTrace)
{
    const QString traceFile = bed.sandbox.root() + QStringLiteral("/login-trace.txt");
    ASSERT_EQ(bed.frame.trace.Open(traceFile, QString(), false, false), 0);
    UseProxy("h", ProxyType::Command, "jump.test");
    bed.profile->ProxyCommand = "admin<CR>Zq9Wx<CR>";
    auto session = Make();
    session->Prepare(bed);
    session->PretendConnected();
    session->AwaitProxyLogin();
    session->Receive("password: ");
    // Typing is not captured here, so the characters run through the real handler and are sent.
    // Both lines of the login are included, each ended by the CR that its placeholder stands for.
    EXPECT_EQ(session->TakeSent(), "admin\rZq9Wx\r");
    const QByteArray typed = "login typed";
    session->SendRaw(reinterpret_cast<const std::uint8_t*>(typed.constData()), int(typed.size()));
    // The trace is stopped before the file is read, so that the file is complete.
    bed.frame.trace.Stop();

    QFile file(traceFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray trace = file.readAll();
    EXPECT_EQ(trace.count("[hidden] bytes sent"), 1) << trace.toStdString();
    // The search text is also part of the hidden record: one hidden record and one ordinary record
    // make 2. The login thus leaves a single record, and hiding ends with it.
    EXPECT_EQ(trace.count(" bytes sent"), 2) << "the hidden record and the later send";
    EXPECT_TRUE(trace.contains("login typed")) << "later sends are traced as usual";
    EXPECT_FALSE(trace.contains("Zq9Wx"));
}

// The host behind the command proxy expects TLS: when its start cannot be scheduled the session
// ends with an error instead of going on in the clear.
TEST_F(SessionConnectionTest, TlsThatCannotBeScheduledAfterTheCommandProxyEndsTheSession)
{
    ScriptedMessageBoxes boxes{platform::IDOK};
    UseProxy("h", ProxyType::Command, "jump.test");
    bed.profile->ProxyCommand = "x";
    bed.profile->SSLOptions = sslopt::TlsV1_2;
    auto session = Make();
    session->Prepare(bed);
    session->SetShown(true);
    session->CaptureTyping();
    ASSERT_TRUE(session->PrepareTls());
    session->PretendConnected();
    session->AwaitProxyLogin();
    // Starting TLS after the login uses the same single deferred call. With the slot taken the
    // start is refused, which is the failure this test needs.
    ASSERT_TRUE(session->Schedule(3)) << "another deferred call holds the only slot";
    session->RunProxyLogin();

    const QString expected = QStringLiteral(
        "TLSv1.2 handshake failure: it could not be started after the proxy login.");
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(S(boxes.requests()[0].text), S(expected));
    EXPECT_EQ(S(session->StatusMessage()), S(expected));
    EXPECT_TRUE(session->IsMarkedForClosing());
    // The connection is gone along with the error, so nothing can go to the host unencrypted after
    // this point.
    EXPECT_EQ(session->State(), SocketStateIdle);
}

// Every change of the connection state is traced; a session marked for closing stays so.
TEST_F(SessionConnectionTest, ConnectionStateChangesAreTraced)
{
    const QString traceFile = bed.sandbox.root() + QStringLiteral("/state-trace.txt");
    ASSERT_EQ(bed.frame.trace.Open(traceFile, QString(), false, false), 0);
    bed.store->configuration.preferences &= ~ProgramConfiguration::kWarnWhenHostCloses;
    LoopbackFarEnd proxy;
    UseProxy("localhost:2323", ProxyType::Http, "127.0.0.1", int(proxy.port()));
    auto session = Attach();
    ASSERT_TRUE(proxy.accept());
    // Waits for the state and not for HasConnected: the session is connected to the proxy by now,
    // but still waits for the answer about the target.
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return session->GetConnectionState() == ConnectionState::HttpProxyReply; },
        kDeadlineMs));
    ASSERT_TRUE(proxy.write("HTTP/1.1 200 OK\r\n\r\n"));
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return session->GetConnectionState() == ConnectionState::Connected; },
        kDeadlineMs));
    proxy.close();
    ASSERT_TRUE(platform::pumpUntil([&] { return session->IsMarkedForClosing(); }, kDeadlineMs));
    // Two events that come late, a close and a proxy success. Neither may take the session out of
    // Closing, and the list below would show any change they made.
    session->OnHostClosed();
    session->HandleSocketEvent(SocketEventSocksConnected, 0);
    EXPECT_TRUE(session->IsMarkedForClosing());
    bed.frame.trace.Stop();

    QFile file(traceFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList changes;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // A record has the form \"...: [Old] -> [New]\". Skipping two characters from the match
        // drops the colon and the blank and leaves the text starting with the bracket; lines
        // without the arrow belong to other records.
        const qsizetype at = line.indexOf(": [");
        if (at >= 0 && line.contains("] -> ["))
            changes.append(QString::fromLatin1(line.mid(at + 2).trimmed()));
    }
    // The order is part of the check. The close passes through Idle before Closing, and nothing
    // follows Closing despite the two late events.
    const QStringList expected = {
        QStringLiteral("[Idle] -> [Connecting]"),
        QStringLiteral("[Connecting] -> [HttpProxyReply]"),
        QStringLiteral("[HttpProxyReply] -> [Connected]"),
        QStringLiteral("[Connected] -> [Idle]"),
        QStringLiteral("[Idle] -> [Closing]"),
    };
    EXPECT_EQ(changes, expected) << S(changes.join(u'\n'));
}

// TLS after a command proxy's login: a handshake that fails ends the session as one right after
// connecting does.
TEST_F(SessionConnectionTest, FailedTlsAfterTheCommandProxyMarksTheSessionForClosing)
{
    ShortTlsHandshakes shortHandshakes;
    ScriptedMessageBoxes boxes{platform::IDOK};
    LoopbackFarEnd jump;
    UseProxy("h", ProxyType::Command, "127.0.0.1", int(jump.port()));
    bed.profile->ProxyCommand = "$HOST<CR>";
    bed.profile->SSLOptions = sslopt::TlsV1_2;
    auto session = Attach();
    ASSERT_TRUE(jump.accept());
    ASSERT_TRUE(platform::pumpUntil([&] { return session->HasConnected(); }, kDeadlineMs));
    ASSERT_TRUE(jump.write("jump> "));
    ASSERT_TRUE(platform::pumpUntil([&] { return session->ProxyStepDone(); }, kDeadlineMs));
    // The TLS start is a deferred call of 5 seconds: four ticks leave it pending and the fifth
    // runs it. Until then the jump host has time to act on the login.
    session->Tick(4);
    EXPECT_TRUE(boxes.requests().empty()) << "TLS starts 5 seconds after the login";
    session->Tick(); // the jump host never answers the handshake
    // The jump host is still connected but silent, so the handshake ends by its limit, which is
    // 300 ms here.
    ASSERT_TRUE(platform::pumpUntil([&] { return !boxes.requests().empty(); }, kDeadlineMs));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.requests()[0].text.startsWith("TLSv1.2 handshake failure: "));
    EXPECT_EQ(session->State(), SocketStateIdle);
    EXPECT_TRUE(session->IsMarkedForClosing());
}

// A connection lost while TLS waits to start after the proxy login: the reconnect counts down as
// usual; the handshake belonged to the lost connection.
TEST_F(SessionConnectionTest, TlsPendingAfterAProxyLoginDoesNotOutliveItsConnection)
{
    UseProxy("h", ProxyType::Command, "jump.test");
    bed.profile->HostOptions |= hostopt::AutoReconnect;
    bed.profile->ProxyCommand = "x";
    bed.profile->SSLOptions = sslopt::TlsV1_2;
    bed.profile->ReconnectDelay = 3;
    auto session = Make();
    session->Prepare(bed);
    session->SetShown(true);
    session->CaptureTyping();
    ASSERT_TRUE(session->PrepareTls());
    session->PretendConnected();
    // Leaves the TLS start pending with its count still running. The close that follows has to
    // drop it, or it would run against whatever connection exists some seconds later.
    session->RunProxyLogin();
    ASSERT_TRUE(session->ProxyStepDone());
    session->OnHostClosed();
    EXPECT_EQ(session->ReconnectCount(), 3);
    // The message names the target and not the proxy, since the proxy step was already done when
    // the connection was lost.
    EXPECT_EQ(S(LastMessage()), S(Text(sessiontext::DisconnectedByHost, 1, "h")
                                  + Text(sessiontext::SecondsUntilReconnect, 3)));
}

// --- HTTP CONNECT ------------------------------------------------------------------------------

class HttpProxyTest : public SessionConnectionTest
{
protected:
    void UseHttpProxy(const QString& host, unsigned proxyPort)
    {
        UseProxy(host, ProxyType::Http, "127.0.0.1", int(proxyPort));
    }

    // A session connected to the fake proxy, its request read.
    std::unique_ptr<ConnSession> ConnectToProxy(LoopbackFarEnd& proxy)
    {
        // Sets host and proxy itself, so a test must make its other settings, such as TLS or
        // automatic reconnection, before calling this: the session connects in here.
        UseHttpProxy("localhost:2323", proxy.port());
        auto session = Attach();
        EXPECT_TRUE(proxy.accept());
        EXPECT_TRUE(platform::pumpUntil([&] { return session->HasConnected(); }, kDeadlineMs));
        // The blank line marks the end of the request. Answering earlier would test a proxy that
        // replies before it has been asked.
        EXPECT_TRUE(platform::pumpUntil(
            [&] { return proxy.readAvailable().endsWith("\r\n\r\n"); }, kDeadlineMs));
        // Installed before the proxy has answered, so that everything passed on from behind the
        // reply header is caught.
        session->CaptureHostData();
        return session;
    }
};

TEST_F(HttpProxyTest, RequestNamesTheTargetAndAddsCredentialsWhenSet)
{
    struct Case {
        const char* what;
        QString host;
        QString user;
        QString password;
        QString command;
        QByteArray request;
    };
    // The credentials are base64 of \"user:password\": \"u:p\" gives dTpw, and a password without
    // a user keeps the colon, so \":pw\" gives OnB3. A missing port appears as 23, and an IPv6
    // target keeps its brackets. A request text from the profile replaces the whole request, and
    // no credentials are added to it.
    const Case cases[] = {
        {"no credentials", "localhost:2323", {}, {}, {},
         "CONNECT localhost:2323 HTTP/1.1\r\nHost: localhost:2323\r\n\r\n"},
        {"user and password", "localhost:2323", "u", "p", {},
         "CONNECT localhost:2323 HTTP/1.1\r\nHost: localhost:2323\r\n"
         "Proxy-Authorization: Basic dTpw\r\n\r\n"},
        {"password only", "localhost", {}, "pw", {},
         "CONNECT localhost:23 HTTP/1.1\r\nHost: localhost:23\r\n"
         "Proxy-Authorization: Basic OnB3\r\n\r\n"},
        {"IPv6 target", "[::1]:23", {}, {}, {},
         "CONNECT [::1]:23 HTTP/1.1\r\nHost: [::1]:23\r\n\r\n"},
        {"own request text", "localhost:992", "u", "p",
         "CONNECT $HOST:$PORT HTTP/1.0<CR><LF><CR><LF>",
         "CONNECT localhost:992 HTTP/1.0\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseHttpProxy(c.host, 8080);
        bed.profile->ProxyUserName = c.user;
        bed.profile->ProxyPassword = c.password;
        bed.profile->ProxyCommand = c.command;
        auto session = Make();
        session->Prepare(bed);
        session->PretendConnected();
        // Called by hand with no socket behind it. The request is recorded and can be compared
        // byte by byte.
        session->OnConnected();
        EXPECT_EQ(session->TakeSent(), c.request);
        EXPECT_FALSE(session->ProxyStepDone()) << "done only when the reply has come";
        EXPECT_EQ(S(session->StatusMessage()),
                  S(Text(sessiontext::ConnectedTo, "127.0.0.1", 8080)));
    }
}

TEST_F(HttpProxyTest, CredentialsNeverReachTheTrace)
{
    QTemporaryDir folder;
    const QString traceFile = folder.filePath("trace.txt");
    ASSERT_EQ(bed.frame.trace.Open(traceFile, "test", false, false), 0);
    UseHttpProxy("localhost:2323", 8080);
    bed.profile->ProxyUserName = "proxyuser";
    bed.profile->ProxyPassword = "VerySecretWord";
    auto session = Make();
    session->Prepare(bed);
    session->PretendConnected();
    session->OnConnected();
    // 24 characters of credentials give 32 of base64 without padding, so the string stands in the
    // request exactly as computed here.
    const QByteArray authorization =
        QByteArray("proxyuser:VerySecretWord").toBase64();
    EXPECT_TRUE(session->TakeSent().contains("Proxy-Authorization: Basic " + authorization));
    bed.frame.trace.Stop();
    QFile file(traceFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray trace = file.readAll();
    EXPECT_TRUE(trace.contains("CONNECT")) << "the request itself is traced";
    EXPECT_TRUE(trace.contains("[hidden] bytes sent")) << trace.toStdString();
    // The trace could show the bytes as text or as a hexadecimal dump, with or without blanks, and
    // could break them over lines. Halves and a short piece are searched as well, and both sides
    // are put in upper case so that the case of the digits does not matter.
    for (const QByteArray& secret : {authorization, authorization.left(12), authorization.mid(12),
                                     authorization.toHex(), authorization.left(8).toHex(' ')}) {
        EXPECT_FALSE(trace.toUpper().contains(secret.toUpper())) << secret.toStdString();
    }
}

TEST_F(HttpProxyTest, SuccessInPiecesEndsTheStepAndPassesTheRestToTheParser)
{
    LoopbackFarEnd proxy;
    auto session = ConnectToProxy(proxy);
    // The cuts fall inside the status line and twice inside the CR LF CR LF that ends the header.
    // Its last LF arrives together with the host's first bytes, so the end has to be found across
    // chunks.
    const QByteArray pieces[] = {"HTTP/1.0 200 Conn", "ection established\r\nVia: x\r",
                                 "\n\r"};
    for (const QByteArray& piece : pieces) {
        ASSERT_TRUE(proxy.write(piece));
        settle();
        EXPECT_FALSE(session->ProxyStepDone());
        EXPECT_TRUE(session->hostData.isEmpty());
    }
    ASSERT_TRUE(proxy.write("\nlogin: "));
    ASSERT_TRUE(platform::pumpUntil([&] { return session->ProxyStepDone(); }, kDeadlineMs));
    // Only what follows the header is passed on. With the step done, the next chunk goes to the
    // parser directly and is appended unchanged.
    EXPECT_EQ(session->hostData, "login: ") << "the bytes after the header are host data";
    EXPECT_EQ(S(LastMessage()), S(Text(sessiontext::ConnectedTo, "localhost", 2323)));
    EXPECT_FALSE(session->IsMarkedForClosing());

    ASSERT_TRUE(proxy.write("more"));
    ASSERT_TRUE(platform::pumpUntil([&] { return session->hostData == "login: more"; },
                                    kDeadlineMs));
}

TEST_F(HttpProxyTest, ReplyWithBareLineFeedsIsAccepted)
{
    LoopbackFarEnd proxy;
    auto session = ConnectToProxy(proxy);
    // Two line feeds without carriage returns end the header too, and 204 counts as success just
    // like 200.
    ASSERT_TRUE(proxy.write("HTTP/1.1 204 OK\n\n"));
    ASSERT_TRUE(platform::pumpUntil([&] { return session->ProxyStepDone(); }, kDeadlineMs));
}

TEST_F(HttpProxyTest, AnyOtherReplyClosesWithTheStatusLine)
{
    struct Case {
        QByteArray reply;
        QString status;
    };
    // The status code is read as a whole number of three digits, so 2000 is no success although it
    // starts with 200. A reply that is not HTTP is refused by its first line. The last case never
    // ends its header and is refused for exceeding the limit by one byte.
    const Case cases[] = {
        {"HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n\r\n",
         "Proxy refused the connection: HTTP/1.1 407 Proxy Authentication Required"},
        {"HTTP/1.1 403 Access violation\r\n\r\n",
         "Proxy refused the connection: HTTP/1.1 403 Access violation"},
        {"HTTP/1.0 2000 Nonsense\r\n\r\n", "Proxy refused the connection: HTTP/1.0 2000 Nonsense"},
        {"SSH-2.0-OpenSSH\r\n\r\n", "Proxy refused the connection: SSH-2.0-OpenSSH"},
        // A bare CR inside the status line would start a forged line in the trace.
        {"HTTP/1.1 403 No\r12:00:00.000 ; forged\r\n\r\n",
         "Proxy refused the connection: HTTP/1.1 403 No\\x0D12:00:00.000 ; forged"},
        {QByteArray(ConnSession::kMaxReply + 1, 'x'),
         "Proxy refused the connection: its reply header is longer than 16384 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(S(c.status));
        // Reset for each reply, since a request from the case before would satisfy the check at
        // the end of the loop.
        bed.document.closeRequested = false;
        ScriptedMessageBoxes boxes{platform::IDOK};
        LoopbackFarEnd proxy;
        auto session = ConnectToProxy(proxy);
        ASSERT_TRUE(proxy.write(c.reply));
        ASSERT_TRUE(platform::pumpUntil([&] { return session->IsMarkedForClosing(); },
                                        kDeadlineMs));
        EXPECT_EQ(S(session->StatusMessage()), S(c.status));
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(S(boxes.requests()[0].text), S(c.status));
        EXPECT_FALSE(session->ProxyStepDone());
        EXPECT_EQ(session->State(), SocketStateIdle);
        EXPECT_TRUE(session->hostData.isEmpty());
        // The far end sees the connection end, so the refusal closes the socket and does not just
        // change the session's state.
        EXPECT_TRUE(proxy.waitForPeerClose());
        EXPECT_TRUE(bed.document.closeRequested);
    }
}

TEST_F(HttpProxyTest, RefusalWithAutomaticReconnectReconnects)
{
    ScriptedMessageBoxes boxes{platform::IDOK};
    // Set before the session connects. The refusal is still shown in a box, and then the countdown
    // starts at the full delay of 4 instead of the session being closed.
    bed.profile->HostOptions |= hostopt::AutoReconnect;
    bed.profile->ReconnectDelay = 4;
    LoopbackFarEnd proxy;
    auto session = ConnectToProxy(proxy);
    ASSERT_TRUE(proxy.write("HTTP/1.1 502 Bad Gateway\r\n\r\n"));
    ASSERT_TRUE(platform::pumpUntil([&] { return session->ReconnectCount() == 4; }, kDeadlineMs));
    EXPECT_FALSE(session->IsMarkedForClosing());
    EXPECT_EQ(boxes.requests().size(), 1u);
}

// With TLS to follow, what the proxy sends behind its header cannot come from the TLS host: it is
// neither shown nor answered (in the clear) as Telnet.
TEST_F(HttpProxyTest, BytesBehindTheHeaderAreNoHostDataWhenTlsFollows)
{
    ShortTlsHandshakes shortHandshakes;
    ScriptedMessageBoxes boxes{platform::IDOK};
    bed.profile->SSLOptions = sslopt::TlsV1_2;
    LoopbackFarEnd proxy;
    auto session = ConnectToProxy(proxy);
    // Removes the CONNECT request, so what is read at the end was sent after the proxy's reply.
    proxy.clearReceived();
    // IAC DO TERMINAL-TYPE and a text.
    ASSERT_TRUE(proxy.write(QByteArray("HTTP/1.1 200 OK\r\n\r\n\xFF\xFD\x18login: ")));
    ASSERT_TRUE(platform::pumpUntil([&] { return !boxes.requests().empty(); }, kDeadlineMs));
    EXPECT_TRUE(boxes.requests()[0].text.startsWith("TLSv1.2 handshake failure: "));
    EXPECT_TRUE(session->hostData.isEmpty());
    const QByteArray sent = proxy.readAvailable();
    ASSERT_FALSE(sent.isEmpty());
    // 0x16 is the record type of a TLS handshake. Anything before it would have gone out in the
    // clear after the tunnel was opened.
    EXPECT_EQ(sent.at(0), '\x16') << "the first byte after the header is the TLS handshake's";
    // FF FB 18 would be WILL TERMINAL-TYPE, the Telnet answer to the DO the proxy sent behind its
    // header.
    EXPECT_FALSE(sent.contains(QByteArray("\xFF\xFB\x18"))) << "no Telnet answer in the clear";
}

// --- SSH banner --------------------------------------------------------------------------------

// RFC 4253 section 4.2: the server may send lines before its version line, which starts with
// "SSH-"; lines may be split across chunks. A host that does not send one is no SSH server: the
// session ends with a message that names what came instead, at once when the host answers as a
// Telnet host or sends more than any preamble, else once the wait (the profile's connect time-out,
// or 30 seconds) has passed. Nothing it sent is Telnet data, and nothing typed meanwhile reaches it.
TEST_F(SessionConnectionTest, SshBannerPostsTheSwitchOrEndsTheSession)
{
    // EndsAtOnce is for answers after which no version line can be expected any more.
    // EndsAtDeadline covers those that may still be lines before the version line, so the session
    // has to wait.
    enum Outcome { Ssh, EndsAtDeadline, EndsAtOnce };
    struct Case {
        const char* what;
        std::vector<QByteArray> pieces;
        Outcome outcome;
        // The message with the host's port for %1; for Ssh none.
        QString message;
        // 0 stands for no time-out in the profile; the wait then lasts the default of 30 seconds.
        int connectTimeout = 0;
    };
    // One repetition is 10 bytes, so a tenth of the limit plus one more repetition is just over
    // it, whatever the limit is.
    const QByteArray preamble = QByteArray("too long\r\n").repeated(
        int(SshTransport::kMaxPreamble / 10 + 1));
    // The cases fill in %2 and pass \"%1\" for the first argument. An arg call with several
    // strings replaces them in one pass, so this leaves %1 standing for the port, which is known
    // only when the host listens.
    const QString other = QStringLiteral(
        "Host 127.0.0.1 port %1 answered with something other than SSH: \"%2\". The connection "
        "is closed.");
    const QString telnet = QStringLiteral("Host 127.0.0.1 port %1 answered with Telnet "
                                          "negotiation instead of SSH. The connection is closed.");
    // \"SSH-\" is accepted in either case, but only at the start of a line. The messages quote the
    // first line that is not empty, with blanks at its end cut and control characters shown as
    // question marks, so what a host sends cannot act on the display or the trace.
    const Case cases[] = {
        {"whole banner", {"SSH-2.0-OpenSSH_9.2\r\n"}, Ssh},
        {"banner in pieces", {"SS", "h-2.0-x\r\n"}, Ssh},
        {"lines before the version line",
         {"Welcome to the host\r\n", "Authorised use only\r\nSSH-2.0-x\r\n"}, Ssh},
        {"lines split across chunks", {"Hello wor", "ld\r", "\nSS", "H-2.0-x\r\n"}, Ssh},
        {"a silent host", {}, EndsAtDeadline,
         "No SSH version line from 127.0.0.1 port %1 within 30 seconds. The connection is closed."},
        {"a silent host, the profile's time-out", {}, EndsAtDeadline,
         "No SSH version line from 127.0.0.1 port %1 within 5 seconds. The connection is closed.",
         5},
        {"a login prompt", {"login: "}, EndsAtDeadline, other.arg("%1", "login:")},
        {"\"SSH-\" inside a line", {"\r\n", "x SSH-2.0-x\r\n"}, EndsAtDeadline,
         other.arg("%1", "x SSH-2.0-x")},
        {"control characters", {"\x1b[2J\x07menu\r\n"}, EndsAtDeadline, other.arg("%1", "?[2J?menu")},
        {"lines without end", {preamble}, EndsAtOnce, other.arg("%1", "too long")},
        {"Telnet negotiation", {"\xFF\xFD\x18login: "}, EndsAtOnce, telnet},
        {"negotiation after a text line", {"Welcome\r\n", "\xFF\xFB\x01"}, EndsAtOnce, telnet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bed.frame.switchToSsh.clear();
        ScriptedMessageBoxes boxes{platform::IDOK};
        LoopbackFarEnd host;
        bed.profile->Host = Entry(host.port());
        bed.profile->SSHOptions = sshopt::MethodV2;
        bed.profile->SSHUserName = QStringLiteral("tester"); // nothing to ask before connecting
        bed.profile->ConnectTimeout = c.connectTimeout;
        auto session = Attach();
        ASSERT_TRUE(host.accept());
        ASSERT_TRUE(platform::pumpUntil([&] { return session->HasConnected(); }, kDeadlineMs));
        EXPECT_TRUE(session->SshMode());
        EXPECT_TRUE(session->WaitingForSshBanner());
        session->CaptureHostData();
        // Typed while the banner is still awaited. At the end of the case the host must not have
        // received any of it.
        for (const QChar typed : QStringLiteral("secret\r"))
            session->TypeCharacter(typed.unicode());
        QByteArray all;
        for (const QByteArray& piece : c.pieces) {
            ASSERT_TRUE(host.write(piece));
            all += piece;
            // Separates the writes, so each piece reaches the session as a chunk of its own and
            // the splits in the table are really tested.
            settle();
        }
        if (c.outcome == EndsAtOnce)
            platform::pumpUntil([&] { return session->IsMarkedForClosing(); }, kDeadlineMs);
        if (c.outcome == EndsAtDeadline) {
            EXPECT_FALSE(session->IsMarkedForClosing()) << "a version line may still come";
            // The clock is moved to exactly the limit, where the session still waits, and then one
            // second further, where it ends. With a time-out of 5 that is waiting at 5 and the end
            // at 6.
            session->now += c.connectTimeout > 0 ? c.connectTimeout
                                                 : SshTransport::kDefaultStepSeconds;
            session->Tick();
            EXPECT_TRUE(session->WaitingForSshBanner()) << "the whole time is waited";
            session->now += 1;
            session->Tick();
        }
        if (c.outcome == Ssh) {
            ASSERT_EQ(bed.frame.switchToSsh.size(), 1u);
            EXPECT_EQ(bed.frame.switchToSsh[0], session.get());
            // The lines before the version line are still in the buffer: the session looks for the
            // banner without removing anything, because the SSH layer reads the stream from its
            // start.
            EXPECT_EQ(session->ReceivedBytes().toByteArray(), all) << "the SSH layer reads them";
            EXPECT_TRUE(session->hostData.isEmpty());
            ASSERT_TRUE(host.write("more"));
            // Data that arrives after the switch was posted is added to the buffer. Neither the
            // banner search nor the Telnet parser may take it.
            settle();
            EXPECT_EQ(session->ReceivedBytes().toByteArray(), all + "more")
                << "nothing is taken meanwhile";
            EXPECT_TRUE(boxes.requests().empty());
            continue;
        }
        // Puts the port in place of the %1 that was kept open in the table.
        const QString message = c.message.arg(host.port());
        EXPECT_TRUE(bed.frame.switchToSsh.empty());
        EXPECT_TRUE(session->IsMarkedForClosing());
        EXPECT_EQ(S(session->StatusMessage()), S(message));
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(S(boxes.requests()[0].text), S(message));
        // In these cases the session has closed the socket itself, and the far end sees that
        // below. Only then is it certain that nothing typed will still arrive there.
        EXPECT_EQ(session->handle(), platform::kInvalidSocket);
        EXPECT_TRUE(session->hostData.isEmpty()) << "no Telnet data";
        ASSERT_TRUE(host.waitForPeerClose());
        EXPECT_TRUE(host.readAvailable().isEmpty()) << "nothing typed was sent";
    }
}

// --- Local commands ----------------------------------------------------------------------------

TEST_F(SessionConnectionTest, LocalCommandRunsWithoutAShell)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto session = Make();
    const QString a = folder.filePath("a");
    const QString b = folder.filePath("b");
    // The quoted part is one argument that contains a semicolon, so touch gets two file names,
    // \"a;touch\" and \"b\". A 0 means that the program was started; without the wait flag the
    // files may come later.
    EXPECT_EQ(LocalCommand::Run(QStringLiteral("touch \"%1;touch\" %2").arg(a, b), false),
              0);
    // touch handles its arguments in order, so once the second file exists the first one does too.
    ASSERT_TRUE(platform::pumpUntil([&] { return QFile::exists(b); }, kDeadlineMs));
    EXPECT_TRUE(QFile::exists(a + ";touch")) << "';' is part of an argument, no command separator";
    EXPECT_FALSE(QFile::exists(a));
}

TEST_F(SessionConnectionTest, LocalCommandWithTheWaitFlagKeepsMessagesFlowing)
{
    QTemporaryDir folder;
    auto session = Make();
    bool timerFired = false;
    // Due after 50 ms, well within the 0.4 seconds the command takes. It can fire before Run
    // returns only if the wait dispatches messages.
    QTimer::singleShot(50, [&] { timerFired = true; });
    const QString done = folder.filePath("done");
    // The argument after the command string becomes $0 inside sh -c, which is how the path reaches
    // touch without being part of the command text.
    EXPECT_EQ(LocalCommand::Run(
                  QStringLiteral("sh -c \"sleep 0.4; touch $0\" %1").arg(done), true),
              0);
    EXPECT_TRUE(QFile::exists(done)) << "returns after the program ended";
    EXPECT_TRUE(timerFired) << "messages were pumped while waiting";
}

// The wait pumps messages: the session can be deleted meanwhile. The call returns without
// touching it, and the caller's token tells that it is gone.
TEST_F(SessionConnectionTest, SessionDeletedWhileALocalCommandWaitsIsSeenByTheCaller)
{
    auto session = Make();
    ConnSession* caller = session.get();
    // A weak reference does not keep the session alive. It expires when the session is destroyed,
    // so code that waits can ask it instead of using a pointer that may be dangling.
    const std::weak_ptr<const void> alive = caller->LifeToken();
    ASSERT_FALSE(alive.expired());
    // Deletes the session from within the wait, as closing its window during a running command
    // could do.
    QTimer::singleShot(50, [&] { session.reset(); });
    EXPECT_EQ(LocalCommand::Run(QStringLiteral("sleep 0.4"), true), 0);
    EXPECT_FALSE(session);
    EXPECT_TRUE(alive.expired());
}

TEST_F(SessionConnectionTest, LocalCommandThatCannotStartGivesItsCause)
{
    QTemporaryDir folder;
    auto session = Make();
    // The cause has to be the same with and without waiting, so a program that does not start is
    // noticed before Run returns in both cases.
    for (const bool wait : {false, true}) {
        SCOPED_TRACE(wait);
        EXPECT_EQ(LocalCommand::Run("no-such-program-here --x", wait), ENOENT);
        EXPECT_EQ(LocalCommand::Run(folder.filePath("missing"), wait), ENOENT);
        // A directory exists but cannot be executed, hence EACCES and not ENOENT. A command of
        // nothing but blanks has no program to start and gives EINVAL.
        EXPECT_EQ(LocalCommand::Run(folder.path(), wait), EACCES);
        EXPECT_EQ(LocalCommand::Run("   ", wait), EINVAL);
    }
}

// The SSH login is gathered before any socket: a cancelled dialog stops the connect.
TEST_F(SessionConnectionTest, ACancelledSshLoginDialogStopsTheConnectBeforeAnySocket)
{
    struct Case {
        const char* what;
        std::uint32_t login;
        QString user;
        QString keyFile;
        const char* secondLabel; // null: the user name only
    };
    // The login method decides what is asked: a password, just the user name, or the passphrase.
    // The passphrase is requested because the key file could not be loaded, so a path that does
    // not exist is enough to bring up the dialog.
    const Case cases[] = {
        {"password", sshopt::AuthPassword, "tester", "", "Password:"},
        {"keyboard-interactive without a user name", sshopt::AuthKeyboardInteractive, "", "",
         nullptr},
        {"a key that does not load", sshopt::AuthPublicKey, "tester", "/nonexistent/key",
         "Private key file passphrase:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bed.profile->SSHOptions = sshopt::MethodV2 | c.login;
        bed.profile->SSHUserName = c.user;
        bed.profile->SSHPrivateKeyFile = c.keyFile;
        testsupport::ScriptedDialogs dialogs{QDialog::Rejected};
        auto session = Make();
        EXPECT_FALSE(session->AttachAndConnect(&bed.document, &bed.view));
        // Cancelling leaves nothing to clean up: no socket was opened, and one dialog was shown,
        // not a second attempt.
        EXPECT_EQ(session->handle(), platform::kInvalidSocket);
        ASSERT_EQ(dialogs.shown().size(), 1u);
        const auto& shown = dialogs.shown()[0];
        EXPECT_EQ(shown.fields.value(ControlName(SshLoginIds::FirstBox)), c.user)
            << "pre-filled with the profile's user";
        if (c.secondLabel) {
            EXPECT_EQ(S(shown.fields.value(ControlName(SshLoginIds::SecondLabel))),
                      c.secondLabel);
        }
    }
}

// Until the SSH client carries the connection, nothing typed reaches the server: it would break
// the version exchange.
TEST_F(SessionConnectionTest, NothingTypedReachesAnSshServerBeforeTheClientRuns)
{
    LoopbackFarEnd host;
    bed.profile->Host = Entry(host.port());
    bed.profile->SSHOptions = sshopt::MethodV2;
    bed.profile->SSHUserName = QStringLiteral("tester");
    auto session = Attach();
    ASSERT_TRUE(host.accept());
    ASSERT_TRUE(platform::pumpUntil([&] { return session->WaitingForSshBanner(); }, kDeadlineMs));
    // One character is typed before the version line arrives and another after the switch has been
    // posted. These are two different states, and typing has to be held back in both.
    session->TypeCharacter(u'x');
    ASSERT_TRUE(host.write("SSH-2.0-test\r\n"));
    ASSERT_TRUE(platform::pumpUntil([&] { return !bed.frame.switchToSsh.empty(); }, kDeadlineMs));
    session->TypeCharacter(u'y');
    settle();
    EXPECT_TRUE(host.readAvailable().isEmpty());
    // The switch is only recorded by the frame of the test, so the session stays in this state
    // until StartSsh is called by hand below.
    EXPECT_EQ(session->GetConnectionState(), ConnectionState::SshSwitchPosted);

    // A document that cannot carry SSH events: the start fails with a message and the session
    // ends.
    ScriptedMessageBoxes boxes{platform::IDOK};
    // With no SSH layer to take over, the session cannot go back to Telnet on a connection where
    // the server has already sent its version line. It therefore ends with one message.
    session->StartSsh();
    EXPECT_EQ(S(session->StatusMessage()), "SSH initialization failed.");
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_FALSE(session->SshActive());
    EXPECT_TRUE(session->IsMarkedForClosing()) << "nothing else carries the connection";
}

} // namespace
