// The transfer queue's list expansion on its own: a download list turned into records of the
// queue file, names that would leave the target refused, and a stopped run taken up again or
// replaced. The lists hold files only, so no request reaches a server.

#include "orvaneftp/engine/protocol/CFtpCompletionEvent.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/tests/FtpAppSandbox.h"
#include "orvaneftp/engine/transfer/CFtpDataSource.h"
#include "orvaneftp/engine/transfer/CFtpQueue.h"
#include "orvaneftp/engine/transfer/CFtpQueueExpander.h"
#include "orvaneftp/engine/transfer/CFtpQueueFile.h"
#include "orvaneftp/engine/transfer/CFtpRunListings.h"
#include "orvaneftp/engine/transfer/FtpTransferRequest.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace {

using RecordList = std::vector<std::pair<QString, uint64_t>>;

struct RemoteFile
{
    QString path;
    uint64_t size;
};

class FtpQueueExpanderTest : public ::testing::Test, protected FtpAppSandbox
{
protected:
    // A fresh expander on a fresh queue file object, as a new run of the queue has.
    void NewRun()
    {
        expander.reset();
        file = std::make_unique<CFtpQueueFile>();
        totalBytes = 0;
        worst = 200;
        expander = std::make_unique<CFtpQueueExpander>(
            app, session,
            CFtpQueueExpander::Run{*file, [this] { return queueDir.filePath("s.fpq"); },
                                   totalBytes, stopEvent, stopWanted,
                                   [this](int32_t result) { worst = std::max(worst, result); },
                                   listings});
    }

    bool Expand(const std::vector<RemoteFile>& files)
    {
        CFtpDataSource list;
        for (const RemoteFile& f : files) {
            if (!list.AddRemoteFile("s", "h", f.path, uint32_t(f.size), uint32_t(f.size >> 32), 0,
                                    0, false, CFtpDataSource::kDropCopy))
                return false;
        }
        FtpTransferRequest request;
        request.list = list.RenderData(CFtpDataSource::kFtpDropFiles);
        request.format = CFtpDataSource::kFtpDropFiles;
        request.target = target.path();
        return expander->Expand(request);
    }

    // The records of the open queue file from the first one not completed, name and size.
    RecordList Records()
    {
        RecordList records;
        const uint32_t start = file->readOffset;
        file->readOffset = file->header.nextRecordOffset;
        CFtpQueueFile::Record record;
        while (file->Read(record, false))
            records.emplace_back(record.name, record.size);
        file->readOffset = start;
        return records;
    }

    QStringList LogTexts()
    {
        QStringList texts;
        for (const auto& line : session.TakeLogLines())
            texts << line.second;
        return texts;
    }

    QTemporaryDir queueDir;
    QTemporaryDir target;
    CFtpPersistentSession session;
    CFtpCompletionEvent stopEvent;
    std::atomic<bool> stopWanted{false};
    std::atomic<uint64_t> totalBytes{0};
    int32_t worst = 200;
    CFtpRunListings listings;
    std::unique_ptr<CFtpQueueFile> file;
    std::unique_ptr<CFtpQueueExpander> expander;
};

TEST_F(FtpQueueExpanderTest, DownloadListIsQueuedAndNamesThatLeaveTheTargetAreRefused)
{
    NewRun();
    ASSERT_TRUE(Expand({{"/pub/a.txt", 10}, {"/pub/..", 7}, {"/pub/", 8}, {"/pub/b.bin", 20}}));
    EXPECT_EQ(Records(), (RecordList{{"a.txt", 10}, {"b.bin", 20}}));
    EXPECT_EQ(totalBytes.load(), 30u);
    EXPECT_EQ(worst, CFtpQueue::kLocalFileError);
    const QStringList log = LogTexts();
    EXPECT_TRUE(log.contains("Refused the remote name '..': it would leave the target folder"))
        << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.contains("Refused the remote name '': it would leave the target folder"))
        << log.join(u'\n').toStdString();
}

// A queue file that cannot be made queues nothing, and the run's result says it failed.
TEST_F(FtpQueueExpanderTest, AQueueFileThatCannotBeMadeFailsTheRun)
{
    ASSERT_TRUE(QDir(queueDir.path()).mkdir("s.fpq"));
    NewRun();
    EXPECT_FALSE(Expand({{"/pub/a.txt", 10}}));
    EXPECT_EQ(worst, CFtpQueue::kLocalFileError);
    EXPECT_EQ(totalBytes.load(), 0u);
    const QStringList log = LogTexts();
    EXPECT_TRUE(log.join(u'\n').contains("Could not create file '" + queueDir.filePath("s.fpq")))
        << log.join(u'\n').toStdString();
}

TEST_F(FtpQueueExpanderTest, AStoppedRunIsTakenUpOnlyByTheSameFirstFile)
{
    // The stopped run left a.txt (10 bytes, restart point stored) and b.bin (20) in its queue
    // file, and some bytes of a.txt beside the target. The new list starts with one file.
    struct Case
    {
        const char* label;
        RemoteFile first;
        uint64_t restartPoint;
        int presentBytes;
        bool resumed;
        QString logLine;
    };
    const std::vector<Case> cases = {
        {"same file", {"/pub/a.txt", 10}, 4, 6, true, {}},
        {"size changed", {"/pub/a.txt", 11}, 4, 6, false, "Cannot restart file transfer, rc=00008003"},
        {"target shorter than the restart point", {"/pub/a.txt", 10}, 8, 6, false,
         "Cannot restart file transfer, rc=00008007"},
        {"another file", {"/pub/z.txt", 10}, 4, 6, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        NewRun();
        ASSERT_TRUE(Expand({{"/pub/a.txt", 10}, {"/pub/b.bin", 20}}));
        file->header.restartOffset = c.restartPoint;
        ASSERT_TRUE(file->WriteHeader());
        file->Close();
        testfiles::writeBytes(CFtpQueue::PartialPath(target.filePath("a.txt")), QByteArray(c.presentBytes, 'a'));
        LogTexts();

        NewRun();
        ASSERT_TRUE(Expand({c.first}));
        ASSERT_TRUE(file->IsOpen());
        const QStringList log = LogTexts();
        if (c.resumed) {
            // The stored records stay, from the first file on, which goes on from the bytes the
            // target holds; nothing of the list is queued again.
            EXPECT_EQ(Records(), (RecordList{{"a.txt", 10}, {"b.bin", 20}}));
            EXPECT_EQ(file->header.restartOffset, uint64_t(c.presentBytes));
            EXPECT_EQ(totalBytes.load(), 30u);
            EXPECT_EQ(file->readOffset, file->header.nextRecordOffset);
        } else {
            // A new queue file replaces the old one.
            const QString name = c.first.path.mid(5);
            EXPECT_EQ(Records(), (RecordList{{name, c.first.size}}));
            EXPECT_EQ(file->header.restartOffset, 0u);
            EXPECT_EQ(totalBytes.load(), c.first.size);
        }
        EXPECT_EQ(log, c.logLine.isEmpty() ? QStringList() : QStringList{c.logLine});
        expander.reset();
        file->Discard();
    }
}

// The same list taken up again: its later entries are in the queue file already and are not
// queued a second time.
TEST_F(FtpQueueExpanderTest, AResumedListQueuesItsLaterEntriesOnce)
{
    const std::vector<RemoteFile> list = {{"/pub/a.txt", 10}, {"/pub/b.bin", 20}, {"/pub/c.bin", 30}};
    NewRun();
    ASSERT_TRUE(Expand(list));
    file->header.restartOffset = 4;
    ASSERT_TRUE(file->WriteHeader());
    file->Close();
    testfiles::writeBytes(CFtpQueue::PartialPath(target.filePath("a.txt")), "aaaa");
    NewRun();
    ASSERT_TRUE(Expand(list));
    EXPECT_EQ(Records(), (RecordList{{"a.txt", 10}, {"b.bin", 20}, {"c.bin", 30}}));
    EXPECT_EQ(totalBytes.load(), 60u);
    expander.reset();
    file->Discard();
}

} // namespace
