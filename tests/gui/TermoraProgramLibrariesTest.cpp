// What the real Termora program maps into memory on its way to a connected, painted Telnet
// session on the virtual X server: every shared object it loads at start costs the user start-up
// time, so the ones it does not need before the user asks for them must stay out.
#include "tests/gui/GuiPatience.h"
#include "tests/peers/PeerProcess.h"
#include "tests/peers/ProcessTicks.h"
#include "tests/peers/TermoraSandbox.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace program_libraries {


// A Telnet host on 127.0.0.1 that greets the one client it takes.
class GreetingHost
{
public:
    GreetingHost()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0
            || ::listen(m_fd, 1) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~GreetingHost()
    {
        if (m_client >= 0)
            ::close(m_client);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    GreetingHost(const GreetingHost&) = delete;
    GreetingHost& operator=(const GreetingHost&) = delete;

    unsigned port() const { return m_port; }

    bool accept()
    {
        pollfd waiting {m_fd, POLLIN, 0};
        if (::poll(&waiting, 1, int(kHostWaitMs)) != 1)
            return false;
        m_client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        static const char greeting[] = "Welcome.\r\n$ ";
        return m_client >= 0
            && ::send(m_client, greeting, sizeof(greeting) - 1, MSG_NOSIGNAL) > 0;
    }

private:
    int m_fd = -1;
    int m_client = -1;
    unsigned m_port = 0;
};

// The process's CPU ticks so far (user and system), -1 when it is gone.
long long cpuTicks(qint64 pid)
{
    // The fields after the command name, which may hold spaces: state is the first.
    const QList<QByteArray> fields = processStatFields(QByteArray::number(pid));
    if (fields.size() < 13)
        return -1;
    return fields[11].toLongLong() + fields[12].toLongLong();
}

// Waits until the process has used no CPU for a while: start-up and the first paint are over.
bool waitIdle(qint64 pid)
{
    long long last = cpuTicks(pid);
    for (int quiet = 0, round = 0; round < 150; ++round) {
        QThread::msleep(100);
        const long long now = cpuTicks(pid);
        if (now < 0)
            return false;
        quiet = now == last ? quiet + 1 : 0;
        last = now;
        if (quiet == 3)
            return true;
    }
    return false;
}

TEST(TermoraProgramLibrariesTest, AConnectedTelnetSessionNeedsNoNetworkModuleOfQt)
{
    TermoraSandbox sandbox;
    ASSERT_NO_FATAL_FAILURE(sandbox.Prepare());
    GreetingHost host;
    ASSERT_NE(host.port(), 0u);

    PeerProcess termora;
    ASSERT_TRUE(termora.start(QStringLiteral(TERMORA_PROGRAM),
                              {QStringLiteral("Telnet"), QStringLiteral("127.0.0.1"),
                               QString::number(host.port())}));
    ASSERT_TRUE(host.accept()) << termora.describe().toStdString();
    ASSERT_TRUE(waitIdle(termora.processId())) << termora.describe().toStdString();

    QFile maps(QStringLiteral("/proc/%1/maps").arg(termora.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_FALSE(mapped.contains("/libQt6Network.so"));
    termora.stop();
}

} // namespace program_libraries
