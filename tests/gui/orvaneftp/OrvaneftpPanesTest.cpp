// The remote and local file panes as a person uses them, on a virtual X server against vsftpd
// and pyftpdlib on 127.0.0.1: the remote pane lists the folder, a double click opens a folder and
// the up button comes back, New Folder makes a folder whose name is typed in place, a rename in
// place renames it, Delete removes it, and a drag from the remote list to the local list
// downloads a file (and a drag back uploads one), each checked byte for byte. The toolbar's pane
// commands act on the pane that has the focus; a download onto files that exist asks whether to
// replace them; File > Exit asks for the connected session and sends QUIT. Keys, clicks and drags
// are real X events from xdotool.

#include "orvaneftp/engine/commands/CFtpCommandRunner.h"
#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/app/CFtpDocWindow.h"
#include "orvaneftp/engine/app/FtpCommandIds.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/transfer/CFtpQueue.h"
#include "orvaneftp/engine/transfer/CFtpQueueFile.h"
#include "orvaneftp/engine/tests/FtpAppSandbox.h"
#include "orvaneftp/ui/CFileOverwriteDialog.h"
#include "orvaneftp/ui/CFtpButton.h"
#include "orvaneftp/ui/CFtpToolBar.h"
#include "orvaneftp/ui/CLocalFileListCtrl.h"
#include "orvaneftp/ui/CLocalFileListView.h"
#include "orvaneftp/ui/CLocalFileTreeView.h"
#include "orvaneftp/ui/CMainFrame.h"
#include "orvaneftp/ui/CRemoteFileListCtrl.h"
#include "orvaneftp/ui/CRemoteFileListView.h"
#include "orvaneftp/ui/CRemoteFileTreeView.h"
#include "orvaneftp/ui/FtpUiStrings.h"
#include "platform/MessagePump.h"
#include "platform/ModalDialog.h"
#include "tests/gui/ShownOnServer.h"
#include "tests/gui/XdoTool.h"
#include "tests/gui/orvaneftp/OrvaneftpFrameBed.h"
#include "tests/gui/orvaneftp/OrvaneftpMenuWalk.h"
#include "tests/peers/PyftpdlibServer.h"
#include "tests/peers/VsftpdServer.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QMenu>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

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
            VsftpdServer::Options options{VsftpdServer::Tls::Plain, false, true};
            options.localMaxRate = m_maxRate;
            ASSERT_TRUE(m_vsftpd.start(options, error)) << error.toStdString();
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

        ASSERT_NO_FATAL_FAILURE(m_bed.Open(app, m_local.path()));
        // The deletion question is answered yes, as a user's OK.
        platform::setModalDialogHandler([](QDialog& dialog) {
            dialog.accept();
            return int(QDialog::Accepted);
        });
    }

    void TearDown() override
    {
        platform::setModalDialogHandler(nullptr);
        m_bed.Close();
        m_vsftpd.stop();
        m_pyftpdlib.stop();
    }

    // Dialogs are accepted with the answer (as it is when they open) written in their edit field;
    // their names are added to asked.
    static void AnswerWithText(QStringList& asked, const QString& answer)
    {
        platform::setModalDialogHandler([&asked, &answer](QDialog& dialog) {
            asked << dialog.objectName();
            if (auto* field = dialog.findChild<QLineEdit*>())
                field->setText(answer);
            dialog.accept();
            return int(QDialog::Accepted);
        });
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
        // Transfers run in the background (no progress dialog), the list follows each change.
        m_slot = m_bed.Connect(QStringLiteral("panes"), m_port, m_user, m_password,
                               CFtpPersistentSession::kOptionAutoRefresh
                                   | CFtpPersistentSession::kOptionTransferBinary | 0x200u | 0x20000u);
        ASSERT_GE(m_slot, 0);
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
    void act(const QStringList& arguments) { XdoAct(arguments); }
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
    void dragFromTo(const QPoint& from, const QPoint& to) { DragAtScreen(from, to); }
    // Right-clicks the row and clicks the action in the menu that opens.
    void chooseFromRowMenu(CFileListCtrl& list, int row, QAction* action)
    {
        ASSERT_NO_FATAL_FAILURE(chooseFromMenuAt(RowCentre(list, row), action));
    }
    // Right-clicks the screen point and clicks the action, enabled, in the menu that opens.
    void chooseFromMenuAt(const QPoint& at, QAction* action)
    {
        ASSERT_NE(action, nullptr);
        ASSERT_NO_FATAL_FAILURE(clickAt(at, 3));
        QMenu* menu = nullptr;
        ASSERT_TRUE(platform::pumpUntil(
            [&] {
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return menu != nullptr && menu->isVisible();
            },
            kPaneWaitMs));
        ASSERT_TRUE(menu->actions().contains(action)) << action->text().toStdString();
        ASSERT_TRUE(action->isEnabled()) << action->text().toStdString();
        ASSERT_NO_FATAL_FAILURE(clickAt(menu->mapToGlobal(menu->actionGeometry(action).center())));
    }
    QString RemoteFolder() { return m_doc->Session(m_slot).m_currentFolder; }
    // Clicks the Standard toolbar's button of the command.
    void clickToolButton(int32_t command)
    {
        CFtpToolBar* bar = m_frame->GetStandardToolBar();
        ASSERT_NE(bar, nullptr);
        for (int index = 0; index < bar->ButtonCount(); ++index) {
            if (bar->Button(index).command != command)
                continue;
            QToolButton* button = bar->ButtonWidget(index);
            ASSERT_NE(button, nullptr);
            ASSERT_TRUE(button->isVisible()) << command;
            clickAt(button->mapToGlobal(button->rect().center()));
            return;
        }
        FAIL() << "no toolbar button " << command;
    }
    // Opens the menu of the title and clicks its item with the command id.
    void choose(const QString& title, std::uint32_t id)
    {
        ASSERT_NO_FATAL_FAILURE(focusFrame());
        ASSERT_NO_FATAL_FAILURE(ChooseMenuItem(*m_frame, title, id, kPaneWaitMs));
    }
    bool LocalExists(const QString& name) { return QFileInfo::exists(m_local.path() + u'/' + name); }
    bool RemoteExists(const QString& name) { return QFileInfo::exists(m_root + u'/' + name); }

    // The most bytes a second vsftpd sends; 0 without a limit.
    unsigned m_maxRate = 0;
    VsftpdServer m_vsftpd;
    PyftpdlibServer m_pyftpdlib;
    QString m_root;
    unsigned m_port = 0;
    QString m_user;
    QString m_password;
    QTemporaryDir m_local;
    QByteArray m_payload;
    int m_slot = -1;
    OrvaneftpFrameBed m_bed;
    QStringList& m_log = m_bed.log;
    std::unique_ptr<CFtpDoc>& m_doc = m_bed.doc;
    std::unique_ptr<CMainFrame>& m_frame = m_bed.frame;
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
    QAction* newFolder = m_frame->RemoteList().PaneAction(CFilePaneView::kNewFolder);
    const QString made = Remote().Listing()->NewFolderName();
    ASSERT_NO_FATAL_FAILURE(chooseFromMenuAt(RowCentre(Remote(), RemoteRow("payload.bin")), newFolder));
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

TEST_P(OrvaneftpPanesTest, ToolbarPaneCommandsActOnThePaneThatHasTheFocus)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_TRUE(WriteFile(m_local.path() + "/local.txt", "here\n"));
    m_frame->LocalList().OnRefresh();
    ASSERT_GE(LocalRow("local.txt"), 0);
    ASSERT_NO_FATAL_FAILURE(focusFrame());
    // A file selected in each list, the local one last: the focus is in the local list.
    ASSERT_NO_FATAL_FAILURE(clickAt(RowCentre(Remote(), RemoteRow("payload.bin"))));
    ASSERT_NO_FATAL_FAILURE(clickAt(RowCentre(Local(), LocalRow("local.txt"))));
    ASSERT_TRUE(platform::pumpUntil([&] { return m_frame->FocusIndex() == CMainFrame::kLocalList; },
                                    kPaneWaitMs));

    // Delete moves the local file to the trash (asked once); the server's file stays.
    testsupport::ScriptedMessageBoxes boxes({platform::IDYES});
    ASSERT_NO_FATAL_FAILURE(clickToolButton(CFilePaneView::kDelete));
    ASSERT_TRUE(platform::pumpUntil([&] { return !LocalExists("local.txt"); }, kPaneWaitMs));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, "Move 'local.txt' to the trash?");
    EXPECT_TRUE(RemoteExists("payload.bin"));
    EXPECT_FALSE(m_log.join(u'\n').contains("DELE ")) << m_log.join(u'\n').toStdString();

    // New Folder makes the folder here, not on the server.
    const QStringList remoteBefore = QDir(m_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_NO_FATAL_FAILURE(clickToolButton(CFilePaneView::kNewFolder));
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return !QDir(m_local.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty(); },
        kPaneWaitMs));
    ASSERT_NO_FATAL_FAILURE(act({"key", "Escape"}));
    platform::pumpUntil([] { return false; }, 300);
    EXPECT_EQ(QDir(m_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot), remoteBefore);
    EXPECT_FALSE(m_log.join(u'\n').contains("MKD ")) << m_log.join(u'\n').toStdString();

    // With the focus in the remote list the same button deletes the server's file.
    ASSERT_NO_FATAL_FAILURE(clickAt(RowCentre(Remote(), RemoteRow("payload.bin"))));
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return m_frame->FocusIndex() == CMainFrame::kRemoteList; }, kPaneWaitMs));
    const QStringList localBefore = QDir(m_local.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    ASSERT_NO_FATAL_FAILURE(clickToolButton(CFilePaneView::kDelete));
    ASSERT_TRUE(platform::pumpUntil([&] { return !RemoteExists("payload.bin"); }, kPeerWaitMs))
        << Describe().toStdString();
    EXPECT_EQ(QDir(m_local.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), localBefore);
}

// The Edit menu reaches the focused pane's commands: Select all files picks the files and not the
// folders; Change Folder, from the menu and from Ctrl+L, takes a typed folder.
TEST_P(OrvaneftpPanesTest, EditMenuAndCtrlLReachSelectAllFilesAndChangeFolder)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    const QString typed = m_local.path() + "/typed";
    ASSERT_TRUE(QDir().mkpath(typed));
    ASSERT_TRUE(WriteFile(m_local.path() + "/one.txt", "1"));
    ASSERT_TRUE(WriteFile(m_local.path() + "/two.txt", "2"));
    m_frame->LocalList().OnRefresh();
    ASSERT_GE(LocalRow("one.txt"), 0);
    ASSERT_NO_FATAL_FAILURE(focusFrame());
    ASSERT_NO_FATAL_FAILURE(clickAt(RowCentre(Local(), LocalRow("one.txt"))));
    ASSERT_TRUE(platform::pumpUntil([&] { return m_frame->FocusIndex() == CMainFrame::kLocalList; },
                                    kPaneWaitMs));

    const auto selected = [&] {
        QStringList names;
        for (const QModelIndex& row : Local().ReportView()->selectionModel()->selectedRows())
            names << row.data().toString();
        names.sort();
        return names;
    };
    ASSERT_NO_FATAL_FAILURE(choose("Edit", CFilePaneView::kSelectAllFiles));
    EXPECT_TRUE(platform::pumpUntil(
        [&] { return selected() == QStringList({"one.txt", "two.txt"}); }, kPaneWaitMs))
        << selected().join(u',').toStdString();

    // Change Folder from the menu, then from its key: the dialog opens, and the folder written
    // in its field is taken.
    QString answer;
    QStringList asked;
    AnswerWithText(asked, answer);
    answer = typed;
    ASSERT_NO_FATAL_FAILURE(choose("Edit", CFilePaneView::kChangeFolder));
    EXPECT_TRUE(platform::pumpUntil([&] { return m_doc->GetLocalFolder() == typed + u'/'; }, kPaneWaitMs))
        << m_doc->GetLocalFolder().toStdString();
    ASSERT_NO_FATAL_FAILURE(clickAt(Local().ReportView()->viewport()->mapToGlobal(QPoint(5, 5))));
    ASSERT_TRUE(platform::pumpUntil([&] { return m_frame->FocusIndex() == CMainFrame::kLocalList; },
                                    kPaneWaitMs));
    answer = m_local.path();
    ASSERT_NO_FATAL_FAILURE(act({"key", "ctrl+l"}));
    EXPECT_TRUE(platform::pumpUntil([&] { return m_doc->GetLocalFolder() == m_local.path() + u'/'; },
                                    kPaneWaitMs))
        << m_doc->GetLocalFolder().toStdString();
    EXPECT_EQ(asked, QStringList({"CChangeFolderDialog", "CChangeFolderDialog"}));
}

TEST_P(OrvaneftpPanesTest, FileMenuModesAndTheTreesContextMenusReachTheirCommands)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    const uint32_t modes = CFtpDoc::kModeAuto | CFtpDoc::kModeText | CFtpDoc::kModeBinary;
    const auto mode = [&] { return m_doc->Session(m_slot).Profile().optionFlags & modes; };
    const struct
    {
        std::uint32_t item;
        uint32_t mode;
    } choices[] = {{ftpcommand::ActionTextMode, CFtpDoc::kModeText},
                   {ftpcommand::ActionBinaryMode, CFtpDoc::kModeBinary}};
    for (const auto& choice : choices) {
        ASSERT_NO_FATAL_FAILURE(choose("File", choice.item));
        EXPECT_TRUE(platform::pumpUntil([&] { return mode() == choice.mode; }, kPaneWaitMs))
            << choice.item << " gave " << mode();
    }

    // A right click on a tree opens its menu; the item clicked there runs.
    const auto chooseFromTreeMenu = [&](QWidget* tree, QAction* action) {
        chooseFromMenuAt(tree->mapToGlobal(QPoint(20, 10)), action);
    };
    ASSERT_TRUE(QDir().mkpath(m_root + "/sub"));
    const QString sub = RemoteFolder() + "sub/";
    QStringList asked;
    AnswerWithText(asked, sub);
    ASSERT_NO_FATAL_FAILURE(focusFrame());
    ASSERT_NO_FATAL_FAILURE(chooseFromTreeMenu(m_frame->RemoteTree().RingControl(),
                                               m_frame->RemoteList().PaneAction(CFilePaneView::kChangeFolder)));
    EXPECT_TRUE(platform::pumpUntil([&] { return RemoteFolder() == sub; }, kPaneWaitMs))
        << RemoteFolder().toStdString();
    EXPECT_EQ(asked, QStringList({"CChangeFolderDialog"}));

    ASSERT_NO_FATAL_FAILURE(chooseFromTreeMenu(m_frame->LocalTree().RingControl(),
                                               m_frame->LocalList().PaneAction(CFilePaneView::kNewFolder)));
    EXPECT_TRUE(platform::pumpUntil(
        [&] { return !QDir(m_local.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty(); },
        kPaneWaitMs));
}

TEST_P(OrvaneftpPanesTest, DownloadOntoFilesThatExistAsksWhetherToReplaceThem)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    // Downloads run in the window, under the copy progress.
    m_doc->Session(m_slot).SetOptionFlags(0x200u, 0);
    for (const char* name : {"two.bin", "three.bin"}) {
        ASSERT_TRUE(WriteFile(m_root + u'/' + name, QByteArray("new ") + name));
    }
    if (GetParam() == Peer::Vsftpd) {
        ASSERT_EQ(QProcess::execute("chown", {"-R", m_user + ":", m_root}), 0);
    }
    const auto keepOld = [&] {
        for (const char* name : {"payload.bin", "two.bin", "three.bin"}) {
            ASSERT_TRUE(WriteFile(m_local.path() + u'/' + name, "old"));
        }
    };
    ASSERT_NO_FATAL_FAILURE(keepOld());
    m_doc->RefreshRemoteList();
    ASSERT_TRUE(platform::pumpUntil([&] { return RemoteRow("three.bin") >= 0; }, kPeerWaitMs));
    ASSERT_NO_FATAL_FAILURE(focusFrame());

    // Each replace question is answered by a click on the button of that name.
    QStringList answers;
    QStringList asked;
    platform::setModalDialogHandler([&](QDialog& dialog) {
        if (dynamic_cast<CFileOverwriteDialog*>(&dialog) == nullptr || answers.isEmpty()) {
            ADD_FAILURE() << "unexpected " << dialog.objectName().toStdString();
            return int(QDialog::Rejected);
        }
        // Over the copy progress, as the program shows it.
        dialog.setWindowModality(Qt::ApplicationModal);
        EXPECT_TRUE(ShowOnServer(dialog, kPaneWaitMs));
        const QString name = answers.takeFirst();
        auto* button = dialog.findChild<QPushButton*>(name);
        EXPECT_TRUE(button != nullptr && button->isVisible()) << name.toStdString();
        QStringList shown;
        for (QPushButton* each : dialog.findChildren<QPushButton*>()) {
            if (each->isVisible())
                shown << each->objectName();
        }
        asked << shown.join(u',');
        if (button != nullptr)
            clickAt(button->mapToGlobal(button->rect().center()));
        EXPECT_TRUE(platform::pumpUntil([&] { return !dialog.isVisible(); }, kPaneWaitMs));
        return dialog.result();
    });
    const auto download = [&](const QStringList& names) {
        ASSERT_NO_FATAL_FAILURE(clickAt(RowCentre(Remote(), RemoteRow(names.first()))));
        for (const QString& name : names.mid(1)) {
            const QPoint at = RowCentre(Remote(), RemoteRow(name));
            act({"mousemove", QString::number(at.x()), QString::number(at.y()), "keydown", "ctrl",
                 "click", "1", "keyup", "ctrl"});
        }
        ASSERT_NO_FATAL_FAILURE(act({"key", "ctrl+d"}));
        ASSERT_TRUE(platform::pumpUntil([&] { return answers.isEmpty(); }, kPeerWaitMs))
            << answers.join(u',').toStdString();
        ASSERT_TRUE(platform::pumpUntil([&] { return QApplication::activeModalWidget() == nullptr; },
                                        kPeerWaitMs));
    };
    const auto local = [&](const QString& name) { return ReadFile(m_local.path() + u'/' + name); };

    // One file: only Yes and No. No keeps it, Yes replaces it.
    answers = {"7"};
    ASSERT_NO_FATAL_FAILURE(download({"payload.bin"}));
    EXPECT_EQ(local("payload.bin"), "old");
    answers = {"6"};
    ASSERT_NO_FATAL_FAILURE(download({"payload.bin"}));
    EXPECT_EQ(local("payload.bin"), m_payload);
    EXPECT_EQ(asked, QStringList({"6,7", "6,7"}));

    // Two files: Cancel ends the run with both kept; Yes to All replaces both after one question;
    // No to All keeps both after one question.
    asked.clear();
    answers = {"2"};
    ASSERT_NO_FATAL_FAILURE(download({"two.bin", "three.bin"}));
    EXPECT_EQ(local("two.bin"), "old");
    EXPECT_EQ(local("three.bin"), "old");
    answers = {"1022"};
    ASSERT_NO_FATAL_FAILURE(download({"two.bin", "three.bin"}));
    EXPECT_EQ(local("two.bin"), "old");
    EXPECT_EQ(local("three.bin"), "old");
    answers = {"1021"};
    ASSERT_NO_FATAL_FAILURE(download({"two.bin", "three.bin"}));
    EXPECT_EQ(local("two.bin"), "new two.bin");
    EXPECT_EQ(local("three.bin"), "new three.bin");
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0], "6,1021,7,1022,2");
    EXPECT_FALSE(m_log.join(u'\n').contains("not overwriting")) << m_log.join(u'\n').toStdString();
}

// Enter and a double click on a program in the local list start nothing (they open documents);
// Run starts it, and only after a question that names it.
TEST_P(OrvaneftpPanesTest, EnterOnAProgramInTheLocalListStartsNothing)
{
    const QString marker = m_local.path() + "/ran";
    const QString program = m_local.path() + "/tool.sh";
    ASSERT_TRUE(WriteFile(program, "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n"));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_frame->LocalList().OnRefresh();
    ASSERT_GE(LocalRow("tool.sh"), 0);
    ASSERT_NO_FATAL_FAILURE(focusFrame());
    testsupport::ScriptedMessageBoxes boxes({platform::IDOK, platform::IDOK, platform::IDNO, platform::IDYES});
    const QString notStarted = program + " is a program. It is started only by Run.";

    ASSERT_NO_FATAL_FAILURE(clickAt(RowCentre(Local(), LocalRow("tool.sh"))));
    ASSERT_NO_FATAL_FAILURE(act({"key", "Return"}));
    ASSERT_TRUE(platform::pumpUntil([&] { return boxes.requests().size() == 1; }, kPaneWaitMs));
    EXPECT_EQ(boxes.requests()[0].text, notStarted);
    ASSERT_NO_FATAL_FAILURE(clickAt(RowCentre(Local(), LocalRow("tool.sh")), 1, 2));
    ASSERT_TRUE(platform::pumpUntil([&] { return boxes.requests().size() == 2; }, kPaneWaitMs));
    EXPECT_EQ(boxes.requests()[1].text, notStarted);
    EXPECT_FALSE(QFile::exists(marker));

    // Run from the list's menu: No starts nothing, Yes starts the program.
    QAction* run = m_frame->LocalList().PaneAction(CFilePaneView::kRun);
    for (const int expected : {3, 4}) {
        ASSERT_NO_FATAL_FAILURE(chooseFromRowMenu(Local(), LocalRow("tool.sh"), run));
        ASSERT_TRUE(platform::pumpUntil([&] { return int(boxes.requests().size()) == expected; }, kPaneWaitMs));
        EXPECT_EQ(boxes.requests()[expected - 1].text, "Start the program " + program + "?");
        if (expected == 3) {
            EXPECT_FALSE(QFile::exists(marker));
        }
    }
    EXPECT_TRUE(platform::pumpUntil([&] { return QFile::exists(marker); }, kPaneWaitMs));
}

// The numeric permission field of File Properties takes digits typed one by one over the shown
// mode, and OK changes the server file's mode to what was typed.
TEST_P(OrvaneftpPanesTest, PropertiesNumericFieldTypedDigitByDigitGivesWhatWasTyped)
{
    ASSERT_TRUE(QFile::setPermissions(m_root + "/payload.bin", QFile::ReadOwner | QFile::WriteOwner
                                                                   | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(focusFrame());
    QString shown;
    QString typed;
    platform::setModalDialogHandler([&](QDialog& dialog) {
        EXPECT_TRUE(ShowOnServer(dialog, kPaneWaitMs));
        act({"windowfocus", "--sync", QString::number(dialog.winId())});
        auto* numeric = dialog.findChild<QLineEdit*>("1108");
        EXPECT_NE(numeric, nullptr);
        if (numeric == nullptr)
            return int(QDialog::Rejected);
        shown = numeric->text();
        clickAt(numeric->mapToGlobal(numeric->rect().center()));
        act({"key", "ctrl+a"});
        act({"type", "--delay", "40", "755"});
        EXPECT_TRUE(platform::pumpUntil([&] { return numeric->text().size() >= 3; }, kPaneWaitMs));
        typed = numeric->text();
        act({"key", "Return"});
        EXPECT_TRUE(platform::pumpUntil([&] { return !dialog.isVisible(); }, kPaneWaitMs));
        return dialog.result();
    });
    // The file selected with a click; the command is taken straight (its context menu would
    // stay on the stack under the dialog this test answers).
    ASSERT_NO_FATAL_FAILURE(clickAt(RowCentre(Remote(), RemoteRow("payload.bin"))));
    QAction* properties = m_frame->RemoteList().PaneAction(CFilePaneView::kProperties);
    ASSERT_NE(properties, nullptr);
    m_frame->RemoteList().UpdateCommands();
    properties->trigger();
    ASSERT_TRUE(platform::pumpUntil([&] { return !typed.isEmpty() && QApplication::activeModalWidget() == nullptr; },
                                    kPeerWaitMs));
    EXPECT_EQ(shown, "644");
    EXPECT_EQ(typed, "755");
    EXPECT_TRUE(platform::pumpUntil(
        [&] { return QFileInfo(m_root + "/payload.bin").permissions() & QFile::ExeOwner; }, kPeerWaitMs))
        << m_log.join(u'\n').toStdString();
    EXPECT_TRUE(m_log.filter("SITE CHMOD 755 payload.bin").size() == 1) << m_log.join(u'\n').toStdString();
}

// Pasting a local file into a folder that holds its name asks as a download over a file does:
// No keeps the file there, Yes replaces it.
TEST_P(OrvaneftpPanesTest, PasteOntoAnExistingLocalNameAsksWhetherToReplaceIt)
{
    ASSERT_TRUE(QDir(m_local.path()).mkpath("dest"));
    ASSERT_TRUE(WriteFile(m_local.path() + "/a.txt", "the new one"));
    ASSERT_TRUE(WriteFile(m_local.path() + "/dest/a.txt", "the old one"));
    m_frame->LocalList().OnRefresh();
    ASSERT_GE(LocalRow("a.txt"), 0);
    ASSERT_NO_FATAL_FAILURE(focusFrame());
    QStringList answers;
    QStringList asked;
    platform::setModalDialogHandler([&](QDialog& dialog) {
        if (dynamic_cast<CFileOverwriteDialog*>(&dialog) == nullptr || answers.isEmpty()) {
            ADD_FAILURE() << "unexpected " << dialog.objectName().toStdString();
            return int(QDialog::Rejected);
        }
        EXPECT_TRUE(ShowOnServer(dialog, kPaneWaitMs));
        QStringList shown;
        for (QPushButton* each : dialog.findChildren<QPushButton*>()) {
            if (each->isVisible())
                shown << each->objectName();
        }
        asked << shown.join(u',');
        auto* button = dialog.findChild<QPushButton*>(answers.takeFirst());
        EXPECT_NE(button, nullptr);
        if (button != nullptr)
            clickAt(button->mapToGlobal(button->rect().center()));
        EXPECT_TRUE(platform::pumpUntil([&] { return !dialog.isVisible(); }, kPaneWaitMs));
        return dialog.result();
    });
    ASSERT_NO_FATAL_FAILURE(clickAt(RowCentre(Local(), LocalRow("a.txt"))));
    ASSERT_NO_FATAL_FAILURE(act({"key", "ctrl+c"}));
    ASSERT_NO_FATAL_FAILURE(clickAt(RowCentre(Local(), LocalRow("dest")), 1, 2));
    ASSERT_TRUE(platform::pumpUntil([&] { return m_doc->GetLocalFolder().endsWith("/dest/") && LocalRow("a.txt") >= 0; },
                                    kPaneWaitMs))
        << m_doc->GetLocalFolder().toStdString();
    for (const char* answer : {"7", "6"}) {
        answers = {answer};
        ASSERT_NO_FATAL_FAILURE(clickAt(RowCentre(Local(), LocalRow("a.txt"))));
        ASSERT_NO_FATAL_FAILURE(act({"key", "ctrl+v"}));
        ASSERT_TRUE(platform::pumpUntil([&] { return answers.isEmpty(); }, kPaneWaitMs)) << answer;
        ASSERT_TRUE(platform::pumpUntil([&] { return QApplication::activeModalWidget() == nullptr; }, kPaneWaitMs));
        EXPECT_EQ(ReadFile(m_local.path() + "/dest/a.txt"), QByteArray(answer) == "7" ? "the old one" : "the new one");
    }
    EXPECT_EQ(asked, QStringList({"6,7", "6,7"}));
    EXPECT_EQ(ReadFile(m_local.path() + "/a.txt"), "the new one");
}

TEST_P(OrvaneftpPanesTest, ExitAsksForTheConnectedSessionAndSendsQuit)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_TRUE(WriteFile(m_local.path() + "/kept.txt", "mine"));
    // Cancel keeps the window and the connection.
    testsupport::ScriptedMessageBoxes boxes({platform::IDCANCEL, platform::IDOK, platform::IDNO});
    ASSERT_NO_FATAL_FAILURE(choose("File", CFtpDoc::kCommandExit));
    ASSERT_TRUE(platform::pumpUntil([&] { return boxes.requests().size() == 1; }, kPaneWaitMs));
    EXPECT_EQ(boxes.requests()[0].text, "Close connection to panes?");
    platform::pumpUntil([] { return false; }, 300);
    EXPECT_TRUE(m_frame->isVisible());
    EXPECT_TRUE(m_doc->Session(m_slot).m_control.HasSocket());

    // OK closes the connection with QUIT, offers to save the session made here (No), and closes
    // the window; the user's files stay.
    ASSERT_NO_FATAL_FAILURE(choose("File", CFtpDoc::kCommandExit));
    ASSERT_TRUE(platform::pumpUntil([&] { return !m_frame->isVisible(); }, kPeerWaitMs))
        << m_log.join(u'\n').toStdString();
    ASSERT_EQ(boxes.requests().size(), 3u);
    EXPECT_EQ(boxes.requests()[2].text, "Do you want to save the changes you made to panes?");
    EXPECT_TRUE(m_log.contains("QUIT")) << m_log.join(u'\n').toStdString();
    EXPECT_FALSE(m_doc->InUse(m_slot));
    if (GetParam() == Peer::Vsftpd) {
        EXPECT_TRUE(platform::pumpUntil([&] { return m_vsftpd.describe().contains("QUIT"); },
                                        kPaneWaitMs))
            << m_vsftpd.describe().toStdString();
    }
    EXPECT_EQ(ReadFile(m_local.path() + "/kept.txt"), "mine");
    EXPECT_TRUE(RemoteExists("payload.bin"));
}

// A server that sends slowly, so that a download is still running when the user acts.
class OrvaneftpSlowDownloadTest : public OrvaneftpPanesTest
{
protected:
    OrvaneftpSlowDownloadTest() { m_maxRate = 40000; }
};

TEST_P(OrvaneftpSlowDownloadTest, ExitDuringADownloadAsksSendsQuitAndKeepsThePartForARestart)
{
    QByteArray big(1500000, Qt::Uninitialized);
    for (char& byte : big)
        byte = char(QRandomGenerator::global()->bounded(256));
    ASSERT_TRUE(WriteFile(m_root + "/big.bin", big));
    ASSERT_EQ(QProcess::execute("chown", {"-R", m_user + ":", m_root}), 0);
    ASSERT_TRUE(WriteFile(m_local.path() + "/kept.txt", "mine"));
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(focusFrame());

    // The file downloads in the background (quiet, queued mode): Ctrl+D on its row.
    ASSERT_NO_FATAL_FAILURE(clickAt(RowCentre(Remote(), RemoteRow("big.bin"))));
    ASSERT_NO_FATAL_FAILURE(act({"key", "ctrl+d"}));
    // The bytes so far wait beside the target until the file is whole.
    const QString part = CFtpQueue::PartialPath(m_local.path() + "/big.bin");
    ASSERT_TRUE(platform::pumpUntil([&] { return QFileInfo(part).size() >= 65536; }, kPeerWaitMs))
        << Describe().toStdString();
    ASSERT_TRUE(m_doc->CommandSide().QueueRunning(m_slot));

    // File > Exit says that a transfer runs and what becomes of its file (OK) and, the session
    // being new, asks whether to save it (No); the window closes.
    testsupport::ScriptedMessageBoxes boxes({platform::IDOK, platform::IDNO});
    ASSERT_NO_FATAL_FAILURE(choose("File", CFtpDoc::kCommandExit));
    ASSERT_TRUE(platform::pumpUntil([&] { return !m_frame->isVisible(); }, kPeerWaitMs))
        << m_log.join(u'\n').toStdString();
    std::vector<QString> asked;
    for (const auto& request : boxes.requests())
        asked.push_back(request.text);
    EXPECT_EQ(asked, (std::vector<QString>{
                         "A file transfer is running on panes. Exiting stops it: the file being copied is "
                         "left unfinished (a download keeps what has arrived in a part file beside its "
                         "target, which stays as it was), and the transfer can be taken up again later. "
                         "Exit anyway?",
                         "Do you want to save the changes you made to panes?"}));
    EXPECT_FALSE(m_doc->CommandSide().QueueRunning(m_slot));
    EXPECT_FALSE(m_doc->InUse(m_slot));
    EXPECT_TRUE(m_log.contains("QUIT")) << m_log.join(u'\n').toStdString();
    EXPECT_TRUE(platform::pumpUntil([&] { return m_vsftpd.describe().contains("\"QUIT\""); },
                                    kPeerWaitMs))
        << m_vsftpd.describe().toStdString() << m_log.join(u'\n').toStdString();

    // Nothing of the user's is gone: the part downloaded stays, as the server sent it, with the
    // queue file that resumes it at its end.
    EXPECT_EQ(ReadFile(m_local.path() + "/kept.txt"), "mine");
    EXPECT_FALSE(QFile::exists(m_local.path() + "/big.bin"));
    EXPECT_EQ(ReadFile(m_root + "/big.bin"), big);
    const QByteArray kept = ReadFile(part);
    ASSERT_GT(kept.size(), 0);
    ASSERT_LT(kept.size(), big.size());
    EXPECT_EQ(kept, big.left(kept.size()));
    const QStringList queues = QDir(app.QueuesFolder()).entryList(QDir::Files);
    ASSERT_EQ(queues.size(), 1) << queues.join(u',').toStdString();
    CFtpQueueFile queue;
    ASSERT_TRUE(queue.Open(QDir(app.QueuesFolder()).filePath(queues[0])));
    EXPECT_EQ(queue.header.recordCount, 1u);
    EXPECT_LE(queue.header.restartOffset, uint64_t(kept.size()));
    CFtpQueueFile::Record record;
    ASSERT_TRUE(queue.Read(record, false));
    EXPECT_EQ(record.name, "big.bin");
    EXPECT_EQ(record.size, uint64_t(big.size()));
}

INSTANTIATE_TEST_SUITE_P(Throttled, OrvaneftpSlowDownloadTest, ::testing::Values(Peer::Vsftpd),
                         [](const ::testing::TestParamInfo<Peer>&) { return "Vsftpd"; });

INSTANTIATE_TEST_SUITE_P(Peers, OrvaneftpPanesTest,
                         ::testing::Values(Peer::Vsftpd, Peer::Pyftpdlib),
                         [](const ::testing::TestParamInfo<Peer>& info) {
                             return info.param == Peer::Vsftpd ? "Vsftpd" : "Pyftpdlib";
                         });

} // namespace
