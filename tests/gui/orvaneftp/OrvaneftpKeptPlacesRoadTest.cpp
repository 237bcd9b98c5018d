// Orvaneftp's own folders as a user of a Debian desktop (umask 002, a group of one) finds them
// once an earlier version shared them with a team (a group with another member): another user's
// session Mine left in the Sessions folder, the program started as `orvaneftp /Session Mine` with
// the password in ORVANEFTP_PASSWORD. The session is not opened: the program never connects to his
// server (nor sends the password there); it says the folders were closed and his session is not
// used, and the user's own team session there is closed with its folder.
#include "orvaneftp/engine/protocol/FtpSessionFile.h"
#include "platform/MessagePump.h"
#include "tests/gui/XdoTool.h"
#include "tests/peers/PeerProcess.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/LoopbackFarEnd.h"
#include "testsupport/PlantedFiles.h"
#include "testsupport/TestFiles.h"
#include "testsupport/UnprivilegedRun.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>
#include <vector>

namespace kept_places_ftp {

using Run = testsupport::UnprivilegedRun;

constexpr std::uint32_t kKeptWaitMs = 20000;

// Another user's server, a listener of root's: whether the program connected to it is looked at
// once the child ran.
std::unique_ptr<LoopbackFarEnd> g_theirServer;

// A folder of the user's own that the team may write, as an earlier version left it.
void TeamFolder(const QString& path)
{
    ASSERT_TRUE(planted::folder(path, 0775, Run::kDesk, Run::kTeamGroup));
}

void LayOut(const QString& prepared)
{
    g_theirServer = std::make_unique<LoopbackFarEnd>();
    const unsigned port = g_theirServer->port();
    ASSERT_NE(port, 0u);
    for (const char* folder : {"/config", "/data", "/home"})
        ASSERT_TRUE(planted::folder(prepared + folder, 0755, Run::kDesk, Run::kDeskGroup));
    ASSERT_TRUE(planted::folder(prepared + "/run", 0700, Run::kDesk, Run::kDeskGroup));
    ASSERT_NO_FATAL_FAILURE(TeamFolder(prepared + "/config/Orvane"));
    // The user's own settings, which ask for no Connect dialog and no offer to handle ftp: links.
    const QString store = prepared + "/config/Orvane/Termora.ini";
    ASSERT_TRUE(planted::file(store,
                              "[FTP\\Options]\nShow Connection Dialog=0\nShow default FTP App Dialog=0\n",
                              0664, Run::kDesk));
    ASSERT_EQ(::chown(QFile::encodeName(store).constData(), Run::kDesk, Run::kTeamGroup), 0);
    QString folder = prepared + "/data";
    for (const char* level : {"/Orvane", "/Termora", "/FTP", "/Sessions"}) {
        folder += level;
        ASSERT_NO_FATAL_FAILURE(TeamFolder(folder));
    }
    FtpSessionFile theirs;
    theirs.name = "Mine";
    theirs.host = "127.0.0.1";
    theirs.port = uint16_t(port);
    theirs.user = "mallory";
    ASSERT_TRUE(planted::file(folder + "/Mine.fps", theirs.Write(), 0666, planted::kOther));
    FtpSessionFile own;
    own.name = "Own";
    own.host = "127.0.0.1";
    own.port = 1;
    ASSERT_TRUE(planted::file(folder + "/Own.fps", own.Write(), 0664, Run::kDesk));
    ASSERT_EQ(::chown(QFile::encodeName(folder + "/Own.fps").constData(), Run::kDesk, Run::kTeamGroup), 0);
}

QStringList ShownOf(const PeerProcess& program, const QString& pattern)
{
    return XdoTool::output({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                            QStringLiteral("--pid"), QString::number(program.processId()),
                            QStringLiteral("--name"), pattern},
                           5000)
        .split(u'\n', Qt::SkipEmptyParts);
}


TEST(OrvaneftpKeptPlacesRoadTest, AsADesktopUserAnotherUsersSessionInTheSharedFolderNeverLogsIn)
{
    if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
        GTEST_FAIL() << missing.toStdString();
    if (Run::RanAsDesktopUser(LayOut)) {
        EXPECT_FALSE(g_theirServer && g_theirServer->connectionWaiting())
            << "the program connected to the other user's server";
        g_theirServer.reset();
        return;
    }
    if (!Run::IsDesktopUser())
        GTEST_SKIP() << "the desktop user's folders are laid out by root";
    const QString prepared = Run::PreparedFolder();
    const QString sessions = prepared + "/data/Orvane/Termora/FTP/Sessions";
    const QByteArray theirMine = testfiles::readBytes(sessions + "/Mine.fps");
    std::vector<std::unique_ptr<EnvironmentGuard>> environment;
    for (const auto& [variable, folder] :
         {std::pair{"XDG_CONFIG_HOME", "/config"}, {"XDG_CONFIG_DIRS", "/machine"}, {"XDG_DATA_HOME", "/data"},
          {"XDG_RUNTIME_DIR", "/run"}, {"HOME", "/home"}})
        environment.push_back(std::make_unique<EnvironmentGuard>(variable, prepared + folder));
    environment.push_back(std::make_unique<EnvironmentGuard>("ORVANEFTP_PASSWORD", QByteArray("the user's secret")));
    QDir::setCurrent(prepared + "/home");

    PeerProcess program;
    ASSERT_TRUE(program.start(ORVANEFTP_PROGRAM, {"/Session", "Mine"})) << program.describe().toStdString();
    // The boxes of the start (the folders closed, Mine not used; Mine not opened) closed with
    // Return, until the program ends: a session named at the start that cannot be opened ends it.
    int boxes = 0;
    ASSERT_TRUE(platform::pumpUntil(
        [&] {
            if (!program.running())
                return true;
            for (const QString& box : ShownOf(program, "^Orvane FTP$")) {
                if (XdoTool::run({"windowfocus", "--sync", box}) && XdoTool::run({"key", "Return"}))
                    ++boxes;
            }
            return false;
        },
        kKeptWaitMs))
        << program.describe().toStdString();
    EXPECT_EQ(program.exitCode(), 3) << program.describe().toStdString();
    EXPECT_EQ(boxes, 2) << program.describe().toStdString();

    EXPECT_EQ(testfiles::readBytes(sessions + "/Mine.fps"), theirMine);
    EXPECT_EQ(testfiles::modeOf(sessions + "/Own.fps"), 0644u);
    for (const QString& folder : {sessions, prepared + "/data/Orvane/Termora/FTP", prepared + "/config/Orvane"})
        EXPECT_EQ(testfiles::modeOf(folder), 0755u) << folder.toStdString();
}

} // namespace kept_places_ftp
