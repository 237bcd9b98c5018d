#include "orvaneftp/engine/app/LocalTrash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool MakeTrashFolder(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) == 0 || errno == EEXIST)
        return true;
    return false;
}

// The name in the trash: the file's own, else "base.N.ext" for N = 2, 3, ... (the info file
// is created exclusively, so two programs never pick the same name).
int ReserveInfoFile(const QString& trash, const QString& name, const QByteArray& text,
                    QString& chosen)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int number = 1; number < 10000; ++number) {
        chosen = number == 1 ? name : base + u'.' + QString::number(number) + extension;
        const QByteArray info = QFile::encodeName(trash + "/info/" + chosen + ".trashinfo");
        const int fd = ::open(info.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
        const int closed = ::close(fd);
        if (!written || closed != 0) {
            const int error = written ? errno : EIO;
            ::unlink(info.constData());
            return error;
        }
        // A file of that name may be in files/ without its info file: take another name.
        struct stat existing {};
        if (::lstat(QFile::encodeName(trash + "/files/" + chosen).constData(), &existing) == 0) {
            ::unlink(info.constData());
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
    struct stat source {};
    if (::lstat(QFile::encodeName(absolute).constData(), &source) != 0)
        return errno;
    const QString trash = HomeTrash();
    if (!QDir().mkpath(QFileInfo(trash).path()) || !MakeTrashFolder(trash)
        || !MakeTrashFolder(trash + "/files") || !MakeTrashFolder(trash + "/info"))
        return errno != 0 ? errno : EACCES;
    const QByteArray text =
        "[Trash Info]\nPath=" + QUrl::toPercentEncoding(absolute, "/") + "\nDeletionDate="
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1()
        + "\n";
    QString chosen;
    if (const int error = ReserveInfoFile(trash, QFileInfo(absolute).fileName(), text, chosen))
        return error;
    const QByteArray target = QFile::encodeName(trash + "/files/" + chosen);
    if (::rename(QFile::encodeName(absolute).constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(QFile::encodeName(trash + "/info/" + chosen + ".trashinfo").constData());
        return error;
    }
    return 0;
}

} // namespace LocalTrash
