/*
 * Shows one file model through two stacked views, a report tree and an icon list, and turns their
 * input into file commands. Both views use the report's selection model, so a selection survives a
 * change of style and can be read from the report whichever view is shown. The event filter gets
 * keys and focus at the views, mouse and drags at their viewports, before the views do. Copy, cut
 * and drag gather the selected rows into a CFtpDataSource that becomes mime data. Column widths
 * share out the window's width until some are stored under the key RestoreColumnWidths was given.
 */
#include "orvaneftp/ui/CFileListCtrl.h"

#include "orvaneftp/engine/transfer/CFtpDataSource.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/transfer/FtpMimeData.h"
#include "orvaneftp/ui/FilePaneFocus.h"

#include <QApplication>
#include <QClipboard>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTreeView>

#include <ctime>

CFileListCtrl::CFileListCtrl(COrvaneftpApp& app, FilePaneHost& host,
                             FilePaneHost::FilePane ringPosition, QWidget* parent)
    : QWidget(parent), m_app(app), m_host(host), m_model(this), m_ringPosition(ringPosition)
{
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_report = new QTreeView(this);
    m_report->setObjectName(QStringLiteral("Report"));
    m_report->setRootIsDecorated(false);
    m_report->setUniformRowHeights(true);
    m_report->setItemsExpandable(false);
    m_report->setAllColumnsShowFocus(true);
    m_report->setModel(&m_model);
    m_report->header()->setSectionsClickable(true);
    m_report->header()->setSortIndicatorShown(false);
    m_report->header()->setStretchLastSection(false);
    m_icons = new QListView(this);
    m_icons->setObjectName(QStringLiteral("Icons"));
    m_icons->setModel(&m_model);
    // Has to follow setModel on both views, since setModel gives a view a fresh selection model
    // and would undo the sharing.
    m_icons->setSelectionModel(m_report->selectionModel());
    m_icons->setUniformItemSizes(true);
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(m_report),
                                    static_cast<QAbstractItemView*>(m_icons)}) {
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
        view->setDragEnabled(true);
        view->setAcceptDrops(true);
        view->setDragDropMode(QAbstractItemView::DragDrop);
        view->setDefaultDropAction(Qt::CopyAction);
        // Keys and focus arrive at the view, mouse and drag events at its viewport, so the filter
        // goes on both.
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        m_stack->addWidget(view);
    }
    m_model.onRename = [this](int row, const QString& text) { OnEndLabelEdit(row, text); };
    m_model.dragData = [this] { return MakeDragData(); };
    QObject::connect(m_report->header(), &QHeaderView::sectionClicked, this,
                     [this](int column) { OnColumnClick(column); });
    // A width the user drags is kept.
    QObject::connect(m_report->header(), &QHeaderView::sectionResized, this, [this] {
        // Sizes also change from code and layout. Only a change with the left button down, in a
        // visible report whose key is known, and not made by RestoreColumnWidths, is the user's
        // and is stored.
        if (!m_applyingWidths && !m_widthsKey.isEmpty() && m_report->isVisible()
            && (QApplication::mouseButtons() & Qt::LeftButton))
            SaveColumnWidths(m_widthsKey);
    });
    setFocusProxy(m_report);
    // Comes last, as it needs both views in the stack.
    SetViewStyle(kReport);
}

// Both callbacks capture this, so they are cut before the members and the child views are
// destroyed.
CFileListCtrl::~CFileListCtrl()
{
    m_model.onRename = nullptr;
    m_model.dragData = nullptr;
}

QAbstractItemView* CFileListCtrl::ActiveView() const
{
    return m_style == kReport ? static_cast<QAbstractItemView*>(m_report) : m_icons;
}

void CFileListCtrl::SetViewStyle(int style)
{
    // The styles are taken as one run of numbers from kLargeIcons to kList; one outside it, such
    // as a bad stored value, becomes the report.
    if (style < kLargeIcons || style > kList)
        style = kReport;
    m_style = style;
    if (style == kReport) {
        m_stack->setCurrentWidget(m_report);
        // The focus proxy follows the shown view, so setting the focus on the list does not reach
        // the hidden one.
        setFocusProxy(m_report);
        return;
    }
    if (style == kLargeIcons) {
        m_icons->setViewMode(QListView::IconMode);
        m_icons->setIconSize(QSize(32, 32));
        m_icons->setGridSize(QSize(88, 64));
        m_icons->setWordWrap(true);
    } else {
        m_icons->setViewMode(QListView::ListMode);
        m_icons->setIconSize(QSize(16, 16));
        // An empty size takes back the fixed grid of the large icons, so items are laid out by
        // their own size again.
        m_icons->setGridSize(QSize());
        m_icons->setFlow(style == kSmallIcons ? QListView::LeftToRight : QListView::TopToBottom);
        m_icons->setWrapping(true);
        m_icons->setWordWrap(false);
    }
    m_icons->setResizeMode(QListView::Adjust);
    // Static movement also turns off dragging and dropping in a QListView, so the three calls
    // after it must stay behind it.
    m_icons->setMovement(QListView::Static);
    m_icons->setDragEnabled(true);
    m_icons->setAcceptDrops(true);
    m_icons->setDragDropMode(QAbstractItemView::DragDrop);
    m_stack->setCurrentWidget(m_icons);
    setFocusProxy(m_icons);
}

std::vector<int> CFileListCtrl::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : m_report->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The selection model promises no row order; the sort lets callers take the front as the
    // topmost row and the back as the lowest.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int CFileListCtrl::FirstSelectedRow() const
{
    const std::vector<int> rows = SelectedRows();
    return rows.empty() ? -1 : rows.front();
}

bool CFileListCtrl::IsSelected(int row) const
{
    return m_report->selectionModel()->isRowSelected(row, QModelIndex());
}

// Rows out of range are ignored, so the -1 of HitRow can be passed straight in.
void CFileListCtrl::SelectRow(int row, bool select)
{
    if (row < 0 || row >= m_model.Count())
        return;
    m_report->selectionModel()->select(
        m_model.index(row, 0),
        (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
            | QItemSelectionModel::Rows);
}

void CFileListCtrl::ClearSelection()
{
    m_report->selectionModel()->clearSelection();
}

void CFileListCtrl::SelectAll()
{
    ActiveView()->selectAll();
}

void CFileListCtrl::SelectAllFiles()
{
    QItemSelection files;
    for (int row = 0; row < m_model.Count(); ++row) {
        if (!IsFolder(row))
            files.select(m_model.index(row, 0), m_model.index(row, m_model.Columns() - 1));
    }
    // One call clears and selects, so folders that were selected drop out; a list of folders alone
    // ends with nothing selected.
    m_report->selectionModel()->select(files, QItemSelectionModel::ClearAndSelect
                                                  | QItemSelectionModel::Rows);
}

void CFileListCtrl::ScrollToRow(int row)
{
    if (row >= 0 && row < m_model.Count())
        ActiveView()->scrollTo(m_model.index(row, 0));
}

void CFileListCtrl::SetCurrentRow(int row)
{
    // NoUpdate moves only the current row and leaves the selection as it is.
    if (row >= 0 && row < m_model.Count())
        m_report->selectionModel()->setCurrentIndex(m_model.index(row, 0),
                                                    QItemSelectionModel::NoUpdate);
}

// The point is in the coordinates of the active view's viewport, as its mouse and drag events give
// it; empty space gives -1.
int CFileListCtrl::HitRow(const QPoint& viewportPoint) const
{
    const QModelIndex index = ActiveView()->indexAt(viewportPoint);
    return index.isValid() ? index.row() : -1;
}

// Opens the name editor on one row, the lowest of the selected ones. The row is scrolled into view
// and made current first, so the editor opens where it can be seen; the new name comes back
// through the model's onRename.
void CFileListCtrl::RenameSelection()
{
    if (!m_model.Editable())
        return;
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    QAbstractItemView* view = ActiveView();
    view->setFocus();
    const QModelIndex index = m_model.index(rows.back(), 0);
    view->scrollTo(index);
    m_report->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    view->edit(index);
}

QLineEdit* CFileListCtrl::Editor() const
{
    // The editor of a label is a line edit inside the viewport. One that was closed can linger
    // hidden until Qt deletes it, so only a visible one counts.
    for (QLineEdit* editor : ActiveView()->viewport()->findChildren<QLineEdit*>()) {
        if (editor->isVisible())
            return editor;
    }
    return nullptr;
}

bool CFileListCtrl::IsEditing() const
{
    return Editor() != nullptr;
}

// True means an editor is open and the command was its own, even one it has no use for; false
// leaves the command to the caller, to apply to the files.
bool CFileListCtrl::ForwardToLabelEdit(int key)
{
    QLineEdit* editor = Editor();
    if (editor == nullptr)
        return false;
    switch (key) {
    case Qt::Key_Copy:
        editor->copy();
        break;
    case Qt::Key_Cut:
        editor->cut();
        break;
    case Qt::Key_Delete:
        editor->del();
        break;
    case Qt::Key_Paste:
        editor->paste();
        break;
    default:
        break;
    }
    return true;
}

void CFileListCtrl::CopySelection()
{
    CFtpDataSource source;
    // With nothing to offer, the clipboard keeps what it had. Otherwise it takes ownership of the
    // mime data.
    if (AddSelectionToSource(source, CFtpDataSource::kDropCopy))
        QApplication::clipboard()->setMimeData(FtpMimeData::FromSource(source));
}

void CFileListCtrl::CutSelection()
{
    CFtpDataSource source;
    if (!AddSelectionToSource(source, CFtpDataSource::kDropMove))
        return;
    // Nothing is moved here: the clipboard gets the rows as a move, and only then are they marked
    // as cut.
    QApplication::clipboard()->setMimeData(FtpMimeData::FromSource(source));
    for (int row : SelectedRows())
        m_model.SetCut(row, true);
}

// Null when the selection yields nothing to drag. A drag is put together as a copy, unlike a cut.
QMimeData* CFileListCtrl::MakeDragData()
{
    CFtpDataSource source;
    if (!AddSelectionToSource(source, CFtpDataSource::kDropCopy))
        return nullptr;
    return FtpMimeData::FromSource(source);
}

void CFileListCtrl::SaveColumnWidths(const QString& key)
{
    QStringList widths;
    // Four digits and a blank make each field 5 characters, as RestoreColumnWidths reads them by
    // position: widths 120 and 85 become "0120 0085".
    for (int column = 0; column < m_model.Columns(); ++column)
        widths << QString::asprintf("%04d", m_report->columnWidth(column));
    m_app.WriteFtpString(QStringLiteral("Settings"), key, widths.join(u' '));
}

void CFileListCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Until the user sets a column's width, the columns share the list's width evenly.
    if (!m_widthsKey.isEmpty() && width() > 100
        && m_app.FtpString(QStringLiteral("Settings"), m_widthsKey).isEmpty())
        RestoreColumnWidths(m_widthsKey);
}

// Stored widths win, column by column; the others get an even share. A list 620 wide with a scroll
// bar of 20 and 4 columns shares out 600: 150 each, and 149 for column 1. The key is kept for
// later resizes and for saving.
void CFileListCtrl::RestoreColumnWidths(const QString& key)
{
    m_widthsKey = key;
    const QString text = m_app.FtpString(QStringLiteral("Settings"), key);
    const int columns = m_model.Columns();
    const int available = std::max(200, width() - m_report->verticalScrollBar()->sizeHint().width());
    // The lower bound of 1 keeps a model without columns from dividing by zero.
    const int even = available / std::max(1, columns);
    for (int column = 0; column < columns; ++column) {
        // The numbers at positions 0, 5, 10, ...; a field missing from a short text gets the
        // even share.
        bool ok = false;
        const int value = text.mid(column * 5, 4).trimmed().toInt(&ok);
        // An unreadable field, a 0 or a negative number counts as missing.
        const int width = ok && value > 0 ? value : (column == 1 ? even - 1 : even);
        // setColumnWidth emits sectionResized before it returns; the flag keeps that from being
        // stored as the user's width.
        m_applyingWidths = true;
        m_report->setColumnWidth(column, width);
        m_applyingWidths = false;
    }
}

// The file time counts steps of 100 nanoseconds, so 10000000 make a second: 116444736010000000 is
// one second after the Unix epoch. Times before the epoch are subtracted the other way round, as
// the unsigned difference would wrap.
QString CFileListCtrl::FormatFileTime(uint64_t fileTime, const QString& format)
{
    constexpr uint64_t kUnixEpoch = 116444736000000000ULL;
    std::time_t seconds = fileTime >= kUnixEpoch ? std::time_t((fileTime - kUnixEpoch) / 10000000)
                                                 : -std::time_t((kUnixEpoch - fileTime) / 10000000);
    std::tm local {};
    // tm_year counts from 1900, so a time before that year, or one that cannot be converted, is
    // shown as the Unix epoch.
    if (localtime_r(&seconds, &local) == nullptr || local.tm_year < 0) {
        seconds = 0;
        localtime_r(&seconds, &local);
    }
    char text[128];
    // A result that does not fit the buffer gives length 0 and so an empty text; the buffer itself
    // is not to be read then.
    const size_t length = std::strftime(text, sizeof text, format.toLocal8Bit().constData(), &local);
    return QString::fromLocal8Bit(text, qsizetype(length));
}

// m_dropRow names only a row that the drag itself selected, so the user's own selection is not
// undone here.
void CFileListCtrl::ClearDropRow()
{
    if (m_dropRow >= 0)
        SelectRow(m_dropRow, false);
    m_dropRow = -1;
}

void CFileListCtrl::UpdateDropRow(const QPoint& viewportPoint)
{
    const int row = HitRow(viewportPoint);
    if (row < 0) {
        ClearDropRow();
        return;
    }
    if (row == m_dropRow)
        return;
    ClearDropRow();
    // A folder that is already selected is not recorded, or leaving it would deselect the user's
    // row. Files are not lit at all.
    if (IsFolder(row) && !IsSelected(row)) {
        SelectRow(row, true);
        m_dropRow = row;
    }
}

// True keeps the event from the view, which then does none of its own handling; false lets the
// view go on, as for a left press that selects or starts a drag.
bool CFileListCtrl::ViewportEvent(QAbstractItemView* view, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter: {
        // A new drag: nothing learnt of one before stays (it may have ended without a drop and
        // without leaving the list).
        ClearDropRow();
        ForgetDrag();
        // Files are taken wherever the drag enters: whether they may drop is decided at each
        // position by the move that follows at once (an enter refused would refuse the drag over
        // the whole list, its folder rows too, until it left the window).
        auto* enter = static_cast<QDragEnterEvent*>(event);
        if (!FtpMimeData::HasFiles(enter->mimeData())) {
            enter->ignore();
            return true;
        }
        enter->acceptProposedAction();
        return true;
    }
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // Follows the pointer before the effect is asked for, so a folder row lights up even where
        // the drop is then refused.
        UpdateDropRow(drag->position().toPoint());
        const Qt::DropAction effect = DragOverEffect(drag->mimeData(), drag->proposedAction());
        if (effect == Qt::IgnoreAction) {
            drag->ignore();
        } else {
            drag->setDropAction(effect);
            drag->accept();
        }
        return true;
    }
    case QEvent::DragLeave:
        ClearDropRow();
        ForgetDrag();
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // Runs while the lit row is still set; it is released only afterwards.
        Drop(drop->mimeData());
        // The source is told of a copy even if it proposed a move, so a source that deletes after
        // a move keeps its files.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        ClearDropRow();
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // A double click on empty space passes -1, which OpenItem has to accept.
        OpenItem(HitRow(mouse->position().toPoint()));
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::RightButton)
            return false;
        view->setFocus(Qt::MouseFocusReason);
        // Without Ctrl the menu is for the row under the pointer alone: a larger selection is
        // dropped, and on empty space nothing stays selected. With Ctrl the selection is kept for
        // the menu.
        if (!(mouse->modifiers() & Qt::ControlModifier)) {
            ClearSelection();
            const int row = HitRow(mouse->position().toPoint());
            SelectRow(row, true);
            SetCurrentRow(row);
        }
        ShowContextMenu(mouse->globalPosition().toPoint());
        return true;
    }
    // The right press has shown the menu already; passing this on could bring up a second one.
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

bool CFileListCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_report->viewport())
        return ViewportEvent(m_report, event);
    if (watched == m_icons->viewport())
        return ViewportEvent(m_icons, event);
    if (watched == m_report || watched == m_icons) {
        // While a name is edited, Enter and Backspace belong to the editor, not to opening files
        // or leaving the folder.
        if (event->type() == QEvent::KeyPress && !IsEditing()) {
            if (FilePaneFocus::HandleTab(&m_host, event))
                return true;
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                ViewSelection();
                return true;
            }
            if (key == Qt::Key_Backspace) {
                UpOneLevel();
                return true;
            }
        }
        // Focus changes are only noted; the event goes on, so the view still handles its own
        // focus.
        if (event->type() == QEvent::FocusIn)
            FilePaneFocus::Entered(&m_host, m_ringPosition);
        else if (event->type() == QEvent::FocusOut)
            FilePaneFocus::RefreshCaptions(&m_host);
    }
    return QWidget::eventFilter(watched, event);
}

// Showing the same folder again keeps the scroll position, so a refresh does not jump. Another
// folder starts at the top in both views, the hidden one too.
void CFileListCtrl::ShowingFolder(const QString& folder)
{
    if (folder == m_shownFolder)
        return;
    m_shownFolder = folder;
    m_report->scrollToTop();
    m_icons->scrollToTop();
}

// Set on both views, so the choice holds after a change of style.
void CFileListCtrl::SetEditTriggers(QAbstractItemView::EditTriggers triggers)
{
    m_report->setEditTriggers(triggers);
    m_icons->setEditTriggers(triggers);
}
