/*
 * Builds file names out of free text, checking each character against a short list of forbidden
 * ones. Checking and cleaning both go through IsFileNameChar, so they agree on what is allowed.
 * The path functions only join and split text at '/' and never look at the disk.
 */
#include "common/FileNames.h"

#include <algorithm>

namespace {

constexpr QStringView kForbiddenChars = u"/\\:*?\"<>|'";

} // namespace

QString MakeFileName(const QString& base, const QString& extension)
{
    return CleanFileNamePart(base) + u'.' + CleanFileNamePart(extension);
}

bool IsValidFileName(QStringView text)
{
    return std::all_of(text.begin(), text.end(), IsFileNameChar);
}

bool IsFileNameChar(QChar c)
{
    if (c.isLetterOrNumber())
        return true;
    return !kForbiddenChars.contains(c);
}

QString CleanFileNamePart(const QString& text)
{
    QString cleaned = text;
    for (QChar& c : cleaned) {
        if (!IsFileNameChar(c))
            c = u' ';
    }
    return cleaned;
}

QString PathInFolder(const QString& folder, const QString& fileName)
{
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder + fileName;
    return folder + u'/' + fileName;
}

QString NumberedFileName(const QString& path, int number)
{
    // Put together as text: the name may hold any character, '%' too.
    const qsizetype slash = path.lastIndexOf(u'/');
    // Without a '/' lastIndexOf gives -1, so the folder is empty and the name is the whole path.
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot in first place belongs to the name: with number 7, "a.log" becomes "a.007.log" but
    // ".log" becomes ".log.007".
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    return folder + base + u'.' + QStringLiteral("%1").arg(number, 3, 10, QChar(u'0')) + extension;
}
