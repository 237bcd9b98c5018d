#pragma once

#include "orvaneftp/ui/CFileListCtrl.h"

#include <QString>

class CFileListItem;
class CFtpDataSource;
class CFtpDoc;
class CLocalFileListView;
class CSortedFileList;

// The list of the local file pane: the document's listing of the local folder, and what the
// user does with its rows: open a folder, view a file with the view application, run it,
// upload, copy and cut to the clipboard, drag out, take drops, rename in place, move to the
// desktop's trash and make a new folder. Local names compare with regard to case.
class CLocalFileListCtrl : public CFileListCtrl
{
public:
    CLocalFileListCtrl(CLocalFileListView& view, COrvaneftpApp& app, CFtpDoc& doc,
                       QWidget* parent);
    ~CLocalFileListCtrl() override;

    // Takes the listing's reference (the caller added it).
    void SetListing(const QString& folder, CSortedFileList* listing);
    // A partial refresh from a new listing of the same folder: rows of vanished names go, new
    // names are appended, changed sizes are rewritten; selection and scrolling stay.
    void MergeListing(const QString& folder, CSortedFileList* listing);
    const CSortedFileList* Listing() const { return m_listing; }

    void OpenItem(int row) override;
    void ViewSelection() override;
    void RunSelection();
    void UpOneLevel() override;
    void NewFolder();
    // The folder made, or an empty text: "New Folder", else "New Folder n" for the first free n.
    QString CreateNewFolder(QString& name);
    void UploadSelection();
    // Moves the selection to the desktop's trash; the paths that could not be moved.
    QStringList DeleteSelection();
    void SaveColumnWidths();
    bool GetSelectedFolderName(QString& name) const;
    bool CanRun() const;
    const QString& PendingName() const { return m_pendingName; }
    // The entry of a row (through its item data); null when it cannot be had.
    const CFileListItem* EntryOf(int row) const;

protected:
    bool AddSelectionToSource(CFtpDataSource& source, uint32_t operation) const override;
    bool IsFolder(int row) const override;
    void OnColumnClick(int column) override;
    void OnEndLabelEdit(int row, const QString& text) override;
    Qt::DropAction DragOverEffect(const QMimeData* data, Qt::DropAction offered) override;
    void Drop(const QMimeData* data) override;
    void ForgetDrag() override;
    void ShowContextMenu(const QPoint& globalPosition) override;

private:
    CFileListModel::Row MakeRow(const CFileListItem& entry, uint32_t itemData) const;
    QString DropTargetFolder() const;
    // A file that could not be opened (an errno; nothing for 0) is told in a message box.
    void ShowOpenError(const QString& path, int error);

    CLocalFileListView& m_view;
    CFtpDoc& m_doc;
    CSortedFileList* m_listing = nullptr;
    QString m_dateFormat;
    bool m_dragFromRemote = false;
    QString m_dragSourceFolder;
    QString m_editName;
    QString m_pendingName;
};
