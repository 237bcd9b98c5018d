// The data folder Termora takes when the user starts it in a folder that holds session profiles:
// the real program, started as an ordinary user (nobody when the test is root, as CI runs it) in
// a folder everyone may write, where another user put a profile. Termora takes the user's own
// per-user folder instead, and what it writes as it ends goes there; nothing is written where it
// was started, and the other user's profile is left as it was.
#include "tests/gui/XdoTool.h"
#include "tests/peers/PeerProcess.h"
#include "tests/peers/TermoraSandbox.h"
#include "testsupport/PlantedFiles.h"
#include "testsupport/UnprivilegedRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace data_folder_road {

// Host > Exit ends the program well within this.
constexpr qint64 kExitMs = 20000;

const QByteArray kTheirProfile = "[Session Profile]\nName=Theirs\nHost=127.0.0.1:1\n";

QStringList Names(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

TEST(TermoraDataFolderRoadTest, AsAnOrdinaryUserAFolderOthersMayWriteIsNotTheDataFolder)
{
    if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
        GTEST_FAIL() << missing.toStdString();
    if (testsupport::UnprivilegedRun::RanAsNobody([](const QString& root) {
            ASSERT_TRUE(planted::folder(root + QStringLiteral("/shared"), 0777, 0));
            ASSERT_TRUE(planted::file(root + QStringLiteral("/shared/Theirs.tsp"), kTheirProfile,
                                      0666, planted::kOther));
        }))
        return;
    const QString root = testsupport::UnprivilegedRun::PreparedFolder();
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

} // namespace data_folder_road
