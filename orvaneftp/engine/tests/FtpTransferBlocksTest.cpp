// The blocks that carry file lists (CF_HDROP and "FTP_Dropfiles"), read back with every size
// checked; the queue file's records and its limits; the local names a transfer accepts; and the
// texts of the statistics and the progress dialog.

#include "orvaneftp/engine/transfer/TransferAmountText.h"
#include "orvaneftp/engine/transfer/CFtpDataSource.h"
#include "orvaneftp/engine/transfer/CFtpQueue.h"
#include "orvaneftp/engine/transfer/CFtpQueueFile.h"
#include "orvaneftp/engine/transfer/FtpDropList.h"
#include "testsupport/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

// Copies the bytes because the offset need not be aligned for a 32-bit read. The value is in the
// machine's byte order, and the caller must make sure that four bytes exist at the offset.
uint32_t WordAt(const QByteArray& block, int offset)
{
    uint32_t value = 0;
    std::memcpy(&value, block.constData() + offset, 4);
    return value;
}

TEST(FtpDropBlocks, LocalPathsFollowTheHeaderEachWithItsZero)
{
    CFtpDataSource source;
    ASSERT_TRUE(source.AddLocalFile("/home/a.txt", CFtpDataSource::kDropCopy));
    ASSERT_TRUE(source.AddLocalFile("/tmp/b", CFtpDataSource::kDropMove));
    const QByteArray block = source.RenderData(CFtpDataSource::kHdrop);
    // The first word is the offset of the paths, which start right behind the 20-byte header.
    EXPECT_EQ(WordAt(block, 0), 20u);
    // The length is given because the text contains zeros: 11 + 1 for the first path, 6 + 1 for
    // the second, and one more zero to end the list, 20 in all.
    EXPECT_EQ(block.mid(20), QByteArray("/home/a.txt\0/tmp/b\0\0", 20));
    // There is one effect for the whole source, although the two files were added with different
    // ones.
    EXPECT_EQ(WordAt(source.RenderDropEffect(), 0), 2u);
    EXPECT_TRUE(source.RenderData(CFtpDataSource::kFtpDropFiles).isEmpty());
    QStringList paths;
    ASSERT_TRUE(FtpDropList::ReadLocalPaths(block, paths));
    EXPECT_EQ(paths, QStringList({"/home/a.txt", "/tmp/b"}));
}

TEST(FtpDropBlocks, RemoteRecordsAndTheirFlags)
{
    CFtpDataSource source;
    ASSERT_TRUE(source.AddRemoteFile("peer", "ftp.example", "/pub/a", 10, 0, 0, 0, false, 1));
    // The size is passed as a low and a high word, here 5 and 1, which read back as 4294967301.
    ASSERT_TRUE(source.AddRemoteFile("peer", "ftp.example", "/pub/b", 5, 1, 0x10, 0x1234, true, 1));
    ASSERT_TRUE(source.AddRemoteFile("peer", "ftp.example", "/pub/c", 0, 0, 0, 0, false, 1));
    const QByteArray block = source.RenderData(CFtpDataSource::kFtpDropFiles);
    // A 524-byte head is followed by records of 332 bytes, so the three records start at 524, 856
    // and 1188.
    ASSERT_EQ(block.size(), 524 + 3 * 332);
    EXPECT_EQ(WordAt(block, 0), 3u);
    EXPECT_EQ(WordAt(block, 524), 0x44u);
    // These flags differ from the first record's by 0x20 alone.
    EXPECT_EQ(WordAt(block, 856), 0x64u);
    // The path starts 72 bytes into its record and may fill the remaining 260. Reading it as a C
    // string stops at its zero, so the rest of the field is not compared.
    EXPECT_EQ(QByteArray(block.constData() + 1188 + 72), "/pub/c");
    FtpDropList::RemoteList list;
    ASSERT_TRUE(FtpDropList::ReadRemoteFiles(block, list));
    EXPECT_EQ(list.host, "ftp.example");
    ASSERT_EQ(list.entries.size(), 3u);
    EXPECT_EQ(list.entries[1].size, (uint64_t(1) << 32) | 5);
    EXPECT_EQ(list.entries[1].modified, 0x1234u);
    EXPECT_EQ(list.entries[1].attributes, 0x10u);
    // Texts too long for their fields are refused, not cut.
    EXPECT_FALSE(source.AddRemoteFile("peer", "ftp.example", QString(300, u'x'), 0, 0, 0, 0, false, 1));
    // 260 characters would fill the field completely and leave no room for the closing zero.
    EXPECT_FALSE(CFtpDataSource().AddRemoteFile("peer", QString(260, u'h'), "/a", 0, 0, 0, 0, false, 1));
}

TEST(FtpDropBlocks, BlocksFromOtherProgramsAreCheckedAgainstTheirSize)
{
    FtpDropList::RemoteList list;
    QStringList paths;
    // A count beyond the block, a short block, an offset outside it.
    QByteArray remote(524 + 332, '\0');
    // The block has room for one record but now claims two.
    remote[0] = 2;
    EXPECT_FALSE(FtpDropList::ReadRemoteFiles(remote, list));
    EXPECT_FALSE(FtpDropList::ReadRemoteFiles(QByteArray(100, '\0'), list));
    QByteArray local(24, '\0');
    // The paths are said to start at 200, in a block of 24 bytes.
    local[0] = char(200);
    EXPECT_FALSE(FtpDropList::ReadLocalPaths(local, paths));
    // Texts without their zero end at their field or the block.
    QByteArray unterminated(524 + 332, 'A');
    // The count must be cleared first, since the filler would otherwise make it a huge number; the
    // texts keep theirs and so contain no zero at all.
    std::memset(unterminated.data(), 0, 4);
    unterminated[0] = 1;
    ASSERT_TRUE(FtpDropList::ReadRemoteFiles(unterminated, list));
    // The host stops at the end of its own field, although the letters go on into the bytes behind
    // it.
    EXPECT_EQ(list.host.size(), 260);
    EXPECT_EQ(list.entries[0].path.size(), 260);
    QByteArray open(20, '\0');
    // The offset points just past the header, where the appended path begins; that path ends with
    // the block.
    open[0] = 20;
    open.append("/tmp/no-end");
    ASSERT_TRUE(FtpDropList::ReadLocalPaths(open, paths));
    EXPECT_EQ(paths, QStringList({"/tmp/no-end"}));
}

TEST(FtpQueueFileTest, RecordsAreReadBackCompletedAndTheFileGoesAtTheEnd)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("host.fpq");
    CFtpQueueFile file;
    ASSERT_TRUE(file.Create(path));
    EXPECT_EQ(QFileInfo(path).size(), 24);
    CFtpQueueFile::Record record;
    record.sourceFolder = "/pub/";
    record.name = "sub/a.bin";
    // Needs more than 32 bits (21474836487), so losing the high half would show.
    record.size = (uint64_t(5) << 32) + 7;
    record.targetFolder = "/home/me/";
    record.flags = CFtpQueue::TF_DOWNLOAD;
    ASSERT_TRUE(file.Append(record));
    record.name = "b.bin";
    ASSERT_TRUE(file.Append(record));
    // Written after both records, so that the header read at the reopening counts 2.
    ASSERT_TRUE(file.WriteHeader());
    // The file has to be released first, because an open queue file cannot be opened by a second
    // object.
    file.Close();

    CFtpQueueFile again;
    ASSERT_TRUE(again.Open(path));
    EXPECT_EQ(again.header.recordCount, 2u);
    CFtpQueueFile::Record read;
    ASSERT_TRUE(again.Read(read, true));
    EXPECT_EQ(read.name, "sub/a.bin");
    EXPECT_EQ(read.size, (uint64_t(5) << 32) + 7);
    EXPECT_EQ(read.flags, uint32_t(CFtpQueue::TF_DOWNLOAD));
    // Marks the record just read as done, before the next one is fetched.
    ASSERT_TRUE(again.CompleteRecord());
    ASSERT_TRUE(again.Read(read, true));
    EXPECT_EQ(read.name, "b.bin");
    ASSERT_TRUE(again.CompleteRecord());
    // With both records done there is nothing left to read, and this last attempt also removes the
    // file.
    EXPECT_FALSE(again.Read(read, true));
    EXPECT_FALSE(QFile::exists(path));
}

// A folder run taken up again changes the source's size and time of the first record not done
// (its file changed on the server) and nothing else: the record's other fields, the records
// around it.
TEST(FtpQueueFileTest, TheFirstRecordNotDoneTakesItsSourceAsItIsNow)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("host.fpq");
    CFtpQueueFile file;
    ASSERT_TRUE(file.Create(path));
    CFtpQueueFile::Record record;
    record.sourceFolder = "/pub/";
    record.targetFolder = "/home/me/";
    // Every field checked later gets a value other than zero, so an update that touched the wrong
    // one would be noticed.
    record.size = 100;
    record.modified = 200;
    record.dateFlags = 3;
    record.targetSize = 7;
    record.flags = CFtpQueue::TF_DOWNLOAD;
    for (const char* name : {"box/a.bin", "box/b.bin", "box/c.bin"}) {
        record.name = name;
        ASSERT_TRUE(file.Append(record));
    }
    ASSERT_TRUE(file.WriteHeader());
    CFtpQueueFile::Record read;
    ASSERT_TRUE(file.Read(read, false));
    // With the first record done, "box/b.bin" becomes the one whose source is updated.
    ASSERT_TRUE(file.CompleteRecord());
    ASSERT_TRUE(file.UpdateFirstSource((uint64_t(1) << 33) + 5, 900));
    file.Close();

    CFtpQueueFile again;
    ASSERT_TRUE(again.Open(path));
    const struct
    {
        const char* name;
        uint64_t size;
        uint64_t modified;
    } expected[] = {{"box/b.bin", (uint64_t(1) << 33) + 5, 900}, {"box/c.bin", 100, 200}};
    for (const auto& want : expected) {
        // Reading moves on by itself: no record is completed in this loop, yet the second pass
        // gets "box/c.bin". The first pass starts at "box/b.bin" because the completed record is
        // skipped after reopening.
        ASSERT_TRUE(again.Read(read, false));
        EXPECT_EQ(read.name, want.name);
        EXPECT_EQ(read.size, want.size);
        EXPECT_EQ(read.modified, want.modified);
        EXPECT_EQ(read.dateFlags, 3u);
        EXPECT_EQ(read.targetFolder, "/home/me/");
        EXPECT_EQ(read.targetSize, 7u);
        EXPECT_EQ(read.flags, uint32_t(CFtpQueue::TF_DOWNLOAD));
    }
    EXPECT_FALSE(again.Read(read, false));
}

// A queue file belongs to one queue while it is open: a second queue can neither replace it nor
// take it up, and what the first wrote stays whole; once closed, it is free again.
TEST(FtpQueueFileTest, AnOpenQueueFileIsNeitherReplacedNorSharedByAnotherQueue)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("host.fpq");
    CFtpQueueFile first;
    ASSERT_TRUE(first.Create(path));
    CFtpQueueFile::Record record;
    record.sourceFolder = "/pub/";
    record.name = "kept.bin";
    record.targetFolder = "/home/me/";
    ASSERT_TRUE(first.Append(record));
    ASSERT_TRUE(first.WriteHeader());

    CFtpQueueFile second;
    int error = 0;
    EXPECT_FALSE(second.Create(path, &error));
    // The refusal is reported as a file in use, which a caller can tell apart from other errors.
    EXPECT_EQ(error, EWOULDBLOCK);
    EXPECT_FALSE(second.Open(path));
    CFtpQueueFile::Record read;
    // Goes back to the first record, right behind the header, so the read below tests what is in
    // the file after both refused attempts.
    first.readOffset = CFtpQueueFile::kHeaderSize;
    ASSERT_TRUE(first.Read(read, false)) << "the first queue's file was truncated";
    EXPECT_EQ(read.name, "kept.bin");

    first.Close();
    ASSERT_TRUE(second.Open(path));
    EXPECT_EQ(second.header.recordCount, 1u);
}

TEST(FtpQueueFileTest, HugeLengthsAndBadHeadersAreRefused)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("bad.fpq");
    QByteArray bytes(24, '\0');
    bytes[0] = 1;
    // Puts the next record at offset 24, directly behind the header and inside the 28-byte file.
    // The header is therefore accepted, and the bad length is met only when the record is read.
    bytes[4] = 24;
    bytes.append("\xff\xff\xff\x7f", 4); // a text length of 2 GB
    testfiles::writeBytes(path, bytes);
    CFtpQueueFile file;
    ASSERT_TRUE(file.Open(path));
    CFtpQueueFile::Record record;
    EXPECT_FALSE(file.Read(record, false));
    file.Close();
    // 200 lies outside the 28 bytes, so this time the opening itself fails.
    bytes[4] = char(200); // the next record beyond the end
    testfiles::writeBytes(path, bytes);
    EXPECT_FALSE(file.Open(path));
    // Ten bytes cannot hold the 24-byte header.
    testfiles::writeBytes(path, QByteArray(10, '\0'));
    EXPECT_FALSE(file.Open(path));
}

TEST(FtpQueueNames, OnlyNamesInsideTheTargetFolderAreAccepted)
{
    // Refused are absolute paths, empty parts ("a//b", "sub/"), "." and "..", also when
    // backslashes separate the parts. "sub/../../a" starts harmlessly but climbs out of the
    // folder. "..." is an ordinary name and is accepted.
    const struct
    {
        const char* path;
        bool safe;
    } cases[] = {
        {"a.txt", true},       {"sub/a.txt", true},   {"../a.txt", false}, {"sub/../../a", false},
        {"/etc/passwd", false}, {"", false},          {"a//b", false},     {"..", false},
        {".", false},          {"a\\..\\b", false},   {"sub/", false},     {"...", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFtpQueue::IsSafeRelativePath(QString::fromUtf8(c.path)), c.safe) << c.path;
}

TEST(FtpQueueTexts, StatisticsAndProgressAmounts)
{
    // Part seconds are dropped before dividing: 28 bytes in 1.9 seconds count as 28 / 1, and zero
    // seconds give a rate of 0.0 instead of a division by zero. 1000 bytes stay in bytes, while
    // 102400 / 1024 gives 100.0 Kbytes. 3725 seconds are 3600 + 120 + 5, and 500 / 3725 rounds to
    // 0.1.
    const struct
    {
        uint64_t bytes;
        int64_t microseconds;
        const char* line;
    } runs[] = {
        {0, 0, "0 bytes transferred in 0 sec (0.0 bytes/sec.)"},
        // The rate is over the whole seconds shown: none under a second.
        {28, 2500, "28 bytes transferred in 0 sec (0.0 bytes/sec.)"},
        {28, 1900000, "28 bytes transferred in 1 sec (28.0 bytes/sec.)"},
        {1000, 0, "1000 bytes transferred in 0 sec (0.0 bytes/sec.)"},
        {102400, 10000000, "100.0 Kbytes transferred in 10 sec (10.0 Kbytes/sec.)"},
        {500, 3725000000, "500 bytes transferred in 1 hour 2 min 5 sec (0.1 bytes/sec.)"},
    };
    for (const auto& run : runs)
        EXPECT_EQ(TransferAmountText::Statistics(run.bytes, run.microseconds), run.line) << run.bytes;
    // 1536 bytes are one and a half kilobytes and show as 2, so the fraction is not simply cut
    // off.
    EXPECT_EQ(TransferAmountText::Kilobytes(1536), "2KB");
    EXPECT_EQ(TransferAmountText::Kilobytes(1500 * 1024), "1,500KB");
    // The product is 2560000000, too large for a 32-bit int, so it is worked out in 64 bits.
    EXPECT_EQ(TransferAmountText::Kilobytes(uint64_t(2500000) * 1024), "2,500,000KB");
    EXPECT_EQ(TransferAmountText::Duration(59), "59 secs");
    // Larger units appear once they are reached, and the unit names stay plural even for 1.
    EXPECT_EQ(TransferAmountText::Duration(61), "1 mins 1 secs");
    EXPECT_EQ(TransferAmountText::Duration(3661), "1 hours 1 mins 1 secs");
}

} // namespace
