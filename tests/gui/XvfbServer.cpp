/*
 * Runs an Xvfb server as a forked child and learns its display number through a pipe. start()
 * returns only when that number has arrived whole or the attempt has failed, and stop() ends and
 * reaps the child and removes its log. The destructor calls stop(), so the server lives no longer
 * than its object. A separate pointer lets tests reach the server in use without owning it.
 */
#include "tests/gui/XvfbServer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kReadyDeadlineMs = 10000;
// Applied to each of the two waits in stop(), so a child that ignores SIGTERM can hold it for
// longer than this.
constexpr int kStopDeadlineMs = 5000;

XvfbServer* g_current = nullptr;

// Waits up to the deadline for the child to end; true when it has been reaped.
bool reapWithin(pid_t pid, int deadlineMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    for (;;) {
        const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
        // An error other than EINTR, such as ECHILD, also counts as done, because there is then no
        // child left to wait for.
        if (done == pid || (done < 0 && errno != EINTR))
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

XvfbServer::~XvfbServer()
{
    stop();
    // Another server may have been made current since, and its pointer must stay.
    if (g_current == this)
        g_current = nullptr;
}

XvfbServer* XvfbServer::current()
{
    return g_current;
}

void XvfbServer::setCurrent(XvfbServer* server)
{
    g_current = server;
}

bool XvfbServer::start(int width, int height)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) {
        m_failure = QStringLiteral("Xvfb is not installed");
        return false;
    }
    // The process id in the name keeps test programs that run at the same time from sharing a log.
    m_logPath = QDir::tempPath()
                + QStringLiteral("/termora-xvfb-%1.log").arg(QString::number(::getpid()));

    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        m_failure = QStringLiteral("no pipe for Xvfb's display number");
        return false;
    }
    // The strings are built before the fork, so the child only uses memory that is ready and need
    // not allocate between fork and exec.
    const QByteArray path = program.toLocal8Bit();
    const QByteArray log = m_logPath.toLocal8Bit();
    const QByteArray fd = QByteArray::number(ready[1]);
    // Width 1280 and height 1024 give "1280x1024x24", the last number being the colour depth.
    const QByteArray screen = QByteArray::number(width) + 'x' + QByteArray::number(height) + "x24";
    const pid_t parent = ::getpid();

    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        m_failure = QStringLiteral("fork failed");
        return false;
    }
    if (pid == 0) {
        // The child: its own process group, ended with the test program, the write end of the
        // pipe kept open across exec for -displayfd.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, its death signal would never come; a
        // changed parent id shows that and the child leaves.
        if (::getppid() != parent)
            ::_exit(1);
        ::fcntl(ready[1], F_SETFD, 0);
        const int null = ::open("/dev/null", O_RDONLY);
        const int out = ::open(log.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (null >= 0)
            ::dup2(null, STDIN_FILENO);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        // With -displayfd the server picks a free display itself and writes its number to the
        // descriptor.
        const char* arguments[] = {path.constData(), "-displayfd", fd.constData(), "-screen", "0",
                                   screen.constData(), "-nolisten", "tcp", nullptr};
        ::execv(path.constData(), const_cast<char* const*>(arguments));
        ::_exit(127);
    }
    ::close(ready[1]);
    m_pid = pid;

    // The display number and a line end, written once the server accepts clients.
    QByteArray number;
    // One deadline covers the whole loop: each poll gets only the time left, so a number arriving
    // in pieces cannot extend it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyDeadlineMs);
    while (!number.endsWith('\n')) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd wait{ready[0], POLLIN, 0};
        const int polled = ::poll(&wait, 1, int(left.count()));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            break;
        char buffer[32];
        const ssize_t got = ::read(ready[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means end of file: the parent has closed its write end, so a child that dies or
        // fails to exec ends the wait at once.
        if (got <= 0)
            break;
        number.append(buffer, got);
    }
    ::close(ready[0]);
    bool ok = false;
    const int display = number.trimmed().toInt(&ok);
    // "99\n" gives display :99. Without the line end the number may be cut short, so "9" alone is
    // refused.
    if (!number.endsWith('\n') || !ok) {
        // The log is read before stop(), which deletes it.
        m_failure = QStringLiteral("Xvfb reported no display: %1").arg(errorOutput());
        stop();
        return false;
    }
    m_display = QStringLiteral(":%1").arg(display);
    return true;
}

void XvfbServer::stop()
{
    // Makes a second stop() harmless, and keeps kill() from getting 0 or a negative id, which
    // would signal whole groups of processes.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    if (!reapWithin(m_pid, kStopDeadlineMs)) {
        ::kill(m_pid, SIGKILL);
        reapWithin(m_pid, kStopDeadlineMs);
    }
    m_pid = -1;
    m_display.clear();
    if (!m_logPath.isEmpty())
        QFile::remove(m_logPath);
}

QString XvfbServer::errorOutput() const
{
    QFile file(m_logPath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Just the last 2000 bytes, where the reason for a failed start is likeliest to be.
    return QString::fromLocal8Bit(file.readAll().right(2000));
}
