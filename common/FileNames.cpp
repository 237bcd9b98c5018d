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
