// The private CUPS scheduler the printing tests use: a raw job of bytes that no filter would
// leave alone (escape, NUL, 0xFF, CR LF) lands in the queue's file unchanged.
#include "tests/peers/CupsScheduler.h"
#include "testsupport/PeerRequired.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(CupsSchedulerTest, RawJobLandsInTheQueueFileUnchanged)
{
    REQUIRE_PEER(CupsScheduler::missing());
    const QByteArray previous = qgetenv("CUPS_SERVER");
    {
        CupsScheduler cups;
        ASSERT_TRUE(cups.start()) << cups.describe().toStdString();
        EXPECT_EQ(qgetenv("CUPS_SERVER"), cups.server().toUtf8());
        ASSERT_TRUE(cups.addQueue(QStringLiteral("testq"))) << cups.describe().toStdString();

        const QByteArray job("RAW\033E\000\377bytes\r\n", 14);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        QFile file(folder.filePath(QStringLiteral("job.bin")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(job), job.size());
        file.close();
        ASSERT_TRUE(cups.client(QStringLiteral("lp"),
                                {QStringLiteral("-d"), QStringLiteral("testq"),
                                 QStringLiteral("-o"), QStringLiteral("raw"), file.fileName()}))
            << cups.describe().toStdString();
        ASSERT_TRUE(cups.waitUntilIdle(QStringLiteral("testq"))) << cups.describe().toStdString();
        EXPECT_EQ(cups.output(QStringLiteral("testq")), job) << cups.describe().toStdString();
    }
    // Stopped: the environment is as before.
    EXPECT_EQ(qgetenv("CUPS_SERVER"), previous);
}

} // namespace
