#pragma once

#include <QString>
#include <QStringList>
#include "orvaneftp/ui/CFileTreeCtrl.h"

#include <functional>

class CFtpDoc;
class CLocalDriveList;
class QMimeData;

// The local folder tree: the drives (mount points and the home folder) and, below them, the
// folders as far as the user opened them. An item's path is rebuilt from the texts of the item
// and its ancestors, the drive item giving its root. Selecting an item makes it the document's
// local folder; expanding lists its subfolders; hidden folders (a leading ".") are left out.
// Local or remote files dropped on an item are copied or downloaded into that folder.
class CLocalFileTreeCtrl : public CFileTreeCtrl
{
public:
    CLocalFileTreeCtrl(FilePaneHost& host, CFtpDoc& doc, CLocalDriveList& drives,
                       QWidget* parent);

    void FillDrives();
    bool SelectPath(const QString& path);
    int ExpandFolder(QTreeWidgetItem* item, const QString& path);
    void RefreshItem(QTreeWidgetItem* item);
    void RefreshDrive(int drive);
    QString GetItemPath(const QTreeWidgetItem* item) const;
    void ExpandSelected();
    // The paths of the expanded items (the folders the watcher looks at).
    QStringList ExpandedPaths() const;
    QTreeWidgetItem* DriveItem(int drive) const;

    static bool IsFolderToShow(const QString& name, bool isFolder);
    static bool HasSubfolders(const QString& path);

    std::function<void()> onFoldersShownChanged;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QTreeWidgetItem* AddFolderItem(QTreeWidgetItem* parent, const QString& name,
                                   const QString& path);
    void AddPlaceholder(QTreeWidgetItem* item);
    void ResetDriveItem(QTreeWidgetItem* item);
    void RemoveLater(QTreeWidgetItem* item);
    QTreeWidgetItem* DriveItemOf(const QTreeWidgetItem* item) const;
    bool MediumReady(const QString& path);
    void OnItemExpanded(QTreeWidgetItem* item);
    void OnSelectionChanged(QTreeWidgetItem* item);

    CFtpDoc& m_doc;
    CLocalDriveList& m_drives;
    bool m_filling = false;
};
