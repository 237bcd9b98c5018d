#include "common/InstalledFixedFace.h"
#include "common/SystemInfo.h"
#include "testsupport/EnvironmentGuard.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QProcess>
#include <QStringList>
#include <QSysInfo>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

// Started again with SYSTEM_INFO_TEST_NO_GUI set, this program asks for a font before main(), with
// no application object at all, and exits with 0 for "not installed", 1 for "installed".
const bool g_withoutGui = [] {
    if (!qEnvironmentVariableIsSet("SYSTEM_INFO_TEST_NO_GUI"))
        return false;
    std::_Exit(IsFontInstalled(QStringLiteral("Sans")) ? 1 : 0);
}();

// Started again with SYSTEM_INFO_TEST_PRINT_NAME set (under a host name of the test's choice),
// this program prints the computer name before main() and exits.
const bool g_printName = [] {
    if (!qEnvironmentVariableIsSet("SYSTEM_INFO_TEST_PRINT_NAME"))
        return false;
    std::fputs(GetClientComputerName(false).toUtf8().constData(), stdout);
    std::fflush(stdout);
    std::_Exit(0);
}();

TEST(ClientNameTest, ClientNameOnlyOutsideTheConsole)
{
    EnvironmentGuard clientName("CLIENTNAME", std::nullopt);
    const QString computer = QSysInfo::machineHostName().toUpper().left(15);
    ASSERT_FALSE(computer.isEmpty());
    struct Case
    {
        const char* clientName;    // null: not set
        bool preferClient;
        QString expected;
    };
    const Case cases[] = {
        {"REMOTE-PC", true, QStringLiteral("REMOTE-PC")},
        {"REMOTE-PC", false, computer},
        {"Console", true, computer},
        {"console", true, computer},
        {"CONSOLE", true, computer},
        {"", true, computer},
        {nullptr, true, computer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clientName ? c.clientName : "(unset)");
        if (c.clientName)
            qputenv("CLIENTNAME", c.clientName);
        else
            qunsetenv("CLIENTNAME");
        EXPECT_EQ(GetClientComputerName(c.preferClient), c.expected);
    }
}

// The computer name is the host name in the Windows form hosts match against: upper case, at
// most 15 characters. Run in a private UTS namespace so the host name is the test's own.
TEST(ClientNameTest, ComputerNameIsUpperCaseAndAtMostFifteenCharacters)
{
    QProcess probe;
    probe.start(QStringLiteral("unshare"),
                {QStringLiteral("-r"), QStringLiteral("-u"), QStringLiteral("true")});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit
        || probe.exitCode() != 0)
        GTEST_SKIP() << "no private UTS namespace here (unshare -r -u)";

    struct Case
    {
        QString hostName;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("ws-0042.example.org"), QStringLiteral("WS-0042.EXAMPLE")},
        {QStringLiteral("Mixed-Case-Box"), QStringLiteral("MIXED-CASE-BOX")},
        {QStringLiteral("exactly15chars1"), QStringLiteral("EXACTLY15CHARS1")},
        {QStringLiteral("a"), QStringLiteral("A")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hostName.toStdString());
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SYSTEM_INFO_TEST_PRINT_NAME"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        // The names go as arguments, never into the shell text.
        const QString script = QStringLiteral("hostname \"$1\" && exec \"$0\" --gtest_filter=-*");
        child.start(QStringLiteral("unshare"),
                    {QStringLiteral("-r"), QStringLiteral("-u"), QStringLiteral("sh"),
                     QStringLiteral("-c"), script, QCoreApplication::applicationFilePath(),
                     c.hostName});
        ASSERT_TRUE(child.waitForFinished(60000));
        ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().constData();
        EXPECT_EQ(QString::fromUtf8(child.readAllStandardOutput()), c.expected);
    }
}

TEST(SystemInfoTest, LogonNameIsTheEffectiveUsersName)
{
    const passwd* entry = getpwuid(geteuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(GetLogonUserName(), QString::fromLocal8Bit(entry->pw_name));
}

TEST(SystemInfoTest, FontFamiliesAreFoundInAnyCase)
{
    const QStringList families = QFontDatabase::families();
    if (!families.isEmpty()) {
        EXPECT_TRUE(IsFontInstalled(families.front()));
        EXPECT_TRUE(IsFontInstalled(families.front().toUpper()));
    }
    EXPECT_FALSE(IsFontInstalled(QStringLiteral("No Such Family 4711")));
    EXPECT_FALSE(IsFontInstalled(QString()));
}

// Tools and services have no GUI application: asking them for a font answers false instead of
// aborting the program.
TEST(SystemInfoTest, FontQueryWithoutAGuiApplicationIsFalse)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SYSTEM_INFO_TEST_NO_GUI"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=-*")});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << child.readAllStandardError().constData();
    EXPECT_EQ(child.exitCode(), 0);
}

} // namespace
