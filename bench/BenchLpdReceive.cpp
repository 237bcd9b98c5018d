// bench_lpd_receive: how fast Spoolex takes print jobs from many LPD clients at once, beside a
// plain loopback TCP copy of the same bytes.
//
// 50 client threads each send a stream of jobs (a control file and one data file of binary bytes,
// from a fixed seed) over loopback to Spoolex's receiver, which spools them and prints each one
// through its printer thread into a disk-file queue (raw, one output file per job). The time runs
// from the first connection until the last job has printed. In the same run the same bytes go from
// 50 threads over loopback to a plain receiver: one thread that polls the connections and writes
// what each one sends into its own file. It prints MB/s for both and their ratio, and checks that
// every job's output has the bytes that were sent.
//
// It measures and prints; it asserts nothing about time. Usage: bench_lpd_receive [megabytes]
#include "bench/TcpLoopback.h"
#include "spoolex/tests/LpdJobSender.h"
#include "spoolex/tests/SpoolexPrintBed.h"

#include <QApplication>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int kStreams = 50;
constexpr int kJobsPerStream = 4;
constexpr int kRuns = 3;

using Clock = std::chrono::steady_clock;

struct Stream
{
    std::vector<LpdJobSender::Job> jobs;
    QByteArray allBytes;
};

std::vector<Stream> BuildStreams(qsizetype totalBytes)
{
    std::mt19937 random(515);
    const qsizetype perJob = std::max<qsizetype>(1, totalBytes / (kStreams * kJobsPerStream));
    std::vector<Stream> streams(kStreams);
    for (int s = 0; s < kStreams; ++s) {
        for (int j = 0; j < kJobsPerStream; ++j) {
            LpdJobSender::Job job;
            job.queue = "bench";
            job.host = "bench" + QByteArray::number(s);
            job.user = "u" + QByteArray::number(s);
            job.number = s * kJobsPerStream + j;
            job.source = "job" + QByteArray::number(j);
            job.data.resize(perJob);
            for (char& byte : job.data)
                byte = char(random() & 0xFF);
            streams[std::size_t(s)].allBytes += job.data;
            streams[std::size_t(s)].jobs.push_back(std::move(job));
        }
    }
    return streams;
}

// Seconds until every job was received and printed; negative when a job failed or is wrong.
double RunSpoolex(const std::vector<Stream>& streams)
{
    SpoolexPrintBed bed;
    if (!bed.printing || !bed.listening)
        return -1;
    bed.diskQueue(QStringLiteral("bench"), QStringLiteral("$USER-$JOBNO.out"),
                  CPrintQueue::RawData | CPrintQueue::SuppressBanner);
    const unsigned port = bed.server->port();
    std::atomic<int> running{kStreams};
    std::atomic<int> failed{0};
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> clients;
    for (const Stream& stream : streams) {
        clients.emplace_back([&, port] {
            for (const LpdJobSender::Job& job : stream.jobs) {
                LpdJobSender sender(port);
                if (!sender.Send(job))
                    ++failed;
            }
            --running;
        });
    }
    platform::pumpUntil([&] { return running == 0; }, 600000);
    const int jobs = kStreams * kJobsPerStream - failed;
    bed.waitForFinished(jobs, 600000);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (std::thread& thread : clients)
        thread.join();
    if (failed != 0 || bed.status->printed != kStreams * kJobsPerStream)
        return -1;
    for (const Stream& stream : streams) {
        for (const LpdJobSender::Job& job : stream.jobs) {
            const QString name = QString::fromLatin1(job.user) + u'-'
                                 + QStringLiteral("%1.out").arg(job.number, 3, 10, QLatin1Char('0'));
            if (bed.output(name) != job.data)
                return -1;
        }
    }
    return seconds;
}

// The same bytes, stream by stream, through plain connections into one file per connection.
double RunPlainCopy(const std::vector<Stream>& streams)
{
    QTemporaryDir folder;
    sockaddr_in address{};
    const int listener = bench::ListenOnLoopback(address, SOMAXCONN);
    if (listener < 0)
        return -1;
    qint64 expected = 0;
    for (const Stream& stream : streams)
        expected += stream.allBytes.size();

    const Clock::time_point start = Clock::now();
    std::vector<std::thread> clients;
    for (const Stream& stream : streams) {
        clients.emplace_back([&stream, address] {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                qsizetype done = 0;
                while (done < stream.allBytes.size()) {
                    const ssize_t sent = ::send(fd, stream.allBytes.constData() + done,
                                                std::size_t(stream.allBytes.size() - done),
                                                MSG_NOSIGNAL);
                    if (sent <= 0)
                        break;
                    done += sent;
                }
            }
            ::close(fd);
        });
    }
    std::vector<pollfd> polled;
    std::vector<std::unique_ptr<QFile>> files;
    int accepted = 0;
    int open = 0;
    qint64 received = 0;
    std::vector<char> buffer(64 * 1024);
    polled.push_back({listener, POLLIN, 0});
    while (accepted < kStreams || open > 0) {
        if (::poll(polled.data(), polled.size(), 10000) <= 0)
            break;
        for (std::size_t i = 0; i < polled.size(); ++i) {
            if (polled[i].fd < 0 || !(polled[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            if (i == 0) {
                const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection >= 0) {
                    ++accepted;
                    ++open;
                    auto file = std::make_unique<QFile>(
                        folder.filePath(QStringLiteral("copy%1").arg(accepted)));
                    file->open(QIODevice::WriteOnly);
                    files.push_back(std::move(file));
                    polled.push_back({connection, POLLIN, 0});
                }
                continue;
            }
            const ssize_t got = ::recv(polled[i].fd, buffer.data(), buffer.size(), 0);
            if (got > 0) {
                files[i - 1]->write(buffer.data(), got);
                received += got;
            } else {
                ::close(polled[i].fd);
                polled[i].fd = -1;
                files[i - 1]->close();
                --open;
            }
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (std::thread& thread : clients)
        thread.join();
    ::close(listener);
    return received == expected ? seconds : -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const long megabytes = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 64;
    if (megabytes <= 0) {
        std::fprintf(stderr, "usage: bench_lpd_receive [megabytes]\n");
        return 2;
    }
    const std::vector<Stream> streams = BuildStreams(qsizetype(megabytes) * 1024 * 1024);
    double total = 0;
    for (const Stream& stream : streams)
        total += double(stream.allBytes.size());
    const double mb = total / (1024.0 * 1024.0);
    std::printf("bench_lpd_receive: %d streams x %d jobs, %.1f MB of job data in all\n", kStreams,
                kJobsPerStream, mb);

    double bestSpoolex = 0;
    double bestPlain = 0;
    for (int run = 0; run < kRuns; ++run) {
        const double spoolex = RunSpoolex(streams);
        const double plain = RunPlainCopy(streams);
        if (spoolex <= 0 || plain <= 0) {
            std::printf("run %d failed: %s\n", run + 1,
                        spoolex <= 0 ? "a Spoolex job was lost or changed" : "the plain copy");
            return 1;
        }
        std::printf("run %d: spoolex %.1f MB/s, plain TCP copy %.1f MB/s\n", run + 1,
                    mb / spoolex, mb / plain);
        bestSpoolex = std::max(bestSpoolex, mb / spoolex);
        bestPlain = std::max(bestPlain, mb / plain);
    }
    std::printf("best: spoolex (receive, spool, print to file) %.1f MB/s; plain loopback TCP copy "
                "%.1f MB/s; ratio spoolex/plain %.3f\n",
                bestSpoolex, bestPlain, bestSpoolex / bestPlain);
    return 0;
}
