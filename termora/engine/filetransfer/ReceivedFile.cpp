#include "termora/engine/filetransfer/ReceivedFile.h"

#include "common/ResourceText.h"
#include "platform/FileWriting.h"
#include "termora/engine/SessionStringIds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The file a name stands for: symbolic links followed (a link to a file not there yet names
// where the file is to be made).
QString FinalName(const QString& name)
{
    QFileInfo file(name);
    for (int links = 0; file.isSymLink() && links < 16; ++links)
        file.setFile(file.symLinkTarget());
    return file.filePath();
}

// The letters createUniqueFile adds after the stem.
constexpr int kUniqueLetters = 6;

// The stem of the temporary file beside the PC file: its name and a point, the name cut (at a
// character's start) so that stem and letters stay within the file system's longest name.
QByteArray TemporaryStem(const QFileInfo& info)
{
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    long longest = ::pathconf(folder.constData(), _PC_NAME_MAX);
    if (longest <= 0)
        longest = NAME_MAX;
    QByteArray name = QFile::encodeName(info.fileName());
    const qsizetype room = qsizetype(longest) - 1 - kUniqueLetters;
    if (name.size() > room) {
        qsizetype cut = std::max<qsizetype>(room, 0);
        // UTF-8 continuation bytes are 10xxxxxx: cut before the character they belong to.
        while (cut > 0 && (std::uint8_t(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.truncate(cut);
    }
    return QFile::encodeName(info.dir().path()) + '/' + name + '.';
}

// No new file could be made in the folder itself (as opposed to a name or a device error).
bool FolderRefusesNewFiles(int error)
{
    return error == EACCES || error == EPERM || error == EROFS || error == EDQUOT
        || error == ENOSPC;
}

// Where the received bytes go when the PC file's folder takes no new file: the user's cache
// folder and the temporary folder, one on the PC file's file system first.
QList<QByteArray> ElsewhereFolders(dev_t device)
{
    QList<QByteArray> folders;
    for (const QString& folder :
         {QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation), QDir::tempPath()}) {
        const QByteArray name = QFile::encodeName(folder);
        struct stat info {};
        if (folder.isEmpty() || folders.contains(name) || ::stat(name.constData(), &info) != 0
            || !S_ISDIR(info.st_mode))
            continue;
        if (info.st_dev == device)
            folders.prepend(name);
        else
            folders.append(name);
    }
    return folders;
}

} // namespace

ReceivedFile::~ReceivedFile()
{
    Discard();
}

bool ReceivedFile::Open(const QString& pcFile, Mode mode)
{
    Discard();
    m_pcFile = mode == Mode::Replace ? FinalName(pcFile) : pcFile;
    m_mode = mode;
    m_pending.clear();
    m_failed = false;
    m_error.clear();
    m_inPlace = false;
    m_inPlaceOffered = false;
    m_keptLength = 0;
    m_emptied = false;
    mode_t permissions = 0666; // less the umask, which open applies
    struct stat existing {};
    const QByteArray target = QFile::encodeName(m_pcFile);
    const bool exists = ::stat(target.constData(), &existing) == 0;
    // A PC file that may not be written is not replaced either (a rename would get past it).
    if (mode == Mode::Replace && exists && ::access(target.constData(), W_OK) != 0)
        return Fail(errno);
    if (mode == Mode::Append) {
        // Append needs the file (it is not made here).
        const int probe = ::open(target.constData(), O_WRONLY | O_CLOEXEC);
        if (probe < 0)
            return Fail(errno);
        ::close(probe);
        permissions = 0600;
    }
    const QByteArray stem = TemporaryStem(QFileInfo(m_pcFile));
    const int descriptor = platform::createUniqueFile(stem, QByteArray(), permissions, &m_temporaryPath);
    if (descriptor < 0) {
        const int error = errno;
        if (!exists || !S_ISREG(existing.st_mode) || !FolderRefusesNewFiles(error))
            return Fail(error);
        if (OpenElsewhere(existing.st_dev, 0600))
            return true;
        // Only the PC file itself is left (writable: checked above); it is written when the
        // caller says so.
        m_inPlaceOffered = true;
        m_createError = error;
        return Fail(error);
    }
    m_descriptor = descriptor;
    // A replaced file keeps its permissions.
    if (mode == Mode::Replace && exists && S_ISREG(existing.st_mode))
        ::fchmod(descriptor, existing.st_mode & 07777);
    return true;
}

bool ReceivedFile::OpenElsewhere(dev_t device, mode_t permissions)
{
    for (const QByteArray& folder : ElsewhereFolders(device)) {
        const int descriptor = platform::createUniqueFile(folder + "/termora-download.", QByteArray(),
                                                          permissions, &m_temporaryPath);
        if (descriptor >= 0) {
            m_descriptor = descriptor;
            m_elsewhere = true;
            return true;
        }
    }
    m_temporaryPath.clear();
    return false;
}

bool ReceivedFile::OpenInPlace()
{
    if (!m_inPlaceOffered || m_descriptor >= 0)
        return false;
    m_inPlaceOffered = false;
    m_failed = false;
    m_error.clear();
    const int descriptor = ::open(QFile::encodeName(m_pcFile).constData(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0)
        return Fail(m_createError);
    const off_t end = m_mode == Mode::Append ? ::lseek(descriptor, 0, SEEK_END) : 0;
    if (end < 0) {
        const int error = errno;
        ::close(descriptor);
        return Fail(error);
    }
    m_descriptor = descriptor;
    m_inPlace = true;
    m_keptLength = end;
    return true;
}

bool ReceivedFile::Fail(int error)
{
    return Fail(error, m_inPlace && (m_mode == Mode::Append || m_emptied));
}

bool ReceivedFile::Fail(int error, bool pcFileWritten)
{
    m_failed = true;
    if (m_error.isEmpty()) {
        m_error = ErrorText(error);
        // What the PC file holds now is not what it held before.
        if (pcFileWritten)
            m_error += LoadResourceString(sessiontext::TransferWrittenInPlace);
    }
    return false;
}

bool ReceivedFile::WriteOut(const char* bytes, qsizetype count)
{
    if (m_failed || m_descriptor < 0)
        return false;
    // The replaced PC file keeps its old content until the first bytes arrive.
    if (m_inPlace && m_mode == Mode::Replace && !m_emptied && count > 0) {
        m_emptied = true;
        if (::ftruncate(m_descriptor, 0) != 0)
            return Fail(errno);
    }
    const int error = platform::writeAll(m_descriptor, bytes, count);
    return error == 0 || Fail(error);
}

bool ReceivedFile::Write(const char* bytes, qsizetype count)
{
    if (m_failed || m_descriptor < 0)
        return false;
    if (count <= 0)
        return true;
    m_pending.append(bytes, count);
    if (m_pending.size() < kBufferBytes)
        return true;
    const qsizetype whole = m_pending.size() - m_pending.size() % kBufferBytes;
    const bool written = WriteOut(m_pending.constData(), whole);
    m_pending.remove(0, whole);
    return written;
}

bool ReceivedFile::Flush()
{
    if (m_failed || m_descriptor < 0)
        return false;
    const bool written = WriteOut(m_pending.constData(), m_pending.size());
    m_pending.clear();
    return written;
}

bool ReceivedFile::Commit()
{
    if (m_descriptor < 0)
        return false;
    bool done = Flush();
    if (m_inPlace) {
        // An empty download still empties a replaced file.
        if (done && m_mode == Mode::Replace && !m_emptied && ::ftruncate(m_descriptor, 0) != 0)
            done = Fail(errno);
        if (::close(std::exchange(m_descriptor, -1)) != 0 && done)
            done = Fail(errno);
        // The bytes are where they belong: nothing is cut back.
        m_inPlace = false;
        Discard();
        return done;
    }
    ::close(std::exchange(m_descriptor, -1));
    if (done && m_mode == Mode::Replace && !m_elsewhere) {
        if (::rename(m_temporaryPath.constData(), QFile::encodeName(m_pcFile).constData()) == 0)
            m_temporaryPath.clear();
        else
            done = Fail(errno);
    } else if (done) {
        done = CopyIntoPcFile();
    }
    Discard();
    return done;
}

bool ReceivedFile::CopyIntoPcFile()
{
    const int source = ::open(m_temporaryPath.constData(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return Fail(errno);
    const int target = ::open(QFile::encodeName(m_pcFile).constData(), O_WRONLY | O_CLOEXEC);
    if (target < 0) {
        const int error = errno;
        ::close(source);
        return Fail(error);
    }
    const bool replace = m_mode == Mode::Replace;
    struct stat sourceInfo {};
    struct stat targetInfo {};
    int error = ::fstat(source, &sourceInfo) == 0 && ::fstat(target, &targetInfo) == 0 ? 0 : errno;
    const off_t kept = targetInfo.st_size;
    if (error == 0 && replace && sourceInfo.st_size > 0) {
        // Room for the whole download first: a disk without it leaves the PC file as it was.
        const int reserved = ::posix_fallocate(target, 0, sourceInfo.st_size);
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL)
            error = reserved;
    } else if (error == 0 && !replace && ::lseek(target, 0, SEEK_END) < 0) {
        error = errno;
    }
    bool written = false;
    QByteArray block(kBufferBytes, Qt::Uninitialized);
    while (error == 0) {
        const ssize_t got = ::read(source, block.data(), std::size_t(block.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error = got < 0 ? errno : 0;
            break;
        }
        written = true;
        error = platform::writeAll(target, block.constData(), got);
    }
    if (error == 0 && replace && ::ftruncate(target, sourceInfo.st_size) != 0)
        error = errno;
    if (error != 0 && (!replace || !written)) {
        // Appended bytes, or the room reserved, are taken back: the error of the copy is the one
        // told, whatever the cut gives.
        [[maybe_unused]] const int cut = ::ftruncate(target, kept);
    }
    if (::close(target) != 0 && error == 0)
        error = errno;
    ::close(source);
    // Bytes written over a replaced file's own: the failure says so.
    return error == 0 || Fail(error, replace && written);
}

void ReceivedFile::Discard()
{
    // An append written in place is taken back; a replaced file emptied keeps all that arrived
    // (what still waits in the buffer too), not a part of it.
    if (ChangedInPlace() && m_descriptor >= 0 && !m_failed && !m_pending.isEmpty())
        WriteOut(m_pending.constData(), m_pending.size());
    if (m_inPlace && m_descriptor >= 0 && m_mode == Mode::Append) {
        [[maybe_unused]] const int cut = ::ftruncate(m_descriptor, off_t(m_keptLength));
    }
    m_inPlace = false;
    m_elsewhere = false;
    if (m_descriptor >= 0)
        ::close(std::exchange(m_descriptor, -1));
    if (!m_temporaryPath.isEmpty())
        ::unlink(std::exchange(m_temporaryPath, QByteArray()).constData());
    m_pending.clear();
}
