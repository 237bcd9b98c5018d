#pragma once
// CMainFrame: Termora's one top-level window.
//
// It owns every open session in a table of slots by session number (SessionSlotTable), binds the
// active one to the single view, shows a tab per session while two or more are open, keeps the
// window list of the Host menu, continues start-up once the message loop runs (the profiles marked
// to connect at start-up, then the command line's session, host or script), ticks every session
// once a second and closes the sessions that are marked for closing, handles the private messages
// that sessions and other parts post to it, and owns the socket trace of all sessions.
//
// Its source files:
//   CMainFrame.cpp          creation, the SessionFrame services, messages, timer, closing, trace
//   CMainFrameSessions.cpp  opening, activating, showing and closing sessions; tabs, window list
//   CMainFrameStartup.cpp   the start-up continuation and the command line's session text
//   CMainFrameMenus.cpp     the main and context menus, their update step, the frame's commands
//   CMainFrameBars.cpp      the status bar and its panes, the bar commands, full screen
//
// The document (CTermoraDoc) is the frame's member: sessions name it as their socket owner. GUI
// thread only.

#include "common/CSocketTrace.h"
#include "common/ui/CPersistentFrame.h"
#include "platform/CommandTarget.h"
#include "platform/DdeServer.h"
#include "platform/DdeTransaction.h"
#include "platform/MessageWindow.h"
#include "platform/RemoteWindowServer.h"
#include "platform/TaskIdentity.h"
#include "termora/engine/ports/SessionFrame.h"
#include "termora/shell/AdministratorPolicies.h"
#include "termora/shell/AppMainFrame.h"
#include "termora/shell/CTermoraDoc.h"
#include "termora/shell/SessionSlotTable.h"
#include "termora/shell/TermoraCommandLine.h"

#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QSize>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class CTermoraApp;
class MainFrameScriptPort;
class ScriptHost;
class CTermoraKeyboardMap;
class QAction;
class CTermoraPersistentData;
class CTermoraSession;
class CTermoraSessionProfile;
class InstanceSection;
class QLabel;
class QMenu;
class QTimer;
namespace platform {
class ProfileStoreWatch;
}
class SessionTabs;
class SessionView;
class ViewPanArea;

class CLanguages;
class FrameToolbars;

class CMainFrame : public QMainWindow,
                   public platform::MessageWindow,
                   public platform::CommandTarget,
                   public SessionFrame,
                   public AppMainFrame
{
public:
    // Preferences bits the frame reads beyond those the configuration names.
    static constexpr std::uint32_t kSessionsNotClosedByUser = 0x2000;

    // The window list, tabs and capacity follow the store's settings as they are now; start-up
    // continues with the command line once the message loop runs.
    CMainFrame(CTermoraPersistentData& store, const QString& versionText,
               const TermoraCommandLine& commandLine = TermoraCommandLine(),
               QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The factory start-up uses (AppMainFrame::Factory).
    static std::unique_ptr<AppMainFrame> Create(CTermoraApp& app);

    // Puts the terminal view in place; `view` is what the sessions draw through (null: none yet).
    void SetView(QWidget* widget, SessionView* view);
    QWidget* ViewWidget() const { return m_viewWidget; }

    // ---- Session slots (CMainFrameSessions.cpp) ----

    // Opens a session of the profile as number n (-1: the profile's preferred number, else the
    // lowest free one). Null when refused (the user was told) or handed to a new instance (then
    // `handedOver`, when given, is set). A start-up script given runs instead of the profile's
    // once the session connects.
    CTermoraSession* OpenSession(int number, std::shared_ptr<CTermoraSessionProfile> profile,
                                 const QString& startupScript = QString(),
                                 bool* handedOver = nullptr);
    // Closes the session now, or at the first tick outside a modal loop when one runs (a dialog
    // or a handler may still hold the session): see CloseSessionNow.
    void CloseSession(CTermoraSession* session);
    // The settings store's Preferences word.
    std::uint32_t Preferences() const;
    // Binds the session to the view; the session that was active before, or null.
    CTermoraSession* ActivateSession(CTermoraSession* session);
    // Brings the frame up and the session into the view (repainted when `force`).
    CTermoraSession* ShowSession(CTermoraSession* session, bool force);
    CTermoraSession* GetActiveSession() const { return m_slots.Active(); }
    // The view of the active session, or null.
    SessionView* GetActiveView() const { return m_slots.Active() ? m_view : nullptr; }
    SessionView* GetSessionView() const { return m_view; }
    bool IsSessionOpen(const CTermoraSession* session) const { return m_slots.IsOpen(session); }
    int FindFreeSessionNumber() const { return m_slots.FindFreeNumber(); }
    CTermoraSession* FindSessionByName(const QString& name) const
    {
        return m_slots.FindByName(name);
    }
    CTermoraSession* FindSessionByTopic(const QString& topic) const
    {
        return m_slots.FindByTopic(topic);
    }
    const SessionSlotTable& Slots() const { return m_slots; }

    void RebuildSessionTabs();
    void HighlightSessionTab(CTermoraSession* session, bool on);
    void UpdateWindowMenu(QMenu& menu);
    // Next Session and Previous Session.
    void ActivateNextSession();
    void ActivatePreviousSession();

    // The section of the user's instances, for Next Window and Previous Window (null: none).
    void SetInstanceSection(InstanceSection* section) { m_instances = section; }
    // Next Window and Previous Window are enabled: another instance is running.
    bool CanStepWindows() const;
    // Next Window (next) or Previous Window: asks the chosen other instance to come to the front.
    void StepWindow(bool next);

    // The frame's largest size for the active session's screen: columns × cell width plus what
    // the frame adds around the view's client area (`frame` − `viewClient`), and the same for
    // rows with the status-line rows.
    static QSize MaximumFrameSize(int columns, int rows, int statusLineRows, QSize cell,
                                  QSize frame, QSize viewClient);
    // Follows the active session's screen: the frame grows no larger than the window that shows
    // the whole screen (no limit without a session, in full screen, or with a scalable font fitted
    // to the window), and the view takes no less than the size that shows it whole, panned by
    // scroll bars where the window is smaller (the smallest fitted cell for a fitted font).
    void UpdateSizeLimits();
    // The view's client size when it fills the place the frame gives it, whatever its own size.
    QSize ViewClientSpace() const;

    SessionTabs* Tabs() const { return m_tabs; }
    QMenu* HostMenu() const { return m_hostMenu; }
    QMenu* MacrosMenu() const { return m_macrosMenu; }

    // ---- Menus (CMainFrameMenus.cpp) ----

    // The administrator policies the menus follow.
    using MenuPolicies = AdministratorPolicies;

    // The session-changes policy is in force: settings and logging stay as they are.
    bool SessionChangesDisabled() const { return CurrentMenuPolicies().sessionChangesDisabled; }

    // (Re)builds the main menu from its resource, prepares it and sets it.
    void LoadMainMenu();
    // The top-level popups of the menu bar, in order.
    QList<QMenu*> MainMenus() const;
    // Applies the lists and the policies to a menu's top-level popups (the main menu's or a
    // context menu's); the Internet popup is taken out of the list and deleted.
    void PrepareMenu(QList<QMenu*>& tops);
    // Shows the menu bar, or none; never one under the menu-bar policy.
    void SetMenu(bool shown);
    // The policies as they are now, on the main menu: the Setup and Macros titles and the Macros
    // menu's Edit list greyed or not, the menu bar shown as SetMenu last asked or hidden, the
    // toolbar buttons brought in step. Run when the settings files change on disk.
    void ApplyMenuPolicies();
    // Rebuild the macro or script lists in the menu (when given) and in the main menu.
    void UpdateMacroMenus(QMenu* menu);
    void UpdateScriptMenus(QMenu* menu);
    // The update step of one menu before it shows: each item enabled, checked and named.
    void UpdateMenu(QMenu& menu);
    void UpdateCommand(QAction& action);
    // The item's text up to its tab, followed by GetAssignedKeyText of its command.
    void GetCommandText(QAction& action) const;
    // "\t" and the key the active session's keyboard map assigns to the command, or empty.
    QString GetAssignedKeyText(std::uint32_t id) const;
    // The context menu: the main menu's popups, Minimize and Maximize or Restore.
    std::unique_ptr<QMenu> MakeContextMenu();
    // Shows it at a screen position and runs the chosen command (nothing under the policy).
    void BuildContextMenu(const QPoint& at);
    // Connect...: the Connect dialog, then a session of the profile it named; a profile Connect
    // made for a session that could not open is removed again.
    void OnConnect();
    // Setup, Sessions... and the page entries: the session settings dialog on the active
    // session's profile (or the named one) at a page (0: the page shown last). True on OK, with
    // the name the dialog ended on.
    bool OnSessionSettings(std::uint16_t pageId, QString* name = nullptr);
    // Response Time...: the response times of the open sessions.
    void OnResponseTime();
    // Preferences...: the Preferences dialog; after OK the frame's topmost state and, in full
    // screen, its menu bar follow the Preferences word, and the sessions re-apply their settings.
    void OnPreferences();
    // The key list's Print: the text into a temporary file, printed with the header on every page
    // on a printer the user picks first; false when it could not be handed to the printer thread.
    bool PrintKeyList(const QString& header, const QByteArray& text);

    // ---- Bars and full screen (CMainFrameBars.cpp) ----

    // The status bar's panes 1 to 10 (0 is the message pane).
    QLabel* StatusPaneLabel(int pane) { return StatusPane(pane); }
    bool IsFullScreen() const { return m_fullScreen; }
    // Full Screen: leaves it, or asks with the reminder (when the Preferences ask for it) and
    // enters it.
    void OnFullScreen();
    void EnterFullScreen();
    void LeaveFullScreen();
    // CAPS, NUM and REC as the keyboard and the active session hold them now.
    void UpdateIndicators();
    // The update step of the shown toolbars' buttons, as of the menus' items: each button greyed
    // or enabled by the state of its command now. Runs a few tenths of a second after the program
    // has handled anything (every state a command has comes of something it handled), at most
    // every few tenths of a second while it is busy, and not at all while nothing happens.
    void UpdateToolbarButtons();
    // The bars' places between runs, under the key: its "-Summary" section counts the bars,
    // a "-Bar<n>" section names each (its window id and name, and where a floating one stood),
    // and the key's own entry "State" holds the docking layout. Loading refuses a state that
    // names a bar the store no longer has: it is cleared and the bars take their first places.
    static constexpr const char* kBarStateKey = "Release 4.0\\ToolBars";
    void LoadBarStateEx(const QString& key);
    void ClearBarState(const QString& key);
    // Hides every toolbar the frame made and saves their places (the frame closes).
    void SaveBarState(const QString& key);
    // Whether a toolbar button's command is enabled now; nothing for a custom button without a
    // bar (its button is left as it is).
    std::optional<bool> ToolbarCommandEnabled(std::uint32_t id);
    // The tooltip of a tool by its id: a session tab (menuid::SessionWindowBase + 1 to 99) shows its
    // session's name and input-inhibit text, or that the slot is inactive; empty for the others.
    // At most 79 characters.
    QString ToolTipText(std::uint32_t id);
    CTermoraDoc& Document() { return m_document; }
    CTermoraPersistentData& Store() const { return m_store; }
    FrameToolbars& Toolbars() const { return *m_toolbars; }
    // The interface languages the Language submenu lists (none: no submenu); rebuilds the menus.
    void SetLanguages(CLanguages* languages);
    CLanguages* Languages() const { return m_languages; }
    // Setup > Desktop Shortcut...: asks for the name and session and writes the shortcut.
    void OnDesktopShortcut();
    // The shortcut's arguments for the chosen session: "/Session" and its name, none for no
    // session, an unknown one or one that connects at start-up anyway.
    QStringList ShortcutArguments(const QString& sessionName) const;

    // ---- Start-up (CMainFrameStartup.cpp) ----

    // Runs once, when WM_STARTUP_CONTINUE arrives.
    void OnStartupContinue();

    // ---- Scripts ----

    // Every running script and their steps; Run Script and the command line start them here.
    ScriptHost& Scripts() { return *m_scripts; }
    // Host > Run Script > Browse...: a script file, run on the active session.
    void OnRunScript();
    // The open-file dialog of the script commands: the script extension's files first, starting
    // at the path (else the latest script, else the data folder); false on Cancel.
    bool BrowseScriptFile(QString& path);
    // Cancel Script: after the question, the active session's script ends cancelled.
    void OnCancelScript();

    // ---- Trace ----

    // Opens the socket trace with its header line; false (the user was told) when it cannot.
    bool StartTrace(const QString& path, bool append);
    // Trace Socket: stops a running trace, else asks for the trace file (replace or append when
    // it exists) and starts one; the first file chosen becomes the start-up trace file.
    void OnTraceSocket();

    // Runs a command id as the menus do; false when no handler took it.
    bool RunCommand(std::uint32_t id, std::intptr_t parameter = 0);
    bool onCommand(std::uint32_t id, int code, void* extra) override;
    // A custom command's "MACRO:name": replays the macro on the active session; 1 when a replay
    // started, 0 without a session, under the DisableMacrosMenu policy, while the session records
    // or replays, or when the macro is missing (told, 20494).
    int PlayMacroByName(const QString& name);

    // ---- AppMainFrame ----
    QWidget* Window() override { return this; }
    void UpdateMacroMenus() override;
    void UpdateScriptMenus() override;
    void OpenCommandLine(const TermoraCommandLine& commandLine) override;

    // ---- SessionFrame ----
    void SetMessageText(const QString& text) override;
    void SetStatusPaneText(int pane, const QString& text) override;
    void SizeStatusPane(int pane, const QString& text) override;
    void SetStatusIcon(int pane, StatusIcon icon, const QString& tooltip) override;
    QString ClockText() const override;
    int ScreensWaitingToPrint() const override;
    bool SubmitPrintJob(std::unique_ptr<PrinterThreadJob> job) override;
    void HighlightSessionTab(CTermoraSession* session) override;
    void MarkToolbarButton(std::uint32_t commandId) override;
    void BringSessionToFront(CTermoraSession* session, bool scrolledBack) override;
    void PostDdeAdvise(int item, CTermoraSession* session) override;
    CSocketTrace* Trace() override { return &m_trace; }
    void PostSwitchToSsh(CTermoraSession* session) override;
    void PostCloseSession(CTermoraSession* session) override;
    void PostCommand(std::uint32_t id, std::intptr_t parameter) override;
    void PlayAlert(unsigned kind) override;
    bool ShowsStatusLines() const override;
    bool IsMinimized() const override;
    void ApplySessionBars(const CTermoraSessionProfile& profile) override;
    void SendCommand(std::uint32_t id, std::intptr_t parameter) override;
    bool StartScript(CTermoraSession* session, const QString& fileName) override;
    // A profile made for a host of the command line is kept from its first connection on.
    void SessionConnected(CTermoraSession* session) override;
    void ShowHelp(std::uint32_t topic) override;
    // The windows sessions open (CMainFrameSessionWindows.cpp).
    int Ask(const QString& text, unsigned style, const QString& caption = QString()) override;
    void PostNotice(const QString& text, unsigned icon) override;
    std::optional<std::uint8_t> AskFileTransfer(CTermoraSessionProfile& profile,
                                                CTermoraPersistentData& store) override;
    bool AskSshLogon(QString& userName, QString& secret, const QString& secondLabel,
                     bool userNameOnly) override;
    bool AskAcceptCertificate(SSL* connection, long verifyResult, const QByteArray& acceptedBefore) override;
    TransferProgressWindow* MakeTransferProgressWindow(TransferProgressSource& source) override;

    // ---- DDE server "Termora" (CMainFrameDde.cpp) ----

    // Registers the service (creation) and removes it (closing); a failed start tells the user
    // (20392) and the program runs without DDE.
    bool InitializeDde();
    void UninitializeDde();
    platform::DdeServer* DdeServer() const { return m_ddeServer.get(); }
    platform::DdeConversation SystemConversation() const { return m_ddeSystemConversation; }
    // The callback: dispatch by transaction type.
    platform::DdeAnswer DdeServerCallback(const platform::DdeTransaction& transaction);
    bool OnDdeConnect(const QString& topic, const QString& service);
    std::vector<std::pair<QString, QString>> OnDdeWildConnect(const QString& topic,
                                                              const QString& service);
    void OnDdeConnectConfirm(platform::DdeConversation conversation, const QString& topic,
                             const QString& service);
    void OnDdeDisconnect(platform::DdeConversation conversation);
    std::uint32_t OnDdeExecute(platform::DdeConversation conversation, const QString& topic,
                               std::uint32_t format, const QByteArray& data);
    // The execute "script": the path becomes the last script path and a script starts with it,
    // on the session or on none.
    std::uint32_t StartDdeScript(CTermoraSession* session, const QString& path);
    std::optional<QByteArray> OnDdeRequest(std::uint32_t format,
                                           platform::DdeConversation conversation,
                                           const QString& topic, const QString& item);
    std::uint32_t OnDdePoke(std::uint32_t format, platform::DdeConversation conversation,
                            const QString& topic, const QString& item, const QByteArray& data);
    bool OnDdeAdvStart(std::uint32_t format, platform::DdeConversation conversation,
                       const QString& topic, const QString& item);
    bool OnDdeAdvStop(std::uint32_t format, platform::DdeConversation conversation,
                      const QString& topic, const QString& item);
    // WM_DDE_ADVISE_ITEM: the session's item changed.
    void OnDdeAdvise(int item, CTermoraSession* session);
    // The open session of the topic whose conversation is the one given (0: none).
    CTermoraSession* FindSessionByConversation(const QString& topic,
                                               platform::DdeConversation conversation) const;
    // Transaction data as text: CF_TEXT bytes in Windows-1252, else UTF-16LE; either cut at the
    // first zero and never read past the data's size.
    static QString GetDdeText(std::uint32_t format, const QByteArray& data);
    // The text of the message pane.
    QString MessageText() const;

    // ---- WinHLLAPI server (CMainFrameHllapi.cpp) ----

    // Takes WM_HLLAPI_REQUEST from clients of this user from now on, under the frame's remote
    // handle (the sessions write it into their records). False when it cannot listen.
    bool ListenForHllapi();
    // WM_HLLAPI_REQUEST: the first open session (slot order) whose short name is the upper-cased
    // letter answers the function for the program that sent it (HllapiClient); 9 when there is
    // none. 103 to 105 act on this window.
    std::intptr_t OnHllapiRequest(std::uintptr_t letter, std::intptr_t function);
    // The program whose request runs now, by its process id (its start time is read where a
    // service needs it); unknown outside a request from the remote window.
    const platform::TaskIdentity& HllapiClient() const { return m_hllapiClient; }
    // The close command with a close intercept on: the first such session (slot order) is told
    // and the window stays open. A close intercept whose program has ended holds nothing: it
    // ends, its session's status line says so, and the next one counts. False when no session
    // intercepts the close.
    bool InterceptClose();

protected:
    std::intptr_t onMessage(std::uint32_t msg, std::uintptr_t wParam,
                            std::intptr_t lParam) override;
    // 101: every open session's one-second duties, then the sessions marked for closing are
    // closed. Any other id is a script's timer.
    void onTimer(std::uint32_t id) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The view has a client edge except while the frame is maximised.
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // Makes a session object; tests make their own kind.
    virtual std::unique_ptr<CTermoraSession> CreateSession(
        std::uint16_t number, std::shared_ptr<CTermoraSessionProfile> profile);
    // Starts another instance of the program that opens the profile (a session in a new window);
    // false when it did not start.
    virtual bool StartInstanceForProfile(const QString& profileName);
    // The policies in force (the application's); tests give their own.
    virtual MenuPolicies CurrentMenuPolicies() const;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The session text and script of a command line (start-up steps 4 and 5).
    void OpenCommandLineTarget(const TermoraCommandLine& commandLine);
    // A session for a host named as text (CommandLineConnection), running the start-up script
    // given (the command line's) instead of its profile's.
    CTermoraSession* OpenConnectionText(const QString& text, const QString& startupScript);
    // Removes a profile of OpenConnectionText that never connected; false for any other.
    bool DropUnconfirmedProfile(const QString& name);
    // Opens a session of a profile made for it just now (by Connect, or for a host named on the
    // command line). Refused (the user was told why), it leaves nothing of the profile behind:
    // the profile, its file and the window placement its session's close saved go, and the last
    // session's name is put back to `lastSessionName`. Handed to another instance, which opens
    // it by name, the profile is kept and saved.
    CTermoraSession* OpenMadeProfile(const std::shared_ptr<CTermoraSessionProfile>& profile,
                                     const QString& startupScript,
                                     const QString& lastSessionName);
    // Posts WM_CLOSE_SESSION for every open session marked for closing.
    void PostMarkedSessions();
    // Takes the session out of its slot, activates the next one when it was shown, deletes it.
    void CloseSessionNow(CTermoraSession* session);
    // Closes the sessions whose close waited for the end of a modal loop.
    void CloseWaitingSessions();
    // A message box or another modal loop runs inside some handler: a session deleted now could
    // still be in use when the handler goes on, so closing waits for the next tick.
    static bool InsideModalLoop();
    QLabel* StatusPane(int pane);
    // The informational certificate dialog for the shown session's TLS connection; false when
    // it has none.
    bool ShowServerCertificate();
    void UpdateClientEdge();
    // What the view puts around its client area (its edge and its scroll-back bar).
    QSize ViewChrome() const;
    void CreateStatusPanes();
    void AttachMenu(QMenu& menu, bool runsCommands);
    void RebuildMacroLists(QMenu& macros);
    void RebuildScriptLists(QMenu& host);
    std::shared_ptr<CTermoraKeyboardMap> ActiveKeyboardMap() const;
    // The terminal group whose macros the lists show: the type of the active session's keyboard
    // map, or its family's group; 0 without a session.
    std::uint32_t ActiveMacroGroup() const;
    // The store's recent macros of that group, in the recent list's order.
    QStringList MacroListNames() const;
    // The Macros menu's own items (recording, Cancel Replay, the Replay, Edit and Delete lists
    // with their "More Macros..." entries): their update and command; false for other items.
    bool UpdateMacroCommand(QAction& action);
    bool RunMacroCommand(std::uint32_t id);
    void StartRecording(CTermoraSession& session);
    void StopRecording(CTermoraSession& session);
    // Assign Key: the key capture dialog, then the macro's key in the active session's map.
    void AssignMacroKey(const QString& name);
    // The menu commands the frame handles itself; false for others.
    bool RunMenuCommand(std::uint32_t id);
    bool RunBarCommand(std::uint32_t id);
    void EditScript(const QString& path);
    // Menu bar and status bar for the active session's profile (or none), full screen included.
    void ApplyFrameBars(const CTermoraSessionProfile* profile);
    // The titles the policies grey in a menu's top-level popups, greyed or not as they are now.
    static void ApplyTitlePolicies(const QList<QMenu*>& tops, const MenuPolicies& policies);
    // The Macros menu's Edit list, greyed while the macro-recording policy is in force.
    static void ApplyMacroRecordingPolicy(QMenu& macros, const MenuPolicies& policies);
    // A custom toolbar button's command: a script, a macro or a program to start.
    void RunCustomCommand(std::uint32_t id);

    CTermoraPersistentData& m_store;
    // The print jobs with the printer thread, until their final status.
    std::vector<std::unique_ptr<PrinterThreadJob>> m_printJobs;
    QString m_versionText;
    TermoraCommandLine m_commandLine;
    SessionSlotTable m_slots;
    // Fixed at construction: the Preferences bit "no session tabs" was clear.
    bool m_tabsShown;
    SessionTabs* m_tabs = nullptr;
    // The view's place: it pans the view where the window is smaller than the view's screen.
    ViewPanArea* m_panArea = nullptr;
    QWidget* m_viewWidget = nullptr;
    SessionView* m_view = nullptr;
    QMenu* m_hostMenu = nullptr;
    QMenu* m_macrosMenu = nullptr;
    QList<QMenu*> m_mainMenus;
    // What SetMenu was last asked: the menu bar shows when no policy hides it.
    bool m_menuWanted = true;
    // The settings files, whose changes the menus' policies follow while the program runs.
    std::unique_ptr<platform::ProfileStoreWatch> m_policyWatch;
    // The texts of the placeholder "(Empty)" and of "More Macros...".
    QString m_emptyListText;
    QString m_moreMacrosText;
    // The last script chosen with Browse...
    QString m_lastScriptPath;
    // The session settings page shown last.
    std::uint16_t m_settingsPage = 308;
    // Full screen: the flag and the placement and maximised state on entry.
    bool m_fullScreen = false;
    QByteArray m_savedGeometry;
    bool m_savedMaximized = false;
    // The placement on entry, which a session closed meanwhile keeps as its window's.
    CPersistentFrame::Placement m_savedPlacement;
    // Caps Lock as the typed letters show it (X keeps it out of the key events' modifiers).
    bool m_capsLock = false;
    InstanceSection* m_instances = nullptr;
    QLabel* m_messagePane = nullptr;
    // Runs UpdateToolbarButtons once, after something was handled.
    QTimer* m_buttonUpdate = nullptr;
    bool m_updatingButtons = false;
    std::map<int, QLabel*> m_panes;
    // The text each pane was last sized for (measuring a text shapes it).
    std::map<int, QString> m_paneSizeTexts;
    CSocketTrace m_trace;
    CTermoraDoc m_document;
    // Where WinHLLAPI clients send their requests.
    platform::RemoteWindowServer m_hllapiWindow;
    platform::TaskIdentity m_hllapiClient;
    bool m_startupContinued = false;
    // Profiles made for hosts named on the command line that have not connected yet: not saved,
    // and dropped with their window placement when their session closes unconnected.
    std::set<QString> m_unconfirmedProfiles;
    bool m_firstShow = true;
    // The window was asked to close while a modal loop ran; the next tick outside one closes it.
    bool m_closeWanted = false;
    // Sessions asked to close while a modal loop ran; each leaves the set when it is closed.
    std::set<const CTermoraSession*> m_closesWaiting;
    // A command line handed over by another instance is being opened: no session of it goes to
    // a new instance.
    bool m_openingHandedOver = false;
    // The DDE server and the one conversation on SYSTEM (0: none).
    std::unique_ptr<platform::DdeServer> m_ddeServer;
    // The scripts and the frame as they see it (the port is made first and goes last).
    std::unique_ptr<MainFrameScriptPort> m_scriptPort;
    std::unique_ptr<ScriptHost> m_scripts;
    std::unique_ptr<FrameToolbars> m_toolbars;
    CLanguages* m_languages = nullptr;
    platform::DdeConversation m_ddeSystemConversation = 0;
};
