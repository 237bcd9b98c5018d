// Spoolex as a program on the virtual display, in settings and data folders of its own.
#include "tests/gui/SpoolexSandbox.h"
#include "tests/gui/XvfbServer.h"
#include "tests/peers/PeerProcess.h"
#include "testsupport/PlantedFiles.h"
#include "testsupport/UnprivilegedRun.h"

#include <QDate>
#include <QDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <cstring>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

class SpoolexProgramTest : public SpoolexSandbox
{
protected:
    void TearDown() override { m_program.stop(); }

    bool startProgram() { return startListening(SPOOLEX_PROGRAM, {}); }

    // The program with a file system of `size` mounted on the folder, which only it sees (a
    // mount namespace of its own): what it writes there is read through its /proc root.
    bool startOnSmallDisk(const QString& folder, const QString& size)
    {
        const QString mountAndRun =
            QStringLiteral("mount -t tmpfs -o size=\"$1\" tmpfs \"$2\" && exec \"$3\"");
        return startListening(QStringLiteral("unshare"),
                              {QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
                               QStringLiteral("sh"), QStringLiteral("-c"), mountAndRun,
                               QStringLiteral("sh"), size, folder,
                               QStringLiteral(SPOOLEX_PROGRAM)});
    }
    QString asTheProgramSees(const QString& path)
    {
        return QStringLiteral("/proc/%1/root%2").arg(m_program.processId()).arg(path);
    }

    // LPD's "print any waiting jobs" for the queue; true when the server said "Ok" and closed.
    bool printWaitingJobs(const QByteArray& queue)
    {
        const int fd = connectToServer();
        if (fd < 0)
            return false;
        const timeval patience{kWaitMs / 1000, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        const QByteArray command = "\x01" + queue + "\n";
        QByteArray answer;
        if (::send(fd, command.constData(), std::size_t(command.size()), MSG_NOSIGNAL)
            == command.size()) {
            char buffer[16];
            ssize_t got = 0;
            while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
                answer.append(buffer, got);
        }
        ::close(fd);
        return answer == "Ok";
    }

    bool startListening(const QString& program, const QStringList& arguments)
    {
        if (!m_program.start(program, arguments))
            return false;
        return platform::pumpUntil(
            [&] {
                const int fd = connectToServer();
                if (fd >= 0)
                    ::close(fd);
                return fd >= 0;
            },
            kWaitMs);
    }

    // The program's message boxes shown now (the main window's title carries the release too).
    QStringList shownBoxes()
    {
        return XdoTool::output({"search", "--all", "--onlyvisible", "--pid",
                                QString::number(m_program.processId()), "--name",
                                "^Orvane LPD$"},
                               5000)
            .split(u'\n', Qt::SkipEmptyParts);
    }

    // What another user (uid 4242, neither root nor the program's user) has at the name.
    static void giveToAnotherUser(const QString& path)
    {
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), 4242, 4242), 0) << path.toStdString();
    }

    // A folder every user may write (and replace what is in it), root's.
    static void makeOpenFolder(const QString& path)
    {
        ASSERT_TRUE(QDir().mkpath(path));
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 0, 0), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0777), 0);
    }

    // The daily log's name of a day, in the folder of the configured log "Spoolex.log".
    static QString dailyLog(const QString& folder, const QDate& day)
    {
        return folder + QStringLiteral("/Spoolex ") + day.toString(QStringLiteral("yyyy-MM-dd"))
               + QStringLiteral(".log");
    }

    // The queues "controlfirst" and "datafirst" with `options`, each job raw into a new file of
    // `outputs` named by its queue and number.
    static QByteArray twoQueuesPrintingInto(const QString& outputs, const QByteArray& options)
    {
        QByteArray settings = "[Spoolex\\Queues]\r\nNames=controlfirst:datafirst\r\n";
        for (const char* queue : {"controlfirst", "datafirst"})
            settings += "[Spoolex\\Queues\\" + QByteArray(queue) + "]\r\nOptions=" + options + "\r\n"
                        "PrinterFileName=" + outputs.toUtf8() + "/" + queue + "-$JOBNO.txt\r\n";
        return settings;
    }

    // `bytes` sent on a connection of its own, each of its `acks` steps acknowledged, then its
    // end: the server closes too.
    void sendWholeConnection(const QByteArray& bytes, int acks)
    {
        const int fd = connectToServer();
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(sendPumped(fd, bytes));
        EXPECT_EQ(readPumped(fd, acks), QByteArray(acks, '\0'));
        ::shutdown(fd, SHUT_WR);
        EXPECT_EQ(readPumped(fd, 1), QByteArray());
        ::close(fd);
    }

    // The main window focused, then `keys` pressed in it (xdotool's key names), as a person does.
    void pressInMainWindow(const QStringList& keys)
    {
        QString failure;
        ASSERT_TRUE(XdoTool::run({"search", "--sync", "--onlyvisible", "--pid", QString::number(m_program.processId()),
                                  "--name", "^Orvane LPD [0-9]", "windowfocus", "--sync"},
                                 &failure, kWaitMs))
            << failure.toStdString();
        ASSERT_TRUE(XdoTool::run(QStringList{"key", "--delay", "200"} + keys, &failure)) << failure.toStdString();
    }

    // The queue's listing (LPD's "send queue state"), read until the server closes; empty when
    // nothing listens.
    QByteArray queueListing(const QByteArray& queue)
    {
        const int fd = connectToServer();
        if (fd < 0)
            return QByteArray();
        QByteArray listing;
        if (sendPumped(fd, "\x03" + queue + "\n"))
            listing = readPumped(fd, 1 << 20);
        ::close(fd);
        return listing;
    }

    // Each file printed into `outputs`: its queue, a space and its bytes, sorted.
    static QStringList printedFiles(const QString& outputs)
    {
        QStringList contents;
        for (const QString& name : QDir(outputs).entryList(QDir::Files))
            contents.append(name.section(u'-', 0, 0) + u' '
                            + QString::fromLatin1(testfiles::readBytes(outputs + u'/' + name)));
        contents.sort();
        return contents;
    }

    PeerProcess m_program;
};

// A SIGTERM (the session's logout, the service manager's stop) ends the program as Exit does:
// the log's "terminated" line, the settings saved.
TEST_F(SpoolexProgramTest, SigtermEndsAsExitDoes)
{
    ASSERT_TRUE(startProgram()) << m_program.describe().toStdString();
    EXPECT_TRUE(logText().contains(" started")) << logText().toStdString();
    m_program.signal(SIGTERM);
    ASSERT_TRUE(m_program.waitForExit(kWaitMs)) << m_program.describe().toStdString();
    EXPECT_EQ(m_program.exitCode(), 0) << m_program.describe().toStdString();
    EXPECT_TRUE(logText().contains(" terminated")) << logText().toStdString();
    EXPECT_TRUE(testfiles::readBytes(settingsPath()).contains("LogFileRetentionDays"))
        << testfiles::readBytes(settingsPath()).toStdString();
}

// The start's box "Port N is in use by another application." is open when a SIGTERM comes: the
// box closes and the program ends, as it would have at any other time.
TEST_F(SpoolexProgramTest, SigtermWhileThePortInUseBoxIsOpenEndsTheProgram)
{
    // Another program listens on the port.
    const int other = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(other, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(other, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(other, 1), 0);
    ASSERT_EQ(::getsockname(other, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const unsigned taken = ntohs(address.sin_port);
    writeSettings(QByteArray(), taken);
    ASSERT_TRUE(m_program.start(QStringLiteral(SPOOLEX_PROGRAM), {}))
        << m_program.describe().toStdString();
    QString failure;
    EXPECT_TRUE(XdoTool::run({"search", "--sync", "--all", "--onlyvisible", "--pid",
                              QString::number(m_program.processId()), "--name", "^Orvane LPD$"},
                             &failure, kWaitMs))
        << failure.toStdString() << "\n" << m_program.describe().toStdString();
    m_program.signal(SIGTERM);
    EXPECT_TRUE(m_program.waitForExit(kWaitMs)) << m_program.describe().toStdString();
    EXPECT_EQ(m_program.exitCode(), 0) << m_program.describe().toStdString();
    EXPECT_TRUE(logText().contains("Port " + QByteArray::number(taken)
                                   + " is in use by another application."))
        << logText().toStdString();
    EXPECT_TRUE(logText().contains(" terminated")) << logText().toStdString();
    ::close(other);
}

// Connections still open at a stop: dave's job, handed over, stays his, with his bytes. Mallory's
// control file that would name his data file (sent before the file came, under a name that sorts
// first and ends in his number and host) is refused at once: dave's connection holds its number.
// A whole job whose client had not yet closed, each of its files acknowledged, is kept. What is
// not whole is dropped, with a log line, and nothing of it comes back at the next start: a job cut
// in the middle of its data.
TEST_F(SpoolexProgramTest, OnlyJobsReceivedWholeOutliveAStop)
{
    // A queue that keeps its jobs without printing them.
    writeSettings("[Spoolex\\Queues]\r\nNames=lp\r\n[Spoolex\\Queues\\lp]\r\nOptions=224\r\n");
    ASSERT_TRUE(startProgram()) << m_program.describe().toStdString();
    struct Connection
    {
        int fd;
        ~Connection() { ::close(fd); }
    };
    const auto exchange = [&](const Connection& connection, const QByteArray& bytes, int acks) {
        EXPECT_TRUE(sendPumped(connection.fd, bytes));
        EXPECT_EQ(readPumped(connection.fd, acks), QByteArray(acks, '\0'));
    };
    const QByteArray davesData = "dave's bytes\n";
    // Dave's client sends its control file first, as CUPS's lpd backend does.
    Connection dave{connectToServer()};
    exchange(dave, "\x02lp\n" + fileSubcommand('\x02', "cfA557localhost",
                                                "Hlocalhost\nPdave\nldfA557localhost\n"),
             3);
    // Mallory's first file fixes her connection's number; her control file would name dave's
    // file, under the number his job holds.
    Connection mallory{connectToServer()};
    EXPECT_TRUE(sendPumped(mallory.fd, "\x02lp\n" + fileSubcommand('\x03', "dfA123evil", "hers\n")
                                           + "\x02" "40 cf0557localhost\n"));
    EXPECT_EQ(readPumped(mallory.fd, 4), QByteArray(3, '\0') + '\n');
    exchange(dave, fileSubcommand('\x03', "dfA557localhost", davesData), 2);
    ::shutdown(dave.fd, SHUT_WR);
    EXPECT_EQ(readPumped(dave.fd, 1), QByteArray());
    // Cut in the middle of its data, the control file first.
    Connection cut{connectToServer()};
    exchange(cut, "\x02lp\n" + fileSubcommand('\x02', "cfA600cut", "Hlocalhost\nPerin\nldfA600cut\n")
                     + "\x03" "1000 dfA600cut\n" + QByteArray(400, 'c'),
             4);
    // Whole, and not closed.
    Connection open{connectToServer()};
    exchange(open, "\x02lp\n" + fileSubcommand('\x03', "dfA700open", "open\n")
                      + fileSubcommand('\x02', "cfA700open", "Hlocalhost\nPfay\nldfA700open\n"),
             5);

    m_program.signal(SIGTERM);
    ASSERT_TRUE(m_program.waitForExit(kWaitMs)) << m_program.describe().toStdString();
    EXPECT_TRUE(logText().contains("Queue lp: File cf0557localhost refused - job number 557 is "
                                   "held by a job being received"))
        << logText().toStdString();
    EXPECT_TRUE(logText().contains("Queue lp: Job cfA600cut dropped - the program ended before its "
                                   "sender had finished"))
        << logText().toStdString();
    EXPECT_FALSE(logText().contains("cfA700open dropped")) << logText().toStdString();
    const QString spool = root() + QStringLiteral("/data/Orvane/Termora/lp/");
    const QStringList kept{"cfA557localhost.cfa", "cfA700open.cfa", "dfA557localhost.dfa",
                           "dfA700open.dfa"};
    EXPECT_EQ(QDir(spool).entryList(QDir::Files | QDir::Hidden, QDir::Name), kept);

    ASSERT_TRUE(startProgram()) << m_program.describe().toStdString();
    const QByteArray listing = queueListing("lp");
    const QList<QByteArray> lines = listing.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3) << listing.toStdString();
    const QByteArray& daves = lines[1].contains(" dave ") ? lines[1] : lines[2];
    EXPECT_TRUE(daves.contains(" 557 ")) << listing.toStdString();
    EXPECT_TRUE(daves.endsWith(QByteArray::number(davesData.size()) + " bytes"))
        << listing.toStdString();
    EXPECT_TRUE(listing.contains(" fay ")) << listing.toStdString();
    EXPECT_EQ(testfiles::readBytes(spool + "dfA557localhost.dfa"), davesData);
    EXPECT_EQ(QDir(spool).entryList(QDir::Files | QDir::Hidden, QDir::Name), kept);
}

// The program ends while two clients still send: one sent job 1 data file first, every file of
// it acknowledged, and is half way through job 2's data file; the other sent job 3 whole and has
// not closed. Ended by SIGTERM or by File > Close, the program keeps jobs 1 and 3 (not printed
// then) and drops only job 2, with a log line. After the next start both are listed, and Select
// All and Print print each whole.
TEST_F(SpoolexProgramTest, JobsAcknowledgedWholeOutliveTheProgramsEndAndPrint)
{
    for (const bool bySignal : {true, false}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "File > Close");
        const QString outputs = root() + (bySignal ? "/out-signal" : "/out-close");
        ASSERT_TRUE(QDir().mkpath(outputs));
        const QString spool = root() + QStringLiteral("/data/Orvane/Termora/lp/");
        QDir(spool).removeRecursively();
        // Held without printing; printed raw into a new file per job, without banner.
        writeSettings("[Spoolex\\Queues]\r\nNames=lp\r\n[Spoolex\\Queues\\lp]\r\n"
                      "Options=266786\r\nPrinterFileName=" + outputs.toUtf8() + "/lp-$JOBNO.txt\r\n");
        ASSERT_TRUE(startProgram()) << m_program.describe().toStdString();
        const auto control = [](const QByteArray& number) {
            const QByteArray data = "dfA" + number + "client";
            return fileSubcommand('\x02', "cfA" + number + "client",
                                  "Hclient\nPbob\nl" + data + "\nN" + data + "\n");
        };
        const auto data = [](const QByteArray& number) {
            return fileSubcommand('\x03', "dfA" + number + "client", "job " + number + "\n");
        };
        const int forwarder = connectToServer();
        ASSERT_GE(forwarder, 0);
        ASSERT_TRUE(sendPumped(forwarder, "\x02lp\n" + data("001") + control("001")
                                              + "\x03" "100 dfA002client\n" + QByteArray(40, '2')));
        EXPECT_EQ(readPumped(forwarder, 6), QByteArray(6, '\0'));
        const int single = connectToServer();
        ASSERT_GE(single, 0);
        ASSERT_TRUE(sendPumped(single, "\x02lp\n" + control("003") + data("003")));
        EXPECT_EQ(readPumped(single, 5), QByteArray(5, '\0'));

        if (bySignal) {
            m_program.signal(SIGTERM);
        } else {
            ASSERT_NO_FATAL_FAILURE(pressInMainWindow({"alt+f", "c"}));
        }
        ASSERT_TRUE(m_program.waitForExit(kWaitMs)) << m_program.describe().toStdString();
        EXPECT_EQ(m_program.exitCode(), 0) << m_program.describe().toStdString();
        ::close(forwarder);
        ::close(single);
        // Once for each end so far: the day's log holds both.
        EXPECT_EQ(logText().count("Queue lp: Job dfA002client dropped - the program ended before "
                                  "its sender had finished"),
                  bySignal ? 1 : 2)
            << logText().toStdString();
        EXPECT_EQ(logText().count(" dropped - "), bySignal ? 1 : 2) << logText().toStdString();
        EXPECT_EQ(QDir(spool).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                  (QStringList{"cfA001client.cfa", "cfA003client.cfa", "dfA001client.dfa",
                               "dfA003client.dfa"}));
        EXPECT_EQ(QDir(outputs).entryList(QDir::Files), QStringList());

        ASSERT_TRUE(startProgram()) << m_program.describe().toStdString();
        const QByteArray listing = queueListing("lp");
        EXPECT_EQ(listing.trimmed().split('\n').size(), 3) << listing.toStdString();
        ASSERT_NO_FATAL_FAILURE(pressInMainWindow({"ctrl+a", "ctrl+p"}));
        EXPECT_TRUE(platform::pumpUntil(
            [&] {
                return testfiles::readBytes(outputs + "/lp-001.txt") == "job 001\n"
                       && testfiles::readBytes(outputs + "/lp-003.txt") == "job 003\n";
            },
            kWaitMs))
            << QDir(outputs).entryList(QDir::Files).join(u' ').toStdString() << "\n"
            << logText().toStdString();
        m_program.stop();
    }
}

// The desktop session ends by its display going away (the X server of a logout ends): the
// toolkit ends the program at once. The job a client sent data file first, every file of it
// acknowledged, is kept all the same, and the next job, half sent, is dropped; the log says the
// program terminated. After the next start the job is listed.
TEST_F(SpoolexProgramTest, AJobAcknowledgedWholeOutlivesTheLossOfTheDisplay)
{
    writeSettings("[Spoolex\\Queues]\r\nNames=lp\r\n[Spoolex\\Queues\\lp]\r\nOptions=224\r\n");
    XvfbServer session;
    ASSERT_TRUE(session.start(800, 600)) << session.failure().toStdString();
    {
        EnvironmentGuard onIt("DISPLAY", session.display());
        ASSERT_TRUE(startProgram()) << m_program.describe().toStdString();
    }
    const int fd = connectToServer();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendPumped(fd, "\x02lp\n" + fileSubcommand('\x03', "dfA001client", "job 001\n")
                                   + fileSubcommand('\x02', "cfA001client",
                                                    "Hclient\nPbob\nldfA001client\n")
                                   + "\x03" "100 dfA002client\n" + QByteArray(40, '2')));
    EXPECT_EQ(readPumped(fd, 6), QByteArray(6, '\0'));
    session.stop();
    ASSERT_TRUE(m_program.waitForExit(kWaitMs)) << m_program.describe().toStdString();
    ::close(fd);
    EXPECT_TRUE(logText().contains("Queue lp: Job dfA002client dropped - the program ended before "
                                   "its sender had finished"))
        << logText().toStdString();
    EXPECT_TRUE(logText().contains(" terminated")) << logText().toStdString();
    const QString spool = root() + QStringLiteral("/data/Orvane/Termora/lp/");
    EXPECT_EQ(QDir(spool).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"cfA001client.cfa", "dfA001client.dfa"}));

    ASSERT_TRUE(startProgram()) << m_program.describe().toStdString();
    const QByteArray listing = queueListing("lp");
    EXPECT_TRUE(listing.contains(" bob ")) << listing.toStdString();
    EXPECT_EQ(listing.trimmed().split('\n').size(), 2) << listing.toStdString();
}

// Two roads on which a job was acknowledged whole and then refused at the hand-over: a client
// that sends the data file first and then a control file of another number, which a queued job
// has; the 67th job of number 000 from 67 hosts, every collision count's number taken. Each is
// refused with a NAK at the file that cannot be kept. The 66th job is listed as job 65000.
TEST_F(SpoolexProgramTest, AJobWhoseNumberIsNotFreeIsRefusedAtTheFileThatCannotBeKept)
{
    writeSettings("[Spoolex\\Queues]\r\nNames=lp\r\n[Spoolex\\Queues\\lp]\r\nOptions=224\r\n");
    ASSERT_TRUE(startProgram()) << m_program.describe().toStdString();
    const auto job = [](const QByteArray& number, const QByteArray& host) {
        const QByteArray data = "dfA" + number + host;
        return "\x02lp\n" + fileSubcommand('\x02', "cfA" + number + host,
                                            "H" + host + "\nPbob\nl" + data + "\n")
               + fileSubcommand('\x03', data, host + "\n");
    };
    ASSERT_NO_FATAL_FAILURE(sendWholeConnection(job("123", "other"), 5));
    // The control file's subcommand alone: the client waits for its ACK before the file.
    const QByteArray control = "Hclient\nPbob\nldfA456client\n";
    const int fd = connectToServer();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendPumped(fd, "\x02lp\n" + fileSubcommand('\x03', "dfA456client", "data\n") + "\x02"
                                   + QByteArray::number(control.size()) + " cfA123client\n"));
    EXPECT_EQ(readPumped(fd, 4), QByteArray(3, '\0') + '\n');
    ::close(fd);

    for (int host = 0; host < 66; ++host)
        ASSERT_NO_FATAL_FAILURE(sendWholeConnection(job("000", "host" + QByteArray::number(host)), 5))
            << host;
    const int last = connectToServer();
    ASSERT_GE(last, 0);
    ASSERT_TRUE(sendPumped(last, "\x02lp\n\x03" "5 dfA000host66\n"));
    EXPECT_EQ(readPumped(last, 2), QByteArray(1, '\0') + '\n');
    ::close(last);

    const QByteArray listing = queueListing("lp");
    EXPECT_EQ(listing.trimmed().split('\n').size(), 68) << listing.toStdString();
    EXPECT_TRUE(listing.contains(" 65000 ")) << listing.toStdString();
    EXPECT_FALSE(listing.contains("-536")) << listing.toStdString();
    const QByteArray log = logText();
    EXPECT_TRUE(log.contains("Queue lp: File cfA123client refused - job number 123 already queued"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("Queue lp: File dfA000host66 refused - no free job number ends in 000"))
        << log.toStdString();
    EXPECT_FALSE(log.contains(" rejected - ")) << log.toStdString();
}

// An appending disk-file queue on a disk that fills: two jobs printed together while the file is
// not there yet (the queue was paused) make it and add to it, never one in place of the other. The
// second does not fit: its print fails with a log line and the file stays as the first left it.
// A later job that fits is added at its end.
TEST_F(SpoolexProgramTest, AFullDiskLeavesTheAppendedFileAsItWas)
{
    const QString outputs = root() + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(outputs));
    const QString output = outputs + QStringLiteral("/printed.txt");
    // Paused, raw, without banner, appending to its file.
    writeSettings("[Spoolex\\Queues]\r\nNames=lp\r\n[Spoolex\\Queues\\lp]\r\nOptions=4626\r\n"
                  "PrinterFileName=" + output.toUtf8() + "\r\n");
    // Room for either job's output, not for the second added to the first (its output waits in
    // the program's own folder, not on this disk).
    ASSERT_TRUE(startOnSmallDisk(outputs, QStringLiteral("64k")))
        << m_program.describe().toStdString();
    const QByteArray first(24 * 1024, 'a');
    const QByteArray second(48 * 1024, 'b');
    const QByteArray noRoom = QByteArray(std::strerror(ENOSPC));
    ASSERT_TRUE(sendJob("lp", first));
    ASSERT_TRUE(sendJob("lp", second));
    ASSERT_TRUE(printWaitingJobs("lp"));

    EXPECT_TRUE(platform::pumpUntil(
        [&] { return logText().contains("Queue lp job number 1001 failed: " + noRoom); },
        kWaitMs))
        << logText().toStdString();
    EXPECT_TRUE(logText().contains("Queue lp job number 1 printed")) << logText().toStdString();
    EXPECT_EQ(testfiles::readBytes(asTheProgramSees(output)), first);

    const QByteArray third(8 * 1024, 'c');
    ASSERT_TRUE(sendJob("lp", third));
    const QString printed = asTheProgramSees(output);
    EXPECT_TRUE(platform::pumpUntil(
        [&] { return testfiles::readBytes(printed) == first + third; }, kWaitMs))
        << testfiles::readBytes(printed).size();
    // Nothing of the failed print stays beside the file.
    EXPECT_EQ(QDir(asTheProgramSees(outputs)).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("printed.txt")});
}

// As an ordinary user (nobody, when the test is root), Spoolex prints into what that user may
// write, with no file of its own beside it: into /dev/null by a queue that appends and by one
// that makes a new file per job, and at the end of the user's own file in a folder the user may
// not write.
TEST_F(SpoolexProgramTest, AsAnOrdinaryUserPrintsIntoDevNullAndAFileInAClosedFolder)
{
    const QString closed = root() + QStringLiteral("/closed");
    ASSERT_TRUE(QDir().mkpath(closed));
    const QString printed = closed + QStringLiteral("/printed.txt");
    ASSERT_TRUE(testfiles::writeBytes(printed, "old\n"));
    // Raw without banner, appending (4610) or a new file per job (266754).
    writeSettings("[Spoolex\\Queues]\r\nNames=nullappend:nullnew:closed\r\n"
                  "[Spoolex\\Queues\\nullappend]\r\nOptions=4610\r\nPrinterFileName=/dev/null\r\n"
                  "[Spoolex\\Queues\\nullnew]\r\nOptions=266754\r\nPrinterFileName=/dev/null\r\n"
                  "[Spoolex\\Queues\\closed]\r\nOptions=4610\r\nPrinterFileName="
                  + printed.toUtf8() + "\r\n");
    handToOrdinaryUser();
    // The folder is root's again, the file stays the user's.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(closed).constData(), 0, 0), 0);
    }
    ASSERT_TRUE(::chmod(QFile::encodeName(closed).constData(), 0555) == 0);
    const QStringList run = asOrdinaryUser(QStringLiteral(SPOOLEX_PROGRAM));
    ASSERT_TRUE(startListening(run.first(), run.mid(1))) << m_program.describe().toStdString();

    const struct
    {
        QByteArray queue;
        QString target;
    } cases[] = {{"nullappend", QStringLiteral("/dev/null")},
                 {"nullnew", QStringLiteral("/dev/null")},
                 {"closed", printed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queue.toStdString());
        ASSERT_TRUE(sendJob(c.queue, "printed by " + c.queue + "\n"));
        const QByteArray line = "Queue " + c.queue + " job number 1 printed to "
                                + c.target.toUtf8() + " (deleted)";
        EXPECT_TRUE(platform::pumpUntil([&] { return logText().contains(line); }, kWaitMs))
            << logText().toStdString();
    }
    EXPECT_FALSE(logText().contains("failed")) << logText().toStdString();
    EXPECT_EQ(testfiles::readBytes(printed), QByteArray("old\nprinted by closed\n"));
    EXPECT_EQ(QDir(closed).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("printed.txt")});
    ::chmod(QFile::encodeName(closed).constData(), 0755);
}

// A queue that makes a new file per job, whose file is a pipe, writes into the pipe (no file
// beside it). With nobody reading, its job fails and stays spooled, and the job of another queue
// prints all the same; a reader that keeps the pipe open and takes nothing holds the printer only
// some seconds: the job fails as with no reader, stays spooled, and the other queue's job sent
// meanwhile prints after it.
TEST_F(SpoolexProgramTest, AsAnOrdinaryUserAPipeThatTakesNothingHoldsNothingElse)
{
    const QString outputs = root() + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(outputs));
    const QString pipe = outputs + QStringLiteral("/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    writeSettings("[Spoolex\\Queues]\r\nNames=pipe:null\r\n"
                  "[Spoolex\\Queues\\pipe]\r\nOptions=266754\r\nPrinterFileName=" + pipe.toUtf8()
                  + "\r\n[Spoolex\\Queues\\null]\r\nOptions=4610\r\nPrinterFileName=/dev/null\r\n");
    handToOrdinaryUser();
    const QStringList run = asOrdinaryUser(QStringLiteral(SPOOLEX_PROGRAM));
    ASSERT_TRUE(startListening(run.first(), run.mid(1))) << m_program.describe().toStdString();

    ASSERT_TRUE(sendJob("pipe", "nobody reads this\n"));
    ASSERT_TRUE(sendJob("null", "printed meanwhile\n"));
    const QByteArray noReader = "failed: no program reads the pipe " + pipe.toUtf8()
                                + " - start its reader, then print the job again";
    EXPECT_TRUE(platform::pumpUntil(
        [&] {
            return logText().contains("Queue pipe job number 1 " + noReader)
                   && logText().contains("Queue null job number 1 printed to /dev/null (deleted)");
        },
        kWaitMs))
        << logText().toStdString();

    // A reader that is there but takes nothing: the second job's output waits in the pipe, then
    // fails; the null queue's job, sent while it waits, prints after it.
    const int reader =
        ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(sendJob("pipe", QByteArray(1024 * 1024, 'p')));
    pollfd ready{reader, POLLIN, 0};
    EXPECT_EQ(::poll(&ready, 1, int(kWaitMs)), 1);
    ASSERT_TRUE(sendJob("null", "printed after it\n"));
    EXPECT_TRUE(platform::pumpUntil(
        [&] {
            return logText().count(noReader) == 2
                   && logText().count(" printed to /dev/null (deleted)") == 2;
        },
        kWaitMs))
        << logText().toStdString();
    EXPECT_EQ(QDir(outputs).entryList(QDir::AllEntries | QDir::System | QDir::Hidden
                                      | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("pipe")});

    m_program.signal(SIGTERM);
    EXPECT_TRUE(m_program.waitForExit(kWaitMs)) << m_program.describe().toStdString();
    ::close(reader);
    EXPECT_TRUE(logText().contains(" terminated")) << logText().toStdString();
    // Both jobs of the pipe's queue are still spooled.
    const QDir spool(root() + QStringLiteral("/data/Orvane/Termora/pipe"));
    EXPECT_EQ(spool.entryList({QStringLiteral("*.cfa")}, QDir::Files).size(), 2)
        << spool.entryList(QDir::Files).join(u' ').toStdString();
}

// In a folder of a group the program's user belongs to, another user (uid 4242) has planted a
// link to the user's own file at an appending queue's name and a pipe, with its reader, at a
// new-file queue's name: Spoolex, run by the ordinary user, follows and writes neither; each job
// fails, says why, and stays spooled; the file stays as it was and the pipe gets nothing. The
// user's own link there is followed, and root's device written into.
TEST_F(SpoolexProgramTest, AsAnOrdinaryUserAnotherUsersLinkOrPipeInAGroupFolderIsNotWritten)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can plant another user's link and pipe";
    const QString group = root() + QStringLiteral("/group");
    ASSERT_TRUE(QDir().mkpath(group));
    const QString victim = root() + QStringLiteral("/victim.txt");
    ASSERT_TRUE(testfiles::writeBytes(victim, "precious\n"));
    const QString mineTarget = root() + QStringLiteral("/mine.txt");
    ASSERT_TRUE(testfiles::writeBytes(mineTarget, "mine\n"));
    const QString link = group + QStringLiteral("/printed.txt");
    const QString pipe = group + QStringLiteral("/new.txt");
    const QString device = group + QStringLiteral("/null");
    const QString mine = group + QStringLiteral("/mine.txt");
    // Raw without banner, appending (4610) or a new file per job (266754).
    writeSettings("[Spoolex\\Queues]\r\nNames=link:pipe:device:mine\r\n"
                  "[Spoolex\\Queues\\link]\r\nOptions=4610\r\nPrinterFileName=" + link.toUtf8()
                  + "\r\n[Spoolex\\Queues\\pipe]\r\nOptions=266754\r\nPrinterFileName="
                  + pipe.toUtf8()
                  + "\r\n[Spoolex\\Queues\\device]\r\nOptions=266754\r\nPrinterFileName="
                  + device.toUtf8()
                  + "\r\n[Spoolex\\Queues\\mine]\r\nOptions=4610\r\nPrinterFileName="
                  + mine.toUtf8() + "\r\n");
    handToOrdinaryUser();
    // The group's folder: root's, writable by the user's group (nogroup).
    const QByteArray groupName = QFile::encodeName(group);
    ASSERT_EQ(::chown(groupName.constData(), 0, 65534), 0);
    ASSERT_EQ(::chmod(groupName.constData(), 02775), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(link).constData()), 0);
    ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), 4242, 4242), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(pipe).constData(), 0666), 0);
    ASSERT_EQ(::chown(QFile::encodeName(pipe).constData(), 4242, 4242), 0);
    ASSERT_EQ(::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(device).constData(), 0666), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(mineTarget).constData(), QFile::encodeName(mine).constData()), 0);
    ASSERT_EQ(::lchown(QFile::encodeName(mine).constData(), 65534, 65534), 0);
    const int reader =
        ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const QStringList run = asOrdinaryUser(QStringLiteral(SPOOLEX_PROGRAM));
    ASSERT_TRUE(startListening(run.first(), run.mid(1))) << m_program.describe().toStdString();

    for (const QByteArray queue : {"link", "pipe", "device", "mine"})
        ASSERT_TRUE(sendJob(queue, "sent to " + queue + "\n"));
    const auto refused = [](const QString& name, const QByteArray& what) {
        return "failed: " + name.toUtf8() + " is another user's " + what
               + " in a folder other users may write: "
               + (what == "link" ? "it is not followed" : "nothing is written into it")
               + " - choose another file name, or have it removed, then print the job again";
    };
    EXPECT_TRUE(platform::pumpUntil(
        [&] {
            const QByteArray log = logText();
            return log.contains("Queue link job number 1 " + refused(link, "link"))
                   && log.contains("Queue pipe job number 1 " + refused(pipe, "pipe or device"))
                   && log.contains("Queue device job number 1 printed to " + device.toUtf8())
                   && log.contains("Queue mine job number 1 printed to " + mine.toUtf8());
        },
        kWaitMs))
        << logText().toStdString();
    EXPECT_EQ(testfiles::readBytes(victim), QByteArray("precious\n"));
    EXPECT_EQ(testfiles::readBytes(mineTarget), QByteArray("mine\nsent to mine\n"));
    // No byte came, and no writer holds the pipe.
    char byte = 0;
    EXPECT_EQ(::read(reader, &byte, 1), 0);
    ::close(reader);
    EXPECT_EQ(QDir(group).entryList(QDir::AllEntries | QDir::System | QDir::Hidden
                                    | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("mine.txt"), QStringLiteral("new.txt"),
                           QStringLiteral("null"), QStringLiteral("printed.txt")}));
    for (const char* queue : {"link", "pipe"}) {
        const QDir spool(root() + QStringLiteral("/data/Orvane/Termora/") + QLatin1String(queue));
        EXPECT_EQ(spool.entryList({QStringLiteral("*.cfa")}, QDir::Files).size(), 1) << queue;
    }
}

// A queue appends to sub/a.out of a folder every user may write, and another makes a new file per
// job under the names a client chooses ($USER/$SOURCE there). After a first job printed, another
// user (uid 4242) replaces sub by a link to the program's user's private folder, and links the
// client's user name there too; he has also put a file of his own, 0666, at a third queue's name.
// Spoolex, run by the ordinary user, writes none of them: each job fails, saying once what was
// refused, and stays spooled; the private file keeps its bytes, no file comes into the private
// folder, and the other user's file receives nothing.
TEST_F(SpoolexProgramTest, AsAnOrdinaryUserAnotherUsersLinkOnTheOutputsWayOrFileAtItsNameIsNotWritten)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can plant another user's link and file";
    const QString shared = root() + QStringLiteral("/shared");
    const QString sub = shared + QStringLiteral("/sub");
    const QString personal = root() + QStringLiteral("/private");
    ASSERT_TRUE(QDir().mkpath(sub));
    ASSERT_TRUE(QDir().mkpath(personal));
    const QString secret = personal + QStringLiteral("/a.out");
    ASSERT_TRUE(testfiles::writeBytes(secret, "secret\n"));
    const QString theirs = shared + QStringLiteral("/theirs.out");
    ASSERT_TRUE(testfiles::writeBytes(theirs, "theirs\n"));
    // Raw without banner, appending (4610) or a new file per job (266754).
    writeSettings("[Spoolex\\Queues]\r\nNames=append:new:theirs\r\n"
                  "[Spoolex\\Queues\\append]\r\nOptions=4610\r\nPrinterFileName=" + sub.toUtf8()
                  + "/a.out\r\n[Spoolex\\Queues\\new]\r\nOptions=266754\r\nPrinterFileName="
                  + shared.toUtf8() + "/$USER/$SOURCE\r\n[Spoolex\\Queues\\theirs]\r\n"
                  "Options=4610\r\nPrinterFileName=" + theirs.toUtf8() + "\r\n");
    handToOrdinaryUser();
    ASSERT_EQ(::chmod(QFile::encodeName(personal).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
    makeOpenFolder(shared);
    giveToAnotherUser(theirs);
    ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0666), 0);
    const QStringList run = asOrdinaryUser(QStringLiteral(SPOOLEX_PROGRAM));
    ASSERT_TRUE(startListening(run.first(), run.mid(1))) << m_program.describe().toStdString();

    ASSERT_TRUE(sendJob("append", "first\n"));
    const QByteArray printed = "Queue append job number 1 printed to " + sub.toUtf8() + "/a.out";
    ASSERT_TRUE(platform::pumpUntil([&] { return logText().contains(printed); }, kWaitMs))
        << logText().toStdString();
    // The other user's doing, in the folder everyone may write.
    ASSERT_EQ(::rename(QFile::encodeName(sub).constData(),
                       QFile::encodeName(sub + QStringLiteral(".before")).constData()),
              0);
    for (const QString& link : {sub, shared + QStringLiteral("/bob")}) {
        ASSERT_EQ(::symlink(QFile::encodeName(personal).constData(),
                            QFile::encodeName(link).constData()),
                  0);
        giveToAnotherUser(link);
    }

    for (const QByteArray queue : {"append", "new", "theirs"})
        ASSERT_TRUE(sendJob(queue, "sent to " + queue + "\n"));
    const QByteArray advice = " - choose another file name, or have it removed, then print the job again";
    const struct
    {
        QByteArray queue;
        QByteArray refusal;
    } cases[] = {
        {"append", sub.toUtf8() + " is another user's link in a folder other users may write: "
                                  "it is not followed"},
        {"new", shared.toUtf8() + "/bob is another user's link in a folder other users may "
                                  "write: it is not followed"},
        {"theirs", theirs.toUtf8() + " is another user's file, or a file with other names, in a "
                                     "folder other users may write: it is not written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queue.toStdString());
        const QByteArray failed = "Queue " + c.queue + " job number 1 failed: " + c.refusal + advice;
        EXPECT_TRUE(platform::pumpUntil([&] { return logText().contains(failed); }, kWaitMs))
            << logText().toStdString();
        // The cause once, in the job's one line.
        EXPECT_EQ(logText().count(c.refusal), 1) << logText().toStdString();
        const QDir spool(root() + QStringLiteral("/data/Orvane/Termora/") + QString::fromUtf8(c.queue));
        EXPECT_EQ(spool.entryList({QStringLiteral("*.cfa")}, QDir::Files).size(), 1);
    }
    EXPECT_EQ(testfiles::readBytes(secret), QByteArray("secret\n"));
    EXPECT_EQ(QDir(personal).entryList(QDir::AllEntries | QDir::System | QDir::Hidden
                                       | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("a.out")});
    EXPECT_EQ(testfiles::readBytes(theirs), QByteArray("theirs\n"));
    EXPECT_EQ(testfiles::readBytes(sub + QStringLiteral(".before/a.out")), QByteArray("first\n"));
}

// The daily log's folder is one every user may write, and another user has put a pipe at the day's
// log name, with a reader of his own. Spoolex, run by the ordinary user, writes no line into it:
// it serves all the same (its jobs print), says once why its log lines are lost (on its error
// output and in one box), and goes on serving once the reader has gone (a pipe without a reader
// holds nothing up).
TEST_F(SpoolexProgramTest, AsAnOrdinaryUserAnotherUsersPipeAtTheLogsNameTakesNoLineAndStopsNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can plant another user's pipe";
    const QString logs = root() + QStringLiteral("/logs");
    const QString outputs = root() + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(outputs));
    const QString output = outputs + QStringLiteral("/printed.txt");
    writeSettings("[Spoolex\\Configuration]\r\nLogFileName=" + logs.toUtf8()
                  + "/Spoolex.log\r\n[Spoolex\\Queues]\r\nNames=out\r\n"
                    "[Spoolex\\Queues\\out]\r\nOptions=4610\r\nPrinterFileName="
                  + output.toUtf8() + "\r\n");
    handToOrdinaryUser();
    makeOpenFolder(logs);
    // Today's and, should the test pass midnight, tomorrow's.
    const QString pipe = dailyLog(logs, QDate::currentDate());
    for (const QString& name : {pipe, dailyLog(logs, QDate::currentDate().addDays(1))}) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(name).constData(), 0666), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0666), 0);
        giveToAnotherUser(name);
    }
    const int reader =
        ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const QStringList run = asOrdinaryUser(QStringLiteral(SPOOLEX_PROGRAM));
    ASSERT_TRUE(startListening(run.first(), run.mid(1))) << m_program.describe().toStdString();

    ASSERT_TRUE(sendJob("out", "while read\n"));
    EXPECT_TRUE(platform::pumpUntil(
        [&] { return testfiles::readBytes(output) == "while read\n"; }, kWaitMs))
        << m_program.describe().toStdString();
    // No line came: nothing waits in the pipe, and no writer has held it.
    char byte = 0;
    EXPECT_EQ(::read(reader, &byte, 1), 0);
    ::close(reader);
    ASSERT_TRUE(sendJob("out", "without a reader\n"));
    EXPECT_TRUE(platform::pumpUntil(
        [&] { return testfiles::readBytes(output) == "while read\nwithout a reader\n"; }, kWaitMs))
        << m_program.describe().toStdString();

    const QByteArray why = "Log lines cannot be written to " + pipe.toUtf8() + ": " + pipe.toUtf8()
                           + " is another user's pipe or device in a folder other users may "
                             "write: nothing is written into it";
    EXPECT_TRUE(platform::pumpUntil([&] { return shownBoxes().size() == 1; }, kWaitMs))
        << m_program.describe().toStdString();
    EXPECT_EQ(m_program.errors().count(why), 1) << m_program.errors().toStdString();
    EXPECT_EQ(shownBoxes().size(), 1);
    // Nor was a log made beside the pipes.
    EXPECT_EQ(QDir(logs).entryList(QDir::AllEntries | QDir::System | QDir::Hidden
                                   | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QFileInfo(pipe).fileName(),
                           QFileInfo(dailyLog(logs, QDate::currentDate().addDays(1))).fileName()}));
}

// The old daily logs go at the start, when the settings ask for it: in a folder of a group the
// program's user belongs to, only the user's own; another user's file of a log's name stays.
TEST_F(SpoolexProgramTest, AsAnOrdinaryUserOldLogCleanupLeavesAnotherUsersFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can put another user's file there";
    const QString logs = root() + QStringLiteral("/logs");
    ASSERT_TRUE(QDir().mkpath(logs));
    const QDate old = QDate::currentDate().addDays(-40);
    const QString mine = dailyLog(logs, old);
    const QString theirs = dailyLog(logs, old.addDays(1));
    ASSERT_TRUE(testfiles::writeBytes(mine, "mine\n"));
    ASSERT_TRUE(testfiles::writeBytes(theirs, "theirs\n"));
    writeSettings("[Spoolex\\Configuration]\r\nLogFileName=" + logs.toUtf8()
                  + "/Spoolex.log\r\nPreferences=2\r\nLogFileRetentionDays=30\r\n");
    handToOrdinaryUser();
    // The group's folder: root's, writable by the user's group (nogroup), not sticky.
    ASSERT_EQ(::chown(QFile::encodeName(logs).constData(), 0, 65534), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(logs).constData(), 02775), 0);
    giveToAnotherUser(theirs);
    const QStringList run = asOrdinaryUser(QStringLiteral(SPOOLEX_PROGRAM));
    ASSERT_TRUE(startListening(run.first(), run.mid(1))) << m_program.describe().toStdString();

    const QString today = dailyLog(logs, QDate::currentDate());
    EXPECT_TRUE(platform::pumpUntil(
        [&] { return testfiles::readBytes(today).contains(" started"); }, kWaitMs))
        << m_program.describe().toStdString();
    EXPECT_FALSE(QFileInfo::exists(mine));
    EXPECT_EQ(testfiles::readBytes(theirs), QByteArray("theirs\n"));
}

// A spool folder the program's user does not own, or one others may write, or one reached through
// another user's link where others may write, is refused at the start with a log line naming it,
// and in one box for all of them, which opens once the server listens: while it is open, nothing
// is spooled there (a job sent to its queue is refused), and the user's own closed folder inside a
// folder everyone may write serves.
TEST_F(SpoolexProgramTest, AsAnOrdinaryUserASpoolFolderNotItsOwnIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    const QString shared = root() + QStringLiteral("/shared");
    const QString theirs = root() + QStringLiteral("/theirs");
    const QString open = root() + QStringLiteral("/open");
    const QString linked = shared + QStringLiteral("/linked");
    const QString hidden = root() + QStringLiteral("/hidden");
    const QString mine = shared + QStringLiteral("/mine");
    for (const QString& folder : {shared, theirs, open, hidden, mine})
        ASSERT_TRUE(QDir().mkpath(folder));
    QByteArray settings = "[Spoolex\\Queues]\r\nNames=theirs:open:linked:mine\r\n";
    const std::pair<const char*, QString> queues[] = {
        {"theirs", theirs}, {"open", open}, {"linked", linked}, {"mine", mine}};
    for (const auto& [queue, folder] : queues)
        settings += "[Spoolex\\Queues\\" + QByteArray(queue) + "]\r\nOptions=4610\r\n"
                    "PrinterFileName=/dev/null\r\nSpoolFolder=" + folder.toUtf8() + "\r\n";
    writeSettings(settings);
    handToOrdinaryUser();
    makeOpenFolder(shared);
    ASSERT_EQ(::chmod(QFile::encodeName(mine).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(hidden).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    giveToAnotherUser(theirs);
    ASSERT_EQ(::symlink(QFile::encodeName(hidden).constData(), QFile::encodeName(linked).constData()),
              0);
    giveToAnotherUser(linked);
    const QStringList run = asOrdinaryUser(QStringLiteral(SPOOLEX_PROGRAM));
    ASSERT_TRUE(startListening(run.first(), run.mid(1))) << m_program.describe().toStdString();
    EXPECT_TRUE(platform::pumpUntil([&] { return shownBoxes().size() == 1; }, kWaitMs))
        << m_program.describe().toStdString();

    const QByteArray notOwn = " is not a folder of your own, or other users may write it: it is "
                              "not used";
    // The queue, its folder as configured, where its files would have gone, what is refused.
    const struct
    {
        QByteArray queue;
        QString configured;
        QString folder;
        QByteArray refusal;
    } cases[] = {
        {"theirs", theirs, theirs, theirs.toUtf8() + notOwn},
        {"open", open, open, open.toUtf8() + notOwn},
        {"linked", linked, hidden, linked.toUtf8() + " is another user's link in a folder other "
                                                     "users may write: it is not followed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queue.toStdString());
        const QByteArray said = "Queue " + c.queue + " cannot spool in '" + c.configured.toUtf8()
                                + "/': " + c.refusal;
        EXPECT_TRUE(logText().contains(said)) << logText().toStdString();
        EXPECT_FALSE(sendJob(c.queue, "refused\n"));
        EXPECT_EQ(QDir(c.folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden
                                           | QDir::NoDotAndDotDot),
                  QStringList());
    }
    ASSERT_TRUE(sendJob("mine", "spooled\n"));
    EXPECT_TRUE(platform::pumpUntil(
        [&] { return logText().contains("Queue mine job number 1 printed to /dev/null"); },
        kWaitMs))
        << logText().toStdString();
    EXPECT_FALSE(logText().contains("Queue mine cannot spool")) << logText().toStdString();
    // All the while one box, for all three, was open.
    EXPECT_EQ(shownBoxes().size(), 1);
    // The settings still name the folders refused, to be refused again at the next start.
    const QByteArray settingsText = testfiles::readBytes(settingsPath());
    for (const auto& c : cases)
        EXPECT_TRUE(settingsText.contains("SpoolFolder=\"" + c.configured.toUtf8() + "/\""))
            << settingsText.toStdString();
}

// On LPD's own port 515, which only a privileged program may open, an ordinary user's Spoolex
// names the port, says why, and says which setting chooses another (in its box and its log).
TEST_F(SpoolexProgramTest, AsAnOrdinaryUserPort515SaysWhichSettingChoosesAnother)
{
    writeSettings(QByteArray(), 515);
    handToOrdinaryUser();
    // As root, in a network of its own, where ports below 1024 are privileged whatever this
    // machine allows; its X display is reached through the file system.
    QStringList run = asOrdinaryUser(QStringLiteral(SPOOLEX_PROGRAM));
    if (::geteuid() == 0)
        run = QStringList{PeerProcess::find(QStringLiteral("unshare")), QStringLiteral("--net")}
              + run;
    ASSERT_TRUE(m_program.start(run.first(), run.mid(1))) << m_program.describe().toStdString();
    const QStringList box = {"--all", "--onlyvisible", "--pid", QString::number(m_program.processId()),
                             "--name", "^Orvane LPD$"};
    QString failure;
    ASSERT_TRUE(XdoTool::run(QStringList{"search", "--sync"} + box
                                 + QStringList{"windowfocus", "--sync"},
                             &failure, kWaitMs))
        << failure.toStdString() << "\n" << m_program.describe().toStdString();
    ASSERT_TRUE(XdoTool::run({"key", "Return"}, &failure)) << failure.toStdString();
    const QByteArray said =
        "Port 515 cannot be opened: ports below 1024 need privileges (root, or the capability "
        "CAP_NET_BIND_SERVICE).\nTo use another port, set Port in the section [Spoolex\\Settings] of "
        + settingsPath().toUtf8() + " (for example Port=1515) and start Spoolex again.";
    EXPECT_TRUE(platform::pumpUntil([&] { return logText().contains(said); }, kWaitMs))
        << logText().toStdString();
}

// One client sends job 100 and then job 200 on one connection, the control file of each first (as
// CUPS's lpd backend does) or its data first; another host sends its own job 200 whole before
// that client's second job begins. The queue is paused, so the jobs wait side by side. Every step
// is acknowledged, no job is refused for its number, and once the queue is released all three
// print, each whole. The client's third job, whose data file it cuts off, goes alone.
TEST_F(SpoolexProgramTest, TwoJobsOnOneConnectionBesideAnotherHostsJobOfTheSameNumberAllPrint)
{
    const QString outputs = root() + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(outputs));
    // Paused, raw without banner, a new file for each job, named by its queue and number.
    writeSettings(twoQueuesPrintingInto(outputs, "266770"));
    ASSERT_TRUE(startProgram()) << m_program.describe().toStdString();
    const auto job = [](int number, const QByteArray& host, bool dataFirst) {
        const QByteArray digits = QByteArray::number(number).rightJustified(3, '0');
        const QByteArray data = "dfA" + digits + host;
        const QByteArray control = fileSubcommand(
            '\x02', "cfA" + digits + host, "H" + host + "\nPbob\nl" + data + "\nN" + data + "\n");
        const QByteArray bytes = fileSubcommand('\x03', data, host + " " + digits + "\n");
        return dataFirst ? bytes + control : control + bytes;
    };
    struct Connection
    {
        int fd;
        ~Connection() { ::close(fd); }
    };
    for (const bool dataFirst : {false, true}) {
        SCOPED_TRACE(dataFirst ? "data first" : "control first");
        const QByteArray queue = dataFirst ? "datafirst" : "controlfirst";
        Connection client{connectToServer()};
        ASSERT_TRUE(sendPumped(client.fd, "\x02" + queue + "\n" + job(100, "client", dataFirst)));
        EXPECT_EQ(readPumped(client.fd, 5), QByteArray(5, '\0'));
        {
            Connection other{connectToServer()};
            ASSERT_TRUE(sendPumped(other.fd, "\x02" + queue + "\n" + job(200, "other", dataFirst)));
            EXPECT_EQ(readPumped(other.fd, 5), QByteArray(5, '\0'));
        }
        ASSERT_TRUE(sendPumped(client.fd, job(200, "client", dataFirst)));
        EXPECT_EQ(readPumped(client.fd, 4), QByteArray(4, '\0'));
        // The next job's data file cut off goes alone: job 200 was acknowledged whole.
        ASSERT_TRUE(sendPumped(client.fd, "\x03" "100 dfA300client\n0123456789"));
        EXPECT_EQ(readPumped(client.fd, 1), QByteArray(1, '\0'));
        ::shutdown(client.fd, SHUT_WR);
        EXPECT_EQ(readPumped(client.fd, 1), QByteArray());
        ASSERT_TRUE(printWaitingJobs(queue));
    }
    EXPECT_TRUE(platform::pumpUntil([&] { return logText().count(" printed to ") == 6; }, kWaitMs))
        << logText().toStdString();
    EXPECT_EQ(printedFiles(outputs),
              (QStringList{"controlfirst client 100\n", "controlfirst client 200\n",
                           "controlfirst other 200\n", "datafirst client 100\n",
                           "datafirst client 200\n", "datafirst other 200\n"}))
        << logText().toStdString();
    EXPECT_FALSE(logText().contains("already queued")) << logText().toStdString();
    EXPECT_EQ(logText().count("Job dfA300client dropped - data file dfA300client not received whole"),
              2)
        << logText().toStdString();
}

// A client that gives every job one number sends two jobs on one connection, the control file of
// each first or its data first: the second job's data file, of the name the first job's had, is
// the second job's first file, not one the first job already has. Every step is acknowledged and
// both jobs print, each whole.
TEST_F(SpoolexProgramTest, TwoJobsOfOneNumberOnOneConnectionBothPrint)
{
    const QString outputs = root() + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(outputs));
    writeSettings(twoQueuesPrintingInto(outputs, "266754"));
    ASSERT_TRUE(startProgram()) << m_program.describe().toStdString();
    for (const bool dataFirst : {false, true}) {
        SCOPED_TRACE(dataFirst ? "data first" : "control first");
        const QByteArray queue = dataFirst ? "datafirst" : "controlfirst";
        QByteArray bytes = "\x02" + queue + "\n";
        for (const QByteArray text : {"first\n", "second\n"}) {
            const QByteArray control = fileSubcommand(
                '\x02', "cfA007client", "Hclient\nPbob\nldfA007client\nNdfA007client\n");
            const QByteArray data = fileSubcommand('\x03', "dfA007client", text);
            bytes += dataFirst ? data + control : control + data;
        }
        ASSERT_NO_FATAL_FAILURE(sendWholeConnection(bytes, 9));
    }
    QStringList contents;
    EXPECT_TRUE(platform::pumpUntil(
        [&] {
            contents = printedFiles(outputs);
            return contents.size() == 4 && logText().count(" printed to ") == 4;
        },
        kWaitMs))
        << logText().toStdString();
    EXPECT_EQ(contents, (QStringList{"controlfirst first\n", "controlfirst second\n",
                                     "datafirst first\n", "datafirst second\n"}))
        << logText().toStdString();
}

// A queue that takes jobs up to 1 MiB, and a client that sends two jobs of 600 KiB on one
// connection, the data file of each first: the second job's size is its own, not the first's with
// it. Every step is acknowledged and both jobs print, each whole.
TEST_F(SpoolexProgramTest, TheNextJobOnAConnectionIsMeasuredAlone)
{
    const QString outputs = root() + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(outputs));
    writeSettings("[Spoolex\\Queues]\r\nNames=lp\r\n[Spoolex\\Queues\\lp]\r\nOptions=266754\r\n"
                  "MaxJobSizeMB=1\r\nPrinterFileName=" + outputs.toUtf8() + "/lp-$JOBNO.txt\r\n");
    ASSERT_TRUE(startProgram()) << m_program.describe().toStdString();
    QByteArray bytes = "\x02lp\n";
    for (const char* number : {"001", "002"}) {
        const QByteArray data = "dfA" + QByteArray(number) + "client";
        bytes += fileSubcommand('\x03', data, QByteArray(600 * 1024, number[2]))
                 + fileSubcommand('\x02', "cfA" + QByteArray(number) + "client",
                                  "Hclient\nPbob\nl" + data + "\nN" + data + "\n");
    }
    ASSERT_NO_FATAL_FAILURE(sendWholeConnection(bytes, 9));
    EXPECT_TRUE(platform::pumpUntil([&] { return logText().count(" printed to ") == 2; }, kWaitMs))
        << logText().toStdString();
    EXPECT_EQ(testfiles::readBytes(outputs + "/lp-001.txt"), QByteArray(600 * 1024, '1'));
    EXPECT_EQ(testfiles::readBytes(outputs + "/lp-002.txt"), QByteArray(600 * 1024, '2'));
}

// A queue that takes jobs up to 1 MiB: a client sends a small job, the data file first, then on
// the same connection a job whose data file is larger than that. Only the large job is refused;
// the job before it, each of its files acknowledged, prints.
TEST_F(SpoolexProgramTest, AJobRefusedForItsSizeLeavesTheWholeJobBeforeIt)
{
    const QString outputs = root() + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(outputs));
    writeSettings("[Spoolex\\Queues]\r\nNames=lp\r\n[Spoolex\\Queues\\lp]\r\nOptions=266754\r\n"
                  "MaxJobSizeMB=1\r\nPrinterFileName=" + outputs.toUtf8() + "/lp-$JOBNO.txt\r\n");
    ASSERT_TRUE(startProgram()) << m_program.describe().toStdString();
    const QByteArray bytes =
        "\x02lp\n" + fileSubcommand('\x03', "dfA001client", "small\n")
        + fileSubcommand('\x02', "cfA001client", "Hclient\nPbob\nldfA001client\nNsmall\n")
        + "\x03" "2000000 dfA002client\n";
    const int fd = connectToServer();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendPumped(fd, bytes));
    EXPECT_EQ(readPumped(fd, 6), QByteArray(5, '\0') + '\n');
    ::close(fd);
    EXPECT_TRUE(platform::pumpUntil(
        [&] { return testfiles::readBytes(outputs + "/lp-001.txt") == "small\n"; }, kWaitMs))
        << logText().toStdString();
    EXPECT_TRUE(logText().contains("Queue lp: Rejected - job larger than 1048576 bytes"))
        << logText().toStdString();
    EXPECT_EQ(QDir(outputs).entryList(QDir::Files), QStringList{"lp-001.txt"});
}

// The log's daily name is a pipe of the user's whose reader comes and goes while clients ask for
// the queue's state, thousands of log lines in all: its lines are lost whenever nobody reads, and
// each time that begins again the error output says so, but one box at most is ever open (a box
// of each failure after a success stacked up until the program crashed). Every client gets its
// answer, and the program runs on until it is told to end.
TEST_F(SpoolexProgramTest, ALogThatFailsAndWorksByTurnsOpensOneBoxAndStopsNoClient)
{
    const QString logs = root() + QStringLiteral("/logs");
    ASSERT_TRUE(QDir().mkpath(logs));
    writeSettings("[Spoolex\\Configuration]\r\nLogFileName=" + logs.toUtf8()
                  + "/Spoolex.log\r\n[Spoolex\\Queues]\r\nNames=lp\r\n[Spoolex\\Queues\\lp]\r\n"
                    "Options=224\r\n");
    // Today's and, should the test pass midnight, tomorrow's.
    const QString pipe = dailyLog(logs, QDate::currentDate());
    for (const QString& name : {pipe, dailyLog(logs, QDate::currentDate().addDays(1))})
        ASSERT_EQ(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
    ASSERT_TRUE(startProgram()) << m_program.describe().toStdString();

    int reader = -1;
    const auto drain = [&] {
        char buffer[65536];
        while (reader >= 0 && ::read(reader, buffer, sizeof buffer) > 0) {
        }
    };
    int mostBoxes = 0;
    constexpr int kTurns = 1000;
    for (int turn = 0; turn < kTurns; ++turn) {
        // Every other turn a reader is there while the client is served.
        const bool reading = turn % 2 == 0;
        if (reading) {
            reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0);
        }
        ASSERT_EQ(queueListing("lp"), "Queue is empty.\n")
            << "turn " << turn << "\n" << m_program.describe().toStdString();
        if (reading) {
            drain();
            ::close(reader);
            reader = -1;
        }
        if (turn % 100 == 99)
            mostBoxes = std::max(mostBoxes, int(shownBoxes().size()));
    }
    EXPECT_TRUE(m_program.running()) << m_program.describe().toStdString();
    EXPECT_TRUE(platform::pumpUntil([&] { return shownBoxes().size() == 1; }, kWaitMs))
        << m_program.describe().toStdString();
    EXPECT_LE(mostBoxes, 1);
    EXPECT_EQ(shownBoxes().size(), 1);
    // Each time the log failed again after a line was written, the error output says so.
    EXPECT_GE(m_program.errors().count("Log lines cannot be written to " + pipe.toUtf8()),
              kTurns / 2)
        << m_program.errors().left(2000).toStdString();

    m_program.signal(SIGTERM);
    EXPECT_TRUE(m_program.waitForExit(kWaitMs)) << m_program.describe().toStdString();
    EXPECT_EQ(m_program.exitCode(), 0) << m_program.describe().toStdString();
}

// Two queues an earlier release let share one spool folder, with a job each there: the first of
// the queue list keeps the folder and its jobs, the second spools in a folder of its own from
// now on, and the log names each job of the shared folder as the first queue's, so a job the
// second queue had received is not moved without a word.
TEST_F(SpoolexProgramTest, TwoQueuesThatSharedASpoolFolderArePartedAndTheLogNamesTheirJobs)
{
    const QString shared = root() + QStringLiteral("/shared");
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0700), 0);
    for (const auto& [number, host] : {std::pair{"001", "first"}, {"002", "second"}}) {
        const QByteArray data = "dfA" + QByteArray(number) + host;
        ASSERT_TRUE(testfiles::writeBytes(shared + "/" + QString::fromLatin1(data) + ".dfa",
                                          "for " + QByteArray(host) + "\n"));
        ASSERT_TRUE(testfiles::writeBytes(
            shared + "/cfA" + number + host + ".cfa",
            "H" + QByteArray(host) + "\nPbob\nl" + data + "\nN" + data + "\n"));
    }
    // Both hold their jobs without printing them.
    writeSettings("[Spoolex\\Queues]\r\nNames=first:second\r\n"
                  "[Spoolex\\Queues\\first]\r\nOptions=224\r\nSpoolFolder=" + shared.toUtf8()
                  + "\r\n[Spoolex\\Queues\\second]\r\nOptions=224\r\nSpoolFolder="
                  + shared.toUtf8() + "\r\n");
    ASSERT_TRUE(startProgram()) << m_program.describe().toStdString();
    const QByteArray own = root().toUtf8() + "/data/Orvane/Termora/second/";
    EXPECT_TRUE(logText().contains("Queue second: Spool folder " + shared.toUtf8()
                                   + "/ is queue first's - a spool folder belongs to one queue, "
                                     "so queue second now spools in " + own))
        << logText().toStdString();
    for (const auto& [name, number] : {std::pair{"cfA001first", "1"}, {"cfA002second", "2"}})
        EXPECT_TRUE(logText().contains("Queue second: Job " + QByteArray(name) + " (number "
                                       + number + ") stays in spool folder " + shared.toUtf8()
                                       + "/, whose jobs are queue first's from now on"))
            << name << "\n" << logText().toStdString();
    // Nothing was moved or removed.
    EXPECT_EQ(QDir(shared).entryList(QDir::Files, QDir::Name),
              (QStringList{"cfA001first.cfa", "cfA002second.cfa", "dfA001first.dfa",
                           "dfA002second.dfa"}));
    EXPECT_TRUE(QDir(QString::fromUtf8(own)).isEmpty());
}

// As an ordinary user, Logging... > Delete All in a log folder every user may write lists and
// removes only the user's own log files: another user's file of a log's name, and his link of a
// log's name to the user's private file, stay, and so does that file.
TEST_F(SpoolexProgramTest, AsAnOrdinaryUserDeleteAllRemovesOnlyTheUsersOwnLogs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can put another user's file and link there";
    const QString logs = root() + QStringLiteral("/logs");
    const QString personal = root() + QStringLiteral("/private");
    const QString secret = personal + QStringLiteral("/secret");
    ASSERT_TRUE(QDir().mkpath(personal));
    ASSERT_TRUE(testfiles::writeBytes(secret, "secret\n"));
    writeSettings("[Spoolex\\Configuration]\r\nLogFileName=" + logs.toUtf8() + "/Spoolex.log\r\n");
    handToOrdinaryUser();
    ASSERT_EQ(::chmod(QFile::encodeName(personal).constData(), 0700), 0);
    makeOpenFolder(logs);
    const QDate old = QDate::currentDate().addDays(-10);
    const QString mine = dailyLog(logs, old);
    const QString theirs = dailyLog(logs, old.addDays(1));
    const QString link = dailyLog(logs, old.addDays(2));
    ASSERT_TRUE(testfiles::writeBytes(mine, "mine\n"));
    ASSERT_EQ(::chown(QFile::encodeName(mine).constData(), 65534, 65534), 0);
    ASSERT_TRUE(testfiles::writeBytes(theirs, "theirs\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0666), 0);
    giveToAnotherUser(theirs);
    ASSERT_EQ(::symlink(QFile::encodeName(secret).constData(), QFile::encodeName(link).constData()),
              0);
    giveToAnotherUser(link);
    const QStringList run = asOrdinaryUser(QStringLiteral(SPOOLEX_PROGRAM));
    ASSERT_TRUE(startListening(run.first(), run.mid(1))) << m_program.describe().toStdString();
    const QString today = dailyLog(logs, QDate::currentDate());
    ASSERT_TRUE(platform::pumpUntil([&] { return QFileInfo::exists(today); }, kWaitMs));

    // Setup > Logging..., then Delete All and Yes, by their keys.
    ASSERT_NO_FATAL_FAILURE(pressInMainWindow({"alt+s", "l"}));
    const QString pid = QString::number(m_program.processId());
    QString failure;
    const QStringList dialog = {"search", "--sync", "--onlyvisible", "--pid", pid, "--name",
                                "^Logging Setup"};
    ASSERT_TRUE(XdoTool::run(dialog + QStringList{"windowfocus", "--sync"}, &failure, kWaitMs))
        << failure.toStdString();
    const QStringList windows = {"search", "--onlyvisible", "--pid", pid, "--name",
                                 "^Logging Setup"};
    const QStringList before = XdoTool::output(windows, 5000).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_TRUE(XdoTool::run({"key", "alt+a"}, &failure)) << failure.toStdString();
    // The question is a second window of that title; Yes is its default button.
    QString question;
    ASSERT_TRUE(platform::pumpUntil(
        [&] {
            for (const QString& window :
                 XdoTool::output(windows, 5000).split(u'\n', Qt::SkipEmptyParts)) {
                if (!before.contains(window))
                    question = window;
            }
            return !question.isEmpty();
        },
        kWaitMs));
    ASSERT_TRUE(XdoTool::run({"windowfocus", "--sync", question}, &failure)) << failure.toStdString();
    ASSERT_TRUE(XdoTool::run({"key", "Return"}, &failure)) << failure.toStdString();
    EXPECT_TRUE(platform::pumpUntil([&] { return !QFileInfo::exists(mine); }, kWaitMs));
    EXPECT_TRUE(QFileInfo::exists(theirs));
    EXPECT_EQ(testfiles::readBytes(theirs), QByteArray("theirs\n"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(testfiles::readBytes(secret), QByteArray("secret\n"));
    EXPECT_TRUE(m_program.running()) << m_program.describe().toStdString();
}

// A Debian desktop user's Spoolex (umask 002, a group of one): the data folder and the spool and
// output folders of a queue are 0775, as that user, or an earlier release, made them. They are
// the user's own and closed to others: no box, nothing refused, and a job sent over the network
// prints into the output folder. Another queue's own spool folder in the data folder was left
// open to every user: it is closed to them, the log says so once, and its job prints too.
TEST_F(SpoolexProgramTest, AsADesktopUserAQueueWithGroupWritableFoldersPrintsANetworkJob)
{
    if (testsupport::UnprivilegedRun::RanAsDesktopUser())
        return;
    if (!testsupport::UnprivilegedRun::IsDesktopUser())
        GTEST_SKIP() << "only root can run the test as the desktop user";
    const QString data = root() + QStringLiteral("/data/Orvane/Termora");
    const QString spool = root() + QStringLiteral("/spool");
    const QString outputs = root() + QStringLiteral("/out");
    const QString open = data + QStringLiteral("/open");
    for (const QString& folder : {spool, outputs, data, open}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), folder == open ? 0777 : 0775), 0);
    }
    writeSettings("[Spoolex\\Queues]\r\nNames=lp:open\r\n[Spoolex\\Queues\\lp]\r\nOptions=266754\r\n"
                  "SpoolFolder=" + spool.toUtf8() + "\r\nPrinterFileName=" + outputs.toUtf8()
                  + "/job$JOBNO.txt\r\n[Spoolex\\Queues\\open]\r\nOptions=266754\r\n"
                    "PrinterFileName=" + outputs.toUtf8() + "/open$JOBNO.txt\r\n");
    ASSERT_TRUE(startProgram()) << m_program.describe().toStdString();
    for (const QByteArray queue : {"lp", "open"})
        ASSERT_TRUE(sendJob(queue, "from the network to " + queue + "\n"));
    EXPECT_TRUE(platform::pumpUntil(
        [&] {
            return testfiles::readBytes(outputs + "/job001.txt") == "from the network to lp\n"
                   && testfiles::readBytes(outputs + "/open001.txt") == "from the network to open\n";
        },
        kWaitMs))
        << logText().toStdString();
    EXPECT_FALSE(logText().contains("cannot")) << logText().toStdString();
    EXPECT_EQ(logText().count(" was open to other users: their write permission was taken off"), 1)
        << logText().toStdString();
    EXPECT_TRUE(logText().contains("Folder " + open.toUtf8() + "/ was open to other users"))
        << logText().toStdString();
    EXPECT_TRUE(shownBoxes().isEmpty());
    for (const auto& [folder, mode] : {std::pair{spool, 0775u}, {data, 0775u}, {open, 0755u}}) {
        struct stat status{};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode) << folder.toStdString();
    }
}

// A Debian desktop user's Spoolex (umask 002, a group of one) with a data folder the user
// configured: one a team shares (a group with another member), or one an ACL opens to another
// user, is refused with the reason, in one box and in the log, and left as it is (mode, ACL); the
// per-user data folder serves instead, where a network job spools and prints. One of the user's
// group of one (0775) is used as it is, and the log goes there; a queue's own folder in it that
// the team shares is refused in the same words and left as it is, its job refused, and the
// settings keep naming it. The settings keep the data folder as the user set it.
TEST_F(SpoolexProgramTest, AsADesktopUserAConfiguredDataFolderIsCheckedAsTermorasIsNotChanged)
{
    using testsupport::UnprivilegedRun;
    if (UnprivilegedRun::RanAsDesktopUser([](const QString& prepared) {
            const auto folder = [&prepared](const char* name, gid_t group) {
                return planted::folder(prepared + u'/' + QLatin1String(name), 0775, UnprivilegedRun::kDesk, group);
            };
            ASSERT_TRUE(folder("team", UnprivilegedRun::kTeamGroup));
            ASSERT_TRUE(folder("acl", UnprivilegedRun::kDeskGroup));
            ASSERT_TRUE(planted::aclLettingOtherWrite(prepared + "/acl"));
            ASSERT_TRUE(folder("own", UnprivilegedRun::kDeskGroup));
            ASSERT_TRUE(folder("own/lp", UnprivilegedRun::kTeamGroup));
        }))
        return;
    const QString prepared = UnprivilegedRun::PreparedFolder();
    if (prepared.isEmpty())
        GTEST_SKIP() << "only root can lay out the team's folders";
    const QString outputs = root() + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(outputs));
    const QString perUser = root() + QStringLiteral("/data/Orvane/Termora");
    const QByteArray acl = testfiles::aclOf(prepared + "/acl");
    ASSERT_FALSE(acl.isEmpty());
    const QByteArray notOwn = " is not a folder of your own, or other users may write it: it is not used";
    const struct
    {
        const char* configured;
        QString refused; // the folder refused (left 0775), what the box and the log say of it
        QByteArray said;
        QString logFolder;
    } cases[] = {
        {"team", prepared + "/team",
         "Spoolex's data folder '" + prepared.toUtf8() + "/team/' cannot be used: " + prepared.toUtf8() + "/team" + notOwn,
         perUser},
        {"acl", prepared + "/acl",
         "Spoolex's data folder '" + prepared.toUtf8() + "/acl/' cannot be used: " + prepared.toUtf8() + "/acl" + notOwn,
         perUser},
        {"own", prepared + "/own/lp",
         "Queue lp cannot spool in '" + prepared.toUtf8() + "/own/lp/': " + prepared.toUtf8() + "/own/lp" + notOwn,
         prepared + "/own"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configured);
        const QByteArray configured = prepared.toUtf8() + '/' + c.configured + '/';
        writeSettings("[Configuration]\r\nDataPath=" + configured + "\r\n[Spoolex\\Queues]\r\nNames=lp\r\n"
                      "[Spoolex\\Queues\\lp]\r\nOptions=266754\r\nPrinterFileName=" + outputs.toUtf8()
                      + '/' + c.configured + "$JOBNO.txt\r\n");
        ASSERT_TRUE(startProgram()) << m_program.describe().toStdString();
        EXPECT_TRUE(platform::pumpUntil([&] { return shownBoxes().size() == 1; }, kWaitMs))
            << m_program.describe().toStdString();
        EXPECT_TRUE(platform::pumpUntil([&] { return logText(c.logFolder).contains(c.said); }, kWaitMs))
            << logText(c.logFolder).toStdString();
        const bool spools = c.logFolder == perUser;
        EXPECT_EQ(sendJob("lp", "from the network\n"), spools);
        if (spools) {
            const QString output = outputs + u'/' + QLatin1String(c.configured) + QStringLiteral("001.txt");
            EXPECT_TRUE(platform::pumpUntil([&] { return testfiles::readBytes(output) == "from the network\n"; },
                                            kWaitMs))
                << logText(perUser).toStdString();
        }
        m_program.stop();
        EXPECT_EQ(testfiles::modeOf(c.refused), 0775u);
        EXPECT_EQ(QDir(c.refused).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
        const QByteArray settings = testfiles::readBytes(settingsPath());
        EXPECT_TRUE(settings.contains("DataPath=" + configured)) << settings.toStdString();
        if (!spools) {
            EXPECT_TRUE(settings.contains("SpoolFolder=\"" + c.refused.toUtf8() + "/\"")) << settings.toStdString();
        }
    }
    EXPECT_EQ(testfiles::modeOf(prepared + "/own"), 0775u);
    EXPECT_EQ(testfiles::aclOf(prepared + "/acl"), acl);
}

} // namespace
