// Spoolex as a program on the virtual display, in settings and data folders of its own.
#include "platform/MessagePump.h"
#include "tests/gui/XdoTool.h"
#include "tests/peers/PeerNetwork.h"
#include "tests/peers/PeerProcess.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint32_t kProgramWaitMs = 20000;

bool listening(unsigned port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

class SpoolexProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();
        ASSERT_TRUE(m_root.isValid());
        for (const char* folder : {"config/Orvane", "system", "data", "home", "run"})
            ASSERT_TRUE(QDir(m_root.path()).mkpath(folder));
        ASSERT_TRUE(QFile::setPermissions(m_root.path() + "/run", QFile::ReadOwner
                                                                      | QFile::WriteOwner
                                                                      | QFile::ExeOwner));
        for (const auto& [variable, folder] :
             {std::pair{"XDG_CONFIG_HOME", "config"}, {"XDG_CONFIG_DIRS", "system"},
              {"XDG_DATA_HOME", "data"}, {"XDG_RUNTIME_DIR", "run"}, {"HOME", "home"}})
            m_environment.push_back(
                std::make_unique<EnvironmentGuard>(variable, m_root.path() + u'/' + folder));
        m_port = peers::freePort();
        ASSERT_TRUE(testfiles::writeBytes(settingsPath(),
                                          "[Spoolex\\Settings]\r\nPort="
                                              + QByteArray::number(m_port) + "\r\n"));
    }

    void TearDown() override { m_program.stop(); }

    QString settingsPath() const { return m_root.path() + "/config/Orvane/Termora.ini"; }
    // The log of the day, whatever its date.
    QByteArray logText() const
    {
        const QDir folder(m_root.path() + "/data/Orvane/Termora");
        QByteArray text;
        for (const QString& name : folder.entryList({"Spoolex *.log"}, QDir::Files))
            text += testfiles::readBytes(folder.filePath(name));
        return text;
    }

    // Settings lines added to the program's settings file before it starts.
    void addSettings(const QByteArray& lines)
    {
        ASSERT_TRUE(testfiles::writeBytes(settingsPath(),
                                          testfiles::readBytes(settingsPath()) + lines));
    }

    // One print job of the user sent over LPD to the queue; true when every step was acknowledged.
    bool sendJob(const QByteArray& queue, const QByteArray& data)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(m_port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return false;
        }
        const QByteArray control = "Hclient\nPbob\nJpage\nldfA001client\nNpage.html\n";
        const QByteArray job = "\x02" + queue + "\n\x02" + QByteArray::number(control.size())
                               + " cfA001client\n" + control + '\0' + "\x03"
                               + QByteArray::number(data.size()) + " dfA001client\n" + data + '\0';
        bool sent = ::send(fd, job.constData(), std::size_t(job.size()), MSG_NOSIGNAL) == job.size();
        QByteArray answers;
        platform::pumpUntil(
            [&] {
                char buffer[16];
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (got > 0)
                    answers.append(buffer, got);
                return answers.size() >= 5 || got == 0;
            },
            kProgramWaitMs);
        ::close(fd);
        return sent && answers == QByteArray(5, '\0');
    }

    bool startProgram()
    {
        if (!m_program.start(SPOOLEX_PROGRAM, {}))
            return false;
        return platform::pumpUntil([&] { return listening(m_port); }, kProgramWaitMs);
    }

    QTemporaryDir m_root;
    std::vector<std::unique_ptr<EnvironmentGuard>> m_environment;
    unsigned m_port = 0;
    PeerProcess m_program;
};

// A SIGTERM (the session's logout, the service manager's stop) ends the program as Exit does:
// the log's "terminated" line, the settings saved.
TEST_F(SpoolexProgramTest, SigtermEndsAsExitDoes)
{
    ASSERT_TRUE(startProgram()) << m_program.describe().toStdString();
    EXPECT_TRUE(logText().contains(" started")) << logText().toStdString();
    m_program.signal(SIGTERM);
    ASSERT_TRUE(m_program.waitForExit(kProgramWaitMs)) << m_program.describe().toStdString();
    EXPECT_EQ(m_program.exitCode(), 0) << m_program.describe().toStdString();
    EXPECT_TRUE(logText().contains(" terminated")) << logText().toStdString();
    EXPECT_TRUE(testfiles::readBytes(settingsPath()).contains("LogFileRetentionDays"))
        << testfiles::readBytes(settingsPath()).toStdString();
}

} // namespace
