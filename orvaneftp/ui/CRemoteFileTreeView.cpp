/*
 * Builds one page per session slot, each with a caption and a tree, and feeds the trees from the
 * document. OnUpdate reads a slot's listing and hands it to that slot's tree; in the other
 * direction, ListFolder and ChangeFolder pass the trees' requests to the document. The slot number
 * indexes the pages and both arrays, so they have to be filled in the same order.
 */
#include "orvaneftp/ui/CRemoteFileTreeView.h"

#include "common/ResourceText.h"
#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/ui/CFtpEdit.h"
#include "orvaneftp/ui/CRemoteFileTreeCtrl.h"
#include "orvaneftp/engine/text/FtpStringIds.h"
#include "orvaneftp/ui/FtpUiStringIds.h"

#include <QStackedWidget>
#include <QVBoxLayout>

CRemoteFileTreeView::CRemoteFileTreeView(COrvaneftpApp& app, CFtpDoc& doc, FilePaneHost& host, QWidget* parent)
    : CFilePaneView(app, doc, host, parent)
{
    setObjectName(QStringLiteral("RemoteFileTreeView"));
    m_pages = new QStackedWidget(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_pages);
    for (int slot = 0; slot < kSlots; ++slot) {
        auto* page = new QWidget(m_pages);
        auto* caption = new CFtpEdit(page);
        // Slots 0 to 9 give the object names "1001" to "1010".
        caption->setObjectName(QString::number(1001 + slot));
        caption->setReadOnly(true);
        caption->SetRingPosition(host, FilePaneHost::kRemoteTree);
        auto* tree = new CRemoteFileTreeCtrl(*this, doc, slot, page);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(caption);
        layout->addWidget(tree);
        m_pages->addWidget(page);
        m_captions[size_t(slot)] = caption;
        m_trees[size_t(slot)] = tree;
    }
    AddCommand(kRefresh, QStringLiteral("&Refresh"), QKeySequence(Qt::Key_F5),
               [this] { m_doc.RefreshRemoteList(); });
}

QWidget* CRemoteFileTreeView::RingControl() const
{
    return m_trees[size_t(m_slot)];
}

void CRemoteFileTreeView::SetCaptionActive(bool active)
{
    m_captions[size_t(m_slot)]->SetActiveCaption(active);
}

void CRemoteFileTreeView::ListFolder(const QString& path)
{
    m_doc.ListRemoteFolder(path, 1);
}

void CRemoteFileTreeView::ChangeFolder(int slot, const QString& path)
{
    // The range test comes first, so that InUse and Session are not called with a slot outside 0
    // to 9.
    if (slot >= 0 && slot < kSlots && m_doc.InUse(slot))
        m_doc.ChangeRemoteFolder(path, nullptr, &m_doc.Session(slot));
}

void CRemoteFileTreeView::OnUpdate(FtpViewHint hint, int slot)
{
    if (slot < 0 || slot >= kSlots)
        return;
    // ShowSlotPage runs for every hint with a valid slot; only a false result together with
    // kHintRemote goes on to the rebuild.
    if (ShowSlotPage(m_pages, m_slot, hint, slot, FilePaneHost::kRemoteTree,
                     m_trees[size_t(slot)])
        || hint != kHintRemote)
        return;
    const SlotListing shown = ReadSlotListing(slot);
    if (m_doc.InUse(slot))
        m_captions[size_t(slot)]->setText(
            LoadResourceString(ftpuitext::AllFoldersOn) + u' ' + shown.host + QStringLiteral(" (")
            + LoadResourceString(m_doc.IsActiveSessionConnected() ? ftptext::ConnectedWord
                                                                       : ftptext::NotConnected) + u')');
    else
        m_captions[size_t(slot)]->clear();
    // With an empty root folder the tree walks the whole listed path down from the host.
    m_trees[size_t(slot)]->Populate(shown.host, QString(), shown.listed, shown.current,
                                    shown.listing);
    // The listing is released after Populate has read it; an early return added above would skip
    // this.
    if (shown.listing != nullptr)
        shown.listing->Release();
}
