// KeyInput against a fake port, without a session: key-downs through the keyboard map, the key
// path's filters before the family, the functions every family shares, the type-ahead replay and
// mouse buttons as keys.
#include "termora/engine/keys/KeyInput.h"
#include "termora/engine/keys/tests/KeyInputTestMap.h"

#include "platform/KeyIdentity.h"
#include "platform/MessagePump.h"
#include "termora/model/CTermoraKeyboardMap.h"
#include "termora/model/SessionProfileOptions.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// 3270 key functions and a general command.
constexpr int kInputEnter = 32913;
constexpr int kInputPf5 = 32927;
constexpr int kInputCursorRight = 32907;
constexpr std::uint32_t kInputHostPrint = 57607;
constexpr int kInputVkP = 0x50;

// Everything KeyInput asks of its session, written to `log` as short lines; the family's slots
// run keys (parking them while `locked`, as the record families do).
class KeyInputFakePort : public KeyInputPort
{
public:
    const CTermoraKeyboardMap* KeyMap() const override { return map.get(); }
    std::uint32_t KeyOptions() const override { return options; }
    TerminalFamily ActiveFamily() const override { return kFamily3278; }
    bool KeyboardLocked() const override { return locked; }
    bool HostStoppedRepeat() const override { return hostStoppedRepeat; }
    bool TakesKeyFunctions() const override { return true; }
    void FamilyKeyFunction(int functionId) override
    {
        // A key parks when the keyboard is locked, and also when older keys still wait, so that it
        // cannot overtake them. Keys coming from the replay itself are exempt from the second
        // rule; otherwise each would go back into the queue it was just taken from.
        if (locked || (input && input->TypeAheadWaiting() && !input->IsReplayingTypeAhead())) {
            input->PushTypeAhead(TypeAheadEntry::kKeyFunction, functionId);
            return;
        }
        log << QStringLiteral("family %1").arg(functionId);
        // The lock is set after the function has been logged, so the locking key itself still runs
        // and only the keys after it are held back.
        if (functionId == lockingFunction)
            locked = true;
    }
    bool TakesCharacters() const override { return true; }
    int FamilyCharacter(char16_t character) override
    {
        // A parked character counts as taken (1); one the type-ahead refuses, for example because
        // the profile switched it off, is answered with 0.
        if (locked)
            return input->PushTypeAhead(TypeAheadEntry::kCharacter, character) ? 1 : 0;
        log << QStringLiteral("family '%1'").arg(QChar(character));
        return 1;
    }
    bool FamilyMouseAction(int functionId, int column, int row) override
    {
        log << QStringLiteral("mouse %1 at %2,%3").arg(functionId).arg(column).arg(row);
        return true;
    }
    bool CharacterSession() const override { return true; }
    // Modifiers and text are left out of the log, so a test can tell only which virtual key was
    // passed on.
    int SendUnassignedKey(int virtualKey, std::uint8_t, const QString&) override
    {
        log << QStringLiteral("xterm key %1").arg(virtualKey);
        return 1;
    }
    bool KeysHeldElsewhere() const override { return false; }
    // Tracing stays on, so the trace lines are part of the expected logs and their order against
    // the other calls is checked too.
    bool Tracing() const override { return true; }
    void TraceKeyFunction(int functionId, TerminalFamily family) override
    {
        log << QStringLiteral("trace %1 family %2").arg(functionId).arg(int(family));
    }
    void TraceCharacter(char16_t character) override
    {
        log << QStringLiteral("trace '%1'").arg(QChar(character));
    }
    bool TypingHidden() const override { return false; }
    void RecordGeneralCommand(int functionId) override
    {
        log << QStringLiteral("record %1").arg(functionId);
    }
    void PostCommand(std::uint32_t functionId) override
    {
        log << QStringLiteral("post %1").arg(functionId);
    }
    void KeyAlert() override { log << QStringLiteral("alert"); }
    void ApplicationAlert() override { log << QStringLiteral("application alert"); }
    void PaintNow() override { log << QStringLiteral("paint"); }
    bool TransferRunning() const override { return transferRunning; }
    void PlayMacro(const QString& name) override { log << QStringLiteral("macro ") + name; }
    void RunScript(const QString& file) override { log << QStringLiteral("script ") + file; }
    void ToggleCrossHairCursor() override { log << QStringLiteral("cross-hair"); }
    void ToggleCodePage() override { log << QStringLiteral("code page"); }
    void SelectWordAtCursor() override { log << QStringLiteral("word"); }
    void ExtendSelectionRows(int rows) override
    {
        log << QStringLiteral("extend rows %1").arg(rows);
    }
    void ExtendSelection(int columns) override
    {
        log << QStringLiteral("extend columns %1").arg(columns);
    }
    void EndSelection() override { log << QStringLiteral("end selection"); }
    bool PastePrimary() override
    {
        log << QStringLiteral("paste primary");
        return true;
    }
    // The limits are 80 * 10 = 800 and 24 * 20 = 480 pixels, both exclusive: x = 799 is column 79,
    // x = 800 is outside. Outside the screen, column and row stay untouched.
    bool PointToCell(int x, int y, int& column, int& row) const override
    {
        // 10 x 20 pixel cells, 80 x 24.
        if (x < 0 || y < 0 || x >= 800 || y >= 480)
            return false;
        column = x / 10;
        row = y / 20;
        return true;
    }

    std::shared_ptr<CTermoraKeyboardMap> map;
    std::uint32_t options = 0;
    bool locked = false;
    bool hostStoppedRepeat = false;
    bool transferRunning = false;
    // Running this function sets `locked`, in the way a key that hands the screen to the host
    // would; Enter does so unless a test chooses another.
    int lockingFunction = kInputEnter;
    // Set by the fixture, because the port has to exist before the KeyInput that is made with it.
    // The parking paths need it.
    KeyInput* input = nullptr;
    QStringList log;
};

// A filter that takes one key function with its own answer.
class KeyInputTakingFilter : public KeyFilter
{
public:
    std::optional<int> FilterKey(const TypeAheadEntry& key) override
    {
        // 7 is an answer the fake's own slots do not give, so a test that sees it knows the
        // filter's value came back unchanged.
        if (key.kind == TypeAheadEntry::kKeyFunction && key.value == kInputPf5)
            return 7;
        return std::nullopt;
    }
};

// Every test gets a fresh port, map and KeyInput. The port is declared before the input because
// members are built in that order and the input is constructed with the port; the order must stay.
class KeyInputTest : public ::testing::Test
{
protected:
    KeyInputTest()
    {
        port.map = keyinputtest::KeyInputMap();
        // A double click of the right button: PF5.
        keyinputtest::AssignTestKey(*port.map, platform::VK_RBUTTON, platform::KeyModExtended,
                                    kInputPf5, KeyGroupTerminal);
        port.input = &input;
        input.SizeTypeAhead(8);
    }

    KeyInputFakePort port;
    KeyInput input {port};
};

// LookupKeyMapping has three kinds of answer: a function id the caller is to run, 0 when the key
// is dealt with or swallowed, and -1 when the map has nothing for it. KeyWasMapped is false only
// in the last kind.
TEST_F(KeyInputTest, KeyDownsBecomeFunctionsCommandsOrPassAsTheMapAndTheRepeatRulesSay)
{
    struct Case {
        const char* what;
        int virtualKey;
        quint8 modifiers;
        bool repeated;
        bool hostStoppedRepeat;
        std::uint32_t options;
        int answer;
        bool mapped;
        const char* log;
    };
    // Function keys have consecutive codes, so VK_F1 + 4 is F5. A general command is posted even
    // on a repeat the host has stopped, and is traced with family 0, not the session's. An
    // unassigned key answers -1 when first pressed, but as a stopped repeat it is swallowed with 0
    // and counts as mapped. F5 held down gives 0 unless the typematic option lets it through as
    // 32927.
    const Case cases[] = {
        {"terminal function", platform::VK_F1 + 4, 0, false, false, 0, kInputPf5, true, ""},
        {"general command: posted, recorded, traced", kInputVkP, platform::KeyModCtrl, false,
         false, 0, 0, true, "post 57607|record 57607|trace 57607 family 0"},
        {"general command on a repeat", kInputVkP, platform::KeyModCtrl, true, true, 0, 0, true,
         "post 57607|record 57607|trace 57607 family 0"},
        {"unassigned key", kInputVkP, 0, false, false, 0, -1, false, ""},
        {"repeating function", platform::VK_RIGHT, platform::KeyModExtended, true, false, 0,
         kInputCursorRight, true, ""},
        {"the host stopped the repeat", platform::VK_RIGHT, platform::KeyModExtended, true, true,
         0, 0, true, ""},
        {"unassigned repeat the host stopped", kInputVkP, 0, true, true, 0, 0, true, ""},
        {"AID key repeated", platform::VK_F1 + 4, 0, true, false, 0, 0, true, ""},
        {"AID key repeated, typematic AID keys", platform::VK_F1 + 4, 0, true, false,
         kbdopt::TypematicAidKeys, kInputPf5, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one port, so the log, the host's repeat state and the options are all
        // set anew and no case depends on the one before.
        port.log.clear();
        port.hostStoppedRepeat = c.hostStoppedRepeat;
        port.options = c.options;
        EXPECT_EQ(input.LookupKeyMapping(c.virtualKey, c.repeated ? KeyInput::kKeyRepeated : 0,
                                         c.modifiers),
                  c.answer);
        EXPECT_EQ(input.KeyWasMapped(), c.mapped);
        EXPECT_EQ(port.log.join(u'|'), QString::fromUtf8(c.log));
    }
}

// The log shows how far each function got: no line at all when a filter took it, a trace and a
// port call for a shared function, a trace and a "family" line for the rest.
TEST_F(KeyInputTest, FiltersComeFirstThenTheSharedFunctionsAndOnlyTheRestReachTheFamily)
{
    KeyInputTakingFilter filter;
    input.Path().AddFilter(&filter);
    // The map's macro and script keys leave their names for the functions.
    EXPECT_EQ(input.LookupKeyMapping(platform::VK_F1 + 8, 0, 0), int(kPlayMacroFunction));
    EXPECT_EQ(input.LookupKeyMapping(platform::VK_F1 + 9, 0, 0), int(kRunScriptFunction));
    // What the trace says of a function of the session's family.
    const auto traced = [](int functionId) {
        // The text ends with the separator the log is joined with, so the next expected line can
        // be appended directly: for 33302, the trace, then "|", then "extend rows -1".
        return QStringLiteral("trace %1 family %2|").arg(functionId).arg(int(kFamily3278));
    };
    struct Case {
        int functionId;
        int answer;
        QString log;
    };
    // PF5 expects an empty log: the filter answers before even the trace is written. The macro and
    // script rows rely on the two lookups above, which left "Logon" and "logon.tsc" behind.
    const Case cases[] = {
        {kInputPf5, 7, QString()},
        {kInputEnter, 1, traced(kInputEnter) + QStringLiteral("family 32913")},
        {int(kPlayMacroFunction), 1, traced(kPlayMacroFunction) + QStringLiteral("macro Logon")},
        {int(kRunScriptFunction), 1, traced(kRunScriptFunction) + QStringLiteral("script logon.tsc")},
        {33302, 1, traced(33302) + QStringLiteral("extend rows -1")},
        {33303, 1, traced(33303) + QStringLiteral("extend rows 1")},
        {33304, 1, traced(33304) + QStringLiteral("extend columns -1")},
        {33305, 1, traced(33305) + QStringLiteral("extend columns 1")},
        {33307, 1, traced(33307) + QStringLiteral("cross-hair")},
        {33308, 1, traced(33308) + QStringLiteral("word")},
        {33313, 1, traced(33313) + QStringLiteral("application alert")},
        {33314, 1, traced(33314) + QStringLiteral("code page")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.functionId);
        port.log.clear();
        // The Enter case leaves the fake locked; unlocking before each case keeps it from
        // affecting the ones after it.
        port.locked = false;
        EXPECT_EQ(input.ExecuteKeyFunction(c.functionId), c.answer);
        EXPECT_EQ(port.log.join(u'|'), c.log);
    }

    // A file transfer owns the screen: every key function is refused with the alert.
    port.transferRunning = true;
    port.log.clear();
    // The refused key still answers 1, so the caller regards it as taken. It is traced before the
    // refusal, and no "family" line follows.
    EXPECT_EQ(input.ExecuteKeyFunction(kInputEnter), 1);
    EXPECT_EQ(port.log.join(u'|'), traced(kInputEnter) + QStringLiteral("alert"));
    // A typed character ends the selection, is traced and goes to the family.
    port.transferRunning = false;
    port.locked = false;
    port.log.clear();
    EXPECT_EQ(input.TypeCharacter(u'x'), 1);
    EXPECT_EQ(port.log.join(u'|'), QStringLiteral("end selection|trace 'x'|family 'x'"));
}

// Follows three keys through the type-ahead: parked under a lock, replayed until Enter locks
// again, and finished after a second unlock.
TEST_F(KeyInputTest, ParkedKeysReplayInOrderAfterTheUnlockUntilAKeyLocksAgain)
{
    port.locked = true;
    input.TypeCharacter(u'a');
    // Enter is parked here and not run, so it does not lock anything until the replay reaches it.
    input.ExecuteKeyFunction(kInputEnter);
    input.TypeCharacter(u'b');
    EXPECT_EQ(input.TypeAhead().Count(), 3);
    EXPECT_TRUE(input.TypeAheadWaiting());

    // Drops the trace lines written while the keys were being parked. The logs expected below hold
    // none although tracing is on: a replayed key is not traced a second time.
    port.log.clear();
    port.locked = false;
    // However often the keyboard unlocks meanwhile, one replay runs, from the event queue, after
    // the screen is painted.
    input.KeyboardUnlocked();
    input.KeyboardUnlocked();
    // Nothing may run inside KeyboardUnlocked itself; the replay starts only when the messages are
    // pumped.
    EXPECT_TRUE(port.log.isEmpty());
    platform::pumpMessages();
    // Enter locks the keyboard again: 'b' waits for the next unlock.
    EXPECT_EQ(port.log.join(u'|'), QStringLiteral("paint|family 'a'|family 32913"));
    EXPECT_TRUE(input.TypeAheadWaiting());

    port.log.clear();
    // The fake does not unlock by itself, so the test clears the lock that the replayed Enter set
    // before it announces the unlock.
    port.locked = false;
    input.KeyboardUnlocked();
    platform::pumpMessages();
    EXPECT_EQ(port.log.join(u'|'), QStringLiteral("paint|family 'b'"));
    EXPECT_FALSE(input.TypeAheadWaiting());

    // Type-ahead switched off in the profile refuses to park.
    port.options = kbdopt::TypeAheadDisabled;
    // Pushes directly, because the keyboard is unlocked at this point and a typed character would
    // run and not be parked.
    EXPECT_FALSE(input.PushTypeAhead(TypeAheadEntry::kCharacter, u'c'));
}

TEST_F(KeyInputTest, MouseButtonsRunTheFamilysMouseActionAtTheirCell)
{
    // A double click (the extra modifier 0x08) of the right button is PF5 at the cell clicked.
    EXPECT_TRUE(input.OnMouseKey(25, 45, platform::VK_RBUTTON, platform::KeyModExtended));
    // With cells of 10 x 20 pixels, the point 25,45 is column 25 / 10 = 2 and row 45 / 20 = 2. The
    // selection ends before the action runs.
    EXPECT_EQ(port.log.join(u'|'),
              QStringLiteral("end selection|mouse %1 at 2,2").arg(kInputPf5));
    // Outside the screen nothing runs; an unassigned middle click pastes the primary selection;
    // other unassigned buttons do nothing.
    port.log.clear();
    // The button is assigned, so only the position can refuse it: 900 lies beyond the 800 pixels
    // of the screen.
    EXPECT_FALSE(input.OnMouseKey(900, 5, platform::VK_RBUTTON, platform::KeyModExtended));
    EXPECT_TRUE(input.OnMouseKey(5, 5, platform::VK_MBUTTON, 0));
    EXPECT_FALSE(input.OnMouseKey(5, 5, platform::VK_RBUTTON, 0));
    // The single line covers all three clicks: neither the refused ones nor the paste ended the
    // selection.
    EXPECT_EQ(port.log.join(u'|'), QStringLiteral("paste primary"));
}

} // namespace
