#include "platform/FileWriting.h"

#include "platform/IniFileLock.h"

#include <QFile>

#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int writeAll(int descriptor, const char* bytes, qsizetype count)
{
    while (count > 0) {
        const ssize_t written = ::write(descriptor, bytes, std::size_t(count));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return ENOSPC;
        bytes += written;
        count -= written;
    }
    return 0;
}

int createUniqueFile(const QByteArray& prefix, const QByteArray& suffix, mode_t mode,
                     QByteArray* path)
{
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = prefix;
        for (int i = 0; i < 6; ++i)
            name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
        name += suffix;
        const int descriptor = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (descriptor >= 0) {
            *path = name;
            return descriptor;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// Writes the file through a temporary file in its folder and a rename, so a reader sees either the
// old or the new text, never a part. An existing file keeps its mode (and, where allowed, its
// owner); a new one gets 0666 less the umask, or 0600 when it will hold secrets. A file without
// any write permission bit is read-only and is refused, as Windows refuses to write a file with the
// read-only attribute. Folders are not created. Returns 0 or errno.
int writeFileAtomically(const QString& path, const QByteArray& data, bool secret)
{
    // A NUL would cut the name short for the system calls, which would then work on another file.
    if (path.contains(QChar(0)))
        return EINVAL;
    // A link stays a link: the file it points at is replaced.
    const QByteArray target = IniFileLock::targetOf(path);

    struct stat existing;
    const bool exists = ::stat(target.constData(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode))
            return EISDIR;
        if (!S_ISREG(existing.st_mode))
            return EINVAL;
        if ((existing.st_mode & 0222) == 0)
            return EACCES;
        if (::access(target.constData(), W_OK) != 0)
            return errno;
    }

    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/")
                                                                       : target.left(slash);
    const QByteArray base = slash < 0 ? target : target.mid(slash + 1);

    QByteArray temp;
    const int fd = createUniqueFile(folder + "/." + base + ".", ".tmp",
                                    (exists || secret) ? 0600 : 0666, &temp);
    if (fd < 0)
        return errno;

    int error = writeAll(fd, data);
    if (error == 0 && exists) {
        if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
            // Only root may give a file away; anyone else keeps being its owner.
        }
        if (::fchmod(fd, existing.st_mode & 07777) != 0)
            error = errno;
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temp.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp.constData());
        return error;
    }
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);   // the rename itself reaches the disk; a failure here changes nothing
        ::close(folderFd);
    }
    return 0;
}

bool renameCanReplace(const QByteArray& path, const struct stat& existing)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    struct stat info {};
    if (::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0
        || ::stat(folder.constData(), &info) != 0)
        return false;
    // Root may replace any file of a sticky folder; anyone else only one the rule above allows.
    const uid_t user = ::geteuid();
    return !(info.st_mode & S_ISVTX) || user == 0 || existing.st_uid == user || info.st_uid == user;
}

} // namespace platform
