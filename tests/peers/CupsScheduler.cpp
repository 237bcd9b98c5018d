/*
 * Runs a cupsd of its own in a temporary folder and drives it through the CUPS command line
 * programs and libcups. start() writes the configuration for a free port, points CUPS_SERVER at it
 * and waits for an answer; addQueue() then makes queues whose filter copies a job to a file under
 * out/. Clients find the scheduler through that process-wide variable, which stop() puts back, so
 * two schedulers should not run at once in one process. The folder must exist before files or
 * queues are made in it. Most failures leave their reason in m_failure, which describe() joins
 * with the end of cupsd's error log.
 */
#include "tests/peers/CupsScheduler.h"

#include "common/printing/CupsConnection.h"
#include "platform/MessagePump.h"
#include "tests/peers/PeerNetwork.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cups/cups.h>

#include <algorithm>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Read by libcups and by the client programs, which inherit it from this process.
constexpr char kServerVariable[] = "CUPS_SERVER";

// Where the scheduler keeps what it writes; cupsd and lpadmin are looked for there too.
constexpr char kCupsd[] = "/usr/sbin/cupsd";
constexpr char kLpadmin[] = "/usr/sbin/lpadmin";

// Paths of the configuration, relative to the scheduler's folder.
constexpr char kFilesConf[] = "etc/cups-files.conf";
constexpr char kCupsdConf[] = "etc/cupsd.conf";
// The queues' one filter: CUPS calls it as "filter job user title copies options [file]" and
// takes what it writes for the device.
constexpr char kFilter[] = "filter/passthru";
// The sixth argument is there only when CUPS passes a file; otherwise the job comes on standard
// input. cat copies NUL and high bytes as they are, which the byte comparisons in the tests rely
// on.
constexpr char kFilterScript[] = "#!/bin/sh\n"
                                 "if [ -n \"$6\" ]; then exec cat -- \"$6\"; else exec cat; fi\n";

// chmod sets the exact mode, whereas the modes given when files and folders are created are cut by
// the umask.
bool setMode(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

// Returns the first obstacle found; start() asks too, so a test that skips this check gets the
// reason through describe().
QString CupsScheduler::missing()
{
    if (!QFileInfo(QString::fromLatin1(kCupsd)).isExecutable())
        return QStringLiteral("cupsd (package cups-daemon) is not installed");
    if (!QFileInfo(QString::fromLatin1(kLpadmin)).isExecutable()
        || PeerProcess::find(QStringLiteral("lp")).isEmpty()
        || PeerProcess::find(QStringLiteral("lpstat")).isEmpty())
        return QStringLiteral("lpadmin, lp or lpstat (package cups-client) is not installed");
    // cupsd runs its filters as the user lp and creates the device files as root.
    if (::geteuid() != 0)
        return QStringLiteral("a private CUPS scheduler needs root");
    // prepareFolder() gives the spool to this group, and the configuration names it for the
    // filters.
    if (::getgrnam("lp") == nullptr)
        return QStringLiteral("the group lp, which runs the CUPS filters, does not exist");
    return QString();
}

// Needs the folder that start() makes, since the filter's full path is written into the PPD.
QByteArray CupsScheduler::passThroughPpd() const
{
    // A queue without any filter would not open its file device for a job of one file; ours
    // copies its input unchanged. CUPS's own filters need not be installed.
    const QByteArray filter = path(QString::fromLatin1(kFilter)).toUtf8();
    // The InputSlot lines repeat the bin constants of the header, for example Manual and "Manual
    // Feed". Tests look bins up by those constants, so change both together. The four cupsFilter
    // lines take the same script, so replace() fills in every marker.
    return QByteArrayLiteral(
        "*PPD-Adobe: \"4.3\"\n"
        "*FormatVersion: \"4.3\"\n"
        "*FileVersion: \"1.0\"\n"
        "*LanguageVersion: English\n"
        "*LanguageEncoding: ISOLatin1\n"
        "*PCFileName: \"PASSTHRU.PPD\"\n"
        "*Manufacturer: \"Test\"\n"
        "*Product: \"(Passthrough)\"\n"
        "*ModelName: \"Passthrough file printer\"\n"
        "*ShortNickName: \"Passthrough\"\n"
        "*NickName: \"Passthrough file printer\"\n"
        "*PSVersion: \"(3010.000) 0\"\n"
        "*LanguageLevel: \"3\"\n"
        "*ColorDevice: False\n"
        "*DefaultColorSpace: Gray\n"
        "*FileSystem: False\n"
        "*Throughput: \"1\"\n"
        "*cupsFilter: \"application/vnd.cups-raw 0 @FILTER@\"\n"
        "*cupsFilter: \"application/pdf 0 @FILTER@\"\n"
        "*cupsFilter: \"application/postscript 0 @FILTER@\"\n"
        "*cupsFilter: \"text/plain 0 @FILTER@\"\n"
        "*OpenUI *PageSize: PickOne\n"
        "*OrderDependency: 10 AnySetup *PageSize\n"
        "*DefaultPageSize: A4\n"
        "*PageSize A4/A4: \"\"\n"
        "*CloseUI: *PageSize\n"
        "*OpenUI *PageRegion: PickOne\n"
        "*OrderDependency: 10 AnySetup *PageRegion\n"
        "*DefaultPageRegion: A4\n"
        "*PageRegion A4/A4: \"\"\n"
        "*CloseUI: *PageRegion\n"
        "*DefaultImageableArea: A4\n"
        "*ImageableArea A4: \"0 0 595 842\"\n"
        "*DefaultPaperDimension: A4\n"
        "*PaperDimension A4: \"595 842\"\n"
        "*OpenUI *InputSlot/Paper Source: PickOne\n"
        "*OrderDependency: 20 AnySetup *InputSlot\n"
        "*DefaultInputSlot: Tray1\n"
        "*InputSlot Tray1/Tray 1: \"\"\n"
        "*InputSlot Manual/Manual Feed: \"\"\n"
        "*CloseUI: *InputSlot\n")
        .replace("@FILTER@", filter);
}

// The folder part of the name must exist already. An existing file is replaced, and m_failure is
// left alone.
bool CupsScheduler::writeFile(const QString& name, const QByteArray& contents) const
{
    QFile file(path(name));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(contents) == contents.size();
}

// Builds the folder from nothing for the port in m_port, which must be set first because it goes
// into cupsd.conf. The steps run in order: folders, then files in them, then owner and modes. The
// first failure stops it with the reason in m_failure.
bool CupsScheduler::prepareFolder()
{
    // Replacing the old QTemporaryDir deletes its folder, so output of an earlier run is gone from
    // here on.
    m_folder.emplace(QDir::tempPath() + QStringLiteral("/cups-XXXXXX"));
    if (!m_folder->isValid()) {
        m_failure = QStringLiteral("no temporary folder: %1").arg(m_folder->errorString());
        return false;
    }
    // The filters run as lp: every folder on the way to the spool must be reachable by it.
    if (!setMode(m_folder->path(), 0755)) {
        m_failure = QStringLiteral("cannot open up %1").arg(m_folder->path());
        return false;
    }
    QDir root(m_folder->path());
    for (const char* folder :
         {"etc/ppd", "spool/tmp", "log", "cache", "state", "out", "filter"})
        if (!root.mkpath(QString::fromLatin1(folder))) {
            m_failure = QStringLiteral("cannot make %1").arg(path(QString::fromLatin1(folder)));
            return false;
        }
    const QString base = m_folder->path();
    const QByteArray files = QStringLiteral("ServerRoot %1/etc\n"
                                            "RequestRoot %1/spool\n"
                                            "TempDir %1/spool/tmp\n"
                                            "CacheDir %1/cache\n"
                                            "StateDir %1/state\n"
                                            "ServerBin /usr/lib/cups\n"
                                            "DataDir /usr/share/cups\n"
                                            "AccessLog %1/log/access_log\n"
                                            "ErrorLog %1/log/error_log\n"
                                            "PageLog %1/log/page_log\n"
                                            "Printcap %1/printcap\n"
                                            "FileDevice Yes\n"
                                            "SystemGroup root\n"
                                            "User lp\n"
                                            "Group lp\n")
                                 .arg(base)
                                 .toUtf8();
    // The port fills the first marker and the folder the second. Browsing is off, so the test
    // queues are not announced on the network. The policy asks for no user or password, so lpadmin
    // can add queues unattended.
    const QByteArray cupsd = QStringLiteral("Listen 127.0.0.1:%1\n"
                                            "Listen %2/cups.sock\n"
                                            "ServerName 127.0.0.1\n"
                                            "Browsing No\n"
                                            "BrowseLocalProtocols none\n"
                                            "DefaultAuthType None\n"
                                            "WebInterface No\n"
                                            "LogLevel info\n"
                                            "<Location />\n"
                                            "  Order allow,deny\n"
                                            "  Allow from 127.0.0.1\n"
                                            "  Allow from @LOCAL\n"
                                            "</Location>\n"
                                            "<Policy default>\n"
                                            "  <Limit All>\n"
                                            "    Order deny,allow\n"
                                            "  </Limit>\n"
                                            "</Policy>\n"
                                            "DefaultPolicy default\n")
                                 .arg(m_port)
                                 .arg(base)
                                 .toUtf8();
    // cupsd runs a filter only when it and its folder belong to root and only root may change
    // them.
    if (!writeFile(QString::fromLatin1(kFilesConf), files)
        || !writeFile(QString::fromLatin1(kCupsdConf), cupsd)
        || !setMode(path(QStringLiteral("filter")), 0755)
        || !writeFile(QString::fromLatin1(kFilter), kFilterScript)
        || !setMode(path(QString::fromLatin1(kFilter)), 0755)) {
        m_failure = QStringLiteral("cannot write the configuration in %1").arg(base);
        return false;
    }
    // The spool belongs to the group lp, as cupsd expects of its request root.
    const struct group* lp = ::getgrnam("lp");
    const QString spool = path(QStringLiteral("spool"));
    const QString spoolTemp = path(QStringLiteral("spool/tmp"));
    // The uid of -1 leaves the owner as it is and changes only the group.
    for (const QString& folder : {spool, spoolTemp})
        if (lp == nullptr || ::chown(QFile::encodeName(folder).constData(), uid_t(-1), lp->gr_gid)
                                 != 0) {
            m_failure = QStringLiteral("cannot give %1 to the group lp").arg(folder);
            return false;
        }
    // With 0710 the group lp can pass through the spool but not list it. With 01770 it can create
    // files in the temporary folder, and the sticky bit keeps users from deleting each other's.
    if (!setMode(spool, 0710) || !setMode(spoolTemp, 01770)) {
        m_failure = QStringLiteral("cannot set the modes of %1").arg(spool);
        return false;
    }
    return true;
}

// Can be called again: the earlier scheduler is stopped first. The final wait also ends when cupsd
// has died, so running() is asked once more to tell that from an answer. After a failure
// CUPS_SERVER may stay changed until stop() or the destructor runs.
bool CupsScheduler::start()
{
    stop();
    m_failure.clear();
    const QString why = missing();
    if (!why.isEmpty()) {
        m_failure = why;
        return false;
    }
    // Every client from here on (ours in this process, the programs it starts) finds it.
    if (!m_serverSet) {
        // Kept apart from the value because qgetenv() returns empty bytes both for an unset
        // variable and for an empty one, and stop() must restore the right one. The flag is set
        // before launching, so a failed start is undone too.
        m_hadServer = qEnvironmentVariableIsSet(kServerVariable);
        m_previousServer = qgetenv(kServerVariable);
        m_serverSet = true;
    }
    // Everything that depends on the port is made in here, so each call gets a new folder whose
    // configuration matches the port it was given.
    const auto launch = [this](unsigned port) {
        m_port = port;
        if (!prepareFolder())
            return false;
        // server() reads m_port, so this must follow the assignment above.
        qputenv(kServerVariable, server().toUtf8());
        // libcups keeps the server it looked up once per thread.
        cupsSetServer(nullptr);
        // With -f cupsd stays in the foreground; otherwise it would fork away and the process
        // watched by m_cupsd would end at once.
        return m_cupsd.start(QString::fromLatin1(kCupsd),
                             {QStringLiteral("-f"), QStringLiteral("-c"),
                              path(QString::fromLatin1(kCupsdConf)), QStringLiteral("-s"),
                              path(QString::fromLatin1(kFilesConf))});
    };
    unsigned port = 0;
    QString error;
    if (!peers::startOnFreePort(m_cupsd, port, launch, [this] { return describe(); }, error)) {
        // A reason from prepareFolder() is more exact than the general error, so it is kept.
        if (m_failure.isEmpty())
            m_failure = error;
        return false;
    }
    // It answers within a few tens of milliseconds; a scheduler that ended is not waited for.
    return platform::pumpUntil([this] { return !m_cupsd.running() || answers(); },
                               PeerProcess::kDeadlineMs)
        && m_cupsd.running();
}

bool CupsScheduler::answers()
{
    // lpstat -r ends with 0 also when no scheduler runs: its text tells.
    const std::optional<QByteArray> text =
        client(QStringLiteral("lpstat"), {QStringLiteral("-r")});
    // A client that failed counts as no answer, so start() keeps polling.
    return text && text->trimmed() == "scheduler is running";
}

// May be called any number of times; the variable is restored once for each start(). The folder
// stays, so output() still reads the results until the next start() or the destructor.
void CupsScheduler::stop()
{
    m_cupsd.stop();
    if (m_serverSet) {
        if (m_hadServer)
            qputenv(kServerVariable, m_previousServer);
        else
            qunsetenv(kServerVariable);
        // Makes libcups look the server up again. Without it this thread would go on using the
        // stopped one.
        cupsSetServer(nullptr);
        m_serverSet = false;
    }
}

QString CupsScheduler::server() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

bool CupsScheduler::addQueue(const QString& name, const QByteArray& ppd)
{
    const QString ppdName = QStringLiteral("%1.ppd").arg(name);
    if (!writeFile(ppdName, ppd.isEmpty() ? passThroughPpd() : ppd)) {
        m_failure = QStringLiteral("cannot write %1").arg(path(ppdName));
        return false;
    }
    // -E after -p: enabled and accepting jobs.
    return client(QString::fromLatin1(kLpadmin),
                  {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                   QStringLiteral("file://") + outputFile(name), QStringLiteral("-P"),
                   path(ppdName)})
        .has_value();
}

QString CupsScheduler::outputFile(const QString& queue) const
{
    // Empty before the first start(), when there is no folder yet.
    return m_folder ? path(QStringLiteral("out/%1.prn").arg(queue)) : QString();
}

QByteArray CupsScheduler::output(const QString& queue) const
{
    // An empty result stands for a missing file, an unreadable one and an empty one alike.
    QFile file(outputFile(queue));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<QString> CupsScheduler::pdfText(const QString& queue)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    const QByteArray pdf = output(queue);
    // Both conditions end here, and a missing program is the reason reported first.
    if (program.isEmpty() || !pdf.startsWith("%PDF")) {
        m_failure = program.isEmpty() ? QStringLiteral("pdftotext (package poppler-utils) is not installed")
                                      : QStringLiteral("the queue's output is no PDF");
        return std::nullopt;
    }
    const QString file = path(QStringLiteral("output.pdf"));
    if (!writeFile(QStringLiteral("output.pdf"), pdf))
        return std::nullopt;
    QProcess convert;
    convert.start(program, {QStringLiteral("-layout"), file, QStringLiteral("-")});
    // The wait also fails when the program could not start, so the exit code is read only after a
    // real end.
    if (!convert.waitForFinished(int(PeerProcess::kDeadlineMs)) || convert.exitCode() != 0) {
        m_failure = QStringLiteral("pdftotext failed: ") + QString::fromLocal8Bit(convert.readAllStandardError());
        return std::nullopt;
    }
    return QString::fromUtf8(convert.readAllStandardOutput());
}

// Each round runs lpstat, which lists the jobs not yet finished; empty text means idle. If lpstat
// fails, the queue counts as busy, so a scheduler that died shows up as a timeout and not as
// success.
bool CupsScheduler::waitUntilIdle(const QString& queue, std::uint32_t timeoutMs)
{
    // Pumping: the code under test may wait for the GUI thread while its job goes out.
    return platform::pumpUntil(
        [&] {
            const std::optional<QByteArray> jobs =
                client(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue});
            return jobs && jobs->trimmed().isEmpty();
        },
        timeoutMs);
}

// Blocks the calling thread until the program ends, without pumping messages. On success only
// standard output is returned, and m_failure keeps the reason of an earlier failure.
std::optional<QByteArray> CupsScheduler::client(const QString& program,
                                                const QStringList& arguments)
{
    const QString found = PeerProcess::find(program);
    if (found.isEmpty()) {
        m_failure = QStringLiteral("%1 is not installed").arg(program);
        return std::nullopt;
    }
    QProcess process;
    // A program that reads standard input gets its end at once and does not hang the test.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(found, arguments);
    const bool finished = process.waitForStarted(PeerProcess::kDeadlineMs)
                          && process.waitForFinished(PeerProcess::kDeadlineMs);
    if (!finished) {
        // Also reached when the program never started, where kill() does nothing. The second wait
        // collects the killed child before the QProcess is destroyed.
        process.kill();
        process.waitForFinished();
    }
    // Three cases count as failure: no end in time, a crash, and an exit code other than 0.
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_failure = QStringLiteral("%1 %2 failed: %3")
                        .arg(program, arguments.join(u' '),
                             QString::fromLocal8Bit(process.readAllStandardError()));
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

// Works in any state, also before start(), when the log part is empty. Only the last 3000 bytes of
// the log are shown.
QString CupsScheduler::describe()
{
    QString log;
    if (m_folder) {
        QFile file(path(QStringLiteral("log/error_log")));
        if (file.open(QIODevice::ReadOnly))
            log = QString::fromLocal8Bit(file.readAll().right(3000));
    }
    // The four texts go in with one arg() call, so a percent sign in the log is not taken for a
    // marker.
    return QStringLiteral("cupsd on %1: %2\nlast failure: %3\nerror log:\n%4")
        .arg(server(), m_cupsd.describe(), m_failure, log);
}

QMap<QString, QString> CupsScheduler::newestJobAttributes(const QString& queue) const
{
    QMap<QString, QString> found;
    http_t* http = ConnectToCupsServer();
    if (!http)
        return found;
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(http, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    // Job ids start at 1 and grow, so the highest is the newest whatever the order of the list,
    // and 0 means no job.
    int newest = 0;
    for (int i = 0; i < count; ++i)
        newest = std::max(newest, jobs[i].id);
    // Only the id is needed from here on, so the list can go before the request.
    cupsFreeJobs(count, jobs);
    if (newest != 0) {
        ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        // The host in the URI only names the job; the request travels over the connection opened
        // above.
        const QByteArray uri = QStringLiteral("ipp://localhost/jobs/%1").arg(newest).toUtf8();
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
        // cupsDoRequest() frees the request, so only the response is deleted below. A null
        // response gives no first attribute, and the map stays empty.
        ipp_t* response = cupsDoRequest(http, request, "/");
        for (ipp_attribute_t* attribute = ippFirstAttribute(response); attribute;
             attribute = ippNextAttribute(response)) {
            // Attributes without a name separate the groups of a response and hold no value.
            if (!ippGetName(attribute))
                continue;
            // Longer values are cut to fit the buffer. If a name occurs twice, the later value
            // replaces the earlier one.
            char value[256];
            ippAttributeString(attribute, value, sizeof value);
            found.insert(QString::fromUtf8(ippGetName(attribute)), QString::fromUtf8(value));
        }
        ippDelete(response);
    }
    httpClose(http);
    return found;
}

