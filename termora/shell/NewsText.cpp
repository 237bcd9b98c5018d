#include "termora/shell/NewsText.h"

#include <QStringList>

NewsText NewsText::Parse(const QString& text, const QString& product, const QString& release)
{
    NewsText news;
    const QString header = u'[' + product + u' ' + release + u']';
    bool inside = false;
    for (QString line : text.split(u'\n')) {
        qsizetype start = 0;
        while (start < line.size() && line[start].isSpace())
            ++start;
        qsizetype end = line.size();
        while (end > start && (line[end - 1] == u'\r' || line[end - 1] == u'\n' || line[end - 1] == u' '))
            --end;
        line = line.mid(start, end - start);
        if (line.isEmpty() || line.startsWith(u'*'))
            continue;
        if (inside && line.startsWith(u'['))
            break;
        if (!inside) {
            inside = line.compare(header, Qt::CaseInsensitive) == 0;
            news.found = news.found || inside;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key.compare(u"Date", Qt::CaseInsensitive) == 0)
            news.date = value;
        else if (key.compare(u"Message", Qt::CaseInsensitive) == 0)
            news.message = QString(value).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        else if (key.compare(u"Url", Qt::CaseInsensitive) == 0)
            news.url = value;
        else if (key.compare(u"Caption", Qt::CaseInsensitive) == 0)
            news.caption = value;
        else if (key.compare(u"Frequency", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const int days = value.toInt(&ok);
            if (ok && days > 0)
                news.frequency = days;
        }
    }
    return news;
}
