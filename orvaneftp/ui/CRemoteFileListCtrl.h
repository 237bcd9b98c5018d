#pragma once

#include "orvaneftp/ui/CFileListCtrl.h"

#include <QString>

class CFtpDataSource;
class CFtpDoc;
class CRemoteFileListView;
class CSortedFileList;

// The list of a session slot's remote file pane: the listing of the session's current folder,
// and what the user does with its rows, each a request of the session document: open a folder,
// view or run a file through a local copy, download, copy and cut to the clipboard, drag out,
// take drops (uploads), rename in place (with the VMS ".DIR" rule), delete, make a new folder
// and the File Properties dialog. Row data is the entry's attributes (a link's without the
// folder mark: a link is a folder only when the server changes into it); everything else is
// looked up in the listing by the row's name.
class CRemoteFileListCtrl : public CFileListCtrl
{
public:
    CRemoteFileListCtrl(CRemoteFileListView& view, COrvaneftpApp& app, CFtpDoc& doc, int slot,
                        QWidget* parent);
    ~CRemoteFileListCtrl() override;

    // Takes the listing's reference (the caller added it).
    void SetListing(const QString& folder, CSortedFileList* listing);
    const CSortedFileList* Listing() const { return m_listing; }

    void TransferSelection(int mode);
    void OpenItem(int row) override;
    void ViewSelection() override;
    void RunSelection();
    void UpOneLevel() override;
    void NewFolder();
    void DeleteSelection();
    void ShowProperties();
    void SaveColumnWidths();
    bool GetSelectedFolderName(QString& name) const;
    bool CanDownload() const;
    bool CanRun() const;
    const QString& PendingName() const { return m_pendingName; }

    // rwxr-xr-x gives 0x755 (one octal digit per hexadecimal digit).
    static uint32_t ModeFromPermissions(const QString& permissions);

protected:
    bool AddSelectionToSource(CFtpDataSource& source, uint32_t operation) const override;
    bool IsFolder(int row) const override;
    void OnColumnClick(int column) override;
    void OnEndLabelEdit(int row, const QString& text) override;
    Qt::DropAction DragOverEffect(const QMimeData* data, Qt::DropAction offered) override;
    void Drop(const QMimeData* data) override;
    void ShowContextMenu(const QPoint& globalPosition) override;

private:
    QString RowName(int row) const;
    bool IsLink(int row) const;
    // Opens a link row as what it leads to: the folder the server changes into, else the file.
    void OpenLink(int row);

    CRemoteFileListView& m_view;
    CFtpDoc& m_doc;
    CSortedFileList* m_listing = nullptr;
    QString m_dateFormat;
    QString m_pendingName;
};
