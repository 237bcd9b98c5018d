/*
 * Runs typed and scripted FTP commands for a fixed set of session slots, each with its own queue,
 * script and waiting "get". ExecuteCommand carries out one parsed command and tells through
 * command.finished whether the next may follow at once; a command that sent a request or started a
 * transfer leaves the next one to the end of that work. Continue is the joint between the two: it
 * posts one step per slot to the event loop, which first takes up a waiting "get" and then goes on
 * with the script or the parent's prompt. Since each script line starts from the event loop, a
 * long script does not nest calls.
 */
#include "orvaneftp/engine/commands/CFtpCommandRunner.h"

#include "orvaneftp/engine/transfer/CFtpDataSource.h"
#include "orvaneftp/engine/commands/FtpCommandDocument.h"
#include "orvaneftp/engine/commands/FtpCommandHelp.h"
#include "orvaneftp/engine/commands/FtpTransferWindow.h"
#include "orvaneftp/engine/commands/RequireGuiThread.h"
#include "orvaneftp/engine/transfer/FtpDropList.h"
#include "orvaneftp/engine/protocol/FtpRequestType.h"
#include "orvaneftp/engine/listing/RemotePath.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "orvaneftp/engine/text/FtpStringIds.h"

#include <QDir>
#include <QProcess>

#include <cstring>
#include <utility>

namespace Cmd = FtpCommandLine;
namespace Type = FtpRequestType;

namespace {

// Tested against the profile's optionFlags in TransferFiles, one bit for each direction: when it
// is set, the transfer runs without a window.
constexpr uint32_t kOptionQuietDownload = 0x200;
constexpr uint32_t kOptionQuietUpload = 0x20000;


} // namespace

CFtpCommandRunner::CFtpCommandRunner(FtpCommandDocument& doc) : m_doc(doc)
{
    for (int slot = 0; slot < kSlots; ++slot) {
        m_queues[size_t(slot)] = doc.MakeQueue(doc.Session(slot));
        m_queues[size_t(slot)]->onRunEnded = [this, slot](int32_t worst) { OnRunEnded(slot, worst); };
        // A script asks only whether the name is there, so no item is filled in. With mayList the
        // answer can be kListing, and the lookup has to be repeated once that listing has ended.
        m_scripts[size_t(slot)].lookUpRemoteName = [this, slot](const QString& name, bool mayList) {
            return LookUpRemoteName(slot, name, nullptr, mayList);
        };
    }
    // Done after the loop, so the document gets a command side whose slots all have their queue
    // and callbacks.
    doc.SetCommandSide(*this);
    // With m_context as the receiver, the tick no longer calls in here once that object is gone.
    QObject::connect(&m_tick, &QTimer::timeout, &m_context, [this] { OnTimerTick(); });
    m_tick.start(1000);
}

CFtpCommandRunner::~CFtpCommandRunner()
{
    m_doc.DetachCommandSide(*this);
}

QString CFtpCommandRunner::ScriptFileName(int slot) const
{
    return ScriptRunning(slot) ? m_scripts[size_t(slot)].FileName() : QString();
}

// Queued even when called on m_context's own thread: the work runs after the caller has returned
// to the event loop, and is dropped if m_context is destroyed first.
void CFtpCommandRunner::Later(std::function<void()> work)
{
    QMetaObject::invokeMethod(&m_context, std::move(work), Qt::QueuedConnection);
}

// True only for the result 200. The commands set finished to the opposite: a request that was not
// taken has no end that could continue the script or the prompt.
bool CFtpCommandRunner::Submit(int slot, int32_t type, const QString& text, const QString& text2)
{
    CFtpRequest request(type);
    request.text = text;
    request.text2 = text2;
    return m_doc.SubmitRequest(m_doc.Session(slot), request) == 200;
}

// --- Commands ------------------------------------------------------------------------------------

void CFtpCommandRunner::ExecuteCommand(int slot, FtpParsedCommand& command, QString& message)
{
    message.clear();
    CFtpPersistentSession& session = m_doc.Session(slot);
    const QString& first = command.arguments[0];
    const bool inUse = m_doc.InUse(slot);
    switch (command.index) {
    case Cmd::kShell:
        RunLocalCommand(first, message);
        break;
    case Cmd::kHelpList:
        FtpCommandHelp::ShowCommandList(session);
        break;
    case Cmd::kAscii:
    case Cmd::kAuto:
    case Cmd::kBinary: {
        const uint32_t mode = command.index == Cmd::kAscii  ? CFtpPersistentSession::kOptionTransferAscii
                              : command.index == Cmd::kAuto ? CFtpPersistentSession::kOptionTransferAuto
                                                            : CFtpPersistentSession::kOptionTransferBinary;
        session.SetOptionFlags(CFtpPersistentSession::kOptionTransferAuto | CFtpPersistentSession::kOptionTransferAscii
                                   | CFtpPersistentSession::kOptionTransferBinary,
                               mode);
        message = LoadResourceString(ftptext::TransferModeSet)
                  + (command.index == Cmd::kAscii  ? QStringLiteral("ASCII")
                     : command.index == Cmd::kAuto ? QStringLiteral("AUTO")
                                                   : QStringLiteral("BINARY"));
        break;
    }
    case Cmd::kBye:
    case Cmd::kQuit:
        command.finished = m_doc.CloseSession(slot, true);
        break;
    case Cmd::kClose:
        command.finished = m_doc.CloseSession(slot, false);
        break;
    case Cmd::kCd:
        // The current folder, or an unused slot: nothing is sent, so nothing would continue.
        command.finished = !inUse || m_doc.ChangeRemoteFolder(first, nullptr, &session) == 0;
        break;
    case Cmd::kDelete:
        if (!inUse)
            command.finished = true;
        else
            m_doc.DeleteRemoteFile(slot, first);
        break;
    case Cmd::kDir:
    case Cmd::kLs:
        // A listing that did not start counts as finished, as there is no end to wait for.
        command.finished = !inUse || !m_doc.ListRemoteFolder(session.m_currentFolder, 0, &session);
        break;
    case Cmd::kDisconnect:
        command.finished = !inUse || !Submit(slot, Type::kQuit, QString());
        break;
    case Cmd::kExit:
        m_doc.Exit(first.toInt());
        break;
    case Cmd::kGet:
        Download(slot, first, command.finished);
        break;
    case Cmd::kLcd: {
        // An absolute name replaces the local folder, a relative one is resolved against it: from
        // "/home/a", "../b" gives "/home/b".
        const QString folder =
            QDir::cleanPath(QDir(m_doc.GetLocalFolder()).absoluteFilePath(first));
        // An empty name would resolve to the folder already set, so it is reported as not changed
        // without being tried.
        const bool changed = !first.isEmpty() && m_doc.SetLocalFolder(folder);
        message = LoadResourceString(changed ? ftptext::LocalFolderChanged : ftptext::LocalFolderNotChanged) + first + u'\'';
        break;
    }
    case Cmd::kLiteral:
        command.finished = !inUse || !Submit(slot, Type::kLiteral, first);
        break;
    case Cmd::kMkdir:
        command.finished = !inUse || !Submit(slot, Type::kMkd, first);
        break;
    case Cmd::kPut:
        Upload(slot, first, command.finished);
        break;
    case Cmd::kRename:
        command.finished = !inUse || !Submit(slot, Type::kRename, first, command.arguments[1]);
        break;
    case Cmd::kRmdir:
        command.finished = !inUse || !Submit(slot, Type::kRmd, first);
        break;
    case Cmd::kSet:
        FtpCommandHelp::SetCommand(command, session, message);
        break;
    default:
        break;
    }
    // RunCommandPrompt and RunNextScriptCommand do not log the message themselves, so this is
    // where it reaches the session's output.
    if (command.finished && !message.isEmpty())
        session.LogLine(kLogStatus, message);
}

void CFtpCommandRunner::RunLocalCommand(const QString& text, QString& message)
{
    if (text.isEmpty())
        return;
    QProcess process;
    // The command's output goes straight to this program's own standard output and error, not
    // through the session's log.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setWorkingDirectory(m_doc.GetLocalFolder());
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), text});
    if (!process.waitForStarted()) {
        message = LoadResourceString(ftptext::ShellNotFound);
        return;
    }
    // Waits without a time limit and blocks the calling thread, so the next script line or prompt
    // comes only after the command has ended.
    process.waitForFinished(-1);
    // A command that crashed has no usable exit code and counts as failed with 1.
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 1;
    if (code != 0)
        message = FormatString(LoadResourceString(ftptext::ShellCommandFailed), QString::fromLocal8Bit(std::strerror(code)));
}

// Each early return leaves finished true, so a "get" that starts nothing does not hold up the
// script. It is false while a listing or the transfer itself is under way.
void CFtpCommandRunner::Download(int slot, const QString& name, bool& finished, bool mayList)
{
    finished = true;
    if (!m_doc.InUse(slot) || name.isEmpty())
        return;
    CFtpPersistentSession& session = m_doc.Session(slot);
    // A folder comes as a folder, a file with its size and time.
    CFileListItem item;
    const CScriptFile::Lookup lookup = LookUpRemoteName(slot, name, &item, mayList);
    if (lookup == CScriptFile::Lookup::kListing) {
        // TakeUpPendingGet calls Download again with this name when the listing has ended.
        m_pendingGets[size_t(slot)] = name;
        finished = false;
        return;
    }
    // A name that was not found is still asked for, with size, time and attributes 0: the listing
    // may be of another folder or missing, and the server has the last word.
    const bool known = lookup == CScriptFile::Lookup::kFound;
    // A current folder the server named relatively (a "cd" without a leading "/") is the
    // server's working folder: the name alone is found there.
    const QString folder = session.m_currentFolder.startsWith(u'/') ? session.m_currentFolder : QString();
    // In "/pub" the name "a.txt" becomes "/pub/a.txt", while "/etc/motd" stays as it is.
    const QString path = name.startsWith(u'/') ? name : WithTrailingSlash(folder) + name;
    const uint64_t size = known ? item.Size : 0;
    CFtpDataSource source;
    // The 64-bit size is passed as two halves, low one first: 5368709120 bytes go as 0x40000000
    // and 1.
    if (!source.AddRemoteFile(session.Profile().name, session.Profile().host, path, uint32_t(size & 0xFFFFFFFFu),
                              uint32_t(size >> 32), known ? item.Attributes : 0,
                              known ? item.Modified : 0,
                              known && (item.DateFlags & CFileListItem::kLocalDateFlags),
                              CFtpDataSource::kDropCopy))
        return;
    finished = !TransferFiles({.slot = slot,
                               .list = source.RenderData(CFtpDataSource::kFtpDropFiles),
                               .format = CFtpDataSource::kFtpDropFiles,
                               .target = m_doc.GetLocalFolder(),
                               .byCommand = true});
}

// Looks the name up in the slot's listing and fills item when it is found. With mayList an idle
// session may start a listing of its current folder instead; the answer is then kListing and the
// caller has to ask again later.
CScriptFile::Lookup CFtpCommandRunner::LookUpRemoteName(int slot, const QString& name,
                                                        CFileListItem* item, bool mayList)
{
    using Lookup = CScriptFile::Lookup;
    if (!m_doc.InUse(slot))
        return Lookup::kUnlisted;
    CFtpPersistentSession& session = m_doc.Session(slot);
    bool listed = false;
    bool found = false;
    if (CSortedFileList* listing = m_doc.GetSessionListing(slot)) {
        listed = m_doc.ListingShowsCurrentFolder(slot);
        QString key = name;
        // The listing counts only when it shows the current folder; a file of the same name in
        // another folder would give the wrong size and time.
        found = listed && listing->Find(key, item) >= 0;
        // The listing is handed out with a reference that has to be given back, found or not.
        listing->Release();
    }
    if (found)
        return Lookup::kFound;
    // A name the listing of the current folder does not hold (a "cd" lists nothing) is looked up
    // in that folder first, once.
    if (mayList && !name.contains(u'/') && !session.IsBusy() && !Queue(slot).IsRunning()
        && m_doc.ListRemoteFolder(session.m_currentFolder, 0, &session))
        return Lookup::kListing;
    // kMissing says that the current folder's listing lacks the name, kUnlisted that there is no
    // such listing to tell by.
    return listed ? Lookup::kMissing : Lookup::kUnlisted;
}

// True lets the continuation go on with the script or prompt: nothing was waiting, or the "get"
// came to nothing. False means that a listing or the transfer still runs and its end has to
// continue the slot.
bool CFtpCommandRunner::TakeUpPendingGet(int slot)
{
    QString& pending = m_pendingGets[size_t(slot)];
    // The listing it waits for still runs, and its end comes here again.
    if (pending.isEmpty() || m_doc.Session(slot).IsBusy())
        return pending.isEmpty();
    // Emptied before the download starts, so a further continuation cannot start the same "get"
    // twice.
    const QString name = std::exchange(pending, QString());
    if (!ScriptRunning(slot) && m_doc.Session(slot).DocumentState(1) == 0)
        return true; // the script that asked for it ended meanwhile
    bool finished = true;
    // Listing is not allowed this time: a name still not found would otherwise ask for one listing
    // after another.
    Download(slot, name, finished, false);
    return finished;
}

void CFtpCommandRunner::Upload(int slot, const QString& name, bool& finished)
{
    finished = true;
    if (!m_doc.InUse(slot) || name.isEmpty())
        return;
    CFtpPersistentSession& session = m_doc.Session(slot);
    // The name is appended without a separator, so this relies on GetLocalFolder ending in "/".
    const QString path = name.startsWith(u'/') ? name : m_doc.GetLocalFolder() + name;
    CFtpDataSource source;
    if (!source.AddLocalFile(path, CFtpDataSource::kDropCopy))
        return;
    // For host types 1 and 3 the current folder is used just as the session holds it, without a
    // slash added. For the others a folder not starting with "/" is replaced by an empty one
    // before the slash rule applies.
    QString target = session.m_currentFolder.startsWith(u'/') || session.Profile().hostType == 1
                             || session.Profile().hostType == 3
                         ? session.m_currentFolder
                         : QString();
    if (session.Profile().hostType != 1 && session.Profile().hostType != 3)
        target = WithTrailingSlash(target);
    finished = !TransferFiles({.slot = slot,
                               .list = source.RenderData(CFtpDataSource::kHdrop),
                               .format = CFtpDataSource::kHdrop,
                               .target = target,
                               .upload = true,
                               .byCommand = true});
}

// With two sessions to the same host the active one wins, then the lowest slot. The host must
// match exactly, case included; -1 means that no slot in use has it.
int CFtpCommandRunner::FindSessionByHost(const QString& host)
{
    const int active = m_doc.ActiveSlot();
    if (active >= 0 && m_doc.InUse(active) && m_doc.Session(active).Profile().host == host)
        return active;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (m_doc.InUse(slot) && m_doc.Session(slot).Profile().host == host)
            return slot;
    }
    return -1;
}

// Starts a download from a list of remote files or an upload from a list of local ones. True means
// that the queue was given the request, not that the files arrived; how the run went comes to
// OnRunEnded.
bool CFtpCommandRunner::TransferFiles(FtpTransferRequest request)
{
    // Checked first because the slot indexes the queues and sessions below.
    if (request.slot < 0 || request.slot >= kSlots)
        return false;
    int queueSlot = request.slot;
    uint32_t quietBit = kOptionQuietUpload;
    if (request.format == CFtpDataSource::kFtpDropFiles) {
        FtpDropList::RemoteList remote;
        if (!FtpDropList::ReadRemoteFiles(request.list, remote))
            return false;
        // A remote list names its host, and the session is chosen by that: the slot the request
        // came with is replaced.
        queueSlot = FindSessionByHost(remote.host);
        if (queueSlot < 0) {
            m_doc.ReportError(FormatString(LoadResourceString(ftptext::NoSessionToHost), remote.host));
            return false;
        }
        quietBit = kOptionQuietDownload;
        request.upload = false;
    } else if (request.format != CFtpDataSource::kHdrop || !request.upload) {
        return false; // local copies belong to the file panes
    }
    request.slot = queueSlot;
    CFtpQueue& queue = Queue(queueSlot);
    CFtpPersistentSession& session = m_doc.Session(queueSlot);
    // A quiet transfer, or one added to a run that goes on, has no window of its own.
    std::unique_ptr<FtpTransferWindow> window;
    if (!(session.Profile().optionFlags & quietBit) && !queue.IsRunning()) {
        RequireGuiThread("A foreground transfer started");
        window = m_doc.TransferWindow(queue, request);
    }
    // The queue gets only a plain pointer. The window stays owned here, and ShowUntilEnded keeps
    // this call from returning, and so from destroying it, while the run goes on.
    queue.Start(request, window.get());
    if (window != nullptr)
        window->ShowUntilEnded();
    return true;
}

// Brings both sides up to date after a run and then continues the slot, with worst as the result
// the next script line sees. The remote refresh is left out for a script or a prompting session:
// they go on with their next command, which a listing under way would hold up.
void CFtpCommandRunner::OnRunEnded(int slot, int32_t worst)
{
    CFtpPersistentSession& session = m_doc.Session(slot);
    m_doc.SetLocalFolder(m_doc.GetLocalFolder(), nullptr, true);
    // A connection lost or given up during the run: the title says so, as for an idle session.
    if (m_doc.InUse(slot))
        m_doc.UpdateTitle(slot, kHintRemote);
    // The remote list shows what the run left on the server, a cut or stopped file's part too;
    // a session whose connection the run lost stays disconnected (the refresh would log in
    // again unasked).
    if (Queue(slot).RefreshRemote() && m_doc.InUse(slot) && session.IsConnected()
        && (session.Profile().optionFlags & CFtpPersistentSession::kOptionAutoRefresh)
        && !ScriptRunning(slot) && session.DocumentState(1) == 0)
        m_doc.ListRemoteFolder(session.m_currentFolder, 0, &session);
    Continue(slot, worst);
}

// --- Prompt and scripts --------------------------------------------------------------------------

void CFtpCommandRunner::Continue(int slot, int32_t result)
{
    // One continuation of a slot waits at a time, with the latest result: a request's end and a
    // script's start in the same turn go on by one line, not two.
    m_pendingResults[size_t(slot)] = result;
    if (m_continuing[size_t(slot)])
        return;
    m_continuing[size_t(slot)] = true;
    Later([this, slot] {
        // Cleared before the work, so that a command run by this step can ask for the next
        // continuation.
        m_continuing[size_t(slot)] = false;
        if (!TakeUpPendingGet(slot))
            return; // its transfer's end goes on
        // Read only now, so the last call counts: after Continue with 200 and then 550 in one
        // turn, the single step sees 550.
        const int32_t result = m_pendingResults[size_t(slot)];
        if (ScriptRunning(slot)) {
            // A line's request still running goes on with the script as it ends.
            if (!Script(slot).IsWaiting() && !m_doc.Session(slot).IsBusy() && !Queue(slot).IsRunning())
                RunNextScriptCommand(slot, result);
            return;
        }
        if (m_doc.Session(slot).DocumentState(1) != 0)
            RunCommandPrompt();
    });
}

void CFtpCommandRunner::RunCommandPrompt()
{
    // A command can lead back here before it returns, as while a transfer window is open; only one
    // loop at a time reads from the parent.
    if (m_inPrompt)
        return;
    m_inPrompt = true;
    while (m_doc.HasParentChannel()) {
        // Looked up for each line, since the command before may have changed the active session;
        // with none active, slot 0 takes the line.
        const int slot = std::max(0, m_doc.ActiveSlot());
        CFtpPersistentSession& session = m_doc.Session(slot);
        session.LogLine(kLogStatus, QStringLiteral("ftp> "));
        QString line;
        if (!m_doc.ReadFromParent(line))
            break;
        FtpParsedCommand command;
        QString name;
        const int index = Cmd::Parse(line.trimmed(), command, name);
        // A blank line has no command name and just brings the prompt again.
        if (name.isEmpty())
            continue;
        if (index == Cmd::kUnknown || index == Cmd::kNotUnique) {
            session.LogLine(kLogError, LoadResourceString(index == Cmd::kUnknown ? ftptext::InvalidCommand : ftptext::AmbiguousCommand));
            continue;
        }
        QString message;
        ExecuteCommand(slot, command, message);
        // The loop is left while the command's request or transfer runs; a later continuation of
        // the slot prompts again.
        if (!command.finished)
            break;
    }
    m_inPrompt = false;
}

// Loads the script and posts its first line; true means loaded, not yet run. A slot that is
// negative or not in use is replaced by a newly allocated one, and false is returned when none is
// free.
bool CFtpCommandRunner::StartScript(const QString& path, int slot)
{
    QString file = path;
    if (!file.startsWith(u'/'))
        file = WithTrailingSlash(m_doc.ScriptsFolder()) + file;
    bool wasFree = false;
    if (slot < 0 || !m_doc.InUse(slot)) {
        const int free = m_doc.AllocateSessionSlot();
        if (free < 0)
            return false;
        slot = free;
        // Remembers that the slot was taken by this call: a script that fails to load has to give
        // it back, while a slot already in use is kept.
        wasFree = true;
    }
    CFtpPersistentSession& session = m_doc.Session(slot);
    // Whatever comes of it, the session's own script has had its turn after this connect.
    session.EndFreshConnect();
    if (!Script(slot).Load(file, &session)) {
        session.LogLine(kLogError, LoadResourceString(ftptext::ScriptNotLoaded) + file);
        m_doc.ExitOnError();
        m_doc.TakeParentPrompt(slot);
        if (wasFree)
            m_doc.FreeSessionSlot(slot);
        return false;
    }
    if (wasFree) {
        // A slot that only runs the script: its log and its tab.
        m_doc.OpenSessionLog(slot, m_doc.GetSessionTabText(slot));
        m_doc.UpdateTitle(slot, kHintShowSlot);
    }
    session.LogLine(kLogScript, LoadResourceString(ftptext::RunningScriptFile) + file);
    // The first line has no command before it, so it sees 200, the value Submit takes for success.
    Continue(slot, 200);
    return true;
}

// Runs one line, or winds the script up when NextCommand has no more. A command that finished at
// once has no later event to go on from, so it posts the next step itself.
void CFtpCommandRunner::RunNextScriptCommand(int slot, int32_t previousResult)
{
    CScriptFile& script = Script(slot);
    CFtpPersistentSession& session = m_doc.Session(slot);
    FtpParsedCommand command;
    if (script.NextCommand(command, previousResult) == 1) {
        if (command.index < 0)
            return; // a backward jump waits for the tick
        QString message;
        ExecuteCommand(slot, command, message);
        if (command.finished)
            Continue(slot, session.Result());
        return;
    }
    // At the end of the script the first argument carries the error text, if there is one; an
    // ordinary end leaves it empty.
    if (!command.arguments[0].isEmpty()) {
        session.LogLine(kLogError, command.arguments[0]);
        m_doc.ExitOnError();
    }
    // A slot whose profile has no name is given up with its script; a named session stays in use
    // after the script.
    if (session.Profile().name.isEmpty() && m_doc.InUse(slot)) {
        m_doc.FreeSessionSlot(slot);
        m_doc.UpdateTitle(slot, kHintRemote);
    }
    m_doc.ScriptEnded(slot);
    m_doc.TakeParentPrompt(slot);
    // With the script over, this step leads to the prompt if the session has one.
    Continue(slot, previousResult);
}

void CFtpCommandRunner::EndScript(int slot)
{
    // Read before Close, after which the script no longer counts as running; ScriptEnded is
    // reported only for one that was.
    const bool ran = ScriptRunning(slot);
    m_scripts[size_t(slot)].Close();
    // Otherwise the end of a listing could still start a transfer for the stopped script.
    m_pendingGets[size_t(slot)].clear();
    if (ran)
        m_doc.ScriptEnded(slot);
}

// Runs once a second, so a script's wait can end up to about a second late. A script that OnTimer
// reports as due goes on with its session's last result.
void CFtpCommandRunner::OnTimerTick()
{
    const uint64_t now = CScriptFile::NowMs();
    for (int slot = 0; slot < kSlots; ++slot) {
        if (Script(slot).OnTimer(now))
            Continue(slot, m_doc.Session(slot).Result());
    }
}
