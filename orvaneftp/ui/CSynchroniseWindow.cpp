/*
 * Puts a CSynchroniser behind a set of controls: LoadFolders builds one for a session slot, the
 * controls write their choices into it, and its rows are copied into the list. m_sync is null
 * while the slot has no session. Compare and Synchronize both go through RunWork, which keeps
 * m_working set while the work runs, so that loads, edits and option clicks are refused meanwhile.
 * m_compared lets Synchronize start only after a comparison. List item n stands for row n, so
 * indexes pass between the two unchanged.
 */
#include "orvaneftp/ui/CSynchroniseWindow.h"

#include "common/DialogButtons.h"
#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/ui/CSyncListCtrl.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int kActionColumnWidth = 31;

// The numeric id becomes the object name, so a box can be looked up by its id.
QCheckBox* OptionBox(QWidget* parent, const char* text, int id)
{
    auto* box = new QCheckBox(QString::fromLatin1(text), parent);
    box->setObjectName(QString::number(id));
    return box;
}

} // namespace

CSynchroniseWindow::CSynchroniseWindow(COrvaneftpApp& app, CFtpDoc& doc, QWidget* parent)
    : QWidget(parent), m_app(app), m_doc(doc)
{
    setObjectName(QStringLiteral("204"));
    setAutoFillBackground(true);

    m_localLabel = new QLabel(this);
    m_localLabel->setObjectName(QStringLiteral("1007"));
    m_remoteLabel = new QLabel(this);
    m_remoteLabel->setObjectName(QStringLiteral("1009"));
    for (QLabel* label : {m_localLabel, m_remoteLabel}) {
        // Folder names come from the disk and the server: shown as they are, never as markup.
        label->setTextFormat(Qt::PlainText);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

    auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
    auto* directionLayout = new QVBoxLayout(direction);
    const char* directionTexts[3] = {
        "Compare / Synchronize remote folder to local folder (upload)",
        "Compare / Synchronize local folder to remote folder (download)",
        "Compare remote and local folders (upload and download)"};
    for (int index = 0; index < 3; ++index) {
        // The shared parent makes the three radio buttons exclude each other. Their names run from
        // 1081 to 1083, in the order of the direction values 0 to 2.
        m_directions[size_t(index)] = new QRadioButton(QString::fromLatin1(directionTexts[index]), direction);
        m_directions[size_t(index)]->setObjectName(QString::number(1081 + index));
        directionLayout->addWidget(m_directions[size_t(index)]);
        connect(m_directions[size_t(index)], &QRadioButton::toggled, this, [this, index](bool on) {
            // A change of direction toggles two buttons, one off and one on, and only the one
            // going on acts. The rows are kept and drawn again, without a new comparison.
            if (on && m_sync != nullptr && m_sync->direction != index) {
                m_direction = index;
                m_sync->direction = index;
                ShowRows();
            }
        });
    }

    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    auto* optionsLayout = new QGridLayout(options);
    m_subfolders = OptionBox(options, "Include sub-folders", 1084);
    m_ignoreCase = OptionBox(options, "Ignore case", 1085);
    m_smaller = OptionBox(options, "Transfer smaller files", 1086);
    m_older = OptionBox(options, "Transfer older files", 1087);
    m_larger = OptionBox(options, "Transfer larger files", 1088);
    m_newer = OptionBox(options, "Transfer more recent files", 1089);
    optionsLayout->addWidget(m_subfolders, 0, 0);
    optionsLayout->addWidget(m_ignoreCase, 1, 0);
    optionsLayout->addWidget(m_smaller, 0, 1);
    optionsLayout->addWidget(m_larger, 1, 1);
    optionsLayout->addWidget(m_older, 0, 2);
    optionsLayout->addWidget(m_newer, 1, 2);
    const std::pair<QCheckBox*, uint32_t> bits[] = {
        {m_subfolders, CSynchroniser::kOptionSubfolders}, {m_ignoreCase, CSynchroniser::kOptionIgnoreCase},
        {m_smaller, CSynchroniser::kOptionSmaller},       {m_larger, CSynchroniser::kOptionLarger},
        {m_older, CSynchroniser::kOptionOlder},           {m_newer, CSynchroniser::kOptionNewer}};
    for (const auto& [box, bit] : bits) {
        // C++17 does not let a lambda capture a structured binding, so the bit is copied to a
        // plain variable first.
        const uint32_t option = bit;
        // A click, not a change made by the window itself.
        connect(box, &QCheckBox::clicked, this, [this, option](bool on) { OnOptionChanged(option, on); });
    }

    m_compare = new QPushButton(QStringLiteral("Compare"), this);
    m_compare->setObjectName(QStringLiteral("1091"));
    m_synchronize = new QPushButton(QStringLiteral("Synchronize"), this);
    m_synchronize->setObjectName(QStringLiteral("1090"));
    // Nothing has been compared yet; SetWorking enables the button when a comparison has ended.
    m_synchronize->setEnabled(false);
    m_close = new QPushButton(QStringLiteral("&Close"), this);
    DialogButtons::NameCancel(*m_close);
    m_help = new QPushButton(QStringLiteral("&Help"), this);
    m_help->setObjectName(QStringLiteral("9"));
    connect(m_compare, &QPushButton::clicked, this, [this] { OnCompare(); });
    connect(m_synchronize, &QPushButton::clicked, this, [this] { Synchronise(); });
    connect(m_close, &QPushButton::clicked, this, [this] { OnClose(); });
    connect(m_help, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl(m_app.HelpUrl(181000))); });

    m_list = new CSyncListCtrl(this);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* folders = new QGridLayout;
    folders->addWidget(new QLabel(QStringLiteral("Local folder:"), this), 0, 0);
    folders->addWidget(m_localLabel, 0, 1);
    folders->addWidget(new QLabel(QStringLiteral("Remote folder:"), this), 1, 0);
    folders->addWidget(m_remoteLabel, 1, 1);
    folders->setColumnStretch(1, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_compare, m_synchronize, m_close, m_help})
        buttons->addWidget(button);
    buttons->addStretch(1);
    auto* choices = new QVBoxLayout;
    choices->addLayout(folders);
    choices->addWidget(direction);
    choices->addWidget(options);
    auto* top = new QHBoxLayout;
    top->addLayout(choices, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);

    const std::pair<uint32_t, const char*> commands[5] = {
        {kCut, "Cu&t"}, {kCopy, "&Copy"}, {kPaste, "&Paste"}, {kDelete, "&Delete"}, {kUndo, "&Undo"}};
    const QKeySequence keys[5] = {QKeySequence::Cut, QKeySequence::Copy, QKeySequence::Paste,
                                  QKeySequence(Qt::Key_Delete), QKeySequence::Undo};
    // The two tables run in parallel: one index gives a command and its shortcut. UpdateCommands
    // relies on finding all five commands, so this loop must run before its first call.
    for (int index = 0; index < 5; ++index) {
        const uint32_t id = commands[index].first;
        auto* action = new QAction(QString::fromLatin1(commands[index].second), this);
        action->setData(id);
        action->setShortcut(keys[index]);
        // The shortcuts work only while the focus is in this window or its children, so Copy or
        // Delete pressed elsewhere in the program does not act on the rows.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, [this, id] { RunEdit(id); });
        addAction(action);
        m_actions[size_t(index)] = action;
    }
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdateCommands();
        // popup returns at once, so the menu must outlive this lambda and deletes itself on
        // closing. The actions belong to the window and are there for the next menu.
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (QAction* action : m_actions)
            menu->addAction(action);
        // The list reports the position in viewport coordinates, which begin below the header, so
        // it is mapped from the viewport and not from the list.
        menu->popup(m_list->viewport()->mapToGlobal(at));
    });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateCommands(); });
    // The clipboard can change from outside this window, so Paste follows its signal. With the
    // window as context, the connection ends when the window goes, although the clipboard lives
    // on.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdateCommands(); });
    UpdateCommands();
}

CSynchroniseWindow::~CSynchroniseWindow()
{
    // The callback holds a pointer to this window, and m_sync is destroyed only after this body.
    // Cutting it here keeps a late row change from reaching a window half taken down.
    if (m_sync != nullptr)
        m_sync->onRowChanged = nullptr;
}

QAction* CSynchroniseWindow::Action(uint32_t command) const
{
    // Each action carries its command in its data; an id outside the five gives null.
    for (QAction* action : m_actions) {
        if (action->data().toUInt() == command)
            return action;
    }
    return nullptr;
}

void CSynchroniseWindow::UpdateCommands()
{
    // Tested first in each condition below, so m_sync is not used while it is null.
    const bool idle = !m_working && m_sync != nullptr;
    const bool selected = idle && !m_list->selectedItems().isEmpty();
    Action(kCut)->setEnabled(selected);
    Action(kCopy)->setEnabled(selected);
    Action(kDelete)->setEnabled(selected);
    Action(kPaste)->setEnabled(idle && m_sync->CanPaste());
    Action(kUndo)->setEnabled(idle && m_sync->CanUndo());
}

void CSynchroniseWindow::OnUpdate(int code, int slot)
{
    if (code == CFtpDoc::kHintSynchronise)
        LoadFolders(slot);
}

void CSynchroniseWindow::LoadFolders(int slot)
{
    // Replacing m_sync now would destroy the synchroniser whose work is still on the call stack.
    if (m_working)
        return;
    m_slot = slot;
    QString localFolder;
    QString localFilter;
    // Only the folder and filter texts are wanted, so the listing is given back at once.
    if (CSortedFileList* listing = m_doc.GetLocalListing(localFolder, localFilter))
        listing->Release();
    // When the listing names no folder, the document's own local folder stands in.
    if (localFolder.isEmpty())
        localFolder = m_doc.GetLocalFolder();
    m_localFolderText = localFolder + localFilter;
    // Slots run from 0 to 9; the range is checked before the document is asked about the slot.
    const bool inUse = slot >= 0 && slot < 10 && m_doc.InUse(slot);
    if (!inUse) {
        // Without a session there is nothing to compare with. The local label is still filled,
        // while Compare and the edit commands end up disabled below.
        m_sync.reset();
        m_remoteFolderText.clear();
    } else {
        CFtpPersistentSession& session = m_doc.Session(slot);
        // The new synchroniser is filled through a local pointer and gets its callback last, so
        // row changes made while it loads do not reach the list.
        auto sync = std::make_unique<CSynchroniser>(session, m_app.HostTypes(), m_app.UserInterface());
        // Options that the session does not set stay as the boxes show them.
        sync->includeSubfolders = m_subfolders->isChecked();
        sync->ignoreCase = m_ignoreCase->isChecked();
        sync->transferSmaller = m_smaller->isChecked();
        sync->transferLarger = m_larger->isChecked();
        sync->transferOlder = m_older->isChecked();
        sync->transferNewer = m_newer->isChecked();
        sync->LoadFolders(localFolder, localFilter, session.m_currentFolder, session.Profile().remoteFilter);
        m_remoteFolderText = session.m_currentFolder + session.Profile().remoteFilter;
        m_sync = std::move(sync);
        m_sync->onRowChanged = [this](int row) {
            // A negative index stands for all the rows, any other for that row alone.
            if (row < 0)
                ShowRows();
            else
                ShowRow(row);
        };
    }
    // A comparison of the former folders does not count for these, so Synchronize waits for a new
    // one.
    m_compared = false;
    m_localLabel->setText(m_localFolderText);
    m_remoteLabel->setText(m_remoteFolderText);
    ShowOptions();
    m_list->clear();
    m_compare->setEnabled(m_sync != nullptr);
    m_synchronize->setEnabled(false);
    UpdateCommands();
}

// Copies the synchroniser's settings into the controls without starting their handlers. The radio
// buttons report through toggled, which setChecked raises, so their signals are blocked; the check
// boxes report through clicked, which setChecked does not raise.
void CSynchroniseWindow::ShowOptions()
{
    if (m_sync == nullptr)
        return;
    m_direction = m_sync->direction;
    for (int index = 0; index < 3; ++index) {
        const QSignalBlocker quiet(m_directions[size_t(index)]);
        m_directions[size_t(index)]->setChecked(index == m_direction);
    }
    m_subfolders->setChecked(m_sync->includeSubfolders);
    m_ignoreCase->setChecked(m_sync->ignoreCase);
    m_smaller->setChecked(m_sync->transferSmaller);
    m_larger->setChecked(m_sync->transferLarger);
    m_older->setChecked(m_sync->transferOlder);
    m_newer->setChecked(m_sync->transferNewer);
}

// The reverse of ShowOptions. When no direction button is checked, the synchroniser keeps the
// direction it has.
void CSynchroniseWindow::ReadOptions()
{
    if (m_sync == nullptr)
        return;
    for (int index = 0; index < 3; ++index) {
        if (m_directions[size_t(index)]->isChecked())
            m_sync->direction = index;
    }
    m_sync->includeSubfolders = m_subfolders->isChecked();
    m_sync->ignoreCase = m_ignoreCase->isChecked();
    m_sync->transferSmaller = m_smaller->isChecked();
    m_sync->transferLarger = m_larger->isChecked();
    m_sync->transferOlder = m_older->isChecked();
    m_sync->transferNewer = m_newer->isChecked();
}

void CSynchroniseWindow::ShowRow(int index)
{
    if (m_sync == nullptr || index < 0 || index >= int(m_sync->rows.size()))
        return;
    const CSynchroniser::Row& row = m_sync->rows[size_t(index)];
    m_list->SetRow(index, row, m_sync->GetRowStyle(row.code));
    // During work the list follows the row that has just changed; at rest the user's scroll
    // position is left alone.
    if (m_working)
        m_list->scrollToItem(m_list->topLevelItem(index));
}

void CSynchroniseWindow::ShowRows()
{
    if (m_sync == nullptr) {
        m_list->clear();
        return;
    }
    // Surplus items are removed from the end, the others are refilled in place and missing ones
    // are appended. With 5 items and 3 rows, items 4 and 3 go and items 0 to 2 are refilled.
    // takeTopLevelItem hands the item over to the caller, hence the delete.
    const int count = int(m_sync->rows.size());
    while (m_list->topLevelItemCount() > count)
        delete m_list->takeTopLevelItem(m_list->topLevelItemCount() - 1);
    for (int index = 0; index < count; ++index) {
        const CSynchroniser::Row& row = m_sync->rows[size_t(index)];
        m_list->SetRow(index, row, m_sync->GetRowStyle(row.code));
    }
}

void CSynchroniseWindow::SetStatus(const QString& text)
{
    // Calling an empty std::function throws, so a window whose frame gave no function skips the
    // message.
    if (setIdleMessage)
        setIdleMessage(text);
}

// Switches the controls between work and rest. Close stays enabled and reads Cancel, because
// OnClose is the way to stop the work. m_working has to be set before UpdateCommands, which reads
// it.
void CSynchroniseWindow::SetWorking(bool working, const QString& status)
{
    m_working = working;
    m_compare->setEnabled(!working && m_sync != nullptr);
    m_synchronize->setEnabled(!working && m_compared);
    m_close->setText(working ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
    for (QRadioButton* button : m_directions)
        button->setEnabled(!working);
    for (QCheckBox* box : {m_subfolders, m_ignoreCase, m_smaller, m_larger, m_older, m_newer})
        box->setEnabled(!working);
    SetStatus(status);
    UpdateCommands();
}

void CSynchroniseWindow::OnCompare()
{
    // Checked here and not left to the button's state, since OnOptionChanged and callers outside
    // the class come this way too.
    if (m_working || m_sync == nullptr)
        return;
    m_list->clear();
    RunWork(QStringLiteral("Comparing..."), [this] { m_sync->Compare(); }, true,
            QStringLiteral("Ready for synchronization"));
}

// Runs the given work on this thread between two SetWorking calls. The flag compares tells whether
// Synchronize may follow: true for a comparison, false for a synchronisation, whose rows are used
// up.
void CSynchroniseWindow::RunWork(const QString& status, const std::function<void()>& work,
                                 bool compares, const QString& endStatus)
{
    // The controls are read before they are disabled, so the work runs with what they show at this
    // moment.
    ReadOptions();
    m_compared = false;
    SetWorking(true, status);
    // The work pumps the messages: the window may go meanwhile (the program quits).
    const QPointer<CSynchroniseWindow> alive(this);
    work();
    // QPointer turns null when the window is destroyed. From then on no member may be touched, so
    // the function leaves without showing a result.
    if (alive == nullptr)
        return;
    // After a synchronisation, Synchronize waits for the next comparison.
    m_compared = compares;
    ShowRows();
    // m_compared must have its new value by now, because SetWorking takes the state of Synchronize
    // from it.
    SetWorking(false, endStatus);
}

void CSynchroniseWindow::Synchronise()
{
    if (m_working || m_sync == nullptr || !m_compared)
        return;
    RunWork(QStringLiteral("Synchronizing..."), [this] { m_sync->Synchronise(); }, false,
            QStringLiteral("Done"));
}

void CSynchroniseWindow::OnClose()
{
    // Cancel only asks the work to stop and leaves the window open. RunWork is still on the call
    // stack and restores the controls when the work returns; a later press then closes the window.
    if (m_working) {
        if (m_sync != nullptr)
            m_sync->Stop();
        return;
    }
    // Read before hideWindow runs the frame's code, since the flag lives in the synchroniser and
    // showEvent clears it.
    const bool synchronised = Synchronised();
    if (hideWindow)
        hideWindow();
    // The session may have closed since the folders were loaded, so the slot is tested again. The
    // remote folder is listed anew only if something was synchronised and the session has the
    // auto-refresh option.
    if (synchronised && m_slot >= 0 && m_doc.InUse(m_slot)) {
        CFtpPersistentSession& session = m_doc.Session(m_slot);
        if (session.Profile().optionFlags & CFtpPersistentSession::kOptionAutoRefresh)
            m_doc.ListRemoteFolder(session.m_currentFolder, 0, &session);
    }
}

void CSynchroniseWindow::OnOptionChanged(uint32_t bit, bool on)
{
    if (m_sync == nullptr || m_working)
        return;
    // All the settings are taken over, not just the clicked one, so the synchroniser agrees with
    // the boxes before it acts on the change.
    ReadOptions();
    if (bit == CSynchroniser::kOptionSubfolders) {
        // Another set of folders: the comparison runs again when it had rows.
        if (!m_sync->rows.empty()) {
            // These rows came from the other set of folders. When there were none, the option is
            // merely stored and counts from the next Compare.
            m_sync->rows.clear();
            m_list->clear();
            m_synchronize->setEnabled(false);
            OnCompare();
        }
        return;
    }
    // The pairs that exclude each other: the one just switched on stays.
    m_sync->OnOptionChanged(bit, on);
    // The synchroniser may have switched another option off, so the boxes are filled back from it.
    // ShowRows then fetches every row's style again under the new options.
    ShowOptions();
    ShowRows();
}

void CSynchroniseWindow::RunEdit(uint32_t command)
{
    if (m_sync == nullptr || m_working)
        return;
    // Taken before the command runs, because the indexes refer to the rows as they stand now.
    const std::vector<int> selected = m_list->SelectedRows();
    switch (command) {
    case kCopy:
        m_sync->Copy(selected);
        break;
    case kCut:
        m_sync->Cut(selected);
        break;
    case kDelete:
        m_sync->Delete(selected);
        break;
    case kPaste: {
        // The current item gives the place to paste at; without one the synchroniser gets -1.
        QTreeWidgetItem* focused = m_list->currentItem();
        const int at = focused != nullptr ? m_list->indexOfTopLevelItem(focused) : -1;
        const int before = int(m_sync->rows.size());
        m_sync->Paste(at);
        ShowRows();
        // With 7 rows and no current item, first is 7, the place just after the old rows. ShowRows
        // has to run before this so that the item exists; if nothing was added there, topLevelItem
        // gives null and the list does not scroll.
        const int first = at < 0 ? before : at;
        if (QTreeWidgetItem* item = m_list->topLevelItem(first))
            m_list->scrollToItem(item);
        break;
    }
    case kUndo:
        m_sync->Undo();
        break;
    default:
        break;
    }
    // Cut, Delete and Undo can shift the rows while ShowRows reuses the items, so an old selection
    // could stay on positions that now hold other rows.
    if (command != kCopy && command != kPaste) {
        m_list->clearSelection();
        ShowRows();
    }
    UpdateCommands();
}

void CSynchroniseWindow::showEvent(QShowEvent* event)
{
    // Cleared at each showing, so OnClose refreshes the remote folder only for work done since the
    // window last appeared.
    if (m_sync != nullptr)
        m_sync->synchronised = false;
    QWidget::showEvent(event);
    SizeColumns();
}

void CSynchroniseWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    SizeColumns();
}

void CSynchroniseWindow::SizeColumns()
{
    // Names and the result share the width; sizes and times start folded away.
    const int scrollBar = m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Room for a scroll bar is set aside whether or not one shows. A viewport of 647 with a bar of
    // 16 leaves 647 - 16 - 31 = 600, so each of the three wide columns gets 200; in a narrow
    // window they stop at 60.
    const int width = std::max(60, (m_list->viewport()->width() - scrollBar - kActionColumnWidth) / 3);
    const int widths[CSyncListCtrl::kColumns] = {width, 0, 0, kActionColumnWidth, width, 0, 0, width};
    for (int column = 0; column < CSyncListCtrl::kColumns; ++column)
        m_list->setColumnWidth(column, widths[column]);
}
