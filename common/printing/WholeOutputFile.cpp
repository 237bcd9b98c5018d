#include "common/printing/WholeOutputFile.h"

#include "common/printing/NewOutputFile.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// Writes the whole buffer: 0 or the errno.
int writeAll(int fd, const char* bytes, ssize_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, static_cast<size_t>(count));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes += written;
        count -= written;
    }
    return 0;
}

} // namespace

WholeOutputFile::~WholeOutputFile()
{
    Discard();
}

int WholeOutputFile::Open(const QString& path, Mode mode)
{
    Discard();
    if (path.isEmpty())
        return ENOENT;
    m_path = path;
    m_mode = mode;
    if (mode == Mode::Append) {
        // Opened now: a named file that is missing fails the job before it prints.
        m_target = ::open(encoded(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (m_target < 0)
            return errno;
    }
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    int fd = ::open(encoded(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        const int error = errno;
        Discard();
        return error;
    }
    // A file system without unnamed files: a hidden one beside the named file.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        const QString name = folder + QStringLiteral("/.") + info.fileName() + u'.'
                             + QString::number(QRandomGenerator::global()->generate(), 36)
                             + QStringLiteral(".part");
        fd = ::open(encoded(name).constData(),
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
            m_temporaryName = name;
        else if (errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int error = errno;
        Discard();
        return error;
    }
    if (!m_file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        Discard();
        return EIO;
    }
    return 0;
}

int WholeOutputFile::Commit(QString& path)
{
    int failed = 0;
    errno = 0;
    if (!m_file.isOpen())
        failed = EBADF;
    else if (!m_file.flush())
        failed = errno != 0 ? errno : EIO;
    // On the disk before it has a name: a crash never leaves a named file short of its end.
    else if (::fdatasync(m_file.handle()) != 0 && errno != EINVAL)
        failed = errno;
    else
        failed = m_mode == Mode::New ? CommitNew(path) : CommitByCopy();
    Discard();
    return failed;
}

int WholeOutputFile::CommitNew(QString& path)
{
    // The first free name now: one that a cut print never took.
    for (int number = 1; number <= kMostOutputNumbers; ++number) {
        const QString candidate = NumberedOutputName(m_path, number);
        int failed = LinkAs(candidate);
        if (failed != 0 && failed != EEXIST) {
            // Linking is not to be had here: the bytes go into a new file of the name.
            const int fd = ::open(encoded(candidate).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            failed = fd < 0 ? errno : CopyTo(fd);
            if (fd >= 0) {
                if (::close(fd) != 0 && failed == 0)
                    failed = errno;
                if (failed != 0)
                    ::unlink(encoded(candidate).constData());
            }
        }
        if (failed == EEXIST)
            continue;
        if (failed == 0)
            path = candidate;
        return failed;
    }
    return EEXIST;
}

int WholeOutputFile::LinkAs(const QString& name)
{
    const QByteArray target = encoded(name);
    if (!m_temporaryName.isEmpty())
        return ::link(encoded(m_temporaryName).constData(), target.constData()) == 0 ? 0 : errno;
    // An unnamed file is linked through its descriptor: by its /proc entry, or directly where the
    // system allows that.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_file.handle());
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno == EEXIST)
        return EEXIST;
    return ::linkat(m_file.handle(), "", AT_FDCWD, target.constData(), AT_EMPTY_PATH) == 0
               ? 0
               : errno;
}

int WholeOutputFile::CommitByCopy()
{
    const QByteArray name = encoded(m_path);
    const bool replace = m_mode == Mode::Replace;
    const int target = replace ? ::open(name.constData(),
                                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)
                               : m_target;
    if (target < 0)
        return errno;
    struct stat before{};
    const bool regular = ::fstat(target, &before) == 0 && S_ISREG(before.st_mode);
    int failed = CopyTo(target);
    if (failed != 0 && regular) {
        // Nothing of a job that did not get there whole: an appended file is cut back to
        // where it ended, a replaced one goes.
        if (replace)
            ::unlink(name.constData());
        else
            (void)::ftruncate(target, before.st_size);
    }
    if (replace && ::close(target) != 0 && failed == 0)
        failed = errno;
    return failed;
}

int WholeOutputFile::CopyTo(int target)
{
    const int source = m_file.handle();
    if (::lseek(source, 0, SEEK_SET) < 0)
        return errno;
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(source, buffer.data(), static_cast<size_t>(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        if (const int failed = writeAll(target, buffer.constData(), got); failed != 0)
            return failed;
    }
}

void WholeOutputFile::Discard()
{
    if (m_file.isOpen())
        m_file.close();
    if (!m_temporaryName.isEmpty()) {
        ::unlink(encoded(m_temporaryName).constData());
        m_temporaryName.clear();
    }
    if (m_target >= 0) {
        ::close(m_target);
        m_target = -1;
    }
}
