#pragma once
// A peer server whose Debian package conflicts with another peer's: tools/install-deps unpacks
// it, with the libraries it needs, into a folder of its own under /opt/peer-servers, from which
// the tests run it.

#include "tests/peers/PeerProcess.h"

#include <QString>
#include <QStringList>

class UnpackedPeer
{
public:
    // The folder /opt/peer-servers/<name>.
    explicit UnpackedPeer(const QString& name);

    // The unpacked program, by its path inside the package ("usr/sbin/proftpd").
    QString program(const QString& path) const;
    // Why the program cannot run (it is not unpacked), or an empty text.
    QString missing(const QString& path) const;
    // Starts the unpacked program with the unpacked libraries before the system's.
    bool start(PeerProcess& process, const QString& path, const QStringList& arguments) const;

private:
    QString m_name;
    QString m_folder;
};
