#pragma once
// The SSH client's known hosts: the server's key of a connected session against the known-hosts
// file the session was given (OpenSSH's format), and the record of a key the user accepted.
//
// A line for the host that cannot be read may have held the host's key: the key then counts as
// changed, never as unknown, and the file is not rewritten (the line would be lost or kept beside
// a new entry). Lines of other hosts, readable or not, stay as they are.

#include "platform/SshHostKey.h"

#include <QString>

struct ssh_session_struct;
struct ssh_key_struct;

namespace platform {

class SshKnownHosts
{
public:
    // A connected session (its host names the entries), the known-hosts file it was given and
    // the port it was given.
    SshKnownHosts(ssh_session_struct* session, const QString& file, unsigned port);

    // The server's key against the file.
    SshHostKeyStatus status() const;
    // Adds the server's key for the host to the file, after removing the host's entries that hold
    // another key. The file is rewritten through a new file put in its place; false when it is
    // left as it was.
    bool record(ssh_key_struct* serverKey) const;

private:
    // The host as the file names it: "host", or "[host]:port" for a port other than 22.
    QByteArray entryName() const;

    ssh_session_struct* m_session;
    QString m_file;
    unsigned m_port;
};

} // namespace platform
