#pragma once

#include <QString>
#include "orvaneftp/ui/CFileTreeCtrl.h"

#include <cstdint>

class CFtpDoc;
class CSortedFileList;
class CRemoteFileTreeView;

// The remote folder tree of one session slot: the host at the top, the path of the listed
// folder below it and the folders of the latest listing as that folder's children, each with an
// expand button. It is rebuilt from every listing; an item's remote path is rebuilt from its
// texts ("/"-separated, or VMS "DISK:[A.B]"). Selecting an item changes the session's folder;
// expanding one lists it (it opens when the listing arrives); local files dropped on an item are
// uploaded there.
class CRemoteFileTreeCtrl : public CFileTreeCtrl
{
public:
    static constexpr uint32_t kSlashMode = 0x80000000u;
    static constexpr uint32_t kVmsMode = 0x40000000u;

    CRemoteFileTreeCtrl(CRemoteFileTreeView& view, CFtpDoc& doc, int slot, QWidget* parent);

    void Populate(const QString& host, const QString& rootFolder, const QString& listedFolder,
                  const QString& currentFolder, const CSortedFileList* listing);
    QString ItemPath(const QTreeWidgetItem* item) const;
    // The next piece of the path from start; start moves past it (and its separator).
    QString NextPathComponent(const QString& path, int& start) const;
    QTreeWidgetItem* FindOrAddChild(QTreeWidgetItem* parent, const QString& name);
    QTreeWidgetItem* AddFolderChild(QTreeWidgetItem* parent, const QString& name, int itemData);
    QTreeWidgetItem* FindOrResetHostItem(const QString& text);
    void PruneChildren(QTreeWidgetItem* item, const QString& keep);
    static QString PathBelow(const QString& currentFolder, const QString& listedFolder);
    QTreeWidgetItem* SelectPath(QTreeWidgetItem* hostItem, const QString& path,
                                const QString& rootFolder);
    static bool IsFolderItem(const QTreeWidgetItem* item);
    uint32_t PathMode() const { return m_pathMode; }
    void SetPathMode(uint32_t mode) { m_pathMode = mode; }
    int Slot() const { return m_slot; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QTreeWidgetItem* NewItem(int image, const QString& text, int itemData);
    void WalkPieces(QTreeWidgetItem*& parent, const QString& path, bool expandParents);
    void OnItemExpanded(QTreeWidgetItem* item);
    void OnSelectionChanged(QTreeWidgetItem* item);

    CRemoteFileTreeView& m_view;
    CFtpDoc& m_doc;
    int m_slot;
    uint32_t m_pathMode = 0;
    bool m_populating = false;
};
