/*
 * Keeps a transfer queue on disk as one header followed by records of varying length, packed end
 * to end. Records are appended at writeOffset and read at readOffset; completing a record moves
 * the position saved in the header past it. A run that stops before completing a record therefore
 * gets the same one first when the file is opened again. One mutex guards the descriptor, the
 * offsets and the header, and the methods ending in Locked expect it to be held. The lock on the
 * file itself lasts as long as the descriptor stays open.
 */
#include "orvaneftp/engine/transfer/CFtpQueueFile.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens the file for this queue alone, by the rule for names written for the user (never through
// another user's link where other users may write): a lock that another queue holds (in this
// program or another) refuses it with EWOULDBLOCK, before anything in the file is touched. Only a
// regular file is a queue file.
int OpenLocked(platform::WritePlace& place, const QString& path, int flags)
{
    int fd = -1;
    // Open hands its error back as a number, so it is put into errno, where the callers look for
    // it. A file created here is readable and writable by its owner only.
    if (const int failed = place.Open(QFile::encodeName(path).constData(), flags | O_RDWR, 0600, fd); failed != 0) {
        errno = failed;
        return -1;
    }
    struct stat status{};
    int failed = ::fstat(fd, &status) != 0 ? errno : !S_ISREG(status.st_mode) ? EINVAL : 0;
    // LOCK_NB makes a held lock fail at once instead of waiting for the other queue to finish.
    if (failed == 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        failed = errno;
    if (failed != 0) {
        ::close(fd);
        // Set after close, which may change errno itself.
        errno = failed;
        return -1;
    }
    return fd;
}

// Stores the lowest byte first, whatever the machine's own order: 0x1234 with size 4 becomes 34 12
// 00 00.
void QueuePutNumber(QByteArray& bytes, uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

// The stored length counts the closing zero byte, so "ab" is written as length 3 and three bytes,
// seven in all, and an empty text has length 1.
void QueuePutText(QByteArray& bytes, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QueuePutNumber(bytes, uint64_t(utf8.size() + 1), 4);
    bytes.append(utf8);
    bytes.append('\0');
}

bool QueueWriteAt(int fd, uint64_t offset, const char* data, size_t size)
{
    // pwrite may take only part of the data, so the rest is sent again from where it stopped. A
    // count of zero ends the loop as a failure, or it could run forever.
    while (size > 0) {
        const ssize_t count = ::pwrite(fd, data, size, off_t(offset));
        if (count <= 0)
            return false;
        data += count;
        offset += uint64_t(count);
        size -= size_t(count);
    }
    return true;
}

// Reads the numbered fields of a record one by one, from what it read of the file: a piece at a
// time (one read for a record of usual size), never past `end`.
class RecordReader
{
public:
    RecordReader(int fd, uint64_t offset, uint64_t end) : m_fd(fd), m_offset(offset), m_end(end) {}

    // The inverse of QueuePutNumber; value is left untouched when the bytes cannot be had.
    bool Number(uint64_t& value, int size)
    {
        const unsigned char* bytes = Take(uint64_t(size));
        if (bytes == nullptr)
            return false;
        value = 0;
        for (int i = 0; i < size; ++i)
            value |= uint64_t(bytes[i]) << (8 * i);
        return true;
    }
    bool Number32(uint32_t& value)
    {
        uint64_t wide = 0;
        const bool ok = Number(wide, 4);
        value = uint32_t(wide);
        return ok;
    }
    bool Text(QString& text)
    {
        uint64_t length = 0;
        // Even an empty text is written with length 1, so a length of 0 marks a damaged record.
        // The upper limit keeps a damaged length from asking for a huge buffer.
        if (!Number(length, 4) || length == 0 || length > CFtpQueueFile::kMaxText)
            return false;
        const char* bytes = reinterpret_cast<const char*>(Take(length));
        if (bytes == nullptr)
            return false;
        // Ends the text at its first zero byte, normally the closing one; without a zero, the
        // whole length is taken.
        const qsizetype zero = QByteArrayView(bytes, qsizetype(length)).indexOf('\0');
        text = QString::fromUtf8(bytes, zero < 0 ? qsizetype(length) : zero);
        return true;
    }
    uint64_t Offset() const { return m_offset; }

private:
    // The next `size` bytes of the record (read from the file when they are not yet), and the
    // offset moved past them; null past the end or when the file does not read.
    const unsigned char* Take(uint64_t size)
    {
        if (m_offset + size > m_end)
            return nullptr;
        const uint64_t inWindow = m_offset - m_windowStart;
        // Bytes left over in the window are read again with the new piece, so that a field always
        // lies in one block. With a window of 1024 bytes, 1000 of them used, a field of 50 needs
        // 1050, and a new window starts at the current offset. A pointer returned earlier is no
        // longer valid after that.
        if (inWindow + size > uint64_t(m_window.size())) {
            // What is left of the window and the next piece, as much as the record may hold.
            const uint64_t want = std::min<uint64_t>(m_end - m_offset, std::max<uint64_t>(size, kPiece));
            m_window = QByteArray(qsizetype(want), Qt::Uninitialized);
            qsizetype got = 0;
            while (got < m_window.size()) {
                const ssize_t count = ::pread(m_fd, m_window.data() + got, size_t(m_window.size() - got),
                                              off_t(m_offset + uint64_t(got)));
                if (count <= 0)
                    break;
                got += count;
            }
            m_window.truncate(got);
            m_windowStart = m_offset;
            if (uint64_t(got) < size)
                return nullptr;
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(m_window.constData()) + (m_offset - m_windowStart);
        m_offset += size;
        return bytes;
    }

    // A record of usual size reads in one piece.
    static constexpr uint64_t kPiece = 1024;

    // Borrowed from the queue file; the reader does not close it.
    int m_fd;
    uint64_t m_offset;
    uint64_t m_end;
    QByteArray m_window;
    uint64_t m_windowStart = 0;
};

} // namespace

CFtpQueueFile::~CFtpQueueFile()
{
    Close();
}

bool CFtpQueueFile::Create(const QString& path, int* error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An earlier file is closed first, which also gives up its lock: a second descriptor on the
    // same path would otherwise be refused by the queue's own lock.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = OpenLocked(m_place, path, O_CREAT);
    // Emptied only once the lock is held. Opening with O_TRUNC would wipe a file that another
    // queue is still using.
    if (m_fd < 0 || ::ftruncate(m_fd, 0) != 0) {
        if (error != nullptr)
            *error = errno;
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        return false;
    }
    m_path = path;
    header = Header();
    readOffset = writeOffset = kHeaderSize;
    return WriteHeaderLocked();
}

bool CFtpQueueFile::Open(const QString& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd >= 0)
        ::close(m_fd);
    // Without O_CREAT a missing file is a failure, not a new empty queue.
    m_fd = OpenLocked(m_place, path, 0);
    if (m_fd < 0)
        return false;
    m_path = path;
    if (!ReadHeaderLocked()) {
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    return true;
}

// Leaves the file on disk, so that a stopped run can be taken up again; Discard, or Read at the
// end of the queue, removes it.
void CFtpQueueFile::Close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void CFtpQueueFile::Discard()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd < 0)
        return;
    // Removed while still locked: no other queue takes it up in between.
    RemoveLocked();
    ::close(m_fd);
    m_fd = -1;
}

void CFtpQueueFile::RemoveLocked()
{
    // The name the file was opened at, in the folder it was reached in.
    if (m_place.IsReached())
        ::unlinkat(m_place.Folder(), m_place.Name().c_str(), 0);
}

bool CFtpQueueFile::ReadHeaderLocked()
{
    struct stat info {};
    if (::fstat(m_fd, &info) != 0 || info.st_size < off_t(kHeaderSize)
        || info.st_size > off_t(UINT32_MAX))
        return false;
    // The end of the file is taken as the end of the records, so later appends go behind whatever
    // it holds.
    writeOffset = uint32_t(info.st_size);
    RecordReader reader(m_fd, 0, writeOffset);
    uint64_t count = 0, next = 0, restart = 0, marks = 0;
    if (!reader.Number(count, 4) || !reader.Number(next, 4) || !reader.Number(restart, 8)
        || !reader.Number(marks, 4))
        return false;
    // A position equal to writeOffset is valid and means that no record is left to read.
    if (next < kHeaderSize || next > writeOffset)
        return false;
    header.recordCount = uint32_t(count);
    header.nextRecordOffset = uint32_t(next);
    header.restartOffset = restart;
    header.marks = uint32_t(marks);
    readOffset = header.nextRecordOffset;
    return true;
}

bool CFtpQueueFile::WriteHeaderLocked()
{
    if (m_fd < 0)
        return false;
    QByteArray bytes;
    // Field order and sizes must match ReadHeaderLocked: 4, 4, 8, 4 and 4 bytes, 24 in all. The
    // last four are written as zero and not read back.
    QueuePutNumber(bytes, header.recordCount, 4);
    QueuePutNumber(bytes, header.nextRecordOffset, 4);
    QueuePutNumber(bytes, header.restartOffset, 8);
    QueuePutNumber(bytes, header.marks, 4);
    QueuePutNumber(bytes, 0, 4);
    return QueueWriteAt(m_fd, 0, bytes.constData(), size_t(bytes.size()));
}

bool CFtpQueueFile::WriteHeader()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return WriteHeaderLocked();
}

bool CFtpQueueFile::Append(const Record& record)
{
    // The fields go in the order in which ReadRecordLocked takes them, with the flags last because
    // MarkNextRecord finds them by counting back from the record's end.
    QByteArray bytes;
    QueuePutText(bytes, record.sourceFolder);
    QueuePutText(bytes, record.name);
    QueuePutNumber(bytes, record.attributes, 4);
    QueuePutNumber(bytes, record.size, 8);
    QueuePutNumber(bytes, record.modified, 8);
    QueuePutNumber(bytes, record.dateFlags, 4);
    QueuePutText(bytes, record.targetFolder);
    QueuePutNumber(bytes, record.targetModified, 8);
    QueuePutNumber(bytes, record.targetSize, 8);
    QueuePutNumber(bytes, record.flags, 4);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Added in 64 bits because offsets are kept in 32: at 4294967290, a record of 10 bytes is
    // refused instead of wrapping round. After a failed write writeOffset stays put, so the next
    // record overwrites the partial one.
    if (m_fd < 0 || uint64_t(writeOffset) + uint64_t(bytes.size()) > UINT32_MAX
        || !QueueWriteAt(m_fd, writeOffset, bytes.constData(), size_t(bytes.size())))
        return false;
    writeOffset += uint32_t(bytes.size());
    // Counted in memory only; the number reaches the file with the next header write.
    ++header.recordCount;
    return true;
}

bool CFtpQueueFile::Read(Record& record, bool deleteAtEnd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // False means the end of the queue as well as a failure; with deleteAtEnd, reaching the end
    // also removes and closes the file.
    if (m_fd >= 0 && readOffset >= writeOffset) {
        if (deleteAtEnd) {
            // Removed while still locked: no other queue takes it up in between.
            RemoveLocked();
            ::close(m_fd);
            m_fd = -1;
        }
        return false;
    }
    if (header.recordCount == 0 || m_fd < 0)
        return false;
    uint64_t sizeAt = 0, end = 0;
    if (!ReadRecordLocked(readOffset, record, sizeAt, end))
        return false;
    // Only the position in memory moves. The header keeps pointing at this record until
    // CompleteRecord.
    readOffset = uint32_t(end);
    return true;
}

bool CFtpQueueFile::ReadRecordLocked(uint64_t offset, Record& record, uint64_t& sizeAt, uint64_t& end)
{
    RecordReader reader(m_fd, offset, writeOffset);
    uint64_t size = 0, modified = 0, targetModified = 0, targetSize = 0;
    if (!reader.Text(record.sourceFolder) || !reader.Text(record.name) || !reader.Number32(record.attributes))
        return false;
    // Remembered so that UpdateFirstSource can overwrite the size and the time that follows it,
    // without rewriting the record.
    sizeAt = reader.Offset();
    if (!reader.Number(size, 8) || !reader.Number(modified, 8) || !reader.Number32(record.dateFlags)
        || !reader.Text(record.targetFolder) || !reader.Number(targetModified, 8) || !reader.Number(targetSize, 8)
        || !reader.Number32(record.flags))
        return false;
    record.size = size;
    record.modified = modified;
    record.targetModified = targetModified;
    record.targetSize = targetSize;
    end = reader.Offset();
    return true;
}

bool CFtpQueueFile::UpdateFirstSource(uint64_t size, uint64_t modified)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd < 0 || header.recordCount == 0)
        return false;
    Record record;
    uint64_t sizeAt = 0, end = 0;
    // Starts from the header's position, not readOffset, so it reaches the record in work even
    // after Read has passed it.
    if (!ReadRecordLocked(header.nextRecordOffset, record, sizeAt, end))
        return false;
    QByteArray bytes;
    QueuePutNumber(bytes, size, 8);
    QueuePutNumber(bytes, modified, 8);
    // Overwrites exactly 16 bytes, so the record keeps its length and those behind it stay where
    // they are.
    return QueueWriteAt(m_fd, sizeAt, bytes.constData(), size_t(bytes.size()));
}

bool CFtpQueueFile::CompleteRecord()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (header.recordCount > 0)
        --header.recordCount;
    // Everything before readOffset counts as done, so this must be called after a record's Read
    // and before the next one; reading ahead would drop unfinished records from a resumed run.
    header.nextRecordOffset = readOffset;
    // The restart offset and marks belong to the record just finished and must not carry over to
    // the next.
    header.restartOffset = 0;
    header.marks = 0;
    return WriteHeaderLocked();
}

bool CFtpQueueFile::MarkNextRecord(const std::function<bool(const Record&)>& picks, uint32_t flags)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd < 0)
        return false;
    // Looks only at records not yet read, and leaves readOffset alone.
    for (uint64_t offset = readOffset; offset < writeOffset;) {
        Record record;
        uint64_t sizeAt = 0, end = 0;
        if (!ReadRecordLocked(offset, record, sizeAt, end))
            return false;
        // Called with the mutex held, so picks must not call this object's locking methods.
        if (picks(record)) {
            // The flags are the record's last field.
            QByteArray bytes;
            // New flags are added to those already set, and only the first record picked is
            // changed.
            QueuePutNumber(bytes, record.flags | flags, 4);
            return QueueWriteAt(m_fd, end - 4, bytes.constData(), size_t(bytes.size()));
        }
        offset = end;
    }
    return false;
}
