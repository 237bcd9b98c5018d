// bench_lu3_hex_job: the printer thread's peak memory for one large LU3 print job, with and
// without hex pass-through (PrintOptions 0x10000).
//
// A 3287 session's LU3 job reaches the printer thread as a text file of 80-column lines (256 MB
// unless a size in megabytes is given), here with a hex pass-through stretch in every 64 lines.
// The job record is the one the printer session builds from a profile that prints to a file;
// the printer thread prints it into pages there. Each job runs in a process of its own (this
// program started again), whose peak resident memory (VmHWM) and memory before the job are
// printed for both runs, beside the ratio of their peaks and of their growth.
//
// It measures and prints; it asserts nothing. Usage: bench_lu3_hex_job [megabytes]
#include "bench/ProcStatus.h"
#include "common/CommonStrings.h"
#include "common/printing/CPrinterThreadSCS.h"
#include "common/printing/PrinterJobFlags.h"
#include "common/printing/PrinterThreadJob.h"
#include "common/printing/tests/PrintJobRecorderWindow.h"
#include "platform/MessagePump.h"
#include "platform/StringTable.h"
#include "termora/engine/printer/PrinterSession.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"
#include "testsupport/SessionTestSupport.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr qint64 kMegabyte = 1024 * 1024;

// The LU3 print text: 80-column lines ended by CR LF, one in 64 with a pass-through stretch.
bool WriteJob(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block;
    for (int line = 0; line < 64 * 64; ++line) {
        QByteArray text = line % 64 == 0 ? QByteArray("<<1B45>>PAGE HEADER") : QByteArray("DATA LINE ");
        text += QByteArray::number(line);
        block += text.leftJustified(80, '.', true) + "\r\n";
    }
    for (qint64 written = 0; written < size; written += block.size()) {
        if (file.write(block) != block.size())
            return false;
    }
    return true;
}

// One job through the printer thread, as the printer session builds it; prints "before peak".
int RunJob(const QString& input, const QString& output, bool hexPassThrough)
{
    platform::StringTable::install(kCommonStrings, kCommonStringCount);
    sessiontest::SessionBed bed;
    CTermoraSessionProfile& profile = *bed.profile;
    profile.PrintOptions = printopt::ToDiskFile | (hexPassThrough ? printopt::HexPassThrough : 0);
    profile.PrinterFile = output;
    profile.PageLines = 66;
    profile.PageColumns = 80;
    profile.HexPassThroughStart = QStringLiteral("<<");
    profile.HexPassThroughEnd = QStringLiteral(">>");
    PrinterSessionPort port;
    port.profile = [&profile]() -> const CTermoraSessionProfile& { return profile; };
    port.sessionName = [] { return QStringLiteral("LU3"); };
    port.expandFileName = [](const QString& name) { return name; };
    port.hostCodePageFile = [] { return QString(); };
    port.doubleByteHostCodePage = [] { return false; };
    port.ansiCodePage = [] { return 1252u; };
    PrinterSession session(std::move(port));
    std::unique_ptr<PrinterThreadJob> job = session.BuildPrintJob(input);
    // The input stays for the other run.
    job->flags &= ~PrinterJobFlags::DeleteInputFiles;

    CPrinterThreadSCS thread;
    if (!thread.StartThread())
        return 1;
    PrintJobRecorderWindow window;
    window.Address(*job);
    const long before = StatusKilobytes("VmRSS:");
    thread.SubmitJob(*job);
    platform::pumpUntil([&] { return window.ended(); }, 3600 * 1000);
    const long peak = StatusKilobytes("VmHWM:");
    thread.StopThread();
    std::printf("%ld %ld %d %lld\n", before, peak, window.lastStatus(),
                static_cast<long long>(QFileInfo(output).size()));
    QFile::remove(output);
    return 0;
}

struct Figures
{
    long before = -1;
    long peak = -1;
    int status = 0;
    qint64 printed = 0;
};

Figures RunChild(const QString& program, const QString& input, const QString& output, bool hex)
{
    QProcess child;
    child.start(program, {QStringLiteral("--job"), input, output,
                          hex ? QStringLiteral("hex") : QStringLiteral("plain")});
    Figures figures;
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return figures;
    const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
    if (words.size() == 4) {
        figures.before = words[0].toLong();
        figures.peak = words[1].toLong();
        figures.status = words[2].toInt();
        figures.printed = words[3].toLongLong();
    }
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() == 5 && arguments[1] == QStringLiteral("--job"))
        return RunJob(arguments[2], arguments[3], arguments[4] == QStringLiteral("hex"));

    const long megabytes = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 256;
    if (megabytes <= 0) {
        std::fprintf(stderr, "usage: bench_lu3_hex_job [megabytes]\n");
        return 2;
    }
    QTemporaryDir folder;
    const QString input = folder.filePath(QStringLiteral("lu3.txt"));
    const QString output = folder.filePath(QStringLiteral("printed.txt"));
    if (!folder.isValid() || !WriteJob(input, megabytes * kMegabyte)) {
        std::fprintf(stderr, "bench_lu3_hex_job: cannot write the job\n");
        return 1;
    }
    const QString program = application.applicationFilePath();
    const Figures plain = RunChild(program, input, output, false);
    const Figures hex = RunChild(program, input, output, true);
    std::printf("bench_lu3_hex_job: an LU3 print job of %ld MB (%lld bytes) printed to a file\n",
                megabytes, static_cast<long long>(QFileInfo(input).size()));
    const auto line = [](const char* name, const Figures& f) {
        std::printf("  %-26s status %d, %lld bytes printed; memory before %ld kB, peak %ld kB, "
                    "growth %ld kB\n",
                    name, f.status, static_cast<long long>(f.printed), f.before, f.peak,
                    f.peak - f.before);
    };
    line("without hex pass-through:", plain);
    line("with hex pass-through:", hex);
    if (plain.peak > 0 && hex.peak > 0) {
        std::printf("  peak with / without: %.2f\n", double(hex.peak) / double(plain.peak));
        const long plainGrowth = std::max(plain.peak - plain.before, 1L);
        std::printf("  growth with / without: %.2f\n",
                    double(hex.peak - hex.before) / double(plainGrowth));
    }
    return 0;
}
