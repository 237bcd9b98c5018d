// bench_file_transfer: how fast a 3278 session receives a file in a DFT (IND$FILE) download over
// loopback.
//
// The scripted TN3270E host of the peer tests (tests/peers/IndFileHost) plays IND$FILE on a free
// port of 127.0.0.1; the session connects, types the GET command and receives 10 MB of binary
// bytes (or the megabytes given) in Insert records of 8000 bytes, each acknowledged before the
// next goes, and writes them to a file. The program prints MB/s from the command to the end of
// the transfer and whether the file has the host's bytes; beside it, the same bytes through a
// plain TCP connection on 127.0.0.1 in the same run, and the ratio of the two.
//
// It measures and prints; it asserts nothing about time. Usage: bench_file_transfer [megabytes]
#include "bench/TcpLoopback.h"
#include "platform/MessagePump.h"
#include "tests/peers/IndFileHost.h"
#include "testsupport/SessionTestSupport.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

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
    QTemporaryDir folder;
    TransferRequest request;
    request.pcFile = folder.filePath(QStringLiteral("download.bin"));
    request.hostFile = QStringLiteral("BENCH DATA A");
    request.flags = transfer::Download | transfer::Quiet;

    const auto start = std::chrono::steady_clock::now();
    const bool started = session->StartTransfer(request) == transfer::StartResult::Started;
    const bool ended = started && platform::pumpUntil(
        [&] { return host.finished() && !session->Transfer().active; }, 600000);
    const double seconds = bench::SecondsSince(start);

    QFile file(request.pcFile);
    const bool same = file.open(QIODevice::ReadOnly) && file.readAll() == script.download;
    const double size = double(script.download.size()) / (1024 * 1024);
    std::printf("DFT download: %d MB in Insert records of %d bytes, each acknowledged\n", megabytes,
                kBlock);
    std::printf("transfer ended: %s (%s); file has the host's bytes: %s\n", ended ? "yes" : "NO",
                host.failure(), same ? "yes" : "NO");
    std::printf("session:      %.3f s: %.1f MB/s\n", seconds, size / seconds);
    const QByteArray block = script.download.left(kBlock);
    const int blocks = int(script.download.size() / kBlock);
    const double tcpSeconds = bench::TcpLoopbackSeconds(block, blocks);
    if (tcpSeconds > 0) {
        std::printf("tcp loopback: %.3f s: %.1f MB/s\n", tcpSeconds, size / tcpSeconds);
        std::printf("ratio session/tcp: %.2f\n", seconds / tcpSeconds);
    } else {
        std::printf("tcp loopback: could not be measured\n");
    }
    return ended && same ? 0 : 1;
}
