#include "termora/script/ScriptLineReader.h"

#include "common/WriteFailureText.h"
#include "platform/WritePlace.h"
#include "termora/script/ScriptFileReader.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype kReadBytes = 65536;

} // namespace

ScriptLineReader::ScriptLineReader(QString path, qint64 line) : m_path(std::move(path)), m_wanted(line)
{
}

ScriptLineReader::~ScriptLineReader()
{
    Close();
}

int ScriptLineReader::Open()
{
    platform::WritePlace place;
    int fd = -1;
    struct stat status {};
    if (const int failed = place.OpenToRead(QFile::encodeName(m_path).constData(), fd, status);
        failed != 0) {
        m_refusal = ReadRefusalText(place);
        return failed;
    }
    // A folder is no file to read, as the run-time finds it.
    if (S_ISDIR(status.st_mode)) {
        ::close(fd);
        return EACCES;
    }
    if (S_ISREG(status.st_mode)) {
        QFile file;
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return EIO;
        }
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            m_readError = EIO;
            m_done = true;
            return 0;
        }
        Finish(bytes);
        return 0;
    }
    // A pipe stays non-blocking; a device is made so.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_fd = fd;
    ReadStream();
    if (!m_done) {
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
            ReadStream();
            if (m_done && m_whenDone)
                std::exchange(m_whenDone, {})();
        });
    }
    return 0;
}

void ScriptLineReader::ReadStream()
{
    // A pipe's read finds nothing both before its first writer and after its last one: only what
    // poll reports (bytes, or the writers gone) is read, and the end is the end only then.
    pollfd ready {m_fd, POLLIN, 0};
    if (::poll(&ready, 1, 0) <= 0 || !(ready.revents & (POLLIN | POLLHUP | POLLERR)))
        return;
    char buffer[kReadBytes];
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got > 0) {
            m_bytes.append(buffer, got);
            if (const qsizetype end = EndOfWantedLine(); end >= 0) {
                Finish(m_bytes.left(end));
                return;
            }
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (got < 0)
            m_readError = errno;
        Finish(m_bytes);
        return;
    }
}

qsizetype ScriptLineReader::EndOfWantedLine()
{
    // UTF-16 (by its mark) counts line feeds as 16-bit units, anything else as bytes; a first byte
    // that may begin a mark waits for the second.
    if (m_bytes.isEmpty()
        || (m_bytes.size() < 2 && (m_bytes.startsWith('\xFF') || m_bytes.startsWith('\xFE'))))
        return -1;
    const bool littleEndian = m_bytes.startsWith("\xFF\xFE");
    const bool bigEndian = m_bytes.startsWith("\xFE\xFF");
    const qsizetype unit = littleEndian || bigEndian ? 2 : 1;
    if (m_scanned == 0)
        m_scanned = unit == 2 ? 2 : 0;
    for (; m_scanned + unit <= m_bytes.size(); m_scanned += unit) {
        const char first = m_bytes.at(m_scanned);
        const char second = unit == 2 ? m_bytes.at(m_scanned + 1) : '\0';
        const bool lineFeed = unit == 1      ? first == '\n'
                              : littleEndian ? first == '\n' && second == '\0'
                                             : first == '\0' && second == '\n';
        if (lineFeed && ++m_linesSeen == m_wanted)
            return m_scanned + unit;
    }
    return -1;
}

void ScriptLineReader::Finish(const QByteArray& bytes)
{
    Close();
    const QStringList lines = ScriptFileReader::DecodeLines(bytes);
    if (m_readError == 0 && m_wanted <= lines.size())
        m_line = lines[m_wanted - 1];
    m_done = true;
}

void ScriptLineReader::Close()
{
    // The notifier goes before its descriptor; it may be the one calling (its slot runs on).
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier.release()->deleteLater();
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
