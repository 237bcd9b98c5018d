#pragma once
// The proxy a session connects through, as its profile gives it: type, host and port, the
// command text (the HTTP request, the command proxy's login, the SOCKS 4 user id) and the
// credentials.

#include "termora/model/ProxyType.h"

#include <QString>

class CTermoraSessionProfile;

class ProxySettings
{
public:
    // The profile's proxy when it asks for one, else none.
    void Load(const CTermoraSessionProfile& profile);
    // A proxy host is set and its type names a proxy.
    bool InUse() const { return !m_host.isEmpty() && m_type != ProxyType::None; }

    ProxyType Type() const { return m_type; }
    const QString& Host() const { return m_host; }
    int Port() const { return m_port; }
    const QString& Command() const { return m_command; }
    const QString& User() const { return m_user; }
    const QString& Password() const { return m_password; }

    // $HOST, $PORT, <CR> and <LF> of a proxy text replaced.
    static QString Expand(const QString& text, const QString& host, int port);

private:
    QString m_host;
    QString m_command;
    QString m_user;
    QString m_password;
    int m_port = 0;
    ProxyType m_type = ProxyType::None;
};
