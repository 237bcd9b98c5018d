// RFC 1179 exchanges with the server over loopback: the client's bytes in the pieces the server
// receives them in, the server's answers byte for byte, and the spool files and jobs that result.
#include "spoolex/CPrintJob.h"
#include "spoolex/LpdNames.h"
#include "spoolex/tests/LpdExchangeFixture.h"
#include "spoolex/tests/LpdTestClient.h"
#include "spoolex/tests/SpoolTestBed.h"
#include "testsupport/LoopbackFarEnd.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <memory>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace lpdtest;

// Cuts the bytes at the given offsets.
QList<QByteArray> cut(const QByteArray& bytes, std::initializer_list<qsizetype> offsets)
{
    QList<QByteArray> pieces;
    qsizetype start = 0;
    for (const qsizetype offset : offsets) {
        pieces.append(bytes.mid(start, offset - start));
        start = offset;
    }
    pieces.append(bytes.mid(start));
    return pieces;
}

QList<QByteArray> everyByte(const QByteArray& bytes)
{
    QList<QByteArray> pieces;
    for (const char c : bytes)
        pieces.append(QByteArray(1, c));
    return pieces;
}

class LpdExchangeTest : public LpdExchangeFixture
{
};

// Every interface, IPv6 and IPv4 on one socket: a client of either reaches the server, and an IPv4
// client is told (in the log, and to its removal requests) by its IPv4 address.
TEST_F(LpdExchangeTest, ListensOnEveryInterfaceOfBothFamilies)
{
    QString address;
    unsigned port = 0;
    ASSERT_TRUE(server.listener.sockName(address, port));
    EXPECT_EQ(address, QStringLiteral("::"));
    EXPECT_NE(port, 0u);

    const struct
    {
        int family;
        const char* peer;
    } clients[] = {{AF_INET6, "::1"}, {AF_INET, "127.0.0.1"}};
    for (const auto& c : clients) {
        SCOPED_TRACE(c.peer);
        const int fd = ::socket(c.family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockaddr_storage to{};
        socklen_t length = 0;
        if (c.family == AF_INET6) {
            auto& v6 = reinterpret_cast<sockaddr_in6&>(to);
            v6.sin6_family = AF_INET6;
            v6.sin6_addr = in6addr_loopback;
            v6.sin6_port = htons(std::uint16_t(port));
            length = sizeof v6;
        } else {
            auto& v4 = reinterpret_cast<sockaddr_in&>(to);
            v4.sin_family = AF_INET;
            v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            v4.sin_port = htons(std::uint16_t(port));
            length = sizeof v4;
        }
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), length), 0);
        ASSERT_TRUE(platform::pumpUntil([&] { return !server.connections.empty(); }, kPatience));
        EXPECT_EQ(server.connections.front()->PeerAddress(), QString::fromLatin1(c.peer));
        const QByteArray command = "\x01lp\n";
        ASSERT_EQ(::send(fd, command.constData(), std::size_t(command.size()), MSG_NOSIGNAL),
                  command.size());
        QByteArray answer;
        ASSERT_TRUE(platform::pumpUntil(
            [&] {
                char buffer[8];
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (got > 0)
                    answer.append(buffer, got);
                return got == 0;
            },
            kPatience));
        EXPECT_EQ(answer, QByteArray("Ok"));
        ::close(fd);
        ASSERT_TRUE(platform::pumpUntil([&] { return server.connections.empty(); }, kPatience));
        EXPECT_TRUE(bed.logText().contains(QStringLiteral(" (%1:").arg(QLatin1String(c.peer))))
            << bed.logText().toStdString();
    }
}

struct JobCase
{
    const char* name;
    QList<QByteArray> pieces;
    QByteArray answer;
    QStringList files; // left in the spool folder
    int jobs;
};

TEST_F(LpdExchangeTest, ReceivesJobsInAnyPieces)
{
    const QByteArray job = wholeJob("001");
    const qsizetype dataEnd = job.lastIndexOf("hello\n") + 6;
    const QByteArray control = controlFor("dfA002client");
    const QList<JobCase> cases = {
        {"one receive", {job}, acks(5), {"cfA001client.cfa", "dfA001client.dfa"}, 1},
        {"every byte its own receive", everyByte(job), acks(5),
         {"cfA001client.cfa", "dfA001client.dfa"}, 1},
        // The end of the control file, its terminating byte and the data subcommand together.
        {"file end and next subcommand in one receive",
         cut(job, {job.indexOf("Nreport"), job.indexOf("hello")}), acks(5),
         {"cfA001client.cfa", "dfA001client.dfa"}, 1},
        // The file's bytes without the terminating byte, which comes alone.
        {"terminating byte in the next receive", cut(job, {dataEnd}), acks(5),
         {"cfA001client.cfa", "dfA001client.dfa"}, 1},
        {"data file of count 0 ends with the connection",
         {"\x02lp\n" + fileSubcommand('\x02', "cfA002client", control)
          + "\x03" "0 dfA002client\nfirst part ",
          "second part"},
         acks(4), {"cfA002client.cfa", "dfA002client.dfa"}, 1},
        {"control file of count 0 is dropped at close",
         {"\x02lp\n\x02" "0 cfA003client\n" + controlFor("dfA003client")}, acks(2), {}, 0},
        {"connection lost inside a data file",
         {job.left(job.size() - 3)}, acks(4), {}, 0},
        // The job before is whole, each of its files acknowledged: the next job's data file cut
        // off goes alone.
        {"connection lost inside the next job's data file",
         {job + "\x03" "100 dfA200client\n" + "0123456789"}, acks(6),
         {"cfA001client.cfa", "dfA001client.dfa"}, 1},
        {"abort drops the job received so far",
         {job + "\x01\n"}, acks(6), {}, 0},
        // PostScript (o) is a job like any other; the types it cannot print are refused at
        // the end of their control file, and a job whose data file never came leaves nothing.
        {"PostScript job",
         {"\x02lp\n" + fileSubcommand('\x02', "cfA006client", "Hclient\nPbob\nodfA006client\n")
          + fileSubcommand('\x03', "dfA006client", "hello\n")},
         acks(5), {"cfA006client.cfa", "dfA006client.dfa"}, 1},
        {"type that cannot be printed",
         {"\x02lp\n" + fileSubcommand('\x02', "cfA007client", "Hclient\nPbob\ntdfA007client\n")
          + fileSubcommand('\x03', "dfA007client", "hello\n")},
         acks(2) + kNak, {}, 0},
        {"type that cannot be printed after its data",
         {"\x02lp\n" + fileSubcommand('\x03', "dfA008client", "hello\n")
          + fileSubcommand('\x02', "cfA008client", "Hclient\nPbob\nldfA008client\ngdfA008client\n")},
         acks(4) + kNak, {}, 0},
        {"data file that never came",
         {"\x02lp\n" + fileSubcommand('\x02', "cfA009client", controlFor("dfA009client"))},
         acks(3), {}, 0},
        // Command and subcommand lines ended by CR LF; the files' own bytes stay as sent.
        {"lines ending in CR LF",
         {"\x02lp\r\n\x02" + QByteArray::number(controlFor("dfA005client").size())
          + " cfA005client\r\n" + controlFor("dfA005client") + '\0' + "\x03" "6 dfA005client\r\n"
          + "hello\n" + '\0'},
         acks(5), {"cfA005client.cfa", "dfA005client.dfa"}, 1},
    };
    for (const JobCase& c : cases) {
        SCOPED_TRACE(c.name);
        SpoolTestBed::write(spool(QStringLiteral("marker")), "x");
        const QByteArray answer = exchange(c.pieces);
        EXPECT_EQ(hex(answer), hex(c.answer));
        QStringList expected = c.files;
        expected.append(QStringLiteral("marker"));
        expected.sort();
        EXPECT_EQ(spoolFiles(), expected);
        EXPECT_EQ(int(lp->Jobs().size()), c.jobs);
        if (c.jobs == 1 && c.files.size() == 2 && lp->Jobs().size() == 1) {
            const CPrintJob* received = lp->Jobs().begin()->second.get();
            EXPECT_EQ(received->User(), QStringLiteral("bob"));
            const QString dataPath = spool(c.files[1]);
            EXPECT_TRUE(SpoolTestBed::read(dataPath).startsWith("hello")
                        || SpoolTestBed::read(dataPath) == "first part second part");
        }
        emptyQueue();
    }
}

// When the server itself ends the connection (idle time-out, a line over the limit, a subcommand
// it does not know), the job being received is settled as at the client's close: a job whose
// files were each acknowledged is handed over; one not received whole is dropped, and the log
// says which and why; one the queue refuses at the hand-over is logged with the reason.
TEST_F(LpdExchangeTest, ServerEndingKeepsAJobReceivedWhole)
{
    bed.app->SetIdleTimeoutMs(300);
    const QByteArray job = wholeJob("001");
    const QStringList jobFiles{"cfA001client.cfa", "dfA001client.dfa"};
    const QByteArray longLine(lpd::kMaxLineLength + 10, 'q');
    const struct
    {
        const char* name;
        QByteArray bytes;
        QByteArray answer;
        QStringList files;
        int jobs;
        QString logged;
    } cases[] = {
        {"idle time-out after a whole job", job, acks(5), jobFiles, 1,
         "No data for 0 seconds - closing connection"},
        {"line over the limit after a whole job", job + "\x02" + longLine, acks(5) + kNak,
         jobFiles, 1, "Command line longer than 4096 bytes"},
        {"unknown subcommand after a whole job", job + "\x09whatever\n", acks(5) + kNak, jobFiles,
         1, "Invalid command received"},
        {"idle time-out inside a data file", job.left(job.size() - 3), acks(4), {}, 0,
         "Queue lp: Job cfA001client dropped - data file dfA001client not received whole"},
        {"idle time-out inside a control file", job.left(30), acks(2), {}, 0,
         "Queue lp: Job cfA001client dropped - control file not received whole"},
        {"idle time-out inside the next job's data file",
         job + "\x03" "100 dfA200client\n" + "0123456789", acks(6), jobFiles, 1,
         "Queue lp: Job dfA200client dropped - data file dfA200client not received whole"},
        {"data file without a control file",
         "\x02lp\n" + fileSubcommand('\x03', "dfA003client", "x") + "\x09whatever\n",
         acks(3) + kNak, {}, 0, "Queue lp: Job dfA003client dropped - no control file received"},
        {"control file naming a data file never sent",
         "\x02lp\n" + fileSubcommand('\x02', "cfA004client", controlFor("dfA004client"))
             + "\x09whatever\n",
         acks(3) + kNak, {}, 0,
         "Queue lp: Control file cfA004client rejected - data file dfA004client missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LpdTestClient client(server);
        ASSERT_TRUE(client.send(c.bytes));
        EXPECT_TRUE(client.waitForServerClose());
        EXPECT_TRUE(platform::pumpUntil([&] { return server.connections.empty(); }, kPatience));
        EXPECT_EQ(hex(client.received()), hex(c.answer));
        EXPECT_EQ(spoolFiles(), c.files);
        EXPECT_EQ(int(lp->Jobs().size()), c.jobs);
        EXPECT_TRUE(bed.logText().contains(c.logged)) << bed.logText().toStdString();
        emptyQueue();
    }
}

// The program ends while clients still send: a job whose control file and every data file it
// names were acknowledged is handed over, unprinted, and stays in the spool for the next start,
// also while the next job's file is coming; what is unfinished (that next job, a job still
// missing a file) is dropped with a log line.
TEST_F(LpdExchangeTest, TheProgramsEndKeepsEveryJobAcknowledgedWhole)
{
    const auto data = [](const QByteArray& number) {
        return fileSubcommand('\x03', "dfA" + number + "client", "job " + number + "\n");
    };
    const auto control = [](const QByteArray& number) {
        return fileSubcommand('\x02', "cfA" + number + "client",
                              controlFor("dfA" + number + "client"));
    };
    const QByteArray ended = " dropped - the program ended before its sender had finished";
    const struct
    {
        const char* name;
        QByteArray bytes;
        int acks;
        QStringList files;
        QByteArray dropped;
    } cases[] = {
        {"data first, the next job's data file half sent",
         "\x02lp\n" + data("001") + control("001") + "\x03" "100 dfA002client\n0123456789", 6,
         {"cfA001client.cfa", "dfA001client.dfa"}, "Job dfA002client"},
        {"control first, whole, the client not closed yet", wholeJob("003"), 5,
         {"cfA003client.cfa", "dfA003client.dfa"}, QByteArray()},
        {"the next job's data file whole, its control file not sent",
         "\x02lp\n" + data("005") + control("005") + data("006"), 7,
         {"cfA005client.cfa", "dfA005client.dfa"}, "Job dfA006client"},
        {"a control file still waiting for the data file it names",
         "\x02lp\n" + control("007"), 3, {}, "Job cfA007client"},
        {"a data file half sent, its control file received", "\x02lp\n" + control("008")
             + "\x03" "100 dfA008client\n0123", 4, {}, "Job cfA008client"},
    };
    bed.app->BeginEnd();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LpdTestClient client(server);
        ASSERT_TRUE(client.send(c.bytes));
        EXPECT_EQ(hex(client.read(c.acks)), hex(acks(c.acks)));
        server.connections.clear();
        EXPECT_EQ(spoolFiles(), c.files) << bed.logText().toStdString();
        EXPECT_EQ(lp->Jobs().size(), c.files.isEmpty() ? 0u : 1u);
        if (!c.dropped.isEmpty()) {
            EXPECT_TRUE(bed.logText().contains("Queue lp: " + c.dropped + ended))
                << bed.logText().toStdString();
        }
        EXPECT_TRUE(bed.app->submitted.empty());
        emptyQueue();
    }
}

// A job whose number is not free is refused at the file that would give it that number, with a
// NAK before any ACK of that file, never acknowledged and refused at the hand-over: a control
// file sent after its data file under another number that a queued job, or a job another
// connection is receiving, has; the first file of a job of a number whose every collision count
// is taken. A number past 32767 is listed as the number it is.
TEST_F(LpdExchangeTest, AJobWhoseNumberIsNotFreeIsRefusedAtItsFile)
{
    // A control file's subcommand alone: a client waits for its ACK before it sends the file.
    const auto announced = [](const QByteArray& name, const QByteArray& dataName) {
        return "\x02" + QByteArray::number(controlFor(dataName).size()) + ' ' + name + '\n';
    };
    SpoolTestBed::spool(lp, QStringLiteral("cfA123other"), controlFor("dfA123other"),
                        {{QStringLiteral("dfA123other"), "queued"}});
    ASSERT_TRUE(bed.app->AddJob(QStringLiteral("lp"), QStringLiteral("cfA123other"), false));
    const QByteArray dataFirst = "\x02lp\n" + fileSubcommand('\x03', "dfA456client", "x\n")
                                 + announced("cfA123client", "dfA456client");
    EXPECT_EQ(hex(exchange({dataFirst})), hex(acks(3) + kNak));
    EXPECT_TRUE(bed.logText().contains(
        "Queue lp: File cfA123client refused - job number 123 already queued"))
        << bed.logText().toStdString();
    EXPECT_TRUE(bed.logText().contains("Queue lp: Job dfA456client dropped - file cfA123client refused"))
        << bed.logText().toStdString();
    EXPECT_EQ(spoolFiles(), (QStringList{"cfA123other.cfa", "dfA123other.dfa"}));

    // Number 789 is held by a job another connection is receiving.
    {
        LpdTestClient receiving(server);
        ASSERT_TRUE(receiving.send("\x02lp\n" + fileSubcommand('\x02', "cfA789other",
                                                                 controlFor("dfA789other"))));
        EXPECT_EQ(hex(receiving.read(3)), hex(acks(3)));
        const QByteArray other = "\x02lp\n" + fileSubcommand('\x03', "dfA790client", "x\n")
                                 + announced("cfA789client", "dfA790client");
        EXPECT_EQ(hex(exchange({other})), hex(acks(3) + kNak));
        EXPECT_TRUE(bed.logText().contains("Queue lp: File cfA789client refused - job number 789 is "
                                           "held by a job being received"))
            << bed.logText().toStdString();
        // The job that holds it is received whole.
        ASSERT_TRUE(receiving.send(fileSubcommand('\x03', "dfA789other", "y\n")));
        receiving.close();
        EXPECT_EQ(hex(receiving.received()), hex(acks(5)));
        EXPECT_NE(lp->FindJob(789), nullptr);
    }

    // A data file first whose own number is free: the job takes its control file's number.
    const QByteArray renumbered = "\x02lp\n" + fileSubcommand('\x03', "dfA500client", "z\n")
                                  + fileSubcommand('\x02', "cfA501client",
                                                   controlFor("dfA500client"));
    EXPECT_EQ(hex(exchange({renumbered})), hex(acks(5)));
    EXPECT_NE(lp->FindJob(501), nullptr);
    EXPECT_EQ(lp->FindJob(500), nullptr);

    // Job number 000 from 67 hosts: counts 0 to 65 give 0 to 65000; the 67th has none left.
    emptyQueue();
    for (int host = 0; host < 66; ++host) {
        const QByteArray name = "A000host" + QByteArray::number(host);
        ASSERT_EQ(hex(exchange({"\x02lp\n" + fileSubcommand('\x02', "cf" + name, controlFor("df" + name))
                                + fileSubcommand('\x03', "df" + name, "x\n")})),
                  hex(acks(5)))
            << host;
    }
    ASSERT_NE(lp->FindJob(65000), nullptr);
    for (const bool controlFirst : {true, false}) {
        SCOPED_TRACE(controlFirst ? "control first" : "data first");
        const QByteArray first = controlFirst ? announced("cfA000host66", "dfA000host66")
                                              : QByteArray("\x03" "2 dfA000host66\n");
        EXPECT_EQ(hex(exchange({"\x02lp\n" + first})), hex(kAck + kNak));
        EXPECT_TRUE(bed.logText().contains(
            QByteArray("Queue lp: File ") + (controlFirst ? "cf" : "df")
            + "A000host66 refused - no free job number ends in 000"))
            << bed.logText().toStdString();
    }
    EXPECT_EQ(lp->Jobs().size(), 66u);
    EXPECT_FALSE(bed.logText().contains("already queued - ")) << bed.logText().toStdString();
    const QByteArray listing = exchange({"\x03lp\n"});
    EXPECT_TRUE(listing.contains(" 65000 ")) << listing.toStdString();
    EXPECT_FALSE(listing.contains("-536")) << listing.toStdString();
    // A number past 65535 is none: job 999's counts end at 64.
    EXPECT_EQ(lp->FreeCollisionCount(999, 65), CPrintQueue::kCollisionCounts);
    EXPECT_EQ(lp->FreeCollisionCount(535, 65), 65);
}

// Received print data is the sender's: neither the queue's folder nor its files are open to the
// other users of the machine.
TEST_F(LpdExchangeTest, SpoolFolderAndFilesAreTheUsersOnly)
{
    ASSERT_EQ(hex(exchange({wholeJob("001")})), hex(acks(5)));
    const auto mode = [](const QString& path) {
        struct stat info{};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        return info.st_mode & 07777;
    };
    EXPECT_EQ(mode(lp->SpoolFolder()), 0700u);
    EXPECT_EQ(mode(spool(QStringLiteral("cfA001client.cfa"))), 0600u);
    EXPECT_EQ(mode(spool(QStringLiteral("dfA001client.dfa"))), 0600u);
}

TEST_F(LpdExchangeTest, SecondJobHandsOverTheFirstAndAbortTakesOnlyItsOwnFiles)
{
    const QByteArray second = wholeJob("002").mid(4); // without the daemon command
    const QByteArray answer = exchange({wholeJob("001") + second + "\x01\n"});
    EXPECT_EQ(hex(answer), hex(acks(5 + 4 + 1)));
    EXPECT_EQ(spoolFiles(), (QStringList{"cfA001client.cfa", "dfA001client.dfa"}));
    ASSERT_EQ(lp->Jobs().size(), 1u);
    EXPECT_EQ(lp->Jobs().begin()->second->JobNumber(), 1);
}

// A spool file that cannot be deleted while a job is dropped is a line in the log; no one is
// there to answer a message box.
TEST_F(LpdExchangeTest, FailedDeleteDuringAbortIsLogged)
{
    LpdTestClient client(server);
    const QByteArray job = wholeJob("001");
    ASSERT_TRUE(client.send(job));
    // The received data file's name is taken by something that cannot be unlinked.
    const QString dataPath = spool(QStringLiteral("dfA001client.dfa"));
    ASSERT_TRUE(QFile::remove(dataPath));
    ASSERT_TRUE(QDir().mkdir(dataPath));
    ASSERT_TRUE(client.send("\x01\n"));
    client.close();
    EXPECT_EQ(hex(client.received()), hex(acks(6)));
    EXPECT_TRUE(bed.logText().contains(
        QStringLiteral("Queue lp: %1 file delete failure: ").arg(dataPath)))
        << bed.logText().toStdString();
    EXPECT_FALSE(SpoolTestBed::exists(spool(QStringLiteral("cfA001client.cfa"))));
    EXPECT_TRUE(lp->Jobs().empty());
}

// An answer larger than the connection takes at once goes out whole before the server closes.
TEST_F(LpdExchangeTest, LongListingIsSentWholeBeforeTheClose)
{
    lp->SetOptions(CPrintQueue::HoldWithoutPrinting);
    for (int number = 1; number <= 400; ++number) {
        const QString digits = QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
        const QString data = QStringLiteral("dfA") + digits + QStringLiteral("client");
        SpoolTestBed::spool(lp, QStringLiteral("cfA") + digits + QStringLiteral("client"),
                            controlFor(data.toLatin1()), {{data, "x"}});
        ASSERT_TRUE(bed.app->AddJob(QStringLiteral("lp"),
                                    QStringLiteral("cfA") + digits + QStringLiteral("client"),
                                    false));
    }
    const QByteArray expected = bed.app->FormatQueueState(QStringLiteral("lp"), QString(), true)
                                    .toLatin1();
    ASSERT_GT(expected.size(), 20000);

    LpdTestClient client(server, 2048);
    ASSERT_FALSE(server.connections.empty());
    // Small buffers on the server's side, so that the answer has to wait in its queue.
    const int small = 2048;
    ::setsockopt(server.connections.front()->handle(), SOL_SOCKET, SO_SNDBUF, &small,
                 sizeof small);
    ASSERT_TRUE(client.send("\x04lp\n"));
    ASSERT_TRUE(client.waitForServerClose());
    EXPECT_EQ(client.received().size(), expected.size());
    EXPECT_TRUE(client.received() == expected);
}

TEST_F(LpdExchangeTest, TakenJobNumberGetsACollisionPrefix)
{
    SpoolTestBed::spool(lp, QStringLiteral("cfA123other"), controlFor("dfA123other"),
                        {{QStringLiteral("dfA123other"), "old"}});
    ASSERT_TRUE(bed.app->AddJob(QStringLiteral("lp"), QStringLiteral("cfA123other"), false));

    EXPECT_EQ(hex(exchange({wholeJob("123")})), hex(acks(5)));
    EXPECT_TRUE(SpoolTestBed::exists(spool(QStringLiteral("1.cfA123client.cfa"))));
    EXPECT_TRUE(SpoolTestBed::exists(spool(QStringLiteral("1.dfA123client.dfa"))));
    const CPrintJob* job = lp->FindJob(1123);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->DataFiles().at(0).spoolName, QStringLiteral("1.dfA123client"));
}

// Each job a connection receives takes its number when its first file comes: a client that sends
// job 100 and then job 200 on one connection, while another host sends its own job 200 whole
// before the second job or in its middle, has both its jobs queued, and the other host's job too,
// whichever order their files come in.
TEST_F(LpdExchangeTest, EachJobOfAConnectionTakesItsNumberWhenItBegins)
{
    const auto job = [](int number, const QByteArray& host, bool dataFirst) {
        const QByteArray digits = QByteArray::number(number).rightJustified(3, '0');
        const QByteArray data = "dfA" + digits + host;
        const QByteArray control =
            fileSubcommand('\x02', "cfA" + digits + host, controlFor(data, host));
        const QByteArray bytes = fileSubcommand('\x03', data, host + ' ' + digits + '\n');
        return dataFirst ? std::pair{bytes, control} : std::pair{control, bytes};
    };
    for (const bool dataFirst : {false, true}) {
        for (const bool otherInTheMiddle : {false, true}) {
            SCOPED_TRACE(::testing::Message() << (dataFirst ? "data first" : "control first")
                                              << (otherInTheMiddle ? ", the other host's job in "
                                                                     "the middle"
                                                                   : ""));
            emptyQueue();
            const auto [first, firstRest] = job(100, "client", dataFirst);
            const auto [second, secondRest] = job(200, "client", dataFirst);
            const auto [other, otherRest] = job(200, "other", dataFirst);
            LpdTestClient client(server);
            ASSERT_TRUE(client.send("\x02lp\n" + first + firstRest));
            if (otherInTheMiddle) {
                ASSERT_TRUE(client.send(second));
            }
            EXPECT_EQ(hex(exchange({"\x02lp\n" + other + otherRest})), hex(acks(5)));
            ASSERT_TRUE(client.send(otherInTheMiddle ? secondRest : second + secondRest));
            client.close();
            EXPECT_EQ(hex(client.received()), hex(acks(9)));

            QStringList printed;
            for (const auto& [number, queued] : lp->Jobs())
                printed.append(QString::number(queued->JobNumber()) + u' '
                               + QString::fromLatin1(SpoolTestBed::read(
                                   spool(queued->DataFiles().at(0).spoolName + ".dfa"))));
            printed.sort();
            EXPECT_EQ(printed, (QStringList{"100 client 100\n",
                                            otherInTheMiddle ? "1200 other 200\n" : "1200 client 200\n",
                                            otherInTheMiddle ? "200 client 200\n" : "200 other 200\n"}))
                << bed.logText().toStdString();
            EXPECT_FALSE(bed.logText().contains("already queued")) << bed.logText().toStdString();
        }
    }
}

// A client's name that begins with digits and a point is the client's, not a collision count of
// this server: its files are stored with a count of their own before it, and a job received
// later under a taken number gets the first free count as if that name were not there.
TEST_F(LpdExchangeTest, AClientsNameThatBeginsWithDigitsIsNotItsCollisionPrefix)
{
    SpoolTestBed::spool(lp, QStringLiteral("cfA123other"), controlFor("dfA123other"),
                        {{QStringLiteral("dfA123other"), "old"}});
    ASSERT_TRUE(bed.app->AddJob(QStringLiteral("lp"), QStringLiteral("cfA123other"), false));

    const QByteArray digitsFirst =
        "\x02lp\n" + fileSubcommand('\x02', "1.cfA123client", controlFor("1.dfA123client"))
        + fileSubcommand('\x03', "1.dfA123client", "digits first\n");
    EXPECT_EQ(hex(exchange({digitsFirst})), hex(acks(5)));
    EXPECT_EQ(hex(exchange({wholeJob("123")})), hex(acks(5)));

    EXPECT_EQ(spoolFiles(),
              (QStringList{"0.1.cfA123client.cfa", "0.1.dfA123client.dfa", "1.cfA123client.cfa",
                           "1.dfA123client.dfa", "cfA123other.cfa", "dfA123other.dfa"}));
    const CPrintJob* renumbered = lp->FindJob(1123);
    ASSERT_NE(renumbered, nullptr);
    EXPECT_EQ(SpoolTestBed::read(
                  spool(renumbered->DataFiles().at(0).spoolName + QStringLiteral(".dfa"))),
              "hello\n");
    // The client's own name carries no number in the place RFC 1179 gives it.
    const CPrintJob* digits = lp->FindJob(0);
    ASSERT_NE(digits, nullptr);
    EXPECT_EQ(digits->ControlName(), QStringLiteral("0.1.cfA123client"));
    EXPECT_EQ(SpoolTestBed::read(spool(QStringLiteral("0.1.dfA123client.dfa"))), "digits first\n");
    EXPECT_EQ(lp->Jobs().size(), 3u);
}

// A file sent with count 0 whose bytes end with the connection, as RFC 1179 allows: rlpr and
// CUPS's lpd backend send an empty file so, its terminating NUL straight after the subcommand,
// and wait for the ACK. A NUL after which the client waits, or sends its next subcommand, ends an
// empty file: acknowledged at once (not when the client gives up), and the job has 0 bytes. A
// file that goes on after a first NUL is a file sent until the connection closes.
TEST_F(LpdExchangeTest, ACountZeroFileThatItsNulEndsIsEmpty)
{
    const QByteArray controlFile = fileSubcommand('\x02', "cfA010client", controlFor("dfA010client"));
    const QByteArray emptyData = QByteArray("\x03" "0 dfA010client\n") + '\0';
    const struct
    {
        const char* name;
        QList<QByteArray> pieces;
        // The ACKs the client waits for after each piece.
        QList<int> acksAfter;
        QByteArray answer;
        QByteArray data;
    } cases[] = {
        {"data file first, the client waits for its ACK", {"\x02lp\n" + emptyData, controlFile},
         {3, 5}, acks(5), ""},
        {"control file first, the client waits, then closes",
         {"\x02lp\n" + controlFile + emptyData}, {5}, acks(5), ""},
        {"the next subcommand right after the NUL", {"\x02lp\n" + emptyData + controlFile},
         {5}, acks(5), ""},
        {"a file that goes on after its first NUL",
         {"\x02lp\n" + controlFile + emptyData + "and more"}, {4}, acks(4),
         QByteArray("\0and more", 9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer clock;
        clock.start();
        {
            LpdTestClient client(server);
            for (qsizetype i = 0; i < c.pieces.size(); ++i) {
                ASSERT_TRUE(client.send(c.pieces[i]));
                EXPECT_EQ(client.read(c.acksAfter[i]).size(), c.acksAfter[i]);
            }
            client.close();
            EXPECT_EQ(hex(client.received()), hex(c.answer));
        }
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_EQ(spoolFiles(), (QStringList{"cfA010client.cfa", "dfA010client.dfa"}));
        EXPECT_EQ(hex(SpoolTestBed::read(spool(QStringLiteral("dfA010client.dfa")))), hex(c.data));
        ASSERT_EQ(lp->Jobs().size(), 1u);
        EXPECT_EQ(lp->Jobs().begin()->second->GetTotalSize(), c.data.size());
        emptyQueue();
    }
}

TEST_F(LpdExchangeTest, UnknownQueueGoesToTheDefaultQueueOrIsRefused)
{
    EXPECT_EQ(hex(exchange({"\x02nosuch\n"})), hex(kNak));
    EXPECT_TRUE(bed.logText().contains(QStringLiteral("Queue nosuch: Rejected - queue not defined")));

    CPrintQueue* fallback =
        bed.queue(QStringLiteral("fallback"), CPrintQueue::kDefaultOptions | CPrintQueue::DefaultQueue);
    QByteArray job = wholeJob("004");
    job.replace("\x02lp\n", "\x02nosuch\n");
    EXPECT_EQ(hex(exchange({job})), hex(acks(5)));
    EXPECT_EQ(fallback->Jobs().size(), 1u);
    EXPECT_TRUE(lp->Jobs().empty());
    // A name from a client creates neither a queue nor a folder.
    EXPECT_EQ(bed.app->FindQueue(QStringLiteral("nosuch")), nullptr);
    EXPECT_FALSE(QFileInfo::exists(bed.dataFolder() + QStringLiteral("nosuch")));
}

// Hostile and malformed input: refused with NAK, nothing written anywhere but the spool folder.
TEST_F(LpdExchangeTest, HostileCommandsAreRefused)
{
    bed.queue(QStringLiteral("fallback"), CPrintQueue::kDefaultOptions | CPrintQueue::DefaultQueue);
    const QByteArray longLine(lpd::kMaxLineLength + 10, 'q');
    const struct
    {
        const char* name;
        QByteArray bytes;
        QByteArray answer;
    } cases[] = {
        {"spool name climbing out", "\x02lp\n\x02" "10 ../../cfA001evil\n", kAck + kNak},
        {"absolute spool name", "\x02lp\n\x03" "10 /tmp/dfA001evil\n", kAck + kNak},
        {"spool name with a backslash", "\x02lp\n\x03" "10 ..\\dfA001evil\n", kAck + kNak},
        {"spool name with a control character", "\x02lp\n\x03" "3 dfA001\x01x\n", kAck + kNak},
        {"empty spool name", "\x02lp\n\x03" "3 \n", kAck + kNak},
        {"negative count", "\x02lp\n\x03-5 dfA001client\n", kAck + kNak},
        {"count that is no number", "\x02lp\n\x03" "abc dfA001client\n", kAck + kNak},
        {"missing count", "\x02lp\n\x03 dfA001client\n", kAck + kNak},
        {"count beyond 64 bits", "\x02lp\n\x03" "99999999999999999999999 dfA001client\n",
         kAck + kNak},
        {"queue name climbing out", "\x02../lp\n", kNak},
        {"queue name with a separator", "\x02lp/x\n", kNak},
        {"queue name with a control character", "\x02lp\r\r\n", kNak},
        {"unknown daemon command", "\x07lp\n", kNak},
        {"unknown subcommand", "\x02lp\n\x09whatever\n", kAck + kNak},
        {"command line over the limit", "\x02" + longLine + "\n", kNak},
        {"subcommand line over the limit", "\x02lp\n\x03" + longLine, kAck + kNak},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = bed.allFiles();
        LpdTestClient client(server);
        ASSERT_TRUE(client.send(c.bytes));
        client.readAvailable();
        client.close();
        EXPECT_EQ(hex(client.received()), hex(c.answer));
        QStringList created = bed.allFiles();
        for (const QString& file : before)
            created.removeOne(file);
        for (const QString& file : created)
            EXPECT_TRUE(file.endsWith(QStringLiteral(".log"))) << file.toStdString();
        EXPECT_TRUE(lp->Jobs().empty());
    }
}

TEST_F(LpdExchangeTest, ServerClosesAfterARefusedOrEndingCommand)
{
    const QByteArray commands[] = {"\x07lp\n", "\x02nosuch/\n", "\x01lp\n", "\x03lp\n"};
    for (const QByteArray& command : commands) {
        SCOPED_TRACE(hex(command).toStdString());
        LpdTestClient client(server);
        ASSERT_TRUE(client.send(command));
        EXPECT_TRUE(client.waitForServerClose());
    }
}

TEST_F(LpdExchangeTest, ClientTextCannotForgeLogLines)
{
    exchange({"\x01lp\r\x1b" "FORGED\n"});
    const QString log = bed.logText();
    EXPECT_TRUE(log.contains(QStringLiteral("Queue lp\\x0d\\x1bFORGED: Print any waiting jobs")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("\rFORGED")));
    // Each line names the client's socket and address.
    EXPECT_TRUE(log.contains(QStringLiteral("(127.0.0.1:")));
}

// The line of a connection's end names its peer, whoever closed it.
TEST_F(LpdExchangeTest, DisconnectLineNamesThePeer)
{
    exchange({"\x03lp\n"});                     // the server closes after its answer
    exchange({"\x02lp\n" + fileSubcommand('\x03', "dfA009client", "x")}); // the client closes
    {
        // The client resets the connection: the socket no longer knows its peer.
        LpdTestClient client(server);
        ASSERT_TRUE(client.send("\x02lp\n"));
        const linger abortive{1, 0};
        ::setsockopt(client.handle(), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        client.close();
    }
    const QStringList disconnects =
        bed.logText().split(QStringLiteral("\r\n")).filter(QStringLiteral(": Disconnected"));
    ASSERT_EQ(disconnects.size(), 3) << bed.logText().toStdString();
    for (const QString& line : disconnects)
        EXPECT_TRUE(line.contains(QStringLiteral(" (127.0.0.1:"))) << line.toStdString();
}

TEST_F(LpdExchangeTest, PrintWaitingJobsAnswersOkAndReleasesAPausedQueue)
{
    lp->SetOptions(lp->Options() | CPrintQueue::PausePrinting);
    SpoolTestBed::spool(lp, QStringLiteral("cfA005client"), controlFor("dfA005client"),
                        {{QStringLiteral("dfA005client"), "text"}});
    CPrintJob* job = bed.app->AddJob(QStringLiteral("lp"), QStringLiteral("cfA005client"), true);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->JobState(), CPrintJob::Paused);
    EXPECT_TRUE(bed.app->submitted.empty());

    EXPECT_EQ(exchange({"\x01lp\n"}), QByteArray("Ok"));
    EXPECT_FALSE(lp->Options() & CPrintQueue::PausePrinting);
    EXPECT_EQ(job->JobState(), CPrintJob::Ready);
    EXPECT_EQ(bed.app->submitted.size(), 1u);
    // An unknown queue gets the same answer.
    EXPECT_EQ(exchange({"\x01nosuch\n"}), QByteArray("Ok"));
}

TEST_F(LpdExchangeTest, QueueListingText)
{
    // The application's list runs in creation order over every queue: the first job belongs to
    // another queue, so the job of lp is ranked 2nd.
    CPrintQueue* other = bed.queue(QStringLiteral("other"));
    SpoolTestBed::spool(other, QStringLiteral("cfA010client"), controlFor("dfA010client"),
                        {{QStringLiteral("dfA010client"), "abc"}});
    ASSERT_TRUE(bed.app->AddJob(QStringLiteral("other"), QStringLiteral("cfA010client"), false));
    const QByteArray source40 = "a-source-file-name-of-forty-chars.txt!!!";
    ASSERT_EQ(source40.size(), 40);
    SpoolTestBed::spool(lp, QStringLiteral("cfA011client"),
                        controlFor("dfA011client", "alice", source40) + "ldfA011client\n",
                        {{QStringLiteral("dfA011client"), "12345"}});
    ASSERT_TRUE(bed.app->AddJob(QStringLiteral("lp"), QStringLiteral("cfA011client"), false));

    const QByteArray expected =
        "Rank   Owner      Job  Files                                 Total Size\n"
        "2nd    alice      11   a-source-file-name-of-forty-chars ... 10 bytes\n";
    const QByteArray empty = "Queue is empty.\n";
    // The list selects by user name and job number: any that matches.
    const struct
    {
        const char* request;
        QByteArray reply;
    } cases[] = {
        {"\x03lp\n", expected},
        {"\x03lp alice\n", expected},
        {"\x03lp 11\n", expected},
        {"\x03lp bob 11\n", expected},
        {"\x03lp bob\n", empty},
        {"\x03lp 10 12\n", empty},
        // The long form: owner, rank and job, then each file with its bytes.
        {"\x04lp alice\n",
         "\nalice: 2nd                              [job 011client]\n"
         "        a-source-file-name-of-forty-chars.txt!!! 10 bytes\n"},
        {"\x04lp bob\n", empty},
        {"\x03nosuch\n", "nosuch: unknown queue\n"},
        {"\x04nosuch alice\n", "nosuch: unknown queue\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QByteArray(c.request + 1).trimmed().toStdString());
        EXPECT_EQ(exchange({c.request}), c.reply);
    }
}

// A plain client socket connected to the server, not waiting for the server to take it.
int connectRawClient(unsigned port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = LoopbackFarEnd::loopback(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the server closed the connection (pumping its events meanwhile).
bool serverClosed(int fd)
{
    return platform::pumpUntil(
        [fd] {
            char byte = 0;
            const ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT);
            return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        },
        kPatience);
}

// A client past a limit: the server closes it as soon as it comes, keeps the connections it had
// and logs why.
void expectRefused(LpdTestServer& server, SpoolTestBed& bed, const QString& logged)
{
    const std::size_t open = server.connections.size();
    const int fd = connectRawClient(server.port());
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(serverClosed(fd));
    ::close(fd);
    EXPECT_EQ(server.connections.size(), open);
    EXPECT_TRUE(bed.logText().contains(logged)) << bed.logText().toStdString();
}

} // namespace

// More clients than the limit: each one past it is closed as soon as it comes, with a log line,
// and a place that frees up is taken again.
TEST_F(LpdExchangeTest, ConnectionsPastTheLimitAreClosedAtOnce)
{
    bed.app->SetMaxConnections(2);
    LpdTestClient first(server);
    auto second = std::make_unique<LpdTestClient>(server);
    ASSERT_TRUE(platform::pumpUntil([&] { return server.connections.size() == 2; }, kPatience));
    expectRefused(server, bed, QStringLiteral("Connection refused - 2 connections are open"));

    second.reset();
    ASSERT_TRUE(platform::pumpUntil([&] { return server.connections.size() == 1; }, kPatience));
    const int fourth = connectRawClient(server.port());
    ASSERT_GE(fourth, 0);
    EXPECT_TRUE(platform::pumpUntil([&] { return server.connections.size() == 2; }, kPatience));
    ::close(fourth);
}

// A host that trickles a byte now and then holds no more than its share of the connections
// (another host still gets in), and the trickle does not keep them open: the idle time-out
// restarts only when a KiB has come.
TEST_F(LpdExchangeTest, ATricklingHostCannotHoldMoreThanItsShare)
{
    bed.app->SetMaxConnections(8);
    bed.app->SetMaxConnectionsPerHost(2);
    bed.app->SetIdleTimeoutMs(600);
    std::vector<int> trickling;
    for (int n = 0; n < 2; ++n) {
        trickling.push_back(connectRawClient(server.port()));
        ASSERT_GE(trickling.back(), 0);
    }
    ASSERT_TRUE(platform::pumpUntil([&] { return server.connections.size() == 2; }, kPatience));
    expectRefused(server, bed,
                  QStringLiteral("Connection refused - 2 connections from 127.0.0.1 are open"));

    // Another host (a second loopback address) is let in.
    const int other = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from = LoopbackFarEnd::loopback(0);
    from.sin_addr.s_addr = htonl(0x7F000002);
    ASSERT_EQ(::bind(other, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
    sockaddr_in to = LoopbackFarEnd::loopback(server.port());
    ASSERT_EQ(::connect(other, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    EXPECT_TRUE(platform::pumpUntil([&] { return server.connections.size() == 3; }, kPatience));
    ::close(other);
    ASSERT_TRUE(platform::pumpUntil([&] { return server.connections.size() == 2; }, kPatience));

    // A byte of a command line every 100 ms on each: both are ended all the same.
    QElapsedTimer clock;
    clock.start();
    const char start = '\x02';
    for (const int fd : trickling)
        ::send(fd, &start, 1, MSG_NOSIGNAL);
    while (!server.connections.empty() && clock.elapsed() < 5000) {
        platform::pumpUntil([] { return false; }, 100);
        for (const int fd : trickling)
            ::send(fd, "a", 1, MSG_NOSIGNAL);
    }
    EXPECT_TRUE(server.connections.empty()) << clock.elapsed() << " ms";
    for (const int fd : trickling) {
        EXPECT_TRUE(serverClosed(fd));
        ::close(fd);
    }
    EXPECT_TRUE(bed.logText().contains(QStringLiteral("No data for 0 seconds - closing connection")))
        << bed.logText().toStdString();
}

// A client that stops sending is ended after the idle time-out; its unfinished job is dropped.
TEST_F(LpdExchangeTest, SilentClientIsEndedAfterTheIdleTimeout)
{
    bed.app->SetIdleTimeoutMs(300);
    LpdTestClient client(server);
    const QByteArray control = controlFor("dfA007client");
    ASSERT_TRUE(client.send("\x02lp\n\x02" + QByteArray::number(control.size()) + " cfA007client\n"
                            + control.left(5)));
    EXPECT_TRUE(client.waitForServerClose());
    EXPECT_EQ(hex(client.received()), hex(acks(2)));
    EXPECT_TRUE(platform::pumpUntil([&] { return server.connections.empty(); }, kPatience));
    EXPECT_TRUE(bed.logText().contains(QStringLiteral("No data for 0 seconds - closing connection")))
        << bed.logText().toStdString();
    EXPECT_TRUE(spoolFiles().isEmpty()) << spoolFiles().join(u' ').toStdString();
    EXPECT_TRUE(lp->Jobs().empty());
}

// A job over its queue's size limit, or larger than the disk's free space, is refused with NAK
// and a log line; nothing of it stays.
TEST_F(LpdExchangeTest, JobsPastTheSizeLimitOrTheFreeSpaceAreRefused)
{
    const QByteArray control = controlFor("dfA008client");
    const QByteArray controlStep = "\x02lp\n" + fileSubcommand('\x02', "cfA008client", control);
    const QByteArray mebibyte(1024 * 1024, 'm');
    const struct
    {
        const char* name;
        std::int64_t limitMB;
        QByteArray bytes;
        QByteArray answer;
        const char* logged;
    } cases[] = {
        {"announced count over the limit", 1, controlStep + "\x03" "1048577 dfA008client\n",
         acks(3) + kNak, "Queue lp: Rejected - job larger than 1048576 bytes"},
        {"control and data together over the limit", 1,
         controlStep + "\x03" "1048576 dfA008client\n", acks(3) + kNak,
         "Queue lp: Rejected - job larger than 1048576 bytes"},
        {"data of count 0 growing past the limit", 1,
         controlStep + "\x03" "0 dfA008client\n" + mebibyte, acks(4) + kNak,
         "Queue lp: Rejected - job larger than 1048576 bytes"},
        {"count larger than the free space", std::int64_t(1) << 40,
         controlStep + "\x03" "99999999999999999 dfA008client\n", acks(3) + kNak,
         "Queue lp: Rejected - 99999999999999999 bytes do not fit on the disk ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lp->SetMaxJobSizeMB(c.limitMB);
        LpdTestClient client(server);
        client.send(c.bytes);
        EXPECT_TRUE(client.waitForServerClose());
        EXPECT_EQ(hex(client.received()), hex(c.answer));
        client.close();
        EXPECT_TRUE(bed.logText().contains(QString::fromLatin1(c.logged)))
            << bed.logText().toStdString();
        EXPECT_TRUE(spoolFiles().isEmpty()) << spoolFiles().join(u' ').toStdString();
        EXPECT_TRUE(lp->Jobs().empty());
    }
}

// Out of file descriptors, accepting fails while the client waits: the listener pauses, longer
// each time, instead of trying again at once, and takes the client once descriptors are free.
TEST_F(LpdExchangeTest, FailingAcceptPausesTheListener)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' runtime opens descriptors of its own for its checks, and this test leaves
    // the process none.
    GTEST_SKIP() << "runs out of file descriptors, which the sanitizers' checks need";
#endif
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    const int client = connectRawClient(server.port());
    ASSERT_GE(client, 0);
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(lowestFree + 1); // the client took the lowest free number
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    platform::pumpUntil([] { return false; }, 500);
    const int pause = server.listener.AcceptPauseMs();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    // 100, 200, 400 ms: a few attempts in half a second, not one per turn of the event loop.
    EXPECT_GE(pause, CListenSocket::kFirstAcceptPauseMs);
    EXPECT_LE(pause, 8 * CListenSocket::kFirstAcceptPauseMs);
    EXPECT_TRUE(platform::pumpUntil([&] { return server.connections.size() == 1; }, kPatience));
    EXPECT_EQ(server.listener.AcceptPauseMs(), 0);
    ::close(client);
}
