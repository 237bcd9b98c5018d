#pragma once
// Spoolex on the virtual display in folders of its own: the XDG settings, data and runtime
// folders and the home in a temporary folder, a free LPD port in its settings file, the log of
// the day, and a raw LPD sender of one job.

#include "platform/MessagePump.h"
#include "tests/gui/XdoTool.h"
#include "tests/peers/PeerProcess.h"
#include "testsupport/ClosedPort.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

class SpoolexSandbox : public ::testing::Test
{
public:
    // Spoolex's log of the day in the data folder, whatever its date.
    static QByteArray logIn(const QString& dataFolder)
    {
        const QDir folder(dataFolder);
        QByteArray text;
        for (const QString& name : folder.entryList({"Spoolex *.log"}, QDir::Files))
            text += testfiles::readBytes(folder.filePath(name));
        return text;
    }

protected:
    static constexpr std::uint32_t kWaitMs = 20000;

    void SetUp() override
    {
        if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();
        ASSERT_TRUE(m_root.isValid());
        for (const char* folder : {"config/Orvane", "system", "data/applications", "home", "run"})
            ASSERT_TRUE(QDir(m_root.path()).mkpath(folder));
        ASSERT_TRUE(QFile::setPermissions(m_root.path() + "/run", QFile::ReadOwner
                                                                      | QFile::WriteOwner
                                                                      | QFile::ExeOwner));
        for (const auto& [variable, folder] :
             {std::pair{"XDG_CONFIG_HOME", "config"}, {"XDG_CONFIG_DIRS", "system"},
              {"XDG_DATA_HOME", "data"}, {"XDG_RUNTIME_DIR", "run"}, {"HOME", "home"}})
            m_environment.push_back(
                std::make_unique<EnvironmentGuard>(variable, m_root.path() + u'/' + folder));
        m_port = m_lpdPort.port();
        ASSERT_NE(m_port, 0u);
        writeSettings(QByteArray());
    }

    QString root() const { return m_root.path(); }
    unsigned port() const { return m_port; }
    QString settingsPath() const { return m_root.path() + "/config/Orvane/Termora.ini"; }

    // The settings file as the program starts: its port (the sandbox's free one unless given),
    // and the lines given.
    void writeSettings(const QByteArray& lines, unsigned port = 0)
    {
        ASSERT_TRUE(testfiles::writeBytes(settingsPath(), "[Spoolex\\Settings]\r\nPort="
                                                              + QByteArray::number(port != 0 ? port : m_port)
                                                              + "\r\n" + lines));
    }

    // The sandbox becomes the user nobody's, so the program can run as that user (asOrdinaryUser);
    // the test, as root, still reads and writes everything in it. Done after the last file the
    // test writes there before the start.
    void handToOrdinaryUser()
    {
        if (::geteuid() != 0)
            return;
        QByteArray errors;
        ASSERT_TRUE(PeerProcess::run(QStringLiteral("chown"),
                                     {QStringLiteral("-R"), QStringLiteral("nobody:nogroup"),
                                      m_root.path()},
                                     &errors))
            << errors.toStdString();
    }

    // The program and its arguments as run by an ordinary user: as nobody when the test is root
    // (as CI runs it), else as the test's own user.
    static QStringList asOrdinaryUser(const QString& program, const QStringList& arguments = {})
    {
        if (::geteuid() != 0)
            return QStringList{program} + arguments;
        return QStringList{PeerProcess::find(QStringLiteral("setpriv")),
                           QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                           QStringLiteral("--clear-groups"), program}
               + arguments;
    }

    // The log of the day, whatever its date, in the per-user data folder or the one given.
    QByteArray logText(const QString& dataFolder = QString()) const
    {
        return logIn(dataFolder.isEmpty() ? m_root.path() + "/data/Orvane/Termora" : dataFolder);
    }

    // A connection to the server's port; -1 when nothing listens.
    int connectToServer() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(m_port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return fd;
        ::close(fd);
        return -1;
    }

    // Sends all the bytes on the connection as it takes them, messages pumped meanwhile (a server
    // on this thread reads them); false when the connection failed or patience ran out.
    static bool sendPumped(int fd, const QByteArray& bytes)
    {
        qsizetype put = 0;
        platform::pumpUntil(
            [&] {
                const ssize_t count = ::send(fd, bytes.constData() + put,
                                             std::size_t(bytes.size() - put),
                                             MSG_NOSIGNAL | MSG_DONTWAIT);
                if (count > 0)
                    put += count;
                return put == bytes.size() || (count < 0 && errno != EAGAIN);
            },
            kWaitMs);
        return put == bytes.size();
    }

    // What the connection answers, read (messages pumped meanwhile) until `count` bytes in all
    // have come, the server has closed, or patience has run out.
    static QByteArray readPumped(int fd, qsizetype count)
    {
        QByteArray answers;
        platform::pumpUntil(
            [&] {
                char buffer[4096];
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (got > 0)
                    answers.append(buffer, got);
                return answers.size() >= count || got == 0;
            },
            kWaitMs);
        return answers;
    }

    // A receive-file subcommand with the file, its count and its terminating byte.
    static QByteArray fileSubcommand(char subcommand, const QByteArray& name,
                                     const QByteArray& content)
    {
        return QByteArray(1, subcommand) + QByteArray::number(content.size()) + ' ' + name + '\n'
               + content + '\0';
    }

    // One job of bob sent over LPD to the queue (messages pumped meanwhile, so a server on this
    // thread runs); true when every step was acknowledged.
    bool sendJob(const QByteArray& queue, const QByteArray& data)
    {
        const int fd = connectToServer();
        if (fd < 0)
            return false;
        const QByteArray control = "Hclient\nPbob\nJpage\nldfA001client\nNpage.html\n";
        const QByteArray job = "\x02" + queue + "\n" + fileSubcommand('\x02', "cfA001client", control)
                               + fileSubcommand('\x03', "dfA001client", data);
        const bool sent = sendPumped(fd, job);
        const QByteArray answers = readPumped(fd, 5);
        ::close(fd);
        return sent && answers == QByteArray(5, '\0');
    }

private:
    QTemporaryDir m_root;
    std::vector<std::unique_ptr<EnvironmentGuard>> m_environment;
    // The server's port, held from other programs until Spoolex takes it.
    ClosedPort m_lpdPort{ClosedPort::ForOwnListener};
    unsigned m_port = 0;
};
