#pragma once
// Files, folders, links and pipes laid out by root in UnprivilegedRun's prepare step, owned by the user the test runs as
// (nobody) or by another user (uid 4242: never root, whose own links the write rule trusts). Each
// is made with exactly the mode given (the umask does not apply) and true when it was.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace planted {

constexpr uid_t kNobody = 65534;
constexpr uid_t kOther = 4242;

// The folder's group is the owner's own (the user's number), unless another is given.
inline bool folder(const QString& path, mode_t mode, uid_t owner, gid_t group = gid_t(-1))
{
    const QByteArray name = QFile::encodeName(path);
    return ::mkdir(name.constData(), 0700) == 0
           && ::chown(name.constData(), owner, group == gid_t(-1) ? gid_t(owner) : group) == 0
           && ::chmod(name.constData(), mode) == 0;
}

inline bool link(const QString& target, const QString& path, uid_t owner)
{
    const QByteArray name = QFile::encodeName(path);
    return ::symlink(QFile::encodeName(target).constData(), name.constData()) == 0
           && ::lchown(name.constData(), owner, owner) == 0;
}

inline bool fifo(const QString& path, uid_t owner)
{
    const QByteArray name = QFile::encodeName(path);
    return ::mkfifo(name.constData(), 0600) == 0 && ::chown(name.constData(), owner, owner) == 0
           && ::chmod(name.constData(), 0666) == 0;
}

inline bool file(const QString& path, const QByteArray& bytes, mode_t mode, uid_t owner)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), std::size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written && ::chown(name.constData(), owner, owner) == 0
           && ::chmod(name.constData(), mode) == 0;
}

// An access ACL that lets another user (uid 4242) write the path, given with setfacl as an
// administrator gives one; true when setfacl did.
inline bool aclLettingOtherWrite(const QString& path)
{
    return QProcess::execute(QStringLiteral("setfacl"),
                             {QStringLiteral("-m"), QStringLiteral("u:%1:rwx").arg(kOther), path})
           == 0;
}

} // namespace planted
