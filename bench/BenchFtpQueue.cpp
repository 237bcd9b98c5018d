// bench_ftp_queue: many small files through a session's transfer queue, beside lftp's mirror of
// the same folder from the same server in the same run.
//
// vsftpd is started on a free port of 127.0.0.1 (plain FTP, passive mode, anonymous login) with
// 1,000 files of 10 KB (or the count given) in its upload folder. Our queue downloads them as one
// list in the background, every file a record of its queue file; then `lftp -e "mirror"` fetches
// the same folder into another one. Each side runs twice and the faster run counts; each has ten
// minutes to finish. It prints files per second for each side, the ratio of their times
// (queue / lftp, as the other benches: above 1 the queue is slower), and whether every copy has
// its bytes.
//
// It measures and prints; it asserts nothing about time. Usage: bench_ftp_queue [files]
#include "orvaneftp/engine/commands/CFtpCommandRunner.h"
#include "orvaneftp/engine/transfer/CFtpDataSource.h"
#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/app/CFtpDocWindow.h"
#include "orvaneftp/engine/tests/FtpAppSandbox.h"
#include "platform/MessagePump.h"
#include "tests/peers/PeerProcess.h"
#include "bench/BenchVsftpd.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kRuns = 2;
// How long one run of either side may take.
constexpr int kRunLimitMs = 600000;
constexpr int kFileSize = 10 * 1024;

QByteArray Content(int i)
{
    return QByteArray(kFileSize, char('a' + i % 26)) + QByteArray::number(i);
}

QString Name(int i)
{
    return QStringLiteral("f%1.bin").arg(i, 5, 10, QChar(u'0'));
}

bool AllThere(const QString& folder, int count)
{
    for (int i = 0; i < count; ++i) {
        QFile file(folder + u'/' + Name(i));
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != Content(i))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qtApp(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    const QString lftp = PeerProcess::find("lftp");
    VsftpdServer server;
    if (!StartBenchVsftpd("bench_ftp_queue", server))
        return 1;
    QDir().mkpath(server.uploadFolder() + "/many");
    for (int i = 0; i < count; ++i) {
        QFile file(server.uploadFolder() + "/many/" + Name(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(Content(i)) != Content(i).size())
            return 1;
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }

    FtpAppSandbox sandbox;
    if (!sandbox.app.InitInstance({}, 0))
        return 1;
    CFtpDoc doc(sandbox.app);
    CFtpDocWindow window(sandbox.app, doc);
    CFtpCommandRunner commands(doc);
    const int slot = doc.AllocateSessionSlot();
    CFtpPersistentSession& session = doc.Session(slot);
    session.ResetToDefaults();
    session.Profile().name = "bench";
    session.Profile().host = "127.0.0.1";
    session.Profile().port = uint16_t(server.port());
    session.Profile().user = "anonymous";
    session.SetPassword("bench@localhost");
    session.SetOptionFlags(0, CFtpPersistentSession::kOptionPassive | 0x200);
    session.SetOptionWord(0xFF, 0);
    doc.SetActiveSession(slot);
    doc.ConnectSession(session, false);
    platform::pumpUntil([&] { return session.IsConnected() && !session.IsBusy(); }, 20000);

    CFtpDataSource list;
    for (int i = 0; i < count; ++i)
        list.AddRemoteFile("bench", "127.0.0.1", "/pub/many/" + Name(i), uint32_t(Content(i).size()), 0, 0,
                           0, false, 1);
    const QByteArray block = list.RenderData(CFtpDataSource::kFtpDropFiles);
    qint64 oursMs = -1, lftpMs = -1;
    bool oursGood = true, lftpGood = true;
    for (int run = 0; run < kRuns; ++run) {
        QTemporaryDir target;
        bool ended = false;
        commands.Queue(slot).onRunEnded = [&ended](int32_t) { ended = true; };
        QElapsedTimer timer;
        timer.start();
        commands.Queue(slot).Start({.list = block,
                                    .format = CFtpDataSource::kFtpDropFiles,
                                    .target = target.path()},
                                   nullptr);
        const bool finished = platform::pumpUntil([&] { return ended; }, kRunLimitMs);
        const qint64 ms = timer.elapsed();
        oursMs = oursMs < 0 ? ms : std::min(oursMs, ms);
        oursGood = oursGood && finished && AllThere(target.path(), count);
    }
    if (!lftp.isEmpty()) {
        for (int run = 0; run < kRuns; ++run) {
            QTemporaryDir target;
            QElapsedTimer timer;
            timer.start();
            QByteArray errors;
            const bool finished = PeerProcess::run(
                lftp,
                {"-e",
                 QStringLiteral("set ftp:passive-mode on; mirror --parallel=1 /pub/many %1; quit")
                     .arg(target.path()),
                 "-u", "anonymous,bench@localhost",
                 QStringLiteral("ftp://127.0.0.1:%1").arg(server.port())},
                &errors, kRunLimitMs);
            const qint64 ms = timer.elapsed();
            if (!finished)
                std::printf("  lftp did not end well within %d s: %s\n", kRunLimitMs / 1000,
                            errors.right(300).constData());
            lftpMs = lftpMs < 0 ? ms : std::min(lftpMs, ms);
            lftpGood = lftpGood && finished && AllThere(target.path(), count);
        }
    }
    const double ours = oursMs > 0 ? count * 1000.0 / double(oursMs) : 0;
    std::printf("bench_ftp_queue: %d files of %d bytes\n", count, kFileSize);
    std::printf("  queue: %.1f files/s (%lld ms), copies %s\n", ours, (long long)oursMs,
                oursGood ? "good" : "WRONG");
    if (lftpMs >= 0) {
        const double theirs = lftpMs > 0 ? count * 1000.0 / double(lftpMs) : 0;
        std::printf("  lftp mirror: %.1f files/s (%lld ms), copies %s\n", theirs, (long long)lftpMs,
                    lftpGood ? "good" : "WRONG");
        std::printf("  ratio queue/lftp (time): %.2f\n",
                    lftpMs > 0 ? double(oursMs) / double(lftpMs) : 0.0);
    } else {
        std::printf("  lftp is not installed (package lftp): no comparison\n");
    }
    return oursGood && lftpGood ? 0 : 1;
}
