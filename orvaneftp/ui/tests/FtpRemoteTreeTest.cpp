// The remote folder tree and list offscreen, fed with listings built here: the items a listed
// folder builds, the paths items stand for (slash and VMS forms), a host change, the expand
// buttons, and the list's columns for permission texts, sizes and dates.

#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/ui/CFtpEdit.h"
#include "orvaneftp/ui/CRemoteFileListCtrl.h"
#include "orvaneftp/ui/CRemoteFileListView.h"
#include "orvaneftp/ui/CRemoteFileTreeCtrl.h"
#include "orvaneftp/ui/CRemoteFileTreeView.h"
#include "orvaneftp/ui/tests/FtpUiTestSupport.h"
#include "orvaneftp/ui/tests/RecordingFilePaneHost.h"

#include "platform/MessagePump.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTreeView>

#include <memory>

namespace {

// These are bits of an item's DateFlags, which also tell whether the size can be shown. With
// kDateKnown but no kTimeKnown the date column leaves out the time, and without kSizeKnown the
// size cell stays empty whatever Size holds.
constexpr uint32_t kDateKnown = 0x80000000u;
constexpr uint32_t kTimeKnown = 0x10000000u;
constexpr uint32_t kSizeKnown = 0x08000000u;
// This bit empties the size cell even when kSizeKnown is set with it.
constexpr uint32_t kMigrated = 0x20000000u;

// The tests hand listings straight to the controls, so no connection is needed. SetUp makes a new
// document and tree view for each test, and Tree(n) picks the tree of one slot. The list tests
// make a CRemoteFileListView of their own on the same document and pane host.
class FtpRemoteTreeTest : public ::testing::Test, protected FtpUiSandbox
{
protected:
    void SetUp() override
    {
        doc = std::make_unique<CFtpDoc>(app);
        view = std::make_unique<CRemoteFileTreeView>(app, *doc, host, nullptr);
    }

    // The listing comes back with one reference taken for the caller, so it stays alive whatever
    // the control does with its own. The tree tests give it back with Release() after their last
    // use of it.
    static CSortedFileList* Listing(const QStringList& folders, const QStringList& files = {})
    {
        auto* listing = new CSortedFileList;
        listing->AddRef();
        for (const QString& name : folders) {
            CFileListItem item;
            item.Name = item.DisplayName = name;
            item.Attributes = CFileListItem::kFolder;
            listing->Add(item);
        }
        for (const QString& name : files) {
            CFileListItem item;
            item.Name = item.DisplayName = name;
            listing->Add(item);
        }
        return listing;
    }

    // A null item gives an empty list, so a missing folder shows as a failed comparison and not as
    // a crash.
    static QStringList Children(const QTreeWidgetItem* item)
    {
        QStringList texts;
        for (int index = 0; item != nullptr && index < item->childCount(); ++index)
            texts << item->child(index)->text(0);
        return texts;
    }
    // Null in gives null out, so lookups can be chained and checked once at the end, as with pub
    // and linux below.
    static QTreeWidgetItem* Child(QTreeWidgetItem* item, const QString& text)
    {
        for (int index = 0; item != nullptr && index < item->childCount(); ++index) {
            if (item->child(index)->text(0) == text)
                return item->child(index);
        }
        return nullptr;
    }

    // Members are destroyed in reverse order: the view goes first, then the document and the host
    // it was given references to.
    RecordingFilePaneHost host;
    std::unique_ptr<CFtpDoc> doc;
    std::unique_ptr<CRemoteFileTreeView> view;
};

TEST_F(FtpRemoteTreeTest, UnixListingBuildsHostPathAndFolderChildren)
{
    CRemoteFileTreeCtrl& tree = view->Tree(0);
    CSortedFileList* listing = Listing({"kernel", "docs"}, {"README"});
    tree.Populate("ftp.example.org", QString(), "/pub/linux/", "/pub/linux/", listing);
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* host = tree.topLevelItem(0);
    EXPECT_EQ(host->text(0), "ftp.example.org");
    QTreeWidgetItem* pub = Child(host, "pub");
    QTreeWidgetItem* linux = Child(pub, "linux");
    ASSERT_NE(linux, nullptr);
    // The folders went in as kernel, docs and come out sorted, and the file README gets no item.
    EXPECT_EQ(Children(linux), QStringList({"docs", "kernel"}));
    // Each listed folder has its expand button before it was listed.
    EXPECT_EQ(Children(Child(linux, "docs")), QStringList({""}));
    EXPECT_EQ(tree.currentItem(), linux);
    EXPECT_EQ(tree.ItemPath(linux), "/pub/linux/");
    EXPECT_EQ(tree.ItemPath(pub), "/pub/");
    EXPECT_EQ(tree.ItemPath(Child(linux, "kernel")), "/pub/linux/kernel/");
    EXPECT_TRUE(linux->isExpanded());

    // A new listing of the same host keeps the items; another host replaces the tree.
    CSortedFileList* second = Listing({"b"});
    tree.Populate("ftp.example.org", QString(), "/pub/", "/pub/", second);
    // The pointers are compared, so the item itself must survive the new listing, not just an item
    // with the same text.
    EXPECT_EQ(Child(tree.topLevelItem(0), "pub"), pub);
    CSortedFileList* other = Listing({"x"});
    // This deletes the items of the first host, so pub and linux must not be used from here on.
    tree.Populate("other.example.org", QString(), "/", "/", other);
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), "other.example.org");
    EXPECT_EQ(Children(tree.topLevelItem(0)), QStringList({"x"}));
    EXPECT_EQ(tree.ItemPath(tree.topLevelItem(0)), "/");
    listing->Release();
    second->Release();
    other->Release();
}

TEST_F(FtpRemoteTreeTest, VmsFolderPiecesAndPaths)
{
    CRemoteFileTreeCtrl& tree = view->Tree(1);
    CSortedFileList* listing = Listing({"LIB"});
    tree.Populate("vax", QString(), "DISK:[USER.SRC]", "DISK:[USER.SRC]", listing);
    // The first piece of a VMS path holds the device and the top folder with its brackets, and
    // later pieces are bare names. ItemPath puts them back inside the brackets with dots:
    // DISK:[USER], SRC and LIB give DISK:[USER.SRC.LIB].
    QTreeWidgetItem* disk = Child(tree.topLevelItem(0), "DISK:[USER]");
    QTreeWidgetItem* src = Child(disk, "SRC");
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(tree.ItemPath(src), "DISK:[USER.SRC]");
    EXPECT_EQ(tree.ItemPath(disk), "DISK:[USER]");
    EXPECT_EQ(tree.ItemPath(Child(src, "LIB")), "DISK:[USER.SRC.LIB]");
    // start is the read position that NextPathComponent moves on, so the second call with the same
    // path goes on after TOP and returns SUB.
    int start = 0;
    EXPECT_EQ(tree.NextPathComponent("DISK:[TOP.SUB]", start), "DISK:[TOP]");
    EXPECT_EQ(tree.NextPathComponent("DISK:[TOP.SUB]", start), "SUB");
    listing->Release();
}

TEST_F(FtpRemoteTreeTest, PathBelowTheListedFolder)
{
    // The result is the one folder directly below the listed one: "/pub/linux/kernel/" under
    // "/pub/" gives "linux", not "linux/kernel". It is empty when both are the same or the path
    // lies elsewhere, and a missing final slash makes no difference.
    const struct
    {
        const char* current;
        const char* listed;
        const char* below;
    } cases[] = {
        {"/pub/linux/kernel/", "/pub/", "linux"},
        {"/pub/", "/pub/", ""},
        {"/other/", "/pub/", ""},
        {"/pub/a", "/pub/", "a"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(CRemoteFileTreeCtrl::PathBelow(entry.current, entry.listed), entry.below)
            << entry.current;
}

TEST_F(FtpRemoteTreeTest, SlotWithoutSessionShowsNothing)
{
    CSortedFileList* listing = Listing({"a"});
    // The tree is filled first, so finding it empty after OnUpdate shows that the update cleared
    // it.
    view->Tree(2).Populate("host", QString(), "/", "/", listing);
    listing->Release();
    view->OnUpdate(CFtpDoc::kHintRemote, 2);
    EXPECT_EQ(view->Tree(2).topLevelItemCount(), 0);
    EXPECT_TRUE(view->Caption(2).text().isEmpty());
}

// A second click on a selected remote row opens no rename editor.
TEST_F(FtpRemoteTreeTest, ClickOnASelectedRemoteRowStartsNoRename)
{
    CRemoteFileListView listView(app, *doc, host, nullptr);
    CRemoteFileListCtrl& list = listView.List(0);
    list.resize(400, 300);
    list.show();
    list.SetListing("/x/", Listing({}, {"first", "second"}));
    QTreeView* report = list.ReportView();
    const QModelIndex second = report->model()->index(1, 0);
    report->setCurrentIndex(second);
    ASSERT_TRUE(report->selectionModel()->isSelected(second));
    // The viewport receives an item view's mouse events, and visualRect() is in its coordinates,
    // so the point needs mapping only for the global position.
    const QPointF at = report->visualRect(second).center();
    const QPointF global = report->viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(report->viewport(), &press);
    QApplication::sendEvent(report->viewport(), &release);
    // A click on a selected row would start the editor once the double-click time is over.
    const auto editing = [report] { return report->viewport()->findChild<QLineEdit*>() != nullptr; };
    // The wait has to run its full time to prove that nothing opens, so this test takes at least
    // the double-click interval plus half a second.
    EXPECT_FALSE(platform::pumpUntil(editing, QApplication::doubleClickInterval() + 500));
}

// Another folder's listing is shown from its top; the same folder listed again keeps its place.
TEST_F(FtpRemoteTreeTest, AnotherFoldersListingStartsAtTheTop)
{
    CRemoteFileListView listView(app, *doc, host, nullptr);
    CRemoteFileListCtrl& list = listView.List(0);
    list.resize(400, 200);
    list.show();
    QStringList many;
    // The zero-padded numbers, file000 to file199, keep name order and number order the same.
    for (int index = 0; index < 200; ++index)
        many << QStringLiteral("file%1").arg(index, 3, 10, QLatin1Char('0'));
    list.SetListing("/a/", Listing({}, many));
    QScrollBar* bar = list.ReportView()->verticalScrollBar();
    // The scroll range is known only after the rows are laid out. Without this wait, maximum()
    // could still be 0 and the checks would prove nothing.
    ASSERT_TRUE(platform::pumpUntil([bar] { return bar->maximum() > 0; }, 2000));
    bar->setValue(bar->maximum());
    // This is a new listing object with the same path and names, so the path is what must keep the
    // position.
    list.SetListing("/a/", Listing({}, many));
    EXPECT_EQ(bar->value(), bar->maximum());
    list.SetListing("/b/", Listing({}, many));
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(FtpRemoteTreeTest, RemoteListColumnsFollowTheListing)
{
    CRemoteFileListView listView(app, *doc, host, nullptr);
    CRemoteFileListCtrl& list = listView.List(0);
    auto* listing = new CSortedFileList;
    listing->AddRef();
    const auto add = [&](const QString& name, uint64_t size, uint32_t flags, uint32_t attributes,
                         const QString& permissions, const QString& type = QString()) {
        CFileListItem item;
        item.Name = item.DisplayName = name;
        item.Size = size;
        item.DateFlags = flags;
        item.Attributes = attributes;
        item.AttributeText = permissions;
        item.TypeName = type;
        // All items get the same time, so differences in the date column come from the flags
        // alone.
        item.Modified = CSortedFileList::FileTimeFromMsecs(
            QDateTime(QDate(2024, 1, 2), QTime(3, 4), Qt::LocalTime).toMSecsSinceEpoch());
        listing->Add(item);
    };
    add("a.zero", 0, kSizeKnown | kDateKnown | kTimeKnown, 0, "-rw-r--r--");
    add("b.one", 1, kSizeKnown | kDateKnown, 0, "-rw-r--r--");
    add("c.dir", 0, kSizeKnown | kDateKnown, CFileListItem::kFolder, "drwxr-xr-x");
    add("d.nosize", 5000, kDateKnown, 0, "-rw-r--r--");
    add("e.migrated", 5000, kSizeKnown | kMigrated, 0, "-rw-r--r--");
    list.SetListing("/x/", listing);
    CFileListModel& model = list.Model();
    ASSERT_EQ(model.Count(), 5);
    // Rows are looked up by name because the model has its own order. The fallback to row 0 is
    // there because a reference must be returned, and the count check above makes sure that the
    // row exists.
    const auto row = [&](const QString& name) -> const CFileListModel::Row& {
        for (int index = 0; index < model.Count(); ++index) {
            if (model.At(index).cells[0] == name)
                return model.At(index);
        }
        ADD_FAILURE() << name.toStdString();
        return model.At(0);
    };
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Attributes");
    EXPECT_EQ(row("a.zero").cells[1], "0KB");
    // A single byte shows as 1KB, so sizes are rounded up, and just an empty file shows 0KB.
    EXPECT_EQ(row("b.one").cells[1], "1KB");
    EXPECT_EQ(row("c.dir").cells[1], "");
    EXPECT_EQ(row("d.nosize").cells[1], "");
    EXPECT_EQ(row("e.migrated").cells[1], "");
    EXPECT_EQ(row("c.dir").cells[2], "drwxr-xr-x");
    const QString format = app.GetShortDateFormat();
    const uint64_t modified = listing->GetAt(0)->Modified;
    EXPECT_EQ(row("a.zero").cells[3], CFileListCtrl::FormatFileTime(modified, format));
    // With the time unknown, the first eight characters of the format are used, which leaves the
    // date part.
    EXPECT_EQ(row("b.one").cells[3], CFileListCtrl::FormatFileTime(modified, format.left(8)));
    EXPECT_EQ(row("e.migrated").cells[3], "");
    // Each group of three letters becomes one hex digit, so rwxr-xr-x is 0x755 and not octal 0755.
    // The leading type letter does not count.
    EXPECT_EQ(CRemoteFileListCtrl::ModeFromPermissions("-rwxr-xr-x"), 0x755u);
    EXPECT_EQ(CRemoteFileListCtrl::ModeFromPermissions("drw-------"), 0x600u);
    list.SelectAllFiles();
    QStringList selected;
    for (int index : list.SelectedRows())
        selected << model.At(index).cells[0];
    // The order of the selected rows is not part of the check. What matters is that the folder
    // c.dir is left out.
    selected.sort();
    EXPECT_EQ(selected, QStringList({"a.zero", "b.one", "d.nosize", "e.migrated"}));

    auto* members = new CSortedFileList;
    members->AddRef();
    CFileListItem member;
    member.Name = "MEMBER1";
    member.TypeName = "*MEM";
    member.DateFlags = kSizeKnown;
    members->Add(member);
    list.SetListing("USER.PDS", members);
    // A listing whose item has a type name instead of permission text turns the third column into
    // Type. The same model is refilled, so the reference taken above is still good.
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Type");
    EXPECT_EQ(model.At(0).cells[1], "");
}

} // namespace
