// Spoolex's receiver against real LPD clients: rlpr and the CUPS lpd backend send jobs to a
// disk-file queue on loopback, and what they sent lands in the output file named after the job,
// byte for byte; a job sent to an SCS queue prints as text.
#include "spoolex/tests/SpoolexPrintBed.h"
#include "tests/peers/PeerProcess.h"
#include "testsupport/EnvironmentGuard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace spoolexpeer {

const QString kCupsLpd = QStringLiteral("/usr/lib/cups/backend/lpd");

// Bytes a text filter would not leave alone: escape, NUL, 0xFF, CR LF, a form feed.
constexpr char kRaw[] = "report\033E\000\377line\r\nnext\f";
const QByteArray kRawBytes(kRaw, sizeof kRaw - 1);

class SpoolexPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_files.isValid());
        ASSERT_TRUE(bed.printing && bed.listening);
    }

    // Writes a file into the clients' working folder; the clients are given its bare name, as a
    // user printing a file of the current folder does, so the name is what they send as its source
    // (N line). A path would be sent whole, and $SOURCE would turn its slashes into blanks.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return name;
    }

    QString port() const { return QString::number(bed.server->port()); }

    // Runs the client to its end while the server runs here, and waits until the job it sent
    // has printed; a failure names what the client said.
    void runClient(const QString& program, const QStringList& arguments)
    {
        ASSERT_NO_FATAL_FAILURE(runClientToItsEnd(program, arguments));
        ASSERT_TRUE(bed.waitForFinished(1, 30000));
    }

    // Runs the client to its end while the server runs here; a failure names what it said.
    void runClientToItsEnd(const QString& program, const QStringList& arguments)
    {
        // The client runs in the folder of the files it sends.
        const QString previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_files.path()));
        struct Restore
        {
            QString folder;
            ~Restore() { QDir::setCurrent(folder); }
        } restore{previous};
        PeerProcess client;
        ASSERT_TRUE(client.start(program, arguments)) << client.describe().toStdString();
        ASSERT_TRUE(client.waitForExit(30000)) << client.describe().toStdString();
        ASSERT_EQ(client.exitCode(), 0) << client.describe().toStdString();
    }

    QStringList rlprArguments(const QString& queue, const QStringList& options,
                              const QString& file) const
    {
        return QStringList{QStringLiteral("-N"), QStringLiteral("-H"), QStringLiteral("127.0.0.1"),
                           QStringLiteral("--port=") + port(), QStringLiteral("-P"), queue}
               + options + QStringList{file};
    }

    void rlpr(const QString& queue, const QStringList& options, const QString& file)
    {
        runClient(PeerProcess::find(QStringLiteral("rlpr")), rlprArguments(queue, options, file));
    }

    // CUPS's lpd backend as CUPS runs it: job id, user, title, copies, options, file; the
    // printer's address in the environment.
    QStringList cupsLpdArguments(const QString& queue, const QString& jobId, const QString& user,
                                 const QString& title, const QString& file,
                                 const QString& moreOptions, std::optional<EnvironmentGuard>& uri)
    {
        uri.emplace("DEVICE_URI",
                    QStringLiteral("lpd://127.0.0.1:%1/%2?reserve=none&banner=off").arg(port(), queue)
                        + moreOptions);
        return {jobId, user, title, QStringLiteral("1"), QString(), file};
    }

    void cupsLpd(const QString& queue, const QString& jobId, const QString& user,
                 const QString& title, const QString& file, const QString& moreOptions = QString())
    {
        std::optional<EnvironmentGuard> uri;
        runClient(kCupsLpd, cupsLpdArguments(queue, jobId, user, title, file, moreOptions, uri));
    }

    SpoolexPrintBed bed;
    QTemporaryDir m_files;
};

TEST_F(SpoolexPeerTest, RlprJobsLandWithTheirNamesAndBytes)
{
    if (PeerProcess::find(QStringLiteral("rlpr")).isEmpty())
        GTEST_FAIL() << "rlpr is not installed";
    struct Case
    {
        const char* name;
        QStringList options;
        int copies;
    };
    // Copies name the one data file on several lines (l, l, U, N), each of them printed.
    const Case cases[] = {
        {"control file first", {}, 1},
        {"data file first", {QStringLiteral("--send-data-first")}, 1},
        {"two copies, control file first", {QStringLiteral("--copies=2")}, 2},
        {"two copies, data file first",
         {QStringLiteral("--copies=2"), QStringLiteral("--send-data-first")}, 2},
    };
    CPrintQueue* queue = bed.diskQueue(QStringLiteral("rawq"), QStringLiteral("$USER-$SOURCE.out"),
                                       CPrintQueue::RawData | CPrintQueue::SuppressBanner);
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++sent;
        const QString source = QStringLiteral("report%1.bin").arg(sent);
        const QString file = writeFile(source, kRawBytes);
        ASSERT_NO_FATAL_FAILURE(rlpr(QStringLiteral("rawq"),
                                     c.options + QStringList{QStringLiteral("-l"),
                                                             QStringLiteral("-U"),
                                                             QStringLiteral("alice")},
                                     file));
        ASSERT_TRUE(bed.waitForFinished(sent, 30000));
        const QString expected = QStringLiteral("alice-") + source + QStringLiteral(".out");
        EXPECT_TRUE(bed.outputFiles().contains(expected)) << bed.outputFiles().join(u' ').toStdString();
        EXPECT_EQ(bed.output(expected), kRawBytes.repeated(c.copies));
    }
    EXPECT_EQ(bed.status->printed, sent);
    EXPECT_EQ(SpoolexPrintBed::spoolFiles(queue), QStringList());
}

TEST_F(SpoolexPeerTest, CupsLpdBackendJobLandsWithItsNameAndBytes)
{
    if (!QFileInfo(kCupsLpd).isExecutable())
        GTEST_FAIL() << kCupsLpd.toStdString() << " is not installed (package cups-daemon)";
    CPrintQueue* queue = bed.diskQueue(QStringLiteral("cupsq"),
                                       QStringLiteral("$USER-$JOBNO-$SOURCE.out"),
                                       CPrintQueue::RawData | CPrintQueue::SuppressBanner);
    const QString file = writeFile(QStringLiteral("payload.bin"), kRawBytes);
    // The backend names the title as the file's source and numbers the job itself (from its
    // process id), so $JOBNO is some three-digit number.
    ASSERT_NO_FATAL_FAILURE(cupsLpd(QStringLiteral("cupsq"), QStringLiteral("1042"),
                                    QStringLiteral("carol"), QStringLiteral("quarterly"), file));
    EXPECT_EQ(bed.status->printed, 1);
    const QStringList outputs = bed.outputFiles();
    ASSERT_EQ(outputs.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^carol-[0-9]{3}-quarterly\\.out$"))
                    .match(outputs.front())
                    .hasMatch())
        << outputs.front().toStdString();
    EXPECT_EQ(bed.output(outputs.front()), kRawBytes);
    EXPECT_EQ(SpoolexPrintBed::spoolFiles(queue), QStringList());
}

// CUPS's lpd backend asks for no banner (no L line) and sends a PDF or PostScript file raw: a raw
// queue with its default line-end substitution and no banner suppression prints it byte for
// byte, without a banner page in front.
TEST_F(SpoolexPeerTest, RawJobsWithoutABannerLineArriveByteForByte)
{
    if (!QFileInfo(kCupsLpd).isExecutable())
        GTEST_FAIL() << kCupsLpd.toStdString() << " is not installed (package cups-daemon)";
    CPrintQueue* queue = bed.diskQueue(QStringLiteral("plainq"), QStringLiteral("$SOURCE.out"),
                                       CPrintQueue::RawData | CPrintQueue::CrLfForLf);
    const QByteArray payload = kRawBytes + "bare\nline feeds\n";
    const QString file = writeFile(QStringLiteral("document.pdf"), payload);
    ASSERT_NO_FATAL_FAILURE(cupsLpd(QStringLiteral("plainq"), QStringLiteral("77"),
                                    QStringLiteral("dave"), QStringLiteral("document"), file));
    const QStringList outputs = bed.outputFiles();
    ASSERT_EQ(outputs.size(), 1);
    EXPECT_EQ(bed.output(outputs.front()), payload);
    EXPECT_EQ(SpoolexPrintBed::spoolFiles(queue), QStringList());
}

// An empty file, as rlpr (either order) and CUPS's lpd backend send it: a data file of count 0,
// its terminating NUL, and a wait for the ACK. Each client ends content, long before it would
// give up, and the job it sent is there with 0 bytes.
TEST_F(SpoolexPeerTest, EmptyFilesOfRealClientsAreJobsOfNoBytes)
{
    const QString rlprProgram = PeerProcess::find(QStringLiteral("rlpr"));
    if (rlprProgram.isEmpty())
        GTEST_FAIL() << "rlpr is not installed";
    if (!QFileInfo(kCupsLpd).isExecutable())
        GTEST_FAIL() << kCupsLpd.toStdString() << " is not installed (package cups-daemon)";
    CPrintQueue* queue = bed.diskQueue(QStringLiteral("emptyq"), QStringLiteral("$JOBNO.out"),
                                       CPrintQueue::HoldWithoutPrinting);
    const QString file = writeFile(QStringLiteral("empty.txt"), QByteArray());
    std::optional<EnvironmentGuard> uri;
    const struct
    {
        const char* name;
        QString program;
        QStringList arguments;
    } cases[] = {
        {"rlpr, control file first", rlprProgram, rlprArguments(QStringLiteral("emptyq"), {}, file)},
        {"rlpr, data file first", rlprProgram,
         rlprArguments(QStringLiteral("emptyq"), {QStringLiteral("--send-data-first")}, file)},
        {"CUPS's lpd backend", kCupsLpd,
         cupsLpdArguments(QStringLiteral("emptyq"), QStringLiteral("1043"), QStringLiteral("gil"),
                          QStringLiteral("nothing"), file, QString(), uri)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer clock;
        clock.start();
        ASSERT_NO_FATAL_FAILURE(runClientToItsEnd(c.program, c.arguments));
        // rlpr gives up after 25 s, the backend waits 300 s.
        EXPECT_LT(clock.elapsed(), 10000);
        ASSERT_TRUE(platform::pumpUntil([&] { return queue->Jobs().size() == 1; }, 30000));
        const CPrintJob* job = queue->Jobs().begin()->second.get();
        ASSERT_EQ(job->DataFiles().size(), 1u);
        EXPECT_EQ(job->GetTotalSize(), 0);
        EXPECT_EQ(QFileInfo(queue->GetDataSpoolPath(job->DataFiles().front().spoolName)).size(), 0);
        EXPECT_TRUE(bed.app->RemoveJob(QStringLiteral("emptyq"), job->JobNumber(), nullptr, false));
    }
    EXPECT_EQ(SpoolexPrintBed::spoolFiles(queue), QStringList());
}

// rlpq's questions: its user and job operands select the jobs listed, -l asks for the long form
// (each job's files with their sizes), and an unknown queue is said to be unknown.
TEST_F(SpoolexPeerTest, QueueStatusAnswersSelectAndTellTheLongForm)
{
    const QString rlpq = PeerProcess::find(QStringLiteral("rlpq"));
    if (rlpq.isEmpty() || PeerProcess::find(QStringLiteral("rlpr")).isEmpty())
        GTEST_FAIL() << "rlpq and rlpr (package rlpr) are not installed";
    // Printed jobs stay listed.
    bed.diskQueue(QStringLiteral("keptq"), QStringLiteral("$USER-$SOURCE.out"),
                  CPrintQueue::RawData | CPrintQueue::SuppressBanner
                      | CPrintQueue::HoldAfterPrinting);
    int sent = 0;
    for (const char* user : {"alice", "bob"}) {
        ++sent;
        const QString file = writeFile(QStringLiteral("%1.txt").arg(QLatin1String(user)), "hello\n");
        ASSERT_NO_FATAL_FAILURE(rlpr(QStringLiteral("keptq"),
                                     {QStringLiteral("-U"), QString::fromLatin1(user)}, file));
        ASSERT_TRUE(bed.waitForFinished(sent, 30000));
    }
    const auto ask = [&](const QString& queue, const QStringList& more) {
        PeerProcess client;
        EXPECT_TRUE(client.start(rlpq, QStringList{QStringLiteral("-N"), QStringLiteral("-H"),
                                                   QStringLiteral("127.0.0.1"),
                                                   QStringLiteral("--port=") + port(),
                                                   QStringLiteral("-P"), queue}
                                           + more));
        EXPECT_TRUE(client.waitForExit(30000)) << client.describe().toStdString();
        return QString::fromLatin1(client.output());
    };
    const QString all = ask(QStringLiteral("keptq"), {});
    EXPECT_TRUE(all.contains(QStringLiteral("alice")) && all.contains(QStringLiteral("bob")))
        << all.toStdString();
    const QString alice = ask(QStringLiteral("keptq"), {QStringLiteral("alice")});
    EXPECT_TRUE(alice.contains(QStringLiteral("alice.txt"))) << alice.toStdString();
    EXPECT_FALSE(alice.contains(QStringLiteral("bob"))) << alice.toStdString();
    const QString longForm = ask(QStringLiteral("keptq"), {QStringLiteral("-l"), QStringLiteral("bob")});
    EXPECT_TRUE(longForm.contains(QRegularExpression(QStringLiteral("bob: \\S+ +\\[job \\d{3}"))))
        << longForm.toStdString();
    EXPECT_TRUE(longForm.contains(QRegularExpression(QStringLiteral("\n +bob\\.txt +6 bytes\n"))))
        << longForm.toStdString();
    EXPECT_FALSE(longForm.contains(QStringLiteral("alice"))) << longForm.toStdString();
    const QString unknown = ask(QStringLiteral("nosuchq"), {});
    EXPECT_TRUE(unknown.contains(QStringLiteral("nosuchq: unknown queue"))) << unknown.toStdString();
}

// CUPS's lpd backend with format=o names its file as PostScript: the job is printed raw and
// leaves nothing in the spool folder.
TEST_F(SpoolexPeerTest, PostScriptJobsOfTheCupsBackendPrintRaw)
{
    if (!QFileInfo(kCupsLpd).isExecutable())
        GTEST_FAIL() << kCupsLpd.toStdString() << " is not installed (package cups-daemon)";
    CPrintQueue* queue = bed.diskQueue(QStringLiteral("psq"), QStringLiteral("$SOURCE.out"),
                                       CPrintQueue::SuppressBanner);
    const QByteArray postscript = "%!PS-Adobe-3.0\n/Courier findfont 12 scalefont setfont\n"
                                  "72 720 moveto (hello) show showpage\n%%EOF\n";
    const QString file = writeFile(QStringLiteral("page.ps"), postscript);
    ASSERT_NO_FATAL_FAILURE(cupsLpd(QStringLiteral("psq"), QStringLiteral("78"),
                                    QStringLiteral("erin"), QStringLiteral("page"), file,
                                    QStringLiteral("&format=o")));
    const QStringList outputs = bed.outputFiles();
    ASSERT_EQ(outputs.size(), 1);
    EXPECT_EQ(bed.output(outputs.front()), postscript);
    EXPECT_EQ(SpoolexPrintBed::spoolFiles(queue), QStringList());
}

// Many rlpr senders at once, whose jobs all expand to one output name (and whose job numbers
// may well collide): every job prints into a file of its own, none over another.
TEST_F(SpoolexPeerTest, ManyRlprSendersAtOnceEachGetTheirOwnFile)
{
    const QString program = PeerProcess::find(QStringLiteral("rlpr"));
    if (program.isEmpty())
        GTEST_FAIL() << "rlpr is not installed";
    constexpr int kSenders = 16;
    bed.diskQueue(QStringLiteral("manyq"), QStringLiteral("$USER.out"),
                  CPrintQueue::RawData | CPrintQueue::SuppressBanner);
    std::vector<std::unique_ptr<PeerProcess>> senders;
    for (int n = 0; n < kSenders; ++n) {
        const QString file = m_files.filePath(writeFile(QStringLiteral("job%1.bin").arg(n),
                                                        "payload of sender " + QByteArray::number(n)));
        senders.push_back(std::make_unique<PeerProcess>());
        ASSERT_TRUE(senders.back()->start(
            program, {QStringLiteral("-N"), QStringLiteral("-H"), QStringLiteral("127.0.0.1"),
                      QStringLiteral("--port=") + port(), QStringLiteral("-P"),
                      QStringLiteral("manyq"), QStringLiteral("-l"), QStringLiteral("-U"),
                      QStringLiteral("dave"), file}));
    }
    for (const auto& sender : senders) {
        ASSERT_TRUE(sender->waitForExit(30000)) << sender->describe().toStdString();
        EXPECT_EQ(sender->exitCode(), 0) << sender->describe().toStdString();
    }
    ASSERT_TRUE(bed.waitForFinished(kSenders, 60000));
    EXPECT_EQ(bed.status->printed, kSenders);
    const QStringList outputs = bed.outputFiles();
    EXPECT_EQ(outputs.size(), kSenders) << outputs.join(u' ').toStdString();
    QList<QByteArray> printed;
    for (const QString& name : outputs)
        printed.append(bed.output(name));
    for (int n = 0; n < kSenders; ++n)
        EXPECT_EQ(printed.count("payload of sender " + QByteArray::number(n)), 1) << n;
}

// rlprm on this machine, run by the superuser, removes a held job of another user from the
// privileged port it opens by default: root counts there. With -N it sends from a port any user
// may open, where the name root is anyone's: the job stays, and the log says why.
TEST_F(SpoolexPeerTest, RlprmOfRootRemovesAHeldJobOnlyFromAPrivilegedPort)
{
    const QString sender = PeerProcess::find(QStringLiteral("rlpr"));
    const QString remover = PeerProcess::find(QStringLiteral("rlprm"));
    if (sender.isEmpty() || remover.isEmpty())
        GTEST_FAIL() << "rlpr is not installed";
    if (::geteuid() != 0)
        GTEST_SKIP() << "rlprm sends the name of the user who runs it, and only root may open a "
                        "privileged port";
    CPrintQueue* queue = bed.diskQueue(QStringLiteral("heldq"), QStringLiteral("$JOBNO.out"),
                                       CPrintQueue::HoldWithoutPrinting);
    const QString file = m_files.filePath(writeFile(QStringLiteral("held.txt"), "held\n"));
    const QStringList to{QStringLiteral("-H"), QStringLiteral("127.0.0.1"),
                         QStringLiteral("--port=") + port(), QStringLiteral("-P"),
                         QStringLiteral("heldq")};
    PeerProcess send;
    ASSERT_TRUE(send.start(sender, QStringList{QStringLiteral("-N")} + to
                                       + QStringList{QStringLiteral("-U"), QStringLiteral("erin"),
                                                     file}));
    ASSERT_TRUE(send.waitForExit(30000)) << send.describe().toStdString();
    ASSERT_TRUE(platform::pumpUntil([&] { return queue->Jobs().size() == 1; }, 30000));
    const int number = queue->Jobs().begin()->second->JobNumber();
    const struct
    {
        const char* name;
        QStringList options;
        bool removed;
    } cases[] = {
        {"from a port above 1023", {QStringLiteral("-N")}, false},
        {"from a privileged port", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PeerProcess remove;
        ASSERT_TRUE(remove.start(remover, c.options + to + QStringList{QString::number(number)}));
        ASSERT_TRUE(remove.waitForExit(30000)) << remove.describe().toStdString();
        // The server has ended the connection when rlprm has.
        EXPECT_TRUE(platform::pumpUntil([&] { return bed.server->connections.empty(); }, 30000));
        EXPECT_EQ(queue->Jobs().empty(), c.removed) << remove.describe().toStdString();
    }
    QFile logFile(bed.app->GetLogFileName(true));
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QString log = QString::fromLatin1(logFile.readAll());
    EXPECT_TRUE(log.contains(QRegularExpression(QStringLiteral(
        "Queue heldq: Agent root from port [0-9]{4,5} is taken as an ordinary user"))))
        << log.toStdString();
    EXPECT_EQ(SpoolexPrintBed::spoolFiles(queue), QStringList());
}

TEST_F(SpoolexPeerTest, ScsJobPrintsAsText)
{
    if (PeerProcess::find(QStringLiteral("rlpr")).isEmpty())
        GTEST_FAIL() << "rlpr is not installed";
    CPrintQueue* queue = bed.diskQueue(QStringLiteral("scsq"), QStringLiteral("$SOURCE.txt"),
                                       CPrintQueue::ScsPrinter | CPrintQueue::SuppressBanner);
    // "HELLO" new line "WORLD" new line, in EBCDIC with SCS new lines (0x15).
    const QByteArray scs("\xC8\xC5\xD3\xD3\xD6\x15\xE6\xD6\xD9\xD3\xC4\x15");
    const QString file = writeFile(QStringLiteral("host.scs"), scs);
    ASSERT_NO_FATAL_FAILURE(rlpr(QStringLiteral("scsq"),
                                 {QStringLiteral("-l"), QStringLiteral("-U"), QStringLiteral("bob")},
                                 file));
    EXPECT_EQ(bed.status->printed, 1);
    ASSERT_EQ(bed.outputFiles(), QStringList{QStringLiteral("host.scs.txt")});
    const QByteArray text = bed.output(QStringLiteral("host.scs.txt"));
    const qsizetype hello = text.indexOf("HELLO");
    const qsizetype world = text.indexOf("WORLD");
    ASSERT_GE(hello, 0) << text.toHex(' ').toStdString();
    ASSERT_GT(world, hello) << text.toHex(' ').toStdString();
    // Two lines, not one: a line end stands between them.
    EXPECT_TRUE(text.mid(hello, world - hello).contains('\n')) << text.toHex(' ').toStdString();
    EXPECT_FALSE(text.contains('\xC8')) << "SCS bytes left untranslated";
    EXPECT_EQ(SpoolexPrintBed::spoolFiles(queue), QStringList());
}

} // namespace spoolexpeer
