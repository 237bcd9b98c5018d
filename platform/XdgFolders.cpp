/*
 * Resolves the base folders from the environment on each call, with nothing cached; the two
 * single-folder lookups share one helper, while the list is filtered entry by entry.
 */
#include "platform/XdgFolders.h"

#include <QDir>

namespace platform {

namespace {

QString folderOr(const char* variable, const QString& belowHome)
{
    const QString configured = qEnvironmentVariable(variable);
    // An unset variable reads as an empty string, which is not absolute, so it takes the default
    // just as a relative value does.
    if (QDir::isAbsolutePath(configured))
        return configured;
    return QDir(QDir::homePath()).filePath(belowHome);
}

} // namespace

QString XdgFolders::configHome()
{
    return folderOr("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

QStringList XdgFolders::configDirs()
{
    QStringList folders;
    const QStringList configured =
        qEnvironmentVariable("XDG_CONFIG_DIRS").split(u':', Qt::SkipEmptyParts);
    for (const QString& folder : configured) {
        if (QDir::isAbsolutePath(folder))
            folders.append(folder);
    }
    if (folders.isEmpty())
        folders.append(QStringLiteral("/etc/xdg"));
    return folders;
}

QString XdgFolders::dataHome()
{
    return folderOr("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

} // namespace platform
