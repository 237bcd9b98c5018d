#pragma once
// Termora's application object.
//
// It adds to the application base what the emulator needs around its settings: the report of a
// failed settings write to the user, the administrator policies, the data, install and current folders, the program version and the texts of the SSH
// client's error codes. main() creates it after the QApplication; every part of the program reaches
// the settings through its profile functions.

#include "platform/AppBase.h"

#include <QString>
#include <cstdint>
#include <optional>

class CTermoraApp : public platform::AppBase
{
public:
    CTermoraApp();
    ~CTermoraApp() override;

    // The Preferences policy value, or 0xFFFFFFFF when it is set nowhere.
    std::uint32_t GetPreferences();

    // The settings store hands over its Preferences word once it has read it; until then the policy
    // tests below use the Preferences policy value.
    void SetPreferencesWord(std::uint32_t preferences) { m_preferencesWord = preferences; }

    // Administrator policies (Configuration/Disable..., user hive before machine hive): true when
    // in force. Three of them are also switched on by a bit of the Preferences word.
    bool IsInternetMenuDisabled();
    bool IsLanguageSelectionDisabled();
    bool IsMacroRecordingDisabled();
    bool IsMacrosMenuDisabled();
    bool IsMenuBarDisabled();
    bool IsOnlineHelpDisabled();
    bool IsPopupMenuDisabled();
    bool IsScriptEnhancementsDisabled();
    bool IsSecurityChangesDisabled();
    bool IsSessionChangesDisabled();

    // The folder of the session profiles, key maps, colour schemes, toolbars and macros, ending in
    // '/'. Worked out at the first call and kept for the whole run: Configuration/DataPath (user,
    // else machine-wide; its folder part, created), else the current folder when it holds a
    // session profile, else the per-user data folder $XDG_DATA_HOME/Orvane/Termora/ (created; a
    // failure is shown and the current folder used).
    QString GetDataPath();
    // Configuration/InstallPath, else the program file's folder; ends in '/'.
    QString GetInstallPath();
    // The process's current folder ending in '/'; empty when it cannot be obtained.
    QString GetCurrentFolder() const;
    // True when the file exists; a name whose last component holds '*' or '?' is a pattern that any
    // file of that folder may match (without regard to case).
    bool FileExists(const QString& name) const;

    // "4.0.8" and 4008.
    QString GetVersionText() const;
    int GetVersionNumber() const;

    // The text of an SSH client error code; for a code of no SSH error, the system's text.
    QString GetErrorText(std::uint32_t code) const;

protected:
    // Tells the user that a settings write failed, unless the Preferences policy value is set and
    // has bit 0x800. Returns nonzero only for code 0.
    int ReportSettingsWriteError(int code, const QString& iniFile) override;

private:
    std::optional<std::uint32_t> preferencesPolicy();
    bool preferencesBit(std::uint32_t bit);
    QString resolveDataPath();

    // The settings store's Preferences word; empty until the store sets it.
    std::optional<std::uint32_t> m_preferencesWord;
    // The data folder once worked out (GetDataPath).
    QString m_dataFolder;
};
