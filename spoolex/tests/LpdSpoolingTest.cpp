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
};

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
         "Queue lp: Job dfB003client dropped - no control file names it"},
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

// A data file the server refuses takes its job along: the job is not queued with a file of the
// same name that was there already, and the log says why it went.
TEST_F(LpdSpoolingTest, AJobWhoseDataFileWasRefusedIsNotQueued)
{
    const QByteArray control = controlFor("dfA002client");
    const struct
    {
        const char* name;
        QByteArray dataSubcommand;
        QString logged;
    } cases[] = {
        // The connection's names carry job number 1: a file of number 2 in the spool is not
        // theirs.
        {"a data file whose name is taken", "\x03" "6 dfA002client\n",
         "Queue lp: Job cfA001client dropped - file dfA002client refused"},
        {"a data file name that is no file name", "\x03" "6 dfA002/client\n",
         "Queue lp: Job cfA001client dropped - file dfA002/client refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpoolTestBed::write(spool(QStringLiteral("dfA002client.dfa")), "another sender's");
        const QByteArray answer =
            exchange({"\x02lp\n" + fileSubcommand('\x02', "cfA001client", control)
                      + c.dataSubcommand});
        EXPECT_EQ(hex(answer), hex(acks(3) + kNak));
        EXPECT_TRUE(lp->Jobs().empty());
        EXPECT_EQ(spoolFiles(), QStringList{QStringLiteral("dfA002client.dfa")});
        EXPECT_EQ(SpoolTestBed::read(spool(QStringLiteral("dfA002client.dfa"))),
                  "another sender's");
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

} // namespace
