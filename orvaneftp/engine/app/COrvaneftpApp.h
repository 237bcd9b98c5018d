#pragma once

#include "orvaneftp/engine/app/CFtpCmdLineInfo.h"
#include "orvaneftp/engine/app/CFtpParentChannel.h"
#include "orvaneftp/engine/protocol/CFtpTlsContexts.h"
#include "orvaneftp/engine/listing/CHostTypeTable.h"
#include "orvaneftp/engine/app/CRecentSessionList.h"
#include "orvaneftp/engine/protocol/FtpSessionServices.h"
#include "orvaneftp/engine/app/FtpUserInterface.h"
#include "orvaneftp/engine/text/FtpProduct.h"
#include "orvaneftp/engine/transfer/FtpQueueHost.h"

#include "platform/AppBase.h"
#include "platform/PerUserDataFolder.h"
#include "platform/WritePlace.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The FTP client's application object: its settings (section "FTP\..." of the settings store),
// the five working folders, the options, the parent-process channel, the numbered log files, the
// TLS client contexts and the small program-wide services. It is the services object of every
// session and the host of every transfer queue. Headless: the windows reach it through the same
// functions.
class COrvaneftpApp : public platform::AppBase, public FtpSessionServices, public FtpQueueHost
{
public:
    static constexpr double kVersion = ftpproduct::kVersion;
    static constexpr const char* kProductName = ftpproduct::kName;
    // The exit code of a run driven by a parent process that an error ended.
    static constexpr int kExitParentRunFailed = 99;

    // Option keys, in table order.
    enum Option {
        kAutomode = 0,
        kEmailAddress = 1,
        kShowConnectionDialog = 2,
        kShowDefaultClientDialog = 3,
        kRecentCommands = 4,
        kViewApp = 5,
    };
    static const char* const kDefaultTextExtensions;

    // Actions of the start-up (lParam of WM_USER+6).
    enum StartupAction {
        kStartSession = 0,
        kStartScript = 1,
        kStartParentPrompt = 2,
        kStartAddress = 3,
        kStartSessions = 4,
    };

    COrvaneftpApp();
    ~COrvaneftpApp() override;

    static COrvaneftpApp* Instance();

    // The start-up of the settings part, in order: the parent channel (when parentId is not 0),
    // the install and data folders, the working folders, the password permission, the banner,
    // the options, the host-type table and the command line. False ends the program.
    bool InitInstance(const QStringList& arguments, pid_t parentId);
    // The start-up action that follows from the command line and the channel.
    StartupAction GetStartupAction() const;
    // Shut-down: the channel closed, this program's temporary files deleted; the exit code.
    int ExitInstance();

    // --- Folders and options ------------------------------------------------------------------
    // The data folder as start-up found it: Configuration/DataPath's folder, else the per-user
    // $XDG_DATA_HOME/Orvane/Termora/FTP/. Empty when there is none (the per-user folder is another
    // user's, or could not be made): the working folders it would hold are then none either.
    QString GetDataPath() const { return m_dataFolder; }
    const QString& InstallFolder() const { return m_installFolder; }
    // The working folders; one is empty when the run has none: nothing is kept in it then.
    const QString& LogFolder() const { return m_logFolder; }
    const QString& QueuesFolder() const override { return m_queuesFolder; }
    const QString& ScriptsFolder() const { return m_scriptsFolder; }
    const QString& TempFolder() const override { return m_tempFolder; }
    // The data folder as start-up found it (empty: none).
    const QString& OwnDataFolder() const override { return m_dataFolder; }
    platform::WritePlace::OpenFolder PartsFolderOpening() const override { return m_partsFolderOpening; }
    bool SetLogFolder(const QString& path);
    bool SetQueuesFolder(const QString& path);
    bool SetScriptsFolder(const QString& path);
    bool SetSessionsFolder(const QString& path);
    bool SetTempFolder(const QString& path);
    // A working folder, one level made (private to the user) when missing: 0 when it is a folder
    // of the user's own that no other user may write, 161 when a file has the name, else the
    // errno of the failure (EACCES: refused, another user's folder or one others may write, or
    // another user's link on the way); `failure`, when given, then says why, naming what was
    // refused.
    static int CreateFolder(const QString& path, QString* failure = nullptr);
    QString GetOption(int index) const;
    void SetOption(int index, const QString& value);
    void SaveOptions();
    void SetOptionList(int index, const QString& commaText);
    // The stored form of an option list: entries joined by commas, a comma or backslash within
    // an entry preceded by a backslash (a recent command may hold commas). Splitting takes a
    // backslash before anything else as itself, so lists written before stay as they were.
    static QString JoinList(const QStringList& entries);
    static QStringList SplitList(const QString& commaText);
    void RestoreDefaultTextExtensions();
    const QStringList& TextExtensions() const { return m_textExtensions; }
    const QStringList& RecentCommands() const { return m_recentCommands; }
    bool IsSavePasswordAllowed() const { return m_savePasswordsAllowed; }

    // --- Recent sessions (read at start-up, written at exit) ------------------------------------
    CRecentSessionList& RecentSessions() { return m_recentSessions; }
    // Adds the session file (its name without the folder; a path without a folder is not added).
    void AddRecentSession(const QString& path, const QString& sessionName);
    // The session file of a recent-session command, and its removal; empty / nothing when the
    // command has no entry.
    QString GetRecentSessionText(uint32_t command) const;
    void RemoveRecentSession(uint32_t command);

    // A temporary file this program made in the Temp folder: deleted at exit.
    void RememberTempFile(const QString& path) override
    {
        if (!m_tempFiles.contains(path))
            m_tempFiles << path;
    }

    // --- Command line ---------------------------------------------------------------------------
    const CFtpCmdLineInfo& CommandLine() const { return *m_commandLine; }
    // The password for the Session switch: the switch's value, else ORVANEFTP_PASSWORD.
    const QString& SessionPassword() const { return m_sessionPassword; }
    // A run that starts with nobody at it: a parent drives it, or the command line gives it a
    // script to run. It offers nothing at its start (no offer to handle ftp: links, no Connect
    // dialog).
    bool StartsUnattended() const;

    // --- Parent channel -----------------------------------------------------------------------
    CFtpParentChannel& ParentChannel() { return m_channel; }
    void WriteToParent(const QString& text, bool newline) override;
    // The parent's next line; false when the parent ended or the program quits.
    bool ReadFromParent(QString& line);
    // A message for the user: to the parent when the channel is open, on standard error when the
    // program runs hidden for a parent (no one would see a box), else in a box.
    void ReportError(const QString& text);
    // A line on standard error, after the program's name: what a run nobody watches says there.
    static void WriteToStandardError(const QString& text);
    // Started for a parent: no window, and no box, is ever shown.
    bool IsHidden() const override { return m_hidden; }
    // Whether the local path names an existing folder.
    static bool IsFolder(const QString& path);
    void ReportErrorId(uint16_t id);
    // Once per idle pass: whether the parent ended just now (the program then exits).
    bool ParentEnded();
    // What runs between the waits of a read; false when the program is quitting.
    void SetPump(std::function<bool()> pump) { m_pump = std::move(pump); }

    int ExitCode() const { return m_exitCode; }
    void SetExitCode(int code) { m_exitCode = code; }

    // --- Services -------------------------------------------------------------------------------
    // The next numbered log file "%08d.log" of the Log folder, created new; null on failure, with
    // the text that says why in `failure` (empty without a Log folder: nothing to say again).
    std::unique_ptr<QFile> CreateNextLogFile(QString& failure);
    static QString GetVersionText(double version = kVersion);
    // The date format of the file lists from a locale's short date pattern.
    static QString ShortDateFormatFor(const QString& pattern);
    QString GetShortDateFormat();
    CFtpTlsContexts& TlsContexts() { return m_tls; }
    const CHostTypeTable& HostTypes() const override { return m_hostTypes; }
    // The manual beside the program (orvaneftp.md, which the build puts there) for any help id,
    // as a file address; empty when there is none.
    QString HelpUrl(uint32_t helpId) const;
    // The desktop file that makes this program the handler of ftp: links.
    static constexpr const char* kDesktopFileName = "orvaneftp.desktop";
    // With option "Show default FTP App Dialog" on, offers (through the windows) to make this
    // program the desktop's handler of ftp: links when it is not: "Do not show this warning
    // again" turns the option off; Yes writes the program's desktop file into the user's
    // applications folder and makes it the default for x-scheme-handler/ftp (xdg-mime). Nothing
    // happens when the desktop's handler cannot be learnt; failures are silent.
    void CheckDefaultClient();

    // The windows' side of the engine's questions, warnings, foreground transfers, view updates
    // and socket trace; null (the default) cancels every question and drops the rest.
    void SetUserInterface(FtpUserInterface* ui) { m_ui = ui; }
    FtpUserInterface* UserInterface() const { return m_ui; }
    // A message box through the windows (style: platform::MB_*); the button pressed, IDCANCEL
    // when there are no windows.
    int Ask(const QString& text, unsigned style) override;

    // FtpQueueHost: the windows' questions and files to open, passed on to them.
    bool HasWindows() const override { return m_ui != nullptr; }
    int AskReplace(const ReplaceQuestion& question) override;
    int AskCopyError(bool skipDisabled, const QString& headline, const QString& fileName,
                     const QString& reason) override;
    QString ViewApplication() const override { return GetOption(kViewApp); }
    void OpenFile(const QString& path, const QString& viewApplication,
                  const QString& folder) override;

    // The window the sessions' messages go to.
    void SetMainWindow(platform::WindowHandle window) { m_mainWindow = window; }

    // FtpSessionServices
    platform::WindowHandle MainWindow() override { return m_mainWindow; }
    SSL_CTX* TlsContext(uint32_t tlsMode) override { return m_tls.ForTlsMode(tlsMode); }
    int32_t FindHostTypeByName(const QString& text) override;
    int32_t FindHostTypeInText(const QString& text) override;
    bool IsTextExtension(const QString& extension) override;
    std::unique_ptr<FtpListingCache> MakeListingCache(CFtpPersistentSession& session) override;
    // The desktop's ftp_proxy (FTP_PROXY), unless no_proxy names the target host.
    // Only an ftp:// or scheme-less setting names an FTP proxy.
    bool SystemFtpProxy(const QString& targetHost, QString& host, uint16_t& port,
                        QString& note) override;
    bool HasParentChannel() override { return m_channel.IsOpen(); }
    QString ReadFromParent() override;
    QString SessionsFolder() override { return m_sessionsFolder; }
    bool SavePasswordAllowed() override { return m_savePasswordsAllowed; }
    void ReportSessionFileError(uint32_t prompt, const QString& path, const QString& cause = QString()) override;
    bool PromptText(const QString& caption, const QString& prompt, bool secret,
                    QString& answer) override;
    bool CanAskUser() override { return m_ui != nullptr && !m_hidden && !m_channel.IsOpen(); }
    bool ConfirmCertificate(SSL* tls, long verifyResult) override;
    void ShowWarning(const QString& text) override;
    void UpdateViews(FtpViewHint hint, uint32_t slot) override;
    void TraceSocketData(char direction, int socket, const char* data, int length) override;

    // Settings of the FTP profile ("FTP\<section>").
    QString FtpString(const QString& section, const QString& name,
                      const QString& defaultText = QString());
    int FtpInt(const QString& section, const QString& name, int defaultValue);
    void WriteFtpString(const QString& section, const QString& name, const QString& text);
    void WriteFtpInt(const QString& section, const QString& name, int value);

protected:
    // A write of the settings store that failed is said once a run, as the start's notices are.
    int ReportSettingsWriteError(int code, const QString& iniFile) override;

private:
    // The data folder, the per-user one made (and its folders that others may write closed to
    // them) when none is configured; empty, after the message, when none is left.
    QString FindDataFolder();
    // A working folder, stored or made in the data folder: its path ending in '/' (a stored one
    // as it was stored), or empty, after the message, when none can be used.
    QString SetUpFolder(uint16_t nameId, bool keepExisting);
    // What became of a folder at start-up, said where the user sees it (a box with that icon).
    void SayFolderNotice(const QString& text, unsigned icon);
    // A folder the place closed to other users, to be said with the others.
    void NoteClosedFolder(const platform::WritePlace& place);
    // The path lies in the per-user data folder (whether or not it could be used).
    bool InPerUserDataFolder(const QString& path) const;
    // Close for a folder the program makes in the per-user data folder in use (its own), else
    // Refuse: a configured data folder, and what lies below one, are the user's choice.
    platform::WritePlace::OpenFolder OpenFolderFor(const QString& path) const;
    bool SetFolder(QString& member, uint16_t nameId, const QString& path);

    QString m_installFolder;
    QString m_emailAddress;
    int m_showConnectionDialog = 1;
    int m_showDefaultClientDialog = 1;
    bool m_savePasswordsAllowed = true;
    QString m_viewApp;
    QString m_logFolder;
    QString m_queuesFolder;
    QString m_scriptsFolder;
    QString m_sessionsFolder;
    QString m_tempFolder;
    QString m_dataFolder;
    // The per-user data folder's place when no data folder is configured (m_dataFolder, or none
    // when it could not be used); empty otherwise.
    QString m_perUserDataFolder;
    // The per-user data folder in use, as start-up took it: what the program closes.
    platform::PerUserDataFolder m_perUser;
    platform::WritePlace::OpenFolder m_partsFolderOpening = platform::WritePlace::OpenFolder::Refuse;
    // The folders closed to other users at start-up, in words.
    QStringList m_closedFolders;
    QString m_shortDateFormat;
    QStringList m_textExtensions;
    QStringList m_recentCommands;
    QStringList m_tempFiles;
    CRecentSessionList m_recentSessions{10};
    CHostTypeTable m_hostTypes;
    std::unique_ptr<CFtpCmdLineInfo> m_commandLine;
    QString m_sessionPassword;
    CFtpParentChannel m_channel;
    std::function<bool()> m_pump;
    CFtpTlsContexts m_tls;
    int m_exitCode = 0;
    bool m_hidden = false;
    // The command line runs a script: nobody is there to answer a box.
    bool m_scriptRun = false;
    platform::WindowHandle m_mainWindow = 0;
    FtpUserInterface* m_ui = nullptr;
};
