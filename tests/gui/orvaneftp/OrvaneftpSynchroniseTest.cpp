// The synchronise window as a person uses it, on a virtual X server against vsftpd on 127.0.0.1:
// View > Synchronize shows it in place of the panes; Compare lists a local and a remote tree that
// differ (new, older, newer and missing files, folders on one side only) with each pair's colours
// and action; two rows are cut and pasted back, the paste and the cut undone; Synchronize carries
// the actions out both ways, and the two trees are then equal byte for byte; closed, the window
// leaves the status bar at "Ready". Against a slow server, Cancel during a synchronisation stops
// it after the file that runs. Keys and clicks are real X events from xdotool.

#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/app/CFtpDocWindow.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/synchronise/CSynchroniser.h"
#include "orvaneftp/engine/tests/FtpAppSandbox.h"
#include "orvaneftp/ui/CMainFrame.h"
#include "orvaneftp/ui/CSyncListCtrl.h"
#include "orvaneftp/ui/CSynchroniseWindow.h"
#include "orvaneftp/ui/FtpUiStrings.h"
#include "platform/MessagePump.h"
#include "platform/ModalDialog.h"
#include "tests/gui/XdoTool.h"
#include "tests/gui/orvaneftp/OrvaneftpMenuWalk.h"
#include "tests/peers/VsftpdServer.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr std::uint32_t kSyncPeerWaitMs = 30000;
constexpr std::uint32_t kSyncWindowWaitMs = 5000;

using Sync = CSynchroniser;

class OrvaneftpSynchroniseTest : public ::testing::Test, protected FtpAppSandbox
{
protected:
    void StartServer(unsigned maxRate)
    {
        if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();
        QString error;
        VsftpdServer::Options options{VsftpdServer::Tls::Plain, false, true};
        options.localMaxRate = maxRate;
        ASSERT_TRUE(m_ftp.start(options, error)) << error.toStdString();
        m_remote = m_ftp.localRoot();
        ASSERT_TRUE(m_local.isValid());
    }

    void OpenWindow(uint32_t syncOptions)
    {
        // The server's files belong to its user.
        ASSERT_EQ(QProcess::execute("chown", {"-R", m_ftp.userName() + ":", m_remote}), 0);
        InstallFtpUiStringTables();
        ASSERT_TRUE(app.InitInstance({}, 0));
        m_doc = std::make_unique<CFtpDoc>(app);
        m_window = std::make_unique<CFtpDocWindow>(app, *m_doc);
        m_frame = std::make_unique<CMainFrame>(app, *m_doc);
        m_frame->resize(1000, 700);
        m_frame->show();
        ASSERT_TRUE(platform::pumpUntil([&] { return m_frame->isVisible(); }, kSyncWindowWaitMs));
        ASSERT_TRUE(m_doc->SetLocalFolder(m_local.path()));

        m_slot = m_doc->AllocateSessionSlot();
        CFtpPersistentSession& session = m_doc->Session(m_slot);
        session.ResetToDefaults();
        session.Profile().name = QStringLiteral("sync");
        session.Profile().host = "127.0.0.1";
        session.Profile().port = uint16_t(m_ftp.port());
        session.Profile().user = m_ftp.userName();
        session.SetPassword(m_ftp.password());
        // Binary transfers: the server keeps the bytes as they are.
        session.SetOptionFlags(0x70000000, CFtpPersistentSession::kOptionPassive
                                      | CFtpPersistentSession::kOptionAutoRefresh
                                      | CFtpPersistentSession::kOptionTransferBinary);
        session.SetSyncOptions(syncOptions);
        m_doc->SetActiveSession(m_slot);
        m_doc->ConnectSession(session, false);
        ASSERT_TRUE(platform::pumpUntil(
            [&] {
                CSortedFileList* listing = m_doc->GetSessionListing(m_slot);
                if (listing != nullptr)
                    listing->Release();
                return listing != nullptr && !session.IsBusy();
            },
            kSyncPeerWaitMs))
            << m_ftp.describe().toStdString();

        // View > Synchronize, as a person opens it.
        ASSERT_NO_FATAL_FAILURE(choose("View", CSessionCommands::kSynchronize));
        ASSERT_TRUE(platform::pumpUntil([&] { return m_frame->IsSynchroniseWindowVisible(); },
                                        kSyncWindowWaitMs));
        ASSERT_TRUE(platform::pumpUntil([&] { return !session.IsBusy(); }, kSyncPeerWaitMs));
    }

    void TearDown() override
    {
        platform::setModalDialogHandler(nullptr);
        m_frame.reset();
        m_window.reset();
        m_doc.reset();
        m_ftp.stop();
    }

    static void Write(const QString& path, const QByteArray& bytes, int minutesAgo)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
        ASSERT_TRUE(file.flush());
        // Whole minutes: the server's listing shows no seconds.
        QDateTime when = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
        when.setTime(QTime(when.time().hour(), when.time().minute()));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    }

    // Every file below the folder with its bytes.
    static QMap<QString, QByteArray> Tree(const QString& folder)
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            const QString name = QDir(folder).relativeFilePath(path);
            files[name] = it.fileInfo().isDir() ? QByteArray("<folder>")
                                                : (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        }
        return files;
    }

    // ---- A person's hands ----
    void act(const QStringList& arguments) { XdoAct(arguments); }
    void clickAt(const QPoint& at) { ClickAtScreen(at); }
    void clickOn(const QWidget* widget)
    {
        ASSERT_NE(widget, nullptr);
        clickAt(widget->mapToGlobal(widget->rect().center()));
    }
    void focus()
    {
        act({"windowfocus", "--sync", QString::number(m_frame->winId())});
        ASSERT_TRUE(platform::pumpUntil([&] { return m_frame->isActiveWindow(); }, kSyncWindowWaitMs));
    }
    void choose(const QString& title, std::uint32_t id)
    {
        ASSERT_NO_FATAL_FAILURE(focus());
        ASSERT_NO_FATAL_FAILURE(ChooseMenuItem(*m_frame, title, id, kSyncWindowWaitMs));
    }
    QPushButton* Button(const char* id)
    {
        return Window().findChild<QPushButton*>(QString::fromLatin1(id));
    }
    // Turns the mouse wheel over the list until the row shows whole, as a person scrolls to a
    // row before clicking it: a click where a row would be outside the view lands on the header.
    void scrollTo(QTreeWidgetItem* item)
    {
        QWidget* view = List().viewport();
        const QPoint middle = view->mapToGlobal(view->rect().center());
        for (int turn = 0; turn < 50; ++turn) {
            const QRect cell = List().visualItemRect(item);
            if (cell.top() >= 0 && cell.bottom() < view->height())
                return;
            const QRect before = cell;
            act({"mousemove", QString::number(middle.x()), QString::number(middle.y()), "click",
                 cell.top() < 0 ? "4" : "5"});
            platform::pumpUntil([&] { return List().visualItemRect(item) != before; }, kSyncWindowWaitMs);
        }
        FAIL() << "the wheel does not bring row " << item->text(0).toStdString() << " into view";
    }
    // Clicks a row's name, with the modifier key held when one is given; the row becomes the
    // focused one.
    void clickRow(int row, const QString& modifier = QString())
    {
        QTreeWidgetItem* item = List().topLevelItem(row);
        ASSERT_NE(item, nullptr);
        ASSERT_NO_FATAL_FAILURE(scrollTo(item));
        const QRect cell = List().visualItemRect(item);
        const QPoint at = List().viewport()->mapToGlobal(QPoint(cell.left() + 30, cell.center().y()));
        if (modifier.isEmpty()) {
            clickAt(at);
        } else {
            act({"mousemove", QString::number(at.x()), QString::number(at.y()), "keydown", modifier,
                 "click", "1", "keyup", modifier});
        }
        ASSERT_TRUE(platform::pumpUntil([&] { return List().currentItem() == item; }, kSyncWindowWaitMs))
            << "the click missed row " << row;
    }
    void keys(const QString& combination) { act({"key", "--clearmodifiers", combination}); }

    CSynchroniseWindow& Window() { return m_frame->SynchroniseWindow(); }
    CSyncListCtrl& List() { return Window().ResultList(); }
    QStringList Names()
    {
        QStringList names;
        for (int row = 0; row < List().topLevelItemCount(); ++row)
            names << List().topLevelItem(row)->text(0);
        return names;
    }
    int Row(const QString& name) { return int(Names().indexOf(name)); }
    bool Idle() { return !Window().IsWorking(); }

    VsftpdServer m_ftp;
    QString m_remote;
    QTemporaryDir m_local;
    int m_slot = -1;
    std::unique_ptr<CFtpDoc> m_doc;
    std::unique_ptr<CFtpDocWindow> m_window;
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(OrvaneftpSynchroniseTest, CompareEditAndSynchroniseBothWays)
{
    ASSERT_NO_FATAL_FAILURE(StartServer(0));
    const QString local = m_local.path();
    Write(local + "/same.txt", "the same\n", 60);
    Write(m_remote + "/same.txt", "the same\n", 60);
    Write(local + "/local-only.txt", "only here\n", 30);
    Write(local + "/localsub/a.txt", "in a new remote folder\n", 30);
    Write(local + "/newer.txt", "old local\n", 120);
    Write(m_remote + "/newer.txt", "new remote text\n", 60);
    Write(local + "/older.txt", "new local text\n", 60);
    Write(m_remote + "/older.txt", "old remote\n", 120);
    Write(m_remote + "/remote-only.txt", "only there\n", 30);
    Write(m_remote + "/sub/inner.txt", "in a new local folder\n", 30);
    // Both ways, through sub-folders, the more recent file wins.
    ASSERT_NO_FATAL_FAILURE(OpenWindow(Sync::kOptionSubfolders | Sync::kOptionNewer));
    EXPECT_TRUE(Window().LocalFolderText().startsWith(local + u'/'))
        << Window().LocalFolderText().toStdString();
    EXPECT_TRUE(Window().findChild<QWidget*>("1083")->property("checked").toBool());

    ASSERT_NO_FATAL_FAILURE(clickOn(Button("1091")));
    ASSERT_TRUE(platform::pumpUntil([&] { return Idle() && List().topLevelItemCount() > 0; }, kSyncPeerWaitMs));
    const QStringList expected = {"local-only.txt", "localsub", "../localsub/a.txt", "newer.txt",
                                  "older.txt", "remote-only.txt", "same.txt", "sub",
                                  "../sub/inner.txt"};
    ASSERT_EQ(Names(), expected);
    struct Expected
    {
        const char* name;
        int code;
        int image;
        uint32_t colours[3];
    };
    const Expected rows[] = {
        {"local-only.txt", -1, Sync::kImageUpload, {Sync::kRed, Sync::kGrey, Sync::kRed}},
        {"localsub", -2, Sync::kImageMakeRemote, {Sync::kRed, Sync::kGrey, Sync::kRed}},
        {"../localsub/a.txt", -1, Sync::kImageUpload, {Sync::kRed, Sync::kGrey, Sync::kRed}},
        {"newer.txt", 4, Sync::kImageDownload, {Sync::kRed, Sync::kRed, Sync::kRed}},
        {"older.txt", -4, Sync::kImageUpload, {Sync::kRed, Sync::kRed, Sync::kRed}},
        {"remote-only.txt", 1, Sync::kImageDownload, {Sync::kGrey, Sync::kMagenta, Sync::kMagenta}},
        {"same.txt", 0, 0, {Sync::kGreen, Sync::kGreen, Sync::kGreen}},
        {"sub", 2, Sync::kImageMakeLocal, {Sync::kRed, Sync::kGrey, Sync::kRed}},
        {"../sub/inner.txt", 1, Sync::kImageDownload, {Sync::kGrey, Sync::kMagenta, Sync::kMagenta}},
    };
    for (const Expected& row : rows) {
        QTreeWidgetItem* item = List().topLevelItem(Row(row.name));
        ASSERT_NE(item, nullptr) << row.name;
        EXPECT_EQ(item->data(0, CSyncListCtrl::kCodeRole).toInt(), row.code) << row.name;
        EXPECT_EQ(item->data(CSyncListCtrl::kActionColumn, Qt::UserRole).toInt(), row.image) << row.name;
        const int columns[3] = {0, 4, 7};
        for (int part = 0; part < 3; ++part) {
            EXPECT_EQ(item->foreground(columns[part]).color().rgb() & 0xFFFFFF, row.colours[part])
                << row.name << " column " << columns[part];
        }
        EXPECT_EQ(item->text(7), CSynchroniser::ResultText(row.code)) << row.name;
    }

    // Cut two rows, paste them at the top (the list shows a few rows: a person scrolls up to the
    // first one and clicks it) and before a row further down, undoing each paste, then undo the
    // cut: the list is as it was.
    ASSERT_NO_FATAL_FAILURE(focus());
    ASSERT_NO_FATAL_FAILURE(clickRow(Row("newer.txt")));
    ASSERT_NO_FATAL_FAILURE(clickRow(Row("same.txt"), "ctrl"));
    ASSERT_TRUE(platform::pumpUntil([&] { return List().selectedItems().size() == 2; }, kSyncWindowWaitMs));
    ASSERT_NO_FATAL_FAILURE(keys("ctrl+x"));
    ASSERT_TRUE(platform::pumpUntil([&] { return List().topLevelItemCount() == 7; }, kSyncWindowWaitMs));
    EXPECT_EQ(Row("newer.txt"), -1);
    EXPECT_EQ(Row("same.txt"), -1);
    ASSERT_NO_FATAL_FAILURE(clickRow(0));
    ASSERT_NO_FATAL_FAILURE(keys("ctrl+v"));
    ASSERT_TRUE(platform::pumpUntil([&] { return List().topLevelItemCount() == 9; }, kSyncWindowWaitMs));
    EXPECT_EQ(Names(), QStringList({"newer.txt", "same.txt", "local-only.txt", "localsub",
                                    "../localsub/a.txt", "older.txt", "remote-only.txt", "sub",
                                    "../sub/inner.txt"}));
    ASSERT_NO_FATAL_FAILURE(keys("ctrl+z"));
    ASSERT_TRUE(platform::pumpUntil([&] { return List().topLevelItemCount() == 7; }, kSyncWindowWaitMs));
    // Again before a row further down.
    ASSERT_NO_FATAL_FAILURE(clickRow(Row("remote-only.txt")));
    ASSERT_NO_FATAL_FAILURE(keys("ctrl+v"));
    ASSERT_TRUE(platform::pumpUntil([&] { return List().topLevelItemCount() == 9; }, kSyncWindowWaitMs));
    EXPECT_EQ(Names(), QStringList({"local-only.txt", "localsub", "../localsub/a.txt", "older.txt",
                                    "newer.txt", "same.txt", "remote-only.txt", "sub",
                                    "../sub/inner.txt"}));
    ASSERT_NO_FATAL_FAILURE(keys("ctrl+z"));
    ASSERT_TRUE(platform::pumpUntil([&] { return List().topLevelItemCount() == 7; }, kSyncWindowWaitMs));
    ASSERT_NO_FATAL_FAILURE(keys("ctrl+z"));
    ASSERT_TRUE(platform::pumpUntil([&] { return List().topLevelItemCount() == 9; }, kSyncWindowWaitMs));
    EXPECT_EQ(Names(), expected);
    EXPECT_EQ(List().topLevelItem(Row("newer.txt"))->data(CSyncListCtrl::kActionColumn, Qt::UserRole).toInt(),
              Sync::kImageDownload);

    // Synchronize: every action runs, and the two trees are the same, byte for byte.
    ASSERT_TRUE(Button("1090")->isEnabled());
    ASSERT_NO_FATAL_FAILURE(clickOn(Button("1090")));
    ASSERT_TRUE(platform::pumpUntil([&] { return Idle() && !Button("1090")->isEnabled()
                                                  && Button("1091")->isEnabled(); },
                                    kSyncPeerWaitMs));
    for (const Expected& row : rows) {
        QTreeWidgetItem* item = List().topLevelItem(Row(row.name));
        EXPECT_EQ(item->data(0, CSyncListCtrl::kCodeRole).toInt(), row.code == 0 ? 0 : int(Sync::kDone))
            << row.name << " " << item->text(7).toStdString();
    }
    const auto localTree = Tree(local);
    const auto remoteTree = Tree(m_remote);
    EXPECT_EQ(localTree, remoteTree) << QStringList(localTree.keys()).join(u',').toStdString() << " / "
                                     << QStringList(remoteTree.keys()).join(u',').toStdString();
    EXPECT_EQ(localTree.value("newer.txt"), "new remote text\n");
    EXPECT_EQ(remoteTree.value("older.txt"), "new local text\n");
    EXPECT_EQ(remoteTree.value("localsub/a.txt"), "in a new remote folder\n");
    EXPECT_EQ(localTree.value("sub/inner.txt"), "in a new local folder\n");

    // Close hides the window; with automatic refresh the remote list is read again.
    ASSERT_NO_FATAL_FAILURE(clickOn(Button("2")));
    ASSERT_TRUE(platform::pumpUntil([&] { return !m_frame->IsSynchroniseWindowVisible(); }, kSyncWindowWaitMs));
}

// The status bar shows the window's state while it is shown; closed, by its Close button or
// from the View menu, the window leaves the bar at "Ready".
TEST_F(OrvaneftpSynchroniseTest, TheStatusBarIsReadyAgainOnceTheWindowCloses)
{
    ASSERT_NO_FATAL_FAILURE(StartServer(0));
    Write(m_remote + "/remote-only.txt", "only there\n", 30);
    ASSERT_NO_FATAL_FAILURE(OpenWindow(Sync::kOptionDownload));
    const auto status = [&] { return m_frame->StatusPane(0)->text(); };
    const auto compare = [&] {
        ASSERT_NO_FATAL_FAILURE(clickOn(Button("1091")));
        ASSERT_TRUE(platform::pumpUntil([&] { return Idle() && List().topLevelItemCount() == 1; },
                                        kSyncPeerWaitMs));
        EXPECT_EQ(status(), "Ready for synchronization");
    };
    ASSERT_NO_FATAL_FAILURE(compare());
    ASSERT_NO_FATAL_FAILURE(clickOn(Button("2")));
    ASSERT_TRUE(platform::pumpUntil([&] { return !m_frame->IsSynchroniseWindowVisible(); }, kSyncWindowWaitMs));
    EXPECT_EQ(status(), "Ready");

    ASSERT_NO_FATAL_FAILURE(choose("View", CSessionCommands::kSynchronize));
    ASSERT_TRUE(platform::pumpUntil([&] { return m_frame->IsSynchroniseWindowVisible(); }, kSyncWindowWaitMs));
    ASSERT_NO_FATAL_FAILURE(compare());
    ASSERT_NO_FATAL_FAILURE(choose("View", CSessionCommands::kSynchronize));
    ASSERT_TRUE(platform::pumpUntil([&] { return !m_frame->IsSynchroniseWindowVisible(); }, kSyncWindowWaitMs));
    EXPECT_EQ(status(), "Ready");
}

TEST_F(OrvaneftpSynchroniseTest, CancelStopsASlowSynchronisation)
{
    // About a second a file.
    ASSERT_NO_FATAL_FAILURE(StartServer(150 * 1024));
    const QByteArray payload(150 * 1024, 'd');
    for (int index = 0; index < 8; ++index)
        Write(m_remote + QStringLiteral("/file%1.bin").arg(index), payload, 30);
    ASSERT_NO_FATAL_FAILURE(OpenWindow(Sync::kOptionDownload));
    ASSERT_NO_FATAL_FAILURE(clickOn(Button("1091")));
    ASSERT_TRUE(platform::pumpUntil([&] { return Idle() && List().topLevelItemCount() == 8; }, kSyncPeerWaitMs));

    // The run pumps the messages while it works: Cancel is pressed from a timer that fires
    // inside it, while the first file is on its way.
    QString cancelText;
    bool cancelled = false;
    QTimer::singleShot(700, [&] {
        cancelText = Button("2")->text();
        QPushButton* cancel = Button("2");
        const QPoint at = cancel->mapToGlobal(cancel->rect().center());
        XdoTool::run({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
        cancelled = true;
    });
    const auto started = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(clickOn(Button("1090")));
    ASSERT_TRUE(platform::pumpUntil([&] { return cancelled && Idle(); }, 20000));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5))
        << "Cancel did not stop the run";
    EXPECT_EQ(cancelText, "&Cancel");
    EXPECT_EQ(Button("2")->text(), "&Close");
    EXPECT_TRUE(m_frame->IsSynchroniseWindowVisible());
    int untouched = 0;
    for (int row = 0; row < List().topLevelItemCount(); ++row) {
        if (List().topLevelItem(row)->data(0, CSyncListCtrl::kCodeRole).toInt() == Sync::kNoLocalFile)
            ++untouched;
    }
    EXPECT_GE(untouched, 6);
    EXPECT_LE(Tree(m_local.path()).size(), 2);
}

} // namespace
