/*
 * Start resets the run's counters and launches a worker, which expands the request into the queue
 * file and then calls Finish. While a worker is running, Start expands the new list on the
 * caller's thread instead, through the second expander, into the same file and byte total. Stop
 * only raises a flag and an event; the destructor and the next Start do the joining.
 */
#include "orvaneftp/engine/transfer/CFtpQueue.h"

#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/listing/RemotePath.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/transfer/CFtpFile.h"
#include "orvaneftp/engine/transfer/FtpQueueHost.h"
#include "orvaneftp/engine/transfer/FtpQueueProgress.h"

#include <cstring>

// The queue's life and what it tells: start and stop, the amounts of a run, its log lines. Its
// run is in CFtpQueueRun.cpp.

QString CFtpQueue::SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

CFtpQueue::CFtpQueue(FtpQueueHost& host, CFtpPersistentSession& session)
    : m_host(host), m_session(session),
      m_expander(host, session, ExpanderRun()),
      m_addedListExpander(host, session, ExpanderRun())
{
    m_addedListExpander.SetRunInProgress(true);
}

CFtpQueueExpander::Run CFtpQueue::ExpanderRun()
{
    // Called from the constructor's initializer list, so the members bound here must be declared
    // before the expanders. The file name is a callback, worked out at each use.
    return {m_file, [this] { return QueueFileName(); }, m_totalBytes, m_stopEvent, m_stopWanted,
            [this](int32_t result) { NoteResult(result); }, m_runListings};
}

CFtpQueue::~CFtpQueue()
{
    {
        // The run asks the server nothing more: the session is not served while it is joined.
        std::lock_guard<std::mutex> lock(m_lock);
        m_ending = true;
    }
    // Stop takes m_lock itself and the mutex is not recursive, so the block above has to release
    // it first.
    Stop();
    if (m_thread.joinable())
        m_thread.join();
    CloseFiles();
}

bool CFtpQueue::IsSafeRelativePath(const QString& path)
{
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(QChar(0)))
        return false;
    const QStringList parts = path.split(u'/');
    for (const QString& part : parts) {
        // An empty part comes from a doubled or trailing slash: "a/b" passes, while "a//b", "a/"
        // and "a/../b" are refused.
        if (part.isEmpty() || part == u"." || part == u".." || part.contains(u'\\'))
            return false;
    }
    return true;
}

QString CFtpQueue::QueueFileName() const
{
    QString name = m_session.FilePath().mid(m_session.FilePath().lastIndexOf(u'/') + 1);
    // Drops a three-letter extension but keeps its dot: "site.abc" becomes "site.", giving
    // "site.fpq" for slot 0 and "site.2.fpq" for slot 2.
    name.chop(std::min<qsizetype>(3, name.size()));
    // One file per slot: two slots on one session file, or sessions without one, never share it.
    // Slot 0 keeps the plain name that earlier runs left.
    if (m_session.Slot() != 0)
        name += QString::number(m_session.Slot()) + u'.';
    // Without a Queues folder (none was left at start) there is no queue file.
    if (m_host.QueuesFolder().isEmpty())
        return QString();
    return WithTrailingSlash(m_host.QueuesFolder()) + name + QStringLiteral("fpq");
}

bool CFtpQueue::IsRunning() const
{
    return m_running.load();
}

void CFtpQueue::Stop()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_running.load()) {
        m_stopWanted = true;
        m_stopEvent.Set();
    }
}

void CFtpQueue::DetachProgress(FtpQueueProgress* progress)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // A window that detaches late must not clear a newer one.
    if (m_progress == progress)
        m_progress = nullptr;
}

void CFtpQueue::GetProgress(uint32_t& count, uint64_t& bytes)
{
    std::lock_guard<std::mutex> lock(m_lock);
    count = m_file.header.recordCount;
    bytes = m_totalBytes.load();
}

void CFtpQueue::GetAmounts(uint64_t& done, uint64_t& total, int64_t& elapsedSeconds)
{
    std::lock_guard<std::mutex> lock(m_lock);
    done = m_runBytesDone.load();
    total = m_totalBytes.load();
    elapsedSeconds = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::steady_clock::now() - m_startTime)
                         .count();
}

void CFtpQueue::Log(FtpLogKind kind, const QString& text)
{
    m_session.LogLine(kind, text);
}

void CFtpQueue::OnGuiThread(std::function<void()> work)
{
    // Always queued, even from the GUI thread; calls still pending when m_guiContext is destroyed
    // are dropped.
    QMetaObject::invokeMethod(&m_guiContext, std::move(work), Qt::QueuedConnection);
}

void CFtpQueue::NoteResult(int32_t result)
{
    int32_t worst = m_worstResult.load();
    // Keeps the maximum across threads: a failed exchange reloads worst and compares again. After
    // 450, a 426 changes nothing.
    while (result > worst && !m_worstResult.compare_exchange_weak(worst, result)) {
    }
}

// --- Start ---------------------------------------------------------------------------------------

void CFtpQueue::Start(const FtpTransferRequest& request, FtpQueueProgress* progress)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_running.load()) {
            ProcessList(request, m_addedListExpander);
            return;
        }
    }
    // A worker that ended by itself is still joinable, and assigning over a joinable thread
    // terminates the program.
    if (m_thread.joinable())
        m_thread.join();
    m_progress = progress;
    m_worstResult = 200;
    m_startTime = std::chrono::steady_clock::now();
    m_totalBytes = 0;
    m_runBytesDone = 0;
    m_resumedBytes = 0;
    m_refreshRemote = false;
    m_file.header = CFtpQueueFile::Header();
    m_stopWanted = false;
    m_stopEvent.Reset();
    m_buffer = QByteArray(int(kBlockSize), '\0');
    // Set after the resets and before the thread exists, so a Stop that follows at once is neither
    // ignored nor wiped out.
    m_running = true;
    m_thread = std::thread([this, request] { ThreadProc(request); });
}

bool CFtpQueue::ProcessList(const FtpTransferRequest& request, CFtpQueueExpander& expander)
{
    m_replaceAll = false;
    m_skipAll = false;
    return expander.Expand(request);
}

void CFtpQueue::ThreadProc(FtpTransferRequest request)
{
    // A failed expansion still reaches Finish.
    ProcessList(request, m_expander);
    Finish();
}

