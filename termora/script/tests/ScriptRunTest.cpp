// Small script files run through the host, the frame and the session as recording fakes.
#include "termora/script/CTermoraScript.h"
#include "termora/script/ScriptHost.h"
#include "termora/script/ScriptStrings.h"
#include "termora/script/tests/FakeScriptFrame.h"
#include "testsupport/RecordingAutomation.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>

namespace {

using scripttest::FakeScriptFrame;

// Running a script only queues an event in the fake frame, so a test decides when each step
// happens by taking events from that queue. An event is a script's id and a flag: false asks for
// the next step, true asks for the ended script to be deleted. Tests read a script's variables
// between its end and its deletion, and take the reports from the scripted message boxes.
class ScriptRunTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no test goes on without its
    // directory.
    void SetUp() override
    {
        platform::StringTable::install(kScriptStrings, kScriptStringCount);
        ASSERT_TRUE(m_dir.isValid());
    }

    // Opening for writing empties an existing file, so a test may use one name again for its next
    // script. The file is closed, and its text written out, when the local QFile goes at the
    // return.
    QString Write(const QString& name, const QString& text)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return path;
    }

    // Runs the events until only deletions are left; those are kept, so the ended scripts can
    // still be read. Returns the deletions.
    std::vector<std::uint32_t> RunToEnd(int limit = 10000)
    {
        std::vector<std::uint32_t> deleted;
        // The limit counts deletions as well as steps. A script that loops for ever therefore
        // gives back an empty list, which callers must check before they take an id from it.
        while (!frame.events.empty() && limit-- > 0) {
            // This copies the pair, so the id and flag stay valid after the entry is popped, and a
            // step may append new events meanwhile.
            const auto [id, ended] = frame.events.front();
            frame.events.pop_front();
            if (ended)
                deleted.push_back(id);
            else
                host.OnScriptEvent(id, false);
        }
        return deleted;
    }

    // Runs the file as script 1, whose first step sets "$pw": that variable is then marked as
    // a password prompt's. Returns the deletions.
    std::vector<std::uint32_t> RunWithSecret(const QString& path)
    {
        // One statement a step, so that the first stops after it.
        host.SetTimeSlice(std::chrono::microseconds(0));
        EXPECT_TRUE(host.Run(nullptr, path, false));
        // The queued first step is taken off and run by hand in the next line, so that it does not
        // run a second time in RunToEnd. The id 1 holds only for a fresh host, so this must be the
        // first script of a test.
        frame.events.pop_front();
        host.OnScriptEvent(1, false);
        host.Find(1)->MarkSecret(QStringLiteral("$pw"));
        return RunToEnd();
    }

    // Tells a script the host no longer has from a variable that was never set. Read values before
    // passing on the deletion event, or the answer is "<gone>".
    QString Value(std::uint32_t id, const QString& name)
    {
        CTermoraScript* script = host.Find(id);
        if (!script)
            return QStringLiteral("<gone>");
        const auto found = script->Variables().find(name);
        return found == script->Variables().end() ? QStringLiteral("<unset>") : found->second;
    }

    QTemporaryDir m_dir;
    // Declared before the host, which is built from it, so it is also destroyed after it.
    FakeScriptFrame frame;
    // The session outlives the host, whose scripts leave the session's observers as they end.
    automationtest::RecordingAutomation session;
    ScriptHost host {frame};
};

// Runs one script to its end with no report expected. $a is 2, so the block takes the ElseIf
// branch; the loop goes back while $n is under 3 and leaves it at 3. In the condition for $m, 10
// must compare with 9 as a number, since as text "10" sorts before "9".
TEST_F(ScriptRunTest, BlocksJumpsAndExpressions)
{
    testsupport::ScriptedMessageBoxes boxes;
    const QString path = Write(QStringLiteral("blocks.scr"), QStringLiteral(
        "$a = 2\n"
        "If $a = 1 Then\n"
        "  $r = \"one\"\n"
        "ElseIf $a = 2 then\n"
        "  $r = \"two\"\n"
        "else\n"
        "  $r = \"other\"\n"
        "End If\n"
        "$n = 0\n"
        "loop:\n"
        "$n = $n+1\n"
        "if $n < 3 then goto loop:\n"
        "$v = \"wxyz\"\n"
        "$s = \"n=\" & $n & \" \" & $LEFT(\"abcdef\", 3) & $v(2,2) & \" \" & 007 & \" \" & 1.50\n"
        "setvar $t,x,$n\n"
        "if \"abc\" LIKE \"a?c\" and 10 gt 9 or 1 = 2 then $m = \"yes\"\n"
        "if $ROWS = 24 then\n"
        "   $rows = $ROWS\n"
        "end if\n"));
    // The last argument is true here, and the path then shows up in the frame's recent files.
    ASSERT_TRUE(host.Run(&session, path, true));
    EXPECT_EQ(frame.recent, QStringList {path});
    const auto deleted = RunToEnd();
    ASSERT_EQ(deleted.size(), 1u);
    const std::uint32_t id = deleted[0];
    EXPECT_EQ(Value(id, QStringLiteral("$r")), QStringLiteral("two"));
    EXPECT_EQ(Value(id, QStringLiteral("$n")), QStringLiteral("3"));
    // The parts are "n=" and 3, a blank, "abc" from $LEFT, "xy" from $v(2,2), which takes two
    // characters of "wxyz" from the second on, then 007 as 7 and 1.50 as 1.5. Numbers lose their
    // needless zeros when they are joined.
    EXPECT_EQ(Value(id, QStringLiteral("$s")), QStringLiteral("n=3 abcxy 7 1.5"));
    // The parameters after the variable are joined without a separator: "x" and 3 give "x3".
    EXPECT_EQ(Value(id, QStringLiteral("$t")), QStringLiteral("x3"));
    EXPECT_EQ(Value(id, QStringLiteral("$m")), QStringLiteral("yes"));
    EXPECT_EQ(Value(id, QStringLiteral("$rows")), QStringLiteral("24"));
    // The streamed text is evaluated only when the check fails, so the first request is there
    // whenever it is read.
    EXPECT_TRUE(boxes.requests().empty()) << boxes.requests()[0].text.toStdString();
    EXPECT_TRUE(frame.sessionStatus.last().startsWith(QStringLiteral("Script complete: ")));
    // The script has given up the session by now, although the host still holds it until the
    // deletion event of the next line.
    EXPECT_EQ(host.RunningScript(&session), nullptr);
    host.OnScriptEvent(id, true);
    EXPECT_EQ(host.Count(), 0u);
}

// The child overwrites the parent's global $g and leaves by "exit", so its third line does not
// run. The parent goes on after the include and copies the new value to $after. Its second include
// names the parent itself.
TEST_F(ScriptRunTest, IncludeSharesGlobalsAndGuardsLoops)
{
    testsupport::ScriptedMessageBoxes boxes {platform::IDOK, platform::IDOK};
    const QString child = Write(QStringLiteral("child.scr"), QStringLiteral(
        "$g = \"from child \" & $PARENTSCRIPT\n"
        "exit\n"
        "$g = \"not reached\"\n"));
    // The second include spells the parent's path with an extra "/./", so the loop guard has to
    // see two spellings as one file; a plain comparison of the texts would miss it.
    const QString parent = Write(QStringLiteral("parent.scr"), QStringLiteral(
        "$g = \"p\"\n"
        "global $g\n"
        "include \"%1\"\n"
        "$after = $g\n"
        "include \"%2/./parent.scr\"\n"
        "$late = \"after the loop report\"\n").arg(child, m_dir.path()));
    ASSERT_TRUE(host.Run(&session, parent, false));
    const auto deleted = RunToEnd();
    ASSERT_EQ(deleted.size(), 2u); // the child, then the parent
    // The child ends first, which puts the parent second in the list.
    const std::uint32_t id = deleted[1];
    // $PARENTSCRIPT gives the file name alone, without its directory.
    EXPECT_EQ(Value(id, QStringLiteral("$after")), QStringLiteral("from child parent.scr"));
    // The loop guard reports and ends the script cancelled whatever the answer.
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.requests()[0].text.contains(QStringLiteral("already active")));
    EXPECT_EQ(Value(id, QStringLiteral("$late")), QStringLiteral("<unset>"));
}

TEST_F(ScriptRunTest, ErrorReportAnswersAndMaskedSecrets)
{
    testsupport::ScriptedMessageBoxes boxes {platform::IDOK, platform::IDCANCEL};
    const QString path = Write(QStringLiteral("errors.scr"), QStringLiteral(
        "$pw = \"hunter2\"\n"
        "goto $pw\n"
        "$ok = 1\n"
        "bogus 1\n"
        "$never = 1\n"));
    const auto deleted = RunWithSecret(path);
    ASSERT_EQ(deleted.size(), 1u);
    ASSERT_EQ(boxes.requests().size(), 2u);
    const QString first = boxes.requests()[0].text;
    EXPECT_TRUE(first.contains(QStringLiteral("Label not found: ********")));
    // A parameter written as a variable is shown by its name with the value in brackets; the name
    // of a secret stays readable and only its value is masked.
    EXPECT_TRUE(first.contains(QStringLiteral("Parameter 1\t$pw (********)")));
    EXPECT_TRUE(first.contains(QStringLiteral("Error on Line:\t2")));
    EXPECT_FALSE(first.contains(QStringLiteral("hunter2"))) << first.toStdString();
    EXPECT_TRUE(boxes.requests()[1].text.contains(QStringLiteral("Invalid command: bogus")));
    EXPECT_EQ(Value(1, QStringLiteral("$ok")), QStringLiteral("1"));
    EXPECT_EQ(Value(1, QStringLiteral("$never")), QStringLiteral("<unset>"));
}

// A password's value shows in no report: in a message, as a value the command was called with,
// or inside another value.
TEST_F(ScriptRunTest, SecretsAreMaskedInEveryReport)
{
    testsupport::ScriptedMessageBoxes boxes {platform::IDIGNORE, platform::IDOK, platform::IDOK,
                                             platform::IDOK};
    // After the first line each statement fails in its own way, which makes four reports: the
    // secret as a file name, as part of a label, inside a variable made from it, and as an operand
    // of a sum. The answers let the script go on after each one.
    const QString path = Write(QStringLiteral("secret.scr"), QStringLiteral(
        "$pw = \"hunter2\"\n"
        "getstring $line,$pw,1\n"
        "goto($pw & \":\")\n"
        "$joined = \"user/\" & $pw\n"
        "msgbox $joined,x,y,z,w\n"
        "$n = $pw + 1\n"));
    RunWithSecret(path);
    ASSERT_EQ(boxes.requests().size(), 4u);
    // In the order of the failing statements. The label was built as the secret and ":", so the
    // colon is left after the mask.
    const char* const messages[] = {"******** file open failure", "Label not found: ********:",
                                    "Too many parameters specified", "ERROR: Syntax error"};
    for (std::size_t i = 0; i < std::size(messages); ++i) {
        const QString text = boxes.requests()[i].text;
        EXPECT_TRUE(text.contains(QLatin1String(messages[i]))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("hunter2"))) << text.toStdString();
    }
    // Here the parameter was an expression, so the report shows its value without a variable name.
    EXPECT_TRUE(boxes.requests()[1].text.contains(QStringLiteral("Parameter 1\t********:\n")));
    // $joined was never marked itself. The secret is found within its value, and the rest,
    // "user/", stays readable.
    EXPECT_TRUE(boxes.requests()[2].text.contains(QStringLiteral("$joined (user/********)")));
}

// Scripts and what they leave: each one shows a fault of the language mended.
TEST_F(ScriptRunTest, ScriptsAndTheirEffects)
{
    // Keeps the default locale, which is set back at the end, since it is shared by the whole
    // process and would otherwise reach later tests.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The retry cases switch to this file after a missing one. In the first of them getstring
    // fails, the label counts $tries to 1 and errorretry runs getstring again; it fails once more,
    // $tries becomes 2, $f now names this file, and the next errorretry reads "first line".
    const QString good = Write(QStringLiteral("lines.txt"), QStringLiteral("first line\nsecond\n"));
    // Cancelled at its first line. The includer then reports the cancelled file and ends too, even
    // though that second report is answered OK.
    const QString child = Write(QStringLiteral("cancelled.scr"), QStringLiteral("bogus\n$late = 1\n"));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // A 1 with 400 zeros; the largest double is about 1.8 with 308 zeros.
    const QString big = QStringLiteral("1") + QString(400, u'0');
    // One script with the answers to its reports, in order, and what it must leave behind.
    // Messages are looked for within a report's text, but the number of reports must fit exactly,
    // so a report that comes twice fails the case.
    struct Case
    {
        const char* name;
        QString text;
        std::vector<int> answers;
        std::vector<std::pair<const char*, QString>> values; // variable, value ("<unset>": none)
        QStringList messages;                                // the reports' messages, in order
    };
    // Some results need a second look. With $a at 5, "< =" is read as "<=" and is false, while ">
    // =" is true. The errorretry that follows a failed getstring uses up the way back, so the one
    // after it is refused. In the label form, "Yes" equals "yes" only with NOCASE. 7 divided by 2
    // with TRIM gives 3. Retry brings the same report a second time, as the file is still missing.
    const Case cases[] = {
        {"an argument that reads like the result variable is an argument",
         QStringLiteral("$s = \"$\"\n$n = len($s)\n$u = ucase($MID($s,1,1)) & \"!\"\n"
                        "$t = \"abc\"\n$t = len($t)\n"),
         {},
         {{"$n", QStringLiteral("1")}, {"$u", QStringLiteral("$!")}, {"$t", QStringLiteral("3")}},
         {}},
        {"an empty parameter is empty and the list goes on",
         QStringLiteral("$t = \"  a  \"\ntrim $t,,left\ncalcvar $r,7,/,2,,TRIM\n"),
         {},
         {{"$t", QStringLiteral("a  ")}, {"$r", QStringLiteral("3")}},
         {}},
        {"errorretry after an error label left by goto runs the failed command again",
         QStringLiteral("$f = \"%1/missing.txt\"\n$tries = 0\n"
                        "getstring $line,$f,1,failed:\n"
                        "exit\n"
                        "failed:\n"
                        "$tries = $tries+1\n"
                        "if $tries = 2 then $f = \"%2\"\n"
                        "goto retry:\n"
                        "retry: errorretry\n").arg(m_dir.path(), good),
         {},
         {{"$tries", QStringLiteral("2")}, {"$line", QStringLiteral("first line")}},
         {}},
        {"errorretry without a new jump is refused",
         QStringLiteral("$f = \"%1/missing.txt\"\ngetstring $line,$f,1,failed:\nerrorretry\nexit\n"
                        "failed: $f = \"%2\"\nerrorretry\n").arg(m_dir.path(), good),
         {platform::IDOK},
         {{"$line", QStringLiteral("first line")}},
         {QStringLiteral("Invalid command: errorretry")}},
        {"a goto leaves no way back",
         QStringLiteral("goto on:\non: errorretry\n$after = 1\n"),
         {platform::IDOK},
         {{"$after", QStringLiteral("1")}},
         {QStringLiteral("Invalid command: errorretry")}},
        {"$DATE( reads today through the user's format, whatever the script's",
         QStringLiteral("option DATEFORMAT(DMY)\n$a = $DATE(YYYY-MM-DD)\n"
                        "option DATEFORMAT(YMD)\n$b = $DATE(yyyy-mm-dd)\n"),
         {},
         {{"$a", today}, {"$b", today}},
         {}},
        {"an operator goes on into the next parameter; a missing right side is reported",
         QStringLiteral("$a = 5\nif $a < = 4 then $r = \"taken\"\n"
                        "if $a > = 4 then $s = \"taken\"\n"
                        "if $a = then $u = \"taken\"\n$after = 1\n"),
         {platform::IDOK},
         {{"$r", QStringLiteral("<unset>")}, {"$s", QStringLiteral("taken")},
          {"$u", QStringLiteral("<unset>")}, {"$after", QStringLiteral("1")}},
         {QStringLiteral("A required parameter is missing")}},
        {"the label form of if compares as written and jumps",
         QStringLiteral("$a = \"Yes\"\nif $a,=,yes,no:\nif $a,=,yes,yes:,NOCASE\n$skipped = 1\n"
                        "no: $wrong = 1\nyes: if $a,LIKE,Y*,no:\n"),
         {platform::IDOK},
         {{"$skipped", QStringLiteral("<unset>")}, {"$wrong", QStringLiteral("<unset>")}},
         {QStringLiteral("Parameter 2 is invalid")}},
        {"Retry runs the failing command again, Ignore goes on",
         QStringLiteral("getstring $line,%1/missing.txt,1\n$after = 1\n").arg(m_dir.path()),
         {platform::IDRETRY, platform::IDIGNORE},
         {{"$after", QStringLiteral("1")}, {"$FILEERROR", QStringLiteral("2")}},
         {QStringLiteral("%1/missing.txt file open failure: No such file or directory")
              .arg(m_dir.path()),
          QStringLiteral("%1/missing.txt file open failure: No such file or directory")
              .arg(m_dir.path())}},
        {"a cancelled included script ends its includer with a report",
         QStringLiteral("include \"%1\"\n$after = 1\n").arg(child),
         {platform::IDCANCEL, platform::IDOK},
         {{"$after", QStringLiteral("<unset>")}},
         {QStringLiteral("Invalid command: bogus"),
          QStringLiteral("Included Script file cancelled: %1").arg(child)}},
        {"option applies the positions before the one that fails",
         QStringLiteral("option ASKFORPOS(10,20),BOGUS(1)\n$after = 1\n"),
         {platform::IDOK},
         {{"$after", QStringLiteral("1")}},
         {QStringLiteral("Parameter 2 is invalid")}},
        {"a one-line if runs its command with the parameters as written",
         QStringLiteral("$a = 1\n$f = \"%1/then.txt\"\n"
                        "if $a = 1 then putstring \"x, y\",$f,CREATE\n"
                        "if $a = 1 then calcvar $r,7,/,2,,TRIM\n"
                        "if $a = 1 then getstring $line,$f,1\n"
                        "if $a = 1 then setvar $s,\"a\" & $a,! ' a comment\n"
                        "if $a = 2 then calcvar $q,1,+,1\n").arg(m_dir.path()),
         {},
         {{"$r", QStringLiteral("3")}, {"$line", QStringLiteral("x, y")},
          {"$s", QStringLiteral("a1!")}, {"$q", QStringLiteral("<unset>")}},
         {}},
        {"the command after then takes the lines it takes alone, no more and no fewer",
         QStringLiteral("$a = 1\n$b = \"b\"\n"
                        "if $a = 1 then setvar $s,\"a\" & $b,\n"
                        "\"c\"\n"
                        "if $a = 1 then putstring CREATE , $f,CREATE\n"
                        "$after = 2\n"),
         {platform::IDOK},
         {{"$s", QStringLiteral("abc")}, {"$after", QStringLiteral("2")}},
         {QStringLiteral("A required parameter is missing")}},
        {"an expression in an ordinary command's parameter gives its whole value",
         QStringLiteral("$x = \"b\"\nsetvar $t,\"a\" & $x & \"\"\"c\",!\n"
                        "setvar $u,\"a\" &  $x,\"\" & \"$x\"\n"
                        "setvar $w,\"a\" & $nosuch,!\n$after = 1\n"),
         {platform::IDOK},
         {{"$t", QStringLiteral("ab\"c!")}, {"$u", QStringLiteral("ab$x")},
          {"$w", QStringLiteral("<unset>")}, {"$after", QStringLiteral("1")}},
         {QStringLiteral("Variable $nosuch not found")}},
        {"a command used as a function in an assignment reports its own error once",
         QStringLiteral("$v = \"a\" & len()\n$after = 1\n"),
         {platform::IDCANCEL},
         {{"$v", QStringLiteral("<unset>")}, {"$after", QStringLiteral("<unset>")}},
         {QStringLiteral("A required parameter is missing")}},
        {"a number beyond the range of a double is infinite, not 0",
         QStringLiteral("$n = %1\n$m = 0 - %1\n").arg(big),
         {},
         {{"$n", QStringLiteral("inf")}, {"$m", QStringLiteral("-inf")}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so answers and requests left by one case cannot reach the next.
        testsupport::ScriptedMessageBoxes boxes;
        for (int answer : c.answers)
            boxes.push(answer);
        const QString path = Write(QStringLiteral("case.scr"), c.text);
        ASSERT_TRUE(host.Run(nullptr, path, false));
        // A smaller limit than usual is enough for these short scripts and stops early when one of
        // them loops.
        const auto deleted = RunToEnd(2000);
        // A failure is added without leaving the test, so that the cleanup below still runs and
        // the following cases start from an empty host.
        if (deleted.empty()) {
            ADD_FAILURE() << "the script did not end";
        } else {
            // An included script ends before its includer, so the last deletion is that of the
            // script the case started.
            for (const auto& [name, value] : c.values)
                EXPECT_EQ(Value(deleted.back(), QString::fromLatin1(name)), value) << name;
        }
        const auto requests = boxes.requests();
        EXPECT_EQ(requests.size(), std::size_t(c.messages.size()));
        // Bound by both lengths, since a wrong number of reports has only been noted at this point
        // and the loop goes on.
        for (std::size_t i = 0; i < requests.size() && i < std::size_t(c.messages.size()); ++i)
            EXPECT_TRUE(requests[i].text.contains(c.messages[int(i)]))
                << requests[i].text.toStdString();
        for (const std::uint32_t gone : deleted)
            host.OnScriptEvent(gone, true);
        // A script that did not end goes too.
        for (std::uint32_t id = 1; id < 100; ++id)
            if (host.Find(id))
                host.Discard(id);
        // Steps still queued for a discarded script would otherwise be taken for the next case's.
        frame.events.clear();
    }
    QLocale::setDefault(previous);
}

// Ends a running script in two ways, by the user's cancel and by its session closing, and checks
// that each leaves one completion message and no script in the host.
TEST_F(ScriptRunTest, CancelAndClosedSessionEndOnce)
{
    testsupport::ScriptedMessageBoxes boxes;
    const QString path = Write(QStringLiteral("long.scr"), QStringLiteral(
        "top:\n$x = 1\ngoto top:\n"));
    ASSERT_TRUE(host.Run(&session, path, false));
    // The script jumps back for ever, so each step leaves another event in the queue and there is
    // always a front to take.
    for (int i = 0; i < 5; ++i) {
        auto [id, ended] = frame.events.front();
        frame.events.pop_front();
        host.OnScriptEvent(id, ended);
    }
    CTermoraScript* script = host.CancelTarget(&session);
    ASSERT_NE(script, nullptr);
    script->End(ScriptCancelled);
    script->End(ScriptCancelled); // a second end does nothing
    // The session is free as soon as the script ends, before the deletion event has been handled.
    EXPECT_EQ(host.RunningScript(&session), nullptr);
    frame.Pump(host);
    EXPECT_EQ(host.Count(), 0u);

    EXPECT_EQ(frame.sessionStatus.filter(QStringLiteral("Script complete: ")).size(), 1);

    // A second script: its session closes while it runs. It forgets the session at once (and is
    // no longer its running script) and ends on the next turn, once, on the frame's status bar.
    ASSERT_TRUE(host.Run(&session, path, false));
    session.Close();
    EXPECT_EQ(host.RunningScript(&session), nullptr);
    int deletions = 0;
    // The limit turns a script that does not end into a failed check instead of a test that hangs.
    for (int limit = 0; !frame.events.empty() && limit < 100; ++limit) {
        const auto [id, ended] = frame.events.front();
        frame.events.pop_front();
        deletions += ended ? 1 : 0;
        host.OnScriptEvent(id, ended);
    }
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(host.Count(), 0u);
    EXPECT_EQ(frame.status.filter(QStringLiteral("Script complete: ")).size(), 1);
    // Still 1, from the first script: the second one had lost its session and wrote its message to
    // the frame.
    EXPECT_EQ(frame.sessionStatus.filter(QStringLiteral("Script complete: ")).size(), 1);
    EXPECT_TRUE(boxes.requests().empty());
}

// The wait asks for a timer, which the fake frame refuses. OK makes the same statement try again
// and brings the same report; Cancel then ends the script, so the line after the wait does not
// run.
TEST_F(ScriptRunTest, ATimerThatCannotStartIsReportedUntilCancelled)
{
    // OK tries again; Cancel ends the script.
    testsupport::ScriptedMessageBoxes boxes {platform::IDOK, platform::IDCANCEL};
    frame.timersFail = true;
    const QString path = Write(QStringLiteral("timer.scr"), QStringLiteral("wait 50\n$after = 1\n"));
    ASSERT_TRUE(host.Run(nullptr, path, false));
    const auto deleted = RunToEnd();
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(Value(deleted[0], QStringLiteral("$after")), QStringLiteral("<unset>"));
    const auto requests = boxes.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests)
        EXPECT_TRUE(request.text.endsWith(QStringLiteral(
            "Unable to set timer; close some applications and click OK to continue")))
            << request.text.toStdString();
    EXPECT_TRUE(frame.timers.empty());
}

// The file name holds "%d" and "%s", which would be replaced or read as arguments if the path were
// ever used as a format string.
TEST_F(ScriptRunTest, TracedLinesKeepAPercentSignOfThePath)
{
    testsupport::ScriptedMessageBoxes boxes;
    const QString path = Write(QStringLiteral("100%d %s.scr"),
                               QStringLiteral("$a = \"50%\"\t& \"%s\"\n"));
    ASSERT_TRUE(host.Run(nullptr, path, false));
    const auto deleted = RunToEnd();
    ASSERT_EQ(deleted.size(), 1u);
    // The value keeps its percent signs: "50%" joined with "%s" gives "50%%s". Only the traced
    // copy of the line is changed.
    EXPECT_EQ(Value(deleted[0], QStringLiteral("$a")), QStringLiteral("50%%s"));
    // The progress text keeps the path as it is; the source line has its tab and percent signs
    // as blanks.
    EXPECT_EQ(frame.trace, (QStringList {QStringLiteral("Script processing line 1 of 1: ") + path,
                                         QStringLiteral("$a = \"50 \" & \" s\"")}));
    EXPECT_TRUE(boxes.requests().empty());
}

// The script's date format and "$DATE(" in a C locale (whose short date names the month) and in
// locales whose short date is all numbers.
TEST_F(ScriptRunTest, DatesInTheCAndOtherLocales)
{
    const QLocale previous;
    const QDate today = QDate::currentDate();
    const QString iso = today.toString(Qt::ISODate);
    const QString day = QString::number(today.day());
    const QString year = QString::number(today.year());
    // $a and $b ask for today in a format of their own. $d, $m and $y read back what plain $DATE
    // gives, so the writing and the reading side must agree in each locale. $w names the format of
    // its date, while $e leaves it out and depends on the DATEFORMAT option set before it.
    const QString path = Write(QStringLiteral("dates.scr"), QStringLiteral(
        "$a = $DATE(YYYY-MM-DD)\n"
        "$b = $DATE(dd.mm.yy)\n"
        "$d = day($DATE)\n$m = month($DATE)\n$y = year($DATE)\n"
        "$w = day(\"%1\", \"YYYY-MM-DD\")\n"
        "option DATEFORMAT(YMD)\n"
        "$c = $DATE(YYYY-MM-DD)\n$e = day(\"%1\")\n").arg(iso));
    struct Case
    {
        QLocale locale;
        int yearDigits; // of the locale's short date, read by "year($DATE)"
    };
    const Case cases[] = {
        {QLocale::c(), 4},
        {QLocale(QLocale::German, QLocale::Germany), 2},
        {QLocale(QLocale::English, QLocale::UnitedStates), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // Set before the script starts, so the whole run sees this locale.
        QLocale::setDefault(c.locale);
        testsupport::ScriptedMessageBoxes boxes;
        ASSERT_TRUE(host.Run(nullptr, path, false));
        const auto deleted = RunToEnd();
        ASSERT_EQ(deleted.size(), 1u);
        const std::uint32_t id = deleted[0];
        const std::pair<const char*, QString> values[] = {
            {"$a", iso}, {"$b", today.toString(QStringLiteral("dd.MM.yy"))}, {"$w", day},
            {"$c", iso}, {"$e", day},
        };
        for (const auto& [name, value] : values)
            EXPECT_EQ(Value(id, QString::fromLatin1(name)), value) << name;
        // As the locale writes them (perhaps with a leading zero, perhaps two year digits).
        EXPECT_EQ(Value(id, QStringLiteral("$d")).toInt(), today.day());
        // Compared as numbers, so that "07" and "7" are both right.
        EXPECT_EQ(Value(id, QStringLiteral("$m")).toInt(), today.month());
        // Compared as text, because the number of digits matters here: for the year 2031 a short
        // date with two year digits must give "31".
        EXPECT_EQ(Value(id, QStringLiteral("$y")),
                  c.yearDigits == 4 ? year : year.right(2));
        EXPECT_TRUE(boxes.requests().empty()) << boxes.requests()[0].text.toStdString();
        host.OnScriptEvent(id, true);
    }
    QLocale::setDefault(previous);
}

// Checks how a command line is cut into the script's path and arguments, and when a script is
// refused. The order of the two refused runs matters, as the answers and the requests are matched
// by position.
TEST_F(ScriptRunTest, ArgumentsAndSessionBusy)
{
    EXPECT_EQ(CTermoraScript::SplitArguments(QStringLiteral("\"a b.scr\" one two")),
              (QStringList {QStringLiteral("a b.scr"), QStringLiteral("one"), QStringLiteral("two")}));
    // Two blanks in a row make an empty argument, and the list ends there, so "two" is dropped.
    EXPECT_EQ(CTermoraScript::SplitArguments(QStringLiteral("x.scr one  two")),
              (QStringList {QStringLiteral("x.scr"), QStringLiteral("one")}));
    testsupport::ScriptedMessageBoxes boxes {platform::IDCANCEL, platform::IDOK};
    const QString path = Write(QStringLiteral("a b.scr"), QStringLiteral("$x = $ARGC & $ARG1\n"));
    // The path holds a blank and is quoted so that it stays one argument.
    ASSERT_TRUE(host.Run(&session, QStringLiteral("\"%1\" one two").arg(path), false));
    // The session is busy: a second script is refused when the user cancels.
    EXPECT_FALSE(host.Run(&session, path, false));
    EXPECT_TRUE(boxes.requests()[0].text.contains(QStringLiteral("already processing")));
    EXPECT_FALSE(host.Run(nullptr, QStringLiteral("/no/such/file.scr"), false));
    EXPECT_TRUE(boxes.requests()[1].text.contains(QStringLiteral("Unable to run script file")));
    const auto deleted = RunToEnd();
    // Neither refused run has left a script behind; only the first one ends.
    ASSERT_EQ(deleted.size(), 1u);
    // $ARGC counts the path as well: path, "one" and "two" make 3, and $ARG1 is the first argument
    // after the path.
    EXPECT_EQ(Value(deleted[0], QStringLiteral("$x")), QStringLiteral("3one"));
}

// Runs a single step of an endless loop with two time slices. Even a slice of 0 runs one
// statement, so a script always gets on; a long slice runs many of them before it hands control
// back to the message loop.
TEST_F(ScriptRunTest, AStepRunsStatementsUntilItsSliceEnds)
{
    testsupport::ScriptedMessageBoxes boxes;
    const QString path = Write(QStringLiteral("loop.scr"), QStringLiteral(
        "$n = 0\n"
        "top:\n"
        "$n = $n + 1\n"
        "goto top:\n"));
    struct Case
    {
        std::chrono::microseconds slice;
        bool manyStatements;
    };
    const Case cases[] = {
        {std::chrono::microseconds(0), false},
        {std::chrono::milliseconds(200), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slice.count());
        host.SetTimeSlice(c.slice);
        ASSERT_TRUE(host.Run(&session, path, false));
        ASSERT_EQ(frame.events.size(), 1u);
        const std::uint32_t id = frame.events.front().first;
        frame.events.pop_front();
        // Start from nothing, so that the lines counted below come from this one step.
        frame.sessionStatus.clear();
        frame.paces.clear();
        host.OnScriptEvent(id, false);
        // The step ends by posting the next one: the loop goes on after the message loop turned.
        ASSERT_EQ(frame.events.size(), 1u);
        EXPECT_EQ(frame.events.front(), std::make_pair(id, false));
        // Each statement writes one status line, which makes their number the count of statements
        // run. The lone "top:" label adds none.
        const int statements = int(frame.sessionStatus.size());
        if (c.manyStatements)
            EXPECT_GT(statements, 3);
        else
            EXPECT_EQ(statements, 1);
        // "$n = 0", then "$n = $n + 1" and "goto" by turns: each statement counted ran.
        EXPECT_EQ(Value(id, QStringLiteral("$n")).toInt(), statements / 2);
        // Every statement's line goes as progress, which the frame may hold back.
        for (const ScriptFrame::StatusPace pace : frame.paces)
            EXPECT_EQ(pace, ScriptFrame::StatusPace::Progress);
        // The loop has no end of its own. The script must be gone before the next case, or the
        // session would still be busy when that case calls Run.
        host.Find(id)->Cancel();
        frame.Pump(host);
        ASSERT_EQ(host.Count(), 0u);
    }
}

// Progress lines may be held back by the frame, but a line the user will look at for a while has
// to be shown: the one the script waits on and the last one.
TEST_F(ScriptRunTest, WaitingAndEndingShowTheStatusAtOnce)
{
    testsupport::ScriptedMessageBoxes boxes;
    const QString path = Write(QStringLiteral("waits.scr"), QStringLiteral(
        "$a = 1\n"
        "$b = 2\n"
        "wait 50\n"
        "$c = 3\n"));
    ASSERT_TRUE(host.Run(&session, path, false));
    frame.Pump(host);
    // The step stopped at the wait, whose line shows now.
    ASSERT_EQ(frame.timers.size(), 1u);
    // Guards the call of back() in the next line, which needs at least one entry.
    ASSERT_FALSE(frame.paces.empty());
    EXPECT_EQ(frame.paces.back(), ScriptFrame::StatusPace::Now);
    EXPECT_EQ(frame.sessionStatus.last(),
              QStringLiteral("Script processing line 3 of 4: ") + path);
    // The statement after the wait has not been reached while the timer is pending.
    EXPECT_TRUE(frame.sessionStatus.filter(QStringLiteral("line 4 of")).isEmpty());
    // The timer runs out: the rest runs and the end shows now.
    ASSERT_TRUE(host.OnTimer(*frame.timers.begin()));
    EXPECT_EQ(frame.paces.back(), ScriptFrame::StatusPace::Now);
    EXPECT_EQ(frame.sessionStatus.last(), QStringLiteral("Script complete: ") + path);
    // The timer call itself ran the script to its end, as the completion message above shows;
    // pumping the queue now lets the host delete it.
    frame.Pump(host);
    EXPECT_EQ(host.Count(), 0u);
}

} // namespace
