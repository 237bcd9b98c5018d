// The local panes offscreen over a temporary tree: the list's sizes, dates and sort keys, the
// filter, the view modes, renaming in place, New Folder, the trash, copy, cut and paste, and the
// drive watcher's refresh of the list and the tree after changes on disk.

#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/app/CFtpDocWindow.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/app/LocalTrash.h"
#include "orvaneftp/ui/CFtpEdit.h"
#include "orvaneftp/ui/CLocalDriveList.h"
#include "orvaneftp/ui/CLocalFileListCtrl.h"
#include "orvaneftp/ui/CLocalFileListView.h"
#include "orvaneftp/ui/CLocalFileTreeCtrl.h"
#include "orvaneftp/ui/CLocalFileTreeView.h"
#include "orvaneftp/ui/CMainFrame.h"
#include "orvaneftp/ui/tests/FtpUiTestSupport.h"
#include "platform/MessagePump.h"
#include "testsupport/ArgumentRecorder.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "orvaneftp/engine/transfer/TransferAmountText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUrl>

#include <memory>

namespace {

// The longest a test pumps messages for the drive watcher's refresh, in milliseconds, before its
// assertion fails.
constexpr std::uint32_t kWatcherWaitMs = 5000;

// A main frame over a temporary folder, with the document and message window it works on. The
// tests change files on disk, refresh the list or wait for the watcher, then look rows up by name,
// as row numbers move with the sort order.
class FtpLocalPaneTest : public ::testing::Test, protected FtpUiSandbox
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tree.isValid());
        // The trailing slash lets the tests append a name directly, and matches the form in which
        // the document reports its folder.
        root = tree.path() + u'/';
        doc = std::make_unique<CFtpDoc>(app);
        // The window and the frame are both built on *doc, so the document has to exist first.
        window = std::make_unique<CFtpDocWindow>(app, *doc);
        frame = std::make_unique<CMainFrame>(app, *doc);
        frame->resize(900, 600);
        frame->show();
        ASSERT_TRUE(doc->SetLocalFolder(root));
    }
    void TearDown() override
    {
        // The reverse of SetUp: the frame and the window were given *doc, so the document goes
        // last, while the temporary folder and the sandbox still exist.
        frame.reset();
        window.reset();
        doc.reset();
    }

    // Up to 4096 bytes the content is the fill text repeated and cut to size; above that only the
    // length is set, so a 1 GB file needs no writing. The fill must not be empty when bytes are to
    // be written, or the loop would not end. Opening with WriteOnly empties a file that already
    // exists. A failed assertion leaves this helper but not the calling test.
    static void WriteFile(const QString& path, qint64 size, const QByteArray& fill = "x")
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        if (size <= 4096) {
            QByteArray bytes;
            while (bytes.size() < size)
                bytes += fill;
            file.write(bytes.left(size));
        } else {
            ASSERT_TRUE(file.resize(size));
        }
    }

    CLocalFileListView& View() { return frame->LocalList(); }
    CLocalFileListCtrl& List() { return frame->LocalList().List(); }
    CLocalFileTreeCtrl& Tree() { return frame->LocalTree().Tree(); }

    // Row texts of a column, in row order.
    QStringList Column(int column)
    {
        // The tests read column 0 as the name, 1 as the size, 2 as the type and 3 as the date.
        QStringList texts;
        for (int row = 0; row < List().Model().Count(); ++row)
            texts << List().Model().At(row).cells[column];
        return texts;
    }
    // Compares with case and gives -1 for a name that is not listed. The waits use that to see a
    // row come or go; a caller that indexes the model with the result needs the name to be there.
    int RowOf(const QString& name)
    {
        return int(Column(0).indexOf(name));
    }
    void Select(const QStringList& names)
    {
        // Clearing first makes the names the whole selection, whatever an earlier step left
        // selected.
        List().ClearSelection();
        for (const QString& name : names)
            List().SelectRow(RowOf(name), true);
    }
    // Goes through the pane's action, as a menu choice would. QAction::trigger does nothing on a
    // disabled action, so a command that is unexpectedly disabled shows up only in the checks that
    // follow.
    void Run(uint32_t command)
    {
        QAction* action = View().PaneAction(command);
        ASSERT_NE(action, nullptr) << command;
        action->trigger();
    }
    // Searches the direct children only. A null parent gives null as well, so a lookup that failed
    // can be passed on without a check of its own.
    QTreeWidgetItem* TreeChild(QTreeWidgetItem* parent, const QString& text)
    {
        for (int index = 0; parent != nullptr && index < parent->childCount(); ++index) {
            if (parent->child(index)->text(0) == text)
                return parent->child(index);
        }
        return nullptr;
    }

    // Declared before the document and the windows, so it is destroyed after them and the folder
    // outlasts its users.
    QTemporaryDir tree;
    QString root;
    std::unique_ptr<CFtpDoc> doc;
    std::unique_ptr<CFtpDocWindow> window;
    std::unique_ptr<CMainFrame> frame;
};

// Sizes round up to whole kilobytes: 1024 bytes are 1KB, and one byte more makes 2KB. The last two
// rows check the same step where the grouping gains a digit, from 999,999KB to 1,000,000KB.
TEST(FtpLocalPaneFormat, KilobyteTexts)
{
    const struct
    {
        uint64_t size;
        const char* text;
    } cases[] = {
        {0, "0KB"},
        {1, "1KB"},
        {1024, "1KB"},
        {1025, "2KB"},
        {1048576, "1,024KB"},
        {1073741824, "1,048,576KB"},
        {999999ULL * 1024, "999,999KB"},
        {999999ULL * 1024 + 1, "1,000,000KB"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(TransferAmountText::Kilobytes(entry.size).toStdString(), entry.text) << entry.size;
}

TEST(FtpLocalPaneFormat, DatesInLocalTimeAndBefore1900AsTheTimeZero)
{
    const QDateTime when(QDate(2024, 3, 9), QTime(14, 5, 0), Qt::LocalTime);
    const uint64_t fileTime = CSortedFileList::FileTimeFromMsecs(when.toMSecsSinceEpoch());
    EXPECT_EQ(CFileListCtrl::FormatFileTime(fileTime, "%y/%m/%d %H:%M"), "24/03/09 14:05");
    EXPECT_EQ(CFileListCtrl::FormatFileTime(fileTime, "%y/%m/%d"), "24/03/09");
    // Time zero is shown in local time, so the text depends on the zone: one hour ahead of UTC it
    // is 70/01/01 01:00. Qt therefore works out the expected text instead of a fixed string.
    const QString zero = QDateTime::fromMSecsSinceEpoch(0).toString("yy/MM/dd HH:mm");
    EXPECT_EQ(CFileListCtrl::FormatFileTime(0, "%y/%m/%d %H:%M"), zero);
}

TEST_F(FtpLocalPaneTest, ListShowsSizesTypesDatesAndTheCaption)
{
    WriteFile(root + "empty.txt", 0);
    WriteFile(root + "one.txt", 1);
    WriteFile(root + "kilo.bin", 1025);
    WriteFile(root + "big.iso", 1073741824);
    ASSERT_TRUE(QDir(root).mkdir("folder"));
    const QDateTime when(QDate(2023, 12, 24), QTime(18, 30, 0), Qt::LocalTime);
    {
        // The date is set after WriteFile has finished, since a later write would renew it. QFile
        // can set a file time only while the file is open, and the block closes the file before
        // the list is read.
        QFile file(root + "one.txt");
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    }
    // Re-reads the folder right away, so the checks below need not wait for the drive watcher.
    View().OnRefresh();
    EXPECT_EQ(List().Model().At(RowOf("empty.txt")).cells[1], "0KB");
    EXPECT_EQ(List().Model().At(RowOf("one.txt")).cells[1], "1KB");
    EXPECT_EQ(List().Model().At(RowOf("kilo.bin")).cells[1], "2KB");
    EXPECT_EQ(List().Model().At(RowOf("big.iso")).cells[1], "1,048,576KB");
    EXPECT_EQ(List().Model().At(RowOf("folder")).cells[1], "");
    // The expected text is formatted with the application's own date format, so the check holds
    // whatever short date format is in force.
    EXPECT_EQ(List().Model().At(RowOf("one.txt")).cells[3],
              CFileListCtrl::FormatFileTime(
                  CSortedFileList::FileTimeFromMsecs(when.toMSecsSinceEpoch()), app.GetShortDateFormat()));
    EXPECT_FALSE(List().Model().At(RowOf("one.txt")).cells[2].isEmpty());
    // The caption keeps the folder's case.
    EXPECT_EQ(View().Caption().text(), "Contents of '" + root + "'");
    EXPECT_EQ(CLocalFileListView::CaptionText("/Data/Mixed/"), "Contents of '/Data/Mixed/'");
    EXPECT_EQ(CLocalFileListView::CaptionText("/"), "Contents of '/'");
}

TEST_F(FtpLocalPaneTest, ColumnClicksAndDirectionCommandsSort)
{
    // The sizes are chosen so that the orders differ: by name a, b, c, but by size a (10), c
    // (2000), b (3000). An order by name therefore cannot pass for one by size.
    WriteFile(root + "b.txt", 3000);
    WriteFile(root + "a.txt", 10);
    WriteFile(root + "c.txt", 2000);
    View().OnRefresh();
    EXPECT_EQ(Column(0), QStringList({"a.txt", "b.txt", "c.txt"}));
    auto* header = List().ReportView()->header();
    // Emitting the header's signal stands in for a mouse click. The first click on a column other
    // than the sorted one sorts it ascending, the second turns the direction round.
    emit header->sectionClicked(1);
    EXPECT_EQ(Column(0), QStringList({"a.txt", "c.txt", "b.txt"}));
    emit header->sectionClicked(1);
    EXPECT_EQ(Column(0), QStringList({"b.txt", "c.txt", "a.txt"}));
    Run(CFilePaneView::kDescending); // already descending: unchanged
    EXPECT_EQ(Column(0), QStringList({"b.txt", "c.txt", "a.txt"}));
    // The direction commands keep the sort column: this is still the order by size, now from small
    // to large.
    Run(CFilePaneView::kAscending);
    EXPECT_EQ(Column(0), QStringList({"a.txt", "c.txt", "b.txt"}));
    Run(CFilePaneView::kSortByName);
    EXPECT_EQ(Column(0), QStringList({"a.txt", "b.txt", "c.txt"}));
}

TEST_F(FtpLocalPaneTest, FilterReReadsTheFolderAndNamesCompareWithCase)
{
    // Two names that differ only in case are two files here, which the count of 4 confirms. The
    // filter still keeps both for *.txt, so the pattern ignores case, and the folder passes
    // although its name does not match.
    WriteFile(root + "keep.txt", 1);
    WriteFile(root + "KEEP.TXT", 1);
    WriteFile(root + "drop.log", 1);
    ASSERT_TRUE(QDir(root).mkdir("sub"));
    View().OnRefresh();
    ASSERT_EQ(List().Model().Count(), 4);
    CFtpEdit& filter = View().Filter();
    filter.setText("*.txt");
    // QLineEdit::setText clears the modified flag that typing would set, so it is set by hand
    // before the end of editing is signalled.
    filter.setModified(true);
    emit filter.editingFinished();
    EXPECT_EQ(doc->GetLocalFileFilter(), "*.txt");
    QStringList names = Column(0);
    // Sorted here by character code, capitals first, so the check does not depend on how the list
    // orders names that differ only in case.
    names.sort();
    EXPECT_EQ(names, QStringList({"KEEP.TXT", "keep.txt", "sub"}));
    // An unchanged field does nothing.
    emit filter.editingFinished();
    EXPECT_EQ(List().Model().Count(), 3);
}

TEST_F(FtpLocalPaneTest, ViewModesSwitchAndSurviveANewWindow)
{
    EXPECT_EQ(List().ViewStyle(), CFileListCtrl::kReport);
    const struct
    {
        uint32_t command;
        int style;
    } modes[] = {{CFilePaneView::kLargeIcons, 0}, {CFilePaneView::kSmallIcons, 2},
                 {CFilePaneView::kListMode, 3}, {CFilePaneView::kDetail, 1},
                 {CFilePaneView::kListMode, 3}};
    // List mode comes again at the end, after the detail view: the mode left in the settings is
    // then 3, which differs from the report style the test started with, so the new frame below
    // has something to restore.
    for (const auto& mode : modes) {
        Run(mode.command);
        EXPECT_EQ(List().ViewStyle(), mode.style);
        EXPECT_TRUE(View().PaneAction(mode.command)->isChecked());
        EXPECT_EQ(app.FtpInt("Settings", "Local File View", -1), mode.style);
    }
    // The old frame goes before the new one is made on the same document. List() reaches through
    // the frame pointer, so the last check reads the new frame's list.
    frame.reset();
    frame = std::make_unique<CMainFrame>(app, *doc);
    EXPECT_EQ(List().ViewStyle(), CFileListCtrl::kList);
}

TEST_F(FtpLocalPaneTest, RenameInPlaceMovesTheFileAndRefusesToReplaceAnother)
{
    WriteFile(root + "old.txt", 5);
    WriteFile(root + "other.txt", 7);
    View().OnRefresh();
    // Setting the edit role on the model is what an in-place editor does when it commits, so the
    // renames run without opening one. The row number is kept throughout, as a rename leaves the
    // row in its place.
    CFileListModel& model = List().Model();
    const int row = RowOf("old.txt");
    // Same text: nothing; a name of another file: refused, both stay.
    EXPECT_FALSE(model.setData(model.index(row, 0), "old.txt", Qt::EditRole));
    model.setData(model.index(row, 0), "other.txt", Qt::EditRole);
    EXPECT_TRUE(QFile::exists(root + "old.txt"));
    // The two files differ in size, 5 and 7 bytes, so a replaced other.txt would show here even
    // though a file of that name still exists.
    EXPECT_EQ(QFileInfo(root + "other.txt").size(), 7);
    EXPECT_EQ(model.At(row).cells[0], "old.txt");
    // A new name renames on disk and the row shows it.
    model.setData(model.index(row, 0), "new name.txt", Qt::EditRole);
    EXPECT_FALSE(QFile::exists(root + "old.txt"));
    EXPECT_EQ(QFileInfo(root + "new name.txt").size(), 5);
    EXPECT_EQ(model.At(row).cells[0], "new name.txt");
    // Only the case changed: a rename as well (names differ by case here).
    model.setData(model.index(row, 0), "NEW NAME.txt", Qt::EditRole);
    EXPECT_TRUE(QFile::exists(root + "NEW NAME.txt"));
    EXPECT_FALSE(QFile::exists(root + "new name.txt"));
    // A name with a folder separator is no rename.
    model.setData(model.index(row, 0), "../escape.txt", Qt::EditRole);
    EXPECT_TRUE(QFile::exists(root + "NEW NAME.txt"));
    // Taken literally, the name would have put the file beside the temporary folder, so that place
    // is checked too.
    EXPECT_FALSE(QFile::exists(tree.path() + "/../escape.txt"));
}

TEST_F(FtpLocalPaneTest, NewFolderTakesTheFirstFreeNameAndTheRefreshStartsItsRename)
{
    ASSERT_TRUE(QDir(root).mkdir("New Folder"));
    ASSERT_TRUE(QDir(root).mkdir("New Folder 1"));
    View().OnRefresh();
    Run(CFilePaneView::kNewFolder);
    EXPECT_TRUE(QFileInfo(root + "New Folder 2").isDir());
    // The name is remembered between making the folder and the refresh that lists it. Once the row
    // is found, it is selected, editing begins and the pending name is cleared.
    EXPECT_EQ(List().PendingName(), "New Folder 2");
    // The drive watcher's refresh brings the row, selected and in editing.
    ASSERT_TRUE(platform::pumpUntil([&] { return RowOf("New Folder 2") >= 0; }, kWatcherWaitMs))
        << Column(0).join(u',').toStdString();
    EXPECT_TRUE(List().IsSelected(RowOf("New Folder 2")));
    EXPECT_TRUE(List().PendingName().isEmpty());
    EXPECT_TRUE(List().IsEditing());
}

TEST_F(FtpLocalPaneTest, DeleteMovesTheSelectionToTheTrash)
{
    // The blank and the accented letter both need percent-encoding in the trash's info file, which
    // is read back further down.
    const QString name = QStringLiteral("my file é.txt");
    WriteFile(root + name, 4, "data");
    WriteFile(root + "stays.txt", 1);
    ASSERT_TRUE(QDir(root).mkpath("gone/inner"));
    View().OnRefresh();
    Select({name, "gone"});
    // The deletion date is read back in whole seconds. A deletion at 12:00:05.8 reads as 12:00:05,
    // which would lie before a start taken at 12:00:05.7; the second subtracted here allows for
    // that.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // Asked once for the two; No keeps both, Yes moves both.
    testsupport::ScriptedMessageBoxes boxes({platform::IDNO, platform::IDYES});
    Run(CFilePaneView::kDelete);
    EXPECT_TRUE(QFile::exists(root + name));
    EXPECT_TRUE(QFile::exists(root + "gone"));
    // Selected again, so that the second question covers the same two items whatever the refused
    // one did to the selection.
    Select({name, "gone"});
    Run(CFilePaneView::kDelete);
    ASSERT_EQ(boxes.requests().size(), 2u);
    EXPECT_EQ(boxes.requests()[0].text, "Move these 2 items to the trash?");
    EXPECT_FALSE(QFile::exists(root + name));
    EXPECT_FALSE(QFile::exists(root + "gone"));
    EXPECT_TRUE(QFile::exists(root + "stays.txt"));
    const QString trash = LocalTrash::HomeTrash();
    // The trash lies in the sandbox's data folder, so the test leaves the user's own trash alone.
    EXPECT_TRUE(trash.startsWith(dataHome.path()));
    QFile content(trash + "/files/" + name);
    ASSERT_TRUE(content.open(QIODevice::ReadOnly));
    EXPECT_EQ(content.readAll(), "data");
    EXPECT_TRUE(QFileInfo(trash + "/files/gone/inner").isDir());
    QFile info(trash + "/info/" + name + ".trashinfo");
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(info.readAll()).split(u'\n');
    EXPECT_EQ(lines.value(0), "[Trash Info]");
    ASSERT_TRUE(lines.value(1).startsWith("Path="));
    EXPECT_EQ(QUrl::fromPercentEncoding(lines.value(1).mid(5).toUtf8()), root + name);
    // Decoding a path that was never encoded would give the same text, so the comparison above
    // does not prove the encoding. The missing blank does.
    EXPECT_FALSE(lines.value(1).contains(u' '));
    ASSERT_TRUE(lines.value(2).startsWith("DeletionDate="));
    const QDateTime deleted = QDateTime::fromString(lines.value(2).mid(13), Qt::ISODate);
    EXPECT_GE(deleted, before);
    EXPECT_LE(deleted, QDateTime::currentDateTime().addSecs(1));

    // The same name again gets a name of its own in the trash.
    WriteFile(root + name, 5, "again");
    // Calling the trash directly skips the pane's question; 0 means success. The number that sets
    // the second file apart starts at 2 and stands before the suffix, so the file keeps its
    // extension.
    ASSERT_EQ(LocalTrash::MoveToTrash(root + name), 0);
    QFile second(trash + "/files/my file é.2.txt");
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), "again");
}

TEST_F(FtpLocalPaneTest, CopyCutAndPasteIntoAFolderRow)
{
    WriteFile(root + "a.txt", 3, "abc");
    WriteFile(root + "b.txt", 3, "def");
    ASSERT_TRUE(QDir(root).mkdir("target"));
    View().OnRefresh();
    Select({"a.txt"});
    Run(CFilePaneView::kCopy);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->urls().value(0).toLocalFile(), root + "a.txt");
    // A selected folder row is the target of the paste; without a selection the files go into the
    // folder shown, as the last part of this test uses.
    Select({"target"});
    Run(CFilePaneView::kPaste);
    EXPECT_TRUE(QFile::exists(root + "a.txt"));
    QFile copied(root + "target/a.txt");
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "abc");

    Select({"b.txt"});
    Run(CFilePaneView::kCut);
    // Cutting only marks the row. The file moves when it is pasted, and its row then leaves the
    // list without a refresh called by the test.
    EXPECT_TRUE(List().Model().At(RowOf("b.txt")).cut);
    Select({"target"});
    Run(CFilePaneView::kPaste);
    EXPECT_FALSE(QFile::exists(root + "b.txt"));
    EXPECT_TRUE(QFile::exists(root + "target/b.txt"));
    EXPECT_EQ(RowOf("b.txt"), -1);

    // Pasting the files into their own folder leaves them alone.
    Select({"a.txt"});
    Run(CFilePaneView::kCopy);
    // With nothing selected the target is the shown folder, where a.txt already is.
    List().ClearSelection();
    Run(CFilePaneView::kPaste);
    QFile same(root + "a.txt");
    ASSERT_TRUE(same.open(QIODevice::ReadOnly));
    // The content is compared, not just the file's presence: a copy onto itself could leave the
    // file there but empty.
    EXPECT_EQ(same.readAll(), "abc");
}

TEST_F(FtpLocalPaneTest, UpOneLevelAndFolderRowsChangeTheFolder)
{
    ASSERT_TRUE(QDir(root).mkpath("A/B"));
    ASSERT_TRUE(doc->SetLocalFolder(root + "A/B"));
    EXPECT_EQ(doc->GetLocalFolder(), root + "A/B/");
    List().UpOneLevel();
    EXPECT_EQ(doc->GetLocalFolder(), root + "A/");
    // Finding B here also shows that the list followed the document up to A.
    List().OpenItem(RowOf("B"));
    EXPECT_EQ(doc->GetLocalFolder(), root + "A/B/");
    // The root has no parent, so going up from it has to leave the folder as it is.
    ASSERT_TRUE(doc->SetLocalFolder("/"));
    List().UpOneLevel();
    EXPECT_EQ(doc->GetLocalFolder(), "/");
}

TEST_F(FtpLocalPaneTest, OpeningAFileStartsTheViewApplicationWithItsArguments)
{
    QTemporaryDir programs;
    const testsupport::ArgumentRecorder fake(programs.path(), QStringLiteral("my viewer"));
    // The program's name holds a blank, so it stands in quotes. With -r behind it the setting is
    // not the path of a file, and splitting it gives the program and one argument.
    app.SetOption(COrvaneftpApp::kViewApp, QStringLiteral("\"%1\" -r").arg(fake.Program()));
    // A shell would split this name at its blanks and take the semicolon as the end of a command.
    // It has to arrive as one argument.
    WriteFile(root + "notes; rm -rf x.txt", 3);
    View().OnRefresh();
    ASSERT_GE(RowOf("notes; rm -rf x.txt"), 0);
    List().OpenItem(RowOf("notes; rm -rf x.txt"));
    // The file is the last argument, so the entry after it is the folder, compared with its
    // symbolic links resolved.
    EXPECT_EQ(fake.WaitForRecord(), QStringList({"-r", root + "notes; rm -rf x.txt",
                                                 QDir(root).canonicalPath()}));
}

TEST_F(FtpLocalPaneTest, TreeFollowsTheFolderAndSelectingAnItemChangesIt)
{
    ASSERT_TRUE(QDir(root).mkpath("Data/Sub"));
    ASSERT_TRUE(QDir(root).mkpath(".hidden/inner"));
    ASSERT_TRUE(doc->SetLocalFolder(root + "Data"));
    QTreeWidgetItem* item = Tree().currentItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(0), "Data");
    EXPECT_EQ(Tree().GetItemPath(item), root + "Data/");
    // Hidden folders stay out of the tree.
    EXPECT_EQ(TreeChild(item->parent(), ".hidden"), nullptr);
    // Sub has no subfolders: no expand button once selected.
    QTreeWidgetItem* sub = TreeChild(item, "Sub");
    // The tree may not have read the folder's children yet; expanding the item makes it do so.
    if (sub == nullptr) {
        item->setExpanded(true);
        sub = TreeChild(item, "Sub");
    }
    ASSERT_NE(sub, nullptr);
    // Making an item current works like a click: the document changes its folder, and the list's
    // caption follows.
    Tree().setCurrentItem(sub);
    EXPECT_EQ(doc->GetLocalFolder(), root + "Data/Sub/");
    EXPECT_EQ(sub->childCount(), 0);
    EXPECT_EQ(View().Caption().text(), "Contents of '" + root + "Data/Sub/'");
    EXPECT_TRUE(frame->LocalTree().Caption().text().startsWith("All folders on "));
    EXPECT_TRUE(frame->LocalTree().Caption().text().endsWith(" (Local)"));
}

TEST_F(FtpLocalPaneTest, ChangesOnDiskRefreshTheListAndTheTree)
{
    ASSERT_TRUE(QDir(root).mkpath("watched"));
    WriteFile(root + "grows.txt", 10);
    View().OnRefresh();
    ASSERT_TRUE(Tree().SelectPath(root));
    QTreeWidgetItem* folder = Tree().currentItem();
    ASSERT_NE(folder, nullptr);
    // Expanded so that its children are loaded; the wait below looks for the new folder among
    // them.
    folder->setExpanded(true);
    ASSERT_NE(TreeChild(folder, "watched"), nullptr);
    // The watched folders are kept without the trailing slash, so this compares with tree.path()
    // and not with root.
    EXPECT_TRUE(frame->Drives().WatchedFolders().contains(tree.path()));

    const int selected = RowOf("grows.txt");
    List().SelectRow(selected, true);
    WriteFile(root + "appeared.txt", 1);
    // The list showed 10 bytes as 1KB; 5000 bytes are 4.9 kilobytes and round up to 5KB. The new
    // size can thus be told from the old one after the refresh.
    WriteFile(root + "grows.txt", 5000);
    ASSERT_TRUE(QDir(root).mkdir("made"));
    // Waits for the list and the tree together, as one may be refreshed before the other.
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return RowOf("appeared.txt") >= 0 && TreeChild(folder, "made") != nullptr; },
        kWatcherWaitMs))
        << Column(0).join(u',').toStdString();
    // A partial refresh: the kept row keeps its selection and shows the new size.
    EXPECT_TRUE(List().IsSelected(RowOf("grows.txt")));
    EXPECT_EQ(List().Model().At(RowOf("grows.txt")).cells[1], "5KB");

    ASSERT_TRUE(QDir(root + "made").removeRecursively());
    ASSERT_TRUE(QFile::remove(root + "appeared.txt"));
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return RowOf("appeared.txt") < 0 && TreeChild(folder, "made") == nullptr; },
        kWatcherWaitMs));
    // A folder that was not touched keeps its item while its neighbour's is removed.
    EXPECT_NE(TreeChild(folder, "watched"), nullptr);
}

TEST_F(FtpLocalPaneTest, FocusRingWrapsBothWays)
{
    frame->SetFocusIndex(CMainFrame::kLocalTree);
    // True and false go round the ring in opposite directions: from the local tree, true leads to
    // the remote list and false to the local list.
    frame->CycleFocus(true);
    EXPECT_EQ(frame->FocusIndex(), CMainFrame::kRemoteList);
    frame->CycleFocus(false);
    EXPECT_EQ(frame->FocusIndex(), CMainFrame::kLocalTree);
    frame->CycleFocus(false);
    EXPECT_EQ(frame->FocusIndex(), CMainFrame::kLocalList);
    // The context menu of the local list has the list's commands, the remote one Download.
    QStringList local, remote;
    // The actions' object names are their command ids in decimal, which is what the checks below
    // compare.
    for (QAction* action : frame->FileContextActions(CMainFrame::kLocalList))
        local << action->objectName();
    for (QAction* action : frame->FileContextActions(CMainFrame::kRemoteList))
        remote << action->objectName();
    EXPECT_TRUE(local.contains("32797"));
    EXPECT_FALSE(local.contains("32798"));
    EXPECT_TRUE(remote.contains("32798"));
    EXPECT_TRUE(remote.contains("32839"));
}

TEST(FtpLocalDriveList, MountTableGivesTheDrivesWithoutPseudoFileSystems)
{
    // A fixed mount table in the format of /proc/self/mountinfo keeps the machine's own mounts out
    // of the test. The fifth field is the mount point, with a blank written as \040, and the file
    // system type follows the lone dash, after optional fields such as shared:5. The line that
    // does not parse must not disturb the others.
    const QString mountinfo =
        "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
        "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
        "30 25 0:27 / /dev/shm rw,relatime - tmpfs tmpfs rw\n"
        "40 27 8:17 / /media/usb\\040stick rw,relatime shared:5 - vfat /dev/sdb1 rw\n"
        "41 27 11:0 / /mnt/cdrom ro,relatime - iso9660 /dev/sr0 ro\n"
        "42 27 0:50 / /srv/share rw - nfs4 server:/export rw\n"
        "43 27 0:51 / /tmp rw,nosuid - tmpfs tmpfs rw\n"
        "broken line\n";
    CLocalDriveList drives;
    drives.Init(mountinfo);
    QStringList roots;
    for (const auto& drive : drives.Drives())
        roots << drive.root;
    EXPECT_TRUE(roots.contains("/"));
    EXPECT_TRUE(roots.contains("/media/usb stick/"));
    EXPECT_TRUE(roots.contains("/mnt/cdrom/"));
    EXPECT_TRUE(roots.contains("/srv/share/"));
    EXPECT_FALSE(roots.contains("/proc/"));
    EXPECT_FALSE(roots.contains("/dev/shm/"));
    EXPECT_FALSE(roots.contains("/tmp/"));
    const auto& list = drives.Drives();
    const auto kindOf = [&](const QString& root) {
        for (const auto& drive : list) {
            if (drive.root == root)
                return int(drive.kind);
        }
        // A root that is missing gives -1, so the comparison fails with a message instead of
        // reading a drive that is not there.
        return -1;
    };
    EXPECT_EQ(kindOf("/media/usb stick/"), CLocalDriveList::kRemovable);
    EXPECT_EQ(kindOf("/mnt/cdrom/"), CLocalDriveList::kOptical);
    EXPECT_EQ(kindOf("/srv/share/"), CLocalDriveList::kNetwork);
    // The longest root wins; a fixed drive's medium never changes.
    EXPECT_EQ(list[size_t(drives.DriveOfPath("/media/usb stick/a/b"))].root, "/media/usb stick/");
    // DriveOfPath gives an index into Drives(). This path lies under the root alone, while the one
    // above lies under the root and the stick.
    EXPECT_EQ(list[size_t(drives.DriveOfPath("/etc/passwd"))].root, "/");
    EXPECT_TRUE(drives.IsMediumUnchanged("/etc/"));
}

TEST(FtpLocalDriveList, ManyWritesWithinTheFoldDelayGiveOneReport)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    CLocalDriveList drives;
    // With the root as the one mount, the temporary folder belongs to a known drive wherever the
    // system puts it.
    drives.Init("27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n");
    const int expected = drives.DriveOfPath(folder.path());
    ASSERT_GE(expected, 0);
    QList<int> reports;
    // Set before the watching starts, so that no report is missed.
    drives.onDriveChanged = [&](int drive, const QString&) { reports << drive; };
    drives.WatchFolders({folder.path() + u'/'});
    // The files are all created before any message is pumped, so the changes lie close enough
    // together to be folded into one report.
    for (int index = 0; index < 20; ++index) {
        QFile file(folder.path() + QStringLiteral("/f%1").arg(index));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(platform::pumpUntil([&] { return !reports.isEmpty(); }, 3000));
    // The condition is never true, so this pumps for the full half second and gives a second
    // report the time to arrive. Without it the count would be taken right after the first.
    platform::pumpUntil([] { return false; }, 500);
    EXPECT_EQ(reports.count(expected), 1) << reports.size();
}

} // namespace
