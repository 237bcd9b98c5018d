#pragma once
// A folder in which no new file can be made for its scope, by whoever runs the test, while the
// files already in it may still be written: permission bits r-x for an ordinary user, the
// immutable flag for root (whom permission bits do not stop). Closed() is false when neither
// could be set; the folder is open again at the end of the scope.

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

class ScopedClosedFolder
{
public:
    explicit ScopedClosedFolder(const QString& folder) : m_path(QFile::encodeName(folder))
    {
        if (::geteuid() != 0) {
            m_closed = ::chmod(m_path.constData(), 0555) == 0;
            return;
        }
        m_closed = SetImmutable(true);
    }
    ~ScopedClosedFolder()
    {
        if (!m_closed)
            return;
        if (::geteuid() != 0)
            ::chmod(m_path.constData(), 0755);
        else
            SetImmutable(false);
    }
    ScopedClosedFolder(const ScopedClosedFolder&) = delete;
    ScopedClosedFolder& operator=(const ScopedClosedFolder&) = delete;

    bool Closed() const { return m_closed; }

private:
    bool SetImmutable(bool on) const
    {
        const int descriptor = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(descriptor);
        return done;
    }

    QByteArray m_path;
    bool m_closed = false;
};

} // namespace testsupport
