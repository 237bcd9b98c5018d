#pragma once
// The job view: the plain window that fills the main frame. It owns the job list, the server's
// listening socket and its open connections, hears of job changes (messages 1244 and 1245) and
// runs the job commands (print, delete, select, view spool and log files, new queue, logging,
// refresh, queue setup). GUI thread only.

#include "platform/CommandTarget.h"
#include "platform/MessageWindow.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CDataSocket;
class CListenSocket;
class CPrintJob;
class CSpoolexApp;
class CSpoolexListCtrl;

class CSpoolexChildView : public QWidget,
                          public platform::MessageWindow,
                          public platform::CommandTarget
{
public:
    // Command ids of the job view.
    static constexpr std::uint32_t ID_FILE_PRINT = 57607;
    static constexpr std::uint32_t ID_DELETE_JOBS = 32771;
    static constexpr std::uint32_t ID_SELECT_ALL = 57642;
    static constexpr std::uint32_t ID_DESELECT = 57632;
    static constexpr std::uint32_t ID_VIEW_CONTROL_FILE = 32782;
    static constexpr std::uint32_t ID_VIEW_DATA_FILE = 32783;
    static constexpr std::uint32_t ID_VIEW_LOG_FILE = 32784;
    static constexpr std::uint32_t ID_NEW_QUEUE = 32786;
    static constexpr std::uint32_t ID_LOGGING = 32787;
    static constexpr std::uint32_t ID_REFRESH = 32788;

    explicit CSpoolexChildView(CSpoolexApp& app, QWidget* parent = nullptr);
    // Stores the column widths; deletes every open connection and the listener.
    ~CSpoolexChildView() override;
    // The program ends: the listener takes no more clients, and each open connection settles
    // what its client sent (CDataSocket::EndWithProgram).
    void EndConnections();

    // The list (sorted by creation time, widths from the profile), filled, and the listening
    // socket on the configured port. A socket that cannot listen is reported (message box and
    // log) and the view works on without one.
    bool Initialise();
    void RefreshJobList();
    // A new job of the application's list: one row, in its place by the sort.
    void AddJobRow(const CPrintJob& job);

    // Whether the command applies now; nothing for commands that are not the view's.
    bool IsCommandEnabled(std::uint32_t id, bool& enabled) const;
    bool onCommand(std::uint32_t id, int code, void* extra) override;
    // The queue setup dialog on the queue (the frame's queue menu items).
    void OpenQueueSetup(const QString& queueName);

    CSpoolexListCtrl* List() const { return m_list; }
    CListenSocket* Listener() const { return m_listener.get(); }
    std::size_t ConnectionCount() const { return m_connections.size(); }

    // Opens a spool or log file for reading in the desktop's editor; replaceable for tests.
    std::function<void(const QString& path)> openFile;

protected:
    std::intptr_t onMessage(std::uint32_t msg, std::uintptr_t wParam,
                            std::intptr_t lParam) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    bool OnSocketNotification(std::uint32_t id, void* extra);
    void OnPrint();
    void OnDelete();
    void OnViewControlFile();
    void OnViewDataFile();
    void OnViewLogFile();
    void OnNewQueue();
    void OnLogging();
    void OnRefresh();
    // The jobs of the selected rows the application still has.
    std::vector<CPrintJob*> SelectedJobs() const;

    CSpoolexApp& m_app;
    CSpoolexListCtrl* m_list = nullptr;
    std::unique_ptr<CListenSocket> m_listener;
    std::vector<std::unique_ptr<CDataSocket>> m_connections;
};
