#pragma once
// What the Preferences dialog needs of the application beyond the settings store: the data folder
// now in use and the one configured for the next start, folder creation, the copy of the
// configuration files into a new folder, help, and the re-application of the settings to the open
// sessions.

#include <QString>
#include <cstdint>

class PreferencesEnvironment
{
public:
    virtual ~PreferencesEnvironment() = default;

    // The data folder of this run, ending in '/'.
    virtual QString CurrentDataFolder() = 0;
    // [Configuration] DataPath of the user (no machine-wide fall-back); empty when not set.
    virtual QString DataPathSetting() = 0;
    virtual void WriteDataPathSetting(const QString& folder) = 0;
    // The program's install folder, where the code page files lie.
    virtual QString InstallFolder() = 0;
    // Creates the folder's last level: 0 when it exists or was made and is the user's own, which
    // other users may not write; else an error code, and a folder refused as not the user's own
    // sets `refusal` to the words that say what was refused.
    virtual int CreateFolder(const QString& folder, QString& refusal) = 0;
    // Copies the configuration files from one folder into the other, with the user watching;
    // false when the copy failed or was stopped.
    virtual bool CopyConfigurationFiles(const QString& from, const QString& to) = 0;
    virtual void Help(std::uint32_t topic) = 0;
    // Every open session re-applies its settings.
    virtual void ApplySettings() = 0;
};
