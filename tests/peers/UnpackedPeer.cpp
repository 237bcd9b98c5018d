/*
 * Builds paths into one peer's unpacked folder and runs programs from there. program() joins the
 * path for both the existence check and the start, so the two look at the same file.
 */
#include "tests/peers/UnpackedPeer.h"

#include <QFile>

UnpackedPeer::UnpackedPeer(const QString& name)
    : m_name(name), m_folder(QStringLiteral("/opt/peer-servers/") + name)
{
}

QString UnpackedPeer::program(const QString& path) const
{
    return m_folder + u'/' + path;
}

QString UnpackedPeer::missing(const QString& path) const
{
    if (QFile::exists(program(path)))
        return QString();
    return QStringLiteral("%1 is not unpacked in %2 (tools/install-deps)").arg(m_name, m_folder);
}

bool UnpackedPeer::start(PeerProcess& process, const QString& path,
                         const QStringList& arguments) const
{
    // env execs the program: the process is the server's own.
    const QString libraries =
        QStringLiteral("LD_LIBRARY_PATH=") + m_folder + QStringLiteral("/usr/lib/x86_64-linux-gnu");
    // The order matters to env: the assignment comes first, the next word is the program to run,
    // the rest are its arguments.
    return process.start(PeerProcess::find(QStringLiteral("env")),
                         QStringList{libraries, program(path)} + arguments);
}
