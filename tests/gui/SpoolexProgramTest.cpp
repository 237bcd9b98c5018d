// Spoolex as a program on the virtual display, in settings and data folders of its own.
#include "tests/gui/SpoolexSandbox.h"
#include "tests/peers/PeerProcess.h"

#include <csignal>

namespace {

class SpoolexProgramTest : public SpoolexSandbox
{
protected:
    void TearDown() override { m_program.stop(); }

    bool startProgram()
    {
        if (!m_program.start(SPOOLEX_PROGRAM, {}))
            return false;
        return platform::pumpUntil(
            [&] {
                const int fd = connectToServer();
                if (fd >= 0)
                    ::close(fd);
                return fd >= 0;
            },
            kWaitMs);
    }

    PeerProcess m_program;
};

// A SIGTERM (the session's logout, the service manager's stop) ends the program as Exit does:
// the log's "terminated" line, the settings saved.
TEST_F(SpoolexProgramTest, SigtermEndsAsExitDoes)
{
    ASSERT_TRUE(startProgram()) << m_program.describe().toStdString();
    EXPECT_TRUE(logText().contains(" started")) << logText().toStdString();
    m_program.signal(SIGTERM);
    ASSERT_TRUE(m_program.waitForExit(kWaitMs)) << m_program.describe().toStdString();
    EXPECT_EQ(m_program.exitCode(), 0) << m_program.describe().toStdString();
    EXPECT_TRUE(logText().contains(" terminated")) << logText().toStdString();
    EXPECT_TRUE(testfiles::readBytes(settingsPath()).contains("LogFileRetentionDays"))
        << testfiles::readBytes(settingsPath()).toStdString();
}

} // namespace
