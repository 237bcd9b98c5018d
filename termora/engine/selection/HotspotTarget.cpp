#include "termora/engine/selection/HotspotTarget.h"

#include <QStringList>

namespace {

bool startsWith(const QString& word, const char* prefix)
{
    return word.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

QUrl openUrl(const QString& text)
{
    return QUrl(text, QUrl::TolerantMode);
}

// A mail address keeps only the header fields that make a message: a field such as "attach" or
// "attachment" could have the mail program send a local file, so it is dropped. Mail programs
// read fields after a "#" too: the fragment is filtered as part of the query and goes.
QUrl WithMessageFieldsOnly(QUrl url)
{
    if (!url.hasQuery() && !url.hasFragment())
        return url;
    static const QStringList kKept = {QStringLiteral("to"), QStringLiteral("cc"),
                                      QStringLiteral("bcc"), QStringLiteral("subject"),
                                      QStringLiteral("body")};
    const QString fields =
        url.query(QUrl::FullyEncoded) + u'&' + url.fragment(QUrl::FullyEncoded);
    url.setFragment(QString());
    QStringList kept;
    for (const QString& field : fields.split(u'&', Qt::SkipEmptyParts)) {
        const QString name = QUrl::fromPercentEncoding(field.section(u'=', 0, 0).toUtf8()).trimmed();
        if (kKept.contains(name, Qt::CaseInsensitive))
            kept.append(field);
    }
    url.setQuery(kept.isEmpty() ? QString() : kept.join(u'&'), QUrl::StrictMode);
    return url;
}

} // namespace

HotspotTarget HotspotTarget::Classify(const QString& word)
{
    HotspotTarget target;
    if (word.isEmpty())
        return target;
    if (startsWith(word, "http://") || startsWith(word, "https://") || startsWith(word, "mailto:")) {
        target = {Kind::Open, openUrl(word)};
    } else if (startsWith(word, "file:")) {
        target = {Kind::AskOpen, openUrl(word)};
    } else if (word.startsWith(QStringLiteral("\\\\"))) {
        // A network path: server and share as a file address on that host.
        QString path = word.mid(2);
        path.replace(u'\\', u'/');
        QUrl url;
        url.setScheme(QStringLiteral("file"));
        const qsizetype slash = path.indexOf(u'/');
        url.setHost(slash < 0 ? path : path.left(slash));
        url.setPath(slash < 0 ? QStringLiteral("/") : path.mid(slash));
        target = {Kind::AskOpen, url};
    } else if (startsWith(word, "www.")) {
        target = {Kind::Open, openUrl(QStringLiteral("http://") + word)};
    } else if (word.startsWith(QStringLiteral("//"))) {
        target = {Kind::AskOpen, openUrl(QStringLiteral("file:") + word)};
    } else {
        const qsizetype at = word.indexOf(u'@', 1);
        if (at > 0 && word.indexOf(u'.', at + 1) > at)
            target = {Kind::Open, openUrl(QStringLiteral("mailto:") + word)};
    }
    if (target.kind != Kind::None && !target.url.isValid())
        return {};
    if (target.url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0)
        target.url = WithMessageFieldsOnly(target.url);
    return target;
}

QString HotspotTarget::LeadingName(const QString& word)
{
    qsizetype end = 0;
    while (end < word.size() && word[end].isLetterOrNumber())
        ++end;
    return word.left(end);
}

bool HotspotTarget::IsPlainFileName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'.'))
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c == u':')
            return false;
    }
    return true;
}
