#include "orvaneftp/engine/app/CFtpDoc.h"

#include "orvaneftp/engine/transfer/CFtpDataSource.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/app/CFtpDocWindow.h"
#include "orvaneftp/engine/commands/FtpCommandSide.h"
#include "orvaneftp/engine/transfer/CFtpQueue.h"
#include "orvaneftp/engine/app/FtpUserInterface.h"
#include "orvaneftp/engine/transfer/FtpDropList.h"
#include "orvaneftp/engine/transfer/FtpMimeData.h"
#include "orvaneftp/engine/protocol/FtpRequestType.h"
#include "orvaneftp/engine/listing/RemotePath.h"
#include "orvaneftp/engine/protocol/FtpSessionState.h"
#include "orvaneftp/engine/protocol/FtpResultCode.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/MessageBox.h"
#include "orvaneftp/engine/app/FtpStringIds.h"
#include "orvaneftp/engine/app/FtpCommandIds.h"

#include <QDir>
#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>
#include <QMimeData>

#include <sys/stat.h>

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

CFtpDoc::CFtpDoc(COrvaneftpApp& app) : m_app(app), m_commands(&g_noCommandSide)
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

void CFtpDoc::FreeSessionSlot(int slot)
{
    CFtpPersistentSession& session = Session(slot);
    // A run nobody attends keeps the session file as it was: what changed came from its command
    // line or its script.
    if (!m_app.IsUnattended() && !m_app.IsHidden() && session.IsChanged()) {
        const QString question = FormatString(LoadResourceString(ftptext::SaveChangesQuestion),
                                              session.Profile().name);
        if (m_app.Ask(question, platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES)
            session.Save();
    }
    if (FtpUserInterface* windows = m_app.UserInterface())
        windows->SessionLog(slot, nullptr);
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
        SetLocalFolder(m_app.CommandLine().m_localdir);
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
        const FtpSessionState state = Session(m_activeSlot).State();
        if (state == FtpSessionState::kQuit)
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
    if (m_firstConnection && !m_app.CommandLine().m_remoteDir.isEmpty())
        session.SetRemoteFolder(m_app.CommandLine().m_remoteDir);
    if (session.Profile().localFolder.isEmpty())
        session.Profile().localFolder = m_localFolder;
    m_app.WriteFtpString(QStringLiteral("Settings"), QStringLiteral("LastSession"),
                         session.FilePath());
    if (slot == m_activeSlot)
        m_title = session.Profile().name + LoadResourceString(ftptext::ConnectingSuffix);
    if (FtpUserInterface* windows = m_app.UserInterface())
        windows->SessionLog(slot, &session.Profile().name);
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
    if (fileName.isEmpty())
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
            if (m_app.HasParentChannel()) {
                if (session.DocumentState(0) != 0)
                    ExitOnError();
                else if (scripted && !asked)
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
            UpdateViews(kHintRemote, slot);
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
                m_commands->StartScript(m_app.CommandLine().m_script, slot);
                return;
            }
            session.SetDocumentState(1, 1);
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
        m_commands->StartScript(m_app.CommandLine().m_script, m_activeSlot);
        return;
    case COrvaneftpApp::kStartParentPrompt:
        Session(m_activeSlot).SetDocumentState(1, 1);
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

// --- Local folder ----------------------------------------------------------------------------

CSortedFileList* CFtpDoc::ReadLocalListing(const QString& folder, const QString& filter)
{
    bool ascending = true;
    const int key = m_localListing != nullptr ? m_localListing->GetSortKey(ascending) : 0;
    auto* listing = new CSortedFileList;
    listing->AddRef();
    listing->ReadLocalFolder(folder, filter, key, ascending, false);
    return listing;
}

bool CFtpDoc::SetLocalFolder(const QString& folder, const QString* filter, bool force)
{
    // Only absolute local paths, tested with stat: the process's current folder stays.
    QString path = folder;
    if (path.size() > 3 && path.endsWith(QStringLiteral("*.*")))
        path.chop(3);
    if (!path.startsWith(u'/') || !COrvaneftpApp::IsFolder(path))
        return false;
    path = WithTrailingSlash(path);
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(m_localLock);
        if (m_activeSlot >= 0 && InUse(m_activeSlot)
            && (Session(m_activeSlot).Profile().optionFlags & CFtpPersistentSession::kOptionLastLocalFolder))
            Session(m_activeSlot).SetLocalFolder(path);
        if (filter != nullptr && filter->compare(m_localFilter, Qt::CaseInsensitive) != 0)
            force = true;
        if (path != m_localFolder || force) {
            m_localFolder = path;
            if (filter != nullptr) {
                m_localFilter = *filter;
                m_app.WriteFtpString(QStringLiteral("Settings"), QStringLiteral("FileFilter"),
                                     m_localFilter);
            }
            m_app.WriteFtpString(QStringLiteral("Folders"), QStringLiteral("Local"), m_localFolder);
            CSortedFileList* listing = ReadLocalListing(m_localFolder, m_localFilter);
            if (m_localListing != nullptr)
                m_localListing->Release();
            m_localListing = listing;
            changed = true;
        }
    }
    if (changed)
        UpdateViews(kHintLocal, m_activeSlot);
    return true;
}

QString CFtpDoc::GetLocalFolder(bool locked)
{
    if (!locked)
        return m_localFolder;
    std::lock_guard<std::mutex> lock(m_localLock);
    return m_localFolder;
}

CSortedFileList* CFtpDoc::GetLocalListing(QString& folder, QString& filter)
{
    std::lock_guard<std::mutex> lock(m_localLock);
    folder = m_localFolder;
    filter = m_localFilter;
    if (m_localListing != nullptr)
        m_localListing->AddRef();
    return m_localListing;
}

void CFtpDoc::SortLocalList(int key)
{
    {
        std::lock_guard<std::mutex> lock(m_localLock);
        if (m_localListing == nullptr)
            return;
        bool ascending = true;
        const int current = m_localListing->GetSortKey(ascending);
        CSortedFileList* sorted =
            m_localListing->SortedCopy(key, key != current || !ascending);
        m_localListing->Release();
        m_localListing = sorted;
    }
    UpdateViews(kHintLocal, m_activeSlot);
}

QString CFtpDoc::GetLocalFileFilter()
{
    std::lock_guard<std::mutex> lock(m_localLock);
    return m_localFilter;
}

int CFtpDoc::GetLocalSortOrder(bool& ascending)
{
    std::lock_guard<std::mutex> lock(m_localLock);
    ascending = true;
    return m_localListing != nullptr ? m_localListing->GetSortKey(ascending) : 0;
}

// --- Transfers -------------------------------------------------------------------------------

bool CFtpDoc::TransferFiles(const FtpTransferRequest& request)
{
    if (request.format == CFtpDataSource::kHdrop && !request.upload) {
        QStringList paths;
        if (!FtpDropList::ReadLocalPaths(request.list, paths))
            return false;
        CopyLocalFiles(paths, request.target, request.move);
        SetLocalFolder(GetLocalFolder(), nullptr, true);
        return true;
    }
    FtpTransferRequest queued = request;
    if (queued.slot < 0)
        queued.slot = m_activeSlot;
    if (queued.slot < 0)
        return false;
    return m_commands->TransferFiles(queued);
}

bool CFtpDoc::PasteFiles(const QString& target, bool upload, bool member)
{
    FtpUserInterface* windows = m_app.UserInterface();
    const QMimeData* data = windows != nullptr ? windows->ClipboardData() : nullptr;
    QByteArray block;
    int format = 0;
    if (!FtpMimeData::ReadList(data, block, format))
        return false;
    const bool move = FtpMimeData::DropEffect(data) == CFtpDataSource::kDropMove;
    return TransferFiles({.list = block,
                          .format = format,
                          .target = target,
                          .upload = upload,
                          .memberNames = member,
                          .move = move});
}

int CFtpDoc::CopyLocalFiles(const QStringList& paths, const QString& target, bool move)
{
    LocalCopyAnswers answers;
    answers.oneFile = paths.size() == 1 && !QFileInfo(paths.front()).isDir();
    return CopyLocalFiles(paths, target, move, answers);
}

namespace {

// Copies the file over an existing one: the copy is made beside it and takes its place only
// when whole.
bool CopyOver(const QString& source, const QString& destination)
{
    QFile in(source);
    QSaveFile out(destination);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 count = in.read(block.data(), block.size());
        if (count == 0)
            return out.commit();
        if (count < 0 || out.write(block.constData(), count) != count) {
            out.cancelWriting();
            return false;
        }
    }
}

} // namespace

int CFtpDoc::AskLocalReplace(const QString& source, const QString& destination, LocalCopyAnswers& answers)
{
    if (answers.replaceAll)
        return FtpUserInterface::kReplaceYes;
    if (answers.skipAll)
        return FtpUserInterface::kReplaceNo;
    FtpUserInterface* windows = m_app.UserInterface();
    if (windows == nullptr)
        return FtpUserInterface::kReplaceNo;
    const QFileInfo from(source);
    const QFileInfo existing(destination);
    FtpUserInterface::ReplaceQuestion question;
    question.name = from.fileName();
    question.newSize = uint64_t(from.size());
    question.newTime = from.lastModified().toSecsSinceEpoch();
    question.target = destination;
    question.existingSize = uint64_t(existing.size());
    question.existingTime = existing.lastModified().toSecsSinceEpoch();
    question.lastRecord = answers.oneFile;
    switch (windows->AskReplace(question)) {
    case FtpUserInterface::kReplaceYesToAll:
        answers.replaceAll = true;
        return FtpUserInterface::kReplaceYes;
    case FtpUserInterface::kReplaceYes:
        return FtpUserInterface::kReplaceYes;
    case FtpUserInterface::kReplaceNoToAll:
        answers.skipAll = true;
        return FtpUserInterface::kReplaceNo;
    case FtpUserInterface::kReplaceNo:
        return FtpUserInterface::kReplaceNo;
    default:
        answers.cancelled = true;
        return FtpUserInterface::kReplaceCancel;
    }
}

int CFtpDoc::CopyLocalFiles(const QStringList& paths, const QString& target, bool move,
                            LocalCopyAnswers& answers)
{
    const QString folder = WithTrailingSlash(target);
    int failed = 0;
    for (const QString& path : paths) {
        if (answers.cancelled)
            break;
        QString source = path;
        while (source.size() > 1 && source.endsWith(u'/'))
            source.chop(1);
        const QString destination = folder + QFileInfo(source).fileName();
        // Never onto itself, never into itself.
        if (QFileInfo(source).absoluteFilePath() == QFileInfo(destination).absoluteFilePath()
            || (destination + u'/').startsWith(source + u'/')) {
            ++failed;
            continue;
        }
        if (move && !QFileInfo::exists(destination) && QFile::rename(source, destination))
            continue;
        bool copied = false;
        if (QFileInfo(source).isDir()) {
            QDir().mkpath(destination);
            QStringList inner;
            const QFileInfoList entries = QDir(source).entryInfoList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QFileInfo& entry : entries)
                inner << entry.filePath();
            // A folder whose files were not all copied is not removed by a move.
            const int keptBefore = answers.kept;
            copied = CopyLocalFiles(inner, destination, false, answers) == 0 && answers.kept == keptBefore
                     && !answers.cancelled;
        } else if (QFileInfo(destination).isFile() && !QFileInfo(destination).isSymLink()) {
            const int answer = AskLocalReplace(source, destination, answers);
            if (answer == FtpUserInterface::kReplaceNo) {
                ++answers.kept; // as the user chose
                continue;
            }
            copied = answer == FtpUserInterface::kReplaceYes && CopyOver(source, destination);
        } else {
            copied = !QFileInfo::exists(destination) && QFile::copy(source, destination);
        }
        if (!copied) {
            ++failed;
            continue;
        }
        if (move) {
            if (QFileInfo(source).isDir())
                QDir(source).removeRecursively();
            else
                QFile::remove(source);
        }
    }
    return failed;
}

// --- Commands --------------------------------------------------------------------------------

void CFtpDoc::SetTransferMode(uint32_t mode)
{
    const uint32_t all = kModeAuto | kModeText | kModeBinary;
    Session(m_activeSlot).SetOptionFlags(all & ~mode, mode);
}

void CFtpDoc::NextTransferMode()
{
    const uint32_t flags = Session(m_activeSlot).Profile().optionFlags;
    if (flags & kModeAuto)
        SetTransferMode(kModeBinary);
    else if (flags & kModeText)
        SetTransferMode(kModeAuto);
    else if (flags & kModeBinary)
        SetTransferMode(kModeText);
    else
        SetTransferMode(kModeAuto); // flags without a mode: the cycle starts at its first mode
}

void CFtpDoc::TogglePassive()
{
    CFtpPersistentSession& session = Session(m_activeSlot);
    const bool on = (session.OptionWord() & CFtpPersistentSession::kOptionPassive) != 0;
    session.SetOptionWord(CFtpPersistentSession::kOptionPassive,
                          on ? 0 : CFtpPersistentSession::kOptionPassive);
}

void CFtpDoc::Disconnect()
{
    SubmitRequest(Session(m_activeSlot), CFtpRequest(Type::kQuit));
}

void CFtpDoc::Stop()
{
    m_deletions.clear();
    m_deleting = false;
    SubmitRequest(Session(m_activeSlot), CFtpRequest(Type::kStop), true);
}

void CFtpDoc::ReconnectActive()
{
    if (InUse(m_activeSlot) && !Session(m_activeSlot).IsConnected())
        ConnectSession(Session(m_activeSlot), true);
}

int CFtpDoc::ChangeRemoteFolder(const QString& folder, const QString* filter,
                                CFtpPersistentSession* session)
{
    CFtpPersistentSession& target = session != nullptr ? *session : Session(m_activeSlot);
    QString path = folder;
    path.replace(u'\\', u'/');
    if (path == target.m_currentFolder) {
        if (filter != nullptr && target.SetRemoteFolder(path, filter))
            ListRemoteFolder(path, 0, &target);
        return 0;
    }
    if (path.contains(u'/') && !path.endsWith(u'/'))
        path += u'/';
    CFtpRequest request(Type::kCwd);
    request.text = path;
    SubmitRequest(target, request);
    return 1;
}

bool CFtpDoc::ListRemoteFolder(const QString& folder, uint32_t number,
                               CFtpPersistentSession* session)
{
    CFtpPersistentSession& target = session != nullptr ? *session : Session(m_activeSlot);
    if (!InUse(int(target.Slot())))
        return false;
    CFtpRequest request(Type::kList);
    request.text = folder;
    request.number = number;
    SubmitRequest(target, request);
    return true;
}

void CFtpDoc::RefreshRemoteList()
{
    ListRemoteFolder(Session(m_activeSlot).m_currentFolder, 0);
}

void CFtpDoc::ChangeToParentFolder(int slot)
{
    const int target = slot < 0 ? m_activeSlot : slot;
    if (InUse(target))
        SubmitRequest(Session(target), CFtpRequest(Type::kCdup));
}

void CFtpDoc::MakeRemoteFolder(const QString& name)
{
    CFtpRequest request(Type::kMkd);
    request.text = name;
    SubmitRequest(Session(m_activeSlot), request);
}

void CFtpDoc::RenameRemoteFile(const QString& oldName, const QString& newName)
{
    CFtpRequest request(Type::kRename);
    request.text = oldName;
    request.text2 = newName;
    SubmitRequest(Session(m_activeSlot), request);
}

void CFtpDoc::DeleteRemoteFiles(int slot, const QList<Deletion>& list)
{
    const int target = slot < 0 ? m_activeSlot : slot;
    CFtpPersistentSession& session = Session(target);
    bool go = true;
    if (session.OptionWord() & kDeleteConfirm) {
        if (m_app.HasParentChannel() && !ScriptRuns(target)) {
            go = false;
            for (;;) {
                m_app.WriteToParent(LoadResourceString(ftptext::DeleteFileQuestion), true);
                m_app.WriteToParent(QStringLiteral("ftp> "), true);
                QString answer;
                if (!m_app.ReadFromParent(answer))
                    break;
                answer = answer.trimmed();
                if (answer.compare(QStringLiteral("Y"), Qt::CaseInsensitive) == 0) {
                    go = true;
                    break;
                }
                if (answer.compare(QStringLiteral("N"), Qt::CaseInsensitive) == 0)
                    break;
            }
        } else if (FtpUserInterface* windows = m_app.UserInterface()) {
            QStringList names;
            for (const Deletion& entry : list)
                names << entry.name;
            go = windows->ConfirmDelete(names);
        }
    } else if (session.OptionWord() & kDeleteOff) {
        // Logged: it reaches the parent, when there is one, and the session's log alike.
        session.LogLine(kLogStatus, LoadResourceString(ftptext::DeletionNotAllowed));
        go = false;
    }
    if (!go) {
        m_commands->Continue(target, 450);
        return;
    }
    m_deletions = list;
    m_deletionPosition = 0;
    m_deletionSlot = target;
    m_deleting = true;
    DeleteNextFile();
}

int CFtpDoc::DeleteNextFile()
{
    if (!m_deleting)
        return 1;
    CFtpPersistentSession& session = Session(m_deletionSlot);
    if (m_deletionPosition < m_deletions.size()) {
        const Deletion& entry = m_deletions[m_deletionPosition];
        CFtpRequest request(entry.folder ? Type::kRmd : Type::kDele);
        request.text = entry.name;
        SubmitRequest(session, request);
        return 1;
    }
    m_deletions.clear();
    m_deleting = false;
    if (session.Profile().optionFlags & CFtpPersistentSession::kOptionAutoRefresh) {
        ListRemoteFolder(session.m_currentFolder, 0, &session);
        return 0;
    }
    return 1;
}

void CFtpDoc::SetSlotListing(int slot, CSortedFileList* listing)
{
    CSortedFileList*& held = m_remoteListings[size_t(slot)];
    if (held != nullptr)
        held->Release();
    held = listing;
}

void CFtpDoc::BuildRemoteListing(int slot)
{
    SetSlotListing(slot, CSortedFileList::FromListing(Session(slot), m_app.HostTypes()));
}

void CFtpDoc::SortRemoteList(int key)
{
    CSortedFileList* listing = m_remoteListings[size_t(m_activeSlot)];
    if (listing == nullptr)
        return;
    bool ascending = true;
    const int current = listing->GetSortKey(ascending);
    SetSlotListing(m_activeSlot, listing->SortedCopy(key, key != current || !ascending));
    UpdateViews(kHintRemote, m_activeSlot);
}

QString CFtpDoc::GetRemoteFolder(int slot)
{
    const int target = slot < 0 ? m_activeSlot : slot;
    if (target < 0 || !InUse(target))
        return QString();
    return Session(target).m_currentFolder;
}

bool CFtpDoc::GetActiveSessionInfo(SessionInfo& info)
{
    if (m_activeSlot < 0 || !InUse(m_activeSlot))
        return false;
    CFtpPersistentSession& session = Session(m_activeSlot);
    info.name = session.Profile().name;
    info.host = session.Profile().host;
    info.hostType = session.Profile().hostType;
    info.folder = session.m_currentFolder;
    if (!info.folder.isEmpty() && info.hostType != 1 && info.hostType != 3)
        info.folder = WithTrailingSlash(info.folder);
    info.partitioned = info.hostType == 1
                       && (session.RuntimeFlags() & CFtpPersistentSession::kRuntimePartitioned);
    return true;
}

bool CFtpDoc::AdjustPathForMvs(QString& path)
{
    if (m_activeSlot < 0 || !InUse(m_activeSlot))
        return false;
    CFtpPersistentSession& session = Session(m_activeSlot);
    if (session.Profile().hostType != 1 || session.m_currentFolder == path)
        return false;
    path = session.m_currentFolder;
    return true;
}

bool CFtpDoc::IsActiveSessionConnected()
{
    return m_activeSlot >= 0 && InUse(m_activeSlot) && Session(m_activeSlot).IsConnected();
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

void CFtpDoc::SetCommandSide(FtpCommandSide* commands)
{
    m_commands = commands != nullptr ? commands : &g_noCommandSide;
}

bool CFtpDoc::HasCommandSide() const
{
    return m_commands != &g_noCommandSide;
}

void CFtpDoc::OpenSessionLog(int slot, const QString& name)
{
    if (FtpUserInterface* windows = m_app.UserInterface())
        windows->SessionLog(slot, &name);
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
    if (windows == nullptr || m_app.IsUnattended())
        return nullptr;
    return windows->TransferWindow(queue, request);
}
