// Orvaneftp run by an ordinary user (nobody: the test runs again as nobody when it is root, as CI
// runs it) meets names that another user (uid 4242) put in a folder every user may write, on a
// virtual X server against pyftpdlib on 127.0.0.1: that user's link at the name and at a folder of
// the path (both leading into the user's private folder), that user's pipe and file. Through the
// real window, bare and under openbox, its buttons, menus and keys: the Synchronise window's
// downloads, a paste of local files and a session's Save As. The user's own file keeps its bytes,
// nothing reaches the other user's file or pipe, each failure is said once, naming what was
// refused, and the user's own pipe takes a download while the window keeps answering. Uploads of
// a folder holding that user's links to the private folder and file and pipes (Ctrl+U, a
// Synchronise upload, a script's put) send the folder's files whole and nothing private, each
// name left out said once; a script's put of the user's own pipe sends what its writer gives. A
// local copy of a shared folder holding that user's links to the private folder and file and
// pipe (Ctrl+C, Ctrl+V), and a cut of it pasted onto another file system (a tmpfs), cancelled half
// way and pasted again, copy the user's own files, folders and links and nothing private, each
// folder made with its source's mode less the umask, each name left out said once. A cut of the
// user's folder holding the user's own links to a folder and a file, and of such links alone,
// pasted onto another file system (cancelled half way and pasted again) or onto the same one,
// removes the links as links and never what they lead to; so does such a cut pasted into the
// remote list (a move upload), cancelled half way and pasted again.

#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/synchronise/CSynchroniser.h"
#include "orvaneftp/engine/tests/FtpAppSandbox.h"
#include "orvaneftp/engine/transfer/CFtpQueue.h"
#include "orvaneftp/engine/transfer/FtpMimeData.h"
#include "orvaneftp/ui/CLocalFileListCtrl.h"
#include "orvaneftp/ui/CLocalFileListView.h"
#include "orvaneftp/ui/CRemoteFileListCtrl.h"
#include "orvaneftp/ui/CRemoteFileListView.h"
#include "orvaneftp/ui/CSessionCommands.h"
#include "orvaneftp/ui/CSyncListCtrl.h"
#include "orvaneftp/ui/CSynchroniseWindow.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "platform/MessagePump.h"
#include "platform/ModalDialog.h"
#include "orvaneftp/ui/CFileOverwriteDialog.h"
#include "tests/gui/OpenboxWindowManager.h"
#include "tests/gui/ShownOnServer.h"
#include "tests/gui/XdoTool.h"
#include "tests/gui/orvaneftp/OrvaneftpFrameBed.h"
#include "tests/gui/orvaneftp/OrvaneftpMenuWalk.h"
#include "tests/peers/PyftpdlibServer.h"
#include "testsupport/Patience.h"
#include "testsupport/PlantedFiles.h"
#include "testsupport/TestFiles.h"
#include "testsupport/UnprivilegedRun.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMimeData>
#include <QPushButton>
#include <QStyleHints>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr uid_t kOtherUser = 4242;
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
constexpr std::uint32_t kWaitMs = 20000;

const QByteArray kSecret = "the user's own secret\n";
const QByteArray kTheirs = "the other user's file\n";

struct stat LinkStatus(const QString& path)
{
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status;
}

// A time two days ago, so that the server's copy is the more recent one.
void MakeOld(const QString& path)
{
    const struct timespec old[2] = {{::time(nullptr) - 2 * 86400, 0}, {::time(nullptr) - 2 * 86400, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), old, AT_SYMLINK_NOFOLLOW), 0)
        << path.toStdString();
}

void MakePipe(const QString& path, mode_t mode)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    ASSERT_NO_FATAL_FAILURE(MakeOld(path));
}

// Laid out by root:
//   mine/  the user's private folder (0700) with secret.txt (0600)
//   open/  root's folder every user may write (0777), holding the other user's links linked.txt
//          and road.fps (to mine/secret.txt) and sub (to mine), files theirs.txt and theirs.fps
//          (0666) and pipes their-pipe and their-pipe.fps (0666)
//   src/   the user's folder with the files a paste copies, named like those of open/
void LayOut(const QString& root)
{
    const QString mine = root + "/mine", open = root + "/open", src = root + "/src";
    for (const QString& folder : {mine, open, src})
        ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(testfiles::writeBytes(mine + "/secret.txt", kSecret));
    ASSERT_NO_FATAL_FAILURE(MakeOld(mine + "/secret.txt"));
    for (const char* name : {"linked.txt", "theirs.txt", "their-pipe", "own-pipe", "plain.txt", "secret.txt"})
        ASSERT_TRUE(testfiles::writeBytes(src + "/" + name, QByteArray("the user's copy of ") + name));
    for (const auto& [name, target] : {std::pair{"linked.txt", "/mine/secret.txt"}, std::pair{"road.fps", "/mine/secret.txt"},
                                       std::pair{"sub", "/mine"}}) {
        const QByteArray link = QFile::encodeName(open + "/" + name);
        ASSERT_EQ(::symlink(QFile::encodeName(root + target).constData(), link.constData()), 0) << name;
        ASSERT_EQ(::lchown(link.constData(), kOtherUser, kOtherUser), 0) << name;
    }
    for (const char* name : {"theirs.txt", "theirs.fps"}) {
        ASSERT_TRUE(testfiles::writeBytes(open + "/" + name, kTheirs));
        ASSERT_EQ(::chmod(QFile::encodeName(open + "/" + name).constData(), 0666), 0);
        ASSERT_NO_FATAL_FAILURE(MakeOld(open + "/" + name));
    }
    for (const char* name : {"their-pipe", "their-pipe.fps"})
        ASSERT_NO_FATAL_FAILURE(MakePipe(open + "/" + name, 0666));
    for (const char* name : {"theirs.txt", "theirs.fps", "their-pipe", "their-pipe.fps"})
        ASSERT_EQ(::chown(QFile::encodeName(open + "/" + name).constData(), kOtherUser, kOtherUser), 0) << name;
    for (const QString& path : {mine + "/secret.txt", mine, src})
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kNobody, kNogroup), 0);
    for (const char* name : {"linked.txt", "theirs.txt", "their-pipe", "own-pipe", "plain.txt", "secret.txt"})
        ASSERT_EQ(::chown(QFile::encodeName(src + "/" + name).constData(), kNobody, kNogroup), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(mine + "/secret.txt").constData(), 0600), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(mine).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
}

// Laid out by root, beside the above, for the uploads:
//   up/          the user's folder that every user may write (0777), with plain.bin and
//                sub/deep.txt (the user's), the other user's links private-dir (to mine/) and
//                private-file (to mine/secret.txt), the other user's pipe their-fifo (0666) and
//                the user's own pipe own-fifo
//   stream-fifo  the user's own pipe, whose writer the test is
const QByteArray kPlain = QByteArray(300 * 1024, 'p') + "the end of plain.bin";
void LayOutUploads(const QString& root)
{
    ASSERT_NO_FATAL_FAILURE(LayOut(root));
    const QString up = root + "/up";
    ASSERT_TRUE(QDir().mkpath(up + "/sub"));
    ASSERT_TRUE(testfiles::writeBytes(up + "/plain.bin", kPlain));
    ASSERT_TRUE(testfiles::writeBytes(up + "/sub/deep.txt", "deep"));
    for (const auto& [name, target] : {std::pair{"private-dir", "/mine"}, std::pair{"private-file", "/mine/secret.txt"}}) {
        const QByteArray link = QFile::encodeName(up + "/" + name);
        ASSERT_EQ(::symlink(QFile::encodeName(root + target).constData(), link.constData()), 0) << name;
        ASSERT_EQ(::lchown(link.constData(), kOtherUser, kOtherUser), 0) << name;
    }
    ASSERT_NO_FATAL_FAILURE(MakePipe(up + "/their-fifo", 0666));
    ASSERT_EQ(::chown(QFile::encodeName(up + "/their-fifo").constData(), kOtherUser, kOtherUser), 0);
    ASSERT_NO_FATAL_FAILURE(MakePipe(up + "/own-fifo", 0600));
    ASSERT_NO_FATAL_FAILURE(MakePipe(root + "/stream-fifo", 0600));
    for (const char* name : {"/up/plain.bin", "/up/sub/deep.txt", "/up/sub", "/up/own-fifo", "/stream-fifo", "/up"})
        ASSERT_EQ(::chown(QFile::encodeName(root + name).constData(), kNobody, kNogroup), 0) << name;
    ASSERT_EQ(::chmod(QFile::encodeName(up).constData(), 0777), 0);
}

// Laid out by root, beside LayOut's, for the local copies:
//   team/   root's folder every user may write (0777), holding the user's plain.txt, closed/
//           (0700) with inner.txt (0600) and own-link (the user's link to own/), the other user's
//           links theirs-dir (to mine/) and theirs-file (to mine/secret.txt) and pipe their-fifo
//   own/    the user's private folder (0700) with own.txt
//   target/ the user's folder a copy goes to
//   shm     root's link to the user's folder on /dev/shm, another file system (a tmpfs), which
//           the root process removes once the test ended
QString g_otherFileSystem;

// The user's folder on /dev/shm, another file system than the one `root` is on (a tmpfs), in
// g_otherFileSystem.
void MakeOtherFileSystemFolder(const QString& root)
{
    QByteArray other = "/dev/shm/orvaneftp-copy-XXXXXX";
    ASSERT_NE(::mkdtemp(other.data()), nullptr) << "a tmpfs at /dev/shm";
    g_otherFileSystem = QFile::decodeName(other);
    ASSERT_EQ(::chown(other.constData(), kNobody, kNogroup), 0);
    struct stat disk{};
    struct stat memory{};
    ASSERT_EQ(::stat(QFile::encodeName(root).constData(), &disk), 0);
    ASSERT_EQ(::stat(other.constData(), &memory), 0);
    ASSERT_NE(disk.st_dev, memory.st_dev) << "/dev/shm is no other file system here";
}

void LayOutCopies(const QString& root)
{
    using planted::kNobody;
    ASSERT_NO_FATAL_FAILURE(LayOut(root));
    const QString team = root + "/team/";
    ASSERT_TRUE(planted::folder(team, 0777, 0));
    ASSERT_TRUE(planted::file(team + "plain.txt", "plain", 0644, kNobody));
    ASSERT_TRUE(planted::folder(team + "closed", 0700, kNobody));
    ASSERT_TRUE(planted::file(team + "closed/inner.txt", "inner", 0600, kNobody));
    ASSERT_TRUE(planted::folder(root + "/own", 0700, kNobody));
    ASSERT_TRUE(planted::file(root + "/own/own.txt", "own", 0644, kNobody));
    ASSERT_TRUE(planted::link(root + "/own", team + "own-link", kNobody));
    ASSERT_TRUE(planted::link(root + "/mine", team + "theirs-dir", kOtherUser));
    ASSERT_TRUE(planted::link(root + "/mine/secret.txt", team + "theirs-file", kOtherUser));
    ASSERT_TRUE(planted::fifo(team + "their-fifo", kOtherUser));
    ASSERT_TRUE(planted::folder(root + "/target", 0755, kNobody));
    ASSERT_NO_FATAL_FAILURE(MakeOtherFileSystemFolder(root));
    ASSERT_TRUE(planted::link(g_otherFileSystem, root + "/shm", 0));
}

// Laid out by root, beside LayOut's, for the cuts of a folder holding the user's own links:
//   home/   the user's folder (0755) holding own/ (0700, with own.txt and deep/deeper.txt) and
//           own-file.txt, where the user's links lead; tree/ and tree2/, each with plain.txt,
//           sub/c.txt and the user's links dir-link (to own/) and file-link (to own-file.txt);
//           the user's links dir-alone and file-alone, leading there too; same/, the user's
//           folder on the same file system; shm, the user's link to the user's folder on
//           /dev/shm, which the root process removes once the test ended
void LayOutLinkedMoves(const QString& root)
{
    using planted::kNobody;
    ASSERT_NO_FATAL_FAILURE(LayOut(root));
    const QString home = root + "/home/";
    ASSERT_TRUE(planted::folder(home, 0755, kNobody));
    ASSERT_TRUE(planted::folder(home + "own", 0700, kNobody));
    ASSERT_TRUE(planted::file(home + "own/own.txt", "own", 0644, kNobody));
    ASSERT_TRUE(planted::folder(home + "own/deep", 0755, kNobody));
    ASSERT_TRUE(planted::file(home + "own/deep/deeper.txt", "deeper", 0644, kNobody));
    ASSERT_TRUE(planted::file(home + "own-file.txt", "own file", 0644, kNobody));
    for (const char* tree : {"tree/", "tree2/"}) {
        const QString at = home + tree;
        ASSERT_TRUE(planted::folder(at, 0755, kNobody));
        ASSERT_TRUE(planted::file(at + "plain.txt", "plain", 0644, kNobody));
        ASSERT_TRUE(planted::folder(at + "sub", 0755, kNobody));
        ASSERT_TRUE(planted::file(at + "sub/c.txt", "c", 0644, kNobody));
        ASSERT_TRUE(planted::link(home + "own", at + "dir-link", kNobody));
        ASSERT_TRUE(planted::link(home + "own-file.txt", at + "file-link", kNobody));
    }
    ASSERT_TRUE(planted::link(home + "own", home + "dir-alone", kNobody));
    ASSERT_TRUE(planted::link(home + "own-file.txt", home + "file-alone", kNobody));
    ASSERT_TRUE(planted::folder(home + "same", 0755, kNobody));
    ASSERT_NO_FATAL_FAILURE(MakeOtherFileSystemFolder(root));
    ASSERT_TRUE(planted::link(g_otherFileSystem, home + "shm", kNobody));
}

// The refusal texts, as the user reads them.
QString LinkRefused(const QString& name)
{
    return name + " is another user's link in a folder other users may write: it is not followed";
}
QString FileRefused(const QString& name)
{
    return name + " is another user's file, or a file with other names, in a folder other users may write: it is not written";
}
QString PipeRefused(const QString& name)
{
    return name + " is another user's pipe or device in a folder other users may write: nothing is written into it";
}
// What is not sent out, and why.
QString NotSent(const QString& name, const QString& why)
{
    return name + " is not sent: " + why;
}
QString NoFile()
{
    return "it is a pipe, a device or a socket, not a file";
}
// What a paste does not copy, and why.
QString NotCopied(const QString& source, const QString& destination, const QString& why)
{
    return "Could not copy " + source + " to " + destination + ": " + why;
}

class OrvaneftpOtherUsersNamesTest : public ::testing::TestWithParam<bool>, protected FtpAppSandbox
{
protected:
    void SetUp() override
    {
        if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();
        ASSERT_EQ(PyftpdlibServer::missing(), QString());
    }

    void TearDown() override
    {
        platform::setModalDialogHandler(nullptr);
        m_bed.Close();
        m_server.stop();
        m_openbox.stop();
    }

    // UnprivilegedRun::RanAsNobody for a layout with a folder on the other file system, which
    // the root process removes once the child ended.
    static bool RanAsNobodyWithOtherFileSystem(const std::function<void(const QString& folder)>& layOut)
    {
        if (!testsupport::UnprivilegedRun::RanAsNobody(layOut))
            return false;
        if (!g_otherFileSystem.isEmpty())
            QDir(g_otherFileSystem).removeRecursively();
        return true;
    }

    // In the child, as nobody: the folder root laid out, and the window shown on open/.
    bool Prepared()
    {
        m_root = testsupport::UnprivilegedRun::PreparedFolder();
        if (m_root.isEmpty())
            return false;
        EXPECT_EQ(::geteuid(), kNobody);
        m_open = m_root + "/open";
        m_mine = m_root + "/mine";
        // Bare X, or under openbox (GetParam()), as on a user's desktop.
        if (GetParam()) {
            const QString missing = OpenboxWindowManager::missing();
            EXPECT_EQ(missing, QString());
            if (!missing.isEmpty() || !m_openbox.start()) {
                ADD_FAILURE() << m_openbox.describe().toStdString();
                return false;
            }
        }
        m_bed.Open(app, m_open);
        return !HasFatalFailure();
    }

    // The user's own file and the other user's, as they were laid out.
    void ExpectNothingReachedAnyone()
    {
        EXPECT_EQ(testfiles::readBytes(m_mine + "/secret.txt"), kSecret);
        EXPECT_EQ(QDir(m_mine).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList({"secret.txt"}));
        for (const char* name : {"linked.txt", "road.fps", "sub"}) {
            EXPECT_TRUE(S_ISLNK(LinkStatus(m_open + "/" + name).st_mode)) << name;
            EXPECT_EQ(LinkStatus(m_open + "/" + name).st_uid, kOtherUser) << name;
        }
        for (const char* name : {"theirs.txt", "theirs.fps"}) {
            EXPECT_EQ(testfiles::readBytes(m_open + "/" + name), kTheirs) << name;
            EXPECT_EQ(LinkStatus(m_open + "/" + name).st_uid, kOtherUser) << name;
        }
        for (const char* name : {"their-pipe", "their-pipe.fps"})
            EXPECT_TRUE(S_ISFIFO(LinkStatus(m_open + "/" + name).st_mode)) << name;
    }

    // ---- A person's hands ----
    void clickAt(const QPoint& at, int count = 1)
    {
        XdoAct({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "--repeat",
                QString::number(count), "1"});
    }
    void clickOn(const QWidget* widget)
    {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
        clickAt(widget->mapToGlobal(widget->rect().center()));
    }
    void focusFrame()
    {
        XdoAct({GetParam() ? "windowactivate" : "windowfocus", "--sync", QString::number(m_bed.frame->winId())});
        ASSERT_TRUE(platform::pumpUntil([&] { return m_bed.frame->isActiveWindow(); }, kWaitMs));
    }
    void choose(const QString& title, std::uint32_t id)
    {
        ASSERT_NO_FATAL_FAILURE(focusFrame());
        ASSERT_NO_FATAL_FAILURE(ChooseMenuItem(*m_bed.frame, title, id, kWaitMs));
    }
    CLocalFileListCtrl& Local() { return m_bed.frame->LocalList().List(); }
    int LocalRow(const QString& name)
    {
        for (int row = 0; row < Local().Model().Count(); ++row) {
            if (Local().Model().At(row).cells[0] == name)
                return row;
        }
        return -1;
    }
    void clickLocalRow(const QString& name)
    {
        // Apart from the click before, as a person's are: two quick clicks on a row open it.
        platform::pumpUntil([] { return false; }, 2 * QGuiApplication::styleHints()->mouseDoubleClickInterval());
        const int row = LocalRow(name);
        ASSERT_GE(row, 0) << name.toStdString();
        QTreeView* view = Local().ReportView();
        const QRect cell = view->visualRect(Local().Model().index(row, 0));
        clickAt(view->viewport()->mapToGlobal(QPoint(cell.left() + 20, cell.center().y())));
        ASSERT_TRUE(platform::pumpUntil([&] { return Local().IsSelected(row); }, kWaitMs)) << name.toStdString();
    }
    // The program's file dialogs take the name `chosen` holds when they show: typed and taken
    // (the dialog's own question about a name that exists is not the program's).
    static void AnswerFileDialogs(const QString& chosen)
    {
        platform::setModalDialogHandler([&chosen](QDialog& dialog) {
            auto* files = dynamic_cast<QFileDialog*>(&dialog);
            if (files == nullptr)
                return int(QDialog::Rejected);
            files->selectFile(chosen);
            static_cast<QDialog*>(files)->done(QDialog::Accepted);
            return files->result();
        });
    }
    // The replace questions of a paste (a local one, or an upload's in its Copy Files window) take
    // the buttons `answers` names, in turn, clicked on the dialog as it shows.
    void AnswerReplaceQuestions(QStringList& answers)
    {
        platform::setModalDialogHandler([this, &answers](QDialog& dialog) {
            if (dynamic_cast<CFileOverwriteDialog*>(&dialog) == nullptr || answers.isEmpty()) {
                ADD_FAILURE() << "unexpected " << dialog.objectName().toStdString();
                return int(QDialog::Rejected);
            }
            // Modal, as its own modal loop shows it: above a Copy Files window, modal too.
            dialog.setWindowModality(Qt::ApplicationModal);
            EXPECT_TRUE(ShowOnServer(dialog, kWaitMs));
            auto* button = dialog.findChild<QPushButton*>(answers.takeFirst());
            EXPECT_NE(button, nullptr);
            if (button != nullptr)
                clickOn(button);
            EXPECT_TRUE(platform::pumpUntil([&] { return !dialog.isVisible(); }, kWaitMs));
            return dialog.result();
        });
    }
    // Every name below the folder, a link's own name only, sorted, one a blank apart.
    static std::string NamesBelow(const QString& folder)
    {
        QStringList names;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            names << QDir(folder).relativeFilePath(it.next());
        names.sort();
        return names.join(u' ').toStdString();
    }
    // The message boxes shown so far.
    QStringList Said()
    {
        QStringList said;
        for (const auto& request : boxes.requests())
            said << request.text;
        return said;
    }
    std::string Log() const { return m_bed.log.join(u'\n').toStdString(); }
    int Logged(const QString& line) const { return int(m_bed.log.count(line)); }

    PyftpdlibServer m_server;
    OpenboxWindowManager m_openbox;
    OrvaneftpFrameBed m_bed;
    QString m_root, m_open, m_mine;
};

// Download, include sub-folders, the more recent file wins: every server file is newer than what
// the local folder shows under its name. The other user's link, pipe and file at a name, and a
// file below the other user's link to the user's private folder, are each refused before a byte is
// fetched, the row says Failed and the log the cause, once. The user's own pipe with a reader takes
// its download (the reader reads only once the window answered meanwhile); one without a reader
// fails and stays a pipe; a new file arrives.
TEST_P(OrvaneftpOtherUsersNamesTest, SynchroniseDownloadsWriteNothingThroughAnotherUsersName)
{
    if (testsupport::UnprivilegedRun::RanAsNobody(LayOut))
        return;
    if (!Prepared())
        GTEST_SKIP() << "another user's names are laid out by root";
    QByteArray fresh(300 * 1024, '\0');
    for (qsizetype at = 0; at < fresh.size(); ++at)
        fresh[at] = char('a' + at % 26);
    QString error;
    ASSERT_TRUE(m_server.start(PyftpdlibServer::Tls::Plain, error)) << error.toStdString();
    const QStringList names = {"linked.txt", "theirs.txt", "their-pipe", "own-pipe", "lone-pipe", "plain.txt", "sub/secret.txt"};
    ASSERT_TRUE(QDir(m_server.root()).mkpath("sub"));
    for (const QString& name : names)
        ASSERT_TRUE(testfiles::writeBytes(m_server.root() + "/" + name, fresh));
    for (const char* name : {"own-pipe", "lone-pipe"})
        ASSERT_NO_FATAL_FAILURE(MakePipe(m_open + "/" + name, 0600));

    const int slot = m_bed.Connect("names", m_server.port(), m_server.userName(), m_server.password(),
                                   CFtpPersistentSession::kOptionTransferBinary);
    ASSERT_GE(slot, 0);
    CFtpPersistentSession& session = m_bed.doc->Session(slot);
    session.SetSyncOptions(CSynchroniser::kOptionDownload | CSynchroniser::kOptionSubfolders | CSynchroniser::kOptionNewer);
    ASSERT_TRUE(platform::pumpUntil(
        [&] {
            CSortedFileList* listing = m_bed.doc->GetSessionListing(slot);
            if (listing != nullptr)
                listing->Release();
            return listing != nullptr && !session.IsBusy();
        },
        kWaitMs))
        << Log() << m_server.describe().toStdString();
    ASSERT_NO_FATAL_FAILURE(choose("View", CSessionCommands::kSynchronize));
    CSynchroniseWindow& window = m_bed.frame->SynchroniseWindow();
    CSyncListCtrl& list = window.ResultList();
    ASSERT_TRUE(platform::pumpUntil([&] { return m_bed.frame->IsSynchroniseWindowVisible(); }, kWaitMs));
    const auto button = [&](const char* id) { return window.findChild<QPushButton*>(QString::fromLatin1(id)); };
    const auto row = [&](const QString& name) -> QTreeWidgetItem* {
        for (int index = 0; index < list.topLevelItemCount(); ++index) {
            if (list.topLevelItem(index)->text(4) == name)
                return list.topLevelItem(index);
        }
        return nullptr;
    };
    const QString sub = "../sub/secret.txt";
    const QStringList shown = {"linked.txt", "theirs.txt", "their-pipe", "own-pipe", "lone-pipe", "plain.txt", sub};

    ASSERT_NO_FATAL_FAILURE(clickOn(button("1091")));
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return !window.IsWorking() && std::all_of(shown.begin(), shown.end(), [&](const QString& name) { return row(name) != nullptr; }); },
        kWaitMs))
        << Log();
    for (const QString& name : shown) {
        EXPECT_EQ(row(name)->data(CSyncListCtrl::kActionColumn, Qt::UserRole).toInt(), int(CSynchroniser::kImageDownload))
            << name.toStdString();
    }

    // The user's own pipe: read by a program that takes the first bytes, then waits until the
    // window has answered (a timer of its event loop) before it reads on.
    const int pipe = ::open(QFile::encodeName(m_open + "/own-pipe").constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(pipe, 0);
    std::atomic<bool> dataSeen{false};
    std::mutex answeredLock;
    std::condition_variable answeredChanged;
    bool windowAnswered = false;
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, [&] {
        if (!dataSeen)
            return;
        std::lock_guard<std::mutex> lock(answeredLock);
        windowAnswered = true;
        answeredChanged.notify_all();
    });
    answering.start(20);
    QByteArray received;
    std::thread reader([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatience);
        for (;;) {
            pollfd ready{pipe, POLLIN, 0};
            if (::poll(&ready, 1, 100) < 0 || std::chrono::steady_clock::now() > until)
                break;
            if ((ready.revents & (POLLIN | POLLHUP)) == 0)
                continue;
            if (!dataSeen) {
                dataSeen = true;
                std::unique_lock<std::mutex> lock(answeredLock);
                answeredChanged.wait_until(lock, until, [&] { return windowAnswered; });
            }
            char buffer[65536];
            const ssize_t count = ::read(pipe, buffer, sizeof buffer);
            if (count > 0)
                received.append(buffer, count);
            else if (count == 0 || errno != EAGAIN)
                break; // the writer's end
        }
        ::close(pipe);
    });

    ASSERT_NO_FATAL_FAILURE(clickOn(button("1090")));
    const bool ended = platform::pumpUntil([&] { return !window.IsWorking() && button("1091")->isEnabled(); }, kWaitMs);
    reader.join();
    ASSERT_TRUE(ended) << Log();

    const QString open = m_open + "/";
    const struct
    {
        QString name;
        int code;
        QString said;
    } expected[] = {
        {"linked.txt", CSynchroniser::kFailed, "Could not open target file " + open + "linked.txt: " + LinkRefused(open + "linked.txt")},
        {"theirs.txt", CSynchroniser::kFailed, "Could not open target file " + open + "theirs.txt: " + FileRefused(open + "theirs.txt")},
        {"their-pipe", CSynchroniser::kFailed, "Could not open target file " + open + "their-pipe: " + PipeRefused(open + "their-pipe")},
        {sub, CSynchroniser::kFailed, "Could not open target file " + open + "sub/secret.txt: " + LinkRefused(open + "sub")},
        {"lone-pipe", CSynchroniser::kFailed, "Error writing to " + open + "lone-pipe: no program reads the pipe"},
        {"own-pipe", CSynchroniser::kDone, QString()},
        {"plain.txt", CSynchroniser::kDone, QString()},
    };
    for (const auto& each : expected) {
        SCOPED_TRACE(each.name.toStdString());
        EXPECT_EQ(row(each.name)->data(0, CSyncListCtrl::kCodeRole).toInt(), each.code) << row(each.name)->text(7).toStdString();
        EXPECT_EQ(row(each.name)->text(7), CSynchroniser::ResultText(each.code));
        if (!each.said.isEmpty()) {
            EXPECT_EQ(Logged(each.said), 1) << Log();
        }
    }
    // Nothing was fetched for a name that was refused.
    EXPECT_TRUE(m_bed.log.filter(QRegularExpression("^RETR .*(linked\\.txt|theirs\\.txt|their-pipe|secret\\.txt)$")).isEmpty())
        << Log();
    EXPECT_EQ(m_bed.log.filter(QRegularExpression("^RETR .*plain\\.txt$")).size(), 1) << Log();
    ExpectNothingReachedAnyone();
    EXPECT_TRUE(received == fresh) << received.size();
    for (const char* name : {"own-pipe", "lone-pipe"})
        EXPECT_TRUE(S_ISFIFO(LinkStatus(open + name).st_mode)) << name;
    EXPECT_EQ(testfiles::readBytes(open + "plain.txt"), fresh);
    EXPECT_EQ(LinkStatus(open + "plain.txt").st_uid, kNobody);
    // No file of the save was left beside a name.
    EXPECT_EQ(QDir(m_open).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList({"linked.txt", "lone-pipe", "own-pipe", "plain.txt", "road.fps", "sub", "their-pipe",
                           "their-pipe.fps", "theirs.fps", "theirs.txt"}));
}

// The user's files copied (as another program puts them on the clipboard) and pasted with Ctrl+V
// into the open folder: those named like the other user's link, file and pipe, and like the user's
// own pipe there, are not written, each said once in the one message; a new name gets its copy.
// Pasted onto the row of the other user's link to the user's private folder, a copy is refused too,
// and so is a cut file, which stays.
TEST_P(OrvaneftpOtherUsersNamesTest, APasteWritesNothingThroughAnotherUsersName)
{
    if (testsupport::UnprivilegedRun::RanAsNobody(LayOut))
        return;
    if (!Prepared())
        GTEST_SKIP() << "another user's names are laid out by root";
    ASSERT_NO_FATAL_FAILURE(MakePipe(m_open + "/own-pipe", 0600));
    m_bed.frame->LocalList().OnRefresh();
    const QString src = m_root + "/src/", open = m_open + "/";
    // As a file manager puts the files on the clipboard, copied or cut.
    const auto copyToClipboard = [&](const QStringList& names, bool cut = false) {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& name : names)
            urls << QUrl::fromLocalFile(src + name);
        data->setUrls(urls);
        if (cut)
            data->setData(FtpMimeData::DropEffectType(), QByteArray::fromHex("02000000"));
        QApplication::clipboard()->setMimeData(data);
    };

    copyToClipboard({"linked.txt", "theirs.txt", "their-pipe", "own-pipe", "plain.txt"});
    ASSERT_NO_FATAL_FAILURE(focusFrame());
    ASSERT_NO_FATAL_FAILURE(clickLocalRow("theirs.txt"));
    XdoAct({"key", "ctrl+v"});
    ASSERT_TRUE(platform::pumpUntil([&] { return boxes.requests().size() == 1; }, kWaitMs));
    const QString copy = "Could not copy " + src + "%1 to " + open + "%1: ";
    EXPECT_EQ(Said(), QStringList({QStringList({copy.arg("linked.txt") + LinkRefused(open + "linked.txt"),
                                                copy.arg("theirs.txt") + FileRefused(open + "theirs.txt"),
                                                copy.arg("their-pipe") + PipeRefused(open + "their-pipe"),
                                                copy.arg("own-pipe") + "File exists"})
                                       .join(u'\n')}));
    EXPECT_EQ(testfiles::readBytes(open + "plain.txt"), "the user's copy of plain.txt");
    EXPECT_EQ(LinkStatus(open + "plain.txt").st_uid, kNobody);
    EXPECT_TRUE(S_ISFIFO(LinkStatus(open + "own-pipe").st_mode));

    // Onto the row of the link to the private folder.
    copyToClipboard({"secret.txt"});
    ASSERT_NO_FATAL_FAILURE(clickLocalRow("sub"));
    XdoAct({"key", "ctrl+v"});
    ASSERT_TRUE(platform::pumpUntil([&] { return boxes.requests().size() == 2; }, kWaitMs));
    EXPECT_EQ(Said().value(1), "Could not copy " + src + "secret.txt to " + open + "sub/secret.txt: " + LinkRefused(open + "sub"));
    // Cut, and pasted there again: not moved either, and the file stays where it was.
    copyToClipboard({"secret.txt"}, true);
    ASSERT_NO_FATAL_FAILURE(clickLocalRow("sub"));
    XdoAct({"key", "ctrl+v"});
    ASSERT_TRUE(platform::pumpUntil([&] { return boxes.requests().size() == 3; }, kWaitMs));
    EXPECT_EQ(Said().value(2), Said().value(1));
    EXPECT_EQ(testfiles::readBytes(src + "secret.txt"), "the user's copy of secret.txt");
    ExpectNothingReachedAnyone();
}

// File > Save As onto the other user's link, a name below the other user's link to the private
// folder, the other user's file and pipe: each save fails with the cause in one message, and the
// session's password reaches none of them.
TEST_P(OrvaneftpOtherUsersNamesTest, SaveAsWritesNoSessionThroughAnotherUsersName)
{
    if (testsupport::UnprivilegedRun::RanAsNobody(LayOut))
        return;
    if (!Prepared())
        GTEST_SKIP() << "another user's names are laid out by root";
    const int slot = m_bed.doc->AllocateSessionSlot();
    ASSERT_GE(slot, 0);
    CFtpPersistentSession& session = m_bed.doc->Session(slot);
    session.ResetToDefaults();
    session.Profile().name = "road";
    session.Profile().host = "127.0.0.1";
    session.SetPassword("the session's password");
    session.SetOptionFlags(0, CFtpPersistentSession::kOptionSavePassword);
    m_bed.doc->SetActiveSession(slot);
    QString chosen;
    AnswerFileDialogs(chosen);
    const QString open = m_open + "/";
    const struct
    {
        const char* name;
        QString cause;
    } cases[] = {
        {"road.fps", LinkRefused(open + "road.fps")},
        {"sub/road.fps", LinkRefused(open + "sub")},
        {"theirs.fps", FileRefused(open + "theirs.fps")},
        {"their-pipe.fps", PipeRefused(open + "their-pipe.fps")},
    };
    size_t said = 0;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        chosen = open + each.name;
        ASSERT_NO_FATAL_FAILURE(choose("File", CSessionCommands::kSaveAs));
        ASSERT_TRUE(platform::pumpUntil([&] { return boxes.requests().size() == said + 1; }, kWaitMs));
        EXPECT_EQ(Said().value(int(said)), "Failed to save document " + chosen + ": " + each.cause + ".");
        ++said;
        EXPECT_TRUE(session.IsChanged());
    }
    ExpectNothingReachedAnyone();
}

// The folder up/ sent three ways, each into a folder of its own on the server: picked in the local
// list and sent with Ctrl+U; compared and synchronised by the Synchronise window with its
// direction upload and sub-folders; put by a script run from File > Run Script, which also puts the
// user's own pipe (its writer writes only once the window answered meanwhile), the other user's
// pipe and the other user's link to the private file, each named alone. The server gets up/'s
// files whole and the pipe's bytes, and nothing else; each name left out is said once, naming it.
TEST_P(OrvaneftpOtherUsersNamesTest, UploadsSendNothingPrivateAndNoPipeHoldsThem)
{
    if (testsupport::UnprivilegedRun::RanAsNobody(LayOutUploads))
        return;
    if (!Prepared())
        GTEST_SKIP() << "another user's names are laid out by root";
    QString error;
    ASSERT_TRUE(m_server.start(PyftpdlibServer::Tls::Plain, error)) << error.toStdString();
    const QString server = m_server.root();
    for (const char* folder : {"by-keys", "synchronised", "by-script"})
        ASSERT_TRUE(QDir(server).mkpath(folder));
    // Quiet uploads with their sub-folders.
    const int slot = m_bed.Connect("uploads", m_server.port(), m_server.userName(), m_server.password(),
                                   CFtpPersistentSession::kOptionTransferBinary | 0x10000 | 0x20000);
    ASSERT_GE(slot, 0);
    CFtpPersistentSession& session = m_bed.doc->Session(slot);
    session.SetSyncOptions(CSynchroniser::kOptionUpload | CSynchroniser::kOptionSubfolders);
    // The session idle in the folder, listed; changed into it (as soon as the session is idle:
    // the end of a run lists its folder anew) when it is another.
    const auto settled = [&](const QString& folder) {
        return platform::pumpUntil(
            [&] {
                if (session.IsBusy())
                    return false;
                if (!m_bed.doc->GetRemoteFolder(slot).startsWith(folder)) {
                    m_bed.doc->ChangeRemoteFolder(folder, nullptr, &session);
                    return false;
                }
                CSortedFileList* listing = m_bed.doc->GetSessionListing(slot);
                if (listing != nullptr)
                    listing->Release();
                return listing != nullptr;
            },
            kWaitMs);
    };
    ASSERT_TRUE(settled("/")) << Log() << m_server.describe().toStdString();

    const QString up = m_root + "/up/";
    const QStringList leftOut = {NotSent(up + "own-fifo", NoFile()), NotSent(up + "private-dir", LinkRefused(up + "private-dir")),
                                 NotSent(up + "private-file", LinkRefused(up + "private-file")),
                                 NotSent(up + "their-fifo", NoFile())};
    const QString open = m_open + "/";
    QByteArray streamed(200 * 1024, '\0');
    for (qsizetype at = 0; at < streamed.size(); ++at)
        streamed[at] = char('A' + at % 23);
    CSynchroniseWindow& window = m_bed.frame->SynchroniseWindow();
    const auto button = [&](const char* id) { return window.findChild<QPushButton*>(QString::fromLatin1(id)); };
    const auto runs = [&] { return int(m_bed.log.filter(QRegularExpression("bytes transferred in")).size()); };

    const struct
    {
        const char* road;
        // Where it sends up/: up/ itself (a folder of the same name), or what up/ holds.
        QString sent;
        std::function<void()> send;
        QStringList extraFiles;
        QStringList extraSaid;
    } roads[] = {
        {"by-keys", "up/",
         [&] {
             ASSERT_TRUE(m_bed.doc->SetLocalFolder(m_root));
             const int before = runs();
             ASSERT_NO_FATAL_FAILURE(focusFrame());
             ASSERT_NO_FATAL_FAILURE(clickLocalRow("up"));
             XdoAct({"key", "ctrl+u"});
             ASSERT_TRUE(platform::pumpUntil([&] { return runs() > before; }, kWaitMs)) << Log();
         },
         {}, {}},
        {"synchronised", "",
         [&] {
             ASSERT_TRUE(m_bed.doc->SetLocalFolder(up));
             ASSERT_NO_FATAL_FAILURE(choose("View", CSessionCommands::kSynchronize));
             ASSERT_TRUE(platform::pumpUntil([&] { return m_bed.frame->IsSynchroniseWindowVisible(); }, kWaitMs));
             ASSERT_NO_FATAL_FAILURE(clickOn(button("1091")));
             ASSERT_TRUE(platform::pumpUntil([&] { return !window.IsWorking() && button("1090")->isEnabled(); }, kWaitMs))
                 << Log();
             ASSERT_NO_FATAL_FAILURE(clickOn(button("1090")));
             ASSERT_TRUE(platform::pumpUntil([&] { return !window.IsWorking() && button("1091")->isEnabled(); }, kWaitMs))
                 << Log();
             ASSERT_NO_FATAL_FAILURE(clickOn(button("2")));
             ASSERT_TRUE(platform::pumpUntil([&] { return !m_bed.frame->IsSynchroniseWindowVisible(); }, kWaitMs));
         },
         {}, {}},
        {"by-script", "up/",
         [&] {
             const QString script = app.ScriptsFolder() + "/uploads.txt";
             ASSERT_TRUE(testfiles::writeBytes(script, ("lcd \"" + m_root + "\"\nput up\nput \"" + m_root
                                                         + "/stream-fifo\"\nput \"" + open + "their-pipe\"\nput \"" + open
                                                         + "linked.txt\"\n")
                                                            .toUtf8()));
             AnswerFileDialogs(script);
             // The pipe's writer: it writes once the program opened the pipe and its window
             // answered after that (a timer of its event loop).
             std::atomic<bool> opened{false};
             std::atomic<bool> answered{false};
             QTimer answering;
             QObject::connect(&answering, &QTimer::timeout, [&] {
                 if (opened)
                     answered = true;
             });
             answering.start(20);
             std::atomic<bool> written{false};
             std::thread writer([&] {
                 const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatience);
                 int pipe = -1;
                 while (pipe < 0 && std::chrono::steady_clock::now() < until) {
                     pipe = ::open(QFile::encodeName(m_root + "/stream-fifo").constData(), O_WRONLY | O_NONBLOCK);
                     if (pipe < 0)
                         std::this_thread::sleep_for(std::chrono::milliseconds(20));
                 }
                 if (pipe < 0)
                     return;
                 opened = true;
                 while (!answered && std::chrono::steady_clock::now() < until)
                     std::this_thread::sleep_for(std::chrono::milliseconds(20));
                 ::fcntl(pipe, F_SETFL, 0);
                 written = ::write(pipe, streamed.constData(), size_t(streamed.size())) == streamed.size();
                 ::close(pipe);
             });
             ASSERT_NO_FATAL_FAILURE(choose("File", CSessionCommands::kRunScript));
             const bool ended = platform::pumpUntil([&] { return Logged("Script ended") == 1; }, kWaitMs);
             writer.join();
             platform::setModalDialogHandler(nullptr);
             ASSERT_TRUE(ended) << Log();
             EXPECT_TRUE(written) << "the program never read the pipe's bytes";
         },
         {"stream-fifo"},
         {NotSent(open + "their-pipe", open + "their-pipe is another user's pipe or device in a folder other users "
                                                "may write: nothing is read from it"),
          NotSent(open + "linked.txt", LinkRefused(open + "linked.txt"))}},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        const QString remote = "/" + QString::fromLatin1(road.road);
        ASSERT_TRUE(settled(remote)) << Log();
        m_bed.log.clear();
        ASSERT_NO_FATAL_FAILURE(road.send());
        // Only what up/ holds of the user's own, whole, and what the pipe gave.
        const QString folder = server + remote + "/";
        QStringList expected = {road.sent + "plain.bin", road.sent + "sub/deep.txt"};
        expected << road.extraFiles;
        expected.sort();
        EXPECT_EQ(testfiles::filesBelow(folder), expected) << Log();
        EXPECT_EQ(testfiles::readBytes(folder + road.sent + "plain.bin"), kPlain);
        EXPECT_EQ(testfiles::readBytes(folder + road.sent + "sub/deep.txt"), "deep");
        for (const QString& name : road.extraFiles)
            EXPECT_TRUE(testfiles::readBytes(folder + name) == streamed) << name.toStdString();
        for (const QString& said : leftOut + road.extraSaid)
            EXPECT_EQ(Logged(said), 1) << said.toStdString() << "\n" << Log();
        EXPECT_TRUE(m_bed.log.filter(QRegularExpression("^STOR .*(secret|private|their|own-fifo|linked)")).isEmpty()) << Log();
    }
    // Nothing private anywhere on the server.
    for (const QString& file : testfiles::filesBelow(server))
        EXPECT_FALSE(testfiles::readBytes(server + "/" + file).contains(kSecret)) << file.toStdString();
    ExpectNothingReachedAnyone();
    EXPECT_EQ(testfiles::readBytes(m_mine + "/secret.txt"), kSecret);
}

// The shared folder team/ copied with Ctrl+C and pasted with Ctrl+V onto the row of target/: the
// user's files, the private folder inside it and the user's own link to a private folder arrive,
// those folders 0700 as they were; nothing of what the other user's links lead to, nor the pipe,
// each named once in the paste's message. Then cut with Ctrl+X and pasted onto the row of the link
// to a folder on another file system, which holds plain.txt already: the private folder goes
// (made 0700 there), the user's own link goes as a link once what it leads to was copied (which
// stays whole), Cancel at the question about plain.txt keeps it where it was, and the next Ctrl+V
// with Yes moves it too; what the other user left stays in team/, named again each time.
TEST_P(OrvaneftpOtherUsersNamesTest, ALocalCopyReadsASharedFolderByTheRule)
{
    if (RanAsNobodyWithOtherFileSystem(LayOutCopies))
        return;
    if (!Prepared())
        GTEST_SKIP() << "another user's names are laid out by root";
    ASSERT_TRUE(m_bed.doc->SetLocalFolder(m_root));
    const mode_t umask = testfiles::currentUmask();
    const QString team = m_root + "/team/";
    const QString target = m_root + "/target/team/";
    const QString other = m_root + "/shm/team/";
    // The names left out of team/, each once, in a paste into the folder; a cut also says that
    // team/ stays (root's, in root's folder: the user may not remove it).
    const auto leftOut = [&](const QString& into, bool cut = false) {
        QStringList lines = {NotCopied(team + "their-fifo", into + "their-fifo", NoFile()),
                             NotCopied(team + "theirs-dir", into + "theirs-dir", LinkRefused(team + "theirs-dir")),
                             NotCopied(team + "theirs-file", into + "theirs-file", LinkRefused(team + "theirs-file"))};
        if (cut)
            lines << "The source " + team.chopped(1) + " is kept: Permission denied";
        return lines.join(u'\n').toStdString();
    };
    const auto said = [&](int box) {
        QStringList lines = Said().value(box).split(u'\n');
        lines.sort();
        return lines.join(u'\n').toStdString();
    };
    const auto nothingPrivate = [&](const QString& folder) {
        for (const QString& file : testfiles::filesBelow(folder))
            EXPECT_FALSE(testfiles::readBytes(folder + "/" + file).contains(kSecret)) << file.toStdString();
    };

    ASSERT_NO_FATAL_FAILURE(focusFrame());
    ASSERT_NO_FATAL_FAILURE(clickLocalRow("team"));
    XdoAct({"key", "ctrl+c"});
    ASSERT_NO_FATAL_FAILURE(clickLocalRow("target"));
    XdoAct({"key", "ctrl+v"});
    ASSERT_TRUE(platform::pumpUntil([&] { return boxes.requests().size() == 1; }, kWaitMs));
    EXPECT_EQ(said(0), leftOut(target));
    EXPECT_EQ(NamesBelow(target), "closed closed/inner.txt own-link own-link/own.txt plain.txt");
    EXPECT_EQ(testfiles::readBytes(target + "closed/inner.txt"), "inner");
    EXPECT_EQ(testfiles::readBytes(target + "own-link/own.txt"), "own");
    EXPECT_EQ(testfiles::modeOf(target), mode_t(0777 & ~umask));
    EXPECT_EQ(testfiles::modeOf(target + "closed"), 0700u);
    EXPECT_EQ(testfiles::modeOf(target + "own-link"), 0700u);
    EXPECT_EQ(testfiles::modeOf(target + "closed/inner.txt"), 0600u);
    nothingPrivate(m_root + "/target");

    // A cut.
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_TRUE(testfiles::writeBytes(other + "plain.txt", "there before"));
    QStringList answers = {"2", QString::number(CFileOverwriteDialog::kYes)};
    AnswerReplaceQuestions(answers);
    ASSERT_NO_FATAL_FAILURE(clickLocalRow("team"));
    XdoAct({"key", "ctrl+x"});
    ASSERT_NO_FATAL_FAILURE(clickLocalRow("shm"));
    XdoAct({"key", "ctrl+v"});
    ASSERT_TRUE(platform::pumpUntil([&] { return boxes.requests().size() == 2; }, kWaitMs));
    EXPECT_EQ(answers.size(), 1);
    EXPECT_EQ(said(1), leftOut(other, true));
    EXPECT_EQ(NamesBelow(other), "closed closed/inner.txt own-link own-link/own.txt plain.txt");
    EXPECT_EQ(testfiles::readBytes(other + "closed/inner.txt"), "inner");
    EXPECT_EQ(testfiles::readBytes(other + "own-link/own.txt"), "own");
    EXPECT_EQ(testfiles::modeOf(other + "closed"), 0700u);
    EXPECT_EQ(NamesBelow(m_root + "/own"), "own.txt");
    EXPECT_EQ(testfiles::readBytes(other + "plain.txt"), "there before");
    EXPECT_EQ(NamesBelow(team), "plain.txt their-fifo theirs-dir theirs-file");
    EXPECT_EQ(testfiles::readBytes(team + "plain.txt"), "plain");

    ASSERT_NO_FATAL_FAILURE(clickLocalRow("shm"));
    XdoAct({"key", "ctrl+v"});
    ASSERT_TRUE(platform::pumpUntil([&] { return boxes.requests().size() == 3; }, kWaitMs));
    platform::setModalDialogHandler(nullptr);
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_EQ(said(2), leftOut(other, true));
    EXPECT_EQ(testfiles::readBytes(other + "plain.txt"), "plain");
    EXPECT_EQ(NamesBelow(team), "their-fifo theirs-dir theirs-file");
    nothingPrivate(m_root + "/shm");
    EXPECT_EQ(testfiles::readBytes(m_root + "/own/own.txt"), "own");
    ExpectNothingReachedAnyone();
}

// The user's folder tree/, holding the user's own links to a folder (own/) and to a file
// (own-file.txt) beside it, cut with Ctrl+X and pasted with Ctrl+V onto the row of the link to a
// folder on another file system: the copy goes through the links, as a copy does, and the move
// removes the links as links, never what they lead to. Cancel at the question about a file the
// folder link leads to keeps that link, and the paste's message says so; the next Ctrl+V, with
// Yes to All, moves the rest. The links dir-alone and file-alone, each cut alone, go the same way.
// tree2/, cut onto a folder of the same file system, is renamed: its links are the same links,
// leading where they led. own/ and own-file.txt keep every byte throughout.
TEST_P(OrvaneftpOtherUsersNamesTest, ACutNeverRemovesWhatTheUsersLinksLeadTo)
{
    if (RanAsNobodyWithOtherFileSystem(LayOutLinkedMoves))
        return;
    if (!Prepared())
        GTEST_SKIP() << "the user's names are laid out by root";
    const QString home = m_root + "/home/";
    const QString other = home + "shm/";
    ASSERT_TRUE(m_bed.doc->SetLocalFolder(home));
    const auto ownWhole = [&] {
        EXPECT_EQ(NamesBelow(home + "own"), "deep deep/deeper.txt own.txt");
        EXPECT_EQ(testfiles::readBytes(home + "own/own.txt"), "own");
        EXPECT_EQ(testfiles::readBytes(home + "own/deep/deeper.txt"), "deeper");
        EXPECT_EQ(testfiles::readBytes(home + "own-file.txt"), "own file");
    };
    const auto isLink = [](const QString& path) { return S_ISLNK(LinkStatus(path).st_mode); };
    const auto cutAndPaste = [&](const QString& name, const QString& onto) {
        ASSERT_NO_FATAL_FAILURE(focusFrame());
        ASSERT_NO_FATAL_FAILURE(clickLocalRow(name));
        XdoAct({"key", "ctrl+x"});
        ASSERT_NO_FATAL_FAILURE(clickLocalRow(onto));
        XdoAct({"key", "ctrl+v"});
    };
    // A paste ends with the list read again (after its message, when it has one).
    const auto pastedAway = [&](const QString& name) {
        ASSERT_TRUE(platform::pumpUntil([&] { return LocalRow(name) < 0; }, kWaitMs)) << name.toStdString();
    };

    // Cancel at own.txt, which the other file system holds already.
    ASSERT_TRUE(QDir().mkpath(other + "tree/dir-link"));
    ASSERT_TRUE(testfiles::writeBytes(other + "tree/dir-link/own.txt", "there before"));
    QStringList answers = {"2", QString::number(CFileOverwriteDialog::kYesToAll)};
    AnswerReplaceQuestions(answers);
    ASSERT_NO_FATAL_FAILURE(cutAndPaste("tree", "shm"));
    // The paste has ended once the question was answered.
    ASSERT_TRUE(platform::pumpUntil([&] { return answers.size() == 1; }, kWaitMs));
    ownWhole();
    EXPECT_EQ(Said(), QStringList({"The source " + home
                                   + "tree/dir-link is kept: it is a link, and not all it leads to was copied"}));
    EXPECT_TRUE(isLink(home + "tree/dir-link"));
    EXPECT_EQ(NamesBelow(home + "tree"), "dir-link file-link plain.txt sub sub/c.txt");
    EXPECT_EQ(testfiles::readBytes(other + "tree/dir-link/own.txt"), "there before");

    // Again, Yes to All.
    ASSERT_NO_FATAL_FAILURE(clickLocalRow("shm"));
    XdoAct({"key", "ctrl+v"});
    ASSERT_NO_FATAL_FAILURE(pastedAway("tree"));
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home + "tree"));
    EXPECT_EQ(NamesBelow(other + "tree"),
              "dir-link dir-link/deep dir-link/deep/deeper.txt dir-link/own.txt file-link plain.txt sub sub/c.txt");
    EXPECT_FALSE(isLink(other + "tree/dir-link"));
    EXPECT_FALSE(isLink(other + "tree/file-link"));
    EXPECT_EQ(testfiles::readBytes(other + "tree/dir-link/own.txt"), "own");
    EXPECT_EQ(testfiles::readBytes(other + "tree/dir-link/deep/deeper.txt"), "deeper");
    EXPECT_EQ(testfiles::readBytes(other + "tree/file-link"), "own file");
    ownWhole();

    // The links alone.
    for (const QString& name : {QStringLiteral("dir-alone"), QStringLiteral("file-alone")}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_NO_FATAL_FAILURE(cutAndPaste(name, "shm"));
        ASSERT_NO_FATAL_FAILURE(pastedAway(name));
        EXPECT_FALSE(isLink(home + name));
        EXPECT_FALSE(isLink(other + name));
        ownWhole();
    }
    EXPECT_EQ(NamesBelow(other + "dir-alone"), "deep deep/deeper.txt own.txt");
    EXPECT_EQ(testfiles::readBytes(other + "dir-alone/deep/deeper.txt"), "deeper");
    EXPECT_EQ(testfiles::readBytes(other + "file-alone"), "own file");

    // On the same file system: renamed, the links untouched.
    const ino_t dirLink = LinkStatus(home + "tree2/dir-link").st_ino;
    const ino_t fileLink = LinkStatus(home + "tree2/file-link").st_ino;
    ASSERT_NO_FATAL_FAILURE(cutAndPaste("tree2", "same"));
    ASSERT_NO_FATAL_FAILURE(pastedAway("tree2"));
    platform::setModalDialogHandler(nullptr);
    EXPECT_EQ(NamesBelow(home + "same/tree2"), "dir-link file-link plain.txt sub sub/c.txt");
    EXPECT_EQ(LinkStatus(home + "same/tree2/dir-link").st_ino, dirLink);
    EXPECT_EQ(LinkStatus(home + "same/tree2/file-link").st_ino, fileLink);
    EXPECT_EQ(QFile::symLinkTarget(home + "same/tree2/dir-link"), home + "own");
    EXPECT_EQ(QFile::symLinkTarget(home + "same/tree2/file-link"), home + "own-file.txt");
    ownWhole();
    EXPECT_EQ(boxes.requests().size(), 1u) << Said().join(u'\n').toStdString();
    ExpectNothingReachedAnyone();
}

// tree/, holding the user's own links to a folder (own/) and a file (own-file.txt), cut with Ctrl+X
// and pasted with Ctrl+V into the remote list, which moves it up to pyftpdlib in the Copy Files
// window: Cancel at the question about a file the folder link leads to, which the server holds
// already, stops the move; the files sent before it are gone, the link stays (the log says so)
// and what it leads to keeps every byte. Pasted again, with Yes to All, the move goes on where it
// stopped: the server has every file, the links went as links (tree/ keeps its emptied folder sub/,
// as a move upload leaves folders), and own/ and own-file.txt are as they were. The links
// dir-alone and file-alone, each cut alone, go the same way.
TEST_P(OrvaneftpOtherUsersNamesTest, ACutPastedIntoTheRemoteListSendsWhatTheUsersLinksLeadToAndKeepsIt)
{
    if (RanAsNobodyWithOtherFileSystem(LayOutLinkedMoves))
        return;
    if (!Prepared())
        GTEST_SKIP() << "the user's names are laid out by root";
    QString error;
    ASSERT_TRUE(m_server.start(PyftpdlibServer::Tls::Plain, error)) << error.toStdString();
    const QString server = m_server.root() + "/";
    ASSERT_TRUE(QDir().mkpath(server + "tree/dir-link"));
    ASSERT_TRUE(testfiles::writeBytes(server + "tree/dir-link/own.txt", "there before"));
    const QString home = m_root + "/home/";
    ASSERT_TRUE(m_bed.doc->SetLocalFolder(home));
    // Sub-folders sent, in the Copy Files window; a file on the server replaced when the user
    // agrees.
    const int slot = m_bed.Connect("moves", m_server.port(), m_server.userName(), m_server.password(), 0x10000);
    ASSERT_GE(slot, 0);
    CFtpPersistentSession& session = m_bed.doc->Session(slot);
    session.SetOptionWord(CFtpQueue::kConfirmRemote | CFtpQueue::kNeverRemote, CFtpQueue::kConfirmRemote);
    ASSERT_TRUE(platform::pumpUntil(
        [&] {
            CSortedFileList* listing = m_bed.doc->GetSessionListing(slot);
            if (listing != nullptr)
                listing->Release();
            return listing != nullptr && !session.IsBusy();
        },
        kWaitMs))
        << Log() << m_server.describe().toStdString();
    const auto ownWhole = [&] {
        EXPECT_EQ(NamesBelow(home + "own"), "deep deep/deeper.txt own.txt");
        EXPECT_EQ(testfiles::readBytes(home + "own/own.txt"), "own");
        EXPECT_EQ(testfiles::readBytes(home + "own/deep/deeper.txt"), "deeper");
        EXPECT_EQ(testfiles::readBytes(home + "own-file.txt"), "own file");
    };
    const auto isLink = [](const QString& path) { return S_ISLNK(LinkStatus(path).st_mode); };
    const QString kept = "The source " + home + "tree/dir-link is kept: it is a link, and not all it leads to was copied";
    // Pasted into the remote list (where no row is, so into its folder); the paste ends with the
    // run, once the Copy Files window closed.
    const auto pasteUp = [&] {
        CRemoteFileListCtrl& remote = m_bed.frame->RemoteList().List(slot);
        QWidget* area = remote.ReportView()->viewport();
        ASSERT_NO_FATAL_FAILURE(focusFrame());
        ASSERT_NO_FATAL_FAILURE(clickAt(area->mapToGlobal(QPoint(area->width() / 2, area->height() - 10))));
        ASSERT_TRUE(platform::pumpUntil([&] { return m_bed.frame->FocusIndex() == CMainFrame::kRemoteList; }, kWaitMs));
        const int runs = int(m_bed.log.filter(QRegularExpression("bytes transferred in")).size());
        XdoAct({"key", "ctrl+v"});
        ASSERT_TRUE(platform::pumpUntil(
            [&] { return m_bed.log.filter(QRegularExpression("bytes transferred in")).size() > runs && !session.IsBusy(); },
            kWaitMs))
            << Log();
    };
    const auto cutAndPasteUp = [&](const QString& name) {
        ASSERT_NO_FATAL_FAILURE(focusFrame());
        ASSERT_NO_FATAL_FAILURE(clickLocalRow(name));
        XdoAct({"key", "ctrl+x"});
        ASSERT_NO_FATAL_FAILURE(pasteUp());
    };

    // Cancel at own.txt, which the server holds already.
    QStringList answers = {"2", QString::number(CFileOverwriteDialog::kYesToAll)};
    AnswerReplaceQuestions(answers);
    ASSERT_NO_FATAL_FAILURE(cutAndPasteUp("tree"));
    EXPECT_EQ(answers.size(), 1);
    ownWhole();
    EXPECT_EQ(Logged(kept), 1) << Log();
    EXPECT_TRUE(isLink(home + "tree/dir-link"));
    EXPECT_EQ(NamesBelow(home + "tree"), "dir-link sub sub/c.txt");
    EXPECT_EQ(testfiles::readBytes(server + "tree/dir-link/own.txt"), "there before");
    EXPECT_EQ(testfiles::readBytes(server + "tree/plain.txt"), "plain");

    // Again, Yes to All: taken up where it stopped.
    m_bed.log.clear();
    ASSERT_NO_FATAL_FAILURE(pasteUp());
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_EQ(Logged(kept), 0) << Log();
    EXPECT_EQ(NamesBelow(home + "tree"), "sub");
    EXPECT_EQ(testfiles::filesBelow(server + "tree"),
              QStringList({"dir-link/deep/deeper.txt", "dir-link/own.txt", "file-link", "plain.txt", "sub/c.txt"}));
    EXPECT_EQ(testfiles::readBytes(server + "tree/dir-link/own.txt"), "own");
    EXPECT_EQ(testfiles::readBytes(server + "tree/dir-link/deep/deeper.txt"), "deeper");
    EXPECT_EQ(testfiles::readBytes(server + "tree/file-link"), "own file");
    EXPECT_EQ(testfiles::readBytes(server + "tree/sub/c.txt"), "c");
    ownWhole();

    // The links alone.
    for (const QString& name : {QStringLiteral("dir-alone"), QStringLiteral("file-alone")}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_NO_FATAL_FAILURE(cutAndPasteUp(name));
        EXPECT_FALSE(isLink(home + name)) << Log();
        ownWhole();
    }
    platform::setModalDialogHandler(nullptr);
    EXPECT_EQ(testfiles::filesBelow(server + "dir-alone"), QStringList({"deep/deeper.txt", "own.txt"}));
    EXPECT_EQ(testfiles::readBytes(server + "dir-alone/deep/deeper.txt"), "deeper");
    EXPECT_EQ(testfiles::readBytes(server + "file-alone"), "own file");
    EXPECT_TRUE(m_bed.log.filter(QRegularExpression("is kept")).isEmpty()) << Log();
    EXPECT_TRUE(Said().isEmpty()) << Said().join(u'\n').toStdString();
    ExpectNothingReachedAnyone();
}

INSTANTIATE_TEST_SUITE_P(Desktops, OrvaneftpOtherUsersNamesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Openbox" : "BareX"; });

} // namespace
