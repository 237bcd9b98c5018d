#pragma once
// A scripted FTP server for the session tests: it listens on a free port of 127.0.0.1, takes one
// control connection on a thread of its own and plays a script of steps: each step waits for a
// command line that begins with the expected text (none for the greeting), then answers. A step
// may open a passive data listener (its port goes into a 227 reply) or move data over the data
// connection with replies before and after, or hold the script until the test releases it. After
// the script it keeps reading, so the test can check that nothing more was sent. Replies are raw text, so multi-line and odd replies are
// written as a real server would send them.

#include <QByteArray>
#include <QList>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class FtpScriptedServer
{
public:
    struct Step
    {
        enum Kind { Reply, Passive, Data, Hold, Close };
        QByteArray expect; // command prefix awaited first; empty: none
        QByteArray reply;  // sent after the command (raw, with its line ends)
        Kind kind = Reply;
        QByteArray data;   // Data: sent over the data connection, which is then closed
        QByteArray after;  // Data: sent once the data connection is closed
        bool replyAfterFirst = false; // Data: 'after' goes out before the data is sent
    };

    static Step Answer(const char* expect, const char* reply)
    {
        return Step{expect, QByteArray(reply) + "\r\n", Step::Reply, {}, {}, false};
    }
    static Step Greeting(const char* reply) { return Answer("", reply); }
    static Step Pasv() { return Step{"PASV", {}, Step::Passive, {}, {}, false}; }
    static Step Transfer(const char* expect, const char* before, QByteArray data, const char* after,
                         bool endReplyFirst = false)
    {
        return Step{expect, QByteArray(before) + "\r\n", Step::Data, std::move(data),
                    QByteArray(after) + "\r\n", endReplyFirst};
    }
    // Reads the command and closes the control connection without a reply.
    static Step Hangup(const char* expect) { return Step{expect, {}, Step::Close, {}, {}, false}; }
    // Waits until the test calls Release().
    static Step Hold() { return Step{{}, {}, Step::Hold, {}, {}, false}; }
    // The login of user "bob" with password "s3cret" on a Unix server.
    static std::vector<Step> Login()
    {
        return {Greeting("220 ready"), Answer("USER bob", "331 password please"),
                Answer("PASS s3cret", "230 logged in"), Answer("SYST", "215 UNIX Type: L8"),
                Answer("REST 0", "350 restart ok")};
    }

    explicit FtpScriptedServer(std::vector<Step> script) : m_script(std::move(script))
    {
        m_listener = Listen(m_port);
        if (m_listener >= 0)
            m_thread = std::thread([this] { Run(); });
    }
    ~FtpScriptedServer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_releasedChanged.notify_all();
        }
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : {m_listener, m_control, m_dataListener, m_data})
            if (fd >= 0)
                ::close(fd);
    }
    FtpScriptedServer(const FtpScriptedServer&) = delete;
    FtpScriptedServer& operator=(const FtpScriptedServer&) = delete;

    unsigned port() const { return m_port; }
    // Lets the script go on past its Hold step.
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_releasedChanged.notify_all();
    }
    bool scriptDone() const { return m_done; }
    // Where the script stopped, empty when it ran to its end.
    QByteArray failure() const
    {
        std::lock_guard lock(m_mutex);
        return m_failure;
    }
    // Every command line received, in order, without line ends.
    QList<QByteArray> received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    bool receivedAny(const QByteArray& prefix) const
    {
        for (const QByteArray& line : received())
            if (line.startsWith(prefix))
                return true;
        return false;
    }

private:
    static int Listen(unsigned& port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd, 4) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(fd);
            return -1;
        }
        port = ntohs(address.sin_port);
        return fd;
    }

    bool WaitReadable(int fd, int timeoutMs = 10000) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!m_stop && std::chrono::steady_clock::now() < deadline) {
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, 50) > 0)
                return true;
        }
        return false;
    }

    int Accept(int listener)
    {
        if (!WaitReadable(listener))
            return -1;
        return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }

    void SendAll(int fd, const QByteArray& bytes)
    {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent),
                                     MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += n;
        }
    }

    // One command line; false when the peer closed or time ran out.
    bool ReadLine(QByteArray& line, int timeoutMs = 10000)
    {
        for (;;) {
            const qsizetype end = m_pending.indexOf("\r\n");
            if (end >= 0) {
                line = m_pending.left(end);
                m_pending.remove(0, end + 2);
                std::lock_guard lock(m_mutex);
                m_received.append(line);
                return true;
            }
            if (!WaitReadable(m_control, timeoutMs))
                return false;
            char block[4096];
            const ssize_t n = ::recv(m_control, block, sizeof block, 0);
            if (n <= 0) {
                m_peerClosed = true;
                return false;
            }
            m_pending.append(block, n);
        }
    }

    void Fail(const QByteArray& where)
    {
        std::lock_guard lock(m_mutex);
        m_failure = where;
    }

    void Run()
    {
        m_control = Accept(m_listener);
        if (m_control < 0) {
            Fail("no control connection");
            m_done = true;
            return;
        }
        for (const Step& step : m_script) {
            if (!step.expect.isEmpty()) {
                QByteArray line;
                if (!ReadLine(line)) {
                    Fail("waiting for " + step.expect);
                    m_done = true;
                    return;
                }
                if (!line.startsWith(step.expect)) {
                    Fail("expected " + step.expect + ", got " + line);
                    m_done = true;
                    return;
                }
            }
            switch (step.kind) {
            case Step::Reply:
                SendAll(m_control, step.reply);
                break;
            case Step::Passive: {
                unsigned dataPort = 0;
                if (m_dataListener >= 0)
                    ::close(m_dataListener);
                m_dataListener = Listen(dataPort);
                // The address names another host: the client must not go there.
                SendAll(m_control, QByteArray("227 Entering Passive Mode (10,255,255,1,") +
                                       QByteArray::number(dataPort / 256) + "," +
                                       QByteArray::number(dataPort % 256) + ")\r\n");
                break;
            }
            case Step::Data: {
                SendAll(m_control, step.reply);
                if (m_data < 0)
                    m_data = Accept(m_dataListener);
                if (step.replyAfterFirst)
                    SendAll(m_control, step.after);
                if (m_data >= 0) {
                    SendAll(m_data, step.data);
                    ::shutdown(m_data, SHUT_WR);
                    // Wait for the client's close before closing ours.
                    WaitReadable(m_data, 2000);
                    ::close(m_data);
                    m_data = -1;
                }
                if (!step.replyAfterFirst)
                    SendAll(m_control, step.after);
                break;
            }
            case Step::Hold: {
                std::unique_lock lock(m_mutex);
                m_releasedChanged.wait_for(lock, std::chrono::seconds(30),
                                           [this] { return m_released || m_stop; });
                break;
            }
            case Step::Close:
                ::close(m_control);
                m_control = -1;
                m_done = true;
                return;
            }
        }
        m_done = true;
        // Whatever comes after the script is recorded.
        QByteArray line;
        while (!m_stop && !m_peerClosed)
            ReadLine(line, 100);
    }

    std::vector<Step> m_script;
    unsigned m_port = 0;
    int m_listener = -1;
    int m_control = -1;
    int m_dataListener = -1;
    int m_data = -1;
    QByteArray m_pending;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    bool m_peerClosed = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_releasedChanged;
    bool m_released = false;
    QByteArray m_failure;
    QList<QByteArray> m_received;
};
