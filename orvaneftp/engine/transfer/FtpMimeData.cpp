/*
 * Turns CFtpDataSource lists into Qt mime data and back. Remote lists travel as the raw block;
 * local ones become file URLs and are rebuilt into a block through a temporary CFtpDataSource when
 * read. Where data holds both kinds, ReadList and DroppedFilesSource take the remote one. The drop
 * effect travels beside the list as an entry of its own and is read separately.
 */
#include "orvaneftp/engine/transfer/FtpMimeData.h"

#include "orvaneftp/engine/transfer/CFtpDataSource.h"
#include "orvaneftp/engine/transfer/FtpDropList.h"

#include <QMimeData>
#include <QUrl>

namespace FtpMimeData {

QString RemoteFilesType()
{
    return QStringLiteral("application/x-ftp-dropfiles");
}

QString DropEffectType()
{
    return QStringLiteral("application/x-preferred-dropeffect");
}

QMimeData* FromSource(const CFtpDataSource& source)
{
    auto* data = new QMimeData;
    const QByteArray block = source.RenderData(source.ListFormat());
    if (source.ListFormat() == CFtpDataSource::kFtpDropFiles) {
        data->setData(RemoteFilesType(), block);
    } else {
        QStringList paths;
        // The result is not checked because a refused block leaves paths empty, and the object
        // then carries an empty URL list.
        FtpDropList::ReadLocalPaths(block, paths);
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data->setUrls(urls);
    }
    data->setData(DropEffectType(), source.RenderDropEffect());
    return data;
}

bool ReadList(const QMimeData* data, QByteArray& block, int& format)
{
    if (data == nullptr)
        return false;
    if (data->hasFormat(RemoteFilesType())) {
        block = data->data(RemoteFilesType());
        format = CFtpDataSource::kFtpDropFiles;
        return true;
    }
    CFtpDataSource source;
    bool any = false;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        // One local file that the source does not take fails the whole list, so a drop is not
        // silently shortened. The block and format of the caller are untouched then.
        if (!source.AddLocalFile(url.toLocalFile(), CFtpDataSource::kDropCopy))
            return false;
        any = true;
    }
    // Data with only web addresses, or with no URLs, ends here.
    if (!any)
        return false;
    block = source.RenderData(CFtpDataSource::kHdrop);
    format = CFtpDataSource::kHdrop;
    return true;
}

uint32_t DropEffect(const QMimeData* data)
{
    const QByteArray effect = data != nullptr ? data->data(DropEffectType()) : QByteArray();
    // Missing data, a missing entry and one shorter than four bytes are handled alike, which also
    // keeps the four reads below in bounds.
    if (effect.size() < 4)
        return CFtpDataSource::kDropCopy;
    return uint32_t(uint8_t(effect[0])) | uint32_t(uint8_t(effect[1])) << 8
           | uint32_t(uint8_t(effect[2])) << 16 | uint32_t(uint8_t(effect[3])) << 24;
}

bool HasFiles(const QMimeData* data)
{
    if (data == nullptr)
        return false;
    if (data->hasFormat(RemoteFilesType()))
        return true;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            return true;
    }
    return false;
}

QString DroppedFilesSource(const QMimeData* data, bool& remote)
{
    remote = data != nullptr && data->hasFormat(RemoteFilesType());
    if (data == nullptr || remote)
        return QString();
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        // Only the first local file decides: "/a/b.txt" gives "/a/". Without a slash, lastIndexOf
        // gives -1 and the result is empty.
        return path.left(path.lastIndexOf(u'/') + 1);
    }
    return QString();
}

} // namespace FtpMimeData
