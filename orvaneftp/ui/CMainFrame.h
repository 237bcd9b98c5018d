#pragma once

#include "common/CSocketTrace.h"
#include "common/ui/CPersistentFrame.h"
#include "orvaneftp/engine/protocol/FtpViewHint.h"
#include "orvaneftp/ui/CFtpMenu.h"
#include "orvaneftp/ui/CFtpWindowServices.h"
#include "orvaneftp/ui/CLocalDriveList.h"
#include "orvaneftp/ui/CSessionCommands.h"
#include "orvaneftp/ui/FilePaneHost.h"
#include "orvaneftp/ui/FtpServicesHost.h"
#include "orvaneftp/engine/app/FtpCommandIds.h"

#include <QString>

#include <array>
#include <map>
#include <memory>

class CFilePaneView;
class CFtpPersistentData;
class CFtpToolBar;
class CFtpDoc;
class CLocalFileListView;
class CLocalFileTreeView;
class COrvaneftpApp;
class CRemoteFileListView;
class CRemoteFileTreeView;
class COutputView;
class CSessionLogFiles;
class CSynchroniseWindow;
class QAction;
class QStackedWidget;
class QLabel;
class QSplitter;

// Orvaneftp's main window: the four file panes in nested splitters above the output logs, the
// status bar, the menus, the sessions' log files and the socket trace. It routes what the engine
// posts to its message window: each log line goes to the parent program (when one drives it),
// to the slot's output log and to its log file; a request that starts shows its slot's log end.
// It hosts the windows' services it installs as the engine's FtpUserInterface.
// It keeps its placement, the splitter sizes and the output row's height across runs.
class CMainFrame : public CPersistentFrame, public FilePaneHost, public FtpServicesHost
{
public:
    // View menu commands of the frame.
    static constexpr uint32_t kCommandPreferences = ftpcommand::ViewPreferences;
    static constexpr uint32_t kCommandLogFiles = ftpcommand::ViewLogFiles;

    CMainFrame(COrvaneftpApp& app, CFtpDoc& doc);
    ~CMainFrame() override;

    COutputView& OutputView() { return *m_output; }
    CSessionLogFiles& SessionLogs();
    CSessionCommands& Commands() { return m_commands; }
    CSocketTrace& Trace() { return m_trace; }
    // The frame's own command (its menus' items); null for a command only the panes have.
    QAction* Action(uint32_t command) const;

    // The toolbar store, its "Standard" toolbar (null when the window could not be made) and
    // whether that shows.
    CFtpPersistentData& ToolBars() { return *m_toolBars; }
    CFtpToolBar* GetStandardToolBar() const { return m_standardBar; }
    bool IsToolBarVisible() const;
    // A toolbar button's command: the frame's menu command, else the command of the pane that
    // holds the focus ring's position, else the session document's.
    void RunToolBarCommand(uint32_t command);
    const CFtpMenu& MenuPainter() const { return m_menuPainter; }

    QWidget* FilePaneWidget(FilePane pane) const { return m_panes[size_t(pane)]; }
    CLocalFileTreeView& LocalTree() const { return *m_localTree; }
    CLocalFileListView& LocalList() const { return *m_localList; }
    CRemoteFileTreeView& RemoteTree() const { return *m_remoteTree; }
    CRemoteFileListView& RemoteList() const { return *m_remoteList; }
    CLocalDriveList& Drives() { return m_drives; }

    // The synchronise window, shown in place of the file panes and the output logs.
    CSynchroniseWindow& SynchroniseWindow() const { return *m_syncWindow; }
    bool IsSynchroniseWindowVisible() const;
    // Shows the window (hint 6 for the active slot, whose remote folder is listed again with
    // automatic refresh) or hides it.
    void ToggleSynchroniseWindow();

    // The focus ring of the four file panes' controls: Tab moves along it (backwards with
    // Shift), and a control that gets the focus becomes its position.
    void CycleFocus(bool backwards) override;
    void PaneFocused(FilePane pane) override { SetFocusIndex(pane); }
    void SetFocusIndex(int index);
    int FocusIndex() const { return m_ringIndex; }
    void RegisterFocusRing(FilePane pane, QWidget* control) override;
    // Draws the caption of the pane that holds the focus as active, the others not.
    void RefreshPaneCaptions() override;
    // The file panes' context menu at a screen position, with the commands of the pane.
    void ShowFileContextMenu(FilePane pane, const QPoint& globalPosition) override;
    // The pane that holds the focus ring's position: the one the pane commands act on.
    CFilePaneView* FocusedPane() const { return Pane(m_ringIndex); }
    // The commands the context menu of the pane shows, in order (those the pane has).
    QList<QAction*> FileContextActions(FilePane pane) const;

    // FtpServicesHost: sessions' logs, the trace, view hints.
    void OnLogLine(int kind, int slot, const QString& text) override;
    void TraceSocketData(char direction, int socket, const char* data, int length) override;
    void OnHint(FtpViewHint hint, int slot) override;
    void OnRequestStarted(int slot) override;
    bool ConfirmDelete(const QStringList& names) override;
    // Starts (or stops) the socket trace into the file; 0 or the file error cause.
    int StartTrace(const QString& path, bool binary, bool append);

    void SetIdleMessage(const QString& text);
    void ToggleOutputLog();
    bool IsOutputLogVisible() const;
    // The status panes from the active session, as their update handlers show them.
    void UpdateStatusPanes();
    QLabel* StatusPane(int index) const { return m_statusPanes[size_t(index)]; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateMenus();
    void CreateToolBars();
    void DecorateMenu(QWidget* menu, int menuId);
    QList<QIcon> MenuImages() const;
    void CreateStatusBar();
    void CreateClientArea();
    void RestoreSplitterSizes();
    void SaveSplitterSizes();
    void CreateFilePanes();
    CFilePaneView* Pane(int index) const;
    void OnTraceSocket();
    void OnViewLogFiles();
    void OnPreferences();
    void UpdateTitle();

    COrvaneftpApp& m_app;
    CFtpDoc& m_doc;
    CFtpWindowServices m_services;
    CSessionCommands m_commands;
    CSocketTrace m_trace;
    QStackedWidget* m_clientArea = nullptr;
    CSynchroniseWindow* m_syncWindow = nullptr;
    QAction* m_syncAction = nullptr;
    // The View menu's list of the open sessions, made afresh each time the menu opens.
    QList<QAction*> m_sessionItems;
    QSplitter* m_mainSplitter = nullptr;
    QSplitter* m_fileSplitter = nullptr;
    QSplitter* m_localSplitter = nullptr;
    QSplitter* m_remoteSplitter = nullptr;
    std::array<QWidget*, 4> m_panes{};
    CLocalDriveList m_drives;
    CLocalFileTreeView* m_localTree = nullptr;
    CLocalFileListView* m_localList = nullptr;
    CRemoteFileTreeView* m_remoteTree = nullptr;
    CRemoteFileListView* m_remoteList = nullptr;
    std::array<QWidget*, 4> m_ring{};
    int m_ringIndex = 0;
    QMetaObject::Connection m_focusWatch;
    COutputView* m_output = nullptr;
    std::array<QLabel*, 5> m_statusPanes{};
    QString m_idlePrompt;
    QAction* m_outputLogAction = nullptr;
    QAction* m_statusBarAction = nullptr;
    QAction* m_traceAction = nullptr;
    std::unique_ptr<QTimer> m_statusTimer;
    std::unique_ptr<CFtpPersistentData> m_toolBars;
    CFtpToolBar* m_standardBar = nullptr;
    QString m_barStateSection;
    CFtpMenu m_menuPainter;
    QAction* m_toolBarAction = nullptr;
    std::map<uint32_t, QAction*> m_actions;
    int m_pendingFileRows = -1;
};
