#include "termora/engine/filetransfer/ReceivedFile.h"

#include "platform/FileWriting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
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
    const QFileInfo info(m_pcFile);
    const QByteArray stem = QFile::encodeName(info.dir().filePath(info.fileName())) + '.';
    const int descriptor = platform::createUniqueFile(stem, QByteArray(), permissions, &m_temporaryPath);
    if (descriptor < 0)
        return Fail(errno);
    m_descriptor = descriptor;
    // A replaced file keeps its permissions.
    if (mode == Mode::Replace && exists && S_ISREG(existing.st_mode))
        ::fchmod(descriptor, existing.st_mode & 07777);
    return true;
}

bool ReceivedFile::Fail(int error)
{
    m_failed = true;
    if (m_error.isEmpty())
        m_error = ErrorText(error);
    return false;
}

bool ReceivedFile::WriteOut(const char* bytes, qsizetype count)
{
    if (m_failed || m_descriptor < 0)
        return false;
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
    ::close(std::exchange(m_descriptor, -1));
    if (done && m_mode == Mode::Replace) {
        if (::rename(m_temporaryPath.constData(), QFile::encodeName(m_pcFile).constData()) == 0)
            m_temporaryPath.clear();
        else
            done = Fail(errno);
    } else if (done) {
        done = AppendToPcFile();
    }
    Discard();
    return done;
}

bool ReceivedFile::AppendToPcFile()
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
    // Whole or not at all: a copy that fails cuts the PC file back to its length.
    const off_t kept = ::lseek(target, 0, SEEK_END);
    int error = kept < 0 ? errno : 0;
    QByteArray block(kBufferBytes, Qt::Uninitialized);
    while (error == 0) {
        const ssize_t got = ::read(source, block.data(), std::size_t(block.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error = got < 0 ? errno : 0;
            break;
        }
        error = platform::writeAll(target, block.constData(), got);
    }
    if (error != 0 && kept >= 0) {
        // The error of the copy is the one told, whatever the cut gives.
        [[maybe_unused]] const int cut = ::ftruncate(target, kept);
    }
    ::close(target);
    ::close(source);
    return error == 0 || Fail(error);
}

void ReceivedFile::Discard()
{
    if (m_descriptor >= 0)
        ::close(std::exchange(m_descriptor, -1));
    if (!m_temporaryPath.isEmpty())
        ::unlink(std::exchange(m_temporaryPath, QByteArray()).constData());
    m_pending.clear();
}
