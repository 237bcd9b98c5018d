// The transfer queue's run on its worker thread: record by record, each file opened, moved in
// blocks, checked whole and closed, what follows a download, and the run's statistics.
#include "orvaneftp/engine/transfer/CFtpQueue.h"

#include "orvaneftp/engine/listing/CHostTypeTable.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/listing/FtpListingEntry.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/protocol/FtpRequestType.h"
#include "orvaneftp/engine/transfer/CAsyncFTPRequest.h"
#include "orvaneftp/engine/transfer/CFtpFile.h"
#include "orvaneftp/engine/transfer/FtpFileException.h"
#include "orvaneftp/engine/transfer/FtpQueueHost.h"
#include "orvaneftp/engine/transfer/FtpQueueProgress.h"
#include "orvaneftp/engine/transfer/TransferAmountText.h"

#include "common/ErrorText.h"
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
    while (!StopWanted() && RunStep()) {
    }
    if (StopWanted())
        NoteResult(kStopped);
    CloseFiles();
    WriteUploadIndex();
    m_lastUploadFolder.clear();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        LogStatistics();
        if (m_progress != nullptr)
            m_progress->RunEnded();
        m_progress = nullptr;
        m_file.Close();
        m_expander.ForgetListing();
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
                    const ssize_t read = ::read(m_localFd, m_buffer.data(), kBlockSize);
                    if (read < 0)
                        throw FtpFileException(FtpFileException::kGeneric, errno);
                    count = int(read);
                } else {
                    count = int(m_remote->Read(m_buffer.data(), kBlockSize));
                }
                break;
            } catch (const FtpFileException& failure) {
                if (!IsUpload())
                    NoteResult(m_remote->Result());
                if (failure.osError == 1223 || StopWanted())
                    return false;
                NoteSourceKept(QStringLiteral("the source could not be read"));
                if (ReportFileError(QStringLiteral("Could not read from source file:"), QString()) != 1)
                    return false;
                DiscardPartial();
                CloseFiles();
                return CompleteRecord();
            }
        }
    }
    if (!WriteChunk(count)) {
        if (StopWanted() || !(m_record.flags & TF_IGNORE_ERRORS))
            return false;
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

bool CFtpQueue::MakeRemoteFolder(const QString& path)
{
    CAsyncFTPRequest request(m_session, m_stopEvent);
    const bool made = request.MakeFolder(path);
    NoteResult(request.Result());
    return made;
}

bool CFtpQueue::CompleteRecord()
{
    return m_file.CompleteRecord();
}

int CFtpQueue::OpenNextSource()
{
    for (;;) {
        CFtpQueueFile::Record record;
        if (!m_file.Read(record, true))
            return 0;
        m_record = record;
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
    if (m_folderRecord)
        return 1;
    m_sourcePath = m_record.sourceFolder + m_name;
    if (m_record.flags & TF_MVS)
        m_sourcePath = u'\'' + m_sourcePath + u'\'';
    for (;;) {
        m_remote = std::make_unique<CFtpFile>(m_session, m_stopEvent);
        uint64_t offset = m_file.header.restartOffset;
        if (m_remote->OpenRemote(m_sourcePath, CFtpFile::kReading, offset)) {
            m_transferBinary = m_session.m_transferType == CFtpPersistentSession::kTransferBinary;
            m_lineEnds.Reset();
            if (m_record.size == 0)
                m_totalBytes += m_session.m_announcedSize;
            return 1;
        }
        if (m_file.header.restartOffset != 0) {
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

int CFtpQueue::OpenUploadSource()
{
    if (m_folderRecord)
        return 1;
    m_sourcePath = m_record.sourceFolder + m_name;
    for (;;) {
        m_localFd = ::open(QFile::encodeName(m_sourcePath).constData(), O_RDONLY | O_CLOEXEC);
        if (m_localFd >= 0)
            break;
        const int error = errno;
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

bool CFtpQueue::AsksTheUser()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_progress == nullptr)
            return false;
    }
    return !m_host.HasParentChannel() && m_host.HasWindows();
}

int CFtpQueue::AskReplace(const QString& path)
{
    if (!AsksTheUser()) {
        if (m_record.flags & TF_IGNORE_ERRORS)
            return FtpQueueHost::kReplaceNo;
        Log(kLogError, QStringLiteral("Error: not overwriting existing file ") + path);
        NoteResult(kRefusedReplace);
        // The run ends before a byte of the record moved: a later run must not take the file
        // that exists for a part of it and go on writing after its end.
        m_file.Discard();
        return FtpQueueHost::kReplaceCancel;
    }
    if (m_skipAll)
        return FtpQueueHost::kReplaceNo;
    // Listing times are 100 ns steps since 1601; the question shows seconds since 1970.
    const auto seconds = [](uint64_t fileTime) -> int64_t {
        constexpr uint64_t kUnixEpoch = 116444736000000000ULL;
        return fileTime > kUnixEpoch ? int64_t((fileTime - kUnixEpoch) / 10000000ULL) : 0;
    };
    FtpQueueHost::ReplaceQuestion question;
    question.name = m_name;
    question.target = path;
    question.lastRecord = m_file.header.recordCount <= 1;
    if (IsUpload()) {
        struct stat source {};
        if (::stat(QFile::encodeName(m_sourcePath).constData(), &source) == 0) {
            question.newSize = uint64_t(source.st_size);
            question.newTime = int64_t(source.st_mtime);
        }
        question.existingSize = m_record.targetSize;
        question.existingTime = seconds(m_record.targetModified);
    } else {
        struct stat target {};
        if (::stat(QFile::encodeName(path).constData(), &target) != 0)
            return 4;
        question.newSize = m_record.size;
        question.newTime = seconds(m_record.modified);
        question.existingSize = uint64_t(target.st_size);
        question.existingTime = int64_t(target.st_mtime);
    }
    switch (m_host.AskReplace(question)) {
    case FtpQueueHost::kReplaceYesToAll:
        m_replaceAll = true;
        return FtpQueueHost::kReplaceYes;
    case FtpQueueHost::kReplaceYes:
        return FtpQueueHost::kReplaceYes;
    case FtpQueueHost::kReplaceNoToAll:
        m_skipAll = true;
        return FtpQueueHost::kReplaceNo;
    case FtpQueueHost::kReplaceNo:
        return FtpQueueHost::kReplaceNo;
    default:
        NoteResult(kStopped);
        m_file.Discard();
        Stop();
        return FtpQueueHost::kReplaceCancel;
    }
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
    if (m_record.flags & TF_IGNORE_ERRORS) {
        Log(kLogSummary, QStringLiteral("Skipping file"));
        return 1;
    }
    return 2;
}

void CFtpQueue::SaveRestartPoint(bool force)
{
    CFtpQueueFile::Header& header = m_file.header;
    if (force || m_fileBytesDone == 0 || m_fileBytesDone >= header.restartOffset + kRestartStep) {
        header.restartOffset = m_fileBytesDone;
        m_file.WriteHeader();
    }
}

bool CFtpQueue::WriteLocal(const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t done = ::write(m_localFd, data, size_t(size));
        if (done <= 0)
            return false;
        data += done;
        size -= done;
    }
    return true;
}

QString CFtpQueue::LocalTargetPath() const
{
    return m_record.targetFolder + m_nameFolder + m_localName;
}

bool CFtpQueue::WriteChunk(int count)
{
    if (!m_targetOpen) {
        if (m_file.header.restartOffset == 0) {
            m_fileBytesDone = 0;
            SaveRestartPoint(false);
        }
        if (!(IsUpload() ? UploadFile() : DownloadFile()))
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
        } else {
            written = WriteLocal(data, size);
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
    EndOfFile();
    return true;
}

bool CFtpQueue::DownloadFile()
{
    m_localName = m_name;
    if (m_record.flags & TF_MVS) {
        if (m_localName.startsWith(u'('))
            m_localName.remove(0, 1);
        else
            m_localName.replace(m_localName.indexOf(u'('), 1, u'/');
        if (m_localName.endsWith(u')'))
            m_localName.chop(1);
    }
    if (m_record.flags & TF_DROP_VERSION) {
        const qsizetype semicolon = m_localName.indexOf(u';');
        if (semicolon >= 0)
            m_localName.truncate(semicolon);
    }
    if (!IsSafeRelativePath(m_nameFolder + m_localName)) {
        Log(kLogError, QStringLiteral("Refused the remote name '%1': it would leave the target folder")
                   .arg(m_nameFolder + m_localName));
        NoteResult(kLocalFileError);
        CloseFiles();
        return true;
    }
    const QString path = LocalTargetPath();
    const QByteArray encoded = QFile::encodeName(path);
    if (m_folderRecord) {
        if (::mkdir(encoded.constData(), 0777) != 0 && errno != EEXIST) {
            const int error = errno;
            NoteResult(kLocalFileError);
            Log(kLogError, QStringLiteral("Could not create folder %1: %2").arg(path, SystemText(error)));
            return false;
        }
        CloseFiles();
        return true;
    }
    const uint32_t flags = m_record.flags;
    const bool replace = m_replaceAll || (flags & (TF_VIEW | TF_RUN))
                         || !(flags & (TF_CONFIRM_REPLACE | TF_NEVER_REPLACE));
    const uint64_t restart = m_file.header.restartOffset;
    const QString partial = PartialPath(path);
    const QByteArray partialName = QFile::encodeName(partial);
    int error = 0;
    if (restart != 0) {
        // Files over 4 GB resume too: the offset is 64-bit throughout.
        m_localFd = ::open(partialName.constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
        if (m_localFd >= 0 && ::lseek(m_localFd, off_t(restart), SEEK_SET) == off_t(restart)) {
            m_runBytesDone = restart;
            m_partialPath = partial;
            m_resumedBytes = restart;
            m_targetOpen = true;
            return true;
        }
        error = errno;
    } else {
        // The user's file stays as it is until the download arrived whole; the bytes go to the
        // partial file beside it.
        bool replaceNow = replace;
        for (;;) {
            struct stat existing {};
            if (::lstat(encoded.constData(), &existing) != 0) {
                error = errno;
                if (error != ENOENT)
                    break;
            } else if (S_ISLNK(existing.st_mode)) {
                error = ELOOP; // never written through a link
                break;
            } else if (!replaceNow) {
                if (flags & TF_NEVER_REPLACE)
                    return false;
                const int answer = AskReplace(path);
                if (answer == 4)
                    continue; // the target went meanwhile
                if (answer == FtpQueueHost::kReplaceYes) {
                    replaceNow = true;
                    continue;
                }
                if (answer == FtpQueueHost::kReplaceNo) {
                    CloseFiles();
                    return true;
                }
                return false;
            }
            // Never an execute bit for a new file; a replaced one keeps its permissions.
            m_localFd = ::open(partialName.constData(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (m_localFd < 0) {
                error = errno;
                break;
            }
            if (error != ENOENT && S_ISREG(existing.st_mode))
                ::fchmod(m_localFd, existing.st_mode & 0777);
            // A file fetched to be viewed or opened lives in the Temp folder until the program
            // ends.
            if (flags & (TF_VIEW | TF_RUN))
                OnGuiThread([this, path] { m_host.RememberTempFile(path); });
            m_partialPath = partial;
            m_targetOpen = true;
            return true;
        }
    }
    if (m_localFd >= 0)
        ::close(m_localFd);
    m_localFd = -1;
    NoteResult(kLocalFileError);
    Log(kLogError, QStringLiteral("Could not open target file %1: %2").arg(path, SystemText(error)));
    if (flags & TF_IGNORE_ERRORS)
        Log(kLogSummary, QStringLiteral("Skipping file"));
    return false;
}

bool CFtpQueue::DescriptionsOn() const
{
    return (m_session.Profile().optionFlags & CFtpPersistentSession::kOptionFolderDescriptions) != 0;
}

void CFtpQueue::WriteUploadIndex()
{
    if (!m_uploadFolderChanged)
        return;
    m_uploadFolderChanged = false;
    FtpListingCache* cache = m_session.ListingCache();
    if (DescriptionsOn() && cache != nullptr)
        cache->WriteIndex(m_lastUploadFolder, m_stopEvent);
}

bool CFtpQueue::CheckUploadTarget(const QString& folder, uint32_t& flags)
{
    CAsyncFTPRequest request(m_session, m_stopEvent);
    CSortedFileList* listing = request.ListFolder(folder, m_host.HostTypes());
    QString name = m_name;
    CFileListItem item;
    const bool listed = listing != nullptr;
    const bool found = !listed || listing->Find(name, &item) >= 0;
    if (listed)
        listing->Release();
    if (!found)
        return true;
    m_record.targetModified = item.Modified;
    m_record.targetSize = item.Size;
    if (listed && (flags & TF_NEWER_ONLY) && (m_record.dateFlags & CFtpQueueFile::kDateKnown)
        && (item.DateFlags & CFtpQueueFile::kDateKnown) && item.Modified >= m_record.modified) {
        Log(kLogSummary, QStringLiteral("Skipping %1: the target is not older").arg(m_name));
        return false;
    }
    flags |= TF_TARGET_EXISTS;
    return true;
}

bool CFtpQueue::UploadFile()
{
    const QString folder = m_record.targetFolder + m_nameFolder;
    if (const QString key = m_session.IndexFolder(folder); key != m_lastUploadFolder) {
        WriteUploadIndex();
        m_lastUploadFolder = key;
    }
    QString path = folder + m_name;
    if (m_record.flags & TF_MVS) {
        path = u'\'' + folder + ((m_record.flags & TF_MEMBER) ? u'(' + m_name + u')' : m_name);
        if (!m_record.targetFolder.contains(u'['))
            path += u'\'';
    }
    if (m_folderRecord) {
        if (!MakeRemoteFolder(path)) {
            Log(kLogError, QStringLiteral("Could not create folder %1: %2").arg(path).arg(m_worstResult.load()));
            return false;
        }
        CloseFiles();
        return true;
    }
    uint32_t flags = m_record.flags;
    const bool replace = m_replaceAll || !(flags & (TF_CONFIRM_REPLACE | TF_NEVER_REPLACE));
    const uint64_t restart = m_file.header.restartOffset;
    if (restart == 0 && (flags & TF_TARGET_UNCHECKED) && !CheckUploadTarget(folder, flags)) {
        CloseFiles();
        return true;
    }
    if (restart == 0 && !replace && (flags & TF_TARGET_EXISTS)) {
        if (flags & TF_NEVER_REPLACE)
            return false;
        const int answer = AskReplace(path);
        if (answer == FtpQueueHost::kReplaceNo) {
            CloseFiles();
            return true;
        }
        if (answer != FtpQueueHost::kReplaceYes)
            return false;
    }
    m_remote = std::make_unique<CFtpFile>(m_session, m_stopEvent);
    uint64_t offset = restart;
    if (!m_remote->OpenRemote(path, Type::kOpenWrite, offset)) {
        NoteResult(m_remote->Result());
        if (m_remote->Result() != CFtpFile::kCancelledResult) {
            Log(kLogError, QStringLiteral("Could not open target file %1: %2").arg(path).arg(m_remote->Result()));
            NoteSourceKept(QStringLiteral("its target could not be opened"));
        }
        return false;
    }
    // A Unix server's files end their lines with LF as the local ones do: a text upload to it
    // sends the bytes as they are (a server that stores what it gets would keep added CRs).
    m_transferBinary = m_session.m_transferType == CFtpPersistentSession::kTransferBinary
                       || m_session.Profile().hostType == CHostTypeTable::kUnix;
    m_lineEnds.Reset();
    m_targetOpen = true;
    return true;
}

void CFtpQueue::NoteSourceKept(const QString& why)
{
    if (m_record.flags & TF_MOVE)
        Log(kLogError, QStringLiteral("Transfer of %1 not completed: %2; the source is kept").arg(m_name, why));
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

void CFtpQueue::EndOfFile()
{
    const QString localPath = IsUpload() ? m_sourcePath : LocalTargetPath();
    const uint32_t flags = m_record.flags;
    uint64_t expected = 0;
    if (IsUpload()) {
        struct stat info {};
        if (m_localFd >= 0 && ::fstat(m_localFd, &info) == 0)
            expected = uint64_t(info.st_size);
    } else {
        // The size the server gave with the transfer, else the listed size (an estimate on MVS).
        // A link's listed size is the link's own, not the file's: without the server's size,
        // the transfer's close alone tells whether it came whole.
        expected = m_session.m_announcedSize;
        if (expected == 0 && !(flags & TF_MVS) && !(m_record.attributes & FtpListingEntry::kLink))
            expected = m_record.size;
    }
    bool localWritten = true;
    if (!IsUpload() && !m_transferBinary && m_localFd >= 0) {
        const QByteArray rest = m_lineEnds.FinishLocal();
        localWritten = WriteLocal(rest.constData(), rest.size());
    }
    int32_t finalResult = 200;
    if (m_remote) {
        m_remote->Close();
        finalResult = m_remote->Result();
        NoteResult(finalResult);
    }
    if (!localWritten) {
        Log(kLogError, QStringLiteral("Error writing to %1").arg(m_record.targetFolder));
        finalResult = kWriteError;
        NoteResult(kWriteError);
    }
    if (m_localFd >= 0 && ::close(m_localFd) != 0 && !IsUpload()) {
        const int error = errno;
        Log(kLogError, QStringLiteral("Error writing to %1: %2").arg(localPath, SystemText(error)));
        finalResult = kWriteError;
        NoteResult(kWriteError);
    }
    m_localFd = -1;
    QString failure = IncompleteTransfer(finalResult, expected);
    if (!IsUpload() && !m_partialPath.isEmpty() && !failure.isEmpty() && StopWanted()) {
        // Stopped as the file closed: the record stays, and a restart goes on from its part.
        SaveRestartPoint(true);
        m_partialPath.clear();
        return;
    }
    if (!IsUpload() && !m_partialPath.isEmpty()) {
        if (!failure.isEmpty()) {
            DiscardPartial();
        } else if (::rename(QFile::encodeName(m_partialPath).constData(),
                            QFile::encodeName(localPath).constData())
                   != 0) {
            const int error = errno;
            Log(kLogError, QStringLiteral("Error writing to %1: %2").arg(localPath, SystemText(error)));
            NoteResult(kWriteError);
            failure = SystemText(error);
            DiscardPartial();
        }
        m_partialPath.clear();
    }
    if (!IsUpload() && failure.isEmpty() && (m_record.dateFlags & CFtpQueueFile::kDateKnown))
        SetLocalFileTime(localPath, m_record.modified);
    if (!failure.isEmpty()) {
        NoteResult(finalResult >= 200 && finalResult <= 299 ? kIncomplete : finalResult);
        if (flags & TF_MOVE)
            NoteSourceKept(failure);
        else
            Log(kLogError, QStringLiteral("Transfer of %1 not completed: %2").arg(m_name, failure));
    } else if (flags & TF_MOVE) {
        if (IsUpload()) {
            QFile::remove(localPath);
        } else {
            CFtpFile remover(m_session, m_stopEvent);
            try {
                remover.RemoveRemote(m_sourcePath);
                m_refreshRemote = true;
            } catch (const FtpFileException&) {
                NoteResult(remover.Result());
            }
        }
    }
    // A file that did not arrive whole is neither shown nor opened.
    if ((flags & TF_VIEW) && failure.isEmpty()) {
        const QString viewer = m_host.ViewApplication();
        const QString temp = m_host.TempFolder();
        OnGuiThread([this, viewer, localPath, temp] { m_host.OpenFile(localPath, viewer, temp); });
    }
    if ((flags & TF_RUN) && failure.isEmpty()) {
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
    if (IsUpload() && failure.isEmpty() && DescriptionsOn()) {
        CFileListItem uploaded;
        uploaded.Name = m_name;
        uploaded.DisplayName = m_name;
        uploaded.Size = m_fileBytesDone;
        uploaded.Modified = m_record.modified;
        uploaded.Attributes = m_record.attributes;
        uploaded.DateFlags = 0x40000000u;
        if (FtpListingCache* cache = m_session.ListingCache())
            cache->AddUploadedFile(m_lastUploadFolder, uploaded);
        m_uploadFolderChanged = true;
    }
    if (IsUpload())
        m_refreshRemote = true;
    CloseFiles();
}

void CFtpQueue::SetLocalFileTime(const QString& path, uint64_t fileTime)
{
    const int64_t msecs = CSortedFileList::MsecsFromFileTime(fileTime);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(msecs / 1000);
    times[1].tv_nsec = long((msecs % 1000) * 1000000);
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

QString CFtpQueue::PartialPath(const QString& target)
{
    return target + QStringLiteral(".orvaneftp-part");
}

void CFtpQueue::DiscardPartial()
{
    if (!m_partialPath.isEmpty())
        ::unlink(QFile::encodeName(m_partialPath).constData());
    m_partialPath.clear();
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
    // A partial file left here is taken up by the queue file's restart point.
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
