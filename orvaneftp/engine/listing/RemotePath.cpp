/*
 * Joins names to remote folder texts and cuts the last part off again, letting a "[" in the text
 * select the VMS form before the host type is looked at.
 */
#include "orvaneftp/engine/listing/RemotePath.h"

#include "orvaneftp/engine/listing/CHostTypeTable.h"

namespace {

bool isVmsFolderText(const QString& text)
{
    return !text.isEmpty() && text.contains(QLatin1Char('['));
}

} // namespace

void MakeRemotePath(QString& folder, const QString& name, int hostType)
{
    if (isVmsFolderText(folder)) {
        if (name.isEmpty())
            return;
        // The bracket comes off so that the new level lands inside it, and is put back below.
        if (folder.endsWith(QLatin1Char(']')))
            folder.chop(1);
        folder += QLatin1Char('.') + name;
        if (!folder.endsWith(QLatin1Char(']')))
            folder += QLatin1Char(']');
        return;
    }
    if (hostType == CHostTypeTable::kMvs) {
        folder += name;
        return;
    }
    if (!folder.isEmpty() && !name.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    if (name.isEmpty())
        return;
    folder += name;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
}

QString GetRemoteFolderPart(const QString& path)
{
    if (isVmsFolderText(path)) {
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        // Without a dot, as in DISK:[A], the text comes back unchanged as its own folder part.
        QString folder = dot < 0 ? path : path.left(dot);
        if (!folder.endsWith(QLatin1Char(']')))
            folder += QLatin1Char(']');
        return folder;
    }
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // The last slash is kept, so /a/b/ gives /a/b/ again and not /a/.
    return slash < 0 ? path : path.left(slash + 1);
}

QString WithTrailingSlash(const QString& folder)
{
    return folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
}
