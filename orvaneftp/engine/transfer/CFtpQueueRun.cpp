// The transfer queue's run on its worker thread: record by record, each file opened, moved in
// blocks, checked whole and closed, what follows a download, and the run's statistics.
#include "orvaneftp/engine/transfer/CFtpQueue.h"

#include "orvaneftp/engine/listing/CHostTypeTable.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/listing/FtpListingEntry.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/protocol/FtpRequestType.h"
#include "orvaneftp/engine/protocol/FtpResultCode.h"
#include "orvaneftp/engine/transfer/CAsyncFTPRequest.h"
#include "orvaneftp/engine/transfer/CFtpFile.h"
#include "orvaneftp/engine/transfer/DownloadPartFile.h"
#include "orvaneftp/engine/transfer/FtpFileException.h"
#include "orvaneftp/engine/transfer/FtpQueueHost.h"
#include "orvaneftp/engine/transfer/FtpQueueProgress.h"
#include "orvaneftp/engine/transfer/LocalSendSource.h"
#include "orvaneftp/engine/transfer/TransferAmountText.h"

#include "common/ErrorText.h"
#include "platform/FileReading.h"
#include "platform/FileWriting.h"
#include "platform/MessageBox.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Type = FtpRequestType;

// --- The run -------------------------------------------------------------------------------------

void CFtpQueue::Finish()
{
    m_lastProgress = std::chrono::steady_clock::now();
    m_foldersLookedAt.clear();
    while (!StopWanted() && RunStep()) {
    }
    if (StopWanted())
        NoteResult(kStopped);
    // An upload left inside its file ends its transfer first: what the server holds of the file
    // can then be asked.
    if (m_haveRecord && IsUpload() && m_remote) {
        m_remote->Close();
        m_remote.reset();
    }
    LogFileLeftIncomplete();
    // A download's part keeps all that it got: the restart point says so.
    if (m_haveRecord && m_targetOpen && !IsUpload() && m_transferBinary)
        SaveRestartPoint(true);
    LogFilesLeft();
    CloseFiles();
    // The local folder is reached again by the next run.
    m_localFolder.Forget();
    WriteUploadIndex();
    m_lastUploadFolder.clear();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        LogStatistics();
        if (m_progress != nullptr)
            m_progress->RunEnded();
        m_progress = nullptr;
        m_file.Close();
        m_runListings.Clear();
        m_running = false;
    }
    const int32_t worst = m_worstResult.load();
    OnGuiThread([this, worst] {
        if (onRunEnded)
            onRunEnded(worst);
    });
}

bool CFtpQueue::RunStep()
{
    if (!m_haveRecord) {
        if (OpenNextSource() != 1)
            return false;
    }
    int count = 0;
    if (!m_folderRecord) {
        for (;;) {
            try {
                if (IsUpload()) {
                    // A pipe is waited on for its writer, a stop asked meanwhile.
                    const ssize_t read = platform::readWaiting(m_localFd, m_buffer.data(), kBlockSize, m_writerCame,
                                                               [this] { return StopWanted(); });
                    if (read < 0)
                        throw FtpFileException(FtpFileException::kGeneric, errno);
                    count = int(read);
                } else {
                    count = int(m_remote->Read(m_buffer.data(), kBlockSize));
                }
                break;
            } catch (const FtpFileException& failure) {
                // The read's result counts in the run's unless a retry goes on.
                const int32_t readResult = IsUpload() ? 0 : m_remote->Result();
                // A stop ends the run; a download whose data connection broke off (its read
                // ends as the connection closed, not as stopped) is a failed read.
                if (StopWanted() || (IsUpload() ? failure.osError == 1223
                                                : m_remote->Result() == CFtpFile::kCancelledResult)) {
                    NoteResult(readResult);
                    return false;
                }
                NoteSourceKept(QStringLiteral("the source could not be read"));
                // A download that broke off, with nobody to ask, keeps its part and its record:
                // the run ends, and the same download again goes on from there.
                if (!IsUpload() && !(m_record.flags & TF_IGNORE_ERRORS) && !AsksTheUser()) {
                    NoteResult(readResult);
                    Log(kLogError, QStringLiteral("Could not read from source file: ") + m_name);
                    return false;
                }
                int answer = ReportFileError(QStringLiteral("Could not read from source file:"), QString());
                if (answer == FtpQueueHost::kCopyRetry) {
                    if (IsUpload())
                        continue;
                    answer = ReopenDownloadSource();
                    if (answer == 1)
                        continue;
                }
                NoteResult(readResult);
                // Cancel, or a stop: the part and the record stay for a restart.
                if (answer != FtpQueueHost::kCopySkip && answer != 4)
                    return false;
                DiscardPartial();
                CloseFiles();
                return CompleteRecord();
            }
        }
    }
    if (!WriteChunk(count)) {
        if (StopWanted() || !SkipsFailedFiles() || KeepsCutTransfer())
            return false;
        if (!IsUpload())
            DiscardPartial();
        CloseFiles();
    }
    if (m_haveRecord)
        return true;
    return CompleteRecord();
}

void CFtpQueue::SplitRecordName(const QString& text, QString& folder, QString& name)
{
    const qsizetype bracket = text.indexOf(u'[');
    const qsizetype cut = bracket >= 0 ? text.lastIndexOf(u'.') : text.lastIndexOf(u'/');
    if (cut < 0 || (bracket >= 0 && cut < bracket)) {
        folder.clear();
        name = text;
        return;
    }
    folder = text.left(bracket >= 0 ? cut : cut + 1);
    name = text.mid(cut + (bracket >= 0 ? 0 : 1));
}

bool CFtpQueue::MakeRemoteFolder(const QString& path, bool noteFailure)
{
    CAsyncFTPRequest request(m_session, m_stopEvent, CFtpFile::Requester::kTransferRun);
    const bool made = request.MakeFolder(path);
    if (made || noteFailure)
        NoteResult(request.Result());
    m_lastMkdResult = request.Result();
    return made;
}

int CFtpQueue::RemakeMissingFolder()
{
    const QString folder = m_record.targetFolder + m_nameFolder;
    // Only a folder of the list's own, which a new upload makes: not the folder the files were
    // sent to, nor a path in another host's form.
    if (m_nameFolder.isEmpty() || (m_record.flags & TF_MVS) || folder.contains(u'[') || StopWanted()
        || !m_session.IsConnected() || m_foldersLookedAt.contains(folder))
        return 0;
    m_foldersLookedAt.insert(folder);
    // There, though not to be listed (a drop folder), or not learnt: nothing is made.
    CAsyncFTPRequest probe(m_session, m_stopEvent, CFtpFile::Requester::kTransferRun);
    if (probe.LinkLeadsToFolder(folder, m_host.HostTypes()) != std::optional<bool>(false) || StopWanted())
        return 0;
    if (!MakeFolderChain(m_nameFolder)) {
        Log(kLogError, QStringLiteral("Could not create folder %1: %2").arg(folder).arg(m_lastMkdResult));
        return -1;
    }
    Log(kLogStatus, QStringLiteral("The folder %1 is not on the server: it is made again").arg(folder));
    m_refreshRemote = true;
    return 1;
}

bool CFtpQueue::MakeFolderChain(const QString& relative)
{
    const QString trimmed = relative.endsWith(u'/') ? relative.chopped(1) : relative;
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    const QString parent = trimmed.left(slash + 1);
    const QString name = trimmed.mid(slash + 1);
    const QString parentPath = m_record.targetFolder + parent;
    bool made = MakeRemoteFolder(parentPath + name, parent.isEmpty());
    // Its own folder gone as well: that one is made first.
    if (!made && !parent.isEmpty() && !StopWanted() && CFtpRunListings::IsRefusal(m_lastMkdResult)
        && MakeFolderChain(parent))
        made = MakeRemoteFolder(parentPath + name);
    if (made)
        m_runListings.MadeFolder(parentPath, name, m_host.HostTypes().NamesIgnoreCase(m_session.Profile().hostType));
    return made;
}

bool CFtpQueue::CompleteRecord()
{
    if ((m_queuedRecord.flags & TF_LINKED) && !m_recordWhole) {
        const CFtpQueueFile::Record& done = m_queuedRecord;
        m_file.MarkNextRecord(
            [&done](const CFtpQueueFile::Record& later) {
                return (later.flags & TF_LINK_END) && later.sourceFolder == done.sourceFolder
                       && later.targetFolder == done.targetFolder && done.name.startsWith(later.name + u'/');
            },
            TF_LINK_KEPT);
    }
    return m_file.CompleteRecord();
}

void CFtpQueue::EndMovedLink(const CFtpQueueFile::Record& record)
{
    struct stat ledTo {};
    ledTo.st_dev = dev_t(record.targetModified);
    ledTo.st_ino = ino_t(record.targetSize);
    if (const QString kept = LocalSendSource::RemoveMovedLink(record.sourceFolder + record.name, ledTo,
                                                              !(record.flags & TF_LINK_KEPT));
        !kept.isEmpty())
        Log(kLogError, kept);
}

int CFtpQueue::OpenNextSource()
{
    for (;;) {
        CFtpQueueFile::Record record;
        if (!m_file.Read(record, true))
            return 0;
        if (record.flags & TF_LINK_END) {
            EndMovedLink(record);
            m_file.CompleteRecord();
            continue;
        }
        m_record = record;
        m_queuedRecord = record;
        m_recordWhole = false;
        m_incompleteLogged = false;
        m_incompleteWhy.clear();
        SplitRecordName(record.name, m_nameFolder, m_name);
        m_record.sourceFolder += m_nameFolder;
        m_folderRecord = (record.attributes & CFtpQueueFile::kFolderAttribute) != 0;
        m_haveRecord = true;
        m_targetOpen = false;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_progress != nullptr)
                m_progress->ShowCurrentFile(m_name, m_record.sourceFolder, m_record.targetFolder);
        }
        const int opened = IsUpload() ? OpenUploadSource() : OpenDownloadSource();
        if (opened == 1)
            return 1;
        CloseFiles();
        if (opened == 2)
            return 2;
        CompleteRecord();
    }
}

int CFtpQueue::OpenDownloadSource()
{
    // Whether the file may go where it goes is settled before a byte of it is fetched.
    if (const int target = CheckDownloadTarget(); target != 1 || m_folderRecord)
        return target;
    m_sourcePath = m_record.sourceFolder + m_name;
    if (m_record.flags & TF_MVS)
        m_sourcePath = u'\'' + m_sourcePath + u'\'';
    // A text file comes again from its first byte: the local part, with its own line ends,
    // says nothing about where the server's file stands.
    if (m_file.header.restartOffset != 0 && m_session.TransfersAsText(m_sourcePath))
        m_file.header.restartOffset = 0;
    return OpenRemoteSource();
}

int CFtpQueue::OpenRemoteSource()
{
    for (;;) {
        m_remote = std::make_unique<CFtpFile>(m_session, m_stopEvent, CFtpFile::Requester::kTransferRun);
        uint64_t offset = m_file.header.restartOffset;
        if (m_remote->OpenRemote(m_sourcePath, CFtpFile::kReading, offset)) {
            m_transferBinary = m_session.m_transferType == CFtpPersistentSession::kTransferBinary;
            m_lineEnds.Reset();
            if (m_record.size == 0 && !m_targetOpen)
                m_totalBytes += m_session.m_announcedSize;
            return 1;
        }
        // A restart point the server would not take is dropped; a stopped open keeps it.
        if (m_file.header.restartOffset != 0 && !StopWanted()
            && m_remote->Result() != CFtpFile::kCancelledResult) {
            m_file.header.restartOffset = 0;
            continue;
        }
        NoteResult(m_remote->Result());
        if (m_remote->Result() == CFtpFile::kCancelledResult || StopWanted())
            return 2;
        const int answer = ReportFileError(QStringLiteral("Could not open source file:"), QString());
        if (answer == FtpQueueHost::kCopyRetry)
            continue;
        NoteSourceKept(QStringLiteral("it could not be opened (%1)").arg(m_remote->Result()));
        return answer == FtpQueueHost::kCopySkip ? 4 : 2;
    }
}

int CFtpQueue::ReopenDownloadSource()
{
    if (m_remote)
        m_remote->Close();
    // On from where the part ends; a text file, whose part has other line ends, from its first
    // byte.
    uint64_t offset = m_targetOpen ? m_fileBytesDone : m_file.header.restartOffset;
    if (m_session.TransfersAsText(m_sourcePath))
        offset = 0;
    m_file.header.restartOffset = offset;
    const int opened = OpenRemoteSource();
    if (opened != 1 || !m_targetOpen)
        return opened;
    // The server would not take the restart point: the part goes again from its first byte.
    const uint64_t from = m_file.header.restartOffset;
    if (from != m_fileBytesDone) {
        if (::ftruncate(m_localFd, off_t(from)) != 0 || ::lseek(m_localFd, off_t(from), SEEK_SET) != off_t(from)) {
            Log(kLogError, QStringLiteral("Error writing to %1: %2").arg(m_partialPath, SystemText(errno)));
            NoteResult(kWriteError);
            return 2;
        }
        m_runBytesDone -= std::min<uint64_t>(m_runBytesDone.load(), m_fileBytesDone - from);
        m_fileBytesDone = from;
        m_lineEnds.Reset();
    }
    SaveRestartPoint(true);
    return 1;
}

int CFtpQueue::OpenUploadSource()
{
    if (m_folderRecord)
        return 1;
    m_sourcePath = m_record.sourceFolder + m_name;
    m_writerCame = false;
    for (;;) {
        // By the rule for what is sent: a pipe only when it was named alone, not in a folder.
        LocalSendSource source;
        const LocalSendSource::Outcome opened = source.Open(m_sourcePath, m_nameFolder.isEmpty());
        if (opened == LocalSendSource::kOpened) {
            m_sourceStatus = source.Status();
            m_localFd = source.TakeDescriptor();
            break;
        }
        if (opened == LocalSendSource::kNotSent) {
            Log(kLogError, source.NotSent());
            NoteResult(kLocalFileError);
            return 4;
        }
        const int error = source.Error();
        const int answer =
            ReportFileError(QStringLiteral("Could not open source file:"), SystemText(error));
        if (answer == FtpQueueHost::kCopyRetry)
            continue;
        NoteResult(kLocalFileError);
        return answer == FtpQueueHost::kCopySkip ? 4 : 2;
    }
    if (m_file.header.restartOffset != 0
        && ::lseek(m_localFd, off_t(m_file.header.restartOffset), SEEK_SET) < 0) {
        m_file.header.restartOffset = 0;
        m_runBytesDone = 0;
    }
    return 1;
}

int CFtpQueue::ReportFileError(const QString& headline, const QString& reason)
{
    if (AsksTheUser()) {
        const int answer = m_host.AskCopyError(m_file.header.recordCount == 0, headline, m_name,
                                               reason);
        if (answer == FtpQueueHost::kCopyCancel)
            Stop();
        return answer;
    }
    QString text = headline + u' ' + m_name;
    if (!reason.isEmpty())
        text += QStringLiteral(" - ") + reason;
    Log(kLogError, text);
    if (SkipsFailedFiles()) {
        Log(kLogSummary, QStringLiteral("Skipping file"));
        return 1;
    }
    return 2;
}

bool CFtpQueue::KeepsCutTransfer() const
{
    // Only the user's "Ignore errors" passes over it: a command's run ends there, so that the
    // same command again goes on from where it broke off.
    return m_targetOpen && !(m_record.flags & TF_IGNORE_ERRORS);
}

bool CFtpQueue::SkipsFailedFiles()
{
    return (m_record.flags & TF_IGNORE_ERRORS) || ((m_record.flags & TF_SKIP_FAILED) && !AsksTheUser());
}

void CFtpQueue::SaveRestartPoint(bool force)
{
    CFtpQueueFile::Header& header = m_file.header;
    if (force || m_fileBytesDone == 0 || m_fileBytesDone >= header.restartOffset + kRestartStep) {
        header.restartOffset = m_fileBytesDone;
        m_file.WriteHeader();
    }
}

int CFtpQueue::WriteLocal(const char* data, qsizetype size)
{
    return platform::writeAll(m_localFd, data, size);
}

void CFtpQueue::LocalWriteFailed(int error)
{
    Log(kLogError, QStringLiteral("Error writing to %1: %2").arg(m_record.targetFolder, SystemText(error)));
    NoteResult(kWriteError);
    // A part whose file system has no room left for it is removed, so that it does not hold that
    // room until the next run: the queue keeps its place from the file's first byte. Any other
    // failure keeps the part as a cut does.
    const bool noRoom = error == ENOSPC || error == EDQUOT || error == EFBIG;
    if (noRoom && m_localFd >= 0) {
        DownloadPartFile::RemoveHeld(m_localFd, m_partialPath, &m_localFolder);
        ::close(m_localFd);
        m_localFd = -1;
        m_partialPath.clear();
        m_runBytesDone -= std::min<uint64_t>(m_runBytesDone.load(), m_fileBytesDone);
        m_fileBytesDone = 0;
        SaveRestartPoint(true);
    }
    NoteSourceKept(noRoom ? QStringLiteral("the target could not be written (%1), and its part was removed")
                                .arg(SystemText(error))
                          : QStringLiteral("the target could not be written (%1)").arg(SystemText(error)));
}

bool CFtpQueue::WriteChunk(int count)
{
    if (!m_targetOpen) {
        if (m_file.header.restartOffset == 0) {
            m_fileBytesDone = 0;
            SaveRestartPoint(false);
        }
        if (!(IsUpload() ? UploadFile(count) : DownloadFile()))
            return false;
        if (!m_haveRecord)
            return true; // skipped, or a folder made
        m_fileBytesDone = m_file.header.restartOffset;
    }
    if (count > 0) {
        bool written = true;
        // A text transfer carries CR LF on the wire and LF in the local file.
        QByteArray text;
        if (!m_transferBinary)
            text = IsUpload() ? m_lineEnds.ToNetwork(m_buffer.constData(), count)
                              : m_lineEnds.ToLocal(m_buffer.constData(), count);
        const char* data = m_transferBinary ? m_buffer.constData() : text.constData();
        const qsizetype size = m_transferBinary ? qsizetype(count) : text.size();
        if (IsUpload()) {
            try {
                m_remote->Write(data, uint32_t(size));
            } catch (const FtpFileException&) {
                written = false;
                NoteResult(m_remote->Result());
            }
        } else if (const int failed = WriteLocal(data, size); failed != 0) {
            LocalWriteFailed(failed);
            return false;
        }
        if (!written && StopWanted()) {
            NoteSourceKept(QStringLiteral("stopped"));
            return false;
        }
        if (!written) {
            Log(kLogError, QStringLiteral("Error writing to %1").arg(m_record.targetFolder));
            NoteResult(kWriteError);
            NoteSourceKept(QStringLiteral("the target could not be written"));
            return false;
        }
        m_fileBytesDone += uint64_t(count);
        m_runBytesDone += uint64_t(count);
        SaveRestartPoint(false);
        ReportBackgroundProgress();
        return true;
    }
    return EndOfFile();
}

void CFtpQueue::NoteSourceKept(const QString& why)
{
    m_incompleteWhy = why;
    if (!(m_record.flags & TF_MOVE))
        return;
    Log(kLogError, QStringLiteral("Transfer of %1 not completed: %2; the source is kept").arg(m_name, why));
    m_incompleteLogged = true;
}

void CFtpQueue::LogIncomplete(const QString& why)
{
    if (m_record.flags & TF_MOVE) {
        NoteSourceKept(why);
        return;
    }
    Log(kLogError, QStringLiteral("Transfer of %1 not completed: %2").arg(m_name, why));
    m_incompleteLogged = true;
}

void CFtpQueue::LogFileLeftIncomplete()
{
    if (!m_haveRecord || m_folderRecord || m_incompleteLogged)
        return;
    const QString why = StopWanted() ? QStringLiteral("stopped")
                        : m_incompleteWhy.isEmpty() ? QStringLiteral("the transfer failed")
                                                    : m_incompleteWhy;
    if (IsUpload() && !m_targetOpen) {
        // Its STOR went out: the server may hold the file already, which a new transfer takes as
        // its own.
        LogIncomplete((m_file.header.marks & CFtpQueueFile::kUploadBegun)
                          ? QStringLiteral("%1 as its transfer began, before the server's answer to its STOR, and "
                                           "the queue keeps its place: a new transfer of it goes on from what the "
                                           "server holds")
                                .arg(why)
                          : QStringLiteral("%1 before its transfer began, and the queue keeps its place: a "
                                           "new transfer of it goes on from there")
                                .arg(why));
        return;
    }
    QString moved;
    if (IsUpload()) {
        // An upload's bytes are on the server once it says it holds them: the part its folder's
        // listing shows. Where it cannot be asked, those sent are no more than sent, and a new
        // transfer goes on from what the server holds.
        const std::optional<uint64_t> held = ServerPartSize();
        if (!held) {
            LogIncomplete(QStringLiteral("%1; %2 of %3 bytes sent, which the server did not confirm, and "
                                         "the queue keeps its place: a new transfer of it goes on from "
                                         "what the server holds")
                              .arg(why)
                              .arg(m_fileBytesDone)
                              .arg(m_record.size));
            return;
        }
        moved = QStringLiteral("%1 of %2").arg(*held).arg(m_record.size);
    } else {
        // A file whose size nobody gave (neither the list nor the server) counts only what moved.
        const uint64_t size = ExpectedFileSize();
        moved = size != 0 || m_fileBytesDone == 0 ? QStringLiteral("%1 of %2").arg(m_fileBytesDone).arg(size)
                                                  : QString::number(m_fileBytesDone);
    }
    LogIncomplete(QStringLiteral("%1; %2 bytes moved, and the queue keeps its place: a new transfer of it goes "
                                 "on from there")
                      .arg(why, moved));
}

std::optional<uint64_t> CFtpQueue::ServerPartSize()
{
    // A text file's part counts the server's line ends, an MVS data set lists no byte size.
    if (!m_transferBinary || (m_record.flags & TF_MVS) || !m_session.IsConnected())
        return std::nullopt;
    // The stop that ended the run is not one for this question; a second one (or the queue's
    // end) cancels it. The stop stays wanted, and its event is set again afterwards. A queue
    // being destroyed asks nothing: its owner no longer serves the session.
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_ending)
            return std::nullopt;
        m_stopEvent.Reset();
    }
    const QString path = m_record.targetFolder + m_nameFolder + m_name;
    const qsizetype slash = path.lastIndexOf(u'/');
    CFileListItem item;
    const int found = m_expander.FindRemoteEntry(path.left(slash + 1), path.mid(slash + 1), item, nullptr, false);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stopWanted.load())
            m_stopEvent.Set();
    }
    if (found < 0)
        return std::nullopt;
    // No file of the name: the server kept nothing of it.
    return found == 1 ? item.Size : 0;
}

uint32_t CFtpQueue::LogMovedLinksLeft()
{
    if (!m_file.IsOpen())
        return 0;
    // The records still queued, the folders among them left out.
    const uint32_t reached = m_file.readOffset;
    uint32_t files = 0;
    CFtpQueueFile::Record left;
    while (m_file.Read(left, false)) {
        if (left.flags & TF_LINK_END)
            Log(kLogError, LocalSendSource::MovedLinkKept(left.sourceFolder + left.name));
        else if (!(left.attributes & CFtpQueueFile::kFolderAttribute))
            ++files;
    }
    m_file.readOffset = reached;
    return files;
}

void CFtpQueue::LogFilesLeft()
{
    uint32_t files = LogMovedLinksLeft();
    if (!StopWanted() || !m_file.IsOpen())
        return;
    // The file the run stopped in is one of them.
    if (m_haveRecord && !m_folderRecord)
        ++files;
    if (files == 0)
        return;
    Log(kLogSummary, QStringLiteral("Transfer stopped; %1 %2 left in the queue")
                         .arg(files)
                         .arg(files == 1 ? QStringLiteral("file") : QStringLiteral("files")));
}

QString CFtpQueue::IncompleteTransfer(int32_t finalResult, uint64_t expected) const
{
    if (finalResult < 200 || finalResult > 299)
        return QStringLiteral("it ended with %1").arg(finalResult);
    // Text transfers change line ends on the way: only a binary transfer's count is compared.
    // More bytes than expected is a file that grew since it was listed, not one cut short.
    if (m_transferBinary && expected != 0 && m_fileBytesDone < expected)
        return QStringLiteral("%1 of %2 bytes arrived").arg(m_fileBytesDone).arg(expected);
    return QString();
}

bool CFtpQueue::KeepsUnconfirmedUpload(int32_t finalResult)
{
    // A transient refusal at the end (426, 451: the data connection cut, a local error of the
    // server) leaves a part on the server as well.
    const bool transient = finalResult >= 400 && finalResult <= 499;
    if (!IsUpload()
        || (finalResult != FtpResultCode::kConnectionClosed && finalResult != FtpResultCode::kDataTimeout
            && finalResult != FtpResultCode::kCancelled && !transient))
        return false;
    // Every byte went out but the server's word on the file never came, or it was no: the record
    // stays, and a restart goes on from what the server holds.
    LogIncomplete(finalResult == FtpResultCode::kCancelled
                      ? QStringLiteral("stopped as its end was awaited; the queue keeps its place")
                      : QStringLiteral("it ended with %1").arg(finalResult));
    SaveRestartPoint(true);
    return true;
}

bool CFtpQueue::EndOfFile()
{
    const uint64_t expected = ExpectedFileSize();
    int localFailure = 0;
    if (!IsUpload() && !m_transferBinary && m_localFd >= 0) {
        const QByteArray rest = m_lineEnds.FinishLocal();
        localFailure = WriteLocal(rest.constData(), rest.size());
    }
    int32_t finalResult = 200;
    if (m_remote) {
        m_remote->Close();
        finalResult = m_remote->Result();
        NoteResult(finalResult);
    }
    if (!IsUpload())
        return EndOfDownload(finalResult, expected, localFailure);
    if (KeepsUnconfirmedUpload(finalResult))
        return false;
    if (m_localFd >= 0)
        ::close(m_localFd);
    m_localFd = -1;
    if (const QString failure = IncompleteTransfer(finalResult, expected); !failure.isEmpty()) {
        NoteResult(finalResult >= 200 && finalResult <= 299 ? kIncomplete : finalResult);
        LogIncomplete(failure);
    } else {
        FinishWholeFile(m_sourcePath);
    }
    // The file is on the server now: a later look for its name in this run finds it.
    m_runListings.Stored(m_record.targetFolder + m_nameFolder, UploadedEntry(m_record.dateFlags));
    CloseFiles();
    return true;
}

bool CFtpQueue::EndOfDownload(int32_t finalResult, uint64_t expected, int localFailure)
{
    const QString localPath = LocalTargetPath();
    if (localFailure != 0) {
        LocalWriteFailed(localFailure);
        finalResult = kWriteError;
    }
    QString failure = IncompleteTransfer(finalResult, expected);
    if (!failure.isEmpty()) {
        NoteResult(finalResult >= 200 && finalResult <= 299 ? kIncomplete : finalResult);
        if (StopWanted() || KeepsCutTransfer()) {
            // Stopped, or cut, as the file closed: the record and the part stay, the run ends,
            // and a restart goes on from the part.
            m_incompleteWhy = failure;
            SaveRestartPoint(true);
            if (m_localFd >= 0)
                ::close(m_localFd);
            m_localFd = -1;
            m_partialPath.clear();
            return StopWanted();
        }
        DiscardPartial();
        LogIncomplete(failure);
        CloseFiles();
        return true;
    }
    // Whole: only now does the target get the bytes.
    const int committed = DownloadPartFile::Commit(
        m_localFd, m_partialPath, localPath, [this] { return StopWanted(); }, &m_localFolder);
    if (committed != 0) {
        const QString cause = DownloadPartFile::FailureText(localPath, committed);
        Log(kLogError, QStringLiteral("Error writing to %1: %2").arg(localPath, cause));
        NoteResult(kWriteError);
        DiscardPartial();
        LogIncomplete(cause);
        CloseFiles();
        return true;
    }
    m_partialPath.clear();
    struct stat arrived {};
    if ((m_record.dateFlags & CFtpQueueFile::kDateKnown)
        && DownloadPartFile::Look(localPath, arrived, &m_localFolder) == 0 && S_ISREG(arrived.st_mode))
        SetLocalFileTime(localPath, m_record.modified, &m_localFolder);
    FinishWholeFile(localPath);
    CloseFiles();
    return true;
}

uint64_t CFtpQueue::ExpectedFileSize() const
{
    if (IsUpload()) {
        struct stat info {};
        return m_localFd >= 0 && ::fstat(m_localFd, &info) == 0 ? uint64_t(info.st_size) : 0;
    }
    // The size the server gave with the transfer, else the listed size (an estimate on MVS).
    // A link's listed size is the link's own, not the file's: without the server's size, the
    // transfer's close alone tells whether it came whole.
    const uint64_t announced = m_session.m_announcedSize;
    if (announced == 0 && !(m_record.flags & TF_MVS) && !(m_record.attributes & FtpListingEntry::kLink))
        return m_record.size;
    return announced;
}

void CFtpQueue::FinishWholeFile(const QString& localPath)
{
    m_recordWhole = true;
    const uint32_t flags = m_record.flags;
    // What the user's own link leads to is not the tree moved: it stays.
    if ((flags & TF_MOVE) && !(flags & TF_LINKED)) {
        if (IsUpload()) {
            // Only while its name still leads to the file sent.
            if (const QString kept = LocalSendSource::RemoveSent(localPath, m_sourceStatus); !kept.isEmpty())
                Log(kLogError, kept);
        } else {
            CFtpFile remover(m_session, m_stopEvent, CFtpFile::Requester::kTransferRun);
            try {
                remover.RemoveRemote(m_sourcePath);
                m_refreshRemote = true;
            } catch (const FtpFileException&) {
                NoteResult(remover.Result());
            }
        }
    }
    // Only a file that arrived whole is shown or opened.
    if (flags & TF_VIEW) {
        const QString viewer = m_host.ViewApplication();
        const QString temp = m_host.TempFolder();
        OnGuiThread([this, viewer, localPath, temp] { m_host.OpenFile(localPath, viewer, temp); });
    }
    if (flags & TF_RUN) {
        // A downloaded file is opened by the desktop's handler after the user agreed; it is
        // never executed here, and it has no execute bit.
        const QString server = m_session.Profile().host;
        OnGuiThread([this, localPath, server] {
            if (m_host.HasParentChannel() || m_host.IsHidden())
                return;
            const QString question =
                QStringLiteral("%1 was fetched from the server %2. Open it with the program the desktop "
                               "chooses for it?")
                    .arg(localPath, server);
            if (m_host.Ask(question, platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
                return;
            m_host.OpenFile(localPath, QString(), QString());
        });
    }
    if (IsUpload() && DescriptionsOn()) {
        if (FtpListingCache* cache = m_session.ListingCache())
            cache->AddUploadedFile(m_lastUploadFolder, UploadedEntry(0x40000000u));
        m_uploadFolderChanged = true;
    }
}

CFileListItem CFtpQueue::UploadedEntry(uint32_t dateFlags) const
{
    CFileListItem uploaded;
    uploaded.Name = m_name;
    uploaded.DisplayName = m_name;
    uploaded.Size = m_fileBytesDone;
    uploaded.Modified = m_record.modified;
    uploaded.Attributes = m_record.attributes;
    uploaded.DateFlags = dateFlags;
    return uploaded;
}

void CFtpQueue::CloseFiles()
{
    if (m_remote) {
        m_remote->Close();
        m_remote.reset();
    }
    if (m_localFd >= 0)
        ::close(m_localFd);
    m_localFd = -1;
    // A part left here is taken up by the queue file's restart point.
    m_partialPath.clear();
    m_haveRecord = false;
    m_targetOpen = false;
}

void CFtpQueue::ReportBackgroundProgress()
{
    if (m_progress != nullptr)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastProgress < std::chrono::milliseconds(kProgressIntervalMs))
        return;
    m_lastProgress = now;
    const uint64_t done = m_runBytesDone.load();
    const uint64_t total = m_totalBytes.load();
    const int percent = total != 0 ? int(done * 100 / total) : 0;
    const QString text = QStringLiteral("Bytes transferred: %1 (%2%)\r").arg(done).arg(percent);
    OnGuiThread([this, text] {
        if (m_host.HasParentChannel())
            m_host.WriteToParent(text, false);
    });
}

void CFtpQueue::LogStatistics()
{
    const int64_t microseconds = std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now() - m_startTime)
                                     .count();
    // What this run moved: the bytes a resumed download found already there are left out.
    Log(kLogSummary, TransferAmountText::Statistics(m_runBytesDone.load() - std::min(m_resumedBytes.load(), m_runBytesDone.load()),
                                    microseconds));
}
