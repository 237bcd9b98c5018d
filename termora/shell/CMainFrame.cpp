#include "termora/shell/CMainFrame.h"

#include "common/printing/CPrinterThreadSCS.h"
#include "common/printing/PrinterJobFlags.h"
#include "common/printing/PrinterJobStatus.h"
#include "common/printing/PrinterThreadJob.h"
#include "common/printing/PrintSetupPrompt.h"
#include "termora/dialogs/DialogStringIds.h"
#include "termora/script/ScriptHost.h"
#include "termora/shell/MainFrameScriptPort.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/ShellCommands.h"
#include "common/ui/TraceFileChoice.h"
#include "platform/AppBase.h"
#include "platform/MessageBox.h"
#include "platform/MessagePump.h"
#include "platform/ModalDialog.h"
#include "platform/ProfileStore.h"
#include "platform/ProfileStoreWatch.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/printer/PrinterSession.h"
#include "termora/engine/hllapi/HllapiServer.h"
#include "termora/engine/dde/DdeItems.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/shell/CTermoraApp.h"
#include "termora/shell/CTermoraView.h"
#include "termora/shell/FramePlacement.h"
#include "termora/shell/FrameStatusBar.h"
#include "termora/shell/FrameToolbars.h"
#include "termora/shell/MainMenuResource.h"
#include "termora/shell/SessionTabs.h"
#include "termora/shell/ViewPanArea.h"
#include "termora/shell/SessionWindowList.h"
#include "termora/shell/ShellStringIds.h"
#include "termora/shell/StatusBarPane.h"
#include "termora/shell/ShellMessages.h"
#include "termora/engine/printscreen/ScreenPrinter.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QThread>
#include <QTime>
#include <QTimer>

#include <algorithm>

namespace {

// How long the closing frame waits for the printer thread to end the jobs it still has.
constexpr std::uint32_t kPrintJobsWaitMs = 10000;
// How long after the program handled something the toolbar buttons are brought in step with
// their commands (what is handled meanwhile waits for the same update).
constexpr int kToolbarUpdateMs = 200;

// The program's build date as "Dec 14 2026" (the compiler pads a one-digit day with a blank).
QString buildDateText()
{
    return QString::fromLatin1(__DATE__).simplified();
}

} // namespace

CMainFrame::CMainFrame(CTermoraPersistentData& store, const QString& versionText,
                       const TermoraCommandLine& commandLine, QWidget* parent)
    : QMainWindow(parent),
      m_store(store),
      m_versionText(versionText),
      m_commandLine(commandLine),
      m_slots(store.configuration.maximumSessions),
      m_tabsShown((store.configuration.preferences & ProgramConfiguration::kNoSessionTabs) == 0),
      m_document(*this)
{
    setObjectName(QStringLiteral("Orvane:Termora"));
    setStatusBar(new FrameStatusBar(this));
    m_scriptPort = std::make_unique<MainFrameScriptPort>(*this);
    m_scripts = std::make_unique<ScriptHost>(*m_scriptPort);
    if (store.configuration.preferences & ProgramConfiguration::kAlwaysOnTop)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);

    LoadMainMenu();
    m_toolbars = std::make_unique<FrameToolbars>(
        store, *this, [this](std::uint32_t id) { RunCommand(id); },
        [](int topic) {
            if (auto* app = dynamic_cast<CTermoraApp*>(platform::AppBase::instance()))
                app->WinHelp(std::uint32_t(topic));
        });
    m_toolbars->Create();
    LoadBarStateEx(QString::fromLatin1(kBarStateKey));
    // The toolbar buttons follow their commands' states as the menus' items do when they open:
    // after whatever the program handles (eventFilter starts the update).
    m_buttonUpdate = new QTimer(this);
    m_buttonUpdate->setObjectName(QStringLiteral("ToolbarButtonUpdate"));
    m_buttonUpdate->setSingleShot(true);
    m_buttonUpdate->setInterval(kToolbarUpdateMs);
    QObject::connect(m_buttonUpdate, &QTimer::timeout, this, [this] { UpdateToolbarButtons(); });
    m_buttonUpdate->start();
    // Policies set or lifted while the program runs reach the menu bar: the settings files that
    // hold them are watched (nothing is polled while the program is idle).
    const platform::ProfileStore& settings = platform::ProfileStore::instance();
    m_policyWatch = std::make_unique<platform::ProfileStoreWatch>(
        QStringList {settings.userFile(), settings.machineFile()}, [this] { ApplyMenuPolicies(); });

    m_messagePane = new StatusBarPane(this);
    m_messagePane->setObjectName(QStringLiteral("MessagePane"));
    statusBar()->addWidget(m_messagePane, 1);
    statusBar()->setMinimumHeight(20);
    CreateStatusPanes();
    qApp->installEventFilter(this);

    if (m_tabsShown) {
        m_tabs = new SessionTabs(
            (store.configuration.preferences & ProgramConfiguration::kSessionTabsAbove) != 0, this);
        m_tabs->onSelected = [this](int index) {
            if (CTermoraSession* session = m_slots.AtTabIndex(index))
                ActivateSession(session);
        };
        setCentralWidget(m_tabs);
    }
    // The terminal view: it shows the active session and takes its input.
    auto* view = new CTermoraView(this, QStringLiteral("Termora %1").arg(m_versionText));
    SetView(view, view);
    view->setFocus();

    setWindowTitle(QStringLiteral("Termora %1").arg(m_versionText));
    resize(800, 600);
    InitializeDde();
    ListenForHllapi();
    post(shellmsg::WM_STARTUP_CONTINUE);
}

CMainFrame::~CMainFrame()
{
    m_policyWatch.reset();
    UninitializeDde();
    // The program closes: the scripts go before the sessions they drive.
    m_scripts.reset();
    platform::MessageWindow::killTimer(shellmsg::kClockTimerId);
    for (int n = 1; n <= m_slots.Capacity(); ++n) {
        CTermoraSession* session = m_slots.At(n);
        if (!session)
            continue;
        m_slots.Clear(n);
        if (m_slots.Active() == session)
            m_slots.SetActive(nullptr);
        delete session;
    }
    // The jobs the printer thread still has (a closed session's spooled screens among them) end
    // before their records go. Once the program quits, their final messages no longer come: a
    // job is done when the thread has let it go.
    auto* app = dynamic_cast<CTermoraApp*>(platform::AppBase::instance());
    CPrinterThreadSCS* thread = app ? app->GetPrinterThread() : nullptr;
    const auto threadHolds = [thread](const std::unique_ptr<PrinterThreadJob>& job) {
        return !thread || thread->GetJobStatus(*job) != 0;
    };
    if (!m_printJobs.empty())
        platform::pumpUntil([&] { return std::ranges::none_of(m_printJobs, threadHolds); },
                            kPrintJobsWaitMs);
    for (std::unique_ptr<PrinterThreadJob>& job : m_printJobs) {
        // A job the printer holds on to longer stays with the thread.
        if (threadHolds(job)) {
            static_cast<void>(job.release());
            continue;
        }
        // One that did not print is not printed again: its temporary files go with it.
        if (job->status != PrinterJobStatus::Printed && (job->flags & PrinterJobFlags::DeleteInputFiles)) {
            for (const QString& path : job->inputFiles)
                QFile::remove(path);
        }
    }
    m_printJobs.clear();
    // The view goes while this object is still a main frame: the focus-out and other events it
    // gets while the window's widgets are taken down would otherwise reach a frame that no
    // longer is one.
    m_view = nullptr;
    if (m_panArea)
        m_panArea->takeWidget();
    delete std::exchange(m_viewWidget, nullptr);
}

std::unique_ptr<AppMainFrame> CMainFrame::Create(CTermoraApp& app)
{
    CTermoraPersistentData* store = app.GetPersistentData();
    if (!store)
        return nullptr;
    auto frame = std::make_unique<CMainFrame>(*store, app.GetVersionText(), app.GetCommandLine());
    frame->SetInstanceSection(&app.Instances());
    if (app.GetLanguages())
        frame->SetLanguages(app.GetLanguages());
    return frame;
}

void CMainFrame::SetView(QWidget* widget, SessionView* view)
{
    QWidget* old = m_viewWidget;
    m_viewWidget = widget;
    m_view = view;
    if (!m_panArea) {
        m_panArea = new ViewPanArea;
        if (m_tabs)
            m_tabs->SetView(m_panArea);
        else
            setCentralWidget(m_panArea);
    }
    if (old)
        m_panArea->takeWidget();
    if (widget) {
        m_panArea->setWidget(widget);
        widget->show();
    }
    if (old && old != widget)
        delete old;
    UpdateClientEdge();
    UpdateSizeLimits();
}

std::uint32_t CMainFrame::Preferences() const
{
    return m_store.configuration.preferences;
}

bool CMainFrame::RunCommand(std::uint32_t id, std::intptr_t parameter)
{
    if (SessionWindowList::IsEntry(id, m_slots.Capacity())) {
        if (CTermoraSession* session = m_slots.At(int(id - SessionWindowList::kEntryBase)))
            ActivateSession(session);
        else
            PlayAlert(0);
        return true;
    }
    switch (id) {
    case menuid::NextSession:
        ActivateNextSession();
        return true;
    case menuid::PreviousSession:
        ActivatePreviousSession();
        return true;
    case menuid::NextWindow:
    case menuid::PreviousWindow:
        StepWindow(id == menuid::NextWindow);
        return true;
    case menuid::Exit:
        close();
        return true;
    default:
        if (RunMenuCommand(id) || RunBarCommand(id))
            return true;
        // Key-function commands and others the view handles.
        if (auto* target = dynamic_cast<platform::CommandTarget*>(m_viewWidget))
            return target->onCommand(id, platform::kCommandNotify,
                                     reinterpret_cast<void*>(parameter));
        return false;
    }
}

bool CMainFrame::onCommand(std::uint32_t id, int code, void* extra)
{
    if (code != platform::kCommandNotify)
        return false;
    return RunCommand(id, reinterpret_cast<std::intptr_t>(extra));
}

std::intptr_t CMainFrame::onMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    auto* session = reinterpret_cast<CTermoraSession*>(lParam);
    switch (msg) {
    case shellmsg::WM_STARTUP_CONTINUE:
        OnStartupContinue();
        return 0;
    case shellmsg::WM_APPLY_SETTINGS:
        for (int n = 1; n <= m_slots.Capacity(); ++n) {
            if (CTermoraSession* open = m_slots.At(n))
                open->OnSettingsChanged();
        }
        return 0;
    case shellmsg::WM_CLOSE_SESSION:
        // The pointer is only compared until it is known to be an open session. Inside a modal
        // loop the session waits: the tick posts the close again.
        if (m_slots.IsOpen(session) && session->IsMarkedForClosing() && !InsideModalLoop())
            CloseSessionNow(session);
        return 0;
    case shellmsg::WM_SCRIPT_EVENT:
        // The script by its id: one that is gone already is simply not found.
        m_scripts->OnScriptEvent(std::uint32_t(lParam), wParam == 1);
        return 0;
    case shellmsg::WM_SWITCH_TO_SSH:
        if (m_slots.IsOpen(session))
            session->StartSsh();
        return 0;
    case shellmsg::WM_DDE_ADVISE_ITEM:
        OnDdeAdvise(int(wParam), session);
        return 0;
    case shellmsg::WM_COMMAND:
        RunCommand(std::uint32_t(wParam), lParam);
        return 0;
    case shellmsg::WM_HLLAPI_REQUEST:
        return OnHllapiRequest(wParam, lParam);
    case shellmsg::WM_PRINT_JOB_DONE: {
        // The worker asks for the print set-up dialog with its copy of the job, and waits.
        if (int(wParam) == PrinterJobStatus::AskPrintSetup) {
            if (lParam != 0)
                AnswerPrintSetup(*reinterpret_cast<PrinterThreadJob*>(lParam), this);
            return 0;
        }
        const auto* job = reinterpret_cast<const PrinterThreadJob*>(lParam);
        // The job's session (still open) logs its status; a printer session shows it.
        for (int n = 1; job && n <= m_slots.Capacity(); ++n) {
            CTermoraSession* owner = m_slots.At(n);
            if (owner && reinterpret_cast<std::uintptr_t>(owner) == job->owner)
                owner->Printer().OnPrintJobStatus(*job, int(wParam));
        }
        // A finished job is freed; one that waits or prints stays with the thread.
        if (!PrinterJobStatus::isFinal(int(wParam)))
            return 0;
        // The frame's jobs print temporary files: one that did not print is not printed again, so
        // its files go with it.
        const bool held = std::ranges::any_of(m_printJobs, [job](const auto& own) { return own.get() == job; });
        if (held && int(wParam) != PrinterJobStatus::Printed && (job->flags & PrinterJobFlags::DeleteInputFiles)) {
            for (const QString& path : job->inputFiles)
                QFile::remove(path);
        }
        // The frame's own jobs (the key list) have no session to tell a failure: the user is.
        // A session's job is told by its session, with the cause.
        const bool failed = held && job->owner == 0 && int(wParam) != PrinterJobStatus::Printed
                            && int(wParam) != PrinterJobStatus::Aborted;
        std::erase_if(m_printJobs, [job](const auto& own) { return own.get() == job; });
        // Told once the worker, which waits for this message, has gone on.
        if (failed)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    platform::messageBox(LoadResourceString(dialogtext::PrintListFailed), QString(),
                                         platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
                },
                Qt::QueuedConnection);
        return 0;
    }
    case shellmsg::WM_CLOSE:
        close();
        return 0;
    default:
        return platform::MessageWindow::onMessage(msg, wParam, lParam);
    }
}

void CMainFrame::onTimer(std::uint32_t id)
{
    if (id != shellmsg::kClockTimerId) {
        // A script's timer (the host stops it and steps its script); any other is stopped.
        if (!m_scripts->OnTimer(id))
            platform::MessageWindow::killTimer(id);
        return;
    }
    // The slot is read afresh for each number: a tick may run the message loop, and a session
    // closed meanwhile is simply no longer there.
    for (int n = 1; n <= m_slots.Capacity(); ++n) {
        if (CTermoraSession* session = m_slots.At(n))
            session->OnTimerTick(CTermoraSession::kTickTimerId);
    }
    // What WinHLLAPI programs that have ended left running on a session ends within a second,
    // whether or not a key or a request meets it first.
    for (int n = 1; n <= m_slots.Capacity(); ++n) {
        if (CTermoraSession* session = m_slots.At(n))
            session->Hllapi().EndServicesOfEndedPrograms();
    }
    PostMarkedSessions();
    UpdateIndicators();
    CloseWaitingSessions();
    if (m_closeWanted && !InsideModalLoop()) {
        m_closeWanted = false;
        close();
    }
}

bool CMainFrame::InsideModalLoop()
{
    // The program's own loop is level 1; a dialog's exec is a level above it.
    // A modal window (a file dialog's own loop) counts as well: in a program whose loop is not
    // the outermost one its loop is the first level.
    return platform::messageBoxDepth() > 0 || platform::modalDialogDepth() > 0
           || QThread::currentThread()->loopLevel() > 1 || QApplication::activeModalWidget();
}

void CMainFrame::PostMarkedSessions()
{
    for (int n = 1; n <= m_slots.Capacity(); ++n) {
        CTermoraSession* session = m_slots.At(n);
        if (session && session->IsMarkedForClosing())
            PostCloseSession(session);
    }
}

void CMainFrame::CloseSession(CTermoraSession* session)
{
    if (!m_slots.IsOpen(session))
        return;
    if (InsideModalLoop())
        m_closesWaiting.insert(session);
    else
        CloseSessionNow(session);
}

void CMainFrame::CloseWaitingSessions()
{
    if (InsideModalLoop())
        return;
    for (int n = 1; n <= m_slots.Capacity(); ++n) {
        CTermoraSession* session = m_slots.At(n);
        if (session && m_closesWaiting.count(session))
            CloseSessionNow(session);
    }
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (InsideModalLoop()) {
        // Closing would delete sessions under a handler that is still running.
        m_closeWanted = true;
        event->ignore();
        return;
    }
    if (InterceptClose()) {
        event->ignore();
        return;
    }
    if (m_slots.OpenCount() > 0) {
        const std::uint32_t preferences = Preferences();
        if (preferences & kSessionsNotClosedByUser) {
            platform::messageBox(FormatString(LoadResourceString(shelltext::SessionsStillActive),
                                              m_slots.OpenCount(), "Termora"),
                                 QString(), platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
            event->ignore();
            return;
        }
        if (preferences & ProgramConfiguration::kConfirmTerminateWhileConnected) {
            const int answer = platform::messageBox(
                FormatString(LoadResourceString(shelltext::ConfirmExit), m_slots.OpenCount()),
                QString(), platform::MB_YESNO | platform::MB_ICONQUESTION, this);
            if (answer != platform::IDYES) {
                event->ignore();
                return;
            }
        }
        for (int n = 1; n <= m_slots.Capacity(); ++n) {
            if (CTermoraSession* session = m_slots.At(n))
                CloseSessionNow(session);
        }
    }
    SaveBarState(QString::fromLatin1(kBarStateKey));
    m_store.Save();
    platform::MessageWindow::killTimer(shellmsg::kClockTimerId);
    UninitializeDde();
    event->accept();
}

void CMainFrame::showEvent(QShowEvent* event)
{
    if (m_firstShow) {
        m_firstShow = false;
        if (!m_commandLine.session.isEmpty() && m_store.FindSessionProfile(m_commandLine.session))
            FramePlacement::Restore(*this, m_commandLine.session);
    }
    QMainWindow::showEvent(event);
}

bool CMainFrame::StartTrace(const QString& path, bool append)
{
    const QString firstLine = FormatString(u"%s release %s built %s %s.", "Termora", m_versionText,
                                           buildDateText(), QString::fromLatin1(__TIME__));
    int binary = 1;
    if (platform::AppBase* app = platform::AppBase::instance())
        binary = app->GetProfileIntEx(QStringLiteral("Configuration"),
                                      QStringLiteral("TraceFileBinary"), 1);
    const int cause = m_trace.Open(path, firstLine, binary != 0, append);
    if (cause == 0)
        return true;
    platform::messageBox(FormatString(LoadResourceString(shelltext::TraceOpenFailed), path,
                                      m_trace.OpenFailureText(cause)),
                         QString(), platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
    return false;
}

void CMainFrame::OnTraceSocket()
{
    if (m_trace.IsActive() && !m_trace.IsPaused()) {
        m_trace.Stop();
        return;
    }
    const QString section = QStringLiteral("Configuration");
    platform::AppBase* app = platform::AppBase::instance();
    int binary = app ? app->GetProfileIntEx(section, QStringLiteral("TraceFileBinary"), -1) : 1;
    if (binary == -1) {
        app->WriteProfileIntEx(section, QStringLiteral("TraceFileBinary"), 1);
        binary = 1;
    }
    const QString filter = binary != 0
                               ? QStringLiteral("Trace files (*.trc)|*.trc|All Files (*.*)|*.*||")
                               : LoadResourceString(dialogtext::TextFileFilter);
    const std::optional<TraceFileChoice> chosen =
        TraceFileChoice::Ask(this, FormatString(u"Select Trace File Name - %s", "Termora"),
                             m_store.DataFolder() + (binary != 0 ? QStringLiteral("Termora.trc")
                                                                 : QStringLiteral("Termora.txt")),
                             filter, LoadResourceString(shelltext::TraceFileExists));
    if (!chosen)
        return;
    const QString& path = chosen->path;
    StartTrace(path, chosen->append);
    if (app && app->GetProfileStringEx(section, QStringLiteral("TraceFilePath")).isEmpty())
        app->WriteProfileStringEx(section, QStringLiteral("TraceFilePath"), path);
}

// ---- AppMainFrame ----

void CMainFrame::OpenCommandLine(const TermoraCommandLine& commandLine)
{
    // A command line handed over by another instance opens here: that instance may be one this
    // frame started for a new window, refused by MaxInstances, and starting yet another would go
    // round for ever.
    m_openingHandedOver = true;
    OpenCommandLineTarget(commandLine);
    m_openingHandedOver = false;
}

// ---- SessionFrame ----

// The status bar's texts change only when they differ: each change lays the bar out again.
void CMainFrame::SetMessageText(const QString& text)
{
    if (m_messagePane->text() != text)
        m_messagePane->setText(text);
}

QLabel* CMainFrame::StatusPane(int pane)
{
    auto it = m_panes.find(pane);
    if (it != m_panes.end())
        return it->second;
    // Panes show host texts (the device name the host gave, its peer address): never markup.
    auto* label = new StatusBarPane(this);
    label->setObjectName(QStringLiteral("StatusPane%1").arg(pane));
    // Panes stand in number order right of the message pane, which is the bar's item 0.
    int position = 1;
    for (const auto& entry : m_panes) {
        if (entry.first < pane)
            ++position;
    }
    statusBar()->insertPermanentWidget(position, label);
    m_panes.emplace(pane, label);
    return label;
}

void CMainFrame::SetStatusPaneText(int pane, const QString& text)
{
    QLabel* label = StatusPane(pane);
    if (label->text() != text)
        label->setText(text);
}

void CMainFrame::SizeStatusPane(int pane, const QString& text)
{
    QLabel* label = StatusPane(pane);
    const auto sized = m_paneSizeTexts.find(pane);
    if (sized != m_paneSizeTexts.end() && sized->second == text)
        return;
    m_paneSizeTexts[pane] = text;
    // Beside an icon the text starts right of it.
    const QMargins margins = label->contentsMargins();
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(text) + 4 + margins.left()
                           + margins.right());
    static_cast<FrameStatusBar*>(statusBar())->Fit();
}

QString CMainFrame::ClockText() const
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm"));
}

int CMainFrame::ScreensWaitingToPrint() const
{
    const CTermoraSession* session = GetActiveSession();
    return session ? session->PrintScreens().SpooledScreens() : 0;
}

bool CMainFrame::SubmitPrintJob(std::unique_ptr<PrinterThreadJob> job)
{
    auto* app = dynamic_cast<CTermoraApp*>(platform::AppBase::instance());
    CPrinterThreadSCS* thread = app ? app->GetPrinterThread() : nullptr;
    if (!job || !thread)
        return false;
    job->notifyWindow = handle();
    job->notifyMessage = shellmsg::WM_PRINT_JOB_DONE;
    PrinterThreadJob& submitted = *job;
    m_printJobs.push_back(std::move(job));
    thread->SubmitJob(submitted);
    return true;
}

void CMainFrame::HighlightSessionTab(CTermoraSession* session)
{
    HighlightSessionTab(session, true);
}

void CMainFrame::MarkToolbarButton(std::uint32_t /*commandId*/)
{
    // The standard toolbar comes with the toolbars; there is no button to mark yet.
}

void CMainFrame::BringSessionToFront(CTermoraSession* session, bool scrolledBack)
{
    // A session scrolled back is repainted as it comes up.
    if (m_slots.IsOpen(session))
        ShowSession(session, scrolledBack);
}

void CMainFrame::PostDdeAdvise(int item, CTermoraSession* session)
{
    post(shellmsg::WM_DDE_ADVISE_ITEM, std::uintptr_t(item),
         reinterpret_cast<std::intptr_t>(session));
}

void CMainFrame::PostSwitchToSsh(CTermoraSession* session)
{
    post(shellmsg::WM_SWITCH_TO_SSH, 0, reinterpret_cast<std::intptr_t>(session));
}

void CMainFrame::PostCloseSession(CTermoraSession* session)
{
    post(shellmsg::WM_CLOSE_SESSION, 0, reinterpret_cast<std::intptr_t>(session));
}

void CMainFrame::PostCommand(std::uint32_t id, std::intptr_t parameter)
{
    post(shellmsg::WM_COMMAND, id, parameter);
}

void CMainFrame::ShowHelp(std::uint32_t topic)
{
    if (auto* app = dynamic_cast<CTermoraApp*>(platform::AppBase::instance()))
        app->WinHelp(topic);
}

void CMainFrame::PlayAlert(unsigned kind)
{
    if (auto* app = dynamic_cast<CTermoraApp*>(platform::AppBase::instance()))
        app->PlayAlert(kind);
    else
        QApplication::beep();
}

bool CMainFrame::ShowsStatusLines() const
{
    // In a window the status bar's panes carry the status; a session's status row below the
    // screen would repeat them (the profile's "Display Operator Information Area in terminal
    // window" shows it all the same). Full screen hides the status bar.
    return m_fullScreen;
}

bool CMainFrame::IsMinimized() const
{
    return isMinimized();
}

void CMainFrame::ApplySessionBars(const CTermoraSessionProfile& profile)
{
    ApplyFrameBars(&profile);
}

void CMainFrame::SendCommand(std::uint32_t id, std::intptr_t parameter)
{
    RunCommand(id, parameter);
}

bool CMainFrame::StartScript(CTermoraSession* session, const QString& fileName)
{
    return m_scripts->Run(session ? session : GetActiveSession(), fileName, true);
}
