#include "platform/SshKnownHosts.h"

#include "platform/FileWriting.h"
#include "platform/KeptFile.h"

#include <QFile>
#include <QFileInfo>

#include <libssh/libssh.h>

#include <unistd.h>

namespace platform {

SshKnownHosts::SshKnownHosts(ssh_session session, const QString& file, unsigned port)
    : m_session(session), m_file(file), m_port(port)
{
}

SshHostKeyStatus SshKnownHosts::status() const
{
    switch (ssh_session_is_known_server(m_session)) {
    case SSH_KNOWN_HOSTS_OK:
        return SshHostKeyStatus::Known;
    // Another key of the same type, or only keys of other types: a server that suddenly offers
    // another algorithm is no less suspect.
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
        return SshHostKeyStatus::Changed;
    case SSH_KNOWN_HOSTS_UNKNOWN:
    case SSH_KNOWN_HOSTS_NOT_FOUND:
        // A line for the host that cannot be read passes for no line at all in the check above;
        // this call tells it.
        return ssh_session_has_known_hosts_entry(m_session) == SSH_KNOWN_HOSTS_ERROR
            ? SshHostKeyStatus::Changed
            : SshHostKeyStatus::Unknown;
    case SSH_KNOWN_HOSTS_ERROR:
        break;
    }
    return SshHostKeyStatus::Changed; // a file that cannot be read proves nothing
}

QByteArray SshKnownHosts::entryName() const
{
    char* host = nullptr;
    if (ssh_options_get(m_session, SSH_OPTIONS_HOST, &host) != SSH_OK || !host)
        return QByteArray();
    const QByteArray name(host);
    ssh_string_free_char(host);
    return m_port == 22 ? name : "[" + name + "]:" + QByteArray::number(m_port);
}

bool SshKnownHosts::record(ssh_key serverKey) const
{
    const QByteArray host = entryName();
    char* added = nullptr;
    if (m_file.isEmpty() || host.isEmpty()
        || ssh_session_export_known_hosts_entry(m_session, &added) != SSH_OK || !added)
        return false;
    const QByteArray entry = QByteArray(added).trimmed() + '\n';
    ssh_string_free_char(added);

    QByteArray kept;
    if (QFileInfo::exists(m_file)) {
        int fd = -1;
        QFile file;
        if (KeptFile::Open(QFile::encodeName(m_file).constData(), fd) != 0)
            return false;
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return false;
        }
        const QByteArray contents = file.readAll();
        file.close();
        for (const QByteArray& line : contents.split('\n')) {
            const QByteArray text = line.trimmed();
            if (text.isEmpty() || text.startsWith('#')) {
                if (!line.isEmpty())
                    kept += line + '\n';
                continue;
            }
            ssh_knownhosts_entry* known = nullptr;
            const int rc = ssh_known_hosts_parse_line(host.constData(), text.constData(), &known);
            const bool sameKey =
                rc == SSH_OK && ssh_key_cmp(known->publickey, serverKey, SSH_KEY_CMP_PUBLIC) == 0;
            ssh_knownhosts_entry_free(known);
            if (rc == SSH_ERROR)
                return false; // a line for the host that cannot be read
            if (rc != SSH_OK || sameKey)
                kept += line + '\n';
        }
    }
    return writeFileAtomically(m_file, kept + entry, false) == 0;
}

} // namespace platform
