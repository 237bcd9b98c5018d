#include "platform/SaveFile.h"

#include "platform/FileWriting.h"
#include "platform/FolderClosing.h"

#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// How long a pipe at the name may take nothing before the write gives up.
constexpr int kStallMs = 5000;

} // namespace

SaveFile::SaveFile(const QString& path, bool secret) : m_path(path), m_secret(secret) {}

SaveFile::~SaveFile()
{
    Cancel();
}

int SaveFile::Open()
{
    Cancel();
    // A NUL would cut the name short for the system calls, which would then work on another file.
    if (m_path.contains(QChar(0)))
        return EINVAL;
    if (m_path.isEmpty())
        return ENOENT;
    if (const int failed = m_place.Reach(QFile::encodeName(m_path).constData()); failed != 0)
        return failed;
    const int looked = m_place.Look(m_existing);
    if (looked != 0 && looked != ENOENT)
        return looked;
    m_existed = looked == 0;
    const char* name = m_place.Name().c_str();
    if (m_existed) {
        if (S_ISDIR(m_existing.st_mode))
            return EISDIR;
        if (const int refused = m_place.Allow(m_existing); refused != 0)
            return refused;
        // A read-only file stays as it is.
        if (S_ISREG(m_existing.st_mode) && (m_existing.st_mode & 0222) == 0)
            return EACCES;
        if (::faccessat(m_place.Folder(), name, W_OK, AT_EACCESS) != 0)
            return errno;
    }
    // A new file beside the named one only in a settings folder of the user's own.
    m_byRename = m_place.FolderIsOwn() && (!m_existed || S_ISREG(m_existing.st_mode));
    if (m_byRename) {
        mode_t mode = (m_existed || m_secret) ? 0600 : 0666;
        // In a folder a program keeps, no group or other write whatever the umask.
        if (m_place.FolderIsKept())
            mode = FolderClosing::ClosedMode(mode);
        // The longest name a folder takes (255 bytes) leaves room for what is added around it.
        const QByteArray prefix = '.' + QByteArray::fromStdString(m_place.Name()).left(200) + '.';
        const int fd = createUniqueFileAt(m_place.Folder(), prefix, ".tmp", mode, &m_besideName);
        if (fd < 0) {
            const int failed = errno;
            m_besideName.clear();
            // A folder the user cannot write: a file there that the user may write is written
            // in place.
            if (!m_existed || (failed != EACCES && failed != EPERM && failed != EROFS))
                return failed;
            m_byRename = false;
        } else if (!m_beside.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            ::unlinkat(m_place.Folder(), m_besideName.constData(), 0);
            m_besideName.clear();
            return EIO;
        }
    }
    if (!m_byRename) {
        // Kept where nobody else sees it, however large it grows.
        const int kept = ::open(QFile::encodeName(QDir::tempPath()).constData(),
                                O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (kept < 0 || !m_keptFile.open(kept, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
            if (kept >= 0)
                ::close(kept);
            m_keptBytes.clear();
            m_kept.setBuffer(&m_keptBytes);
            m_kept.open(QIODevice::WriteOnly);
        }
    }
    return 0;
}

QIODevice& SaveFile::Device()
{
    if (m_byRename)
        return m_beside;
    if (m_keptFile.isOpen())
        return m_keptFile;
    return m_kept;
}

int SaveFile::Commit()
{
    if (!m_place.IsReached() || (!m_beside.isOpen() && !m_keptFile.isOpen() && !m_kept.isOpen()))
        return EBADF;
    const int failed = m_byRename ? CommitByRename() : CommitInPlace();
    Cancel();
    return failed;
}

int SaveFile::CommitByRename()
{
    const int fd = m_beside.handle();
    int failed = 0;
    errno = 0;
    if (!m_beside.flush())
        failed = errno != 0 ? errno : EIO;
    if (failed == 0 && m_existed) {
        // Only root may give a file away; anyone else keeps being its owner.
        (void)::fchown(fd, m_existing.st_uid, m_existing.st_gid);
        const mode_t mode = m_existing.st_mode & 07777;
        if (::fchmod(fd, m_place.FolderIsKept() ? FolderClosing::ClosedMode(mode) : mode) != 0)
            failed = errno;
    }
    if (failed == 0 && ::fsync(fd) != 0)
        failed = errno;
    m_beside.close();
    const int folder = m_place.Folder();
    if (failed == 0
        && ::renameat(folder, m_besideName.constData(), folder, m_place.Name().c_str()) != 0)
        failed = errno;
    if (failed != 0)
        return failed;
    m_besideName.clear();
    // The rename itself reaches the disk; a failure here changes nothing.
    const int synced = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (synced >= 0) {
        (void)::fsync(synced);
        ::close(synced);
    }
    return 0;
}

int SaveFile::CommitInPlace()
{
    errno = 0;
    if (m_keptFile.isOpen() && (!m_keptFile.flush() || !m_keptFile.seek(0)))
        return errno != 0 ? errno : EIO;
    m_kept.close();
    int fd = -1;
    if (const int failed = m_place.OpenName(O_CREAT | O_TRUNC, m_secret ? 0600 : 0666, fd); failed != 0)
        return failed;
    struct stat status{};
    int failed = ::fstat(fd, &status) == 0 ? 0 : errno;
    if (failed == 0 && !m_keptFile.isOpen())
        failed = writeAllWaiting(fd, m_keptBytes.constData(), m_keptBytes.size(), kStallMs, {});
    QByteArray piece(256 * 1024, Qt::Uninitialized);
    while (failed == 0 && m_keptFile.isOpen()) {
        const ssize_t got = ::read(m_keptFile.handle(), piece.data(), std::size_t(piece.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            failed = got < 0 ? errno : 0;
            break;
        }
        failed = writeAllWaiting(fd, piece.constData(), got, kStallMs, {});
    }
    if (failed == 0 && S_ISREG(status.st_mode) && ::fsync(fd) != 0)
        failed = errno;
    if (::close(fd) != 0 && failed == 0 && errno != EINTR)
        failed = errno;
    return failed;
}

void SaveFile::Cancel()
{
    if (m_beside.isOpen())
        m_beside.close();
    if (!m_besideName.isEmpty()) {
        ::unlinkat(m_place.Folder(), m_besideName.constData(), 0);
        m_besideName.clear();
    }
    if (m_keptFile.isOpen())
        m_keptFile.close();
    if (m_kept.isOpen())
        m_kept.close();
    m_keptBytes.clear();
}

} // namespace platform
