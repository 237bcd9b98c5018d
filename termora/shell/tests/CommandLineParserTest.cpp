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
    const char* name;
    QStringList arguments;   // after the program name
    TermoraCommandLine expected;
};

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
    const TermoraCommandLine got =
        CommandLineParser::Parse(QStringList{QStringLiteral("/opt/termora/termora")} + row.arguments);
    EXPECT_EQ(got.session.toStdString(), row.expected.session.toStdString());
    EXPECT_EQ(got.script.toStdString(), row.expected.script.toStdString());
    EXPECT_EQ(got.noStartupConnections, row.expected.noStartupConnections);
    EXPECT_EQ(got.hidden, row.expected.hidden);
}

TermoraCommandLine parsedLine(const char* session, const char* script = "", bool noStartup = false,
                        bool hidden = false)
{
    return {QString::fromUtf8(session), QString::fromUtf8(script), noStartup, hidden};
}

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
        CommandLineCase{"UnknownOptionEndsTheParsing", {"/Unknown", "/Host", "mvs"}, parsedLine("")},
        CommandLineCase{"UnknownOptionKeepsWhatCameBefore",
                        {"/S", "alpha", "/x", "/Hidden"},
                        parsedLine("alpha", "", true)},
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
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    QDir().mkdir(QStringLiteral("sessions"));
    QFile file(QStringLiteral("sessions/login.tsp"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const QStringList handed = CommandLineParser::WithAbsoluteFiles(
        {QStringLiteral("/S"), QStringLiteral("sessions/login.tsp"), QStringLiteral("host:23"),
         QStringLiteral("/tmp"), QString()});
    QDir::setCurrent(previous);
    EXPECT_EQ(handed, (QStringList {QStringLiteral("/S"),
                                    QFileInfo(folder.path() + QStringLiteral("/sessions/login.tsp"))
                                        .absoluteFilePath(),
                                    QStringLiteral("host:23"), QStringLiteral("/tmp"), QString()}));
}
