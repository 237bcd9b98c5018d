#include "orvaneftp/engine/transfer/CAsyncFTPRequest.h"

#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/listing/CHostTypeTable.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/listing/RemotePath.h"
#include "orvaneftp/engine/transfer/DownloadPartFile.h"
#include "orvaneftp/engine/transfer/FtpFileException.h"
#include "orvaneftp/engine/transfer/LocalSendSource.h"
#include "orvaneftp/engine/protocol/FtpRequestType.h"
#include "orvaneftp/engine/transfer/TextLineEnds.h"

#include "common/WriteFailureText.h"
#include "platform/MessagePump.h"
#include "platform/SaveFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <thread>

#include <unistd.h>

namespace Type = FtpRequestType;

namespace {

constexpr uint32_t kPumpSliceMs = 20;

bool CallerIsGuiThread()
{
    return QCoreApplication::instance() == nullptr
           || QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The cause of a download's local failure, said once: the refusal of the rule for names written
// for the user, a pipe nobody reads, else the system's text.
QString DownloadTargetCause(const QString& path, int error, const platform::WritePlace& place)
{
    if (const QString refused = WriteRefusalText(place); !refused.isEmpty())
        return refused;
    return DownloadPartFile::FailureText(path, error);
}

// Gives the download its place. Writing into a pipe waits for its reader (a while at most): on
// the GUI thread that wait runs beside it, so that the windows keep answering meanwhile.
int CommitDownload(platform::SaveFile& target)
{
    if (!CallerIsGuiThread())
        return target.Commit();
    std::atomic<bool> done{false};
    int failed = 0;
    std::thread writer([&] {
        failed = target.Commit();
        done = true;
    });
    platform::pumpUntil([&] { return done.load(); }, UINT32_MAX);
    writer.join();
    return failed;
}

} // namespace

bool CAsyncFTPRequest::WaitForCompletion(int* osError)
{
    // Off the GUI thread (a transfer queue's worker) the plain wait serves: the GUI thread runs
    // the session's sockets meanwhile.
    if (!CallerIsGuiThread())
        return CFtpFile::WaitForCompletion(osError);
    for (;;) {
        platform::pumpUntil([this] { return m_session.CompletionEvent().IsSet() || StopWanted(); },
                            kPumpSliceMs);
        if (QCoreApplication::closingDown()) {
            m_stop.Set();
            Cancel();
            return false;
        }
        if (StopWanted()) {
            Cancel();
            break;
        }
        if (m_session.CompletionEvent().IsSet()) {
            TakeResult();
            break;
        }
    }
    return Outcome(osError);
}

bool CAsyncFTPRequest::Run(int32_t type, const QString& text, const QString& text2)
{
    CFtpRequest request(type);
    request.text = text;
    request.text2 = text2;
    return Submit(request) && WaitForCompletion(nullptr);
}

bool CAsyncFTPRequest::MakeFolder(const QString& folder)
{
    return Run(Type::kMkdBlocking, folder);
}

bool CAsyncFTPRequest::ChangeMode(const QString& argument)
{
    return Run(Type::kSiteChmod, argument);
}

bool CAsyncFTPRequest::Rename(const QString& oldName, const QString& newName)
{
    return Run(Type::kRenameBlocking, oldName, newName);
}

CSortedFileList* CAsyncFTPRequest::ListFolder(const QString& folder,
                                              const CHostTypeTable& hostTypes, bool fromInside)
{
    if (!Run(Type::kListBlocking, folder,
             fromInside ? QString::fromLatin1(CFtpPersistentSession::kListFromInside) : QString()))
        return nullptr;
    return CSortedFileList::FromListing(m_session, hostTypes);
}

std::optional<bool> CAsyncFTPRequest::LinkLeadsToFolder(const QString& path,
                                                        const CHostTypeTable& hostTypes)
{
    CSortedFileList* inside = ListFolder(WithTrailingSlash(path), hostTypes, true);
    if (inside != nullptr) {
        inside->Release();
        return true;
    }
    if (m_session.ListingFolderRefused())
        return false;
    return std::nullopt;
}

bool CAsyncFTPRequest::SetRemoteTime(const QString& remoteName, int64_t msecs)
{
    const QString time =
        QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss"));
    const QString commands[] = {
        QStringLiteral("MFMT %1 %2").arg(time, remoteName),
        QStringLiteral("MDTM %1 %2").arg(time, remoteName),
        QStringLiteral("SITE UTIME %1 %2 %2 %2 UTC").arg(remoteName, time),
    };
    for (const QString& command : commands) {
        if (Run(Type::kLiteralBlocking, command) && Result() >= 200 && Result() <= 299)
            return true;
        if (StopWanted())
            return false;
    }
    return false;
}

bool CAsyncFTPRequest::CopyFile(const QString& localPath, const QString& remoteName, bool upload)
{
    m_localFailure.clear();
    QFile source(localPath);
    // A download is kept apart until it arrived whole, and only then given the local name, as the
    // rule for names written for the user allows: a cancelled or failed copy leaves the user's
    // file as it was, and another user's link, pipe or file at the name is never written.
    platform::SaveFile target(localPath);
    QIODevice* local = &source;
    CAsyncFTPRequest remote(m_session, m_stop);
    uint64_t offset = 0;
    if (upload) {
        // By the rule for what is sent, without waiting: only a regular file goes.
        LocalSendSource sent;
        const LocalSendSource::Outcome opened = sent.Open(localPath, false);
        if (opened != LocalSendSource::kOpened) {
            m_localFailure = opened == LocalSendSource::kNotSent
                                 ? sent.NotSent()
                                 : LocalSendSource::NotSentLine(localPath, WriteFailureText(QString(), sent.Error()));
            return false;
        }
        const int fd = sent.TakeDescriptor();
        if (!source.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return false;
        }
        if (!remote.OpenRemote(remoteName, Type::kOpenWrite, offset))
            return false;
    } else {
        // The local name first: nothing is fetched for a name that cannot take the file.
        if (const int failed = target.Open(); failed != 0) {
            m_localFailure = QStringLiteral("Could not open target file %1: %2")
                                 .arg(localPath, DownloadTargetCause(localPath, failed, target.Place()));
            return false;
        }
        if (!remote.OpenRemote(remoteName, Type::kOpenRead, offset))
            return false;
        local = &target.Device();
    }
    bool copied = true;
    bool written = true;
    QByteArray block(kBlockSize, '\0');
    // A text transfer carries CR LF on the wire and LF in the local file; a text upload to a Unix
    // server, whose files end their lines as the local ones do, sends the bytes as they are.
    const bool text = m_session.m_transferType == CFtpPersistentSession::kTransferAscii
                      && !(upload && m_session.Profile().hostType == CHostTypeTable::kUnix);
    TextLineEnds lineEnds;
    try {
        for (;;) {
            qint64 count = 0;
            if (upload) {
                count = local->read(block.data(), block.size());
                if (count < 0)
                    throw FtpFileException(FtpFileException::kGeneric, 5);
                const QByteArray data = text ? lineEnds.ToNetwork(block.constData(), count)
                                             : QByteArray::fromRawData(block.constData(), count);
                if (!data.isEmpty())
                    remote.Write(data.constData(), uint32_t(data.size()));
            } else {
                count = remote.Read(block.data(), kBlockSize);
                const QByteArray data = !text       ? QByteArray::fromRawData(block.constData(), count)
                                        : count > 0 ? lineEnds.ToLocal(block.constData(), count)
                                                    : lineEnds.FinishLocal();
                if (!data.isEmpty() && local->write(data) != data.size()) {
                    written = false;
                    throw FtpFileException(FtpFileException::kGeneric, 28);
                }
            }
            if (count == 0)
                break;
        }
    } catch (const FtpFileException&) {
        copied = false;
    }
    remote.Close();
    // The server's final word counts: a refused or broken transfer is no copy.
    const int32_t result = remote.Result();
    copied = copied && result >= 200 && result <= 299;
    if (upload) {
        source.close();
    } else if (!copied) {
        if (!written)
            m_localFailure = QStringLiteral("Error writing to %1: %2").arg(localPath, target.Device().errorString());
        target.Cancel();
    } else if (const int failed = CommitDownload(target); failed != 0) {
        m_localFailure = QStringLiteral("Error writing to %1: %2")
                             .arg(localPath, DownloadTargetCause(localPath, failed, target.Place()));
        copied = false;
    }
    return copied;
}
