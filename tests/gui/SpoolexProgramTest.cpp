// Spoolex as a program on the virtual display, in settings and data folders of its own.
#include "tests/gui/SpoolexSandbox.h"
#include "tests/peers/PeerProcess.h"

#include <QDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

class SpoolexProgramTest : public SpoolexSandbox
{
protected:
    void TearDown() override { m_program.stop(); }

    bool startProgram() { return startListening(SPOOLEX_PROGRAM, {}); }

    // The program with a file system of `size` mounted on the folder, which only it sees (a
    // mount namespace of its own): what it writes there is read through its /proc root.
    bool startOnSmallDisk(const QString& folder, const QString& size)
    {
        const QString mountAndRun =
            QStringLiteral("mount -t tmpfs -o size=\"$1\" tmpfs \"$2\" && exec \"$3\"");
        return startListening(QStringLiteral("unshare"),
                              {QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
                               QStringLiteral("sh"), QStringLiteral("-c"), mountAndRun,
                               QStringLiteral("sh"), size, folder,
                               QStringLiteral(SPOOLEX_PROGRAM)});
    }
    QString asTheProgramSees(const QString& path)
    {
        return QStringLiteral("/proc/%1/root%2").arg(m_program.processId()).arg(path);
    }

    // LPD's "print any waiting jobs" for the queue; true when the server said "Ok" and closed.
    bool printWaitingJobs(const QByteArray& queue)
    {
        const int fd = connectToServer();
        if (fd < 0)
            return false;
        const timeval patience{kWaitMs / 1000, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        const QByteArray command = "\x01" + queue + "\n";
        QByteArray answer;
        if (::send(fd, command.constData(), std::size_t(command.size()), MSG_NOSIGNAL)
            == command.size()) {
            char buffer[16];
            ssize_t got = 0;
            while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
                answer.append(buffer, got);
        }
        ::close(fd);
        return answer == "Ok";
    }

    bool startListening(const QString& program, const QStringList& arguments)
    {
        if (!m_program.start(program, arguments))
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

// An appending disk-file queue on a disk that fills: two jobs printed together while the file is
// not there yet (the queue was paused) make it and add to it, never one in place of the other. The
// second does not fit: its print fails with a log line and the file stays as the first left it.
// A later job that fits is added at its end.
TEST_F(SpoolexProgramTest, AFullDiskLeavesTheAppendedFileAsItWas)
{
    const QString outputs = root() + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(outputs));
    const QString output = outputs + QStringLiteral("/printed.txt");
    // Paused, raw, without banner, appending to its file.
    writeSettings("[Spoolex\\Queues]\r\nNames=lp\r\n[Spoolex\\Queues\\lp]\r\nOptions=4626\r\n"
                  "PrinterFileName=" + output.toUtf8() + "\r\n");
    // Room for the first job's output and the second's, not for the second added to the first.
    ASSERT_TRUE(startOnSmallDisk(outputs, QStringLiteral("64k")))
        << m_program.describe().toStdString();
    const QByteArray first(24 * 1024, 'a');
    const QByteArray second(36 * 1024, 'b');
    const QByteArray noRoom = QByteArray(std::strerror(ENOSPC));
    ASSERT_TRUE(sendJob("lp", first));
    ASSERT_TRUE(sendJob("lp", second));
    ASSERT_TRUE(printWaitingJobs("lp"));

    EXPECT_TRUE(platform::pumpUntil(
        [&] { return logText().contains("Queue lp job number 1001 failed: " + noRoom); },
        kWaitMs))
        << logText().toStdString();
    EXPECT_TRUE(logText().contains("Queue lp job number 1 printed")) << logText().toStdString();
    EXPECT_EQ(testfiles::readBytes(asTheProgramSees(output)), first);

    const QByteArray third(8 * 1024, 'c');
    ASSERT_TRUE(sendJob("lp", third));
    const QString printed = asTheProgramSees(output);
    EXPECT_TRUE(platform::pumpUntil(
        [&] { return testfiles::readBytes(printed) == first + third; }, kWaitMs))
        << testfiles::readBytes(printed).size();
    // Nothing of the failed print stays beside the file.
    EXPECT_EQ(QDir(asTheProgramSees(outputs)).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("printed.txt")});
}

} // namespace
