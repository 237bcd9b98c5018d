/*
 * Takes the session's name and text out of a log's bytes and the number out of its path, with
 * NameOf as the one place that cuts the name for both the list and the viewer.
 */
#include "orvaneftp/engine/app/SessionLogText.h"

#include <climits>

namespace SessionLogText {

namespace {

// The first line from the name's position, bounded by the line and the bytes.
QString NameOf(const QByteArray& bytes, qsizetype lineEnd)
{
    // A line of 29 bytes ends where the name would start and gives an empty name.
    if (lineEnd <= kNameOffset)
        return QString();
    return QString::fromUtf8(bytes.constData() + kNameOffset, lineEnd - kNameOffset);
}

} // namespace

QString SessionName(const QByteArray& head)
{
    // Without a CR the whole head counts as the first line, so a long name is cut where the head
    // ends.
    const qsizetype end = head.indexOf('\r');
    return NameOf(head, end < 0 ? head.size() : end);
}

int LogNumber(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return -1;
    long long value = 0;
    for (qsizetype i = slash + 1; i < path.size(); ++i) {
        const QChar c = path[i];
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c.unicode() - u'0');
        // Checked after each digit, so value cannot overflow however many digits follow.
        if (value > INT_MAX)
            return INT_MAX;
    }
    return int(value);
}

bool SplitForViewer(const QByteArray& bytes, QString& title, QString& content)
{
    if (bytes.size() <= kNameOffset)
        return false;
    const qsizetype end = bytes.indexOf('\r');
    if (end < 0) {
        title = NameOf(bytes, bytes.size());
        content.clear();
        return true;
    }
    title = NameOf(bytes, end);
    qsizetype start = end + 1;
    if (start < bytes.size() && bytes[start] == '\n')
        ++start;
    content = QString::fromUtf8(bytes.constData() + start, bytes.size() - start);
    return true;
}

} // namespace SessionLogText
