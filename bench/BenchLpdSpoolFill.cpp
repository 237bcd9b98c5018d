// bench_lpd_spool_fill: what one more job costs Spoolex as its queue's spool fills up.
//
// One client sends jobs one after another, each on a connection of its own (a control file and a
// small data file), to a queue that holds its jobs without printing them, until thousands wait.
// Five hosts send job numbers 000 to 999 each, so numbers meet and take collision counts as they
// do when many clients print. It prints the mean time of a job with few jobs waiting and with
// thousands waiting, and their ratio (near 1 when a job costs the same however many wait). Beside
// it: the same steps (a line or file, a one-byte answer) over plain loopback connections to a
// thread that answers every read with one byte.
//
// It measures and prints; it asserts nothing about time. Usage: bench_lpd_spool_fill [jobs]
#include "bench/LpdPlainExchanges.h"
#include "spoolex/tests/LpdJobSender.h"
#include "spoolex/tests/SpoolexPrintBed.h"

#include <QApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Jobs timed at each end of the fill.
constexpr int kWindow = 250;

LpdJobSender::Job JobNumber(int index)
{
    LpdJobSender::Job job;
    job.queue = "fill";
    job.host = "host" + QByteArray::number(index / 1000);
    job.user = "user";
    job.number = index % 1000;
    job.source = "report.txt";
    job.data = "line one\nline two\n";
    return job;
}

// Milliseconds each job took, in order; empty when a job was refused.
std::vector<double> FillSpoolex(int jobs, std::size_t& waiting)
{
    SpoolexPrintBed bed;
    if (!bed.printing || !bed.listening)
        return {};
    CPrintQueue* queue = bed.diskQueue(QStringLiteral("fill"), QStringLiteral("$JOBNO.out"),
                                       CPrintQueue::HoldWithoutPrinting);
    const unsigned port = bed.server->port();
    std::vector<double> times;
    std::atomic<bool> done{false};
    bool failed = false;
    std::thread client([&] {
        for (int index = 0; index < jobs && !failed; ++index) {
            const Clock::time_point start = Clock::now();
            LpdJobSender sender(port);
            failed = !sender.Send(JobNumber(index));
            if (failed)
                std::fprintf(stderr, "job %d: %s\n", index, qPrintable(sender.Failure()));
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        done = true;
    });
    platform::pumpUntil([&] { return done.load(); }, 3600000);
    client.join();
    // The last connection is settled.
    platform::pumpUntil([&] { return bed.server->connections.empty(); }, 10000);
    waiting = queue->Jobs().size();
    if (failed)
        return {};
    return times;
}

double Mean(const std::vector<double>& times, std::size_t from, std::size_t count)
{
    double sum = 0;
    for (std::size_t i = from; i < from + count; ++i)
        sum += times[i];
    return sum / double(count);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const int jobs = std::max(2 * kWindow, argc > 1 ? std::atoi(argv[1]) : 5000);
    std::size_t waiting = 0;
    const std::vector<double> spoolex = FillSpoolex(jobs, waiting);
    const std::vector<double> plain = bench::PlainLpdExchanges(JobNumber(0), jobs);
    if (spoolex.size() != std::size_t(jobs) || plain.size() != std::size_t(jobs)) {
        std::printf("bench_lpd_spool_fill: a job failed (%zu of %d sent)\n", spoolex.size(), jobs);
        return 1;
    }
    const std::size_t last = std::size_t(jobs - kWindow);
    const double spoolexFirst = Mean(spoolex, 0, kWindow);
    const double spoolexLast = Mean(spoolex, last, kWindow);
    const double plainFirst = Mean(plain, 0, kWindow);
    const double plainLast = Mean(plain, last, kWindow);
    std::printf("bench_lpd_spool_fill: %d jobs sent, %zu waiting at the end\n", jobs, waiting);
    std::printf("  Spoolex      %7.3f ms a job with 0-%d waiting, %7.3f ms with %zu-%d waiting "
                "(x %.2f)\n",
                spoolexFirst, kWindow, spoolexLast, last, jobs, spoolexLast / spoolexFirst);
    std::printf("  plain loopback %5.3f ms a job first, %7.3f ms last (x %.2f)\n", plainFirst,
                plainLast, plainLast / plainFirst);
    return 0;
}
