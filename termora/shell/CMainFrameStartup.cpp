// CMainFrame: the start-up continuation and the command line's session text.
#include "termora/shell/CMainFrame.h"

#include "platform/AppBase.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/shell/CommandLineConnection.h"
#include "termora/shell/MainMenuResource.h"
#include "termora/shell/ShellMessages.h"
#include "termora/shell/StartupTarget.h"

// Finishes start-up once: tracing first, then the profiles marked to connect at start, then either
// the connect dialog or the command line's target. Session text resolves to a stored profile, a
// script or a connection, and connection text without a stored profile gets a new one. That
// profile stays listed in m_unconfirmedProfiles until a connection confirms it or its session
// closes, which decides whether it is saved or deleted.
void CMainFrame::OnStartupContinue()
{
    if (m_startupContinued)
        return;
    // Set before the work below, since a dialog or a session being opened may run the message loop
    // and bring a second call in here.
    m_startupContinued = true;
    setTimer(shellmsg::kClockTimerId, 1000);

    if (platform::AppBase* app = platform::AppBase::instance()) {
        const QString section = QStringLiteral("Configuration");
        if (app->GetProfileIntEx(section, QStringLiteral("TraceAtStartup"), 0) != 0) {
            // Without a stored path the Trace Socket command asks for the file.
            const QString path = app->GetProfileStringEx(section, QStringLiteral("TraceFilePath"));
            if (path.isEmpty())
                OnTraceSocket();
            else
                StartTrace(path, false);
        }
    }

    if (!m_commandLine.noStartupConnections) {
        // Collected first: opening a session may change the store's table.
        std::vector<std::shared_ptr<CTermoraSessionProfile>> marked;
        for (const auto& entry : m_store.SessionProfiles()) {
            if (entry.second->HostOptions & hostopt::ConnectAtStart)
                marked.push_back(entry.second);
        }
        for (const auto& profile : marked)
            OpenSession(-1, profile);
    }

    // Sessions opened above don't suppress the dialog; only a session or script on the command
    // line does.
    if (m_commandLine.session.isEmpty() && m_commandLine.script.isEmpty()
        && (Preferences() & ProgramConfiguration::kShowConnectDialogAtStart)) {
        RunCommand(menuid::Connect);
        return;
    }
    OpenCommandLineTarget(m_commandLine);
}

void CMainFrame::OpenCommandLineTarget(const TermoraCommandLine& commandLine)
{
    if (commandLine.session.isEmpty()) {
        // With no session text, the script starts without a session to belong to.
        if (!commandLine.script.isEmpty())
            StartScript(nullptr, commandLine.script);
        return;
    }
    QString scriptExtension = m_store.configuration.scriptExtension;
    if (scriptExtension.isEmpty())
        scriptExtension = ProgramConfiguration::kDefaultScriptExtension;
    const StartupTarget target = StartupTarget::Resolve(
        commandLine.session, scriptExtension,
        [this](const QString& name) { return m_store.FindSessionProfile(name) != nullptr; });
    // A session opened for the text takes the command line's script as its start-up script.
    switch (target.kind) {
    case StartupTarget::Kind::Profile:
        OpenSession(-1, m_store.FindSessionProfile(target.name), commandLine.script);
        break;
    case StartupTarget::Kind::Script:
        StartScript(nullptr, target.name);
        break;
    case StartupTarget::Kind::Connection:
        OpenConnectionText(target.name, commandLine.script);
        break;
    case StartupTarget::Kind::None:
    case StartupTarget::Kind::RefusedFile:
        break;
    }
}

CTermoraSession* CMainFrame::OpenConnectionText(const QString& text,
                                                const QString& startupScript)
{
    const std::optional<CommandLineConnection> connection = CommandLineConnection::Parse(text);
    if (!connection)
        return nullptr;
    const QString name = connection->ProfileName();
    // The lookup uses the same name the new profile gets below, so repeating the text reuses that
    // profile, even one still unconfirmed.
    if (auto stored = m_store.FindSessionProfile(name))
        return OpenSession(-1, stored, startupScript);

    auto profile = std::make_shared<CTermoraSessionProfile>(m_store);
    profile->Host = name;
    if (connection->telnet)
        profile->SetVtHostDefaults(m_store);
    profile->SetName(m_store, name);
    profile->SetHostCodePage(m_store, m_store.DefaultCodePage());
    // Marked for saving once its first connection is made (SessionConnected): a mistyped or
    // unreachable host leaves no profile behind.
    profile->Modified = false;
    // Listed before the session opens: a connection, a refusal or a close during opening each look
    // for the name here.
    m_unconfirmedProfiles.insert(name);
    m_store.AddSessionProfile(profile, false);
    return OpenMadeProfile(profile, startupScript, m_store.configuration.sessionName);
}

void CMainFrame::SessionConnected(CTermoraSession* session)
{
    // The erase is both test and reset: the first connection saves the profile, later ones return
    // here, and a later close no longer deletes it.
    if (m_unconfirmedProfiles.erase(session->GetName()) == 0)
        return;
    if (const auto profile = m_store.FindSessionProfile(session->GetName())) {
        profile->Modified = true;
        m_store.SaveSessionProfiles();
    }
}

// True tells CloseSessionNow that the name was still unconfirmed, so it saves no window placement
// for it. A stored or confirmed profile gives false and is left alone.
bool CMainFrame::DropUnconfirmedProfile(const QString& name)
{
    if (m_unconfirmedProfiles.erase(name) == 0)
        return false;
    m_store.DeleteSessionProfile(name, false);
    return true;
}
