#pragma once

#include "orvaneftp/ui/CFileListModel.h"
#include "orvaneftp/ui/FilePaneHost.h"

#include <QAbstractItemView>
#include <QWidget>

#include <cstdint>
#include <vector>

class CFtpDataSource;
class COrvaneftpApp;
class QAbstractItemView;
class QDragMoveEvent;
class QDropEvent;
class QLineEdit;
class QListView;
class QMimeData;
class QStackedLayout;
class QTreeView;

// What the local and the remote file lists share: the rows in four view modes (large icons,
// report, small icons, list; the report shows the columns), the selection, in-place renaming,
// the column widths kept in the settings, dragging out and the drop target that highlights the
// folder row under the pointer, and the keys, clicks and focus of a file pane.
class CFileListCtrl : public QWidget
{
public:
    enum Style { kLargeIcons = 0, kReport = 1, kSmallIcons = 2, kList = 3 };

    CFileListCtrl(COrvaneftpApp& app, FilePaneHost& host, FilePaneHost::FilePane ringPosition,
                  QWidget* parent);
    ~CFileListCtrl() override;

    CFileListModel& Model() { return m_model; }
    const CFileListModel& Model() const { return m_model; }
    int ViewStyle() const { return m_style; }
    void SetViewStyle(int style);
    QTreeView* ReportView() const { return m_report; }
    QAbstractItemView* ActiveView() const;

    // Rows.
    std::vector<int> SelectedRows() const;
    int FirstSelectedRow() const;
    bool AnySelected() const { return FirstSelectedRow() >= 0; }
    bool IsSelected(int row) const;
    void SelectRow(int row, bool select);
    void ClearSelection();
    void SelectAll();
    // Selects the rows that are not folders and deselects the folder rows.
    void SelectAllFiles();
    void ScrollToRow(int row);
    void SetCurrentRow(int row);
    bool IsFolderRow(int row) const { return IsFolder(row); }
    // The rows under a point of the shown view (viewport coordinates); -1 for none.
    int HitRow(const QPoint& viewportPoint) const;

    // In-place rename of the selected rows in turn: the last one stays in editing.
    void RenameSelection();
    bool IsEditing() const;
    // The in-place editor while a name is edited, else null.
    QLineEdit* Editor() const;
    // Sends the key to the in-place editor when it has the focus; true then.
    bool ForwardToLabelEdit(int key);

    // The selection on the clipboard as files to copy, or to move (the rows get the cut mark).
    void CopySelection();
    void CutSelection();

    // Column widths as "%04d %04d ..." under Settings/key; without stored widths the columns
    // share the list's width once it has one.
    void SaveColumnWidths(const QString& key);
    void RestoreColumnWidths(const QString& key);

    // A FILETIME in local time with a strftime format (years before 1900 give the time 0).
    static QString FormatFileTime(uint64_t fileTime, const QString& format);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    virtual bool IsFolder(int row) const = 0;
    virtual void OpenItem(int row) = 0;
    virtual void OnColumnClick(int column) = 0;
    virtual void OnEndLabelEdit(int row, const QString& text) = 0;
    // The selected rows' files into the source with the operation (copy or move); false when
    // the selection cannot be turned into files.
    virtual bool AddSelectionToSource(CFtpDataSource& source, uint32_t operation) const = 0;
    QMimeData* MakeDragData();
    // The drag's effect over the list (Qt::IgnoreAction refuses it); the drop row is set first.
    virtual Qt::DropAction DragOverEffect(const QMimeData* data, Qt::DropAction offered) = 0;
    virtual void Drop(const QMimeData* data) = 0;
    // What the list learnt of a drag goes: it left, or a new one comes (the one before may have
    // ended without a drop and without leaving).
    virtual void ForgetDrag() {}
    virtual void ShowContextMenu(const QPoint& globalPosition) = 0;
    // Enter views the selection, Backspace goes up one level.
    virtual void ViewSelection() = 0;
    virtual void UpOneLevel() = 0;
    // The row highlighted as drop target (selected while something is dragged over it), or -1.
    int DropRow() const { return m_dropRow; }
    // A listing of another folder is shown from its top; the same folder listed again keeps
    // its place. Called before the rows change.
    void ShowingFolder(const QString& folder);
    // How the views start a rename in place.
    void SetEditTriggers(QAbstractItemView::EditTriggers triggers);
    void ClearDropRow();

    COrvaneftpApp& m_app;
    FilePaneHost& m_host;

private:
    void UpdateDropRow(const QPoint& viewportPoint);
    bool ViewportEvent(QAbstractItemView* view, QEvent* event);

    CFileListModel m_model;
    QStackedLayout* m_stack = nullptr;
    QString m_shownFolder;
    QTreeView* m_report = nullptr;
    QListView* m_icons = nullptr;
    int m_style = kReport;
    FilePaneHost::FilePane m_ringPosition;
    int m_dropRow = -1;
    QString m_widthsKey;
    bool m_applyingWidths = false;
};
