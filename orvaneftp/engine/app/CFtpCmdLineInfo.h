#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The command line of the FTP client: the switches /Localdir, /RemoteDir, /Script, /Session,
// /Password, /Verbose and /Debug (any prefix at least as long as the switch's minimum, without
// regard to case, after '/' or '-'), and a plain parameter as the file (or "ftp://" address) to
// open.
//
// A parameter that follows a switch taking a value is that value, even when it begins with '/'
// (Linux paths do); a '/' parameter that names no switch is a plain parameter, a path.
class CFtpCmdLineInfo
{
public:
    static constexpr uint32_t kLocaldir = 0x40000000;
    static constexpr uint32_t kRemoteDir = 0x20000000;
    static constexpr uint32_t kScript = 0x10000000;
    static constexpr uint32_t kSession = 0x08000000;
    static constexpr uint32_t kPassword = 0x01000000;
    static constexpr uint32_t kVerbose = 0x04000000;
    static constexpr uint32_t kDebug = 0x02000000;
    static constexpr uint32_t kTakesValue = 0x80000000u;

    enum class ShellCommand { FileNew, FileOpen };

    struct Switch
    {
        const char* name;
        int minimum;
        uint32_t flags;
    };

    // The folders that complete a script or session name without a folder, each ending in '/'.
    CFtpCmdLineInfo(const QString& scriptsFolder, const QString& sessionsFolder);

    // Every parameter in order (the program name excluded).
    void Parse(const QStringList& arguments);
    // One parameter: isSwitch with the leading '/' or '-' removed.
    void ParseParam(const QString& parameter, bool isSwitch, bool isLast);

    // The switch a parameter (without its '/' or '-') names; null when none.
    static const Switch* FindSwitch(const QString& parameter);

    // Whether the file name is an "ftp://" address (the scheme in lower case, as given).
    bool IsAddress() const { return m_fileName.startsWith(QStringLiteral("ftp://")); }

    ShellCommand m_shellCommand = ShellCommand::FileNew;
    QString m_fileName;
    uint32_t m_flags = 0;
    QString m_localdir;
    QString m_remoteDir;
    QString m_script;
    QString m_session;
    QString m_password;

private:
    static QString Complete(const QString& folder, const QString& name, const QString& extension);

    QString m_scriptsFolder;
    QString m_sessionsFolder;
    const Switch* m_pending = nullptr;
};
