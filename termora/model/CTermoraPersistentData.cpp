/*
 * Holds the program's settings in memory and keeps them in step with the data folder: one archive
 * file, one file per session profile, keyboard map, color scheme, toolbar and macro, and the
 * configuration and recent lists. Load reads the archive, then either imports an old one or scans
 * the folder into the name tables and adds the built-in objects not found there. Adding and
 * deleting work on the tables, and the save methods write the objects whose modified flag is set.
 * An empty data folder path means that nothing is read from or written to such a folder, and the
 * store then lives in memory only.
 */
#include "termora/model/CTermoraPersistentData.h"

#include "termora/model/CMigratePersistentData.h"
#include "termora/model/ToolbarResources.h"

#include "common/ErrorText.h"
#include "common/FileErrorCause.h"
#include "common/FileNames.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/SettingsPlaceText.h"
#include "common/SystemInfo.h"
#include "common/WriteFailureText.h"
#include "platform/KeptFile.h"
#include "platform/MessageBox.h"
#include "platform/WritePlace.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint16_t IDS_SAVE_SETTINGS_FAILED = 20359;
constexpr std::uint16_t IDS_ARCHIVE_LOAD_ERROR = 20404;
constexpr std::uint16_t IDS_ARCHIVE_OPEN_ERROR = 20405;
constexpr std::uint16_t IDS_CONFIRM_DELETE = 20461;

// Shown once per run until the next successful write of the archive.
bool g_saveFailureShown = false;

// The bare names of the data folder's files with that extension, of any case, that Termora reads
// there (the user's own that nobody else may write: another user's names are not used); none
// without a data folder.
QStringList ListFiles(const QString& folder, const char* extension)
{
    // QDir takes an empty path for the working directory, so without this test files from there
    // would be listed.
    if (folder.isEmpty())
        return {};
    QDir dir(folder);
    // QDir matches name filters without regard to case unless told otherwise, so "A.TKM" is found
    // for "tkm".
    dir.setNameFilters({QStringLiteral("*.") + QString::fromLatin1(extension)});
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Unsorted);
    QStringList names = dir.entryList();
    // Look gives 0 for a name that may be used; each other result, whatever the reason, drops the
    // name from the list.
    names.removeIf([&dir](const QString& name) {
        return platform::KeptFile::Look(QFile::encodeName(dir.filePath(name)).constData()) != 0;
    });
    return names;
}

// Says once which names of the data folder Termora passes over: another user's, one others may
// write, a link, a pipe, a second name.
void SayNamesNotUsed(const QString& folder)
{
    if (folder.isEmpty())
        return;
    // The names are gathered with their full paths so that the user gets a single message, and
    // none when the text comes back empty.
    QStringList paths;
    for (const std::string& name : platform::KeptFile::RefusedNames(QFile::encodeName(folder).constData()))
        paths << PathInFolder(folder, QFile::decodeName(QByteArray::fromStdString(name)));
    if (const QString text = KeptNamesNotUsedText(paths); !text.isEmpty())
        platform::messageBox(text, QString(), platform::MB_ICONEXCLAMATION);
}

// The object's file name in the data folder.
template <typename T> QString ObjectFileName(T& object)
{
    // The choice is made at compile time because each class has only one of the two methods. Both
    // may make the name on the first call, hence the non-const reference.
    if constexpr (std::is_same_v<T, CTermoraToolbar> || std::is_same_v<T, CTermoraMacro>)
        return object.GetFilePath();
    else
        return object.GetFileName();
}

// The results of the writes are not passed on. A macro or keyboard map whose write failed keeps
// its modified flag, so the next save of its kind tries it again.
template <typename T> void WriteModified(const SettingsNameTable<T>& table, const QString& folder)
{
    for (const auto& entry : table) {
        T& object = *entry.second;
        if (!object.IsModified())
            continue;
        if constexpr (std::is_same_v<T, CTermoraMacro>)
            object.Save(folder, ObjectFileName(object));
        else
            object.WriteFile(folder, ObjectFileName(object));
    }
}

// Only Yes confirms; closing the box in another way counts as No.
bool ConfirmDelete(const char* kindWord, const QString& name)
{
    const QString text = FormatString(LoadResourceString(IDS_CONFIRM_DELETE),
                                      QString::fromLatin1(kindWord), name);
    return platform::messageBox(text, QString(), platform::MB_ICONQUESTION | platform::MB_YESNO) ==
           platform::IDYES;
}

// Removes the file's name (a link goes, not what it leads to), reached by the rule for names
// written for the user: another user's link on the way, or another user's file where others may
// write, is not removed. A file that cannot be removed is reported to the user with the reason,
// as a settings change that could not be saved.
bool RemoveObjectFile(const QString& folder, const QString& fileName)
{
    // The result is true so that DeleteObject still takes the object out of its table.
    if (folder.isEmpty())
        return true;   // no data folder: never written
    const QString path = PathInFolder(folder, fileName);
    platform::WritePlace place;
    struct stat status{};
    // Each step runs only while error is 0: Reach finds the folder, Look reads the status of the
    // name, Allow judges that status, and only then is the name removed.
    int error = place.Reach(QFile::encodeName(path).constData(), false);
    if (error == 0)
        error = place.Look(status);
    // This lets an object that was added but not saved yet be deleted without a message.
    if (error == ENOENT)
        return true;   // never written: nothing to remove
    if (error == 0)
        error = place.Allow(status);
    // The name is removed relative to the folder that Reach opened, not by its path, so a folder
    // swapped in on the path meanwhile has no effect. The flag 0 makes the call fail on a
    // directory.
    if (error == 0 && ::unlinkat(place.Folder(), place.Name().c_str(), 0) == 0)
        return true;
    // An error of 0 here means that unlinkat failed, since success has returned already. errno
    // must be read before another call can change it.
    if (error == 0)
        error = errno;
    // A refusal by the write rule has its own text, which goes before the text made from the error
    // number.
    const QString refused = WriteRefusalText(place);
    const QString text = FormatString(
        LoadResourceString(IDS_SAVE_SETTINGS_FAILED), path,
        refused.isEmpty() ? FileExceptionText(FileErrorCauseFromErrno(error, path)) : refused);
    platform::messageBox(text, QString(), platform::MB_ICONERROR);
    return false;
}

// Removes the named object's file (after the user's yes when asked to confirm), then the object.
// False when the table holds no such object, the user said no or the file stayed (which the user
// was told).
template <typename T>
bool DeleteObject(SettingsNameTable<T>& table, const QString& name, bool confirm,
                  const char* kindWord, const QString& folder)
{
    const auto object = table.Find(name);
    if (!object || (confirm && !ConfirmDelete(kindWord, name)))
        return false;
    // The file goes first. If it stays, the object must stay in the table too, or the next start
    // would bring back from the file what the user thought deleted.
    if (!RemoveObjectFile(folder, ObjectFileName(*object)))
        return false;
    table.Remove(name);
    return true;
}

} // namespace

CTermoraPersistentData::CTermoraPersistentData(const QString& dataFolder)
    : m_dataFolder(dataFolder)
{
    // DataFile joins folder and name without a separator, so the folder must end in one: "/a/b"
    // becomes "/a/b/". An empty folder stays empty, as the sign that there is none.
    if (!m_dataFolder.isEmpty() && !m_dataFolder.endsWith(u'/'))
        m_dataFolder += u'/';
    m_archivePath = DataFile(QString::fromLatin1(kArchiveName));
    configuration.scriptExtension.clear();
    configuration.logExtension.clear();
}

CTermoraPersistentData::~CTermoraPersistentData() = default;

QString CTermoraPersistentData::DataFile(const QString& name) const
{
    // An empty result, not the bare name, keeps a file from being looked for in the working
    // directory; ReadArchive and Save test m_archivePath for it.
    return m_dataFolder.isEmpty() ? QString() : m_dataFolder + name;
}

// ---- Loading and saving ----

CTermoraPersistentData::ArchiveRead CTermoraPersistentData::ReadArchive()
{
    if (m_archivePath.isEmpty())
        return ArchiveRead::Missing;   // no data folder
    // Only Retry goes round again; every other outcome returns.
    for (;;) {
        const QByteArray nativePath = QFile::encodeName(m_archivePath);
        int fd = -1;
        if (const int failed = platform::KeptFile::Open(nativePath.constData(), fd); failed != 0) {
            // Another user's archive in the data folder is not Termora's (said once at Load).
            if (failed == EACCES && platform::KeptFile::Look(nativePath.constData()) == EACCES)
                return ArchiveRead::Missing;
            // No archive is the normal state of a first start, so that cause alone is passed over
            // without asking. For the others the user chooses: Abort ends Load, Retry opens again,
            // Ignore goes on as if there were no archive.
            const int cause = FileErrorCauseFromErrno(failed, m_archivePath);
            if (cause == FILE_ERROR_FILE_NOT_FOUND)
                return ArchiveRead::Missing;
            const QString text = FormatString(LoadResourceString(IDS_ARCHIVE_OPEN_ERROR),
                                              m_archivePath, FileExceptionText(cause));
            const int answer = platform::messageBox(
                text, QString(), platform::MB_ICONERROR | platform::MB_ABORTRETRYIGNORE);
            if (answer == platform::IDABORT)
                return ArchiveRead::Abort;
            if (answer == platform::IDRETRY)
                continue;
            return ArchiveRead::Missing;
        }
        QFile file;
        // With AutoCloseHandle the QFile owns the descriptor once it is open. When opening fails,
        // the descriptor is still this method's to close.
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return ArchiveRead::Missing;
        }
        const int cause = archive.read(file);
        file.close();
        // An archive that ends early is accepted without a message and marked as changed, so that
        // it is written again.
        if (cause == SettingsArchiveRecord::kEndOfFile) {
            m_archiveChanged = true;
        } else if (cause != SettingsArchiveRecord::kNoError) {
            const QString text = FormatString(LoadResourceString(IDS_ARCHIVE_LOAD_ERROR),
                                              m_archivePath, ArchiveExceptionText(cause));
            const int answer = platform::messageBox(
                text, QString(), platform::MB_ICONERROR | platform::MB_OKCANCEL);
            if (answer == platform::IDCANCEL)
                return ArchiveRead::Abort;
            // A failed read may have left some version behind. -1.0 keeps Load from taking the
            // archive for an old one and starting an import.
            archive.version = -1.0;
        }
        return ArchiveRead::Done;
    }
}

void CTermoraPersistentData::InitNewArchive()
{
    // The built-in objects are made along with the record, so the import that follows finds them
    // in the store.
    archive.version = SettingsArchiveRecord::kCurrentVersion;
    archive.timeStamp = QDateTime::currentSecsSinceEpoch();
    configuration.preferences = ProgramConfiguration::kDefaultPreferences;
    CreateDefaultColorSchemes();
    CreateDefaultKeyboardMaps();
    CreateDefaultToolbars();
}

bool CTermoraPersistentData::MigrateOldArchive()
{
    InitNewArchive();
    CMigratePersistentData migration;
    // The version in memory is already the new one at this point. Without clearing the flag, the
    // end of Load would write it over the old archive, and the next start could not try the import
    // again.
    if (migration.Migrate(*this) == 0) {
        // The user was told, and nothing of the archive reached the store. The archive stays as it
        // is, and this start goes on with the data folder.
        m_archiveChanged = false;
        return false;
    }
    auto standard = std::make_shared<CTermoraToolbar>(QStringLiteral("Standard"), 0, 201, 1, 0, 0);
    standard->SetModified(true);
    AddToolbar(std::move(standard), false);
    // The Save in Load writes the archive only with this mark; the new version in it is what keeps
    // the import from running at every start.
    m_archiveChanged = true;
    printer = configuration.ReadConfiguration();
    return true;
}

int CTermoraPersistentData::Load()
{
    SayNamesNotUsed(m_dataFolder);
    // Stays at -1.0 when ReadArchive finds nothing, which rules out the import below.
    archive.version = -1.0;
    if (ReadArchive() == ArchiveRead::Abort)
        return 0;

    // An archive of an older version holds the settings themselves: they are imported once, and
    // the data folder is read from the next start on.
    if (archive.version > 0.0 && archive.version < kFirstCurrentArchiveVersion &&
        MigrateOldArchive()) {
        // No scan follows, since the import has filled the store already. The objects are written
        // to their files here, ready for the scan at the next start.
        Save();
        return 1;
    }

    // Session profiles are scanned last: their ReadFile gets this store, whose HasKeyboardMap,
    // HasColorScheme and HasToolbar answer only from the tables filled before.
    printer = configuration.ReadConfiguration();
    m_recentScripts.ReadList();
    ScanMacros();
    ScanKeyboardMaps();
    ScanColorSchemes();
    ScanToolbars();
    ScanSessionProfiles();

    // Without the mark, the built-in objects that the scans made stay unwritten until a later
    // save.
    if (m_archiveChanged)
        Save();
    return 1;
}

bool CTermoraPersistentData::WriteArchive(QString& reason)
{
    const QFileInfo info(m_archivePath);
    // The read-only attribute: no write permission for the owner (whoever runs the program).
    if (info.exists() && !(info.permissions() & QFileDevice::WriteOwner)) {
        reason = FileExceptionText(FILE_ERROR_ACCESS_DENIED);
        return false;
    }
    // An existing archive is overwritten from its start, never truncated. Its name and the
    // folders above it are taken by the rule for names written for the user.
    platform::WritePlace place;
    int fd = -1;
    // The mode applies only when the archive is created, and the process's umask takes bits away
    // from it.
    if (const int failed =
            place.Open(QFile::encodeName(m_archivePath).constData(), O_RDWR | O_CREAT, 0666, fd);
        failed != 0) {
        reason = WriteFailureText(m_archivePath, failed);
        return false;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        reason = file.errorString();
        return false;
    }
    // The reason is taken while the file is open; on this path the QFile's destructor closes it.
    if (!archive.write(file)) {
        reason = file.errorString();
        return false;
    }
    file.close();
    return true;
}

int CTermoraPersistentData::Save()
{
    // The result speaks for the archive alone. A failed object file does not change it, as
    // WriteModified gives no result.
    int result = 1;
    // Without a data folder there is no archive to write (nor object files: their writers write
    // nothing then).
    if (m_archiveChanged && !m_archivePath.isEmpty()) {
        QString reason;
        if (WriteArchive(reason)) {
            g_saveFailureShown = false;
        } else {
            result = 0;
            const QString text = FormatString(LoadResourceString(IDS_SAVE_SETTINGS_FAILED),
                                              m_archivePath, reason);
            // Saving happens often, so after the first message further failures stay quiet until
            // the archive has been written successfully once.
            if (!g_saveFailureShown)
                platform::messageBox(text, QString(), platform::MB_ICONERROR);
            g_saveFailureShown = true;
        }
    }
    configuration.WriteConfiguration(printer);
    m_recentScripts.WriteList();
    SaveMacros();
    m_recentMacros.WriteRecentMacros();
    SaveKeyboardMaps();
    SaveColorSchemes();
    SaveToolbars();
    SaveSessionProfiles();
    m_archiveChanged = false;
    return result;
}

// ---- Adding and finding ----

void CTermoraPersistentData::AddSessionProfile(std::shared_ptr<CTermoraSessionProfile> profile,
                                               bool saveNow)
{
    // The name is copied beforehand because the profile is moved away in the same call, and C++
    // does not fix the order in which the arguments are built.
    const QString name = profile->Name;
    m_profiles.Add(name, std::move(profile));
    if (saveNow)
        SaveSessionProfiles();
}

void CTermoraPersistentData::AddKeyboardMap(std::shared_ptr<CTermoraKeyboardMap> map, bool saveNow)
{
    const QString name = map->GetName();
    m_keyboardMaps.Add(name, std::move(map));
    if (saveNow)
        SaveKeyboardMaps();
}

void CTermoraPersistentData::AddColorScheme(std::shared_ptr<CTermoraColorScheme> scheme,
                                            bool saveNow)
{
    const QString name = scheme->GetName();
    m_colorSchemes.Add(name, std::move(scheme));
    if (saveNow)
        SaveColorSchemes();
}

void CTermoraPersistentData::AddToolbar(std::shared_ptr<CTermoraToolbar> toolbar, bool saveNow)
{
    // After the move the parameter is empty, so this plain pointer serves to tell the new toolbar
    // from the others. The table owns the object.
    CTermoraToolbar* added = toolbar.get();
    m_toolbars.Add(added->GetName(), std::move(toolbar));
    // Toolbar ids must be unique. On a clash the new toolbar gives way, not the one already there,
    // and is marked modified so that its new id reaches its file. The new id is above all others,
    // so the rest of the loop finds no further clash.
    for (const auto& entry : m_toolbars) {
        if (entry.second.get() != added && entry.second->GetId() == added->GetId()) {
            added->SetId(GetNextToolbarId());
            added->SetModified(true);
        }
    }
    if (saveNow)
        SaveToolbars();
}

void CTermoraPersistentData::AddMacro(std::shared_ptr<CTermoraMacro> macro, bool saveNow)
{
    const QString name = macro->GetName();
    m_macros.Add(name, std::move(macro));
    // Only a macro added with saveNow enters the recent list; those read by ScanMacros must not,
    // or each start would reorder the list.
    if (saveNow) {
        AddRecentMacro(name);
        SaveMacros();
        m_recentMacros.WriteRecentMacros();
    }
}

std::shared_ptr<CTermoraSessionProfile>
CTermoraPersistentData::FindSessionProfile(const QString& name) const
{
    return m_profiles.Find(name);
}

std::shared_ptr<CTermoraKeyboardMap> CTermoraPersistentData::FindKeyboardMap(const QString& name) const
{
    return m_keyboardMaps.Find(name);
}

std::shared_ptr<CTermoraColorScheme> CTermoraPersistentData::FindColorScheme(const QString& name) const
{
    return m_colorSchemes.Find(name);
}

std::shared_ptr<CTermoraToolbar> CTermoraPersistentData::FindToolbar(const QString& name) const
{
    return m_toolbars.Find(name);
}

std::shared_ptr<CTermoraMacro> CTermoraPersistentData::FindMacro(const QString& name) const
{
    return m_macros.Find(name);
}

std::uint16_t CTermoraPersistentData::GetNextToolbarId() const
{
    // Gaps are not filled: with 201 and 205 in use the next id is 206. Without toolbars it is 1.
    std::uint16_t highest = 0;
    for (const auto& entry : m_toolbars)
        highest = std::max(highest, entry.second->GetId());
    return static_cast<std::uint16_t>(highest + 1);
}

// ---- Deleting ----

bool CTermoraPersistentData::DeleteSessionProfile(const QString& name, bool confirm)
{
    if (!DeleteObject(m_profiles, name, confirm, "session profile", m_dataFolder))
        return false;
    // The deleted profile's file is gone by now; this writes the other profiles that have changes
    // waiting.
    SaveSessionProfiles();
    return true;
}

bool CTermoraPersistentData::DeleteKeyboardMap(const QString& name, bool confirm)
{
    if (!DeleteObject(m_keyboardMaps, name, confirm, "keyboard map", m_dataFolder))
        return false;
    SaveKeyboardMaps();
    return true;
}

bool CTermoraPersistentData::DeleteColorScheme(const QString& name, bool confirm)
{
    if (!DeleteObject(m_colorSchemes, name, confirm, "color scheme", m_dataFolder))
        return false;
    SaveColorSchemes();
    return true;
}

bool CTermoraPersistentData::DeleteToolbar(const QString& name, bool confirm)
{
    if (!DeleteObject(m_toolbars, name, confirm, "toolbar", m_dataFolder))
        return false;
    SaveToolbars();
    return true;
}

bool CTermoraPersistentData::DeleteMacro(const QString& name, bool confirm)
{
    if (!DeleteObject(m_macros, name, confirm, "macro", m_dataFolder))
        return false;
    // The recent list keeps names of its own, so the name has to be taken out here and the list
    // written, or it would still offer the deleted macro.
    m_recentMacros.RemoveMacro(name);
    SaveMacros();
    m_recentMacros.WriteRecentMacros();
    return true;
}

// ---- Scanning the data folder ----

void CTermoraPersistentData::ScanSessionProfiles()
{
    // A file that cannot be read as a profile is passed over and stays in the folder.
    for (const QString& file : ListFiles(m_dataFolder, CTermoraSessionProfile::kExtension)) {
        auto profile = std::make_shared<CTermoraSessionProfile>(*this);
        if (profile->ReadFile(*this, file))
            AddSessionProfile(std::move(profile), false);
    }
}

void CTermoraPersistentData::ScanKeyboardMaps()
{
    for (const QString& file : ListFiles(m_dataFolder, "tkm")) {
        auto map = std::make_shared<CTermoraKeyboardMap>();
        if (map->ReadFile(m_dataFolder, file))
            AddKeyboardMap(std::move(map), false);
    }
    // Comes after the scan so that the user's own version of a built-in map, read from its file,
    // wins. A built-in map that was deleted is made again here at the next start.
    CreateDefaultKeyboardMaps();
}

void CTermoraPersistentData::ScanColorSchemes()
{
    for (const QString& file : ListFiles(m_dataFolder, "tcs")) {
        auto scheme = std::make_shared<CTermoraColorScheme>();
        if (scheme->ReadFile(m_dataFolder, file))
            AddColorScheme(std::move(scheme), false);
    }
    CreateDefaultColorSchemes();
}

void CTermoraPersistentData::ScanToolbars()
{
    for (const QString& file : ListFiles(m_dataFolder, CTermoraToolbar::kExtension)) {
        auto toolbar = std::make_shared<CTermoraToolbar>();
        if (toolbar->ReadFile(m_dataFolder, file))
            AddToolbar(std::move(toolbar), false);
    }
    CreateDefaultToolbars();
}

void CTermoraPersistentData::ScanMacros()
{
    // The table's key is the Name value inside the file, not the file's name, so a renamed file
    // still gives the same macro.
    for (const QString& file : ListFiles(m_dataFolder, CTermoraMacro::kExtension)) {
        auto macro = std::make_shared<CTermoraMacro>();
        if (macro->Load(m_dataFolder, file))
            AddMacro(std::move(macro), false);
    }
    // The recent list is read after the scan because it is given the names of the macros that were
    // really loaded.
    QStringList names;
    for (const auto& entry : m_macros)
        names.push_back(entry.second->GetName());
    m_recentMacros.ReadRecentMacros(names);
}

// ---- Built-in objects ----

namespace {

struct BuiltIn
{
    const char* name;
    std::uint32_t type;
};

// These must equal the names that CTermoraKeyboardMap::GetDefaultName gives for the types, since a
// map counts as built-in by its name.
constexpr BuiltIn kBuiltInSchemesAndMaps[] = {
    {"3270 Default", 16},
    {"5250 Default", 32},
    {"VT100 Default", 259},
};

struct BuiltInToolbar
{
    const char* name;
    std::uint32_t type;
    std::uint16_t id;
    int dockable;
};

// The three custom toolbars share one resource id. When they are made together, AddToolbar gives
// the second and third new ids, so the order of the rows decides which one keeps it.
constexpr BuiltInToolbar kBuiltInToolbars[] = {
    {"Standard", 0, ToolbarResources::kStandard, 1},
    {"3270 Default", 16, ToolbarResources::kKeypad3270, 0},
    {"5250 Default", 32, ToolbarResources::kKeypad5250, 0},
    {"VT100 Default", 259, ToolbarResources::kKeypadVt, 0},
    {"3270 Custom", 2, ToolbarResources::kCustomButtons, 1},
    {"5250 Custom", 3, ToolbarResources::kCustomButtons, 1},
    {"VT100 Custom", 4, ToolbarResources::kCustomButtons, 1},
};

} // namespace

void CTermoraPersistentData::CreateDefaultColorSchemes()
{
    for (const BuiltIn& builtIn : kBuiltInSchemesAndMaps) {
        const QString name = QString::fromLatin1(builtIn.name);
        if (m_colorSchemes.Find(name))
            continue;
        auto scheme = std::make_shared<CTermoraColorScheme>(name, builtIn.type);
        // A new scheme has no file yet; without the flag WriteModified would pass it over.
        scheme->SetModified(true);
        AddColorScheme(std::move(scheme), false);
    }
}

void CTermoraPersistentData::CreateDefaultKeyboardMaps()
{
    for (const BuiltIn& builtIn : kBuiltInSchemesAndMaps) {
        const QString name = QString::fromLatin1(builtIn.name);
        if (m_keyboardMaps.Find(name))
            continue;
        auto map = std::make_shared<CTermoraKeyboardMap>(name, builtIn.type);
        // The constructor only chooses the default tables and leaves the map without assignments;
        // this call fills it.
        map->LoadDefaults();
        map->SetModified(true);
        AddKeyboardMap(std::move(map), false);
    }
}

void CTermoraPersistentData::CreateDefaultToolbars()
{
    for (const BuiltInToolbar& builtIn : kBuiltInToolbars) {
        const QString name = QString::fromLatin1(builtIn.name);
        if (m_toolbars.Find(name))
            continue;
        auto toolbar = std::make_shared<CTermoraToolbar>(name, builtIn.type, builtIn.id,
                                                         builtIn.dockable, 0, 0);
        // Set before adding, so that the toolbar is written even when AddToolbar has no clash of
        // ids to settle.
        toolbar->SetModified(true);
        AddToolbar(std::move(toolbar), false);
    }
}

// ---- Writing the modified objects ----

void CTermoraPersistentData::SaveSessionProfiles()
{
    // WriteModified does not fit here: a profile has its flag as a plain member, and its WriteFile
    // takes the whole store in place of the folder.
    for (const auto& entry : m_profiles) {
        CTermoraSessionProfile& profile = *entry.second;
        if (profile.Modified)
            profile.WriteFile(*this, profile.GetFileName());
    }
}

void CTermoraPersistentData::SaveKeyboardMaps() { WriteModified(m_keyboardMaps, m_dataFolder); }
void CTermoraPersistentData::SaveColorSchemes() { WriteModified(m_colorSchemes, m_dataFolder); }
void CTermoraPersistentData::SaveToolbars() { WriteModified(m_toolbars, m_dataFolder); }
void CTermoraPersistentData::SaveMacros() { WriteModified(m_macros, m_dataFolder); }

bool CTermoraPersistentData::AddRecentMacro(const QString& name)
{
    return m_recentMacros.AddRecentMacro(name);
}

bool CTermoraPersistentData::AddRecentScript(const QString& path)
{
    return m_recentScripts.Add(path);
}

// ---- What session profiles ask of the store ----

bool CTermoraPersistentData::HasKeyboardMap(const QString& name) const
{
    return m_keyboardMaps.Find(name) != nullptr;
}

bool CTermoraPersistentData::HasColorScheme(const QString& name) const
{
    return m_colorSchemes.Find(name) != nullptr;
}

bool CTermoraPersistentData::HasToolbar(const QString& name) const
{
    return m_toolbars.Find(name) != nullptr;
}

ProfileFont CTermoraPersistentData::DefaultScreenFont(int& points) const
{
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // QFontInfo describes the font the system really uses, so the family name is that of an actual
    // font and not of an alias such as "monospace".
    const QFontInfo info(font);
    // 10 points stand in when the system font gives no usable point size. The caller gets the size
    // through the reference as well.
    points = info.pointSize() > 0 ? info.pointSize() : 10;
    ProfileFont result;
    // Points become pixels at 96 to the inch, and the 36 is half of 72, for rounding: 10 points
    // give 996 / 72, so -13, and 11 points give 1092 / 72, so -15.
    result.height = -(points * 96 + 36) / 72;
    result.weight = 400;
    result.pitchAndFamily = 49;   // fixed pitch, modern family
    result.faceName = info.family().left(ProfileFont::kMaxFaceLength);
    return result;
}

bool CTermoraPersistentData::IsFontInstalled(const QString& face) const
{
    // Case is ignored, so a profile that spells the face in other letters still finds its font.
    return QFontDatabase::families().contains(face, Qt::CaseInsensitive);
}

bool CTermoraPersistentData::IsPrinterInstalled(const QString& printerName) const
{
    // The callback is tested before the call; as long as none is set, no printer counts as
    // installed.
    return printerInstalled && printerInstalled(printerName);
}

QString CTermoraPersistentData::ClientComputerName() const
{
    return GetClientComputerName(true);
}
