// The synchronise window offscreen: View > Synchronize shows it in place of the panes only for a
// session in use and hint 6 loads the session's options into it; the size and time options that
// exclude each other; the direction restyles the rows; rows copied in one window paste into
// another through the clipboard.

#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/ui/CMainFrame.h"
#include "orvaneftp/ui/CSyncListCtrl.h"
#include "orvaneftp/ui/CSynchroniseWindow.h"
#include "orvaneftp/ui/tests/FtpFrameBed.h"
#include "orvaneftp/ui/tests/FtpUiTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

namespace {

using Sync = CSynchroniser;

// Each test gets its own started application from FtpUiSandbox and a main frame over it, made in
// SetUp and dropped in TearDown before the sandbox goes. The tests work the window as a user
// would: menus are refreshed, controls are found by object name and clicked. Result rows are put
// straight into the synchroniser and drawn with ShowRows(), so no server and no comparison is
// needed.
class FtpSynchroniseWindowTest : public ::testing::Test, protected FtpUiSandbox, protected FtpFrameBed
{
protected:
    void SetUp() override { makeFrame(app); }
    void TearDown() override { drop(); }

    // Sends the signal a menu gives before it opens, without opening it. The tests call this
    // before they read whether a command is enabled or checked. The mnemonic sign is stripped
    // first, so "&View" matches "View"; a title that matches no menu does nothing.
    void ShowMenu(const QString& title)
    {
        for (QAction* entry : frame->menuBar()->actions()) {
            if (entry->text().remove(u'&') == title)
                emit entry->menu()->aboutToShow();
        }
    }
    // The controls carry numbers as object names. The result is null unless a child has both that
    // name and the type T, so callers must pair the two correctly.
    template <typename T>
    T* Control(const char* id)
    {
        return frame->SynchroniseWindow().findChild<T*>(QString::fromLatin1(id));
    }
    // The name goes into columns 0 and 4 whatever the code says, even for a file that one side
    // lacks. The code is kept beside its text in column 7; the other columns stay as Row makes
    // them.
    static Sync::Row MakeRow(const QString& name, int code)
    {
        Sync::Row row;
        row.columns[0] = name;
        row.columns[4] = name;
        row.columns[7] = Sync::ResultText(code);
        row.code = code;
        return row;
    }
};

TEST_F(FtpSynchroniseWindowTest, ShownForASessionInUseWithItsOptions)
{
    QAction* command = frame->Action(CSessionCommands::kSynchronize);
    ASSERT_NE(command, nullptr);
    ShowMenu("View");
    // No session is active yet, so even a freshly refreshed menu offers no synchronising.
    EXPECT_FALSE(command->isEnabled());

    const int slot = doc->AllocateSessionSlot();
    // One option of each excluding pair is set: download, smaller and newer. That lets the checks
    // below look at ticked boxes as well as at 1088, which has to stay clear.
    doc->Session(slot).SetSyncOptions(Sync::kOptionDownload | Sync::kOptionSmaller | Sync::kOptionNewer);
    doc->SetActiveSession(slot);
    ShowMenu("View");
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    EXPECT_TRUE(frame->IsSynchroniseWindowVisible());
    // The menu is refreshed again because the command's tick is read only after the window has
    // appeared.
    ShowMenu("View");
    EXPECT_TRUE(command->isChecked());
    EXPECT_TRUE(Control<QRadioButton>("1082")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>("1086")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>("1089")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>("1088")->isChecked());
    EXPECT_FALSE(Control<QPushButton>("1090")->isEnabled());
    EXPECT_EQ(Control<QPushButton>("2")->text(), "&Close");

    // Larger excludes smaller, older excludes more recent: the box just ticked stays.
    Control<QCheckBox>("1088")->click();
    EXPECT_TRUE(Control<QCheckBox>("1088")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>("1086")->isChecked());
    Control<QCheckBox>("1087")->click();
    EXPECT_TRUE(Control<QCheckBox>("1087")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>("1089")->isChecked());

    // A remote-only file is downloaded with direction download, and left with upload.
    CSynchroniseWindow& window = frame->SynchroniseWindow();
    // The rows are replaced directly, so ShowRows() has to follow to bring them into the list. The
    // direction is still download, from the session's options.
    window.Synchroniser()->rows = {MakeRow("a.txt", Sync::kNoLocalFile)};
    window.ShowRows();
    EXPECT_EQ(window.ResultList().topLevelItem(0)->data(CSyncListCtrl::kActionColumn, Qt::UserRole).toInt(),
              Sync::kImageDownload);
    // Changing the direction restyles the item already in the list: the same row gets another
    // action and a red name without a second ShowRows().
    Control<QRadioButton>("1081")->click();
    EXPECT_EQ(window.ResultList().topLevelItem(0)->data(CSyncListCtrl::kActionColumn, Qt::UserRole).toInt(), 3);
    // rgb() carries the alpha in its top byte, so an opaque colour reads as 0xFFrrggbb; the mask
    // leaves the part that is compared with kRed.
    EXPECT_EQ(window.ResultList().topLevelItem(0)->foreground(4).color().rgb() & 0xFFFFFF, Sync::kRed);

    // Close hides it again.
    Control<QPushButton>("2")->click();
    EXPECT_FALSE(frame->IsSynchroniseWindowVisible());
}

TEST_F(FtpSynchroniseWindowTest, RowsCopiedInOneWindowPasteIntoAnother)
{
    const int slot = doc->AllocateSessionSlot();
    doc->SetActiveSession(slot);
    frame->ToggleSynchroniseWindow();
    CSynchroniseWindow& first = frame->SynchroniseWindow();
    // Only the first and third rows get selected, so the unselected b.txt between them shows that
    // a copy takes the selection and not the whole list.
    first.Synchroniser()->rows = {MakeRow("a.txt", Sync::kNoLocalFile), MakeRow("b.txt", Sync::kEqual),
                                  MakeRow("c.txt", Sync::kNoRemoteFile)};
    first.ShowRows();
    first.ResultList().topLevelItem(0)->setSelected(true);
    first.ResultList().topLevelItem(2)->setSelected(true);
    // Selecting rows in code is followed by an explicit UpdateCommands(), so that the enabled
    // state read next reflects the selection.
    first.UpdateCommands();
    ASSERT_TRUE(first.Action(CSynchroniseWindow::kCopy)->isEnabled());
    first.Action(CSynchroniseWindow::kCopy)->trigger();
    // A copy leaves nothing to undo.
    first.UpdateCommands();
    EXPECT_FALSE(first.Action(CSynchroniseWindow::kUndo)->isEnabled());

    // A separate window on the same document, without a parent. It is given its session by
    // LoadFolders() before its commands are updated and read.
    CSynchroniseWindow second(app, *doc, nullptr);
    second.LoadFolders(slot);
    second.UpdateCommands();
    ASSERT_TRUE(second.Action(CSynchroniseWindow::kPaste)->isEnabled());
    second.Action(CSynchroniseWindow::kPaste)->trigger();
    // This has to stop the test on failure, since the lines below dereference items 0 and 1.
    ASSERT_EQ(second.ResultList().topLevelItemCount(), 2);
    EXPECT_EQ(second.ResultList().topLevelItem(0)->text(0), "a.txt");
    EXPECT_EQ(second.ResultList().topLevelItem(1)->text(0), "c.txt");
    // The result code travels with the text: c.txt, third in the first window, arrives second and
    // still has its own code.
    EXPECT_EQ(second.ResultList().topLevelItem(1)->data(0, CSyncListCtrl::kCodeRole).toInt(),
              Sync::kNoRemoteFile);
    second.UpdateCommands();
    ASSERT_TRUE(second.Action(CSynchroniseWindow::kUndo)->isEnabled());
    // One undo takes back the whole paste, from two rows to none.
    second.Action(CSynchroniseWindow::kUndo)->trigger();
    EXPECT_EQ(second.ResultList().topLevelItemCount(), 0);
}

// With TERMORA_SCREENSHOT_DIR set, the README's picture of the window after a comparison of two
// trees that differ (make synchronise-screenshot); the rows are those the road test against
// vsftpd compares.
TEST_F(FtpSynchroniseWindowTest, PictureAfterACompare)
{
    // An unset variable and an empty one both read as empty, so either skips the test.
    const QString pictures = qEnvironmentVariable("TERMORA_SCREENSHOT_DIR");
    if (pictures.isEmpty())
        GTEST_SKIP() << "no picture wanted";
    const int slot = doc->AllocateSessionSlot();
    CFtpPersistentSession& session = doc->Session(slot);
    session.m_currentFolder = QStringLiteral("/home/peer/site/");
    session.SetSyncOptions(Sync::kOptionSubfolders | Sync::kOptionNewer);
    doc->SetActiveSession(slot);
    frame->show();
    // grab() paints the frame at the size it has, so a fixed size keeps the pictures of different
    // runs alike.
    frame->resize(900, 640);
    frame->ToggleSynchroniseWindow();
    CSynchroniseWindow& window = frame->SynchroniseWindow();
    // A folder's content follows the folder's own row and is named with "../" and the folder, as
    // localsub and then ../localsub/a.txt. Rows with nothing on the local side have size 0.
    const struct
    {
        const char* name;
        int code;
        const char* size;
    } rows[] = {{"local-only.txt", Sync::kNoRemoteFile, "10"},   {"localsub", Sync::kNoRemoteFolder, "0"},
                {"../localsub/a.txt", Sync::kNoRemoteFile, "23"}, {"newer.txt", Sync::kRemoteNewer, "10"},
                {"older.txt", Sync::kLocalNewer, "15"},           {"remote-only.txt", Sync::kNoLocalFile, "0"},
                {"same.txt", Sync::kEqual, "9"},                  {"sub", Sync::kNoLocalFolder, "0"},
                {"../sub/inner.txt", Sync::kNoLocalFile, "0"}};
    window.Synchroniser()->rows.clear();
    for (const auto& row : rows) {
        Sync::Row made = MakeRow(QString::fromLatin1(row.name), row.code);
        made.columns[1] = QString::fromLatin1(row.size);
        window.Synchroniser()->rows.push_back(made);
    }
    window.ShowRows();
    // Counted from 0 in the table above, row 3 is newer.txt.
    window.ResultList().topLevelItem(3)->setSelected(true);
    // Lets pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    // save() returns false when it cannot write, for instance because the folder does not exist;
    // nothing here creates it.
    EXPECT_TRUE(frame->grab().save(pictures + "/synchronise.png"));
}

} // namespace
