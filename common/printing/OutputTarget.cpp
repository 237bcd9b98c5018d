#include "common/printing/OutputTarget.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// Links followed one after another before the chain counts as a loop, as the kernel counts.
constexpr int kMostLinks = 40;
// How often a pipe without a reader is looked at again.
constexpr int kReaderStepMs = 50;
// The longest a write waits in one go for a pipe to take more.
constexpr int kWriteStepMs = 200;

QByteArray folderOf(const QByteArray& name)
{
    const qsizetype slash = name.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : name.left(slash);
}

// Other users may write the folder: it is group or world writable, or it is another user's
// (root's only root writes, and root may write anywhere). A folder that cannot be looked at is
// taken as one they may.
bool othersMayWrite(const QByteArray& folder)
{
    struct stat status{};
    if (::stat(folder.constData(), &status) != 0)
        return true;
    return (status.st_mode & (S_IWGRP | S_IWOTH)) != 0
           || (status.st_uid != ::geteuid() && status.st_uid != 0);
}

// A link, pipe or device in a folder other users may write is used only when it is this user's
// own, a device also when it is root's.
bool mayUse(const struct stat& status, const QByteArray& name)
{
    const bool device = S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode);
    if (!S_ISLNK(status.st_mode) && !S_ISFIFO(status.st_mode) && !device)
        return true;
    if (status.st_uid == ::geteuid() || (device && status.st_uid == 0))
        return true;
    return !othersMayWrite(folderOf(name));
}

// Where the link at the name leads, read through a handle of the link itself (the one whose owner
// was checked): its text, or a name relative to the link's folder. 0, or the errno (EACCES when
// the link may not be followed).
int followLink(const QByteArray& name, QByteArray& next)
{
    const int link = ::open(name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (link < 0)
        return errno;
    struct stat status{};
    int failed = 0;
    QByteArray text(PATH_MAX, Qt::Uninitialized);
    if (::fstat(link, &status) != 0) {
        failed = errno;
    } else if (!S_ISLNK(status.st_mode)) {
        // Not a link at the end of the name: the loop is on the way to it.
        failed = ELOOP;
    } else if (!mayUse(status, name)) {
        failed = EACCES;
    } else {
        const ssize_t got = ::readlinkat(link, "", text.data(), std::size_t(text.size()));
        if (got < 0)
            failed = errno;
        else if (got >= text.size())
            failed = ENAMETOOLONG;
        else
            text.truncate(got);
    }
    ::close(link);
    if (failed == 0)
        next = text.startsWith('/') ? text : folderOf(name) + '/' + text;
    return failed;
}

void sleepMs(int ms)
{
    const timespec step{ms / 1000, (ms % 1000) * 1000L * 1000L};
    ::nanosleep(&step, nullptr);
}

// A write into a pipe whose reader went away fails with EPIPE instead of ending the program: the
// signal is blocked on this thread while the output is written, and one it raised is taken.
class QuietBrokenPipe
{
public:
    QuietBrokenPipe()
    {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &m_saved);
    }
    ~QuietBrokenPipe()
    {
        sigset_t pending;
        sigpending(&pending);
        if (!m_wasPending && sigismember(&pending, SIGPIPE) == 1) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec now{0, 0};
            (void)sigtimedwait(&pipe, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &m_saved, nullptr);
    }
    QuietBrokenPipe(const QuietBrokenPipe&) = delete;
    QuietBrokenPipe& operator=(const QuietBrokenPipe&) = delete;

private:
    sigset_t m_saved{};
    bool m_wasPending = false;
};

} // namespace

OutputTarget::~OutputTarget()
{
    Close();
}

bool OutputTarget::IsWrittenInto(const struct stat& status)
{
    return S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode);
}

bool OutputTarget::NamesWrittenInto(const QString& path)
{
    struct stat status{};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && IsWrittenInto(status);
}

bool OutputTarget::NamesPipe(const QString& path)
{
    struct stat status{};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
}

int OutputTarget::CheckOwnTarget(const QString& path, QString& resolved)
{
    QByteArray name = QFile::encodeName(path);
    for (int links = 0; links <= kMostLinks; ++links) {
        struct stat status{};
        if (::lstat(name.constData(), &status) != 0) {
            // Nothing there (yet): nothing to refuse.
            resolved = QFile::decodeName(name);
            return errno == ENOENT ? 0 : errno;
        }
        if (S_ISLNK(status.st_mode)) {
            if (const int failed = followLink(name, name); failed != 0)
                return failed;
            continue;
        }
        if (!mayUse(status, name))
            return EACCES;
        resolved = QFile::decodeName(name);
        return 0;
    }
    return ELOOP;
}

int OutputTarget::OpenOne(const QByteArray& name, int flags, bool noFollow)
{
    for (;;) {
        const int fd = ::open(name.constData(),
                              O_WRONLY | O_NONBLOCK | O_CLOEXEC | flags | (noFollow ? O_NOFOLLOW : 0),
                              0666);
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

int OutputTarget::Open(const QString& path, int flags)
{
    Close();
    if (path.isEmpty())
        return ENOENT;
    QByteArray name = QFile::encodeName(path);
    const bool own = m_rules.ownTargetsOnly;
    int links = 0;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        struct stat status{};
        // Looked at first, so that another user's pipe or device is not even opened.
        if (own && ::lstat(name.constData(), &status) == 0 && !S_ISLNK(status.st_mode)
            && !mayUse(status, name))
            return EACCES;
        m_fd = OpenOne(name, flags, own);
        if (m_fd >= 0)
            break;
        const int failed = errno;
        if (own && failed == ELOOP) {
            // A link at the name: followed only when it may be, to where it led when checked.
            if (++links > kMostLinks)
                return ELOOP;
            if (const int refused = followLink(name, name); refused != 0)
                return refused;
            continue;
        }
        // Never blocking on a pipe without a reader: it is looked for again until one comes.
        if (failed != ENXIO || ::stat(name.constData(), &status) != 0 || !S_ISFIFO(status.st_mode)
            || waited.elapsed() >= m_rules.readerWaitMs)
            return failed;
        if (m_rules.cancelled && m_rules.cancelled())
            return ECANCELED;
        sleepMs(kReaderStepMs);
    }
    if (::fstat(m_fd, &m_status) != 0) {
        const int failed = errno;
        Close();
        return failed;
    }
    // What was opened decides, whatever the name held a moment before.
    if (own && !mayUse(m_status, name)) {
        Close();
        return EACCES;
    }
    // Only a pipe is written without blocking (its writes wait in poll, which a cancel ends); a
    // file or a device is written as it always was.
    if (!S_ISFIFO(m_status.st_mode))
        (void)::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
    return 0;
}

int OutputTarget::OpenUnlessPipe(const QString& path, int flags, bool& pipe)
{
    pipe = NamesPipe(path);
    if (pipe)
        return 0;
    const int readerWaitMs = std::exchange(m_rules.readerWaitMs, 0);
    const int failed = Open(path, flags);
    m_rules.readerWaitMs = readerWaitMs;
    // A pipe that came in the name's place meanwhile.
    pipe = failed == 0 ? IsPipe() : failed == ENXIO && NamesPipe(path);
    if (!pipe)
        return failed;
    Close();
    return 0;
}

int OutputTarget::WriteAll(int fd, QByteArrayView bytes, const Rules& rules)
{
    const QuietBrokenPipe quiet;
    const char* data = bytes.data();
    qsizetype count = bytes.size();
    // Since the pipe last took anything.
    QElapsedTimer still;
    still.start();
    while (count > 0) {
        const ssize_t written = ::write(fd, data, std::size_t(count));
        if (written >= 0) {
            data += written;
            count -= written;
            still.restart();
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return errno;
        if (rules.cancelled && rules.cancelled())
            return ECANCELED;
        // A reader that keeps the pipe open and takes nothing is as good as none.
        const qint64 left = rules.stallMs - still.elapsed();
        if (left <= 0)
            return ENXIO;
        pollfd ready{fd, POLLOUT, 0};
        (void)::poll(&ready, 1, int(std::min<qint64>(left, kWriteStepMs)));
    }
    return 0;
}

int OutputTarget::Write(QByteArrayView bytes)
{
    return m_fd < 0 ? EBADF : WriteAll(m_fd, bytes, m_rules);
}

int OutputTarget::Close()
{
    if (m_fd < 0)
        return 0;
    const int fd = std::exchange(m_fd, -1);
    m_status = {};
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

int OutputTarget::Release()
{
    m_status = {};
    return std::exchange(m_fd, -1);
}
