// Termora's outputs where another user planted names, as an ordinary user (nobody when the test is
// root, as CI runs it) meets them on the virtual X server, bare and under openbox: the kernel's
// link protections do not guard a folder every user may write, so the program itself must not
// follow another user's link (at the name or at a folder of the path), nor write another user's
// pipe or file. The socket trace the settings open at every start, the session log (Host > Enable
// Logging), Print Screen into the print file and a printer controller's job, and an IND$FILE
// download (Host > File Transfer...): each is said once, in the program's own box, with the name
// the rule refused; the user's private file keeps its bytes, nothing reaches the other user and
// the window answers the host throughout. The user's own link still takes a download.
//
// The real frame, its menus and keys in this process, whose boxes a person reads and closes.
#include "platform/AppBase.h"
#include "platform/MessageBox.h"
#include "platform/MessagePump.h"
#include "platform/ModalDialog.h"
#include "platform/ProfileStore.h"
#include "platform/QtMessageBox.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/ProgramConfiguration.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/shell/CMainFrame.h"
#include "termora/shell/MainMenuResource.h"
#include "tests/gui/GuiPatience.h"
#include "tests/gui/IndFileRoad.h"
#include "tests/gui/MessageBoxReader.h"
#include "tests/gui/OpenboxWindowManager.h"
#include "tests/gui/RoadPerson.h"
#include "tests/gui/WindowAnswers.h"
#include "tests/gui/XdoTool.h"
#include "tests/peers/IndFileHost.h"
#include "tests/peers/TermoraSandbox.h"
#include "testsupport/LoopbackFarEnd.h"
#include "testsupport/PlantedNames.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>

using testsupport::PlantedNames;

namespace planted_names_road {

class TermoraPlantedNamesRoadTest : public ::testing::TestWithParam<bool>
{
protected:
    static void SetUpTestSuite() { TermoraSandbox::InstallApplication(); }

    void TearDown() override
    {
        m_reader.reset();
        platform::setModalDialogHandler(nullptr);
        if (m_programBoxes)
            platform::setMessageBoxHandler(std::move(*m_programBoxes));
        m_sandbox.Restore();
        m_windowManager.stop();
        RoadPerson::SetWindowManager(false);
    }

    // The display's window manager (under openbox), then the sandbox with the program's settings:
    // no Connect dialog, no question at Exit.
    void Prepare()
    {
        if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();
        if (GetParam()) {
            if (const QString missing = OpenboxWindowManager::missing(); !missing.isEmpty())
                GTEST_FAIL() << missing.toStdString();
            ASSERT_TRUE(m_windowManager.start()) << m_windowManager.describe().toStdString();
        }
        RoadPerson::SetWindowManager(GetParam());
        ASSERT_NO_FATAL_FAILURE(m_sandbox.Prepare());
        m_data = m_sandbox.root("work") + u'/';
        platform::ProfileStore& settings = platform::ProfileStore::instance();
        ASSERT_EQ(settings.writeString(kConfiguration, QStringLiteral("DataPath"), m_data), 0);
        const std::uint32_t unasked = ProgramConfiguration::kShowConnectDialogAtStart
                                      | ProgramConfiguration::kConfirmTerminateWhileConnected;
        ASSERT_EQ(settings.writeNumber(kConfiguration, QStringLiteral("Preferences"),
                                       ProgramConfiguration::kDefaultPreferences & ~unasked),
                  0);
    }

    // A profile on disk, made as the program makes one.
    void SaveProfile(const std::function<void(CTermoraPersistentData&, CTermoraSessionProfile&)>& make)
    {
        platform::AppBase application;
        CTermoraPersistentData store(m_data);
        store.Load();
        auto profile = std::make_shared<CTermoraSessionProfile>(store);
        make(store, *profile);
        profile->Modified = true;
        store.AddSessionProfile(profile, false);
        store.Save();
    }

    // Termora as the command line starts it, with the program's own boxes, which a person reads
    // and closes with Return.
    void Start(const QStringList& words)
    {
        ASSERT_NO_FATAL_FAILURE(m_sandbox.Start(words));
        m_programBoxes = platform::setMessageBoxHandler(platform::qtMessageBox);
        m_reader.emplace();
    }

    // The next thing said, once its box is closed.
    QString NextSaid()
    {
        const qsizetype wanted = m_taken + 1;
        if (!platform::pumpUntil(
                [&] { return m_reader->Texts().size() >= wanted && !QApplication::activeModalWidget(); },
                kHostWaitMs)) {
            ADD_FAILURE() << "nothing was said " << m_reader->Failure().toStdString();
            return QString();
        }
        return m_reader->Texts().value(m_taken++);
    }

    const QString kConfiguration = QStringLiteral("Configuration");
    TermoraSandbox m_sandbox;
    QString m_data;
    OpenboxWindowManager m_windowManager;
    std::optional<platform::MessageBoxHandler> m_programBoxes;
    std::optional<MessageBoxReader> m_reader;
    qsizetype m_taken = 0;
};

// The trace at start-up into another user's link, the log into a path through another user's
// link to the user's private folder, Print Screen and a printer controller's job into another
// user's pipe, which that user reads: one box each, naming what was refused.
TEST_P(TermoraPlantedNamesRoadTest, AsAnOrdinaryUserTheTraceLogAndPrintsLeaveAnotherUsersNamesAlone)
{
    if (PlantedNames::RanAsNobody())
        return;
    PlantedNames planted;
    if (!planted.Planted())
        GTEST_SKIP() << PlantedNames::kOnlyRoot;
    const auto& refusals = PlantedNames::Refusals();
    const PlantedNames::Refused& folderLink = refusals[0];
    const PlantedNames::Refused& nameLink = refusals[1];
    const PlantedNames::Refused& pipe = refusals[2];
    const QString trace = planted.Path(nameLink.path);
    const QString log = planted.Path(folderLink.path);
    const QString print = planted.Path(pipe.path);

    ASSERT_NO_FATAL_FAILURE(Prepare());
    platform::ProfileStore& settings = platform::ProfileStore::instance();
    ASSERT_EQ(settings.writeNumber(kConfiguration, QStringLiteral("TraceAtStartup"), 1), 0);
    ASSERT_EQ(settings.writeString(kConfiguration, QStringLiteral("TraceFilePath"), trace), 0);
    LoopbackFarEnd host;
    ASSERT_NE(host.port(), 0u);
    ASSERT_NO_FATAL_FAILURE(SaveProfile([&](CTermoraPersistentData& store, CTermoraSessionProfile& profile) {
        profile.SetVtHostDefaults(store);
        profile.SetName(store, QStringLiteral("Planted"));
        profile.Host = QStringLiteral("127.0.0.1:%1").arg(host.port());
        profile.LogFile = log;
        profile.PrintOptions |= printopt::ToDiskFile;
        profile.PrinterFile = print;
    }));

    ASSERT_NO_FATAL_FAILURE(Start({QStringLiteral("Planted")}));
    CMainFrame& frame = *m_sandbox.frame;
    EXPECT_EQ(NextSaid(), QStringLiteral("Unable to open trace file '") + trace
                              + QStringLiteral("': ") + planted.RefusalText(nameLink));
    ASSERT_TRUE(host.accept());
    ASSERT_TRUE(platform::pumpUntil([&] { return frame.isVisible(); }, kHostWaitMs));

    ASSERT_NO_FATAL_FAILURE(RoadPerson::ChooseFromMenu(frame, menuid::kHost, menuid::EnableLogging));
    ASSERT_NO_FATAL_FAILURE(ExpectTheWindowAnswers(host, HostLines(60)));
    EXPECT_EQ(NextSaid(), log + QStringLiteral(" file open failure: ")
                              + planted.RefusalText(folderLink)
                              + QStringLiteral(". Logging is turned off."));

    ASSERT_NO_FATAL_FAILURE(RoadPerson::FocusWindow(frame));
    ASSERT_NO_FATAL_FAILURE(RoadPerson::KeyHeld(QStringLiteral("Print")));
    ASSERT_NO_FATAL_FAILURE(ExpectTheWindowAnswers(host));
    EXPECT_EQ(NextSaid(), print + QStringLiteral(" file open failure: ") + planted.RefusalText(pipe));

    ASSERT_NO_FATAL_FAILURE(ExpectTheWindowAnswers(host, "\x1b[5iprinted by the host\r\n\x1b[4i"));
    EXPECT_EQ(NextSaid(), QStringLiteral("ERROR: Printing failed: ") + planted.RefusalText(pipe));

    // More lines and nothing more said.
    ASSERT_NO_FATAL_FAILURE(ExpectTheWindowAnswers(host, HostLines(60)));
    platform::pumpUntil([] { return false; }, 300);
    EXPECT_EQ(m_reader->Texts().size(), m_taken) << m_reader->Texts().join(u'|').toStdString();
    planted.ExpectUntouched();
    EXPECT_EQ(planted.Names("private"), QStringList{QStringLiteral("secret")});
}

// Host > File Transfer... receiving into another user's link (at the PC file's name or at a folder
// of its path), pipe or file, replacing it or appending to it: the transfer does not start, one
// box names what was refused, the window stays the user's (the pipe is never waited for), and
// nothing reaches either file. The user's own link takes the download where it points.
TEST_P(TermoraPlantedNamesRoadTest, AsAnOrdinaryUserADownloadLeavesAnotherUsersNamesAlone)
{
    if (PlantedNames::RanAsNobody())
        return;
    PlantedNames planted;
    if (!planted.Planted())
        GTEST_SKIP() << PlantedNames::kOnlyRoot;
    ASSERT_NO_FATAL_FAILURE(Prepare());
    IndFileHost::Script script;
    script.download = QByteArray("the host's report\n").repeated(500);
    IndFileHost host(script);
    ASSERT_NE(host.port(), 0u);
    testsupport::ScriptedMessageBoxes boxes;
    ASSERT_NO_FATAL_FAILURE(m_sandbox.Start({}));
    CMainFrame& frame = *m_sandbox.frame;
    ASSERT_TRUE(platform::pumpUntil([&] { return frame.isVisible(); }, kHostWaitMs));
    indfileroad::AddMainframeProfile(*m_sandbox.app->GetPersistentData(), host.port());
    QString pcFile;
    indfileroad::PlayConnectAndReceive([&pcFile] { return pcFile; });
    CTermoraSession* session = indfileroad::Connect(frame, host);
    ASSERT_NE(session, nullptr);

    // The user's own link: the download replaces what it points to. (First: the host waits for
    // the command only so long, and the refused ones below never reach it.)
    constexpr int kReplace = 0;
    constexpr int kAppend = 1;
    pcFile = planted.Path("shared/mine-link");
    session->Profile().FileTransferPcFileOption = kReplace;
    ASSERT_NO_FATAL_FAILURE(RoadPerson::ChooseFromMenu(frame, menuid::kHost, menuid::FileTransfer));
    ASSERT_TRUE(platform::pumpUntil([&] { return host.transfersDone() == 1 && !session->Transfer().active; },
                                    kHostWaitMs))
        << host.failure();
    EXPECT_EQ(planted.Read("private/mine"), script.download);
    EXPECT_TRUE(QFileInfo(pcFile).isSymLink());
    EXPECT_TRUE(boxes.requests().empty());

    std::size_t told = 0;
    for (const auto& refused : PlantedNames::Refusals()) {
        for (const int option : {kReplace, kAppend}) {
            SCOPED_TRACE(std::string(refused.what) + (option == kAppend ? ", appended" : ", replaced"));
            pcFile = planted.Path(refused.path);
            session->Profile().FileTransferPcFileOption = option;
            ASSERT_NO_FATAL_FAILURE(
                RoadPerson::ChooseFromMenu(frame, menuid::kHost, menuid::FileTransfer));
            ASSERT_TRUE(platform::pumpUntil([&] { return boxes.requests().size() > told; }, kHostWaitMs));
            EXPECT_EQ(boxes.requests()[told].text, QStringLiteral("Unable to open PC file ") + pcFile
                                                       + QStringLiteral(" - ")
                                                       + planted.RefusalText(refused));
            ++told;
            EXPECT_FALSE(session->Transfer().active);
        }
    }
    EXPECT_EQ(host.transfersDone(), 1);

    planted.ExpectUntouched();
    EXPECT_EQ(planted.Names("private"), (QStringList{QStringLiteral("mine"), QStringLiteral("secret")}));
}

INSTANTIATE_TEST_SUITE_P(Desktop, TermoraPlantedNamesRoadTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "UnderOpenbox" : "BareXServer";
                         });

} // namespace planted_names_road
