// bench_ftp_queue: many small files through a session's transfer queue, beside lftp's mirror of
// the same folder from the same server in the same run, against vsftpd, proftpd, pure-ftpd and
// pyftpdlib.
//
// Each server is started on a free port of 127.0.0.1 (plain FTP, passive mode; vsftpd with an
// anonymous login, proftpd, pure-ftpd and pyftpdlib with their test user) with a folder "many" of 2,000
// files of 10 KB (or the count given) and a folder "one" of one such file. Two roads are timed,
// each beside `lftp -e "mirror"` of the same folder, every copy going five folders below a
// temporary folder (as a user's downloads lie below the home folder):
//
//  - the queue: the files downloaded as one list by a session's queue in this process, in the
//    background, every file a record of its queue file;
//  - the program: Orvaneftp started as a user starts it, `orvaneftp /Session NAME /Script FILE`,
//    on a virtual X server of its own (offscreen when Xvfb is missing), its script getting the
//    folder ("get many") and exiting; timed from its start to its end. Its start-up and login are
//    taken off by the same run of the folder "one": the time a file past them is
//    (time of "many" - time of "one") / (files - 1), for lftp as for the program.
//  - the program's upload, where the server lets the user write (proftpd, pure-ftpd, pyftpdlib): the same
//    program with a script that puts a local folder of the files into a new remote folder
//    ("put NAME", quiet, replacing confirmed as by default: each file's target is looked for),
//    beside `lftp -e "mirror -R"` of the same folder; timed from the start to the end.
//
// The sides take turns, twice each, and the faster run of each counts; each run has ten minutes.
// For each server and road it prints the figures of both sides, their ratio (ours / lftp: above 1
// ours is slower) and whether every copy has its bytes. A server that is not installed is named and
// the bench ends failed.
//
// It measures and prints; it asserts nothing about time.
// Usage: bench_ftp_queue [files [server [road]]] (server: vsftpd, proftpd, pure-ftpd or pyftpdlib; all by
// default, or "all"; road: "upload" for the upload road alone).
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
#include "tests/peers/PyftpdlibServer.h"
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

#include <unistd.h>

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

// Where a side's copy goes: a new folder five folders below a temporary one, as a user's
// downloads lie below the home folder; empty when it cannot be made.
QString DeepFolder(const QTemporaryDir& top)
{
    const QString folder = top.path() + QStringLiteral("/home/user/Downloads/projects/many");
    return top.isValid() && QDir().mkpath(folder) ? folder : QString();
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
    // That folder on this side, where the user may write; empty where uploads are not taken.
    QString root;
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

// lftp's run of the mirror command (from the server's folder to a local one, or with -R back)
// and whether the folder it made holds the files: its milliseconds, or -1.
qint64 TimeLftp(const QString& lftp, const Server& server, const QString& mirror, const QString& made,
                int count)
{
    QElapsedTimer timer;
    timer.start();
    // Waited for with the event loop turning, so that a server this process started and reads
    // (pyftpdlib, which logs every command) is never held by a full pipe meanwhile.
    PeerProcess client;
    bool finished = client.start(lftp, {"-e", QStringLiteral("set ftp:passive-mode on; %1; quit").arg(mirror), "-u",
                                        QStringLiteral("%1,%2").arg(server.user, server.password),
                                        QStringLiteral("ftp://127.0.0.1:%1").arg(server.port)});
    finished = finished && client.waitForExit(kRunLimitMs) && client.exitCode() == 0;
    const qint64 ms = timer.elapsed();
    if (!finished)
        std::printf("  lftp did not end well: %s\n", client.errors().right(300).constData());
    client.stop();
    return finished && AllThere(made, count) ? ms : -1;
}

// lftp's mirror of a folder of `count` files.
qint64 RunLftp(const QString& lftp, const Server& server, const QString& folder, int count)
{
    QTemporaryDir top;
    const QString target = DeepFolder(top);
    return TimeLftp(lftp, server, QStringLiteral("mirror --parallel=1 %1 %2").arg(server.folder + folder, target),
                    target, count);
}

// lftp's reverse mirror of the local folder into a new remote folder of the same name.
qint64 RunLftpUpload(const QString& lftp, const Server& server, const QString& local, const QString& name,
                     int count)
{
    return TimeLftp(lftp, server,
                    QStringLiteral("mirror -R --parallel=1 %1 %2").arg(local + u'/' + name, server.folder + name),
                    server.root + u'/' + name, count);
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
        QTemporaryDir top;
        const QString target = DeepFolder(top);
        bool ended = false;
        m_commands.Queue(m_slot).onRunEnded = [&ended](int32_t) { ended = true; };
        QElapsedTimer timer;
        timer.start();
        m_commands.Queue(m_slot).Start({.list = m_block,
                                        .format = CFtpDataSource::kFtpDropFiles,
                                        .target = target},
                                       nullptr);
        const bool finished = platform::pumpUntil([&] { return ended; }, kRunLimitMs);
        const qint64 ms = timer.elapsed();
        m_commands.Queue(m_slot).onRunEnded = nullptr;
        return finished && AllThere(target, m_count) ? ms : -1;
    }

private:
    CFtpDoc& m_doc;
    CFtpCommandRunner& m_commands;
    int m_count;
    int m_slot = -1;
    QByteArray m_block;
};

// The program on a stored session (starting in the server's folder of "many" and "one", with the
// options) running the script, and whether the folder it made holds the files: its
// milliseconds, or -1.
qint64 TimeProgram(COrvaneftpApp& app, const QString& display, const Server& server, uint32_t options,
                   const QString& scriptText, const QString& made, int count)
{
    CFtpPersistentSession session(&app);
    session.ResetToDefaults();
    session.Profile().name = "bench";
    session.Profile().host = "127.0.0.1";
    session.Profile().port = uint16_t(server.port);
    session.Profile().user = server.user;
    session.Profile().remoteFolder = server.folder;
    session.SetOptionFlags(0, CFtpPersistentSession::kOptionPassive | options);
    if (!session.Save())
        return -1;
    QTemporaryDir scripts;
    const QString script = scripts.filePath("run.scp");
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly) || file.write(scriptText.toUtf8()) < 0)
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
    // The event loop turns meanwhile, as for lftp.
    const bool finished = platform::pumpUntil([&] { return program.state() == QProcess::NotRunning; }, kRunLimitMs)
                          && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
    const qint64 ms = timer.elapsed();
    if (!finished)
        std::printf("  the program did not end well (exit %d)\n", program.exitCode());
    return finished && AllThere(made, count) ? ms : -1;
}

// The program's script gets a folder of `count` files (folders with their sub-folders).
qint64 RunProgram(COrvaneftpApp& app, const QString& display, const Server& server,
                  const QString& folder, int count)
{
    QTemporaryDir top;
    const QString target = DeepFolder(top);
    return TimeProgram(app, display, server, 0x100, QStringLiteral("lcd \"%1\"\nget %2\nexit 0\n").arg(target, folder),
                       target + u'/' + folder, count);
}

// The program's script puts the local folder into a new remote folder (folders with their
// sub-folders, quiet).
qint64 RunProgramUpload(COrvaneftpApp& app, const QString& display, const Server& server,
                        const QString& local, const QString& name, int count)
{
    return TimeProgram(app, display, server, 0x10000 | 0x20000,
                       QStringLiteral("lcd \"%1\"\nput %2\nexit 0\n").arg(local, name),
                       server.root + u'/' + name, count);
}

// A folder named `name` in `parent` holding the files of `source` (hard links to them, files as
// any other to both sides).
bool LinkFolder(const QString& source, const QString& parent, const QString& name, int count)
{
    const QString folder = parent + u'/' + name;
    if (!QDir().mkpath(folder))
        return false;
    for (int i = 0; i < count; ++i) {
        const QString from = source + u'/' + Name(i), to = folder + u'/' + Name(i);
        if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0
            && !QFile::copy(from, to))
            return false;
    }
    return true;
}

// The upload road against one server: each run puts the files into a new remote folder.
bool CompareUpload(FtpAppSandbox& sandbox, const QString& lftp, const QString& display, const Server& server,
                   int count)
{
    // The server's user may make the uploads' folders there.
    QFile::setPermissions(server.root, QFileDevice::Permissions(0x7777));
    QTemporaryDir local;
    if (!WriteFiles(local.filePath("source"), count)) {
        std::printf("  cannot write the files to upload\n");
        return false;
    }
    int made = 0;
    // Each side's run has a folder of its own to send, under a name the server does not hold.
    const auto next = [&](const char* side) {
        const QString name = QStringLiteral("%1-up%2").arg(QString::fromLatin1(side)).arg(++made);
        return LinkFolder(local.filePath("source"), local.path(), name, count) ? name : QString();
    };
    qint64 programMs = -1, lftpMs = -1;
    const bool good = Race(
        [&] {
            const QString name = next("program");
            return name.isEmpty() ? -1 : RunProgramUpload(sandbox.app, display, server, local.path(), name, count);
        },
        [&] {
            const QString name = next("lftp");
            return name.isEmpty() ? -1 : RunLftpUpload(lftp, server, local.path(), name, count);
        },
        programMs, lftpMs);
    std::printf("  the program's upload: %lld ms (%.1f files/s); lftp mirror -R: %lld ms (%.1f files/s); "
                "ratio %s\n",
                (long long)programMs, programMs > 0 ? count * 1000.0 / double(programMs) : 0.0,
                (long long)lftpMs, lftpMs > 0 ? count * 1000.0 / double(lftpMs) : 0.0,
                qPrintable(Ratio(programMs, lftpMs)));
    std::printf("  uploads %s\n", good ? "good" : "WRONG (or a run did not end)");
    return good;
}

// Both roads against one server; false when a run failed.
bool Compare(FtpAppSandbox& sandbox, CFtpDoc& doc, CFtpCommandRunner& commands, const QString& lftp,
             const QString& display, const Server& server, int count, bool uploadOnly)
{
    std::printf("bench_ftp_queue (%s): %d files of %d bytes\n", server.name, count, kFileSize);
    if (lftp.isEmpty()) {
        std::printf("  lftp is not installed (package lftp): no comparison\n");
        return false;
    }
    if (uploadOnly)
        return !server.root.isEmpty() && CompareUpload(sandbox, lftp, display, server, count);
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
    if (!server.root.isEmpty())
        good = CompareUpload(sandbox, lftp, display, server, count) && good;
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
    const char* only = argc > 2 && qstrcmp(argv[2], "all") != 0 ? argv[2] : nullptr;
    const bool uploadOnly = argc > 3 && qstrcmp(argv[3], "upload") == 0;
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
                          {"vsftpd", server.port(), "anonymous", "bench@localhost", "/pub/"}, count,
                          uploadOnly);
    }
    if (Wanted(only, "proftpd")) {
        ProftpdServer server;
        QString error;
        const bool started = server.start({}, error);
        if (!started)
            std::printf("bench_ftp_queue (proftpd): %s\n", qPrintable(error));
        good = started && Prepare("proftpd", server.root(), count)
               && Compare(sandbox, doc, commands, lftp, display,
                          {"proftpd", server.port(), ProftpdServer::userName(), ProftpdServer::password(), "/",
                           server.root()},
                          count, uploadOnly)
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
                          {"pure-ftpd", server.port(), server.userName(), server.password(), "/", server.root()},
                          count, uploadOnly)
               && good;
    }
    if (Wanted(only, "pyftpdlib")) {
        PyftpdlibServer server;
        QString error = PyftpdlibServer::missing();
        const bool started = error.isEmpty() && server.start(PyftpdlibServer::Tls::Plain, error);
        if (!started)
            std::printf("bench_ftp_queue (pyftpdlib): %s\n", qPrintable(error));
        good = started && Prepare("pyftpdlib", server.root(), count)
               && Compare(sandbox, doc, commands, lftp, display,
                          {"pyftpdlib", server.port(), server.userName(), server.password(), "/", server.root()},
                          count, uploadOnly)
               && good;
    }
    return good ? 0 : 1;
}
