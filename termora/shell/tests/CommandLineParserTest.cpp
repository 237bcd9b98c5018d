/*
 * Checks how CommandLineParser turns an argument list into a TermoraCommandLine, and how a list is
 * made ready for another instance. Each table row goes through one parameterized test that
 * prepends a program path, calls Parse and compares the result field by field with the value
 * parsedLine or refused built. Two further tests call WithAbsoluteFiles from inside a temporary
 * working folder; the second feeds the outcome back to Parse, so both halves of a hand-over are
 * tried together.
 */
#include "termora/shell/CommandLineParser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct CommandLineCase
{
    // Becomes part of the gtest case name, so it must be unique in the table and made of letters
    // and digits, without blanks or dashes.
    const char* name;
    QStringList arguments;   // after the program name
    TermoraCommandLine expected;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of
// CommandLineCase; without it a failing row would be shown as raw bytes.
void PrintTo(const CommandLineCase& row, std::ostream* out)
{
    *out << row.name;
}

class CommandLineParserTable : public ::testing::TestWithParam<CommandLineCase>
{
};

TEST_P(CommandLineParserTable, Parses)
{
    const CommandLineCase& row = GetParam();
    // Parse takes the list with the program name first. The path put there begins with a slash,
    // and must still not be read as an option or as the session.
    const TermoraCommandLine got =
        CommandLineParser::Parse(QStringList{QStringLiteral("/opt/termora/termora")} + row.arguments);
    EXPECT_EQ(got.session.toStdString(), row.expected.session.toStdString());
    EXPECT_EQ(got.script.toStdString(), row.expected.script.toStdString());
    EXPECT_EQ(got.noStartupConnections, row.expected.noStartupConnections);
    EXPECT_EQ(got.hidden, row.expected.hidden);
    EXPECT_EQ(got.unknownOption.toStdString(), row.expected.unknownOption.toStdString());
}

TermoraCommandLine parsedLine(const char* session, const char* script = "", bool noStartup = false,
                        bool hidden = false)
{
    // Filled by position: session, script, startup suppression, hidden, then an empty
    // unknownOption. Reordering the members of TermoraCommandLine would shift these values.
    return {QString::fromUtf8(session), QString::fromUtf8(script), noStartup, hidden, QString()};
}

// The program ends naming the word; nothing else of the line is used.
TermoraCommandLine refused(const char* word)
{
    // The other fields keep the values of a fresh object, so "/S alpha /Sesion beta" must come
    // back without alpha, although /S had already taken it.
    TermoraCommandLine line;
    line.unknownOption = QString::fromUtf8(word);
    return line;
}

// Words after an option's value are added to it: /Session Payroll Host gives "Payroll Host", while
// a second /Host starts afresh, so one and then two gives two. /Hidden and /DebugFileName close
// the target, and a stray word after them is dropped. An unknown slash word is refused at the
// start or after an option's value, but stays text after a bare host: "host /Scrip x" is kept
// whole. A word such as --verbose is refused even there, whereas a lone dash between words is
// kept.
INSTANTIATE_TEST_SUITE_P(
    Rows, CommandLineParserTable,
    ::testing::Values(
        CommandLineCase{"NothingAfterTheProgram", {}, parsedLine("")},
        CommandLineCase{"TailWithoutSlashIsTheSessionBlanksIncluded",
                        {"Host", "A", "on", "port"},
                        parsedLine("Host A on port")},
        CommandLineCase{"TailInDoubleQuotesLosesThem", {"\"My", "Host\""}, parsedLine("My Host")},
        CommandLineCase{"OneQuoteOnlyStays", {"\"My", "Host"}, parsedLine("\"My Host")},
        CommandLineCase{"TailMayNameProtocolHostAndPort", {"telnet://host.example:2323"},
                        parsedLine("telnet://host.example:2323")},
        CommandLineCase{"SlashSTakesTheNameAndSuppressesStartupConnections",
                        {"/S", "Payroll Host"},
                        parsedLine("Payroll Host", "", true)},
        CommandLineCase{"OptionsIgnoreCase", {"/sEsSiOn", "alpha", "/HIDDEN"},
                        parsedLine("alpha", "", false, true)},
        CommandLineCase{"WordsAfterTheValueAreAppendedAfterABlank",
                        {"/Session", "Payroll", "Host"},
                        parsedLine("Payroll Host")},
        CommandLineCase{"HostIsASessionToo", {"/Host", "mvs.example", "992"},
                        parsedLine("mvs.example 992")},
        CommandLineCase{"ScriptAndSession",
                        {"/Script", "logon.txt", "/Session", "alpha"},
                        parsedLine("alpha", "logon.txt")},
        CommandLineCase{"ScriptAsLastArgumentStaysEmpty", {"/Session", "alpha", "/Script"},
                        parsedLine("alpha")},
        CommandLineCase{"ValueReplacesEarlierText", {"/Host", "one", "/Host", "two"}, parsedLine("two")},
        CommandLineCase{"DebugFileNameSkipsTheNextArgument",
                        {"/DebugFileName", "trace.log", "/Host", "mvs"},
                        parsedLine("mvs")},
        CommandLineCase{"DebugFileNameEndsTheTarget",
                        {"/Host", "mvs", "/DebugFileName", "trace.log", "stray"},
                        parsedLine("mvs")},
        CommandLineCase{"UnknownSlashOptionIsRefused", {"/Unknown", "/Host", "mvs"},
                        refused("/Unknown")},
        CommandLineCase{"MistypedOptionAfterOthersIsRefused", {"/S", "alpha", "/Sesion", "beta"},
                        refused("/Sesion")},
        CommandLineCase{"DoubleDashHelpIsNoHost", {"--help"}, refused("--help")},
        CommandLineCase{"SingleDashOptionIsNoHost", {"-h"}, refused("-h")},
        CommandLineCase{"LoneDashAloneIsNoHost", {"-"}, refused("-")},
        CommandLineCase{"DashOptionAfterAHostIsRefused", {"host.example:23", "--verbose"},
                        refused("--verbose")},
        CommandLineCase{"DashWordIsNoOptionValue", {"/Host", "--port=23"}, refused("--port=23")},
        CommandLineCase{"LoneDashInsideASplitNameStays", {"Payroll", "-", "Test"},
                        parsedLine("Payroll - Test")},
        CommandLineCase{"HostThenScript", {"127.0.0.1", "2323", "/Script", "logon.scr"},
                        parsedLine("127.0.0.1 2323", "logon.scr")},
        CommandLineCase{"ProfileThenHiddenAndScript",
                        {"Payroll", "Host", "/Hidden", "/Script", "/srv/logon.txt"},
                        parsedLine("Payroll Host", "/srv/logon.txt", false, true)},
        CommandLineCase{"HostThenUnknownOptionStaysInTheText", {"host", "/Scrip", "x"},
                        parsedLine("host /Scrip x")},
        CommandLineCase{"AbsolutePathIsTheSession", {"/srv/termora/payroll.tsp"},
                        parsedLine("/srv/termora/payroll.tsp")},
        CommandLineCase{"ExistingRootFolderIsAPathNotAnOption", {"/tmp"}, parsedLine("/tmp")},
        CommandLineCase{"AbsolutePathThenOptions",
                        {"/srv/My", "Sessions/payroll.tsp", "/Hidden", "/Script", "/srv/logon.txt"},
                        parsedLine("/srv/My Sessions/payroll.tsp", "/srv/logon.txt", false, true)},
        CommandLineCase{"AbsolutePathAsOptionValue", {"/S", "/srv/termora/payroll.tsp"},
                        parsedLine("/srv/termora/payroll.tsp", "", true)},
        CommandLineCase{"HiddenTakesNoValueAndEndsTheTarget",
                        {"/Host", "mvs", "/Hidden", "stray"},
                        parsedLine("mvs", "", false, true)},
        CommandLineCase{"WordWithoutTargetIsIgnored", {"/Hidden", "stray", "words"},
                        parsedLine("", "", false, true)}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) {
        return std::string(info.param.name);
    });

} // namespace

// A command line handed to the instance already running: files named relative to this folder go
// with their full path; options, host names and absolute paths stay as they are.
TEST(CommandLineHandOver, RelativeFilesGoWithTheirFullPath)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The working folder belongs to the whole process, so the old one is kept and put back for the
    // tests that follow.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    QDir().mkdir(QStringLiteral("sessions"));
    QFile file(QStringLiteral("sessions/login.tsp"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // Must run while the temporary folder is current, because sessions/login.tsp is found relative
    // to it. The option, the host with its port, the absolute path and the empty string must come
    // back unchanged and in the same order.
    const QStringList handed = CommandLineParser::WithAbsoluteFiles(
        {QStringLiteral("/S"), QStringLiteral("sessions/login.tsp"), QStringLiteral("host:23"),
         QStringLiteral("/tmp"), QString()});
    // Restored before the check, and before QTemporaryDir deletes the folder at the end of the
    // test.
    QDir::setCurrent(previous);
    EXPECT_EQ(handed, (QStringList {QStringLiteral("/S"),
                                    QFileInfo(folder.path() + QStringLiteral("/sessions/login.tsp"))
                                        .absoluteFilePath(),
                                    QStringLiteral("host:23"), QStringLiteral("/tmp"), QString()}));
}

// The running instance reads a file handed over with its full path as the session, not as an
// option it does not know.
TEST(CommandLineHandOver, HandedFileOpensAsTheSession)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    QFile file(QStringLiteral("login.tsp"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QStringList handed = CommandLineParser::WithAbsoluteFiles({QStringLiteral("login.tsp")});
    QDir::setCurrent(previous);

    // Parsed after the working folder is back, so the result rests on the full path alone.
    const TermoraCommandLine got =
        CommandLineParser::Parse(QStringList {QStringLiteral("termora")} + handed);
    EXPECT_EQ(got.session, QFileInfo(folder.path() + QStringLiteral("/login.tsp")).absoluteFilePath());
    EXPECT_TRUE(got.unknownOption.isEmpty());
}
