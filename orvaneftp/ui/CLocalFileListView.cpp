/*
 * Builds the local list pane and links its widgets to the document. User actions go to the
 * document as a new folder, filter or sort key, and the result comes back through OnUpdate, which
 * hands the listing to the list control for a full refill or a merge. The filter field's modified
 * flag separates what the user typed from what the document set. CreateCommands registers the
 * pane's commands, and those with two meanings choose between filter field and list by the focus
 * at the moment they run.
 */
#include "orvaneftp/ui/CLocalFileListView.h"

#include "common/ResourceText.h"
#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/transfer/FtpMimeData.h"
#include "orvaneftp/ui/CChangeFolderDialog.h"
#include "orvaneftp/ui/CFtpButton.h"
#include "orvaneftp/ui/CFtpEdit.h"
#include "orvaneftp/ui/CLocalFileListCtrl.h"
#include "platform/MessageBox.h"
#include "orvaneftp/ui/FtpUiStringIds.h"
#include "orvaneftp/engine/app/FtpCommandIds.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QMimeData>

CLocalFileListView::CLocalFileListView(COrvaneftpApp& app, CFtpDoc& doc, FilePaneHost& host, QWidget* parent)
    : CFilePaneView(app, doc, host, parent)
{
    setObjectName(QStringLiteral("LocalFileListView"));
    m_caption = new CFtpEdit(this);
    m_caption->setObjectName(QStringLiteral("1001"));
    m_caption->setReadOnly(true);
    m_caption->setText(LoadResourceString(ftpuitext::ContentsOf));
    m_caption->SetRingPosition(host, FilePaneHost::kLocalList);
    m_filter = new CFtpEdit(this);
    m_filter->setObjectName(QStringLiteral("1002"));
    m_filter->setText(QStringLiteral("*.*"));
    m_filter->setFixedWidth(50);
    m_filter->SetRingPosition(host, FilePaneHost::kLocalList);
    m_up = new CFtpButton(this);
    m_up->setObjectName(QString::number(ftpcommand::ActionUpOneLevel));
    m_up->SetRingPosition(host, FilePaneHost::kLocalList);
    // The list gets this pane as its view and calls back into it for the current folder, folder
    // changes and sorting.
    m_list = new CLocalFileListCtrl(*this, app, doc, this);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_caption, 0, 0);
    layout->addWidget(m_filter, 0, 1);
    layout->addWidget(m_up, 0, 2);
    // The list takes the second row and spans the three columns of caption, filter and button.
    layout->addWidget(m_list, 1, 0, 1, 3);
    m_list->SetViewStyle(app.FtpInt(QStringLiteral("Settings"), QStringLiteral("Local File View"),
                                    CFileListCtrl::kReport));
    // The button calls the list directly, so it works whatever has the focus, unlike the command
    // of the same purpose.
    QObject::connect(m_up, &QToolButton::clicked, this, [this] { m_list->UpOneLevel(); });
    // Qt sends this signal on Return and on loss of focus, so it can come twice for one edit;
    // CommitFilter tells by the modified flag whether there is anything to do.
    QObject::connect(m_filter, &QLineEdit::editingFinished, this, [this] { CommitFilter(); });
    // Has to come last: the commands use the filter and the list, and the arrange commands start
    // from the view style set above.
    CreateCommands();
}

QWidget* CLocalFileListView::RingControl() const
{
    return m_list;
}

void CLocalFileListView::SetCaptionActive(bool active)
{
    m_caption->SetActiveCaption(active);
}

// The folder is shown with a closing slash whether or not it came with one: "/home/u" and
// "/home/u/" both give '/home/u/'. The root stays "/", and an empty folder is shown as "/" too.
QString CLocalFileListView::CaptionText(const QString& folder)
{
    QString shown = folder;
    if (shown.size() > 1 && shown.endsWith(u'/'))
        shown.chop(1);
    if (!shown.endsWith(u'/'))
        shown += u'/';
    return LoadResourceString(ftpuitext::ContentsOf) + QStringLiteral(" '") + shown + u'\'';
}

void CLocalFileListView::OnUpdate(FtpViewHint hint, int)
{
    if (hint != kHintAll && hint != kHintLocal && hint != kHintDriveChanged)
        return;
    QString folder, filter;
    // The listing comes with a reference for the receiver. Both SetListing and MergeListing take
    // it over, so nothing is released here.
    CSortedFileList* listing = m_doc.GetLocalListing(folder, filter);
    if (listing == nullptr)
        return;
    // Caption and filter are left alone on this path, so text being typed into the filter survives
    // a change on the drive.
    if (hint == kHintDriveChanged) {
        m_list->MergeListing(folder, listing);
        return;
    }
    m_caption->setText(CaptionText(folder));
    // Shows the start of a long path instead of its end.
    m_caption->setCursorPosition(0);
    m_filter->setText(filter);
    // Text set by the document must not count as typed, or leaving the field would send it back as
    // a new filter.
    m_filter->setModified(false);
    m_list->SetListing(folder, listing);
}

QString CLocalFileListView::GetLocalFolder() const
{
    return m_doc.GetLocalFolder();
}

void CLocalFileListView::ChangeLocalFolder(const QString& path)
{
    m_doc.SetLocalFolder(path, nullptr, false);
}

void CLocalFileListView::SortBy(int key)
{
    m_doc.SortLocalList(key);
}

bool CLocalFileListView::IsFilterFocused() const
{
    return QApplication::focusWidget() == m_filter;
}

// Asks the document for the same folder with the typed filter. The flag is cleared before the
// call, so a second editingFinished for the same text ends at the check above.
void CLocalFileListView::CommitFilter()
{
    if (!m_filter->isModified())
        return;
    m_filter->setModified(false);
    const QString text = m_filter->text();
    m_doc.SetLocalFolder(GetLocalFolder(), &text, false);
}

void CLocalFileListView::SetViewMode(int style)
{
    if (m_list->ViewStyle() == style)
        return;
    // Saved before the switch, because SaveColumnWidths looks at the current style and the widths
    // belong to it.
    m_list->SaveColumnWidths();
    m_list->SetViewStyle(style);
    m_app.WriteFtpInt(QStringLiteral("Settings"), QStringLiteral("Local File View"), style);
}

// With one folder selected the files go into it: "/home/u/" and "src" give "/home/u/src/".
// Otherwise they go into the folder shown. The first selected row decides when there are several.
void CLocalFileListView::OnPaste()
{
    QString target = GetLocalFolder();
    QString name;
    if (m_list->GetSelectedFolderName(name))
        target += name + u'/';
    m_doc.PasteFiles(target, false, false);
}

void CLocalFileListView::OnRefresh()
{
    // The last argument is true only here; the other calls in this pane pass false, so this is
    // what sets a refresh apart from a plain change of folder.
    m_doc.SetLocalFolder(GetLocalFolder(), nullptr, true);
}

void CLocalFileListView::CreateCommands()
{
    auto selected = [this] { return m_list->AnySelected(); };
    // Builds a command that tests the focus each time it runs, not when it is registered. The
    // commands outlive this function, so both actions are captured by copy; references to them
    // would dangle.
    auto filterOr = [this](std::function<void()> onFilter, std::function<void()> onList) {
        return [this, onFilter, onList] {
            if (IsFilterFocused())
                onFilter();
            else
                onList();
        };
    };
    // The matching enabled test: with the focus in the filter, marked text counts, otherwise
    // selected rows.
    auto filterSelectedOr = [this, selected] {
        return IsFilterFocused() ? m_filter->hasSelectedText() : selected();
    };
    // Moving the focus to the list and back ends the edit and so commits the filter through
    // editingFinished. The direct call covers the case where the flag is still set afterwards, and
    // otherwise does nothing.
    AddCommand(kView, QStringLiteral("&View"), QKeySequence(),
               filterOr([this] { m_list->setFocus(); m_filter->setFocus(); CommitFilter(); },
                        [this] {
                            // While a name is being edited, the command must not open the file
                            // under the edit.
                            if (!m_list->IsEditing())
                                m_list->ViewSelection();
                        }),
               [this, selected] { return IsFilterFocused() || selected(); });
    AddCommand(kRun, QStringLiteral("&Run"), QKeySequence(), [this] { m_list->RunSelection(); },
               [this] { return !IsFilterFocused() && m_list->CanRun(); });
    // Enabled by the list's selection alone, even while the filter has the focus; Rename works the
    // same way.
    AddCommand(kUpload, QStringLiteral("&Upload"), QKeySequence(),
               [this] { m_list->UploadSelection(); }, selected);
    AddCommand(kCut, QStringLiteral("Cu&t"), QKeySequence::Cut,
               filterOr([this] { m_filter->cut(); },
                        [this] {
                            // An open name edit gets the key first. Only when it does not take it
                            // does the command mean the selected files; Copy and Delete follow the
                            // same pattern.
                            if (!m_list->ForwardToLabelEdit(Qt::Key_Cut))
                                m_list->CutSelection();
                        }),
               filterSelectedOr);
    AddCommand(kCopy, QStringLiteral("&Copy"), QKeySequence::Copy,
               filterOr([this] { m_filter->copy(); },
                        [this] {
                            if (!m_list->ForwardToLabelEdit(Qt::Key_Copy))
                                m_list->CopySelection();
                        }),
               filterSelectedOr);
    AddCommand(kPaste, QStringLiteral("&Paste"), QKeySequence::Paste,
               filterOr([this] { m_filter->paste(); }, [this] { OnPaste(); }),
               [this] {
                   // Qt can return null here, which the text test has to rule out before it uses
                   // the pointer.
                   const QMimeData* data = QApplication::clipboard()->mimeData();
                   return IsFilterFocused() ? data != nullptr && data->hasText()
                                            : FtpMimeData::HasFiles(data);
               });
    AddCommand(kDelete, QStringLiteral("&Delete"), QKeySequence::Delete,
               filterOr([this] { m_filter->del(); },
                        [this] {
                            if (m_list->ForwardToLabelEdit(Qt::Key_Delete))
                                return;
                            // Asked once for the whole selection, as a file manager does.
                            const std::vector<int> rows = m_list->SelectedRows();
                            if (rows.empty())
                                return;
                            const QString question =
                                rows.size() == 1
                                    ? QStringLiteral("Move '%1' to the trash?")
                                          .arg(m_list->Model().At(rows.front()).cells[0])
                                    : QStringLiteral("Move these %1 items to the trash?")
                                          .arg(rows.size());
                            if (platform::messageBox(question, QString(),
                                                     platform::MB_YESNO | platform::MB_ICONQUESTION,
                                                     this)
                                != platform::IDYES)
                                return;
                            const QStringList failed = m_list->DeleteSelection();
                            // Files that could be moved stay moved; the message lists just the
                            // paths that could not.
                            if (!failed.isEmpty())
                                platform::messageBox(failed.join(u'\n'), QString(),
                                                     platform::MB_OK | platform::MB_ICONEXCLAMATION,
                                                     this);
                        }),
               filterSelectedOr);
    AddCommand(kRename, QStringLiteral("Rena&me"), QKeySequence(Qt::Key_F2),
               [this] { m_list->RenameSelection(); }, selected);
    AddCommand(kNewFolder, QStringLiteral("&New Folder"), QKeySequence(),
               [this] { m_list->NewFolder(); });
    // Undo belongs to the filter's text. File operations are not undone by it.
    AddCommand(kUndo, QStringLiteral("&Undo"), QKeySequence::Undo, [this] { m_filter->undo(); },
               [this] { return IsFilterFocused() && m_filter->isUndoAvailable(); });
    AddCommand(kSelectAll, QStringLiteral("Select &All"), QKeySequence::SelectAll,
               filterOr([this] { m_filter->selectAll(); }, [this] { m_list->SelectAll(); }));
    AddCommand(kSelectAllFiles, QStringLiteral("Select all &files"), QKeySequence(),
               [this] { m_list->SelectAllFiles(); });
    AddCommand(kUpOneLevel, LoadResourceString(ftpuitext::UpOneLevel), QKeySequence(),
               [this] {
                   // Leaving the folder would take away the row whose name is being edited.
                   if (!m_list->IsEditing())
                       m_list->UpOneLevel();
               },
               [this] { return !IsFilterFocused(); });
    AddCommand(kChangeFolder, QStringLiteral("C&hange Folder..."), QKeySequence(), [this] {
        CChangeFolderDialog dialog(this);
        // A cancelled dialog leaves the folder as it is.
        if (dialog.DoModal() == QDialog::Accepted)
            ChangeLocalFolder(dialog.m_folder);
    });
    AddCommand(kRefresh, QStringLiteral("&Refresh"), QKeySequence(Qt::Key_F5),
               [this] { OnRefresh(); });
    AddArrangeCommands(
        m_list->ViewStyle(), [this](int style) { SetViewMode(style); }, [this](int key) { SortBy(key); },
        [this](bool& ascending) { return m_doc.GetLocalSortOrder(ascending); });
}
