// The command language: splitting and looking up lines, the SET keywords and the help listing,
// and script files (line ends, labels, jumps, conditions, their errors).

#include "orvaneftp/engine/commands/CScriptFile.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/commands/FtpCommandHelp.h"
#include "orvaneftp/engine/commands/FtpCommandLine.h"
#include "orvaneftp/engine/tests/FtpSessionHarness.h"
#include "testsupport/TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

namespace Cmd = FtpCommandLine;

TEST(FtpCommandLine, SplitsCommandsQuotesAndTheShellEscape)
{
    // After "!" the rest of the line stays one argument with its spaces, so "!  ls  -l" gives "
    // ls  -l". Otherwise spaces and tabs separate, quotes hold a name together, an unclosed quote
    // runs to the end of the line, and a fourth argument is dropped, as "d" is in the rename row.
    struct Case
    {
        const char* line;
        const char* command;
        const char* args[3];
    } cases[] = {
        {"!dir /w", "!", {"dir /w", "", ""}},
        {"!  ls  -l", "!", {"  ls  -l", "", ""}},
        {"  get\t\"my file.txt\"  local", "get", {"my file.txt", "local", ""}},
        {"rename a b c d", "rename", {"a", "b", "c"}},
        {"get \"unclosed name", "get", {"unclosed name", "", ""}},
        {"   ", "", {"", "", ""}},
        {"if exist report.txt done", "if", {"exist", "report.txt", "done"}},
    };
    for (const Case& c : cases) {
        QString command, args[3];
        // Fresh strings for each row, so an argument left over from a longer line cannot hide one
        // that Split failed to set.
        Cmd::Split(QString::fromUtf8(c.line), command, args);
        EXPECT_EQ(command, QString::fromUtf8(c.command)) << c.line;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(args[i], QString::fromUtf8(c.args[i])) << c.line << " argument " << i;
    }
}

TEST(FtpCommandLine, LooksUpByUniquePrefix)
{
    // One letter will do where a single command starts with it, as "h" does for help. "di" fits
    // both dir and disconnect and is not unique, but the full name "dir" is found. Text longer
    // than a name, such as "getx", is unknown rather than cut down to "get".
    struct Case
    {
        const char* text;
        int index;
    } cases[] = {
        {"he", Cmd::kHelp},  {"h", Cmd::kHelp},     {"d", Cmd::kNotUnique}, {"di", Cmd::kNotUnique},
        {"dir", Cmd::kDir},  {"e", Cmd::kExit},     {"p", Cmd::kPut},       {"q", Cmd::kQuit},
        {"s", Cmd::kSet},    {"a", Cmd::kNotUnique}, {"b", Cmd::kNotUnique}, {"c", Cmd::kNotUnique},
        {"g", Cmd::kNotUnique}, {"l", Cmd::kNotUnique}, {"r", Cmd::kNotUnique},
        {"GET", Cmd::kGet},  {"x", Cmd::kUnknown},  {"getx", Cmd::kUnknown}, {"!", Cmd::kShell},
        {"cd", Cmd::kCd},    {"clo", Cmd::kClose},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cmd::Lookup(QString::fromLatin1(c.text)), c.index) << c.text;
    // The flags are carried from one look-up to the next on purpose: "lcd" leaves local true, so
    // the false expected after "mkd" shows that Lookup also clears it.
    bool needs = false, local = false;
    EXPECT_EQ(Cmd::Lookup("lcd", &needs, &local), Cmd::kLcd);
    EXPECT_TRUE(local);
    EXPECT_EQ(Cmd::Lookup("mkd", &needs, &local), Cmd::kMkdir);
    EXPECT_TRUE(needs);
    EXPECT_FALSE(local);
}

class FtpCommandSessionTest : public ::testing::Test
{
protected:
    FtpSessionHarness harness{21};
    // Bound to a member of the harness, so the harness has to be declared before it.
    CFtpPersistentSession& session = harness.session;

    QStringList Logged()
    {
        // The condition is never met, so this pumps for the full 20 ms and lets messages still
        // queued reach the window before its log is read.
        platform::pumpUntil([] { return false; }, 20);
        QStringList lines;
        for (const auto& entry : harness.window.log)
            lines << entry.second;
        // Emptied here, so each call returns only the lines logged since the call before.
        harness.window.log.clear();
        return lines;
    }
};

TEST_F(FtpCommandSessionTest, SetKeywordsChangeAndShowTheOptionWord)
{
    QString message;
    FtpParsedCommand command;
    QString name;
    // Setting a value logs the new state and a keyword alone logs the current one, which is why
    // the two commands give the same line twice.
    Cmd::Parse("set delete_remote off", command, name);
    EXPECT_EQ(FtpCommandHelp::SetCommand(command, session, message), 1);
    Cmd::Parse("set delete_remote", command, name);
    FtpCommandHelp::SetCommand(command, session, message);
    EXPECT_EQ(Logged(), QStringList({"DELETE_REMOTE=OFF", "DELETE_REMOTE=OFF"}));

    // The _all form covers the local and the remote setting. The remote one is still OFF from the
    // step above, so these steps depend on their order.
    Cmd::Parse("set delete_all", command, name);
    FtpCommandHelp::SetCommand(command, session, message);
    EXPECT_EQ(Logged(), QStringList({"DELETE_LOCAL=CONFIRM", "DELETE_REMOTE=OFF"}));

    Cmd::Parse("set replace_all on", command, name);
    FtpCommandHelp::SetCommand(command, session, message);
    EXPECT_EQ(Logged(), QStringList({"REPLACE_LOCAL=ON", "REPLACE_REMOTE=ON"}));
    // 0x33 covers bits 0, 1, 4 and 5. Replacing is ON when these are clear, so ON is the absence
    // of bits and not a bit of its own.
    EXPECT_EQ(session.OptionWord() & 0x33, 0u);

    Cmd::Parse("set replace_all maybe", command, name);
    // A return of 0 goes with a filled message. A bad value and a bad name get the same wording,
    // each quoting the word that was not understood.
    EXPECT_EQ(FtpCommandHelp::SetCommand(command, session, message), 0);
    EXPECT_EQ(message, "'maybe' is an invalid keyword");
    Cmd::Parse("set colour on", command, name);
    EXPECT_EQ(FtpCommandHelp::SetCommand(command, session, message), 0);
    EXPECT_EQ(message, "'colour' is an invalid keyword");

    // Both bits of a keyword set at once read as UNKNOWN.
    session.SetOptionWord(0, 0x0C);
    // 0x0C sets bits 2 and 3 together, a state the keywords' own values do not produce. The second
    // argument of SetOptionWord holds the bits to set, the first those to clear.
    EXPECT_EQ(FtpCommandHelp::SettingValueText(session, 1), "DELETE_LOCAL=UNKNOWN");
}

TEST_F(FtpCommandSessionTest, HelpListsFiveColumnsAndMarksScriptOnlyCommands)
{
    FtpCommandHelp::ShowCommandList(session);
    const QStringList lines = Logged();
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[0], "Commands may be abbreviated.  Commands are:");
    EXPECT_EQ(lines[2], "!               bye             disconnect      if*              put");
    EXPECT_EQ(lines[5], "auto            delete          goto*            ls              rmdir");
    EXPECT_EQ(lines[6], "binary          dir             help            mkdir           set");
    EXPECT_EQ(lines[8], "*=only available in a script");
    // Help goes by the same abbreviations as the commands: "he" is enough, while "zap" and "d"
    // give the unknown and the not unique text.
    EXPECT_EQ(FtpCommandHelp::HelpText("he"), "Display help information on script commands");
    EXPECT_EQ(FtpCommandHelp::HelpText("zap"), "zap is an unknown command");
    EXPECT_EQ(FtpCommandHelp::HelpText("d"), "d is not a unique command string");
}

class FtpScriptFileTest : public FtpCommandSessionTest
{
protected:
    // A script of the text, loaded.
    bool Load(const QByteArray& text)
    {
        // The fixed name matters, since the script's error texts quote it without its folder.
        path = folder.filePath("job.scp");
        testfiles::writeBytes(path, text);
        return script.Load(path, &session);
    }
    // The commands handed out until the script ends, as "name arg1" texts; the result given to
    // each step is the next of results (200 when none are left).
    QStringList Run(std::vector<int32_t> results = {})
    {
        QStringList commands;
        size_t next = 0;
        // A limit on the steps, so that a script jumping backwards without pausing fails its test
        // instead of hanging it.
        for (int guard = 0; guard < 50; ++guard) {
            FtpParsedCommand command;
            // The result handed in belongs to the command before, so the first one is passed
            // before any command has run. With {200, 421} the 421 is what "cd pub" gave, and that
            // is what an "if" on the next line tests.
            const int32_t result = next < results.size() ? results[next++] : 200;
            // 0 means the script is over. The first argument then carries the error text, and is
            // empty after a normal end.
            if (script.NextCommand(command, result) == 0) {
                if (!command.arguments[0].isEmpty())
                    commands << "error: " + command.arguments[0];
                break;
            }
            // A negative index means there is no command yet although the script goes on; a later
            // Run picks it up from there.
            if (command.index < 0) {
                commands << "waiting";
                break;
            }
            // The name is taken from the command table, and the space is added even without an
            // argument, hence "ls " in the expectations.
            commands << QString::fromLatin1(Cmd::TableRow(command.index).name) + u' '
                            + command.arguments[0];
        }
        return commands;
    }

    QTemporaryDir folder;
    QString path;
    CScriptFile script;
};

TEST_F(FtpScriptFileTest, LineEndsLabelsCommentsAndALastLineWithoutEnd)
{
    // Lines end in CR LF, LF and a lone CR here, with empty lines between and no end on the last.
    // Comments and labels are echoed to the log but not handed out as commands.
    ASSERT_TRUE(Load("* a comment\r\ncd pub\n\nls\r:label\n\r\nget \"a b.txt\""));
    EXPECT_EQ(Run(), QStringList({"cd pub", "ls ", "get a b.txt"}));
    EXPECT_FALSE(script.IsRunning());
    const QStringList echo = Logged();
    EXPECT_TRUE(echo.contains("* a comment"));
    EXPECT_TRUE(echo.contains(":label"));
    EXPECT_EQ(echo.last(), "Script ended");
    // A file without any text is refused at loading.
    EXPECT_FALSE(Load(""));
}

TEST_F(FtpScriptFileTest, IfTestsThePreviousResultAndGotoFindsTheFirstLabel)
{
    const QByteArray text = "cd pub\nif 400 failed\nls\ngoto end\n:failed\nmkdir failed\n"
                            ":failed\nmkdir second\n:end\nexit 3\n";
    ASSERT_TRUE(Load(text));
    // "if 400" holds for 421, so the script jumps to the first ":failed". The second label is
    // merely passed on the way, so "mkdir second" runs too.
    EXPECT_EQ(Run({200, 421}), QStringList({"cd pub", "mkdir failed", "mkdir second", "exit 3"}));
    ASSERT_TRUE(Load(text));
    // 226 is below 400, so the next line runs, and "goto end" skips both mkdir lines.
    EXPECT_EQ(Run({200, 226}), QStringList({"cd pub", "ls ", "exit 3"}));
}

TEST_F(FtpScriptFileTest, IfExistAsksTheListingAndIsTrueWithoutOne)
{
    const QByteArray text = "if exist report.txt done\nget report.txt\n:done\nls\n";
    ASSERT_TRUE(Load(text));
    // With no look-up function set the condition counts as true, so the jump skips the get.
    EXPECT_EQ(Run(), QStringList({"ls "}));
    using Lookup = CScriptFile::Lookup;
    struct Case
    {
        const char* what;
        Lookup found;
        QStringList commands;
    };
    // kUnlisted acts like kFound: only a listing that is known to lack the name lets the get run.
    for (const Case& c : {Case{"found", Lookup::kFound, {"ls "}},
                          Case{"missing", Lookup::kMissing, {"get report.txt", "ls "}},
                          Case{"no listing", Lookup::kUnlisted, {"ls "}}}) {
        SCOPED_TRACE(c.what);
        script.lookUpRemoteName = [&c](const QString& name, bool) {
            // Another name answers kMissing, so a script asking for the wrong one would run the
            // get in the found row and fail there.
            return name == "report.txt" ? c.found : Lookup::kMissing;
        };
        ASSERT_TRUE(Load(text));
        EXPECT_EQ(Run(), c.commands);
    }
}

// A current folder not listed yet (as after a "cd") is listed first: the "if" waits for it and
// is answered from the new listing when the script is asked for its next command.
TEST_F(FtpScriptFileTest, IfExistWaitsForTheListingOfTheCurrentFolder)
{
    bool listed = false;
    std::vector<bool> mayList;
    script.lookUpRemoteName = [&](const QString&, bool may) {
        mayList.push_back(may);
        // Stands for a folder that can be listed on request: while unlisted it answers kListing if
        // the caller allows it, otherwise kUnlisted.
        if (!listed)
            return may ? CScriptFile::Lookup::kListing : CScriptFile::Lookup::kUnlisted;
        return CScriptFile::Lookup::kMissing;
    };
    ASSERT_TRUE(Load("cd /other\nif exist report.txt done\nget report.txt\n:done\nls\n"));
    EXPECT_EQ(Run(), QStringList({"cd /other", "waiting"}));
    listed = true;
    // The script is not loaded again: this Run continues at the waiting "if", which now finds the
    // name missing and goes on to the get.
    EXPECT_EQ(Run(), QStringList({"get report.txt", "ls "}));
    // The second question no longer allows a listing, so one "if" cannot keep on asking for
    // listings.
    EXPECT_EQ(mayList, std::vector<bool>({true, false}));
}

TEST_F(FtpScriptFileTest, BackwardJumpsWaitForTheTickAndErrorsEndTheScript)
{
    ASSERT_TRUE(Load(":top\ndir\ngoto top\n"));
    EXPECT_EQ(Run(), QStringList({"dir ", "waiting"}));
    EXPECT_TRUE(script.IsRunning());
    EXPECT_TRUE(script.IsWaiting());
    // Read after the jump began, so now plus the delay plus 1 ms is surely past the end of the
    // wait.
    const uint64_t now = CScriptFile::NowMs();
    EXPECT_FALSE(script.OnTimer(now));
    EXPECT_TRUE(script.OnTimer(now + CScriptFile::kJumpDelayMs + 1));
    // Once the timer has released it, the script goes on from ":top" and pauses again at the same
    // jump.
    EXPECT_EQ(Run(), QStringList({"dir ", "waiting"}));
    // This script would loop for ever, so it is closed before the next one is loaded.
    script.Close();

    ASSERT_TRUE(Load("ls\ngoto nowhere\nls\nls\n"));
    EXPECT_EQ(Run(), QStringList({"ls ", "error: Label not found 'nowhere' in job.scp, line 4"}));
    ASSERT_TRUE(Load("ls\nfrobnicate now\n"));
    EXPECT_EQ(Run(), QStringList({"ls ", "error: Unknown script command 'frobnicate' in job.scp, line 2"}));
    ASSERT_TRUE(Load("d\n"));
    EXPECT_EQ(Run(), QStringList({"error: Script command not unique: 'd' in job.scp, line 1"}));
}

} // namespace
