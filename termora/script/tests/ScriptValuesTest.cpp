// Values, expressions, screen areas and placements of a script over a fake session screen.
#include "termora/script/CTermoraScript.h"
#include "termora/script/ScriptFileReader.h"
#include "termora/script/ScriptGlobalStore.h"
#include "termora/script/ScriptHost.h"
#include "termora/script/ScriptStrings.h"
#include "termora/script/tests/FakeScriptFrame.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/RecordingAutomation.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks how a script turns text into values, reading from a fake 24 by 80 screen filled with
// known text before each test. Scripts are created through the host, with or without a session,
// and two helpers send text down the two routes: plain value lookup and full expression
// evaluation. Both helpers fold an error into the returned text behind a "!", so one table can
// hold successes and failures. Window placement, the global stores and the decoding of script
// files are checked directly.
class ScriptValuesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The messages the tests compare come from this table, so it is installed before a script
        // is created.
        platform::StringTable::install(kScriptStrings, kScriptStringCount);
        session.Write(0, QStringLiteral("Row one"));
        // Offsets count from 0, row by row. Ten digits from offset 70 fill columns 71 to 80 of row
        // 1 exactly, without running into row 2.
        session.Write(70, QStringLiteral("0123456789"));
        // Row 2, column 10. The same letters in lower case stand right below in row 3, so a
        // rectangle can cover both and a search can tell their case apart.
        session.Write(80 + 9, QStringLiteral("ABCDEFGHIJK"));
        session.Write(160 + 9, QStringLiteral("abcdefghijk"));
        // The last cell of the screen, 24 * 80 - 1. An area that goes one cell further has to be
        // refused.
        session.Write(1919, QStringLiteral("Z"));
    }

    // The value of a text, or "!" and the error.
    QString Value(CTermoraScript& script, const QString& text)
    {
        // GetVariableValue replaces the text it is given with the value, so it works on a copy
        // here.
        QString value = text;
        QString error;
        script.GetVariableValue(value, error);
        return error.isEmpty() ? value : QStringLiteral("!") + error;
    }
    QString Evaluate(CTermoraScript& script, const QString& text)
    {
        ScriptStatement statement;
        // The expression is evaluated as the right side of an assignment.
        statement.command = QStringLiteral("=");
        QString error;
        const QString value = script.EvaluateExpression(statement, text, error);
        return error.isEmpty() ? value : QStringLiteral("!") + error;
    }

    // The host is built on the frame, so the frame must be declared first: members are constructed
    // in this order and destroyed in reverse.
    scripttest::FakeScriptFrame frame;
    // The session outlives the host, whose scripts leave the session's observers as they end.
    automationtest::RecordingAutomation session;
    ScriptHost host {frame};
};

TEST_F(ScriptValuesTest, ValuesTable)
{
    CTermoraScript& script = host.Create(&session, 0);
    script.SetVariable(QStringLiteral("$v"), QStringLiteral("abcdef"));
    // Lets "$ARG$i" be put together: $i is resolved first, and the name becomes $ARG2.
    script.SetVariable(QStringLiteral("$i"), QStringLiteral("2"));
    script.SetVariable(QStringLiteral("$ARG2"), QStringLiteral("second"));
    // One variable supplies two arguments: "$SCREEN($rc,3)" has to be read as row 2, column 10,
    // length 3.
    script.SetVariable(QStringLiteral("$rc"), QStringLiteral("2,10"));
    // A variable that names itself. Expanding it without a limit would never finish, so the screen
    // area that uses it must end in an error.
    script.SetVariable(QStringLiteral("$self"), QStringLiteral("$self,1"));
    EnvironmentGuard environment("SCRIPT_TEST_VALUE", QByteArray("from env"));
    // "$v(3,2)" is a start and a length, and length 0 means the whole text. A percent name with a
    // blank in it is no environment reference and stays as written. The rectangle from 2,10 to
    // 3,12 reads "ABC" then "abc"; searching it for "c" skips the capital and returns the screen
    // position, 2 * 80 + 12 = 172, not the 6 it has within the area. A failed built-in reports its
    // whole text as a variable not found.
    const struct
    {
        const char* text;
        const char* value;
    } cases[] = {
        {"$LITERAL$v", "$v"},
        {"$v(3,2)", "cd"},
        {"$v(3)", "c"},
        {"$v(3,0)", "abcdef"},
        {"\"say \"\"hi\"\"\"", "say \"hi\""},
        {"%SCRIPT_TEST_VALUE%", "from env"},
        {"%SCRIPT TEST%", "%SCRIPT TEST%"},
        {"plain", "plain"},
        {"$ARG$i", "second"},
        {"$ROWS", "24"},
        {"$COLS", "80"},
        {"$CURSOR", "1"},
        {"$SESSIONNAME", "Host A"},
        {"$MID(abcdef,3)", "cdef"},
        {"$LEFT(abcdef,2)", "ab"},
        {"$RIGHT($v,2)", "ef"},
        {"$LEN($v)", "6"},
        {"$UCASE($v)", "ABCDEF"},
        {"$CONVERT(81,ROW)", "2"},
        {"$CONVERT(81,col)", "1"},
        {"$CONVERT(2,1,POS)", "81"},
        {"$SCREEN(1,1,7)", "Row one"},
        {"$SCREEN(1,71,10)", "0123456789"},
        {"$SCREEN(24,80,1)", "Z"},
        {"$SCREEN($rc,3)", "ABC"},
        {"$SCREEN(2,10,3,12,rect)", "ABCabc"},
        {"$FIND(abcabc,c*,3,usewildcards)", "3"},
        {"$FIND($SCREEN(3,10,11),c,1,usewildcards)", "172"},
        {"$FIND($SCREEN(2,10,3,12,rect),c,1,usewildcards)", "172"},
        {"$FIND($v,zz,1,USEWILDCARDS)", "0"},
        {"$FIND($v,c,1)", "!Variable $FIND($v,c,1) not found"},
        {"$SCREEN(24,80,2)", "!Variable $SCREEN(24,80,2) not found"},
        {"$SCREEN($self,1,5)", "!Variable $SCREEN($self,1,5) not found"},
        {"$nothing", "!Variable $nothing not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Value(script, QString::fromUtf8(c.text)), QString::fromUtf8(c.value));
    }
    // A script variable hides the built-in of its name.
    script.SetVariable(QStringLiteral("$DATE"), QStringLiteral("mine"));
    EXPECT_EQ(Value(script, QStringLiteral("$DATE")), QStringLiteral("mine"));

    CTermoraScript& alone = host.Create(nullptr, 0);
    EXPECT_EQ(Value(alone, QStringLiteral("$ROWS")), QStringLiteral("!Variable $ROWS not found"));
    EXPECT_EQ(Value(alone, QStringLiteral("$SESSIONNAME")), QStringLiteral("<none>"));
    EXPECT_EQ(Value(alone, QStringLiteral("$PARENTSCRIPT")), QStringLiteral("<none>"));
}

TEST_F(ScriptValuesTest, ExpressionsAndComparisons)
{
    CTermoraScript& script = host.Create(&session, 0);
    script.SetVariable(QStringLiteral("$x"), QStringLiteral("4"));
    script.SetVariable(QStringLiteral("$t"), QStringLiteral("text"));
    // Division groups from the left, so 10/4/2 is 1.25 and not 5; powers group from the right, so
    // 2 ^ 3 ^ 2 is 2 to the 9th, 512, and not 64. Surplus & signs are tolerated, but two texts
    // without one are an error. A lone number is normalised, as "007" to "7". Arithmetic errors
    // end in a line break, which belongs to the expected text.
    const struct
    {
        const char* text;
        const char* value;
    } cases[] = {
        {"\"a\" & $t", "atext"},
        {"\"a\" $t", "!Syntax error: missing concatenation operator."},
        {"\"a\" & & $t &", "atext"},
        {"007", "7"},
        {"1.50", "1.5"},
        {"10/4/2", "1.25"},
        {"$x+1", "5"},
        {"$x+ 1", "5"},
        {"$x*(2+1)", "12"},
        {"$t+1", "!ERROR: Syntax error\n"},
        {"\"open", "!Syntax error: missing right double quote."},
        {"$LEFT(\"abc\", 2)", "ab"},
        {"goto(a:)", "!Parameter goto(a:) is invalid"},
        {"word & \"s\"", "words"},
        {"2 ^ 3 ^ 2", "512"},
        {"1 / 0", "!ERROR: Division by zero\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Evaluate(script, QString::fromUtf8(c.text)), QString::fromUtf8(c.value));
    }
    QString error;
    // Two numbers are compared by value; as text "10" would sort before "9".
    EXPECT_TRUE(CTermoraScript::CompareValues(QStringLiteral("10"), QStringLiteral("GT"), QStringLiteral("9"), false, error));
    // Holds under either setting of the flag: "b" comes after "A" by character code and also when
    // case is ignored.
    EXPECT_TRUE(CTermoraScript::CompareValues(QStringLiteral("b"), QStringLiteral(">"), QStringLiteral("A"), false, error));
    EXPECT_TRUE(CTermoraScript::CompareValues(QStringLiteral("b"), QStringLiteral(">"), QStringLiteral("A"), true, error));
    EXPECT_TRUE(CTermoraScript::CompareValues(QStringLiteral("ABC"), QStringLiteral("like"), QStringLiteral("A?C"), false, error));
    // An operator that is not known gives false and fills the error, so false alone does not say
    // that the comparison was made.
    EXPECT_FALSE(CTermoraScript::CompareValues(QStringLiteral("a"), QStringLiteral("=<>"), QStringLiteral("a"), false, error));
    EXPECT_EQ(error, QStringLiteral("Parameter =<> is invalid"));
}

// Text from the host is data. Read through any "$" function, as a parameter, in an expression,
// in a sum or by a command called with it, it gives the cells' text: no variable, built-in,
// environment reference or quote in it is read as script text, and its commas and blanks move no
// argument.
TEST_F(ScriptValuesTest, HostTextReadThroughFunctionsIsTheCellsText)
{
    // Each row would mean something else if it were read as script text: a built-in, an
    // environment reference, a quoted text, a substring call, or a bare sign with nothing after
    // it. The first row mixes them with commas and blanks.
    const QString rows[] = {QStringLiteral("$CLIPBOARD 1 9,\"%HOME%\" $v,a b"),
                            QStringLiteral("$CLIPBOARD"), QStringLiteral("%HOME%"),
                            QStringLiteral("\"q, r\""), QStringLiteral("$v(1,2)"),
                            QStringLiteral("$"), QStringLiteral("%")};
    // Blanks the text from SetUp, which would otherwise remain beside and below these shorter
    // rows.
    session.screen = QString(session.screen.size(), u' ');
    for (int row = 0; row < int(std::size(rows)); ++row)
        session.Write(row * 80, rows[row]);
    // Differs from all the rows, so an expanded $CLIPBOARD shows up as a wrong value.
    frame.clipboard = QStringLiteral("clipboard text");
    // A home that exists: read as a reference, "%HOME%" would name a folder that opens.
    QTemporaryDir homeFolder;
    ASSERT_TRUE(homeFolder.isValid());
    EnvironmentGuard home("HOME", homeFolder.path().toLocal8Bit());
    CTermoraScript& script = host.Create(&session, 0);
    script.SetVariable(QStringLiteral("$v"), QStringLiteral("vvv"));
    for (int row = 0; row < int(std::size(rows)); ++row) {
        const QString& cells = rows[row];
        const QString length = QString::number(cells.size());
        // Covers exactly the cells of the row. Screen rows count from 1, the loop from 0.
        const QString area = QStringLiteral("$SCREEN(%1,1,%2)").arg(row + 1).arg(length);
        // The same text is also offered through a variable, since a value must not be expanded a
        // second time on that path either.
        script.SetVariable(QStringLiteral("$t"), cells);
        // The search looks for the row's second character, which stands in column 2: for the third
        // row that is 2 + 80 * 2 = 162. The last member marks forms that need the expression
        // evaluator, namely functions written without "$" and operators such as + and &.
        const struct
        {
            QString text;
            QString value;
            bool expressionOnly;
        } cases[] = {
            {QStringLiteral("$MID(%1,1,%2)").arg(area, length), cells, false},
            {QStringLiteral("$LEFT(%1,%2)").arg(area, length), cells, false},
            {QStringLiteral("$RIGHT($LEFT(%1,%2),%2)").arg(area, length), cells, false},
            {QStringLiteral("$LCASE(%1)").arg(area), cells.toLower(), false},
            {QStringLiteral("$UCASE($t)"), cells.toUpper(), false},
            {QStringLiteral("$LEN(%1)").arg(area), length, false},
            {QStringLiteral("$MID($t,1,%1)").arg(length), cells, false},
            {QStringLiteral("$t(1,%1)").arg(length), cells, false},
            {QStringLiteral("$FIND(%1,%2,1,usewildcards)").arg(area, cells.mid(1, 1)),
             QString::number(2 + 80 * row), false},
            {QStringLiteral("$FILESTAT($t,modeRead)"), QStringLiteral("2"), false},
            {QStringLiteral("mid(%1, 1, %2)").arg(area, length), cells, true},
            {QStringLiteral("len($t)"), length, true},
            {QStringLiteral("$LEN(%1)+0").arg(area), length, true},
            {QStringLiteral("ucase($MID($t,1,%1)) & \"!\"").arg(length), cells.toUpper() + u'!',
             true},
        };
        for (const auto& c : cases) {
            // A one-character row has no second character to look for.
            if (cells.size() < 2 && c.text.startsWith(QLatin1String("$FIND")))
                continue;
            SCOPED_TRACE((cells + QStringLiteral(" / ") + c.text).toStdString());
            // Both routes must agree wherever the text is also valid as a plain value.
            EXPECT_EQ(Evaluate(script, c.text), c.value);
            if (!c.expressionOnly) {
                EXPECT_EQ(Value(script, c.text), c.value);
            }
        }
    }
    // The whole screen as the first argument: a logon script's "$MID($SCREEN,1,1)".
    EXPECT_EQ(Evaluate(script, QStringLiteral("$MID($SCREEN,1,10)")), QStringLiteral("$CLIPBOARD"));
    EXPECT_EQ(Evaluate(script, QStringLiteral("$MID($SCREEN,1,1)")), QStringLiteral("$"));
}

TEST_F(ScriptValuesTest, WindowPositions)
{
    CTermoraScript& script = host.Create(nullptr, 0);
    QString error;
    QPoint point;
    // Centring returns 0, and so does a failure, so the error text has to be looked at to tell
    // them apart.
    EXPECT_EQ(script.ParseWindowPos(QStringLiteral("WINDOWPOS(center)"), error, point, nullptr, 1), 0);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(script.ParseWindowPos(QStringLiteral("WINDOWPOS(10,20)"), error, point, nullptr, 1), 2);
    EXPECT_EQ(point, QPoint(10, 20));
    // Row and column coordinates need a session's screen, and this script was created without one.
    EXPECT_EQ(script.ParseWindowPos(QStringLiteral("WINDOWPOS(1,2,rowcol)"), error, point, nullptr, 1), 0);
    EXPECT_EQ(error, QStringLiteral("Terminal Emulation is not active"));
    // Cleared by hand so that the next check cannot pass on the message left from the call before.
    error.clear();
    EXPECT_EQ(script.ParseWindowPos(QStringLiteral("WINDOWPOS(1,2,miles)"), error, point, nullptr, 3), 0);
    EXPECT_EQ(error, QStringLiteral("Parameter 3 is invalid"));
    QSize size;
    error.clear();
    // With a size to fill, the third and fourth arguments are read as width and height and the
    // unit moves to fifth place. The result 1 is the kind of placement that PlaceWindow takes
    // below.
    EXPECT_EQ(script.ParseWindowPos(QStringLiteral("WINDOWPOS(5,6,300,200,screen)"), error, point, &size, 1), 1);
    EXPECT_EQ(size, QSize(300, 200));
    frame.placement.workArea = QRect(100, 50, 800, 600);
    // This placement counts from the corner of the work area: 100 + 5 and 50 + 6.
    EXPECT_EQ(script.PlaceWindow(5, 6, 1), QPoint(105, 56));
}

TEST_F(ScriptValuesTest, GlobalStoresStayInTheirFamily)
{
    // The order of creation matters, as store names and timer numbers are handed out in sequence.
    CTermoraScript& first = host.Create(nullptr, 0);
    CTermoraScript& second = host.Create(nullptr, 0);
    EXPECT_EQ(first.StoreName(), QStringLiteral("OrvaneScript001"));
    EXPECT_EQ(second.StoreName(), QStringLiteral("OrvaneScript002"));
    EXPECT_EQ(first.TimerId(), 110u);
    EXPECT_EQ(second.TimerId(), 111u);
    first.SetGlobal(QStringLiteral("$g"), QStringLiteral("one"));
    second.SetGlobal(QStringLiteral("$g"), QStringLiteral("two"));
    // Setting a variable that is already global also updates the store, and only that of its own
    // script. A name never made global, like $local, stays out of it.
    first.SetVariable(QStringLiteral("$g"), QStringLiteral("changed"));
    first.SetVariable(QStringLiteral("$local"), QStringLiteral("x"));
    EXPECT_EQ(ScriptGlobalStore::Read(first.StoreName()), QStringLiteral("$g=changed\n"));
    EXPECT_EQ(ScriptGlobalStore::Read(second.StoreName()), QStringLiteral("$g=two\n"));
    // Programs a script starts get the stores; the program's own environment stays as it was.
    EXPECT_EQ(ScriptGlobalStore::ChildEnvironment().value(QStringLiteral("OrvaneScript001")),
              QStringLiteral("$g=changed\n"));
    EXPECT_TRUE(qgetenv("OrvaneScript001").isEmpty());
    // An included script shares its parent's store and number.
    CTermoraScript& child = host.Create(nullptr, first.Id());
    EXPECT_EQ(child.StoreName(), first.StoreName());
    EXPECT_EQ(child.Variables().at(QStringLiteral("$g")), QStringLiteral("changed"));
    // Discarding the script that owns the store removes it. The name is spelled out afterwards so
    // that the discarded script is not asked for it.
    host.Discard(first.Id());
    EXPECT_TRUE(ScriptGlobalStore::Read(QStringLiteral("OrvaneScript001")).isEmpty());
}

TEST(ScriptFileReaderTest, EncodingsByMarkThenUtf8ThenWindows1252)
{
    // The mark is dropped, both kinds of line ending split, and the final line break adds no empty
    // line.
    EXPECT_EQ(ScriptFileReader::DecodeLines(QByteArray("\xEF\xBB\xBFone\r\ntwo\n")),
              (QStringList {QStringLiteral("one"), QStringLiteral("two")}));
    // UTF-16 text, low byte first, contains zero bytes. The length of 8 is given because
    // QByteArray would otherwise stop at the first of them.
    EXPECT_EQ(ScriptFileReader::DecodeLines(QByteArray("\xFF\xFEh\0\xE9\0\n\0", 8)),
              QStringList {QStringLiteral("h\u00E9")});
    EXPECT_EQ(ScriptFileReader::DecodeLines(QByteArray("caf\xC3\xA9")), QStringList {QStringLiteral("caf\u00E9")});
    // A lone E9 byte followed by a blank is not valid UTF-8, so the text is read as Windows-1252,
    // where byte 80 is the euro sign.
    EXPECT_EQ(ScriptFileReader::DecodeLines(QByteArray("caf\xE9 \x80")),
              QStringList {QStringLiteral("caf\u00E9 \u20AC")});
}

} // namespace
