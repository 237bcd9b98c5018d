// The transfer queue's targets: where a record's file goes, whether an existing one may be
// replaced (asked before a byte of the file is fetched), opening the local or remote target, the
// partial file a download fills, and the folder descriptions of uploads.
#include "orvaneftp/engine/transfer/CFtpQueue.h"

#include "orvaneftp/engine/listing/CHostTypeTable.h"
#include "orvaneftp/engine/listing/CFtpListingParser.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/protocol/FtpRequestType.h"
#include "orvaneftp/engine/transfer/CFtpFile.h"
#include "orvaneftp/engine/transfer/CFtpRunListings.h"
#include "orvaneftp/engine/transfer/DownloadPartFile.h"
#include "orvaneftp/engine/transfer/FtpQueueHost.h"

#include "common/WriteFailureText.h"
#include "platform/MakeFolder.h"
#include "platform/MessageBox.h"
#include "platform/WritePlace.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Type = FtpRequestType;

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
        // A command's run goes on with the rest, and ends failed.
        if (m_record.flags & TF_SKIP_FAILED)
            return FtpQueueHost::kReplaceNo;
        // The run ends before a byte of the record moved: a later run must not take the file
        // that exists for a part of it and go on writing after its end.
        LogMovedLinksLeft();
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
        // The file being sent, as it is now.
        struct stat source {};
        if (m_localFd >= 0 && ::fstat(m_localFd, &source) == 0) {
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
        // Cancel stops the run; its queue file stays at this record for a later restart, which
        // asks again (nothing of the record was moved, and a restart does not take the file
        // that is there for a part of it).
        NoteResult(kStopped);
        Stop();
        return FtpQueueHost::kReplaceCancel;
    }
}

QString CFtpQueue::LocalTargetPath() const
{
    return m_record.targetFolder + m_nameFolder + m_localName;
}

QString CFtpQueue::LocalNameOf(const QString& name, uint32_t flags)
{
    QString local = name;
    if (flags & TF_MVS) {
        if (local.startsWith(u'('))
            local.remove(0, 1);
        else
            local.replace(local.indexOf(u'('), 1, u'/');
        if (local.endsWith(u')'))
            local.chop(1);
    }
    if (flags & TF_DROP_VERSION) {
        const qsizetype semicolon = local.indexOf(u';');
        if (semicolon >= 0)
            local.truncate(semicolon);
    }
    return local;
}

int CFtpQueue::CheckDownloadTarget()
{
    m_replaceAgreed = false;
    m_localName = LocalNameOf(m_name, m_record.flags);
    if (!IsSafeRelativePath(m_nameFolder + m_localName)) {
        Log(kLogError, CFtpListingParser::RefusalText(m_nameFolder + m_localName));
        NoteResult(kLocalFileError);
        return 4;
    }
    if (m_folderRecord)
        return 1;
    // What the download may not go to is refused before a byte of it is fetched: a file, pipe or
    // device this user may not write, a link, a folder, a new file in a folder the user may not
    // write.
    const QString path = LocalTargetPath();
    if (const int error = DownloadPartFile::Refusal(path, &m_localFolder); error != 0) {
        TargetNotOpened(path, error);
        return SkipsFailedFiles() ? 4 : 2;
    }
    const uint32_t flags = m_record.flags;
    if (m_replaceAll || (flags & (TF_VIEW | TF_RUN)) || !(flags & (TF_CONFIRM_REPLACE | TF_NEVER_REPLACE)))
        return 1;
    for (;;) {
        // Nothing there: a file that comes meanwhile is asked about as the target opens. A pipe
        // or a device is written into, not replaced.
        struct stat existing {};
        if (DownloadPartFile::Look(path, existing, &m_localFolder) != 0 || !S_ISREG(existing.st_mode))
            return 1;
        if (flags & TF_NEVER_REPLACE) {
            Log(kLogError, QStringLiteral("Error: not overwriting existing file ") + path);
            NoteResult(kRefusedReplace);
            return SkipsFailedFiles() ? 4 : 2;
        }
        const bool resumed = m_file.header.restartOffset != 0;
        const int answer = AskReplace(path);
        if (answer == 4)
            continue; // the target went meanwhile
        if (answer == FtpQueueHost::kReplaceYes) {
            m_replaceAgreed = true;
            return 1;
        }
        // The part a stopped run left was to become this file: it goes with it.
        if (resumed)
            DownloadPartFile::Remove(DownloadPartFile::PathFor(path, m_host.OwnDataFolder(), &m_localFolder),
                                     &m_localFolder);
        return answer == FtpQueueHost::kReplaceNo ? 4 : 2;
    }
}

bool CFtpQueue::DownloadFile()
{
    const QString path = LocalTargetPath();
    const QByteArray encoded = QFile::encodeName(path);
    if (m_folderRecord) {
        // Made, or taken as it is, by the rule for names written for the user: never through
        // another user's link where other users may write.
        platform::WritePlace place;
        if (const int error = platform::makeFolder(encoded, 0777, true, place); error != 0) {
            NoteResult(kLocalFileError);
            const QString refused = WriteRefusalText(place);
            Log(kLogError, QStringLiteral("Could not create folder %1: %2")
                               .arg(path, refused.isEmpty() ? SystemText(error) : refused));
            return false;
        }
        // A folder queued while the run went on: its files are queued now.
        if ((m_record.flags & TF_WALK_LATER) && !m_expander.WalkQueuedFolder(m_queuedRecord))
            return false;
        CloseFiles();
        return true;
    }
    const uint32_t flags = m_record.flags;
    // Asked before the transfer started (CheckDownloadTarget); a file that came since is asked
    // about here.
    bool replace = m_replaceAll || m_replaceAgreed || (flags & (TF_VIEW | TF_RUN))
                   || !(flags & (TF_CONFIRM_REPLACE | TF_NEVER_REPLACE));
    const uint64_t restart = m_file.header.restartOffset;
    int error = 0;
    for (;;) {
        if ((error = DownloadPartFile::Refusal(path, &m_localFolder)) != 0)
            break;
        struct stat existing {};
        if (restart == 0 && !replace && DownloadPartFile::Look(path, existing, &m_localFolder) == 0
            && S_ISREG(existing.st_mode)) {
            if (flags & TF_NEVER_REPLACE)
                return false;
            const int answer = AskReplace(path);
            if (answer == 4)
                continue; // the target went meanwhile
            if (answer == FtpQueueHost::kReplaceYes) {
                replace = true;
                continue;
            }
            if (answer == FtpQueueHost::kReplaceNo) {
                CloseFiles();
                return true;
            }
            return false;
        }
        // The bytes go to the part, this user's own; the target stays as it is until the
        // download arrived whole. A restart goes on in the part, cut to the restart point.
        QString part;
        QString closed;
        m_localFd = DownloadPartFile::Open(path, m_host.OwnDataFolder(), restart, part, &m_localFolder, &closed,
                                           m_host.PartsFolderOpening());
        if (!closed.isEmpty())
            Log(kLogStatus, closed);
        if (m_localFd < 0) {
            TargetNotOpened(path, -m_localFd, true);
            m_localFd = -1;
            return false;
        }
        m_partialPath = part;
        if (restart != 0) {
            // Files over 4 GB resume too: the offset is 64-bit throughout.
            m_runBytesDone = restart;
            m_resumedBytes = restart;
        }
        // A file fetched to be viewed or opened lives in the Temp folder until the program
        // ends.
        if (flags & (TF_VIEW | TF_RUN))
            OnGuiThread([this, path] { m_host.RememberTempFile(path); });
        m_targetOpen = true;
        return true;
    }
    TargetNotOpened(path, error);
    return false;
}

void CFtpQueue::TargetNotOpened(const QString& path, int error, bool part)
{
    NoteResult(kLocalFileError);
    // The part held by another run: another download of the same target fills it.
    const QString cause = part && error == EBUSY ? QStringLiteral("its part file is in use by another transfer")
                                                 : DownloadPartFile::FailureText(path, error);
    const QString text = QStringLiteral("Could not open target file %1: %2").arg(path, cause);
    Log(kLogError, text);
    if (SkipsFailedFiles())
        Log(kLogSummary, QStringLiteral("Skipping file"));
    else if (AsksTheUser())
        m_host.Ask(text, platform::MB_OK | platform::MB_ICONWARNING);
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

int CFtpQueue::CheckUploadTarget(const QString& folder, uint32_t& flags)
{
    CFileListItem item;
    int32_t result = 0;
    const int target = m_expander.FindRemoteEntry(folder, m_name, item, &result);
    if (target < 0) {
        // A folder the server will not list (a drop folder that takes files but shows none)
        // gives no word on a file there: the file goes, and nobody is asked about a file whose
        // size and time are not known.
        if (CFtpRunListings::IsRefusal(result) && m_session.IsConnected() && !StopWanted()) {
            if (m_runListings.TellRefusal(folder)) {
                // Or it is not there: a folder of the list's own removed since the run that
                // queued its files is made again (it holds nothing to look for then).
                const int remade = RemakeMissingFolder();
                if (remade < 0)
                    return -1;
                if (remade == 0)
                    Log(kLogStatus, QStringLiteral("The folder %1 could not be listed (%2): its files are "
                                                   "sent without looking for files of the same names there")
                                        .arg(folder)
                                        .arg(result));
            }
            return 1;
        }
        // Stopped, or the connection lost: nothing is written over a file unasked, and the file
        // keeps its record.
        if (!StopWanted()) {
            Log(kLogError, QStringLiteral("Could not look for %1 in %2: the folder could not be listed")
                               .arg(m_name, folder));
            NoteSourceKept(QStringLiteral("its target could not be looked for"));
        }
        return -1;
    }
    if (target == 0)
        return 1;
    m_record.targetModified = item.Modified;
    m_record.targetSize = item.Size;
    if ((flags & TF_NEWER_ONLY) && (m_record.dateFlags & CFtpQueueFile::kDateKnown)
        && (item.DateFlags & CFtpQueueFile::kDateKnown) && item.Modified >= m_record.modified) {
        Log(kLogSummary, QStringLiteral("Skipping %1: the target is not older").arg(m_name));
        return 0;
    }
    flags |= TF_TARGET_EXISTS;
    return 1;
}

bool CFtpQueue::UploadFile(int count)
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
        // A folder queued while the run went on could not be looked for then: one the server
        // holds already is not made again.
        CFileListItem existing;
        if ((m_record.flags & TF_TARGET_UNCHECKED) && m_expander.FindRemoteEntry(folder, m_name, existing) == 1
            && existing.IsFolder()) {
            m_recordWhole = true;
            CloseFiles();
            return true;
        }
        // A folder whose own folder is gone (removed since the run that queued it) makes that
        // again first.
        bool made = MakeRemoteFolder(path, false);
        if (!made && CFtpRunListings::IsRefusal(m_lastMkdResult) && RemakeMissingFolder() > 0)
            made = MakeRemoteFolder(path, false);
        if (!made) {
            NoteResult(m_lastMkdResult);
            Log(kLogError, QStringLiteral("Could not create folder %1: %2").arg(path).arg(m_worstResult.load()));
            return false;
        }
        // Made by the run, it holds nothing the run did not put there: its files are not
        // looked for on the server.
        if (!(m_record.flags & TF_MVS))
            m_runListings.MadeFolder(folder, m_name,
                                     m_host.HostTypes().NamesIgnoreCase(m_session.Profile().hostType));
        m_refreshRemote = true;
        m_recordWhole = true;
        CloseFiles();
        return true;
    }
    uint32_t flags = m_record.flags;
    const bool replace = m_replaceAll || !(flags & (TF_CONFIRM_REPLACE | TF_NEVER_REPLACE));
    uint64_t restart = m_file.header.restartOffset;
    // A file taken up where a run left it goes over that run's own part: nobody is asked. So does
    // one whose STOR went out before the run ended: the file of its name is the run's own (the
    // server made it at the STOR), however few of its bytes it holds.
    const bool resumed = restart != 0 || (m_file.header.marks & CFtpQueueFile::kUploadBegun);
    // A text file goes again from its first byte: the server counts its bytes with other line
    // ends, so what it holds says nothing about where the local file stands.
    if (restart != 0 && m_session.TransfersAsText(m_name)) {
        if (!RereadFromFirstByte(count))
            return false;
        restart = 0;
    }
    if (!resumed && (flags & TF_TARGET_UNCHECKED)) {
        const int checked = CheckUploadTarget(folder, flags);
        if (checked < 0)
            return false;
        if (checked == 0) {
            CloseFiles();
            return true;
        }
    }
    if (!resumed && !replace && (flags & TF_TARGET_EXISTS)) {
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
    const uint64_t commandsBefore = m_session.TransferCommandsSent();
    bool opened = OpenUploadTarget(path, restart, count);
    // Refused: its folder may be gone (removed since the run that queued the file), which is
    // made again as a new upload makes it, and the file sent there.
    if (!opened && restart == 0 && CFtpRunListings::IsRefusal(m_remote->Result()) && RemakeMissingFolder() > 0)
        opened = OpenUploadTarget(path, restart, count);
    NoteUploadBegun(opened, commandsBefore);
    if (!opened) {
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
    // The server holds the file, or a part of it, from here on: whatever ends the run, the
    // remote list shows it afterwards.
    m_refreshRemote = true;
    return true;
}

void CFtpQueue::NoteUploadBegun(bool opened, uint64_t commandsBefore)
{
    if (m_file.header.marks & CFtpQueueFile::kUploadBegun)
        return;
    // Its STOR went out and the server did not refuse it (the run was stopped, or the connection
    // went, before its answer): the server holds the file for this record.
    const int32_t result = m_remote ? m_remote->Result() : 0;
    const bool refused = result >= 400 && result <= 599 && result != 421;
    if (!opened && (m_session.TransferCommandsSent() == commandsBefore || refused))
        return;
    m_file.header.marks |= CFtpQueueFile::kUploadBegun;
    m_file.WriteHeader();
}

bool CFtpQueue::OpenUploadTarget(const QString& path, uint64_t restart, int count)
{
    const auto open = [&](uint32_t mode, uint64_t offset) {
        m_remote = std::make_unique<CFtpFile>(m_session, m_stopEvent, CFtpFile::Requester::kTransferRun);
        return m_remote->OpenRemote(path, mode, offset);
    };
    // The server's answer to the command, not a lost connection or a stop.
    const auto refused = [&] {
        const int32_t result = m_remote->Result();
        return result >= 400 && result <= 599 && result != 421 && !StopWanted();
    };
    if (open(Type::kOpenWrite, restart))
        return true;
    if (restart == 0 || !refused())
        return false;
    // The restart point is the size of the server's part: appended to, the file goes on there.
    if (open(Type::kOpenWrite | Type::kOpenAppend, 0))
        return true;
    if (!refused())
        return false;
    // The server takes no restart: the file goes whole, over the part this run's transfer left.
    if (!RereadFromFirstByte(count))
        return false;
    return open(Type::kOpenWrite, 0);
}

bool CFtpQueue::RereadFromFirstByte(int count)
{
    if (::lseek(m_localFd, 0, SEEK_SET) != 0)
        return false;
    for (int done = 0; done < count;) {
        const ssize_t read = ::read(m_localFd, m_buffer.data() + done, size_t(count - done));
        if (read <= 0)
            return false;
        done += int(read);
    }
    m_fileBytesDone = 0;
    SaveRestartPoint(true);
    return true;
}

void CFtpQueue::SetLocalFileTime(const QString& path, uint64_t fileTime, platform::ReachedFolder* folder)
{
    const int64_t msecs = CSortedFileList::MsecsFromFileTime(fileTime);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(msecs / 1000);
    times[1].tv_nsec = long((msecs % 1000) * 1000000);
    // Through the links the rule for names written for the user follows, and no other.
    platform::WritePlace place;
    if (platform::ReachedFolder::ReachThrough(folder, place, QFile::encodeName(path).constData()) == 0)
        ::utimensat(place.Folder(), place.Name().c_str(), times, AT_SYMLINK_NOFOLLOW);
}

QString CFtpQueue::PartialPath(const QString& target)
{
    return target + QString::fromLatin1(DownloadPartFile::kSuffix);
}

void CFtpQueue::DiscardPartial()
{
    // The run's own part goes while the run still holds it; one it no longer holds only when no
    // other run does.
    if (m_localFd >= 0 && !IsUpload()) {
        DownloadPartFile::RemoveHeld(m_localFd, m_partialPath, &m_localFolder);
        ::close(m_localFd);
        m_localFd = -1;
    } else {
        DownloadPartFile::Remove(m_partialPath, &m_localFolder);
    }
    m_partialPath.clear();
}
