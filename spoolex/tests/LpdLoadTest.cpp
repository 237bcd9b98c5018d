// Many LPD clients at once against a server that prints into files: every job that was sent whole
// prints with every byte, and a job whose client went away in the middle of a file is neither
// printed nor left in the spool folder.
#include "spoolex/tests/LpdJobSender.h"
#include "spoolex/tests/SpoolexPrintBed.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int kClients = 50;
constexpr int kJobsPerClient = 3;
// Generous bound for the whole exchange: only reached when something hangs.
constexpr std::uint32_t kLoadPatience = 120000;

// Binary data of a size between 1 byte and about 128 KiB, every byte value included.
QByteArray loadData(std::mt19937& random)
{
    const int size = 1 + int(random() % (128 * 1024));
    QByteArray data(size, Qt::Uninitialized);
    for (char& byte : data)
        byte = char(random() & 0xFF);
    return data;
}

TEST(LpdLoadTest, ConcurrentClientsDeliverEveryByteAndBrokenJobsLeaveNothing)
{
    SpoolexPrintBed bed;
    ASSERT_TRUE(bed.printing);
    ASSERT_TRUE(bed.listening);
    // Raw bytes, no banner, no line-end translation: the output file is the job's data.
    CPrintQueue* queue = bed.diskQueue(QStringLiteral("load"), QStringLiteral("$USER-$JOBNO.out"),
                                       CPrintQueue::RawData | CPrintQueue::SuppressBanner);

    struct Planned
    {
        LpdJobSender::Job job;
        LpdJobSender::Break at = LpdJobSender::Break::None;
    };
    std::vector<std::vector<Planned>> plans(kClients);
    std::mt19937 random(24);
    for (int client = 0; client < kClients; ++client) {
        for (int index = 0; index < kJobsPerClient; ++index) {
            Planned planned;
            planned.job.queue = "load";
            planned.job.host = "h" + QByteArray::number(client).rightJustified(2, '0');
            planned.job.user = "u" + QByteArray::number(client).rightJustified(2, '0');
            planned.job.number = client * kJobsPerClient + index;
            planned.job.source = "file" + QByteArray::number(index) + ".txt";
            planned.job.data = loadData(random);
            // Every fifth client breaks its middle job off, in one of two ways.
            if (client % 5 == 0 && index == 1)
                planned.at = client % 10 == 0 ? LpdJobSender::Break::InData
                                              : LpdJobSender::Break::InControlAfterData;
            plans[std::size_t(client)].push_back(planned);
        }
    }

    std::atomic<int> running{kClients};
    std::mutex failuresLock;
    QStringList failures;
    std::vector<std::thread> clients;
    const unsigned port = bed.server->port();
    for (int client = 0; client < kClients; ++client) {
        clients.emplace_back([&, client] {
            for (const Planned& planned : plans[std::size_t(client)]) {
                LpdJobSender sender(port);
                if (!sender.Send(planned.job, planned.at)) {
                    std::lock_guard lock(failuresLock);
                    failures.append(QStringLiteral("job %1: %2")
                                        .arg(planned.job.number)
                                        .arg(sender.Failure()));
                }
            }
            --running;
        });
    }
    // The server runs on this thread: pump until every client is done.
    const bool clientsDone = platform::pumpUntil([&] { return running == 0; }, kLoadPatience);
    if (!clientsDone) {
        // Let the clients' receive timeouts end them before the threads are joined.
        platform::pumpUntil([&] { return running == 0; }, kLoadPatience);
    }
    for (std::thread& thread : clients)
        thread.join();
    ASSERT_TRUE(clientsDone);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();

    QStringList expected;
    int whole = 0;
    for (const auto& plan : plans) {
        for (const Planned& planned : plan) {
            if (planned.at == LpdJobSender::Break::None) {
                ++whole;
                expected.append(QString::fromLatin1(planned.job.user) + u'-'
                                + QStringLiteral("%1.out").arg(planned.job.number, 3, 10,
                                                                QLatin1Char('0')));
            }
        }
    }
    expected.sort();
    ASSERT_TRUE(bed.waitForFinished(whole, kLoadPatience))
        << bed.status->finished << " of " << whole << " jobs ended";
    // Nothing more arrives after the last whole job.
    platform::pumpUntil([] { return false; }, 200);

    EXPECT_EQ(bed.status->printed, whole);
    EXPECT_EQ(bed.outputFiles(), expected);
    for (const auto& plan : plans) {
        for (const Planned& planned : plan) {
            if (planned.at != LpdJobSender::Break::None)
                continue;
            const QString name = QString::fromLatin1(planned.job.user) + u'-'
                                 + QStringLiteral("%1.out").arg(planned.job.number, 3, 10,
                                                                 QLatin1Char('0'));
            const QByteArray printed = bed.output(name);
            EXPECT_TRUE(printed == planned.job.data)
                << name.toStdString() << ": " << printed.size() << " bytes printed of "
                << planned.job.data.size();
        }
    }
    // Printed jobs are deleted with their files; broken ones never became jobs.
    EXPECT_EQ(SpoolexPrintBed::spoolFiles(queue), QStringList());
    EXPECT_TRUE(bed.app->JobList().empty());
    EXPECT_TRUE(queue->Jobs().empty());
}

} // namespace
