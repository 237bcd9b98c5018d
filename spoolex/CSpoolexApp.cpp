#include "spoolex/CSpoolexApp.h"

#include "common/CMSocket.h"
#include "common/DateHelpers.h"
#include "common/ErrorText.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/SettingsPlaceText.h"
#include "common/TextSplit.h"
#include "common/WriteFailureText.h"
#include "common/printing/CPrinterThread.h"
#include "common/printing/CPrinterThreadSCS.h"
#include "common/printing/OutputTarget.h"
#include "common/printing/PrintSetupPrompt.h"
#include "common/printing/PrinterJobFlags.h"
#include "common/printing/PrinterJobStatus.h"
#include "platform/FileWriting.h"
#include "platform/KeptFile.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "platform/WritePlace.h"
#include "platform/XdgFolders.h"
#include "spoolex/CDataSocket.h"
#include "spoolex/CPrintJob.h"
#include "spoolex/CPrintQueue.h"
#include "spoolex/KeptFolder.h"
#include "spoolex/LpdNames.h"
#include "spoolex/LpdPeerHost.h"
#include "spoolex/OwnLogFiles.h"
#include "spoolex/SpoolexStrings.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

using namespace spoolex_strings;

namespace {

const QString kConfiguration = QStringLiteral("Configuration");

QString appFolderWithSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

} // namespace

CSpoolexApp::CSpoolexApp() = default;

CSpoolexApp::~CSpoolexApp()
{
    // The thread holds the requests of our jobs: it ends before they go.
    if (m_ownPrinterThread) {
        m_ownPrinterThread->StopThread();
        if (m_printerThread == m_ownPrinterThread.get())
            m_printerThread = nullptr;
        m_ownPrinterThread.reset();
    }
    m_jobList.clear();
    m_queues.clear();
}

CPrinterThread* CSpoolexApp::StartPrinterThread()
{
    if (!m_ownPrinterThread)
        m_ownPrinterThread = std::make_unique<CPrinterThreadSCS>();
    // Output written into what is there (an appended file, a device, a pipe) waits here until
    // the job has printed whole, not beside a file in a folder the user may not write.
    m_ownPrinterThread->SetWorkFolder(GetDataPath());
    if (!m_ownPrinterThread->StartThread())
        return nullptr;
    m_printerThread = m_ownPrinterThread.get();
    return m_printerThread;
}

void CSpoolexApp::ShowQueueWarning(const QString& text)
{
    platform::messageBox(text, QString(), platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

QString CSpoolexApp::GetDataPath()
{
    if (!m_dataFolder.isEmpty() || m_noDataFolder)
        return m_dataFolder;
    // The suite's data folder: a configured one (what follows its last '/' names a file), else
    // the per-user data folder of the suite. A configured folder is the user's choice: made when
    // missing, used when it is the user's own and closed to others, else refused with the reason
    // and left as it is; the per-user data folder serves instead, and the settings keep naming it.
    QStringList said;
    const QString configured = GetProfileStringEx(kConfiguration, QStringLiteral("DataPath"),
                                                  QString(), QString(), 1);
    if (const qsizetype slash = configured.lastIndexOf(u'/'); slash >= 0) {
        const QString folder = configured.left(slash + 1);
        const KeptFolder kept(folder, platform::WritePlace::OpenFolder::Refuse);
        if (kept.IsUsable()) {
            m_dataFolder = folder;
            return m_dataFolder;
        }
        said << FolderFailureText(folder, kept.IsRefused(), kept.Cause());
    }
    // The per-user data folder exists on most systems; below it the folders of maker and
    // product are made one by one, each the user's own: one open to others (made under a umask
    // that lets the user's group write) is closed to them, and the log says so. When they cannot
    // be made or are refused, the user hears why, and the current folder serves only when it is
    // the user's own and closed to others; else there is no data folder.
    const QString dataHome = appFolderWithSlash(platform::XdgFolders::dataHome());
    const QStringList levels{dataHome + QStringLiteral("Orvane/"),
                             dataHome + QStringLiteral("Orvane/Termora/")};
    int failed = -1;
    platform::WritePlace refused;
    const auto closed = [this, &levels](int level, const platform::WritePlace&) {
        m_startNotes.append(FormatString(LoadResourceString(IDS_FOLDER_CLOSED), levels[level]));
    };
    if (const int error = m_perUser.Take(dataHome, levels, closed, failed, refused); error == 0) {
        m_dataFolder = m_perUser.Path();
    } else {
        const QString refusal = WriteRefusalText(refused);
        said << FolderFailureText(failed < 0 ? dataHome : levels[failed], !refusal.isEmpty(),
                                  refusal.isEmpty() ? GetSystemErrorText(std::uint32_t(error))
                                                    : refusal);
        const QString current = GetCurrentFolder();
        platform::WritePlace place;
        if (place.CheckOwnFolder(QFile::encodeName(current).constData()) == 0) {
            m_dataFolder = current;
            said << FormatString(LoadResourceString(IDS_DATA_FOLDER_INSTEAD), current);
        } else {
            m_noDataFolder = true;
            said << LoadResourceString(IDS_NO_DATA_FOLDER);
        }
    }
    if (!said.isEmpty()) {
        const QString text = said.join(u'\n');
        m_startNotes.append(text);
        ShowQueueWarning(text);
    }
    return m_dataFolder;
}

QString CSpoolexApp::FolderFailureText(const QString& folder, bool refused, const QString& cause)
{
    return FormatString(LoadResourceString(refused ? IDS_DATA_FOLDER_REFUSED
                                                   : IDS_CREATE_SPOOL_FOLDER_FAILED),
                        folder, cause.trimmed());
}

platform::WritePlace::OpenFolder CSpoolexApp::OpenFolderFor(const QString& folder) const
{
    return m_perUser.OpenFor(folder);
}

QString CSpoolexApp::GetCurrentFolder()
{
    QString folder = QDir::currentPath();
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    return appFolderWithSlash(folder);
}

void CSpoolexApp::SetDataFolder(const QString& folder)
{
    m_dataFolder = appFolderWithSlash(folder);
}

void CSpoolexApp::LoadSettings()
{
    GetDataPath();
    // Settings that are not the user's own were not read, and nothing is saved over them.
    if (const QString refused = SettingsStoreRefusalText(platform::ProfileStore::instance().refusal());
        !refused.isEmpty()) {
        m_startNotes.append(refused);
        ShowQueueWarning(refused);
    }
    const QString section = Section(kConfiguration);
    m_preferences =
        static_cast<std::uint32_t>(GetProfileIntEx(section, QStringLiteral("Preferences"), 0));
    m_logFileName = GetProfileStringEx(section, QStringLiteral("LogFileName"),
                                       QStringLiteral("Spoolex.log"));
    if (!m_logFileName.isEmpty() && !m_logFileName.contains(u'/'))
        m_logFileName = m_dataFolder + m_logFileName;
    m_logRetentionDays = GetProfileIntEx(section, QStringLiteral("LogFileRetentionDays"), 30);
    // The port sits beside the window settings; below 1024 it needs root or
    // CAP_NET_BIND_SERVICE.
    m_port = GetProfileIntEx(Section(QStringLiteral("Settings")), QStringLiteral("Port"),
                             kDefaultPort);
    if (m_port <= 0 || m_port > 0xFFFF)
        m_port = kDefaultPort;
    m_maxConnections = GetProfileIntEx(Section(QStringLiteral("Settings")),
                                       QStringLiteral("MaxConnections"), kDefaultMaxConnections);
    if (m_maxConnections <= 0)
        m_maxConnections = kDefaultMaxConnections;
    m_maxConnectionsPerHost = GetProfileIntEx(Section(QStringLiteral("Settings")),
                                              QStringLiteral("MaxConnectionsPerHost"),
                                              kDefaultMaxConnectionsPerHost);
    if (m_maxConnectionsPerHost <= 0)
        m_maxConnectionsPerHost = kDefaultMaxConnectionsPerHost;
    const int idleSeconds = GetProfileIntEx(Section(QStringLiteral("Settings")),
                                            QStringLiteral("IdleTimeout"),
                                            kDefaultIdleTimeoutSeconds);
    m_idleTimeoutMs = (idleSeconds > 0 && idleSeconds <= 86400 ? idleSeconds
                                                                : kDefaultIdleTimeoutSeconds) * 1000;
}

int CSpoolexApp::ReportSettingsWriteError(int code, const QString& iniFile)
{
    if (code == 0)
        return 1;
    // A settings store that cannot be written is said once a run (a refused one at the start).
    platform::ProfileStore& store = platform::ProfileStore::instance();
    if (iniFile.isEmpty() && store.firstWriteFailure()) {
        const QString text = SettingsStoreWriteFailureText(store.userFile(), code);
        Log(nullptr, text);
        ShowQueueWarning(text);
    }
    return 0;
}

void CSpoolexApp::SayNamesNotUsed()
{
    // The names of Spoolex's own folders that its readers pass over: another user's, one others
    // may write, a link, a pipe, a second name.
    QStringList folders{m_dataFolder};
    for (const auto& [name, queue] : m_queues)
        folders << queue->SpoolFolder();
    folders.removeDuplicates();
    QStringList paths;
    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        for (const std::string& name : platform::KeptFile::RefusedNames(QFile::encodeName(folder).constData()))
            paths << appFolderWithSlash(folder) + QFile::decodeName(QByteArray::fromStdString(name));
    }
    if (const QString text = KeptNamesNotUsedText(paths); !text.isEmpty()) {
        Log(nullptr, text);
        ShowQueueWarning(text);
    }
}

void CSpoolexApp::SaveSettings()
{
    const QString section = Section(kConfiguration);
    WriteProfileStringEx(section, QStringLiteral("LogFileName"), m_logFileName);
    WriteProfileIntEx(section, QStringLiteral("LogFileRetentionDays"), m_logRetentionDays);
    WriteProfileIntEx(section, QStringLiteral("Preferences"), static_cast<int>(m_preferences));
}

void CSpoolexApp::LoadQueues()
{
    QString names = GetProfileStringEx(Section(QStringLiteral("Queues")), QStringLiteral("Names"));
    if (!names.isEmpty()) {
        while (!names.isEmpty()) {
            const QString name = SplitAtChar(names, u':');
            if (!name.isEmpty())
                GetOrCreateQueue(name, false);
        }
        return;
    }
    // No list yet: one queue named after the default printer. Without a printer there is no
    // name, and no queue (a nameless one would spool into the data folder itself); the user makes
    // one with New Queue.
    auto queue = std::make_unique<CPrintQueue>(this, QString());
    const QString name = queue->GetName();
    if (!lpd::IsValidQueueName(name)) {
        queue->SetChanged(false);
        return;
    }
    queue->Save();
    queue.reset();
    GetOrCreateQueue(name, true);
}

CPrintQueue* CSpoolexApp::GetOrCreateQueue(const QString& name, bool saveList)
{
    if (CPrintQueue* existing = FindQueue(name))
        return existing;
    auto queue = std::make_unique<CPrintQueue>(this, name);
    queue->Save();
    CPrintQueue* created = queue.get();
    m_queues[name] = std::move(queue);
    for (const auto& [number, job] : created->Jobs())
        InsertJob(job.get());
    if (saveList)
        SaveQueueList();
    return created;
}

QString CSpoolexApp::QueueOfSpoolFolder(const QString& folder, const QString& queueName) const
{
    for (const auto& [name, queue] : m_queues) {
        if (name != queueName && !queue->SpoolFolder().isEmpty()
            && CPrintQueue::IsSameFolder(queue->SpoolFolder(), folder))
            return name;
    }
    return QString();
}

CPrintQueue* CSpoolexApp::FindQueue(const QString& name) const
{
    const auto found = m_queues.find(name);
    return found == m_queues.end() ? nullptr : found->second.get();
}

CPrintQueue* CSpoolexApp::GetDefaultQueue() const
{
    for (const auto& [name, queue] : m_queues) {
        if (queue->Options() & CPrintQueue::DefaultQueue)
            return queue.get();
    }
    return nullptr;
}

bool CSpoolexApp::DeleteQueue(const QString& name)
{
    const auto found = m_queues.find(name);
    if (found == m_queues.end())
        return false;
    CPrintQueue* queue = found->second.get();
    // The printer thread may still read a request of the queue's jobs.
    for (const auto& [number, job] : queue->Jobs()) {
        if (job->IsRequestPending())
            return false;
    }
    for (const auto& [number, job] : queue->Jobs())
        TakeOutOfJobList(job.get());
    const QString folder = queue->SpoolFolder();
    m_queues.erase(found);
    if (!folder.isEmpty())
        QDir().rmdir(folder);
    SaveQueueList();
    return true;
}

void CSpoolexApp::SaveQueueList()
{
    WriteProfileStringEx(Section(QStringLiteral("Queues")), QString(), QString());
    QStringList names;
    for (const auto& [name, queue] : m_queues) {
        queue->Save();
        names.append(name);
    }
    WriteProfileStringEx(Section(QStringLiteral("Queues")), QStringLiteral("Names"),
                         names.join(u':'));
    QueueListChanged();
}

CPrintJob* CSpoolexApp::AddJob(const QString& queueName, const QString& controlName, bool refresh,
                               QString* refusal, const QStringList* sentDataPaths)
{
    CPrintQueue* queue = FindQueue(queueName);
    if (!queue) {
        if (refusal)
            *refusal = LoadResourceString(IDS_REFUSED_NO_QUEUE);
        return nullptr;
    }
    CPrintJob* job = queue->AddJob(controlName + QStringLiteral(".cfa"), refusal, sentDataPaths);
    if (!job)
        return nullptr;
    InsertJob(job);
    if (m_ending)
        return job;
    if (refresh) {
        // One row more, not the list made again: a job costs the same however many wait.
        JobAddedToView(*job);
        if (m_printerThread)
            m_printerThread->WakeThread();
    }
    if (job->JobState() == CPrintJob::Ready)
        job->Print();
    return job;
}

void CSpoolexApp::InsertJob(CPrintJob* job)
{
    // After every job of an equal or earlier time: looked for from the end, where a new job goes.
    const auto notLater = std::find_if(m_jobList.rbegin(), m_jobList.rend(), [job](CPrintJob* other) {
        return other->Created() <= job->Created();
    });
    m_jobList.insert(notLater.base(), job);
}

void CSpoolexApp::TakeOutOfJobList(CPrintJob* job)
{
    std::erase(m_jobList, job);
}

CPrintJob* CSpoolexApp::FindJob(const QString& queueName, int number) const
{
    const CPrintQueue* queue = FindQueue(queueName);
    return queue ? queue->FindJob(number) : nullptr;
}

CPrintJob* CSpoolexApp::FindPrintingJob(const QString& queueName) const
{
    const CPrintQueue* queue = FindQueue(queueName);
    if (!queue)
        return nullptr;
    for (const auto& [number, job] : queue->Jobs()) {
        if (job->JobState() == CPrintJob::Printing)
            return job.get();
    }
    return nullptr;
}

std::intptr_t CSpoolexApp::QueueKey(const QString& queueName)
{
    qsizetype place = m_queueKeys.indexOf(queueName);
    if (place < 0) {
        place = m_queueKeys.size();
        m_queueKeys.append(queueName);
    }
    return static_cast<std::intptr_t>(place) + 1;
}

QString CSpoolexApp::QueueNameOfKey(std::intptr_t key) const
{
    return key > 0 && key <= m_queueKeys.size() ? m_queueKeys[key - 1] : QString();
}

void CSpoolexApp::PostToJobView(std::uint32_t message, const QString& queueName, int jobNumber)
{
    // The row is the job's of that queue: another queue may have a job of the number.
    if (m_jobViewWindow)
        platform::MessageWindow::postMessage(m_jobViewWindow, message,
                                             static_cast<std::uintptr_t>(jobNumber),
                                             QueueKey(queueName));
}

void CSpoolexApp::SetJobState(CPrintJob* job, int state)
{
    if (job->JobState() == state)
        return;
    job->SetJobStateField(state);
    PostToJobView(WM_JOB_CHANGED, job->QueueName(), job->JobNumber());
    if (state == CPrintJob::Ready)
        job->Print();
}

void CSpoolexApp::RebuildJobList()
{
    m_jobList.clear();
    for (const auto& [name, queue] : m_queues) {
        for (const auto& [number, job] : queue->Jobs()) {
            if (job->JobState() == CPrintJob::Paused
                && !(queue->Options() & CPrintQueue::PausePrinting))
                SetJobState(job.get(), CPrintJob::Ready);
            InsertJob(job.get());
        }
    }
    RefillJobView();
}

bool CSpoolexApp::StartQueue(const QString& queueName)
{
    CPrintQueue* queue = FindQueue(queueName);
    if (!queue || !(queue->Options() & CPrintQueue::PausePrinting))
        return false;
    queue->SetOptions(queue->Options() & ~std::uint32_t(CPrintQueue::PausePrinting));
    RebuildJobList();
    return true;
}

bool CSpoolexApp::IsThisMachine(const QString& address) const
{
    return lpd::IsThisMachineAddress(address);
}

bool CSpoolexApp::RemoveUserJobs(const QString& queueName, const QString* user, QString* reply,
                                 const LpdPeerHost* host)
{
    if (reply)
        reply->clear();
    CPrintQueue* queue = FindQueue(queueName);
    if (!queue)
        return false;
    std::vector<CPrintJob*> chosen;
    for (const auto& [number, job] : queue->Jobs()) {
        if ((!user || job->User() == *user) && (!host || host->IsNamedBy(job->Host())))
            chosen.push_back(job.get());
    }
    for (CPrintJob* job : chosen)
        DeleteJob(queue, job, reply);
    RefillJobView();
    return true;
}

bool CSpoolexApp::DeleteJob(CPrintQueue* queue, CPrintJob* job, QString* reply)
{
    // Taken out of the list first: the queue deletes the object when it can.
    const bool listed = std::find(m_jobList.begin(), m_jobList.end(), job) != m_jobList.end();
    TakeOutOfJobList(job);
    if (queue->RemoveJobObject(job, reply))
        return true;
    if (listed)
        InsertJob(job);
    return false;
}

bool CSpoolexApp::RemoveJob(const QString& queueName, int number, QString* reply, bool post)
{
    if (reply)
        reply->clear();
    CPrintQueue* queue = FindQueue(queueName);
    CPrintJob* job = queue ? queue->FindJob(number) : nullptr;
    if (!job)
        return false;
    if (!DeleteJob(queue, job, reply))
        return false;
    Log(nullptr, FormatString(LoadResourceString(IDS_JOB_LOG), queueName, number,
                              LoadResourceString(IDS_JOB_DELETED)));
    if (post)
        PostToJobView(WM_JOB_REMOVED, queueName, number);
    return true;
}

void CSpoolexApp::SubmitPrintRequest(CPrintJob* job, PrinterThreadJob& request)
{
    request.owner = reinterpret_cast<std::uintptr_t>(job);
    request.notifyWindow = m_mainWindow;
    request.notifyMessage = WM_PRINT_STATUS;
    if (!m_printerThread)
        return;
    job->SetRequestPending(true);
    m_printerThread->SubmitJob(request);
}

void CSpoolexApp::OnPrinterStatus(PrinterThreadJob& request, int status)
{
    // The owner is the job; page reports come with the printer thread's copy of the request.
    auto* job = reinterpret_cast<CPrintJob*>(request.owner);
    if (!job)
        return;
    const QString queueName = job->QueueName();
    const int number = job->JobNumber();
    const QString destination = (request.flags & PrinterJobFlags::PrintToFile)
                                    ? request.outputFile
                                    : request.printerName;
    const QString format = LoadResourceString(IDS_JOB_LOG);
    const auto line = [&](const QString& text) {
        return FormatString(format, queueName, number, text);
    };
    if (PrinterJobStatus::isFinal(status))
        job->SetRequestPending(false);

    switch (status) {
    case PrinterJobStatus::Queued:
        SetJobState(job, CPrintJob::Ready);
        Log(nullptr, line(LoadResourceString(IDS_JOB_QUEUED)));
        return;
    case PrinterJobStatus::Printing: {
        SetJobState(job, CPrintJob::Printing);
        const QString text = line(FormatString(LoadResourceString(IDS_JOB_PRINTING), destination));
        Log(nullptr, text);
        ShowStatusMessage(text);
        return;
    }
    case PrinterJobStatus::AskPrintSetup:
        AnswerPrintSetup(request);
        return;
    case PrinterJobStatus::PrintingPage:
        // Into a pipe the job goes once it is whole: its progress is the bytes the pipe's reader
        // took, and a page made before says nothing of it.
        if (request.outputTaken >= 0)
            ShowStatusMessage(line(FormatString(LoadResourceString(IDS_JOB_PRINTING_BYTES),
                                                destination, QString::number(request.outputTaken),
                                                QString::number(request.outputSize))));
        else if (!(request.flags & PrinterJobFlags::PrintToFile)
                 || !OutputTarget::NamesPipe(destination))
            ShowStatusMessage(line(FormatString(LoadResourceString(IDS_JOB_PRINTING_PAGE),
                                                destination, request.page)));
        return;
    case PrinterJobStatus::Printed:
    case PrinterJobStatus::Aborted: {
        const bool hold = status == PrinterJobStatus::Printed && job->Queue()
                          && (job->Queue()->Options() & CPrintQueue::HoldAfterPrinting)
                          && !job->IsRemoved();
        const std::uint16_t outcome = hold ? IDS_JOB_HELD
                                      : status == PrinterJobStatus::Aborted ? IDS_JOB_ABORTED
                                                                            : IDS_JOB_DELETED;
        const QString text = line(FormatString(LoadResourceString(IDS_JOB_PRINTED), destination,
                                               LoadResourceString(outcome)));
        Log(nullptr, text);
        ShowStatusMessage(text);
        if (hold) {
            SetJobState(job, CPrintJob::Held);
            return;
        }
        SetJobState(job, CPrintJob::Paused);
        RemoveJob(queueName, number, nullptr, true);
        return;
    }
    default:
        break;
    }

    QString reason;
    platform::WritePlace checked;
    const bool toFile = (request.flags & PrinterJobFlags::PrintToFile) != 0;
    if (toFile && request.error == ENXIO && request.outputTaken > 0) {
        // A reader was there and took part of the job, then the pipe took nothing for its
        // patience. A reader that took nothing at all is as good as none.
        reason = FormatString(LoadResourceString(IDS_FAILED_PIPE_STALLED), destination,
                              OutputTarget::kStallMs / 1000, QString::number(request.outputWritten),
                              QString::number(request.outputSize));
    } else if (toFile && request.error == ENXIO && OutputTarget::NamesPipe(destination)) {
        reason = FormatString(LoadResourceString(IDS_FAILED_NO_PIPE_READER), destination);
    } else if (toFile && request.error == EACCES
               && OutputTarget::Check(destination, checked) == EACCES
               && checked.Refused() != platform::WritePlace::Refusal::None) {
        // What was refused (the name, or a folder on its way), once, and what the user can do.
        reason = FormatString(LoadResourceString(IDS_FAILED_FOREIGN_TARGET),
                              WriteRefusalText(checked));
    } else if (request.error != 0) {
        reason = GetSystemErrorText(static_cast<std::uint32_t>(request.error));
    } else {
        std::uint16_t id = IDS_FAILED_UNKNOWN;
        switch (status) {
        case 5: id = IDS_FAILED_PARAMETERS; break;
        case 6: id = IDS_FAILED_PRINTER; break;
        case 7: id = IDS_FAILED_START_DOC; break;
        case 8: id = IDS_FAILED_FILE_OPEN; break;
        case 9: id = IDS_FAILED_FILE_READ; break;
        case 10: id = IDS_FAILED_START_PAGE; break;
        case 12: id = IDS_FAILED_END_PAGE; break;
        case 15: id = IDS_FAILED_FILE_OPEN; break;
        case 16: id = IDS_FAILED_FILE_WRITE; break;
        default: break;
        }
        reason = LoadResourceString(id);
    }
    SetJobState(job, CPrintJob::Paused);
    // The status bar said it was printing: now it says it failed.
    const QString failed = line(FormatString(LoadResourceString(IDS_JOB_FAILED), reason));
    Log(nullptr, failed);
    ShowStatusMessage(failed);
    // A job dequeued while its request was in the printer thread goes now.
    if (job->IsRemoved())
        RemoveJob(queueName, number, nullptr, true);
}

QString CSpoolexApp::GetControlSpoolPath(const QString& queueName, const QString& name) const
{
    const CPrintQueue* queue = FindQueue(queueName);
    return queue ? queue->GetControlSpoolPath(name) : QString();
}

QString CSpoolexApp::GetDataSpoolPath(const QString& queueName, const QString& name) const
{
    const CPrintQueue* queue = FindQueue(queueName);
    return queue ? queue->GetDataSpoolPath(name) : QString();
}

QString CSpoolexApp::FormatRank(int rank)
{
    const char* suffix = "th";
    if (rank % 10 == 1 && rank % 100 != 11)
        suffix = "st";
    else if (rank % 10 == 2 && rank % 100 != 12)
        suffix = "nd";
    else if (rank % 10 == 3 && rank % 100 != 13)
        suffix = "rd";
    return FormatString(u"%d%s", rank, suffix);
}

QString CSpoolexApp::FormatQueueState(const QString& queueName, const QString& list,
                                      bool longFormat) const
{
    // The queue the jobs sent to that name go to; none: the name is unknown, and the answer says
    // so.
    const CPrintQueue* queue = FindQueue(queueName);
    if (!queue)
        queue = GetDefaultQueue();
    if (!queue)
        return FormatString(LoadResourceString(IDS_QUEUE_UNKNOWN), queueName);
    // The list names users and job numbers; a job that matches any of them is listed (every job
    // when the list is empty).
    const QStringList operands = list.split(QRegularExpression(QStringLiteral("[ \t]+")),
                                            Qt::SkipEmptyParts);
    const auto selected = [&operands](const CPrintJob& job) {
        if (operands.isEmpty())
            return true;
        for (const QString& operand : operands) {
            bool number = false;
            const int value = operand.toInt(&number);
            if (number ? value == job.JobNumber()
                             || value == static_cast<std::int16_t>(job.JobNumber())
                       : operand == job.User())
                return true;
        }
        return false;
    };
    QString lines;
    int ordinal = 0;
    for (const CPrintJob* job : m_jobList) {
        ++ordinal;
        if (job->QueueName().compare(queue->GetName(), Qt::CaseInsensitive) != 0 || !selected(*job))
            continue;
        const QString rank = job->JobState() == CPrintJob::Printing
                                 ? LoadResourceString(IDS_RANK_ACTIVE)
                                 : FormatRank(ordinal);
        if (longFormat) {
            // The long form: the owner, rank and job, then each file with its size.
            const QString head = job->User() + QStringLiteral(": ") + rank;
            lines += u'\n' + head.leftJustified(40, u' ')
                     + FormatString(u"[job %.3d%s]", job->JobNumber() % 1000, job->Host()) + u'\n';
            for (const DataFileEntry& entry : job->DataFiles())
                lines += QStringLiteral("        ") + entry.sourceName.leftJustified(32, u' ')
                         + FormatString(u" %d bytes", entry.size * entry.copies) + u'\n';
            continue;
        }
        QString files = job->GetFileList();
        if (files.size() > 34)
            files = files.left(33) + QStringLiteral(" ...");
        // The number as it is: a collision count's thousands may pass the 16-bit signed range.
        lines += FormatString(u"%-6.6hs %-10.10hs %-4.1d %-37.37hs %d bytes", rank, job->User(),
                              job->JobNumber(), files, job->GetTotalSize())
                 + u'\n';
    }
    if (lines.isEmpty())
        return LoadResourceString(IDS_QUEUE_EMPTY);
    return longFormat ? lines : LoadResourceString(IDS_QUEUE_HEADING) + lines;
}

void CSpoolexApp::TraceSocket(CSocketTrace::Kind kind, int socket, QByteArrayView bytes)
{
    if (m_trace.IsActive() && !m_trace.IsPaused())
        m_trace.Write(kind, socket, bytes);
}

QString CSpoolexApp::GetLogFileName(bool daily)
{
    if (!daily || m_logFileName.isEmpty())
        return m_logFileName;
    // A bare name is the data folder's; without one there is no log.
    if ((m_preferences & kLoggingDisabled) || !m_logFileName.contains(u'/'))
        return QString();
    const QString date = FormatTimestamp(true, true).left(10);
    if (date != m_logDate) {
        m_logDate = date;
        DeleteOldLogFiles();
    }
    const QFileInfo info(m_logFileName);
    const QString folder = m_logFileName.left(m_logFileName.size() - info.fileName().size());
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    return folder + info.completeBaseName() + u' ' + date + suffix;
}

int CSpoolexApp::DeleteOldLogFiles()
{
    if (!(m_preferences & kDeleteOldLogFiles) || m_logFileName.isEmpty())
        return -1;
    const QFileInfo info(m_logFileName);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    const QDate limit = QDate::currentDate().addDays(-m_logRetentionDays);
    // Only this user's own regular files of the log's folder go; a file of another user, a link,
    // a pipe or a folder that carries such a name stays, and a link at the log's name leads
    // nowhere else.
    OwnLogFiles logs;
    if (!logs.Reach(m_logFileName))
        return 0;
    const auto old = [&](const QString& name) {
        if (name.size() != info.fileName().size() + 11 || !name.startsWith(base + u' ')
            || !name.endsWith(suffix))
            return false;
        const QString stamp = name.mid(base.size() + 1, 10);
        if (stamp[4] != u'-' || stamp[7] != u'-')
            return false;
        bool yearOk = false, monthOk = false, dayOk = false;
        const int year = stamp.left(4).toInt(&yearOk);
        const int month = stamp.mid(5, 2).toInt(&monthOk);
        const int day = stamp.mid(8, 2).toInt(&dayOk);
        return yearOk && monthOk && dayOk && IsValidDate(year, month, day)
               && QDate(year, month, day) < limit;
    };
    int deleted = 0;
    for (const OwnLogFiles::File& file : logs.List(old)) {
        if (logs.Remove(file) == 0)
            ++deleted;
    }
    return deleted;
}

void CSpoolexApp::Log(CMSocket* connection, const QString& message)
{
    QString line = FormatTimestamp(true, true);
    if (connection) {
        QString address;
        unsigned port = 0;
        int socket = connection->handle();
        // A connection remembers its peer: once the peer has gone the socket no longer can.
        const auto* accepted = dynamic_cast<const CDataSocket*>(connection);
        if (accepted && !accepted->PeerAddress().isEmpty()) {
            address = accepted->PeerAddress();
            port = accepted->PeerPort();
            socket = accepted->AcceptedHandle();
        } else {
            connection->peerName(address, port);
            address = lpd::PlainAddress(address);
        }
        line += FormatString(u" Socket=%d (%s:%d)", socket, address, port);
    }
    QString text = message.left(511);
    if (text.endsWith(u'\n'))
        text.chop(1);
    if (text.endsWith(u'\r'))
        text.chop(1);
    line += QStringLiteral(": ") + text;
    const QByteArray bytes = lpd::ToWire(line);
    TraceSocket(CSocketTrace::Kind::Log, 0, bytes);

    const QString fileName = GetLogFileName(true);
    if (fileName.isEmpty())
        return;
    WriteLogLine(fileName, bytes + "\r\n");
}

void CSpoolexApp::WriteLogLine(const QString& fileName, const QByteArray& line)
{
    // Opened for each line by the rule for written names (another user's link, pipe, device or
    // file where others may write is not used) and without waiting: a pipe with no reader, or
    // one whose reader takes nothing, loses the line rather than stopping the server. The log's
    // folder is kept from one line to the next: a line is one open, not a walk of its path.
    OutputTarget file(OutputTarget::Rules{0, 0, {}});
    file.ReachThrough(&m_logFolder);
    int failed = file.Open(fileName, O_CREAT | O_APPEND);
    if (failed == 0) {
        failed = file.Write(line);
        if (const int closed = file.Close(); failed == 0)
            failed = closed;
    }
    if (failed == 0) {
        m_logFailureSaid.clear();
        return;
    }
    // Said once, not for every line that follows it.
    const QString text = FormatString(LoadResourceString(IDS_LOG_NOT_WRITTEN), fileName,
                                      WriteFailureText(file.Place(), fileName, failed));
    if (text == m_logFailureSaid)
        return;
    m_logFailureSaid = text;
    LogFileFailed(text);
}

void CSpoolexApp::LogFileFailed(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}
