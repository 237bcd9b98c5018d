#include "orvaneftp/engine/transfer/DownloadPartFile.h"

#include "common/WriteFailureText.h"
#include "common/printing/OutputTarget.h"
#include "platform/FileWriting.h"
#include "platform/KeptFile.h"
#include "platform/ReachedFolder.h"
#include "platform/WritePlace.h"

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

using platform::ReachedFolder;
using platform::WritePlace;

QByteArray Encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// The name reached by the rule for names written for the user: its folder held open, a link on
// the way (and at the name, with followLast) followed only as the rule allows; from the folder a
// run keeps when it gives one. 0 or the errno.
int ReachName(const QString& path, WritePlace& place, bool followLast, ReachedFolder* folder)
{
    if (path.isEmpty())
        return ENOENT;
    return ReachedFolder::ReachThrough(folder, place, Encoded(path).constData(), followLast);
}

// What the name holds now, not through a link: 0 or the errno (ENOENT when nothing).
int LookAt(int folder, const std::string& name, struct stat& info)
{
    return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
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

// Whether the name in the place still leads to the open file (no link followed).
bool NameLeadsTo(const WritePlace& place, int fd)
{
    struct stat named {}, opened {};
    return place.IsReached() && LookAt(place.Folder(), place.Name(), named) == 0 && ::fstat(fd, &opened) == 0
           && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// Whether the place's folder takes new files of this user's, and lets them be removed.
bool FolderWritable(const WritePlace& place)
{
    return ::faccessat(place.Folder(), ".", W_OK | X_OK, AT_EACCESS) == 0;
}

// Whether two places lie in one folder.
bool SameFolder(const WritePlace& one, const WritePlace& other)
{
    struct stat a {}, b {};
    return one.IsReached() && other.IsReached() && ::fstat(one.Folder(), &a) == 0 && ::fstat(other.Folder(), &b) == 0
           && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether a rename in the place's folder may replace the file there: the folder takes the user's
// files, and a sticky folder lets only the file's owner, the folder's or root replace it.
bool RenameCanReplace(const WritePlace& place, const struct stat& existing)
{
    struct stat info {};
    if (!FolderWritable(place) || ::fstat(place.Folder(), &info) != 0)
        return false;
    const uid_t user = ::geteuid();
    return !(info.st_mode & S_ISVTX) || user == 0 || existing.st_uid == user || info.st_uid == user;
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

QString FolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// The part's place in the own data folder: named after the target, one per target path.
QString OwnFolderPart(const QString& target, const QString& ownFolder)
{
    if (ownFolder.isEmpty())
        return QString();
    const QByteArray key =
        QCryptographicHash::hash(Encoded(QFileInfo(target).absoluteFilePath()), QCryptographicHash::Sha256).toHex().left(16);
    return DownloadPartFile::PartsFolder(ownFolder) + QFileInfo(target).fileName() + u'.' + QString::fromLatin1(key)
           + QString::fromLatin1(DownloadPartFile::kSuffix);
}

// Where the part of the target lies, and whether that is beside the target (in the folder the
// rule reached it in).
QString PartPath(const QString& target, const QString& ownFolder, ReachedFolder* folder, bool* beside = nullptr)
{
    if (beside != nullptr)
        *beside = false;
    WritePlace place;
    // Beside the target only in a folder the user may write: a part of the user's own left in a
    // folder that no longer takes the user's files could be neither made anew nor given its place.
    if (ReachName(target, place, true, folder) != 0 || !FolderWritable(place))
        return OwnFolderPart(target, ownFolder);
    const std::string name = place.Name() + DownloadPartFile::kSuffix;
    struct stat info {};
    if (LookAt(place.Folder(), name, info) == 0 && !IsOwnPart(info))
        return OwnFolderPart(target, ownFolder);
    if (beside != nullptr)
        *beside = true;
    return QFile::decodeName(QByteArray::fromStdString(place.Path())) + QString::fromLatin1(DownloadPartFile::kSuffix);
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

// Renames within the places' folders without replacing what came to the name meanwhile: 0,
// EEXIST or another errno.
int RenameNew(int fromFolder, const std::string& from, int toFolder, const std::string& to)
{
    if (::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without that rename: a second name, then the first removed.
    if (::linkat(fromFolder, from.c_str(), toFolder, to.c_str(), 0) != 0)
        return errno;
    ::unlinkat(fromFolder, from.c_str(), 0);
    return 0;
}

// The part's bytes in a new file beside the target, which then takes the target's name (over the
// file `existing` names, or as a new name): 0, EEXIST (something came to a new name) or the errno.
int CopyBesideAndRename(int part, off_t size, const WritePlace& target, const struct stat* existing)
{
    QByteArray copyName;
    const int copy = platform::createUniqueFileAt(target.Folder(), '.' + QByteArray::fromStdString(target.Name()) + '.',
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
    const std::string copied = copyName.toStdString();
    if (failed == 0) {
        failed = existing != nullptr
                     ? (::renameat(target.Folder(), copied.c_str(), target.Folder(), target.Name().c_str()) == 0 ? 0 : errno)
                     : RenameNew(target.Folder(), copied, target.Folder(), target.Name());
    }
    if (failed != 0)
        ::unlinkat(target.Folder(), copied.c_str(), 0);
    return failed;
}

// The part's bytes written into the regular file `existing` names, which keeps its inode, owner
// and permissions: 0, EAGAIN when the name holds another file by now, or the errno.
int WriteIntoFile(int part, off_t size, WritePlace& target, const struct stat& existing)
{
    // Never blocking, and by the rule again: a pipe that another user put in the file's place is
    // never opened, one of the user's own is refused as not the file looked at.
    int fd = -1;
    if (const int failed = target.OpenName(0, 0, fd); failed != 0)
        return failed == ELOOP || failed == ENXIO ? EAGAIN : failed;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != existing.st_dev
        || opened.st_ino != existing.st_ino) {
        ::close(fd);
        return EAGAIN;
    }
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

// The part's bytes written into the pipe or device `existing` names, as the printers' output is:
// 0, EAGAIN when the name holds another file by now, or the errno.
int WriteIntoDevice(int part, off_t size, WritePlace& target, const struct stat& existing,
                    const std::function<bool()>& cancelled)
{
    OutputTarget::Rules rules;
    rules.cancelled = cancelled;
    OutputTarget output(std::move(rules));
    if (const int failed = output.OpenIn(target, O_APPEND); failed != 0)
        return failed == ELOOP ? EAGAIN : failed;
    if (output.Status().st_dev != existing.st_dev || output.Status().st_ino != existing.st_ino)
        return EAGAIN;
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

// Why a download may not go to what the reached name holds (`info`, from LookAt), or 0.
int RefusalOf(WritePlace& place, const struct stat& info)
{
    if (S_ISLNK(info.st_mode))
        return ELOOP; // a link that came after the walk is never written through
    if (S_ISDIR(info.st_mode))
        return EISDIR;
    if (S_ISSOCK(info.st_mode))
        return ENXIO;
    // Another user's file, pipe or device where others may write.
    if (place.Allow(info) != 0)
        return EACCES;
    // Never replaced past its permissions, whatever a rename in its folder would allow.
    return ::faccessat(place.Folder(), place.Name().c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

} // namespace

int DownloadPartFile::Refusal(const QString& target, ReachedFolder* folder)
{
    WritePlace place;
    if (const int failed = ReachName(target, place, true, folder); failed != 0)
        return failed;
    struct stat info {};
    if (const int looked = LookAt(place.Folder(), place.Name(), info); looked != 0) {
        if (looked != ENOENT)
            return looked;
        // A new file needs a folder that takes it.
        return FolderWritable(place) ? 0 : errno;
    }
    return RefusalOf(place, info);
}

QString DownloadPartFile::FailureText(const QString& target, int error)
{
    if (error == ENXIO && OutputTarget::NamesPipe(target))
        return QStringLiteral("no program reads the pipe");
    return WriteFailureText(target, error);
}

int DownloadPartFile::Look(const QString& target, struct stat& status, ReachedFolder* folder)
{
    WritePlace place;
    if (const int failed = ReachName(target, place, true, folder); failed != 0)
        return failed;
    return LookAt(place.Folder(), place.Name(), status);
}

QString DownloadPartFile::PathFor(const QString& target, const QString& ownFolder, ReachedFolder* folder)
{
    return PartPath(target, ownFolder, folder);
}

uint64_t DownloadPartFile::ExistingSize(const QString& target, const QString& ownFolder, ReachedFolder* folder)
{
    WritePlace place;
    struct stat info {};
    if (ReachName(PathFor(target, ownFolder, folder), place, false, folder) != 0 || LookAt(place.Folder(), place.Name(), info) != 0
        || !IsOwnPart(info))
        return 0;
    return uint64_t(info.st_size);
}

QString DownloadPartFile::PartsFolder(const QString& ownFolder)
{
    if (ownFolder.isEmpty())
        return QString();
    return ownFolder + (ownFolder.endsWith(u'/') ? QStringLiteral("Parts/") : QStringLiteral("/Parts/"));
}

int DownloadPartFile::Open(const QString& target, const QString& ownFolder, uint64_t restart, QString& path,
                           ReachedFolder* folder, QString* closed, WritePlace::OpenFolder partsFolder)
{
    bool beside = false;
    path = PartPath(target, ownFolder, folder, &beside);
    if (path.isEmpty()) {
        const int refused = Refusal(target, folder);
        return refused != 0 ? -refused : -EACCES;
    }
    WritePlace place;
    if (beside) {
        if (const int failed = ReachName(path, place, false, folder); failed != 0)
            return -failed;
    } else {
        // The own data folder's parts: a folder of this user's alone, the part reached in it.
        WritePlace parts;
        if (const int failed = parts.MakeOwnFolder(Encoded(FolderOf(path)).constData(), 0700, partsFolder);
            failed != 0)
            return -failed;
        platform::KeptFile::Keep(parts);
        if (closed != nullptr)
            *closed = ClosedFolderText(parts);
        if (const int failed = place.ReachIn(parts, Encoded(QFileInfo(path).fileName()).constData(), false);
            failed != 0)
            return -failed;
    }
    const int partFolder = place.Folder();
    const char* name = place.Name().c_str();
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A part of this user's there already is taken up (restart) or made empty, once this run
        // holds it; one that another run fills is left to that run.
        struct stat info {};
        if (const int looked = LookAt(partFolder, place.Name(), info); looked == 0) {
            if (!IsOwnPart(info))
                return -EEXIST;
            const int fd = ::openat(partFolder, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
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
        } else if (looked != ENOENT) {
            return -looked;
        }
        if (restart != 0)
            return -ENOENT;
        const int fd = ::openat(partFolder, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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

void DownloadPartFile::Remove(const QString& path, ReachedFolder* folder)
{
    WritePlace place;
    struct stat info {};
    if (ReachName(path, place, false, folder) != 0 || LookAt(place.Folder(), place.Name(), info) != 0 || !IsOwnPart(info))
        return;
    // Only a part that no run holds: another run's is left to it.
    const int fd = ::openat(place.Folder(), place.Name().c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::fstat(fd, &info) == 0 && IsOwnPart(info) && HoldPart(fd) == 0 && NameLeadsTo(place, fd))
        ::unlinkat(place.Folder(), place.Name().c_str(), 0);
    ::close(fd);
}

void DownloadPartFile::RemoveHeld(int part, const QString& path, ReachedFolder* folder)
{
    WritePlace place;
    if (part >= 0 && ReachName(path, place, false, folder) == 0 && NameLeadsTo(place, part))
        ::unlinkat(place.Folder(), place.Name().c_str(), 0);
}

int DownloadPartFile::Commit(int part, const QString& partPath, const QString& target,
                             const std::function<bool()>& cancelled, ReachedFolder* folder)
{
    struct stat own {};
    if (::fstat(part, &own) != 0)
        return errno;
    const off_t size = own.st_size;
    WritePlace partPlace;
    const bool partReached = ReachName(partPath, partPlace, false, folder) == 0;
    // What the name holds is looked at again when it changed between the look and the write.
    int failed = EAGAIN;
    for (int attempt = 0; attempt < 3 && (failed == EAGAIN || failed == EEXIST); ++attempt) {
        WritePlace place;
        if (const int reached = ReachName(target, place, true, folder); reached != 0)
            return reached;
        // The part's own name takes the target's only in one folder, and only while it still
        // leads to the file this run wrote; else the run's bytes are copied from its descriptor.
        const bool renameable = partReached && SameFolder(partPlace, place) && NameLeadsTo(partPlace, part);
        struct stat existing {};
        if (const int looked = LookAt(place.Folder(), place.Name(), existing); looked != 0) {
            if (looked != ENOENT)
                return looked;
            // A new file: the whole part takes the name.
            if (renameable) {
                if (::fchmod(part, 0666 & ~CurrentUmask()) != 0)
                    return errno;
                failed = RenameNew(partPlace.Folder(), partPlace.Name(), place.Folder(), place.Name());
                if (failed == 0)
                    return 0;
                ::fchmod(part, 0600);
            } else {
                failed = CopyBesideAndRename(part, size, place, nullptr);
            }
            continue;
        }
        if (S_ISLNK(existing.st_mode)) {
            failed = EAGAIN; // a link came after the walk: walked again
            continue;
        }
        if (const int refused = RefusalOf(place, existing); refused != 0)
            return refused;
        if (OutputTarget::IsWrittenInto(existing)) {
            failed = WriteIntoDevice(part, size, place, existing, cancelled);
        } else if (existing.st_uid == ::geteuid() && RenameCanReplace(place, existing)) {
            // The user's own file, which a rename may replace: the old one stays whole until then.
            if (renameable) {
                if (::fchmod(part, existing.st_mode & 07777) != 0)
                    return errno;
                return ::renameat(partPlace.Folder(), partPlace.Name().c_str(), place.Folder(), place.Name().c_str()) == 0
                           ? 0
                           : errno;
            }
            failed = CopyBesideAndRename(part, size, place, &existing);
        } else {
            failed = WriteIntoFile(part, size, place, existing);
        }
    }
    if (failed == 0)
        RemoveHeld(part, partPath, folder);
    return failed;
}
