/*
 * Writes bytes to descriptors, makes new files under random names and changes modes, with failures
 * reported as errno values. The two write loops advance through the buffer by what the kernel
 * took; the waiting one also polls a full pipe and keeps SIGPIPE off the thread meanwhile. The
 * functions that take a path go through WritePlace or SaveFile, while createUniqueFileAt works
 * straight from a folder descriptor its caller already holds.
 */
#include "platform/FileWriting.h"

#include "platform/SaveFile.h"
#include "platform/WritePlace.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The longest a write waits in one go for a pipe to take more.
constexpr int kWriteStepMs = 200;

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
        // A SIGPIPE already pending before this write belongs to someone else and must stay
        // pending, so it is noted before the signal is blocked.
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &m_saved);
    }
    ~QuietBrokenPipe()
    {
        sigset_t pending;
        sigpending(&pending);
        // The signal has to be taken while it is still blocked: restoring the old mask first would
        // deliver it and could end the program.
        if (!m_wasPending && sigismember(&pending, SIGPIPE) == 1) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            // A zero timeout makes sigtimedwait return at once instead of waiting.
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


// Six letters for a name nobody holds yet.
QByteArray uniqueLetters()
{
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray letters;
    // The array's size counts its closing NUL: 63 - 1 = 62, and bounded gives 0 to 61, so the NUL
    // is never picked.
    for (int i = 0; i < 6; ++i)
        letters += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
    return letters;
}

} // namespace

int writeAll(int descriptor, const char* bytes, qsizetype count)
{
    while (count > 0) {
        const ssize_t written = ::write(descriptor, bytes, std::size_t(count));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // Nothing taken and no error would repeat forever, so it is reported as a full disk.
        if (written == 0)
            return ENOSPC;
        bytes += written;
        count -= written;
    }
    return 0;
}

int writeAllWaiting(int descriptor, const char* bytes, qsizetype count, int stallMs,
                    const std::function<bool()>& cancelled)
{
    const QuietBrokenPipe quiet;
    // Since the pipe last took anything.
    QElapsedTimer still;
    still.start();
    while (count > 0) {
        const ssize_t written = ::write(descriptor, bytes, std::size_t(count));
        if (written >= 0) {
            bytes += written;
            count -= written;
            // The limit is on silence, not on the whole write: with stallMs 1000, a reader that
            // takes some bytes every 900 ms is waited on for as long as it needs.
            still.restart();
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return errno;
        // Asked only once the pipe is full; a write that never has to wait is not cancelled.
        if (cancelled && cancelled())
            return ECANCELED;
        // A reader that keeps the pipe open and takes nothing is as good as none.
        const qint64 left = stallMs - still.elapsed();
        if (left <= 0)
            return ENXIO;
        // Waits for the shorter of the time left and one step: with 50 ms left it waits 50, with
        // 5000 left 200, so that cancelling is noticed soon. The result is not needed, as the next
        // write tells how things stand.
        pollfd ready{descriptor, POLLOUT, 0};
        (void)::poll(&ready, 1, int(std::min<qint64>(left, kWriteStepMs)));
    }
    return 0;
}

int createUniqueFile(const QByteArray& prefix, const QByteArray& suffix, mode_t mode,
                     QByteArray* path)
{
    // Only a name already taken is worth another try with new letters; any other error would come
    // back and ends the loop at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = prefix + uniqueLetters() + suffix;
        WritePlace place;
        int descriptor = -1;
        const int failed = place.Open(name.constData(), O_CREAT | O_EXCL, mode, descriptor);
        if (failed == 0) {
            *path = name;
            return descriptor;
        }
        if (failed != EEXIST) {
            errno = failed;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

int createUniqueFileAt(int folder, const QByteArray& prefix, const QByteArray& suffix, mode_t mode,
                       QByteArray* name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray tried = prefix + uniqueLetters() + suffix;
        const int descriptor = ::openat(folder, tried.constData(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (descriptor >= 0) {
            *name = tried;
            return descriptor;
        }
        // An interrupted open also uses up one of the hundred tries.
        if (errno != EEXIST && errno != EINTR)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

int writeFileAtomically(const QString& path, const QByteArray& data, bool secret)
{
    SaveFile file(path, secret);
    if (const int failed = file.Open(); failed != 0)
        return failed;
    // A short count carries no error number of its own, so EIO stands for it, after the unfinished
    // save is cancelled.
    if (file.Write(data) != data.size()) {
        file.Cancel();
        return EIO;
    }
    return file.Commit();
}

int setFileMode(const QString& path, mode_t mode)
{
    WritePlace place;
    if (const int failed = place.Reach(QFile::encodeName(path).constData()); failed != 0)
        return failed;
    struct stat status{};
    if (const int failed = place.Look(status); failed != 0)
        return failed;
    // A link is refused with ELOOP; a folder, pipe or device counts as success and keeps its mode.
    if (!S_ISREG(status.st_mode))
        return S_ISLNK(status.st_mode) ? ELOOP : 0;
    if (const int refused = place.Allow(status); refused != 0)
        return refused;
    // Without O_NONBLOCK, a pipe put at the name since the look could hold the open until a writer
    // came; O_NOFOLLOW refuses a link put there. Reading is enough, since fchmod needs ownership
    // and not write access.
    const int fd = ::openat(place.Folder(), place.Name().c_str(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // What was opened decides, whatever the name held a moment before.
    struct stat opened{};
    int failed = ::fstat(fd, &opened) == 0 ? 0 : errno;
    if (failed == 0 && !S_ISREG(opened.st_mode))
        failed = EAGAIN;
    // The rule is asked again about the opened file, which may be another than the one looked at.
    if (failed == 0)
        failed = place.Allow(opened);
    if (failed == 0 && ::fchmod(fd, mode) != 0)
        failed = errno;
    ::close(fd);
    return failed;
}

} // namespace platform
