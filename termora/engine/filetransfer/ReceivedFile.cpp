#include "termora/engine/filetransfer/ReceivedFile.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/WriteFailureText.h"
#include "platform/FileWriting.h"
#include "termora/engine/SessionStringIds.h"

#include <QDir>
#include <QFile>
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

// The letters createUniqueFileAt adds after the stem.
constexpr int kUniqueLetters = 6;
// How long a pipe's reader may take nothing before the download's write fails.
constexpr int kPipeStallMs = 5000;

// The stem of the temporary file beside the PC file (a name in its folder): the PC file's name and
// a point, the name cut (at a character's start) so that stem and letters stay within the
// longest name the folder's file system takes.
QByteArray TemporaryStem(int folder, const std::string& pcName)
{
    long longest = ::fpathconf(folder, _PC_NAME_MAX);
    if (longest <= 0)
        longest = NAME_MAX;
    QByteArray name = QByteArray::fromStdString(pcName);
    const qsizetype room = qsizetype(longest) - 1 - kUniqueLetters;
    if (name.size() > room) {
        qsizetype cut = std::max<qsizetype>(room, 0);
        // UTF-8 continuation bytes are 10xxxxxx: cut before the character they belong to.
        while (cut > 0 && (std::uint8_t(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.truncate(cut);
    }
    return name + '.';
}

// No new file could be made in the folder itself (as opposed to a name or a device error).
bool FolderRefusesNewFiles(int error)
{
    return error == EACCES || error == EPERM || error == EROFS || error == EDQUOT
        || error == ENOSPC;
}

// A pipe or a device: written into, never given a new file in its place.
bool WrittenInto(const struct stat& status)
{
    return S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode);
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
    m_pcFile = pcFile;
    m_mode = mode;
    m_place = platform::WritePlace();
    m_pending.clear();
    m_failed = false;
    m_error.clear();
    m_inPlace = false;
    m_inPlaceOffered = false;
    m_keptLength = 0;
    m_emptied = false;
    // The name and every folder above it by the rule; a link it allows is followed, so that a
    // link is replaced where it points.
    if (const int failed = m_place.Reach(QFile::encodeName(pcFile).constData()); failed != 0)
        return Fail(failed);
    struct stat existing {};
    const int looked = m_place.Look(existing);
    if (looked != 0 && looked != ENOENT)
        return Fail(looked);
    const bool exists = looked == 0;
    if (exists) {
        // A link that came to the name since it was reached.
        if (S_ISLNK(existing.st_mode))
            return Fail(ELOOP);
        if (S_ISDIR(existing.st_mode))
            return Fail(EISDIR);
        if (const int refused = m_place.Allow(existing); refused != 0)
            return Fail(refused);
        // A PC file that may not be written is not replaced either (a rename would get past it).
        if (::faccessat(m_place.Folder(), m_place.Name().c_str(), W_OK, 0) != 0)
            return Fail(errno);
    } else if (mode == Mode::Append) {
        // Append needs the file (it is not made here).
        return Fail(ENOENT);
    }
    if (exists && WrittenInto(existing)) {
        // The user's pipe or device takes the bytes as they arrive; a pipe without a reader fails
        // now, without waiting.
        m_stream = true;
        int descriptor = -1;
        if (const int failed = OpenPcFile(descriptor); failed != 0)
            return Fail(failed);
        m_descriptor = descriptor;
        return true;
    }
    // A new file gets 0666 less the umask; an appended download waits in a file of the user's.
    const int descriptor = OpenBeside(mode == Mode::Append ? 0600 : 0666);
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
    if (mode == Mode::Replace && exists)
        ::fchmod(descriptor, existing.st_mode & 07777);
    return true;
}

int ReceivedFile::OpenBeside(mode_t permissions)
{
    return platform::createUniqueFileAt(m_place.Folder(),
                                        TemporaryStem(m_place.Folder(), m_place.Name()),
                                        QByteArray(), permissions, &m_temporaryName);
}

int ReceivedFile::OpenPcFile(int& descriptor)
{
    // Nothing is made here, and nothing waits: a pipe without a reader fails with ENXIO.
    return m_place.OpenName(0, 0, descriptor);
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
    int descriptor = -1;
    if (OpenPcFile(descriptor) != 0)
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
        // What the rule refused is named; a pipe that takes nothing is said as such.
        m_error = WriteRefusalText(m_place);
        if (m_error.isEmpty())
            m_error = m_stream && error == ENXIO
                          ? FormatString(LoadResourceString(sessiontext::NoPipeReader), m_pcFile)
                          : ErrorText(error);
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
    const int error = m_stream
                          ? platform::writeAllWaiting(m_descriptor, bytes, count, kPipeStallMs, {})
                          : platform::writeAll(m_descriptor, bytes, count);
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
    if (m_stream) {
        // The pipe's reader, or the device, has had every byte.
        if (::close(std::exchange(m_descriptor, -1)) != 0 && done && errno != EINTR)
            done = Fail(errno);
        Discard();
        return done;
    }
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
        // Renamed within the folder reached at Open; what another user put at the name since is
        // not replaced.
        const int folder = m_place.Folder();
        struct stat now {};
        int failed = m_place.Look(now);
        failed = failed == ENOENT ? 0 : failed == 0 ? m_place.Allow(now) : failed;
        if (failed == 0
            && ::renameat(folder, m_temporaryName.constData(), folder, m_place.Name().c_str()) != 0)
            failed = errno;
        if (failed == 0)
            m_temporaryName.clear();
        else
            done = Fail(failed);
    } else if (done) {
        done = CopyIntoPcFile();
    }
    Discard();
    return done;
}

bool ReceivedFile::CopyIntoPcFile()
{
    const int source =
        m_elsewhere ? ::open(m_temporaryPath.constData(), O_RDONLY | O_CLOEXEC)
                    : ::openat(m_place.Folder(), m_temporaryName.constData(),
                               O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (source < 0)
        return Fail(errno);
    int target = -1;
    if (const int failed = OpenPcFile(target); failed != 0) {
        ::close(source);
        return Fail(failed);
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
    m_stream = false;
    if (m_descriptor >= 0)
        ::close(std::exchange(m_descriptor, -1));
    if (!m_temporaryName.isEmpty() && m_place.IsReached())
        ::unlinkat(m_place.Folder(), m_temporaryName.constData(), 0);
    m_temporaryName.clear();
    if (!m_temporaryPath.isEmpty())
        ::unlink(std::exchange(m_temporaryPath, QByteArray()).constData());
    m_pending.clear();
}
