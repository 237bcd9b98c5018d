#include "common/printing/OutputTarget.h"

#include "platform/FileWriting.h"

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

// How often a pipe without a reader is looked at again.
constexpr int kReaderStepMs = 50;

void sleepMs(int ms)
{
    const timespec step{ms / 1000, (ms % 1000) * 1000L * 1000L};
    ::nanosleep(&step, nullptr);
}

// The open makes a new file, never through a link (O_CREAT | O_EXCL).
bool makesNew(int flags)
{
    return (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
}

// The place's name holds a pipe.
bool holdsPipe(const platform::WritePlace& place)
{
    struct stat status{};
    return place.Look(status) == 0 && S_ISFIFO(status.st_mode);
}

} // namespace

OutputTarget::~OutputTarget()
{
    Close();
}

bool OutputTarget::IsWrittenInto(const struct stat& status)
{
    return S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode);
}

bool OutputTarget::NamesPipe(const QString& path)
{
    platform::WritePlace place;
    return place.Reach(QFile::encodeName(path).constData()) == 0 && holdsPipe(place);
}

int OutputTarget::Check(const QString& path, platform::WritePlace& place)
{
    if (const int failed = place.Reach(QFile::encodeName(path).constData()); failed != 0)
        return failed;
    struct stat status{};
    if (const int failed = place.Look(status); failed != 0)
        return failed == ENOENT ? 0 : failed;
    return place.Allow(status);
}

int OutputTarget::Open(const QString& path, int flags)
{
    Close();
    if (path.isEmpty())
        return ENOENT;
    const QByteArray name = QFile::encodeName(path);
    // A new file never goes through a link: a name that holds one is taken.
    if (const int failed = Reach(name, !makesNew(flags)); failed != 0)
        return failed;
    return OpenPlace(name, flags);
}

int OutputTarget::Reach(const QByteArray& path, bool followLast)
{
    return platform::ReachedFolder::ReachThrough(m_folder, m_place, path.constData(), followLast);
}

int OutputTarget::OpenPlace(const QByteArray& path, int flags)
{
    const int failed =
        OpenReached([this, flags](int& fd) { return m_place.OpenName(flags, 0666, fd); }, m_place);
    if (failed != ELOOP || makesNew(flags))
        return failed;
    return OpenReached([this, &path, flags](int& fd) { return m_place.Open(path.constData(), flags, 0666, fd); },
                       m_place);
}

int OutputTarget::OpenIn(platform::WritePlace& place, int flags)
{
    Close();
    return OpenReached([&place, flags](int& fd) { return place.OpenName(flags, 0666, fd); }, place);
}

int OutputTarget::OpenReached(const std::function<int(int&)>& open, platform::WritePlace& place)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const int failed = open(m_fd);
        if (failed == 0)
            break;
        // Never blocking on a pipe without a reader: it is looked for again until one comes.
        if (failed != ENXIO || !holdsPipe(place) || waited.elapsed() >= m_rules.readerWaitMs)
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
    return 0;
}

int OutputTarget::OpenUnlessPipe(const QString& path, int flags, bool& pipe)
{
    Close();
    pipe = false;
    if (path.isEmpty())
        return ENOENT;
    const QByteArray name = QFile::encodeName(path);
    if (const int failed = Reach(name, true); failed != 0)
        return failed;
    // A pipe is left for the caller only as the rule allows it: another user's is refused here.
    struct stat status{};
    if (m_place.Look(status) == 0 && S_ISFIFO(status.st_mode)) {
        if (const int refused = m_place.Allow(status); refused != 0)
            return refused;
        pipe = true;
        return 0;
    }
    const int readerWaitMs = std::exchange(m_rules.readerWaitMs, 0);
    const int failed = OpenPlace(name, flags);
    m_rules.readerWaitMs = readerWaitMs;
    // A pipe that came in the name's place meanwhile.
    pipe = failed == 0 ? IsPipe() : failed == ENXIO && holdsPipe(m_place);
    if (!pipe)
        return failed;
    Close();
    return 0;
}

int OutputTarget::WriteAll(int fd, QByteArrayView bytes, const Rules& rules)
{
    return platform::writeAllWaiting(fd, bytes.data(), bytes.size(), rules.stallMs, rules.cancelled);
}

int OutputTarget::Write(QByteArrayView bytes)
{
    if (m_fd < 0)
        return EBADF;
    // Only a pipe's reader can go away under a write: a file or a device is written plainly.
    return IsPipe() ? WriteAll(m_fd, bytes, m_rules) : platform::writeAll(m_fd, bytes.data(), bytes.size());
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
