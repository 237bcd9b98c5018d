#pragma once
// Spoolex's application object, the part the server core needs: the print queues by name, the
// job list of every queue in creation order, the hand-over of received jobs, the job states that
// the printer thread's reports drive, the log file and the socket trace. The windows reach it
// through the job view's and main frame's window handles and the virtual hooks below.
// It is the host of the print queues and their jobs (PrintQueueHost).
// GUI thread only.

#include "common/CSocketTrace.h"
#include "platform/AppBase.h"
#include "platform/MessageWindow.h"
#include "platform/PerUserDataFolder.h"
#include "platform/ReachedFolder.h"
#include "spoolex/PrintQueueHost.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CMSocket;
class CPrintJob;
class CPrintQueue;
class CPrinterThread;
class LpdPeerHost;
struct PrinterThreadJob;

class CSpoolexApp : public platform::AppBase, public PrintQueueHost
{
public:
    // Window messages of the job view and the main frame. A job changed or removed: wParam its
    // number, lParam the key of its queue's name (QueueKey).
    static constexpr std::uint32_t WM_JOB_CHANGED = 1244;
    static constexpr std::uint32_t WM_JOB_REMOVED = 1245;
    static constexpr std::uint32_t WM_PRINT_STATUS = 1254;
    // Preferences bits.
    static constexpr std::uint32_t kLoggingDisabled = 0x1;
    static constexpr std::uint32_t kDeleteOldLogFiles = 0x2;
    static constexpr int kDefaultPort = 515;

    CSpoolexApp();
    // Destroys every queue (a changed one saves itself; the job files stay).
    ~CSpoolexApp() override;

    // Start-up without windows: the data folder, the settings of the configuration section and
    // the queues of the queue list (one default queue when the list is empty).
    void LoadSettings();
    void LoadQueues();
    // Writes "LogFileName", "LogFileRetentionDays" and "Preferences".
    void SaveSettings();

    // The server's start without windows: the settings, the "started" lines in the log and the
    // queues. Its end: the "terminated" line and the settings (CSpoolexAppStartup.cpp).
    void StartServer();
    void StopServer();
    // Lists every whole spooled job: one whose number another job of its queue has takes a free
    // number (a log line says which).
    void LoadRenumberedSpooledJobs();
    // Removes the spool files that no job of their queue owns, each with a log line.
    void RemoveUnownedSpoolFiles();
    // For each queue parted at the start from a spool folder it shared with another queue, a log
    // line names each job of that folder: the queue that kept the folder prints it now.
    void LogJobsOfPartedFolders();
    // The jobs that print now (the printer thread holds their request and has started it).
    std::vector<CPrintJob*> PrintingJobs() const;
    // The release as dotted text ("4.0.8") and the version line of the log and the trace.
    static QString GetReleaseText();
    static QString GetVersionText();
    // The log settings the logging dialog edits; setting them writes them to the profile at once.
    struct LoggingOptions
    {
        QString fileName;
        int retentionDays = 30;
        bool disabled = false;
        bool deleteOld = false;
    };
    LoggingOptions GetLoggingOptions() const;
    void SetLoggingOptions(const LoggingOptions& options);

    // Queues.
    CPrintQueue* GetOrCreateQueue(const QString& name, bool saveList);
    CPrintQueue* FindQueue(const QString& name) const;
    CPrintQueue* GetDefaultQueue() const;
    const std::map<QString, std::unique_ptr<CPrintQueue>>& Queues() const { return m_queues; }
    bool DeleteQueue(const QString& name);
    void SaveQueueList();

    // Jobs. A received job is handed over with AddJob; its queue must exist (a name from a client
    // never creates one). None when the job is refused; then refusal (when given) says why. A
    // received job gives the full paths of the data files its connection received for it: it may
    // name no other (CPrintQueue::AddJob).
    CPrintJob* AddJob(const QString& queueName, const QString& controlName, bool refresh,
                      QString* refusal = nullptr, const QStringList* sentDataPaths = nullptr);
    // The program ends: a job its connections hand over from now on waits in the spool for the
    // next start, neither printed (the printer thread is about to stop) nor shown.
    void BeginEnd() { m_ending = true; }
    void InsertJob(CPrintJob* job);
    const std::vector<CPrintJob*>& JobList() const { return m_jobList; }
    CPrintJob* FindJob(const QString& queueName, int number) const;
    CPrintJob* FindPrintingJob(const QString& queueName) const;
    void SetJobState(CPrintJob* job, int state);
    void RebuildJobList();
    bool StartQueue(const QString& queueName);
    // Every job of the queue whose user equals the given one (every job with a null user) and,
    // with a host, whose control file's host line names that host.
    bool RemoveUserJobs(const QString& queueName, const QString* user, QString* reply,
                        const LpdPeerHost* host = nullptr);
    // Whether a peer address is this machine's own (only such a peer speaks for the superuser).
    virtual bool IsThisMachine(const QString& address) const;
    bool DeleteJob(CPrintQueue* queue, CPrintJob* job, QString* reply);
    bool RemoveJob(const QString& queueName, int number, QString* reply, bool post);
    // Completes the request (owner, notify window and message) and hands it to the printer
    // thread.
    void SubmitPrintRequest(CPrintJob* job, PrinterThreadJob& request) override;
    // A status report of the printer thread for the request of one of our jobs.
    void OnPrinterStatus(PrinterThreadJob& request, int status);

    QString GetControlSpoolPath(const QString& queueName, const QString& name) const;
    QString GetDataSpoolPath(const QString& queueName, const QString& name) const;
    // The answer to the LPD queue state commands for the queue.
    QString FormatQueueState(const QString& queueName, const QString& list, bool longFormat) const;
    static QString FormatRank(int rank);

    // A log line: time stamp, the connection's socket and peer when there is one, the message.
    // It goes to the socket trace and to the log file of the day.
    // A line that cannot be written to the file (another user's link, pipe or file there, a pipe
    // nobody reads, a full disk) is lost; why is said once (LogFileFailed), until a line is
    // written again.
    void Log(CMSocket* connection, const QString& message);
    void TraceSocket(CSocketTrace::Kind kind, int socket, QByteArrayView bytes);
    QString GetLogFileName(bool daily);
    // Removes the daily log files older than the retention: only this user's own regular files of
    // the log's folder.
    int DeleteOldLogFiles();
    CSocketTrace& Trace() { return m_trace; }

    // Folders and settings. The data folder: the suite's configured one when it is the user's own
    // and closed to others (made when missing, never changed; else a warning names the reason),
    // else the per-user one (made when missing, closed to others when the user's own but open to
    // them; when it cannot be made or is refused, a warning, and the current folder when it is
    // the user's own and closed to others, else none: empty).
    QString GetDataPath() override;
    // Close for a queue's own folder in the per-user data folder, Refuse for any other.
    platform::WritePlace::OpenFolder OpenFolderFor(const QString& folder) const override;
    // The process's current folder (the program's when there is none), ending with '/'.
    static QString GetCurrentFolder();
    const QString& DataFolder() const { return m_dataFolder; }
    void SetDataFolder(const QString& folder);
    const QString& LogFileName() const { return m_logFileName; }
    void SetLogFileName(const QString& name) { m_logFileName = name; }
    int LogRetentionDays() const { return m_logRetentionDays; }
    void SetLogRetentionDays(int days) { m_logRetentionDays = days; }
    std::uint32_t Preferences() const { return m_preferences; }
    void SetPreferences(std::uint32_t preferences) { m_preferences = preferences; }
    int Port() const { return m_port; }
    // Limits on the clients: open connections at once and from one host (more are closed as
    // soon as they come), and seconds a connection may go without progress (a KiB received)
    // before the server ends it ("MaxConnections", "MaxConnectionsPerHost" and "IdleTimeout"
    // beside the port).
    static constexpr int kDefaultMaxConnections = 64;
    static constexpr int kDefaultMaxConnectionsPerHost = 8;
    static constexpr int kDefaultIdleTimeoutSeconds = 300;
    int MaxConnections() const { return m_maxConnections; }
    void SetMaxConnections(int count) { m_maxConnections = count; }
    int MaxConnectionsPerHost() const { return m_maxConnectionsPerHost; }
    void SetMaxConnectionsPerHost(int count) { m_maxConnectionsPerHost = count; }
    int IdleTimeoutMs() const { return m_idleTimeoutMs; }
    void SetIdleTimeoutMs(int milliseconds) { m_idleTimeoutMs = milliseconds; }
    // The connections that exist now (each CDataSocket counts itself while it lives).
    int OpenConnections() const { return m_openConnections; }
    void ConnectionOpened() { ++m_openConnections; }
    void ConnectionClosed() { --m_openConnections; }
    // The connections open from one host (by its address), as the connections count themselves.
    int HostConnections(const QString& host) const
    {
        const auto found = m_hostConnections.find(host);
        return found == m_hostConnections.end() ? 0 : found->second;
    }
    void HostConnectionOpened(const QString& host) { ++m_hostConnections[host]; }
    void HostConnectionClosed(const QString& host)
    {
        if (const auto found = m_hostConnections.find(host);
            found != m_hostConnections.end() && --found->second <= 0)
            m_hostConnections.erase(found);
    }

    // The key of a queue name in a message (not 0), and the name of a key (empty when unknown):
    // a key stays its name's for the life of the program.
    std::intptr_t QueueKey(const QString& queueName);
    QString QueueNameOfKey(std::intptr_t key) const;

    // The windows that hear of job changes and print status; 0: none.
    void SetJobViewWindow(platform::WindowHandle window) { m_jobViewWindow = window; }
    void SetMainWindow(platform::WindowHandle window) { m_mainWindow = window; }
    // The printer thread that prints the jobs; its owner stops it before the application and
    // its queues go. None: requests are built but not printed.
    void SetPrinterThread(CPrinterThread* thread) { m_printerThread = thread; }
    // Makes and starts the application's own printer thread (SCS-capable) and prints through it;
    // the application stops it before its queues go. Its status messages reach the main window,
    // which passes them to OnPrinterStatus. Null when the thread could not be started.
    CPrinterThread* StartPrinterThread();
    CPrinterThread* PrinterThread() const { return m_printerThread; }

    // What the printer look-ups of the platform give; the base has no printers.
    QString DefaultPrinterName() const override { return QString(); }
    bool IsInstalledPrinter(const QString& name) const override
    {
        Q_UNUSED(name);
        return true;
    }
    // The queues' settings are the application's; their warnings come as message boxes.
    platform::AppBase& Settings() override { return *this; }
    void ShowQueueWarning(const QString& text) override;
    void LogQueueLine(const QString& text) override { Log(nullptr, text); }
    QString QueueOfSpoolFolder(const QString& folder, const QString& queueName) const override;

protected:
    // The job view refills its list, or takes a new job as one row in its place; the main frame
    // shows a status text and rebuilds its queue menu. Nothing without windows.
    virtual void RefillJobView() {}
    virtual void JobAddedToView(const CPrintJob& job) { Q_UNUSED(job); }
    virtual void ShowStatusMessage(const QString& text) { Q_UNUSED(text); }
    virtual void QueueListChanged() {}
    // Why the log file cannot be written, once: on the error output; the windows show it too.
    virtual void LogFileFailed(const QString& text);
    // A write of the settings store that failed is said once a run, in the log and a warning.
    int ReportSettingsWriteError(int code, const QString& iniFile) override;

private:
    // Why a data folder cannot be used: refused (the rule's words) or not made (the system's).
    static QString FolderFailureText(const QString& folder, bool refused, const QString& cause);
    void PostToJobView(std::uint32_t message, const QString& queueName, int jobNumber);
    // Says once, in the log and a warning, which names of the data and spool folders are not used.
    void SayNamesNotUsed();
    void TakeOutOfJobList(CPrintJob* job);
    void WriteLogLine(const QString& fileName, const QByteArray& line);

    CSocketTrace m_trace;
    CPrinterThread* m_printerThread = nullptr;
    std::unique_ptr<CPrinterThread> m_ownPrinterThread;
    platform::WindowHandle m_jobViewWindow = 0;
    platform::WindowHandle m_mainWindow = 0;
    std::map<QString, std::unique_ptr<CPrintQueue>> m_queues;
    std::vector<CPrintJob*> m_jobList;
    // The queue names the job view's messages carried, their keys one more than their places.
    QStringList m_queueKeys;
    QString m_dataFolder;
    // Neither the per-user data folder nor the current folder could serve: there is none.
    bool m_noDataFolder = false;
    // The per-user data folder as the start took it, when it is the data folder: the folders
    // the program closes.
    platform::PerUserDataFolder m_perUser;
    // What the start found of its folders, for the log once it can be written.
    QStringList m_startNotes;
    QString m_logFileName;
    QString m_logDate;
    // Why the log file could not be written, as last said; empty once a line is written.
    QString m_logFailureSaid;
    // The log file's folder, kept from one line to the next.
    platform::ReachedFolder m_logFolder;
    int m_logRetentionDays = 30;
    std::uint32_t m_preferences = 0;
    int m_port = kDefaultPort;
    int m_maxConnections = kDefaultMaxConnections;
    int m_idleTimeoutMs = kDefaultIdleTimeoutSeconds * 1000;
    int m_openConnections = 0;
    int m_maxConnectionsPerHost = kDefaultMaxConnectionsPerHost;
    std::map<QString, int> m_hostConnections;
    bool m_ending = false;
};
