// The programs' message boxes are real windows: each program installs the Qt box at its start.
// Started where it cannot make its data folder (a file stands where the folder goes), Termora and
// Spoolex tell so in a box titled with the program's name, which Return closes.
#include "platform/MessagePump.h"
#include "tests/gui/XdoTool.h"
#include "tests/peers/PeerProcess.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kBoxWaitMs = 20000;

struct BoxProgram
{
    const char* name;
    const char* path;
    const char* boxTitle; // a pattern: the box alone, not the main window
};

class ProgramMessageBoxTest : public ::testing::TestWithParam<BoxProgram>
{
protected:
    void SetUp() override
    {
        if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();
        ASSERT_TRUE(m_root.isValid());
        const QString root = m_root.path();
        for (const char* folder : {"config", "system", "data", "home", "run"})
            ASSERT_TRUE(QDir(root).mkpath(folder));
        ASSERT_TRUE(QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner
                                                             | QFile::ExeOwner));
        testfiles::writeBytes(root + "/data/Orvane", "not a folder\n");
        for (const auto& [variable, folder] :
             {std::pair{"XDG_CONFIG_HOME", "config"}, {"XDG_CONFIG_DIRS", "system"},
              {"XDG_DATA_HOME", "data"}, {"XDG_RUNTIME_DIR", "run"}, {"HOME", "home"}})
            m_environment.push_back(std::make_unique<EnvironmentGuard>(variable, root + u'/' + folder));
    }

    void TearDown() override
    {
        m_program.stop();
        QDir::setCurrent(m_startedIn);
    }

    const QString m_startedIn = QDir::currentPath();
    QTemporaryDir m_root;
    std::vector<std::unique_ptr<EnvironmentGuard>> m_environment;
    PeerProcess m_program;
};

TEST_P(ProgramMessageBoxTest, BoxIsAWindowThatReturnCloses)
{
    const BoxProgram& program = GetParam();
    // Started in the test's home, as from a shell there: a program that falls back on the folder
    // it was started in writes nothing beside the tests.
    ASSERT_TRUE(QDir::setCurrent(m_root.path() + "/home"));
    ASSERT_TRUE(m_program.start(program.path, {})) << m_program.describe().toStdString();
    const QString pid = QString::number(m_program.processId());
    const QStringList box = {"--all", "--onlyvisible", "--pid", pid, "--name", program.boxTitle};
    QString failure;
    ASSERT_TRUE(XdoTool::run(QStringList{"search", "--sync"} + box + QStringList{"windowfocus", "--sync"},
                             &failure, kBoxWaitMs))
        << failure.toStdString() << "\n" << m_program.describe().toStdString();
    ASSERT_TRUE(XdoTool::run({"key", "Return"}, &failure)) << failure.toStdString();
    EXPECT_TRUE(platform::pumpUntil([&] { return !XdoTool::run(QStringList{"search"} + box); },
                                    kBoxWaitMs))
        << m_program.describe().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramMessageBoxTest,
    ::testing::Values(BoxProgram{"Termora", TERMORA_PROGRAM, "^Termora$"},
                      BoxProgram{"Spoolex", SPOOLEX_PROGRAM, "^Orvane LPD$"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
