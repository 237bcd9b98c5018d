#pragma once

#include "platform/WritePlace.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>

// The queue file of a session's transfer queue: a 24-byte header (records left, offset of the
// first record not completed, bytes of that record already on the target, a word of marks on that
// record's transfer, reserved) and the records back to back. Numbers little-endian, texts UTF-8 with a length that counts their zero.
// Every read, append and header write runs under one lock, so a list appended by another thread
// never interleaves with the worker's reads; every length read from the file is capped before
// anything is allocated for it. An open file is locked (flock) for its queue alone: another
// queue, of this program or another, can neither open nor replace it meanwhile. The file is
// opened, and removed, by the rule for names written for the user (platform::WritePlace).
class CFtpQueueFile
{
public:
    static constexpr uint32_t kHeaderSize = 24;
    // The longest text a record may hold, its zero included.
    static constexpr uint32_t kMaxText = 8192;

    // Marks of the first record not completed (header bytes 16-19; old files hold 0 there).
    // kUploadBegun: its upload's transfer command (STOR, APPE) went to the server and was not
    // refused, so the file of that name on the server is the run's own, whatever bytes it holds.
    static constexpr uint32_t kUploadBegun = 0x1;

    struct Header
    {
        uint32_t recordCount = 0;
        uint32_t nextRecordOffset = kHeaderSize;
        uint64_t restartOffset = 0;
        uint32_t marks = 0;
    };

    // Bits of a record's attributes and of its date flags.
    static constexpr uint32_t kFolderAttribute = 0x10;
    static constexpr uint32_t kDateKnown = 0x80000000u;

    struct Record
    {
        QString sourceFolder;
        QString name;
        uint32_t attributes = 0;
        uint64_t size = 0;
        uint64_t modified = 0;
        uint32_t dateFlags = 0;
        QString targetFolder;
        uint64_t targetModified = 0;
        uint64_t targetSize = 0;
        uint32_t flags = 0;
    };

    CFtpQueueFile() = default;
    ~CFtpQueueFile();
    CFtpQueueFile(const CFtpQueueFile&) = delete;
    CFtpQueueFile& operator=(const CFtpQueueFile&) = delete;

    // Creates the file anew (mode 0600) with a fresh header; the system's error number on failure
    // (EWOULDBLOCK: another queue holds the file).
    bool Create(const QString& path, int* error = nullptr);
    // Opens an existing file that no other queue holds and reads its header.
    bool Open(const QString& path);
    void Close();
    // Removes the file and closes it: nothing of it is to be resumed.
    void Discard();
    bool IsOpen() const { return m_fd >= 0; }
    const QString& Path() const { return m_path; }

    bool WriteHeader();
    // Appends a record at the end; the header on disk is not rewritten. False on a write error.
    bool Append(const Record& record);
    // The record at the read offset, which moves past it. At the end (read offset = end) with
    // deleteAtEnd the file is closed and removed. False when none was read.
    bool Read(Record& record, bool deleteAtEnd);
    // The source's size and time in the first record not completed, as the source is now.
    bool UpdateFirstSource(uint64_t size, uint64_t modified);
    // Marks the record just read as completed and writes the header (its marks cleared).
    bool CompleteRecord();
    // Adds `flags` to the flags of the first record not read yet that `picks` chooses, in the
    // file: what a run learnt of a later record stays for a run that takes the queue up again.
    // False when none is chosen, or the file does not read or write.
    bool MarkNextRecord(const std::function<bool(const Record&)>& picks, uint32_t flags);

    Header header;
    uint32_t readOffset = kHeaderSize;
    uint32_t writeOffset = kHeaderSize;

    std::mutex& Lock() { return m_mutex; }

private:
    bool ReadHeaderLocked();
    bool WriteHeaderLocked();
    // The whole record at `offset`: false when it does not read whole. `sizeAt` gets where its
    // source's size lies (the time follows it), `end` where the record ends.
    bool ReadRecordLocked(uint64_t offset, Record& record, uint64_t& sizeAt, uint64_t& end);
    void RemoveLocked();

    std::mutex m_mutex;
    // Where the open file was reached: the folder and the name it is removed by.
    platform::WritePlace m_place;
    int m_fd = -1;
    QString m_path;
};
