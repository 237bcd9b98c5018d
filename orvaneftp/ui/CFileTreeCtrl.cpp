/*
 * Joins a folder tree to the host around it: key, focus and right-click events are passed on with
 * the tree's place in the focus ring, and the rest goes to QTreeWidget. The drop highlight is kept
 * apart from the selection, as a background brush on one item at a time.
 */
#include "orvaneftp/ui/CFileTreeCtrl.h"

#include "orvaneftp/ui/FilePaneFocus.h"

#include <QDragLeaveEvent>
#include <QMouseEvent>

CFileTreeCtrl::CFileTreeCtrl(FilePaneHost& host, FilePaneHost::FilePane ringPosition,
                             QWidget* parent)
    : QTreeWidget(parent), m_host(host), m_ringPosition(ringPosition)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setAcceptDrops(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

bool CFileTreeCtrl::event(QEvent* event)
{
    // Asked before the base class, whose event handling may turn Tab into a focus change of its
    // own.
    if (FilePaneFocus::HandleTab(&m_host, event))
        return true;
    return QTreeWidget::event(event);
}

void CFileTreeCtrl::focusInEvent(QFocusEvent* event)
{
    QTreeWidget::focusInEvent(event);
    FilePaneFocus::Entered(&m_host, m_ringPosition);
}

void CFileTreeCtrl::focusOutEvent(QFocusEvent* event)
{
    QTreeWidget::focusOutEvent(event);
    FilePaneFocus::RefreshCaptions(&m_host);
}

void CFileTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // The focus moves here before the menu opens. The press does not reach the base class, so
        // a right click leaves the selection alone.
        setFocus(Qt::MouseFocusReason);
        m_host.ShowFileContextMenu(m_ringPosition, event->globalPosition().toPoint());
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

QTreeWidgetItem* CFileTreeCtrl::DropItem() const
{
    // Through a persistent index: a listing may take the item away while something is dragged.
    return m_dropIndex.isValid() ? itemFromIndex(m_dropIndex) : nullptr;
}

void CFileTreeCtrl::SetDropHighlight(QTreeWidgetItem* item)
{
    QTreeWidgetItem* old = DropItem();
    if (old == item)
        return;
    // An empty brush gives the item its normal background back; a null item therefore just clears
    // the highlight.
    if (old != nullptr)
        old->setBackground(0, QBrush());
    m_dropIndex = item != nullptr ? QPersistentModelIndex(indexFromItem(item)) : QPersistentModelIndex();
    if (item != nullptr)
        item->setBackground(0, palette().brush(QPalette::Highlight));
}

void CFileTreeCtrl::dragLeaveEvent(QDragLeaveEvent* event)
{
    SetDropHighlight(nullptr);
    event->accept();
}
