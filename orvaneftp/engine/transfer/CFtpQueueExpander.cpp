#include "orvaneftp/engine/transfer/CFtpQueueExpander.h"

#include "orvaneftp/engine/listing/CFtpListingParser.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/listing/FolderDescent.h"
#include "orvaneftp/engine/listing/FtpListingEntry.h"
#include "orvaneftp/engine/listing/RemotePath.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/transfer/CAsyncFTPRequest.h"
#include "orvaneftp/engine/transfer/CFtpDataSource.h"
#include "orvaneftp/engine/transfer/CFtpQueue.h"
#include "orvaneftp/engine/transfer/CFtpRunListings.h"
#include "orvaneftp/engine/transfer/DownloadPartFile.h"
#include "orvaneftp/engine/transfer/FtpDropList.h"
#include "orvaneftp/engine/transfer/FtpQueueHost.h"
#include "orvaneftp/engine/transfer/FtpTransferRequest.h"
#include "orvaneftp/engine/text/FtpStringIds.h"
#include "common/ResourceText.h"
#include "orvaneftp/engine/transfer/LocalSendFolder.h"
#include "orvaneftp/engine/transfer/LocalSendSource.h"
#include "common/WriteFailureText.h"
#include "platform/WritePlace.h"

#include <QFile>
#include <QHash>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr int32_t kHostMvs = 1;

uint64_t FileTimeOf(const struct stat& info)
{
    const int64_t msecs = int64_t(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    return CSortedFileList::FileTimeFromMsecs(msecs);
}

} // namespace

CFtpQueueExpander::CFtpQueueExpander(FtpQueueHost& host, CFtpPersistentSession& session, Run run)
    : m_host(host), m_session(session), m_run(std::move(run))
{
}

CFtpQueueExpander::~CFtpQueueExpander() = default;

bool CFtpQueueExpander::Expand(const FtpTransferRequest& request)
{
    // No listing carries over from an earlier list: the server may have changed since.
    m_run.listings.Clear();
    m_resumed = false;
    const uint32_t options = m_session.Profile().optionFlags;
    const uint32_t word = m_session.OptionWord();
    uint32_t flags = CFtpQueue::TF_FIRST;
    if (m_session.Profile().hostType == kHostMvs)
        flags |= CFtpQueue::TF_MVS;
    // The upload options are the download options' bits one byte higher.
    const uint32_t direction = request.upload ? options >> 8 : options;
    if (direction & CFtpQueue::kOptionNewerOnly)
        flags |= CFtpQueue::TF_NEWER_ONLY;
    if (direction & CFtpQueue::kOptionIgnoreErrors)
        flags |= CFtpQueue::TF_IGNORE_ERRORS;
    if (direction & CFtpQueue::kOptionSubfolders)
        flags |= CFtpQueue::TF_SUBFOLDERS;
    if (request.upload) {
        flags |= CFtpQueue::TF_UPLOAD;
        if (word & CFtpQueue::kConfirmRemote)
            flags |= CFtpQueue::TF_CONFIRM_REPLACE;
        if (word & CFtpQueue::kNeverRemote)
            flags |= CFtpQueue::TF_NEVER_REPLACE;
        if (request.memberNames)
            flags |= CFtpQueue::TF_MEMBER;
    } else {
        flags |= CFtpQueue::TF_DOWNLOAD;
        if (word & CFtpQueue::kConfirmLocal)
            flags |= CFtpQueue::TF_CONFIRM_REPLACE;
        if (word & CFtpQueue::kNeverLocal)
            flags |= CFtpQueue::TF_NEVER_REPLACE;
        if (options & CFtpQueue::kOptionDropVersion)
            flags |= CFtpQueue::TF_DROP_VERSION;
    }
    if (request.move)
        flags |= CFtpQueue::TF_MOVE;
    if (request.byCommand)
        flags |= CFtpQueue::TF_SKIP_FAILED;
    QString target = request.target;
    if (request.openMode == CFtpQueue::kOpenView || request.openMode == CFtpQueue::kOpenRun) {
        flags |= request.openMode == CFtpQueue::kOpenView ? CFtpQueue::TF_VIEW : CFtpQueue::TF_RUN;
        target = m_host.TempFolder();
        // A file is fetched to be opened only into the Temp folder: without one, nowhere.
        if (target.isEmpty()) {
            RefuseForNoFolder(ftptext::TempFolderName);
            return false;
        }
    }
    target = WithTrailingSlash(target);

    if (!request.upload && request.format == CFtpDataSource::kFtpDropFiles) {
        FtpDropList::RemoteList list;
        if (!FtpDropList::ReadRemoteFiles(request.list, list))
            return false;
        // A link picked is a folder only when the server changes into it, as in a walk.
        for (FtpDropList::RemoteEntry& entry : list.entries)
            entry.attributes = LinkAttributes(entry.path, entry.attributes);
        for (const FtpDropList::RemoteEntry& entry : list.entries) {
            QString folder, name;
            SplitRemotePath(entry.path, flags, folder, name);
            const uint32_t dateFlags = (entry.flags & CFtpDataSource::kFlagTimeValid) ? CFtpQueueFile::kDateKnown : 0;
            if (!TransferEntry(folder, name, entry.attributes, entry.size, entry.modified,
                               dateFlags, target, flags))
                return false;
            if (m_resumed)
                return true;
        }
        // Added while the run goes on, the folders wait in the queue to be walked (their
        // listings need the session, which the run holds).
        if ((flags & CFtpQueue::TF_SUBFOLDERS) && !m_runInProgress) {
            FolderDescent descent;
            for (const FtpDropList::RemoteEntry& entry : list.entries) {
                if (!(entry.attributes & CFtpQueueFile::kFolderAttribute))
                    continue;
                QString folder, name;
                SplitRemotePath(entry.path, flags, folder, name);
                if (!TransferFolder(folder, name, target, flags, descent,
                                    (entry.attributes & FtpListingEntry::kLink) != 0))
                    return false;
            }
        }
        return true;
    }
    if (!request.upload || request.format != CFtpDataSource::kHdrop)
        return false;
    QStringList paths;
    if (!FtpDropList::ReadLocalPaths(request.list, paths))
        return false;
    QList<QPair<QString, QString>> folders;
    for (const QString& path : paths) {
        const qsizetype slash = path.lastIndexOf(u'/');
        const QString folder = path.left(slash + 1);
        const QString name = path.mid(slash + 1);
        struct stat info {};
        // Named alone: a file, a folder, or a pipe of the user's own (read as a stream).
        const int looked = LookAtLocalName(path, info);
        if (looked < 0)
            continue;
        const bool found = looked == 1;
        const uint32_t attributes = found && S_ISDIR(info.st_mode) ? CFtpQueueFile::kFolderAttribute : 0;
        if (attributes != 0)
            folders.append({folder, name});
        if (!TransferEntry(folder, name, attributes, found ? uint64_t(info.st_size) : 0,
                           found ? FileTimeOf(info) : 0, found ? CFtpQueueFile::kDateKnown : 0, target, flags))
            return false;
        if (m_resumed)
            return true;
    }
    if (flags & CFtpQueue::TF_SUBFOLDERS) {
        FolderDescent descent;
        for (const auto& folder : folders) {
            if (!TransferFolder(folder.first, folder.second, target, flags, descent))
                return false;
        }
    }
    return true;
}

int CFtpQueueExpander::LookAtLocalName(const QString& path, struct stat& info)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    platform::WritePlace place;
    int failed = place.Reach(QFile::encodeName(trimmed).constData(), true);
    if (failed == 0)
        failed = place.Look(info);
    if (failed == 0 && S_ISFIFO(info.st_mode))
        failed = place.AllowRead(info);
    QString cause;
    if (failed == EACCES && place.Refused() != platform::WritePlace::Refusal::None)
        cause = ReadRefusalText(place);
    else if (failed == 0 && !S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode))
        cause = LocalSendSource::NotAFile();
    else
        return failed == 0 ? 1 : 0; // one not there is queued: its transfer says why it fails
    m_session.LogLine(kLogError, LocalSendSource::NotSentLine(path, cause));
    m_run.noteResult(CFtpQueue::kLocalFileError);
    return -1;
}

void CFtpQueueExpander::SplitRemotePath(const QString& path, uint32_t flags, QString& folder,
                                QString& name) const
{
    if (flags & CFtpQueue::TF_MVS) {
        const qsizetype paren = path.indexOf(u'(');
        if (paren >= 0) {
            folder = path.left(paren);
            name = path.mid(paren);
        } else if (!m_session.m_currentFolder.isEmpty()
                   && path.startsWith(m_session.m_currentFolder)) {
            folder = m_session.m_currentFolder;
            name = path.mid(folder.size());
        } else {
            folder.clear();
            name = path;
        }
        return;
    }
    const qsizetype bracket = path.indexOf(u'[');
    const qsizetype cut = bracket >= 0 ? path.lastIndexOf(u']') : path.lastIndexOf(u'/');
    if (bracket >= 0 && cut < 0) {
        folder = path;
        name = path;
        return;
    }
    folder = path.left(cut + 1);
    name = path.mid(cut + 1);
}

bool CFtpQueueExpander::TransferEntry(const QString& folder, const QString& name, uint32_t attributes,
                              uint64_t size, uint64_t modified, uint32_t dateFlags,
                              const QString& target, uint32_t& flags)
{
    // What was found of an earlier entry's target is not this one's.
    flags &= ~(CFtpQueue::TF_TARGET_EXISTS | CFtpQueue::TF_TARGET_UNCHECKED);
    const bool upload = (flags & CFtpQueue::TF_UPLOAD) != 0;
    const bool isFolder = (attributes & CFtpQueueFile::kFolderAttribute) != 0;
    // A remote folder added while the run goes on is queued as it is, to be walked when the run
    // comes to it: queued even when the local folder exists, since its files may not.
    const bool walkLater = isFolder && !upload && m_runInProgress && (flags & CFtpQueue::TF_SUBFOLDERS);
    if (!upload && !CFtpQueue::IsSafeRelativePath(name)) {
        m_session.LogLine(kLogError, CFtpListingParser::RefusalText(name));
        m_run.noteResult(CFtpQueue::kLocalFileError);
        flags &= ~CFtpQueue::TF_FIRST;
        return true;
    }
    CFtpQueueFile::Record record;
    record.sourceFolder = folder;
    record.name = name;
    record.attributes = attributes;
    record.size = size;
    record.modified = modified;
    record.dateFlags = dateFlags;
    record.targetFolder = target;
    bool append = true;
    const bool check = isFolder || ((flags & CFtpQueue::TF_NEWER_ONLY) && (dateFlags & CFtpQueueFile::kDateKnown))
                       || (upload && (flags & (CFtpQueue::TF_CONFIRM_REPLACE | CFtpQueue::TF_NEVER_REPLACE)));
    if (check && upload) {
        QString path = target + name;
        const qsizetype slash = path.lastIndexOf(u'/');
        QString found = path.mid(slash + 1);
        int32_t result = 0;
        CSortedFileList* listing =
            m_runInProgress ? nullptr : ListRemoteFolder(path.left(slash + 1), &result, true);
        const std::unique_ptr<CSortedFileList, void (*)(CSortedFileList*)> held(
            listing, [](CSortedFileList* list) { list->Release(); });
        CFileListItem item;
        if (listing == nullptr && (!isFolder || m_runInProgress)) {
            // A check that could not run (the session busy with the running queue) finds
            // nothing absent: the run looks again when it comes to the file, or the folder.
            flags |= CFtpQueue::TF_TARGET_UNCHECKED;
        } else if (listing != nullptr && listing->Find(found, &item) >= 0) {
            record.targetModified = item.Modified;
            record.targetSize = item.Size;
            if (isFolder) {
                append = !item.IsFolder();
            } else if (flags & (CFtpQueue::TF_CONFIRM_REPLACE | CFtpQueue::TF_NEVER_REPLACE)) {
                flags |= CFtpQueue::TF_TARGET_EXISTS;
            } else if ((item.DateFlags & CFtpQueueFile::kDateKnown) && item.Modified >= modified) {
                ++m_leftOut;
                flags &= ~CFtpQueue::TF_FIRST;
                return true;
            }
        }
    } else if (check) {
        struct stat info {};
        if (::stat(QFile::encodeName(target + name).constData(), &info) == 0) {
            if (S_ISDIR(info.st_mode)) {
                append = !isFolder;
            } else if (!(flags & (CFtpQueue::TF_VIEW | CFtpQueue::TF_RUN)) && FileTimeOf(info) >= modified) {
                flags &= ~CFtpQueue::TF_FIRST;
                return true;
            }
        }
    }
    record.flags = flags & ~CFtpQueue::TF_FIRST;
    if (!m_run.file.IsOpen() && (flags & CFtpQueue::TF_FIRST)) {
        if (ResumeFromQueueFile(record, flags)) {
            // The queue file holds this entry and every later one (sub-folders' too).
            m_resumed = true;
            return true;
        }
        m_run.file.header = CFtpQueueFile::Header();
    }
    flags &= ~CFtpQueue::TF_FIRST;
    record.flags = flags | (walkLater ? uint32_t(CFtpQueue::TF_WALK_LATER) : 0u);
    return !(append || walkLater) || AppendRecord(record);
}

void CFtpQueueExpander::RefuseForNoFolder(uint16_t folderNameId)
{
    m_session.LogLine(kLogError, LoadResourceString(ftptext::NoWorkFolder)
                                     .arg(LoadResourceString(folderNameId)));
    m_run.noteResult(CFtpQueue::kLocalFileError);
}

bool CFtpQueueExpander::WalkQueuedFolder(const CFtpQueueFile::Record& record)
{
    FolderDescent descent;
    return TransferFolder(record.sourceFolder, record.name, record.targetFolder,
                          record.flags & ~(CFtpQueue::TF_WALK_LATER | CFtpQueue::TF_FIRST), descent);
}

bool CFtpQueueExpander::AppendRecord(const CFtpQueueFile::Record& record)
{
    if (!m_run.file.IsOpen()) {
        if (m_run.fileName().isEmpty()) {
            RefuseForNoFolder(ftptext::QueuesFolderName);
            return false;
        }
        int error = 0;
        if (!m_run.file.Create(m_run.fileName(), &error)) {
            m_session.LogLine(kLogError, QStringLiteral("Could not create file '%1': %2")
                       .arg(m_run.fileName(), error == EWOULDBLOCK
                                                 ? QStringLiteral("another transfer queue uses it")
                                                 : WriteFailureText(m_run.fileName(), error)));
            m_run.noteResult(CFtpQueue::kLocalFileError);
            return false;
        }
    }
    if (!m_run.file.Append(record)) {
        m_run.noteResult(CFtpQueue::kLocalFileError);
        return false;
    }
    m_run.totalBytes += record.size;
    return true;
}

bool CFtpQueueExpander::TransferFolder(const QString& folder, const QString& name, const QString& target,
                               uint32_t flags, FolderDescent& descent, bool link, const LocalSendFolder* within)
{
    const bool upload = (flags & CFtpQueue::TF_UPLOAD) != 0;
    // A walk that reached its bound lists nothing more.
    if (descent.Ended()) {
        m_leftOut += upload ? 1 : 0;
        return true;
    }
    const QString relative = WithTrailingSlash(name);
    CSortedFileList* listing = nullptr;
    LocalSendFolder local;
    const uint32_t leftOutBefore = m_leftOut;
    // The user's own link at the folder's name that a move goes through, and where it led.
    bool movedLink = false;
    struct stat ledTo {};
    if (!upload) {
        if (!m_session.IsConnected()) {
            m_run.noteResult(CFtpQueue::kNotConnected);
            return false;
        }
        int32_t result = 0;
        listing = ListRemoteFolder(folder + relative, &result, false, link);
        if (listing == nullptr) {
            const int32_t code = result >= 200 && result < 300 ? CFtpQueue::kNoListing : result;
            m_run.noteResult(code);
            // A folder the server cannot list is an error of the run, and the walk goes on past
            // it; a stop or a lost connection ends the walk.
            if (m_run.stopWanted || code == CFtpQueue::kStopped || !m_session.IsConnected())
                return false;
            m_session.LogLine(kLogError, QStringLiteral("Could not list the folder '%1' (%2)")
                                             .arg(folder + relative)
                                             .arg(code));
            return true;
        }
    } else {
        // Reached by the rule for what is sent, from the folder above when it was read already:
        // the folder that cannot be had, or each name in it left out, said once.
        QList<LocalSendFolder::LeftOut> leftOut;
        listing = local.ReachAndRead(folder + relative, within, QString(), leftOut);
        for (const LocalSendFolder::LeftOut& each : leftOut) {
            m_session.LogLine(kLogError, LocalSendFolder::NotSentLine(each));
            m_run.noteResult(CFtpQueue::kLocalFileError);
        }
        m_leftOut += uint32_t(leftOut.size());
        if (listing == nullptr)
            return true;
        // What a link leads to is never removed; a link inside it is part of it.
        if ((flags & CFtpQueue::TF_MOVE) && local.ThroughLink()) {
            movedLink = !(flags & CFtpQueue::TF_LINKED) && local.Look(ledTo) == 0;
            flags |= CFtpQueue::TF_LINKED;
        }
    }
    const FolderDescent::Verdict verdict = descent.Enter(*listing);
    if (verdict != FolderDescent::kEnter) {
        const QString refusal = descent.RefusalText(verdict, folder + relative);
        if (!refusal.isEmpty())
            m_session.LogLine(kLogError, refusal);
        m_run.noteResult(CFtpQueue::kNoListing);
        listing->Release();
        m_leftOut += upload ? 1 : 0;
        return !movedLink || QueueMovedLink(folder, name, target, flags, ledTo, true);
    }
    bool ok = true;
    // A link is a folder only when the server changes into it; decided once, in the first pass.
    QHash<QString, bool> linkIsFolder;
    for (int pass = 0; pass < 2 && ok; ++pass) {
        int position = 0;
        while (const CFileListItem* item = listing->GetNext(position)) {
            if (item->Name == u"." || item->Name == u"..")
                continue;
            if (!upload && (item->Name.contains(u'/') || item->Name.contains(u'\\')
                            || item->Name.isEmpty())) {
                m_session.LogLine(kLogError, CFtpListingParser::RefusalText(item->Name));
                m_run.noteResult(CFtpQueue::kLocalFileError);
                continue;
            }
            bool isFolder = item->IsFolder();
            if (!upload && (item->Attributes & FtpListingEntry::kLink) != 0) {
                if (pass == 0)
                    linkIsFolder.insert(item->Name, LinkLeadsToFolder(folder + relative + item->Name));
                isFolder = linkIsFolder.value(item->Name);
            }
            if (pass == 0) {
                uint32_t entryFlags = flags & ~CFtpQueue::TF_FIRST;
                const uint32_t attributes =
                    isFolder ? item->Attributes | CFtpQueueFile::kFolderAttribute
                             : item->Attributes & ~CFtpQueueFile::kFolderAttribute;
                ok = TransferEntry(folder, relative + item->Name, attributes, item->Size,
                                   item->Modified, item->DateFlags, target, entryFlags);
            } else if (isFolder) {
                ok = TransferFolder(folder, relative + item->Name, target, flags & ~CFtpQueue::TF_FIRST,
                                    descent, linkIsFolder.contains(item->Name), upload ? &local : nullptr);
            }
            if (!ok)
                break;
        }
    }
    descent.Leave();
    listing->Release();
    return ok && (!movedLink || QueueMovedLink(folder, name, target, flags, ledTo, m_leftOut != leftOutBefore));
}

bool CFtpQueueExpander::QueueMovedLink(const QString& folder, const QString& name, const QString& target,
                                       uint32_t flags, const struct stat& ledTo, bool kept)
{
    CFtpQueueFile::Record record;
    record.sourceFolder = folder;
    record.name = name.endsWith(u'/') ? name.chopped(1) : name;
    record.attributes = CFtpQueueFile::kFolderAttribute;
    record.targetFolder = target;
    record.targetModified = uint64_t(ledTo.st_dev);
    record.targetSize = uint64_t(ledTo.st_ino);
    record.flags = (flags & ~(CFtpQueue::TF_FIRST | CFtpQueue::TF_LINKED | CFtpQueue::TF_TARGET_EXISTS
                              | CFtpQueue::TF_TARGET_UNCHECKED))
                   | CFtpQueue::TF_LINK_END | (kept ? uint32_t(CFtpQueue::TF_LINK_KEPT) : 0u);
    return AppendRecord(record);
}

uint32_t CFtpQueueExpander::LinkAttributes(const QString& path, uint32_t attributes)
{
    if (!(attributes & FtpListingEntry::kLink))
        return attributes;
    return LinkLeadsToFolder(path) ? attributes | CFtpQueueFile::kFolderAttribute
                                   : attributes & ~CFtpQueueFile::kFolderAttribute;
}

bool CFtpQueueExpander::LinkLeadsToFolder(const QString& path)
{
    CAsyncFTPRequest request(m_session, m_run.stopEvent, CFtpFile::Requester::kTransferRun);
    return request.LinkTakenForFolder(path, m_host.HostTypes());
}

CSortedFileList* CFtpQueueExpander::ListRemoteFolder(const QString& path, int32_t* result, bool cache,
                                                     bool fromInside)
{
    CSortedFileList* listing = nullptr;
    int32_t code = 0;
    if (!cache || !m_run.listings.Find(path, listing, code)) {
        CAsyncFTPRequest request(m_session, m_run.stopEvent, CFtpFile::Requester::kTransferRun);
        listing = request.ListFolder(path, m_host.HostTypes(), fromInside);
        code = m_run.stopWanted ? CFtpQueue::kStopped : request.Result();
        if (cache)
            m_run.listings.Keep(path, listing, code, m_session.IsConnected());
    }
    if (result != nullptr)
        *result = code;
    else
        m_run.noteResult(code);
    return listing;
}

int CFtpQueueExpander::FindRemoteEntry(const QString& folder, QString name, CFileListItem& item, int32_t* result,
                                       bool cache)
{
    int32_t code = 0;
    CSortedFileList* listing = ListRemoteFolder(folder, &code, cache);
    if (result != nullptr)
        *result = code;
    if (listing == nullptr)
        return -1;
    const bool found = listing->Find(name, &item) >= 0;
    listing->Release();
    return found ? 1 : 0;
}

bool CFtpQueueExpander::ResumeFromQueueFile(const CFtpQueueFile::Record& entry, uint32_t& flags)
{
    flags &= ~CFtpQueue::TF_FIRST;
    if (!m_run.file.Open(m_run.fileName()))
        return false;
    CFtpQueueFile::Record stored;
    if (!m_run.file.Read(stored, false)) {
        m_run.file.Close();
        return false;
    }
    // A folder's transfer that stopped inside it is taken up again by the same folder: the
    // record reached lies below it, and what the folder held then is queued already.
    // So is the link a move went through, whose record follows what it leads to.
    const bool linkEnd = (stored.flags & CFtpQueue::TF_LINK_END) != 0;
    const bool inside = (entry.attributes & CFtpQueueFile::kFolderAttribute)
                        && (stored.name.startsWith(WithTrailingSlash(entry.name)) || (linkEnd && stored.name == entry.name))
                        && stored.sourceFolder == entry.sourceFolder && stored.targetFolder == entry.targetFolder;
    if (stored.name != entry.name && !inside) {
        m_run.file.Close();
        return false;
    }
    // The record's own file is what the record says of it still: a local file is looked at now.
    CFtpQueueFile::Record now = entry;
    // A file inside the folder whose download the server's file no longer matches goes again
    // from its first byte.
    bool downloadChanged = false;
    if (inside) {
        now = stored;
        struct stat info {};
        if (linkEnd) {
            // No file of its own.
        } else if ((flags & CFtpQueue::TF_UPLOAD)
                   && ::stat(QFile::encodeName(stored.sourceFolder + stored.name).constData(), &info) == 0) {
            now.size = uint64_t(info.st_size);
            now.modified = FileTimeOf(info);
        } else if (!(flags & CFtpQueue::TF_UPLOAD) && !(stored.attributes & CFtpQueueFile::kFolderAttribute)
                   && !stored.name.contains(u'[')) {
            // The file as the server lists it now, as the first file of a list is compared.
            const qsizetype slash = stored.name.lastIndexOf(u'/');
            CFileListItem item;
            const int found =
                FindRemoteEntry(stored.sourceFolder + stored.name.left(slash + 1), stored.name.mid(slash + 1), item);
            if (found < 0) {
                m_run.file.Close();
                return false;
            }
            // A file gone from the list keeps its record: its RETR says so.
            if (found == 1) {
                now.size = item.Size;
                now.modified = item.Modified;
            }
            downloadChanged = now.size != stored.size || now.modified != stored.modified;
        }
    }
    uint32_t code = 0;
    if (stored.sourceFolder != now.sourceFolder)
        code = 0x8001;
    else if (stored.attributes != now.attributes)
        code = 0x8002;
    else if (stored.size != now.size)
        code = 0x8003;
    else if (stored.modified != now.modified)
        code = 0x8004;
    else if (stored.targetFolder != now.targetFolder)
        code = 0x8005;
    else if ((stored.flags ^ flags)
             & ~(CFtpQueue::TF_FIRST | CFtpQueue::TF_TARGET_EXISTS | CFtpQueue::TF_TARGET_UNCHECKED
                 | CFtpQueue::TF_WALK_LATER | CFtpQueue::TF_LINKED | CFtpQueue::TF_LINK_END | CFtpQueue::TF_LINK_KEPT))
        code = 0x8006;
    if (downloadChanged && (code == 0x8003 || code == 0x8004)) {
        m_session.LogLine(kLogStatus, QString::asprintf("Cannot restart file transfer, rc=%08x", code));
        // The record takes the file as it is now, from the first byte; the rest of the folder
        // goes on as queued.
        if (!m_run.file.UpdateFirstSource(now.size, now.modified)) {
            m_run.file.Close();
            return false;
        }
        m_run.file.header.restartOffset = 0;
        m_run.file.WriteHeader();
        stored.size = now.size;
        code = 0;
    } else if (code == 0 && !(now.attributes & CFtpQueueFile::kFolderAttribute)) {
        uint64_t present = 0;
        // An upload's target is the stopped run's part only when the run recorded bytes of it, or
        // its STOR went out (the server made the file then). One the run never began may have
        // met a file that was there before (one it was not to replace): that file is not written
        // on from its end, the record starts afresh and asks again.
        const bool uploadBegun = m_run.file.header.restartOffset != 0
                                 || (m_run.file.header.marks & CFtpQueueFile::kUploadBegun);
        if ((flags & CFtpQueue::TF_UPLOAD) && uploadBegun) {
            const QString path = now.targetFolder + now.name;
            const qsizetype slash = path.lastIndexOf(u'/');
            CFileListItem item;
            const int found = FindRemoteEntry(path.left(slash + 1), path.mid(slash + 1), item);
            if (found < 0) {
                m_run.file.Close();
                return false;
            }
            if (found == 1)
                present = item.Size;
            // A STOR the server may not have taken before the run ended (no byte of it recorded)
            // finds the file it was to replace as it was: the upload goes from its first byte.
            if (found == 1 && m_run.file.header.restartOffset == 0 && (stored.flags & CFtpQueue::TF_TARGET_EXISTS)
                && item.Size == stored.targetSize && item.Modified == stored.targetModified)
                present = 0;
        } else if (!(flags & CFtpQueue::TF_UPLOAD)) {
            // A download goes on filling its part, this user's own.
            present = DownloadPartFile::ExistingSize(now.targetFolder + now.name, m_host.OwnDataFolder());
        }
        // The restart point of an upload counts what went into the data connection; a cut
        // loses what was still on its way, so the server may hold less. What it holds is the
        // place to go on from, as long as it is no larger than the file to send.
        const bool refused = (flags & CFtpQueue::TF_UPLOAD) && uploadBegun
                                 ? present > now.size
                                 : m_run.file.header.restartOffset > present;
        if (refused) {
            code = 0x8007;
        } else {
            m_run.file.header.restartOffset = present;
            if ((flags & CFtpQueue::TF_UPLOAD) && uploadBegun)
                flags &= ~CFtpQueue::TF_TARGET_EXISTS;
        }
    }
    if (code != 0) {
        m_run.file.Close();
        m_session.LogLine(kLogStatus, QString::asprintf("Cannot restart file transfer, rc=%08x", code));
        return false;
    }
    // The sizes of this and every later record; reading goes back to this one.
    m_run.totalBytes += stored.size;
    CFtpQueueFile::Record later;
    while (m_run.file.Read(later, false))
        m_run.totalBytes += later.size;
    m_run.file.readOffset = m_run.file.header.nextRecordOffset;
    return true;
}

