/*
 * Turns the argument list into the client's start settings. Parse decides for each argument
 * whether it is a switch, and ParseParam either records the switch as pending or gives the text to
 * the one already pending. That pending pointer is the only state carried from one argument to the
 * next, so arguments must come in their original order.
 */
#include "orvaneftp/engine/app/CFtpCmdLineInfo.h"

#include <iterator>

namespace {

// The minimum lengths keep prefixes unambiguous: "s" alone matches nothing, "sc" is Script and
// "se" is Session. A new name that shares a beginning with another needs a minimum that reaches
// past the shared part.
constexpr CFtpCmdLineInfo::Switch kSwitches[] = {
    {"Localdir", 1, CFtpCmdLineInfo::kLocaldir | CFtpCmdLineInfo::kTakesValue},
    {"RemoteDir", 1, CFtpCmdLineInfo::kRemoteDir | CFtpCmdLineInfo::kTakesValue},
    {"Script", 2, CFtpCmdLineInfo::kScript | CFtpCmdLineInfo::kTakesValue},
    {"Session", 2, CFtpCmdLineInfo::kSession | CFtpCmdLineInfo::kTakesValue},
    {"Password", 4, CFtpCmdLineInfo::kPassword | CFtpCmdLineInfo::kTakesValue},
    {"Verbose", 1, CFtpCmdLineInfo::kVerbose},
    {"Debug", 1, CFtpCmdLineInfo::kDebug},
};

} // namespace

CFtpCmdLineInfo::CFtpCmdLineInfo(const QString& scriptsFolder, const QString& sessionsFolder)
    : m_scriptsFolder(scriptsFolder), m_sessionsFolder(sessionsFolder)
{
}

// The result points into the static table, so it can be kept as the pending switch between calls.
const CFtpCmdLineInfo::Switch* CFtpCmdLineInfo::FindSwitch(const QString& parameter)
{
    for (const Switch& entry : kSwitches) {
        const QString name = QString::fromLatin1(entry.name);
        // For Script the length must be 2 to 6, so "scr" matches and "scripts" does not. An empty
        // parameter fails every minimum.
        if (parameter.size() >= entry.minimum && parameter.size() <= name.size()
            && name.startsWith(parameter, Qt::CaseInsensitive))
            return &entry;
    }
    return nullptr;
}

void CFtpCmdLineInfo::Parse(const QStringList& arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool isLast = i + 1 == arguments.size();
        const bool valuePending = m_pending != nullptr && (m_pending->flags & kTakesValue);
        // A lone "/" or "-" is a plain parameter, which lets "/" stand for the root folder.
        const bool flagged = argument.size() > 1
                             && (argument.startsWith(u'-') || argument.startsWith(u'/'));
        // A switch that waits for its value takes it; '/' begins a path unless a switch follows.
        const bool isSwitch = !valuePending && flagged
                              && (argument.startsWith(u'-') || FindSwitch(argument.mid(1)));
        ParseParam(isSwitch ? argument.mid(1) : argument, isSwitch, isLast);
    }
}

void CFtpCmdLineInfo::ParseParam(const QString& parameter, bool isSwitch, bool /*isLast*/)
{
    if (isSwitch) {
        // An unknown switch after '-' leaves this null, so it is dropped and the next argument is
        // treated as plain.
        m_pending = FindSwitch(parameter);
        // The flag is set as soon as the switch is seen, before its value arrives. For Script that
        // is 0x10000000, with the 0x80000000 marker masked out.
        if (m_pending != nullptr)
            m_flags |= m_pending->flags & ~kTakesValue;
        return;
    }
    const Switch* pending = m_pending;
    // Cleared before use, so a switch takes one value at most and a switch without a value doesn't
    // affect what follows.
    m_pending = nullptr;
    if (pending != nullptr && (pending->flags & kTakesValue)) {
        switch (pending->flags & ~kTakesValue) {
        case kLocaldir:
            m_localdir = parameter;
            break;
        case kRemoteDir:
            m_remoteDir = parameter;
            break;
        case kPassword:
            m_password = parameter;
            break;
        case kScript:
            m_script = Complete(m_scriptsFolder, parameter, QStringLiteral(".txt"));
            break;
        case kSession:
            // Replaces a file named earlier. The same path is kept in m_session, by which the
            // document recognises the session that gets the command line's password.
            m_fileName = Complete(m_sessionsFolder, parameter, QStringLiteral(".fps"));
            m_shellCommand = ShellCommand::FileOpen;
            m_session = m_fileName;
            break;
        default:
            break;
        }
        return;
    }
    // The first plain parameter wins; later ones are ignored, as is one that follows a Session
    // value.
    if (m_fileName.isEmpty()) {
        m_fileName = parameter;
        m_shellCommand = ShellCommand::FileOpen;
    }
}

QString CFtpCmdLineInfo::Complete(const QString& folder, const QString& name,
                                  const QString& extension)
{
    // With the scripts folder "/x/", "nightly" becomes "/x/nightly.txt", while "/y/nightly" keeps
    // its folder and gains only the extension.
    QString path = name.contains(u'/') ? name : folder + name;
    if (!name.contains(u'.'))
        path += extension;
    return path;
}
