#include "orvaneftp/engine/transfer/CAsyncFTPRequest.h"

#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/transfer/FtpFileException.h"
#include "orvaneftp/engine/protocol/FtpRequestType.h"
#include "orvaneftp/engine/transfer/TextLineEnds.h"

#include "platform/MessagePump.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

namespace Type = FtpRequestType;

namespace {

constexpr uint32_t kPumpSliceMs = 20;

} // namespace

bool CAsyncFTPRequest::WaitForCompletion(int* osError)
{
    // Off the GUI thread (a transfer queue's worker) the plain wait serves: the GUI thread runs
    // the session's sockets meanwhile.
    if (QCoreApplication::instance() != nullptr
        && QThread::currentThread() != QCoreApplication::instance()->thread())
        return CFtpFile::WaitForCompletion(osError);
    for (;;) {
        platform::pumpUntil([this] { return m_session.CompletionEvent().IsSet() || m_stop.IsSet(); },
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

bool CAsyncFTPRequest::CopyFile(const QString& localPath, const QString& remoteName, bool upload)
{
    QFile local(localPath);
    CAsyncFTPRequest remote(m_session, m_stop);
    uint64_t offset = 0;
    if (upload) {
        if (!local.open(QIODevice::ReadOnly)
            || !remote.OpenRemote(remoteName, Type::kOpenWrite, offset))
            return false;
    } else {
        if (!remote.OpenRemote(remoteName, Type::kOpenRead, offset))
            return false;
        if (!local.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            // The download is ended, so that the session is free for the next request.
            remote.Close();
            return false;
        }
    }
    bool copied = true;
    QByteArray block(kBlockSize, '\0');
    // A text transfer carries CR LF on the wire and LF in the local file.
    const bool text = m_session.m_transferType == CFtpPersistentSession::kTransferAscii;
    TextLineEnds lineEnds;
    try {
        for (;;) {
            qint64 count = 0;
            if (upload) {
                count = local.read(block.data(), block.size());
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
                if (!data.isEmpty() && local.write(data) != data.size())
                    throw FtpFileException(FtpFileException::kGeneric, 28);
            }
            if (count == 0)
                break;
        }
    } catch (const FtpFileException&) {
        copied = false;
    }
    local.close();
    remote.Close();
    // The server's final word counts: a refused or broken transfer is no copy.
    const int32_t result = remote.Result();
    return copied && result >= 200 && result <= 299;
}
