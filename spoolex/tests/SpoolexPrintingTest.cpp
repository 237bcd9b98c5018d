// Received jobs go to the application's printer thread and its status reports finish them: a
// printed job leaves no spool file, a job that cannot be printed stays paused with its files.
#include "spoolex/tests/LpdTestClient.h"
#include "spoolex/tests/SpoolexPrintBed.h"
#include "testsupport/Patience.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

LpdJobSender::Job textJob(const QByteArray& queue, int number)
{
    LpdJobSender::Job job;
    job.queue = queue;
    job.host = "client";
    job.user = "bob";
    job.number = number;
    job.source = "report.txt";
    job.data = "first line\nsecond line\n";
    return job;
}

TEST(SpoolexPrintingTest, DiskFileQueuePrintsTextIntoTheNamedFile)
{
    SpoolexPrintBed bed;
    ASSERT_TRUE(bed.printing && bed.listening);
    CPrintQueue* queue = bed.diskQueue(QStringLiteral("text"),
                                       QStringLiteral("$USER-$SOURCE-$JOBNO.txt"),
                                       CPrintQueue::SuppressBanner);
    QString failure;
    ASSERT_TRUE(bed.send(textJob("text", 7), LpdJobSender::Break::None, failure))
        << failure.toStdString();
    ASSERT_TRUE(bed.waitForFinished(1, kPatience));

    EXPECT_EQ(bed.status->printed, 1);
    ASSERT_EQ(bed.outputFiles(), QStringList{QStringLiteral("bob-report.txt-007.txt")});
    const QByteArray printed = bed.output(QStringLiteral("bob-report.txt-007.txt"));
    EXPECT_TRUE(printed.contains("first line")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("second line")) << printed.toStdString();
    EXPECT_LT(printed.indexOf("first line"), printed.indexOf("second line"));
    EXPECT_EQ(SpoolexPrintBed::spoolFiles(queue), QStringList());
    EXPECT_TRUE(queue->Jobs().empty());
}

// Jobs whose names expand alike (a job number used again once its job is gone, or a template
// without one) each print into a file of their own; a file that exists is never written over.
TEST(SpoolexPrintingTest, EveryJobPrintsIntoANewFileOfItsOwn)
{
    SpoolexPrintBed bed;
    ASSERT_TRUE(bed.printing && bed.listening);
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw" : "text");
        const QString name = raw ? QStringLiteral("raw") : QStringLiteral("text");
        bed.diskQueue(name, name + QStringLiteral("-$JOBNO.txt"),
                      CPrintQueue::SuppressBanner | (raw ? std::uint32_t(CPrintQueue::RawData) : 0u));
        QFile earlier(bed.outputFolder() + name + QStringLiteral("-007.txt"));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier\n") == 8);
        earlier.close();
        const int before = bed.status->finished;
        for (int sender = 1; sender <= 3; ++sender) {
            LpdJobSender::Job job = textJob(name.toLatin1(), 7);
            job.data = "job of sender " + QByteArray::number(sender) + "\n";
            QString failure;
            ASSERT_TRUE(bed.send(job, LpdJobSender::Break::None, failure)) << failure.toStdString();
            ASSERT_TRUE(bed.waitForFinished(before + sender, kPatience));
        }
        EXPECT_EQ(bed.output(name + QStringLiteral("-007.txt")), "earlier\n");
        for (int sender = 1; sender <= 3; ++sender) {
            const QString file = name + QStringLiteral("-007-%1.txt").arg(sender + 1);
            EXPECT_TRUE(bed.output(file).contains("job of sender " + QByteArray::number(sender)))
                << file.toStdString() << ": " << bed.output(file).toStdString();
        }
    }
    EXPECT_TRUE(bed.app->Queues().size() == 2);
    EXPECT_EQ(bed.status->printed, 6);
}

// A queue whose senders write UTF-8 prints their text as UTF-8 into its file as well.
TEST(SpoolexPrintingTest, Utf8TextStaysUtf8InTheFile)
{
    SpoolexPrintBed bed;
    ASSERT_TRUE(bed.printing && bed.listening);
    CPrintQueue* queue = bed.diskQueue(QStringLiteral("utf"), QStringLiteral("$JOBNO.txt"),
                                       CPrintQueue::SuppressBanner);
    queue->SetTextCodePage(CPrintQueue::kUtf8);
    LpdJobSender::Job job = textJob("utf", 5);
    job.data = QStringLiteral("caf\u00e9 \u20ac \u0151\n").toUtf8();
    QString failure;
    ASSERT_TRUE(bed.send(job, LpdJobSender::Break::None, failure)) << failure.toStdString();
    ASSERT_TRUE(bed.waitForFinished(1, kPatience));
    EXPECT_TRUE(bed.output(QStringLiteral("005.txt")).contains(job.data.trimmed()))
        << bed.output(QStringLiteral("005.txt")).toHex(' ').toStdString();
}

// A job of several data files prints each by its own type (the letter of its line): formatted
// text loses its control characters, PostScript goes out byte for byte, in either order.
TEST(SpoolexPrintingTest, EachDataFilePrintsByItsOwnType)
{
    SpoolexPrintBed bed;
    ASSERT_TRUE(bed.printing && bed.listening);
    bed.diskQueue(QStringLiteral("mixed"), QStringLiteral("$JOBNO.txt"),
                  CPrintQueue::SuppressBanner);
    const QByteArray text = "plain\x07 text\n";
    const QByteArray postscript = "%!PS\n/Courier findfont\x1b 12 scalefont\nshowpage\n";
    const struct
    {
        const char* name;
        QByteArray lines; // the data-file lines of the control file
        QByteArray first;
        QByteArray second;
    } cases[] = {
        {"PostScript after formatted text", "fdfAxxxclient\nodfBxxxclient\n", text, postscript},
        {"formatted text after PostScript", "odfAxxxclient\nfdfBxxxclient\n", postscript, text},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray digits = QByteArray::number(++number).rightJustified(3, '0');
        QByteArray control = "Hclient\nPbob\n" + c.lines;
        control.replace("xxx", digits);
        const auto file = [](char subcommand, const QByteArray& name, const QByteArray& bytes) {
            return subcommand + QByteArray::number(bytes.size()) + ' ' + name + '\n' + bytes + '\0';
        };
        {
            LpdTestClient client(*bed.server);
            ASSERT_TRUE(client.send("\x02mixed\n" + file('\x02', "cfA" + digits + "client", control)
                                    + file('\x03', "dfA" + digits + "client", c.first)
                                    + file('\x03', "dfB" + digits + "client", c.second)));
            client.close();
        }
        ASSERT_TRUE(bed.waitForFinished(number, kPatience));
        const QByteArray printed = bed.output(QString::fromLatin1(digits + ".txt"));
        EXPECT_TRUE(printed.contains("plain text")) << printed.toStdString();
        EXPECT_FALSE(printed.contains('\x07')) << printed.toStdString();
        EXPECT_TRUE(printed.contains(postscript)) << printed.toStdString();
        EXPECT_LT(printed.indexOf(c.first == text ? "plain text" : "%!PS"),
                  printed.indexOf(c.second == text ? "plain text" : "%!PS"));
    }
    EXPECT_EQ(bed.status->printed, 2);
}

TEST(SpoolexPrintingTest, UnwritableOutputLeavesThePausedJobAndItsFiles)
{
    SpoolexPrintBed bed;
    ASSERT_TRUE(bed.printing && bed.listening);
    CPrintQueue* queue = bed.diskQueue(QStringLiteral("broken"),
                                       QStringLiteral("no such folder/$JOBNO.txt"),
                                       CPrintQueue::SuppressBanner);
    QString failure;
    ASSERT_TRUE(bed.send(textJob("broken", 8), LpdJobSender::Break::None, failure))
        << failure.toStdString();
    ASSERT_TRUE(bed.waitForFinished(1, kPatience));

    EXPECT_EQ(bed.status->printed, 0);
    const CPrintJob* job = queue->FindJob(8);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->JobState(), CPrintJob::Paused);
    EXPECT_EQ(SpoolexPrintBed::spoolFiles(queue),
              (QStringList{QStringLiteral("cfA008client.cfa"), QStringLiteral("dfA008client.dfa")}));
    EXPECT_TRUE(bed.outputFiles().isEmpty());
}

TEST(SpoolexPrintingTest, DeletingAJobWhileItsRequestIsQueuedWaitsForItsEnd)
{
    SpoolexPrintBed bed;
    ASSERT_TRUE(bed.printing && bed.listening);
    CPrintQueue* queue = bed.diskQueue(QStringLiteral("del"), QStringLiteral("$JOBNO.txt"),
                                       CPrintQueue::SuppressBanner | CPrintQueue::RawData);
    // Three jobs reach the thread; the last is removed while it may still be queued there.
    QString failure;
    for (int number = 1; number <= 3; ++number)
        ASSERT_TRUE(bed.send(textJob("del", number), LpdJobSender::Break::None, failure))
            << failure.toStdString();
    if (queue->FindJob(3))
        bed.app->RemoveJob(QStringLiteral("del"), 3, nullptr, false);
    ASSERT_TRUE(bed.waitForFinished(3, kPatience));
    platform::pumpUntil([&] { return queue->Jobs().empty(); }, kPatience);

    EXPECT_TRUE(queue->Jobs().empty());
    EXPECT_EQ(SpoolexPrintBed::spoolFiles(queue), QStringList());
    EXPECT_TRUE(bed.outputFiles().contains(QStringLiteral("001.txt")));
    EXPECT_TRUE(bed.outputFiles().contains(QStringLiteral("002.txt")));
}

} // namespace
