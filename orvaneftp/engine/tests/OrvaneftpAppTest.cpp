// The FTP client's application object: working folders, the password permission, the start-up
// action, numbered log files, the version text, the date format and the exit clean-up.

#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/protocol/CFtpSessionFinder.h"
#include "orvaneftp/engine/protocol/FtpSessionFile.h"
#include "orvaneftp/engine/transfer/DownloadPartFile.h"
#include "orvaneftp/engine/tests/FtpAppSandbox.h"
#include "platform/KeptFile.h"
#include "testsupport/ConfigSandbox.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/KeptFolderOwners.h"
#include "testsupport/PlantedFiles.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "testsupport/TestFiles.h"
#include "testsupport/UnprivilegedRun.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

class OrvaneftpAppTest : public ::testing::Test, protected FtpAppSandbox
{
protected:
    QString data() const { return dataHome.path() + "/Orvane/Termora/FTP/"; }

    bool start(const QStringList& arguments = {})
    {
        return app.InitInstance(arguments, 0);
    }
};

TEST_F(OrvaneftpAppTest, NewFoldersAreMadeInTheDataFolderAndStoredWithASlash)
{
    ASSERT_TRUE(start());
    EXPECT_EQ(app.SessionsFolder(), data() + "Sessions/");
    EXPECT_EQ(app.TempFolder(), data() + "Temp/");
    for (const char* name : {"Log", "Queues", "Scripts", "Sessions", "Temp"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(QFileInfo(data() + name).isDir());
        EXPECT_EQ(app.FtpString("Folders", name), data() + name + "/");
    }
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(OrvaneftpAppTest, StoredFoldersKeptOrReplacedByWhetherTheyMayBeReadOnly)
{
    // A folder no one can write in, root included.
    const QString readOnly = "/proc";
    QTemporaryDir elsewhere;
    const QString existing = elsewhere.path() + "/kept";
    ASSERT_TRUE(QDir().mkpath(existing));
    app.WriteFtpString("Folders", "Sessions", readOnly);
    app.WriteFtpString("Folders", "Temp", readOnly);
    app.WriteFtpString("Folders", "Log", existing);
    ASSERT_TRUE(start());
    // Sessions may be read-only: kept as stored, without a slash added.
    EXPECT_EQ(app.SessionsFolder(), readOnly);
    // Temp must be writable: replaced by the data folder's.
    EXPECT_EQ(app.TempFolder(), data() + "Temp/");
    // A writable stored folder stays as it was stored.
    EXPECT_EQ(app.LogFolder(), existing);
}

// A working folder stored in the settings is taken only when it is the user's own and no other
// user may write it (run as nobody, the folders laid out by root): another user's folder, the
// user's own folder that others may write, and the user's own folder reached through another
// user's link where others may write are each refused in a message naming what was refused, once,
// and the data folder's is used instead, while the settings keep the folder as the user set it;
// the user's own is kept. Set from the Preferences, another user's folder is refused with the same
// cause and changes nothing.
TEST_F(OrvaneftpAppTest, AStoredWorkingFolderOfAnotherUserOrOpenToOthersIsRefused)
{
    if (testsupport::UnprivilegedRun::RanAsNobody([](const QString& root) {
            const struct
            {
                const char* name;
                uid_t owner;
                mode_t mode;
            } folders[] = {{"theirs", 4242, 0755}, {"open", 65534, 0777}, {"own", 65534, 0700}, {"shared", 0, 0777}};
            for (const auto& folder : folders) {
                const QByteArray path = QFile::encodeName(root + "/" + folder.name);
                ASSERT_EQ(::mkdir(path.constData(), folder.mode), 0);
                ASSERT_EQ(::chown(path.constData(), folder.owner, folder.owner), 0);
                ASSERT_EQ(::chmod(path.constData(), folder.mode), 0);
            }
            const QByteArray link = QFile::encodeName(root + "/shared/mine");
            ASSERT_EQ(::symlink(QFile::encodeName(root + "/own").constData(), link.constData()), 0);
            ASSERT_EQ(::lchown(link.constData(), 4242, 4242), 0);
        }))
        return;
    const QString root = testsupport::UnprivilegedRun::PreparedFolder();
    if (root.isEmpty())
        GTEST_SKIP() << "another user's folders are laid out by root";
    const QString notOwn = " is not a folder of your own, or other users may write it: it is not used";
    const struct
    {
        const char* setting;
        QString stored;
        QString said; // empty: kept
    } cases[] = {
        {"Sessions", root + "/shared/mine/", root + "/shared/mine is another user's link in a folder other users may write: it is not followed"},
        {"Queues", root + "/open/", root + "/open" + notOwn},
        {"Scripts", root + "/own/", QString()},
        {"Log", root + "/theirs", root + "/theirs" + notOwn},
    };
    for (const auto& c : cases)
        app.WriteFtpString("Folders", c.setting, c.stored);
    ASSERT_TRUE(start());
    QStringList said;
    for (const auto& request : boxes.requests())
        said << request.text;
    QStringList expected;
    for (const auto& c : cases) {
        if (!c.said.isEmpty())
            expected << c.said;
    }
    EXPECT_EQ(said, expected);
    EXPECT_EQ(app.SessionsFolder(), data() + "Sessions/");
    EXPECT_EQ(app.QueuesFolder(), data() + "Queues/");
    EXPECT_EQ(app.ScriptsFolder(), root + "/own/");
    EXPECT_EQ(app.LogFolder(), data() + "Log/");
    for (const auto& c : cases)
        EXPECT_EQ(app.FtpString("Folders", c.setting), c.stored) << c.setting;

    QString failure;
    EXPECT_EQ(COrvaneftpApp::CreateFolder(root + "/theirs/", &failure), EACCES);
    EXPECT_EQ(failure, root + "/theirs" + notOwn);
    EXPECT_FALSE(app.SetLogFolder(root + "/theirs/"));
    EXPECT_EQ(app.LogFolder(), data() + "Log/");
    EXPECT_EQ(app.FtpString("Folders", "Log"), root + "/theirs");
}

// As a user of a Debian desktop (umask 002, a group of one), with the folders an earlier version
// made and the working folders it stored: the per-user data folder, the two folders above it that
// the programs make and the working folders in it are taken as they are (0775, the user's group),
// with no word; with a group the user shares with another user they are closed to others, said
// once for all, and used; another user's data folder is refused in the refusal's own words, once,
// and the run then has no data folder and no working folder: nothing is made, taken or kept
// anywhere else.
TEST(OrvaneftpAppFolders, PerUserFoldersOfADesktopUserAreTakenClosedOrRefused)
{
    using testsupport::UnprivilegedRun;
    static const QStringList kLevels = {"/Orvane", "/Orvane/Termora", "/Orvane/Termora/FTP"};
    static const QStringList kWorkFolders = {"Sessions", "Queues", "Scripts", "Temp", "Log"};
    if (UnprivilegedRun::RanAsDesktopUser([](const QString& prepared) {
            for (const auto& c : testsupport::kKeptFolderOwners) {
                const QString home = prepared + u'/' + QLatin1String(c.name);
                ASSERT_TRUE(planted::folder(home, 0755, UnprivilegedRun::kDesk));
                for (const QString& level : kLevels)
                    ASSERT_TRUE(planted::folder(home + level, 0775, c.owner, c.group));
                for (const QString& name : kWorkFolders)
                    ASSERT_TRUE(planted::folder(home + kLevels.last() + u'/' + name, 0775, c.owner,
                                                c.group));
            }
        }))
        return;
    const QString prepared = UnprivilegedRun::PreparedFolder();
    if (prepared.isEmpty())
        GTEST_SKIP() << "another user's folders are laid out by root";
    for (const auto& c : testsupport::kKeptFolderOwners) {
        SCOPED_TRACE(c.name);
        const QString home = prepared + u'/' + QLatin1String(c.name);
        const QString data = home + kLevels.last() + u'/';
        FtpAppSandbox run;
        EnvironmentGuard dataHomeVariable("XDG_DATA_HOME", home);
        // As the earlier version stored them.
        for (const QString& name : kWorkFolders)
            run.app.WriteFtpString("Folders", name, data + name + u'/');
        ASSERT_TRUE(run.app.InitInstance({}, 0));
        QStringList said;
        for (const auto& request : run.boxes.requests())
            said << request.text;
        const QStringList folders = {run.app.SessionsFolder(), run.app.QueuesFolder(),
                                     run.app.ScriptsFolder(), run.app.TempFolder(), run.app.LogFolder()};
        if (!c.UsersOwn()) {
            EXPECT_EQ(said, QStringList{home + "/Orvane is not a folder of your own, or other users "
                                               "may write it: it is not used\nOrvane FTP has no data "
                                               "folder in this run: the working folders it would hold "
                                               "are not used, and nothing is kept in them"});
            EXPECT_EQ(run.app.GetDataPath(), QString());
            EXPECT_EQ(folders, QStringList(kWorkFolders.size(), QString()));
            QString failure = "(untouched)";
            EXPECT_EQ(run.app.CreateNextLogFile(failure), nullptr);
            EXPECT_EQ(failure, QString());
            EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                      QStringList{"Orvane"});
            continue;
        }
        EXPECT_EQ(run.app.GetDataPath(), data);
        QStringList expected;
        for (const QString& name : kWorkFolders)
            expected << data + name + u'/';
        EXPECT_EQ(folders, expected);
        const mode_t mode = c.SharedGroup() ? 0755 : 0775;
        QStringList closed;
        for (const QString& level : kLevels) {
            EXPECT_EQ(testfiles::modeOf(home + level), mode) << level.toStdString();
            closed << home + level + " was open to other users: it is now closed to them";
        }
        for (const QString& name : kWorkFolders) {
            EXPECT_EQ(testfiles::modeOf(data + name), mode) << name.toStdString();
            closed << data + name + " was open to other users: it is now closed to them";
        }
        if (mode == 0775) {
            EXPECT_EQ(said, QStringList());
        } else {
            EXPECT_EQ(said, QStringList{closed.join(u'\n')});
            ASSERT_EQ(run.boxes.requests().size(), 1u);
            EXPECT_EQ(run.boxes.requests()[0].style & platform::MB_ICONMASK,
                      unsigned(platform::MB_ICONINFORMATION));
        }
    }
}

// As a desktop user whose Sessions folder an earlier version shared with a team: another user's
// session Mine there is neither listed nor opened (so never logged in with), and is named once at
// the start with the folders closed; the user's own team session is closed with its folder, listed
// and opened.
TEST(OrvaneftpAppFolders, AnotherUsersSessionInTheSessionsFolderIsNeitherListedNorOpened)
{
    using testsupport::UnprivilegedRun;
    if (UnprivilegedRun::RanAsDesktopUser([](const QString& prepared) {
            ASSERT_TRUE(planted::folder(prepared + "/home", 0755, UnprivilegedRun::kDesk));
            QString folder = prepared + "/home";
            for (const char* level : {"/Orvane", "/Termora", "/FTP", "/Sessions"}) {
                folder += level;
                ASSERT_TRUE(planted::folder(folder, 0775, UnprivilegedRun::kDesk, UnprivilegedRun::kTeamGroup));
            }
            FtpSessionFile session;
            session.host = "127.0.0.1";
            session.name = "Mine";
            ASSERT_TRUE(planted::file(folder + "/Mine.fps", session.Write(), 0666, planted::kOther));
            session.name = "Own";
            ASSERT_TRUE(planted::file(folder + "/Own.fps", session.Write(), 0664, UnprivilegedRun::kDesk));
            ASSERT_EQ(::chown(QFile::encodeName(folder + "/Own.fps").constData(), UnprivilegedRun::kDesk,
                              UnprivilegedRun::kTeamGroup),
                      0);
        }))
        return;
    const QString prepared = UnprivilegedRun::PreparedFolder();
    if (prepared.isEmpty())
        GTEST_SKIP() << "another user's files are laid out by root";
    const QString sessions = prepared + "/home/Orvane/Termora/FTP/Sessions";
    FtpAppSandbox run;
    EnvironmentGuard dataHomeVariable("XDG_DATA_HOME", prepared + "/home");
    ASSERT_TRUE(run.app.InitInstance({}, 0));
    ASSERT_EQ(run.boxes.requests().size(), 1u);
    const QString said = run.boxes.requests()[0].text;
    EXPECT_TRUE(said.contains(sessions + " was open to other users: it is now closed to them")) << said.toStdString();
    EXPECT_TRUE(said.endsWith(sessions + "/Mine.fps is not a file of your own that only you may write: it is not used"))
        << said.toStdString();
    EXPECT_EQ(testfiles::modeOf(sessions + "/Own.fps"), 0644u);

    CFtpPersistentSession session(&run.app);
    CFtpSessionFinder finder;
    QStringList listed;
    for (QString name, file; session.FindNextSessionFile(finder, name, file);)
        listed << file;
    EXPECT_EQ(listed, QStringList{"Own.fps"});
    EXPECT_TRUE(session.Load("Own"));
    EXPECT_FALSE(session.Load("Mine"));
    ASSERT_EQ(run.boxes.requests().size(), 2u);
    EXPECT_EQ(run.boxes.requests()[1].text,
              "Failed to open document " + sessions + "/Mine.fps: " + sessions
                  + "/Mine.fps is not a file of your own that only you may write: it is not used.");
    platform::KeptFile::Forget();
}

// As a desktop user whose data folder an earlier version left open to a group shared with another
// user: that user's link left at the name of a working folder (Temp, leading to a folder of the
// user's own elsewhere) is no working folder once the data folder is closed: it is refused in its
// own words, and the run has no Temp folder rather than the one the link chose.
TEST(OrvaneftpAppFolders, AnotherUsersLinkLeftInTheDataFolderIsNoWorkingFolder)
{
    using testsupport::UnprivilegedRun;
    if (UnprivilegedRun::RanAsDesktopUser([](const QString& prepared) {
            ASSERT_TRUE(planted::folder(prepared + "/home", 0755, UnprivilegedRun::kDesk));
            ASSERT_TRUE(planted::folder(prepared + "/elsewhere", 0700, UnprivilegedRun::kDesk));
            QString level = prepared + "/home";
            for (const char* name : {"/Orvane", "/Termora", "/FTP"}) {
                level += QLatin1String(name);
                ASSERT_TRUE(planted::folder(level, 0775, UnprivilegedRun::kDesk, UnprivilegedRun::kTeamGroup));
            }
            ASSERT_TRUE(planted::link(prepared + "/elsewhere", level + "/Temp", UnprivilegedRun::kOther));
        }))
        return;
    const QString prepared = UnprivilegedRun::PreparedFolder();
    if (prepared.isEmpty())
        GTEST_SKIP() << "another user's link is laid out by root";
    const QString data = prepared + "/home/Orvane/Termora/FTP/";
    FtpAppSandbox run;
    EnvironmentGuard dataHomeVariable("XDG_DATA_HOME", prepared + "/home");
    ASSERT_TRUE(run.app.InitInstance({}, 0));
    EXPECT_EQ(run.app.GetDataPath(), data);
    EXPECT_EQ(run.app.TempFolder(), QString());
    EXPECT_EQ(run.app.LogFolder(), data + "Log/");
    QStringList said;
    for (const auto& request : run.boxes.requests())
        said << request.text;
    EXPECT_TRUE(said.contains(data + "Temp is another user's link in a folder other users may write: it is "
                                     "not followed"))
        << said.join(u'\n').toStdString();
}

// As a desktop user (umask 002, a group of one), the working folders the user configured are
// checked, not changed: one a team shares (a group with another member), one an ACL opens to
// another user, one deeper in the per-user data folder that the team shares, and the data
// folder's own Log that the user's own link at its name leads to a team folder: each is refused
// in the refusal's words, once, left as it is (mode, ACL) and kept in the settings as the user set
// it, and the run takes the data folder's instead (none for Log). One of the user's group of one
// (0775) is used as it is. Below a configured data folder, a Sessions folder and the folder of
// download parts that the team shares are refused too, not closed. A configured data folder that
// the team shares is refused the same way, and the per-user data folder serves.
TEST(OrvaneftpAppFolders, ConfiguredFoldersOfADesktopUserAreCheckedNotChanged)
{
    using testsupport::UnprivilegedRun;
    if (UnprivilegedRun::RanAsDesktopUser([](const QString& prepared) {
            const auto folder = [&prepared](const char* name, mode_t mode, gid_t group) {
                return planted::folder(prepared + u'/' + QLatin1String(name), mode, UnprivilegedRun::kDesk, group);
            };
            ASSERT_TRUE(folder("home", 0755, UnprivilegedRun::kDeskGroup));
            for (const char* level : {"home/Orvane", "home/Orvane/Termora", "home/Orvane/Termora/FTP",
                                      "home/Orvane/Termora/FTP/Deeper", "configured"})
                ASSERT_TRUE(folder(level, 0700, UnprivilegedRun::kDeskGroup));
            for (const char* shared : {"team", "linked", "home/Orvane/Termora/FTP/Deeper/Temp", "configured/Parts",
                                       "configured/Sessions"})
                ASSERT_TRUE(folder(shared, 0775, UnprivilegedRun::kTeamGroup));
            ASSERT_TRUE(folder("acl", 0775, UnprivilegedRun::kDeskGroup));
            ASSERT_TRUE(planted::aclLettingOtherWrite(prepared + "/acl"));
            ASSERT_TRUE(folder("own", 0775, UnprivilegedRun::kDeskGroup));
            ASSERT_TRUE(planted::link(prepared + "/linked", prepared + "/home/Orvane/Termora/FTP/Log",
                                      UnprivilegedRun::kDesk));
            ASSERT_TRUE(folder("teamdata", 0775, UnprivilegedRun::kTeamGroup));
            ASSERT_TRUE(planted::file(prepared + "/teamdata/hostlist.dat", "planted", 0666, planted::kOther));
        }))
        return;
    const QString prepared = UnprivilegedRun::PreparedFolder();
    if (prepared.isEmpty())
        GTEST_SKIP() << "the desktop user's folders are laid out by root";
    const QString data = prepared + "/home/Orvane/Termora/FTP/";
    const QString notOwn = " is not a folder of your own, or other users may write it: it is not used";
    const QByteArray acl = testfiles::aclOf(prepared + "/acl");
    ASSERT_FALSE(acl.isEmpty());
    const struct
    {
        const char* setting;
        QString stored;
        QString refused; // the folder refused, empty when used; the one whose mode stays 0775
        QString used;
    } cases[] = {
        {"Sessions", prepared + "/team/", prepared + "/team", data + "Sessions/"},
        {"Queues", prepared + "/acl/", prepared + "/acl", data + "Queues/"},
        {"Scripts", prepared + "/own/", QString(), prepared + "/own/"},
        {"Temp", data + "Deeper/Temp/", data + "Deeper/Temp", data + "Temp/"},
        {"Log", data + "Log/", prepared + "/linked", QString()},
    };
    {
        FtpAppSandbox run;
        EnvironmentGuard dataHomeVariable("XDG_DATA_HOME", prepared + "/home");
        for (const auto& c : cases)
            run.app.WriteFtpString("Folders", c.setting, c.stored);
        ASSERT_TRUE(run.app.InitInstance({}, 0));
        QStringList said;
        for (const auto& request : run.boxes.requests())
            said << request.text;
        QStringList expected;
        for (const auto& c : cases) {
            if (!c.refused.isEmpty())
                expected << c.refused + notOwn;
        }
        EXPECT_EQ(said, expected);
        EXPECT_EQ((QStringList{run.app.SessionsFolder(), run.app.QueuesFolder(), run.app.ScriptsFolder(),
                               run.app.TempFolder(), run.app.LogFolder()}),
                  (QStringList{cases[0].used, cases[1].used, cases[2].used, cases[3].used, cases[4].used}));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.setting);
            EXPECT_EQ(run.app.FtpString("Folders", c.setting), c.stored);
            EXPECT_EQ(testfiles::modeOf(c.refused.isEmpty() ? c.used : c.refused), 0775u);
        }
        EXPECT_EQ(testfiles::aclOf(prepared + "/acl"), acl);
        // The per-user data folder's own parts folder is the program's to close.
        EXPECT_EQ(run.app.PartsFolderOpening(), platform::WritePlace::OpenFolder::Close);
    }

    {
        FtpAppSandbox run;
        EnvironmentGuard dataHomeVariable("XDG_DATA_HOME", prepared + "/home");
        const QString configured = prepared + "/configured/";
        run.app.WriteFtpString("Configuration", "DataPath", configured);
        ASSERT_TRUE(run.app.InitInstance({}, 0));
        EXPECT_EQ(run.app.GetDataPath(), configured);
        EXPECT_EQ(run.app.SessionsFolder(), QString());
        ASSERT_EQ(run.boxes.requests().size(), 1u);
        EXPECT_EQ(run.boxes.requests()[0].text, configured + "Sessions" + notOwn);
        EXPECT_EQ(run.app.PartsFolderOpening(), platform::WritePlace::OpenFolder::Refuse);
        // The target's folder is root's: the part would go to the data folder's parts folder.
        QString part;
        EXPECT_EQ(DownloadPartFile::Open(prepared + "/file.txt", run.app.OwnDataFolder(), 0, part, nullptr, nullptr,
                                         run.app.PartsFolderOpening()),
                  -EACCES);
        for (const char* name : {"Sessions", "Parts"}) {
            EXPECT_EQ(testfiles::modeOf(configured + name), 0775u) << name;
            EXPECT_EQ(QDir(configured + name).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList()) << name;
        }
    }

    // A configured data folder that the team shares is refused in the refusal's words, left as it
    // is and kept in the settings; the per-user data folder serves, and nothing is made in the
    // team's folder.
    FtpAppSandbox team;
    EnvironmentGuard teamDataHome("XDG_DATA_HOME", prepared + "/home");
    const QString teamData = prepared + "/teamdata/";
    team.app.WriteFtpString("Configuration", "DataPath", teamData);
    ASSERT_TRUE(team.app.InitInstance({}, 0));
    EXPECT_EQ(team.app.GetDataPath(), data);
    ASSERT_GE(team.boxes.requests().size(), 1u);
    EXPECT_EQ(team.boxes.requests()[0].text, prepared + "/teamdata" + notOwn);
    EXPECT_EQ(team.app.FtpString("Configuration", "DataPath"), teamData);
    EXPECT_EQ(testfiles::modeOf(prepared + "/teamdata"), 0775u);
    EXPECT_EQ(QDir(teamData).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"hostlist.dat"});
    EXPECT_EQ(team.app.SessionsFolder(), data + "Sessions/");
}

TEST_F(OrvaneftpAppTest, SavePasswordAllowedFromUserThenMachineThenOn)
{
    struct Case
    {
        const char* label;
        const char* machine; // null: no machine value
        int user;            // -2: no user value
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"neither", nullptr, -2, true},
        {"machine only 0", "dword:00000000", -2, false},
        {"user 1 over machine 0", "dword:00000000", 1, true},
        {"user 0", nullptr, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ConfigSandbox box;
        if (c.machine != nullptr)
            box.writeMachineFile(box.site(), QByteArray("[FTP\\Settings]\nSavePasswordAllowed=")
                                                 + c.machine + "\n");
        COrvaneftpApp local;
        if (c.user != -2)
            local.WriteFtpInt("Settings", "SavePasswordAllowed", c.user);
        ASSERT_TRUE(local.InitInstance({}, 0));
        EXPECT_EQ(local.SavePasswordAllowed(), c.allowed);
    }
}

TEST_F(OrvaneftpAppTest, StartupActionFromTheCommandLine)
{
    struct Case
    {
        QStringList arguments;
        COrvaneftpApp::StartupAction action;
    };
    const std::vector<Case> cases = {
        {{"/Session", "s", "/Script", "x"}, COrvaneftpApp::kStartSession},
        {{"/Script", "x"}, COrvaneftpApp::kStartScript},
        {{"ftp://host:2121"}, COrvaneftpApp::kStartAddress},
        {{"FTP://host"}, COrvaneftpApp::kStartSessions},
        {{}, COrvaneftpApp::kStartSessions},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        COrvaneftpApp local;
        ASSERT_TRUE(local.InitInstance(c.arguments, 0));
        EXPECT_EQ(local.GetStartupAction(), c.action);
    }
}

TEST_F(OrvaneftpAppTest, SessionPasswordFromTheEnvironmentIsTakenAndRemoved)
{
    EnvironmentGuard secret("ORVANEFTP_PASSWORD", QByteArray("hidden"));
    ASSERT_TRUE(start({"/Session", "s"}));
    EXPECT_EQ(app.SessionPassword(), "hidden");
    EXPECT_FALSE(qEnvironmentVariableIsSet("ORVANEFTP_PASSWORD"));
}

TEST_F(OrvaneftpAppTest, LogFilesTakeTheNextFreeNumber)
{
    ASSERT_TRUE(start());
    app.WriteFtpString("Settings", "Log File", "00000005");
    testfiles::writeBytes(app.LogFolder() + "00000005.log", "old");
    testfiles::writeBytes(app.LogFolder() + "00000006.log", "old");
    QString failure;
    std::unique_ptr<QFile> file = app.CreateNextLogFile(failure);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->fileName(), app.LogFolder() + "00000007.log");
    EXPECT_EQ(app.FtpString("Settings", "Log File"), "00000008");
    EXPECT_EQ(testfiles::readBytes(app.LogFolder() + "00000005.log"), "old");

    // A folder that cannot take files: the message, no file, the number unchanged.
    ASSERT_TRUE(app.SetLogFolder(dataHome.path() + "/missing/"));
    QDir(dataHome.path() + "/missing").removeRecursively();
    EXPECT_EQ(app.CreateNextLogFile(failure), nullptr);
    EXPECT_TRUE(failure.startsWith("Could not create file '")) << failure.toStdString();
    EXPECT_EQ(app.FtpString("Settings", "Log File"), "00000008");
}

TEST_F(OrvaneftpAppTest, ExitDeletesOnlyTheTemporaryFilesOfThisProgram)
{
    ASSERT_TRUE(start());
    const QString mine = app.TempFolder() + "mine.tmp";
    const QString other = app.TempFolder() + "other.tmp";
    testfiles::writeBytes(mine, "x");
    testfiles::writeBytes(other, "x");
    app.RememberTempFile(mine);
    app.SetExitCode(3);
    EXPECT_EQ(app.ExitInstance(), 3);
    EXPECT_FALSE(QFile::exists(mine));
    EXPECT_TRUE(QFile::exists(other));
}

TEST_F(OrvaneftpAppTest, TextExtensionsAndOptions)
{
    ASSERT_TRUE(start());
    EXPECT_TRUE(app.IsTextExtension("TXT"));
    EXPECT_FALSE(app.IsTextExtension("zip"));
    app.SetOptionList(COrvaneftpApp::kAutomode, "zip,,log");
    EXPECT_EQ(app.TextExtensions(), QStringList({"zip", "log"}));
    EXPECT_EQ(app.FtpString("Options", "Automode"), "zip,,log");
    app.SetOptionList(COrvaneftpApp::kRecentCommands, "SITE X,NOOP");
    EXPECT_EQ(app.RecentCommands(), QStringList({"SITE X", "NOOP"}));
    app.RestoreDefaultTextExtensions();
    EXPECT_TRUE(app.IsTextExtension("xml"));

    app.SetOption(COrvaneftpApp::kEmailAddress, "me@example.org");
    app.SetOption(COrvaneftpApp::kShowConnectionDialog, "0");
    app.SaveOptions();
    EXPECT_EQ(app.FtpString("Options", "Email Address"), "me@example.org");
    EXPECT_EQ(app.FtpInt("Options", "Show Connection Dialog", 1), 0);
}

// Help opens the manual beside the program, for any topic; without one, nothing opens.
TEST_F(OrvaneftpAppTest, HelpIsTheManualBesideTheProgram)
{
    ASSERT_TRUE(start());
    const QString manual = app.InstallFolder() + "orvaneftp.md";
    ASSERT_FALSE(QFile::exists(manual));
    EXPECT_TRUE(app.HelpUrl(0).isEmpty());
    testfiles::writeBytes(manual, "# Orvaneftp\n");
    for (uint32_t topic : {0u, 181000u, 211000u})
        EXPECT_EQ(app.HelpUrl(topic), QUrl::fromLocalFile(manual).toString()) << topic;
    QFile::remove(manual);
}

TEST(OrvaneftpAppText, VersionTextAndDateFormats)
{
    EXPECT_EQ(COrvaneftpApp::GetVersionText(), "4.0.8");
    EXPECT_EQ(COrvaneftpApp::GetVersionText(4.012), "4.0.12");
    struct Case
    {
        const char* pattern;
        const char* format;
    };
    for (const Case& c : std::vector<Case>{{"yyyy-MM-dd", "%y/%m/%d %H:%M"},
                                           {"M/d/yyyy", "%m/%d/%y %H:%M"},
                                           {"dd.MM.yyyy", "%d/%m/%y %H:%M"},
                                           {"d MMM yyyy", "%d/%m/%y %H:%M"},
                                           {"", "%y/%m/%d %H:%M"},
                                           {"hh:mm", "%y/%m/%d %H:%M"}}) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(COrvaneftpApp::ShortDateFormatFor(c.pattern), c.format);
    }
}

} // namespace
