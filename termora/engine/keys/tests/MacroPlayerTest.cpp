// The macro player against a recording fake of the session: what the tokens do, pauses kept by
// the owner's one-second call, a replay replaced or cancelled, an unknown key name.
#include "termora/engine/keys/MacroPlayer.h"

#include "platform/MessageBoxStyle.h"
#include "termora/model/CTermoraMacro.h"
#include "testsupport/RecordingAutomation.h"

#include <gtest/gtest.h>

#include <vector>

using automationtest::RecordingAutomation;

namespace macroplayertest {

// Plays macros with every hook replaced by a recorder: typed keys land in the session's log, the
// other effects in the events, counters and icons. The hooks capture the fixture, so each test
// keeps its player as a local that ends before it.
class MacroPlayerTest : public ::testing::Test
{
protected:
    MacroPlayerTest()
    {
        hooks.started = [this](const QString& name) { events.append(QStringLiteral("started ") + name); };
        // False tells the player that no call will come. Only accepted pauses are counted.
        hooks.schedulePause = [this] {
            if (!canPause)
                return false;
            ++pauses;
            return true;
        };
        hooks.cancelPause = [this] { ++cancels; };
        hooks.command = [this](std::uint32_t id, int number) {
            events.append(QStringLiteral("command %1 %2").arg(id).arg(number));
        };
        hooks.sendBytes = [this](const QByteArray& bytes) {
            events.append(QStringLiteral("send ") + QString::fromLatin1(bytes.toHex()));
        };
        // Keeps the icon alone, so the tests do not depend on the wording of the message.
        hooks.tell = [this](const QString&, unsigned icon) { toldIcons.push_back(icon); };
    }
    static std::shared_ptr<CTermoraMacro> Macro(const QString& text)
    {
        auto macro = std::make_shared<CTermoraMacro>(QStringLiteral("Logon"));
        macro->SetText(text);
        return macro;
    }
    // Resumes `count` times, as the owner's one-second call would.
    void Seconds(MacroPlayer& player, int count)
    {
        // Resume is called directly, with no timer and no real waiting. It is also called when no
        // pause should be left, to show that a late call types nothing.
        for (int i = 0; i < count; ++i)
            player.Resume();
    }

    RecordingAutomation session;
    MacroPlayer::Hooks hooks;
    QStringList events;
    // Read each time the player asks for a pause, so a test sets it before Play.
    bool canPause = true;
    int pauses = 0;
    int cancels = 0;
    // The icon of each message told to the user.
    std::vector<unsigned> toldIcons;
};

TEST_F(MacroPlayerTest, TokensTypeRunSendAndPause)
{
    MacroPlayer player(session, hooks);
    // In order: "a" is typed, << types a single <, <Enter> runs a key, <HostPrint 3> becomes a
    // command with the number 3, and <^M> sends the byte 0d. <,,> then holds back "b" and the
    // cursor move until two seconds have passed.
    player.Play(Macro(QStringLiteral("a<<<Enter><HostPrint 3><^M><,,>b<CursorMove 12>")));
    EXPECT_EQ(session.log, (QStringList {QStringLiteral("type a"), QStringLiteral("type <"),
                                         QStringLiteral("key 32913")}));
    // Checked with an assertion because the next lines index the three events.
    ASSERT_EQ(events.size(), 3);
    EXPECT_EQ(events[0], QStringLiteral("started Logon"));
    // The command's id is left open; only its kind and the number 3 are checked.
    EXPECT_TRUE(events[1].startsWith(QStringLiteral("command "))) << events[1].toStdString();
    EXPECT_TRUE(events[1].endsWith(QStringLiteral(" 3")));
    EXPECT_EQ(events[2], QStringLiteral("send 0d"));
    EXPECT_TRUE(player.IsPlaying());

    Seconds(player, 1);
    EXPECT_EQ(session.log.size(), 3) << "two commas, two seconds";
    Seconds(player, 1);
    // The number in <CursorMove 12> ends up in the key function itself, logged as 50012.
    EXPECT_EQ(session.log.mid(3), (QStringList {QStringLiteral("type b"),
                                               QStringLiteral("key 50012")}));
    EXPECT_FALSE(player.IsPlaying());
    // The player asks for a new pause for each comma, not one pause of two seconds.
    EXPECT_EQ(pauses, 2);
}

TEST_F(MacroPlayerTest, APauseTheOwnerCannotKeepIsSkipped)
{
    canPause = false;
    MacroPlayer player(session, hooks);
    // With the pause refused, the whole replay finishes inside Play: "b" is typed without a single
    // Resume.
    player.Play(Macro(QStringLiteral("a<,,>b")));
    EXPECT_EQ(session.log, (QStringList {QStringLiteral("type a"), QStringLiteral("type b")}));
    EXPECT_FALSE(player.IsPlaying());
}

TEST_F(MacroPlayerTest, CancelAndReplacement)
{
    MacroPlayer player(session, hooks);
    player.Play(Macro(QStringLiteral("a<,>b")));
    player.Cancel();
    // A call that arrives after Cancel must not bring the replay back and type "b".
    Seconds(player, 1);
    EXPECT_EQ(session.log, QStringList {QStringLiteral("type a")});
    EXPECT_FALSE(player.IsPlaying());

    session.log.clear();
    player.Play(Macro(QStringLiteral("x<,>y")));
    // Play while "x" is pausing drops the rest of that replay. The second that follows would type
    // "y" if the old macro were still held.
    player.Play(Macro(QStringLiteral("z")));
    Seconds(player, 1);
    EXPECT_EQ(session.log, (QStringList {QStringLiteral("type x"), QStringLiteral("type z")}))
        << "the second replay replaced the pausing one";
}

TEST_F(MacroPlayerTest, AnUnknownKeyNameEndsTheReplayWithAMessage)
{
    MacroPlayer player(session, hooks);
    player.Play(Macro(QStringLiteral("a<Bogus^1>b")));
    // What stood before the unknown token stays typed; the "b" behind it is never reached.
    EXPECT_EQ(session.log, QStringList {QStringLiteral("type a")});
    // Comparing the whole list also proves that the user is told just once.
    EXPECT_EQ(toldIcons, std::vector<unsigned> {platform::MB_ICONEXCLAMATION});
    EXPECT_FALSE(player.IsPlaying());
}

} // namespace macroplayertest
