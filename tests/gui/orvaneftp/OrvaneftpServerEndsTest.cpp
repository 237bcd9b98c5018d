// What the Orvaneftp window shows when a session ends, as a person meets it on a virtual X server
// against vsftpd and proftpd on 127.0.0.1. A server that ends the session (vsftpd hangs up an
// idle one after its time-out with "421 Timeout.", proftpd's session process dies) leaves the
// title saying the session is disconnected, as the panes say "Not connected", while its tab and
// the View menu's list keep its name, once; File > Reconnect connects it again. A folder
// downloaded with its sub-folders leaves the remote tree as the server listed it, through File >
// Disconnect and File > Reconnect, each row leading to the folder it names. Keys, clicks and menu
// choices are real X events from xdotool.

#include "orvaneftp/engine/tests/FtpAppSandbox.h"
#include "orvaneftp/ui/CFtpEdit.h"
#include "orvaneftp/ui/COutputTabs.h"
#include "orvaneftp/ui/COutputView.h"
#include "orvaneftp/ui/CRemoteFileListCtrl.h"
#include "orvaneftp/ui/CRemoteFileListView.h"
#include "orvaneftp/ui/CRemoteFileTreeCtrl.h"
#include "orvaneftp/ui/CRemoteFileTreeView.h"
#include "orvaneftp/ui/CSessionCommands.h"
#include "tests/gui/XdoTool.h"
#include "tests/gui/orvaneftp/OrvaneftpFrameBed.h"
#include "tests/gui/orvaneftp/OrvaneftpMenuWalk.h"
#include "tests/peers/ProftpdServer.h"
#include "tests/peers/VsftpdServer.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

// Named: the window tests are compiled together, and their own names stay apart.
namespace serverends {

constexpr std::uint32_t kPeerWaitMs = 20000;
constexpr std::uint32_t kPaneWaitMs = 5000;

class OrvaneftpServerEndsTest : public ::testing::Test, protected FtpAppSandbox
{
protected:
    void SetUp() override
    {
        if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();
        ASSERT_TRUE(m_local.isValid());
        ASSERT_NO_FATAL_FAILURE(m_bed.Open(app, m_local.path()));
    }

    void TearDown() override
    {
        m_bed.Close();
        m_vsftpd.stop();
        m_proftpd.stop();
    }

    // The session, named, connected to proftpd (or to vsftpd's local user) with the options;
    // back once the window shows it connected and its folder listed.
    void Connect(const QString& name, bool vsftpd, uint32_t options)
    {
        m_name = name;
        m_slot = vsftpd ? m_bed.Connect(name, m_vsftpd.port(), m_vsftpd.userName(), m_vsftpd.password(), options)
                        : m_bed.Connect(name, m_proftpd.port(), ProftpdServer::userName(),
                                        ProftpdServer::password(), options);
        ASSERT_GE(m_slot, 0);
        ASSERT_TRUE(platform::pumpUntil([&] { return ShownConnected(); }, kPeerWaitMs)) << Describe();
    }

    QString Title() const { return m_frame->windowTitle(); }
    std::string Tab() const { return m_frame->OutputView().Tabs().tabText(m_slot).toStdString(); }
    std::string SessionsMenu() const { return m_doc->SessionsMenuItems().join(u'|').toStdString(); }
    QString ListCaption() const { return m_frame->RemoteList().Caption(m_slot).text(); }
    QString TreeCaption() const { return m_frame->RemoteTree().Caption(m_slot).text(); }
    bool Idle() const { return !m_doc->Session(m_slot).IsBusy(); }
    bool ShownConnected() const
    {
        return Title().startsWith(m_name + " (connected) - ") && ListCaption().endsWith("(connected)") && Idle();
    }
    bool ShownDisconnected() const
    {
        return Title().startsWith(m_name + " (disconnected) - ") && ListCaption().endsWith("(Not connected)");
    }

    CRemoteFileListCtrl& Remote() const { return m_frame->RemoteList().List(m_slot); }
    CRemoteFileTreeCtrl& Tree() const { return m_frame->RemoteTree().Tree(m_slot); }
    QStringList Names() const
    {
        QStringList names;
        for (int row = 0; row < Remote().Model().Count(); ++row)
            names << Remote().Model().At(row).cells[0];
        return names;
    }
    int Row(const QString& name) const { return int(Names().indexOf(name)); }
    std::string RemoteFolder() const { return m_doc->Session(m_slot).m_currentFolder.toStdString(); }

    // The tree's rows a person sees (not those under a collapsed folder), two blanks a level.
    std::string Rows() const
    {
        QStringList rows;
        for (QTreeWidgetItemIterator it(&Tree()); *it != nullptr; ++it) {
            int depth = 0;
            bool shown = true;
            for (const QTreeWidgetItem* above = (*it)->parent(); above != nullptr; above = above->parent()) {
                shown = shown && above->isExpanded();
                ++depth;
            }
            if (shown)
                rows << QString(2 * depth, u' ') + (*it)->text(0);
        }
        return rows.join(u'|').toStdString();
    }
    QPoint TreeRowCentre(const QString& text) const
    {
        for (QTreeWidgetItemIterator it(&Tree()); *it != nullptr; ++it) {
            if ((*it)->text(0) == text) {
                const QRect cell = Tree().visualItemRect(*it);
                return Tree().viewport()->mapToGlobal(QPoint(cell.left() + 10, cell.center().y()));
            }
        }
        ADD_FAILURE() << "no row " << text.toStdString() << "\n" << Describe();
        return QPoint();
    }

    std::string Describe() const
    {
        return QStringLiteral("title '%1', tab '%2', list '%3' [%4], tree '%5' [%6], log:\n%7")
            .arg(Title(), QString::fromStdString(Tab()), ListCaption(), Names().join(u','), TreeCaption(),
                 QString::fromStdString(Rows()), m_log.join(u'\n'))
            .toStdString();
    }

    void Choose(std::uint32_t id)
    {
        ASSERT_NO_FATAL_FAILURE(XdoAct({"windowfocus", "--sync", QString::number(m_frame->winId())}));
        ASSERT_NO_FATAL_FAILURE(ChooseMenuItem(*m_frame, "File", id, kPaneWaitMs));
    }

    VsftpdServer m_vsftpd;
    ProftpdServer m_proftpd;
    QTemporaryDir m_local;
    QString m_name;
    int m_slot = -1;
    OrvaneftpFrameBed m_bed;
    QStringList& m_log = m_bed.log;
    std::unique_ptr<CFtpDoc>& m_doc = m_bed.doc;
    std::unique_ptr<CMainFrame>& m_frame = m_bed.frame;
};

enum class End { IdleTimeOut, ProcessKilled };

class OrvaneftpServerEndsSessionTest : public OrvaneftpServerEndsTest, public ::testing::WithParamInterface<End>
{
};

TEST_P(OrvaneftpServerEndsSessionTest, TheTitleSaysWhatThePanesSayAndTheTabKeepsTheName)
{
    const bool idle = GetParam() == End::IdleTimeOut;
    QString error;
    if (idle) {
        VsftpdServer::Options options{VsftpdServer::Tls::Plain, false, true};
        options.idleSeconds = 3;
        ASSERT_TRUE(m_vsftpd.start(options, error)) << error.toStdString();
    } else {
        ASSERT_TRUE(m_proftpd.start({}, error)) << error.toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(Connect("ends", idle, CFtpPersistentSession::kOptionTransferBinary));
    EXPECT_EQ(Tab(), "ends") << Describe();

    if (!idle) {
        ASSERT_GE(m_proftpd.killSessions(), 1);
    }
    ASSERT_TRUE(platform::pumpUntil([&] { return ShownDisconnected(); }, kPeerWaitMs)) << Describe();
    if (idle) {
        EXPECT_FALSE(m_log.filter(QRegularExpression("^421 ")).isEmpty()) << Describe();
    }
    EXPECT_TRUE(TreeCaption().endsWith("(Not connected)")) << Describe();
    EXPECT_EQ(Tab(), "ends") << Describe();
    EXPECT_EQ(SessionsMenu(), "&1 ends");

    ASSERT_NO_FATAL_FAILURE(Choose(CSessionCommands::kReconnect));
    EXPECT_TRUE(platform::pumpUntil([&] { return ShownConnected(); }, kPeerWaitMs)) << Describe();
    EXPECT_EQ(Tab(), "ends") << Describe();
    EXPECT_EQ(SessionsMenu(), "&1 ends");
}

INSTANTIATE_TEST_SUITE_P(Ends, OrvaneftpServerEndsSessionTest, ::testing::Values(End::IdleTimeOut, End::ProcessKilled),
                         [](const auto& info) {
                             return std::string(info.param == End::IdleTimeOut ? "VsftpdIdleTimeOut"
                                                                               : "ProftpdProcessKilled");
                         });

TEST_F(OrvaneftpServerEndsTest, AfterAFolderDownloadTheTreeShowsOnlyWhatTheServerListed)
{
    QString error;
    ASSERT_TRUE(m_proftpd.start({}, error)) << error.toStdString();
    const QString root = m_proftpd.root();
    for (const char* name : {"utf8/sub/deep.txt", "utf8/top.txt", "big/file.bin"}) {
        const QString path = root + u'/' + name;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()) && testfiles::writeBytes(path, name));
    }
    ASSERT_TRUE(QDir().mkpath(root + "/other"));
    // Sub-folders included; the download runs in the window, under its Copy Files progress.
    ASSERT_NO_FATAL_FAILURE(Connect("tree", false, CFtpPersistentSession::kOptionTransferBinary | 0x100u));
    const std::string top = RemoteFolder();
    const std::string listed = Rows();
    ASSERT_EQ(listed, "127.0.0.1|  big|  other|  utf8") << Describe();

    // The folder picked in the list and downloaded with its sub-folder.
    const QRect cell = Remote().ReportView()->visualRect(Remote().Model().index(Row("utf8"), 0));
    ASSERT_NO_FATAL_FAILURE(ClickAtScreen(
        Remote().ReportView()->viewport()->mapToGlobal(QPoint(cell.left() + 20, cell.center().y()))));
    ASSERT_TRUE(platform::pumpUntil([&] { return Remote().SelectedRows() == std::vector<int>{Row("utf8")}; },
                                    kPaneWaitMs));
    ASSERT_NO_FATAL_FAILURE(XdoAct({"key", "ctrl+d"}));
    ASSERT_TRUE(platform::pumpUntil([&] { return !m_log.filter("bytes transferred in").isEmpty() && Idle(); },
                                    kPeerWaitMs))
        << Describe();
    ASSERT_EQ(testfiles::readBytes(m_local.filePath("utf8/sub/deep.txt")), "utf8/sub/deep.txt") << Describe();

    ASSERT_NO_FATAL_FAILURE(Choose(CSessionCommands::kDisconnect));
    ASSERT_TRUE(platform::pumpUntil([&] { return ShownDisconnected(); }, kPeerWaitMs)) << Describe();
    EXPECT_EQ(Rows(), listed) << Describe();

    ASSERT_NO_FATAL_FAILURE(Choose(CSessionCommands::kReconnect));
    ASSERT_TRUE(platform::pumpUntil([&] { return ShownConnected(); }, kPeerWaitMs)) << Describe();
    EXPECT_EQ(Rows(), listed) << Describe();
    EXPECT_EQ(RemoteFolder(), top);

    // A row leads to the folder it names.
    ASSERT_NO_FATAL_FAILURE(ClickAtScreen(TreeRowCentre("big")));
    EXPECT_TRUE(platform::pumpUntil([&] { return Names() == QStringList({"file.bin"}) && Idle(); }, kPeerWaitMs))
        << Describe();
    EXPECT_EQ(RemoteFolder(), top + "big/");
    EXPECT_TRUE(m_log.filter(QRegularExpression("^550 ")).isEmpty()) << Describe();
}

} // namespace serverends
