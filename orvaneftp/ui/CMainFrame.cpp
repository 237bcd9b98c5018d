/*
 * Builds the main window and links the document to what the user sees. The constructor creates the
 * client area, bars and menus, then restores the layout and gives the panes their first update.
 * Afterwards OnHint and OnLogLine pass the document's changes and log lines on to the views, while
 * a timer polls the status texts. The window also owns the focus ring over the four file panes,
 * the switch between the file area and the synchronise window, and the socket trace. Splitter
 * sizes are read at the start, settled on the first show and written back on closing.
 */
#include "orvaneftp/ui/CMainFrame.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/ui/CAboutDialog.h"
#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/ui/CDeleteDialog.h"
#include "orvaneftp/ui/CFilePaneView.h"
#include "orvaneftp/ui/CFtpPersistentData.h"
#include "orvaneftp/ui/CFtpToolBar.h"
#include "orvaneftp/ui/CMenuTextLoader.h"
#include "orvaneftp/ui/FtpCommandImages.h"
#include "orvaneftp/ui/RecentSessionsMenu.h"
#include "orvaneftp/ui/CLocalFileListView.h"
#include "orvaneftp/ui/CLocalFileTreeView.h"
#include "orvaneftp/ui/CProgramPropertiesSheet.h"
#include "orvaneftp/ui/CRemoteFileListView.h"
#include "orvaneftp/ui/CRemoteFileTreeView.h"
#include "orvaneftp/ui/COutputView.h"
#include "orvaneftp/ui/CSynchroniseWindow.h"
#include "orvaneftp/ui/CViewLogFiles.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "orvaneftp/engine/text/FtpStringIds.h"
#include "orvaneftp/ui/FtpUiStringIds.h"
#include "orvaneftp/engine/app/FtpCommandIds.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QShowEvent>
#include <QScreen>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <span>
#include <tuple>

namespace {

// The first window, before a placement is stored: five sixths of the screen's free area each
// way (640 by 480 at least), in its middle, for the four file panes to show whole names.
QRect FirstWindowRect()
{
    // Without a screen the area falls back to 640 by 480. A free area of 1920 by 1080 gives a
    // window of 1600 by 900; one of 600 by 400 is first raised to 640 by 480, then cut back to 600
    // by 400 by boundedTo.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 640, 480);
    const QSize size =
        QSize(std::max(640, area.width() * 5 / 6), std::max(480, area.height() * 5 / 6))
            .boundedTo(area.size());
    QRect rect(QPoint(0, 0), size);
    rect.moveCenter(area.center());
    return rect;
}

const QString kSettings = QStringLiteral("Settings");

// The numbers of a saved layout text ("%04d %04d ..."); empty when it has fewer.
QList<int> LayoutNumbers(const QString& text, int count)
{
    // One bad or negative number discards the whole text, so a caller gets either exactly count
    // numbers or an empty list and can fall back to its defaults. Numbers beyond count are
    // ignored.
    QList<int> numbers;
    const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() < count)
        return numbers;
    for (int index = 0; index < count; ++index) {
        bool ok = false;
        const int value = parts[index].toInt(&ok);
        if (!ok || value < 0)
            return {};
        numbers << value;
    }
    return numbers;
}

QString LayoutText(const QList<int>& numbers)
{
    // Four digits are a minimum width, not a limit: 75 becomes "0075" and 12000 stays as it is.
    // LayoutNumbers reads both back as decimal.
    QStringList parts;
    for (int value : numbers)
        parts << QString::asprintf("%04d", value);
    return parts.join(u' ');
}

// A sent block that carries a password: the trace shows the mask, never the secret.
bool IsSecretCommand(const char* data, int length)
{
    // The length is tested first because the block has a length and need not end in a zero byte.
    // The comparison ignores case, so "pass " matches too.
    return length >= 5 && QByteArray(data, 5).compare("PASS ", Qt::CaseInsensitive) == 0;
}

} // namespace

CMainFrame::CMainFrame(COrvaneftpApp& app, CFtpDoc& doc)
    : CPersistentFrame(app, QStringLiteral("FTP\\Window size"), FirstWindowRect()),
      m_app(app), m_doc(doc), m_services(this, this), m_commands(app, doc, this),
      m_idlePrompt(LoadResourceString(ftpuitext::Ready))
{
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowTitle(QStringLiteral("%1 %2").arg(QString::fromLatin1(COrvaneftpApp::kProductName),
                                               COrvaneftpApp::GetVersionText()));
    // The drive list is set up before CreateClientArea, which hands it to the local tree.
    m_drives.Init();
    m_drives.onDriveChanged = [this](int drive, const QString& root) {
        m_doc.OnDriveChanged(drive, root);
    };
    // The order matters: the splitters must exist before their sizes are restored, and the status
    // labels before UpdateStatusPanes writes to them.
    CreateClientArea();
    CreateStatusBar();
    CreateMenus();
    CreateToolBars();
    RestoreSplitterSizes();

    m_app.SetUserInterface(&m_services);
    // The timer has no Qt parent; the unique_ptr owns it. It polls the document twice a second, so
    // the status texts need no hints of their own.
    m_statusTimer = std::make_unique<QTimer>();
    QObject::connect(m_statusTimer.get(), &QTimer::timeout, this, [this] { UpdateStatusPanes(); });
    m_statusTimer->start(500);
    UpdateStatusPanes();
    // Comes last because the first pane updates and the reading of the local folder need the
    // finished window and the registered user interface.
    CreateFilePanes();
}

CMainFrame::~CMainFrame()
{
    // Child widgets are destroyed only in the base class destructor, and losing the focus there
    // would call RefreshPaneCaptions on a window whose own members are already gone.
    QObject::disconnect(m_focusWatch);
    m_drives.onDriveChanged = nullptr;
    // Cleared only if it is still this window's object, so an interface registered by someone else
    // stays in place.
    if (m_app.UserInterface() == &m_services)
        m_app.SetUserInterface(nullptr);
    // Override cursors form a stack for the whole application; every entry is popped so that no
    // busy cursor outlives the window.
    while (QApplication::overrideCursor() != nullptr)
        QApplication::restoreOverrideCursor();
}

void CMainFrame::CreateClientArea()
{
    // A QSplitter takes in children in the order they are created with it as parent, so the order
    // of construction here sets the layout: trees above lists, local left of remote, output at the
    // bottom.
    m_mainSplitter = new QSplitter(Qt::Vertical, this);
    m_mainSplitter->setObjectName(QStringLiteral("MainSplitter"));
    m_fileSplitter = new QSplitter(Qt::Horizontal, m_mainSplitter);
    m_fileSplitter->setObjectName(QStringLiteral("FileSplitter"));
    m_localSplitter = new QSplitter(Qt::Vertical, m_fileSplitter);
    m_remoteSplitter = new QSplitter(Qt::Vertical, m_fileSplitter);
    m_localTree = new CLocalFileTreeView(m_app, m_doc, *this, m_drives, m_localSplitter);
    m_localList = new CLocalFileListView(m_app, m_doc, *this, m_localSplitter);
    m_remoteTree = new CRemoteFileTreeView(m_app, m_doc, *this, m_remoteSplitter);
    m_remoteList = new CRemoteFileListView(m_app, m_doc, *this, m_remoteSplitter);
    // The order is the pane numbering used everywhere else: a side's list stands directly after
    // its tree, which the context menu relies on when it asks for pane + 1.
    m_panes = {m_localTree, m_localList, m_remoteTree, m_remoteList};
    m_output = new COutputView(m_doc, m_mainSplitter);
    // When the window is resized the file area takes the change and the output row keeps its
    // height.
    m_mainSplitter->setStretchFactor(0, 1);
    m_mainSplitter->setStretchFactor(1, 0);
    m_clientArea = new QStackedWidget(this);
    m_clientArea->addWidget(m_mainSplitter);
    m_syncWindow = new CSynchroniseWindow(m_app, m_doc, m_clientArea);
    // The synchronise window's state texts stand in the status bar while it is shown; a
    // comparison that ends after it closed leaves the bar as it is.
    m_syncWindow->setIdleMessage = [this](const QString& text) {
        if (IsSynchroniseWindowVisible())
            SetIdleMessage(text);
    };
    m_syncWindow->hideWindow = [this] {
        // The toggle works both ways, so without the test above a second request to hide would
        // show the window again.
        if (IsSynchroniseWindowVisible())
            ToggleSynchroniseWindow();
    };
    m_clientArea->addWidget(m_syncWindow);
    m_clientArea->setCurrentWidget(m_mainSplitter);
    setCentralWidget(m_clientArea);
}

void CMainFrame::CreateFilePanes()
{
    // The initial update of each pane: the local ones show the document's folder (read anew),
    // the remote ones their slots as the listings come.
    for (int index = 0; index < 4; ++index) {
        Pane(index)->OnUpdate(kHintAll, 0);
        RegisterFocusRing(FilePane(index), Pane(index)->RingControl());
    }
    m_doc.SetLocalFolder(m_doc.GetLocalFolder(), nullptr, true);
    // These two actions appear in no menu; adding them to the window itself is what makes F6 and
    // Shift+F6 work.
    auto* next = new QAction(this);
    next->setShortcut(QKeySequence(Qt::Key_F6));
    QObject::connect(next, &QAction::triggered, this, [this] { CycleFocus(false); });
    auto* previous = new QAction(this);
    previous->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
    QObject::connect(previous, &QAction::triggered, this, [this] { CycleFocus(true); });
    addActions({next, previous});
    m_focusWatch = QObject::connect(qApp, &QApplication::focusChanged, this,
                                    [this] { RefreshPaneCaptions(); });
}

CFilePaneView* CMainFrame::Pane(int index) const
{
    // The cast relies on CreateClientArea having stored only file pane views in m_panes. The index
    // is not checked, so callers must pass 0 to 3.
    return static_cast<CFilePaneView*>(m_panes[size_t(index)]);
}

void CMainFrame::RegisterFocusRing(FilePane pane, QWidget* control)
{
    if (pane >= 0 && pane < 4)
        m_ring[size_t(pane)] = control;
}

void CMainFrame::SetFocusIndex(int index)
{
    // Sets only the place from which CycleFocus goes on; the focus itself does not move. Numbers
    // outside the ring are ignored.
    if (index >= 0 && index < 4)
        m_ringIndex = index;
}

void CMainFrame::CycleFocus(bool backwards)
{
    // Adding 3 modulo 4 is one step back without a negative number: from 0 it gives 3, from 2 it
    // gives 1. An entry with no control still becomes the current index, but the focus stays where
    // it is.
    m_ringIndex = backwards ? (m_ringIndex + 3) % 4 : (m_ringIndex + 1) % 4;
    if (QWidget* control = m_ring[size_t(m_ringIndex)])
        control->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

void CMainFrame::RefreshPaneCaptions()
{
    // There is no focus widget when the application loses the focus, and then all captions turn
    // inactive.
    QWidget* focus = QApplication::focusWidget();
    for (int index = 0; index < 4; ++index) {
        CFilePaneView* pane = Pane(index);
        if (pane != nullptr)
            pane->SetCaptionActive(focus != nullptr && pane->isAncestorOf(focus));
    }
}

QList<QAction*> CMainFrame::FileContextActions(FilePane pane) const
{
    // A list: View, Run, Download, Upload, Cut, Copy, Paste, Delete, Rename, Properties, New
    // Folder, then the Edit menu's Undo, Select All, Select all files and Change Folder. A tree:
    // its own View and Refresh, and the commands of its side's list that work on the folder it
    // shows (New Folder, Change Folder).
    const bool tree = pane == kLocalTree || pane == kRemoteTree;
    static const uint32_t listIds[] = {
        CFilePaneView::kView,       CFilePaneView::kRun,       CFilePaneView::kDownload,
        CFilePaneView::kUpload,     CFilePaneView::kCut,       CFilePaneView::kCopy,
        CFilePaneView::kPaste,      CFilePaneView::kDelete,    CFilePaneView::kRename,
        CFilePaneView::kProperties, CFilePaneView::kNewFolder, CFilePaneView::kUndo,
        CFilePaneView::kSelectAll,  CFilePaneView::kSelectAllFiles, CFilePaneView::kChangeFolder};
    static const uint32_t treeIds[] = {CFilePaneView::kView, CFilePaneView::kNewFolder,
                                       CFilePaneView::kChangeFolder, CFilePaneView::kRefresh};
    CFilePaneView* view = Pane(pane);
    CFilePaneView* list = tree ? Pane(pane + 1) : view;
    QList<QAction*> actions;
    // The two arrays differ in length and thus in type, so both are wrapped in a span to let the
    // conditional choose between them.
    for (uint32_t id : tree ? std::span<const uint32_t>(treeIds) : std::span<const uint32_t>(listIds)) {
        QAction* action = view->PaneAction(id);
        // A tree borrows from its list any command it lacks, except View: the list's View would
        // act on the list's selection, not on the tree item.
        if (action == nullptr && id != CFilePaneView::kView)
            action = list->PaneAction(id);
        if (action != nullptr)
            actions << action;
    }
    return actions;
}

void CMainFrame::ShowFileContextMenu(FilePane pane, const QPoint& globalPosition)
{
    CFilePaneView* view = Pane(pane);
    const QList<QAction*> actions = FileContextActions(pane);
    if (actions.isEmpty())
        return;
    // A tree's menu borrows commands of its side's list.
    CFilePaneView* list = pane == kLocalTree || pane == kRemoteTree ? Pane(pane + 1) : view;
    // Sets which commands are enabled for the time of the menu. The list needs it as well when a
    // tree shows some of its commands.
    view->UpdateCommands();
    if (list != view)
        list->UpdateCommands();
    // Shown without a nested event loop; the commands are enabled again when it closes.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("147"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction* action : actions) {
        const uint32_t id = action->data().toUInt();
        // Separators stand before Undo and Refresh, unless one of them opens the menu, and after
        // Run, Upload and Download. A tree with all its commands thus shows View, New Folder and
        // Change Folder, a line, then Refresh.
        if ((id == CFilePaneView::kUndo || id == CFilePaneView::kRefresh) && action != actions.first())
            menu->addSeparator();
        menu->addAction(action);
        if (id == CFilePaneView::kRun || id == CFilePaneView::kUpload
            || id == CFilePaneView::kDownload)
            menu->addSeparator();
    }
    DecorateMenu(menu, 147);
    if (actions.first()->isEnabled())
        menu->setDefaultAction(actions.first());
    // The enabled states must not outlast the menu, since a disabled QAction ignores its shortcut
    // too. The zero timer puts this off until the event loop runs again, because the menu hides
    // before it triggers the chosen action. With the view as context, the call is dropped if the
    // view is gone.
    QObject::connect(menu, &QMenu::aboutToHide, view, [view, list] {
        QTimer::singleShot(0, view, [view, list] {
            view->EnableAll();
            list->EnableAll();
        });
    });
    menu->popup(globalPosition);
}

void CMainFrame::CreateStatusBar()
{
    // The prompt label has the stretch factor and fills the free width; the four panes after it
    // are permanent widgets at the right end. Plain text format keeps any markup in a text from
    // being interpreted.
    m_statusPanes[0] = new QLabel(m_idlePrompt, this);
    m_statusPanes[0]->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(m_statusPanes[0], 1);
    const uint16_t ids[4] = {ftpuitext::StatusRestart, ftpuitext::StatusPassive,
                               ftpuitext::StatusBinary, ftpuitext::StatusCounter};
    for (int index = 0; index < 4; ++index) {
        auto* pane = new QLabel(this);
        pane->setObjectName(QString::number(ids[index]));
        pane->setTextFormat(Qt::PlainText);
        pane->setFrameShape(QFrame::Panel);
        pane->setFrameShadow(QFrame::Sunken);
        pane->setAlignment(Qt::AlignCenter);
        // The width is taken from the resource text plus 10 pixels, so a pane keeps its place
        // while its text is empty or shorter than that.
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(LoadResourceString(ids[index]))
                              + 10);
        statusBar()->addPermanentWidget(pane);
        // Shifted by one because index 0 holds the prompt.
        m_statusPanes[size_t(index + 1)] = pane;
    }
}

void CMainFrame::RestoreSplitterSizes()
{
    // The reference size of a first start: the first window less its frame and bars.
    const int width = this->width() - 20;
    const int height = this->height() - 46;
    // The saved texts hold two column widths, and five row heights: local tree, local list, remote
    // tree, remote list and the whole file area. SaveSplitterSizes must write them in this order.
    QList<int> columns = LayoutNumbers(m_app.FtpString(kSettings, QStringLiteral("Columns")), 2);
    if (columns.isEmpty())
        columns = {width / 2, width / 2};
    QList<int> rows = LayoutNumbers(m_app.FtpString(kSettings, QStringLiteral("Rows")), 5);
    if (rows.isEmpty()) {
        // Leaves 100 pixels for the output. With a window height of 746, height is 700, each of
        // the four panes gets 300, the file area 600 and the output 100.
        const int half = (height - 100) / 2;
        rows = {half, half, half, half, height - 100};
    }
    m_fileSplitter->setSizes(columns);
    m_localSplitter->setSizes({rows[0], rows[1]});
    m_remoteSplitter->setSizes({rows[2], rows[3]});
    m_mainSplitter->setSizes({rows[4], std::max(0, height - rows[4])});
    // The output row gets what the window leaves below the file area once its height is known.
    m_pendingFileRows = rows[4];
}

void CMainFrame::showEvent(QShowEvent* event)
{
    CPersistentFrame::showEvent(event);
    // A negative value means the layout has been settled, so showing the window again later leaves
    // the user's sizes alone.
    if (m_pendingFileRows < 0)
        return;
    const int fileRows = m_pendingFileRows;
    m_pendingFileRows = -1;
    // Activating the layout makes the splitter take its real height now; without it the height
    // read below could be the one from before the layout ran.
    if (layout() != nullptr)
        layout()->activate();
    const int total = m_mainSplitter->height();
    if (total <= 0)
        return;
    // A window smaller than the one that saved the layout keeps the output row it had, in part.
    const int output = fileRows <= total ? total - fileRows : std::min(100, total / 3);
    // With 600 saved file rows, a splitter height of 680 leaves 80 for the output. A height of 240
    // is less than 600, so the output gets the smaller of 100 and 80, which is 80.
    m_mainSplitter->setSizes({total - output, output});
}

void CMainFrame::SaveSplitterSizes()
{
    const QList<int> columns = m_fileSplitter->sizes();
    const QList<int> local = m_localSplitter->sizes();
    const QList<int> remote = m_remoteSplitter->sizes();
    const QList<int> main = m_mainSplitter->sizes();
    m_app.WriteFtpString(kSettings, QStringLiteral("Columns"), LayoutText(columns));
    // An output row folded away is saved as a file area of full height, which leaves it no rows
    // when the window is next shown at the same size. Here value() gives 0 for a size that is not
    // there.
    m_app.WriteFtpString(kSettings, QStringLiteral("Rows"),
                         LayoutText({local.value(0), local.value(1), remote.value(0),
                                     remote.value(1), main.value(0)}));
}

bool CMainFrame::IsOutputLogVisible() const
{
    // There is no separate flag: the output counts as hidden when its splitter size is 0, which
    // also covers a user dragging it shut.
    return m_mainSplitter->sizes().value(1) > 0;
}

void CMainFrame::OnViewLogFiles()
{
    // The open logs are shown as they stand now, their last lines included.
    CSessionLogFiles& logs = m_doc.SessionLogs();
    logs.Flush();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The callback tells the dialog whether a path belongs to a log that is still open in some
    // slot. It holds a reference to the document's logs, which is valid because the dialog ends
    // within this method.
    CViewLogFiles dialog(m_app, [&logs](const QString& path) {
        for (int slot = 0; slot < CSessionLogFiles::kSlots; ++slot) {
            if (logs.IsOpen(slot) && logs.FileName(slot) == path)
                return true;
        }
        return false;
    }, this);
    // The wait cursor covers only the building of the dialog and has to go before DoModal blocks.
    QApplication::restoreOverrideCursor();
    dialog.DoModal();
}

void CMainFrame::OnPreferences()
{
    CGeneralPropertyPage::ToolBar toolBar;
    // Without a standard bar the three functions stay empty. The toggle goes through the View
    // command's action, so the sheet takes the same path as the menu.
    if (m_standardBar != nullptr) {
        toolBar.isVisible = [this] { return IsToolBarVisible(); };
        toolBar.toggle = [this] { Action(ftpcommand::ViewToolbar)->trigger(); };
        toolBar.customize = [this] { m_standardBar->Customize(); };
    }
    CProgramPropertiesSheet sheet(m_app, toolBar, this, 0);
    sheet.DoModal();
}

void CMainFrame::ToggleOutputLog()
{
    QList<int> sizes = m_mainSplitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (sizes.value(1) > 0) {
        // The height is stored before folding so that the next call can bring it back. Sizes of
        // 600 and 150 become 750 and 0, then 600 and 150 again.
        m_app.WriteFtpInt(kSettings, QStringLiteral("LogPane_cy"), sizes.value(1));
        m_mainSplitter->setSizes({total, 0});
    } else {
        // Limited to the total because the window may have shrunk since the height was stored; 100
        // is used if none was.
        const int height = std::min(total, m_app.FtpInt(kSettings, QStringLiteral("LogPane_cy"), 100));
        m_mainSplitter->setSizes({std::max(0, total - height), height});
    }
}

void CMainFrame::SetIdleMessage(const QString& text)
{
    // Kept in the member as well as the label, which CreateStatusBar fills from it.
    m_idlePrompt = text;
    m_statusPanes[0]->setText(text);
}

void CMainFrame::UpdateStatusPanes()
{
    const int slot = m_doc.ActiveSlot();
    // The slot is negative when no session is active, so it is tested before the document is asked
    // about it. Without a session in use all four texts are empty.
    const bool inUse = slot >= 0 && m_doc.InUse(slot);
    const QString texts[4] = {inUse ? m_doc.StatusRestartText() : QString(),
                              inUse ? m_doc.StatusPassiveText() : QString(),
                              inUse ? m_doc.StatusModeText() : QString(),
                              inUse ? m_doc.StatusBytesText() : QString()};
    for (int index = 0; index < 4; ++index) {
        // Most ticks change nothing; comparing first saves needless label updates.
        if (m_statusPanes[size_t(index + 1)]->text() != texts[index])
            m_statusPanes[size_t(index + 1)]->setText(texts[index]);
    }
    if (m_standardBar != nullptr)
        m_standardBar->RefreshTransferModeTip();
}

bool CMainFrame::IsSynchroniseWindowVisible() const
{
    return m_clientArea->currentWidget() == m_syncWindow;
}

void CMainFrame::ToggleSynchroniseWindow()
{
    if (IsSynchroniseWindowVisible()) {
        m_clientArea->setCurrentWidget(m_mainSplitter);
        // The synchronise window may have left its own state text in the bar, so leaving it puts
        // the standard prompt back.
        SetIdleMessage(LoadResourceString(ftpuitext::Ready));
        return;
    }
    // Made current before the hint goes out, because the setIdleMessage callback drops any text
    // that comes while the window is not the one shown.
    m_clientArea->setCurrentWidget(m_syncWindow);
    const int slot = m_doc.ActiveSlot();
    m_doc.UpdateViews(CFtpDoc::kHintSynchronise, slot);
    // Only a session with the automatic refresh option has its remote list read again when the
    // window opens.
    if (slot >= 0 && m_doc.InUse(slot)
        && (m_doc.Session(slot).Profile().optionFlags & CFtpPersistentSession::kOptionAutoRefresh))
        m_doc.RefreshRemoteList();
}

void CMainFrame::OnHint(FtpViewHint hint, int slot)
{
    // Each hint goes to every view, and a view picks out the ones that concern it. The title comes
    // last and is brought up to date whatever the hint was.
    m_output->OnUpdate(hint, slot);
    m_syncWindow->OnUpdate(hint, slot);
    for (int index = 0; index < 4; ++index) {
        if (Pane(index) != nullptr)
            Pane(index)->OnUpdate(hint, slot);
    }
    UpdateTitle();
}

void CMainFrame::UpdateTitle()
{
    // Asked for with every reply line: the program's part is made once.
    static const QString program = QStringLiteral("%1 %2").arg(
        QString::fromLatin1(COrvaneftpApp::kProductName), COrvaneftpApp::GetVersionText());
    QString title = program;
    const int slot = m_doc.ActiveSlot();
    // An active session puts its title first, as in "title - program version"; otherwise the
    // program's part stands alone.
    if (slot >= 0 && m_doc.InUse(slot) && !m_doc.Title().isEmpty())
        title = m_doc.Title() + QStringLiteral(" - ") + title;
    setWindowTitle(title);
}

CSessionLogFiles& CMainFrame::SessionLogs()
{
    return m_doc.SessionLogs();
}

void CMainFrame::OnLogLine(int kind, int slot, const QString& text)
{
    // The parent has had the line already (the message window passes it on first).
    m_output->AddLine(slot, kind, text);
    // Only replies, errors and status lines refresh the title; the other kinds of line just go to
    // the output.
    if (kind == kLogReply || kind == kLogError || kind == kLogStatus)
        UpdateTitle();
}

void CMainFrame::OnRequestStarted(int slot)
{
    m_output->ScrollToEnd(slot);
    // One busy cursor however many requests start before one ends (a transfer's blocking
    // requests end without a message); the end of a request takes it away.
    if (slot == m_doc.ActiveSlot() && QApplication::overrideCursor() == nullptr)
        QApplication::setOverrideCursor(Qt::BusyCursor);
}

bool CMainFrame::ConfirmDelete(const QStringList& names)
{
    CDeleteDialog dialog(names, this);
    // Blocks until the dialog is closed; any result other than Accepted counts as a refusal.
    return dialog.DoModal() == QDialog::Accepted;
}

void CMainFrame::TraceSocketData(char direction, int socket, const char* data, int length)
{
    // Comes first so that no block is examined while nothing is being recorded.
    if (!m_trace.IsActive() || m_trace.IsPaused())
        return;
    // Only '<' means received; any other direction character is taken as sent. The password test
    // applies to sent blocks alone, and for those WriteHidden gets neither the data nor its
    // length.
    const auto kind = direction == '<' ? CSocketTrace::Kind::Received : CSocketTrace::Kind::Sent;
    if (kind == CSocketTrace::Kind::Sent && IsSecretCommand(data, length))
        m_trace.WriteHidden(kind, socket);
    else
        m_trace.Write(kind, socket, data, length);
}

int CMainFrame::StartTrace(const QString& path, bool binary, bool append)
{
    const QString product = QString::fromLatin1(COrvaneftpApp::kProductName);
    // The compiler pads a day below 10 with an extra space in __DATE__; simplified() reduces it to
    // one.
    const QString firstLine =
        FormatString(LoadResourceString(ftptext::ReleaseBuilt), product, COrvaneftpApp::GetVersionText(),
                     QStringLiteral(__DATE__).simplified(), QStringLiteral(__TIME__));
    // Returns 0 on success, otherwise a cause that OnTraceSocket turns into text with
    // OpenFailureText.
    return m_trace.Open(path, firstLine, binary, append);
}

void CMainFrame::OnTraceSocket()
{
    // The command is a switch: a running trace is stopped, and in any other state the user is
    // asked for a file.
    if (m_trace.IsActive() && !m_trace.IsPaused()) {
        m_trace.Stop();
        return;
    }
    const QString section = QStringLiteral("Configuration");
    int binary = m_app.FtpInt(section, QStringLiteral("TraceFileBinary"), -1);
    // The -1 stands for a setting not yet made. Binary is then chosen and written back, so the
    // entry exists from then on.
    if (binary == -1) {
        m_app.WriteFtpInt(section, QStringLiteral("TraceFileBinary"), 1);
        binary = 1;
    }
    const QString defaultFile =
        m_app.GetDataPath() + (binary ? QStringLiteral("orvaneftp.trc") : QStringLiteral("orvaneftp.txt"));
    QString filter = LoadResourceString(binary ? ftpuitext::BinaryTraceFilter : ftpuitext::TextTraceFilter);
    // The resource alternates descriptions and patterns between bars. Parts 0 and 2, the two
    // descriptions, are joined with ";;" as Qt expects.
    filter = filter.split(u'|', Qt::SkipEmptyParts).value(0) + QStringLiteral(";;")
             + filter.split(u'|', Qt::SkipEmptyParts).value(2);
    // The dialog's own overwrite question is turned off because the one below also offers to
    // append.
    const QString path = QFileDialog::getSaveFileName(this, LoadResourceString(ftpuitext::SelectTraceFile), defaultFile,
                                                      filter, nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return;
    bool append = false;
    if (QFileInfo::exists(path)) {
        const int answer =
            platform::messageBox(FormatString(LoadResourceString(ftpuitext::TraceFileExists), path), QString(),
                                 platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION, this);
        if (answer == platform::IDCANCEL)
            return;
        // No keeps the file and appends to it, Yes opens it without append, and Cancel leaves
        // before anything is opened.
        append = answer == platform::IDNO;
    }
    const int cause = StartTrace(path, binary != 0, append);
    if (cause != 0)
        platform::messageBox(FormatString(LoadResourceString(ftpuitext::TraceFileNotOpened), m_trace.OpenFailureText(cause)),
                             QString(), platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Each connected session is asked for and closed first; the user may keep the window.
    if (!m_commands.CanCloseFrame()) {
        event->ignore();
        return;
    }
    // The bar states and splitter sizes are stored only from a window on screen, and only once the
    // close has been agreed to.
    if (isVisible()) {
        if (m_standardBar != nullptr)
            m_toolBars->SaveBarState(m_barStateSection, m_standardBar->isVisible());
        m_toolBars->SaveToolBars();
        SaveSplitterSizes();
    }
    CPersistentFrame::closeEvent(event);
}
