// The remote and local file panes as a person uses them, on a virtual X server against vsftpd
// and pyftpdlib on 127.0.0.1: the remote pane lists the folder, a double click opens a folder and
// the up button comes back, New Folder makes a folder whose name is typed in place, a rename in
// place renames it, Delete removes it, and a drag from the remote list to the local list
// downloads a file (and a drag back uploads one), each checked byte for byte. Keys, clicks and
// drags are real X events from xdotool.

#include "orvaneftp/engine/commands/CFtpCommandRunner.h"
#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/app/CFtpDocWindow.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/tests/FtpAppSandbox.h"
#include "orvaneftp/ui/CFtpButton.h"
#include "orvaneftp/ui/CLocalFileListCtrl.h"
#include "orvaneftp/ui/CLocalFileListView.h"
#include "orvaneftp/ui/CMainFrame.h"
#include "orvaneftp/ui/CRemoteFileListCtrl.h"
#include "orvaneftp/ui/CRemoteFileListView.h"
#include "orvaneftp/ui/FtpUiStrings.h"
#include "platform/MessagePump.h"
#include "platform/ModalDialog.h"
#include "tests/gui/XdoTool.h"
#include "tests/peers/PyftpdlibServer.h"
#include "tests/peers/VsftpdServer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr std::uint32_t kPeerWaitMs = 20000;
constexpr std::uint32_t kPaneWaitMs = 5000;

enum class Peer { Vsftpd, Pyftpdlib };

class OrvaneftpPanesTest : public ::testing::TestWithParam<Peer>, protected FtpAppSandbox
{
protected:
    void SetUp() override
    {
        if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();
        QString error;
        if (GetParam() == Peer::Vsftpd) {
            ASSERT_TRUE(m_vsftpd.start({VsftpdServer::Tls::Plain, false, true}, error))
                << error.toStdString();
            m_root = m_vsftpd.localRoot();
            m_port = m_vsftpd.port();
            m_user = m_vsftpd.userName();
            m_password = m_vsftpd.password();
        } else {
            ASSERT_TRUE(m_pyftpdlib.start(PyftpdlibServer::Tls::Plain, error)) << error.toStdString();
            m_root = m_pyftpdlib.root();
            m_port = m_pyftpdlib.port();
            m_user = m_pyftpdlib.userName();
            m_password = m_pyftpdlib.password();
        }
        ASSERT_TRUE(m_local.isValid());
        m_payload.resize(70000);
        for (char& byte : m_payload)
            byte = char(QRandomGenerator::global()->bounded(256));
        ASSERT_TRUE(WriteFile(m_root + "/payload.bin", m_payload));
        ASSERT_TRUE(QDir(m_root).mkpath("sub"));
        ASSERT_TRUE(WriteFile(m_root + "/sub/inner.txt", "inside\n"));
        // vsftpd's local user owns its folder; the files made here as root must be its too.
        if (GetParam() == Peer::Vsftpd) {
            ASSERT_EQ(QProcess::execute("chown", {"-R", m_user + ":", m_root}), 0);
        }

        InstallFtpUiStringTables();
        ASSERT_TRUE(app.InitInstance({}, 0));
        m_doc = std::make_unique<CFtpDoc>(app);
        m_window = std::make_unique<CFtpDocWindow>(app, *m_doc);
        m_commands = std::make_unique<CFtpCommandRunner>(app, *m_doc);
        m_frame = std::make_unique<CMainFrame>(app, *m_doc, *m_window);
        auto shown = m_window->onLogLine;
        m_window->onLogLine = [this, shown](int kind, int slot, const QString& text) {
            m_log << text;
            shown(kind, slot, text);
        };
        m_frame->resize(1000, 700);
        m_frame->show();
        ASSERT_TRUE(platform::pumpUntil([&] { return m_frame->isVisible(); }, kPaneWaitMs));
        ASSERT_TRUE(m_doc->SetLocalFolder(m_local.path()));
        // The deletion question is answered yes, as a user's OK.
        platform::setModalDialogHandler([](QDialog& dialog) {
            dialog.accept();
            return int(QDialog::Accepted);
        });
    }

    void TearDown() override
    {
        platform::setModalDialogHandler(nullptr);
        m_frame.reset();
        m_commands.reset();
        m_window.reset();
        m_doc.reset();
        m_vsftpd.stop();
        m_pyftpdlib.stop();
    }

    static bool WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void Connect()
    {
        m_slot = m_doc->AllocateSessionSlot();
        ASSERT_GE(m_slot, 0);
        CFtpPersistentSession& session = m_doc->Session(m_slot);
        session.ResetToDefaults();
        session.SetName(QStringLiteral("panes"));
        session.SetHost("127.0.0.1");
        session.SetPort(uint16_t(m_port));
        session.SetUser(m_user);
        session.SetPassword(m_password);
        // Transfers run in the background (no progress dialog), the list follows each change.
        session.SetOptionFlags(0, CFtpPersistentSession::kOptionPassive
                                      | CFtpPersistentSession::kOptionAutoRefresh
                                      | CFtpPersistentSession::kOptionTransferBinary | 0x200u
                                      | 0x20000u);
        m_doc->SetActiveSession(m_slot);
        m_doc->ConnectSession(session, false);
        ASSERT_TRUE(platform::pumpUntil([&] { return RemoteRow("payload.bin") >= 0; }, kPeerWaitMs))
            << Describe().toStdString();
    }

    // What the session and the list show, for failure messages.
    QString Describe()
    {
        CFtpPersistentSession& session = m_doc->Session(m_slot);
        QStringList listed;
        if (CSortedFileList* listing = m_doc->GetSessionListing(m_slot)) {
            for (int index = 0; index < listing->Count(); ++index)
                listed << listing->GetAt(index)->Name;
            listing->Release();
        }
        return QStringLiteral("folder '%1', listed folder '%2', listing [%3], list [%4], log:\n%5")
            .arg(session.m_currentFolder, session.m_listingFolder, listed.join(u','),
                 RemoteNames().join(u','), m_log.join(u'\n'));
    }

    // ---- A person's hands ----
    void act(const QStringList& arguments)
    {
        QString failure;
        ASSERT_TRUE(XdoTool::run(arguments, &failure)) << failure.toStdString();
    }
    void moveTo(const QPoint& at)
    {
        act({"mousemove", QString::number(at.x()), QString::number(at.y())});
    }
    void clickAt(const QPoint& at, int button = 1, int count = 1)
    {
        act({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "--repeat",
             QString::number(count), QString::number(button)});
    }
    void focusFrame()
    {
        act({"windowfocus", "--sync", QString::number(m_frame->winId())});
        ASSERT_TRUE(platform::pumpUntil([&] { return m_frame->isActiveWindow(); }, kPaneWaitMs));
    }

    CRemoteFileListCtrl& Remote() { return m_frame->RemoteList().List(m_slot); }
    CLocalFileListCtrl& Local() { return m_frame->LocalList().List(); }
    QStringList RemoteNames()
    {
        QStringList names;
        if (m_slot < 0)
            return names;
        for (int row = 0; row < Remote().Model().Count(); ++row)
            names << Remote().Model().At(row).cells[0];
        return names;
    }
    int RemoteRow(const QString& name) { return int(RemoteNames().indexOf(name)); }
    int LocalRow(const QString& name)
    {
        for (int row = 0; row < Local().Model().Count(); ++row) {
            if (Local().Model().At(row).cells[0] == name)
                return row;
        }
        return -1;
    }
    // The screen position of a row's name in a list's report view.
    static QPoint RowCentre(CFileListCtrl& list, int row)
    {
        QTreeView* view = list.ReportView();
        const QRect cell = view->visualRect(list.Model().index(row, 0));
        return view->viewport()->mapToGlobal(QPoint(cell.left() + 20, cell.center().y()));
    }
    // Drags with the left button from one screen point to another in small steps, in one run of
    // xdotool: the drag's own event loop runs until the button is let go.
    void dragFromTo(const QPoint& from, const QPoint& to)
    {
        QStringList arguments = {"mousemove", QString::number(from.x()), QString::number(from.y()),
                                 "mousedown", "1"};
        for (int step = 1; step <= 12; ++step) {
            const QPoint at = from + (to - from) * step / 12;
            arguments << "sleep" << "0.05" << "mousemove" << QString::number(at.x())
                      << QString::number(at.y());
        }
        arguments << "sleep" << "0.2" << "mouseup" << "1";
        act(arguments);
    }
    QString RemoteFolder() { return m_doc->Session(m_slot).m_currentFolder; }

    VsftpdServer m_vsftpd;
    PyftpdlibServer m_pyftpdlib;
    QString m_root;
    unsigned m_port = 0;
    QString m_user;
    QString m_password;
    QTemporaryDir m_local;
    QByteArray m_payload;
    QStringList m_log;
    int m_slot = -1;
    std::unique_ptr<CFtpDoc> m_doc;
    std::unique_ptr<CFtpDocWindow> m_window;
    std::unique_ptr<CFtpCommandRunner> m_commands;
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_P(OrvaneftpPanesTest, ListNavigateMakeRenameDeleteAndDragBothWays)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(focusFrame());
    const QString top = RemoteFolder();
    EXPECT_TRUE(RemoteNames().contains("sub"));
    EXPECT_EQ(Remote().Model().At(RemoteRow("payload.bin")).cells[1], "69KB");

    // A double click on the folder opens it; the up button comes back.
    ASSERT_NO_FATAL_FAILURE(clickAt(RowCentre(Remote(), RemoteRow("sub")), 1, 2));
    ASSERT_TRUE(platform::pumpUntil([&] { return RemoteNames() == QStringList({"inner.txt"}); },
                                    kPeerWaitMs))
        << RemoteNames().join(u',').toStdString();
    EXPECT_TRUE(RemoteFolder().endsWith("sub/")) << RemoteFolder().toStdString();
    CFtpButton& up = m_frame->RemoteList().UpButton(m_slot);
    ASSERT_TRUE(up.isVisible());
    ASSERT_NO_FATAL_FAILURE(clickAt(up.mapToGlobal(up.rect().center())));
    ASSERT_TRUE(platform::pumpUntil([&] { return RemoteRow("payload.bin") >= 0; }, kPeerWaitMs))
        << Describe().toStdString();
    EXPECT_EQ(RemoteFolder(), top);

    // New Folder from the context menu: the folder comes selected and in editing; the typed
    // name renames it.
    ASSERT_NO_FATAL_FAILURE(clickAt(RowCentre(Remote(), RemoteRow("payload.bin")), 3));
    QMenu* menu = nullptr;
    ASSERT_TRUE(platform::pumpUntil(
        [&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu != nullptr && menu->isVisible();
        },
        kPaneWaitMs));
    QAction* newFolder = m_frame->RemoteList().PaneAction(CFilePaneView::kNewFolder);
    const QString made = Remote().Listing()->NewFolderName();
    ASSERT_NO_FATAL_FAILURE(clickAt(menu->mapToGlobal(menu->actionGeometry(newFolder).center())));
    ASSERT_TRUE(platform::pumpUntil([&] { return RemoteRow(made) >= 0; }, kPeerWaitMs))
        << made.toStdString() << ": " << Describe().toStdString();
    EXPECT_TRUE(QFileInfo(m_root + u'/' + made).isDir());
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return Remote().IsEditing(); },
        kPaneWaitMs));
    ASSERT_NO_FATAL_FAILURE(act({"key", "ctrl+a"}));
    ASSERT_NO_FATAL_FAILURE(act({"type", "--delay", "20", "made by hand"}));
    ASSERT_NO_FATAL_FAILURE(act({"key", "Return"}));
    ASSERT_TRUE(platform::pumpUntil([&] { return RemoteRow("made by hand") >= 0; }, kPeerWaitMs))
        << RemoteNames().join(u',').toStdString();
    EXPECT_TRUE(QFileInfo(m_root + "/made by hand").isDir());
    EXPECT_FALSE(QFileInfo::exists(m_root + u'/' + made));

    // Delete removes the selected folder.
    ASSERT_NO_FATAL_FAILURE(clickAt(RowCentre(Remote(), RemoteRow("made by hand"))));
    ASSERT_NO_FATAL_FAILURE(act({"key", "Delete"}));
    ASSERT_TRUE(platform::pumpUntil([&] { return RemoteRow("made by hand") < 0; }, kPeerWaitMs))
        << RemoteNames().join(u',').toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_root + "/made by hand"));

    // A drag from the remote list to the local list downloads the file.
    const QPoint localArea = Local().ReportView()->viewport()->mapToGlobal(
        Local().ReportView()->viewport()->rect().center());
    ASSERT_NO_FATAL_FAILURE(dragFromTo(RowCentre(Remote(), RemoteRow("payload.bin")), localArea));
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return ReadFile(m_local.path() + "/payload.bin") == m_payload; }, kPeerWaitMs))
        << QFileInfo(m_local.path() + "/payload.bin").size();
    ASSERT_TRUE(platform::pumpUntil([&] { return LocalRow("payload.bin") >= 0; }, kPaneWaitMs));

    // And a local file dragged onto the remote list is uploaded.
    QByteArray upload = m_payload;
    std::reverse(upload.begin(), upload.end());
    ASSERT_TRUE(WriteFile(m_local.path() + "/upload.bin", upload));
    m_frame->LocalList().OnRefresh();
    ASSERT_GE(LocalRow("upload.bin"), 0);
    const QPoint remoteArea = Remote().ReportView()->viewport()->mapToGlobal(
        QPoint(Remote().ReportView()->viewport()->width() / 2,
               Remote().ReportView()->viewport()->height() - 10));
    ASSERT_NO_FATAL_FAILURE(dragFromTo(RowCentre(Local(), LocalRow("upload.bin")), remoteArea));
    ASSERT_TRUE(platform::pumpUntil([&] { return ReadFile(m_root + "/upload.bin") == upload; },
                                    kPeerWaitMs))
        << QFileInfo(m_root + "/upload.bin").size();
}

INSTANTIATE_TEST_SUITE_P(Peers, OrvaneftpPanesTest,
                         ::testing::Values(Peer::Vsftpd, Peer::Pyftpdlib),
                         [](const ::testing::TestParamInfo<Peer>& info) {
                             return info.param == Peer::Vsftpd ? "Vsftpd" : "Pyftpdlib";
                         });

} // namespace
