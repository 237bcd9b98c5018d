// Spoolex as a program on the virtual display, in settings and data folders of its own.
#include "tests/gui/SpoolexSandbox.h"
#include "tests/peers/PeerProcess.h"

#include <QDir>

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

// Connections still open at a stop: dave's job, handed over, stays his, with his bytes, though a
// connection still open holds a control file naming his data file (sent before the file came,
// under a name that sorts first and ends in his number and host). What no connection handed
// over is dropped, with a log line, and nothing of it comes back at the next start: that control
// file, a job cut in the middle of its data, a whole job whose client had not yet closed.
TEST_F(SpoolexProgramTest, OnlyJobsTheirConnectionsHandedOverOutliveAStop)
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
    // Mallory's first file fixes her connection's number; her control file names dave's file.
    Connection mallory{connectToServer()};
    exchange(mallory, "\x02lp\n" + fileSubcommand('\x03', "dfA123evil", "hers\n")
                         + fileSubcommand('\x02', "cf0557localhost",
                                          "Hlocalhost\nPmallory\nldfA557localhost\n"),
             5);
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
    for (const char* job : {"cf0557localhost", "cfA600cut", "cfA700open"})
        EXPECT_TRUE(logText().contains("Queue lp: Job " + QByteArray(job)
                                       + " dropped - the program ended before its sender had "
                                         "finished"))
            << job << "\n" << logText().toStdString();
    const QString spool = root() + QStringLiteral("/data/Orvane/Termora/lp/");
    EXPECT_EQ(QDir(spool).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"cfA557localhost.cfa", "dfA557localhost.dfa"}));

    ASSERT_TRUE(startProgram()) << m_program.describe().toStdString();
    const int fd = connectToServer();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendPumped(fd, "\x03lp\n"));
    const QByteArray listing = readPumped(fd, 4096);
    ::close(fd);
    const QList<QByteArray> lines = listing.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << listing.toStdString();
    EXPECT_TRUE(lines[1].contains(" dave ")) << listing.toStdString();
    EXPECT_TRUE(lines[1].contains(" 557 ")) << listing.toStdString();
    EXPECT_TRUE(lines[1].endsWith(QByteArray::number(davesData.size()) + " bytes"))
        << listing.toStdString();
    EXPECT_EQ(testfiles::readBytes(spool + "dfA557localhost.dfa"), davesData);
    EXPECT_EQ(QDir(spool).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"cfA557localhost.cfa", "dfA557localhost.dfa"}));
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
    const auto refused = [](const QString& name) {
        return "failed: " + name.toUtf8()
               + " is another user's link, pipe or device in a folder other users may write - "
                 "Spoolex writes only into its own there; remove it or choose another file name, "
                 "then print the job again";
    };
    EXPECT_TRUE(platform::pumpUntil(
        [&] {
            const QByteArray log = logText();
            return log.contains("Queue link job number 1 " + refused(link))
                   && log.contains("Queue pipe job number 1 " + refused(pipe))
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

} // namespace
