// The start and end of the server, its version texts and the log settings of the logging dialog.

#include "common/ErrorText.h"
#include "common/FileErrorCause.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "spoolex/CPrintJob.h"
#include "spoolex/CPrintQueue.h"
#include "spoolex/CSpoolexApp.h"
#include "spoolex/SpoolexStrings.h"

#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <utility>
#include <unistd.h>

using namespace spoolex_strings;

namespace {

// The release number as the version resources carry it: major.minor and patch in thousandths.
constexpr double kReleaseNumber = 4.008;
const char* const kProductName = "Orvane LPD";

} // namespace

QString CSpoolexApp::GetReleaseText()
{
    // "4.008" becomes "4.0.8"; "4.018" becomes "4.0.18".
    QString text = FormatString(u"%.3f", kReleaseNumber);
    if (text.size() > 3 && text[3] == u'0')
        text[3] = u'.';
    else if (text.size() > 3)
        text.insert(3, u'.');
    return text;
}

QString CSpoolexApp::GetVersionText()
{
    // The product name is followed by " LPD" once more, as the version line has always read.
    return FormatString(u"%s release %s (%s %s)", QString::fromLatin1(kProductName) + QStringLiteral(" LPD"),
                        GetReleaseText(), QString::fromLatin1(__DATE__),
                        QString::fromLatin1(__TIME__));
}

void CSpoolexApp::StartServer()
{
    LoadSettings();
    Log(nullptr, FormatString(LoadResourceString(IDS_STARTED), GetVersionText()));
    Log(nullptr, FormatString(u"System version: %s %s, %s", QSysInfo::kernelType(),
                              QSysInfo::kernelVersion(), QSysInfo::prettyProductName()));
    // What became of the data folder, found before the log could be written.
    for (const QString& note : std::exchange(m_startNotes, QStringList()))
        Log(nullptr, note);
    LoadQueues();
    SayNamesNotUsed();
    LoadRenumberedSpooledJobs();
    LogJobsOfPartedFolders();
    RemoveUnownedSpoolFiles();
}

void CSpoolexApp::LogJobsOfPartedFolders()
{
    // Whose each job of a shared folder was, nothing tells: each is named, so that one the
    // parted queue had received is known to print on the queue that kept the folder.
    for (const auto& [name, queue] : m_queues) {
        const CPrintQueue* owner = FindQueue(queue->PartedFrom());
        if (!owner)
            continue;
        for (const auto& [number, job] : owner->Jobs())
            Log(nullptr, FormatString(LoadResourceString(IDS_JOB_STAYS_IN_FOLDER), name,
                                      job->ControlName(), job->JobNumber(), owner->SpoolFolder(),
                                      owner->GetName()));
    }
}

void CSpoolexApp::LoadRenumberedSpooledJobs()
{
    // Two whole jobs of one number (from two hosts, from before the number was made unique, from
    // two queues of one spool folder): the sender was told both were taken, so both are listed.
    for (const auto& [name, queue] : m_queues) {
        for (CPrintJob* job : queue->LoadSpooledJobs(true))
            InsertJob(job);
    }
}

void CSpoolexApp::RemoveUnownedSpoolFiles()
{
    // What no job owns would stay in the spool unlisted for good: a connection cut off before
    // it was settled, a job that could not be loaded.
    for (const auto& [name, queue] : m_queues) {
        for (const QString& file : queue->UnownedSpoolFiles()) {
            const QString path = queue->SpoolFolder() + file;
            const QByteArray encoded = QFile::encodeName(path);
            if (::unlink(encoded.constData()) == 0) {
                Log(nullptr, FormatString(LoadResourceString(IDS_UNOWNED_SPOOL_FILE), name, file));
                continue;
            }
            const int error = errno;
            Log(nullptr, FormatString(LoadResourceString(IDS_FILE_DELETE_FAILED), name, path,
                                      FileExceptionText(FileErrorCauseFromErrno(error, path))));
        }
    }
}

std::vector<CPrintJob*> CSpoolexApp::PrintingJobs() const
{
    std::vector<CPrintJob*> printing;
    for (CPrintJob* job : m_jobList) {
        if (job->JobState() == CPrintJob::Printing)
            printing.push_back(job);
    }
    return printing;
}

void CSpoolexApp::StopServer()
{
    // A job cut short by the end is marked, so the list and the log say so, and is held: it
    // prints whole from its spool files when started again.
    for (CPrintJob* job : PrintingJobs()) {
        job->MarkStoppedMidPrint();
        Log(nullptr, FormatString(LoadResourceString(IDS_JOB_LOG), job->QueueName(),
                                  job->JobNumber(), LoadResourceString(IDS_JOB_STOPPED)));
    }
    Log(nullptr, FormatString(LoadResourceString(IDS_TERMINATED), GetVersionText()));
    SaveSettings();
}

CSpoolexApp::LoggingOptions CSpoolexApp::GetLoggingOptions() const
{
    LoggingOptions options;
    options.fileName = LogFileName();
    options.retentionDays = LogRetentionDays();
    options.disabled = (Preferences() & kLoggingDisabled) != 0;
    options.deleteOld = (Preferences() & kDeleteOldLogFiles) != 0;
    return options;
}

void CSpoolexApp::SetLoggingOptions(const LoggingOptions& options)
{
    SetLogFileName(options.fileName);
    SetLogRetentionDays(options.retentionDays);
    std::uint32_t preferences = Preferences() & ~(kLoggingDisabled | kDeleteOldLogFiles);
    if (options.disabled)
        preferences |= kLoggingDisabled;
    if (options.deleteOld)
        preferences |= kDeleteOldLogFiles;
    SetPreferences(preferences);
    SaveSettings();
}
