// bench_lpd_big_job: Spoolex's resident memory while it receives and prints one large job,
// beside cups-lpd's while it receives the same job.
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
// Then the same job goes to CUPS's LPD server, cups-lpd, run as inetd runs it (the connection
// as its standard input and output) in front of a private CUPS scheduler whose queue prints
// nowhere. Its resident memory, sampled from its start to its end, is printed beside Spoolex's:
// the peaks, and the growth of each while receiving, as ratios.
//
// It measures and prints; it asserts nothing. Usage: bench_lpd_big_job [megabytes] [raw|text|scs]
#include "bench/ProcStatus.h"
#include "bench/TcpLoopback.h"
#include "spoolex/tests/LpdJobSender.h"
#include "spoolex/tests/SpoolexPrintBed.h"
#include "tests/peers/CupsScheduler.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr qint64 kMegabyte = 1024 * 1024;

const char kCupsLpd[] = "/usr/lib/cups/daemon/cups-lpd";

// cups-lpd on one connection, which `send` makes on a thread of its own (given the port), as
// inetd runs it: its highest resident memory while it ran, sampled (kB); false (with the reason
// in `failure`) when it did not do its work.
bool RunCupsLpd(const std::function<bool(unsigned port)>& send, long& highest, QString& failure)
{
    sockaddr_in address{};
    const int listener = bench::ListenOnLoopback(address, 1);
    if (listener < 0) {
        failure = QStringLiteral("no listening socket");
        return false;
    }
    std::atomic<bool> sent{false};
    std::thread client([&] { sent = send(ntohs(address.sin_port)); });
    const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
    pid_t pid = -1;
    if (connection >= 0) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, connection, 0);
        posix_spawn_file_actions_adddup2(&actions, connection, 1);
        char* const arguments[] = {const_cast<char*>(kCupsLpd), nullptr};
        if (::posix_spawn(&pid, kCupsLpd, &actions, nullptr, arguments, environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(connection);
    }
    // Sampled while it lives: its highest mark is its own (the child's accounting at its end
    // would count the memory of this process, which started it).
    highest = -1;
    int status = 0;
    while (pid > 0 && ::waitpid(pid, &status, WNOHANG) == 0) {
        highest = std::max(highest, StatusKilobytes("VmHWM:", pid));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    client.join();
    if (pid <= 0 || !sent || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || highest < 0) {
        failure = QStringLiteral("cups-lpd did not take the job");
        return false;
    }
    return true;
}

// What cups-lpd holds while it receives the same job, beside Spoolex's figures.
void CompareWithCupsLpd(const LpdJobSender::Job& job, qint64 size,
                        const std::function<void(QByteArray&)>& fill, long highest, long before)
{
    if (!QFileInfo(QString::fromLatin1(kCupsLpd)).isExecutable()
        || !CupsScheduler::missing().isEmpty()) {
        std::printf("  cups-lpd and a private CUPS scheduler (packages cups-daemon, cups-client) "
                    "are not here: no comparison\n");
        return;
    }
    CupsScheduler cups;
    // A queue that prints nowhere: only the receiving is measured.
    if (!cups.start()
        || !cups.client(QStringLiteral("lpadmin"),
                        {QStringLiteral("-p"), QString::fromLatin1(job.queue), QStringLiteral("-E"),
                         QStringLiteral("-v"), QStringLiteral("file:///dev/null"),
                         QStringLiteral("-m"), QStringLiteral("raw")})) {
        std::printf("  the private CUPS scheduler did not start: %s\n",
                    cups.describe().toLocal8Bit().constData());
        return;
    }
    QString failure;
    // What it holds for a queue listing is what it holds to do anything at all.
    long listing = -1;
    long peak = -1;
    const bool ran =
        RunCupsLpd(
            [&](unsigned port) {
                const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_port = htons(std::uint16_t(port));
                to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                const QByteArray command = "\x03" + job.queue + "\n";
                bool answered = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0
                                && ::send(fd, command.constData(), std::size_t(command.size()),
                                          MSG_NOSIGNAL)
                                       == command.size();
                char buffer[4096];
                while (answered && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
                }
                ::close(fd);
                return answered;
            },
            listing, failure)
        && RunCupsLpd(
            [&](unsigned port) {
                LpdJobSender sender(port, 120);
                return sender.SendGenerated(job, size, fill);
            },
            peak, failure);
    if (!ran) {
        std::printf("  cups-lpd: %s\n", failure.toLocal8Bit().constData());
        return;
    }
    const double growth = (highest - before) / 1024.0;
    const double peerGrowth = (peak - listing) / 1024.0;
    std::printf("  cups-lpd receiving the same job: %.1f MB at most (%.1f MB for a queue "
                "listing)\n  peak: Spoolex %.1f MB, cups-lpd %.1f MB, ratio %.2f; growth while "
                "receiving: Spoolex %.1f MB, cups-lpd %.1f MB",
                peak / 1024.0, listing / 1024.0, highest / 1024.0, peak / 1024.0,
                double(highest) / double(peak), growth, peerGrowth);
    // A growth below a tenth of a MB is within what the samples tell apart: no ratio.
    if (peerGrowth >= 0.1)
        std::printf(", ratio %.2f\n", growth / peerGrowth);
    else
        std::printf(" (too small for a ratio)\n");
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
    const long before = StatusKilobytes("VmRSS:");
    long highest = before;
    std::atomic<bool> sent{false};
    std::atomic<bool> done{false};
    const auto start = std::chrono::steady_clock::now();
    LpdJobSender::Job job;
    job.queue = "big";
    job.host = "big";
    job.user = "bench";
    job.number = 1;
    job.source = "big";
    std::mt19937 random(1024);
    qint64 offset = 0;
    const std::function<void(QByteArray&)> fill = [&](QByteArray& block) {
        for (char& byte : block) {
            byte = unit.isEmpty() ? char(random() & 0xFF) : unit[offset % unit.size()];
            ++offset;
        }
    };
    std::thread client([&] {
        LpdJobSender sender(bed.server->port(), 120);
        sent = sender.SendGenerated(job, size, fill);
        done = true;
    });
    platform::pumpUntil(
        [&] {
            highest = std::max(highest, StatusKilobytes("VmRSS:"));
            return done.load() && bed.status->finished >= 1;
        },
        3600000);
    client.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long after = StatusKilobytes("VmRSS:");
    const qint64 printed = QFileInfo(bed.outputFolder() + QStringLiteral("001.out")).size();
    const bool whole = sent && bed.status->printed >= 1 && (!unit.isEmpty() || printed == size);
    std::printf("bench_lpd_big_job: %s job %lld MB, printed %.1f MB, resident memory %.1f MB "
                "before, %.1f MB at most, %.1f MB after (%.1f s); %s\n",
                mode.constData(), static_cast<long long>(megabytes),
                static_cast<double>(printed) / kMegabyte, before / 1024.0, highest / 1024.0,
                after / 1024.0, seconds, whole ? "printed whole" : "NOT printed whole");
    QFile::remove(bed.outputFolder() + QStringLiteral("001.out"));
    offset = 0;
    CompareWithCupsLpd(job, size, fill, highest, before);
    return whole ? 0 : 1;
}
