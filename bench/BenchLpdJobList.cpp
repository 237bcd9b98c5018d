// bench_lpd_job_list: what one more job costs Spoolex with its window as jobs wait in its list.
//
// Spoolex as the program runs it: the application with its main window (offscreen), the job list
// sorted by creation time, the listening socket, and a queue that holds its jobs without printing
// them, in folders of its own. Its spool holds 10 jobs, then (in a second run) 5,000, listed at
// the start. One client then sends jobs one after another, each on a connection of its own (a
// control file and a small data file), through the program's receive path, which hands each to
// the job list. It prints the mean time of a job with 10 and with 5,000 waiting, and their ratio
// (near 1 when a job costs the same however many wait). Beside it: the same steps over plain
// loopback connections to a thread that answers every read with one byte.
//
// It measures and prints; it asserts nothing about time. Usage: bench_lpd_job_list [waiting]
#include "bench/LpdPlainExchanges.h"
#include "platform/MessagePump.h"
#include "platform/ProfileStore.h"
#include "spoolex/CPrintQueue.h"
#include "spoolex/SpoolexStrings.h"
#include "spoolex/tests/LpdJobSender.h"
#include "spoolex/ui/CSpoolexChildView.h"
#include "spoolex/ui/CSpoolexDesktopApp.h"
#include "spoolex/ui/CSpoolexListCtrl.h"
#include "spoolex/ui/CSpoolexMainFrame.h"
#include "testsupport/ClosedPort.h"
#include "testsupport/EnvironmentGuard.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Jobs sent before the timing starts, and jobs timed.
constexpr int kWarmUp = 20;
constexpr int kTimed = 200;

LpdJobSender::Job NewJob(int index)
{
    LpdJobSender::Job job;
    job.queue = "hold";
    job.host = "sender";
    job.user = "user";
    job.number = index % 1000;
    job.source = "report.txt";
    job.data = "line one\nline two\n";
    return job;
}

bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Jobs of numbers that never meet, as a client's jobs spooled before the start: "cfA123waiting"
// and, past the first thousand, "2.cfA123waiting" (job 2123).
bool Spool(const QString& folder, int count)
{
    if (!QDir().mkpath(folder))
        return false;
    for (int index = 0; index < count; ++index) {
        const QByteArray digits = QByteArray::number(index % 1000).rightJustified(3, '0');
        const QByteArray prefix = index >= 1000 ? QByteArray::number(index / 1000) + "." : "";
        const QByteArray data = "dfA" + digits + "waiting";
        if (!Write(folder + QString::fromLatin1(prefix + data + ".dfa"), "waiting\n")
            || !Write(folder + QString::fromLatin1(prefix + "cfA" + digits + "waiting.cfa"),
                      "Hwaiting\nPuser\nJreport.txt\nNreport.txt\nl" + data + "\n"))
            return false;
    }
    return true;
}

// Milliseconds of each timed job; empty when something failed. `listed` is what the window's job
// list showed at the end.
std::vector<double> SendToSpoolex(int waiting, int& listed)
{
    QTemporaryDir root;
    ClosedPort port{ClosedPort::ForOwnListener};
    const EnvironmentGuard config("XDG_CONFIG_HOME", QFile::encodeName(root.path() + "/config"));
    const EnvironmentGuard dirs("XDG_CONFIG_DIRS", QFile::encodeName(root.path() + "/system"));
    const EnvironmentGuard data("XDG_DATA_HOME", QFile::encodeName(root.path() + "/data"));
    platform::ProfileStore::reset();
    // A queue that holds its jobs without printing them.
    if (!QDir().mkpath(root.path() + "/config/Orvane")
        || !Write(root.path() + "/config/Orvane/Termora.ini",
                  "[Spoolex\\Settings]\r\nPort=" + QByteArray::number(port.port())
                      + "\r\n[Spoolex\\Queues]\r\nNames=hold\r\n[Spoolex\\Queues\\hold]\r\n"
                        "Options=224\r\n")
        || !Spool(root.path() + "/data/Orvane/Termora/hold/", waiting))
        return {};

    std::vector<double> times;
    {
        CSpoolexDesktopApp spoolex;
        if (!spoolex.InitInstance(false) || !spoolex.MainFrame()->JobView()->Listener())
            return {};
        spoolex.MainFrame()->show();
        std::atomic<bool> done{false};
        bool failed = false;
        std::thread client([&] {
            for (int index = 0; index < kWarmUp + kTimed && !failed; ++index) {
                const auto start = std::chrono::steady_clock::now();
                LpdJobSender sender(port.port());
                failed = !sender.Send(NewJob(index));
                if (failed)
                    std::fprintf(stderr, "job %d: %s\n", index, qPrintable(sender.Failure()));
                if (index >= kWarmUp)
                    times.push_back(bench::SecondsSince(start) * 1000.0);
            }
            done = true;
        });
        platform::pumpUntil([&] { return done.load(); }, 3600000);
        client.join();
        // The last job is handed over.
        platform::pumpUntil([&] { return spoolex.MainFrame()->JobView()->ConnectionCount() == 0; },
                            10000);
        listed = spoolex.MainFrame()->JobView()->List()->topLevelItemCount();
        if (failed)
            times.clear();
    }
    platform::ProfileStore::reset();
    return times;
}

double Mean(const std::vector<double>& times)
{
    double sum = 0;
    for (const double time : times)
        sum += time;
    return times.empty() ? 0 : sum / double(times.size());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvane"));
    QApplication::setApplicationName(QStringLiteral("Termora"));
    QApplication::setQuitOnLastWindowClosed(false);
    InstallSpoolexStringTables();
    const int many = std::max(100, argc > 1 ? std::atoi(argv[1]) : 5000);
    constexpr int few = 10;

    int listedFew = 0;
    int listedMany = 0;
    const std::vector<double> spoolexFew = SendToSpoolex(few, listedFew);
    const std::vector<double> spoolexMany = SendToSpoolex(many, listedMany);
    const std::vector<double> plain = bench::PlainLpdExchanges(NewJob(0), 2 * kTimed);
    if (spoolexFew.size() != std::size_t(kTimed) || spoolexMany.size() != std::size_t(kTimed)
        || plain.size() != std::size_t(2 * kTimed)) {
        std::printf("bench_lpd_job_list: a job failed\n");
        return 1;
    }
    const std::vector<double> plainFirst(plain.begin(), plain.begin() + kTimed);
    const std::vector<double> plainLast(plain.begin() + kTimed, plain.end());
    std::printf("bench_lpd_job_list: %d jobs sent after %d, one a connection, to a queue that holds "
                "them; the window lists %d and %d jobs at the end\n",
                kTimed, kWarmUp, listedFew, listedMany);
    std::printf("  Spoolex        %7.3f ms a job with %d waiting, %7.3f ms with %d waiting (x %.2f)\n",
                Mean(spoolexFew), few, Mean(spoolexMany), many,
                Mean(spoolexMany) / Mean(spoolexFew));
    std::printf("  plain loopback %7.3f ms a job first, %7.3f ms after (x %.2f)\n",
                Mean(plainFirst), Mean(plainLast), Mean(plainLast) / Mean(plainFirst));
    return 0;
}
