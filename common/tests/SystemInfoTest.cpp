#include "common/SystemInfo.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QProcess>
#include <QStringList>
#include <QSysInfo>
#include <gtest/gtest.h>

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

class ClientNameTest : public ::testing::Test
{
protected:
    void SetUp() override { m_saved = qgetenv("CLIENTNAME"); }
    void TearDown() override
    {
        if (m_saved.isNull())
            qunsetenv("CLIENTNAME");
        else
            qputenv("CLIENTNAME", m_saved);
    }
    QByteArray m_saved;
};

TEST_F(ClientNameTest, ClientNameOnlyOutsideTheConsole)
{
    const QString computer = QSysInfo::machineHostName().left(15);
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
