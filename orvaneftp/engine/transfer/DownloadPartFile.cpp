#include "orvaneftp/engine/transfer/DownloadPartFile.h"

#include "common/printing/OutputTarget.h"
#include "platform/FileWriting.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QString FolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// The part's place beside its target.
QString BesidePart(const QString& target)
{
    return target + QString::fromLatin1(DownloadPartFile::kSuffix);
}

// This user's own regular file with no other name: a part that may be taken up, cut or removed.
bool IsOwnPart(const struct stat& info)
{
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1;
}

// The run's hold on the part it fills, a lock of the open file description (so two runs in one
// program exclude each other as two programs do): 0, EBUSY when another run holds the part, or the
// errno. A file system that keeps no locks lets the run go on without one.
int HoldPart(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return 0;
    if (errno == EAGAIN || errno == EACCES)
        return EBUSY;
    return errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP ? 0 : errno;
}

// Whether the name still leads to the open file (no link followed).
bool NameLeadsTo(const QByteArray& name, int fd)
{
    struct stat named {}, opened {};
    return ::lstat(name.constData(), &named) == 0 && ::fstat(fd, &opened) == 0 && named.st_dev == opened.st_dev
           && named.st_ino == opened.st_ino;
}

// Whether the folder takes new files of this user's, and lets them be removed.
bool FolderWritable(const QString& path)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(FolderOf(path)).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

// The process's umask, read without changing it (another thread may be making files).
mode_t CurrentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(value & 0777);
            }
        }
    }
    return 022;
}

// The part's place in the own data folder: named after the target, one per target path.
QString OwnFolderPart(const QString& target, const QString& ownFolder)
{
    if (ownFolder.isEmpty())
        return QString();
    const QByteArray key =
        QCryptographicHash::hash(Encoded(QFileInfo(target).absoluteFilePath()), QCryptographicHash::Sha256).toHex().left(16);
    QString folder = ownFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + QStringLiteral("Parts/") + QFileInfo(target).fileName() + u'.' + QString::fromLatin1(key)
           + QString::fromLatin1(DownloadPartFile::kSuffix);
}

// The folder of the own data folder's parts, this user's alone: 0 or the errno.
int MakePartsFolder(const QString& part)
{
    const QByteArray folder = Encoded(FolderOf(part));
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return errno;
    struct stat info {};
    if (::lstat(folder.constData(), &info) != 0)
        return errno;
    if (!S_ISDIR(info.st_mode))
        return ENOTDIR;
    return info.st_uid == ::geteuid() ? 0 : EPERM;
}

// Every byte of the part, from its start, to the descriptor at the same places: 0 or the errno.
int CopyPart(int part, int target, off_t size)
{
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (off_t offset = 0; offset < size;) {
        const ssize_t got = ::pread(part, buffer.data(), size_t(std::min<off_t>(buffer.size(), size - offset)), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return EIO; // the part shrank under us
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(target, buffer.constData() + done, size_t(got - done), offset + done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return errno;
            if (put == 0)
                return ENOSPC;
            done += put;
        }
        offset += got;
    }
    return 0;
}

// Renames without replacing what came to the name meanwhile: 0, EEXIST or another errno.
int RenameNew(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without that rename: a second name, then the first removed.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

// The part's bytes in a new file beside the target, which then takes the target's name (over the
// file `existing` names, or as a new name): 0, EEXIST (something came to a new name) or the errno.
int CopyBesideAndRename(int part, off_t size, const QString& target, const struct stat* existing)
{
    const QString folder = FolderOf(target);
    QByteArray copyName;
    const int copy = platform::createUniqueFile(Encoded(folder + QStringLiteral("/.") + QFileInfo(target).fileName() + u'.'),
                                                DownloadPartFile::kSuffix, 0600, &copyName);
    if (copy < 0)
        return errno;
    int failed = CopyPart(part, copy, size);
    const mode_t mode = existing != nullptr ? existing->st_mode & 07777 : 0666 & ~CurrentUmask();
    if (failed == 0 && ::fchmod(copy, mode) != 0)
        failed = errno;
    if (failed == 0 && ::fdatasync(copy) != 0 && errno != EINVAL)
        failed = errno;
    if (::close(copy) != 0 && failed == 0)
        failed = errno;
    if (failed == 0) {
        const QByteArray name = Encoded(target);
        failed = existing != nullptr ? (::rename(copyName.constData(), name.constData()) == 0 ? 0 : errno)
                                     : RenameNew(copyName, name);
    }
    if (failed != 0)
        ::unlink(copyName.constData());
    return failed;
}

// The part's bytes written into the regular file `existing` names, which keeps its inode, owner
// and permissions: 0, EAGAIN when the name holds another file by now, or the errno.
int WriteIntoFile(int part, off_t size, const QString& target, const struct stat& existing)
{
    // Never blocking: a pipe that another user put in the file's place opens at once, and is
    // refused as not the file looked at.
    const int fd = ::open(Encoded(target).constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != existing.st_dev
        || opened.st_ino != existing.st_ino) {
        ::close(fd);
        return EAGAIN;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The room first, where the file system can say: a full disk leaves the old bytes as they were.
    int failed = 0;
    if (size > opened.st_size && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0
        && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
        failed = errno;
    if (failed == 0)
        failed = CopyPart(part, fd, size);
    if (failed == 0 && ::ftruncate(fd, size) != 0)
        failed = errno;
    if (failed == 0 && ::fdatasync(fd) != 0 && errno != EINVAL)
        failed = errno;
    if (::close(fd) != 0 && failed == 0 && errno != EINTR)
        failed = errno;
    return failed;
}

// The part's bytes written into a pipe or a device, as the printers' output is.
int WriteIntoDevice(int part, off_t size, const QString& target,
                    const std::function<bool()>& cancelled)
{
    OutputTarget::Rules rules;
    rules.cancelled = cancelled;
    OutputTarget output(std::move(rules));
    if (const int failed = output.Open(target, O_APPEND); failed != 0)
        return failed;
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (off_t offset = 0; offset < size;) {
        const ssize_t got = ::pread(part, buffer.data(), size_t(std::min<off_t>(buffer.size(), size - offset)), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got < 0 ? errno : EIO; // the part shrank under us
        if (const int failed = output.Write(QByteArrayView(buffer.constData(), got)); failed != 0)
            return failed;
        offset += got;
    }
    return output.Close();
}

} // namespace

int DownloadPartFile::Refusal(const QString& target)
{
    const QByteArray name = Encoded(target);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0) {
        if (errno != ENOENT)
            return errno;
        // A new file needs a folder that takes it.
        return FolderWritable(target) ? 0 : errno;
    }
    if (S_ISLNK(info.st_mode))
        return ELOOP; // never written through a link
    if (S_ISDIR(info.st_mode))
        return EISDIR;
    if (S_ISSOCK(info.st_mode))
        return ENXIO;
    // Never replaced past its permissions, whatever a rename in its folder would allow.
    return ::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

QString DownloadPartFile::PathFor(const QString& target, const QString& ownFolder)
{
    const QString beside = BesidePart(target);
    // Beside the target only in a folder the user may write: a part of the user's own left in a
    // folder that no longer takes the user's files could be neither made anew nor given its place.
    if (!FolderWritable(target))
        return OwnFolderPart(target, ownFolder);
    struct stat info {};
    if (::lstat(Encoded(beside).constData(), &info) == 0)
        return IsOwnPart(info) ? beside : OwnFolderPart(target, ownFolder);
    return beside;
}

uint64_t DownloadPartFile::ExistingSize(const QString& target, const QString& ownFolder)
{
    const QString part = PathFor(target, ownFolder);
    struct stat info {};
    if (part.isEmpty() || ::lstat(Encoded(part).constData(), &info) != 0 || !IsOwnPart(info))
        return 0;
    return uint64_t(info.st_size);
}

int DownloadPartFile::Open(const QString& target, const QString& ownFolder, uint64_t restart, QString& path)
{
    path = PathFor(target, ownFolder);
    if (path.isEmpty()) {
        const int refused = Refusal(target);
        return refused != 0 ? -refused : -EACCES;
    }
    if (path != BesidePart(target)) {
        if (const int failed = MakePartsFolder(path); failed != 0)
            return -failed;
    }
    const QByteArray name = Encoded(path);
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A part of this user's there already is taken up (restart) or made empty, once this run
        // holds it; one that another run fills is left to that run.
        struct stat info {};
        if (::lstat(name.constData(), &info) == 0) {
            if (!IsOwnPart(info))
                return -EEXIST;
            const int fd = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                if (errno == ENOENT)
                    continue; // gone meanwhile
                return -errno;
            }
            int failed = 0;
            if (::fstat(fd, &info) != 0)
                failed = errno;
            else if (!IsOwnPart(info))
                failed = EEXIST;
            else
                failed = HoldPart(fd);
            // What lies past the restart point is written again.
            if (failed == 0 && uint64_t(info.st_size) < restart)
                failed = ESPIPE;
            else if (failed == 0
                     && (::fchmod(fd, 0600) != 0 || ::ftruncate(fd, off_t(restart)) != 0
                         || ::lseek(fd, off_t(restart), SEEK_SET) != off_t(restart)))
                failed = errno;
            if (failed != 0) {
                ::close(fd);
                return -failed;
            }
            return fd;
        }
        if (errno != ENOENT)
            return -errno;
        if (restart != 0)
            return -ENOENT;
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue; // another run made it meanwhile
            return -errno;
        }
        // Another run that opened the new part first holds it: it is that run's.
        if (const int failed = HoldPart(fd); failed != 0) {
            ::close(fd);
            return -failed;
        }
        return fd;
    }
    return -EBUSY;
}

void DownloadPartFile::Remove(const QString& path)
{
    const QByteArray name = Encoded(path);
    struct stat info {};
    if (path.isEmpty() || ::lstat(name.constData(), &info) != 0 || !IsOwnPart(info))
        return;
    // Only a part that no run holds: another run's is left to it.
    const int fd = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::fstat(fd, &info) == 0 && IsOwnPart(info) && HoldPart(fd) == 0)
        RemoveHeld(fd, path);
    ::close(fd);
}

void DownloadPartFile::RemoveHeld(int part, const QString& path)
{
    const QByteArray name = Encoded(path);
    if (!path.isEmpty() && part >= 0 && NameLeadsTo(name, part))
        ::unlink(name.constData());
}

int DownloadPartFile::Commit(int part, const QString& partPath, const QString& target,
                             const std::function<bool()>& cancelled)
{
    struct stat own {};
    if (::fstat(part, &own) != 0)
        return errno;
    const off_t size = own.st_size;
    const QByteArray name = Encoded(target);
    const bool beside = FolderOf(partPath) == FolderOf(target);
    // What the name holds is looked at again when it changed between the look and the write.
    int failed = EAGAIN;
    for (int attempt = 0; attempt < 3 && (failed == EAGAIN || failed == EEXIST); ++attempt) {
        struct stat existing {};
        if (::lstat(name.constData(), &existing) != 0) {
            if (errno != ENOENT)
                return errno;
            // A new file: the whole part takes the name.
            if (beside && NameLeadsTo(Encoded(partPath), part)) {
                if (::fchmod(part, 0666 & ~CurrentUmask()) != 0)
                    return errno;
                failed = RenameNew(Encoded(partPath), name);
                if (failed == 0)
                    return 0;
                ::fchmod(part, 0600);
            } else {
                failed = CopyBesideAndRename(part, size, target, nullptr);
            }
            continue;
        }
        if (const int refused = Refusal(target); refused != 0)
            return refused;
        if (OutputTarget::IsWrittenInto(existing)) {
            failed = WriteIntoDevice(part, size, target, cancelled);
        } else if (existing.st_uid == ::geteuid() && platform::renameCanReplace(name, existing)) {
            // The user's own file, which a rename may replace: the old one stays whole until then.
            // Only the file this run wrote is renamed: a name that leads elsewhere by now has the
            // run's bytes copied from its descriptor instead.
            if (beside && NameLeadsTo(Encoded(partPath), part)) {
                if (::fchmod(part, existing.st_mode & 07777) != 0)
                    return errno;
                return ::rename(Encoded(partPath).constData(), name.constData()) == 0 ? 0 : errno;
            }
            failed = CopyBesideAndRename(part, size, target, &existing);
        } else {
            failed = WriteIntoFile(part, size, target, existing);
        }
    }
    if (failed == 0)
        RemoveHeld(part, partPath);
    return failed;
}
