// What a connection leaves in the spool folder: every file a whole job owns and nothing else,
// never a file of another job; and what it holds of a job while it writes it there.
#include "spoolex/CDataSocket.h"
#include "spoolex/CPrintJob.h"
#include "spoolex/tests/LpdExchangeFixture.h"
#include "spoolex/tests/LpdTestClient.h"
#include "spoolex/tests/SpoolTestBed.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/socket.h>
#include <thread>

namespace {

using namespace lpdtest;

class LpdSpoolingTest : public LpdExchangeFixture
{
protected:
    const CPrintJob* onlyJob() const
    {
        return lp->Jobs().size() == 1 ? lp->Jobs().begin()->second.get() : nullptr;
    }

    // Dave's job 555, listed, its request done with.
    void spoolDavesJob()
    {
        SpoolTestBed::spool(lp, QStringLiteral("cfA555farhost"), kDavesControl,
                            {{QStringLiteral("dfA555farhost"), kDavesData}});
        CPrintJob* job = bed.app->AddJob(QStringLiteral("lp"), QStringLiteral("cfA555farhost"),
                                         false);
        ASSERT_NE(job, nullptr);
        job->SetRequestPending(false);
        bed.app->submitted.clear();
    }
    // The spool files as "name: bytes", by name.
    QStringList spoolContents() const
    {
        QStringList contents;
        for (const QString& name : spoolFiles())
            contents.append(name + QStringLiteral(": ")
                            + QString::fromLatin1(SpoolTestBed::read(spool(name))));
        return contents;
    }

    static inline const QByteArray kDavesControl =
        "Hfarhost\nPdave\nldfA555farhost\nUdfA555farhost\nNdave.txt\n";
    static inline const QByteArray kDavesData = "dave's data\n";
};

// Mallory's control files, sent from this machine so that she may remove her own jobs.
QByteArray mallorys(const QByteArray& dataLines)
{
    return "Hlocalhost\nPmallory\n" + dataLines + "Nmine.txt\n";
}

// A spool file as spoolContents() gives it.
QString contents(const char* name, const QByteArray& bytes)
{
    return QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromLatin1(bytes);
}

// The client closes the connection: a job received whole is queued with the files it names;
// what no such job owns goes, with a log line that says which and why.
TEST_F(LpdSpoolingTest, ClientCloseLeavesOnlyTheFilesOfWholeJobs)
{
    const struct
    {
        const char* name;
        QByteArray bytes;
        QStringList files;
        int jobs;
        QString logged;
    } cases[] = {
        {"a data file and no control file",
         "\x02lp\n" + fileSubcommand('\x03', "dfA001client", "leftover bytes"), {}, 0,
         "Queue lp: Job dfA001client dropped - no control file received"},
        {"a control file cut short", "\x02lp\n\x02" "40 cfA002client\nHclient\n", {}, 0,
         "Queue lp: Job cfA002client dropped - control file not received whole"},
        {"a data file the control file does not name",
         "\x02lp\n" + fileSubcommand('\x02', "cfA003client", controlFor("dfA003client"))
             + fileSubcommand('\x03', "dfA003client", "x")
             + fileSubcommand('\x03', "dfB003client", "stray"),
         {"cfA003client.cfa", "dfA003client.dfa"}, 1,
         // It begins the next job, which takes the next free count of its number.
         "Queue lp: Job 1.dfB003client dropped - no control file names it"},
        // Each job's data file comes before its control file, the second job's while the
        // first is handed over.
        {"two jobs, data files first",
         "\x02lp\n" + fileSubcommand('\x03', "dfA004client", "a")
             + fileSubcommand('\x02', "cfA004client", controlFor("dfA004client"))
             + fileSubcommand('\x03', "dfA005client", "b")
             + fileSubcommand('\x02', "cfA005client", controlFor("dfA005client")),
         {"cfA004client.cfa", "cfA005client.cfa", "dfA004client.dfa", "dfA005client.dfa"}, 2,
         QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exchange({c.bytes});
        EXPECT_EQ(spoolFiles(), c.files);
        EXPECT_EQ(int(lp->Jobs().size()), c.jobs);
        EXPECT_TRUE(bed.logText().contains(c.logged)) << bed.logText().toStdString();
        emptyQueue();
    }
}

// A data file the server refuses takes its job along: the job is not queued without it, a file
// of the same name that came meanwhile stays as it was, and the log says why the job went.
TEST_F(LpdSpoolingTest, AJobWhoseDataFileWasRefusedIsNotQueued)
{
    const QByteArray control = controlFor("dfA001client");
    const struct
    {
        const char* name;
        QByteArray dataSubcommand;
        QString refused;
        QString logged;
    } cases[] = {
        // Another sender's file took the name the control file gave the job's data file.
        {"a data file whose name is taken", "\x03" "6 dfA001client\n",
         QStringLiteral("dfA001client.dfa"),
         "Queue lp: Job cfA001client dropped - file dfA001client refused"},
        {"a data file name that is no file name", "\x03" "6 dfA002/client\n",
         QStringLiteral("dfA002client.dfa"),
         "Queue lp: Job cfA001client dropped - file dfA002/client refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LpdTestClient client(server);
        ASSERT_TRUE(client.send("\x02lp\n" + fileSubcommand('\x02', "cfA001client", control)));
        SpoolTestBed::write(spool(c.refused), "another sender's");
        ASSERT_TRUE(client.send(c.dataSubcommand));
        client.close();
        EXPECT_EQ(hex(client.received()), hex(acks(3) + kNak));
        EXPECT_TRUE(lp->Jobs().empty());
        EXPECT_EQ(spoolFiles(), QStringList{c.refused});
        EXPECT_EQ(SpoolTestBed::read(spool(c.refused)), "another sender's");
        EXPECT_TRUE(bed.logText().contains(c.logged)) << bed.logText().toStdString();
        emptyQueue();
    }
}

// A job's spool names are its own: a file of its number already in the spool (left there, or
// of a job another connection is receiving) makes it take another number, and each job prints
// its own bytes.
TEST_F(LpdSpoolingTest, SpoolNamesAreUniqueAgainstTheFilesInTheSpool)
{
    SpoolTestBed::write(spool(QStringLiteral("dfA001client.dfa")), "another sender's");
    EXPECT_EQ(hex(exchange({wholeJob("001", "bob's report\n")})), hex(acks(5)));
    const CPrintJob* job = onlyJob();
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->JobNumber(), 1001);
    EXPECT_EQ(SpoolTestBed::read(spool(QStringLiteral("1.dfA001client.dfa"))), "bob's report\n");
    EXPECT_EQ(SpoolTestBed::read(spool(QStringLiteral("dfA001client.dfa"))), "another sender's");
    emptyQueue();

    // Two connections send job 7 at once; the first has its control file in the spool.
    const QByteArray first = wholeJob("007", "first\n");
    const qsizetype dataStart = first.indexOf("\x03");
    LpdTestClient sending(server);
    ASSERT_TRUE(sending.send(first.left(dataStart)));
    {
        LpdTestClient second(server);
        ASSERT_TRUE(platform::pumpUntil([&] { return server.connections.size() == 2; },
                                        kPatience));
        ASSERT_TRUE(second.send(wholeJob("007", "second\n")));
        EXPECT_EQ(hex(second.read(5)), hex(acks(5)));
    }
    // The second connection's close hands its job over.
    ASSERT_TRUE(platform::pumpUntil([&] { return server.connections.size() == 1; }, kPatience));
    ASSERT_TRUE(sending.send(first.mid(dataStart)));
    sending.close();
    EXPECT_EQ(hex(sending.received()), hex(acks(5)));
    ASSERT_EQ(lp->Jobs().size(), 2u);
    EXPECT_EQ(SpoolTestBed::read(spool(QStringLiteral("dfA007client.dfa"))), "first\n");
    EXPECT_EQ(SpoolTestBed::read(spool(QStringLiteral("1.dfA007client.dfa"))), "second\n");
    EXPECT_NE(lp->FindJob(7), nullptr);
    EXPECT_NE(lp->FindJob(1007), nullptr);
}

// However fast a client sends, the server reads a block at a time and has written it to the
// spool before it reads again: what it holds of a job stays one block, whatever the disk does.
TEST_F(LpdSpoolingTest, EachReadIsInTheSpoolBeforeTheNext)
{
    constexpr qsizetype kSize = 8 * 1024 * 1024;
    QByteArray data(kSize, Qt::Uninitialized);
    for (qsizetype i = 0; i < kSize; ++i)
        data[i] = char('a' + i % 23);
    LpdTestClient client(server);
    ASSERT_TRUE(client.send("\x02lp\n" + fileSubcommand('\x02', "cfA001client",
                                                         controlFor("dfA001client"))
                            + "\x03" + QByteArray::number(kSize) + " dfA001client\n"));
    ASSERT_EQ(server.connections.size(), 1u);
    // The server's side of the connection takes a lot before the server reads.
    const int large = 2 * 1024 * 1024;
    ::setsockopt(server.connections.front()->handle(), SOL_SOCKET, SO_RCVBUF, &large,
                 sizeof large);
    qsizetype sent = 0;
    QElapsedTimer clock;
    clock.start();
    // The client sends what the connection takes, while the server does not run.
    const std::uint32_t plenty = 4 * CDataSocket::kReadBlock;
    while (server.unread() < plenty && sent < kSize && clock.elapsed() < kPatience) {
        const ssize_t put = ::send(client.handle(), data.constData() + sent,
                                   std::size_t(kSize - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put > 0)
            sent += put;
        else if (put < 0 && errno != EAGAIN)
            break;
        else
            std::this_thread::yield();
    }
    ASSERT_GE(server.unread(), plenty);

    // The first turns of the event loop that read: one read, in the spool file.
    const QString path = spool(QStringLiteral("dfA001client.dfa"));
    while (QFileInfo(path).size() == 0 && clock.elapsed() < 2 * kPatience)
        QCoreApplication::processEvents();
    EXPECT_GT(QFileInfo(path).size(), 0);
    EXPECT_LE(QFileInfo(path).size(), CDataSocket::kReadBlock);

    // The rest comes as it may, and the job is whole.
    ASSERT_TRUE(client.send(data.mid(sent) + '\0'));
    client.close();
    EXPECT_TRUE(SpoolTestBed::read(path) == data);
    EXPECT_EQ(lp->Jobs().size(), 1u);
}

// A job's data files are the ones its connection brought for it. A control file naming a data
// file of the spool that its connection did not bring (another job's, or that of a job the same
// connection handed over before) is refused when it arrives: NAK in place of the ACK for the
// file, the job dropped with a log line, the connection ended. The other job's files stay byte
// for byte, and a removal of the refused job finds nothing to remove.
TEST_F(LpdSpoolingTest, AControlFileNamingADataFileItDidNotBringIsRefused)
{
    const QStringList davesFiles{contents("cfA555farhost.cfa", kDavesControl),
                                 contents("dfA555farhost.dfa", kDavesData)};
    const QByteArray ownEarlierControl = mallorys("ldfA406evil\n");
    const struct
    {
        const char* name;
        QByteArray bytes;
        QByteArray answer;
        QByteArray removal;
        QStringList spoolAfter;
        QString logged;
    } cases[] = {
        {"another spooled job's data file",
         "\x02lp\n" + fileSubcommand('\x02', "cfA405evil",
                                     mallorys("ldfA555farhost\nUdfA555farhost\n")),
         acks(2) + kNak, "\x05lp mallory 405\n", davesFiles,
         "Queue lp: Control file cfA405evil rejected - data file dfA555farhost was not sent with "
         "the job"},
        {"the data file of a job the connection handed over before",
         "\x02lp\n" + fileSubcommand('\x02', "cfA406evil", ownEarlierControl)
             + fileSubcommand('\x03', "dfA406evil", "mallory's own\n")
             + fileSubcommand('\x02', "cfA407evil", mallorys("ldfA406evil\nUdfA406evil\n")),
         acks(6) + kNak, "\x05lp mallory 407\n",
         {contents("cfA406evil.cfa", ownEarlierControl), davesFiles[0],
          contents("dfA406evil.dfa", "mallory's own\n"), davesFiles[1]},
         "Queue lp: Control file cfA407evil rejected - data file dfA406evil was not sent with "
         "the job"},
        {"a U line for another job's data file, the job's own data file sent first",
         "\x02lp\n" + fileSubcommand('\x03', "dfA408evil", "mine\n")
             + fileSubcommand('\x02', "cfA408evil", mallorys("ldfA408evil\nUdfA555farhost\n")),
         acks(4) + kNak, "\x05lp mallory 408\n", davesFiles,
         "Queue lp: Control file cfA408evil rejected - data file dfA555farhost was not sent with "
         "the job"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(spoolDavesJob());
        LpdTestClient client(server);
        ASSERT_TRUE(client.send(c.bytes));
        EXPECT_TRUE(client.waitForServerClose());
        EXPECT_EQ(hex(client.received()), hex(c.answer));
        EXPECT_TRUE(bed.logText().contains(c.logged)) << bed.logText().toStdString();
        const QByteArray number = c.removal.right(4).left(3);
        EXPECT_EQ(exchange({c.removal}), "Job number " + number + " not found\n");
        EXPECT_EQ(spoolContents(), c.spoolAfter);
        EXPECT_NE(lp->FindJob(555), nullptr);
        emptyQueue();
    }
}

// A control file naming a data file that was not in the spool when it came, and that its
// connection never brings, is refused when its job would be handed over, even when a file of
// that name has come by another way: the client is told by a NAK to its next control file, or
// only the log says it when the client closes.
TEST_F(LpdSpoolingTest, AJobNamingADataFileThatCameByAnotherWayIsNotHandedOver)
{
    const QByteArray job = "\x02lp\n" + fileSubcommand('\x02', "cfA410evil",
                                                      mallorys("ldfA410evil\n"));
    const struct
    {
        const char* name;
        QByteArray after;
        QByteArray answer;
    } cases[] = {
        {"the next control file is refused",
         "\x02" + QByteArray::number(controlFor("dfA411client").size()) + " cfA411client\n",
         acks(3) + kNak},
        {"the client closes", QByteArray(), acks(3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LpdTestClient client(server);
        ASSERT_TRUE(client.send(job));
        // Another connection's data file of that name.
        ASSERT_TRUE(SpoolTestBed::write(spool(QStringLiteral("dfA410evil.dfa")), "not hers"));
        if (!c.after.isEmpty()) {
            ASSERT_TRUE(client.send(c.after));
        }
        client.close();
        EXPECT_EQ(hex(client.received()), hex(c.answer));
        EXPECT_TRUE(lp->Jobs().empty());
        EXPECT_EQ(spoolContents(), QStringList{"dfA410evil.dfa: not hers"});
        EXPECT_TRUE(bed.logText().contains(
            "Queue lp: Control file cfA410evil rejected - data file dfA410evil was not sent with "
            "the job"))
            << bed.logText().toStdString();
        emptyQueue();
    }
}

// While a connection receives a job, the spool holds its control file under a name no loading of
// the spool takes for a job: a refresh lists nothing of it, and the job it hands over is listed
// once. A job listed meanwhile from a control file placed by hand that names the connection's
// data file keeps that file when the connection's job is refused for naming it too.
TEST_F(LpdSpoolingTest, ARefreshListsNoJobAConnectionHoldsAndARefusalTakesNoListedFile)
{
    const QByteArray job = "\x02lp\n" + fileSubcommand('\x03', "dfA020client", "bob's\n")
                           + fileSubcommand('\x02', "cfA020client", controlFor("dfA020client"));
    // What View > Refresh does.
    const auto refresh = [&] {
        lp->LoadSpooledJobs();
        bed.app->RebuildJobList();
    };
    {
        LpdTestClient client(server);
        ASSERT_TRUE(client.send(job));
        EXPECT_EQ(spoolFiles(), (QStringList{"cfA020client.cfa.part", "dfA020client.dfa"}));
        refresh();
        EXPECT_TRUE(lp->Jobs().empty());
        client.close();
        EXPECT_EQ(hex(client.received()), hex(acks(5)));
    }
    ASSERT_NE(onlyJob(), nullptr);
    EXPECT_EQ(spoolFiles(), (QStringList{"cfA020client.cfa", "dfA020client.dfa"}));
    emptyQueue();

    LpdTestClient client(server);
    ASSERT_TRUE(client.send(job));
    ASSERT_TRUE(SpoolTestBed::write(spool(QStringLiteral("cfA777hand.cfa")),
                                    "Hclient\nPeve\nldfA020client\n"));
    refresh();
    ASSERT_NE(lp->FindJob(777), nullptr);
    client.close();
    EXPECT_TRUE(bed.logText().contains(
        "Queue lp: Control file cfA020client rejected - data file dfA020client belongs to job "
        "number 777"))
        << bed.logText().toStdString();
    EXPECT_TRUE(bed.logText().contains(
        "Queue lp: Spool file " + spool(QStringLiteral("dfA020client.dfa")) + " kept - job number "
        "777 owns it"))
        << bed.logText().toStdString();
    EXPECT_EQ(spoolContents(), (QStringList{contents("cfA777hand.cfa", "Hclient\nPeve\nldfA020client\n"),
                                            contents("dfA020client.dfa", "bob's\n")}));
    EXPECT_EQ(bed.app->JobList().size(), 1u);
}

// What clients send goes on working: the CUPS lpd backend's order (the control file before its
// data file) and rlpr's --send-data-first, with a data file named on several lines (l, U, N),
// each copy printed.
TEST_F(LpdSpoolingTest, JobsNamingTheirOwnDataFileOnSeveralLinesAreQueuedInEitherOrder)
{
    const QByteArray control =
        "Hclient\nPbob\nldfA020client\nldfA020client\nUdfA020client\nNreport.txt\n";
    const QByteArray controlFile = fileSubcommand('\x02', "cfA020client", control);
    const QByteArray dataFile = fileSubcommand('\x03', "dfA020client", "two copies\n");
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"control file first", "\x02lp\n" + controlFile + dataFile},
        {"data file first", "\x02lp\n" + dataFile + controlFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hex(exchange({c.bytes})), hex(acks(5)));
        const CPrintJob* job = onlyJob();
        ASSERT_NE(job, nullptr);
        const QString data = spool(QStringLiteral("dfA020client.dfa"));
        EXPECT_EQ(job->Request().inputFiles, (QStringList{data, data}));
        EXPECT_EQ(SpoolTestBed::read(data), "two copies\n");
        emptyQueue();
    }
}

} // namespace
