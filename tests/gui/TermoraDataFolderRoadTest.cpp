// The data folder Termora takes, seen through the real program as a user starts it from a shell.
// Started in a folder that everyone may write, where another user put a profile, Termora takes the
// user's own per-user folder instead, and what it writes as it ends goes there; nothing is written
// where it was started, and the other user's profile is left as it was. As a user of a Debian
// desktop (umask 002, a group of one): the per-user folder an earlier version made (0775) is the
// user's and opens its profiles with no word; the same folder with a group shared with another
// user is closed to others and used; another user's is refused, and nothing is saved anywhere.
#include "platform/AppBase.h"
#include "platform/MessagePump.h"
#include "platform/ProfileStore.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/ProgramConfiguration.h"
#include "tests/gui/GuiPatience.h"
#include "tests/gui/XdoTool.h"
#include "tests/peers/PeerProcess.h"
#include "tests/peers/TermoraSandbox.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/KeptFolderOwners.h"
#include "testsupport/LoopbackFarEnd.h"
#include "testsupport/PlantedFiles.h"
#include "testsupport/TestFiles.h"
#include "testsupport/UnprivilegedRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>

namespace data_folder_road {

using testsupport::UnprivilegedRun;

// Host > Exit ends the program well within this.
constexpr qint64 kExitMs = 20000;

// The main window's title once the session Mine is open in it.
const QString kMineWindow = QStringLiteral("^1: Mine - Termora ");

const QByteArray kTheirProfile = "[Session Profile]\nName=Theirs\nHost=127.0.0.1:1\n";
const QByteArray kTheirMine = "[Session Profile]\nName=Mine\nHost=127.0.0.1:1\n";

QStringList Names(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

TEST(TermoraDataFolderRoadTest, AsAnOrdinaryUserAFolderOthersMayWriteIsNotTheDataFolder)
{
    if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
        GTEST_FAIL() << missing.toStdString();
    if (UnprivilegedRun::RanAsNobody([](const QString& root) {
            ASSERT_TRUE(planted::folder(root + QStringLiteral("/shared"), 0777, 0));
            ASSERT_TRUE(planted::file(root + QStringLiteral("/shared/Theirs.tsp"), kTheirProfile,
                                      0666, planted::kOther));
        }))
        return;
    const QString root = UnprivilegedRun::PreparedFolder();
    if (root.isEmpty())
        GTEST_SKIP() << "another user's names can be made only by root";
    const QString shared = root + QStringLiteral("/shared");

    TermoraSandbox::InstallApplication();
    TermoraSandbox sandbox;
    ASSERT_NO_FATAL_FAILURE(sandbox.Prepare());
    ASSERT_NO_FATAL_FAILURE(TermoraSandbox::NoConnectDialogAtStart());
    const QString perUser = sandbox.root("data") + QStringLiteral("/Orvane/Termora");
    // Started there, as a user starts it from a shell in that folder.
    ASSERT_TRUE(QDir::setCurrent(shared));
    PeerProcess termora;
    ASSERT_TRUE(termora.start(QStringLiteral(TERMORA_PROGRAM), {}));
    const QString window = XdoTool::shownWindowOf(termora.processId());
    ASSERT_FALSE(window.isEmpty()) << termora.describe().toStdString();
    EXPECT_TRUE(QFileInfo(perUser).isDir());

    // Host > Exit: the program keeps its settings as it ends.
    EXPECT_TRUE(XdoTool::exitTermora(termora, window, kExitMs)) << termora.describe().toStdString();
    termora.stop();

    EXPECT_EQ(Names(shared), QStringList{QStringLiteral("Theirs.tsp")});
    QFile theirs(shared + QStringLiteral("/Theirs.tsp"));
    ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
    EXPECT_EQ(theirs.readAll(), kTheirProfile);
    EXPECT_FALSE(Names(perUser).isEmpty());
    EXPECT_FALSE(Names(perUser).contains(QStringLiteral("Theirs.tsp")));
    sandbox.Restore();
}

// The per-user folders of a desktop user's run, laid out by root as the case has them: the data
// home is the user's, its Orvane and Orvane/Termora the owner's and group's, 0775 as an earlier
// version made them under umask 002. A folder everyone may write holds another user's profile
// Mine.
void LayOutFolders(const QString& prepared, uid_t owner, gid_t group)
{
    const QString home = prepared + QStringLiteral("/data");
    ASSERT_TRUE(planted::folder(home, 0755, UnprivilegedRun::kDesk));
    ASSERT_TRUE(planted::folder(home + QStringLiteral("/Orvane"), 0775, owner, group));
    ASSERT_TRUE(planted::folder(home + QStringLiteral("/Orvane/Termora"), 0775, owner, group));
    ASSERT_TRUE(planted::folder(prepared + QStringLiteral("/shared"), 0777, 0));
    ASSERT_TRUE(planted::file(prepared + QStringLiteral("/shared/Mine.tsp"), kTheirMine, 0666,
                              planted::kOther));
}

// Termora run by the desktop user on the prepared folders, with the user's session profile Mine
// (a VT session to a host of the test's) stored in the per-user folder when there is one of the
// user's.
class DesktopUserRun
{
public:
    // True when the test goes on in this process: as the desktop user, on the folders laid out
    // for it with that owner (the root process runs it so, and reports its result).
    bool RunsHere(const testsupport::KeptFolderOwner& folders)
    {
        if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty()) {
            ADD_FAILURE() << missing.toStdString();
            return false;
        }
        if (UnprivilegedRun::RanAsDesktopUser([&folders](const QString& prepared) {
                LayOutFolders(prepared, folders.owner, folders.group);
            }))
            return false;
        if (UnprivilegedRun::PreparedFolder().isEmpty()) {
            // An ordinary user running the test has no root to lay out another user's folders.
            [] { GTEST_SKIP() << "the folders are laid out by root"; }();
            return false;
        }
        return true;
    }

    void Prepare(bool ownProfile)
    {
        prepared = UnprivilegedRun::PreparedFolder();
        ASSERT_FALSE(prepared.isEmpty());
        perUser = prepared + QStringLiteral("/data/Orvane/Termora");
        shared = prepared + QStringLiteral("/shared");
        TermoraSandbox::InstallApplication();
        ASSERT_NO_FATAL_FAILURE(sandbox.Prepare());
        m_dataHome.emplace("XDG_DATA_HOME", prepared + QStringLiteral("/data"));
        const std::uint32_t unasked = ProgramConfiguration::kShowConnectDialogAtStart
                                      | ProgramConfiguration::kConfirmTerminateWhileConnected;
        ASSERT_EQ(platform::ProfileStore::instance().writeNumber(
                      QStringLiteral("Configuration"), QStringLiteral("Preferences"),
                      ProgramConfiguration::kDefaultPreferences & ~unasked),
                  0);
        if (!ownProfile)
            return;
        ASSERT_NE(host.port(), 0u);
        // The store writes its files for an application.
        platform::AppBase application;
        CTermoraPersistentData store(perUser);
        auto profile = std::make_shared<CTermoraSessionProfile>(store);
        profile->SetVtHostDefaults(store);
        profile->SetName(store, QStringLiteral("Mine"));
        profile->Host = QStringLiteral("127.0.0.1:%1").arg(host.port());
        store.AddSessionProfile(profile, true);
        ASSERT_FALSE(profile->Modified);
    }

    // The program started in that folder with the words, as a user types them in a shell there.
    void Start(const QString& folder, const QStringList& words)
    {
        ASSERT_TRUE(QDir::setCurrent(folder));
        ASSERT_TRUE(termora.start(QStringLiteral(TERMORA_PROGRAM), words))
            << termora.describe().toStdString();
    }

    // The program's visible window whose title matches the pattern, waited for; empty when none
    // came in time. xdotool's own waiting gives up on a window that goes meanwhile, so the search
    // is repeated instead.
    QString WaitForWindow(const QString& pattern)
    {
        QString found;
        platform::pumpUntil(
            [&] {
                found = Windows(pattern).value(0);
                return !found.isEmpty();
            },
            kHostWaitMs);
        return found;
    }
    QStringList Windows(const QString& pattern)
    {
        return XdoTool::output({QStringLiteral("search"), QStringLiteral("--all"),
                                QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                QString::number(termora.processId()),
                                QStringLiteral("--name"), pattern})
            .split(u'\n', Qt::SkipEmptyParts);
    }

    // The box that Termora shows as it starts (titled with the program's name alone), closed
    // with Return as a person closes it.
    void CloseTheBoxAtStart()
    {
        const QString box = WaitForWindow(kBox);
        ASSERT_FALSE(box.isEmpty()) << "no box at start\n" << termora.describe().toStdString();
        QString failure;
        ASSERT_TRUE(XdoTool::run({QStringLiteral("windowfocus"), QStringLiteral("--sync"), box},
                                 &failure))
            << failure.toStdString();
        ASSERT_TRUE(XdoTool::run({QStringLiteral("key"), QStringLiteral("Return")}, &failure))
            << failure.toStdString();
    }

    // The main window shown (its title matching), with no box of Termora's up beside it; then
    // Host > Exit, and the program ends.
    void ShownWithoutABoxThenExit(const QString& title)
    {
        const QString window = WaitForWindow(title);
        ASSERT_FALSE(window.isEmpty()) << termora.describe().toStdString();
        EXPECT_EQ(Windows(kBox), QStringList()) << termora.describe().toStdString();
        EXPECT_TRUE(XdoTool::exitTermora(termora, window, kExitMs))
            << termora.describe().toStdString();
        termora.stop();
    }

    // A box of Termora's is titled with the program's name alone; the main window with a
    // session's, "1: Mine - Termora 4.0.8".
    static inline const QString kBox = QStringLiteral("^Termora$");

    QString prepared;
    QString perUser;
    QString shared;
    TermoraSandbox sandbox;
    LoopbackFarEnd host;
    PeerProcess termora;

private:
    std::optional<EnvironmentGuard> m_dataHome;
};

// The earlier version's per-user folder (0775, the user's own group of one): `termora Mine` opens
// the stored session Mine, which connects to its host, and no box comes up on the way.
TEST(TermoraDataFolderRoadTest, AsADesktopUserTheEarlierVersionsFolderOpensAStoredProfile)
{
    DesktopUserRun run;
    if (!run.RunsHere(testsupport::kKeptFolderOwners[0]))
        return;
    ASSERT_NO_FATAL_FAILURE(run.Prepare(true));
    ASSERT_NO_FATAL_FAILURE(run.Start(run.sandbox.root("work"), {QStringLiteral("Mine")}));

    ASSERT_TRUE(run.host.accept()) << run.termora.describe().toStdString();
    ASSERT_NO_FATAL_FAILURE(run.ShownWithoutABoxThenExit(kMineWindow));

    EXPECT_EQ(testfiles::modeOf(run.perUser), 0775u);
    EXPECT_EQ(Names(run.sandbox.root("work")), QStringList());
    run.sandbox.Restore();
}

// The same folder with a group the user shares with another user, Termora started in a folder
// everyone may write that holds another user's profile Mine: the box at start says the per-user
// folders were closed, `termora Mine` opens the user's own Mine (its host is the one connected
// to), the other user's is never opened, and nothing is written where Termora was started.
TEST(TermoraDataFolderRoadTest, AsADesktopUserASharedGroupsFolderIsClosedAndUsed)
{
    DesktopUserRun run;
    if (!run.RunsHere(testsupport::kKeptFolderOwners[1]))
        return;
    ASSERT_NO_FATAL_FAILURE(run.Prepare(true));
    ASSERT_NO_FATAL_FAILURE(run.Start(run.shared, {QStringLiteral("Mine")}));

    ASSERT_NO_FATAL_FAILURE(run.CloseTheBoxAtStart());
    ASSERT_TRUE(run.host.accept()) << run.termora.describe().toStdString();
    ASSERT_NO_FATAL_FAILURE(run.ShownWithoutABoxThenExit(kMineWindow));

    EXPECT_EQ(testfiles::modeOf(run.perUser), 0755u);
    EXPECT_EQ(testfiles::modeOf(QFileInfo(run.perUser).path()), 0755u);
    // What Termora keeps as it ends went into the per-user folder.
    EXPECT_TRUE(Names(run.perUser).contains(QStringLiteral("Standard.ttb")));
    EXPECT_EQ(Names(run.shared), QStringList{QStringLiteral("Mine.tsp")});
    EXPECT_EQ(testfiles::readBytes(run.shared + QStringLiteral("/Mine.tsp")), kTheirMine);
    run.sandbox.Restore();
}

// Another user's per-user folder: the box at start says it is refused and nothing is saved;
// Termora runs, and as it ends it writes nothing anywhere, neither where it was started nor in or
// beside the other user's folder.
TEST(TermoraDataFolderRoadTest, AsADesktopUserAnotherUsersFolderIsRefusedAndNothingIsSaved)
{
    DesktopUserRun run;
    if (!run.RunsHere(testsupport::kKeptFolderOwners[2]))
        return;
    ASSERT_NO_FATAL_FAILURE(run.Prepare(false));
    ASSERT_NO_FATAL_FAILURE(run.Start(run.shared, {}));

    ASSERT_NO_FATAL_FAILURE(run.CloseTheBoxAtStart());
    ASSERT_NO_FATAL_FAILURE(run.ShownWithoutABoxThenExit(QStringLiteral("^Termora ")));

    EXPECT_EQ(Names(run.shared), QStringList{QStringLiteral("Mine.tsp")});
    EXPECT_EQ(Names(run.prepared + QStringLiteral("/data")), QStringList{QStringLiteral("Orvane")});
    EXPECT_EQ(Names(run.perUser), QStringList());
    EXPECT_EQ(Names(run.sandbox.root("work")), QStringList());
    run.sandbox.Restore();
}

} // namespace data_folder_road
