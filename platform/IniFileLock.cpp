#include "platform/IniFileLock.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QByteArray IniFileLock::targetOf(const QString& path)
{
    QByteArray target = QFile::encodeName(path);
    char resolved[PATH_MAX];
    struct stat linkInfo;
    if (::lstat(target.constData(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)
        && ::realpath(target.constData(), resolved) != nullptr)
        target = resolved;
    return target;
}

IniFileLock::IniFileLock(const QString& path)
{
    if (path.contains(QChar(0))) {
        m_error = EINVAL;
        return;
    }
    const QByteArray target = targetOf(path);
    const qsizetype slash = target.lastIndexOf('/');
    m_lockPath = target.left(slash + 1) + '.' + target.mid(slash + 1) + ".lock";

    for (;;) {
        const int fd = ::open(m_lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                              0600);
        if (fd < 0) {
            m_error = errno;
            return;
        }
        int locked;
        while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locked != 0) {
            // A file system without locks: the write goes on unguarded, as it always did there.
            if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) {
                m_fd = fd;
                return;
            }
            m_error = errno;
            ::close(fd);
            return;
        }
        // The holder before us may have removed the file we waited on: then the lock of that
        // file keeps nobody out, and the one now at the path is the lock.
        struct stat held, current;
        if (::fstat(fd, &held) != 0) {
            m_error = errno;
            ::close(fd);
            return;
        }
        if (::stat(m_lockPath.constData(), &current) == 0) {
            if (held.st_dev == current.st_dev && held.st_ino == current.st_ino) {
                m_fd = fd;
                return;
            }
        } else if (errno != ENOENT) {
            m_error = errno;
            ::close(fd);
            return;
        }
        ::close(fd);
    }
}

IniFileLock::~IniFileLock()
{
    if (m_fd < 0)
        return;
    // Removed while still locked, so whoever waits on it looks again (see above).
    ::unlink(m_lockPath.constData());
    ::close(m_fd);
}

} // namespace platform
