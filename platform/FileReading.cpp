#include "platform/FileReading.h"

#include "platform/KeptFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The longest a read waits in one go before it asks whether it is cancelled.
constexpr int kReadStepMs = 100;

ssize_t readOnce(int descriptor, char* bytes, size_t size)
{
    for (;;) {
        const ssize_t got = ::read(descriptor, bytes, size);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

} // namespace

ssize_t readWaiting(int descriptor, char* bytes, size_t size, bool& writerCame,
                    const std::function<bool()>& cancelled)
{
    struct stat status{};
    if (::fstat(descriptor, &status) != 0)
        return -1;
    if (!S_ISFIFO(status.st_mode))
        return readOnce(descriptor, bytes, size);
    for (;;) {
        if (cancelled && cancelled()) {
            errno = ECANCELED;
            return -1;
        }
        pollfd ready{descriptor, POLLIN, 0};
        const int polled = ::poll(&ready, 1, kReadStepMs);
        if (polled < 0 && errno != EINTR)
            return -1;
        // Nothing said: a writer that came, or one there before the pipe was opened, may have gone
        // without a word (the kernel tells a hang-up only of writers that came after the open);
        // before one came, a read would find nothing but the empty pipe.
        const bool hungUp = polled > 0 && (ready.revents & (POLLHUP | POLLERR)) != 0;
        if (polled <= 0 && !writerCame)
            continue;
        const ssize_t got = readOnce(descriptor, bytes, size);
        if (got > 0) {
            writerCame = true;
            return got;
        }
        if (got == 0 && (writerCame || hungUp))
            return 0;
        if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
    }
}

int readWholeFile(const QString& path, QByteArray& bytes, qint64 limit)
{
    bytes.clear();
    // A NUL would cut the name short for the system calls, which would then read another file.
    if (path.contains(QChar(0)))
        return EINVAL;
    int fd = -1;
    if (const int failed = KeptFile::Open(QFile::encodeName(path).constData(), fd); failed != 0)
        return failed;
    struct stat status{};
    int failed = ::fstat(fd, &status) != 0 ? errno : S_ISDIR(status.st_mode) ? EISDIR : 0;
    char buffer[65536];
    while (failed == 0 && (limit < 0 || bytes.size() < limit)) {
        const qint64 wanted = limit < 0 ? qint64(sizeof buffer) : std::min<qint64>(sizeof buffer, limit - bytes.size());
        const ssize_t got = readOnce(fd, buffer, size_t(wanted));
        if (got < 0)
            failed = errno;
        if (got <= 0)
            break;
        bytes.append(buffer, got);
    }
    ::close(fd);
    if (failed != 0)
        bytes.clear();
    return failed;
}

} // namespace platform
