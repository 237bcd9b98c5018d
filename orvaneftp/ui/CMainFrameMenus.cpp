// CMainFrame: its menus and toolbars, and the commands they run.

#include "orvaneftp/ui/CMainFrame.h"

#include "common/ErrorText.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/ui/CAboutDialog.h"
#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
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
#include "orvaneftp/ui/FtpUiStringIds.h"
#include "orvaneftp/engine/app/FtpCommandIds.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QShowEvent>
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

// Builds the frame's menu bar and Standard toolbar and carries out the commands chosen from them.
// CreateMenus makes the items and records them in m_actions by command id; a toolbar button goes
// through RunToolBarCommand, which finds the same item with Action and triggers it, so m_actions
// must be filled before a button can reach a menu command. Item states are not kept current while
// a menu is closed: they are worked out on aboutToShow, and items with a rule are enabled again
// after the menu hides. Pane commands in Edit and View are forwarded to the pane at m_ringIndex.
void CMainFrame::CreateMenus()
{
    // Each item runs only while its rule allows, whether chosen from its menu, by its key or
    // from the toolbar; a menu shows its items enabled by their rules.
    auto add = [this](QMenu* menu, const QString& text, uint32_t id, auto handler,
                      const QKeySequence& keys = QKeySequence(),
                      std::function<bool()> rule = nullptr) {
        QAction* action = menu->addAction(text);
        // The Edit and View update handlers read this id back with data().toUInt() to find the
        // matching action of the focused pane, so it must be the pane's own command id for those
        // items.
        action->setData(id);
        action->setObjectName(QString::number(id));
        // The command's prompt (its string's text before the line break) is the menu help the
        // status bar shows while the item is highlighted.
        if (id <= 0xFFFF)
            action->setStatusTip(LoadResourceString(uint16_t(id)).section(u'\n', 0, 0));
        // One item per id: adding a second item with the same id would replace the first here, and
        // Action and the toolbar would then reach the later one.
        m_actions[id] = action;
        if (!keys.isEmpty())
            action->setShortcut(keys);
        // The rule is asked again at the moment of triggering because the enabled state can't be
        // relied on: outside an open menu the item stays enabled for its key even when its command
        // is not allowed.
        QObject::connect(action, &QAction::triggered, this, [handler, rule] {
            if (!rule || rule())
                handler();
        });
        if (rule) {
            // The action is the context object of the connection, so the update ends with the
            // action and the lambda never touches a deleted one.
            QObject::connect(menu, &QMenu::aboutToShow, action,
                             [action, rule] { action->setEnabled(rule()); });
            // Keys reach the item whatever the menu showed last.
            QObject::connect(menu, &QMenu::aboutToHide, action, [action] {
                // Qt ignores the shortcut of a disabled action. If Save was greyed because nothing
                // had changed, Ctrl+S would stay dead after a later change until the menu opened
                // again. The zero timer puts the enabling off until control is back in the event
                // loop, after the hide has been dealt with.
                QTimer::singleShot(0, action, [action] { action->setEnabled(true); });
            });
        }
        return action;
    };
    // Evaluated at each call, so the items that share it follow a change of the active session
    // without being told.
    const auto inUse = [this] { return m_commands.ActiveInUse(); };
    // A transfer mode item, checked as the active session has the mode.
    const auto addMode = [this, add, inUse](QMenu* menu, uint32_t id, const char* text,
                                            uint32_t bits, const QKeySequence& keys) {
        // The handler refreshes the status panes right after the mode is set, since they are
        // filled from the active session. The rule is inUse, so a mode key does nothing without a
        // session.
        QAction* item = add(menu, QString::fromLatin1(text), id, [this, bits] {
            m_doc.SetTransferMode(bits);
            UpdateStatusPanes();
        }, keys, inUse);
        item->setCheckable(true);
        // Qt flips a checkable item on a click by itself, so the mark is set again from the
        // session's option flags at each opening. ActiveInUse is tested first, which keeps Session
        // from being asked about a slot not in use; without a session the item is shown unchecked.
        QObject::connect(menu, &QMenu::aboutToShow, item, [this, item, bits] {
            item->setChecked(m_commands.ActiveInUse()
                             && (m_doc.Session(m_doc.ActiveSlot()).Profile().optionFlags & bits) != 0);
        });
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    add(file, QStringLiteral("&New"), CSessionCommands::kNew, [this] { m_commands.New(); },
        QKeySequence(Qt::CTRL | Qt::Key_N), [this] { return m_commands.CanConnect(); });
    add(file, QStringLiteral("&Open..."), CSessionCommands::kOpen, [this] { m_commands.Open(); },
        QKeySequence(Qt::CTRL | Qt::Key_O), [this] { return m_commands.CanConnect(); });
    // Save needs a changed session, while Save As needs just one in use, so an unchanged session
    // can still be written under another name.
    add(file, QStringLiteral("&Save"), CSessionCommands::kSave, [this] { m_commands.Save(false); },
        QKeySequence(Qt::CTRL | Qt::Key_S), [this] { return m_commands.ActiveChanged(); });
    add(file, QStringLiteral("Save &As..."), CSessionCommands::kSaveAs,
        [this] { m_commands.Save(true); }, QKeySequence(), inUse);
    file->addSeparator();
    add(file, QStringLiteral("&Connect..."), CSessionCommands::kConnect,
        [this] { m_commands.Connect(); }, QKeySequence(), [this] { return m_commands.CanConnect(); });
    add(file, QStringLiteral("&Disconnect"), CSessionCommands::kDisconnect,
        [this] { m_doc.Disconnect(); }, QKeySequence(), [this] { return m_commands.ActiveConnected(); });
    // Offered for a session that still holds its slot but has no connection. The in-use test comes
    // first because the slot's session is read after it.
    add(file, QStringLiteral("&Reconnect"), CSessionCommands::kReconnect,
        [this] { m_doc.ReconnectActive(); }, QKeySequence(),
        [this] {
            return m_commands.ActiveInUse() && !m_doc.Session(m_doc.ActiveSlot()).IsConnected();
        });
    add(file, QStringLiteral("Cl&ose"), CSessionCommands::kClose, [this] { m_commands.Close(); },
        QKeySequence(), inUse);
    file->addSeparator();
    add(file, QStringLiteral("&Properties"), CSessionCommands::kProperties,
        [this] { m_commands.Properties(); }, QKeySequence(Qt::ALT | Qt::Key_Return), inUse);
    // Unlike Command in the Commands menu, this does not ask for a session in use: a script may
    // start without one, but not while another script or a request of the active slot runs.
    add(file, QStringLiteral("R&un Script..."), CSessionCommands::kRunScript,
        [this] { m_commands.RunScript(); }, QKeySequence(),
        [this] { return !m_commands.ActiveScriptRuns() && !m_commands.ActiveBusy(); });
    file->addSeparator();
    // These two set the same mode bits as the items in the Commands menu, so both places show the
    // same mark. They are given no keys here: Qt treats a shortcut held by two active actions as
    // ambiguous and would trigger neither.
    addMode(file, ftpcommand::ActionBinaryMode, "&Binary mode", CFtpDoc::kModeBinary, QKeySequence());
    addMode(file, ftpcommand::ActionTextMode, "&Text mode", CFtpDoc::kModeText, QKeySequence());
    file->addSeparator();
    // This item has an empty handler and serves as the anchor that RecentSessionsMenu is given. A
    // chosen session comes back through the callback as a command number, which the document
    // resolves.
    QAction* recent = add(file, QStringLiteral("Recent sessions"), CRecentSessionList::kFirstCommand,
                          [] {});
    new RecentSessionsMenu(*file, *recent, m_app.RecentSessions(),
                           [this](uint32_t command) { m_doc.OnRecentSession(command); });
    file->addSeparator();
    // Exit goes through close(), so closeEvent runs just as it does when the window is closed by
    // its title bar.
    add(file, QStringLiteral("E&xit"), CFtpDoc::kCommandExit, [this] { close(); });

    // The focused pane's editing commands, from the menu bar; Change Folder also from Ctrl+L, the
    // key file managers give to typing a folder.
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    // Collected so that the two handlers below can update the items together; the lambdas take
    // copies of the list, as this one ends with the method.
    QList<QAction*> editItems;
    const std::tuple<uint32_t, const char*, QKeySequence> editCommands[] = {
        {CFilePaneView::kUndo, "&Undo", QKeySequence()},
        {CFilePaneView::kSelectAll, "Select &All", QKeySequence()},
        {CFilePaneView::kSelectAllFiles, "Select all &files", QKeySequence()},
        {CFilePaneView::kRename, "Rena&me", QKeySequence()},
        {CFilePaneView::kNewFolder, "&New Folder", QKeySequence()},
        {CFilePaneView::kView, "&View", QKeySequence()},
        {CFilePaneView::kRun, "&Run", QKeySequence()},
        {CFilePaneView::kChangeFolder, "C&hange Folder...", QKeySequence(Qt::CTRL | Qt::Key_L)}};
    for (const auto& [id, text, keys] : editCommands) {
        // A plain copy, because a lambda could not capture a structured binding before C++20.
        const uint32_t command = id;
        // The pane is looked up when the item is triggered, not here, so one item serves whichever
        // pane then holds the ring position. A pane without the command gives null and nothing
        // happens.
        editItems << add(edit, QString::fromLatin1(text), id, [this, command] {
            if (QAction* action = Pane(m_ringIndex)->PaneAction(command))
                action->trigger();
        }, keys);
    }
    QObject::connect(edit, &QMenu::aboutToShow, this, [this, editItems] {
        CFilePaneView* pane = Pane(m_ringIndex);
        // The order matters: UpdateCommands works out which commands the pane allows now, the loop
        // copies that state to the menu items, and EnableAll then frees the pane's own actions
        // again. Copying after EnableAll would lose the greyed state.
        pane->UpdateCommands();
        for (QAction* item : editItems) {
            QAction* action = pane->PaneAction(item->data().toUInt());
            item->setEnabled(action != nullptr && action->isEnabled());
        }
        pane->EnableAll();
    });
    // These items were added without a rule, so add made no such handler for them; without this
    // one, Ctrl+L would stay dead after the menu had shown Change Folder greyed. The list's first
    // item serves as the timer's context.
    QObject::connect(edit, &QMenu::aboutToHide, this, [editItems] {
        QTimer::singleShot(0, editItems.front(), [editItems] {
            for (QAction* item : editItems)
                item->setEnabled(true);
        });
    });

    QMenu* commands = menuBar()->addMenu(QStringLiteral("&Commands"));
    // Upload and Download are the local and the remote list's, whichever pane has the focus.
    const auto listCommand = [](CFilePaneView* pane, uint32_t id, bool run) {
        // Serves as both rule and handler: with run false it just reports whether the list allows
        // the command, with run true it also triggers it. A pane without the action counts as not
        // allowed. The state is read between UpdateCommands and EnableAll, because after EnableAll
        // it no longer tells anything.
        QAction* action = pane->PaneAction(id);
        if (action == nullptr)
            return false;
        pane->UpdateCommands();
        const bool enabled = action->isEnabled();
        if (enabled && run)
            action->trigger();
        pane->EnableAll();
        return enabled;
    };
    // A press of Ctrl+U calls listCommand twice: first as the rule, with run false, and if that
    // returns true as the handler, which checks the state once more before triggering.
    add(commands, QStringLiteral("&Upload"), CSessionCommands::kUpload,
        [this, listCommand] { listCommand(m_localList, CFilePaneView::kUpload, true); },
        QKeySequence(Qt::CTRL | Qt::Key_U),
        [this, listCommand] { return listCommand(m_localList, CFilePaneView::kUpload, false); });
    add(commands, QStringLiteral("&Download"), CSessionCommands::kDownload,
        [this, listCommand] { listCommand(m_remoteList, CFilePaneView::kDownload, true); },
        QKeySequence(Qt::CTRL | Qt::Key_D),
        [this, listCommand] { return listCommand(m_remoteList, CFilePaneView::kDownload, false); });
    commands->addSeparator();
    // Ctrl+A stays the lists' Select All.
    const std::tuple<uint32_t, const char*, uint32_t, QKeySequence> modes[] = {
        {CSessionCommands::kModeText, "Te&xt", CFtpDoc::kModeText, QKeySequence(Qt::CTRL | Qt::Key_T)},
        {CSessionCommands::kModeAuto, "&Automatic", CFtpDoc::kModeAuto, QKeySequence()},
        {CSessionCommands::kModeBinary, "&Binary", CFtpDoc::kModeBinary,
         QKeySequence(Qt::CTRL | Qt::Key_B)}};
    // Sets each item up with its own mode bits and key; the marks are independent tests of the
    // flags, not an exclusive action group.
    for (const auto& [id, text, mode, keys] : modes)
        addMode(commands, id, text, mode, keys);
    add(commands, QStringLiteral("Toggle &Passive (PASV) mode"), CSessionCommands::kPassive,
        [this] { m_doc.TogglePassive(); }, QKeySequence(), inUse);
    commands->addSeparator();
    add(commands, QStringLiteral("&Command..."), CSessionCommands::kCommand,
        [this] { m_commands.SendCommand(); }, QKeySequence(),
        [this] { return m_commands.ActiveInUse() && !m_commands.ActiveBusy(); });
    // Needs just a session in use, not an idle one, so that it stays available while a request is
    // running.
    add(commands, QStringLiteral("&Stop"), CSessionCommands::kStop, [this] { m_commands.Stop(); },
        QKeySequence(), inUse);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    // Kept in a member because the update handler at the end of the View menu sets its mark.
    // Without a toolbar a click changes nothing, though Qt still flips the mark; the next opening
    // clears it again, since IsToolBarVisible is then false.
    m_toolBarAction = add(view, QStringLiteral("&Toolbar"), ftpcommand::ViewToolbar, [this] {
        if (m_standardBar != nullptr)
            m_standardBar->setVisible(!m_standardBar->isVisible());
    });
    m_toolBarAction->setCheckable(true);
    m_statusBarAction = add(view, QStringLiteral("&Status Bar"), ftpcommand::ViewStatusBar,
                            [this] { statusBar()->setVisible(!statusBar()->isVisible()); });
    m_statusBarAction->setCheckable(true);
    m_outputLogAction = add(view, QStringLiteral("&Output Log"), ftpcommand::ViewOutputLog, [this] { ToggleOutputLog(); });
    m_outputLogAction->setCheckable(true);
    add(view, QStringLiteral("&Queues"), CSessionCommands::kQueues, [this] { m_commands.Queues(); });
    add(view, QStringLiteral("Log &Files"), kCommandLogFiles, [this] { OnViewLogFiles(); });
    add(view, QStringLiteral("&Preferences"), kCommandPreferences, [this] { OnPreferences(); });
    m_syncAction = add(view, QStringLiteral("  S&ynchronize"), CSessionCommands::kSynchronize,
                       [this] { ToggleSynchroniseWindow(); });
    m_syncAction->setCheckable(true);
    view->addSeparator();
    m_traceAction = add(view, QStringLiteral("&Trace Socket"), ftpcommand::ViewTraceSocket, [this] { OnTraceSocket(); });
    m_traceAction->setCheckable(true);
    // The active pane's view modes, order and refresh.
    view->addSeparator();
    QMenu* arrange = nullptr;
    QList<QAction*> paneItems;
    // The entry with id 0 is no command but the place where the submenu starts. Order therefore
    // decides where an item goes: Details, before it, lands in View; by Name, after it, in Arrange
    // Icons; Refresh is excepted and returns to View.
    const std::pair<uint32_t, const char*> items[] = {
        {CFilePaneView::kLargeIcons, "Lar&ge Icons"}, {CFilePaneView::kSmallIcons, "S&mall Icons"},
        {CFilePaneView::kListMode, "&List"},          {CFilePaneView::kDetail, "&Details"},
        {0, "Arrange &Icons"},
        {CFilePaneView::kSortByName, "by &Name"},     {CFilePaneView::kSortBySize, "by &Size"},
        {CFilePaneView::kSortByType, "by &Type"},     {CFilePaneView::kSortByDate, "by &Date"},
        {CFilePaneView::kAscending, "&Ascending"},    {CFilePaneView::kDescending, "D&escending"},
        {CFilePaneView::kRefresh, "&Refresh"}};
    for (const auto& [id, text] : items) {
        if (id == 0) {
            arrange = view->addMenu(QString::fromLatin1(text));
            continue;
        }
        QMenu* menu = arrange != nullptr && id != CFilePaneView::kRefresh ? arrange : view;
        const uint32_t command = id;
        QAction* item = add(menu, QString::fromLatin1(text), id, [this, command] {
            if (QAction* action = Pane(m_ringIndex)->PaneAction(command))
                action->trigger();
        });
        paneItems << item;
    }
    // Updates the submenu's items too, when View opens, because the submenu itself must be hidden
    // if the pane has none of its commands. The pane's state is copied before EnableAll, as for
    // the Edit menu.
    QObject::connect(view, &QMenu::aboutToShow, this, [this, paneItems, arrange] {
        CFilePaneView* pane = Pane(m_ringIndex);
        pane->UpdateCommands();
        bool anyArrange = false;
        for (QAction* item : paneItems) {
            QAction* action = pane->PaneAction(item->data().toUInt());
            item->setVisible(action != nullptr);
            item->setEnabled(action != nullptr && action->isEnabled());
            item->setCheckable(action != nullptr && action->isCheckable());
            item->setChecked(action != nullptr && action->isChecked());
            // An action made by a menu's addAction has that menu as its parent, which tells the
            // submenu's items from View's own.
            anyArrange = anyArrange || (action != nullptr && item->parent() == arrange);
        }
        arrange->menuAction()->setVisible(anyArrange);
        pane->EnableAll();
    });
    // The open sessions at the end of the menu, "&1 name" on, the shown one checked: choosing
    // one shows it.
    QObject::connect(view, &QMenu::aboutToShow, this, [this, view] {
        // Deleting an action also takes it out of the menu. The separator is in the list as well,
        // so repeated openings don't pile up separators.
        for (QAction* old : std::as_const(m_sessionItems))
            delete old;
        m_sessionItems.clear();
        const QStringList names = m_doc.SessionsMenuItems();
        for (qsizetype index = 0; index < names.size(); ++index) {
            // The separator is added with the first name, so a menu without open sessions does not
            // end in an empty group.
            if (index == 0)
                m_sessionItems << view->addSeparator();
            // The id follows the position in the list: the third name has index 2 and gets
            // FirstSessionEntry + 2, from which the document finds the slot. These items don't go
            // into m_actions, so Action does not return them.
            const uint32_t id = uint32_t(ftpcommand::FirstSessionEntry) + uint32_t(index);
            QAction* item = view->addAction(names[index]);
            item->setObjectName(QString::number(id));
            item->setCheckable(true);
            const int slot = m_doc.SlotOfSessionsMenuId(id);
            item->setChecked(slot == m_doc.ActiveSlot());
            // The slot is fixed when the menu opens, so it is checked again on choosing: the
            // session may have ended since, and a negative slot stands for no session.
            QObject::connect(item, &QAction::triggered, this, [this, slot] {
                if (slot >= 0 && m_doc.InUse(slot))
                    m_doc.SetActiveSession(slot);
            });
            m_sessionItems << item;
        }
    });
    // The marks are read from the real state at each opening, since these things can also change
    // other than through the menu. A paused trace counts as off.
    QObject::connect(view, &QMenu::aboutToShow, this, [this] {
        m_statusBarAction->setChecked(statusBar()->isVisible());
        m_toolBarAction->setChecked(IsToolBarVisible());
        m_outputLogAction->setChecked(IsOutputLogVisible());
        m_traceAction->setChecked(m_trace.IsActive() && !m_trace.IsPaused());
        m_syncAction->setChecked(IsSynchroniseWindowVisible());
        // While the synchronise window shows, the item stays enabled even without a session, or
        // the window could not be closed from here.
        m_syncAction->setEnabled(IsSynchroniseWindowVisible() || m_commands.ActiveInUse());
    });

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    const QString product = QString::fromLatin1(COrvaneftpApp::kProductName);
    add(help, QStringLiteral("&Help Topics"), CSessionCommands::kHelpTopics,
        [this] { QDesktopServices::openUrl(QUrl(m_app.HelpUrl(0))); }, QKeySequence(Qt::Key_F1));
    // The item's text is a resource string with the product name put in; it is trimmed before it
    // becomes the menu text.
    add(help, FormatString(LoadResourceString(ftpuitext::AboutMenu), product).trimmed(), ftpcommand::HelpAbout,
        [this, product] {
        CAboutDialog about(product, COrvaneftpApp::GetVersionText(), this);
        platform::runModalDialog(about);
    });
}

// Gives the menu bar its pictures and texts, then sets up the Standard toolbar and its saved
// state. Call it after CreateMenus, when the menu bar has its menus.
void CMainFrame::CreateToolBars()
{
    m_menuPainter.Attach(menuBar(), MenuImages(), CFtpMenu::CommandTable());
    CMenuTextLoader().Apply(menuBar(), 128, QStringLiteral("termora.ini"));

    // The store hands out the toolbar as a plain pointer, and the frame keeps both as members.
    m_toolBars = std::make_unique<CFtpPersistentData>(m_app);
    m_toolBars->LoadToolBars();
    m_standardBar = m_toolBars->GetToolBar(QStringLiteral("Standard"));
    if (m_standardBar == nullptr || !m_standardBar->CreateInFrame(this)) {
        // Null is the sign for "no toolbar" that IsToolBarVisible and the View menu's handler
        // test, so a bar that could not be made must not stay in the member. The rest of the setup
        // is skipped and the frame works with its menus alone.
        m_standardBar = nullptr;
        return;
    }
    // The bar asks for the text through this callback, so it gets the mode of the moment;
    // RunToolBarCommand calls for a refresh after changing it.
    m_standardBar->SetTransferModeText([this] { return m_doc.GetTransferModeText(); });
    m_standardBar->SetHelpHandler([this](int topic) {
        QDesktopServices::openUrl(QUrl(m_app.HelpUrl(uint32_t(topic))));
    });
    m_standardBar->ApplySavedButtons();
    QObject::connect(m_standardBar, &MCCustToolBar::commandTriggered, this,
                     [this](int command) { RunToolBarCommand(uint32_t(command)); });
    m_barStateSection = CFtpPersistentData::BarStateSection(COrvaneftpApp::kVersion);
    // With no saved state for this version's section, the toolbar is shown.
    m_standardBar->setVisible(m_toolBars->LoadBarStateChecked(m_barStateSection).value_or(true));
}

// The pictures are made from the same command table that is passed to Attach along with them, so
// the two calls must keep using one table.
QList<QIcon> CMainFrame::MenuImages() const
{
    return FtpCommandImages::TableImages(CFtpMenu::CommandTable(), style(), QSize(20, 20));
}

// Gives a menu outside the menu bar its texts and pictures from the same sources as the menu bar,
// with the caller naming the menu whose texts apply.
void CMainFrame::DecorateMenu(QWidget* menu, int menuId)
{
    CMenuTextLoader().Apply(menu, menuId, QStringLiteral("termora.ini"));
    CFtpMenu painter;
    painter.Attach(menu, MenuImages(), CFtpMenu::CommandTable());
}

bool CMainFrame::IsToolBarVisible() const
{
    return m_standardBar != nullptr && m_standardBar->isVisible();
}

// Offers the command to one receiver after another and stops at the first that knows it, even if
// it is disabled there: the synchronise window while it shows, the frame's menu items, the focused
// pane, and last the transfer mode button. Edit and View items are in m_actions, so a pane command
// such as Rename normally reaches the pane through its menu item.
void CMainFrame::RunToolBarCommand(uint32_t command)
{
    // While the synchronise window shows, the edit commands work on its rows.
    if (IsSynchroniseWindowVisible()) {
        // A command the window knows ends here even when disabled; otherwise it would fall through
        // and act on the file panes hidden behind the window.
        if (QAction* action = m_syncWindow->Action(command)) {
            m_syncWindow->UpdateCommands();
            if (action->isEnabled())
                action->trigger();
            return;
        }
    }
    if (QAction* action = Action(command)) {
        // The menu's update decides, as it does before the menu shows.
        for (QObject* owner : action->associatedObjects()) {
            // Emitting the signal runs the menu's update handlers without opening it. This also
            // rebuilds the session list when the owner is the View menu. The action can have
            // owners that are not menus, which the cast skips.
            if (auto* menu = qobject_cast<QMenu*>(owner))
                emit menu->aboutToShow();
        }
        if (action->isEnabled())
            action->trigger();
        // The counterpart of the signal above: its handlers enable the items again, so a command
        // found disabled here doesn't lose its key afterwards.
        for (QObject* owner : action->associatedObjects()) {
            if (auto* menu = qobject_cast<QMenu*>(owner))
                emit menu->aboutToHide();
        }
        return;
    }
    // Reached for commands that have no item in the frame's menus. As elsewhere, the enabled state
    // must be read between UpdateCommands and EnableAll.
    CFilePaneView* pane = Pane(m_ringIndex);
    if (QAction* action = pane->PaneAction(command)) {
        pane->UpdateCommands();
        if (action->isEnabled())
            action->trigger();
        pane->EnableAll();
        return;
    }
    // The transfer mode cycle needs an active session.
    if (!m_commands.ActiveInUse())
        return;
    // The cycle has no menu item, so it is handled here, and the button's tip is refreshed because
    // it names the mode. Any other command that got this far is dropped.
    if (command == CFtpToolBar::kTransferModeCommand) {
        m_doc.NextTransferMode();
        m_standardBar->RefreshTransferModeTip();
    }
}

// Finds an item by the id it was added with. Pane commands that also stand in Edit or View return
// the frame's item, not the pane's action.
QAction* CMainFrame::Action(uint32_t command) const
{
    // Only the frame's own: a search among the children would find a pane's command first.
    const auto found = m_actions.find(command);
    return found != m_actions.end() ? found->second : nullptr;
}
