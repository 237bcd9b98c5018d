/*
 * Both splitters only look for a position and share one helper that cuts the caller's string in
 * place. The key lookup runs the single-character split on a copy of each entry, so the entries
 * themselves stay whole.
 */
#include "common/TextSplit.h"

namespace {

// Cuts the source at the separator found at index (or takes it whole when there is none).
QString cutAt(QString& source, qsizetype index)
{
    if (index < 0) {
        QString piece = std::move(source);
        // A moved-from QString has no promised content, so it is emptied explicitly; callers take
        // pieces until the source is empty.
        source = QString();
        return piece;
    }
    QString piece = source.left(index);
    source.remove(0, index + 1);
    return piece;
}

} // namespace

QString SplitAtChar(QString& source, QChar separator)
{
    return cutAt(source, source.indexOf(separator));
}

QString SplitAtAnyOf(QString& source, QStringView separators)
{
    qsizetype index = -1;
    for (qsizetype i = 0; i < source.size(); ++i) {
        if (separators.contains(source[i])) {
            index = i;
            break;
        }
    }
    return cutAt(source, index);
}

QString LookupKeyValue(QStringList& list, const QString& key, const QString& defaultText,
                       bool remove)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        QString value = list[i];
        const QString entryKey = SplitAtChar(value, u'=');
        if (entryKey.compare(key, Qt::CaseInsensitive) != 0)
            continue;
        if (remove)
            list.removeAt(i);
        // Only the text after the first '=' is left here.
        return value;
    }
    return defaultText;
}

QString OneLine(const QString& text)
{
    QString result = text;
    // The pair goes first; the loop below would make two blanks of it.
    result.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar& c : result) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == u'\v' || u == u'\f' || u == 0x85 || u == 0x2028
            || u == 0x2029)
            c = u' ';
    }
    return result;
}
