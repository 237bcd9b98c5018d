#include "spoolex/CPrintQueue.h"

#include "common/ErrorText.h"
#include "common/FormatString.h"
#include "common/InstalledFixedFace.h"
#include "common/NumberText.h"
#include "common/ResourceText.h"
#include "common/printing/PrinterDevMode.h"
#include "platform/AppBase.h"
#include "spoolex/CPrintJob.h"
#include "spoolex/KeptFolder.h"
#include "spoolex/LpdNames.h"
#include "spoolex/PrintQueueHost.h"
#include "spoolex/SpoolexStrings.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>

using namespace spoolex_strings;

namespace {

// The decimal conversion of the settings' number lists: leading digits, 0 when there are none.
long settingNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    if (end < trimmed.size() && (trimmed[end] == u'-' || trimmed[end] == u'+'))
        ++end;
    while (end < trimmed.size() && trimmed[end].isDigit())
        ++end;
    return trimmed.left(end).toLong();
}

QString queueFolderWithSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

} // namespace

CPrintQueue::CPrintQueue(PrintQueueHost* host, const QString& name)
    : m_queueHost(host), m_name(name)
{
    Load();
}

CPrintQueue::CPrintQueue(PrintQueueHost* host, const CPrintQueue& other) : m_queueHost(host)
{
    CopySettings(other);
}

CPrintQueue::~CPrintQueue()
{
    DeleteAllJobs();
    if (m_changed)
        Save();
}

QString CPrintQueue::SectionOf(const QString& name)
{
    return PrintQueueHost::Section(QStringLiteral("Queues\\") + name);
}

void CPrintQueue::Load()
{
    const QString section = Section();
    platform::AppBase& profile = m_queueHost->Settings();
    m_options = static_cast<std::uint32_t>(
        profile.GetProfileIntEx(section, QStringLiteral("Options"), int(kDefaultOptions)));
    m_printerName = profile.GetProfileStringEx(section, QStringLiteral("PrinterName"));
    if (m_printerName.isEmpty())
        m_printerName = m_queueHost->DefaultPrinterName();

    if (m_name.isEmpty()) {
        // The default queue is named after its printer: a network printer loses its server part,
        // and the name ends at the first white space.
        QString printer = m_printerName;
        if (printer.startsWith(QStringLiteral("\\\\"))) {
            const qsizetype share = printer.indexOf(u'\\', 2);
            printer = share < 0 ? QString() : printer.mid(share + 1);
        }
        qsizetype end = 0;
        while (end < printer.size() && printer[end] != u' ' && printer[end] != u'\t'
               && printer[end] != u'\v' && printer[end] != u'\f')
            ++end;
        m_name = printer.left(end);
    }
    const QString named = Section();

    const QString layout = profile.GetProfileStringEx(named, QStringLiteral("PageLayout"));
    if (!layout.isEmpty()) {
        const QStringList parts = layout.split(u',');
        const auto part = [&](int i) { return i < parts.size() ? settingNumber(parts[i]) : 0; };
        for (int i = 0; i < 4; ++i)
            m_margins[i] = static_cast<std::int32_t>(part(i));
        m_landscape = part(4) != 0;
        m_rows = static_cast<int>(part(5));
        m_columns = static_cast<int>(part(6));
    } else {
        for (std::int32_t& margin : m_margins)
            margin = 250;
        m_landscape = false;
        m_rows = 66;
        m_columns = 132;
        m_changed = true;
    }
    if (m_rows == 0)
        m_rows = 66;
    if (m_columns == 0)
        m_columns = 132;

    m_devMode.clear();
    if (m_queueHost->IsInstalledPrinter(m_printerName)) {
        // Bytes that are not our settings record (hand-made, or another system's) are dropped:
        // the queue then prints with the printer's own settings. The orientation is the page
        // layout's.
        QByteArray bytes;
        PrinterDeviceSettings settings;
        if (profile.GetProfileBinaryEx(named, QStringLiteral("PrinterDevMode"), bytes)
            && PrinterDevModeFromBytes(bytes, settings)) {
            settings.orientation = m_landscape ? PrinterDeviceSettings::Orientation::Landscape
                                               : PrinterDeviceSettings::Orientation::Portrait;
            m_devMode = PrinterDevModeToBytes(settings);
        }
    } else {
        const QString fallback = m_queueHost->DefaultPrinterName();
        if (!fallback.isEmpty())
            m_printerName = fallback;
        m_changed = true;
    }

    const QString font = profile.GetProfileStringEx(named, QStringLiteral("Font"));
    if (!font.isEmpty()) {
        const QStringList parts = font.split(u',');
        const auto part = [&](int i) { return i < parts.size() ? settingNumber(parts[i]) : 0; };
        m_pointSize = static_cast<int>(part(0) * 10);
        m_fontColour = static_cast<std::uint32_t>(part(1));
        m_font.height = static_cast<std::int32_t>(part(2));
        m_font.width = static_cast<std::int32_t>(part(3));
        m_font.escapement = static_cast<std::int32_t>(part(4));
        m_font.orientation = static_cast<std::int32_t>(part(5));
        m_font.weight = static_cast<std::int32_t>(part(6));
        m_font.italic = static_cast<int>(part(7));
        m_font.underline = static_cast<int>(part(8));
        m_font.strikeOut = static_cast<int>(part(9));
        m_font.charSet = static_cast<int>(part(10));
        m_font.outPrecision = static_cast<int>(part(11));
        m_font.clipPrecision = static_cast<int>(part(12));
        m_font.quality = static_cast<int>(part(13));
        m_font.pitchAndFamily = static_cast<int>(part(14));
        m_font.faceName = parts.size() > 15 ? parts[15].left(31) : QString();
        m_linesPerInch = static_cast<int>(part(16));
        if (m_linesPerInch == 0)
            m_linesPerInch = 600;
    } else {
        m_pointSize = 100;
        m_linesPerInch = 600;
        m_font = Font();
        // "Courier New" where it is installed, else the system's monospaced face.
        m_font.faceName = InstalledFixedFace::Or(m_font.faceName);
        m_fontColour = 0;
        m_changed = true;
    }
    m_font.height = (m_options & UseLinesPerInch) ? m_linesPerInch : m_pointSize;

    if (QLocale().measurementSystem() == QLocale::MetricSystem)
        m_options |= MetricMargins;
    else
        m_options &= ~std::uint32_t(MetricMargins);

    m_codePage = profile.GetProfileStringEx(named, QStringLiteral("CodePage"));
    m_textCodePage = static_cast<unsigned>(profile.GetProfileIntEx(
        named, QStringLiteral("TextCodePage"), static_cast<int>(DefaultTextCodePage())));
    if (m_textCodePage != kUtf8)
        m_textCodePage = kWindows1252;
    const int maxJobSize = profile.GetProfileIntEx(named, QStringLiteral("MaxJobSizeMB"), 0);
    m_maxJobSizeMB = maxJobSize > 0 ? maxJobSize : kDefaultMaxJobSizeMB;
    // A spool folder belongs to one queue. One that another queue spools in already (two queues
    // given one folder before that was refused) stays that queue's, with the jobs in it; this
    // queue spools in a folder of its own from now on, and the log says so (and, once every job
    // is loaded, which jobs stay there: PartedFrom). A queue without a name (no printer to name
    // the default queue after) spools nowhere.
    const QString folder =
        SpoolFolderPath(profile.GetProfileStringEx(named, QStringLiteral("SpoolFolder")));
    m_partedFrom.clear();
    if (m_name.isEmpty()) {
        // Nothing: the queue is not kept.
    } else if (const QString owner = m_queueHost->QueueOfSpoolFolder(folder, m_name);
               !owner.isEmpty()) {
        const QString own = FreeOwnSpoolFolder();
        m_queueHost->LogQueueLine(FormatString(LoadResourceString(IDS_SPOOL_FOLDER_MOVED), m_name,
                                               folder, owner, m_name, own));
        m_partedFrom = owner;
        SetSpoolFolder(own);
        m_changed = true;
    } else {
        SetSpoolFolder(folder);
    }
    m_printerFileName = profile.GetProfileStringEx(named, QStringLiteral("PrinterFileName"));

    if ((m_options & DiskFile) && (m_options & OldDiskFileNaming)) {
        // The earlier naming of disk files (a name per job number, with the user) becomes a
        // template.
        const QFileInfo info(m_printerFileName);
        QString folder = m_printerFileName.left(m_printerFileName.size()
                                                - info.fileName().size());
        const QString base = info.completeBaseName();
        const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
        m_printerFileName = folder + base
                            + ((m_options & OldDiskFileNamingWithUser)
                                   ? QStringLiteral(".$USER.$JOBNO")
                                   : QStringLiteral(".$JOBNO"))
                            + suffix;
        m_options &= ~std::uint32_t(OldDiskFileNaming | OldDiskFileNamingWithUser);
        m_options |= CreateDiskFile;
        Save();
    }

    SetInitString(profile.GetProfileStringEx(named, QStringLiteral("PrinterInitString")));
    SetTermString(profile.GetProfileStringEx(named, QStringLiteral("PrinterTermString")));
}

void CPrintQueue::Save()
{
    const QString section = Section();
    platform::AppBase& profile = m_queueHost->Settings();
    profile.WriteProfileStringEx(section, QString(), QString());
    profile.WriteProfileStringEx(section, QStringLiteral("PrinterName"), m_printerName);
    profile.WriteProfileStringEx(section, QStringLiteral("SpoolFolder"),
                                 SpoolFolderSetting());
    if (!m_devMode.isEmpty())
        profile.WriteProfileBinaryEx(section, QStringLiteral("PrinterDevMode"), m_devMode);
    profile.WriteProfileStringEx(section, QStringLiteral("PrinterFileName"), m_printerFileName);
    const QString font =
        FormatString(u"%d,%ld,", m_pointSize / 10, m_fontColour)
        + FormatString(u"%ld,%ld,%ld,%ld,%ld,%d,%d,%d,%d,%d,%d,%d,%d,%s", m_font.height,
                       m_font.width, m_font.escapement, m_font.orientation, m_font.weight,
                       m_font.italic, m_font.underline, m_font.strikeOut, m_font.charSet,
                       m_font.outPrecision, m_font.clipPrecision, m_font.quality,
                       m_font.pitchAndFamily, m_font.faceName)
        + FormatString(u",%d", m_linesPerInch);
    profile.WriteProfileStringEx(section, QStringLiteral("Font"), font);
    profile.WriteProfileStringEx(section, QStringLiteral("PageLayout"),
                                FormatString(u"%ld,%ld,%ld,%ld,%ld,%ld,%ld", m_margins[0],
                                             m_margins[1], m_margins[2], m_margins[3],
                                             m_landscape ? 1 : 0, m_rows, m_columns));
    profile.WriteProfileIntEx(section, QStringLiteral("Options"), static_cast<int>(m_options));
    if (!m_codePage.isEmpty())
        profile.WriteProfileStringEx(section, QStringLiteral("CodePage"), m_codePage);
    profile.WriteProfileIntEx(section, QStringLiteral("TextCodePage"),
                             static_cast<int>(m_textCodePage));
    profile.WriteProfileStringEx(section, QStringLiteral("PrinterInitString"), m_initString);
    profile.WriteProfileStringEx(section, QStringLiteral("PrinterTermString"), m_termString);
    profile.WriteProfileIntEx(section, QStringLiteral("MaxJobSizeMB"),
                             static_cast<int>(m_maxJobSizeMB));
    m_changed = false;
}

void CPrintQueue::CopySettings(const CPrintQueue& other)
{
    m_name = other.m_name;
    m_printerName = other.m_printerName;
    m_printerFileName = other.m_printerFileName;
    m_font = other.m_font;
    m_fontColour = other.m_fontColour;
    m_rows = other.m_rows;
    m_columns = other.m_columns;
    m_pointSize = other.m_pointSize;
    m_linesPerInch = other.m_linesPerInch;
    m_landscape = other.m_landscape;
    for (int i = 0; i < 4; ++i)
        m_margins[i] = other.m_margins[i];
    m_options = other.m_options;
    m_codePage = other.m_codePage;
    m_textCodePage = other.m_textCodePage;
    m_maxJobSizeMB = other.m_maxJobSizeMB;
    m_devMode = other.m_devMode;
    SetInitString(other.m_initString);
    SetTermString(other.m_termString);
    // A queue whose folder was refused keeps naming it, and nothing is made or loaded for it.
    if (other.m_spoolFolder.isEmpty() && !other.m_unusedSpoolFolder.isEmpty() && m_spoolFolder.isEmpty())
        m_unusedSpoolFolder = other.m_unusedSpoolFolder;
    else
        SetSpoolFolder(other.m_spoolFolder);
}

unsigned CPrintQueue::DefaultTextCodePage()
{
    const char* codeset = nl_langinfo(CODESET);
    return codeset && std::strcmp(codeset, "UTF-8") == 0 ? kUtf8 : kWindows1252;
}

std::unique_ptr<CPrintJob> CPrintQueue::LoadJob(const QString& controlFileName,
                                                QString* refusal)
{
    auto job = std::make_unique<CPrintJob>(m_queueHost);
    if (!job->LoadControlFile(this, controlFileName)) {
        if (refusal)
            *refusal = job->LoadError();
        return nullptr;
    }
    return job;
}

bool CPrintQueue::NumberTaken(const CPrintJob& job) const
{
    return m_jobs.count(static_cast<std::uint16_t>(job.JobNumber())) != 0;
}

CPrintJob* CPrintQueue::EnterJob(std::unique_ptr<CPrintJob> job)
{
    if (m_options & HoldWithoutPrinting)
        job->SetJobStateField(CPrintJob::Held);
    else if (m_options & PausePrinting)
        job->SetJobStateField(CPrintJob::Paused);
    else
        job->SetJobStateField(CPrintJob::Ready);
    CPrintJob* added = job.get();
    m_jobs.emplace(static_cast<std::uint16_t>(added->JobNumber()), std::move(job));
    for (const QString& name : added->SpoolFileNames())
        m_ownerOfFile[name] = added;
    return added;
}

CPrintJob* CPrintQueue::AddJob(const QString& controlFileName, QString* refusal,
                              const QStringList* sentDataPaths)
{
    std::unique_ptr<CPrintJob> job = LoadJob(controlFileName, refusal);
    if (!job)
        return nullptr;
    QString claim;
    if (sentDataPaths) {
        for (const QString& name : job->NamedDataFiles()) {
            if (!sentDataPaths->contains(GetDataSpoolPath(name))) {
                claim = FormatString(LoadResourceString(IDS_REFUSED_DATA_NOT_SENT),
                                     lpd::EscapeForLog(name));
                break;
            }
        }
    }
    if (claim.isEmpty())
        claim = ClaimOnOwnedFile(*job);
    if (!claim.isEmpty()) {
        if (refusal)
            *refusal = claim;
        return nullptr;
    }
    if (NumberTaken(*job)) {
        if (refusal)
            *refusal = FormatString(LoadResourceString(IDS_REFUSED_NUMBER_TAKEN), job->JobNumber());
        return nullptr;
    }
    return EnterJob(std::move(job));
}

QString CPrintQueue::ClaimOnOwnedFile(const CPrintJob& job) const
{
    for (const QString& name : job.NamedDataFiles()) {
        const auto owner = m_ownerOfFile.find(name + QStringLiteral(".dfa"));
        if (owner != m_ownerOfFile.end() && owner->second != &job)
            return FormatString(LoadResourceString(IDS_REFUSED_DATA_OF_JOB),
                                lpd::EscapeForLog(name), owner->second->JobNumber());
    }
    return QString();
}

void CPrintQueue::ForgetFilesOf(const CPrintJob* job)
{
    for (const QString& name : job->SpoolFileNames()) {
        const auto found = m_ownerOfFile.find(name);
        if (found != m_ownerOfFile.end() && found->second == job)
            m_ownerOfFile.erase(found);
    }
}

namespace {

// Whether a spool name, after the collision prefix, has the form RFC 1179 gives: the two letters
// of its kind, a letter, three digits and the host ("cfA123host", "dfB123host").
bool hasLpdForm(QStringView name, QStringView kind)
{
    if (name.size() < 7 || !name.startsWith(kind))
        return false;
    const char16_t letter = name[2].unicode();
    if (!((letter >= u'A' && letter <= u'Z') || (letter >= u'a' && letter <= u'z')))
        return false;
    for (qsizetype i = 3; i < 6; ++i) {
        if (name[i] < u'0' || name[i] > u'9')
            return false;
    }
    return true;
}

// Whether the data file carries the job's own number and host: "dfB123host" of "cfA123host",
// both in the form RFC 1179 gives them, under the same collision prefix.
bool carries(const CPrintJob& job, const QString& dataName)
{
    const QString& prefix = job.CollisionPrefix();
    if (!dataName.startsWith(prefix))
        return false;
    const QStringView control = QStringView(job.ControlName()).mid(prefix.size());
    const QStringView data = QStringView(dataName).mid(prefix.size());
    return hasLpdForm(control, u"cf") && hasLpdForm(data, u"df") && control.mid(3) == data.mid(3);
}

} // namespace

std::vector<CPrintJob*> CPrintQueue::LoadSpooledJobs(bool renumberTaken)
{
    std::vector<CPrintJob*> loaded;
    if (m_spoolFolder.isEmpty())
        return loaded;
    const QDir folder(m_spoolFolder);
    // The pattern ignores case: files copied from Windows may have upper-case extensions.
    const QStringList names = folder.entryList({QStringLiteral("*.cfa")}, QDir::Files, QDir::Name);
    const QStringList owned = OwnedSpoolFiles();
    std::vector<std::unique_ptr<CPrintJob>> found;
    for (const QString& name : names) {
        if (owned.contains(name))
            continue;
        if (std::unique_ptr<CPrintJob> job = LoadJob(name, nullptr))
            found.push_back(std::move(job));
    }
    // A data file that two control files name is the job's whose name it carries. When no one
    // job's name carries it, neither job is loaded: their files stay as they are, and the log
    // says so (once). Which came first, or sorts first, says nothing of whose it is.
    std::vector<QStringList> named;
    named.reserve(found.size());
    // The jobs that name each data file, in the order of the found jobs.
    QHash<QString, std::vector<std::size_t>> claimantsOf;
    for (std::size_t index = 0; index < found.size(); ++index) {
        named.push_back(found[index]->NamedDataFiles());
        for (const QString& name : named.back())
            claimantsOf[name].push_back(index);
    }
    std::vector<bool> held(found.size(), false);
    for (std::size_t index = 0; index < found.size(); ++index) {
        for (const QString& name : named[index]) {
            // A file a queued job owns is that job's (ClaimOnOwnedFile).
            if (owned.contains(QFileInfo(GetDataSpoolPath(name)).fileName()))
                continue;
            const std::vector<std::size_t>& claimants = claimantsOf.constFind(name).value();
            std::vector<std::size_t> carriers;
            for (const std::size_t claimant : claimants) {
                if (carries(*found[claimant], name))
                    carriers.push_back(claimant);
            }
            if (claimants.size() < 2 || (carriers.size() == 1 && carriers.front() == index))
                continue;
            held[index] = true;
            // One that loses the file to the job whose name carries it goes, as any control file
            // naming a job's data file does (UnownedSpoolFiles).
            if (carriers.size() == 1)
                break;
            const std::size_t rival = claimants.front() == index ? claimants[1] : claimants.front();
            if (m_disputesLogged.insert(found[index]->ControlFileName()).second)
                m_queueHost->LogQueueLine(FormatString(
                    LoadResourceString(IDS_BAD_CONTROL_FILE), m_name,
                    lpd::EscapeForLog(found[index]->ControlName()),
                    FormatString(LoadResourceString(IDS_REFUSED_DATA_DISPUTED),
                                 lpd::EscapeForLog(name),
                                 lpd::EscapeForLog(found[rival]->ControlName()))));
            break;
        }
    }
    for (std::size_t index = 0; index < found.size(); ++index) {
        std::unique_ptr<CPrintJob>& job = found[index];
        if (held[index] || !ClaimOnOwnedFile(*job).isEmpty())
            continue;
        if (NumberTaken(*job)) {
            if (!renumberTaken)
                continue;
            job = Renumbered(std::move(job));
            if (!job)
                continue;
        }
        CPrintJob* entered = EnterJob(std::move(job));
        entered->SetJobStateField(CPrintJob::Held);
        loaded.push_back(entered);
    }
    return loaded;
}

int CPrintQueue::FreeCollisionCount(int number, int from, const QString& clientName,
                                    const std::set<int>* alsoTaken) const
{
    // A number is taken by a queued job and by a job a connection is receiving; a name by any
    // file of the folder (one left there, or spooled by an earlier release).
    QString otherKind;
    if (clientName.startsWith(QStringLiteral("cf")))
        otherKind = QStringLiteral("df") + clientName.mid(2);
    else if (clientName.startsWith(QStringLiteral("df")))
        otherKind = QStringLiteral("cf") + clientName.mid(2);
    const auto taken = [&](int count) {
        const int candidate = number + 1000 * count;
        if (NumberInUse(candidate) || (alsoTaken && alsoTaken->contains(candidate)))
            return true;
        const QString prefix = lpd::CollisionPrefix(count);
        for (const QString& name : {clientName, otherKind}) {
            if (!name.isEmpty() && SpoolNameTaken(lpd::WithCollisionPrefix(prefix, name)))
                return true;
        }
        return false;
    };
    // Job numbers are 16-bit: past that the prefix no longer keeps them apart.
    for (int count = from; count < kCollisionCounts && number + 1000 * count <= kMaxJobNumber;
         ++count) {
        if (!taken(count))
            return count;
    }
    return kCollisionCounts;
}

bool CPrintQueue::NumberInUse(int number) const
{
    return number < 0 || number > kMaxJobNumber || FindJob(number)
           || m_reservedNumbers.contains(number);
}

void CPrintQueue::ReleaseNumber(int number)
{
    const auto found = m_reservedNumbers.find(number);
    if (found != m_reservedNumbers.end() && --found->second <= 0)
        m_reservedNumbers.erase(found);
}

bool CPrintQueue::SpoolNameTaken(const QString& spoolName) const
{
    if (!lpd::IsSafeSpoolName(spoolName))
        return false;
    for (const QString& path : {GetControlSpoolPath(spoolName), GetReceivingControlPath(spoolName),
                                GetDataSpoolPath(spoolName)}) {
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink())
            return true;
    }
    return false;
}

std::unique_ptr<CPrintJob> CPrintQueue::Renumbered(std::unique_ptr<CPrintJob> job)
{
    const int formerNumber = job->JobNumber();
    const QString formerName = job->ControlFileName();
    QString failure;
    const QString name = RenameToFreeNumber(*job, failure);
    job.reset();
    std::unique_ptr<CPrintJob> renumbered;
    if (!name.isEmpty())
        renumbered = LoadJob(name, &failure);
    if (!renumbered) {
        m_queueHost->LogQueueLine(FormatString(LoadResourceString(IDS_RENUMBER_FAILED), m_name,
                                               formerName, formerNumber, failure));
        return nullptr;
    }
    m_queueHost->LogQueueLine(FormatString(LoadResourceString(IDS_JOB_RENUMBERED), m_name,
                                           formerName, formerNumber, renumbered->JobNumber()));
    return renumbered;
}

namespace {

// Gives the file a second name (a link) or, where the file system has no links, moves it to the
// new name; never over a file that exists. False with the reason.
bool linkOrMove(const QString& from, const QString& to, bool& linked, QString& failure)
{
    linked = ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    if (linked)
        return true;
    const int error = errno;
    if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS && error != EMLINK) {
        failure = GetSystemErrorText(static_cast<std::uint32_t>(error));
        return false;
    }
    QFile file(from);
    if (file.rename(to))
        return true;
    failure = file.errorString();
    return false;
}

} // namespace

bool CPrintQueue::SettleReceivedControlFile(const QString& name, QString& failure)
{
    const QString from = GetReceivingControlPath(name);
    const QString to = GetControlSpoolPath(name);
    if (::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                    QFile::encodeName(to).constData(), RENAME_NOREPLACE)
        == 0)
        return true;
    const int error = errno;
    // A file system that cannot rename without replacing: a second name, then the first goes.
    if (error != EINVAL && error != ENOSYS) {
        failure = GetSystemErrorText(static_cast<std::uint32_t>(error));
        return false;
    }
    bool linked = false;
    if (!linkOrMove(from, to, linked, failure))
        return false;
    if (linked)
        QFile::remove(from);
    return true;
}

QString CPrintQueue::RenameToFreeNumber(const CPrintJob& job, QString& failure)
{
    const qsizetype formerPrefix = job.CollisionPrefix().size();
    const QString controlFile = job.ControlFileName();
    // Every file of the folder counts here: a job not listed yet may have the number.
    const std::set<int> spooled = SpooledJobNumbers();
    const int count = FreeCollisionCount(
        lpd::JobNumberOfName(controlFile.mid(formerPrefix)), 1,
        lpd::WithoutCollisionPrefix(job.CollisionPrefix(), job.ControlName()), &spooled);
    if (count >= kCollisionCounts) {
        failure = FormatString(LoadResourceString(IDS_NO_FREE_NUMBER), job.JobNumber() % 1000);
        return QString();
    }
    const QString prefix = QString::number(count) + u'.';
    const auto renamed = [&](const QString& name) {
        return lpd::WithCollisionPrefix(prefix,
                                        lpd::WithoutCollisionPrefix(job.CollisionPrefix(), name));
    };

    // The data files first, under their new names beside the old ones while the control file
    // still names the old: a stop at any point leaves the job whole under one of its numbers.
    struct Step
    {
        QString from;
        QString to;
        bool linked;
    };
    std::vector<Step> steps;
    const auto undo = [&] {
        for (const Step& step : steps) {
            if (step.linked)
                QFile::remove(step.to);
            else
                QFile::rename(step.to, step.from);
        }
    };
    for (const DataFileEntry& entry : job.DataFiles()) {
        // By the control file's name for it: a data file spooled without a prefix is renamed as
        // one received under the new prefix would be named.
        Step step{GetDataSpoolPath(entry.spoolName),
                  GetDataSpoolPath(lpd::WithCollisionPrefix(prefix, entry.clientName)), false};
        if (!linkOrMove(step.from, step.to, step.linked, failure)) {
            undo();
            return QString();
        }
        steps.push_back(step);
    }
    const QString name = renamed(controlFile);
    QFile control(m_spoolFolder + controlFile);
    if (!control.rename(m_spoolFolder + name)) {
        failure = control.errorString();
        undo();
        return QString();
    }
    // A job stopped while printing stays marked.
    const QString marker = m_spoolFolder + job.ControlName() + QStringLiteral(".stp");
    if (QFileInfo::exists(marker))
        QFile::rename(marker, m_spoolFolder + renamed(job.ControlName()) + QStringLiteral(".stp"));
    // The old names of the data files go, unless another job names them too.
    const QStringList owned = OwnedSpoolFiles();
    for (const Step& step : steps) {
        if (step.linked && !owned.contains(QFileInfo(step.from).fileName()))
            QFile::remove(step.from);
    }
    return name;
}

namespace {

// The files of the spool folder that jobs are made of, whatever case their extensions have.
QStringList spoolFilesIn(const QString& folder, const QStringList& patterns)
{
    return folder.isEmpty() ? QStringList()
                            : QDir(folder).entryList(patterns, QDir::Files | QDir::Hidden,
                                                     QDir::Name);
}

} // namespace

std::set<int> CPrintQueue::SpooledJobNumbers() const
{
    std::set<int> numbers;
    const QString receiving = QStringLiteral(".cfa") + kReceivingSuffix;
    for (const QString& name : spoolFilesIn(m_spoolFolder, {QStringLiteral("*.cfa"),
                                                            QStringLiteral("*.dfa"),
                                                            u'*' + receiving})) {
        const qsizetype extension =
            name.endsWith(receiving, Qt::CaseInsensitive) ? receiving.size() : 4;
        numbers.insert(lpd::JobNumberOfSpoolName(QStringView(name).chopped(extension)));
    }
    return numbers;
}

QStringList CPrintQueue::OwnedSpoolFiles() const
{
    QStringList owned;
    for (const auto& [number, job] : m_jobs)
        owned += job->SpoolFileNames();
    return owned;
}

const CPrintJob* CPrintQueue::OwnerOf(const QString& fileName) const
{
    if (const auto found = m_ownerOfFile.find(fileName); found != m_ownerOfFile.end())
        return found->second;
    // A stop marker is made after the job was entered.
    if (!fileName.endsWith(QStringLiteral(".stp")))
        return nullptr;
    for (const auto& [number, job] : m_jobs) {
        if (job->SpoolFileNames().contains(fileName))
            return job.get();
    }
    return nullptr;
}

QStringList CPrintQueue::UnownedSpoolFiles()
{
    QStringList owned = OwnedSpoolFiles();
    // With the control files a connection was receiving when the program stopped.
    const QStringList files = spoolFilesIn(m_spoolFolder, {QStringLiteral("*.cfa"),
                                                          QStringLiteral("*.dfa"),
                                                          QStringLiteral("*.stp"),
                                                          QStringLiteral("*.cfa") + kReceivingSuffix});
    // A whole job is the sender's, queued or not: its files are never taken for leftovers. One
    // that names a data file of a job of the queue is not: it goes, the other job's files stay.
    for (const QString& name : files) {
        if (!name.endsWith(QStringLiteral(".cfa"), Qt::CaseInsensitive) || owned.contains(name))
            continue;
        const std::unique_ptr<CPrintJob> job = LoadJob(name, nullptr);
        if (!job)
            continue;
        const QString claim = ClaimOnOwnedFile(*job);
        if (claim.isEmpty()) {
            owned += job->SpoolFileNames();
            continue;
        }
        m_queueHost->LogQueueLine(FormatString(LoadResourceString(IDS_BAD_CONTROL_FILE), m_name,
                                               lpd::EscapeForLog(job->ControlName()), claim));
    }
    QStringList unowned;
    for (const QString& name : files) {
        if (!owned.contains(name))
            unowned.append(name);
    }
    return unowned;
}

QString CPrintQueue::SpoolFolderPath(const QString& folder) const
{
    if (folder.isEmpty() && m_queueHost->GetDataPath().isEmpty())
        return QString();
    const QString path = folder.isEmpty() ? m_queueHost->GetDataPath() + m_name + u'/' : folder;
    return queueFolderWithSlash(QFileInfo(queueFolderWithSlash(path)).absoluteFilePath());
}

QString CPrintQueue::FreeOwnSpoolFolder() const
{
    const QString base = m_queueHost->GetDataPath() + m_name;
    QString folder = SpoolFolderPath(QString());
    for (int number = 2; number < 1000 && !m_queueHost->QueueOfSpoolFolder(folder, m_name).isEmpty();
         ++number)
        folder = SpoolFolderPath(base + u'-' + QString::number(number) + u'/');
    return folder;
}

bool CPrintQueue::IsSameFolder(const QString& one, const QString& other)
{
    struct stat first{};
    struct stat second{};
    if (::stat(QFile::encodeName(one).constData(), &first) == 0
        && ::stat(QFile::encodeName(other).constData(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    return QDir::cleanPath(QFileInfo(one).absoluteFilePath())
           == QDir::cleanPath(QFileInfo(other).absoluteFilePath());
}

bool CPrintQueue::SetSpoolFolder(const QString& folder)
{
    const QString path = SpoolFolderPath(folder);
    if (path == m_spoolFolder)
        return true;
    if (const QString owner = m_queueHost->QueueOfSpoolFolder(path, m_name); !owner.isEmpty()) {
        m_queueHost->ShowQueueWarning(
            FormatString(LoadResourceString(IDS_SPOOL_FOLDER_TAKEN), path, owner, m_name));
        return false;
    }

    if (!m_spoolFolder.isEmpty()) {
        for (const auto& [number, job] : m_jobs) {
            if (job->JobState() == CPrintJob::Printing || job->IsRequestPending()) {
                m_queueHost->ShowQueueWarning(
                    FormatString(LoadResourceString(IDS_FOLDER_BUSY), job->JobNumber()));
                return false;
            }
        }
    }

    // Without a data folder a queue has no folder of its own to spool in.
    if (path.isEmpty())
        return false;
    // The spool holds what clients sent, and what is found there is printed and removed: the
    // folder must be this user's own, and one nobody else may write (made so when missing). One
    // the program made in its per-user data folder that others may write is closed to them, and
    // the log says so; any other is the user's choice, refused and left as it is.
    const KeptFolder kept(path, m_queueHost->OpenFolderFor(path));
    if (!kept.ClosedLine().isEmpty())
        m_queueHost->LogQueueLine(kept.ClosedLine());
    if (!kept.IsUsable()) {
        const QString text =
            kept.IsRefused()
                ? FormatString(LoadResourceString(IDS_SPOOL_FOLDER_REFUSED), m_name, path,
                               kept.Cause())
                : FormatString(LoadResourceString(IDS_CREATE_SPOOL_FOLDER_FAILED), path,
                               kept.Cause());
        m_queueHost->LogQueueLine(text);
        m_queueHost->ShowQueueWarning(text);
        // A queue without a folder keeps the one its settings name: it is refused again at the
        // next start, rather than the queue spooling elsewhere unasked.
        if (m_spoolFolder.isEmpty())
            m_unusedSpoolFolder = path;
        return false;
    }
    m_unusedSpoolFolder.clear();

    if (!m_spoolFolder.isEmpty())
        DeleteAllJobs();
    m_spoolFolder = path;
    LoadSpooledJobs();
    return true;
}

void CPrintQueue::SetPrinter(const QString& printerName, const QByteArray& devMode)
{
    PrinterDeviceSettings settings;
    if (PrinterDevModeFromBytes(devMode, settings)) {
        m_devMode = devMode;
        m_landscape = settings.orientation == PrinterDeviceSettings::Orientation::Landscape;
    } else {
        m_devMode.clear();
    }
    m_printerName = printerName;
    m_changed = true;
}

void CPrintQueue::SetLandscape(bool landscape)
{
    m_landscape = landscape;
    PrinterDeviceSettings settings;
    if (PrinterDevModeFromBytes(m_devMode, settings)) {
        settings.orientation = landscape ? PrinterDeviceSettings::Orientation::Landscape
                                         : PrinterDeviceSettings::Orientation::Portrait;
        m_devMode = PrinterDevModeToBytes(settings);
    }
    m_changed = true;
}

std::optional<PrinterDeviceSettings> CPrintQueue::DeviceSettings() const
{
    PrinterDeviceSettings settings;
    if (!PrinterDevModeFromBytes(m_devMode, settings))
        return std::nullopt;
    return settings;
}

std::optional<QByteArray> CPrintQueue::ParseEscapeString(const QString& text) const
{
    if (!(m_options & RawData))
        return std::nullopt;
    QString digits = text;
    digits.remove(u' ');
    return HexToBytes(digits);
}

bool CPrintQueue::SetInitString(const QString& text)
{
    m_initString.clear();
    m_initBytes.clear();
    if (text.isEmpty())
        return true;
    const std::optional<QByteArray> bytes = ParseEscapeString(text);
    if (!bytes)
        return false;
    m_initString = text;
    m_initBytes = *bytes;
    return true;
}

bool CPrintQueue::SetTermString(const QString& text)
{
    m_termString.clear();
    m_termBytes.clear();
    if (text.isEmpty())
        return true;
    const std::optional<QByteArray> bytes = ParseEscapeString(text);
    if (!bytes)
        return false;
    m_termString = text;
    m_termBytes = *bytes;
    return true;
}

QString CPrintQueue::GetControlSpoolPath(const QString& name) const
{
    // A queue without a spool folder (its folder was refused) spools nothing: no name of the
    // current folder stands for one.
    return m_spoolFolder.isEmpty() ? QString() : m_spoolFolder + name + QStringLiteral(".cfa");
}

QString CPrintQueue::GetReceivingControlPath(const QString& name) const
{
    const QString path = GetControlSpoolPath(name);
    return path.isEmpty() ? QString() : path + kReceivingSuffix;
}

QString CPrintQueue::GetDataSpoolPath(const QString& name) const
{
    return m_spoolFolder.isEmpty() ? QString() : m_spoolFolder + name + QStringLiteral(".dfa");
}

CPrintJob* CPrintQueue::FindJob(int number) const
{
    // The map's keys are 16-bit: a number beyond them must not find another job.
    const auto found = m_jobs.find(static_cast<std::uint16_t>(number));
    if (found == m_jobs.end() || found->second->JobNumber() != number)
        return nullptr;
    return found->second.get();
}

bool CPrintQueue::RemoveJobObject(CPrintJob* job, QString* reply)
{
    job->FormatDequeued(reply);
    if (job->JobState() == CPrintJob::Printing || job->IsRequestPending()) {
        job->RequestAbort();
        return false;
    }
    for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
        if (it->second.get() == job) {
            ForgetFilesOf(job);
            m_jobs.erase(it);
            return true;
        }
    }
    return false;
}

void CPrintQueue::DeleteAllJobs()
{
    // A job whose request the printer thread still holds is asked to stop; its object must outlive
    // the thread's use of the request, so it is kept until then.
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        if (it->second->IsRequestPending()) {
            it->second->RequestAbort();
            ++it;
        } else {
            ForgetFilesOf(it->second.get());
            it = m_jobs.erase(it);
        }
    }
}
