#include "termora/script/ScriptParser.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct ParseCase
{
    bool enhanced;
    QStringList lines;
    // The statements: "label|command|target|flags|p1;p2;..." each.
    QStringList expected;
};

QString Describe(const ScriptStatement& s)
{
    QString text = s.label + u'|' + s.command + u'|' + s.target + u'|' + QString::number(s.flags)
                   + u'|' + s.parameters.join(u';') + u'@' + QString::number(s.lineNumber);
    if (s.expressions)
        text += QStringLiteral(" expressions %1").arg(s.expressions);
    if (!s.thenCommand.isEmpty())
        text += QStringLiteral(" then[%1]").arg(s.thenCommand);
    return text;
}

TEST(ScriptParserTest, SourceLinesToStatements)
{
    const ParseCase cases[] = {
        // Comments: enhanced takes an indented "*"; plain sees a line that holds no command.
        {true, {QStringLiteral("   * note")}, {}},
        {false, {QStringLiteral("   * note")}, {QStringLiteral("|||0|@1")}},
        {true, {QStringLiteral("' remark"), QStringLiteral("")}, {}},
        // Labels.
        {true, {QStringLiteral("start:")}, {QStringLiteral("start:|||0|@1")}},
        {true, {QStringLiteral("a: goto b:")}, {QStringLiteral("a:|goto||0|b:@1")}},
        // Assignment with blank-separated parts.
        {true, {QStringLiteral("$x = $a + 1")}, {QStringLiteral("|=|$x|1|$a;+;1@1")}},
        // Call form: one parameter holding the parenthesised list.
        {true, {QStringLiteral("msgbox(\"a\", \"b\")")}, {QStringLiteral("|msgbox||2|(\"a\", \"b\")@1")}},
        // Commas: three parameters; a blank after a comma continues on the next line.
        {true, {QStringLiteral("setvar $a,b,c")}, {QStringLiteral("|setvar||4|$a;b;c@1")}},
        {true, {QStringLiteral("setvar $a, b,c"), QStringLiteral("d")},
         {QStringLiteral("|setvar||4|$a;d@1")}},
        // An empty parameter between two commas is empty, and the list goes on after it.
        {true, {QStringLiteral("trim $t,,left")}, {QStringLiteral("|trim||4|$t;;left@1")}},
        {true, {QStringLiteral("calcvar $r,7,/,2,,TRIM")},
         {QStringLiteral("|calcvar||4|$r;7;/;2;;TRIM@1")}},
        {false, {QStringLiteral("x a,,,b")}, {QStringLiteral("|x||0|a;;;b@1")}},
        {true, {QStringLiteral("x ,a")}, {QStringLiteral("|x||4|;a@1")}},
        {true, {QStringLiteral("x a,,"), QStringLiteral("b")}, {QStringLiteral("|x||4|a;;b@1")}},
        {true,
         {QStringLiteral("FileTransfer Operation=send,PCFile=,"), QStringLiteral("   Opsys=cics")},
         {QStringLiteral("|filetransfer||4|Operation=send;PCFile=;Opsys=cics@1")}},
        // In the call form a continuation line that begins with a comma keeps it.
        {true, {QStringLiteral("msgbox(\"a\" _"), QStringLiteral(", \"b\")")},
         {QStringLiteral("|msgbox||2|(\"a\" ,\"b\")@1")}},
        // Two words: only the first is the parameter.
        {true, {QStringLiteral("goto a: b:")}, {QStringLiteral("|goto||0|a:@1")}},
        // Quotes: plain removes them and undoubles; enhanced keeps them as written.
        {false, {QStringLiteral("setvar \"a\"\"b\"")}, {QStringLiteral("|setvar||0|a\"b@1")}},
        {true, {QStringLiteral("setvar \"a\"\"b\"")}, {QStringLiteral("|setvar||0|\"a\"\"b\"@1")}},
        // An "if" continued with " _", a comment line between the continuation lines skipped.
        {true,
         {QStringLiteral("if $a = 1 _"), QStringLiteral("' c"), QStringLiteral("  then")},
         {QStringLiteral("|if||0|$a;=;1;then@1")}},
        // A parameter of an ordinary command followed by "&" is an expression up to the next
        // comma; "=" and "if" keep their blank-separated parts.
        {true, {QStringLiteral("msgbox \"a\" & $x,ICONSTOP,\"T\" & \"(,\" & $F(1,2)")},
         {QStringLiteral("|msgbox||4|\"a\" & $x;ICONSTOP;\"T\" & \"(,\" & $F(1,2)@1 expressions 5")}},
        {true, {QStringLiteral("$y = \"a\" & $x")}, {QStringLiteral("|=|$y|1|\"a\";&;$x@1")}},
        // The command after "then" as written, continuation lines included; its commas are its
        // own, not the condition's.
        {true, {QStringLiteral("if $a = 1 then putstring \"x, y\",$f,CREATE")},
         {QStringLiteral("|if||0|$a;=;1;then;putstring;\"x, y\";$f;CREATE@1"
                         " then[putstring \"x, y\",$f,CREATE]")}},
        {true, {QStringLiteral("if $a = 1 _"), QStringLiteral("then setvar $s,a, "),
                QStringLiteral("b")},
         {QStringLiteral("|if||0|$a;=;1;then;setvar;$s;a;b@1 then[setvar $s,a, \nb]")}},
        {true, {QStringLiteral("if $a = 1 then")}, {QStringLiteral("|if||0|$a;=;1;then@1")}},
        // Command words are lower-cased.
        {true, {QStringLiteral("GoTo x:")}, {QStringLiteral("|goto||0|x:@1")}},
        // File transfer: keyword=value per line.
        {true,
         {QStringLiteral("FileTransfer Send=a.txt,"), QStringLiteral("   Host=b.txt")},
         {QStringLiteral("|filetransfer||4|Send=a.txt;Host=b.txt@1")}},
        // Unclosed quote and parenthesis take the rest of the line.
        {true, {QStringLiteral("x \"abc")}, {QStringLiteral("|x||0|\"abc@1")}},
        {true, {QStringLiteral("x (abc")}, {QStringLiteral("|x||2|(abc@1")}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.lines.join(u'/').toStdString());
        const ScriptParser parser(c.enhanced);
        QStringList got;
        for (const ScriptStatement& s : parser.BuildStatements(c.lines))
            got.append(Describe(s));
        EXPECT_EQ(got, c.expected);
    }
}

// The command after the "then" of a one-line "if" or "elseif" takes exactly the lines it takes on
// a line of its own, by its own rules (commas, blanks, "&" expressions, "_", keyword lines), with
// "then" on the if's line or on the next after " _": the if's text is that command's as written,
// its words follow "then", and the statements after it are the same.
TEST(ScriptParserTest, TheCommandAfterThenTakesTheLinesItTakesAlone)
{
    const QStringList commands[] = {
        {QStringLiteral("trim $v,\"\" & $b,$a,"), QStringLiteral("$r"), QStringLiteral("$after = 1")},
        {QStringLiteral("putstring CREATE , $f,CREATE"), QStringLiteral("$f,CREATE"),
         QStringLiteral("$after = 1")},
        {QStringLiteral("setvar $s,a, "), QStringLiteral("' a comment"), QStringLiteral("b"),
         QStringLiteral("$after = 1")},
        {QStringLiteral("FileTransfer Operation=send,"), QStringLiteral("   PCFile=a b.txt,"),
         QStringLiteral("   Opsys=cics"), QStringLiteral("$after = 1")},
        {QStringLiteral("msgbox(\"a\" _"), QStringLiteral(", \"b\")"), QStringLiteral("$after = 1")},
        {QStringLiteral("$x = $a + _"), QStringLiteral("1"), QStringLiteral("$after = 1")},
        {QStringLiteral("if $b = 2 then setvar $s,a,"), QStringLiteral("b"),
         QStringLiteral("$after = 1")},
        {QStringLiteral("goto a: b:"), QStringLiteral("b: $after = 1")},
    };
    struct Form
    {
        const char* name;
        QStringList prefix; // the last line is put before the command's first line
    };
    const Form forms[] = {
        {"if, then on its line", {QStringLiteral("if $a = 1 then ")}},
        {"elseif, then on its line", {QStringLiteral("elseif $a = 1 THEN ")}},
        {"then on the next line", {QStringLiteral("if $a = 1 _"), QStringLiteral("  then ")}},
    };
    const ScriptParser parser(true);
    for (const QStringList& command : commands) {
        const std::vector<ScriptStatement> alone = parser.BuildStatements(command);
        ASSERT_FALSE(alone.empty());
        const ScriptStatement& own = alone.front();
        // The lines the command takes alone: up to the line the next statement begins on.
        const int taken = alone.size() > 1 ? alone[1].lineNumber - 1 : int(command.size());
        for (const Form& form : forms) {
            SCOPED_TRACE(command.join(u'/').toStdString() + " / " + form.name);
            QStringList lines = form.prefix;
            lines.back() += command.front();
            lines.append(command.mid(1));
            const std::vector<ScriptStatement> withIf = parser.BuildStatements(lines);
            ASSERT_EQ(withIf.size(), alone.size());
            const ScriptStatement& statement = withIf.front();
            EXPECT_EQ(statement.thenCommand, command.mid(0, taken).join(u'\n'));
            QStringList words;
            for (const QString* word : {&own.label, &own.target, &own.command})
                if (!word->isEmpty())
                    words.append(*word);
            words.append(own.parameters);
            const auto then = std::find_if(
                statement.parameters.begin(), statement.parameters.end(),
                [](const QString& word) { return word.compare(u"then", Qt::CaseInsensitive) == 0; });
            ASSERT_NE(then, statement.parameters.end());
            EXPECT_EQ(QStringList(then + 1, statement.parameters.end()), words);
            const int shift = int(form.prefix.size()) - 1;
            for (std::size_t i = 1; i < alone.size(); ++i) {
                ScriptStatement expected = alone[i];
                expected.lineNumber += shift;
                EXPECT_EQ(Describe(withIf[i]), Describe(expected));
            }
        }
    }
}

TEST(ScriptParserTest, LabelsAndBlocks)
{
    const ScriptParser parser(true);
    const auto statements = parser.BuildStatements(
        {QStringLiteral("a:"), QStringLiteral("b: exit"), QStringLiteral("if x then"),
         QStringLiteral("end if"), QStringLiteral("b: exit")});
    EXPECT_EQ(ScriptParser::FindLabel(statements, QStringLiteral("a:")), 0);
    EXPECT_EQ(ScriptParser::FindLabel(statements, QStringLiteral("b:")), 0);
    EXPECT_EQ(ScriptParser::FindLabel(statements, QStringLiteral("B:")), -2);
    EXPECT_EQ(ScriptParser::FindLabel(statements, QString()), -2);
    EXPECT_EQ(ScriptParser::FindStatement(statements, QStringLiteral("end"), QStringLiteral("IF"), 0), 3);
    EXPECT_EQ(ScriptParser::FindStatement(statements, QStringLiteral("end"), QStringLiteral("x"), 0), -1);
}

} // namespace
