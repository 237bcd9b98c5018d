#include "orvaneftp/engine/app/CFtpDoc.h"

#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/app/CFtpDocWindow.h"
#include "orvaneftp/engine/commands/FtpCommandSide.h"
#include "orvaneftp/engine/transfer/CFtpQueue.h"
#include "orvaneftp/engine/app/FtpUserInterface.h"
#include "orvaneftp/engine/protocol/FtpRequestType.h"
#include "orvaneftp/engine/listing/RemotePath.h"
#include "orvaneftp/engine/protocol/FtpSessionState.h"
#include "orvaneftp/engine/protocol/FtpResultCode.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/MessageBox.h"
#include "orvaneftp/engine/text/FtpStringIds.h"
#include "orvaneftp/engine/app/FtpCommandIds.h"

#include <QDir>
#include <QFileInfo>

namespace Type = FtpRequestType;

namespace {

constexpr uint32_t kFirstSessionMenuId = ftpcommand::FirstSessionEntry;

// The command side of a document that has none: no script runs, no queue either, and nothing
// goes on after a request.
class NoCommandSide : public FtpCommandSide
{
public:
    void Continue(int, int32_t) override {}
    bool ScriptRunning(int) const override { return false; }
    bool StartScript(const QString&, int) override { return false; }
    QString ScriptFileName(int) const override { return QString(); }
    void EndScript(int) override {}
    bool TransferFiles(FtpTransferRequest) override { return false; }
    bool QueueRunning(int) const override { return false; }
    void StopQueue(int) override {}
    void QueueProgress(int, uint32_t& files, uint64_t& bytes) override
    {
        files = 0;
        bytes = 0;
    }
};

NoCommandSide g_noCommandSide;

} // namespace

CFtpDoc::CFtpDoc(COrvaneftpApp& app) : m_app(app), m_commands(&g_noCommandSide), m_logFiles(app)
{
    for (int slot = 0; slot < kSlots; ++slot) {
        m_sessions[size_t(slot)] = std::make_unique<CFtpPersistentSession>(&app);
        m_sessions[size_t(slot)]->AttachToDocument(uint32_t(slot));
    }
    QString folder = app.CommandLine().m_localdir;
    if (folder.isEmpty())
        folder = app.FtpString(QStringLiteral("Folders"), QStringLiteral("Local"));
    if (folder.isEmpty() || !SetLocalFolder(folder, nullptr))
        SetLocalFolder(QDir::homePath(), nullptr);
    m_localFilter = app.FtpString(QStringLiteral("Settings"), QStringLiteral("FileFilter"),
                                  QStringLiteral("*.*"));
    SetLocalFolder(m_localFolder, &m_localFilter, true);
    m_title = LoadResourceString(ftptext::NotConnected);
}

CFtpDoc::~CFtpDoc()
{
    for (CSortedFileList*& listing : m_remoteListings) {
        if (listing != nullptr)
            listing->Release();
        listing = nullptr;
    }
    if (m_localListing != nullptr)
        m_localListing->Release();
}

// --- Slots -----------------------------------------------------------------------------------

int CFtpDoc::AllocateSessionSlot()
{
    for (int slot = 0; slot < kSlots; ++slot) {
        if (!InUse(slot)) {
            m_inUse[size_t(slot)] = true;
            // A script left on the freed slot ends: the new session never runs its lines.
            m_commands->EndScript(slot);
            return slot;
        }
    }
    return -1;
}

bool CFtpDoc::OfferToSave(int slot)
{
    CFtpPersistentSession& session = Session(slot);
    // A run nobody attends keeps the session file as it was: what changed came from its command
    // line or its script. A session without a name (a slot that only ran a script) has no file
    // to save to.
    if (Unattended(slot) || m_app.IsHidden() || !session.IsChanged() || session.Profile().name.isEmpty())
        return true;
    const QString question = FormatString(LoadResourceString(ftptext::SaveChangesQuestion),
                                          session.Profile().name);
    if (m_app.Ask(question, platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES) {
        session.SetChanged(false); // asked once
        return true;
    }
    return session.Save();
}

void CFtpDoc::FreeSessionSlot(int slot)
{
    CFtpPersistentSession& session = Session(slot);
    // A save the user asked for that failed (it said why) keeps the session in its slot, with its
    // changes.
    if (!OfferToSave(slot))
        return;
    SessionLog(slot, nullptr);
    session.ResetToDefaults();
    session.SetChanged(false);
    session.SetDocumentState(1, 0);
    m_inUse[size_t(slot)] = false;
    SetSlotListing(slot, nullptr);
}

void CFtpDoc::SetActiveSession(int slot)
{
    if (slot == m_activeSlot)
        return;
    m_activeSlot = slot;
    if (m_firstConnection && !m_app.CommandLine().m_localdir.isEmpty()) {
        // The command line's folder is this run's: the session that follows the local folder
        // takes it without the user having changed the session.
        const bool changed = slot >= 0 && InUse(slot) && Session(slot).IsChanged();
        SetLocalFolder(m_app.CommandLine().m_localdir);
        if (slot >= 0 && InUse(slot))
            Session(slot).SetChanged(changed);
    } else if (slot >= 0 && InUse(slot)) {
        CFtpPersistentSession& session = Session(slot);
        if (!session.Profile().localFolder.isEmpty())
            SetLocalFolder(session.Profile().localFolder, &session.Profile().localFilter);
    }
    if (slot >= 0)
        UpdateTitle(slot, kHintShowSlot);
}

int CFtpDoc::FirstUsedSlot() const
{
    for (int slot = 0; slot < kSlots; ++slot) {
        if (InUse(slot))
            return slot;
    }
    return -1;
}

int CFtpDoc::NeighbourUsedSlot(int slot) const
{
    for (int below = slot - 1; below >= 0; --below) {
        if (InUse(below))
            return below;
    }
    for (int above = kSlots - 1; above > slot; --above) {
        if (InUse(above))
            return above;
    }
    return -1;
}

bool CFtpDoc::HasFreeSlot() const
{
    for (int slot = 0; slot < kSlots; ++slot) {
        if (!InUse(slot))
            return true;
    }
    return false;
}

int32_t CFtpDoc::SubmitRequest(CFtpPersistentSession& session, const CFtpRequest& request,
                               bool force)
{
    return session.SubmitRequest(request, force);
}

void CFtpDoc::UpdateViews(FtpViewHint hint, int slot)
{
    m_app.UpdateViews(hint, uint32_t(slot));
}

void CFtpDoc::UpdateTitle(int slot, FtpViewHint hint)
{
    // The title tells of the shown (active) session, whichever slot changed.
    QString title;
    if (m_activeSlot >= 0 && InUse(m_activeSlot)) {
        title = GetSessionTabText(m_activeSlot);
        const CFtpPersistentSession& session = Session(m_activeSlot);
        const FtpSessionState state = session.State();
        // A login that failed leaves the session in the step it failed at, and a server that
        // ends the session leaves it in its last step, each with its connection closed: the
        // session is no longer on its way in, nor connected.
        const bool gone = !session.m_control.HasSocket() && !session.m_control.IsLookingUp();
        if (state == FtpSessionState::kQuit || (state != FtpSessionState::kIdle && gone))
            title += LoadResourceString(ftptext::DisconnectedSuffix);
        else if (IsConnecting(state))
            title += LoadResourceString(ftptext::ConnectingSuffix);
        else if (state != FtpSessionState::kIdle)
            title += QStringLiteral(" (") + LoadResourceString(ftptext::ConnectedWord) + u')';
    }
    m_title = title.isEmpty() ? LoadResourceString(ftptext::NotConnected) : title;
    UpdateViews(hint, slot);
}

// --- Connection life -------------------------------------------------------------------------

void CFtpDoc::ConnectSession(CFtpPersistentSession& session, bool quietly)
{
    const int slot = int(session.Slot());
    if (m_firstConnection && !m_app.CommandLine().m_remoteDir.isEmpty()) {
        // Likewise the command line's remote folder: where this run starts, no change of the
        // session to offer for saving, also once the server took it (a session that keeps its
        // last remote folder stores it then).
        m_commandLineFolderSlot = slot;
        m_changedBeforeCommandLine = session.IsChanged();
        session.SetRemoteFolder(m_app.CommandLine().m_remoteDir);
        session.SetChanged(m_changedBeforeCommandLine);
    }
    if (session.Profile().localFolder.isEmpty())
        session.Profile().localFolder = m_localFolder;
    m_app.WriteFtpString(QStringLiteral("Settings"), QStringLiteral("LastSession"),
                         session.FilePath());
    if (slot == m_activeSlot)
        m_title = session.Profile().name + LoadResourceString(ftptext::ConnectingSuffix);
    SessionLog(slot, &session.Profile().name);
    if (!quietly)
        UpdateViews(kHintClearLog, slot);
    m_firstConnection = false;
    SubmitRequest(session, CFtpRequest(quietly ? Type::kConnectForParked : Type::kConnect));
}

bool CFtpDoc::CloseSession(int slot, bool exitWhenLast)
{
    CFtpPersistentSession& session = Session(slot);
    if (session.m_control.HasSocket()) {
        SubmitRequest(session, CFtpRequest(Type::kClose));
        return false;
    }
    FreeSessionSlot(slot);
    if (InUse(slot)) {
        UpdateTitle(slot, kHintShowSlot); // its save failed: the session stays
        return true;
    }
    if (m_app.HasParentChannel()) {
        if (exitWhenLast && FirstUsedSlot() < 0) {
            PostCommand(kCommandExit);
            return false;
        }
        return true;
    }
    const QString empty;
    SetLocalFolder(m_localFolder, &empty);
    if (slot == m_activeSlot) {
        const int neighbour = NeighbourUsedSlot(slot);
        if (neighbour >= 0)
            SetActiveSession(neighbour);
    }
    UpdateTitle(slot, kHintRemote);
    return true;
}

bool CFtpDoc::OnOpenDocument(const QString& path)
{
    const int previous = m_activeSlot;
    const int slot = AllocateSessionSlot();
    if (slot < 0)
        return false;
    m_activeSlot = -1;
    CFtpPersistentSession& session = Session(slot);
    if (!session.Load(path)) {
        FreeSessionSlot(slot);
        m_activeSlot = -1;
        SetActiveSession(previous);
        return false;
    }
    if (path == m_app.CommandLine().m_session && !m_app.SessionPassword().isEmpty())
        session.SetPassword(m_app.SessionPassword());
    SetActiveSession(slot);
    m_app.AddRecentSession(path, session.Profile().name);
    return true;
}

bool CFtpDoc::OnRecentSession(uint32_t command)
{
    const QString fileName = m_app.GetRecentSessionText(command);
    // Without a Sessions folder (none was left at start) there is no file to open.
    if (fileName.isEmpty() || m_app.SessionsFolder().isEmpty())
        return false;
    // The entry names a file of the Sessions folder; a folder part in the setting is not followed.
    const QString path = QDir(m_app.SessionsFolder()).filePath(QFileInfo(fileName).fileName());
    if (!HasFreeSlot())
        return false;
    if (!OnOpenDocument(path)) {
        m_app.RemoveRecentSession(command);
        return false;
    }
    ConnectSession(Session(m_activeSlot), false);
    return true;
}

void CFtpDoc::ExitOnError()
{
    // A parent's run would otherwise wait for an answer that never comes; a person at the window
    // reads the error in the log and goes on.
    if (!m_app.HasParentChannel())
        return;
    m_app.SetExitCode(99);
    PostCommand(kCommandExit);
}

void CFtpDoc::PostCommand(uint32_t command)
{
    platform::MessageWindow::postMessage(m_app.MainWindow(), CFtpDocWindow::kMsgCommand, command, 0);
}

// --- Engine messages -------------------------------------------------------------------------

void CFtpDoc::OnRequestComplete(int slot, CFtpPersistentSession* reported)
{
    if (slot < 0 || slot >= kSlots || reported != &Session(slot))
        return;
    CFtpPersistentSession& session = *reported;
    session.ClearBusy();
    const int32_t type = session.CurrentRequest().type;
    const int32_t code = session.Result();
    if (slot == m_commandLineFolderSlot && (type == Type::kCwd || code < 200 || code > 299)) {
        m_commandLineFolderSlot = -1;
        if (type == Type::kCwd)
            session.SetChanged(m_changedBeforeCommandLine);
    }

    if ((type == Type::kDele || type == Type::kRmd) && m_deleting && slot == m_deletionSlot) {
        ++m_deletionPosition;
        if (DeleteNextFile() == 0)
            return;
    }
    if (code < 200 || code > 299) {
        if (code == FtpResultCode::kConnectionClosed) {
            // The session closed at its own request ("bye", "quit", "close"), or the connection
            // was lost.
            const bool asked = session.State() == FtpSessionState::kCloseConnection;
            const bool scripted = ScriptRuns(slot);
            // The session a parent's run was started for closed before it was opened (its login
            // failed, or its server could not be reached): the run ends, failed.
            const bool unopened = session.DocumentState(0) != 0 && m_app.HasParentChannel();
            if (unopened) {
                session.LogLine(kLogError,
                                LoadResourceString(ftptext::RunEndsNotLoggedIn).arg(session.Profile().name));
                ExitOnError();
            }
            if (m_app.HasParentChannel()) {
                if (!unopened && scripted && !asked)
                    m_app.SetExitCode(1);
                const bool goesOn = CloseSession(slot, true);
                UpdateTitle(slot, kHintRemote);
                if (goesOn && asked && scripted)
                    m_commands->Continue(slot, FtpResultCode::kSuccess);
                return;
            }
            if (asked) {
                CloseSession(slot, true);
                UpdateTitle(slot, kHintRemote);
                // A script's remaining lines run after its "bye".
                if (scripted)
                    m_commands->Continue(slot, FtpResultCode::kSuccess);
                return;
            }
            UpdateTitle(slot, kHintRemote);
        }
        ShowPrompt(slot);
        return;
    }
    switch (type) {
    case Type::kConnect:
    case Type::kConnectForParked:
        if (slot == m_activeSlot)
            m_title = session.Profile().name + QStringLiteral(" (")
                      + LoadResourceString(ftptext::ConnectedWord) + u')';
        if (type == Type::kConnectForParked && !session.m_currentFolder.isEmpty()) {
            // Back in the folder it was in: what it showed is from before, and the server lists
            // the folder again.
            SetSlotListing(slot, nullptr);
            ListRemoteFolder(session.m_currentFolder, 0, &session);
        } else {
            if (!session.Profile().remoteFolder.isEmpty())
                ChangeRemoteFolder(session.Profile().remoteFolder, nullptr, &session);
            else
                SubmitRequest(session, CFtpRequest(Type::kPwd));
            if (type == Type::kConnect && !session.Profile().localFolder.isEmpty())
                SetLocalFolder(session.Profile().localFolder);
        }
        return;
    case Type::kPwd:
    case Type::kCwd:
    case Type::kCdup:
        if (ScriptRuns(slot))
            break;
        ListRemoteFolder(session.m_currentFolder, 1, &session);
        return;
    case Type::kList:
        BuildRemoteListing(slot);
        UpdateViews(kHintRemote, slot);
        if (session.DocumentState(0) != 0) {
            // The session of the Session switch: its script, else the parent's prompt.
            session.SetDocumentState(0, 0);
            if (HasCommandSide() && !m_app.CommandLine().m_script.isEmpty()) {
                StartCommandLineScript(slot);
                return;
            }
            TakeParentPrompt(slot);
        }
        // After a fresh connect the session's own script runs, once.
        if (HasCommandSide() && !session.Profile().scriptFile.isEmpty() && !ScriptRuns(slot)
            && (session.RuntimeFlags() & CFtpPersistentSession::kRuntimeFreshConnect)) {
            m_commands->StartScript(session.Profile().scriptFile, slot);
            return;
        }
        ShowPrompt(slot);
        return;
    case Type::kRename:
        if (!(session.Profile().optionFlags & CFtpPersistentSession::kOptionAutoRefresh))
            break;
        [[fallthrough]];
    case Type::kMkd:
        ListRemoteFolder(session.m_currentFolder, 0, &session);
        return;
    default:
        break;
    }
    ShowPrompt(slot);
}

void CFtpDoc::OnConnectionLost(int slot, CFtpPersistentSession* reported)
{
    if (slot < 0 || slot >= kSlots || reported != &Session(slot) || !InUse(slot))
        return;
    UpdateTitle(slot, kHintRemote);
}

void CFtpDoc::ShowPrompt(int slot)
{
    m_commands->Continue(slot, Session(slot).Result());
}

void CFtpDoc::OnDriveChanged(int drive, const QString& mountPoint)
{
    // Under the local lock, like every other change of the local listing.
    {
        std::lock_guard<std::mutex> lock(m_localLock);
        if (!m_localFolder.startsWith(WithTrailingSlash(mountPoint)) && m_localFolder != WithTrailingSlash(mountPoint))
            return;
        bool ascending = true;
        const int key = m_localListing != nullptr ? m_localListing->GetSortKey(ascending) : 0;
        auto* listing = new CSortedFileList;
        listing->AddRef();
        listing->ReadLocalFolder(m_localFolder, m_localFilter, key, ascending, false);
        if (m_localListing != nullptr)
            m_localListing->Release();
        m_localListing = listing;
    }
    UpdateViews(kHintDriveChanged, drive);
}

void CFtpDoc::OnStartupAction(int action, const QString& address)
{
    switch (action) {
    case COrvaneftpApp::kStartSession:
        if (InUse(m_activeSlot)) {
            Session(m_activeSlot).SetDocumentState(0, 1);
            ConnectSession(Session(m_activeSlot), false);
        }
        return;
    case COrvaneftpApp::kStartScript:
        // At start the active slot is the one a file named on the command line opened, else the
        // first free one, where a script without a session runs.
        StartCommandLineScript(m_activeSlot);
        return;
    case COrvaneftpApp::kStartParentPrompt:
        TakeParentPrompt(m_activeSlot);
        ShowPrompt(m_activeSlot);
        return;
    case COrvaneftpApp::kStartAddress: {
        const int slot = AllocateSessionSlot();
        if (slot < 0)
            return;
        m_activeSlot = -1;
        SetActiveSession(slot);
        Session(slot).SetQuickConnect(address);
        ConnectSession(Session(slot), false);
        return;
    }
    case COrvaneftpApp::kStartSessions:
        ConnectStartupSessions();
        return;
    default:
        return;
    }
}

void CFtpDoc::ConnectStartupSessions()
{
    const QStringList names =
        m_app.FtpString(QStringLiteral("Options"), QStringLiteral("ConnectSessions"))
            .split(u';', Qt::SkipEmptyParts);
    for (const QString& name : names) {
        const int previous = m_activeSlot;
        const int slot = AllocateSessionSlot();
        if (slot < 0)
            return;
        m_activeSlot = -1;
        SetActiveSession(slot);
        CFtpPersistentSession& session = Session(slot);
        const bool loaded = session.Load(name);
        const bool connect =
            (session.Profile().optionFlags & CFtpPersistentSession::kOptionConnectAtStartup) != 0;
        if (loaded && connect) {
            ConnectSession(session, false);
            continue;
        }
        if (!connect)
            SetStartupSession(name, true);
        FreeSessionSlot(slot);
        m_activeSlot = -1;
        SetActiveSession(previous);
        return;
    }
}

void CFtpDoc::SetStartupSession(const QString& name, bool remove)
{
    QStringList names =
        m_app.FtpString(QStringLiteral("Options"), QStringLiteral("ConnectSessions"))
            .split(u';', Qt::SkipEmptyParts);
    names.removeAll(name);
    if (!remove)
        names << name;
    m_app.WriteFtpString(QStringLiteral("Options"), QStringLiteral("ConnectSessions"),
                         names.join(u';'));
}

void CFtpDoc::OnTimerTick(uint32_t now)
{
    for (int slot = 0; slot < kSlots; ++slot) {
        CFtpPersistentSession& session = Session(slot);
        // An open socket or a look-up still running: a look-up that hangs gets its time-out and
        // retries as a connect does.
        if (session.m_control.HasSocket() || session.m_control.IsLookingUp())
            session.CheckTimeouts(now);
    }
}

// --- Texts -----------------------------------------------------------------------------------

CSortedFileList* CFtpDoc::GetSessionListing(int slot)
{
    CSortedFileList* listing = InUse(slot) ? m_remoteListings[size_t(slot)] : nullptr;
    if (listing != nullptr)
        listing->AddRef();
    return listing;
}

QString CFtpDoc::GetTransferModeText()
{
    const uint32_t flags = Session(m_activeSlot).Profile().optionFlags;
    QString text = LoadResourceString(ftptext::TransferMode);
    if (flags & kModeAuto)
        text += QStringLiteral(" (Automatic)");
    else if (flags & kModeText)
        text += QStringLiteral(" (Text)");
    else if (flags & kModeBinary)
        text += QStringLiteral(" (Binary)");
    return text;
}

QString CFtpDoc::GetSessionTabText(int slot)
{
    if (!InUse(slot))
        return QString();
    if (!Session(slot).Profile().name.isEmpty())
        return Session(slot).Profile().name;
    const QString script = m_commands->ScriptFileName(slot);
    return script.isEmpty() ? QString() : LoadResourceString(ftptext::ScriptLabel) + u' ' + script;
}

QString CFtpDoc::StatusModeText()
{
    const uint32_t flags = Session(m_activeSlot).Profile().optionFlags;
    if (flags & kModeAuto)
        return QStringLiteral("Auto");
    if (flags & kModeText)
        return QStringLiteral("Text");
    if (flags & kModeBinary)
        return QStringLiteral("Binary");
    return QString();
}

QString CFtpDoc::StatusPassiveText()
{
    return (Session(m_activeSlot).OptionWord() & CFtpPersistentSession::kOptionPassive)
               ? QStringLiteral("PASV")
               : QString();
}

QString CFtpDoc::StatusRestartText()
{
    return (Session(m_activeSlot).RuntimeFlags() & CFtpPersistentSession::kRuntimeRestartPossible)
               ? LoadResourceString(ftptext::Restart)
               : QString();
}

QString CFtpDoc::StatusBytesText()
{
    const uint64_t count = Session(m_activeSlot).m_receivedBytes;
    return count != 0 ? QString::number(count) : QString();
}

QStringList CFtpDoc::SessionsMenuItems() const
{
    QStringList items;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (InUse(slot))
            items << QStringLiteral("&%1 %2")
                         .arg(items.size() + 1)
                         .arg(m_sessions[size_t(slot)]->Profile().name);
    }
    return items;
}

int CFtpDoc::SlotOfSessionsMenuId(uint32_t id) const
{
    uint32_t number = kFirstSessionMenuId;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (!InUse(slot))
            continue;
        if (number == id)
            return slot;
        ++number;
    }
    return -1;
}

// --- The command side ------------------------------------------------------------------------

void CFtpDoc::SetCommandSide(FtpCommandSide& commands)
{
    m_commands = &commands;
}

void CFtpDoc::DetachCommandSide(FtpCommandSide& commands)
{
    if (m_commands == &commands)
        m_commands = &g_noCommandSide;
}

bool CFtpDoc::HasCommandSide() const
{
    return m_commands != &g_noCommandSide;
}

void CFtpDoc::OpenSessionLog(int slot, const QString& name)
{
    SessionLog(slot, &name);
}

void CFtpDoc::SessionLog(int slot, const QString* name)
{
    PassOnLogLines(slot);
    if (name == nullptr) {
        m_logFiles.Close(slot);
        return;
    }
    QString failure;
    if (m_logFiles.Open(slot, *name, failure) || failure.isEmpty())
        return;
    // A run nobody watches (a parent's, a hidden one, the command line's script on its session)
    // says it in the output log, and so on the parent channel or on standard error: a box would
    // hold the run until someone answered it.
    const bool commandLineScript = (slot == m_unattendedSlot || Session(slot).DocumentState(0) != 0)
                                   && !m_app.CommandLine().m_script.isEmpty();
    if (m_app.HasParentChannel() || m_app.IsHidden() || commandLineScript) {
        Session(slot).LogLine(kLogError, failure);
        if (!m_app.HasParentChannel())
            m_app.WriteToStandardError(failure);
    } else {
        m_app.ReportError(failure);
    }
}

void CFtpDoc::PassOnLogLines(int slot)
{
    for (const auto& [kind, text] : Session(slot).TakeLogLines()) {
        m_app.WriteToParent(text, true);
        m_logFiles.Write(text, slot);
        if (FtpUserInterface* windows = m_app.UserInterface())
            windows->LogLine(kind, slot, text);
    }
}

void CFtpDoc::PassOnLogLines()
{
    for (int slot = 0; slot < kSlots; ++slot)
        PassOnLogLines(slot);
}

void CFtpDoc::StartCommandLineScript(int slot)
{
    // The slot is the run's from its start: the log the script's own slot opens is unattended
    // too.
    m_unattendedSlot = slot;
    if (!m_commands->StartScript(m_app.CommandLine().m_script, slot))
        m_unattendedSlot = -1;
}

void CFtpDoc::ScriptEnded(int slot)
{
    // The command line's script is over: what comes after it is the user's. What the command
    // line and the script changed in the session stays out of its file, as it would have: the
    // save question at its close is for the user's own changes.
    if (slot != m_unattendedSlot)
        return;
    m_unattendedSlot = -1;
    Session(slot).SetChanged(false);
}

void CFtpDoc::TakeParentPrompt(int slot)
{
    // A session that owned a prompt nobody reads would take no refresh after its transfers: the
    // prompt's next line is what follows them.
    if (m_app.HasParentChannel())
        Session(slot).SetDocumentState(1, 1);
}

bool CFtpDoc::Unattended(int slot) const
{
    return m_app.HasParentChannel() || (slot >= 0 && slot == m_unattendedSlot);
}

const QString& CFtpDoc::ScriptsFolder() const
{
    return m_app.ScriptsFolder();
}

bool CFtpDoc::HasParentChannel()
{
    return m_app.HasParentChannel();
}

bool CFtpDoc::ReadFromParent(QString& line)
{
    return m_app.ReadFromParent(line);
}

void CFtpDoc::ReportError(const QString& text)
{
    m_app.ReportError(text);
}

void CFtpDoc::Exit(int code)
{
    m_app.SetExitCode(code);
    PostCommand(kCommandExit);
}

std::unique_ptr<CFtpQueue> CFtpDoc::MakeQueue(CFtpPersistentSession& session)
{
    return std::make_unique<CFtpQueue>(m_app, session);
}

std::unique_ptr<FtpTransferWindow> CFtpDoc::TransferWindow(CFtpQueue& queue,
                                                           const FtpTransferRequest& request)
{
    // A run nobody attends transfers in the background: a failure goes to the log and to the
    // script, not to a question.
    FtpUserInterface* windows = m_app.UserInterface();
    if (windows == nullptr || Unattended(request.slot))
        return nullptr;
    return windows->TransferWindow(queue, request);
}
