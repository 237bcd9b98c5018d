// The character families' keyboard against a recorder of the session's services and the built-in
// key sequences: key functions to bytes by cursor-key, keypad, VT52 and new-line mode and the
// profile's options; user-defined keys; local echo; scroll-back keys; pastes; moving the host
// cursor by cursor keys; mouse actions; and the keys of a block-mode session fallen back to NVT.
#include "termora/engine/vt/VtFamily.h"

#include "platform/KeyStroke.h"
#include "termora/model/CONTROLSEQUENCE.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/model/SessionProfileOptions.h"
#include "testsupport/SessionServicesRecorder.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <string>

namespace {

using testsupport::SessionServicesRecorder;

// The tests drive the family as its caller would, through key functions, typed characters, pastes,
// cursor moves and mouse actions, and compare the bytes that reach the recorder with literal
// sequences. Modes are written straight into vt.State(), while options, code page and connection
// facts are fields of the recorder that stands in for the session. Outgoing bytes can be read as
// hex log lines, which Sent() decodes and drains, or from the output buffer, which stays until it
// is cleared. Install empties both, so it has to come before the calls under test, not between a
// call and its check.
constexpr int kKeypad5 = 33113;
constexpr int kKeypadEnter = 33120;
constexpr int kF6 = 33152;
constexpr int kUdk6 = 33227;
constexpr int k3270Backspace = 32901;
constexpr int k3270Enter = 32913;
constexpr int k3270Tab = 32949;
constexpr int k3270Clear = 32914;

class VtKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A missing row becomes nullopt, which is how the family learns that a key has no sequence
        // and can answer 0. The lookup is a replaceable callback, so a test can take single keys
        // away without touching the static table.
        session.vtKeySequence = [](int functionId, bool vt52) -> std::optional<QByteArray> {
            const CONTROLSEQUENCE* row =
                CTermoraStatic::GetControlSequence(std::uint32_t(functionId), vt52);
            if (!row)
                return std::nullopt;
            return row->view().toByteArray();
        };
        Install(259);
    }
    void Install(int family)
    {
        // Whatever installing the family logs or sends is thrown away here. The log and the output
        // buffer are emptied separately, because TakeLog leaves session.output as it is; bytes
        // left in either would show up in front of the next expected sequence.
        vt.Install(family);
        session.TakeLog();
        session.output.clear();
    }
    // The bytes the calls since the last look sent, in order; the other log lines are dropped.
    QByteArray Sent()
    {
        // A log line such as "send 61 62 0d" loses its five-character prefix, and fromHex skips
        // the blanks, giving "ab\r". Bytes of several sends are joined, so a test that cares how
        // they were split, or about lines such as "live" and "flush", has to read TakeLog itself
        // before calling this.
        QByteArray bytes;
        for (const QString& line : session.TakeLog())
            if (line.startsWith(QLatin1String("send ")))
                bytes += QByteArray::fromHex(line.mid(5).toLatin1());
        return bytes;
    }
    // The stored code is turned into a QChar directly, without the session's code page, so this
    // suits ASCII cells. The UTF-8 test reads RowText instead.
    QString CellText(int row, int column) const
    {
        return QString(QChar(vt.Screen().Cell(row, column).character));
    }

    // Four rows of ten columns: screen addresses below are row * 10 + column, and a page of
    // scrolling is four lines. The session is declared before the family because members are
    // constructed in order and the family is built on it.
    SessionServicesRecorder session {4, 10};
    VtFamily vt {session};
};

// One key press with the complete mode it is pressed in. Rows list every mode and option, so none
// is left to a default.
struct VtKeyCase
{
    const char* name;
    int family;
    bool cursorKeysApplication;
    bool keypadApplication;
    bool vt52;
    bool newLineMode;
    std::uint32_t terminalOptions;
    std::uint32_t keyboardOptions;
    int functionId;
    // Built from a plain string literal, so it ends at the first zero byte; a sequence holding one
    // would need an explicit length.
    QByteArray expected;
};

TEST_F(VtKeysTest, KeysSendTheSequenceOfTheirMode)
{
    // Cursor keys follow DECCKM alone and the keypad follows DECKPAM alone, which the mixed rows
    // check. Enter sends CR LF in family 258 or in new-line mode, and the CR for CR/LF option
    // overrides both. Literals such as "\x1b" "A" are split because A is a hex digit and would
    // otherwise be read as part of the escape.
    const VtKeyCase cases[] = {
        {"cursor up", 259, false, false, false, false, 0, 0, VtFamily::KeyCursorUp, "\x1b[A"},
        {"cursor up, DECCKM", 259, true, false, false, false, 0, 0, VtFamily::KeyCursorUp,
         "\x1bOA"},
        {"cursor up, VT52", 259, false, false, true, false, 0, 0, VtFamily::KeyCursorUp,
         "\x1b" "A"},
        {"cursor up, DECCKM and keypad", 259, true, true, false, false, 0, 0,
         VtFamily::KeyCursorUp, "\x1bOA"},
        {"cursor up, keypad only", 259, false, true, false, false, 0, 0, VtFamily::KeyCursorUp,
         "\x1b[A"},
        {"keypad 5", 259, false, false, false, false, 0, 0, kKeypad5, "5"},
        {"keypad 5, DECKPAM", 259, false, true, false, false, 0, 0, kKeypad5, "\x1bOu"},
        {"keypad 5, DECKPAM, VT52", 259, false, true, true, false, 0, 0, kKeypad5, "\x1b?u"},
        {"keypad enter, DECKPAM", 259, false, true, false, false, 0, 0, kKeypadEnter, "\x1bOM"},
        {"enter, VT100", 259, false, false, false, false, 0, 0, VtFamily::KeyEnter, "\r"},
        {"enter, VT100 new-line mode", 259, false, false, false, true, 0, 0, VtFamily::KeyEnter,
         "\r\n"},
        {"enter, ANSI", 258, false, false, false, false, 0, 0, VtFamily::KeyEnter, "\r\n"},
        {"enter, ANSI, CR for CR/LF", 258, false, false, false, false, termopt::SendCrForCrLf, 0,
         VtFamily::KeyEnter, "\r"},
        {"enter, new-line mode, CR for CR/LF", 260, false, false, false, true,
         termopt::SendCrForCrLf, 0, VtFamily::KeyEnter, "\r"},
        {"backspace", 259, false, false, false, false, 0, 0, VtFamily::KeyBackspace, "\b"},
        {"backspace, destructive", 259, false, false, false, false, 0,
         kbdopt::DestructiveBackspace, VtFamily::KeyBackspace, "\x7f"},
        {"F6", 260, false, false, false, false, 0, 0, kF6, "\x1b[17~"},
        {"a character id", 259, false, false, false, false, 0, 0, 'a', "a"},
    };
    for (const VtKeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Install(c.family);
        // All four modes and both option words are written again for each row, after Install, so a
        // row cannot pass or fail because of what the row before it left behind.
        VtState& state = vt.State();
        state.cursorKeysApplication = c.cursorKeysApplication;
        state.keypadApplication = c.keypadApplication;
        state.vt52 = c.vt52;
        state.newLineMode = c.newLineMode;
        session.terminalOptions = c.terminalOptions;
        session.keyboardOptions = c.keyboardOptions;
        EXPECT_EQ(vt.KeyFunction(c.functionId), 1);
        EXPECT_EQ(Sent(), c.expected);
    }
}

TEST_F(VtKeysTest, AKeyWithoutASequenceSendsNothingAndIsNotCarriedOut)
{
    // F6 has no VT52 row; UDK6 has no default.
    vt.State().vt52 = true;
    EXPECT_EQ(vt.KeyFunction(kF6), 0);
    vt.State().vt52 = false;
    // The user key is tried outside VT52 mode, so the 0 comes from the key having neither a
    // definition nor a default. The single Sent() check afterwards covers both refused keys.
    EXPECT_EQ(vt.KeyFunction(kUdk6), 0);
    EXPECT_EQ(Sent(), QByteArray());
}

TEST_F(VtKeysTest, ADefinedUserKeySendsItsBytesAsTelnetData)
{
    Install(260);
    // A 0xFF the host put into the key is data: doubled, never a Telnet command.
    vt.State().userKeys[5] = QByteArray("AB\xff", 3);
    // Slot 5 is the one kUdk6 reads. Its bytes 41 42 FF go out as 41 42 FF FF. The test does not
    // set telnetOnConnection, so it relies on the recorder counting as a Telnet connection by
    // default.
    EXPECT_EQ(vt.KeyFunction(kUdk6), 1);
    EXPECT_EQ(Sent(), QByteArray("AB\xff\xff", 4));
    // The other keys keep their own sequences.
    EXPECT_EQ(vt.KeyFunction(kF6), 1);
    EXPECT_EQ(Sent(), QByteArray("\x1b[17~"));
}

// A typed 0xFF, a user key's and the answerback's: doubled where the connection speaks Telnet,
// as they are on an SSH channel without it.
TEST_F(VtKeysTest, A0xFFByteIsDoubledOnlyWhereTheConnectionSpeaksTelnet)
{
    Install(260);
    // In code page 1252 the typed U+00FF is the single byte FF. In UTF-8 it would be C3 BF, and
    // there would be nothing to double.
    session.ansiCodePage = 1252;
    vt.State().userKeys[5] = QByteArray("AB\xff", 3);
    session.answerback = QStringLiteral("\u00ffZ");
    struct Case
    {
        const char* name;
        std::function<void()> send;
        QByteArray telnet;
        QByteArray plain;
    };
    // Each action is a lambda, so it can be run once per connection kind. The answerback is
    // provoked from the host side: byte 05 is ENQ, the request for it.
    const Case cases[] = {
        {"typed", [&] { vt.Character(u'\u00ff'); }, QByteArray("\xff\xff", 2),
         QByteArray("\xff", 1)},
        {"user key", [&] { vt.KeyFunction(kUdk6); }, QByteArray("AB\xff\xff", 4),
         QByteArray("AB\xff", 3)},
        {"answerback", [&] { vt.HostData(1, reinterpret_cast<const std::uint8_t*>("\x05")); },
         QByteArray("\xff\xffZ", 3),
         QByteArray("\xffZ", 2)},
    };
    for (const Case& c : cases) {
        // Only the flag changes between the two sends, with no new Install and no new key
        // definition, so the family has to look at the connection when it sends, not when it is
        // set up.
        for (bool telnet : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (telnet ? " over Telnet" : " without Telnet"));
            session.telnetOnConnection = telnet;
            c.send();
            EXPECT_EQ(Sent(), telnet ? c.telnet : c.plain);
        }
    }
}

// The x lands in cell 0,0. The echoed Enter acts as CR LF because new-line mode is on, so the y
// starts row 1 and leaves the cursor at 1,1. Without new-line mode the echo would be a bare CR and
// the y would overwrite the x.
TEST_F(VtKeysTest, LocalEchoWritesTypedCharactersAndEnter)
{
    session.localEcho = true;
    vt.State().newLineMode = true;
    vt.Character(u'x');
    vt.KeyFunction(VtFamily::KeyEnter);
    vt.Character(u'y');
    EXPECT_EQ(CellText(0, 0), QStringLiteral("x"));
    EXPECT_EQ(CellText(1, 0), QStringLiteral("y"));
    EXPECT_EQ(vt.State().cursorRow, 1);
    EXPECT_EQ(vt.State().cursorColumn, 1);
    // The session is told the cursor as one linear address, here 1 * 10 + 1 = 11, and it must
    // agree with the row and column in the state.
    EXPECT_EQ(session.cursor, 1 * 10 + 1);
}

// Without local echo the character appears when the host sends it back. Drawing it on typing as
// well would show it twice on an echoing host.
TEST_F(VtKeysTest, WithoutLocalEchoTheScreenStays)
{
    vt.Character(u'x');
    EXPECT_EQ(vt.Screen().Cell(0, 0).character, ' ');
    EXPECT_EQ(vt.State().cursorColumn, 0);
}

TEST_F(VtKeysTest, ScrollKeysMoveTheViewAndOtherKeysReturnToTheLiveScreen)
{
    session.scrollBackCapacity = 100;
    vt.KeyFunction(VtFamily::KeyScrollLineUp);
    vt.KeyFunction(VtFamily::KeyScrollPageUp);
    // One line up and one page of four rows up make 5; the line down that follows leaves 4. The
    // capacity set above gives the view room for these steps.
    EXPECT_EQ(session.scrollBack, 1 + 4);
    vt.KeyFunction(VtFamily::KeyScrollLineDown);
    EXPECT_EQ(session.scrollBack, 4);
    session.TakeLog();
    vt.KeyFunction(VtFamily::KeyCursorUp);
    const QStringList log = session.TakeLog();
    const qsizetype live = log.indexOf(QStringLiteral("live"));
    // The first check is needed because indexOf gives -1 for a missing line, which would also be
    // smaller than the position of the send. The second proves both that the bytes were sent and
    // that the view had returned to the live screen before that.
    EXPECT_GE(live, 0);
    EXPECT_LT(live, log.indexOf(QStringLiteral("send 1b 5b 41")));
    EXPECT_EQ(session.scrollBack, 0);
}

TEST_F(VtKeysTest, AKeyEndsTheSelectionUnlessCtrlIsHeld)
{
    vt.KeyFunction('a');
    EXPECT_TRUE(session.TakeLog().contains(QStringLiteral("end selection")));
    // The TakeLog above has already removed the first key's line, so the check below sees what the
    // key pressed with Ctrl logged and nothing older.
    session.heldModifiers = platform::KeyModCtrl;
    vt.KeyFunction('a');
    EXPECT_FALSE(session.TakeLog().contains(QStringLiteral("end selection")));
}

// Every line end of a pasted text, LF, CR LF or CR alone, goes as one Enter of the family.
TEST_F(VtKeysTest, PasteSendsEachLineEndAsOneEnter)
{
    Install(260);
    vt.Paste(QStringLiteral("ab\r\ncd"));
    // The log is compared here, not Sent(), to fix the split as well: a line travels in one send
    // with its Enter, and the unfinished rest follows in a second.
    EXPECT_EQ(session.TakeLog().filter(QStringLiteral("send ")),
              (QStringList {"send 61 62 0d", "send 63 64"}));
    // The five line ends LF, CR, CR LF, LF and CR give five CRs. The blank line between c and d
    // must survive, so CR LF followed by LF counts as two.
    vt.Paste(QStringLiteral("a\nb\rc\r\n\nd\r"));
    EXPECT_EQ(Sent(), QByteArray("a\rb\rc\r\rd\r"));
    Install(258);
    // LF followed by CR is two line ends, since a pair is joined only in the order CR LF. Family
    // 258 sends CR LF for each of them.
    vt.Paste(QStringLiteral("ab\r\ncd\n\re"));
    EXPECT_EQ(Sent(), QByteArray("ab\r\ncd\r\n\r\ne"));
}

TEST_F(VtKeysTest, SetCursorMovesTheHostCursorByCursorKeys)
{
    vt.State().cursorRow = 2;
    vt.State().cursorColumn = 5;
    // From row 2, column 5 to address 7, which is row 0, column 7: two rows up and then two
    // columns right, the vertical steps first.
    EXPECT_EQ(vt.SetCursor(0 * 10 + 7), 1);
    EXPECT_EQ(session.output, QByteArray("\x1b[A\x1b[A\x1b[C\x1b[C"));
    EXPECT_TRUE(session.TakeLog().contains(QStringLiteral("flush")));

    session.output.clear();
    vt.State().cursorKeysApplication = true;
    // SetCursor sends keys but leaves the state alone until the host answers, so this move starts
    // from 2,5 again. Address 34 is row 3, column 4: one down and one left, now in the application
    // form.
    EXPECT_EQ(vt.SetCursor(3 * 10 + 4), 1);
    EXPECT_EQ(session.output, QByteArray("\x1bOB\x1bOD"));
}

TEST_F(VtKeysTest, SetCursorFailsWhenACursorKeyHasNoSequence)
{
    session.vtKeySequence = [](int functionId, bool) -> std::optional<QByteArray> {
        if (functionId == VtFamily::KeyCursorDown)
            return QByteArray("\x1b[B");
        return std::nullopt;
    };
    // Both moves start at 0,0. The first needs Cursor Down alone, which has a sequence; the second
    // needs Cursor Right as well, which has none, and the whole call then reports 0.
    EXPECT_EQ(vt.SetCursor(1 * 10 + 0), 1);
    EXPECT_EQ(vt.SetCursor(1 * 10 + 3), 0);
}

TEST_F(VtKeysTest, MouseActions)
{
    // The position is given as column, then row: 2, 1 from the home position is one step down and
    // two to the right.
    vt.MouseAction(VtFamily::KeyCursorMove, 2, 1);
    EXPECT_EQ(session.output, QByteArray("\x1b[B\x1b[C\x1b[C"));
    session.TakeLog();

    vt.MouseAction(VtFamily::KeyHotspot, 2, 1);
    // A click that finds no hotspot raises an alert, and one that finds a hotspot does not. The
    // flush comes last in both cases.
    EXPECT_EQ(session.TakeLog(), (QStringList {"hotspot 2,1", "alert 48", "flush"}));
    session.hotspot = true;
    vt.MouseAction(VtFamily::KeyHotspot, 2, 1);
    EXPECT_EQ(session.TakeLog(), (QStringList {"hotspot 2,1", "flush"}));
}

// The installed family is the NVT throughout; configuredFamily is what the session was set up for,
// and it decides which key ids are understood.
struct VtLineKeyCase
{
    const char* name;
    int configuredFamily;
    std::uint32_t terminalOptions;
    int functionId;
    int handled;
    QByteArray expected;
    bool sendsBinary = false;
};

TEST_F(VtKeysTest, AFallenBackSessionSendsOnlyItsLineKeys)
{
    // Enter goes as CR LF, or as a bare CR with the option or in binary mode. Keys without a
    // line-mode meaning, such as Clear, are refused with 0. So is a VT Enter in a 3270 session,
    // and so is every line key when the NVT itself is configured, as no fallback took place.
    const VtLineKeyCase cases[] = {
        {"3270 enter", 16, 0, k3270Enter, 1, "\r\n"},
        {"3270 enter, CR for CR/LF", 17, termopt::SendCrForCrLf, k3270Enter, 1, "\r"},
        {"3270 enter in binary mode", 16, 0, k3270Enter, 1, "\r", true},
        {"3270 backspace", 16, 0, k3270Backspace, 1, "\b"},
        {"3270 tab", 16, 0, k3270Tab, 1, "\t"},
        {"3270 clear", 16, 0, k3270Clear, 0, ""},
        {"5250 enter", 32, 0, 33012, 1, "\r\n"},
        {"a VT enter in a 3270 session", 16, 0, VtFamily::KeyEnter, 0, ""},
        {"NVT configured", 257, 0, VtFamily::KeyEnter, 0, ""},
    };
    for (const VtLineKeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Install(257);
        session.configuredFamily = c.configuredFamily;
        session.terminalOptions = c.terminalOptions;
        session.sendsBinary = c.sendsBinary;
        EXPECT_EQ(vt.KeyFunction(c.functionId), c.handled);
        EXPECT_EQ(Sent(), c.expected);
    }
}

TEST_F(VtKeysTest, AFallenBackSessionsEnterReturnsToTheLiveScreen)
{
    Install(257);
    session.configuredFamily = 16;
    session.scrollBackCapacity = 100;
    session.scrollBack = 3;
    EXPECT_EQ(vt.KeyFunction(k3270Enter), 1);
    EXPECT_EQ(session.scrollBack, 0);
    EXPECT_EQ(Sent(), QByteArray("\r\n"));
}

// The echo has to do more than move the cursor. A backspace on its own would step back to column 0
// and leave the x standing, so the cell is checked for a blank too.
TEST_F(VtKeysTest, AnEchoedLineModeBackspaceErasesTheCharacter)
{
    Install(257);
    session.configuredFamily = 16;
    session.localEcho = true;
    vt.Character(u'x');
    vt.KeyFunction(k3270Backspace);
    EXPECT_EQ(Sent(), QByteArray("x\b"));
    EXPECT_EQ(vt.Screen().Cell(0, 0).character, ' ');
    EXPECT_EQ(vt.State().cursorColumn, 0);
}

TEST_F(VtKeysTest, AUtf8SessionSendsAndEchoesTypedCharactersWhole)
{
    session.ansiCodePage = 65001;
    session.localEcho = true;
    Install(260);
    EXPECT_EQ(vt.Character(u'\u00e9'), 1);
    EXPECT_EQ(vt.Character(u'\u20ac'), 1);
    // Two characters make five bytes, C3 A9 and E2 82 AC, yet they take two cells. The blank in
    // the row check and cursor column 2 show that the echo was not written byte by byte.
    EXPECT_EQ(Sent(), QByteArray("\xc3\xa9\xe2\x82\xac"));
    EXPECT_EQ(vt.RowText(0).left(3), QString::fromUtf16(u"\u00e9\u20ac "));
    EXPECT_EQ(vt.State().cursorColumn, 2);
}

// The text is what the keystroke would type by itself. An empty expected sequence means the key is
// refused, so that the caller can go on to type that text.
struct VtUnmappedKeyCase
{
    const char* name;
    bool vt52;
    bool cursorKeysApplication;
    int virtualKey;
    std::uint8_t modifiers;
    QString text;
    QByteArray expected;
};

TEST_F(VtKeysTest, UnmappedKeysSendWhatXtermSends)
{
    constexpr std::uint8_t alt = platform::KeyModAlt;
    constexpr std::uint8_t ctrl = platform::KeyModCtrl;
    constexpr std::uint8_t shift = platform::KeyModShift;
    // The modifier parameter is 1 plus 1 for Shift, 2 for Alt and 4 for Ctrl, so Ctrl+Shift+End
    // carries 6. Alt with a character puts ESC in front of the encoded text. Ctrl and Alt together
    // are AltGr and must be refused, or characters such as @ could not be typed. VT52 mode has no
    // form with modifiers, so Ctrl+Left is refused there.
    const VtUnmappedKeyCase cases[] = {
        {"Alt+b", false, false, 'B', alt, "b", "\x1b" "b"},
        {"Alt+Shift+b", false, false, 'B', alt | shift, "B", "\x1b" "B"},
        {"Alt+Backspace", false, false, 0x08, alt, "\x7f", "\x1b\x7f"},
        {"Alt with a UTF-8 character", false, false, 0xDE, alt, QString::fromUtf16(u"\u00e9"),
         "\x1b\xc3\xa9"},
        {"AltGr types", false, false, 'Q', alt | ctrl, "@", ""},
        {"a plain letter types", false, false, 'B', 0, "b", ""},
        {"Ctrl+Left", false, false, 0x25, ctrl, "", "\x1b[1;5D"},
        {"Ctrl+Right", false, false, 0x27, ctrl, "", "\x1b[1;5C"},
        {"Shift+Up", false, false, 0x26, shift, "", "\x1b[1;2A"},
        {"Ctrl+Shift+End", false, false, 0x23, ctrl | shift, "", "\x1b[1;6F"},
        {"Alt+Delete", false, false, 0x2E, alt, "", "\x1b[3;3~"},
        {"Ctrl+Page Down", false, false, 0x22, ctrl, "", "\x1b[6;5~"},
        {"Shift+F1", false, false, 0x70, shift, "", "\x1b[1;2P"},
        {"Ctrl+F5", false, false, 0x74, ctrl, "", "\x1b[15;5~"},
        {"F12", false, false, 0x7B, 0, "", "\x1b[24~"},
        {"F2", false, false, 0x71, 0, "", "\x1bOQ"},
        {"Up", false, false, 0x26, 0, "", "\x1b[A"},
        {"Up in application mode", false, true, 0x26, 0, "", "\x1bOA"},
        {"Left in VT52 mode", true, false, 0x25, 0, "", "\x1b" "D"},
        {"Ctrl+Left in VT52 mode", true, false, 0x25, ctrl, "", ""},
    };
    session.ansiCodePage = 65001;
    for (const VtUnmappedKeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Install(260);
        vt.State().vt52 = c.vt52;
        vt.State().cursorKeysApplication = c.cursorKeysApplication;
        EXPECT_EQ(vt.UnmappedKey(c.virtualKey, c.modifiers, c.text), c.expected.isEmpty() ? 0 : 1);
        EXPECT_EQ(Sent(), c.expected);
    }
    // The NVT has no such keys.
    Install(257);
    EXPECT_EQ(vt.UnmappedKey('B', alt, QStringLiteral("b")), 0);
}

// Shift with Page Up, Page Down, Home and End moves through the scroll-back as in xterm and sends
// nothing; Ctrl+Shift+Page Up still goes to the host.
TEST_F(VtKeysTest, ShiftPageKeysScrollTheScrollBack)
{
    constexpr std::uint8_t shift = platform::KeyModShift;
    session.scrollBackCapacity = 100;
    Install(260);
    const int page = vt.Screen().Rows();
    // The rows depend on their order, each starting where the one before stopped: 0, 4, 8, 4, then
    // 100 at the oldest line and 0 at the live screen. Install therefore stays outside the loop.
    const struct
    {
        const char* name;
        int virtualKey;
        int scrolledTo;
    } cases[] = {
        {"Shift+Page Up", 0x21, page},
        {"Shift+Page Up again", 0x21, 2 * page},
        {"Shift+Page Down", 0x22, page},
        {"Shift+Home", 0x24, 100},
        {"Shift+End", 0x23, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer is 1 although nothing is sent: the key has been used up by scrolling and must
        // not be handled further.
        EXPECT_EQ(vt.UnmappedKey(c.virtualKey, shift, QString()), 1);
        EXPECT_EQ(session.ScrollBackLines(), c.scrolledTo);
        EXPECT_EQ(Sent(), QByteArray());
    }
    EXPECT_EQ(vt.UnmappedKey(0x21, shift | platform::KeyModCtrl, QString()), 1);
    EXPECT_EQ(Sent(), QByteArray("\x1b[5;6~"));
}

} // namespace
