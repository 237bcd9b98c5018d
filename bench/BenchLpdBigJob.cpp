// bench_lpd_big_job: Spoolex's resident memory while it receives and prints one large job.
//
// One client thread sends a single job (1024 MB unless a size in megabytes is given) over
// loopback to Spoolex's receiver, which spools it and prints it through its printer thread into a
// disk-file queue: by default a raw queue and binary bytes; "text" prints lines of text into
// pages, "scs" SCS data (graphics, new lines, format and transparent orders that straddle the
// blocks the thread reads) into pages. The client makes the bytes as it sends them, so the
// process holds no copy of the job. The resident memory (VmRSS) is sampled while the event loop
// runs: before the job, at its highest while the job is received and printed, and after it. It
// prints those beside the job's size and the printed file's size, and checks that the job
// printed (a raw job: the printed file has the job's size).
//
// It measures and prints; it asserts nothing. Usage: bench_lpd_big_job [megabytes] [raw|text|scs]
#include "spoolex/tests/LpdJobSender.h"
#include "spoolex/tests/SpoolexPrintBed.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

namespace {

constexpr qint64 kMegabyte = 1024 * 1024;

// The process's resident memory in kB, from /proc/self/status.
long ResidentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const long megabytes = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1024;
    if (megabytes <= 0) {
        std::fprintf(stderr, "usage: bench_lpd_big_job [megabytes]\n");
        return 2;
    }
    const qint64 size = megabytes * kMegabyte;
    const QByteArray mode = argc > 2 ? QByteArray(argv[2]) : QByteArray("raw");
    std::uint32_t options = CPrintQueue::SuppressBanner;
    // The data repeats this unit (none: random bytes).
    QByteArray unit;
    if (mode == "raw") {
        options |= CPrintQueue::RawData;
    } else if (mode == "text") {
        for (int line = 0; line < 60; ++line)
            unit += "line " + QByteArray::number(line) + '\t' + QByteArray(line % 70, 'x') + '\n';
    } else if (mode == "scs") {
        options |= CPrintQueue::ScsPrinter;
        // SHF (line of 80, margin 1), 79 graphics, NL, a transparent order, a line down by
        // position and a line feed.
        unit = QByteArray::fromHex("2BC1035001");
        for (int i = 0; i < 79; ++i)
            unit += char(0xC1 + i % 9);
        unit += QByteArray::fromHex("15" "3505C1C2C3C4C5" "344C01" "25");
    } else {
        std::fprintf(stderr, "usage: bench_lpd_big_job [megabytes] [raw|text|scs]\n");
        return 2;
    }

    SpoolexPrintBed bed;
    if (!bed.printing || !bed.listening) {
        std::fprintf(stderr, "bench_lpd_big_job: the server did not start\n");
        return 1;
    }
    CPrintQueue* queue = bed.diskQueue(QStringLiteral("big"), QStringLiteral("$JOBNO.out"),
                                       options);
    queue->SetMaxJobSizeMB(megabytes + 1);
    const long before = ResidentKilobytes();
    long highest = before;
    std::atomic<bool> sent{false};
    std::atomic<bool> done{false};
    const auto start = std::chrono::steady_clock::now();
    std::thread client([&] {
        LpdJobSender::Job job;
        job.queue = "big";
        job.host = "big";
        job.user = "bench";
        job.number = 1;
        job.source = "big";
        std::mt19937 random(1024);
        LpdJobSender sender(bed.server->port(), 120);
        qint64 offset = 0;
        sent = sender.SendGenerated(job, size, [&](QByteArray& block) {
            for (char& byte : block) {
                byte = unit.isEmpty() ? char(random() & 0xFF) : unit[offset % unit.size()];
                ++offset;
            }
        });
        done = true;
    });
    platform::pumpUntil(
        [&] {
            highest = std::max(highest, ResidentKilobytes());
            return done.load() && bed.status->finished >= 1;
        },
        3600000);
    client.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long after = ResidentKilobytes();
    const qint64 printed = QFileInfo(bed.outputFolder() + QStringLiteral("001.out")).size();
    const bool whole = sent && bed.status->printed >= 1 && (!unit.isEmpty() || printed == size);
    std::printf("bench_lpd_big_job: %s job %lld MB, printed %.1f MB, resident memory %.1f MB "
                "before, %.1f MB at most, %.1f MB after (%.1f s); %s\n",
                mode.constData(), static_cast<long long>(megabytes),
                static_cast<double>(printed) / kMegabyte, before / 1024.0, highest / 1024.0,
                after / 1024.0, seconds, whole ? "printed whole" : "NOT printed whole");
    QFile::remove(bed.outputFolder() + QStringLiteral("001.out"));
    return whole ? 0 : 1;
}
