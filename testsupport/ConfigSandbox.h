#pragma once
// Points the settings store at temporary folders for one test: XDG_CONFIG_HOME at <tmp>/home and
// XDG_CONFIG_DIRS at <tmp>/site:<tmp>/vendor, restoring the variables afterwards.

#include "platform/ProfileStore.h"
#include "testsupport/EnvironmentGuard.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class ConfigSandbox
{
public:
    ConfigSandbox() { platform::ProfileStore::reset(); }
    ~ConfigSandbox() { platform::ProfileStore::reset(); }

    QString root() const { return m_dir.path(); }
    QString home() const { return m_dir.path() + QStringLiteral("/home"); }
    QString site() const { return m_dir.path() + QStringLiteral("/site"); }
    QString vendor() const { return m_dir.path() + QStringLiteral("/vendor"); }
    QString userFile() const { return home() + QStringLiteral("/Orvane/Termora.ini"); }

    // Writes the machine-wide file into the given configuration folder, read-only as installed.
    QString writeMachineFile(const QString& folder, const QByteArray& bytes) const
    {
        QDir().mkpath(folder + QStringLiteral("/Orvane"));
        const QString path = folder + QStringLiteral("/Orvane/Termora.ini");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        file.close();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        platform::ProfileStore::reset();
        return path;
    }

    // Writes the user file as a person would with an editor.
    void writeUserFile(const QByteArray& bytes) const
    {
        QDir().mkpath(home() + QStringLiteral("/Orvane"));
        QFile file(userFile());
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    }

private:
    QTemporaryDir m_dir;
    EnvironmentGuard m_homeVariable {"XDG_CONFIG_HOME", QFile::encodeName(home())};
    EnvironmentGuard m_dirsVariable {"XDG_CONFIG_DIRS", QFile::encodeName(site() + u':' + vendor())};
};
