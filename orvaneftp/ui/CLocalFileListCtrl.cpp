/*
 * Shows the document's local listing as rows and turns what the user does with those rows into
 * file operations, transfers or folder changes. A row carries the index of its entry in the held
 * listing; EntryOf goes from row to entry through it, and actions that need a path join the
 * entry's name to the view's current folder. SetListing rebuilds the rows, while MergeListing
 * patches them and then swaps the listing, so rows and listing have to change together. Folder
 * changes and sorting go to the view, transfers to the document. NewFolder leaves a name behind
 * that a later merge uses to start a rename.
 */
#include "orvaneftp/ui/CLocalFileListCtrl.h"

#include "common/ResourceText.h"
#include "common/ErrorText.h"
#include "common/ShellCommands.h"
#include "orvaneftp/engine/transfer/CFtpDataSource.h"
#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/transfer/FtpMimeData.h"
#include "orvaneftp/engine/app/LocalTrash.h"
#include "orvaneftp/ui/ViewApplication.h"
#include "orvaneftp/ui/CLocalFileListView.h"
#include "orvaneftp/ui/CShellImageLists.h"
#include "orvaneftp/ui/FtpUiStringIds.h"
#include "orvaneftp/engine/transfer/TransferAmountText.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>

#include "platform/MakeFolder.h"
#include "platform/MessageBox.h"
#include "platform/WritePlace.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace {

const QString kColumnsKey = QStringLiteral("LocalColumns");

// lstat looks at the name itself and does not follow a symbolic link, so a link whose target is
// gone still counts as existing. CreateNewFolder and OnEndLabelEdit need this, because such a name
// is taken all the same.
bool PathExists(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace

CLocalFileListCtrl::CLocalFileListCtrl(CLocalFileListView& view, COrvaneftpApp& app,
                                       CFtpDoc& doc, QWidget* parent)
    : CFileListCtrl(app, view.Host(), FilePaneHost::kLocalList, parent), m_view(view), m_doc(doc),
      m_dateFormat(app.GetShortDateFormat())
{
    setObjectName(QStringLiteral("LocalFileList"));
    Model().SetColumns({LoadResourceString(ftpuitext::ColumnName), LoadResourceString(ftpuitext::ColumnSize),
                        LoadResourceString(ftpuitext::ColumnType), LoadResourceString(ftpuitext::ColumnModified)},
                       1);
    // Comes after SetColumns, since the stored widths apply to the columns set there.
    RestoreColumnWidths(kColumnsKey);
}

CLocalFileListCtrl::~CLocalFileListCtrl()
{
    // Gives back the one reference that SetListing or MergeListing left in m_listing.
    if (m_listing != nullptr)
        m_listing->Release();
}

void CLocalFileListCtrl::SaveColumnWidths()
{
    // In a style other than report or list nothing is stored, so the widths saved earlier stay
    // valid.
    if (ViewStyle() == kReport || ViewStyle() == kList)
        CFileListCtrl::SaveColumnWidths(kColumnsKey);
}

const CFileListItem* CLocalFileListCtrl::EntryOf(int row) const
{
    // Row order and listing order can differ after a merge, so a row number must not be used as a
    // listing index. The range check turns a negative row, which FirstSelectedRow can return, into
    // null, and callers rely on that.
    if (m_listing == nullptr || row < 0 || row >= Model().Count())
        return nullptr;
    return m_listing->GetAt(int(Model().At(row).data));
}

// False also for a row without an entry, so a caller that wants a file has to test the row itself
// too, as CanRun does.
bool CLocalFileListCtrl::IsFolder(int row) const
{
    const CFileListItem* entry = EntryOf(row);
    return entry != nullptr && entry->IsFolder();
}

CFileListModel::Row CLocalFileListCtrl::MakeRow(const CFileListItem& entry, uint32_t itemData) const
{
    CFileListModel::Row row;
    // The cell order has to match the columns set in the constructor and the keys in
    // OnColumnClick. A folder's size cell stays empty.
    row.cells[0] = entry.DisplayName;
    row.cells[1] = entry.IsFolder() ? QString() : TransferAmountText::Kilobytes(entry.Size);
    row.cells[2] = entry.TypeName;
    row.cells[3] = FormatFileTime(entry.Modified, m_dateFormat);
    // An icon index of 0 is taken as not known yet, and the icon is then looked up from the
    // entry's origin and attributes.
    row.icon = entry.IconIndex != 0 ? entry.IconIndex
                                    : CShellImageLists::Instance().GetIconIndex(
                                          entry.Origin, entry.Attributes, true, false);
    row.data = itemData;
    return row;
}

// A full refill: the old listing's reference is given back and the model is reset. A null listing
// is allowed and leaves the list empty.
void CLocalFileListCtrl::SetListing(const QString& folder, CSortedFileList* listing)
{
    ShowingFolder(folder);
    if (m_listing != nullptr)
        m_listing->Release();
    m_listing = listing;
    std::vector<CFileListModel::Row> rows;
    if (listing != nullptr) {
        rows.reserve(size_t(listing->Count()));
        int position = 0;
        // Counts along with GetNext, so that each row holds the position EntryOf later hands to
        // GetAt.
        uint32_t data = 0;
        while (const CFileListItem* entry = listing->GetNext(position))
            rows.push_back(MakeRow(*entry, data++));
    }
    Model().Reset(std::move(rows));
}

// The first pass drops or renumbers the rows shown, the second appends new names at the end. With
// rows a, b, c and a new listing a, aa, c, row b goes, c gets index 2 and aa is appended with
// index 1: the rows read a, c, aa with data 0, 2, 1.
void CLocalFileListCtrl::MergeListing(const QString& folder, CSortedFileList* listing)
{
    if (listing == nullptr)
        return;
    // The reference is owned here even when the listing is of no use, so it is released before
    // leaving. Rows of one folder cannot be matched against a listing of another.
    if (m_listing == nullptr || folder != m_listing->Folder()) {
        listing->Release();
        return;
    }
    CFileListModel& model = Model();
    setUpdatesEnabled(false);
    // The loop head has no increment: after RemoveRow the next row sits at the same position, so
    // the row advances only when one is kept.
    for (int row = 0; row < model.Count();) {
        const CFileListItem* old = m_listing->GetAt(int(model.At(row).data));
        if (old == nullptr)
            break;
        QString name = old->Name;
        CFileListItem found;
        const int index = listing->Find(name, &found);
        if (index < 0) {
            model.RemoveRow(row);
            continue;
        }
        // From here the row's data belongs to the new listing while m_listing is still the old
        // one. EntryOf must not be used on such rows until the swap below.
        model.SetData(row, uint32_t(index));
        if (found.Size != old->Size)
            model.SetCell(row, 1, found.IsFolder() ? QString() : TransferAmountText::Kilobytes(found.Size));
        ++row;
    }
    int position = 0;
    int pendingRow = -1;
    // Counts the entries already shown as well, so that it stays equal to the entry's position in
    // the new listing.
    uint32_t index = 0;
    while (const CFileListItem* entry = listing->GetNext(position)) {
        QString name = entry->Name;
        if (m_listing->Find(name) < 0) {
            const int row = model.AppendRow(MakeRow(*entry, index));
            if (!m_pendingName.isEmpty() && entry->Name == m_pendingName)
                pendingRow = row;
        }
        ++index;
    }
    // The old listing is released only now, because both passes read from it.
    m_listing->Release();
    m_listing = listing;
    setUpdatesEnabled(true);
    // The rename starts after the swap, since OnEndLabelEdit finds the entry of the edited row
    // through m_listing.
    if (pendingRow >= 0) {
        ClearSelection();
        SelectRow(pendingRow, true);
        ScrollToRow(pendingRow);
        RenameSelection();
    }
    // Cleared even if the name did not turn up, so that a later merge does not open an edit
    // unexpectedly.
    m_pendingName.clear();
}

void CLocalFileListCtrl::OpenItem(int row)
{
    const CFileListItem* entry = EntryOf(row);
    if (entry == nullptr)
        return;
    const QString folder = m_view.GetLocalFolder();
    const QString path = folder + entry->Name;
    if (entry->IsFolder()) {
        m_view.ChangeLocalFolder(path);
        return;
    }
    // The view application gets the path after its own arguments; without one the desktop's
    // handler opens the file. A program is not started here: only Run starts one.
    const QStringList viewer = ViewApplication::Command(m_app.GetOption(COrvaneftpApp::kViewApp));
    if (!viewer.isEmpty()) {
        ViewApplication::Start(viewer, path, folder, true);
        return;
    }
    const int error = ShellOpen(path, 10);
    // EACCES is how ShellOpen reports a program. Here it leads to a notice, while RunSelection
    // takes the same code as its cue to ask.
    if (error == EACCES)
        m_app.Ask(QStringLiteral("%1 is a program. It is started only by Run.").arg(path),
                  platform::MB_OK | platform::MB_ICONINFORMATION);
    else
        ShowOpenError(path, error);
}

void CLocalFileListCtrl::ShowOpenError(const QString& path, int error)
{
    if (error != 0)
        m_app.Ask(path + QStringLiteral("\n\n") + GetSystemErrorText(uint32_t(error)).trimmed(),
                  platform::MB_OK | platform::MB_ICONERROR);
}

void CLocalFileListCtrl::ViewSelection()
{
    OpenItem(FirstSelectedRow());
}

bool CLocalFileListCtrl::CanRun() const
{
    const int row = FirstSelectedRow();
    return row >= 0 && !IsFolder(row);
}

void CLocalFileListCtrl::RunSelection()
{
    const CFileListItem* entry = EntryOf(FirstSelectedRow());
    if (entry == nullptr)
        return;
    const QString folder = m_view.GetLocalFolder();
    const QString path = folder + entry->Name;
    // A document opens with the desktop's handler; a program starts only when the user agrees.
    if (const int error = ShellOpen(path, 10); error != EACCES) {
        ShowOpenError(path, error);
        return;
    }
    // No is the default button, so pressing Enter at once does not start the program.
    if (m_app.Ask(QStringLiteral("Start the program %1?").arg(path),
                  platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2)
        != platform::IDYES)
        return;
    RunShellCommand(QStringLiteral("open"), path, {}, 10, true, folder);
}

// Cuts the last component off: "/home/u/" becomes "/home", and "/home/" becomes "/" because its
// remaining slash is at position 0. For "/" nothing is left after the chop, and the call does
// nothing.
void CLocalFileListCtrl::UpOneLevel()
{
    QString path = m_view.GetLocalFolder();
    if (path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0 || path.isEmpty())
        return;
    m_view.ChangeLocalFolder(slash == 0 ? QStringLiteral("/") : path.left(slash));
}

// The name is filled in even when making the folder fails, so callers have to go by the returned
// path. If the base name and the one ending in 1 are taken, the loop stops at the one ending in 2.
QString CLocalFileListCtrl::CreateNewFolder(QString& name)
{
    const QString folder = m_view.GetLocalFolder();
    const QString base = LoadResourceString(ftpuitext::NewFolder);
    name = base;
    for (int number = 1; PathExists(folder + name); ++number)
        name = QStringLiteral("%1 %2").arg(base).arg(number);
    const QString path = folder + name;
    // Made in the folder as the rule for names written for the user reaches it.
    platform::WritePlace place;
    if (platform::makeFolder(QFile::encodeName(path), 0777, false, place) != 0)
        return QString();
    return path;
}

void CLocalFileListCtrl::NewFolder()
{
    QString name;
    // No row is added here. The folder gets its row when MergeListing brings it in, and that call
    // compares the names with m_pendingName.
    if (!CreateNewFolder(name).isEmpty())
        m_pendingName = name;
}

// False for an empty selection and at the first entry that cannot be added. The source may then
// hold the earlier entries, so the caller has to drop it, as UploadSelection does.
bool CLocalFileListCtrl::AddSelectionToSource(CFtpDataSource& source, uint32_t operation) const
{
    const QString folder = m_view.GetLocalFolder();
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return false;
    for (int row : rows) {
        const CFileListItem* entry = EntryOf(row);
        if (entry == nullptr || !source.AddLocalFile(folder + entry->Name, operation))
            return false;
    }
    return true;
}

void CLocalFileListCtrl::UploadSelection()
{
    QString remote = m_doc.GetRemoteFolder();
    const bool member = m_doc.AdjustPathForMvs(remote);
    CFtpDataSource source;
    if (!AddSelectionToSource(source, CFtpDataSource::kDropCopy))
        return;
    m_doc.TransferFiles({.list = source.RenderData(CFtpDataSource::kHdrop),
                         .format = CFtpDataSource::kHdrop,
                         .target = remote,
                         .upload = true,
                         .memberNames = member});
}

QStringList CLocalFileListCtrl::DeleteSelection()
{
    const QString folder = m_view.GetLocalFolder();
    // All paths are gathered before the first move, so the loop below does not depend on rows or
    // entries while files vanish.
    QStringList paths;
    for (int row : SelectedRows()) {
        if (const CFileListItem* entry = EntryOf(row))
            paths << folder + entry->Name;
    }
    QStringList failed;
    for (const QString& path : paths) {
        if (LocalTrash::MoveToTrash(path) != 0)
            failed << path;
    }
    return failed;
}

bool CLocalFileListCtrl::GetSelectedFolderName(QString& name) const
{
    const int row = FirstSelectedRow();
    if (row < 0 || !IsFolder(row))
        return false;
    name = Model().At(row).cells[0];
    return true;
}

void CLocalFileListCtrl::OnColumnClick(int column)
{
    // Indexed by column, in the order of the cells in MakeRow.
    static const int keys[4] = {CFileListItem::kName, CFileListItem::kSize, CFileListItem::kType,
                                CFileListItem::kDate};
    if (column >= 0 && column < 4)
        m_view.SortBy(keys[column]);
}

void CLocalFileListCtrl::OnEndLabelEdit(int row, const QString& text)
{
    const CFileListItem* entry = EntryOf(row);
    if (entry == nullptr || text.isEmpty() || text == Model().At(row).cells[0])
        return;
    // A slash would make this a move to another folder, and the two dot names stand for existing
    // folders.
    if (text.contains(u'/') || text == u'.' || text == QStringLiteral(".."))
        return;
    const QString folder = m_view.GetLocalFolder();
    m_editName = folder + entry->Name;
    const QString path = folder + text;
    // A rename never replaces another file (only a change of case of the same name goes on), and
    // both names are walked by the rule for names written for the user.
    const bool sameFile = PathExists(path);
    // Where a file system ignores case, renaming a.txt to A.TXT finds the new name present
    // already; equal canonical paths let it go on.
    if (sameFile && QFileInfo(path).canonicalFilePath() != QFileInfo(m_editName).canonicalFilePath())
        return;
    platform::WritePlace from;
    platform::WritePlace to;
    if (from.Reach(QFile::encodeName(m_editName).constData(), false) != 0
        || to.Reach(QFile::encodeName(path).constData(), false) != 0)
        return;
    // The same file under another case of its name, or a file system without that rename: the
    // look above stands for it.
    if (::renameat2(from.Folder(), from.Name().c_str(), to.Folder(), to.Name().c_str(), RENAME_NOREPLACE) != 0
        && ((errno == EEXIST && !sameFile) || (errno != EEXIST && errno != EINVAL)
            || ::renameat(from.Folder(), from.Name().c_str(), to.Folder(), to.Name().c_str()) != 0))
        return;
    QString displayName, typeName;
    const int index = int(Model().At(row).data);
    const uint32_t attributes = entry->Attributes;
    // The listing is told as well as the row, because later actions build their paths from the
    // entry's name. The row keeps its place, even if the new name would sort elsewhere.
    m_listing->UpdateDisplayInfo(index, text, path, displayName, typeName, QString(),
                                 entry->Modified, attributes, nullptr, true);
    Model().SetCell(row, 0, displayName.isEmpty() ? text : displayName);
    Model().SetIcon(row, CShellImageLists::Instance().GetIconIndex(path, attributes, true, false));
    Model().SetCell(row, 2, typeName);
}

// With the folder "/home/u/" and the drop row "src" the result is "/home/u/src/"; without a drop
// row it is the folder itself.
QString CLocalFileListCtrl::DropTargetFolder() const
{
    QString target = m_view.GetLocalFolder();
    if (DropRow() >= 0)
        target += Model().At(DropRow()).cells[0] + u'/';
    return target;
}

Qt::DropAction CLocalFileListCtrl::DragOverEffect(const QMimeData* data, Qt::DropAction offered)
{
    if (!FtpMimeData::HasFiles(data))
        return Qt::IgnoreAction;
    // Looked up once per drag and kept, as this runs again while the pointer moves. The same call
    // fills in m_dragFromRemote, so both belong to the same drag.
    if (m_dragSourceFolder.isEmpty())
        m_dragSourceFolder = FtpMimeData::DroppedFilesSource(data, m_dragFromRemote);
    if (m_dragFromRemote)
        return offered;
    // Local files dropped into the folder they come from would be copied onto themselves.
    if (DropTargetFolder() == m_dragSourceFolder)
        return Qt::IgnoreAction;
    return Qt::CopyAction;
}

void CLocalFileListCtrl::Drop(const QMimeData* data)
{
    QByteArray block;
    int format = 0;
    if (FtpMimeData::ReadList(data, block, format))
        m_doc.TransferFiles({.list = block, .format = format, .target = DropTargetFolder()});
    // The next drag has to look up its own source, so the kept folder must not outlive this one.
    m_dragSourceFolder.clear();
}

void CLocalFileListCtrl::ForgetDrag()
{
    m_dragSourceFolder.clear();
}

void CLocalFileListCtrl::ShowContextMenu(const QPoint& globalPosition)
{
    m_host.ShowFileContextMenu(FilePaneHost::kLocalList, globalPosition);
}
