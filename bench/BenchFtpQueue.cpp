// bench_ftp_queue: many small files through a session's transfer queue, beside lftp's mirror of
// the same folder from the same server in the same run, against vsftpd, proftpd and pure-ftpd.
//
// Each server is started on a free port of 127.0.0.1 (plain FTP, passive mode; vsftpd with an
// anonymous login, proftpd and pure-ftpd with their test user) with a folder "many" of 2,000
// files of 10 KB (or the count given) and a folder "one" of one such file. Two roads are timed,
// each beside `lftp -e "mirror"` of the same folder:
//
//  - the queue: the files downloaded as one list by a session's queue in this process, in the
//    background, every file a record of its queue file;
//  - the program: Orvaneftp started as a user starts it, `orvaneftp /Session NAME /Script FILE`,
//    on a virtual X server of its own (offscreen when Xvfb is missing), its script getting the
//    folder ("get many") and exiting; timed from its start to its end. Its start-up and login are
//    taken off by the same run of the folder "one": the time a file past them is
//    (time of "many" - time of "one") / (files - 1), for lftp as for the program.
//
// The sides take turns, twice each, and the faster run of each counts; each run has ten minutes.
// For each server and road it prints the figures of both sides, their ratio (ours / lftp: above 1
// ours is slower) and whether every copy has its bytes. A server that is not installed is named and
// the bench ends failed.
//
// It measures and prints; it asserts nothing about time.
// Usage: bench_ftp_queue [files [server]] (server: vsftpd, proftpd or pure-ftpd; all by default).
// BENCH_PROGRAM names another build of the program to time (an older one, to compare).
#include "orvaneftp/engine/commands/CFtpCommandRunner.h"
#include "orvaneftp/engine/transfer/CFtpDataSource.h"
#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/app/CFtpDocWindow.h"
#include "orvaneftp/engine/tests/FtpAppSandbox.h"
#include "platform/MessagePump.h"
#include "tests/gui/XvfbServer.h"
#include "tests/peers/PeerProcess.h"
#include "tests/peers/ProftpdServer.h"
#include "tests/peers/PureFtpdServer.h"
#include "bench/BenchVsftpd.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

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

// The files, readable by every user, in the folder `local`.
bool WriteFiles(const QString& local, int count)
{
    if (!QDir().mkpath(local))
        return false;
    for (int i = 0; i < count; ++i) {
        QFile file(local + u'/' + Name(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(Content(i)) != Content(i).size())
            return false;
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    return true;
}

// One server as every side logs in to it.
struct Server
{
    const char* name;
    unsigned port;
    QString user;
    QString password;
    // The folder that holds "many" and "one", as the server shows it, ending with '/'.
    QString folder;
};

// A timed run: its milliseconds, or -1 when it did not end or a copy is wrong.
using Run = std::function<qint64()>;

// The least time of each side's good runs, the sides taking turns; false when a run failed.
bool Race(const Run& ours, const Run& theirs, qint64& oursMs, qint64& theirsMs)
{
    bool good = true;
    oursMs = theirsMs = -1;
    const auto least = [](qint64 sofar, qint64 ms) { return sofar < 0 ? ms : std::min(sofar, ms); };
    for (int run = 0; run < kRuns; ++run) {
        for (auto [side, best] : {std::pair{&ours, &oursMs}, std::pair{&theirs, &theirsMs}}) {
            const qint64 ms = (*side)();
            good = good && ms >= 0;
            if (ms >= 0)
                *best = least(*best, ms);
        }
    }
    return good;
}

QString Ratio(qint64 ours, qint64 theirs)
{
    return ours > 0 && theirs > 0 ? QString::number(double(ours) / double(theirs), 'f', 2)
                                  : QStringLiteral("-");
}

// lftp's mirror of a folder of `count` files.
qint64 RunLftp(const QString& lftp, const Server& server, const QString& folder, int count)
{
    QTemporaryDir target;
    QElapsedTimer timer;
    timer.start();
    QByteArray errors;
    const bool finished = PeerProcess::run(
        lftp,
        {"-e",
         QStringLiteral("set ftp:passive-mode on; mirror --parallel=1 %1 %2; quit")
             .arg(server.folder + folder, target.path()),
         "-u", QStringLiteral("%1,%2").arg(server.user, server.password),
         QStringLiteral("ftp://127.0.0.1:%1").arg(server.port)},
        &errors, kRunLimitMs);
    const qint64 ms = timer.elapsed();
    if (!finished)
        std::printf("  lftp did not end well: %s\n", errors.right(300).constData());
    return finished && AllThere(target.path(), count) ? ms : -1;
}

// The queue of a session of the document, connected once: the folder's files as one list.
class QueueSide
{
public:
    QueueSide(CFtpDoc& doc, CFtpCommandRunner& commands, const Server& server, int count)
        : m_doc(doc), m_commands(commands), m_count(count)
    {
        m_slot = doc.AllocateSessionSlot();
        CFtpPersistentSession& session = doc.Session(m_slot);
        session.ResetToDefaults();
        session.Profile().name = QString::fromLatin1(server.name);
        session.Profile().host = "127.0.0.1";
        session.Profile().port = uint16_t(server.port);
        session.Profile().user = server.user;
        session.SetPassword(server.password);
        session.SetOptionFlags(0, CFtpPersistentSession::kOptionPassive | 0x200);
        session.SetOptionWord(0xFF, 0);
        doc.SetActiveSession(m_slot);
        doc.ConnectSession(session, false);
        platform::pumpUntil([&] { return session.IsConnected() && !session.IsBusy(); }, 20000);
        CFtpDataSource list;
        for (int i = 0; i < count; ++i)
            list.AddRemoteFile(QString::fromLatin1(server.name), "127.0.0.1",
                               server.folder + "many/" + Name(i), uint32_t(Content(i).size()), 0, 0,
                               0, false, 1);
        m_block = list.RenderData(CFtpDataSource::kFtpDropFiles);
    }
    bool connected() { return m_doc.Session(m_slot).IsConnected(); }

    qint64 run()
    {
        QTemporaryDir target;
        bool ended = false;
        m_commands.Queue(m_slot).onRunEnded = [&ended](int32_t) { ended = true; };
        QElapsedTimer timer;
        timer.start();
        m_commands.Queue(m_slot).Start({.list = m_block,
                                        .format = CFtpDataSource::kFtpDropFiles,
                                        .target = target.path()},
                                       nullptr);
        const bool finished = platform::pumpUntil([&] { return ended; }, kRunLimitMs);
        const qint64 ms = timer.elapsed();
        m_commands.Queue(m_slot).onRunEnded = nullptr;
        return finished && AllThere(target.path(), m_count) ? ms : -1;
    }

private:
    CFtpDoc& m_doc;
    CFtpCommandRunner& m_commands;
    int m_count;
    int m_slot = -1;
    QByteArray m_block;
};

// The program on a stored session whose script gets a folder of `count` files.
qint64 RunProgram(COrvaneftpApp& app, const QString& display, const Server& server,
                  const QString& folder, int count)
{
    CFtpPersistentSession session(&app);
    session.ResetToDefaults();
    session.Profile().name = "bench";
    session.Profile().host = "127.0.0.1";
    session.Profile().port = uint16_t(server.port);
    session.Profile().user = server.user;
    // The session starts in the folder of "many" and "one", whose listing the script's get
    // looks its name up in.
    session.Profile().remoteFolder = server.folder;
    // Passive, folders with their sub-folders.
    session.SetOptionFlags(0, CFtpPersistentSession::kOptionPassive | 0x100);
    if (!session.Save())
        return -1;
    QTemporaryDir target;
    QTemporaryDir scripts;
    const QString script = scripts.filePath("get.scp");
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QStringLiteral("lcd \"%1\"\nget %2\nexit 0\n").arg(target.path(), folder)
                          .toUtf8())
               < 0)
        return -1;
    file.close();
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ORVANEFTP_PASSWORD", server.password);
    if (display.isEmpty()) {
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    } else {
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", display);
    }
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    const QString binary = qEnvironmentVariableIsSet("BENCH_PROGRAM") ? qEnvironmentVariable("BENCH_PROGRAM")
                                                                      : QStringLiteral(ORVANEFTP_PROGRAM);
    program.start(binary, {"/Session", "bench", "/Script", script});
    const bool finished = program.waitForFinished(kRunLimitMs) && program.exitStatus() == QProcess::NormalExit
                          && program.exitCode() == 0;
    const qint64 ms = timer.elapsed();
    if (!finished)
        std::printf("  the program did not end well (exit %d)\n", program.exitCode());
    return finished && AllThere(target.path() + u'/' + folder, count) ? ms : -1;
}

// Both roads against one server; false when a run failed.
bool Compare(FtpAppSandbox& sandbox, CFtpDoc& doc, CFtpCommandRunner& commands, const QString& lftp,
             const QString& display, const Server& server, int count)
{
    std::printf("bench_ftp_queue (%s): %d files of %d bytes\n", server.name, count, kFileSize);
    if (lftp.isEmpty()) {
        std::printf("  lftp is not installed (package lftp): no comparison\n");
        return false;
    }
    bool good = true;
    qint64 queueMs = -1, lftpMs = -1;
    {
        QueueSide queue(doc, commands, server, count);
        if (!queue.connected()) {
            std::printf("  the queue's session did not log in\n");
            return false;
        }
        good = Race([&] { return queue.run(); }, [&] { return RunLftp(lftp, server, "many", count); },
                    queueMs, lftpMs);
    }
    std::printf("  the queue: %.1f files/s (%lld ms); lftp: %.1f files/s (%lld ms); ratio %s\n",
                queueMs > 0 ? count * 1000.0 / double(queueMs) : 0.0, (long long)queueMs,
                lftpMs > 0 ? count * 1000.0 / double(lftpMs) : 0.0, (long long)lftpMs,
                qPrintable(Ratio(queueMs, lftpMs)));

    qint64 programMs = -1, programOneMs = -1, lftpOneMs = -1;
    good = Race([&] { return RunProgram(sandbox.app, display, server, "many", count); },
                [&] { return RunLftp(lftp, server, "many", count); }, programMs, lftpMs)
           && good;
    good = Race([&] { return RunProgram(sandbox.app, display, server, "one", 1); },
                [&] { return RunLftp(lftp, server, "one", 1); }, programOneMs, lftpOneMs)
           && good;
    const auto perFile = [count](qint64 many, qint64 one) {
        return many > 0 && one > 0 && count > 1 ? double(many - one) / double(count - 1) : 0.0;
    };
    const double programFile = perFile(programMs, programOneMs), lftpFile = perFile(lftpMs, lftpOneMs);
    std::printf("  the program: %lld ms (one file: %lld ms), %.2f ms a file past its start; lftp: %lld "
                "ms (one file: %lld ms), %.2f ms a file; ratio %s whole, %s a file\n",
                (long long)programMs, (long long)programOneMs, programFile, (long long)lftpMs,
                (long long)lftpOneMs, lftpFile, qPrintable(Ratio(programMs, lftpMs)),
                programFile > 0 && lftpFile > 0 ? qPrintable(QString::number(programFile / lftpFile, 'f', 2))
                                                : "-");
    std::printf("  copies %s\n", good ? "good" : "WRONG (or a run did not end)");
    return good;
}

bool Wanted(const char* only, const char* server)
{
    return only == nullptr || qstrcmp(only, server) == 0;
}

bool Prepare(const char* name, const QString& root, int count)
{
    if (WriteFiles(root + "/many", count) && WriteFiles(root + "/one", 1))
        return true;
    std::printf("bench_ftp_queue (%s): cannot write the files\n", name);
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    // A line at a time, so a long run shows each server's figures as they come.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The program's virtual X server, started before anything else (it forks).
    XvfbServer xvfb;
    const bool xvfbStarted = xvfb.start(1280, 1024);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qtApp(argc, argv);
    const int count = std::max(2, argc > 1 ? std::atoi(argv[1]) : 2000);
    const char* only = argc > 2 ? argv[2] : nullptr;
    const QString lftp = PeerProcess::find("lftp");
    if (!xvfbStarted)
        std::printf("bench_ftp_queue: no virtual X server (%s): the program runs offscreen\n",
                    qPrintable(xvfb.failure()));

    FtpAppSandbox sandbox;
    if (!sandbox.app.InitInstance({}, 0))
        return 1;
    CFtpDoc doc(sandbox.app);
    CFtpDocWindow window(sandbox.app, doc);
    CFtpCommandRunner commands(doc);
    const QString display = xvfbStarted ? xvfb.display() : QString();

    bool good = true;
    if (Wanted(only, "vsftpd")) {
        VsftpdServer server;
        good = StartBenchVsftpd("bench_ftp_queue (vsftpd)", server) && Prepare("vsftpd", server.uploadFolder(), count)
               && Compare(sandbox, doc, commands, lftp, display,
                          {"vsftpd", server.port(), "anonymous", "bench@localhost", "/pub/"}, count);
    }
    if (Wanted(only, "proftpd")) {
        ProftpdServer server;
        QString error;
        const bool started = server.start({}, error);
        if (!started)
            std::printf("bench_ftp_queue (proftpd): %s\n", qPrintable(error));
        good = started && Prepare("proftpd", server.root(), count)
               && Compare(sandbox, doc, commands, lftp, display,
                          {"proftpd", server.port(), ProftpdServer::userName(), ProftpdServer::password(), "/"},
                          count)
               && good;
    }
    if (Wanted(only, "pure-ftpd")) {
        PureFtpdServer server;
        QString error;
        const bool started = server.start(error);
        if (!started)
            std::printf("bench_ftp_queue (pure-ftpd): %s\n", qPrintable(error));
        good = started && Prepare("pure-ftpd", server.root(), count)
               && Compare(sandbox, doc, commands, lftp, display,
                          {"pure-ftpd", server.port(), server.userName(), server.password(), "/"}, count)
               && good;
    }
    return good ? 0 : 1;
}
