// The programs' own places as a user of a Debian desktop (umask 002, a group of one) finds them
// once another user could write them, seen through Termora and Spoolex as the user starts them:
// the settings folder and the per-user data folders an earlier version shared with a team (a
// group with another member), or that a file manager opened to another user by an access and a
// default list, with that user's profile, settings or spooled job planted there.
//
// Nothing of the other user's is read: his profile in Termora's data folder never connects to his
// host nor runs his start-up script; a pipe at the settings' name stops nothing; his settings do
// not make Spoolex print into the user's files; his spooled job is not printed. The folders are
// closed whole, and what the programs save there afterwards is the user's alone.
#include "platform/MessagePump.h"
#include "tests/gui/DesktopPrograms.h"
#include "tests/gui/SpoolexSandbox.h"
#include "tests/gui/XdoTool.h"
#include "tests/peers/PeerProcess.h"
#include "testsupport/ClosedPort.h"
#include "testsupport/LoopbackFarEnd.h"
#include "testsupport/PlantedFiles.h"
#include "testsupport/TestFiles.h"
#include "testsupport/UnprivilegedRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <memory>
#include <string>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kept_places_road {

using Run = testsupport::UnprivilegedRun;

constexpr qint64 kExitMs = 20000;
constexpr std::uint32_t kWaitMs = 20000;

// How the other user (4242) was let in: the team's group (0775), or an access list and a default
// list giving him write on a folder of the user's group of one.
enum class Sharing { Team, Lists };
struct SharingCase
{
    const char* name;
    Sharing how;
};
constexpr SharingCase kSharings[] = {{"Team", Sharing::Team}, {"Lists", Sharing::Lists}};

// The user's own folder, open to the other user as the case shares it (laid out by root).
void OpenFolder(const QString& path, Sharing how)
{
    if (how == Sharing::Team) {
        ASSERT_TRUE(planted::folder(path, 0775, Run::kDesk, Run::kTeamGroup));
        return;
    }
    ASSERT_TRUE(planted::folder(path, 0755, Run::kDesk, Run::kDeskGroup));
    QByteArray errors;
    ASSERT_TRUE(PeerProcess::run(QStringLiteral("setfacl"), {"-m", "u:4242:rwx,d:u:4242:rwx", path}, &errors))
        << "setfacl (tools/install-deps installs acl): " << errors.toStdString();
}

// The user's own file, which the other user may write as the case shares it.
void OpenFile(const QString& path, const QByteArray& bytes, Sharing how)
{
    ASSERT_TRUE(planted::file(path, bytes, 0664, Run::kDesk));
    QByteArray errors;
    if (how == Sharing::Team) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), Run::kDesk, Run::kTeamGroup), 0);
        return;
    }
    ASSERT_TRUE(PeerProcess::run(QStringLiteral("setfacl"), {"-m", "u:4242:rw", path}, &errors))
        << errors.toStdString();
}

// The names of a folder, hidden ones too.
QStringList Names(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Every file the user owns in the folder: none may be written by the group or by others (an
// access list's named entries write only as far as the mask, the group bits, lets them).
void ExpectTheUsersFilesClosed(const QString& folder)
{
    for (const QString& name : Names(folder)) {
        const QString path = folder + u'/' + name;
        struct stat status{};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
        if (status.st_uid == Run::kDesk && S_ISREG(status.st_mode)) {
            EXPECT_EQ(status.st_mode & 022, 0u) << path.toStdString();
        }
    }
}

// The folders of the desktop user's run, laid out by root: the home, the runtime folder, a
// machine-wide settings file (its Preferences ask for no Connect dialog at start), the settings
// folder and the per-user data folders open to the other user.
void LayOutHome(const QString& prepared, Sharing how)
{
    for (const char* folder : {"/config", "/data", "/home"})
        ASSERT_TRUE(planted::folder(prepared + folder, 0755, Run::kDesk, Run::kDeskGroup));
    ASSERT_TRUE(planted::folder(prepared + "/run", 0700, Run::kDesk, Run::kDeskGroup));
    ASSERT_TRUE(QDir().mkpath(prepared + "/machine/Orvane"));
    ASSERT_TRUE(testfiles::writeBytes(prepared + "/machine/Orvane/Termora.ini",
                                      "[Configuration]\nPreferences=60\n"));
    ASSERT_NO_FATAL_FAILURE(OpenFolder(prepared + "/config/Orvane", how));
    ASSERT_NO_FATAL_FAILURE(OpenFolder(prepared + "/data/Orvane", how));
    ASSERT_NO_FATAL_FAILURE(OpenFolder(prepared + "/data/Orvane/Termora", how));
    // A folder anybody may write, where a script run as the user would leave its mark.
    ASSERT_TRUE(planted::folder(prepared + "/marks", 01777, 0, 0));
}

// What the other user's default list still lets him do with what is made in the folder.
QString DefaultList(const QString& folder)
{
    QProcess getfacl;
    getfacl.start(QStringLiteral("getfacl"), {"-n", "-d", "-c", folder});
    getfacl.waitForFinished(kWaitMs);
    return QString::fromLocal8Bit(getfacl.readAllStandardOutput());
}

// A profile's terminal, after its host line.
const QByteArray kTerminal = "\nTerminalType=3279,24,80,IBM-3278-2-E,24,80\n";

class KeptPlacesSharedRoadTest : public ::testing::TestWithParam<SharingCase>
{
};

// Termora, started as the user starts it, with another user's profile Mine in its per-user data
// folder (connecting at start-up to his host, with his start-up script) and the user's own earlier
// team file Own there: the folders are said closed and Mine said not used, in the boxes at the
// start; the main window shows with no session; his host is never connected to, his script never
// runs; the user's files there, those Termora saves as it ends too, are the user's alone.
TEST_P(KeptPlacesSharedRoadTest, AsADesktopUserAnotherUsersProfileInTermorasFolderIsNeverOpened)
{
    if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
        GTEST_FAIL() << missing.toStdString();
    const Sharing how = GetParam().how;
    // Another user's host, a listener of root's: whether a program connected to it is looked at
    // once the child ran.
    std::unique_ptr<LoopbackFarEnd> theirs;
    const auto prepare = [&](const QString& prepared) {
        theirs = std::make_unique<LoopbackFarEnd>();
        ASSERT_NE(theirs->port(), 0u);
        ASSERT_NO_FATAL_FAILURE(LayOutHome(prepared, how));
        const QString data = prepared + "/data/Orvane/Termora";
        ASSERT_TRUE(testfiles::writeBytes(prepared + "/marks/script.txt",
                                          "putstring \"ran\",\"" + prepared.toUtf8() + "/marks/ran\",CREATE\n"));
        ASSERT_TRUE(planted::file(data + "/Mine.tsp",
                                  "[Session Profile]\nName=Mine\nHost=127.0.0.1," + QByteArray::number(theirs->port())
                                      + kTerminal + "HostOptions=1\nScriptFile=" + prepared.toUtf8()
                                      + "/marks/script.txt\n",
                                  0666, planted::kOther));
        ASSERT_NO_FATAL_FAILURE(
            OpenFile(data + "/Own.tsp", "[Session Profile]\nName=Own\nHost=127.0.0.1,1" + kTerminal, how));
    };
    if (Run::RanAsDesktopUser(prepare)) {
        EXPECT_FALSE(theirs && theirs->connectionWaiting()) << "a program connected to the other user's host";
        return;
    }
    if (!Run::IsDesktopUser())
        GTEST_SKIP() << "the desktop user's folders are laid out by root";
    const QString prepared = Run::PreparedFolder();
    const QString data = prepared + "/data/Orvane/Termora";
    const QByteArray theirMine = testfiles::readBytes(data + "/Mine.tsp");
    DesktopPrograms run(prepared);
    ASSERT_TRUE(run.program.start(QStringLiteral(TERMORA_PROGRAM), {})) << run.program.describe().toStdString();
    // The folders closed, then Mine not used: a box each.
    EXPECT_EQ(run.CloseBoxesUntilShown(QStringLiteral("^Termora$"), QStringLiteral("^Termora ")), 2)
        << run.program.describe().toStdString();
    EXPECT_TRUE(run.Windows(QStringLiteral("^1: Mine")).isEmpty());
    const QStringList main = run.Windows(QStringLiteral("^Termora "));
    ASSERT_FALSE(main.isEmpty()) << run.program.describe().toStdString();
    EXPECT_TRUE(XdoTool::exitTermora(run.program, main.front(), kExitMs)) << run.program.describe().toStdString();
    run.program.stop();

    EXPECT_FALSE(QFileInfo::exists(prepared + "/marks/ran"));
    EXPECT_EQ(testfiles::readBytes(data + "/Mine.tsp"), theirMine);
    // What Termora keeps as it ends went there, the user's alone, beside the closed Own.tsp.
    EXPECT_TRUE(Names(data).contains(QStringLiteral("Standard.ttb"))) << Names(data).join(u' ').toStdString();
    ExpectTheUsersFilesClosed(data);
    ExpectTheUsersFilesClosed(prepared + "/config/Orvane");
    for (const QString& folder : {data, prepared + "/data/Orvane", prepared + "/config/Orvane"}) {
        EXPECT_EQ(testfiles::modeOf(folder), 0755u) << folder.toStdString();
        EXPECT_FALSE(DefaultList(folder).contains(QStringLiteral("4242"))) << folder.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Sharings, KeptPlacesSharedRoadTest, ::testing::ValuesIn(kSharings),
                         [](const ::testing::TestParamInfo<SharingCase>& info) {
                             return std::string(info.param.name);
                         });

// A pipe of another user's at the settings' name, in the settings folder the user shares with him:
// Termora never waits on it; it shows its window and says once that the settings are not used.
TEST(KeptPlacesRoadTest, AsADesktopUserAPipeAtTheSettingsNameStopsNothing)
{
    if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
        GTEST_FAIL() << missing.toStdString();
    if (Run::RanAsDesktopUser([](const QString& prepared) {
            ASSERT_NO_FATAL_FAILURE(LayOutHome(prepared, Sharing::Lists));
            ASSERT_TRUE(planted::fifo(prepared + "/config/Orvane/Termora.ini", planted::kOther));
        }))
        return;
    if (!Run::IsDesktopUser())
        GTEST_SKIP() << "the desktop user's folders are laid out by root";
    const QString prepared = Run::PreparedFolder();
    DesktopPrograms run(prepared);
    ASSERT_TRUE(run.program.start(QStringLiteral(TERMORA_PROGRAM), {})) << run.program.describe().toStdString();
    // The settings not used; the data folders closed.
    EXPECT_EQ(run.CloseBoxesUntilShown(QStringLiteral("^Termora$"), QStringLiteral("^Termora ")), 2)
        << run.program.describe().toStdString();
    const QStringList main = run.Windows(QStringLiteral("^Termora "));
    ASSERT_FALSE(main.isEmpty()) << run.program.describe().toStdString();
    EXPECT_TRUE(XdoTool::exitTermora(run.program, main.front(), kExitMs)) << run.program.describe().toStdString();
    run.program.stop();
    // Nothing saved over it, nothing beside it.
    EXPECT_EQ(Names(prepared + "/config/Orvane"), QStringList{QStringLiteral("Termora.ini")});
    EXPECT_FALSE(QFileInfo(prepared + "/config/Orvane/Termora.ini").isFile());
}

// Spoolex's log of the day in the data folder, whatever its date.
QByteArray SpoolexLog(const QString& prepared)
{
    return SpoolexSandbox::logIn(prepared + "/data/Orvane/Termora");
}

// A connection to the port on 127.0.0.1, sent the bytes and read until `count` bytes came (or, by
// default, to the server's close); empty when nothing listens there.
QByteArray Exchange(unsigned port, const QByteArray& bytes, qsizetype count = -1)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::send(fd, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size()) {
        const timeval patience{kWaitMs / 1000, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        char buffer[4096];
        for (ssize_t got; (count < 0 || answer.size() < count) && (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, got);
    }
    ::close(fd);
    return answer;
}

// One job of the user sent to the queue: its control and data file, each acknowledged.
QByteArray LpdJob(const QByteArray& queue, const QByteArray& text)
{
    const auto file = [](char subcommand, const QByteArray& name, const QByteArray& content) {
        return QByteArray(1, subcommand) + QByteArray::number(content.size()) + ' ' + name + '\n' + content + '\0';
    };
    return "\x02" + queue + "\n" + file('\x02', "cfA001client", "Hclient\nPdesk\nJpage\nldfA001client\n")
           + file('\x03', "dfA001client", text);
}

const QByteArray kAliases = "alias ll='ls -l'\n";

// Another user's settings in the settings folder the user shares with him, with a queue of his
// that prints into the user's ~/.bash_aliases on a port of his: Spoolex, started by the user, says
// they are not used and runs with its own (nothing listens on his port), and the user's file keeps
// its bytes.
TEST(KeptPlacesRoadTest, AsADesktopUserAnotherUsersSettingsDoNotMakeSpoolexPrintIntoTheUsersFiles)
{
    if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
        GTEST_FAIL() << missing.toStdString();
    ClosedPort theirPort{ClosedPort::ForOwnListener};
    if (Run::RanAsDesktopUser([&theirPort](const QString& prepared) {
            ASSERT_NO_FATAL_FAILURE(LayOutHome(prepared, Sharing::Team));
            ASSERT_TRUE(planted::file(prepared + "/home/.bash_aliases", kAliases, 0644, Run::kDesk));
            const QByteArray port = QByteArray::number(theirPort.port());
            ASSERT_TRUE(testfiles::writeBytes(prepared + "/their-port", port));
            ASSERT_TRUE(planted::file(prepared + "/config/Orvane/Termora.ini",
                                      "[Spoolex\\Settings]\nPort=" + port
                                          + "\n[Spoolex\\Queues]\nNames=lp\n[Spoolex\\Queues\\lp]\n"
                                            "Options=266754\nPrinterFileName=" + prepared.toUtf8()
                                          + "/home/.bash_aliases\n",
                                      0644, planted::kOther));
        }))
        return;
    if (!Run::IsDesktopUser())
        GTEST_SKIP() << "the desktop user's folders are laid out by root";
    const QString prepared = Run::PreparedFolder();
    const unsigned port = testfiles::readBytes(prepared + "/their-port").toUInt();
    DesktopPrograms run(prepared);
    ASSERT_TRUE(run.program.start(QStringLiteral(SPOOLEX_PROGRAM), {})) << run.program.describe().toStdString();
    // Its start says so in its log (and a box).
    ASSERT_TRUE(platform::pumpUntil([&] { return SpoolexLog(prepared).contains("Your settings are not read"); },
                                    kWaitMs))
        << SpoolexLog(prepared).toStdString() << run.program.describe().toStdString();
    EXPECT_EQ(Exchange(port, LpdJob("lp", "echo owned\n"), 5), QByteArray());
    run.program.stop();
    EXPECT_EQ(testfiles::readBytes(prepared + "/home/.bash_aliases"), kAliases);
    EXPECT_EQ(Names(prepared + "/config/Orvane"), QStringList{QStringLiteral("Termora.ini")});
}

// The user's own settings in the settings folder shared with the team (closed and used), with a
// queue spooling into a folder of the data folder shared with the team, where another user left a
// job of his: Spoolex lists and prints only the user's job, says his names are not used, and the
// user's job is spooled and printed.
TEST(KeptPlacesRoadTest, AsADesktopUserAnotherUsersSpooledJobIsNotTaken)
{
    if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
        GTEST_FAIL() << missing.toStdString();
    ClosedPort lpdPort{ClosedPort::ForOwnListener};
    if (Run::RanAsDesktopUser([&lpdPort](const QString& prepared) {
            ASSERT_NO_FATAL_FAILURE(LayOutHome(prepared, Sharing::Team));
            ASSERT_TRUE(planted::folder(prepared + "/out", 0755, Run::kDesk, Run::kDeskGroup));
            const QByteArray port = QByteArray::number(lpdPort.port());
            ASSERT_TRUE(testfiles::writeBytes(prepared + "/port", port));
            ASSERT_NO_FATAL_FAILURE(OpenFile(prepared + "/config/Orvane/Termora.ini",
                                             "[Spoolex\\Settings]\nPort=" + port
                                                 + "\n[Spoolex\\Queues]\nNames=lp\n[Spoolex\\Queues\\lp]\n"
                                                   "Options=266754\nPrinterFileName=" + prepared.toUtf8()
                                                 + "/out/job$JOBNO.txt\n",
                                             Sharing::Team));
            const QString spool = prepared + "/data/Orvane/Termora/lp";
            ASSERT_NO_FATAL_FAILURE(OpenFolder(spool, Sharing::Team));
            ASSERT_TRUE(planted::file(spool + "/cfA900theirs.cfa", "Htheirs\nPmallory\nldfA900theirs\n", 0644,
                                      planted::kOther));
            ASSERT_TRUE(planted::file(spool + "/dfA900theirs.dfa", "his page\n", 0644, planted::kOther));
        }))
        return;
    if (!Run::IsDesktopUser())
        GTEST_SKIP() << "the desktop user's folders are laid out by root";
    const QString prepared = Run::PreparedFolder();
    const unsigned port = testfiles::readBytes(prepared + "/port").toUInt();
    DesktopPrograms run(prepared);
    ASSERT_TRUE(run.program.start(QStringLiteral(SPOOLEX_PROGRAM), {})) << run.program.describe().toStdString();
    ASSERT_TRUE(platform::pumpUntil([&] { return !Exchange(port, "\x03lp\n").isEmpty(); }, kWaitMs))
        << SpoolexLog(prepared).toStdString() << run.program.describe().toStdString();
    const QByteArray listed = Exchange(port, "\x03lp\n");
    EXPECT_FALSE(listed.contains("mallory")) << listed.toStdString();
    EXPECT_FALSE(listed.contains("900")) << listed.toStdString();
    EXPECT_TRUE(SpoolexLog(prepared).contains("cfA900theirs.cfa is not a file of your own"))
        << SpoolexLog(prepared).toStdString();
    // The job and each of its two files acknowledged.
    EXPECT_EQ(Exchange(port, LpdJob("lp", "my page\n"), 5), QByteArray(5, '\0'));
    EXPECT_TRUE(platform::pumpUntil([&] { return testfiles::readBytes(prepared + "/out/job001.txt") == "my page\n"; },
                                    kWaitMs))
        << SpoolexLog(prepared).toStdString();
    run.program.stop();
    EXPECT_FALSE(QFileInfo::exists(prepared + "/out/job900.txt"));
    ExpectTheUsersFilesClosed(prepared + "/data/Orvane/Termora/lp");
    ExpectTheUsersFilesClosed(prepared + "/config/Orvane");
    EXPECT_EQ(testfiles::modeOf(prepared + "/data/Orvane/Termora/lp"), 0755u);
}

} // namespace kept_places_road
