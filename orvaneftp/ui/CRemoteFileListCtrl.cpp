/*
 * Shows one remote folder as rows and turns the user's actions on them into requests. SetListing
 * builds the rows and keeps a reference to the listing; a row holds just the display cells, an
 * icon and the attributes, so transfers and the properties dialog find the full entry again by
 * name. Opening a folder row changes the remote folder, opening a file transfers it for viewing,
 * and a link is first tried on the server. OpenLink and ShowProperties talk to the session
 * directly, the other requests go through the document or the view. NewFolder leaves a name behind
 * for the next SetListing.
 */
#include "orvaneftp/ui/CRemoteFileListCtrl.h"

#include "common/ResourceText.h"
#include "orvaneftp/engine/transfer/CAsyncFTPRequest.h"
#include "orvaneftp/engine/protocol/CFtpCompletionEvent.h"
#include "orvaneftp/engine/transfer/CFtpDataSource.h"
#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/listing/FtpListingEntry.h"
#include "orvaneftp/engine/transfer/FtpMimeData.h"
#include "orvaneftp/engine/listing/RemotePath.h"
#include "orvaneftp/ui/CFilePropertiesDialog.h"
#include "orvaneftp/ui/CRemoteFileListView.h"
#include "orvaneftp/ui/CShellImageLists.h"
#include "orvaneftp/ui/FtpUiStringIds.h"
#include "orvaneftp/engine/transfer/TransferAmountText.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace {

const QString kColumnsKey = QStringLiteral("RemoteColumns");
// Bits of an entry's DateFlags that decide which cells are filled: a date or size is shown only
// when its bit is set, and kMigrated keeps the size blank.
constexpr uint32_t kDateKnown = 0x80000000u;
constexpr uint32_t kMigrated = 0x20000000u;
constexpr uint32_t kTimeKnown = 0x10000000u;
constexpr uint32_t kSizeKnown = 0x08000000u;

} // namespace

CRemoteFileListCtrl::CRemoteFileListCtrl(CRemoteFileListView& view, COrvaneftpApp& app,
                                         CFtpDoc& doc, int slot, QWidget* parent)
    : CFileListCtrl(app, view.Host(), FilePaneHost::kRemoteList, parent), m_view(view), m_doc(doc),
      m_dateFormat(app.GetShortDateFormat())
{
    setObjectName(QStringLiteral("RemoteFileList%1").arg(slot));
    Model().SetColumns({LoadResourceString(ftpuitext::ColumnName), LoadResourceString(ftpuitext::ColumnSize),
                        LoadResourceString(ftpuitext::ColumnType), LoadResourceString(ftpuitext::ColumnModified)},
                       1);
    RestoreColumnWidths(kColumnsKey);
    // A click on a selected row only selects: a rename on the server starts with F2 or the Rename
    // command, never from a slow second click.
    SetEditTriggers(QAbstractItemView::EditKeyPressed);
}

CRemoteFileListCtrl::~CRemoteFileListCtrl()
{
    if (m_listing != nullptr)
        m_listing->Release();
}

void CRemoteFileListCtrl::SaveColumnWidths()
{
    // Widths are stored only in report style, so a change of style has to save them first.
    if (ViewStyle() == kReport)
        CFileListCtrl::SaveColumnWidths(kColumnsKey);
}

// A row out of range, such as a negative one for no selection, is no folder. Nor is a link, whose
// folder bit SetListing removes.
bool CRemoteFileListCtrl::IsFolder(int row) const
{
    const CFileListModel& model = Model();
    return row >= 0 && row < model.Count() && (model.At(row).data & CFileListItem::kFolder) != 0;
}

bool CRemoteFileListCtrl::IsLink(int row) const
{
    const CFileListModel& model = Model();
    return row >= 0 && row < model.Count() && (model.At(row).data & FtpListingEntry::kLink) != 0;
}

QString CRemoteFileListCtrl::RowName(int row) const
{
    const CFileListModel& model = Model();
    return row >= 0 && row < model.Count() ? model.At(row).cells[0] : QString();
}

// Replaces the rows and takes over the caller's reference to the listing; null empties the list.
// If NewFolder left a name, the matching folder row is then selected and opened for renaming.
void CRemoteFileListCtrl::SetListing(const QString& folder, CSortedFileList* listing)
{
    ShowingFolder(folder);
    // The caller's reference keeps the new listing alive even if it is the same one that is
    // released here.
    if (m_listing != nullptr)
        m_listing->Release();
    m_listing = listing;
    std::vector<CFileListModel::Row> rows;
    int pendingRow = -1;
    if (listing != nullptr) {
        const bool attributes = listing->HasAttributeText();
        Model().SetHeader(2, LoadResourceString(attributes ? ftpuitext::ColumnAttributes : ftpuitext::ColumnType));
        rows.reserve(size_t(listing->Count()));
        CShellImageLists& icons = CShellImageLists::Instance();
        // Without a known time just the start of the format is used; 8 characters is the length of
        // a date part such as %m/%d/%y.
        const QString shortFormat = m_dateFormat.left(8);
        int position = 0;
        while (const CFileListItem* entry = listing->GetNext(position)) {
            CFileListModel::Row row;
            row.cells[0] = entry->Name;
            // A link is no folder here: what it leads to shows when it is opened (a folder only
            // when the server changes into it), and its listed size is the link's own.
            const bool link = (entry->Attributes & FtpListingEntry::kLink) != 0;
            row.data = link ? entry->Attributes & ~CFileListItem::kFolder : entry->Attributes;
            row.icon = icons.GetIconIndex(folder + entry->Name, row.data, false, false);
            row.cells[2] = attributes ? entry->AttributeText : entry->TypeName;
            if (!link && !entry->IsFolder() && (entry->DateFlags & kSizeKnown)
                && !(entry->DateFlags & kMigrated)) {
                // A size of 0 is shown as such, except for a row of type *MEM, where the cell
                // stays blank.
                if (entry->Size != 0 || row.cells[2] != QStringLiteral("*MEM"))
                    row.cells[1] = TransferAmountText::Kilobytes(entry->Size);
            }
            if (entry->DateFlags & kDateKnown)
                row.cells[3] = FormatFileTime(entry->Modified, (entry->DateFlags & kTimeKnown)
                                                                   ? m_dateFormat
                                                                   : shortFormat);
            // rows.size() is the index this entry gets, since it is appended just below. Names are
            // compared without case, so a server that changes the case of the new folder's name
            // still matches.
            if (!m_pendingName.isEmpty() && entry->IsFolder()
                && entry->Name.compare(m_pendingName, Qt::CaseInsensitive) == 0)
                pendingRow = int(rows.size());
            rows.push_back(std::move(row));
        }
    }
    Model().Reset(std::move(rows));
    if (m_pendingName.isEmpty())
        return;
    if (pendingRow >= 0) {
        SelectRow(pendingRow, true);
        ScrollToRow(pendingRow);
        RenameSelection();
    }
    // Cleared whether or not the folder was found, so a later listing cannot start a rename the
    // user no longer expects.
    m_pendingName.clear();
}

// Adds the selected rows to the source, one remote file each, and stops at the first that fails.
// After false the source may be partly filled and must not be used.
bool CRemoteFileListCtrl::AddSelectionToSource(CFtpDataSource& source, uint32_t operation) const
{
    const std::vector<int> rows = SelectedRows();
    CFtpDoc::SessionInfo info;
    if (rows.empty() || m_listing == nullptr || !m_doc.GetActiveSessionInfo(info))
        return false;
    for (int row : rows) {
        QString name = RowName(row);
        CFileListItem entry;
        if (m_listing->Find(name, &entry) < 0)
            return false;
        // A member of a partitioned folder goes in parentheses: USER.SRC and PROG give
        // USER.SRC(PROG).
        const QString path = info.partitioned ? info.folder + u'(' + name + u')' : info.folder + name;
        // The 64-bit size is passed as its low and high halves: 0x100000005 becomes 5 and 1.
        if (!source.AddRemoteFile(info.name, info.host, path, uint32_t(entry.Size & 0xFFFFFFFFu),
                                  uint32_t(entry.Size >> 32), entry.Attributes, entry.Modified,
                                  (entry.DateFlags & kDateKnown) != 0, operation))
            return false;
    }
    return true;
}

// Transfers the selection to the local folder. The callers pass 0 for a download, 1 to view and 2
// to run; nothing is requested when the selection cannot be put into a source.
void CRemoteFileListCtrl::TransferSelection(int mode)
{
    CFtpDataSource source;
    if (!AddSelectionToSource(source, CFtpDataSource::kDropCopy))
        return;
    m_doc.TransferFiles({.list = source.RenderData(CFtpDataSource::kFtpDropFiles),
                         .format = CFtpDataSource::kFtpDropFiles,
                         .target = m_doc.GetLocalFolder(),
                         .openMode = mode});
}

void CRemoteFileListCtrl::OpenItem(int row)
{
    if (row < 0)
        return;
    // Has to come before the folder test: link rows carry no folder bit and would be transferred
    // as files at once.
    if (IsLink(row)) {
        OpenLink(row);
        return;
    }
    if (!IsFolder(row)) {
        // Works on the selection, not on row, so the opened row is expected to be selected.
        TransferSelection(1);
        return;
    }
    CFtpDoc::SessionInfo info;
    if (!m_doc.GetActiveSessionInfo(info))
        return;
    QString path = info.folder;
    MakeRemotePath(path, RowName(row), info.hostType);
    m_view.ChangeRemoteFolder(path, nullptr);
}

void CRemoteFileListCtrl::OpenLink(int row)
{
    CFtpDoc::SessionInfo info;
    const int slot = m_doc.ActiveSlot();
    if (slot < 0 || !m_doc.GetActiveSessionInfo(info))
        return;
    QString path = info.folder;
    MakeRemotePath(path, RowName(row), info.hostType);
    // The server decides: a link it changes into is a folder and is opened as one; one it
    // refuses to change into leads to a file, which is viewed.
    CFtpPersistentSession& session = m_doc.Session(slot);
    CFtpCompletionEvent stop;
    CAsyncFTPRequest request(session, stop);
    // The listing just answers whether the server opens the folder; it is released at once, and
    // ChangeRemoteFolder makes the real change.
    CSortedFileList* inside = request.ListFolder(WithTrailingSlash(path), m_app.HostTypes(), true);
    if (inside != nullptr) {
        inside->Release();
        m_view.ChangeRemoteFolder(path, nullptr);
    } else if (session.ListingFolderRefused()) {
        // A refusal is what marks a file. After a failure of another kind the link is opened
        // neither way.
        TransferSelection(1);
    }
}

void CRemoteFileListCtrl::ViewSelection()
{
    OpenItem(FirstSelectedRow());
}

void CRemoteFileListCtrl::RunSelection()
{
    TransferSelection(2);
}

void CRemoteFileListCtrl::UpOneLevel()
{
    m_doc.ChangeToParentFolder(-1);
}

void CRemoteFileListCtrl::NewFolder()
{
    if (m_listing == nullptr)
        return;
    // Set before the request, so the name is in place whenever the listing with the new folder
    // arrives.
    m_pendingName = m_listing->NewFolderName();
    m_doc.MakeRemoteFolder(m_pendingName);
}

void CRemoteFileListCtrl::DeleteSelection()
{
    QList<CFtpDoc::Deletion> list;
    for (int row : SelectedRows())
        list.append({RowName(row), IsFolder(row)});
    if (!list.isEmpty())
        m_doc.DeleteRemoteFiles(-1, list);
}

// Needs the ten characters of a full listing, type first, and gives 0 for fewer. A character other
// than a dash counts as set, so an s or t is read as execute. For -rw-r----- the triplets are 6, 4
// and 0: 0x600 + 0x40 + 0 = 0x640.
uint32_t CRemoteFileListCtrl::ModeFromPermissions(const QString& permissions)
{
    if (permissions.size() < 10)
        return 0;
    auto triplet = [&](int first) {
        return (permissions[first] != u'-' ? 4u : 0u) + (permissions[first + 1] != u'-' ? 2u : 0u)
               + (permissions[first + 2] != u'-' ? 1u : 0u);
    };
    return triplet(1) * 256 + triplet(4) * 16 + triplet(7);
}

void CRemoteFileListCtrl::ShowProperties()
{
    const int row = FirstSelectedRow();
    QString name = RowName(row);
    CFileListItem entry;
    if (row < 0 || m_listing == nullptr || m_listing->Find(name, &entry) < 0)
        return;
    CFilePropertiesDialog dialog(this);
    dialog.m_name = name;
    dialog.m_type = entry.TypeName;
    dialog.m_location = m_view.GetRemoteFolder();
    dialog.m_size = TransferAmountText::Kilobytes(entry.Size);
    if (entry.DateFlags & kDateKnown)
        dialog.m_modified = FormatFileTime(entry.Modified, (entry.DateFlags & kTimeKnown)
                                                               ? QStringLiteral("%A, %B %d, %Y, %I:%M:%S %p")
                                                               : QStringLiteral("%A, %B %d, %Y"));
    dialog.m_attributes = entry.Attributes;
    dialog.m_hasPermissions = m_listing->HasAttributeText();
    const uint32_t mode = dialog.m_hasPermissions && !entry.AttributeText.isEmpty()
                              ? ModeFromPermissions(entry.AttributeText)
                              : 0;
    dialog.m_mode = mode;
    // The active slot can change while the dialog is open, so it is asked for again.
    if (dialog.DoModal() != QDialog::Accepted || m_doc.ActiveSlot() < 0)
        return;
    CFtpPersistentSession& session = m_doc.Session(m_doc.ActiveSlot());
    CFtpCompletionEvent stop;
    CAsyncFTPRequest request(session, stop);
    const bool refresh = session.Profile().optionFlags & CFtpPersistentSession::kOptionAutoRefresh;
    // refresh is tested last, so the rename is sent whatever the option says, and the list is read
    // again only after a success.
    if (dialog.m_name != name && request.Rename(name, dialog.m_name) && refresh)
        m_doc.RefreshRemoteList();
    // The mode command uses the name from the dialog, so the rename has to come first.
    if (dialog.m_mode != mode
        && request.ChangeMode(dialog.m_numeric + u' ' + dialog.m_name) && refresh)
        m_doc.RefreshRemoteList();
}

bool CRemoteFileListCtrl::GetSelectedFolderName(QString& name) const
{
    const int row = FirstSelectedRow();
    if (row < 0 || !IsFolder(row))
        return false;
    name = RowName(row);
    return true;
}

bool CRemoteFileListCtrl::CanDownload() const
{
    QString name = RowName(FirstSelectedRow());
    return m_listing != nullptr && !name.isEmpty() && m_listing->Find(name) >= 0;
}

// A link counts as no folder, so it can be run.
bool CRemoteFileListCtrl::CanRun() const
{
    const int row = FirstSelectedRow();
    return row >= 0 && !IsFolder(row);
}

void CRemoteFileListCtrl::OnColumnClick(int column)
{
    // The keys follow the column order; column 2 sorts by type even while its header shows
    // attributes.
    static const int keys[4] = {CFileListItem::kName, CFileListItem::kSize, CFileListItem::kType,
                                CFileListItem::kDate};
    if (column >= 0 && column < 4)
        m_view.SortBy(keys[column]);
}

void CRemoteFileListCtrl::OnEndLabelEdit(int row, const QString& text)
{
    QString old = RowName(row);
    if (text.isEmpty() || text == old)
        return;
    QString renamed = text;
    // A bracket in the folder marks a VMS path, where a folder is a file ending in .DIR: renaming
    // DOCS to TEXT sends DOCS.DIR and TEXT.DIR.
    if (m_view.GetRemoteFolder().contains(u'[') && IsFolder(row)) {
        old += QStringLiteral(".DIR");
        renamed += QStringLiteral(".DIR");
    }
    m_doc.RenameRemoteFile(old, renamed);
}

Qt::DropAction CRemoteFileListCtrl::DragOverEffect(const QMimeData* data, Qt::DropAction)
{
    // Remote files have no way from one remote folder to another here: only local files drop.
    bool remote = false;
    FtpMimeData::DroppedFilesSource(data, remote);
    return FtpMimeData::HasFiles(data) && !remote ? Qt::CopyAction : Qt::IgnoreAction;
}

void CRemoteFileListCtrl::Drop(const QMimeData* data)
{
    CFtpDoc::SessionInfo info;
    QByteArray block;
    int format = 0;
    // Just a list of local files, format kHdrop, is uploaded; another format is ignored without a
    // message.
    if (!m_doc.GetActiveSessionInfo(info) || !FtpMimeData::ReadList(data, block, format)
        || format != CFtpDataSource::kHdrop)
        return;
    QString target = info.folder;
    // With a drop row the files go into the folder of that name, otherwise into the session's
    // current folder.
    if (DropRow() >= 0)
        MakeRemotePath(target, RowName(DropRow()), info.hostType);
    m_doc.TransferFiles({.list = block,
                         .format = format,
                         .target = target,
                         .upload = true,
                         .memberNames = info.partitioned});
}

void CRemoteFileListCtrl::ShowContextMenu(const QPoint& globalPosition)
{
    m_host.ShowFileContextMenu(FilePaneHost::kRemoteList, globalPosition);
}
