#pragma once
// A blocking LPD client for tests and measurements that run many clients at once, each on its own
// thread: it sends print jobs ("receive a job", a control file and one data file) to a server on
// loopback and can break a job off in the middle of a file, as a client that crashes or loses its
// connection would. Every wait is bounded by a receive timeout.

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>

class LpdJobSender
{
public:
    // Where a job is broken off: not at all, halfway through the data file (orderly close), or
    // halfway through the control file sent after the data (connection reset).
    enum class Break { None, InData, InControlAfterData };

    struct Job
    {
        QByteArray queue;
        QByteArray host;
        QByteArray user;
        int number = 0;
        QByteArray source;
        QByteArray data;
    };

    explicit LpdJobSender(unsigned port, int timeoutSeconds = 30)
        : m_port(port), m_timeoutSeconds(timeoutSeconds)
    {
    }
    ~LpdJobSender() { Close(); }
    LpdJobSender(const LpdJobSender&) = delete;
    LpdJobSender& operator=(const LpdJobSender&) = delete;

    // The control file that names the data file for printing as plain text ('l').
    static QByteArray ControlFile(const Job& job)
    {
        const QByteArray dataName = DataName(job);
        return "H" + job.host + "\nP" + job.user + "\nJ" + job.source + "\nN" + job.source
               + "\nl" + dataName + "\nU" + dataName + "\n";
    }
    static QByteArray DataName(const Job& job)
    {
        return "dfA" + QByteArray::number(job.number).rightJustified(3, '0') + job.host;
    }
    static QByteArray ControlName(const Job& job)
    {
        return "cfA" + QByteArray::number(job.number).rightJustified(3, '0') + job.host;
    }

    // Sends the job on a new connection; true when every step was acknowledged (or, for a break,
    // when the job was broken off as asked). What failed is in Failure().
    bool Send(const Job& job, Break at = Break::None)
    {
        if (!Connect())
            return false;
        const QByteArray control = ControlFile(job);
        bool ok = Step("\x02" + job.queue + "\n", "receive job");
        if (at == Break::InControlAfterData) {
            ok = ok && SendFile('\x03', DataName(job), job.data, -1)
                 && SendFile('\x02', ControlName(job), control, control.size() / 2);
            if (ok)
                Reset();
            return ok;
        }
        ok = ok && SendFile('\x02', ControlName(job), control, -1);
        if (at == Break::InData) {
            ok = ok && SendFile('\x03', DataName(job), job.data, job.data.size() / 2);
            Close();
            return ok;
        }
        ok = ok && SendFile('\x03', DataName(job), job.data, -1);
        Close();
        return ok;
    }

    // Sends the job with a data file of `size` bytes that `fill` makes block by block as they go
    // out (the job's own data is not used), so that the sender holds no copy of a large job.
    bool SendGenerated(const Job& job, qint64 size, const std::function<void(QByteArray&)>& fill)
    {
        if (!Connect())
            return false;
        const QByteArray control = ControlFile(job);
        if (!Step("\x02" + job.queue + "\n", "receive job")
            || !SendFile('\x02', ControlName(job), control, -1)
            || !Step('\x03' + QByteArray::number(size) + ' ' + DataName(job) + '\n',
                     "data file"))
            return false;
        QByteArray block;
        for (qint64 at = 0; at < size; at += block.size()) {
            block.resize(qsizetype(std::min<qint64>(1024 * 1024, size - at)));
            fill(block);
            if (!Write(block))
                return Fail("write");
        }
        const bool ended = Step(QByteArray(1, '\0'), "end of file");
        Close();
        return ended;
    }

    const QString& Failure() const { return m_failure; }

private:
    bool Connect()
    {
        Close();
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        timeval timeout{m_timeoutSeconds, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(m_port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return Fail("connect");
        return true;
    }

    // The subcommand line, then the file's bytes and its terminating NUL; with cut 0 or more
    // only that many bytes of the file go out and no acknowledgement is awaited for them.
    bool SendFile(char subcommand, const QByteArray& name, const QByteArray& bytes, qsizetype cut)
    {
        if (!Step(subcommand + QByteArray::number(bytes.size()) + ' ' + name + '\n', name.constData()))
            return false;
        if (cut >= 0)
            return Write(bytes.left(cut)) || Fail("write");
        return Step(bytes + '\0', "end of file");
    }

    bool Step(const QByteArray& bytes, const char* what)
    {
        if (!Write(bytes))
            return Fail(QStringLiteral("write %1").arg(QLatin1String(what)));
        char answer = 1;
        const ssize_t got = ::recv(m_fd, &answer, 1, 0);
        if (got != 1 || answer != 0)
            return Fail(QStringLiteral("no ACK for %1").arg(QLatin1String(what)));
        return true;
    }

    bool Write(const QByteArray& bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t sent = ::send(m_fd, bytes.constData() + done,
                                        std::size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            done += sent;
        }
        return true;
    }

    bool Fail(const QString& what)
    {
        if (m_failure.isEmpty())
            m_failure = what;
        Close();
        return false;
    }

    void Reset()
    {
        const linger abortive{1, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        Close();
    }

    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    unsigned m_port;
    int m_timeoutSeconds;
    int m_fd = -1;
    QString m_failure;
};
