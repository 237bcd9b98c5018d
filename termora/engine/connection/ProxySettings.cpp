/*
 * Copies the proxy fields out of a session profile and fills in the placeholders of proxy texts.
 */
#include "termora/engine/connection/ProxySettings.h"

#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"

void ProxySettings::Load(const CTermoraSessionProfile& p)
{
    if (!(p.HostOptions & hostopt::UseProxy)) {
        // The empty host alone makes InUse false; the other fields keep their earlier values.
        m_host.clear();
        return;
    }
    m_host = p.ProxyHostName;
    m_command = p.ProxyCommand;
    m_user = p.ProxyUserName;
    m_password = p.ProxyPassword;
    m_port = p.ProxyPort;
    m_type = ProxyTypeFromCode(p.ProxyType);
}

QString ProxySettings::Expand(const QString& text, const QString& host, int port)
{
    QString result;
    qsizetype i = 0;
    // One pass from left to right: inserted values are not searched again, and anything else is
    // copied as it stands. With host "example", "$HOSTS" gives "exampleS".
    while (i < text.size()) {
        const QStringView rest = QStringView(text).mid(i);
        if (rest.startsWith(u"$HOST")) {
            result += host;
            i += 5;
        } else if (rest.startsWith(u"$PORT")) {
            result += QString::number(port);
            i += 5;
        } else if (rest.startsWith(u"<CR>")) {
            result += u'\r';
            i += 4;
        } else if (rest.startsWith(u"<LF>")) {
            result += u'\n';
            i += 4;
        } else {
            result += text.at(i);
            ++i;
        }
    }
    return result;
}
