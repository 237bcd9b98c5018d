// The programs as a newcomer first starts them: without a display they say in one line what they
// need instead of aborting in Qt; Termora refuses an option it does not know with the accepted
// forms and exit code 2, before it reads or writes any settings.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct ProgramStartCase
{
    const char* name;
    const char* program;
    QStringList arguments;
    bool offscreen;   // false: no DISPLAY, no WAYLAND_DISPLAY, no QT_QPA_PLATFORM
    int exitCode;
    QStringList said;   // texts the one line of standard error holds
};

void PrintTo(const ProgramStartCase& row, std::ostream* out)
{
    *out << row.name;
}

class ProgramStart : public ::testing::TestWithParam<ProgramStartCase>
{
};

TEST_P(ProgramStart, SaysOneLineAndEnds)
{
    const ProgramStartCase& row = GetParam();
    QTemporaryDir home;
    QTemporaryDir runtime;
    ASSERT_TRUE(home.isValid() && runtime.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    if (row.offscreen)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());

    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QString::fromUtf8(row.program), row.arguments);
    ASSERT_TRUE(process.waitForFinished(30000)) << row.program;
    const QString error = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << error.toStdString();
    EXPECT_EQ(process.exitCode(), row.exitCode) << error.toStdString();
    EXPECT_EQ(error.count(QLatin1Char('\n')), 1) << error.toStdString();
    EXPECT_TRUE(error.endsWith(QLatin1Char('\n'))) << error.toStdString();
    for (const QString& text : row.said)
        EXPECT_TRUE(error.contains(text)) << error.toStdString() << " lacks " << text.toStdString();
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    // Nothing of the user's was made: no settings, no profile for the word.
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/config")));
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/data")));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ProgramStart,
    ::testing::Values(
        ProgramStartCase{"TermoraWithoutDisplay", TERMORA_PROGRAM, {}, false, 1,
                         {"Termora needs a display", "xvfb-run -a " TERMORA_PROGRAM}},
        ProgramStartCase{"TermoraWithHostWithoutDisplay", TERMORA_PROGRAM, {"mvs.example:23"},
                         false, 1, {"Termora needs a display"}},
        ProgramStartCase{"SpoolexWithoutDisplay", SPOOLEX_PROGRAM, {}, false, 1,
                         {"Spoolex needs a display", "xvfb-run -a " SPOOLEX_PROGRAM}},
        ProgramStartCase{"TermoraHelpIsNoHost", TERMORA_PROGRAM, {"--help"}, true, 2,
                         {"unknown option \"--help\"", "/Session", "/Host", "HOST[:PORT]"}},
        ProgramStartCase{"TermoraMistypedSlashOption", TERMORA_PROGRAM, {"/Sesion", "alpha"}, true,
                         2, {"unknown option \"/Sesion\""}},
        ProgramStartCase{"TermoraDashOptionAfterHost", TERMORA_PROGRAM, {"mvs.example", "-v"},
                         true, 2, {"unknown option \"-v\""}}),
    [](const ::testing::TestParamInfo<ProgramStartCase>& info) {
        return std::string(info.param.name);
    });

// Help opens each program's manual from the program's folder: the build puts it there.
TEST(ProgramManuals, LieBesideThePrograms)
{
    for (const char* program : {TERMORA_PROGRAM, SPOOLEX_PROGRAM}) {
        const QFileInfo file(QString::fromUtf8(program));
        const QFileInfo manual(file.absolutePath() + QLatin1Char('/') + file.fileName()
                               + QStringLiteral(".md"));
        EXPECT_TRUE(manual.isFile()) << manual.filePath().toStdString();
        EXPECT_GT(manual.size(), 0) << manual.filePath().toStdString();
    }
}

} // namespace
