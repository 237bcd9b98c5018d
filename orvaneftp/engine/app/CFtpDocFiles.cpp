// CFtpDoc: the local folder with its filter and listing, and the transfers of file lists (local
// copies made here, the rest through the command side's queues).

#include "orvaneftp/engine/app/CFtpDoc.h"

#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/app/FtpUserInterface.h"
#include "orvaneftp/engine/listing/RemotePath.h"
#include "orvaneftp/engine/transfer/CFtpDataSource.h"
#include "orvaneftp/engine/transfer/FtpDropList.h"
#include "orvaneftp/engine/transfer/FtpMimeData.h"
#include "orvaneftp/engine/transfer/LocalSendFolder.h"
#include "orvaneftp/engine/transfer/LocalSendSource.h"

#include "common/ErrorText.h"
#include "common/ResourceText.h"
#include "common/WriteFailureText.h"
#include "orvaneftp/engine/text/FtpStringIds.h"
#include "platform/FileWriting.h"
#include "platform/MakeFolder.h"
#include "platform/SaveFile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMimeData>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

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
    const int failed = CopyLocalFiles(paths, target, move, answers);
    // Each file that could not be copied, with its cause, in one message.
    if (!answers.failures.isEmpty())
        m_app.ShowWarning(answers.failures.join(u'\n'));
    return failed;
}

namespace {

// The bytes of the source file to the writer: 0 or the errno.
int CopyLocalBytes(QFile& in, const std::function<int(const char*, qint64)>& write)
{
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 count = in.read(block.data(), block.size());
        if (count == 0)
            return 0;
        if (count < 0)
            return EIO;
        if (const int failed = write(block.constData(), count); failed != 0)
            return failed;
    }
}

// Copies the file to a name that holds nothing, by the rule for names written for the user: a new
// file made in the folder reached, never through a link; a copy that fails half way is removed.
// It gets the source's permissions. 0 or the errno (EEXIST: the name was taken meanwhile).
int CopyToNewLocalFile(QFile& in, const QString& destination, platform::WritePlace& place)
{
    int fd = -1;
    if (const int failed = place.Open(QFile::encodeName(destination).constData(), O_CREAT | O_EXCL, 0600, fd);
        failed != 0)
        return failed;
    struct stat source{};
    int failed = ::fstat(in.handle(), &source) == 0 ? 0 : errno;
    if (failed == 0)
        failed = CopyLocalBytes(in, [fd](const char* bytes, qint64 count) { return platform::writeAll(fd, bytes, count); });
    if (failed == 0 && ::fchmod(fd, source.st_mode & 0777) != 0)
        failed = errno;
    if (failed != 0) {
        // Only the file this copy made.
        struct stat made{};
        struct stat there{};
        if (::fstat(fd, &made) == 0
            && ::fstatat(place.Folder(), place.Name().c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0
            && made.st_dev == there.st_dev && made.st_ino == there.st_ino)
            ::unlinkat(place.Folder(), place.Name().c_str(), 0);
    }
    if (::close(fd) != 0 && failed == 0 && errno != EINTR)
        failed = errno;
    return failed;
}

// Copies the file over the one at the name, which the user agreed to replace: by the rule for names
// written for the user, whole or not at all (platform::SaveFile). 0 or the errno; `refused` says
// what the rule refused.
int CopyOverLocalFile(QFile& in, const QString& destination, QString& refused)
{
    platform::SaveFile out(destination);
    int failed = out.Open();
    if (failed == 0)
        failed = CopyLocalBytes(in, [&out](const char* bytes, qint64 count) {
            return out.Device().write(bytes, count) == count ? 0 : EIO;
        });
    if (failed == 0)
        failed = out.Commit();
    refused = WriteRefusalText(out.Place());
    return failed;
}

// Moves the file or folder to a name that holds nothing, both names walked by the rule for names
// written for the user, and only the one looked at: 0 or the errno (EEXIST: the name holds
// something; EXDEV: another file system).
int MoveLocalEntry(const QString& source, const QString& destination)
{
    platform::WritePlace from;
    platform::WritePlace to;
    struct stat looked{};
    if (const int failed = from.Reach(QFile::encodeName(source).constData(), false); failed != 0)
        return failed;
    if (const int failed = from.Look(looked); failed != 0)
        return failed;
    if (const int failed = to.Reach(QFile::encodeName(destination).constData(), false); failed != 0)
        return failed;
    return from.RenameName(looked, to, true);
}

// The line of a name not copied, and why.
QString NotCopiedLine(const QString& source, const QString& destination, const QString& cause)
{
    return LoadResourceString(ftptext::LocalCopyFailed).arg(source, destination, cause);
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
        if (move && MoveLocalEntry(source, destination) == 0)
            continue;
        // What is copied is read as an upload reads it: a name given here is reached by the rule,
        // a link at it followed only as the rule allows.
        LocalSendFolder reached;
        if (const int error = reached.Reach(source); error == 0) {
            failed += CopyLocalFolder(reached, destination, move, answers);
        } else if (const QString refused = reached.Refusal(); !refused.isEmpty()) {
            ++failed;
            answers.failures << NotCopiedLine(source, destination, refused);
        } else {
            failed += CopyLocalFile(source, destination, move, answers);
        }
    }
    return failed;
}

int CFtpDoc::CopyLocalFolder(const LocalSendFolder& folder, const QString& destination, bool move,
                             LocalCopyAnswers& answers)
{
    const QString source = folder.Path().chopped(1);
    struct stat looked{};
    if (const int error = folder.Look(looked); error != 0) {
        answers.failures << NotCopiedLine(source, destination, folder.Cause(error));
        return 1;
    }
    for (const auto& [device, inode] : answers.within) {
        if (device == looked.st_dev && inode == looked.st_ino) {
            answers.failures << NotCopiedLine(source, destination, LoadResourceString(ftptext::CopyLeadsRound));
            return 1;
        }
    }
    // A new folder takes the source folder's mode less the umask, as cp -r gives it; the user
    // may write it until it is filled. A folder there already is taken as it is.
    const mode_t mode = looked.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO | S_ISVTX);
    platform::WritePlace place;
    const QByteArray made = QFile::encodeName(destination);
    int error = platform::makeFolder(made, mode | S_IRWXU, false, place);
    int filled = -1;
    if (error == 0)
        filled = ::openat(place.Folder(), place.Name().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    else if (error == EEXIST)
        error = platform::makeFolder(made, mode, true, place);
    if (error != 0) {
        answers.failures << NotCopiedLine(source, destination, WriteFailureText(place, destination, error));
        return 1;
    }
    // Read once it is there: a link in it to the copy is seen to lead to a folder.
    QList<LocalSendFolder::LeftOut> leftOut;
    CSortedFileList* listing = folder.Read(QString(), leftOut, error);
    const std::unique_ptr<CSortedFileList, void (*)(CSortedFileList*)> held(listing, [](CSortedFileList* list) {
        if (list != nullptr)
            list->Release();
    });
    int failed = 0;
    if (listing == nullptr) {
        ++failed;
        answers.failures << NotCopiedLine(source, destination, folder.Cause(error));
    }
    for (const LocalSendFolder::LeftOut& each : leftOut) {
        ++failed;
        answers.failures << NotCopiedLine(each.path, destination + u'/' + each.path.mid(each.path.lastIndexOf(u'/') + 1),
                                          each.cause);
    }
    // A move removes only the names of the tree moved: a folder reached through a link at its
    // name is copied, and the link goes once all it leads to went whole, never what it leads to.
    const bool throughLink = move && folder.ThroughLink();
    const bool moveNames = move && !throughLink;
    const int keptBefore = answers.kept;
    // Neither the source folder nor its copy is copied into itself again.
    struct stat target{};
    const size_t depth = answers.within.size();
    answers.within.emplace_back(looked.st_dev, looked.st_ino);
    if (place.Look(target) == 0)
        answers.within.emplace_back(target.st_dev, target.st_ino);
    int position = 0;
    while (const CFileListItem* item = listing != nullptr ? listing->GetNext(position) : nullptr) {
        if (answers.cancelled)
            break;
        const QString from = folder.Path() + item->Name;
        const QString to = destination + u'/' + item->Name;
        if (moveNames && MoveLocalEntry(from, to) == 0)
            continue;
        if (!item->IsFolder()) {
            failed += CopyLocalFile(from, to, moveNames, answers);
            continue;
        }
        LocalSendFolder inner;
        if (const int reached = inner.ReachIn(folder, item->Name); reached != 0) {
            ++failed;
            answers.failures << NotCopiedLine(from, to, inner.Cause(reached));
        } else {
            failed += CopyLocalFolder(inner, to, moveNames, answers);
        }
    }
    answers.within.resize(depth);
    if (filled >= 0) {
        // The user's own permissions the source folder lacks, taken off again once it is filled
        // (or the copy ended), as cp -r does.
        struct stat now{};
        if (const mode_t lacking = S_IRWXU & ~mode; lacking != 0 && ::fstat(filled, &now) == 0)
            ::fchmod(filled, now.st_mode & 07777 & ~lacking);
        ::close(filled);
    }
    if (!move)
        return failed;
    // A folder moved goes once all it held went: one that keeps a file stays, and so does one
    // whose name now leads elsewhere (the message says so). A link at its name goes as a link,
    // once all it leads to was copied whole (else it stays, and the message says so; a file kept
    // or not copied is said on its own line), while it still leads to the folder copied.
    int removed = 0;
    const QString kept =
        throughLink ? LocalSendSource::RemoveMovedLink(source, looked, failed == 0 && answers.kept == keptBefore, &removed)
                    : LocalSendSource::RemoveSent(source, looked, &removed);
    if (!kept.isEmpty() && removed != ENOTEMPTY && removed != EEXIST)
        answers.failures << kept;
    return failed;
}

int CFtpDoc::CopyLocalFile(const QString& source, const QString& destination, bool move,
                           LocalCopyAnswers& answers)
{
    // Read by the rule for what is sent, without waiting: only a regular file is copied (a pipe's
    // writer could hold the window).
    LocalSendSource read;
    const LocalSendSource::Outcome outcome = read.Open(source, false);
    if (outcome != LocalSendSource::kOpened) {
        answers.failures << NotCopiedLine(source, destination,
                                          outcome == LocalSendSource::kNotSent
                                              ? read.Cause()
                                              : GetSystemErrorText(uint32_t(read.Error())).trimmed());
        return 1;
    }
    QFile in;
    const int sourceFd = read.TakeDescriptor();
    if (!in.open(sourceFd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(sourceFd);
        answers.failures << NotCopiedLine(source, destination, in.errorString());
        return 1;
    }
    // Every name written is taken by the rule for names written for the user: never another
    // user's link (at the name or at a folder above it), pipe or file where other users may
    // write.
    platform::WritePlace place;
    QString refused;
    struct stat there{};
    int error = place.Reach(QFile::encodeName(destination).constData());
    if (error == 0) {
        error = place.Look(there);
        if (error == ENOENT) {
            error = CopyToNewLocalFile(in, destination, place);
        } else if (error == 0 && (error = place.Allow(there)) == 0) {
            if (!S_ISREG(there.st_mode)) {
                // Never turned into a file, nor written into.
                error = S_ISDIR(there.st_mode) ? EISDIR : EEXIST;
            } else {
                const int answer = AskLocalReplace(source, destination, answers);
                if (answer == FtpUserInterface::kReplaceNo) {
                    ++answers.kept; // as the user chose
                    return 0;
                }
                if (answer != FtpUserInterface::kReplaceYes)
                    return 1;
                error = CopyOverLocalFile(in, destination, refused);
            }
        }
    }
    if (error == 0) {
        in.close();
        // Only while its name still leads to the file copied.
        if (const QString kept = move ? LocalSendSource::RemoveSent(source, read.Status()) : QString(); !kept.isEmpty())
            answers.failures << kept;
        return 0;
    }
    if (refused.isEmpty())
        refused = WriteRefusalText(place);
    answers.failures << NotCopiedLine(source, destination,
                                      refused.isEmpty() ? WriteFailureText(destination, error) : refused);
    return 1;
}
