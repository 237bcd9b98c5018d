/*
 * Shows the local drives and their folders as a tree whose levels are read from disk when an item
 * is expanded. Until then a placeholder child stands for the unread level, so that the item can be
 * expanded at all. Selecting an item sends its path to the document, while SelectPath does the
 * reverse and moves the selection to a given path. The tree's own changes raise the same Qt
 * signals as the user's, so m_filling is set around them and both handlers return while it holds.
 * FillDrives has to run before SelectPath or RefreshDrive can find a drive.
 */
#include "orvaneftp/ui/CLocalFileTreeCtrl.h"

#include "common/ResourceText.h"
#include "orvaneftp/engine/transfer/CFtpDataSource.h"
#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/transfer/FtpMimeData.h"
#include "orvaneftp/engine/listing/RemotePath.h"
#include "orvaneftp/ui/CLocalDriveList.h"
#include "orvaneftp/ui/CShellImageLists.h"
#include "orvaneftp/ui/FilePaneFocus.h"
#include "platform/MessageBox.h"
#include "orvaneftp/ui/FtpUiStringIds.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDragMoveEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>

namespace {

// The root and drive roles are set on top-level items alone; the placeholder role marks a child
// that stands for no folder.
constexpr int kRootRole = Qt::UserRole;
constexpr int kDriveRole = Qt::UserRole + 1;
constexpr int kPlaceholderRole = Qt::UserRole + 2;


} // namespace

CLocalFileTreeCtrl::CLocalFileTreeCtrl(FilePaneHost& host, CFtpDoc& doc, CLocalDriveList& drives,
                                       QWidget* parent)
    : CFileTreeCtrl(host, FilePaneHost::kLocalTree, parent), m_doc(doc), m_drives(drives)
{
    setObjectName(QStringLiteral("LocalFileTree"));
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    QObject::connect(this, &QTreeWidget::itemExpanded, this,
                     [this](QTreeWidgetItem* item) { OnItemExpanded(item); });
    QObject::connect(this, &QTreeWidget::currentItemChanged, this,
                     [this](QTreeWidgetItem* item) { OnSelectionChanged(item); });
}

// Files and names with a leading dot are left out of the tree.
bool CLocalFileTreeCtrl::IsFolderToShow(const QString& name, bool isFolder)
{
    return isFolder && !name.startsWith(u'.');
}

bool CLocalFileTreeCtrl::HasSubfolders(const QString& path)
{
    QDir dir(path);
    // Hidden folders count here although IsFolderToShow leaves dot names out. An item can
    // therefore get a placeholder and still show nothing once expanded; OnItemExpanded then
    // collapses it.
    return !dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty();
}

void CLocalFileTreeCtrl::AddPlaceholder(QTreeWidgetItem* item)
{
    auto* child = new QTreeWidgetItem(item);
    child->setData(0, kPlaceholderRole, true);
}

QTreeWidgetItem* CLocalFileTreeCtrl::AddFolderItem(QTreeWidgetItem* parent, const QString& name,
                                                   const QString& path)
{
    // Sorted among its siblings by text.
    int at = 0;
    // Stops at the first sibling not less than the name: with bin and src present, lib goes in at
    // position 1. Placeholders are passed over, so they never decide the place.
    while (at < parent->childCount()
           && (parent->child(at)->data(0, kPlaceholderRole).toBool()
               || parent->child(at)->text(0) < name))
        ++at;
    auto* item = new QTreeWidgetItem;
    item->setText(0, name);
    item->setIcon(0, CShellImageLists::Instance().Icon(CShellImageLists::kFolderClosed));
    parent->insertChild(at, item);
    // Looks one level ahead on disk for each item added, which decides whether the item can be
    // expanded.
    if (HasSubfolders(path))
        AddPlaceholder(item);
    return item;
}

void CLocalFileTreeCtrl::FillDrives()
{
    // clear() can change the current item, and that must not reach the document as a choice of the
    // user.
    m_filling = true;
    clear();
    const auto& drives = m_drives.Drives();
    for (size_t index = 0; index < drives.size(); ++index) {
        const CLocalDriveList::Drive& drive = drives[index];
        auto* item = new QTreeWidgetItem(this);
        item->setText(0, drive.name);
        item->setData(0, kRootRole, drive.root);
        // The index into the drive list is what DriveOfPath returns later, so the tree has to be
        // filled again when that list changes its order.
        item->setData(0, kDriveRole, int(index));
        int icon = CShellImageLists::kHardDisk;
        if (drive.kind == CLocalDriveList::kRemovable)
            icon = CShellImageLists::kRemovableDrive;
        else if (drive.kind == CLocalDriveList::kOptical)
            icon = CShellImageLists::kOpticalDrive;
        else if (drive.kind == CLocalDriveList::kNetwork)
            icon = CShellImageLists::kNetworkDrive;
        else if (drive.kind == CLocalDriveList::kHome)
            icon = CShellImageLists::kHome;
        item->setIcon(0, CShellImageLists::Instance().Icon(icon));
        // Removable and optical drives get a placeholder without a look at the disk, since the
        // test stops before HasSubfolders. Whether a medium is present is asked on expansion.
        if (drive.kind == CLocalDriveList::kRemovable || drive.kind == CLocalDriveList::kOptical
            || HasSubfolders(drive.root))
            AddPlaceholder(item);
    }
    m_filling = false;
}

// Climbs to the top-level item, which may be the item itself; null gives null.
QTreeWidgetItem* CLocalFileTreeCtrl::DriveItemOf(const QTreeWidgetItem* item) const
{
    const QTreeWidgetItem* at = item;
    while (at != nullptr && at->parent() != nullptr)
        at = at->parent();
    return const_cast<QTreeWidgetItem*>(at);
}

QTreeWidgetItem* CLocalFileTreeCtrl::DriveItem(int drive) const
{
    for (int index = 0; index < topLevelItemCount(); ++index) {
        if (topLevelItem(index)->data(0, kDriveRole).toInt() == drive)
            return topLevelItem(index);
    }
    // No drive for this index, which SelectPath and RefreshDrive take as nothing to do.
    return nullptr;
}

// Builds the path from the item texts, from the leaf up: for lib in src under the root "/" it
// grows from "lib/" to "src/lib/" and ends as "/src/lib/". The drive's root goes in front as it
// is, so it has to end in a slash.
QString CLocalFileTreeCtrl::GetItemPath(const QTreeWidgetItem* item) const
{
    QString path;
    for (const QTreeWidgetItem* at = item; at != nullptr; at = at->parent()) {
        if (at->parent() == nullptr)
            return at->data(0, kRootRole).toString() + path;
        path = at->text(0) + u'/' + path;
    }
    return path;
}

bool CLocalFileTreeCtrl::MediumReady(const QString& path)
{
    return m_drives.IsMediumUnchanged(path);
}

void CLocalFileTreeCtrl::ResetDriveItem(QTreeWidgetItem* item)
{
    if (item == nullptr)
        return;
    // Collapsing and deleting children can raise signals about items that are just going away.
    m_filling = true;
    item->setExpanded(false);
    qDeleteAll(item->takeChildren());
    // Lets the user expand the drive again, which checks the medium anew.
    AddPlaceholder(item);
    m_filling = false;
}

// Reads one level and adds its visible folders; the return value is their number. The caller
// removes the old children first and keeps m_filling set, as OnItemExpanded does.
int CLocalFileTreeCtrl::ExpandFolder(QTreeWidgetItem* item, const QString& path)
{
    const QString folder = WithTrailingSlash(path);
    CSortedFileList listing;
    listing.ReadLocalFolder(folder, m_doc.GetLocalFileFilter(), CFileListItem::kName, true, true);
    int added = 0;
    setUpdatesEnabled(false);
    int position = 0;
    while (const CFileListItem* entry = listing.GetNext(position)) {
        if (!IsFolderToShow(entry->Name, entry->IsFolder()))
            continue;
        AddFolderItem(item, entry->DisplayName, folder + entry->Name);
        ++added;
    }
    setUpdatesEnabled(true);
    // A drive without folders keeps a placeholder, so that it can be tried again later; a plain
    // folder loses its expand mark.
    if (added == 0 && item->parent() == nullptr)
        AddPlaceholder(item);
    return added;
}

void CLocalFileTreeCtrl::RemoveLater(QTreeWidgetItem* item)
{
    // Not within the tree's own notification about that item.
    const QPersistentModelIndex index(indexFromItem(item));
    QTimer::singleShot(0, this, [this, index] {
        if (QTreeWidgetItem* gone = index.isValid() ? itemFromIndex(index) : nullptr)
            delete gone;
    });
}

// Replaces the placeholder with the real folders. Each way out has to restore the cursor, because
// Qt stacks override cursors and a missed one would stay.
void CLocalFileTreeCtrl::OnItemExpanded(QTreeWidgetItem* item)
{
    if (m_filling)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString path = GetItemPath(item);
    // Asks again for as long as the user chooses to retry. Giving up resets the whole drive, not
    // just the item, since nothing below it can be read.
    while (!MediumReady(path)) {
        QString drive = DriveItemOf(item)->text(0);
        const int answer = platform::messageBox(drive + u' ' + LoadResourceString(ftpuitext::DriveNotReady),
                                                QStringLiteral("FTP"),
                                                platform::MB_RETRYCANCEL | platform::MB_ICONEXCLAMATION,
                                                this);
        if (answer != platform::IDRETRY) {
            ResetDriveItem(DriveItemOf(item));
            QApplication::restoreOverrideCursor();
            return;
        }
    }
    // The folder has been deleted since it was added to the tree.
    if (!QFileInfo(path).isDir()) {
        RemoveLater(item);
        QApplication::restoreOverrideCursor();
        return;
    }
    m_filling = true;
    qDeleteAll(item->takeChildren());
    const int added = ExpandFolder(item, path);
    // Collapsed while m_filling is still set, as there is nothing to show below.
    if (added == 0)
        item->setExpanded(false);
    m_filling = false;
    QApplication::restoreOverrideCursor();
    if (onFoldersShownChanged)
        onFoldersShownChanged();
}

void CLocalFileTreeCtrl::OnSelectionChanged(QTreeWidgetItem* item)
{
    if (m_filling || item == nullptr || item->data(0, kPlaceholderRole).toBool())
        return;
    const QString path = GetItemPath(item);
    const bool drive = item->parent() == nullptr;
    // A drive is passed on without these checks and is not removed from the tree. A folder has to
    // be reachable and still exist.
    if (!drive) {
        if (!MediumReady(path)) {
            ResetDriveItem(DriveItemOf(item));
            return;
        }
        if (!QFileInfo(path).isDir()) {
            RemoveLater(item);
            return;
        }
    }
    // Brings the expand mark up to date for an item whose children are not on show. A drive keeps
    // its children even when no folder is found.
    if (!item->isExpanded() || item->childCount() == 0) {
        const bool subfolders = HasSubfolders(path);
        if (subfolders && item->childCount() == 0)
            AddPlaceholder(item);
        else if (!subfolders && item->childCount() > 0 && !drive)
            qDeleteAll(item->takeChildren());
    }
    m_doc.SetLocalFolder(path, nullptr, false);
}

// Walks down from the drive and expands each level on the way. For "/usr/lib" with the root "/"
// the rest is "usr/lib/", and the loop looks for usr, then lib. A component without an item, such
// as a dot folder, ends the walk with false; levels opened by then stay open.
bool CLocalFileTreeCtrl::SelectPath(const QString& path)
{
    if (!path.startsWith(u'/'))
        return false;
    const int driveIndex = m_drives.DriveOfPath(path);
    QTreeWidgetItem* item = DriveItem(driveIndex);
    if (item == nullptr)
        return false;
    QString rest = WithTrailingSlash(path).mid(item->data(0, kRootRole).toString().size());
    while (!rest.isEmpty()) {
        if (!item->isExpanded())
            item->setExpanded(true);
        const qsizetype slash = rest.indexOf(u'/');
        const QString component = slash < 0 ? rest : rest.left(slash);
        rest = slash < 0 ? QString() : rest.mid(slash + 1);
        QTreeWidgetItem* next = nullptr;
        for (int index = 0; index < item->childCount(); ++index) {
            if (item->child(index)->text(0) == component) {
                next = item->child(index);
                break;
            }
        }
        if (next == nullptr)
            return false;
        item = next;
    }
    // The path is given by the caller, so the selection must not send it to the document again.
    m_filling = true;
    setCurrentItem(item);
    m_filling = false;
    scrollToItem(item);
    if (onFoldersShownChanged)
        onFoldersShownChanged();
    return true;
}

// Compares an expanded level with the disk, then goes on into its children. A collapsed item is
// skipped, because its content is read afresh on expansion.
void CLocalFileTreeCtrl::RefreshItem(QTreeWidgetItem* item)
{
    if (item == nullptr || !item->isExpanded() || item->childCount() == 0)
        return;
    const QString folder = WithTrailingSlash(GetItemPath(item));
    CSortedFileList listing;
    listing.ReadLocalFolder(folder, m_doc.GetLocalFileFilter(), CFileListItem::kName, true, true);
    QStringList kept;
    m_filling = true;
    // Runs backwards, since deleting a child shifts the ones after it.
    for (int index = item->childCount() - 1; index >= 0; --index) {
        QTreeWidgetItem* child = item->child(index);
        QString name = child->text(0);
        if (child->data(0, kPlaceholderRole).toBool() || listing.Find(name) < 0) {
            delete child;
            continue;
        }
        kept << child->text(0);
    }
    int position = 0;
    while (const CFileListItem* entry = listing.GetNext(position)) {
        // The names kept are skipped, so a folder still present keeps its item with its expansion
        // and children.
        if (kept.contains(entry->Name) || !IsFolderToShow(entry->Name, entry->IsFolder()))
            continue;
        AddFolderItem(item, entry->Name, folder + entry->Name);
        kept << entry->Name;
    }
    // Cleared before the recursion, where each call sets and clears the flag for its own level.
    m_filling = false;
    for (int index = 0; index < item->childCount(); ++index)
        RefreshItem(item->child(index));
}

void CLocalFileTreeCtrl::RefreshDrive(int drive)
{
    QTreeWidgetItem* item = DriveItem(drive);
    if (item == nullptr)
        return;
    if (MediumReady(item->data(0, kRootRole).toString()))
        RefreshItem(item);
    else
        ResetDriveItem(item);
}

void CLocalFileTreeCtrl::ExpandSelected()
{
    // A placeholder counts as a child, so a folder not read yet can be expanded too.
    if (QTreeWidgetItem* item = currentItem(); item != nullptr && item->childCount() > 0)
        item->setExpanded(true);
}

QStringList CLocalFileTreeCtrl::ExpandedPaths() const
{
    QStringList paths;
    // A std::function, because the lambda has to call itself by name. A parent's path comes before
    // those of its children, and nothing below a collapsed item is listed.
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        if (!item->isExpanded())
            return;
        paths << GetItemPath(item);
        for (int index = 0; index < item->childCount(); ++index)
            walk(item->child(index));
    };
    for (int index = 0; index < topLevelItemCount(); ++index)
        walk(topLevelItem(index));
    return paths;
}

void CLocalFileTreeCtrl::startDrag(Qt::DropActions)
{
    QTreeWidgetItem* item = currentItem();
    if (item == nullptr)
        return;
    CFtpDataSource source;
    if (!source.AddLocalFile(GetItemPath(item), CFtpDataSource::kDropCopy))
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(FtpMimeData::FromSource(source));
    // Only copying is offered, whatever actions Qt passes in, so a drop cannot move a folder out
    // of the tree.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void CLocalFileTreeCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    if (!FtpMimeData::HasFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CLocalFileTreeCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    // A placeholder has no folder behind it and cannot be a target.
    if (item != nullptr && item->data(0, kPlaceholderRole).toBool())
        item = nullptr;
    SetDropHighlight(item);
    if (item == nullptr || !FtpMimeData::HasFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CLocalFileTreeCtrl::dropEvent(QDropEvent* event)
{
    // The target is read before the highlight is cleared, so that clearing cannot affect it.
    QTreeWidgetItem* item = DropItem();
    SetDropHighlight(nullptr);
    if (item == nullptr) {
        event->ignore();
        return;
    }
    QByteArray block;
    int format = 0;
    if (FtpMimeData::ReadList(event->mimeData(), block, format))
        m_doc.TransferFiles({.list = block, .format = format, .target = GetItemPath(item)});
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
