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
QByteArray hiddenNameBeside(const QByteArray& fileName)
{
    return '.' + fileName + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36)
           + ".part";
}

// The owner and permission bits of `like` on the file, as far as this user may set them.
void takeOwnerAndMode(int fd, const struct stat& like)
{
    (void)::fchown(fd, like.st_uid, like.st_gid);
    (void)::fchmod(fd, like.st_mode & 07777);
}

// The folder's own descriptor, for the *at calls: a copy of `folder`, or `path` opened.
int folderDescriptor(int folder, const QString& path)
{
    if (folder >= 0)
        return ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    return ::open(encoded(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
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
    m_byRename = false;
    // A new file never goes through a link (a name that holds one is taken); the other modes
    // follow the links the rule allows to the file they write.
    if (const int failed = m_place.Reach(encoded(path).constData(), mode != Mode::New); failed != 0)
        return failed;
    struct stat status{};
    const int looked = m_place.Look(status);
    if (looked != 0 && looked != ENOENT)
        return looked;
    const bool exists = looked == 0;
    if (exists && S_ISDIR(status.st_mode))
        return EISDIR;
    const bool writtenInto = exists && OutputTarget::IsWrittenInto(status);
    // What the output would go into or replace: the rule, now. A file or a link at a new file's
    // name only moves the output to a numbered name.
    if (exists && (mode != Mode::New || writtenInto)) {
        if (const int refused = m_place.Allow(status); refused != 0)
            return refused;
    }
    bool beside = false;
    switch (mode) {
    case Mode::Append:
    case Mode::AppendOrNew:
        // Checked now, not opened: a missing file fails the job before it prints, unless the
        // output may make it; a pipe's reader sees nothing until the output is there.
        if (!exists) {
            if (mode == Mode::Append)
                return ENOENT;
            beside = true;
        } else if (::faccessat(m_place.Folder(), m_place.Name().c_str(), W_OK, AT_EACCESS) != 0) {
            return errno;
        }
        break;
    case Mode::Replace:
        // A file renamed over another must be in its folder; a pipe or a device is written into.
        m_byRename = !exists || S_ISREG(status.st_mode);
        beside = m_byRename;
        break;
    case Mode::New:
        beside = !writtenInto;
        break;
    }
    const QString folder = ownFolder.isEmpty() ? QDir::tempPath() : QFileInfo(ownFolder).absoluteFilePath();
    m_temporaryFolder = folderDescriptor(beside ? m_place.Folder() : -1, folder);
    if (m_temporaryFolder < 0) {
        const int error = errno;
        Discard();
        return error;
    }
    int fd = ::openat(m_temporaryFolder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        const int error = errno;
        Discard();
        return error;
    }
    // A file system without unnamed files: a hidden one in the folder.
    const QByteArray fileName = beside ? QByteArray::fromStdString(m_place.Name()) : QByteArray("output");
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        const QByteArray name = hiddenNameBeside(fileName);
        fd = ::openat(m_temporaryFolder, name.constData(),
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
    else if (m_mode == Mode::Replace && m_byRename)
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
    struct stat status{};
    if (m_place.Look(status) == 0 && OutputTarget::IsWrittenInto(status)) {
        if (const int failed = CommitInto(); failed != EEXIST)
            return failed;
    }
    return CommitNew(path);
}

int WholeOutputFile::CommitNew(QString& path)
{
    // The first free name now: one that a cut print never took.
    const QString name = QFile::decodeName(QByteArray::fromStdString(m_place.Name()));
    for (int number = 1; number <= kMostOutputNumbers; ++number) {
        const int failed = CreateAs(encoded(NumberedOutputName(name, number)));
        if (failed == EEXIST)
            continue;
        if (failed == 0)
            path = NumberedOutputName(m_path, number);
        return failed;
    }
    return EEXIST;
}

int WholeOutputFile::CommitAppendOrNew()
{
    // A file is there (it stayed, or it came while the job printed): the output goes at its end.
    // That is asked first, as a folder the user may not write refuses even a name that is taken.
    struct stat status{};
    if (m_place.Look(status) == 0)
        return CommitInto();
    const int failed = CreateAs(QByteArray::fromStdString(m_place.Name()));
    return failed == EEXIST ? CommitInto() : failed;
}

int WholeOutputFile::CreateAs(const QByteArray& name)
{
    const int failed = LinkAs(name);
    if (failed == 0 || failed == EEXIST)
        return failed;
    // Linking is not to be had here: the bytes go into a new file of the name.
    const int folder = m_place.Folder();
    const int fd = ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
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
        ::unlinkat(folder, name.constData(), 0);
    return copied;
}

int WholeOutputFile::LinkAs(const QByteArray& name)
{
    const int folder = m_place.Folder();
    if (!m_temporaryName.isEmpty()) {
        return ::linkat(m_temporaryFolder, m_temporaryName.constData(), folder, name.constData(), 0) == 0
                   ? 0
                   : errno;
    }
    // An unnamed file is linked through its descriptor: by its /proc entry, or directly where the
    // system allows that.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_file.handle());
    if (::linkat(AT_FDCWD, self.constData(), folder, name.constData(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno == EEXIST)
        return EEXIST;
    return ::linkat(m_file.handle(), "", folder, name.constData(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

int WholeOutputFile::CommitByRename()
{
    const int folder = m_place.Folder();
    const char* target = m_place.Name().c_str();
    struct stat before{};
    const int looked = m_place.Look(before);
    const bool existed = looked == 0;
    if (!existed && looked != ENOENT)
        return looked;
    // What became a device or a pipe while the job printed is written into.
    if (existed && !S_ISREG(before.st_mode))
        return CommitInto();
    if (existed) {
        // What came to the name while the job printed is asked again.
        if (const int refused = m_place.Allow(before); refused != 0)
            return refused;
        // A file this user may not write stays as it is, as it would if written into.
        if (::faccessat(folder, target, W_OK, AT_EACCESS) != 0)
            return errno;
        // The replaced file's owner and permissions go to its successor.
        takeOwnerAndMode(m_file.handle(), before);
    }
    QByteArray hidden;
    if (const int failed = NameBeside(hidden); failed != 0)
        return failed;
    const bool temporary = hidden == m_temporaryName;
    if (::renameat(folder, hidden.constData(), folder, target) != 0) {
        const int failed = errno;
        ::unlinkat(folder, hidden.constData(), 0);
        if (temporary)
            m_temporaryName.clear();
        return failed;
    }
    if (temporary)
        m_temporaryName.clear();
    // The new name on the disk too.
    const int synced = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (synced >= 0) {
        (void)::fsync(synced);
        ::close(synced);
    }
    return 0;
}

int WholeOutputFile::NameBeside(QByteArray& hidden)
{
    // The temporary file is a hidden one of that folder already.
    if (!m_temporaryName.isEmpty()) {
        hidden = m_temporaryName;
        return 0;
    }
    const QByteArray fileName = QByteArray::fromStdString(m_place.Name());
    int failed = EEXIST;
    for (int attempt = 0; failed == EEXIST && attempt < 100; ++attempt) {
        hidden = hiddenNameBeside(fileName);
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
    if (const int failed = target.OpenIn(m_place, flags); failed != 0)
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
        ::unlinkat(m_temporaryFolder, m_temporaryName.constData(), 0);
        m_temporaryName.clear();
    }
    if (m_temporaryFolder >= 0) {
        ::close(m_temporaryFolder);
        m_temporaryFolder = -1;
    }
}
