/*
 * Builds the main window around the job view and turns menu, toolbar, tray and queue choices into
 * command ids that pass through onCommand. AddCommand and RebuildQueueMenu file the actions in
 * m_actions by id, and enabling, check marks and queue lookups work from that map. Closing is
 * steered by m_closeAllowed and m_askBeforeEnd, which closeEvent reads to decide whether to hide,
 * ask or really close. The constructor only reads the stored tray mode; InitJobView and
 * SetTrayMode are separate steps for the caller.
 */
#include "spoolex/ui/CSpoolexMainFrame.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/printing/PrinterThreadJob.h"
#include "platform/MessageBox.h"
#include "spoolex/CPrintJob.h"
#include "spoolex/CPrintQueue.h"
#include "spoolex/SpoolexStrings.h"
#include "spoolex/ui/CSpoolexChildView.h"
#include "spoolex/ui/CSpoolexDesktopApp.h"
#include "spoolex/ui/CSpoolexListCtrl.h"
#include "spoolex/ui/CTrayIcon.h"
#include "spoolex/ui/LockKeyState.h"
#include "spoolex/ui/SpoolexHelp.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

using namespace spoolex_strings;

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kTrayIcon = QStringLiteral("TrayIcon");

} // namespace

CSpoolexMainFrame::CSpoolexMainFrame(CSpoolexDesktopApp& app)
    : CPersistentFrame(app, CSpoolexApp::Section(QStringLiteral("Window size")),
                       QRect(QPoint(10, 10), QPoint(699, 224))),
      m_app(app), m_view(new CSpoolexChildView(app, this)),
      m_tray(std::make_unique<CTrayIcon>(kTrayIconId))
{
    setObjectName(QStringLiteral("SpoolexMainFrame"));
    setCentralWidget(m_view);
    BuildMenus();
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    // The indicator panes; their state is asked for a few times a second, as a lock key may
    // change in any window.
    for (const char* name : {"CAPS", "NUM", "SCRL"}) {
        auto* pane = new QLabel(statusBar());
        pane->setObjectName(QString::fromLatin1(name));
        pane->setAlignment(Qt::AlignCenter);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // The width of the name is reserved even while the pane is empty, so a lock going off
        // doesn't shift the other panes.
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(QString::fromLatin1(name))
                              + 8);
        statusBar()->addPermanentWidget(pane);
        m_indicators[QString::fromLatin1(name)] = pane;
    }
    m_indicatorTimer = new QTimer(this);
    m_indicatorTimer->setInterval(250);
    connect(m_indicatorTimer, &QTimer::timeout, this, [this] { UpdateLockIndicators(); });
    m_indicatorTimer->start();
    UpdateLockIndicators();
    setWindowTitle(FormatString(u"%s %s", LoadResourceString(IDS_PRODUCT_NAME),
                                CSpoolexApp::GetReleaseText()));
    m_tray->SetNotifyWindow(this);
    // Only the wish is noted here: no icon is shown and m_closeAllowed stays true until
    // SetTrayMode runs.
    m_trayMode = StoredTrayMode();
    m_app.SetMainWindow(handle());
    m_app.SetJobViewWindow(m_view->handle());
}

CSpoolexMainFrame::~CSpoolexMainFrame()
{
    // The application is held by reference and outlives the frame, so both handles are withdrawn
    // while the view and the window still exist.
    m_app.SetJobViewWindow(0);
    m_app.SetMainWindow(0);
}

bool CSpoolexMainFrame::StoredTrayMode() const
{
    return m_app.GetProfileIntEx(CSpoolexApp::Section(kSettings), kTrayIcon, 0) != 0;
}

// Creates the action, wires it to onCommand and files it in m_actions. The window is its parent,
// so the menu may be null. Ids must be unique, as a second use would replace the first entry in
// the map.
QAction* CSpoolexMainFrame::AddCommand(QMenu* menu, const QString& text, std::uint32_t id,
                                       const QKeySequence& shortcut)
{
    auto* action = new QAction(text, this);
    action->setObjectName(QString::number(id));
    action->setData(static_cast<uint>(id));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this,
            [this, id] { onCommand(id, platform::kCommandNotify, nullptr); });
    m_actions[id] = action;
    if (menu)
        menu->addAction(action);
    return action;
}

QAction* CSpoolexMainFrame::Action(std::uint32_t id) const
{
    const auto found = m_actions.find(id);
    return found == m_actions.end() ? nullptr : found->second;
}

void CSpoolexMainFrame::BuildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    AddCommand(file, QStringLiteral("&Print"), CSpoolexChildView::ID_FILE_PRINT,
               QKeySequence(Qt::CTRL | Qt::Key_P));
    AddCommand(file, QStringLiteral("&Delete"), CSpoolexChildView::ID_DELETE_JOBS,
               QKeySequence(Qt::Key_Delete));
    file->addSeparator();
    AddCommand(file, QStringLiteral("Trace &Socket"), ID_TRACE_SOCKET)->setCheckable(true);
    AddCommand(file, QStringLiteral("Run in &System Tray"), ID_TRAY_MODE)->setCheckable(true);
    file->addSeparator();
    AddCommand(file, QStringLiteral("&Close"), ID_APP_EXIT);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    AddCommand(edit, QStringLiteral("Select &All"), CSpoolexChildView::ID_SELECT_ALL,
               QKeySequence(Qt::CTRL | Qt::Key_A));
    AddCommand(edit, QStringLiteral("D&eselect"), CSpoolexChildView::ID_DESELECT,
               QKeySequence(Qt::CTRL | Qt::Key_D));

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    AddCommand(view, QStringLiteral("&Control File"), CSpoolexChildView::ID_VIEW_CONTROL_FILE);
    AddCommand(view, QStringLiteral("&Data File"), CSpoolexChildView::ID_VIEW_DATA_FILE);
    AddCommand(view, QStringLiteral("&Log File"), CSpoolexChildView::ID_VIEW_LOG_FILE);
    view->addSeparator();
    AddCommand(view, QStringLiteral("&Refresh"), CSpoolexChildView::ID_REFRESH);

    QMenu* setup = menuBar()->addMenu(LoadResourceString(IDS_SETUP_MENU));
    m_queueMenu = setup->addMenu(LoadResourceString(IDS_PRINT_QUEUES_MENU));
    m_queueMenu->setObjectName(QStringLiteral("QueueMenu"));
    m_newQueueAction = AddCommand(m_queueMenu, QStringLiteral("&New Queue..."),
                                  CSpoolexChildView::ID_NEW_QUEUE);
    AddCommand(setup, QStringLiteral("&Logging..."), CSpoolexChildView::ID_LOGGING);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    AddCommand(help, QStringLiteral("&Help Topics"), ID_HELP_INDEX);
    AddCommand(nullptr, QStringLiteral("Help"), ID_HELP, QKeySequence(Qt::Key_F1));
    AddCommand(nullptr, QStringLiteral("Context Help"), ID_CONTEXT_HELP,
               QKeySequence(Qt::SHIFT | Qt::Key_F1));
    // These two belong to no menu, and Qt honours the shortcut of an action only once it has been
    // added to a widget; without this F1 and Shift+F1 would do nothing.
    addAction(m_actions[ID_HELP]);
    addAction(m_actions[ID_CONTEXT_HELP]);
    help->addSeparator();
    AddCommand(help,
               FormatString(LoadResourceString(IDS_ABOUT_MENU),
                            LoadResourceString(IDS_PRODUCT_NAME)),
               ID_APP_ABOUT);

    QToolBar* tools = addToolBar(QStringLiteral("Standard"));
    tools->setObjectName(QStringLiteral("ToolBar"));
    tools->addAction(m_actions[CSpoolexChildView::ID_FILE_PRINT]);
    tools->addAction(m_actions[CSpoolexChildView::ID_DELETE_JOBS]);
    tools->addAction(m_actions[CSpoolexChildView::ID_REFRESH]);
    tools->addSeparator();
    tools->addAction(m_actions[ID_APP_ABOUT]);

    for (QMenu* menu : {file, edit, view})
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });
    RebuildQueueMenu();
}

bool CSpoolexMainFrame::InitJobView()
{
    if (!m_view->Initialise())
        return false;
    connect(m_view->List(), &QTreeWidget::itemSelectionChanged, this,
            [this] { UpdateCommandStates(); });
    UpdateCommandStates();
    return true;
}

void CSpoolexMainFrame::UpdateCommandStates()
{
    for (const auto& [id, action] : m_actions) {
        bool enabled = true;
        // Where IsCommandEnabled returns false, the action keeps the state it had.
        if (m_view->IsCommandEnabled(id, enabled))
            action->setEnabled(enabled);
    }
    // A checkable action flips its own mark when chosen, so the marks are set again from the real
    // state. setChecked doesn't emit triggered, so no command runs from here.
    m_actions[ID_TRAY_MODE]->setChecked(m_trayMode);
    const CSocketTrace& trace = m_app.Trace();
    m_actions[ID_TRACE_SOCKET]->setChecked(trace.IsActive() && !trace.IsPaused());
}

void CSpoolexMainFrame::RebuildQueueMenu()
{
    if (!m_queueMenu)
        return;
    // actions() returns a copy of the list, so items can be removed from the menu while it is
    // walked.
    for (QAction* action : m_queueMenu->actions()) {
        if (action == m_newQueueAction)
            continue;
        m_queueMenu->removeAction(action);
        // The separator carries no data and reads as id 0, outside the queue range, so nothing is
        // erased from the map for it.
        const std::uint32_t id = action->data().toUInt();
        if (id >= ID_FIRST_QUEUE && id <= ID_LAST_QUEUE)
            m_actions.erase(id);
        // Not deleted at once, because a rebuild could be reached from inside this item's own
        // triggered signal.
        action->deleteLater();
    }
    QStringList names;
    for (const auto& [name, queue] : m_app.Queues())
        names.append(name);
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    // Ids follow the sorted order: 5010 for the first name, 5011 for the next. After the 101st
    // name id is 5111 and the loop stops, so later names get no item.
    std::uint32_t id = ID_FIRST_QUEUE;
    for (const QString& name : names) {
        if (id > ID_LAST_QUEUE)
            break;
        // Qt reads a single & as a mnemonic mark, so R&D needs the text R&&D. The untouched name
        // goes into the property, from which onCommand opens the setup.
        auto* action = new QAction(QString(name).replace(u'&', QStringLiteral("&&")), this);
        action->setData(static_cast<uint>(id));
        action->setProperty("queueName", name);
        connect(action, &QAction::triggered, this,
                [this, id] { onCommand(id, platform::kCommandNotify, nullptr); });
        m_actions[id] = action;
        m_queueMenu->insertAction(m_newQueueAction, action);
        ++id;
    }
    if (id > ID_FIRST_QUEUE)
        m_queueMenu->insertSeparator(m_newQueueAction);
}

void CSpoolexMainFrame::ShowStatusMessage(const QString& text)
{
    statusBar()->showMessage(text.left(511));
}

void CSpoolexMainFrame::UpdateLockIndicators()
{
    // Hidden (in the tray), nobody reads them.
    if (!isVisible())
        return;
    // The result of Query can be ignored: on failure the three fields are false and the panes go
    // blank.
    LockKeyState state;
    LockKeyState::Query(state);
    const std::pair<const char*, bool> panes[] = {
        {"CAPS", state.caps}, {"NUM", state.num}, {"SCRL", state.scroll}};
    for (const auto& [name, on] : panes)
        m_indicators[QString::fromLatin1(name)]->setText(on ? QString::fromLatin1(name) : QString());
}

void CSpoolexMainFrame::SetTrayMode(bool on)
{
    // The window is hidden only once the icon is there, since the icon's menu is what brings it
    // back. If SetIcon fails, the request ends in the plain-window branch, so m_trayMode tells
    // what was achieved, not what was asked for.
    if (on && m_tray->SetIcon(kProductNameId)) {
        setWindowFlag(Qt::WindowMinimizeButtonHint, false);
        hide();
        m_trayMode = true;
        m_closeAllowed = false;
    } else {
        m_tray->SetIcon(0);
        // Read before the flag changes, because afterwards a window that was shown could not be
        // told from one that was already hidden.
        const bool visible = isVisible();
        setWindowFlag(Qt::WindowMinimizeButtonHint, true);
        // Changing the flags hides a shown window.
        if (visible)
            show();
        m_trayMode = false;
        m_closeAllowed = true;
    }
    if (QAction* action = Action(ID_TRAY_MODE))
        action->setChecked(m_trayMode);
}

bool CSpoolexMainFrame::onCommand(std::uint32_t id, int code, void* extra)
{
    // An id the view takes never reaches the frame's own cases below.
    if (m_view->onCommand(id, code, extra)) {
        UpdateCommandStates();
        return true;
    }
    if (code != platform::kCommandNotify)
        return false;
    if (id >= ID_FIRST_QUEUE && id <= ID_LAST_QUEUE) {
        if (QAction* action = Action(id))
            m_view->OpenQueueSetup(action->property("queueName").toString());
        return true;
    }
    switch (id) {
    case ID_TRAY_MODE:
        SetTrayMode(!m_trayMode);
        // Stored after the switch, so 0 is written when tray mode was asked for but no icon could
        // be shown.
        m_app.WriteProfileIntEx(CSpoolexApp::Section(kSettings), kTrayIcon, m_trayMode ? 1 : 0);
        return true;
    case ID_RESTORE:
        // Restoring only shows the window: in tray mode the icon stays and the next close hides
        // the window again.
        showNormal();
        raise();
        activateWindow();
        return true;
    case ID_TRAY_EXIT:
        // In tray mode a plain close() would only hide the window; EndProgram lifts that for its
        // call.
        EndProgram(true);
        return true;
    case ID_APP_ABOUT: m_app.OnAbout(); return true;
    case ID_APP_EXIT: m_app.OnExit(); return true;
    case ID_TRACE_SOCKET:
        m_app.OnTraceSocket();
        UpdateCommandStates();
        return true;
    case ID_HELP_INDEX:
    case ID_HELP:
    case ID_CONTEXT_HELP:
    case ID_DEFAULT_HELP: ShowSpoolexHelp(m_app, 0); return true;
    default: return false;
    }
}

std::intptr_t CSpoolexMainFrame::onMessage(std::uint32_t msg, std::uintptr_t wParam,
                                           std::intptr_t lParam)
{
    // lParam holds the address of a PrinterThreadJob, which must stay alive until OnPrinterStatus
    // returns; it isn't deleted here. A null address goes to the base class.
    if (msg == CSpoolexApp::WM_PRINT_STATUS && lParam != 0) {
        m_app.OnPrinterStatus(*reinterpret_cast<PrinterThreadJob*>(lParam),
                              static_cast<int>(wParam));
        return 0;
    }
    return platform::MessageWindow::onMessage(msg, wParam, lParam);
}

bool CSpoolexMainFrame::ConfirmEndWhilePrinting()
{
    // Work that is running is not cut short without a word.
    for (const CPrintJob* job : m_app.PrintingJobs()) {
        // No is the default button, so a hasty Enter keeps the program running. The box gets no
        // parent while the window is hidden.
        const int answer = platform::messageBox(
            FormatString(LoadResourceString(IDS_CONFIRM_EXIT_PRINTING), job->JobNumber(),
                         job->QueueName()),
            LoadResourceString(IDS_PRODUCT_NAME),
            platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2,
            isVisible() ? this : nullptr);
        if (answer != platform::IDYES)
            return false;
    }
    return true;
}

bool CSpoolexMainFrame::EndProgram(bool ask)
{
    // close() runs closeEvent before it returns, so the flags are set around that one call.
    // m_askBeforeEnd goes back to true either way, but m_closeAllowed is put back only if the
    // close was refused: after a No in tray mode, closing hides the window as before.
    const bool wasAllowed = m_closeAllowed;
    m_closeAllowed = true;
    m_askBeforeEnd = ask;
    const bool closed = close();
    m_askBeforeEnd = true;
    if (!closed)
        m_closeAllowed = wasAllowed;
    return closed;
}

void CSpoolexMainFrame::closeEvent(QCloseEvent* event)
{
    if (!m_closeAllowed) {
        // In tray mode the window only goes out of sight; the program runs on.
        event->ignore();
        hide();
        return;
    }
    // Tested after the tray case, as hiding the window stops no job and needs no question.
    if (m_askBeforeEnd && !ConfirmEndWhilePrinting()) {
        event->ignore();
        return;
    }
    CPersistentFrame::closeEvent(event);
    // The base class can still refuse the event, so onClosed runs only if it is left accepted.
    if (event->isAccepted() && onClosed)
        onClosed();
}
