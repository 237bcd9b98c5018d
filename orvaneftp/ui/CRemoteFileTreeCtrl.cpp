/*
 * Turns folder listings into tree items, and tree items back into remote paths. Populate finds or
 * creates the host item, walks the listed path down from it, replaces the children of the last
 * item and selects the current folder. m_pathMode, derived from the listed folder, decides how
 * NextPathComponent splits a path and how ItemPath joins it again, so the two must match.
 * m_populating is raised during a rebuild so that the signals it causes are not taken for user
 * input. User actions go out through the view or the document, and the tree catches up at the next
 * Populate call.
 */
#include "orvaneftp/ui/CRemoteFileTreeCtrl.h"

#include "orvaneftp/engine/transfer/CFtpDataSource.h"
#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/listing/FtpListingEntry.h"
#include "orvaneftp/engine/transfer/FtpMimeData.h"
#include "orvaneftp/ui/CRemoteFileTreeView.h"
#include "orvaneftp/ui/CShellImageLists.h"
#include "orvaneftp/ui/FilePaneFocus.h"

#include <QDragMoveEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace {

constexpr int kImageRole = Qt::UserRole;
constexpr int kDataRole = Qt::UserRole + 1;

} // namespace

CRemoteFileTreeCtrl::CRemoteFileTreeCtrl(CRemoteFileTreeView& view, CFtpDoc& doc, int slot,
                                         QWidget* parent)
    : CFileTreeCtrl(view.Host(), FilePaneHost::kRemoteTree, parent), m_view(view), m_doc(doc), m_slot(slot)
{
    setObjectName(QStringLiteral("RemoteFileTree%1").arg(slot));
    setDragDropMode(QAbstractItemView::DropOnly);
    QObject::connect(this, &QTreeWidget::itemExpanded, this,
                     [this](QTreeWidgetItem* item) { OnItemExpanded(item); });
    QObject::connect(this, &QTreeWidget::currentItemChanged, this,
                     [this](QTreeWidgetItem* item) { OnSelectionChanged(item); });
}

bool CRemoteFileTreeCtrl::IsFolderItem(const QTreeWidgetItem* item)
{
    return item != nullptr && item->data(0, kImageRole).toInt() == CShellImageLists::kFolderClosed;
}

QTreeWidgetItem* CRemoteFileTreeCtrl::NewItem(int image, const QString& text, int itemData)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setData(0, kImageRole, image);
    item->setData(0, kDataRole, itemData);
    if (image != CShellImageLists::kPlaceholder)
        item->setIcon(0, CShellImageLists::Instance().Icon(image));
    return item;
}

// In VMS mode the path is cut at dots and each piece gets balanced brackets: "DISK:[A.B]" yields
// "DISK:[A]" and then "B". After the last piece start lies one past the end of the path, which
// ends the loop in WalkPieces.
QString CRemoteFileTreeCtrl::NextPathComponent(const QString& path, int& start) const
{
    if (m_pathMode & kVmsMode) {
        qsizetype end = path.indexOf(u'.', start);
        if (end < 0)
            end = path.size();
        QString piece = path.mid(start, end - start);
        start = int(end) + 1;
        if (piece.contains(u'[')) {
            if (!piece.endsWith(u']'))
                piece += u']';
        } else if (piece.endsWith(u']')) {
            piece.chop(1);
        }
        return piece;
    }
    qsizetype end = path.indexOf(u'/', start);
    if (end < 0)
        end = path.size();
    const QString piece = path.mid(start, end - start);
    start = int(end) + 1;
    return piece;
}

// Climbs from the item to the top, putting each folder's text in front; the host is no folder and
// adds nothing. In slash mode "b" under "a" gives "/b", "/a/b" and finally "/a/b/", while the host
// alone gives "/". In VMS mode "B" gives "B]", and its parent "DISK:[A]" loses its bracket to make
// "DISK:[A.B]". The data of the starting item, not of each parent, decides whether slashes are
// inserted.
QString CRemoteFileTreeCtrl::ItemPath(const QTreeWidgetItem* item) const
{
    const bool slash = (m_pathMode & kSlashMode) != 0;
    const bool vms = (m_pathMode & kVmsMode) != 0;
    const int data = item != nullptr ? item->data(0, kDataRole).toInt() : 0;
    QString path;
    for (const QTreeWidgetItem* at = item; at != nullptr; at = at->parent()) {
        if (!IsFolderItem(at))
            continue;
        QString piece = at->text(0) == QStringLiteral("(Unknown)") ? QString() : at->text(0);
        if (slash && data == 0)
            piece.prepend(u'/');
        if (vms) {
            if (piece.endsWith(u']'))
                piece.chop(1);
            path = path.isEmpty() ? piece + u']' : piece + u'.' + path;
        } else {
            path = piece + path;
        }
    }
    if (slash && data == 0) {
        if (path.isEmpty())
            path = QStringLiteral("/");
        else if (!path.endsWith(u'/'))
            path += u'/';
    }
    return path;
}

QTreeWidgetItem* CRemoteFileTreeCtrl::FindOrAddChild(QTreeWidgetItem* parent, const QString& name)
{
    for (int index = 0; index < parent->childCount(); ++index) {
        if (parent->child(index)->text(0) == name) {
            parent->setExpanded(true);
            return parent->child(index);
        }
    }
    QTreeWidgetItem* item = NewItem(CShellImageLists::kFolderClosed, name, 0);
    parent->addChild(item);
    return item;
}

// The empty child gives a new item its expand button before its contents are known. An existing
// child is returned as it is, so a branch kept by PruneChildren keeps its subtree and a repeated
// name adds no second row.
QTreeWidgetItem* CRemoteFileTreeCtrl::AddFolderChild(QTreeWidgetItem* parent, const QString& name,
                                                     int itemData)
{
    for (int index = 0; index < parent->childCount(); ++index) {
        if (parent->child(index)->text(0) == name)
            return parent->child(index);
    }
    QTreeWidgetItem* item = NewItem(CShellImageLists::kFolderClosed, name, itemData);
    item->addChild(NewItem(CShellImageLists::kPlaceholder, QString(), 0));
    parent->addChild(item);
    return item;
}

QTreeWidgetItem* CRemoteFileTreeCtrl::FindOrResetHostItem(const QString& text)
{
    for (int index = 0; index < topLevelItemCount(); ++index) {
        if (topLevelItem(index)->text(0) == text)
            return topLevelItem(index);
    }
    clear();
    QTreeWidgetItem* host = NewItem(CShellImageLists::kHost, text, 0);
    addTopLevelItem(host);
    return host;
}

// Runs backwards because taking a child shifts the indexes after it. An empty keep removes every
// child. takeChild hands over ownership, so the item has to be deleted here.
void CRemoteFileTreeCtrl::PruneChildren(QTreeWidgetItem* item, const QString& keep)
{
    for (int index = item->childCount() - 1; index >= 0; --index) {
        const QString text = item->child(index)->text(0);
        if (text.isEmpty() || text != keep)
            delete item->takeChild(index);
    }
}

// Names the child of listedFolder that leads to currentFolder: "/a/b/c" with "/a" leaves "/b/c",
// is cut to "/b" and returned as "b". The result is empty when the folders are equal or
// currentFolder does not start with listedFolder.
QString CRemoteFileTreeCtrl::PathBelow(const QString& currentFolder, const QString& listedFolder)
{
    if (listedFolder.size() >= currentFolder.size() || !currentFolder.startsWith(listedFolder))
        return QString();
    QString rest = currentFolder.mid(listedFolder.size());
    const qsizetype slash = rest.indexOf(u'/', 1);
    if (slash >= 0)
        rest = rest.left(slash);
    if (rest.startsWith(u'/'))
        rest.remove(0, 1);
    return rest;
}

// parent is a reference and ends on the item of the last piece, where the callers go on. Empty
// pieces, as from doubled or trailing slashes, are skipped.
void CRemoteFileTreeCtrl::WalkPieces(QTreeWidgetItem*& parent, const QString& path,
                                     bool expandParents)
{
    int position = path.startsWith(u'/') ? 1 : 0;
    while (position < path.size()) {
        const QString piece = NextPathComponent(path, position);
        if (piece.isEmpty())
            continue;
        QTreeWidgetItem* previous = parent;
        parent = FindOrAddChild(parent, piece);
        // A folder opened on the way shows the folder below it: the placeholder that gave it
        // its expand button would show as a blank row.
        for (int index = previous->childCount() - 1; index >= 0; --index) {
            if (previous->child(index)->text(0).isEmpty())
                delete previous->takeChild(index);
        }
        if (expandParents)
            previous->setExpanded(true);
    }
}

QTreeWidgetItem* CRemoteFileTreeCtrl::SelectPath(QTreeWidgetItem* hostItem, const QString& path,
                                                 const QString& rootFolder)
{
    QString rest = path;
    QTreeWidgetItem* item = hostItem;
    if (!rootFolder.isEmpty() && rootFolder.size() < rest.size() && rest.startsWith(rootFolder)) {
        rest = rest.mid(rootFolder.size());
        item = FindOrAddChild(hostItem, rootFolder);
    }
    WalkPieces(item, rest, false);
    setCurrentItem(item);
    return item;
}

void CRemoteFileTreeCtrl::Populate(const QString& host, const QString& rootFolder,
                                   const QString& listedFolder, const QString& currentFolder,
                                   const CSortedFileList* listing)
{
    m_populating = true;
    clearSelection();
    // Without a listing the existing items stay, unless the host is empty too. m_populating has to
    // be lowered on this path as well, or later clicks would be ignored.
    if (listing == nullptr) {
        if (host.isEmpty())
            clear();
        m_populating = false;
        return;
    }
    // Must be set before a path is walked, since NextPathComponent reads it.
    m_pathMode = (listedFolder.contains(u'/') ? kSlashMode : 0u)
                 | (listedFolder.contains(u'[') ? kVmsMode : 0u);
    QTreeWidgetItem* hostItem = FindOrResetHostItem(host);
    QString path = listedFolder;
    QTreeWidgetItem* parent = hostItem;
    int itemData = 0;
    if (!rootFolder.isEmpty() && rootFolder.size() < path.size() && path.startsWith(rootFolder)) {
        path = path.mid(rootFolder.size());
        parent = FindOrAddChild(hostItem, rootFolder);
        itemData = 1;
    }
    WalkPieces(parent, path, true);
    // The budget is the number of items below the host before pruning; it limits how far scrollTo
    // moves along the listed folders. With just the host and "pub" in the tree it is 1, so of
    // three listed folders the first becomes the scroll target.
    int budget = 0;
    for (QTreeWidgetItemIterator it(this); *it != nullptr; ++it)
        ++budget;
    --budget;
    PruneChildren(parent, PathBelow(currentFolder, path));
    QTreeWidgetItem* scrollTo = parent;
    int position = 0;
    while (const CFileListItem* entry = listing->GetNext(position)) {
        // A link is a folder only when the server changes into it: the list opens it.
        if (!entry->IsFolder() || (entry->Attributes & FtpListingEntry::kLink))
            continue;
        QTreeWidgetItem* added = AddFolderChild(parent, entry->Name, itemData);
        if (--budget >= 0)
            scrollTo = added;
    }
    parent->setExpanded(true);
    hostItem->setExpanded(true);
    if (!rootFolder.isEmpty())
        AddFolderChild(hostItem, rootFolder, 1);
    SelectPath(hostItem, currentFolder, rootFolder);
    // The folders differ when a folder was listed without being entered; the selection then lies
    // elsewhere, so the view is moved to the listed rows.
    if (currentFolder != listedFolder)
        scrollToItem(scrollTo);
    m_populating = false;
}

void CRemoteFileTreeCtrl::OnItemExpanded(QTreeWidgetItem* item)
{
    if (m_populating)
        return;
    // The folder opens when its listing arrives.
    m_populating = true;
    // The collapse comes before the request: if the listing arrived during ListFolder, a later
    // collapse would close the folder Populate had just opened.
    item->setExpanded(false);
    m_populating = false;
    m_view.ListFolder(ItemPath(item));
}

void CRemoteFileTreeCtrl::OnSelectionChanged(QTreeWidgetItem* item)
{
    if (m_populating || item == nullptr || item->text(0).isEmpty())
        return;
    QString path = ItemPath(item);
    // Outside slash mode the host's path is empty, and "/" is sent in its place.
    if (item->parent() == nullptr && path.isEmpty())
        path = QStringLiteral("/");
    m_view.ChangeFolder(m_slot, path);
}

// Files that come from a remote source are refused, because a drop on this tree is handled as an
// upload.
void CRemoteFileTreeCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    bool remote = false;
    FtpMimeData::DroppedFilesSource(event->mimeData(), remote);
    if (remote || !FtpMimeData::HasFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CRemoteFileTreeCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    if (item != nullptr && (item->text(0).startsWith(QStringLiteral("???")) || item->text(0).isEmpty()))
        item = nullptr;
    SetDropHighlight(item);
    bool remote = false;
    FtpMimeData::DroppedFilesSource(event->mimeData(), remote);
    if (item == nullptr || remote) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CRemoteFileTreeCtrl::dropEvent(QDropEvent* event)
{
    // The target is taken before the highlight is cleared. ItemPath later turns it into the upload
    // folder, such as "/pub/" for "pub" in slash mode.
    QTreeWidgetItem* item = DropItem();
    SetDropHighlight(nullptr);
    QByteArray block;
    int format = 0;
    if (item == nullptr || !FtpMimeData::ReadList(event->mimeData(), block, format)
        || format != CFtpDataSource::kHdrop) {
        event->ignore();
        return;
    }
    m_doc.TransferFiles({.list = block, .format = format, .target = ItemPath(item), .upload = true});
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
