#include "orvaneftp/engine/app/COrvaneftpApp.h"

#include "orvaneftp/engine/app/FtpStrings.h"
#include "orvaneftp/engine/transfer/CIndexControl.h"
#include "orvaneftp/engine/transfer/DownloadPartFile.h"

#include "common/CHTTPSocket.h"
#include "common/ErrorText.h"
#include "common/WriteFailureText.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/SettingsPlaceText.h"
#include "platform/DesktopEntry.h"
#include "platform/KeptFile.h"
#include "platform/MessageBox.h"
#include "platform/MakeFolder.h"
#include "platform/OpenedFile.h"
#include "platform/ProfileStore.h"
#include "platform/WritePlace.h"
#include "platform/XdgFolders.h"
#include "orvaneftp/engine/text/FtpStringIds.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>
#include <QUrl>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

COrvaneftpApp* g_app = nullptr;

const char* const kOptionKeys[] = {"Automode",     "Email Address", "Show Connection Dialog",
                                   "Show default FTP App Dialog", "MRUCommands", "ViewApp"};


// The environment variable that can carry the password of the Session switch unseen.
constexpr const char* kPasswordVariable = "ORVANEFTP_PASSWORD";

QString WithSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString FtpSection(const QString& section)
{
    return QStringLiteral("FTP\\") + section;
}

// One folder level, made or taken as it is by the rule for names written for the user: 0 when it
// exists as a folder or was made, 161 when a file has the name, else the errno of the failure
// (EACCES when the rule refused it: `place` says what).
int MakeFolder(const QString& path, platform::WritePlace& place)
{
    const int failed = platform::makeFolder(QFile::encodeName(path), 0700, true, place);
    return failed == EEXIST ? 161 : failed;
}

// A working folder the program takes as its own (Log, Queues, Scripts, Sessions, Temp, and the
// data folder's), made as above when it is not there: 0 only when it is a folder of the user's own
// that no other user may write (else EACCES, `place` saying so). With OpenFolder::Close one of the
// user's own that others may write is closed to them instead (place.Closed()).
int MakeWorkFolder(const QString& path, platform::WritePlace& place,
                   platform::WritePlace::OpenFolder open = platform::WritePlace::OpenFolder::Refuse)
{
    if (const int failed = MakeFolder(path, place); failed != 0)
        return failed;
    const int checked = place.CheckOwnFolder(QFile::encodeName(path).constData(), open);
    // The program's own from now on: only the user's own files that nobody else may write are
    // read or written there.
    if (checked == 0)
        platform::KeptFile::Keep(place);
    return checked;
}

// Why a working folder cannot be used, naming it: the refusal of the rule, else the system's text.
QString WorkFolderFailureText(const QString& path, int error, const platform::WritePlace& place)
{
    const QString refused = WriteRefusalText(place);
    if (!refused.isEmpty())
        return refused;
    return LoadResourceString(ftptext::FolderNotCreated).arg(path, GetSystemErrorText(uint32_t(error)).trimmed());
}

} // namespace

const char* const COrvaneftpApp::kDefaultTextExtensions =
    "1st,asp,bash,bat,c,cfm,cgi,cpp,css,dhtml,h,hpp,html,inc,mak,php,phtml,pinerc,pl,pm,qmail,"
    "screenrc,text,txt,xml";

COrvaneftpApp::COrvaneftpApp()
{
    g_app = this;
    InstallFtpStringTables();
}

COrvaneftpApp::~COrvaneftpApp()
{
    if (g_app == this)
        g_app = nullptr;
}

COrvaneftpApp* COrvaneftpApp::Instance()
{
    return g_app;
}

QString COrvaneftpApp::FtpString(const QString& section, const QString& name,
                                 const QString& defaultText)
{
    return GetProfileStringEx(FtpSection(section), name, defaultText);
}

int COrvaneftpApp::FtpInt(const QString& section, const QString& name, int defaultValue)
{
    return GetProfileIntEx(FtpSection(section), name, defaultValue);
}

void COrvaneftpApp::WriteFtpString(const QString& section, const QString& name,
                                   const QString& text)
{
    WriteProfileStringEx(FtpSection(section), name, text);
}

void COrvaneftpApp::WriteFtpInt(const QString& section, const QString& name, int value)
{
    WriteProfileIntEx(FtpSection(section), name, value);
}

bool COrvaneftpApp::InitInstance(const QStringList& arguments, pid_t parentId)
{
    m_hidden = parentId != 0;
    {
        // A script's run from the command line asks nobody, from its start on: what goes wrong
        // before the command line is taken in is said on standard error too.
        CFtpCmdLineInfo early{QString(), QString()};
        early.Parse(arguments);
        m_scriptRun = (early.m_flags & CFtpCmdLineInfo::kScript) != 0;
    }
    if (parentId != 0) {
        const int failure = m_channel.Open(parentId);
        if (failure != 0) {
            ReportErrorId(uint16_t(failure));
            return false;
        }
    }

    const platform::ProfileStore& store = platform::ProfileStore::instance();
    m_installFolder = GetProfileStringEx(QStringLiteral("Configuration"),
                                         QStringLiteral("InstallPath"), QString(), QString(), 1);
    if (m_installFolder.isEmpty())
        m_installFolder = QCoreApplication::instance() != nullptr
                              ? QCoreApplication::applicationDirPath()
                              : QDir::currentPath();
    m_installFolder = WithSlash(m_installFolder);

    // Settings that are not the user's own were not read, and nothing is saved over them.
    if (const QString refused = SettingsStoreRefusalText(store.refusal()); !refused.isEmpty())
        SayFolderNotice(refused, platform::MB_ICONWARNING);

    // The data folder once, then the working folders; the folders closed to other users on the
    // way, and the names in them that are not the user's own, are said once, together.
    m_closedFolders.clear();
    m_dataFolder = FindDataFolder();
    m_partsFolderOpening = OpenFolderFor(DownloadPartFile::PartsFolder(m_dataFolder));
    m_sessionsFolder = SetUpFolder(ftptext::SessionsFolderName, true);
    m_queuesFolder = SetUpFolder(ftptext::QueuesFolderName, false);
    m_scriptsFolder = SetUpFolder(ftptext::ScriptsFolderName, true);
    m_tempFolder = SetUpFolder(ftptext::TempFolderName, false);
    m_logFolder = SetUpFolder(ftptext::LogFolderName, false);
    QStringList notUsed;
    for (const QString& folder :
         {m_dataFolder, m_sessionsFolder, m_queuesFolder, m_scriptsFolder, m_tempFolder, m_logFolder}) {
        if (folder.isEmpty())
            continue;
        for (const std::string& name : platform::KeptFile::RefusedNames(QFile::encodeName(folder).constData()))
            notUsed << WithSlash(folder) + QFile::decodeName(QByteArray::fromStdString(name));
    }
    if (const QString text = KeptNamesNotUsedText(notUsed); !text.isEmpty())
        m_closedFolders << text;
    if (!m_closedFolders.isEmpty())
        SayFolderNotice(m_closedFolders.join(u'\n'), platform::MB_ICONINFORMATION);

    const int allowed = FtpInt(QStringLiteral("Settings"), QStringLiteral("SavePasswordAllowed"), -1);
    if (allowed == -1) {
        const auto machine = store.readNumber(platform::ProfileStore::Hive::Machine,
                                              FtpSection(QStringLiteral("Settings")),
                                              QStringLiteral("SavePasswordAllowed"));
        m_savePasswordsAllowed = machine ? *machine != 0 : true;
    } else {
        m_savePasswordsAllowed = allowed != 0;
    }

    if (m_channel.IsOpen()) {
        const QString banner = FormatString(
            LoadResourceString(ftptext::ReleaseBuilt), QString::fromLatin1(kProductName), GetVersionText(),
            QString::fromLatin1(__DATE__).simplified(), QString::fromLatin1(__TIME__));
        WriteToParent(banner, true);
    }

    m_emailAddress = FtpString(QStringLiteral("Options"), kOptionKeys[kEmailAddress]);
    m_viewApp = FtpString(QStringLiteral("Options"), kOptionKeys[kViewApp]);
    m_showConnectionDialog = FtpInt(QStringLiteral("Options"), kOptionKeys[kShowConnectionDialog], 1);
    m_showDefaultClientDialog =
        FtpInt(QStringLiteral("Options"), kOptionKeys[kShowDefaultClientDialog], 1);
    m_textExtensions = SplitList(FtpString(QStringLiteral("Options"), kOptionKeys[kAutomode],
                                           QString::fromLatin1(kDefaultTextExtensions)));
    m_recentCommands = SplitList(FtpString(QStringLiteral("Options"), kOptionKeys[kRecentCommands]));

    // The table the program ships serves when no folder holds an edited one.
    QStringList hostListFolders{m_installFolder};
    if (!m_dataFolder.isEmpty())
        hostListFolders.prepend(m_dataFolder);
    if (!m_hostTypes.Load(hostListFolders))
        m_hostTypes.Read(CHostTypeTable::ShippedText());
    for (int line : m_hostTypes.RejectedLines())
        ReportError(FormatString(LoadResourceString(ftptext::HostListLineInvalid), line));

    m_commandLine = std::make_unique<CFtpCmdLineInfo>(m_scriptsFolder, m_sessionsFolder);
    m_commandLine->Parse(arguments);
    m_sessionPassword = m_commandLine->m_password;
    if (const char* secret = std::getenv(kPasswordVariable)) {
        if (m_sessionPassword.isEmpty())
            m_sessionPassword = QString::fromLocal8Bit(secret);
        ::unsetenv(kPasswordVariable);
    }
    if (m_channel.IsOpen() && m_commandLine->m_localdir.isEmpty())
        m_commandLine->m_localdir = WithSlash(QDir::currentPath());
    m_recentSessions.ReadList();
    return true;
}

COrvaneftpApp::StartupAction COrvaneftpApp::GetStartupAction() const
{
    if (m_commandLine->m_flags & CFtpCmdLineInfo::kSession)
        return kStartSession;
    if (m_commandLine->m_flags & CFtpCmdLineInfo::kScript)
        return kStartScript;
    if (m_channel.IsOpen())
        return kStartParentPrompt;
    if (m_commandLine->IsAddress())
        return kStartAddress;
    return kStartSessions;
}

bool COrvaneftpApp::StartsUnattended() const
{
    return m_channel.IsOpen()
           || (m_commandLine != nullptr && (m_commandLine->m_flags & CFtpCmdLineInfo::kScript) != 0);
}

int COrvaneftpApp::ExitInstance()
{
    m_recentSessions.WriteList();
    m_channel.Close();
    for (const QString& path : std::as_const(m_tempFiles))
        QFile::remove(path);
    m_tempFiles.clear();
    return m_exitCode;
}

void COrvaneftpApp::AddRecentSession(const QString& path, const QString& sessionName)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash >= 0 && slash + 1 < path.size())
        m_recentSessions.Add(sessionName, path.mid(slash + 1));
}

QString COrvaneftpApp::GetRecentSessionText(uint32_t command) const
{
    return m_recentSessions.GetFileName(int(command - CRecentSessionList::kFirstCommand));
}

void COrvaneftpApp::RemoveRecentSession(uint32_t command)
{
    m_recentSessions.Remove(int(command - CRecentSessionList::kFirstCommand));
}

QString COrvaneftpApp::FindDataFolder()
{
    m_perUserDataFolder.clear();
    m_perUser = platform::PerUserDataFolder();
    QString value = GetProfileStringEx(FtpSection(QStringLiteral("Configuration")),
                                       QStringLiteral("DataPath"), QString(), QString(), 1);
    if (!value.isEmpty()) {
        // The folder part: a value naming a file keeps the folder it lies in. A configured folder
        // is the user's choice: made when missing, used when it is the user's own and closed to
        // others, else refused in the refusal's words and left as it is (the settings keep naming
        // it); the per-user data folder serves instead.
        const QString configured = value.endsWith(u'/') ? value : WithSlash(QFileInfo(value).path());
        QString folder = configured;
        while (folder.size() > 1 && folder.endsWith(u'/'))
            folder.chop(1);
        platform::WritePlace place;
        const int error = place.MakeOwnFolder(QFile::encodeName(folder).constData(), 0700);
        if (error == 0) {
            platform::KeptFile::Keep(place);
            return configured;
        }
        SayFolderNotice(WorkFolderFailureText(configured, error == EEXIST ? ENOTDIR : error, place),
                        platform::MB_ICONWARNING);
    }
    // The per-user folder and the two above it that the programs make, each kept by the program
    // for itself: one of the user's own that others may write (an earlier version made it with
    // the user's umask) is closed to them, never through a link at its name (the folder a link
    // leads to is the user's choice, only checked). One of another user's, or one that cannot be made,
    // leaves the program without a data folder: no other folder takes its place, and the user is
    // told once.
    const QString dataHome = platform::XdgFolders::dataHome();
    if (dataHome.isEmpty()) {
        SayFolderNotice(LoadResourceString(ftptext::NoDataFolder), platform::MB_ICONWARNING);
        return QString();
    }
    const QString folder = dataHome + QStringLiteral("/Orvane/Termora/FTP/");
    m_perUserDataFolder = folder;
    const QStringList levels{dataHome + QStringLiteral("/Orvane"),
                             dataHome + QStringLiteral("/Orvane/Termora"), folder};
    int failed = -1;
    platform::WritePlace refused;
    const auto closed = [this](int, const platform::WritePlace& place) { NoteClosedFolder(place); };
    if (const int error = m_perUser.Take(dataHome, levels, closed, failed, refused); error != 0) {
        // "Unable to create" only of a folder that could not be made; a refused one in the
        // refusal's own words.
        QString cause = WriteRefusalText(refused);
        if (cause.isEmpty())
            cause = FormatString(LoadResourceString(ftptext::SpoolFolderFailed),
                                 failed < 0 ? dataHome : levels[failed],
                                 GetSystemErrorText(uint32_t(error)).trimmed());
        SayFolderNotice(cause + u'\n' + LoadResourceString(ftptext::NoDataFolder),
                        platform::MB_ICONWARNING);
        return QString();
    }
    return folder;
}

int COrvaneftpApp::ReportSettingsWriteError(int code, const QString& iniFile)
{
    if (code == 0)
        return 1;
    // A settings store that cannot be written is said once a run (a refused one at the start).
    platform::ProfileStore& store = platform::ProfileStore::instance();
    if (iniFile.isEmpty() && store.firstWriteFailure())
        SayFolderNotice(SettingsStoreWriteFailureText(store.userFile(), code), platform::MB_ICONWARNING);
    return 0;
}

void COrvaneftpApp::SayFolderNotice(const QString& text, unsigned icon)
{
    if (m_channel.IsOpen() || m_hidden)
        ReportError(text);
    else if (m_scriptRun)
        WriteToStandardError(text);
    else
        Ask(text, icon);
}

void COrvaneftpApp::NoteClosedFolder(const platform::WritePlace& place)
{
    if (const QString closed = ClosedFolderText(place); !closed.isEmpty())
        m_closedFolders << closed;
}

bool COrvaneftpApp::InPerUserDataFolder(const QString& path) const
{
    return !m_perUserDataFolder.isEmpty()
           && (QDir::cleanPath(path) + u'/').startsWith(QDir::cleanPath(m_perUserDataFolder) + u'/');
}

platform::WritePlace::OpenFolder COrvaneftpApp::OpenFolderFor(const QString& path) const
{
    // The folders the program makes in the per-user data folder are its own; a folder the user
    // named elsewhere, or deeper in it, keeps whatever sharing the user gave it, and is refused
    // when others may write it.
    return m_perUser.OpenFor(path);
}

QString COrvaneftpApp::SetUpFolder(uint16_t nameId, bool keepExisting)
{
    const QString name = LoadResourceString(nameId);
    const QString section = QStringLiteral("Folders");
    // The data folder's; none without a data folder (the user was told).
    const QString inDataFolder = m_dataFolder.isEmpty() ? QString() : WithSlash(m_dataFolder) + name;
    QString value = GetProfileStringEx(FtpSection(section), name, QString(), QString(), 1);
    // One stored in a per-user data folder that could not be used is no folder either: the user
    // was told of the data folder.
    if (m_dataFolder.isEmpty() && InPerUserDataFolder(value))
        return QString();
    // A stored folder that is refused stays stored as the user set it: this run uses the data
    // folder's, and the next start looks at the stored one again.
    bool keepStored = false;
    if (!value.isEmpty() && IsFolder(value)) {
        // Taken only when it is the user's own and no other user may write it (one the program
        // made in the per-user data folder is closed to them): the program keeps its sessions,
        // scripts, queues and logs there. Else the data folder's, after the message.
        platform::WritePlace place;
        QString folder = value;
        while (folder.size() > 1 && folder.endsWith(u'/'))
            folder.chop(1);
        if (const int refused = place.CheckOwnFolder(QFile::encodeName(folder).constData(),
                                                     OpenFolderFor(folder));
            refused != 0) {
            SayFolderNotice(WorkFolderFailureText(value, refused, place), platform::MB_ICONWARNING);
            // The data folder's own was refused (a link at its name leads elsewhere): said once.
            if (QDir::cleanPath(value) == QDir::cleanPath(inDataFolder))
                return QString();
            value = inDataFolder;
            keepStored = true;
        } else {
            NoteClosedFolder(place);
            platform::KeptFile::Keep(place);
            if (keepExisting)
                return value;
            QTemporaryFile probe(WithSlash(value) + QStringLiteral("probe.XXXXXX"));
            if (probe.open())
                return value;
            value = inDataFolder;
        }
    } else if (value.isEmpty()) {
        value = inDataFolder;
    }
    if (value.isEmpty())
        return QString();
    // A folder that could not be made or taken is no folder of this run: nothing is written into
    // it, nor stored for it.
    platform::WritePlace place;
    const int error = MakeWorkFolder(value, place, OpenFolderFor(value));
    if (error != 0) {
        SayFolderNotice(WorkFolderFailureText(value, error, place), platform::MB_ICONWARNING);
        return QString();
    }
    NoteClosedFolder(place);
    value = WithSlash(value);
    if (!keepStored)
        WriteFtpString(section, name, value);
    return value;
}

bool COrvaneftpApp::IsFolder(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool COrvaneftpApp::SetFolder(QString& member, uint16_t nameId, const QString& path)
{
    if (CreateFolder(path) != 0)
        return false;
    // Callers add file names to the folder, typed with or without its slash.
    const QString folder = WithSlash(path);
    WriteFtpString(QStringLiteral("Folders"), LoadResourceString(nameId), folder);
    member = folder;
    return true;
}

int COrvaneftpApp::CreateFolder(const QString& path, QString* failure)
{
    platform::WritePlace place;
    const int error = MakeWorkFolder(path, place);
    if (error != 0 && failure != nullptr) {
        const QString refused = WriteRefusalText(place);
        *failure = !refused.isEmpty() ? refused : GetSystemErrorText(uint32_t(error)).trimmed();
    }
    return error;
}

bool COrvaneftpApp::SetLogFolder(const QString& path)
{
    return SetFolder(m_logFolder, ftptext::LogFolderName, path);
}

bool COrvaneftpApp::SetQueuesFolder(const QString& path)
{
    return SetFolder(m_queuesFolder, ftptext::QueuesFolderName, path);
}

bool COrvaneftpApp::SetScriptsFolder(const QString& path)
{
    return SetFolder(m_scriptsFolder, ftptext::ScriptsFolderName, path);
}

bool COrvaneftpApp::SetSessionsFolder(const QString& path)
{
    return SetFolder(m_sessionsFolder, ftptext::SessionsFolderName, path);
}

bool COrvaneftpApp::SetTempFolder(const QString& path)
{
    return SetFolder(m_tempFolder, ftptext::TempFolderName, path);
}

QString COrvaneftpApp::GetOption(int index) const
{
    switch (index) {
    case kEmailAddress:
        return m_emailAddress;
    case kShowConnectionDialog:
        return QString::number(m_showConnectionDialog);
    case kShowDefaultClientDialog:
        return QString::number(m_showDefaultClientDialog);
    case kViewApp:
        return m_viewApp;
    default:
        return QString();
    }
}

void COrvaneftpApp::SetOption(int index, const QString& value)
{
    switch (index) {
    case kEmailAddress:
        m_emailAddress = value;
        break;
    case kShowConnectionDialog:
        m_showConnectionDialog = value.toInt();
        break;
    case kShowDefaultClientDialog:
        m_showDefaultClientDialog = value.toInt();
        break;
    case kViewApp:
        m_viewApp = value;
        break;
    default:
        break;
    }
}

void COrvaneftpApp::SaveOptions()
{
    const QString section = QStringLiteral("Options");
    WriteFtpString(section, kOptionKeys[kEmailAddress], m_emailAddress);
    WriteFtpInt(section, kOptionKeys[kShowConnectionDialog], m_showConnectionDialog);
    WriteFtpInt(section, kOptionKeys[kShowDefaultClientDialog], m_showDefaultClientDialog);
    WriteFtpString(section, kOptionKeys[kViewApp], m_viewApp);
}

void COrvaneftpApp::SetOptionList(int index, const QString& commaText)
{
    const int key = index == kAutomode ? kAutomode : kRecentCommands;
    WriteFtpString(QStringLiteral("Options"), kOptionKeys[key], commaText);
    (key == kAutomode ? m_textExtensions : m_recentCommands) = SplitList(commaText);
}

void COrvaneftpApp::RestoreDefaultTextExtensions()
{
    SetOptionList(kAutomode, QString::fromLatin1(kDefaultTextExtensions));
}

QString COrvaneftpApp::JoinList(const QStringList& entries)
{
    QStringList escaped;
    for (QString entry : entries) {
        entry.replace(u'\\', QStringLiteral("\\\\"));
        entry.replace(u',', QStringLiteral("\\,"));
        escaped << entry;
    }
    return escaped.join(u',');
}

QStringList COrvaneftpApp::SplitList(const QString& commaText)
{
    QStringList entries;
    QString entry;
    for (qsizetype at = 0; at < commaText.size(); ++at) {
        const QChar c = commaText[at];
        const QChar next = at + 1 < commaText.size() ? commaText[at + 1] : QChar();
        if (c == u'\\' && (next == u',' || next == u'\\')) {
            entry += next;
            ++at;
        } else if (c == u',') {
            if (!entry.isEmpty())
                entries << entry;
            entry.clear();
        } else {
            entry += c;
        }
    }
    if (!entry.isEmpty())
        entries << entry;
    return entries;
}

bool COrvaneftpApp::IsTextExtension(const QString& extension)
{
    return m_textExtensions.contains(extension, Qt::CaseInsensitive);
}

bool COrvaneftpApp::SystemFtpProxy(const QString& targetHost, QString& host, uint16_t& port,
                                   QString& note)
{
    QByteArray setting = qgetenv("ftp_proxy");
    if (setting.trimmed().isEmpty())
        setting = qgetenv("FTP_PROXY");
    const QString text = QString::fromLocal8Bit(setting).trimmed();
    const qsizetype schemeEnd = text.indexOf(QStringLiteral("://"));
    if (schemeEnd > 0 && text.left(schemeEnd).compare(u"ftp", Qt::CaseInsensitive) != 0) {
        // The usual desktop setting names a web proxy, which does not carry FTP sessions. The
        // log names it without the user and password the setting may hold.
        const QUrl url(text);
        note = LoadResourceString(ftptext::ProxyNotFtp)
                   .arg(url.adjusted(QUrl::RemoveUserInfo).toString(QUrl::RemovePath | QUrl::RemoveQuery));
        return false;
    }
    const int found = CHTTPSocket::GetProxyForScheme(QStringLiteral("ftp"), targetHost, host);
    if (found <= 0 || found > 0xFFFF || host.isEmpty())
        return false;
    port = uint16_t(found);
    return true;
}

int32_t COrvaneftpApp::FindHostTypeByName(const QString& text)
{
    return m_hostTypes.FindHostTypeByName(text);
}

int32_t COrvaneftpApp::FindHostTypeInText(const QString& text)
{
    return m_hostTypes.FindHostTypeInText(text);
}

void COrvaneftpApp::WriteToParent(const QString& text, bool newline)
{
    m_channel.Write(text, newline);
}

bool COrvaneftpApp::ReadFromParent(QString& line)
{
    return m_channel.Read(m_pump, line);
}

QString COrvaneftpApp::ReadFromParent()
{
    QString line;
    return ReadFromParent(line) ? line : QString();
}

void COrvaneftpApp::ReportError(const QString& text)
{
    if (m_channel.IsOpen())
        WriteToParent(text, true);
    else if (m_hidden)
        WriteToStandardError(text);
    else
        Ask(text, platform::MB_OK);
}

void COrvaneftpApp::WriteToStandardError(const QString& text)
{
    std::fprintf(stderr, "%s: %s\n", kProductName, text.toLocal8Bit().constData());
    std::fflush(stderr);
}

void COrvaneftpApp::ReportErrorId(uint16_t id)
{
    ReportError(LoadResourceString(id));
}

bool COrvaneftpApp::ParentEnded()
{
    if (m_channel.Parent() == 0 || m_channel.ParentAlive())
        return false;
    // Once: the parent is forgotten, its channel stays open to drop the lines.
    m_channel.Close();
    return true;
}

void COrvaneftpApp::ReportSessionFileError(uint32_t prompt, const QString& path, const QString& cause)
{
    const QString because = cause.isEmpty() ? QString() : QStringLiteral(": ") + cause;
    if (m_channel.IsOpen()) {
        if (prompt == 0xF101)
            WriteToParent(QStringLiteral("Could not load session ") + path + because, true);
        else
            WriteToParent(QStringLiteral("Could not save session ") + path + because, true);
        return;
    }
    // A save that failed names its cause (a folder that may not be written is no bad name).
    QString text;
    if (prompt == 0xF101 && !cause.isEmpty())
        text = QStringLiteral("Failed to open document %1: %2.").arg(path, cause);
    else if (prompt == 0xF101)
        text = QStringLiteral("Failed to open document %1.").arg(path);
    else if (!cause.isEmpty())
        text = QStringLiteral("Failed to save document %1: %2.").arg(path, cause);
    else if (prompt == 0xF100)
        text = QStringLiteral("Invalid file name %1.").arg(path);
    else
        text = QStringLiteral("Failed to save document %1.").arg(path);
    if (m_hidden)
        ReportError(text);
    else
        Ask(text, platform::MB_ICONWARNING);
}

std::unique_ptr<QFile> COrvaneftpApp::CreateNextLogFile(QString& failure)
{
    const QString section = QStringLiteral("Settings");
    const QString key = QStringLiteral("Log File");
    // Without a Log folder no log file is kept (the user was told at start): nothing to say.
    failure.clear();
    if (m_logFolder.isEmpty())
        return nullptr;
    long number = FtpString(section, key, QStringLiteral("00000001")).toLong();
    for (;;) {
        const QString path = m_logFolder + QString::asprintf("%08ld.log", number);
        // A new file of its own, by the rule for names written for the user: whatever holds the
        // name (a file, a link) is left alone and the next number taken.
        platform::WritePlace place;
        int fd = -1;
        const int failed = place.Open(QFile::encodeName(path).constData(), O_CREAT | O_EXCL, 0666, fd);
        if (failed == EEXIST) {
            ++number;
            continue;
        }
        auto file = std::make_unique<platform::OpenedFile>(path);
        if (failed == 0 && file->OpenDescriptor(fd, QIODevice::WriteOnly)) {
            WriteFtpString(section, key, QString::asprintf("%08ld", number + 1));
            return file;
        }
        if (failed == 0)
            ::close(fd);
        failure = LoadResourceString(ftptext::FileNotCreated).arg(path, WriteFailureText(path, failed != 0 ? failed : EIO));
        return nullptr;
    }
}

QString COrvaneftpApp::GetVersionText(double version)
{
    return ftpproduct::VersionText(version);
}

QString COrvaneftpApp::ShortDateFormatFor(const QString& pattern)
{
    const QString fallBack = QStringLiteral("%y/%m/%d %H:%M");
    const QString lower = pattern.toLower();
    const QString separators = QStringLiteral("-./ ,");
    QString letters;
    qsizetype i = 0;
    while (letters.size() < 3 && i < lower.size()) {
        const QChar letter = lower[i];
        letters += letter;
        while (i < lower.size() && (lower[i] == letter || separators.contains(lower[i])))
            ++i;
    }
    // A pattern with other fields than day, month and year keeps the default.
    if (letters.size() != 3 || !std::all_of(letters.begin(), letters.end(), [](QChar c) {
            return c == u'd' || c == u'm' || c == u'y';
        }))
        return fallBack;
    return QStringLiteral("%%1/%%2/%%3 %H:%M").arg(letters[0]).arg(letters[1]).arg(letters[2]);
}

QString COrvaneftpApp::GetShortDateFormat()
{
    if (m_shortDateFormat.isEmpty())
        m_shortDateFormat = ShortDateFormatFor(QLocale::system().dateFormat(QLocale::ShortFormat));
    return m_shortDateFormat;
}

QString COrvaneftpApp::HelpUrl(uint32_t /*helpId*/) const
{
    // The manual the build puts beside the program; every topic opens it whole. Help that is
    // absent is no error: nothing opens.
    const QString manual = m_installFolder + QStringLiteral("orvaneftp.md");
    if (!QFileInfo(manual).isFile())
        return QString();
    return QUrl::fromLocalFile(manual).toString();
}

void COrvaneftpApp::CheckDefaultClient()
{
    if (m_showDefaultClientDialog == 0 || m_ui == nullptr)
        return;
    const QString scheme = QStringLiteral("x-scheme-handler/ftp");
    const std::optional<QString> handler = platform::DesktopEntry::DefaultApplication(scheme);
    if (!handler || *handler == QLatin1String(kDesktopFileName))
        return;
    bool doNotShowAgain = false;
    const bool yes = m_ui->OfferDefaultClient(doNotShowAgain);
    if (doNotShowAgain) {
        SetOption(kShowDefaultClientDialog, QStringLiteral("0"));
        SaveOptions();
    }
    if (!yes)
        return;
    const QString entry =
        QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nMimeType=%3;\n"
                       "NoDisplay=true\nTerminal=false\n")
            .arg(QString::fromLatin1(kProductName),
                 platform::DesktopEntry::ExecLine(QCoreApplication::applicationFilePath(), {},
                                                  QStringLiteral("%u")),
                 scheme);
    if (platform::DesktopEntry::WriteApplication(QString::fromLatin1(kDesktopFileName),
                                                 entry.toUtf8()))
        platform::DesktopEntry::SetDefaultApplication(QString::fromLatin1(kDesktopFileName), scheme);
}

bool COrvaneftpApp::PromptText(const QString& caption, const QString& prompt, bool secret,
                               QString& answer)
{
    return m_ui != nullptr && m_ui->PromptText(caption, prompt, secret, answer);
}

std::unique_ptr<FtpListingCache> COrvaneftpApp::MakeListingCache(CFtpPersistentSession& session)
{
    return std::make_unique<CIndexControl>(session, &m_hostTypes);
}

int COrvaneftpApp::Ask(const QString& text, unsigned style)
{
    return m_ui != nullptr ? m_ui->Ask(text, style) : int(platform::IDCANCEL);
}

int COrvaneftpApp::AskReplace(const ReplaceQuestion& question)
{
    if (m_ui == nullptr)
        return kReplaceCancel;
    return m_ui->AskReplace(question);
}

int COrvaneftpApp::AskCopyError(bool skipDisabled, const QString& headline,
                                const QString& fileName, const QString& reason)
{
    return m_ui != nullptr ? m_ui->AskCopyError(skipDisabled, headline, fileName, reason)
                           : int(kCopyCancel);
}

void COrvaneftpApp::OpenFile(const QString& path, const QString& viewApplication,
                             const QString& folder)
{
    if (m_ui != nullptr)
        m_ui->OpenFile(path, viewApplication, folder);
}

bool COrvaneftpApp::ConfirmCertificate(SSL* tls, long verifyResult)
{
    return m_ui != nullptr && m_ui->ConfirmCertificate(tls, verifyResult);
}

void COrvaneftpApp::ShowWarning(const QString& text)
{
    if (m_ui != nullptr)
        m_ui->ShowWarning(text);
}

void COrvaneftpApp::UpdateViews(FtpViewHint hint, uint32_t slot)
{
    if (m_ui != nullptr)
        m_ui->UpdateViews(hint, slot);
}

void COrvaneftpApp::TraceSocketData(char direction, int socket, const char* data, int length)
{
    if (m_ui != nullptr)
        m_ui->TraceSocketData(direction, socket, data, length);
}
