// CFtpDoc: the local folder with its filter and listing, and the transfers of file lists (local
// copies made here, the rest through the command side's queues).

#include "orvaneftp/engine/app/CFtpDoc.h"

#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/app/FtpUserInterface.h"
#include "orvaneftp/engine/listing/RemotePath.h"
#include "orvaneftp/engine/transfer/CFtpDataSource.h"
#include "orvaneftp/engine/transfer/FtpDropList.h"
#include "orvaneftp/engine/transfer/FtpMimeData.h"
#include "orvaneftp/engine/transfer/LocalSendSource.h"

#include "common/ResourceText.h"
#include "common/WriteFailureText.h"
#include "orvaneftp/engine/text/FtpStringIds.h"
#include "platform/FileWriting.h"
#include "platform/MakeFolder.h"
#include "platform/SaveFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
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
        // Every name written is taken by the rule for names written for the user: never another
        // user's link (at the name or at a folder above it), pipe or file where other users may
        // write.
        platform::WritePlace place;
        QString refused;
        int error = 0;
        // The folder copied, as it is then.
        struct stat looked{};
        if (::stat(QFile::encodeName(source).constData(), &looked) == 0 && S_ISDIR(looked.st_mode)) {
            error = platform::makeFolder(QFile::encodeName(destination), 0777, true, place);
            if (error == 0) {
                QStringList inner;
                const QFileInfoList entries = QDir(source).entryInfoList(
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
                for (const QFileInfo& entry : entries)
                    inner << entry.filePath();
                failed += CopyLocalFiles(inner, destination, move, answers);
                // A folder moved goes once all it held went: one that keeps a file stays, and so
                // does one whose name now leads elsewhere (the log says so).
                int removed = 0;
                const QString kept = move ? LocalSendSource::RemoveSent(source, looked, &removed) : QString();
                if (!kept.isEmpty() && removed != ENOTEMPTY && removed != EEXIST)
                    answers.failures << kept;
                continue;
            }
        } else {
            // Read without waiting: only a regular file is copied (a pipe's writer could hold the
            // window).
            QFile in(source);
            struct stat there{};
            const int sourceFd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            struct stat opened{};
            if (sourceFd < 0) {
                error = errno;
            } else if (::fstat(sourceFd, &opened) != 0 || !S_ISREG(opened.st_mode)
                       || !in.open(sourceFd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
                ::close(sourceFd);
                error = EINVAL;
            } else if ((error = place.Reach(QFile::encodeName(destination).constData())) == 0) {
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
                            continue;
                        }
                        if (answer != FtpUserInterface::kReplaceYes) {
                            ++failed;
                            continue;
                        }
                        error = CopyOverLocalFile(in, destination, refused);
                    }
                }
            }
            if (error == 0) {
                in.close();
                // Only while its name still leads to the file copied.
                if (const QString kept = move ? LocalSendSource::RemoveSent(source, opened) : QString();
                    !kept.isEmpty())
                    answers.failures << kept;
                continue;
            }
        }
        ++failed;
        if (refused.isEmpty())
            refused = WriteRefusalText(place);
        answers.failures << LoadResourceString(ftptext::LocalCopyFailed)
                                .arg(source, destination, refused.isEmpty() ? WriteFailureText(destination, error) : refused);
    }
    return failed;
}
