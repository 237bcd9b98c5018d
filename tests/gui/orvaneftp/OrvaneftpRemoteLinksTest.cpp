// Links and odd names in the remote pane as a person meets them, on a virtual X server against
// pure-ftpd and proftpd on 127.0.0.1. A link is no folder until the server changes into it: a
// link to a file is drawn as no folder, a double click views the file it leads to, a download
// fetches that file (the server's 150 reply gives no size there, and the link's own size in the
// listing is no measure of it), and a folder's links to files come whole; a link to a folder
// opens as that folder. A name of blanks only and one with a backslash are left out of the list
// and said so in the log, as the listing arrives. Keys and clicks are real X events from xdotool.

#include "orvaneftp/engine/tests/FtpAppSandbox.h"
#include "orvaneftp/ui/CRemoteFileListCtrl.h"
#include "orvaneftp/ui/CRemoteFileListView.h"
#include "orvaneftp/ui/CRemoteFileTreeCtrl.h"
#include "orvaneftp/ui/CRemoteFileTreeView.h"
#include "orvaneftp/ui/CShellImageLists.h"
#include "tests/gui/XdoTool.h"
#include "tests/gui/orvaneftp/OrvaneftpFrameBed.h"
#include "tests/gui/orvaneftp/OrvaneftpMenuWalk.h"
#include "tests/peers/ProftpdServer.h"
#include "tests/peers/PureFtpdServer.h"
#include "testsupport/ArgumentRecorder.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <memory>

// Named: the window tests are compiled together, and their own names stay apart.
namespace remotelinks {

constexpr std::uint32_t kPeerWaitMs = 20000;
constexpr std::uint32_t kPaneWaitMs = 5000;

enum class Peer { PureFtpd, Proftpd };

class OrvaneftpRemoteLinksTest : public ::testing::TestWithParam<Peer>, protected FtpAppSandbox
{
protected:
    void SetUp() override
    {
        if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();
        QString error;
        if (GetParam() == Peer::PureFtpd) {
            ASSERT_TRUE(m_pureftpd.start(error)) << error.toStdString();
            m_root = m_pureftpd.root();
            m_port = m_pureftpd.port();
            m_user = m_pureftpd.userName();
            m_password = m_pureftpd.password();
        } else {
            ASSERT_TRUE(m_proftpd.start({}, error)) << error.toStdString();
            m_root = m_proftpd.root();
            m_port = m_proftpd.port();
            m_user = ProftpdServer::userName();
            m_password = ProftpdServer::password();
        }
        ASSERT_TRUE(m_local.isValid());
        ASSERT_NO_FATAL_FAILURE(m_bed.Open(app, m_local.path()));
    }

    void TearDown() override
    {
        m_bed.Close();
        m_pureftpd.stop();
        m_proftpd.stop();
    }

    // Writes the server's file, in a folder made as needed.
    bool Put(const QString& name, const QByteArray& bytes) const
    {
        const QString path = m_root + u'/' + name;
        return QDir().mkpath(QFileInfo(path).path()) && testfiles::writeBytes(path, bytes);
    }
    QByteArray Local(const QString& name) const { return testfiles::readBytes(m_local.filePath(name)); }

    // Connects a session to the server (transfers in the background, sub-folders included) and
    // waits until the list shows the name.
    void Connect(const QString& shown)
    {
        m_slot = m_bed.Connect(QStringLiteral("links"), m_port, m_user, m_password,
                               CFtpPersistentSession::kOptionAutoRefresh
                                   | CFtpPersistentSession::kOptionTransferBinary | 0x100u | 0x200u);
        ASSERT_GE(m_slot, 0);
        ASSERT_TRUE(platform::pumpUntil([&] { return Row(shown) >= 0 && SessionIdle(); }, kPeerWaitMs))
            << Describe();
    }

    std::string Describe() const
    {
        return QStringLiteral("list [%1], log:\n%2").arg(Names().join(u','), m_log.join(u'\n')).toStdString();
    }

    CRemoteFileListCtrl& Remote() const { return m_frame->RemoteList().List(m_slot); }
    QStringList Names() const
    {
        QStringList names;
        for (int row = 0; m_slot >= 0 && row < Remote().Model().Count(); ++row)
            names << Remote().Model().At(row).cells[0];
        return names;
    }
    int Row(const QString& name) const { return int(Names().indexOf(name)); }
    QString RemoteFolder() const { return m_doc->Session(m_slot).m_currentFolder; }
    bool SessionIdle() const { return !m_doc->Session(m_slot).IsBusy(); }

    // ---- A person's hands ----
    void act(const QStringList& arguments) { XdoAct(arguments); }
    void focusFrame()
    {
        act({"windowfocus", "--sync", QString::number(m_frame->winId())});
        ASSERT_TRUE(platform::pumpUntil([&] { return m_frame->isActiveWindow(); }, kPaneWaitMs));
    }
    // Clicks the row's name (twice for a double click).
    void clickRow(const QString& name, int count = 1)
    {
        const int row = Row(name);
        ASSERT_GE(row, 0) << name.toStdString() << " " << Describe();
        QTreeView* view = Remote().ReportView();
        const QRect cell = view->visualRect(Remote().Model().index(row, 0));
        const QPoint at = view->viewport()->mapToGlobal(QPoint(cell.left() + 20, cell.center().y()));
        act({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "--repeat",
             QString::number(count), "1"});
    }
    // Selects the row and downloads it with Ctrl+D; waits until the queue's run has ended.
    void download(const QString& name)
    {
        const qsizetype before = m_log.filter(kStatistics).size();
        ASSERT_NO_FATAL_FAILURE(clickRow(name));
        ASSERT_TRUE(platform::pumpUntil([&] { return Remote().SelectedRows() == std::vector<int>{Row(name)}; },
                                        kPaneWaitMs));
        ASSERT_NO_FATAL_FAILURE(act({"key", "ctrl+d"}));
        ASSERT_TRUE(platform::pumpUntil([&] { return m_log.filter(kStatistics).size() > before; }, kPeerWaitMs))
            << Describe();
    }

    static inline const QRegularExpression kStatistics{QStringLiteral("bytes transferred in")};

    PureFtpdServer m_pureftpd;
    ProftpdServer m_proftpd;
    QString m_root;
    unsigned m_port = 0;
    QString m_user;
    QString m_password;
    QTemporaryDir m_local;
    int m_slot = -1;
    OrvaneftpFrameBed m_bed;
    QStringList& m_log = m_bed.log;
    std::unique_ptr<CFtpDoc>& m_doc = m_bed.doc;
    std::unique_ptr<CMainFrame>& m_frame = m_bed.frame;
};

// "plain004" holds 2 bytes: fewer than its name, which is the length a link to it lists.
TEST_P(OrvaneftpRemoteLinksTest, ALinkIsAFolderOnlyWhenTheServerChangesIntoIt)
{
    ASSERT_TRUE(Put("links/plain004", "12"));
    ASSERT_TRUE(QFile::link("plain004", m_root + "/links/link004"));
    ASSERT_TRUE(QFile::link("links/plain004", m_root + "/tofile"));
    ASSERT_TRUE(QFile::link("links", m_root + "/todir"));
    QTemporaryDir programs;
    const testsupport::ArgumentRecorder viewer(programs.path(), QStringLiteral("viewer"));
    app.SetOption(COrvaneftpApp::kViewApp, viewer.Program());
    ASSERT_NO_FATAL_FAILURE(Connect(QStringLiteral("tofile")));
    ASSERT_NO_FATAL_FAILURE(focusFrame());

    // Neither link is drawn as a folder (nor with its own size), and the folder tree shows
    // neither; the real folder is drawn as one.
    QStringList treeNames;
    for (QTreeWidgetItemIterator it(&m_frame->RemoteTree().Tree(m_slot)); *it != nullptr; ++it)
        treeNames << (*it)->text(0);
    for (const char* name : {"tofile", "todir"}) {
        EXPECT_NE(Remote().Model().At(Row(name)).icon, CShellImageLists::kFolderClosed) << name;
        EXPECT_EQ(Remote().Model().At(Row(name)).cells[1], QString()) << name;
        EXPECT_FALSE(treeNames.contains(name)) << treeNames.join(u',').toStdString();
    }
    EXPECT_EQ(Remote().Model().At(Row("links")).icon, CShellImageLists::kFolderClosed);
    EXPECT_TRUE(treeNames.contains("links")) << treeNames.join(u',').toStdString();

    // Downloaded, the link brings the file; a folder brings its link to a file whole.
    ASSERT_NO_FATAL_FAILURE(download(QStringLiteral("tofile")));
    EXPECT_TRUE(QFileInfo(m_local.filePath("tofile")).isFile()) << Describe();
    EXPECT_EQ(Local("tofile"), "12") << Describe();
    ASSERT_NO_FATAL_FAILURE(download(QStringLiteral("links")));
    EXPECT_EQ(Local("links/plain004"), "12") << Describe();
    EXPECT_EQ(Local("links/link004"), "12") << Describe();
    EXPECT_TRUE(m_log.filter("not completed").isEmpty()) << Describe();
    // Each run says its rate, over the whole seconds it shows: 0 for a run of 0 seconds, else
    // the bytes over them.
    static const QRegularExpression rate(
        QStringLiteral("transferred in (.*) \\((\\d+\\.\\d) K?bytes/sec\\.\\)$"));
    for (const QString& line : m_log.filter(kStatistics)) {
        const QRegularExpressionMatch match = rate.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        EXPECT_EQ(match.captured(2) == "0.0", match.captured(1) == "0 sec") << line.toStdString();
    }

    // A double click on the link to a file views that file, asking the server once whether it
    // is a folder.
    const qsizetype beforeView = m_log.size();
    ASSERT_NO_FATAL_FAILURE(clickRow(QStringLiteral("tofile"), 2));
    ASSERT_TRUE(platform::pumpUntil([&] { return viewer.Recorded(); }, kPeerWaitMs)) << Describe();
    const QStringList viewed = viewer.WaitForRecord();
    ASSERT_FALSE(viewed.isEmpty()) << Describe();
    EXPECT_EQ(testfiles::readBytes(viewed.first()), "12") << viewed.first().toStdString();
    ASSERT_TRUE(platform::pumpUntil([&] { return SessionIdle(); }, kPeerWaitMs));
    const QStringList viewing = m_log.mid(beforeView);
    EXPECT_EQ(viewing.filter(QRegularExpression("^CWD .*tofile/?$")).size(), 1) << Describe();
    EXPECT_EQ(viewing.filter(QRegularExpression("^550 ")).size(), 1) << Describe();

    // A double click on the link to a folder opens the folder.
    ASSERT_NO_FATAL_FAILURE(clickRow(QStringLiteral("todir"), 2));
    ASSERT_TRUE(platform::pumpUntil([&] { return Row("plain004") >= 0 && Row("link004") >= 0; }, kPeerWaitMs))
        << Describe();
    EXPECT_TRUE(RemoteFolder().endsWith("todir/")) << RemoteFolder().toStdString();
}

// Names the client will not take are said so, each, when the listing arrives.
TEST_P(OrvaneftpRemoteLinksTest, ANameOfBlanksAndOneWithABackslashAreRefusedAndLogged)
{
    for (const char* name : {"   ", "back\\slash.txt", "ok.txt"})
        ASSERT_TRUE(Put(QString::fromLatin1(name), "x"));
    ASSERT_NO_FATAL_FAILURE(Connect(QStringLiteral("ok.txt")));
    EXPECT_EQ(Names(), QStringList({"ok.txt"}));
    EXPECT_EQ(m_log.filter("Refused the remote name '   ': it has nothing but blanks").size(), 1) << Describe();
    EXPECT_EQ(m_log.filter("Refused the remote name 'back\\slash.txt': it would leave the target folder").size(), 1)
        << Describe();
}

INSTANTIATE_TEST_SUITE_P(Peers, OrvaneftpRemoteLinksTest, ::testing::Values(Peer::PureFtpd, Peer::Proftpd),
                         [](const auto& info) {
                             return std::string(info.param == Peer::PureFtpd ? "PureFtpd" : "Proftpd");
                         });

} // namespace remotelinks
