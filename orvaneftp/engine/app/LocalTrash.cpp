#include "orvaneftp/engine/app/LocalTrash.h"

#include "platform/WritePlace.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder of the trash, the user's own that no other user may write (made when missing), as
// reached (`place`): its descriptor for the *at calls, or -errno.
int OpenTrashFolder(const QString& path, platform::WritePlace& place)
{
    if (const int failed = place.MakeOwnFolder(QFile::encodeName(path).constData(), 0700); failed != 0)
        return -failed;
    const int fd = ::openat(place.Folder(), place.Name().c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return fd >= 0 ? fd : -errno;
}

// The name in the trash: the file's own, else "base.N.ext" for N = 2, 3, ... (the info file
// is created exclusively, so two programs never pick the same name).
int ReserveInfoFile(int infoFolder, int filesFolder, const QString& name, const QByteArray& text, QString& chosen)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int number = 1; number < 10000; ++number) {
        chosen = number == 1 ? name : base + u'.' + QString::number(number) + extension;
        const QByteArray info = QFile::encodeName(chosen + ".trashinfo");
        const int fd = ::openat(infoFolder, info.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
        const int closed = ::close(fd);
        if (!written || closed != 0) {
            const int error = written ? errno : EIO;
            ::unlinkat(infoFolder, info.constData(), 0);
            return error;
        }
        // A file of that name may be in files/ without its info file: take another name.
        struct stat existing {};
        if (::fstatat(filesFolder, QFile::encodeName(chosen).constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
            ::unlinkat(infoFolder, info.constData(), 0);
            continue;
        }
        return 0;
    }
    return EEXIST;
}

} // namespace

namespace LocalTrash {

QString HomeTrash()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || !data.startsWith(u'/'))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/Trash");
}

int MoveToTrash(const QString& path)
{
    QString absolute = QDir::cleanPath(path);
    if (!absolute.startsWith(u'/') || absolute == u'/')
        return EINVAL;
    // The file is reached as the rule for names written for the user walks it: a link another user
    // put at a folder above it, where other users may write, does not lead the move elsewhere.
    platform::WritePlace source;
    if (const int failed = source.Reach(QFile::encodeName(absolute).constData(), false); failed != 0)
        return failed;
    struct stat status {};
    if (const int failed = source.Look(status); failed != 0)
        return failed;
    // The trash is the user's own, and no other user may write it.
    const QString trash = HomeTrash();
    platform::WritePlace filesPlace;
    platform::WritePlace infoPlace;
    const int files = OpenTrashFolder(trash + "/files", filesPlace);
    if (files < 0)
        return -files;
    const int info = OpenTrashFolder(trash + "/info", infoPlace);
    if (info < 0) {
        ::close(files);
        return -info;
    }
    const QByteArray text =
        "[Trash Info]\nPath=" + QUrl::toPercentEncoding(absolute, "/") + "\nDeletionDate="
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1()
        + "\n";
    QString chosen;
    int error = ReserveInfoFile(info, files, QFileInfo(absolute).fileName(), text, chosen);
    if (error == 0) {
        // Only the file looked at, and never over a file of the trash (a file system without that
        // rename: over nothing looked for).
        platform::WritePlace target;
        error = target.ReachIn(filesPlace, QFile::encodeName(chosen).constData(), false);
        if (error == 0) {
            error = source.RenameName(status, target, true);
            if (error == EINVAL)
                error = source.RenameName(status, target, false);
        }
        if (error != 0)
            ::unlinkat(info, QFile::encodeName(chosen + ".trashinfo").constData(), 0);
    }
    ::close(files);
    ::close(info);
    return error;
}

} // namespace LocalTrash
