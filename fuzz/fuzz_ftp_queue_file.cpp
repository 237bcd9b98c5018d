// Queue files (".fpq") as they come from disk. Whatever the bytes, the header is refused or read
// within the file, every record either reads whole or stops the reading, no text is longer than
// the cap, and the read offset never passes the end; the first record's source size and time, and
// its flags, are changed in place exactly where that record reads whole.
#include "fuzz/FuzzSupport.h"

#include "orvaneftp/engine/transfer/CFtpQueueFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QString path =
        QDir::tempPath() + QStringLiteral("/fuzz_ftp_queue_file_%1.fpq").arg(::getpid());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    CFtpQueueFile queue;
    if (queue.Open(path)) {
        FUZZ_CHECK(queue.readOffset >= CFtpQueueFile::kHeaderSize && queue.readOffset <= size);
        // A folder run taken up again gives the first record the source's size and time as they
        // are now: written within the file, and read back as written.
        constexpr uint64_t kSize = 0x0102030405060708, kModified = 0x1112131415161718;
        const bool updated = queue.UpdateFirstSource(kSize, kModified);
        FUZZ_CHECK(QFileInfo(path).size() == qint64(size));
        // What a run learnt of a later record goes into that record's flags in place.
        constexpr uint32_t kMark = 0x04000000;
        const bool marked = queue.MarkNextRecord([](const CFtpQueueFile::Record&) { return true; }, kMark);
        FUZZ_CHECK(QFileInfo(path).size() == qint64(size));
        CFtpQueueFile::Record record;
        const bool read = queue.Read(record, false);
        FUZZ_CHECK(read == updated);
        if (read) {
            FUZZ_CHECK(record.size == kSize && record.modified == kModified);
            FUZZ_CHECK(marked && (record.flags & kMark) != 0);
            queue.readOffset = queue.header.nextRecordOffset;
        }
        for (int count = 0; count < 10000 && queue.Read(record, false); ++count) {
            FUZZ_CHECK(queue.readOffset <= size);
            for (const QString* text : {&record.sourceFolder, &record.name, &record.targetFolder})
                FUZZ_CHECK(text->toUtf8().size() < qsizetype(CFtpQueueFile::kMaxText));
            FUZZ_CHECK(queue.CompleteRecord());
        }
        queue.Close();
    }
    QFile::remove(path);
    return 0;
}
