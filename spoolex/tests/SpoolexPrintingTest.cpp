// Received jobs go to the application's printer thread and its status reports finish them: a
// printed job leaves no spool file, a job that cannot be printed stays paused with its files.
#include "spoolex/tests/LpdExchangeFixture.h"
#include "spoolex/tests/LpdTestClient.h"
#include "spoolex/tests/SpoolexPrintBed.h"
#include "testsupport/Patience.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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

// Files sent with count 0 whose first byte is a NUL, over a connection to the server that
// prints. A NUL that a subcommand line follows, or after which the client waits (it gets the
// file's ACK after a pause) and then closes, ends an empty file: a job of no bytes. A NUL that
// other bytes follow (binary data that begins NUL 02, or the rest of a file sent after the pause)
// is the file's first byte, and every byte sent prints.
TEST(SpoolexPrintingTest, ACountZeroFileThatBeginsWithANulIsWhatFollowsTheNulSays)
{
    SpoolexPrintBed bed;
    ASSERT_TRUE(bed.printing && bed.listening);
    CPrintQueue* queue = bed.diskQueue(QStringLiteral("zero"), QStringLiteral("$JOBNO.out"),
                                       CPrintQueue::RawData | CPrintQueue::SuppressBanner);
    QByteArray binary;
    for (int i = 0; i < 5002; ++i)
        binary.append(char((i * 37 + 11) & 0xFF));
    const auto controlFile = [](const QByteArray& number) {
        return lpdtest::fileSubcommand('\x02', "cfA" + number + "client",
                                       lpdtest::controlFor("dfA" + number + "client"));
    };
    const auto countZero = [](const QByteArray& number) {
        return "\x03" "0 dfA" + number + "client\n" + QByteArray(1, '\0');
    };
    const QByteArray start = "\x02zero\n";
    struct Step
    {
        QByteArray bytes;
        int acksAfter; // the ACKs the client has in all before it goes on
    };
    const struct
    {
        const char* name;
        QByteArray number;
        QList<Step> steps;
        QByteArray answer;
        QByteArray printed;
    } cases[] = {
        {"NUL then a subcommand", "001", {{start + countZero("001") + controlFile("001"), 5}},
         lpdtest::acks(5), ""},
        {"NUL and a pause", "002", {{start + controlFile("002") + countZero("002"), 5}},
         lpdtest::acks(5), ""},
        {"NUL then 02 and binary bytes to the close", "003",
         {{start + controlFile("003") + countZero("003") + '\x02' + binary, 4}}, lpdtest::acks(4),
         QByteArray(1, '\0') + '\x02' + binary},
        {"a lone NUL, a pause, then data to the close", "004",
         {{start + controlFile("004") + countZero("004"), 5}, {binary, 5}}, lpdtest::acks(5),
         QByteArray(1, '\0') + binary},
    };
    int finished = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LpdTestClient client(*bed.server);
        ASSERT_TRUE(client.connected());
        for (const Step& step : c.steps) {
            ASSERT_TRUE(client.send(step.bytes));
            EXPECT_EQ(client.read(step.acksAfter).size(), step.acksAfter);
        }
        client.close();
        EXPECT_EQ(lpdtest::hex(client.received()), lpdtest::hex(c.answer));
        ASSERT_TRUE(bed.waitForFinished(++finished, kPatience));
        EXPECT_EQ(bed.status->printed, finished);
        const QString output = QString::fromLatin1(c.number) + QStringLiteral(".out");
        EXPECT_EQ(lpdtest::hex(bed.output(output)), lpdtest::hex(c.printed));
        EXPECT_EQ(SpoolexPrintBed::spoolFiles(queue), QStringList());
    }
}

// A queue whose output is a pipe with a reader that reads steadily but slowly (512 bytes a
// second): the job's progress is the bytes the reader took, and when the pipe has taken nothing
// for 5 s the job is cut, the log saying just that and how much of the job reached the pipe (not
// that nobody reads it); the job stays spooled, paused.
TEST(SpoolexPrintingTest, ASlowPipeReaderIsToldItTookNothingForAWhile)
{
    SpoolexPrintBed bed;
    ASSERT_TRUE(bed.printing && bed.listening);
    const QString pipe = bed.outputFolder() + QStringLiteral("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    CPrintQueue* queue = bed.diskQueue(QStringLiteral("slow"), QStringLiteral("pipe"),
                                       CPrintQueue::RawData | CPrintQueue::SuppressBanner);
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> took{0};
    std::thread reader([&] {
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        while (fd >= 0 && !stop) {
            char buffer[512];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0)
                took += got;
            // The reader's own pace: 512 bytes, then a second.
            for (int step = 0; step < 20 && !stop; ++step)
                std::this_thread::sleep_for(std::chrono::milliseconds(got > 0 ? 50 : 5));
        }
        if (fd >= 0)
            ::close(fd);
    });
    LpdJobSender::Job job = textJob("slow", 9);
    job.data = QByteArray(200000, 'x');
    QString failure;
    const bool sent = bed.send(job, LpdJobSender::Break::None, failure);
    const bool ended = sent && bed.waitForFinished(1, 60000);
    stop = true;
    reader.join();
    ASSERT_TRUE(sent) << failure.toStdString();
    ASSERT_TRUE(ended);

    EXPECT_EQ(bed.status->printed, 0);
    EXPECT_GT(bed.status->pipeTaken, 0);
    EXPECT_LE(bed.status->pipeTaken, took.load());
    const QString log =
        QString::fromUtf8(SpoolTestBed::read(bed.app->GetLogFileName(true)));
    const QRegularExpression cut(
        QStringLiteral("Queue slow job number 9 failed: the pipe %1 took nothing for 5 s - its "
                       "reader stopped reading, or reads too slowly; part of the job reached the "
                       "pipe \\(([0-9]+) of 200000 bytes\\): print the job again once its reader "
                       "keeps up")
            .arg(QRegularExpression::escape(pipe)));
    const QRegularExpressionMatch match = cut.match(log);
    ASSERT_TRUE(match.hasMatch()) << log.toStdString();
    EXPECT_GT(match.captured(1).toLongLong(), 0);
    EXPECT_LT(match.captured(1).toLongLong(), 200000);
    EXPECT_FALSE(log.contains(QStringLiteral("no program reads"))) << log.toStdString();
    const CPrintJob* paused = queue->FindJob(9);
    ASSERT_NE(paused, nullptr);
    EXPECT_EQ(paused->JobState(), CPrintJob::Paused);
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
