#include "tests/peers/PeerFolder.h"

#include <QFile>

#include <sys/stat.h>

PeerFolder::PeerFolder() : m_folder(QDir::tempPath() + QStringLiteral("/peer-XXXXXX")) {}

bool PeerFolder::write(const QString& name, const QByteArray& contents, int mode) const
{
    QFile file(path(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(contents) != contents.size())
        return false;
    file.close();
    return ::chmod(QFile::encodeName(path(name)).constData(), mode_t(mode)) == 0;
}
