#include "common/printing/WholeOutputFile.h"

#include "common/printing/NewOutputFile.h"
#include "common/printing/OutputTarget.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// A name for a hidden file beside the named one, one of many: the caller makes it exclusively.
QString hiddenNameBeside(const QString& folder, const QString& fileName)
{
    return folder + QStringLiteral("/.") + fileName + u'.'
           + QString::number(QRandomGenerator::global()->generate(), 36) + QStringLiteral(".part");
}

// Where Replace renames its output to: the named file's own path, or for a link to a regular file
// the file it leads to (the link stays); the path also when nothing is there yet. Empty for
// anything else, which the output is written into. With `ownTargetsOnly` a link is followed only
// as OutputTarget's rule allows (the failure is the errno, else 0).
QString renameTargetOf(const QString& path, bool ownTargetsOnly, int& failed)
{
    failed = 0;
    QString named = path;
    if (ownTargetsOnly) {
        if ((failed = OutputTarget::CheckOwnTarget(path, named)) != 0)
            return QString();
    }
    const QByteArray name = encoded(named);
    struct stat status{};
    if (::lstat(name.constData(), &status) != 0)
        return errno == ENOENT ? QFileInfo(named).absoluteFilePath() : QString();
    if (S_ISREG(status.st_mode))
        return QFileInfo(named).absoluteFilePath();
    if (!S_ISLNK(status.st_mode) || ::stat(name.constData(), &status) != 0
        || !S_ISREG(status.st_mode))
        return QString();
    char* real = ::realpath(name.constData(), nullptr);
    if (!real)
        return QString();
    const QString resolved = QFile::decodeName(real);
    ::free(real);
    return resolved;
}

// The owner and permission bits of `like` on the file, as far as this user may set them.
void takeOwnerAndMode(int fd, const struct stat& like)
{
    (void)::fchown(fd, like.st_uid, like.st_gid);
    (void)::fchmod(fd, like.st_mode & 07777);
}

} // namespace

WholeOutputFile::~WholeOutputFile()
{
    Discard();
}

int WholeOutputFile::Open(const QString& path, Mode mode, const QString& ownFolder)
{
    Discard();
    if (path.isEmpty())
        return ENOENT;
    m_path = path;
    m_mode = mode;
    m_renameTarget.clear();
    bool beside = false;
    if (mode == Mode::Append || mode == Mode::AppendOrNew) {
        // Checked now, not opened: a missing file fails the job before it prints, unless the
        // output may make it; a pipe's reader sees nothing until the output is there.
        QString named;
        if (m_ownTargetsOnly) {
            if (const int refused = OutputTarget::CheckOwnTarget(path, named); refused != 0)
                return refused;
        }
        const QByteArray name = encoded(path);
        struct stat status{};
        if (::stat(name.constData(), &status) != 0) {
            if (mode == Mode::Append || errno != ENOENT)
                return errno;
            beside = true;
        } else if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0) {
            return errno;
        }
    } else if (mode == Mode::Replace) {
        // A file renamed over another must be in its folder.
        int refused = 0;
        m_renameTarget = renameTargetOf(path, m_ownTargetsOnly, refused);
        if (refused != 0)
            return refused;
        beside = !m_renameTarget.isEmpty();
    } else {
        // A new file never goes through a link (a name that holds one is taken); a pipe or a
        // device there is written into, when the rule allows it.
        beside = !OutputTarget::NamesWrittenInto(path);
        QString named;
        if (!beside && m_ownTargetsOnly) {
            if (const int refused = OutputTarget::CheckOwnTarget(path, named); refused != 0)
                return refused;
        }
    }
    const QFileInfo info(m_renameTarget.isEmpty() ? path : m_renameTarget);
    const QString folder = beside              ? info.absolutePath()
                           : ownFolder.isEmpty() ? QDir::tempPath()
                                                 : QFileInfo(ownFolder).absoluteFilePath();
    int fd = ::open(encoded(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        const int error = errno;
        Discard();
        return error;
    }
    // A file system without unnamed files: a hidden one in the folder.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        const QString name = hiddenNameBeside(folder, info.fileName());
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
    else if (m_mode == Mode::New)
        failed = CommitNewOrInto(path);
    else if (m_mode == Mode::Replace && !m_renameTarget.isEmpty())
        failed = CommitByRename();
    else if (m_mode == Mode::AppendOrNew)
        failed = CommitAppendOrNew();
    else
        failed = CommitInto();
    Discard();
    return failed;
}

int WholeOutputFile::CommitNewOrInto(QString& path)
{
    // A pipe or a device under the name is written into; a file there takes a numbered name.
    if (OutputTarget::NamesWrittenInto(m_path)) {
        if (const int failed = CommitInto(); failed != EEXIST)
            return failed;
    }
    return CommitNew(path);
}

int WholeOutputFile::CommitNew(QString& path)
{
    // The first free name now: one that a cut print never took.
    for (int number = 1; number <= kMostOutputNumbers; ++number) {
        const QString candidate = NumberedOutputName(m_path, number);
        const int failed = CreateAs(candidate);
        if (failed == EEXIST)
            continue;
        if (failed == 0)
            path = candidate;
        return failed;
    }
    return EEXIST;
}

int WholeOutputFile::CommitAppendOrNew()
{
    // A file is there (it stayed, or it came while the job printed): the output goes at its end.
    // That is asked first, as a folder the user may not write refuses even a name that is taken.
    struct stat status{};
    if (::stat(encoded(m_path).constData(), &status) == 0)
        return CommitInto();
    const int failed = CreateAs(m_path);
    return failed == EEXIST ? CommitInto() : failed;
}

int WholeOutputFile::CreateAs(const QString& name)
{
    const int failed = LinkAs(name);
    if (failed == 0 || failed == EEXIST)
        return failed;
    // Linking is not to be had here: the bytes go into a new file of the name.
    const QByteArray target = encoded(name);
    const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0666);
    if (fd < 0)
        return errno;
    struct stat own{};
    if (::fstat(m_file.handle(), &own) == 0)
        takeOwnerAndMode(fd, own);
    int copied = CopyTo(fd);
    if (copied == 0 && ::fdatasync(fd) != 0 && errno != EINVAL)
        copied = errno;
    if (::close(fd) != 0 && copied == 0)
        copied = errno;
    if (copied != 0)
        ::unlink(target.constData());
    return copied;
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

int WholeOutputFile::CommitByRename()
{
    const QByteArray target = encoded(m_renameTarget);
    struct stat before{};
    const bool existed = ::lstat(target.constData(), &before) == 0;
    if (!existed && errno != ENOENT)
        return errno;
    // What became a device or a pipe while the job printed is written into.
    if (existed && !S_ISREG(before.st_mode))
        return CommitInto();
    // A file this user may not write stays as it is, as it would if written into.
    if (existed && ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
        return errno;
    // The replaced file's owner and permissions go to its successor.
    if (existed)
        takeOwnerAndMode(m_file.handle(), before);
    QString hidden;
    if (const int failed = NameBeside(hidden); failed != 0)
        return failed;
    const QByteArray hiddenName = encoded(hidden);
    if (::rename(hiddenName.constData(), target.constData()) != 0) {
        const int failed = errno;
        ::unlink(hiddenName.constData());
        if (hidden == m_temporaryName)
            m_temporaryName.clear();
        return failed;
    }
    if (hidden == m_temporaryName)
        m_temporaryName.clear();
    // The new name on the disk too.
    const int folder = ::open(encoded(QFileInfo(m_renameTarget).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    return 0;
}

int WholeOutputFile::NameBeside(QString& hidden)
{
    if (!m_temporaryName.isEmpty()) {
        hidden = m_temporaryName;
        return 0;
    }
    const QFileInfo info(m_renameTarget);
    int failed = EEXIST;
    for (int attempt = 0; failed == EEXIST && attempt < 100; ++attempt) {
        hidden = hiddenNameBeside(info.absolutePath(), info.fileName());
        failed = CreateAs(hidden);
    }
    return failed;
}

int WholeOutputFile::CommitInto()
{
    const bool over = m_mode == Mode::Replace || m_mode == Mode::New;
    // Whatever the name holds now: a file removed or moved while the job printed is not written.
    // A pipe without a reader is waited for a moment, never blocked on.
    const int flags = m_mode == Mode::Replace ? O_CREAT | O_TRUNC
                      : m_mode == Mode::New   ? 0
                                              : O_APPEND;
    OutputTarget target(TargetRules());
    if (const int failed = target.Open(m_path, flags); failed != 0)
        return failed;
    const struct stat before = target.Status();
    // A new file's name that came to hold a file meanwhile is not written over.
    if (m_mode == Mode::New && !OutputTarget::IsWrittenInto(before))
        return EEXIST;
    const bool regular = S_ISREG(before.st_mode);
    int failed = CopyTo(target.Handle());
    // Nothing of a job that did not get there whole: an appended file is cut back to where it
    // ended.
    if (failed != 0 && regular && !over)
        (void)::ftruncate(target.Handle(), before.st_size);
    if (const int closed = target.Close(); closed != 0 && failed == 0)
        failed = closed;
    return failed;
}

OutputTarget::Rules WholeOutputFile::TargetRules() const
{
    OutputTarget::Rules rules;
    rules.ownTargetsOnly = m_ownTargetsOnly;
    rules.cancelled = m_cancelled;
    return rules;
}

int WholeOutputFile::CopyTo(int target)
{
    const int source = m_file.handle();
    if (::lseek(source, 0, SEEK_SET) < 0)
        return errno;
    const OutputTarget::Rules rules = TargetRules();
    // Into a pipe in pieces of what it takes at once, so that its reader's progress is told.
    struct stat into{};
    struct stat output{};
    const bool pipe = m_pipeProgress && ::fstat(target, &into) == 0 && S_ISFIFO(into.st_mode)
                      && ::fstat(source, &output) == 0;
    const std::int64_t size = pipe ? output.st_size : 0;
    std::int64_t done = 0;
    const auto tell = [&] {
        int unread = 0;
        if (::ioctl(target, FIONREAD, &unread) != 0)
            unread = 0;
        m_pipeProgress(done, std::max<std::int64_t>(0, done - unread), size);
    };
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    const qsizetype piece = pipe ? PIPE_BUF : buffer.size();
    for (;;) {
        const ssize_t got = ::read(source, buffer.data(), static_cast<size_t>(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            break;
        for (qsizetype at = 0; at < got; at += piece) {
            const qsizetype length = std::min<qsizetype>(piece, got - at);
            if (const int failed = OutputTarget::WriteAll(
                    target, QByteArrayView(buffer.constData() + at, length), rules);
                failed != 0) {
                if (pipe)
                    tell();
                return failed;
            }
            done += length;
            if (pipe)
                tell();
        }
    }
    return 0;
}

void WholeOutputFile::Discard()
{
    if (m_file.isOpen())
        m_file.close();
    if (!m_temporaryName.isEmpty()) {
        ::unlink(encoded(m_temporaryName).constData());
        m_temporaryName.clear();
    }
}
