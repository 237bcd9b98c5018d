/*
 * Keeps the tree, its caption and the drive watcher in step with the document's local folder.
 * Hints arrive in OnUpdate: a drive change refreshes one drive's branch, while a general or local
 * hint rewrites the caption and selects the document's folder. Both ways end in WatchShownFolders,
 * which the tree also calls through onFoldersShownChanged, so the watcher's list follows what is
 * on screen.
 */
#include "orvaneftp/ui/CLocalFileTreeView.h"

#include "common/ResourceText.h"
#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/ui/CFtpEdit.h"
#include "orvaneftp/ui/CLocalDriveList.h"
#include "orvaneftp/ui/CLocalFileTreeCtrl.h"
#include "orvaneftp/ui/FtpUiStringIds.h"

#include <QVBoxLayout>

#include <unistd.h>

CLocalFileTreeView::CLocalFileTreeView(COrvaneftpApp& app, CFtpDoc& doc, FilePaneHost& host, CLocalDriveList& drives,
                                       QWidget* parent)
    : CFilePaneView(app, doc, host, parent), m_drives(drives)
{
    setObjectName(QStringLiteral("LocalFileTreeView"));
    m_caption = new CFtpEdit(this);
    m_caption->setObjectName(QStringLiteral("1001"));
    m_caption->setReadOnly(true);
    m_caption->SetRingPosition(host, FilePaneHost::kLocalTree);
    m_tree = new CLocalFileTreeCtrl(host, doc, drives, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_caption);
    layout->addWidget(m_tree);
    m_tree->onFoldersShownChanged = [this] { WatchShownFolders(); };
    AddCommand(kView, QStringLiteral("&View"), QKeySequence(), [this] { m_tree->ExpandSelected(); },
               [this] {
                   QTreeWidgetItem* item = m_tree->currentItem();
                   return item != nullptr && item->childCount() > 0;
               });
    // Refilling the drives comes first; the document's folder is then selected again in the new
    // tree.
    AddCommand(kRefresh, QStringLiteral("&Refresh"), QKeySequence(Qt::Key_F5), [this] {
        m_tree->FillDrives();
        m_tree->SelectPath(m_doc.GetLocalFolder());
    });
    m_tree->FillDrives();
}

QWidget* CLocalFileTreeView::RingControl() const
{
    return m_tree;
}

void CLocalFileTreeView::SetCaptionActive(bool active)
{
    m_caption->SetActiveCaption(active);
}

void CLocalFileTreeView::OnUpdate(FtpViewHint hint, int slot)
{
    // Here the slot argument carries a drive number, not a session slot. The selection and the
    // caption are left alone.
    if (hint == kHintDriveChanged) {
        m_tree->RefreshDrive(slot);
        WatchShownFolders();
        return;
    }
    if (hint != kHintAll && hint != kHintLocal)
        return;
    // The zeroed buffer and the length of one less keep a terminating zero even if the name is cut
    // at 255 bytes.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    m_caption->setText(LoadResourceString(ftpuitext::AllFoldersOn) + u' ' + QString::fromLocal8Bit(host)
                       + QStringLiteral(" (") + LoadResourceString(ftpuitext::LocalWord) + u')');
    m_tree->SelectPath(m_doc.GetLocalFolder());
    WatchShownFolders();
}

void CLocalFileTreeView::WatchShownFolders()
{
    QStringList folders = m_tree->ExpandedPaths();
    // The current folder is added because it may be selected without being expanded.
    folders << m_doc.GetLocalFolder();
    m_drives.WatchFolders(folders);
}
