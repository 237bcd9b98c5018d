#pragma once

#include "orvaneftp/ui/FilePaneHost.h"

#include <QPersistentModelIndex>
#include <QTreeWidget>

// What the local and the remote folder trees share: Tab and Shift+Tab along the host's
// focus ring, the pane's caption drawn as active while the tree has the focus, the host's
// context menu on a right click, and the item highlighted as drop target during a drag.
class CFileTreeCtrl : public QTreeWidget
{
public:
    CFileTreeCtrl(FilePaneHost& host, FilePaneHost::FilePane ringPosition, QWidget* parent);

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;

    void SetDropHighlight(QTreeWidgetItem* item);
    QTreeWidgetItem* DropItem() const;

private:
    FilePaneHost& m_host;
    FilePaneHost::FilePane m_ringPosition;
    QPersistentModelIndex m_dropIndex;
};
