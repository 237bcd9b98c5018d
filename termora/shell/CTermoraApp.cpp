#include "termora/shell/CTermoraApp.h"
#include "termora/shell/DesktopShortcut.h"

#include "common/ErrorText.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/WriteFailureText.h"
#include "platform/KeptFile.h"
#include "platform/MessageBox.h"
#include "platform/PerUserDataFolder.h"
#include "platform/ProfileStore.h"
#include "platform/WritePlace.h"
#include "platform/XdgFolders.h"
#include "termora/engine/connection/SshErrorText.h"
#include "termora/model/ProgramConfiguration.h"
#include "termora/model/SettingsArchiveRecord.h"
#include "termora/shell/CreateFolder.h"
#include "termora/shell/ShellStringIds.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The program's version, as the settings archive records it: 4.008 is 4.0.8 (minor version and
// release in the first three decimals); the digits after them identify the build.
const double kVersion = SettingsArchiveRecord::kCurrentVersion;

// Preferences bits that switch a policy on; the session-changes bit also silences failed-write
// reports.
constexpr std::uint32_t kPrefSessionChangesDisabled = ProgramConfiguration::kDisableSessionChanges;
constexpr std::uint32_t kPrefMenuBarDisabled = ProgramConfiguration::kDisableMenuBar;
constexpr std::uint32_t kPrefPopupMenuDisabled = ProgramConfiguration::kDisablePopupMenu;

const QString kConfiguration = QStringLiteral("Configuration");

QString withTrailingSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// $XDG_DATA_HOME, else ~/.local/share, ending in '/'; empty when that is no absolute folder.
QString userDataHome()
{
    const QString home = platform::XdgFolders::dataHome();
    return QDir::isAbsolutePath(home) ? withTrailingSlash(home) : QString();
}

QString makerFolder(const QString& dataHome)
{
    return dataHome + QStringLiteral("Orvane/");
}

QString productFolder(const QString& dataHome)
{
    return makerFolder(dataHome) + QStringLiteral("Termora/");
}

// The folder is this user's own and other users may not write it.
bool isOwnFolder(const QString& folder)
{
    platform::WritePlace place;
    return place.CheckOwnFolder(QFile::encodeName(folder).constData()) == 0;
}

// A data folder the rule refused, with what it refused.
QString refusedFolderText(const QString& folder, const QString& refusal)
{
    return FormatString(LoadResourceString(shelltext::DataFolderRefused), folder, refusal);
}

// '*' and '?' of a Windows file pattern; every other character stands for itself.
QRegularExpression filePattern(const QString& wildcard)
{
    QString expression;
    for (const QChar c : wildcard) {
        if (c == QLatin1Char('*'))
            expression += QStringLiteral(".*");
        else if (c == QLatin1Char('?'))
            expression += QLatin1Char('.');
        else
            expression += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(expression),
                              QRegularExpression::CaseInsensitiveOption);
}

} // namespace

std::uint32_t CTermoraApp::GetPreferences()
{
    return GetPolicy(QStringLiteral("Preferences"), 0xFFFFFFFFu);
}

// A policy value answers both defaults alike only when it is set somewhere.
std::optional<std::uint32_t> CTermoraApp::preferencesPolicy()
{
    const QString name = QStringLiteral("Preferences");
    const std::uint32_t value = GetPolicy(name, 0);
    if (value != GetPolicy(name, 0xFFFFFFFFu))
        return std::nullopt;
    return value;
}

// The settings store's word once it was handed over; before that the policy value (the store's
// default sets none of the bits asked here).
bool CTermoraApp::preferencesBit(std::uint32_t bit)
{
    const std::uint32_t word = m_preferencesWord ? *m_preferencesWord
                                                 : preferencesPolicy().value_or(0);
    return (word & bit) != 0;
}

CTermoraApp::Policies CTermoraApp::GetPolicies()
{
    static const QStringList kNames {
        QStringLiteral("DisableInternetMenu"),    QStringLiteral("DisableLanguageSelection"),
        QStringLiteral("DisableMacroRecording"),  QStringLiteral("DisableMacrosMenu"),
        QStringLiteral("DisableMenuBar"),         QStringLiteral("DisableOnlineHelp"),
        QStringLiteral("DisablePopupMenu"),       QStringLiteral("DisableScriptEnhancements"),
        QStringLiteral("DisableSecurityChanges"), QStringLiteral("DisableSessionChanges")};
    const std::vector<std::optional<std::uint32_t>> values = ReadPolicies(kNames);
    const auto inForce = [&values](int index) {
        return values[std::size_t(index)].value_or(0) != 0;
    };
    Policies policies;
    policies.internetMenuDisabled = inForce(0);
    policies.languageSelectionDisabled = inForce(1);
    policies.macroRecordingDisabled = inForce(2);
    policies.macrosMenuDisabled = inForce(3);
    policies.menuBarDisabled = inForce(4) || preferencesBit(kPrefMenuBarDisabled);
    policies.onlineHelpDisabled = inForce(5);
    policies.popupMenuDisabled = inForce(6) || preferencesBit(kPrefPopupMenuDisabled);
    policies.scriptEnhancementsDisabled = inForce(7);
    policies.securityChangesDisabled = inForce(8);
    policies.sessionChangesDisabled = inForce(9) || preferencesBit(kPrefSessionChangesDisabled);
    return policies;
}

bool CTermoraApp::IsInternetMenuDisabled()
{
    return GetPolicies().internetMenuDisabled;
}

int CTermoraApp::CreateDesktopShortcut(const QString& name, const QStringList& arguments)
{
    return DesktopShortcut::Create(name, m_programPath, arguments, m_installFolder);
}

bool CTermoraApp::IsLanguageSelectionDisabled()
{
    return GetPolicies().languageSelectionDisabled;
}

bool CTermoraApp::IsMacroRecordingDisabled()
{
    return GetPolicies().macroRecordingDisabled;
}

bool CTermoraApp::IsMacrosMenuDisabled()
{
    return GetPolicies().macrosMenuDisabled;
}

bool CTermoraApp::IsMenuBarDisabled()
{
    return GetPolicies().menuBarDisabled;
}

bool CTermoraApp::IsOnlineHelpDisabled()
{
    return GetPolicies().onlineHelpDisabled;
}

bool CTermoraApp::IsPopupMenuDisabled()
{
    return GetPolicies().popupMenuDisabled;
}

bool CTermoraApp::IsScriptEnhancementsDisabled()
{
    return GetPolicies().scriptEnhancementsDisabled;
}

bool CTermoraApp::IsSecurityChangesDisabled()
{
    return GetPolicies().securityChangesDisabled;
}

bool CTermoraApp::IsSessionChangesDisabled()
{
    return GetPolicies().sessionChangesDisabled;
}

int CTermoraApp::ReportSettingsWriteError(int code, const QString& iniFile)
{
    if (code == 0)
        return 1;
    // Only a Preferences value that is really set silences the report: without one a failed write
    // would lose the user's settings without a word.
    const std::optional<std::uint32_t> preferences = preferencesPolicy();
    if (preferences && (*preferences & kPrefSessionChangesDisabled) != 0)
        return 0;
    // A settings store that cannot be written is said once a run (a refused one at the start).
    if (iniFile.isEmpty() && !platform::ProfileStore::instance().firstWriteFailure())
        return 0;

    QString text = FormatString(LoadResourceString(shelltext::SaveSettingsFailed),
                                iniFile.isEmpty() ? QStringLiteral("Registry") : iniFile,
                                GetSystemErrorText(static_cast<std::uint32_t>(code)));
    // Settings kept in the install folder usually cannot be written by the user: point to the
    // per-user folder.
    const QString dataHome = userDataHome();
    if (m_dataFolder && !m_dataFolder->isEmpty() && !dataHome.isEmpty()
        && *m_dataFolder == GetInstallPath())
        text += FormatString(LoadResourceString(shelltext::SettingsInInstallFolder), *m_dataFolder,
                             productFolder(dataHome));
    platform::messageBox(text, QString(), platform::MB_OK | platform::MB_ICONEXCLAMATION);
    return 0;
}

QString CTermoraApp::GetDataPath()
{
    if (!m_dataFolder) {
        m_dataFolder = resolveDataPath();
        // Termora's own from now on: only the user's own files that nobody else may write are
        // read or written there.
        if (!m_dataFolder->isEmpty())
            platform::KeptFile::KeepFolder(QFile::encodeName(*m_dataFolder).constData());
    }
    return *m_dataFolder;
}

QString CTermoraApp::resolveDataPath()
{
    // A configured folder: what follows the last '/' names a file and is dropped. A value
    // without any folder part names no folder. One that is not the user's own, or that others
    // may write, is refused by name, and the folders below are looked at.
    const QString configured = GetProfileStringEx(kConfiguration, QStringLiteral("DataPath"),
                                                  QString(), QString(), 1);
    const qsizetype slash = configured.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        const QString folder = configured.left(slash + 1);
        QString refusal;
        if (CreateFolder(folder, &refusal) == 0)
            return folder;
        if (!refusal.isEmpty())
            tellAboutFolders(refusedFolderText(folder, refusal), platform::MB_ICONEXCLAMATION);
    }

    // A current folder that already holds session profiles, when it is the user's own and other
    // users may not write it: anyone who may write a folder could have put profiles there.
    const QString current = GetCurrentFolder();
    if (!current.isEmpty() && FileExists(current + QStringLiteral("*.tsp"))
        && isOwnFolder(current))
        return current;

    // The per-user data folder; the folders above it are the desktop's, taken whoever made them.
    // Termora keeps its two folders for itself: one of the user's own that others may write (an
    // earlier version made them with the user's umask) is closed to them and used. One of another
    // user's, or one that cannot be made, leaves Termora without a data folder: no other folder
    // takes its place, nothing of a data folder is read or saved, and the user is told once.
    QStringList said;
    const auto withoutDataFolder = [&said](const QString& cause) {
        said << cause << LoadResourceString(shelltext::NoDataFolder);
        tellAboutFolders(said.join(QLatin1Char('\n')).trimmed(), platform::MB_ICONEXCLAMATION);
        return QString();
    };
    // "Unable to create" only of a folder that could not be made.
    const auto notMade = [](const QString& folder, int error) {
        return FormatString(LoadResourceString(shelltext::CreateFolderFailed), folder,
                            GetSystemErrorText(static_cast<std::uint32_t>(error)).trimmed());
    };
    const QString dataHome = userDataHome();
    if (dataHome.isEmpty())
        return withoutDataFolder(QString());
    const QStringList levels{makerFolder(dataHome), productFolder(dataHome)};
    platform::PerUserDataFolder perUser;
    int failed = -1;
    platform::WritePlace refusedAt;
    const auto closed = [&said](int, const platform::WritePlace& place) {
        said << ClosedFolderText(place);
    };
    if (const int error = perUser.Take(dataHome, levels, closed, failed, refusedAt); error != 0) {
        const QString folder = failed < 0 ? dataHome : levels[failed];
        const QString refusal = WriteRefusalText(refusedAt);
        return withoutDataFolder(refusal.isEmpty() ? notMade(folder, error)
                                                   : refusedFolderText(folder, refusal));
    }
    if (!said.isEmpty())
        tellAboutFolders(said.join(QLatin1Char('\n')), platform::MB_ICONINFORMATION);
    return productFolder(dataHome);
}

void CTermoraApp::tellAboutFolders(const QString& text, unsigned icon)
{
    platform::messageBox(text, QString(), platform::MB_OK | icon);
}

QString CTermoraApp::GetInstallPath()
{
    QString folder = GetProfileStringEx(kConfiguration, QStringLiteral("InstallPath"));
    if (folder.isEmpty()) {
        if (QCoreApplication::instance())
            folder = QCoreApplication::applicationDirPath();
        else
            folder = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(
                QLatin1Char('/'), 0, -2);
    }
    return withTrailingSlash(folder);
}

QString CTermoraApp::GetCurrentFolder() const
{
    const QString folder = QDir::currentPath();
    return folder.isEmpty() ? folder : withTrailingSlash(folder);
}

bool CTermoraApp::FileExists(const QString& name) const
{
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const QString base = name.mid(slash + 1);
    if (!base.contains(QLatin1Char('*')) && !base.contains(QLatin1Char('?')))
        return !name.isEmpty() && QFileInfo::exists(name);

    // Files copied from Windows keep their case: "*.tsp" also finds "LOGIN.TSP".
    const QDir folder(slash >= 0 ? name.left(slash + 1) : QStringLiteral("."));
    const QRegularExpression pattern = filePattern(base);
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (pattern.match(entry).hasMatch())
            return true;
    return false;
}

QString CTermoraApp::GetVersionText() const
{
    // 4.008 -> 4.0.8; 4.018 -> 4.0.18.
    QString text = QString::asprintf("%.3f", kVersion);
    if (text.size() > 3) {
        if (text.at(3) == QLatin1Char('0'))
            text[3] = QLatin1Char('.');
        else
            text.insert(3, QLatin1Char('.'));
    }
    return text;
}

int CTermoraApp::GetVersionNumber() const
{
    // 04.008 -> 4008.
    QString text = QString::asprintf("%06.3f", kVersion);
    text.remove(2, 1);
    return text.toInt();
}

QString CTermoraApp::GetErrorText(std::uint32_t code) const
{
    const QString text = SshErrorText(code);
    return text.isEmpty() ? GetSystemErrorText(code) : text;
}
