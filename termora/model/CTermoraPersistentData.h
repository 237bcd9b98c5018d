#pragma once
// The one settings store of the emulator: every session profile, keyboard map, colour scheme,
// toolbar and macro of the data folder by name, the [Configuration] values, the recent-macros list
// and the legacy settings archive "Termora.dat".
//
// Each object lives in its own file in the data folder ("tsp", "tkm", "tcs", "ttb", "mac"); Save
// writes the files of the objects marked modified, and an object stays modified when its write
// failed. Objects are held by shared pointer: adding an object under a name already held replaces
// the held one, and whoever still holds the old one keeps a valid object. A delete removes the file
// first; when that fails the object stays in the store. For the GUI thread only.

#include "termora/model/CTermoraColorScheme.h"
#include "termora/model/CTermoraKeyboardMap.h"
#include "termora/model/CTermoraMacro.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/CTermoraTerminalTypes.h"
#include "termora/model/CTermoraToolbar.h"
#include "termora/model/ProgramConfiguration.h"
#include "termora/model/CMRUList.h"
#include "termora/model/RecentMacroList.h"
#include "termora/model/SessionProfileEnvironment.h"
#include "termora/model/SettingsArchiveRecord.h"
#include "termora/model/SettingsNameTable.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class CTermoraPersistentData : public SessionProfileEnvironment
{
public:
    static constexpr const char* kArchiveName = "Termora.dat";

    // dataFolder: the application's data folder (a trailing separator is added when missing);
    // empty when the program has none: nothing is then read from or written to any folder (the
    // store holds the built-in objects and what the user makes in this run).
    explicit CTermoraPersistentData(const QString& dataFolder);
    ~CTermoraPersistentData() override;
    CTermoraPersistentData(const CTermoraPersistentData&) = delete;
    CTermoraPersistentData& operator=(const CTermoraPersistentData&) = delete;

    // Reads the archive, the configuration and the data folder. An archive older than 2.06 is
    // imported instead of the data folder and everything is saved in the current form; when its
    // import fails the user is told, the archive is left as it is and the data folder is read. 0
    // when the user chose to end start-up (Cancel on 20404, Abort on 20405), else 1.
    int Load();
    // Writes the archive when it is marked changed, then the configuration, the recent-macros list
    // and every modified object. 0 when the archive had to be written and could not be.
    int Save();

    void AddSessionProfile(std::shared_ptr<CTermoraSessionProfile> profile, bool saveNow);
    void AddKeyboardMap(std::shared_ptr<CTermoraKeyboardMap> map, bool saveNow);
    void AddColorScheme(std::shared_ptr<CTermoraColorScheme> scheme, bool saveNow);
    void AddToolbar(std::shared_ptr<CTermoraToolbar> toolbar, bool saveNow);
    void AddMacro(std::shared_ptr<CTermoraMacro> macro, bool saveNow);

    std::shared_ptr<CTermoraSessionProfile> FindSessionProfile(const QString& name) const;
    std::shared_ptr<CTermoraKeyboardMap> FindKeyboardMap(const QString& name) const;
    std::shared_ptr<CTermoraColorScheme> FindColorScheme(const QString& name) const;
    std::shared_ptr<CTermoraToolbar> FindToolbar(const QString& name) const;
    std::shared_ptr<CTermoraMacro> FindMacro(const QString& name) const;

    // True when deleted; false when not held, not confirmed (message 20461, Yes/No) or the file
    // could not be removed (the object then stays held and the user is shown 20359 with the
    // file's error).
    bool DeleteSessionProfile(const QString& name, bool confirm);
    bool DeleteKeyboardMap(const QString& name, bool confirm);
    bool DeleteColorScheme(const QString& name, bool confirm);
    bool DeleteToolbar(const QString& name, bool confirm);
    bool DeleteMacro(const QString& name, bool confirm);

    const SettingsNameTable<CTermoraSessionProfile>& SessionProfiles() const { return m_profiles; }
    const SettingsNameTable<CTermoraKeyboardMap>& KeyboardMaps() const { return m_keyboardMaps; }
    const SettingsNameTable<CTermoraColorScheme>& ColorSchemes() const { return m_colorSchemes; }
    const SettingsNameTable<CTermoraToolbar>& Toolbars() const { return m_toolbars; }
    const SettingsNameTable<CTermoraMacro>& Macros() const { return m_macros; }

    // The highest toolbar id held plus one; 1 when no toolbar is held.
    std::uint16_t GetNextToolbarId() const;

    void ScanSessionProfiles();
    void ScanKeyboardMaps();
    void ScanColorSchemes();
    void ScanToolbars();
    void ScanMacros();

    void CreateDefaultColorSchemes();
    void CreateDefaultKeyboardMaps();
    void CreateDefaultToolbars();

    void SaveSessionProfiles();
    void SaveKeyboardMaps();
    void SaveColorSchemes();
    void SaveToolbars();
    void SaveMacros();

    // True when the list changed (the caller rebuilds the macro menus).
    bool AddRecentMacro(const QString& name);
    const RecentMacroList& RecentMacros() const { return m_recentMacros; }
    // Puts a started script first in the recent scripts; true when the list changed (the caller
    // rebuilds the script menus).
    bool AddRecentScript(const QString& path);
    const CMRUList& RecentScripts() const { return m_recentScripts; }

    // SessionProfileEnvironment.
    QString DataFolder() const override { return m_dataFolder; }
    // The file of that name in the data folder; empty without a data folder.
    QString DataFile(const QString& name) const;
    bool HasDataFolder() const { return !m_dataFolder.isEmpty(); }
    QString DefaultCodePage() const override { return configuration.defaultCodePage; }
    QString LogExtension() const override { return configuration.logExtension; }
    CTermoraTerminalTypes& TerminalTypes() override { return m_terminalTypes; }
    bool HasKeyboardMap(const QString& name) const override;
    bool HasColorScheme(const QString& name) const override;
    bool HasToolbar(const QString& name) const override;
    ProfileFont DefaultScreenFont(int& points) const override;
    bool IsFontInstalled(const QString& face) const override;
    bool IsPrinterInstalled(const QString& printer) const override;
    QString ClientComputerName() const override;

    QString ArchivePath() const { return m_archivePath; }
    bool IsArchiveChanged() const { return m_archiveChanged; }

    // The [Configuration] values, read and written by Load and Save.
    ProgramConfiguration configuration;
    // The printer [Configuration] named at the last Load; the application keeps it current and
    // Save writes it.
    std::optional<PrinterChoice> printer;
    // Answers whether a printer of that name is installed; none installed while unset.
    std::function<bool(const QString&)> printerInstalled;
    // The archive's record: version, time stamp and the values kept only for the archive.
    SettingsArchiveRecord archive;

private:
    // Archives of older versions hold the settings themselves.
    static constexpr double kFirstCurrentArchiveVersion = 2.06;

    enum class ArchiveRead { Done, Missing, Abort };
    ArchiveRead ReadArchive();
    // Fresh archive values and the built-in objects, before an import.
    void InitNewArchive();
    // Imports the old archive; false when it failed (the user was told; the store holds the
    // built-in objects only).
    bool MigrateOldArchive();
    bool WriteArchive(QString& reason);

    QString m_dataFolder;
    QString m_archivePath;
    bool m_archiveChanged = false;
    SettingsNameTable<CTermoraSessionProfile> m_profiles;
    SettingsNameTable<CTermoraKeyboardMap> m_keyboardMaps;
    SettingsNameTable<CTermoraColorScheme> m_colorSchemes;
    SettingsNameTable<CTermoraToolbar> m_toolbars;
    SettingsNameTable<CTermoraMacro> m_macros;
    CTermoraTerminalTypes m_terminalTypes;
    RecentMacroList m_recentMacros;
    CMRUList m_recentScripts{QStringLiteral("RecentScriptsList"), QStringLiteral("Script"), 9};
};
