// The session's key path: the keyboard map, the WinHLLAPI reservation and intercept, reconnect on
// key, auto-repeat, the type-ahead ring and its replay, recording, and macro playback with its
// pauses, against a 3270-like family that locks its keyboard with every AID key.
#include "testsupport/SessionTestSupport.h"
#include "termora/engine/keys/tests/KeyInputTestMap.h"
#include "termora/engine/keys/MacroRecorder.h"
#include "termora/engine/keys/MacroPlayer.h"
#include "termora/engine/TypeAheadRing.h"
#include "termora/engine/personality/Personality3270.h"
#include "termora/engine/hllapi/HllapiServer.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/KeyIdentity.h"
#include "platform/MessagePump.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/model/CTermoraKeyboardMap.h"
#include "termora/model/CTermoraMacro.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/model/SessionProfileOptions.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <QTimer>

namespace {

using sessiontest::SessionBed;
using sessiontest::TestSession;
using testsupport::ScriptedMessageBoxes;

// 3270 key functions and general commands the tests use.
constexpr int kKeyEnter = 32913;
// The first three are terminal functions that ExecuteKeyFunction hands to the family. PF5 carries
// an AID and CursorRight does not, and the repeat, intercept and locking tests rest on that
// difference.
constexpr int kKeyPf5 = 32927;
constexpr int kKeyCursorRight = 32907;
constexpr int kKeyReset = 32947;
constexpr int kKeyHotspot = 33306;
constexpr int kKeyDeadKey = 33313;
// General commands go to the frame and not to the family, so the tests look for this one in
// bed.frame and not in `ran`.
constexpr std::uint32_t kCommandHostPrint = 57607;
// The test map assigns P with Ctrl only, so the bare key doubles as the unassigned key in the
// look-up cases.
constexpr quint16 kVkP = 0x50;

// Compares texts as std::string, which gtest prints readably when a check fails.
std::string KeyText(const QString& text) { return text.toStdString(); }

// A session with a 3270-like family of its own: it runs a key at once only while its keyboard is
// unlocked and no keys wait, else parks it in the type-ahead ring; an AID key locks the keyboard
// (while `aidLocks`), Reset empties the ring and unlocks. What ran goes to `ran`, by function
// name or character.
class KeySession : public TestSession
{
public:
    using TestSession::TestSession;

    // Fills the personality table by hand with the fake handlers. ApplySettings runs first, so a
    // test that needs other profile options must set them before the session is made, or call
    // ApplySettings again.
    void InstallFakeFamily(std::shared_ptr<CTermoraKeyboardMap> map)
    {
        ApplySettings();
        m_currentFamily = kFamily3278;
        m_personality = TerminalPersonality {};
        // The handlers capture nothing and find their object by a static downcast, which holds
        // only because the table is installed in a KeySession. The argument pack must match
        // FakeKey's single int, and FakeCharacter's single character below.
        m_personality.KeyFunction = [](CTermoraSession& session, auto... arguments) {
            return static_cast<KeySession&>(session).FakeKey(arguments...);
        };
        m_personality.Character = [](CTermoraSession& session, auto... arguments) {
            return static_cast<KeySession&>(session).FakeCharacter(arguments...);
        };
        // The 3270 family's keyboard state: Lock and HostUnlocks move it.
        m_personality.KeyboardState = Personality3270::kTable.KeyboardState;
        m_personalityInstalled = true;
        m_keyboardMap = std::move(map);
    }
    // Changes the state only and tells the session nothing. Keys are parked from here on because
    // MustWait reads that state.
    void Lock() { m_tn3270.State().lockReason = KeyboardLockReason::WaitingForHost; }
    // The host's answer: the family unlocks and tells the session.
    void HostUnlocks()
    {
        // The lock is cleared before the session is told, so whatever KeyboardUnlocked sets off
        // finds an unlocked keyboard.
        m_tn3270.State().lockReason = KeyboardLockReason::NotLocked;
        KeyboardUnlocked();
    }
    bool Locked() const { return KeyboardLocked(); }
    // Parks an entry directly. Needed for a Reset, which FakeKey would run at once instead of
    // queueing.
    bool PushTypeAheadForTest(std::uint8_t kind, int value) { return PushTypeAhead(kind, value); }
    void StartCountdown()
    {
        // Puts the session in the countdown without a lost connection. The countdown test sends no
        // ticks, so the move to ReconnectDue can come only from the key and not from the 30
        // seconds running out.
        SetConnectionState(ConnectionState::ReconnectCountdown);
        m_reconnectSeconds = 30;
    }
    void HideTyping(bool hidden) { m_hideSentData = hidden; }
    // Takes the session's one deferred call for something else (it would run in 100 seconds).
    bool OccupyDeferredCall() { return ScheduleCall(100, &CTermoraSession::RunProxyLogin); }
    // Calls the timer handler directly, so no real time passes. One call counts as one second of a
    // macro pause.
    void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            OnTimerTick(kTickTimerId);
    }

    // Holds what the family ran, in order, plus "refused" for a key the ring would not take.
    // Parked keys leave no entry until they are replayed, so an empty list means nothing has run
    // yet.
    QStringList ran;
    // Set to false where a test sends further keys after an AID key. Otherwise the first AID would
    // lock the keyboard and the rest would be parked.
    bool aidLocks = true;

private:
    // The second condition covers the gap between the unlock and the posted replay: the keyboard
    // is free, but a key run now would overtake those still in the ring.
    bool MustWait() const { return KeyboardLocked() || TypeAheadWaiting(); }

    // Runs, parks or refuses one key function. Reset is handled before the MustWait check, because
    // it has to work on a locked keyboard and with keys waiting.
    void FakeKey(int functionId)
    {
        if (functionId == kKeyReset) {
            ClearTypeAhead();
            // Sets the state without calling KeyboardUnlocked: the ring has just been emptied, so
            // there is nothing to replay.
            m_tn3270.State().lockReason = KeyboardLockReason::NotLocked;
            ran.append(QStringLiteral("Reset"));
            return;
        }
        if (MustWait()) {
            // The push fails when the ring is full or type-ahead is disabled. The extra entry
            // makes the lost key visible to the test.
            if (!PushTypeAhead(TypeAheadEntry::kKeyFunction, functionId))
                ran.append(QStringLiteral("refused"));
            return;
        }
        const QString name = CTermoraStatic::GetFunctionName(kFamily3278, functionId);
        // A function without a name is logged by its number. That is how a cursor move to position
        // 1000 shows up as "51000".
        ran.append(name.isEmpty() ? QString::number(functionId) : name);
        // The lock comes after the key is logged: the AID key itself runs, and the one after it is
        // the first to wait. A function with AID 0 leaves the keyboard unlocked.
        if (aidLocks && CTermoraStatic::GetAidForFunction(kFamily3278, functionId) != 0)
            Lock();
    }

    // Returns 1 for a character that was typed or parked and 0 for one that was refused, so a
    // caller can't tell from the result whether it has run yet.
    int FakeCharacter(char16_t character)
    {
        if (MustWait()) {
            if (!PushTypeAhead(TypeAheadEntry::kCharacter, character)) {
                ran.append(QStringLiteral("refused"));
                return 0;
            }
            return 1;
        }
        ran.append(QString(QChar(character)));
        return 1;
    }
};

using keyinputtest::KeyInputMap;

// Owns the bed that the sessions are built on. Each test makes its sessions as locals, so they are
// gone before the bed is destroyed and the frame's records can still be read after a session has
// closed.
class SessionKeyInputTest : public ::testing::Test
{
protected:
    SessionKeyInputTest()
    {
        bed.SetFamily(kFamily3278, 24, 80);
        // No option bits: type-ahead is enabled and AID keys don't repeat. Tests that need
        // otherwise change the profile.
        bed.profile->KeyboardOptions = 0;
    }

    // Returns a connected session with the fake family and the test map. The bed is shared, so
    // what the frame recorded for one session is still there when a test makes another.
    std::unique_ptr<KeySession> MakeKeySession()
    {
        auto session = bed.MakeSession<KeySession>();
        session->InstallFakeFamily(KeyInputMap());
        session->PretendConnected();
        return session;
    }

    std::shared_ptr<CTermoraMacro> Macro(const QString& text)
    {
        // The name matters: the test map's macro key asks for "Logon", and the list of recent
        // macros shows it.
        auto macro = std::make_shared<CTermoraMacro>(QStringLiteral("Logon"));
        macro->SetText(text);
        return macro;
    }

    // Lets a posted type-ahead replay run.
    static void RunPostedEvents() { platform::pumpMessages(); }

    SessionBed bed;
};

// ---- The key map and the order of the key path ----

TEST_F(SessionKeyInputTest, TheMapGivesAKeyFunctionPostsAGeneralCommandOrLetsTheKeyPass)
{
    auto session = MakeKeySession();
    struct Case {
        const char* what;
        int virtualKey;
        quint8 modifiers;
        int result;
        bool mapped;
        std::size_t commands;
    };
    // A result above 0 is the function to run, 0 means the key was used up, and -1 lets it pass
    // on. The last case shows that modifiers must match exactly: F5 is assigned, Shift+F5 is not.
    const Case cases[] = {
        {"terminal function", platform::VK_F1 + 4, 0, kKeyPf5, true, 0},
        {"general command", kVkP, platform::KeyModCtrl, 0, true, 1},
        {"unassigned key", kVkP, 0, -1, false, 0},
        {"other modifiers", platform::VK_F1 + 4, platform::KeyModShift, -1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One session and one frame serve all the cases, so the commands of the previous case must
        // go before counting.
        bed.frame.commands.clear();
        EXPECT_EQ(session->Keys().LookupKeyMapping(c.virtualKey, 0, c.modifiers), c.result);
        EXPECT_EQ(session->Keys().KeyWasMapped(), c.mapped);
        ASSERT_EQ(bed.frame.commands.size(), c.commands);
        if (c.commands) {
            EXPECT_EQ(bed.frame.commands[0], std::make_pair(kCommandHostPrint, std::intptr_t(0)));
        }
    }
    EXPECT_TRUE(session->ran.isEmpty()) << "a look-up runs nothing of the family";
}

TEST_F(SessionKeyInputTest, MouseButtonsAreKeysOfTheMap)
{
    auto session = MakeKeySession();
    // A double click (the extra modifier 0x08) of the left button runs its general command.
    EXPECT_TRUE(session->Keys().OnMouseKey(5, 5, platform::VK_LBUTTON, platform::KeyModExtended));
    EXPECT_EQ(bed.frame.commands.size(), 1u);
    // A single click of it and the right button have no assignment.
    EXPECT_FALSE(session->Keys().OnMouseKey(5, 5, platform::VK_LBUTTON, 0));
    EXPECT_FALSE(session->Keys().OnMouseKey(5, 5, platform::VK_RBUTTON, platform::KeyModExtended));
    // The list was not cleared, so a count that is still 1 shows that neither unassigned click
    // posted anything.
    EXPECT_EQ(bed.frame.commands.size(), 1u);
}

TEST_F(SessionKeyInputTest, AReservedKeyboardRefusesEveryKeyWithTheAlert)
{
    auto session = MakeKeySession();
    session->Hllapi().Keyboard().reserved = true;
    EXPECT_EQ(session->ExecuteKeyFunction(kKeyEnter), 0);
    EXPECT_EQ(session->TypeCharacter(u'a'), 0);
    EXPECT_TRUE(session->ran.isEmpty());
    // One alert for each of the two refused keys.
    EXPECT_EQ(bed.frame.alerts, (std::vector<unsigned> {48, 48}));
    // A refused key is dropped, not queued for the HLLAPI client.
    EXPECT_EQ(session->Hllapi().KeysQueued(), 0);
}

TEST_F(SessionKeyInputTest, TheInterceptTakesKeysBeforeTheFamily)
{
    struct Case {
        const char* what;
        bool aidOnly;
        bool sending;
        QStringList ran;
        std::vector<int> intercepted;
    };
    // With aidOnly, PF5 goes to the client while CursorRight and 'a' reach the family. While the
    // client itself is sending, its key goes to the family and is not handed back to it.
    const Case cases[] = {
        {"all keys", false, false, {}, {kKeyPf5, kKeyCursorRight, 'a'}},
        {"AID keys only", true, false, {"CursorRight", "a"}, {kKeyPf5}},
        {"the client's own keys", false, true, {"PF5"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto session = MakeKeySession();
        session->aidLocks = false;
        // A reference into the session's own server, valid only while this session lives. It is
        // drained below, before the session goes out of scope.
        HllapiServer::Intercept& intercept = session->Hllapi().StartIntercept({}, c.aidOnly);
        session->Hllapi().Keyboard().sending = c.sending;
        session->ExecuteKeyFunction(kKeyPf5);
        if (!c.sending) {
            session->ExecuteKeyFunction(kKeyCursorRight);
            session->TypeCharacter(u'a');
        }
        EXPECT_EQ(session->ran, c.ran);
        std::vector<int> intercepted;
        // Take gives an empty result once the queue is used up, which ends the loop. The order of
        // the values is the order of the keys.
        while (const auto entry = intercept.keys.Take())
            intercepted.push_back(entry->value);
        EXPECT_EQ(intercepted, c.intercepted);
    }
}

TEST_F(SessionKeyInputTest, AKeyDuringTheReconnectCountdownReconnectsAndIsNotRun)
{
    auto session = MakeKeySession();
    session->StartCountdown();
    session->ExecuteKeyFunction(kKeyEnter);
    EXPECT_TRUE(session->ran.isEmpty());
    EXPECT_FALSE(session->IsReconnectCountingDown());
    // The key is spent on starting the reconnect: Enter is neither run nor logged as refused.
    EXPECT_EQ(session->GetConnectionState(), ConnectionState::ReconnectDue);
}

TEST_F(SessionKeyInputTest, SharedFunctionsStayWithTheSession)
{
    auto session = MakeKeySession();
    session->ExecuteKeyFunction(kKeyDeadKey);
    EXPECT_EQ(bed.frame.alerts, (std::vector<unsigned> {48}));
    // Hotspot is not one of them: the family gets it.
    session->ExecuteKeyFunction(kKeyHotspot);
    EXPECT_EQ(session->ran, QStringList {"Hotspot"});

    // The look-up comes before the call because the function number alone carries no script name;
    // that belongs to the map's entry for F10.
    ASSERT_EQ(session->Keys().LookupKeyMapping(platform::VK_F1 + 9, 0, 0), int(kRunScriptFunction));
    // The script fails to start, yet the result below is 1: the key counts as handled and must not
    // fall through to the family.
    bed.frame.scriptStarts = false;
    EXPECT_EQ(session->ExecuteKeyFunction(int(kRunScriptFunction)), 1);
    EXPECT_EQ(bed.frame.scripts, QStringList {"logon.tsc"});
    // Still only "Hotspot" from above.
    EXPECT_EQ(session->ran.size(), 1);
}

// ---- Auto-repeat ----

TEST_F(SessionKeyInputTest, RepeatedKeyDownsFollowTheRepeatRules)
{
    constexpr unsigned kRepeat = KeyInput::kKeyRepeated;
    struct Case {
        const char* what;
        int virtualKey;
        quint8 modifiers;
        bool autoRepeat;
        bool typematicAid;
        bool locked;
        int result;
        bool mapped;
    };
    // A result of 0 with `mapped` true means the repeat was swallowed. PF5 repeats only with
    // typematic AID keys on and the keyboard unlocked. With auto-repeat off even an unassigned key
    // is swallowed, where it would otherwise give -1 and pass.
    const Case cases[] = {
        {"CursorRight repeats", platform::VK_RIGHT, platform::KeyModExtended, true, false, false,
         kKeyCursorRight, true},
        {"PF5 does not", platform::VK_F1 + 4, 0, true, false, false, 0, true},
        {"PF5 with typematic AID keys", platform::VK_F1 + 4, 0, true, true, false, kKeyPf5, true},
        {"PF5 with typematic AID keys, locked", platform::VK_F1 + 4, 0, true, true, true, 0,
         true},
        {"auto-repeat off", platform::VK_RIGHT, platform::KeyModExtended, false, false, false, 0,
         true},
        {"unassigned key passes", kVkP, 0, true, false, false, -1, false},
        {"unassigned key swallowed", kVkP, 0, false, false, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must be set before the session is made, since the options are read when its settings are
        // applied.
        bed.profile->KeyboardOptions = c.typematicAid ? kbdopt::TypematicAidKeys : 0;
        auto session = MakeKeySession();
        session->Keys().SetAutoRepeat(c.autoRepeat);
        if (c.locked)
            session->Lock();
        EXPECT_EQ(session->Keys().LookupKeyMapping(c.virtualKey, kRepeat, c.modifiers), c.result);
        EXPECT_EQ(session->Keys().KeyWasMapped(), c.mapped);
    }
}

TEST_F(SessionKeyInputTest, AGeneralCommandIsPostedOnEveryRepeat)
{
    auto session = MakeKeySession();
    session->Keys().SetAutoRepeat(false);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(session->Keys().LookupKeyMapping(kVkP, KeyInput::kKeyRepeated,
                                            platform::KeyModCtrl),
                  0);
    // Three repeats give three commands even with auto-repeat off: the repeat rules hold back
    // terminal functions, not general commands.
    EXPECT_EQ(bed.frame.commands.size(), 3u);
}

// ---- Type-ahead ----

TEST_F(SessionKeyInputTest, TheRingTakes511KeysAndReplaysThemInOrderAfterTheUnlock)
{
    // A size of 512 gives room for 511 keys, one less than the size.
    bed.profile->TypeAheadBufferSize = 512;
    auto session = MakeKeySession();
    session->Lock();
    QStringList typed;
    for (int i = 0; i < 511; ++i) {
        // Cycles through 90 printable characters, '!' (33) to 'z' (122). Neighbours always differ,
        // so a swapped or missing key shows up in the comparison.
        const char16_t character = char16_t(u'!' + i % 90);
        typed.append(QString(QChar(character)));
        ASSERT_EQ(session->TypeCharacter(character), 1) << i;
    }
    EXPECT_TRUE(session->ran.isEmpty());
    session->TypeCharacter(u'X');
    EXPECT_EQ(session->ran, QStringList {"refused"}) << "the 512th key";
    // Drops the "refused" entry, so that the list after the replay can be compared with `typed`
    // alone.
    session->ran.clear();

    session->HostUnlocks();
    EXPECT_TRUE(session->ran.isEmpty()) << "the replay waits for the event queue";
    RunPostedEvents();
    EXPECT_EQ(session->ran, typed);
    EXPECT_TRUE(session->Keys().TypeAhead().IsEmpty());
}

TEST_F(SessionKeyInputTest, ANewKeyQueuesBehindWaitingKeys)
{
    auto session = MakeKeySession();
    session->Lock();
    session->TypeCharacter(u'a');
    // Unlocked, but the replay has not run yet: 'b' must not overtake 'a'.
    session->HostUnlocks();
    session->TypeCharacter(u'b');
    EXPECT_TRUE(session->ran.isEmpty());
    RunPostedEvents();
    EXPECT_EQ(session->ran, (QStringList {"a", "b"}));
}

TEST_F(SessionKeyInputTest, AReplayedAidThatLocksStopsTheReplayUntilTheNextUnlock)
{
    auto session = MakeKeySession();
    session->Lock();
    session->TypeCharacter(u'x');
    // Parked like the characters around it, since the keyboard is already locked. It takes effect
    // only when replayed.
    session->ExecuteKeyFunction(kKeyEnter);
    session->TypeCharacter(u'y');
    session->HostUnlocks();
    RunPostedEvents();
    // The replayed Enter locks the keyboard again, so 'y' stays in the ring although the replay
    // had already begun.
    EXPECT_EQ(session->ran, (QStringList {"x", "Enter"}));
    EXPECT_TRUE(session->Locked());
    session->HostUnlocks();
    RunPostedEvents();
    EXPECT_EQ(session->ran, (QStringList {"x", "Enter", "y"}));
}

TEST_F(SessionKeyInputTest, AReplayedKeyThatEmptiesTheRingLeavesItEmpty)
{
    auto session = MakeKeySession();
    session->Lock();
    session->TypeCharacter(u'a');
    session->ExecuteKeyFunction(kKeyReset);
    EXPECT_EQ(session->ran, QStringList {"Reset"}) << "Reset empties the ring at once";
    session->ran.clear();

    session->Lock();
    session->TypeCharacter(u'a');
    // A Reset that was parked (a family whose Reset queues) runs in the replay and empties the
    // ring under it.
    ASSERT_TRUE(session->PushTypeAheadForTest(TypeAheadEntry::kKeyFunction, kKeyReset));
    // Waits behind the parked Reset, so it must vanish: the ring holds a, Reset, b, and only the
    // first two run.
    session->TypeCharacter(u'b');
    session->HostUnlocks();
    RunPostedEvents();
    EXPECT_EQ(session->ran, (QStringList {"a", "Reset"}));
    EXPECT_TRUE(session->Keys().TypeAhead().IsEmpty());
    // Checked besides IsEmpty because the ring was emptied in the middle of its own replay.
    // Removing one more entry after that would put the count out.
    EXPECT_EQ(session->Keys().TypeAhead().Count(), 0);
}

TEST_F(SessionKeyInputTest, DisabledTypeAheadRefusesAndApplyingItEmptiesTheRing)
{
    auto session = MakeKeySession();
    session->Lock();
    session->TypeCharacter(u'a');
    ASSERT_FALSE(session->Keys().TypeAhead().IsEmpty());
    // Changing the profile has no effect on the session until ApplySettings reads it.
    bed.profile->KeyboardOptions = kbdopt::TypeAheadDisabled;
    session->ApplySettings();
    EXPECT_TRUE(session->Keys().TypeAhead().IsEmpty());
    session->TypeCharacter(u'b');
    // The keyboard is still locked, so 'b' has to wait, and with type-ahead disabled there is
    // nowhere to park it.
    EXPECT_EQ(session->ran, QStringList {"refused"});
}

TEST_F(SessionKeyInputTest, ASessionClosedBeforeThePostedReplayIsNotTouched)
{
    auto session = MakeKeySession();
    session->Lock();
    session->TypeCharacter(u'a');
    session->HostUnlocks();
    // The unlock has already posted the replay, which is delivered only in the next line, after
    // the session is gone. The test passes if that does no harm.
    session.reset();
    RunPostedEvents();
    SUCCEED();
}

// ---- Recording ----

TEST_F(SessionKeyInputTest, RecordingTakesWhatPassesTheKeyPath)
{
    auto session = MakeKeySession();
    session->aidLocks = false;
    auto macro = std::make_shared<CTermoraMacro>(QStringLiteral("New"));
    macro->SetRecording(true);
    session->Recorder().SetMacro(macro);
    session->TypeCharacter(u'a');
    session->TypeCharacter(u'<');
    session->ExecuteKeyFunction(kKeyEnter);
    // The look-up alone is enough to record the command, because it is the look-up that posts it.
    // No ExecuteKeyFunction follows for a general command.
    session->Keys().LookupKeyMapping(kVkP, 0, platform::KeyModCtrl);
    // What the proxy login types may be a password: not recorded.
    session->HideTyping(true);
    session->TypeCharacter(u's');
    session->HideTyping(false);
    // Reads as a, then << for the typed '<', then the two key names. The '<' is doubled because a
    // single one opens a name. The hidden 's' is missing.
    EXPECT_EQ(macro->GetText(), QStringLiteral("a<<<Enter><HostPrint>"));
    // The recorder keeps the macro, but one that is no longer recording takes no more keys.
    macro->SetRecording(false);
    session->TypeCharacter(u'b');
    EXPECT_EQ(macro->GetText(), QStringLiteral("a<<<Enter><HostPrint>"));
}

// ---- Macro playback ----

TEST_F(SessionKeyInputTest, AMacroTypesRunsKeysSendsCommandsAndSequencesAndPauses)
{
    auto session = MakeKeySession();
    session->aidLocks = false;
    // << types one '<', <HostPrint 3> sends the command with parameter 3, <^M> sends a carriage
    // return, and each comma is one second of pause.
    const QString text = QStringLiteral("ab<<c<Enter><HostPrint 3><^M><,,,>d<CursorMove 1000>");
    session->Macros().Play(Macro(text));
    // Play has run everything up to the pause by the time it returns. The rest waits for the
    // ticks.
    EXPECT_EQ(session->ran, (QStringList {"a", "b", "<", "c", "Enter"}));
    EXPECT_EQ(bed.frame.sentCommands,
              (std::vector<std::pair<std::uint32_t, std::intptr_t>> {{kCommandHostPrint, 3}}));
    // A control sequence goes straight to the connection, so it appears here and not in `ran`.
    EXPECT_EQ(session->TakeSent(), QByteArray("\r"));
    EXPECT_TRUE(session->Macros().IsPlaying()) << "pausing";

    session->Tick(2);
    EXPECT_EQ(session->ran.size(), 5) << "three seconds, counted by the tick";
    session->Tick();
    EXPECT_EQ(session->ran, (QStringList {"a", "b", "<", "c", "Enter", "d", "51000"}))
        << "CursorMove with a number runs CursorTo plus the number";
    EXPECT_FALSE(session->Macros().IsPlaying());
    // value(0) gives an empty string if the list is empty, so the check fails cleanly instead of
    // reading past the end.
    EXPECT_EQ(bed.store->RecentMacros().names().value(0), QStringLiteral("Logon"));
}

TEST_F(SessionKeyInputTest, AMacroNumberOutOfRangeCannotNameAnotherKeyFunction)
{
    auto session = MakeKeySession();
    session->aidLocks = false;
    // CursorTo is 50000, as 51000 for position 1000 shows. Added unchecked, -1 would give 49999, a
    // different function. The other two numbers are too large, and all three fall back to position
    // 0.
    session->Macros().Play(Macro(QStringLiteral("<CursorMove -1><CursorMove 99999999999><CursorMove 65536>")));
    EXPECT_EQ(session->ran, (QStringList {"CursorTo", "CursorTo", "CursorTo"})) << "the cursor to position 0";
}

TEST_F(SessionKeyInputTest, APauseThatCannotBeScheduledDoesNotLoseTheRest)
{
    auto session = MakeKeySession();
    // The session has room for one deferred call only. With it taken, the pause can't be
    // scheduled, so the macro goes on at once and 'b' is typed without a tick.
    ASSERT_TRUE(session->OccupyDeferredCall());
    session->Macros().Play(Macro(QStringLiteral("a<,,>b")));
    EXPECT_EQ(session->ran, (QStringList {"a", "b"}));
    EXPECT_FALSE(session->Macros().IsPlaying());
}

TEST_F(SessionKeyInputTest, CancellingDuringAPauseEndsTheReplay)
{
    auto session = MakeKeySession();
    session->Macros().Play(Macro(QStringLiteral("a<,,>b")));
    session->Macros().Cancel();
    // One tick more than the two-second pause needs, so a replay that was still alive would have
    // typed 'b' by now.
    session->Tick(3);
    EXPECT_EQ(session->ran, QStringList {"a"});
    EXPECT_FALSE(session->Macros().IsPlaying());
}

TEST_F(SessionKeyInputTest, AnInvalidKeyNameStopsTheReplayWithAMessage)
{
    // Must exist before the macro plays, so that the message is answered with OK and recorded
    // instead of being shown.
    ScriptedMessageBoxes boxes {platform::IDOK};
    auto session = MakeKeySession();
    session->Macros().Play(Macro(QStringLiteral("a<Bogus^1>b")));
    EXPECT_EQ(session->ran, QStringList {"a"});
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(KeyText(boxes.requests()[0].text),
              KeyText(FormatString(LoadResourceString(sessiontext::InvalidMacroKey),
                                   QStringLiteral("Bogus^1"))));
    EXPECT_FALSE(session->Macros().IsPlaying());
}

TEST_F(SessionKeyInputTest, TheMacroKeyPlaysTheStoredMacroOrSaysItIsMissing)
{
    auto session = MakeKeySession();
    // F9 in the test map. As with the script key, the look-up comes first because the function
    // number doesn't say which macro to play.
    ASSERT_EQ(session->Keys().LookupKeyMapping(platform::VK_F1 + 8, 0, 0), int(kPlayMacroFunction));
    {
        ScriptedMessageBoxes boxes {platform::IDOK};
        session->ExecuteKeyFunction(int(kPlayMacroFunction));
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(KeyText(boxes.requests()[0].text),
                  KeyText(FormatString(LoadResourceString(sessiontext::MacroNotFound),
                                       QStringLiteral("Logon"))));
    }
    // Stored under the name "Logon", the one the message above reported as missing, so the same
    // key now finds it.
    bed.store->AddMacro(Macro(QStringLiteral("hi")), false);
    session->ExecuteKeyFunction(int(kPlayMacroFunction));
    EXPECT_EQ(session->ran, (QStringList {"h", "i"}));
}

TEST_F(SessionKeyInputTest, ASessionClosedWhileTheMacroHandlesMessagesIsNotTouchedAgain)
{
    // Closed in the pump before the first token, and in the pump after a pause.
    for (const bool afterPause : {false, true}) {
        SCOPED_TRACE(afterPause);
        auto session = MakeKeySession();
        // The unique_ptr is emptied while Tick is still running, so the call is made through a
        // plain pointer taken beforehand.
        KeySession* raw = session.get();
        // Watches the session's life without prolonging it. That it has expired at the end proves
        // the close really happened during Play or Tick.
        const std::weak_ptr<const void> life = session->LifeToken();
        // A zero timer fires the next time messages are pumped, which is inside Play or Tick.
        // Capturing by reference is sound because `session` outlives both calls.
        const auto closeSoon = [&] { QTimer::singleShot(0, [&] { session.reset(); }); };
        if (afterPause) {
            // The leading pause makes Play return early, so the close is only set up afterwards
            // and strikes when the tick resumes the macro.
            session->Macros().Play(Macro(QStringLiteral("<,>x<HostPrint>")));
            closeSoon();
            raw->Tick();
        } else {
            closeSoon();
            session->Macros().Play(Macro(QStringLiteral("x<HostPrint>")));
        }
        EXPECT_TRUE(life.expired());
        // The frame belongs to the bed and can still be read. `ran` died with the session, so the
        // HostPrint token serves as the sign that no later token was run.
        EXPECT_TRUE(bed.frame.sentCommands.empty());
    }
}

} // namespace
