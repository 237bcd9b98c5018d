/*
 * Holds one page per session slot, each with a caption, a filter field, an up button and a file
 * list, and shows the current slot's page. OnUpdate reads a slot's listing and hands it to the
 * list; the listing comes with a reference that must be released or given away. User actions leave
 * through the commands, the filter field and the list's calls to the view, and end as requests to
 * the document. The view style is shared by all slots and saved in the settings.
 */
#include "orvaneftp/ui/CRemoteFileListView.h"

#include "common/ResourceText.h"
#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/transfer/FtpMimeData.h"
#include "orvaneftp/engine/listing/RemotePath.h"
#include "orvaneftp/ui/CChangeFolderDialog.h"
#include "orvaneftp/ui/CFtpButton.h"
#include "orvaneftp/ui/CFtpEdit.h"
#include "orvaneftp/ui/CRemoteFileListCtrl.h"
#include "orvaneftp/engine/text/FtpStringIds.h"
#include "orvaneftp/ui/FtpUiStringIds.h"
#include "orvaneftp/engine/app/FtpCommandIds.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QMimeData>
#include <QStackedWidget>
#include <QVBoxLayout>

CRemoteFileListView::CRemoteFileListView(COrvaneftpApp& app, CFtpDoc& doc, FilePaneHost& host, QWidget* parent)
    : CFilePaneView(app, doc, host, parent)
{
    setObjectName(QStringLiteral("RemoteFileListView"));
    m_pages = new QStackedWidget(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_pages);
    const int style = app.FtpInt(QStringLiteral("Settings"), QStringLiteral("Remote File View"),
                                 CFileListCtrl::kReport);
    for (int slot = 0; slot < kSlots; ++slot) {
        auto* page = new QWidget(m_pages);
        auto* caption = new CFtpEdit(page);
        caption->setObjectName(QString::number(1001 + slot));
        caption->setReadOnly(true);
        caption->SetRingPosition(host, FilePaneHost::kRemoteList);
        auto* filter = new CFtpEdit(page);
        filter->setObjectName(QString::number(1011 + slot));
        filter->setFixedWidth(50);
        filter->SetRingPosition(host, FilePaneHost::kRemoteList);
        auto* button = new CFtpButton(page);
        button->setObjectName(QString::number(ftpcommand::ActionUpOneLevel));
        button->SetRingPosition(host, FilePaneHost::kRemoteList);
        auto* list = new CRemoteFileListCtrl(*this, app, doc, slot, page);
        list->SetViewStyle(style);
        auto* layout = new QGridLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(caption, 0, 0);
        layout->addWidget(filter, 0, 1);
        layout->addWidget(button, 0, 2);
        layout->addWidget(list, 1, 0, 1, 3);
        m_pages->addWidget(page);
        m_captions[size_t(slot)] = caption;
        m_filters[size_t(slot)] = filter;
        m_buttons[size_t(slot)] = button;
        m_lists[size_t(slot)] = list;
        QObject::connect(button, &QToolButton::clicked, this, [list] { list->UpOneLevel(); });
        // editingFinished comes on Enter and can come again when the field loses the focus;
        // CommitFilter uses the modified flag to send one request for both.
        QObject::connect(filter, &QLineEdit::editingFinished, this,
                         [this, slot] { CommitFilter(slot); });
    }
    m_pages->setCurrentIndex(0);
    // Runs last, as it asks the current list for its style.
    CreateCommands();
}

QWidget* CRemoteFileListView::RingControl() const
{
    return m_lists[size_t(m_slot)];
}

void CRemoteFileListView::SetCaptionActive(bool active)
{
    m_captions[size_t(m_slot)]->SetActiveCaption(active);
}

// Brings a slot's page up to date. ShowSlotPage sees the hint first; the listing is read only when
// it returns false and the hint is kHintRemote.
void CRemoteFileListView::OnUpdate(FtpViewHint hint, int slot)
{
    if (slot < 0 || slot >= kSlots)
        return;
    if (ShowSlotPage(m_pages, m_slot, hint, slot, FilePaneHost::kRemoteList,
                     m_lists[size_t(slot)])
        || hint != kHintRemote)
        return;
    // From here the listing must be released or passed to SetListing, which takes its reference
    // over.
    const SlotListing shown = ReadSlotListing(slot);
    const QString& current = shown.current;
    CSortedFileList* listing = shown.listing;
    if (current != shown.listed) {
        // A listing of a folder the session is no longer in (the tree asked for it, or the
        // user moved on before it came).
        if (listing != nullptr)
            listing->Release();
        return;
    }
    QString caption;
    if (!current.isEmpty()) {
        QString folder = current;
        // The root / keeps its slash, while /pub/ is shown as /pub.
        if (folder.size() > 1 && folder.endsWith(u'/'))
            folder.chop(1);
        caption = LoadResourceString(ftpuitext::ContentsOf) + QStringLiteral(" '") + folder + QStringLiteral("' (")
                  + LoadResourceString(m_doc.IsActiveSessionConnected() ? ftptext::ConnectedWord
                                                                       : ftptext::NotConnected) + u')';
    }
    m_captions[size_t(slot)]->setText(caption);
    // setText leaves the cursor at the end, which would scroll a long caption to its tail.
    m_captions[size_t(slot)]->setCursorPosition(0);
    m_filters[size_t(slot)]->setText(shown.filter);
    // The text comes from the listing, not from the user, so it must not be committed as a new
    // filter.
    m_filters[size_t(slot)]->setModified(false);
    QString folder = current;
    // SetListing joins folder and name directly, so /pub becomes /pub/. A path without a slash,
    // such as the VMS form DISK:[USER], is left as it is.
    if (!folder.isEmpty() && folder.contains(u'/') && !folder.endsWith(u'/'))
        folder += u'/';
    m_lists[size_t(slot)]->SetListing(folder, listing);
}

QString CRemoteFileListView::GetRemoteFolder() const
{
    return m_doc.GetRemoteFolder();
}

// Does nothing without an active slot in use. filter may be null; CommitFilter passes the address
// of a local string, which is valid just for the call.
void CRemoteFileListView::ChangeRemoteFolder(const QString& path, const QString* filter)
{
    if (m_doc.ActiveSlot() >= 0 && m_doc.InUse(m_doc.ActiveSlot()))
        m_doc.ChangeRemoteFolder(path, filter);
}

void CRemoteFileListView::SortBy(int key)
{
    m_doc.SortRemoteList(key);
}

bool CRemoteFileListView::IsFilterFocused() const
{
    return QApplication::focusWidget() == m_filters[size_t(m_slot)];
}

// Asks for the current folder again with the typed filter. Another slot's field is skipped,
// because the request names no slot and goes to the active session.
void CRemoteFileListView::CommitFilter(int slot)
{
    CFtpEdit* filter = m_filters[size_t(slot)];
    if (slot != m_slot || !filter->isModified())
        return;
    // Cleared before the request, so that a second editingFinished for the same text finds nothing
    // to send.
    filter->setModified(false);
    const QString text = filter->text();
    ChangeRemoteFolder(GetRemoteFolder(), &text);
}

void CRemoteFileListView::SetViewMode(int style)
{
    if (CurrentList().ViewStyle() == style)
        return;
    for (CRemoteFileListCtrl* list : m_lists) {
        // Has to precede the new style, because widths are saved only while the list is still in
        // report style.
        list->SaveColumnWidths();
        list->SetViewStyle(style);
    }
    m_app.WriteFtpInt(QStringLiteral("Settings"), QStringLiteral("Remote File View"), style);
}

// Pastes the clipboard's local files into the first selected row if that is a folder, otherwise
// into the current remote folder.
void CRemoteFileListView::OnPaste()
{
    QString target;
    if (!CurrentList().GetSelectedFolderName(target)) {
        target = GetRemoteFolder();
    } else {
        CFtpDoc::SessionInfo info;
        if (!m_doc.GetActiveSessionInfo(info))
            return;
        QString folder = info.folder;
        MakeRemotePath(folder, target, info.hostType);
        target = folder;
    }
    // Needs the finished path, so it follows both branches; its result goes to PasteFiles along
    // with the path.
    const bool member = m_doc.AdjustPathForMvs(target);
    // Only local files go to a remote folder.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    bool remote = false;
    FtpMimeData::DroppedFilesSource(data, remote);
    if (!remote)
        m_doc.PasteFiles(target, true, member);
}

// Registers the pane's commands. The lambdas fetch the list and the filter when they run, so a
// command acts on the slot that is current at that time. Commands built with filterOr work on the
// filter's text while the filter has the focus, and on the list otherwise.
void CRemoteFileListView::CreateCommands()
{
    auto list = [this]() -> CRemoteFileListCtrl& { return CurrentList(); };
    auto selected = [this] { return CurrentList().AnySelected(); };
    auto filter = [this] { return m_filters[size_t(m_slot)]; };
    auto filterOr = [this](std::function<void()> onFilter, std::function<void()> onList) {
        // Both functions are captured by copy, because the command outlives this method.
        return [this, onFilter, onList] {
            if (IsFilterFocused())
                onFilter();
            else
                onList();
        };
    };
    // The counterpart of filterOr for enabling: selected text counts in the filter, selected rows
    // in the list.
    auto filterSelectedOr = [this, selected, filter] {
        return IsFilterFocused() ? filter()->hasSelectedText() : selected();
    };
    auto connected = [this] { return m_doc.IsActiveSessionConnected(); };
    // In the filter, View commits the text. Moving the focus to the list and back raises
    // editingFinished, which commits it already; the direct call then acts only if the text is
    // still marked as modified.
    AddCommand(kView, QStringLiteral("&View"), QKeySequence(),
               filterOr([this, filter] { CurrentList().setFocus(); filter()->setFocus(); CommitFilter(m_slot); },
                        [list] {
                            // While a name is being edited the row is not opened.
                            if (!list().IsEditing())
                                list().ViewSelection();
                        }),
               [this, selected] { return IsFilterFocused() || selected(); });
    AddCommand(kRun, QStringLiteral("&Run"), QKeySequence(), [list] { list().RunSelection(); },
               [list] { return list().CanRun(); });
    AddCommand(kDownload, QStringLiteral("&Download"), QKeySequence(),
               [list] { list().TransferSelection(0); }, [list] { return list().CanDownload(); });
    AddCommand(kCut, QStringLiteral("Cu&t"), QKeySequence::Cut,
               filterOr([filter] { filter()->cut(); },
                        [list] {
                            if (!list().ForwardToLabelEdit(Qt::Key_Delete))
                                list().CutSelection();
                        }),
               filterSelectedOr);
    AddCommand(kCopy, QStringLiteral("&Copy"), QKeySequence::Copy,
               filterOr([filter] { filter()->copy(); }, [list] { list().CopySelection(); }),
               filterSelectedOr);
    AddCommand(kPaste, QStringLiteral("&Paste"), QKeySequence::Paste,
               filterOr([filter] { filter()->paste(); }, [this] { OnPaste(); }),
               [this] {
                   const QMimeData* data = QApplication::clipboard()->mimeData();
                   // The filter needs text and the list needs files, so the same clipboard can
                   // enable one and not the other.
                   return IsFilterFocused() ? data != nullptr && data->hasText()
                                            : FtpMimeData::HasFiles(data);
               });
    AddCommand(kDelete, QStringLiteral("&Delete"), QKeySequence::Delete,
               filterOr([filter] { filter()->del(); },
                        [list] {
                            // An open rename editor gets the key first; the files are deleted only
                            // when it does not take it.
                            if (!list().ForwardToLabelEdit(Qt::Key_Delete))
                                list().DeleteSelection();
                        }),
               filterSelectedOr);
    AddCommand(kRename, QStringLiteral("Rena&me"), QKeySequence(Qt::Key_F2),
               [list] { list().RenameSelection(); }, selected);
    AddCommand(kProperties, QStringLiteral("P&roperties"), QKeySequence(),
               [list] { list().ShowProperties(); },
               [this, selected] { return !IsFilterFocused() && selected(); });
    AddCommand(kNewFolder, QStringLiteral("&New Folder"), QKeySequence(), [list] { list().NewFolder(); });
    // Undoes typing in the filter, and is disabled while the filter does not have the focus.
    AddCommand(kUndo, QStringLiteral("&Undo"), QKeySequence::Undo, [filter] { filter()->undo(); },
               [this, filter] { return IsFilterFocused() && filter()->isUndoAvailable(); });
    AddCommand(kSelectAll, QStringLiteral("Select &All"), QKeySequence::SelectAll,
               filterOr([filter] { filter()->selectAll(); }, [list] { list().SelectAll(); }),
               [this, connected] { return IsFilterFocused() || connected(); });
    AddCommand(kSelectAllFiles, QStringLiteral("Select all &files"), QKeySequence(),
               [list] { list().SelectAllFiles(); }, connected);
    AddCommand(kUpOneLevel, LoadResourceString(ftpuitext::UpOneLevel), QKeySequence(), [list] { list().UpOneLevel(); });
    AddCommand(kChangeFolder, QStringLiteral("C&hange Folder..."), QKeySequence(), [this] {
        CChangeFolderDialog dialog(this);
        if (dialog.DoModal() == QDialog::Accepted)
            ChangeRemoteFolder(dialog.m_folder, nullptr);
    });
    AddCommand(kRefresh, QStringLiteral("&Refresh"), QKeySequence(Qt::Key_F5),
               [this] { m_doc.RefreshRemoteList(); });
    AddArrangeCommands(
        CurrentList().ViewStyle(), [this](int style) { SetViewMode(style); }, [this](int key) { SortBy(key); },
        [this](bool& ascending) {
        // Without a listing there is no sort key: the result is -1, with ascending left true.
        const CSortedFileList* listing = CurrentList().Listing();
        ascending = true;
        return listing != nullptr ? listing->GetSortKey(ascending) : -1;
    });
}
