// The main frame's DDE server: conversations on SYSTEM and on session topics, the SYSTEM items
// and the execute commands of both kinds of topic, and one whole conversation over the
// frame's endpoint.
#include "FrameTestBed.h"
#include "termora/engine/dde/DdeItems.h"

#include "platform/DdeClient.h"
#include "platform/DdeCodes.h"
#include "platform/ModalDialog.h"
#include "termora/engine/connection/SshEventSink.h"
#include "termora/shell/ShellMessages.h"
#include "testsupport/EnvironmentGuard.h"

#include <QDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using frametest::FrameBed;
namespace dde = platform::dde;

namespace {

const QString kService = QStringLiteral("Termora");
const QString kSystem = QStringLiteral("SYSTEM");

QByteArray ansi(const char* text)
{
    return QByteArray(text) + '\0';
}

class MainFrameDde : public ::testing::Test
{
protected:
    QTemporaryDir runtimeDir;
    EnvironmentGuard runtime {"XDG_RUNTIME_DIR", runtimeDir.path()};
    FrameBed bed;
};

} // namespace

TEST_F(MainFrameDde, OneConversationPerTopic)
{
    auto& frame = bed.MakeFrame();
    ASSERT_NE(frame.DdeServer(), nullptr);
    const auto sessions = bed.OpenSessions(2);

    EXPECT_FALSE(frame.OnDdeConnect(kSystem, QStringLiteral("Other")));
    EXPECT_TRUE(frame.OnDdeConnect(QStringLiteral("system"), QStringLiteral("termora")));
    frame.OnDdeConnectConfirm(5, kSystem, kService);
    EXPECT_EQ(frame.SystemConversation(), 5u);
    // A second client on SYSTEM waits until the first one has gone.
    EXPECT_FALSE(frame.OnDdeConnect(kSystem, kService));
    frame.OnDdeDisconnect(5);
    EXPECT_TRUE(frame.OnDdeConnect(kSystem, kService));

    // "session#2" names slot 2 whatever its own topic; then that topic is taken.
    EXPECT_TRUE(frame.OnDdeConnect(QStringLiteral("session#2"), kService));
    frame.OnDdeConnectConfirm(7, QStringLiteral("session#2"), kService);
    EXPECT_EQ(sessions[1]->Dde().Conversation(), 7u);
    EXPECT_FALSE(frame.OnDdeConnect(QStringLiteral("S2"), kService));
    EXPECT_TRUE(frame.OnDdeConnect(QStringLiteral("s1"), kService));
    EXPECT_FALSE(frame.OnDdeConnect(QStringLiteral("S3"), kService));

    // A wild connect lists the sessions without a conversation, then SYSTEM while it is free.
    using Pairs = std::vector<std::pair<QString, QString>>;
    EXPECT_EQ(frame.OnDdeWildConnect(QString(), QString()),
              (Pairs {{kService, QStringLiteral("S1")}, {kService, kSystem}}));
    frame.OnDdeConnectConfirm(8, kSystem, kService);
    EXPECT_EQ(frame.OnDdeWildConnect(QString(), QString()),
              (Pairs {{kService, QStringLiteral("S1")}}));
    EXPECT_EQ(frame.OnDdeWildConnect(QStringLiteral("S2"), QString()), Pairs {});

    // The end of a session's conversation clears its advise loops.
    sessions[1]->Dde().AdviseStart(QStringLiteral("PS"));
    frame.OnDdeDisconnect(7);
    EXPECT_EQ(sessions[1]->Dde().Conversation(), 0u);
    EXPECT_FALSE(sessions[1]->Dde().AdvisesPresentationSpace());
}

TEST_F(MainFrameDde, SystemCommandsAndItems)
{
    auto& frame = bed.MakeFrame();
    const auto sessions = bed.OpenSessions(2);
    bed.AddProfile(QStringLiteral("Extra"));
    frame.OnDdeConnectConfirm(3, kSystem, kService);
    const auto execute = [&](const char* text) {
        return frame.OnDdeExecute(3, kSystem, dde::CF_TEXT, ansi(text));
    };
    const auto request = [&](const char* item, std::uint32_t format = dde::CF_TEXT) {
        return frame.OnDdeRequest(format, 3, kSystem, QString::fromLatin1(item));
    };

    EXPECT_EQ(execute("connect S1"), 0u);             // already open: nothing opened
    EXPECT_EQ(execute("connect Nowhere"), 0u);        // no such profile
    EXPECT_EQ(frame.Slots().OpenCount(), 2);
    EXPECT_EQ(execute("START extra"), dde::DDE_FACK);
    EXPECT_EQ(frame.Slots().OpenCount(), 3);

    EXPECT_EQ(request("sessions"), QByteArray("3\0", 2));
    EXPECT_EQ(request("Sessions", dde::CF_UNICODETEXT), QByteArray("3\0\0\0", 4));
    EXPECT_EQ(request("sessions", 2), std::nullopt);
    EXPECT_EQ(request("activesession"), ansi("3"));
    EXPECT_EQ(request("nothing"), std::nullopt);
    // Not the SYSTEM conversation: no SYSTEM items.
    EXPECT_EQ(frame.OnDdeRequest(dde::CF_TEXT, 4, kSystem, QStringLiteral("sessions")),
              std::nullopt);

    // General commands run at once, alone or after "key"; unknown names are refused.
    EXPECT_EQ(execute("HostSession1"), dde::DDE_FACK);
    EXPECT_EQ(frame.GetActiveSession(), sessions[0]);
    EXPECT_EQ(execute("key HostSession2"), dde::DDE_FACK);
    EXPECT_EQ(frame.GetActiveSession(), sessions[1]);
    EXPECT_EQ(execute("key NoSuchCommand"), 0u);
    EXPECT_EQ(execute("script /tmp/x.txt"), 0u);

    EXPECT_EQ(execute("close S1"), dde::DDE_FACK);
    EXPECT_EQ(execute("disconnect S1"), 0u);
    EXPECT_EQ(frame.Slots().OpenCount(), 2);
    // Nothing can be poked on SYSTEM.
    EXPECT_EQ(frame.OnDdePoke(dde::CF_TEXT, 3, kSystem, QStringLiteral("x"), ansi("1")), 0u);

    // Exit goes after the transaction has been answered.
    bed.store->configuration.preferences = 0;
    EXPECT_EQ(execute("HostExit"), dde::DDE_FACK);
    EXPECT_NE(frame.DdeServer(), nullptr);
    EXPECT_TRUE(bed.PumpUntil([&] { return frame.DdeServer() == nullptr; }));
}

TEST_F(MainFrameDde, SessionCommands)
{
    auto& frame = bed.MakeFrame();
    const auto sessions = bed.OpenSessions(2);
    frame.OnDdeConnectConfirm(9, QStringLiteral("S2"), kService);
    ASSERT_EQ(sessions[1]->Dde().Conversation(), 9u);
    // Wide text, as the server gets it from a Unicode client.
    const auto execute = [&](platform::DdeConversation conversation, const char* text) {
        const QString wide = QString::fromLatin1(text);
        return frame.OnDdeExecute(
            conversation, QStringLiteral("S2"), dde::CF_UNICODETEXT,
            QByteArray(reinterpret_cast<const char*>(wide.utf16()), 2 * wide.size() + 2));
    };
    // The conversation must be the session's own.
    EXPECT_EQ(execute(10, "close"), 0u);
    EXPECT_EQ(execute(9, "NoSuchKey"), 0u);
    EXPECT_EQ(execute(9, "macro NoSuchMacro"), 0u);
    EXPECT_EQ(execute(9, "script x.txt"), 0u);
    EXPECT_EQ(frame.OnDdePoke(dde::CF_TEXT, 9, QStringLiteral("S2"), QStringLiteral("EscChar"),
                              ansi("#")),
              dde::DDE_FACK);
    EXPECT_EQ(sessions[1]->Dde().EscapeChar(), u'#');
    // Only the two text formats are served.
    EXPECT_EQ(frame.OnDdePoke(2, 9, QStringLiteral("S2"), QStringLiteral("EscChar"), ansi("$")),
              0u);
    EXPECT_TRUE(frame.OnDdeAdvStart(dde::CF_TEXT, 9, QStringLiteral("S2"),
                                    QStringLiteral("Cursor")));
    EXPECT_FALSE(frame.OnDdeAdvStart(dde::CF_TEXT, 10, QStringLiteral("S2"),
                                     QStringLiteral("Cursor")));
    EXPECT_EQ(execute(9, "close"), dde::DDE_FACK);
    EXPECT_EQ(frame.Slots().OpenCount(), 1);
    EXPECT_EQ(frame.FindSessionByTopic(QStringLiteral("S2")), nullptr);
}

// A close or disconnect that comes while the session's SSH login dialog is up (its modal loop
// runs the DDE server) waits until the dialog has returned to the session's login code.
TEST_F(MainFrameDde, CloseDuringTheSshLoginDialogWaitsForTheDialog)
{
    auto& frame = bed.MakeFrame();
    const auto sessions = bed.OpenSessions(2);
    frame.OnDdeConnectConfirm(3, kSystem, kService);
    frame.OnDdeConnectConfirm(9, QStringLiteral("S2"), kService);
    struct Case
    {
        CTermoraSession* session;
        platform::DdeConversation conversation;
        const char* command;
    };
    for (const Case& c : {Case {sessions[0], 3, "close S1"}, Case {sessions[1], 9, "disconnect"}}) {
        SCOPED_TRACE(c.command);
        const QString topic = c.conversation == 3 ? kSystem : QStringLiteral("S2");
        std::uint32_t answer = 0;
        bool openInTheDialog = false;
        auto previous = platform::setModalDialogHandler([&](QDialog&) {
            answer = frame.OnDdeExecute(c.conversation, topic, dde::CF_TEXT, ansi(c.command));
            frame.onTimer(shellmsg::kClockTimerId);
            openInTheDialog = frame.IsSessionOpen(c.session);
            return int(QDialog::Rejected);
        });
        QString typed;
        frame.Document().OnSshPasswordPrompt(
            SshEventSink::kControlIdBase + c.session->GetSessionNumber(),
            QStringLiteral("Password:"), typed);
        platform::setModalDialogHandler(previous);
        EXPECT_EQ(answer, dde::DDE_FACK);
        EXPECT_TRUE(openInTheDialog);
        EXPECT_TRUE(frame.IsSessionOpen(c.session));
        frame.onTimer(shellmsg::kClockTimerId);
        EXPECT_FALSE(frame.IsSessionOpen(c.session));
    }
    EXPECT_EQ(frame.Slots().OpenCount(), 0);
}

TEST(MainFrameDdeText, WideTextIsReadOnlyWithinItsData)
{
    const struct
    {
        std::uint32_t format;
        QByteArray data;
        QString expected;
    } cases[] = {
        {dde::CF_UNICODETEXT, QByteArray("k\0e\0y\0\0\0x\0", 10), QStringLiteral("key")},
        // No terminating zero and an odd byte at the end: the whole characters only.
        {dde::CF_UNICODETEXT, QByteArray("a\0b\0c", 5), QStringLiteral("ab")},
        {dde::CF_UNICODETEXT, QByteArray(), QString()},
        {dde::CF_TEXT, QByteArray("caf\xE9"), QString::fromUtf8("caf\xC3\xA9")},
        {dde::CF_TEXT, QByteArray("ab\0cd", 5), QStringLiteral("ab")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMainFrame::GetDdeText(c.format, c.data), c.expected) << c.data.toHex().data();
}

// A client on a worker thread talks to the frame's own endpoint.
TEST_F(MainFrameDde, ConversationOverTheEndpoint)
{
    auto& frame = bed.MakeFrame();
    bed.OpenSessions(3);
    std::atomic<bool> done {false};
    std::uint32_t first = 1, second = 0, requested = 1, closedSession = 1, afterClose = 0;
    QByteArray sessions;
    std::thread worker([&] {
        platform::DdeClient system, again, session;
        first = system.Connect(kService, kSystem);
        second = again.Connect(kService, kSystem);
        requested = system.Request(QStringLiteral("sessions"), dde::CF_TEXT, sessions);
        if (session.Connect(kService, QStringLiteral("S3")) == 0) {
            closedSession = system.Execute(ansi("close S3"), dde::CF_TEXT);
            // The session's end ends its conversation.
            afterClose = session.Execute(ansi("Enter"), dde::CF_TEXT, 2000);
        }
        done = true;
    });
    const bool finished = bed.PumpUntil([&] { return done.load(); });
    worker.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, dde::DMLERR_NO_CONV_ESTABLISHED);
    EXPECT_EQ(requested, 0u);
    EXPECT_EQ(sessions, QByteArray("3\0", 2));
    EXPECT_EQ(closedSession, 0u);
    EXPECT_EQ(afterClose, dde::DMLERR_NO_CONV_ESTABLISHED);
    EXPECT_EQ(frame.Slots().OpenCount(), 2);
}
