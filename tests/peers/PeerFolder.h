#pragma once
// A temporary folder for a peer's configuration, keys and logs; removed with the object.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class PeerFolder
{
public:
    PeerFolder();

    bool isValid() const { return m_folder.isValid(); }
    // Why a peer kept in this folder cannot start: `missing` (what the peer lacks) when it is not
    // empty, else "no temporary folder" when the folder could not be made; empty when it can.
    QString startBlocker(const QString& missing) const;
    // The full path of a file in the folder.
    QString path(const QString& name) const { return m_folder.filePath(name); }
    // Writes the file (replacing it) with the given permission bits; true on success.
    bool write(const QString& name, const QByteArray& contents, int mode = 0600) const;
    // Makes a self-signed EC certificate "cert.pem" with its key "key.pem" in the folder, by the
    // given openssl program, for the subject and the subject alternative names ("IP:127.0.0.1,
    // DNS:localhost"); true on success, else openssl's complaint in errors.
    bool makeCertificate(const QString& openssl, const QString& subject, const QString& altNames,
                         QByteArray* errors) const;

private:
    QTemporaryDir m_folder;
};
