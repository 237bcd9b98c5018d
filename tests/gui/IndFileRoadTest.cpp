// A person's road to an IND$FILE download that ends short while it is written into the PC file
// itself, on a virtual X server: Termora's main frame as a user starts it, Host > Connect to a
// scripted TN3270E host (tests/peers/IndFileHost), Host > File Transfer... with the host and PC
// file typed and "--->" clicked, Yes to writing the PC file in place (its folder takes no new
// file, and neither does the temporary folder). Then the host ends the transfer early, or the
// connection drops in the middle of it: either way the person is told in a box that the PC file
// holds only part of the download, before anything is asked about the connection. On a bare X
// server and under openbox, which places and focuses the dialogs as a desktop does.
#include "platform/MessagePump.h"
#include "platform/ModalDialog.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/shell/CMainFrame.h"
#include "termora/shell/MainMenuResource.h"
#include "tests/gui/GuiPatience.h"
#include "tests/gui/IndFileRoad.h"
#include "tests/gui/OpenboxWindowManager.h"
#include "tests/gui/RoadPerson.h"
#include "tests/gui/XdoTool.h"
#include "tests/peers/IndFileHost.h"
#include "tests/peers/TermoraSandbox.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/ScopedClosedFolder.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "testsupport/TestFiles.h"

#include <QFile>

#include <gtest/gtest.h>

#include <optional>

namespace indfile_road {

constexpr int kBlockBytes = 1000;
constexpr int kBlocksBeforeTheEnd = 100;

QByteArray Download()
{
    QByteArray bytes(200 * kBlockBytes, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

class IndFileRoadTest : public ::testing::TestWithParam<bool>
{
protected:
    static void SetUpTestSuite() { TermoraSandbox::InstallApplication(); }

    void SetUp() override
    {
        if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();
        ASSERT_NO_FATAL_FAILURE(m_termora.Prepare({"pc"}));
        TermoraSandbox::NoConnectDialogAtStart();
        if (GetParam()) {
            if (const QString missing = OpenboxWindowManager::missing(); !missing.isEmpty())
                GTEST_FAIL() << missing.toStdString();
            ASSERT_TRUE(m_windowManager.start()) << m_windowManager.describe().toStdString();
        }
        RoadPerson::SetWindowManager(GetParam());
        m_pcFile = m_termora.root("pc") + QStringLiteral("/report.bin");
        ASSERT_TRUE(testfiles::writeBytes(m_pcFile, "last month's report\n"));
        // No file of its own can be made for the download: not beside the PC file, not in a
        // temporary folder.
        m_temporary.emplace("TMPDIR", m_termora.root("pc"));
        m_cache.emplace("XDG_CACHE_HOME", m_termora.root("pc"));
    }

    void TearDown() override
    {
        platform::setModalDialogHandler(nullptr);
        m_closed.reset();
        m_termora.Restore();
        m_windowManager.stop();
        RoadPerson::SetWindowManager(false);
    }

    // The host that sends the download and then cuts it short as `script` says; Termora started,
    // the host's session made by Host > Connect, the download started in place (Yes to the
    // question; the boxes after it get `answers`). Returns once the person has been told `count`
    // boxes: the question, then that the PC file holds only part of the download.
    void DownloadCutShort(IndFileHost::Script script, std::size_t count,
                          std::initializer_list<int> answers = {})
    {
        script.download = Download();
        script.blockBytes = kBlockBytes;
        m_host.emplace(script);
        IndFileHost& host = *m_host;
        ASSERT_NE(host.port(), 0u);
        ASSERT_NO_FATAL_FAILURE(m_termora.Start({}));
        CMainFrame& frame = *m_termora.frame;
        ASSERT_TRUE(platform::pumpUntil([&] { return frame.isVisible(); }, kHostWaitMs));
        indfileroad::AddMainframeProfile(*m_termora.app->GetPersistentData(), host.port());
        indfileroad::PlayConnectAndReceive([this] { return m_pcFile; });
        ASSERT_NE(indfileroad::Connect(frame, host), nullptr);

        m_closed.emplace(m_termora.root("pc"));
        ASSERT_TRUE(m_closed->Closed());
        m_boxes.push(platform::IDYES); // write the PC file in place
        for (const int answer : answers)
            m_boxes.push(answer);
        ASSERT_NO_FATAL_FAILURE(
            RoadPerson::ChooseFromMenu(frame, menuid::kHost, menuid::FileTransfer));
        ASSERT_TRUE(
            platform::pumpUntil([&] { return m_boxes.requests().size() >= count; }, kHostWaitMs))
            << Said().toStdString() << "; the host: " << host.failure();
        const auto said = m_boxes.requests();
        EXPECT_TRUE(
            said[0].text.contains(QStringLiteral("Write the download into the PC file itself?")))
            << said[0].text.toStdString();
        EXPECT_EQ(said[1].text, EndedShortText());
        EXPECT_EQ(said[1].style & platform::MB_TYPEMASK, platform::MB_OK);
    }

    // The boxes shown so far, for a failure's message.
    QString Said() const
    {
        QStringList texts;
        for (const auto& box : m_boxes.requests())
            texts.append(box.text);
        return QString::number(texts.size()) + QStringLiteral(" boxes: ") + texts.join(u'|');
    }

    // What the person reads when the transfer has ended short.
    QString EndedShortText() const
    {
        return QStringLiteral("File transfer did not complete: PC file %1 holds only the %2 bytes "
                              "received; its old content is lost.")
            .arg(m_pcFile)
            .arg(kBlocksBeforeTheEnd * kBlockBytes);
    }

    QString m_pcFile;
    std::optional<IndFileHost> m_host;
    testsupport::ScriptedMessageBoxes m_boxes;
    std::optional<EnvironmentGuard> m_temporary;
    std::optional<EnvironmentGuard> m_cache;
    std::optional<testsupport::ScopedClosedFolder> m_closed;
    OpenboxWindowManager m_windowManager;
    // Last: the program ends before its folders go.
    TermoraSandbox m_termora;
};

TEST_P(IndFileRoadTest, TheHostEndingAnInPlaceDownloadEarlyIsToldInABox)
{
    IndFileHost::Script script;
    script.cancelAfterBlocks = kBlocksBeforeTheEnd;
    ASSERT_NO_FATAL_FAILURE(DownloadCutShort(script, 2));
    EXPECT_FALSE(m_termora.frame->GetActiveSession()->Transfer().active);
    m_closed.reset();
    QFile pc(m_pcFile);
    ASSERT_TRUE(pc.open(QIODevice::ReadOnly));
    EXPECT_EQ(pc.readAll(), Download().left(kBlocksBeforeTheEnd * kBlockBytes));
}

TEST_P(IndFileRoadTest, AConnectionDroppingDuringAnInPlaceDownloadIsToldBeforeTheReconnectQuestion)
{
    IndFileHost::Script script;
    script.dropAfterBlocks = kBlocksBeforeTheEnd;
    // No to reconnecting.
    ASSERT_NO_FATAL_FAILURE(DownloadCutShort(script, 3, {platform::IDOK, platform::IDNO}));
    const auto said = m_boxes.requests();
    EXPECT_TRUE(said[2].text.startsWith(QStringLiteral("Session 1 disconnected by host")))
        << said[2].text.toStdString();
    EXPECT_EQ(said[2].style & platform::MB_TYPEMASK, platform::MB_YESNO);
}

INSTANTIATE_TEST_SUITE_P(Desktop, IndFileRoadTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "UnderOpenbox" : "BareXServer";
                         });

} // namespace indfile_road
