#pragma once
// The host an LPD request comes from, as the host lines (H) of the control files it sent may name
// it: by its address, by the name its address resolves back to (for this machine also
// "localhost" and its host name), or by a name that resolves forward to its address (a host
// whose address has no name, or another one, in the reverse lookup). Each host line is looked up
// once per request.

#include <QString>
#include <QStringList>

#include <map>

class LpdPeerHost
{
public:
    LpdPeerHost(const QString& address, bool thisMachine);

    const QString& Address() const { return m_address; }
    // Whether the host line names this host.
    bool IsNamedBy(const QString& hostLine) const;

private:
    QString m_address;
    QStringList m_names;
    mutable std::map<QString, bool> m_forward;
};
