#pragma once
// Spoolex's main window: the menu with the list of print queues, a toolbar, a status bar, the
// job view that fills it, its place on the screen kept in "Window size", and the tray mode in which the window lives as an icon in the
// notification area and closing it only hides it. It passes the printer thread's status reports
// (message 1254) to the application. Commands go to the job view first, then to the frame.
// GUI thread only.

#include "platform/CommandTarget.h"
#include "platform/MessageWindow.h"
#include "common/ui/CPersistentFrame.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class CSpoolexChildView;
class CSpoolexDesktopApp;
class CTrayIcon;
class QAction;
class QLabel;
class QMenu;
class QTimer;

class CSpoolexMainFrame : public CPersistentFrame,
                          public platform::MessageWindow,
                          public platform::CommandTarget
{
public:
    // The frame's own commands.
    static constexpr std::uint32_t ID_TRACE_SOCKET = 32773;
    static constexpr std::uint32_t ID_RESTORE = 32776;
    static constexpr std::uint32_t ID_TRAY_EXIT = 32777;
    static constexpr std::uint32_t ID_TRAY_MODE = 32778;
    static constexpr std::uint32_t ID_APP_ABOUT = 57664;
    static constexpr std::uint32_t ID_APP_EXIT = 57665;
    static constexpr std::uint32_t ID_HELP_INDEX = 57667;
    static constexpr std::uint32_t ID_HELP_USING = 57668;
    static constexpr std::uint32_t ID_CONTEXT_HELP = 57669;
    static constexpr std::uint32_t ID_HELP = 57670;
    static constexpr std::uint32_t ID_DEFAULT_HELP = 57671;
    // The queue items of the Setup menu: at most 101 queues are listed.
    static constexpr std::uint32_t ID_FIRST_QUEUE = 5010;
    static constexpr std::uint32_t ID_LAST_QUEUE = 5110;
    static constexpr std::uint32_t kTrayIconId = 202;
    static constexpr std::uint32_t kProductNameId = 201;

    explicit CSpoolexMainFrame(CSpoolexDesktopApp& app);
    ~CSpoolexMainFrame() override;

    // The job view's list and listening socket; false when the view could not be set up.
    bool InitJobView();
    // On: the icon in the notification area, the window hidden, closing only hides. Off, or
    // when there is no notification area: a plain window.
    void SetTrayMode(bool on);
    bool IsTrayMode() const { return m_trayMode; }
    bool IsCloseAllowed() const { return m_closeAllowed; }
    // Closes the window for good, ending the program (the tray menu's Exit). With ask, the user
    // is asked first while a job prints, as when the plain window closes; false when he keeps
    // the program running.
    bool EndProgram(bool ask);
    // Asks, for each job that prints, whether it may be stopped; false at the first No.
    bool ConfirmEndWhilePrinting();
    // The tray mode the profile asks for at start-up.
    bool StoredTrayMode() const;

    // The Setup menu's queue items, rebuilt from the application's queues.
    void RebuildQueueMenu();
    QMenu* QueueMenu() const { return m_queueMenu; }
    CSpoolexChildView* JobView() const { return m_view; }
    CTrayIcon& TrayIcon() const { return *m_tray; }
    QAction* Action(std::uint32_t id) const;
    void ShowStatusMessage(const QString& text);
    // The status bar's indicator panes ("CAPS", "NUM", "SCRL") follow the lock keys; a pane of a
    // lock that is off is empty.
    void UpdateLockIndicators();
    // Enables the view's commands as the selection allows.
    void UpdateCommandStates();

    bool onCommand(std::uint32_t id, int code, void* extra) override;

    // Runs when the window has really closed (not hidden in tray mode): the program ends.
    std::function<void()> onClosed;

protected:
    std::intptr_t onMessage(std::uint32_t msg, std::uintptr_t wParam,
                            std::intptr_t lParam) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* AddCommand(QMenu* menu, const QString& text, std::uint32_t id,
                        const QKeySequence& shortcut = QKeySequence());
    void BuildMenus();

    CSpoolexDesktopApp& m_app;
    CSpoolexChildView* m_view;
    std::unique_ptr<CTrayIcon> m_tray;
    QMenu* m_queueMenu = nullptr;
    QAction* m_newQueueAction = nullptr;
    std::map<std::uint32_t, QAction*> m_actions;
    std::map<QString, QLabel*> m_indicators;
    QTimer* m_indicatorTimer = nullptr;
    bool m_trayMode = false;
    bool m_closeAllowed = true;
    bool m_askBeforeEnd = true;
};
