// Keystroke strings: the characters and mnemonics a text types, and how typing stops.
#include "termora/engine/keys/KeystrokeString.h"

#include "testsupport/RecordingAutomation.h"

#include <gtest/gtest.h>

using automationtest::RecordingAutomation;

namespace keystrokestringtest {

// The recording session logs a key function as "key" and its number, so the expected logs below
// are built from these values.
constexpr int kEnter = 32913;    // 3270 "E"
constexpr int kNewLine = 32919;  // 3270 "N"
constexpr int kTab = 32949;      // 3270 "T"
constexpr int kAttn = 32900;     // 3270 "AQ"

TEST(KeystrokeStringTest, CharactersAndMnemonicsAsA3270SessionTypesThem)
{
    // One row: the text to send, the calls expected on the session in order, and the value Send
    // must return.
    struct Case
    {
        const char16_t* text;
        QStringList log;
        bool done;
    };
    const QString enter = QStringLiteral("key %1").arg(kEnter);
    const QString newline = QStringLiteral("key %1").arg(kNewLine);
    // A mnemonic may span two escapes: @A@Q is one key. When the pair is unknown, as in @A@-, the
    // escape and the last character are typed and the A is lost. CR LF together give one new line,
    // as a lone LF does, and an escape at the end of the text types itself.
    const Case cases[] = {
        {u"@@", {QStringLiteral("type @")}, true},
        {u"@E", {enter}, true},
        {u"@A@Q", {QStringLiteral("key %1").arg(kAttn)}, true},
        {u"@Axy", {QStringLiteral("type y")}, true},  // escape, A, x dropped
        {u"@K", {QStringLiteral("type @"), QStringLiteral("type K")}, true}, // no mnemonic K
        {u"@A@-", {QStringLiteral("type @"), QStringLiteral("type -")}, true}, // no mnemonic A-
        {u"ab\r\nc", {QStringLiteral("type a"), QStringLiteral("type b"), newline,
                      QStringLiteral("type c")}, true},
        {u"a\tb\nc", {QStringLiteral("type a"), QStringLiteral("key %1").arg(kTab),
                      QStringLiteral("type b"), newline, QStringLiteral("type c")}, true},
        {u"x@", {QStringLiteral("type x"), QStringLiteral("type @")}, true},
        {u"\x01", {}, false},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        // A new session for each row, so that its log holds nothing from the row before.
        RecordingAutomation session;
        EXPECT_EQ(KeystrokeString::Send(session, text, u'@'), c.done);
        EXPECT_EQ(session.log, c.log);
    }
}

TEST(KeystrokeStringTest, ParseNamesTheKeysWithoutTypingThem)
{
    // The lookup knows only E and answers -1 for other names. #E therefore becomes key function 1,
    // while #Z falls back to the two characters # and Z; with the ! that makes four entries.
    const auto lookup = [](const QString& name) { return name == u"E" ? 1 : -1; };
    const std::vector<TypeAheadEntry> keys = KeystrokeString::Parse(u"#E#Z!", u'#', lookup);
    // An assertion, since the lines below index the entries and must not run on a shorter list.
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].kind, TypeAheadEntry::kKeyFunction);
    EXPECT_EQ(keys[0].value, 1);
    EXPECT_EQ(keys[1].value, u'#');
    EXPECT_EQ(keys[2].value, u'Z');
    EXPECT_EQ(keys[3].value, u'!');
}

TEST(KeystrokeStringTest, TypingStopsAtTheFirstRefusedCharacter)
{
    RecordingAutomation session;
    // The refusal comes after "a" and Enter went through, so Send still returns true, and neither
    // b nor the c behind it is logged.
    session.refuseFrom = u'b';
    EXPECT_TRUE(KeystrokeString::Send(session, u"a@Ebc", u'@'));
    EXPECT_EQ(session.log, (QStringList {QStringLiteral("type a"),
                                         QStringLiteral("key %1").arg(kEnter)}));

    // Here the very first character is refused: nothing was typed, and Send reports false.
    RecordingAutomation refusing;
    refusing.refuseFrom = u'a';
    EXPECT_FALSE(KeystrokeString::Send(refusing, u"abc", u'@'));
}

TEST(KeystrokeStringTest, ASessionDeletedByAKeyEndsTheString)
{
    RecordingAutomation session;
    // The hook drops the session's life token while "a" is being typed. Send has to notice this
    // before it touches the session for "b", and what was typed still counts as success.
    session.onKey = [&] { session.life.reset(); };
    EXPECT_TRUE(KeystrokeString::Send(session, u"abc", u'@'));
    EXPECT_EQ(session.log, QStringList {QStringLiteral("type a")});
}

} // namespace keystrokestringtest
