#include "termora/shell/DesktopShortcut.h"

#include "platform/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>

namespace DesktopShortcut {

QString ExecLine(const QString& program, const QStringList& arguments)
{
    return platform::DesktopEntry::ExecLine(program, arguments);
}

QByteArray Entry(const QString& name, const QString& program, const QStringList& arguments,
                 const QString& workingFolder)
{
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=")
                   + platform::DesktopEntry::EscapeValue(name)
                   + QStringLiteral("\nComment=Termora\nExec=") + ExecLine(program, arguments)
                   + u'\n';
    if (!workingFolder.isEmpty())
        text += QStringLiteral("Path=") + platform::DesktopEntry::EscapeValue(workingFolder) + u'\n';
    text += QStringLiteral("Terminal=false\n");
    return text.toUtf8();
}

int Create(const QString& name, const QString& program, const QStringList& arguments,
           const QString& workingFolder, const QString& folder)
{
    QString where = folder;
    if (where.isEmpty())
        where = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (where.isEmpty() || !QDir().mkpath(where))
        return ENOENT;
    QSaveFile file(QDir(where).filePath(name + QStringLiteral(".desktop")));
    if (!file.open(QIODevice::WriteOnly))
        return EACCES;
    const QByteArray entry = Entry(name, program, arguments, workingFolder);
    if (file.write(entry) != entry.size() || !file.commit())
        return EIO;
    // A launcher on the desktop must be executable to be started from there.
    QFile::setPermissions(file.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                               | QFile::ReadGroup | QFile::ExeGroup
                                               | QFile::ReadOther | QFile::ExeOther);
    return 0;
}

} // namespace DesktopShortcut
