// A macro's grammar as recording writes it and the editor's check reads it, and its ".mac" file:
// what is saved loads back the same, a failed save leaves the old file.
#include "termora/model/CTermoraMacro.h"
#include "termora/model/StoreStrings.h"
#include "termora/model/tests/QStringPrinting.h"

#include "platform/AppBase.h"
#include "platform/StringTable.h"
#include "testsupport/ConfigSandbox.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <variant>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Several family numbers share one type name in a macro file: the round-trip test below saves 16
// and 17 as "3270", 32 and 34 as "5250", and 258 as "VT100".
constexpr std::uint32_t k3278 = 16;
constexpr std::uint32_t k5250 = 32;
constexpr std::uint32_t kVt220 = 260;

class MacroFileTest : public ::testing::Test
{
protected:
    // folder is built from sandbox.root(), so sandbox has to stay declared before it. The trailing
    // slash matters, because the tests and file() append a bare file name to it.
    MacroFileTest() : folder(sandbox.root() + QStringLiteral("/data/"))
    {
        platform::StringTable::install(kStoreStrings, kStoreStringCount);
        QDir().mkpath(folder);
    }

    QByteArray file(const QString& name) const { return testfiles::readBytes(folder + name); }

    ConfigSandbox sandbox;
    platform::AppBase app;
    QString folder;
};

// A keystroke as the session records it: a typed character, or a key function of a family.
struct Key
{
    // With character set this is the character code given to RecordChar; otherwise it is the id
    // given to RecordKey, which may itself be a character code, as 'q' is below.
    int id;
    std::uint32_t family; // 0 with a character: typed; else the family of the key function
    bool character = false;
};

// Runs each case through both halves of the grammar: keys are recorded into text, the text is
// split by NextToken, and Validate must accept what recording wrote.
TEST(MacroGrammar, RecordedTextSplitsIntoTheTokensReplayRuns)
{
    struct Case {
        const char* what;
        std::vector<Key> keys;
        QString text;
        QStringList tokens;
    };
    // A control character is written as the character 64 above it: 13 gives 77, "M", and 27 gives
    // 91, "[". A "<" is written twice, and the pair ends a token as a single "<", so "x<<<<y"
    // splits into "x<", "<" and "y".
    const Case cases[] = {
        {"controls", {{'a', 0, true}, {13, 0, true}, {27, 0, true}, {0, 0, true}},
         u"a<^M><^[><^@>"_s, {u"a"_s, u"<^M>"_s, u"<^[>"_s, u"<^@>"_s}},
        {"doubled bracket", {{'x', 0, true}, {'<', 0, true}, {'<', 0, true}, {'y', 0, true}},
         u"x<<<<y"_s, {u"x<"_s, u"<"_s, u"y"_s}},
        {"3270 cursor", {{50080, k3278}, {32913, k3278}}, u"<CursorTo 80><Enter>"_s,
         {u"<CursorTo 80>"_s, u"<Enter>"_s}},
        {"general command", {{57607, 0}}, u"<HostPrint>"_s, {u"<HostPrint>"_s}},
        {"character key", {{'q', kVt220}, {'<', k5250}}, u"q<<"_s, {u"q<"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The macro takes the family of its first key only. The last case then records a key of
        // another family, and its character still lands in the text.
        CTermoraMacro macro(QString(), c.keys.front().family);
        for (const Key& key : c.keys) {
            if (key.character)
                macro.RecordChar(char16_t(key.id));
            else
                macro.RecordKey(key.id, key.family);
        }
        EXPECT_EQ(macro.GetText(), c.text);
        QStringList tokens;
        // NextToken moves position past the token it returns, and an empty token marks the end of
        // the text.
        int position = 0;
        for (QString t = macro.NextToken(position); !t.isEmpty(); t = macro.NextToken(position))
            tokens.append(t);
        EXPECT_EQ(tokens, c.tokens);
        EXPECT_TRUE(macro.Validate(c.text));
    }
}

TEST_F(MacroFileTest, ValidateTakesKeysPausesAndControlSequencesOnly)
{
    struct Case {
        QString text;
        const char* message; // nullptr: accepted
    };
    // A pause may hold nothing but commas, so "<,a,>" is refused, while unclosed or empty brackets
    // pass as typed text.
    const Case cases[] = {
        {u"<,>ab<,,,><Enter>"_s, nullptr},
        {u"<CursorMove 5><PF3><HostPrint>"_s, nullptr},
        {u"<abc><^M><0x1b><>"_s, nullptr},      // control sequences; "<>" is typed
        {u"abc<Enter"_s, nullptr},               // unclosed: typed as it stands
        {u"x<,a,>"_s, "Invalid pause command in macro: <,a,>"},
        {u"<Key^1>"_s, "Invalid key name in macro: <Key^1>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Made anew for each case, so the count of requests belongs to this text alone.
        testsupport::ScriptedMessageBoxes boxes;
        CTermoraMacro macro(u"m"_s, k3278);
        EXPECT_EQ(macro.Validate(c.text), c.message == nullptr);
        if (c.message) {
            ASSERT_EQ(boxes.requests().size(), 1u);
            EXPECT_EQ(boxes.requests().front().text, QString::fromLatin1(c.message));
        } else {
            EXPECT_TRUE(boxes.requests().empty());
        }
    }
}

TEST_F(MacroFileTest, SavedMacrosLoadBackTheSame)
{
    struct Case {
        QString name;
        std::uint32_t family;
        QString text;
        QString type;
    };
    // The names and texts hold what a line-based file easily loses: outer blanks, enclosing quotes
    // and doubled brackets.
    const Case cases[] = {
        {u"Logon"_s, 17, u"user<Tab>pw<Enter><,,>"_s, u"3270"_s},
        {u"  padded  "_s, 34, u"  two blanks  "_s, u"5250"_s},
        {u"\"quoted\""_s, 258, u"'single'"_s, u"VT100"_s},
        {u"Empty"_s, 16, QString(), u"3270"_s},
        {u"a<<b"_s, 32, u"x<<y<^M>\"<CursorTo 80>"_s, u"5250"_s},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Numbered file names keep the quotes and brackets of the macro names out of the path.
        const QString fileName = QStringLiteral("m%1.mac").arg(n++);
        CTermoraMacro macro(c.name, c.family);
        macro.SetText(c.text);
        ASSERT_TRUE(macro.Save(folder, fileName));
        CTermoraMacro loaded;
        ASSERT_TRUE(loaded.Load(folder, fileName));
        EXPECT_EQ(loaded.GetName(), c.name);
        EXPECT_EQ(loaded.GetText(), c.text);
        EXPECT_EQ(loaded.GetTypeName(), c.type);
        EXPECT_EQ(loaded.GetGroup(), macro.GetGroup());
        // An empty text writes no Data line at all, and loading such a file gives an empty text
        // again.
        EXPECT_EQ(file(fileName).contains("Data="), !c.text.isEmpty());
    }
}

TEST_F(MacroFileTest, FilesWithoutNameOrKnownTypeAreNoMacros)
{
    testfiles::writeBytes(folder + u"a.mac"_s, "[Macro]\nType=3270\nData=x\n");
    testfiles::writeBytes(folder + u"b.mac"_s, "[Macro]\nName=B\nType=3279\nData=x\n");
    testfiles::writeBytes(folder + u"c.mac"_s, "[Macro]\nName=C\nType=VT100\n");
    // One object takes all three loads, so the refused files must not hinder or colour the good
    // one that follows.
    CTermoraMacro macro;
    EXPECT_FALSE(macro.Load(folder, u"a.mac"_s));
    EXPECT_FALSE(macro.Load(folder, u"b.mac"_s));
    ASSERT_TRUE(macro.Load(folder, u"c.mac"_s));
    EXPECT_EQ(macro.GetGroup(), 259u);
    EXPECT_TRUE(macro.GetText().isEmpty());
}

TEST_F(MacroFileTest, FailedSaveLeavesTheOldFile)
{
    CTermoraMacro macro(u"Logon"_s, k3278);
    macro.SetText(u"old"_s);
    ASSERT_TRUE(macro.Save(folder, macro.GetFilePath()));
    const QByteArray before = file(u"Logon.mac"_s);
    // A text that cannot stand on one line is refused; nothing of it reaches the file.
    testsupport::ScriptedMessageBoxes boxes;
    macro.SetText(u"new\nline"_s);
    // Set by hand so that the check after the refused save proves that Save clears the mark only
    // on success.
    macro.SetModified(true);
    EXPECT_FALSE(macro.Save(folder, macro.GetFilePath()));
    EXPECT_TRUE(macro.IsModified());
    EXPECT_EQ(file(u"Logon.mac"_s), before);
}

TEST_F(MacroFileTest, FileNameComesFromTheFirstNameAndStays)
{
    // "/" and ":" cannot stay in the file name and become blanks. A later rename leaves the name
    // alone, so the macro keeps saving to the same file.
    CTermoraMacro macro(u"a/b:c"_s, k3278);
    EXPECT_EQ(macro.GetFilePath(), u"a b c.mac"_s);
    macro.SetName(u"Other"_s);
    EXPECT_EQ(macro.GetFilePath(), u"a b c.mac"_s);
    EXPECT_EQ(CTermoraMacro().GetName(), u"Untitled"_s);
}

} // namespace
