/*
 * Keeps a peer's files in a uniquely named folder under the system's temporary directory. Files
 * written here and the key and certificate openssl makes are placed by the same path lookup, so a
 * peer's configuration can refer to them by that path.
 */
#include "tests/peers/PeerFolder.h"
#include "tests/peers/PeerProcess.h"

#include <QFile>

#include <sys/stat.h>

PeerFolder::PeerFolder() : m_folder(QDir::tempPath() + QStringLiteral("/peer-XXXXXX")) {}

QString PeerFolder::startBlocker(const QString& missing) const
{
    if (!missing.isEmpty())
        return missing;
    return isValid() ? QString() : QStringLiteral("no temporary folder");
}

bool PeerFolder::write(const QString& name, const QByteArray& contents, int mode) const
{
    QFile file(path(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(contents) != contents.size())
        return false;
    file.close();
    // Set explicitly so that neither the umask nor the mode of a replaced file decides the
    // permissions.
    return ::chmod(QFile::encodeName(path(name)).constData(), mode_t(mode)) == 0;
}

bool PeerFolder::makeCertificate(const QString& openssl, const QString& subject,
                                 const QString& altNames, QByteArray* errors) const
{
    // The key has no passphrase (-nodes), so a peer can load it unattended.
    return PeerProcess::run(openssl,
                            {"req", "-x509", "-newkey", "ec", "-pkeyopt",
                             "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", path("key.pem"),
                             "-out", path("cert.pem"), "-days", "2", "-subj", subject, "-addext",
                             "subjectAltName=" + altNames},
                            errors);
}
