// bench_file_transfer: how fast a 3278 session receives a file in a DFT (IND$FILE) download over
// loopback.
//
// The scripted TN3270E host of the peer tests (tests/peers/IndFileHost) plays IND$FILE on a free
// port of 127.0.0.1; the session connects, types the GET command and receives 10 MB of binary
// bytes (or the megabytes given) in Insert records of 8000 bytes, each acknowledged before the
// next goes, and writes them to a file; five times, the fastest counting. The program prints
// MB/s from the command to the end of the transfer and whether the file has the host's bytes;
// beside it, in the same run, the same bytes through a plain TCP connection on 127.0.0.1, and the
// time a block takes beside a bare round trip of the same sizes on loopback (the block's record
// one way, its acknowledgement back): the floor a protocol that waits for each block's answer
// allows, each transfer followed at once by its round trips. Both also as CPU time of the process
// (the host's thread and the session's; the round trip's two threads). The host frames its
// records before the transfer, and the session runs in a plain event loop, as in the program.
//
// It measures and prints; it asserts nothing about time. Usage: bench_file_transfer [megabytes]
#include "bench/TcpLoopback.h"
#include "platform/MessagePump.h"
#include "tests/peers/IndFileHost.h"
#include "testsupport/SessionTestSupport.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstdlib>

namespace {

// CPU seconds of the process so far (all its threads).
double CpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs an event loop until the condition holds or the time is over. The condition is looked at
// each time the loop is about to wait, so the end is seen in the pass it comes in (a look every
// few milliseconds would add up to that much to every run).
bool RunLoopUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QEventLoop loop;
    const QMetaObject::Connection look = QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
            if (condition())
                loop.quit();
        });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!condition())
        loop.exec();
    QObject::disconnect(look);
    return condition();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int megabytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    constexpr int kBlock = 8000;

    IndFileHost::Script script;
    script.download.resize(qsizetype(megabytes) * 1024 * 1024);
    for (qsizetype i = 0; i < script.download.size(); ++i)
        script.download[i] = char((i * 7 + i / 251) & 0xFF);
    script.blockBytes = kBlock;
    constexpr int kRuns = 5;
    script.transfers = kRuns;
    IndFileHost host(script);

    sessiontest::SessionBed bed;
    bed.SetFamily(kFamily3278, 24, 80);
    bed.profile->TelnetTerminalType = QStringLiteral("IBM-3278-2-E");
    bed.profile->Host = QStringLiteral("127.0.0.1:%1").arg(host.port());
    auto session = bed.MakeSession();
    session->capture = false;
    if (!session->AttachAndConnect(&bed.document, &bed.view)
        || !platform::pumpUntil([&] { return host.ready() && session->CursorAddress() == 1; }, 15000)) {
        std::printf("the scripted host could not be reached: %s\n", host.failure());
        return 1;
    }
    // A block's record on the wire: the TN3270E header, the Write Structured Field command, the
    // Insert field's 10 bytes ahead of the data, every 0xFF doubled, IAC EOR. Its
    // acknowledgement: the header, the AID and the 11-byte field, IAC EOR.
    const int blocks = int((script.download.size() + kBlock - 1) / kBlock);
    const QByteArray block = script.download.left(kBlock);
    const std::int64_t record = 5 + 1 + 10 + kBlock + block.count(char(0xFF)) + 2;
    const std::int64_t answer = 5 + 1 + 11 + 2;

    // Each transfer is followed at once by the round trips it is compared with, so that both
    // figures come from the same moments of the machine.
    QTemporaryDir folder;
    double seconds = 0;
    double cpu = 0;
    double floor = -1;
    double floorCpu = -1;
    bool ended = true;
    bool same = true;
    for (int run = 0; run < kRuns && ended && same; ++run) {
        TransferRequest request;
        request.pcFile = folder.filePath(QStringLiteral("download%1.bin").arg(run));
        request.hostFile = QStringLiteral("BENCH DATA A");
        request.flags = transfer::Download | transfer::Quiet;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = CpuSeconds();
        const bool started = session->StartTransfer(request) == transfer::StartResult::Started;
        const int done = run + 1;
        // The transfer runs in a plain event loop, as in the program (one wait a turn).
        ended = started && RunLoopUntil(
            [&] { return host.transfersDone() >= done && !session->Transfer().active; }, 600000);
        const double runSeconds = bench::SecondsSince(start);
        const double runCpu = CpuSeconds() - cpuStart;
        seconds = run == 0 ? runSeconds : std::min(seconds, runSeconds);
        cpu = run == 0 ? runCpu : std::min(cpu, runCpu);

        const double tripsCpuStart = CpuSeconds();
        const double trips = bench::TcpRoundTripSeconds(record, answer, blocks);
        const double tripsCpu = CpuSeconds() - tripsCpuStart;
        if (trips > 0) {
            floor = floor < 0 ? trips : std::min(floor, trips);
            floorCpu = floorCpu < 0 ? tripsCpu : std::min(floorCpu, tripsCpu);
        }

        QFile file(request.pcFile);
        same = file.open(QIODevice::ReadOnly) && file.readAll() == script.download;
    }

    const double size = double(script.download.size()) / (1024 * 1024);
    std::printf("DFT download: %d MB in Insert records of %d bytes, each acknowledged; the "
                "fastest of %d\n", megabytes, kBlock, kRuns);
    std::printf("transfer ended: %s (%s); file has the host's bytes: %s\n", ended ? "yes" : "NO",
                host.failure(), same ? "yes" : "NO");
    std::printf("session:      %.3f s: %.1f MB/s\n", seconds, size / seconds);
    const double tcpSeconds = bench::TcpLoopbackSeconds(block, blocks);
    if (tcpSeconds > 0) {
        std::printf("tcp loopback: %.3f s: %.1f MB/s\n", tcpSeconds, size / tcpSeconds);
        std::printf("ratio session/tcp: %.2f\n", seconds / tcpSeconds);
    } else {
        std::printf("tcp loopback: could not be measured\n");
    }
    std::printf("per block:    %.1f us, CPU %.1f us (the host's thread with the session's)\n",
                seconds / blocks * 1e6, cpu / blocks * 1e6);
    if (floor > 0) {
        std::printf("round trip of %lld and %lld bytes on loopback: %.1f us, CPU %.1f us\n",
                    static_cast<long long>(record), static_cast<long long>(answer),
                    floor / blocks * 1e6, floorCpu / blocks * 1e6);
        std::printf("ratio block/round trip: %.2f, CPU %.2f\n", seconds / floor, cpu / floorCpu);
    } else {
        std::printf("round trip: could not be measured\n");
    }
    return ended && same ? 0 : 1;
}
