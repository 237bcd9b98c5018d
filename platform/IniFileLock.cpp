#include "platform/IniFileLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

IniFileLock::IniFileLock(const QString& path)
{
    if (path.contains(QChar(0))) {
        m_error = EINVAL;
        return;
    }
    if ((m_error = m_place.Reach(QFile::encodeName(path).constData())) != 0)
        return;
    m_lockName = '.' + QByteArray::fromStdString(m_place.Name()) + ".lock";
    const int folder = m_place.Folder();

    for (;;) {
        const int fd = ::openat(folder, m_lockName.constData(),
                                O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) {
            m_error = errno;
            return;
        }
        // Another user's file at the lock's name, where others may write the folder, is not
        // taken (nor a pipe or anything but a file).
        struct stat held;
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)
            || (m_error = m_place.Allow(held)) != 0) {
            if (m_error == 0)
                m_error = S_ISREG(held.st_mode) ? errno : EINVAL;
            ::close(fd);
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
        // file keeps nobody out, and the one now at the name is the lock.
        struct stat current;
        if (::fstatat(folder, m_lockName.constData(), &current, AT_SYMLINK_NOFOLLOW) == 0) {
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
    ::unlinkat(m_place.Folder(), m_lockName.constData(), 0);
    ::close(m_fd);
}

} // namespace platform
