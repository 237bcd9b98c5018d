// bench_ftp_transfer: how fast an FTP session moves a large file over loopback, beside curl
// against the same server in the same run.
//
// vsftpd is started on a free port of 127.0.0.1 (plain FTP, passive mode, anonymous login). A file
// of binary bytes (500 MB unless a size in megabytes is given) is written into its upload folder;
// our engine downloads it block by block as a transfer worker does (open, reads of one transfer
// block, CFtpFile::kBlockSize, each, close), then uploads the file under a new name, reading it
// block by block; curl then downloads
// it and uploads it as well. Each transfer runs twice and the faster run counts; timed downloads
// drop the bytes on both sides (curl's go to /dev/null), and one more, untimed download of ours
// checks them. It prints MB/s and CPU seconds for each side (ours: this process, which runs the
// engine; curl: its process), the ratios ours / curl, and whether every transferred copy has the
// file's bytes.
//
// It measures and prints; it asserts nothing about time.
// Usage: bench_ftp_transfer [megabytes [block bytes]] (another block size, 8192 say, shows what
// the block size gains).
#include "orvaneftp/engine/transfer/CFtpFile.h"
#include "orvaneftp/engine/protocol/FtpRequestType.h"
#include "orvaneftp/engine/protocol/FtpResultCode.h"
#include "orvaneftp/engine/tests/FtpSessionHarness.h"
#include "tests/peers/PeerProcess.h"
#include "tests/peers/VsftpdServer.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

namespace Type = FtpRequestType;

constexpr int kRuns = 2;
// The bytes of one read or write request.
qsizetype g_blockSize = CFtpFile::kBlockSize;

// User and system seconds of this process (RUSAGE_SELF) or of its waited-for children.
double CpuSeconds(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A run's wall and CPU seconds; a negative wall time for a failure.
struct Measured
{
    double wall = -1;
    double cpu = -1;
};

// Times `run` (which returns its wall seconds or a negative number) and takes the CPU of `who`.
template <typename Run>
Measured Measure(int who, Run run)
{
    const double before = CpuSeconds(who);
    Measured measured;
    measured.wall = run();
    measured.cpu = CpuSeconds(who) - before;
    return measured;
}
constexpr qint64 kMegabyte = 1024 * 1024;

// The bytes of the file at an offset: every byte value, not a repeating block of 8192.
void FillBlock(QByteArray& block, qint64 offset)
{
    for (qsizetype i = 0; i < block.size(); ++i) {
        const qint64 at = offset + i;
        block[i] = char((at * 7 + at / 251) & 0xFF);
    }
}

QByteArray WriteFile(const QString& path, qint64 size)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!file.open(QIODevice::WriteOnly))
        return QByteArray();
    QByteArray block(kMegabyte, '\0');
    for (qint64 at = 0; at < size; at += block.size()) {
        block.resize(qsizetype(std::min<qint64>(kMegabyte, size - at)));
        FillBlock(block, at);
        hash.addData(block);
        if (file.write(block) != block.size())
            return QByteArray();
    }
    return hash.result();
}

QByteArray HashOfFile(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result();
}

// One request, waited for as a blocking requester does.
bool Run(FtpSessionHarness& harness, const CFtpRequest& request)
{
    CFtpPersistentSession& session = harness.session;
    const int endedBefore = harness.window.ended;
    session.CompletionEvent().Reset();
    if (session.SubmitRequest(request) != FtpResultCode::kSuccess)
        return false;
    const bool done = platform::pumpUntil(
        [&] {
            return request.IsBlocking() ? session.CompletionEvent().IsSet()
                                        : harness.window.ended > endedBefore;
        },
        60000);
    session.ClearBusy();
    return done && FtpResultCode::IsSuccess(session.Result());
}

bool Open(FtpSessionHarness& harness, const QString& name, bool download)
{
    CFtpRequest open(Type::kOpenTransfer);
    open.text = name;
    open.number = download ? Type::kOpenRead : Type::kOpenWrite;
    return Run(harness, open);
}

// Seconds of our download, or a negative number on failure. Timed runs drop the bytes, as curl's
// go to /dev/null; with a hash the bytes are summed (the check run, not timed).
double OurDownload(FtpSessionHarness& harness, const QString& name, qint64& bytes,
                   QCryptographicHash* hash = nullptr)
{
    bytes = 0;
    QElapsedTimer timer;
    timer.start();
    if (!Open(harness, name, true))
        return -1;
    QByteArray block(g_blockSize, '\0');
    for (;;) {
        uint32_t count = 0;
        CFtpRequest read(Type::kRead);
        read.buffer = block.data();
        read.number = uint32_t(block.size());
        read.result = &count;
        if (!Run(harness, read))
            return -1;
        if (count == 0)
            break;
        bytes += count;
        if (hash != nullptr)
            hash->addData(QByteArrayView(block.constData(), count));
    }
    if (!Run(harness, CFtpRequest(Type::kCloseTransfer)))
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

// Seconds of our upload of the local file, read block by block as a transfer worker reads it.
double OurUpload(FtpSessionHarness& harness, const QString& source, const QString& name)
{
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QElapsedTimer timer;
    timer.start();
    if (!Open(harness, name, false))
        return -1;
    QByteArray block(g_blockSize, '\0');
    for (;;) {
        const qint64 count = file.read(block.data(), block.size());
        if (count < 0)
            return -1;
        if (count == 0)
            break;
        CFtpRequest write(Type::kWrite);
        write.buffer = block.data();
        write.number = uint32_t(count);
        if (!Run(harness, write))
            return -1;
    }
    if (!Run(harness, CFtpRequest(Type::kCloseTransfer)))
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

double Curl(const QStringList& arguments)
{
    QElapsedTimer timer;
    timer.start();
    QByteArray errors;
    if (!PeerProcess::run("/usr/bin/curl", arguments, &errors)) {
        std::fprintf(stderr, "curl failed: %s\n", errors.constData());
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

Measured Best(const Measured& a, const Measured& b)
{
    if (a.wall < 0)
        return b;
    if (b.wall < 0)
        return a;
    return a.wall <= b.wall ? a : b;
}

void PrintLine(const char* what, qint64 size, const Measured& ours, const Measured& curl)
{
    const double mb = double(size) / double(kMegabyte);
    if (ours.wall <= 0 || curl.wall <= 0) {
        std::printf("%-9s ours %s, curl %s\n", what, ours.wall <= 0 ? "failed" : "ok",
                    curl.wall <= 0 ? "failed" : "ok");
        return;
    }
    std::printf("%-9s ours %8.1f MB/s  %6.2f s CPU   curl %8.1f MB/s  %6.2f s CPU\n", what,
                mb / ours.wall, ours.cpu, mb / curl.wall, curl.cpu);
    std::printf("%-9s ratio ours/curl: wall %.2f, CPU %.2f\n", what, ours.wall / curl.wall,
                curl.cpu > 0 ? ours.cpu / curl.cpu : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? std::max(1L, std::strtol(argv[1], nullptr, 10)) : 500;
    if (argc > 2)
        g_blockSize = std::clamp<qsizetype>(std::strtol(argv[2], nullptr, 10), 512, 16 * kMegabyte);
    const qint64 size = megabytes * kMegabyte;

    const QString missing = VsftpdServer::missing();
    if (!missing.isEmpty() || !QFile::exists("/usr/bin/curl")) {
        std::printf("bench_ftp_transfer: skipped: %s\n",
                    missing.isEmpty() ? "curl is not installed" : qPrintable(missing));
        return 0;
    }
    VsftpdServer server;
    QString error;
    if (!server.start({VsftpdServer::Tls::Plain, false, false}, error)) {
        std::printf("bench_ftp_transfer: vsftpd did not start: %s\n", qPrintable(error));
        return 1;
    }
    const QString source = server.uploadFolder() + "/big.bin";
    const QByteArray hash = WriteFile(source, size);
    if (hash.isEmpty()) {
        std::printf("bench_ftp_transfer: cannot write %s\n", qPrintable(source));
        return 1;
    }

    FtpSessionHarness harness(server.port());
    harness.session.Profile().user = QStringLiteral("anonymous");
    harness.session.SetPassword(QStringLiteral("guest@localhost"));
    if (!Run(harness, CFtpRequest(Type::kConnect)) ||
        !Run(harness, [] {
            CFtpRequest cwd(Type::kCwd);
            cwd.text = QStringLiteral("/pub");
            return cwd;
        }())) {
        std::printf("bench_ftp_transfer: the session did not log in (%d)\n",
                    harness.session.Result());
        return 1;
    }

    const QString url = QStringLiteral("ftp://127.0.0.1:%1/pub/").arg(server.port());
    Measured ourDown, ourUp, curlDown, curlUp;
    bool intact = true;
    for (int run = 0; run < kRuns; ++run) {
        qint64 bytes = 0;
        ourDown = Best(ourDown, Measure(RUSAGE_SELF, [&] {
                           return OurDownload(harness, "big.bin", bytes);
                       }));
        intact = intact && bytes == size;

        const QString ourName = QStringLiteral("ours-%1.bin").arg(run);
        ourUp = Best(ourUp, Measure(RUSAGE_SELF,
                                    [&] { return OurUpload(harness, source, ourName); }));
        intact = intact && HashOfFile(server.uploadFolder() + "/" + ourName) == hash;
        QFile::remove(server.uploadFolder() + "/" + ourName);

        curlDown = Best(curlDown, Measure(RUSAGE_CHILDREN, [&] {
                            return Curl({"-s", "-S", "-o", "/dev/null", url + "big.bin"});
                        }));
        const QString curlName = QStringLiteral("curl-%1.bin").arg(run);
        curlUp = Best(curlUp, Measure(RUSAGE_CHILDREN, [&] {
                          return Curl({"-s", "-S", "-T", source, url + curlName});
                      }));
        intact = intact && HashOfFile(server.uploadFolder() + "/" + curlName) == hash;
        QFile::remove(server.uploadFolder() + "/" + curlName);
    }
    // The check run: our download has the file's bytes.
    {
        qint64 bytes = 0;
        QCryptographicHash sum(QCryptographicHash::Sha1);
        intact = intact && OurDownload(harness, "big.bin", bytes, &sum) > 0 && bytes == size
                 && sum.result() == hash;
    }
    Run(harness, CFtpRequest(Type::kClose));

    std::printf("bench_ftp_transfer: %lld MB over loopback against vsftpd (passive, binary), "
                "requests of %lld bytes, best of %d\n",
                static_cast<long long>(megabytes), static_cast<long long>(g_blockSize), kRuns);
    PrintLine("download", size, ourDown, curlDown);
    PrintLine("upload", size, ourUp, curlUp);
    std::printf("copies intact: %s\n", intact ? "yes" : "NO");
    return 0;
}
