// CFtpDoc: the local folder with its filter and listing, and the transfers of file lists (local
// copies made here, the rest through the command side's queues).

#include "orvaneftp/engine/app/CFtpDoc.h"

#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/app/FtpUserInterface.h"
#include "orvaneftp/engine/listing/RemotePath.h"
#include "orvaneftp/engine/transfer/CFtpDataSource.h"
#include "orvaneftp/engine/transfer/FtpDropList.h"
#include "orvaneftp/engine/transfer/FtpMimeData.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QSaveFile>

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
