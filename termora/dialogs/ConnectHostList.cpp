/*
 * Converts a host list between the stored form, where Build gives each entry a port, and the
 * dialog's form, where the port shared with the first entry is left out. Show reads leniently;
 * Build is strict and gives up on the first bad port.
 */
#include "termora/dialogs/ConnectHostList.h"

#include <QStringList>

namespace {

// The number its leading decimal digits make, as a C program reads one; 0 without any.
int leadingNumber(QStringView text)
{
    long long value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c.unicode() - u'0');
        // Stops at the largest int, so a long run of digits cannot overflow the sum.
        if (value > 0x7FFFFFFF)
            return 0x7FFFFFFF;
    }
    return int(value);
}

// Leading "[" and trailing "]" removed.
QString withoutBrackets(QString host)
{
    while (host.startsWith(u'['))
        host.remove(0, 1);
    while (host.endsWith(u']'))
        host.chop(1);
    return host;
}

} // namespace

ConnectHostList::Shown ConnectHostList::Show(const QString& hostList)
{
    Shown shown;
    // Splitting an empty list still gives one empty entry, so first() is valid.
    const QStringList entries = hostList.split(u',');
    const QString& first = entries.first();
    // The last colon, since an IPv6 address contains colons itself.
    const qsizetype colon = first.lastIndexOf(u':');
    if (colon < 0) {
        shown.hosts = first;
    } else {
        shown.hosts = first.left(colon);
        shown.port = leadingNumber(QStringView(first).mid(colon + 1));
        if (shown.hosts.startsWith(u'[') && shown.hosts.endsWith(u']'))
            shown.hosts = shown.hosts.mid(1, shown.hosts.size() - 2);
    }
    for (qsizetype i = 1; i < entries.size(); ++i) {
        const QString& entry = entries[i];
        const qsizetype at = entry.lastIndexOf(u':');
        if (at < 0) {
            // Shown as it stands: what is shown is what is stored again.
            shown.hosts += u',' + entry;
            continue;
        }
        const QString host = entry.left(at);
        const QString portText = entry.mid(at + 1);
        // "a:23,b:23,c:2323" becomes "a,b,c:2323" with port 23. An entry with another port keeps
        // its brackets, which Build needs to find that port.
        if (leadingNumber(portText) == shown.port)
            shown.hosts += u',' + withoutBrackets(host);
        else
            shown.hosts += u',' + host + u':' + portText;
    }
    return shown;
}

std::optional<QString> ConnectHostList::Build(const QString& hosts, int port)
{
    QStringList built;
    for (const QString& typed : hosts.split(u',')) {
        const QString entry = typed.trimmed();
        if (entry.isEmpty())
            continue;
        const qsizetype colons = entry.count(u':');
        QString host;
        QString portText;
        if (colons == 1 || (colons > 1 && entry.startsWith(u'['))) {
            const qsizetype at = entry.lastIndexOf(u':');
            host = entry.left(at);
            portText = entry.mid(at + 1);
            bool number = false;
            const int value = portText.toInt(&number);
            // Only digits: a port text the profile could not read back is refused.
            if (!number || portText.startsWith(u'+') || portText.startsWith(u'-') || value < 1
                || value > 65535)
                return std::nullopt;
            // Writes the port in plain form: "022" is stored as "22".
            portText = QString::number(value);
        } else if (colons > 1) {
            // With port 23, "::1" becomes "[::1]:23".
            host = u'[' + entry + u']';
            portText = QString::number(port);
        } else {
            host = entry;
            portText = QString::number(port);
        }
        built.append(host + u':' + portText);
    }
    // Only blank entries give an empty string, which is distinct from the nullopt of a bad port.
    return built.join(u',');
}
