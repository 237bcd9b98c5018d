#pragma once
// Termora's application object.
//
// It adds to the application base what the emulator needs around its settings: the report of a
// failed settings write to the user, the administrator policies, the data, install and current folders, the program version and the texts of the SSH
// client's error codes. main() creates it after the QApplication; every part of the program reaches
// the settings through its profile functions.
//
// It also starts and ends the program: construction counts the instance in the section all of
// the user's instances share; InitInstance enforces MaxInstances, adds the private fonts, loads
// the settings store, creates the printer thread object, reads the command line and creates the
// main frame; the destructor undoes it in order. And it serves the small application services:
// the current printer, alerts, help, the message text and the default screen font.
//
// The WinHLLAPI kernel objects (shared memory and its lock) are made on first use and kept until
// the application object goes. The user-interface languages and the news check with their own work: each has its place in
// InitInstance.

#include "platform/AppBase.h"
#include "termora/model/PrinterChoice.h"
#include "termora/model/ProfileFont.h"
#include "termora/shell/AdministratorPolicies.h"
#include "termora/shell/AppMainFrame.h"
#include "termora/shell/CGetNews.h"
#include "termora/shell/CLanguages.h"
#include "termora/shell/CLocalFonts.h"
#include "termora/shell/HllapiKernelObjects.h"
#include "termora/shell/InstanceSection.h"
#include "termora/shell/TermoraCommandLine.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CPrinterThreadSCS;
class CTermoraPersistentData;

class CTermoraApp : public platform::AppBase
{
public:
    // The help context of the frame's own help (the manual's start page).
    static constexpr std::uint32_t kFrameHelpContext = 0x200C9;

    // Counts this instance into the shared instance section and takes its serial.
    CTermoraApp();
    // Deletes the main frame, the settings store and the printer thread object, counts the
    // instance out and removes the private fonts.
    ~CTermoraApp() override;

    // ---- Start-up ----

    // arguments: the program's argument vector. Nonzero when the program is to run its message
    // loop; 0 when start-up ended: MaxInstances reached (the last main window is brought to the
    // front and handed the arguments), the settings store not loaded, or no frame created.
    int InitInstance(const QStringList& arguments, const AppMainFrame::Factory& createFrame);

    // This instance's serial (1 upwards; 0 when the instance section could not be used), used to
    // order the windows of the instances.
    int GetInstanceSerial() const { return m_instances.Serial(); }
    // The live instances of this user, this one included.
    int GetInstanceCount() { return m_instances.Count(); }
    // The section the instances share (the main frame steps between their windows through it).
    InstanceSection& Instances() { return m_instances; }

    const TermoraCommandLine& GetCommandLine() const { return m_commandLine; }
    CTermoraPersistentData* GetPersistentData() const { return m_store.get(); }
    CPrinterThreadSCS* GetPrinterThread() const { return m_printerThread.get(); }
    AppMainFrame* GetMainFrame() const { return m_frame.get(); }
    const CLocalFonts& GetLocalFonts() const { return m_fonts; }
    // The interface languages; null when the policy forbids choosing or no translation is there.
    CLanguages* GetLanguages() const { return m_languages.get(); }
    // A desktop shortcut to this program with the arguments; 0 or the errno.
    int CreateDesktopShortcut(const QString& name, const QStringList& arguments);
    // The running program file; its folder ends in '/'.
    QString GetProgramPath() const { return m_programPath; }
    QString GetProgramFolder() const { return m_programFolder; }
    // The manual installed with the program: the install folder's "termora.md".
    QString GetHelpFilePath() const { return m_helpFilePath; }

    // ---- WinHLLAPI kernel objects (HllapiKernelObjects; the sessions reach them through
    // HllSharedMemoryAccess) ----

    // The shared area, made or opened on first use; an invalid view when it cannot be had.
    hllshared::HllSharedView GetHllapiSharedMemory() { return m_hllapi.GetHllapiSharedMemory(); }
    // The shared area with its lock held (waiting at most 30 s, serving messages meanwhile).
    hllshared::HllSharedView LockHllapiSharedMemory() { return m_hllapi.LockHllapiSharedMemory(); }
    void UnlockHllapiSharedMemory() { m_hllapi.UnlockHllapiSharedMemory(); }

    // ---- Application services ----

    // The current printer; nonzero when one is selected.
    int GetPrinterSelection(QString& name, bool& landscape, std::uint16_t& paperTray) const;
    // Makes an installed printer current, with the orientation and, when above 0, the paper tray;
    // the settings store keeps it. 0 (and the current printer unchanged) for a printer that is not
    // installed.
    int SelectPrinterByName(const QString& name, bool landscape, std::uint16_t paperTray);
    // The print setup dialog on the current printer (command menuid::PrintSetup).
    void OnFilePrintSetup();

    // The system sound of a message-box icon kind (0, 16, 32, 48, 64); the simple beep when it
    // cannot be played.
    void PlayAlert(unsigned kind);
    // "SystemDefault", "SystemHand", ... for those kinds; empty for any other.
    static QString AlertSoundAlias(unsigned kind);

    // Opens help at a help context: the manual installed with the program, when it is there.
    void WinHelp(std::uint32_t data, unsigned command = 1);
    // The manual's section (its anchor) for a topic (HelpTopics.h); empty for a topic without
    // one.
    static QString HelpSection(std::uint32_t topic);

    // Shows the text in the main frame's message pane, when the frame exists.
    void SetMessageText(const QString& text);
    // Rebuild the main frame's macro and script menus, when the frame exists.
    void UpdateMacroMenus();
    void UpdateScriptMenus();

    // The default screen font for this screen; returns its point size.
    int GetDefaultScreenFont(ProfileFont& font) const;
    // The same for a screen of that size: above 800 x 600 "Courier New" 14 points bold, exactly
    // 800 x 600 "Terminal" 14 points, else the system's fixed font. A face that is not installed
    // becomes the system's fixed font family at the same size and weight.
    static int DefaultScreenFontFor(const QSize& screen, ProfileFont& font);

    // What the services do on the desktop; tests replace it.
    struct Desktop
    {
        // Plays a system sound by alias; false when nothing was played.
        std::function<bool(const QString& alias)> playSound;
        std::function<void()> beep;
        // Opens an address or a document with the desktop's application; false on failure.
        std::function<bool(const QString& address)> open;
        // Whether a printer of that name is installed.
        std::function<bool(const QString& printer)> printerInstalled;
    };
    void SetDesktop(Desktop desktop) { m_desktop = std::move(desktop); }

    // The Preferences policy value, or 0xFFFFFFFF when it is set nowhere.
    std::uint32_t GetPreferences();

    // The settings store hands over its Preferences word once it has read it; until then the policy
    // tests below use the Preferences policy value.
    void SetPreferencesWord(std::uint32_t preferences) { m_preferencesWord = preferences; }

    // Administrator policies (Configuration/Disable..., user hive before machine hive): true when
    // in force. Three of them are also switched on by a bit of the Preferences word. Each test
    // reads the hives as they are at that moment, so a policy the administrator sets or lifts while
    // the program runs holds from its next use on; the settings files' cache answers an unchanged
    // file without reading it again.
    // All of them as the tests below answer, from one look at each settings file (the menus ask
    // for several at once, after every event the program handles).
    using Policies = AdministratorPolicies;
    Policies GetPolicies();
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
    // else machine-wide; its folder part, created; one that is not the user's own or that others
    // may write is refused by name), else the current folder when it holds a session profile and
    // is the user's own that others may not write, else the per-user data folder
    // $XDG_DATA_HOME/Orvane/Termora/ (created; the user's own folders there that others may
    // write are closed to them, which the user is told once). Empty when the per-user folder is
    // another user's or cannot be made: no other folder takes its place, the user is told once,
    // and the run reads and saves nothing of a data folder.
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
    // What became of the data folder's folders, in a box with that icon.
    static void tellAboutFolders(const QString& text, unsigned icon);
    bool instancesExceeded();
    void takeHandOver(const QStringList& arguments);
    static Desktop systemDesktop();

    // The settings store's Preferences word; empty until the store sets it.
    std::optional<std::uint32_t> m_preferencesWord;
    // The data folder once worked out (GetDataPath; empty: none).
    std::optional<QString> m_dataFolder;

    InstanceSection m_instances;
    HllapiKernelObjects m_hllapi;
    CLocalFonts m_fonts;
    std::unique_ptr<CLanguages> m_languages;
    CGetNews m_news;
    QString m_programPath;
    QString m_programFolder;
    QString m_installFolder;
    QString m_helpFilePath;
    TermoraCommandLine m_commandLine;
    std::unique_ptr<CTermoraPersistentData> m_store;
    std::unique_ptr<CPrinterThreadSCS> m_printerThread;
    std::unique_ptr<AppMainFrame> m_frame;
    // The current printer (none until one is selected).
    std::optional<PrinterChoice> m_printer;
    Desktop m_desktop;
};
