#include "spoolex/CDataSocket.h"

#include "common/ErrorText.h"
#include "common/FileErrorCause.h"
#include "common/FreeDiskSpace.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/TextSplit.h"
#include "platform/SocketError.h"
#include "spoolex/CPrintJob.h"
#include "spoolex/CPrintQueue.h"
#include "spoolex/CSpoolexApp.h"
#include "spoolex/LpdNames.h"
#include "spoolex/SpoolexStrings.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <utility>
#include <sys/socket.h>
#include <unistd.h>

using namespace spoolex_strings;


QString CDataSocket::LogText(const QString& clientText)
{
    return lpd::EscapeForLog(clientText);
}

const char* CDataSocket::StateName(ReceiveState state)
{
    switch (state) {
    case ReceiveState::AwaitingCommand:
        return "awaiting daemon command";
    case ReceiveState::ReceivingJob:
        return "receiving a job";
    case ReceiveState::ReceivingControl:
        return "receiving a control file";
    case ReceiveState::ReceivingData:
        return "receiving a data file";
    }
    return "?";
}

CDataSocket::CDataSocket(platform::CommandTarget* owner, std::uint32_t notifyId, CSpoolexApp* app)
    : CMSocket(owner, notifyId), m_app(app), m_idleTimer(new QTimer), m_emptyEndTimer(new QTimer)
{
    m_app->ConnectionOpened();
    m_idleTimer->setSingleShot(true);
    QObject::connect(m_idleTimer.get(), &QTimer::timeout, [this] { OnIdleTimeout(); });
    RestartIdleTimer();
    m_emptyEndTimer->setSingleShot(true);
    QObject::connect(m_emptyEndTimer.get(), &QTimer::timeout, [this] { OnEmptyEndWaitOver(); });
}

CDataSocket::~CDataSocket()
{
    *m_alive = false;
    EndWithProgram();
    LetGoOf(m_job);
    LetGoOf(m_nextJob);
    m_app->ConnectionClosed();
    if (!m_peerHost.isEmpty())
        m_app->HostConnectionClosed(m_peerHost);
}

void CDataSocket::EndWithProgram()
{
    if (m_closeHandled || m_serverEnded)
        return;
    m_closeHandled = true;
    m_ended = true;
    m_nulPending = false;
    m_emptyEndTimer->stop();
    SettleJobAtEnd(false);
}

void CDataSocket::SetPeer(const QString& address, unsigned port)
{
    if (!m_peerHost.isEmpty() || address.isEmpty())
        return;
    m_peerHost = address;
    m_peerPort = port;
    m_acceptedHandle = handle();
    m_app->HostConnectionOpened(address);
}

void CDataSocket::RestartIdleTimer()
{
    if (m_app->IdleTimeoutMs() > 0)
        m_idleTimer->start(m_app->IdleTimeoutMs());
}

void CDataSocket::CountReceived(qsizetype count)
{
    m_progressBytes += count;
    if (m_progressBytes < kProgressBytes)
        return;
    m_progressBytes = 0;
    RestartIdleTimer();
}

void CDataSocket::OnIdleTimeout()
{
    if (m_ended || m_closeNotified)
        return;
    LogLine(FormatString(LoadResourceString(IDS_IDLE_TIMEOUT), m_app->IdleTimeoutMs() / 1000));
    // An answer that is still queued is dropped.
    EndConnection();
    DropReceived();
    FinishEnding(false);
}

void CDataSocket::Notify(int code, int value, bool suspend)
{
    switch (code) {
    case SocketEventData:
        if (!m_ended)
            ProcessInput();
        if (m_ended) {
            DropReceived();
            FinishEnding();
        }
        return;
    case SocketEventReadyToSend:
        if (m_ended) {
            FinishEnding();
            return;
        }
        break;
    case SocketEventClosed:
        if (m_closeNotified)
            return;
        m_closeNotified = true;
        if (m_serverEnded) {
            // The client left before the server had finished ending the connection; the job
            // was settled when the server decided to end it.
            m_closeHandled = true;
            AbortJob();
        } else {
            HandleClose();
        }
        break;
    case SocketEventError:
        // The connection failed: nothing more is read from it.
        m_ended = true;
        HandleClose();
        break;
    default:
        break;
    }
    CMSocket::Notify(code, value, suspend);
}

void CDataSocket::onSend(int error)
{
    // With an empty queue the base reports "ready to send", which ends an ending connection.
    if (!m_ended || QueuedCount() == 0) {
        CMSocket::onSend(error);
        return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    CMSocket::onSend(error);
    if (*alive && QueuedCount() == 0)
        FinishEnding();
}

void CDataSocket::FinishEnding(bool answerFirst)
{
    if (m_closeNotified)
        return;
    // The answer goes out first; the rest waits for the socket to take it.
    if (answerFirst && QueuedCount() > 0 && handle() != platform::kInvalidSocket) {
        select(platform::FD_WRITE | platform::FD_CLOSE);
        return;
    }
    // The job was settled when the server decided to end the connection.
    m_closeHandled = true;
    AbortJob();
    if (handle() != platform::kInvalidSocket) {
        shutdown(SHUT_WR);
        select(0);
    }
    CMSocket::SetState(SocketStateIdle);
    m_closeNotified = true;
    CMSocket::Notify(SocketEventClosed, 0, false);
}

void CDataSocket::onReceive(int readError)
{
    // One block at a time: it goes to the spool file before the next read, so a client that
    // sends faster than the disk writes waits in the connection's own buffers, not in ours.
    m_readBlock.resize(kReadBlock);
    const int count = receive(m_readBlock.data(), kReadBlock);
    if (count < 0) {
        // Woken with nothing to read; else the reset or failure that ends the connection.
        const int error = platform::lastSocketError();
        if (error != platform::WSAEWOULDBLOCK)
            onClose(error);
        return;
    }
    if (count == 0) {
        onClose(0);
        return;
    }
    m_readCount = count;
    Notify(SocketEventData, readError, true);
}

void CDataSocket::ProcessInput()
{
    const qsizetype count = std::exchange(m_readCount, 0);
    if (count == 0)
        return;
    CountReceived(count);
    const QByteArrayView bytes(m_readBlock.constData(), count);
    m_app->TraceSocket(CSocketTrace::Kind::Received, handle(), bytes);
    ProcessBytes(bytes.data(), bytes.size());
}

void CDataSocket::DropReceived()
{
    m_readCount = 0;
    QByteArray dropped;
    TakeReceiveBuffer(dropped);
}

bool CDataSocket::ProcessBytes(const char* data, qsizetype length)
{
    const char* cursor = data;
    qsizetype remaining = length;
    while (remaining > 0 && !m_ended) {
        switch (m_state) {
        case ReceiveState::AwaitingCommand:
        case ReceiveState::ReceivingJob: {
            const LineResult line = ReadCommandLine(cursor, remaining);
            if (line == LineResult::TooLong)
                RefuseLongLine();
            else if (line == LineResult::Complete && m_state == ReceiveState::AwaitingCommand)
                HandleDaemonCommand();
            else if (line == LineResult::Complete)
                HandleSubcommand();
            break;
        }
        case ReceiveState::ReceivingControl:
        case ReceiveState::ReceivingData:
            if (ReceiveCountedBytes(FileBeingReceived(), cursor, remaining)) {
                FileReceived();
                // The subcommand line that showed the NUL before it to end an empty file.
                if (std::exchange(m_subcommandAfterNul, false))
                    HandleSubcommand();
            }
            break;
        }
    }
    return !m_ended;
}

QFile* CDataSocket::FileBeingReceived() const
{
    return m_state == ReceiveState::ReceivingControl ? m_controlFile.get() : m_dataFile.get();
}

void CDataSocket::FileReceived()
{
    if (m_state == ReceiveState::ReceivingControl) {
        // Kept, closed: a received control file that is not handed over yet.
        if (m_controlFile)
            m_controlFile->close();
    } else {
        m_receivedDataPaths.append(m_dataPath);
        m_dataFile.reset();
        m_dataPath.clear();
    }
    SetReceiveState(ReceiveState::ReceivingJob);
}

CDataSocket::LineResult CDataSocket::ReadCommandLine(const char*& cursor, qsizetype& remaining)
{
    if (m_commandByte == -1) {
        m_commandByte = static_cast<unsigned char>(*cursor);
        m_line.clear();
        ++cursor;
        --remaining;
    }
    const char* end = static_cast<const char*>(std::memchr(cursor, '\n', std::size_t(remaining)));
    const qsizetype take = end ? end - cursor : remaining;
    if (m_line.size() + take > lpd::kMaxLineLength) {
        cursor += remaining;
        remaining = 0;
        return LineResult::TooLong;
    }
    m_line.append(cursor, take);
    cursor += take;
    remaining -= take;
    if (!end)
        return LineResult::Incomplete;
    ++cursor; // the line feed
    --remaining;
    // Clients that end their lines with CR LF: the CR is not part of the line.
    if (m_line.endsWith('\r'))
        m_line.chop(1);
    return LineResult::Complete;
}

void CDataSocket::RefuseLongLine()
{
    m_commandByte = -1;
    m_line.clear();
    LogLine(FormatString(LoadResourceString(IDS_LINE_TOO_LONG), lpd::kMaxLineLength));
    SendNak();
    EndConnection();
}

void CDataSocket::HandleSubcommand()
{
    const int command = m_commandByte;
    m_commandByte = -1;
    switch (command) {
    case 1:
        m_line.clear();
        LogLine(FormatString(LoadResourceString(IDS_ABORT_JOB), LogText(m_queueName)));
        AbortJob();
        SendAck();
        return;
    case 2:
    case 3:
        OnReceiveFile(command == 2);
        return;
    default:
        // The client is out of step with the protocol; nothing it sends after this can be read.
        m_line.clear();
        LogLine(LoadResourceString(IDS_INVALID_COMMAND));
        SendNak();
        EndConnection();
        return;
    }
}

void CDataSocket::OnReceiveFile(bool control)
{
    QString line = lpd::FromWire(m_line);
    m_line.clear();
    if (control && m_controlFile) {
        // The previous job of this connection is complete: it becomes the queue's.
        const CPrintJob* handedOver = HandOverJob();
        if (!handedOver) {
            AbortJob();
            SetReceiveState(ReceiveState::AwaitingCommand);
            SendNak();
            return;
        }
        ReleaseJob(handedOver);
    }

    const QString countText = SplitAtAnyOf(line, kSeparators);
    const QString clientName = SplitAtChar(line, u'\n');
    // A data file that begins the next job while the whole control file waits.
    m_dataOfNextJob = !control && BeginsNextJob(clientName);
    const std::optional<std::int64_t> count = lpd::ParseByteCount(countText);
    if (!count) {
        LogLine(FormatString(LoadResourceString(IDS_BAD_BYTE_COUNT), LogText(m_queueName),
                             LogText(countText)));
        RefuseFile(clientName);
        return;
    }
    if (!lpd::IsSafeSpoolName(clientName)) {
        LogLine(FormatString(LoadResourceString(IDS_BAD_SPOOL_NAME), LogText(m_queueName),
                             LogText(clientName)));
        RefuseFile(clientName);
        return;
    }
    // From its first file on, the next job's size is its own.
    if (m_dataOfNextJob && m_nextJob.count == -1 && WaitingJobIsWhole())
        m_jobBytes = 0;
    if (!JobSizeFits(*count, true)) {
        RefuseJob();
        return;
    }
    m_byteCount = *count;
    // A job whose number is not free is refused at the file that would give it that number,
    // before any ACK says the file is kept.
    const std::optional<QString> spoolName = MakeUniqueSpoolName(clientName, control);
    if (!spoolName || (control && !HoldNumberOfControlFile(*spoolName))) {
        RefuseFile(spoolName.value_or(clientName));
        return;
    }
    QString path;
    bool nameTaken = false;
    if (control) {
        m_controlName = *spoolName;
        LogLine(FormatString(LoadResourceString(IDS_RECEIVE_CONTROL), LogText(m_queueName),
                             LogText(*spoolName), m_byteCount));
        // Received under a name no loading of the spool takes for a job; it takes its own name
        // at the hand-over, which a file of that name already there refuses.
        path = m_app->GetControlSpoolPath(m_queueName, *spoolName);
        if (!path.isEmpty()) {
            const QFileInfo settled(path);
            if (settled.exists() || settled.isSymLink()) {
                LogLine(FormatString(LoadResourceString(IDS_FILE_EXISTS), LogText(m_queueName),
                                     path));
                nameTaken = true;
            }
            path += CPrintQueue::kReceivingSuffix;
        }
    } else {
        m_dataName = *spoolName;
        LogLine(FormatString(LoadResourceString(IDS_RECEIVE_DATA), LogText(m_queueName),
                             LogText(*spoolName), m_byteCount));
        path = m_app->GetDataSpoolPath(m_queueName, *spoolName);
    }
    std::unique_ptr<QFile> file = path.isEmpty() || nameTaken ? nullptr : OpenSpoolFile(path);
    m_bytesWritten = 0;
    m_nulPending = false;
    if (!file) {
        if (control)
            m_controlPath.clear();
        RefuseFile(*spoolName);
        return;
    }
    if (control) {
        m_controlFile = std::move(file);
        m_controlPath = path;
        SetReceiveState(ReceiveState::ReceivingControl);
    } else {
        m_dataFile = std::move(file);
        m_dataPath = path;
        SetReceiveState(ReceiveState::ReceivingData);
    }
    SendAck();
}

CDataSocket::CountZeroStart CDataSocket::ReadCountZeroStart(QFile* file, const char*& cursor,
                                                            qsizetype& remaining)
{
    if (!m_nulPending) {
        if (m_bytesWritten != 0 || *cursor != '\0')
            return CountZeroStart::Streaming;
        // A NUL first: the end of an empty file, or the first byte of its data. What follows
        // decides; meanwhile a client that waits for the file's ACK gets it after a pause.
        ++cursor;
        --remaining;
        m_nulPending = true;
        m_nulAcknowledged = false;
        m_afterNul.clear();
        m_emptyEndTimer->start(kEmptyEndWaitMs);
    }
    // The bytes after the NUL, up to the end of the line they may begin.
    const qsizetype kept = m_afterNul.size();
    const qsizetype looked = std::min<qsizetype>(remaining, lpd::kMaxLineLength + 2);
    m_afterNul.append(cursor, looked);
    qsizetype lineLength = 0;
    const lpd::SubcommandLine line = lpd::ReadSubcommandLine(m_afterNul, lineLength);
    if (line == lpd::SubcommandLine::Partial) {
        cursor += looked;
        remaining -= looked;
        return CountZeroStart::Waiting;
    }
    m_nulPending = false;
    m_emptyEndTimer->stop();
    if (line == lpd::SubcommandLine::Whole) {
        // The NUL ended the file; the line after it is the client's next subcommand.
        const qsizetype taken = lineLength - kept;
        cursor += taken;
        remaining -= taken;
        m_commandByte = static_cast<unsigned char>(m_afterNul[0]);
        m_line = m_afterNul.mid(1, lineLength - 2);
        if (m_line.endsWith('\r'))
            m_line.chop(1);
        m_afterNul.clear();
        m_subcommandAfterNul = true;
        return CountZeroStart::Empty;
    }
    // The file's data, the NUL first; the bytes of this receive not yet written follow.
    QByteArray data(1, '\0');
    data.append(m_afterNul.left(kept));
    m_afterNul.clear();
    if (!JobSizeFits(qsizetype(data.size()), false) || !WriteSpoolFile(file, data.constData(), data.size()))
        return CountZeroStart::Refused;
    m_bytesWritten = data.size();
    return CountZeroStart::Streaming;
}

void CDataSocket::OnEmptyEndWaitOver()
{
    if (!m_nulPending || m_nulAcknowledged || m_ended || m_closeHandled)
        return;
    // Nothing that decides came after the NUL: a client that waits for the empty file's ACK gets
    // it. The file is not over yet: data that follows still goes into it.
    m_nulAcknowledged = true;
    SendAck();
}

bool CDataSocket::ReceiveCountedBytes(QFile* file, const char*& cursor, qsizetype& remaining)
{
    if (m_byteCount == 0) {
        switch (ReadCountZeroStart(file, cursor, remaining)) {
        case CountZeroStart::Waiting:
            return false;
        case CountZeroStart::Refused:
            cursor += remaining;
            remaining = 0;
            RefuseJob();
            return false;
        case CountZeroStart::Empty:
            return FinishFile(file, !m_nulAcknowledged);
        case CountZeroStart::Streaming:
            if (remaining == 0)
                return false;
            break;
        }
    }
    const std::int64_t left = m_byteCount - m_bytesWritten;
    if (m_byteCount == 0 || remaining <= left) {
        // A count of 0 takes every byte until the connection closes, as long as the job's
        // limit allows.
        const qsizetype taken = remaining;
        cursor += remaining;
        remaining = 0;
        if (m_byteCount == 0 && !JobSizeFits(m_bytesWritten + taken, false)) {
            RefuseJob();
            return false;
        }
        if (!WriteSpoolFile(file, cursor - taken, taken)) {
            RefuseJob();
            return false;
        }
        m_bytesWritten += taken;
        return false;
    }
    if (left > 0) {
        if (!WriteSpoolFile(file, cursor, static_cast<qsizetype>(left))) {
            cursor += remaining;
            remaining = 0;
            RefuseJob();
            return false;
        }
        m_bytesWritten += left;
        cursor += left;
        remaining -= static_cast<qsizetype>(left);
    }
    // The terminating byte, whatever its value.
    ++cursor;
    --remaining;
    return FinishFile(file);
}

bool CDataSocket::FinishFile(QFile* file, bool acknowledge)
{
    m_jobBytes += m_bytesWritten;
    if (file && file == m_controlFile.get()) {
        // Refused now, while the client can still be told: never acknowledged and then left.
        const QString refusal = ControlFileRefusal();
        if (!refusal.isEmpty()) {
            LogLine(FormatString(LoadResourceString(IDS_BAD_CONTROL_FILE), LogText(m_queueName),
                                 LogText(m_controlName), refusal));
            RefuseJob();
            return false;
        }
    }
    if (acknowledge)
        SendAck();
    return true;
}

QString CDataSocket::ControlFileRefusal()
{
    m_controlDataNames.clear();
    m_controlFile->flush();
    QFile control(m_controlPath);
    if (!control.open(QIODevice::ReadOnly))
        return QString();
    // A line over the limit is refused with the job at the hand-over.
    const std::optional<QStringList> lines = CPrintJob::ReadControlLines(control);
    if (!lines)
        return QString();
    for (const QString& line : *lines) {
        if (CPrintJob::IsDataFileLetter(line[0]) || line[0] == u'U')
            m_controlDataNames.append(line.mid(1));
    }
    static const QString kUnprintable = QStringLiteral("cdgnt");
    for (const QString& line : *lines) {
        if (line.size() > 1 && kUnprintable.contains(line[0]))
            return LoadResourceString(IDS_REFUSED_UNPRINTABLE_TYPE);
    }
    // A data file in the spool that this connection did not receive is another job's, or on its
    // way to one: it never becomes this job's (a file of its name cannot be received any more).
    // One not there yet may still come.
    const QString prefix = CPrintJob::CollisionPrefixOf(m_controlName);
    for (const QString& name : CPrintJob::NamedDataFiles(*lines, prefix)) {
        const QString path = m_app->GetDataSpoolPath(m_queueName, name);
        if (m_receivedDataPaths.contains(path) || !lpd::IsSafeSpoolName(name))
            continue;
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink())
            return FormatString(LoadResourceString(IDS_REFUSED_DATA_NOT_SENT), LogText(name));
    }
    return QString();
}

bool CDataSocket::WriteSpoolFile(QFile* file, const char* bytes, qsizetype length)
{
    if (!file || length <= 0)
        return true;
    errno = 0;
    if (file->write(bytes, length) == length)
        return true;
    const int error = errno ? errno : EIO;
    const QString& path = file == m_controlFile.get() ? m_controlPath : m_dataPath;
    LogLine(FormatString(LoadResourceString(IDS_FILE_WRITE_FAILED), LogText(m_queueName), path,
                         FileExceptionText(FileErrorCauseFromErrno(error, path))));
    return false;
}

bool CDataSocket::JobSizeFits(std::int64_t count, bool announced)
{
    const CPrintQueue* queue = m_app->FindQueue(m_queueName);
    if (!queue)
        return true;
    if (m_jobBytes + count > queue->MaxJobSize()) {
        LogLine(FormatString(LoadResourceString(IDS_JOB_TOO_LARGE), LogText(m_queueName),
                             QString::number(queue->MaxJobSize())));
        return false;
    }
    // The disk is asked once, for a file's announced count; later a full disk fails a write.
    if (!announced || count == 0)
        return true;
    const std::optional<std::int64_t> available = FreeDiskBytes(queue->SpoolFolder());
    if (!available || count <= *available)
        return true;
    LogLine(FormatString(LoadResourceString(IDS_DISK_FULL), LogText(m_queueName),
                         QString::number(count), QString::number(*available)));
    return false;
}

void CDataSocket::SettleBeforeRefusal()
{
    // The file refused is the next job's: the job whose control file waits, each of its files
    // received and acknowledged, is not the one refused.
    if (m_dataOfNextJob && WaitingJobIsWhole())
        SettleWholeJob();
}

void CDataSocket::RefuseFile(const QString& name)
{
    SettleBeforeRefusal();
    DropJob(FormatString(LoadResourceString(IDS_DROPPED_FILE_REFUSED), LogText(name)));
    SetReceiveState(ReceiveState::AwaitingCommand);
    SendNak();
}

void CDataSocket::RefuseJob()
{
    SettleBeforeRefusal();
    AbortJob();
    m_jobBytes = 0;
    SendNak();
    EndConnection();
}

std::unique_ptr<QFile> CDataSocket::OpenSpoolFile(const QString& path)
{
    // Created new, never over an existing file or through a link; print data is the sender's:
    // readable by this user only.
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        if (error == EEXIST) {
            LogLine(FormatString(LoadResourceString(IDS_FILE_EXISTS), LogText(m_queueName), path));
        } else {
            LogLine(FormatString(LoadResourceString(IDS_FILE_OPEN_FAILED), LogText(m_queueName),
                                 path, FileExceptionText(FileErrorCauseFromErrno(error, path))));
        }
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

std::optional<QString> CDataSocket::MakeUniqueSpoolName(const QString& name, bool control)
{
    // A whole control file waits for the hand-over only until the next control file comes
    // (which hands it over first), so a control file is always the job being received's.
    const bool nextJob = !control && BeginsNextJob(name);
    JobNumberHold& hold = nextJob ? m_nextJob : m_job;
    if (hold.count == -1 && !TakeJobNumber(hold, name))
        return std::nullopt;
    return lpd::WithCollisionPrefix(lpd::CollisionPrefix(hold.count), name);
}

bool CDataSocket::BeginsNextJob(const QString& dataName) const
{
    if (!m_controlFile)
        return false;
    if (!m_controlDataNames.contains(dataName))
        return true;
    // A file of a name the waiting job has received already is the next job's (a client that
    // gives every job one number names their files alike).
    return m_receivedDataPaths.contains(JobDataPath(dataName));
}

QString CDataSocket::JobDataPath(const QString& clientName) const
{
    return m_app->GetDataSpoolPath(m_queueName,
                                   lpd::WithCollisionPrefix(lpd::CollisionPrefix(m_job.count),
                                                            clientName));
}

bool CDataSocket::WaitingJobIsWhole() const
{
    if (!m_controlFile)
        return false;
    for (const QString& name : std::as_const(m_controlDataNames)) {
        if (!m_receivedDataPaths.contains(JobDataPath(name)))
            return false;
    }
    return true;
}

bool CDataSocket::TakeJobNumber(JobNumberHold& hold, const QString& name)
{
    // The number is this job's while it is being received: another connection, or the next job
    // of this one, receiving a job of the same number meanwhile takes another count.
    const int number = lpd::JobNumberOfName(name);
    CPrintQueue* queue = m_app->FindQueue(m_queueName);
    if (!queue) {
        hold.count = 0;
        return true;
    }
    const int count = queue->FreeCollisionCount(number, 0, name);
    if (count >= CPrintQueue::kCollisionCounts) {
        LogLine(FormatString(LoadResourceString(IDS_FILE_REFUSED), LogText(m_queueName),
                             LogText(name),
                             FormatString(LoadResourceString(IDS_NO_FREE_NUMBER), number)));
        return false;
    }
    hold.count = count;
    hold.reserved = number + 1000 * count;
    m_reservedQueue = m_queueName;
    queue->ReserveNumber(hold.reserved);
    return true;
}

bool CDataSocket::HoldNumberOfControlFile(const QString& spoolName)
{
    // The job's number is its control file's: a data file sent before it may have given
    // another, which the job gives up for this one.
    const int number = lpd::JobNumberOfSpoolName(spoolName);
    CPrintQueue* queue = m_app->FindQueue(m_queueName);
    if (!queue || m_job.reserved < 0 || number == m_job.reserved)
        return true;
    if (queue->NumberInUse(number)) {
        const std::uint16_t reason = number > CPrintQueue::kMaxJobNumber ? IDS_NUMBER_PAST_LAST
                                     : queue->FindJob(number)           ? IDS_REFUSED_NUMBER_TAKEN
                                                                        : IDS_NUMBER_HELD;
        LogLine(FormatString(LoadResourceString(IDS_FILE_REFUSED), LogText(m_queueName),
                             LogText(spoolName), FormatString(LoadResourceString(reason), number)));
        return false;
    }
    queue->ReleaseNumber(m_job.reserved);
    m_job.reserved = number;
    queue->ReserveNumber(number);
    return true;
}

void CDataSocket::LetGoOf(JobNumberHold& hold)
{
    if (hold.reserved >= 0) {
        if (CPrintQueue* queue = m_app->FindQueue(m_reservedQueue))
            queue->ReleaseNumber(hold.reserved);
    }
    hold = JobNumberHold();
}

void CDataSocket::JobSettled()
{
    // A job handed over holds its number in the queue itself.
    LetGoOf(m_job);
    m_job = std::exchange(m_nextJob, JobNumberHold());
    m_controlDataNames.clear();
}

void CDataSocket::DeleteSpoolFile(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    // A file a queued job owns is that job's, whatever this connection took it for.
    if (const CPrintQueue* queue = m_app->FindQueue(m_queueName);
        queue && path.startsWith(queue->SpoolFolder())) {
        if (const CPrintJob* owner = queue->OwnerOf(path.mid(queue->SpoolFolder().size()))) {
            LogLine(FormatString(LoadResourceString(IDS_SPOOL_FILE_KEPT), LogText(m_queueName),
                                 path, owner->JobNumber()));
            return;
        }
    }
    const QByteArray encoded = QFile::encodeName(path);
    if (::unlink(encoded.constData()) == 0)
        return;
    const int error = errno;
    LogLine(FormatString(LoadResourceString(IDS_FILE_DELETE_FAILED), LogText(m_queueName), path,
                         FileExceptionText(FileErrorCauseFromErrno(error, path))));
}

void CDataSocket::AbortJob()
{
    m_nulPending = false;
    m_subcommandAfterNul = false;
    m_afterNul.clear();
    m_controlFile.reset();
    DeleteSpoolFile(m_controlPath);
    m_controlPath.clear();
    if (m_dataFile) {
        m_dataFile.reset();
        DeleteSpoolFile(m_dataPath);
        m_dataPath.clear();
    }
    for (const QString& path : std::as_const(m_receivedDataPaths))
        DeleteSpoolFile(path);
    m_receivedDataPaths.clear();
    // Every job of the connection is gone with its files.
    LetGoOf(m_job);
    LetGoOf(m_nextJob);
    m_controlDataNames.clear();
}

void CDataSocket::HandleClose()
{
    if (m_closeHandled)
        return;
    m_closeHandled = true;
    // A NUL that began a file sent with count 0 ended it, empty, when nothing came after it;
    // bytes that came after it (no subcommand line) are the file's data, the NUL first.
    if (m_nulPending && m_state == ReceiveState::ReceivingData && m_dataFile
        && !m_afterNul.isEmpty()) {
        const QByteArray data = '\0' + std::exchange(m_afterNul, QByteArray());
        if (JobSizeFits(data.size(), false)
            && WriteSpoolFile(m_dataFile.get(), data.constData(), data.size()))
            m_bytesWritten = data.size();
        else
            DropJob(FormatString(LoadResourceString(IDS_DROPPED_DATA_INCOMPLETE),
                                 LogText(m_dataName)));
    }
    m_nulPending = false;
    if (m_state == ReceiveState::ReceivingData && m_byteCount == 0 && m_dataFile) {
        // Sent with count 0: the file ended with the connection.
        m_receivedDataPaths.append(m_dataPath);
        m_dataFile.reset();
        m_dataPath.clear();
        SetReceiveState(ReceiveState::ReceivingJob);
    }
    SettleJobAtEnd(true);
}

void CDataSocket::SettleWholeJob()
{
    // A job that cannot become the queue's (a data file it names never came) is said in the log
    // with its reason and leaves nothing in the spool folder.
    const CPrintJob* handedOver = HandOverJob();
    if (!handedOver)
        AbortJob();
    ReleaseJob(handedOver);
}

const CPrintJob* CDataSocket::HandOverJob()
{
    QString refusal;
    // The control file, received under its ".part" name, takes its own name only now: until then
    // no loading of the spool (a refresh, the next start) takes it for a job.
    if (CPrintQueue* queue = m_app->FindQueue(m_queueName)) {
        QString failure;
        if (!queue->SettleReceivedControlFile(m_controlName, failure)) {
            LogLine(FormatString(LoadResourceString(IDS_BAD_CONTROL_FILE), LogText(m_queueName),
                                 LogText(m_controlName),
                                 FormatString(LoadResourceString(IDS_REFUSED_CONTROL_NOT_RENAMED),
                                              failure)));
            return nullptr;
        }
        m_controlPath = queue->GetControlSpoolPath(m_controlName);
    }
    if (const CPrintJob* job =
            m_app->AddJob(m_queueName, m_controlName, true, &refusal, &m_receivedDataPaths))
        return job;
    LogLine(FormatString(LoadResourceString(IDS_BAD_CONTROL_FILE), LogText(m_queueName),
                         LogText(m_controlName), refusal));
    return nullptr;
}

void CDataSocket::ReleaseJob(const CPrintJob* job)
{
    m_controlFile.reset();
    m_controlPath.clear();
    if (job && job->Queue()) {
        for (const DataFileEntry& entry : job->DataFiles())
            m_receivedDataPaths.removeAll(job->Queue()->GetDataSpoolPath(entry.spoolName));
    }
    // The bytes counted since the next job began are that job's.
    if (m_nextJob.count == -1)
        m_jobBytes = 0;
    JobSettled();
}

void CDataSocket::EndConnection()
{
    if (!m_ended)
        SettleJobAtEnd(true);
    m_ended = true;
    m_serverEnded = true;
}

void CDataSocket::SettleJobAtEnd(bool senderFinished)
{
    const bool fileComing =
        m_state == ReceiveState::ReceivingControl || m_state == ReceiveState::ReceivingData;
    // The job whose control file waits is whole, each of its files acknowledged, however the
    // next job's data file ends. While its sender was still sending, only with every data file
    // it names: one may still have been coming.
    const bool nextJobsFileComing =
        m_state == ReceiveState::ReceivingData && m_dataFile && m_dataOfNextJob;
    const QString unfinished = LoadResourceString(IDS_DROPPED_PROGRAM_ENDED);
    if (m_controlFile && (!fileComing || nextJobsFileComing)
        && (senderFinished || WaitingJobIsWhole())) {
        SettleWholeJob();
        if (nextJobsFileComing && m_dataFile) {
            DropJob(senderFinished ? FormatString(LoadResourceString(IDS_DROPPED_DATA_INCOMPLETE),
                                                  LogText(m_dataName))
                                   : unfinished);
            return;
        }
        // What the job does not name has no owner.
        if (!m_receivedDataPaths.isEmpty())
            DropJob(senderFinished ? LoadResourceString(IDS_DROPPED_NOT_NAMED) : unfinished);
        return;
    }
    if (!senderFinished)
        DropJob(unfinished);
    else if (m_state == ReceiveState::ReceivingControl && !m_controlPath.isEmpty())
        DropJob(LoadResourceString(IDS_DROPPED_CONTROL_INCOMPLETE));
    else if (m_state == ReceiveState::ReceivingData && m_dataFile)
        DropJob(FormatString(LoadResourceString(IDS_DROPPED_DATA_INCOMPLETE), LogText(m_dataName)));
    else
        DropJob(LoadResourceString(IDS_DROPPED_NO_CONTROL));
}

QString CDataSocket::JobBeingReceived() const
{
    if (!m_controlPath.isEmpty())
        return m_controlName;
    QStringList names;
    for (const QString& path : m_receivedDataPaths)
        names.append(QFileInfo(path).completeBaseName());
    if (m_dataFile)
        names.append(m_dataName);
    return names.join(QStringLiteral(", "));
}

void CDataSocket::DropJob(const QString& why)
{
    const QString which = JobBeingReceived();
    if (!which.isEmpty())
        LogLine(FormatString(LoadResourceString(IDS_JOB_DROPPED), LogText(m_queueName),
                             LogText(which), why));
    AbortJob();
    m_jobBytes = 0;
}

void CDataSocket::SendTraced(const char* bytes, qsizetype length)
{
    m_app->TraceSocket(CSocketTrace::Kind::Sent, handle(),
                       QByteArrayView(bytes, length));
    SendData(bytes, static_cast<int>(length));
}

void CDataSocket::SendText(const QString& text)
{
    const QByteArray bytes = lpd::ToWire(text);
    SendTraced(bytes.constData(), bytes.size());
}

void CDataSocket::SendAck()
{
    SendTraced(&kAck, 1);
}

void CDataSocket::SendNak()
{
    SendTraced(&kNak, 1);
}

void CDataSocket::LogLine(const QString& message)
{
    m_app->Log(this, message);
}
