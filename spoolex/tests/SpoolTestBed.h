#pragma once
// A Spoolex application on temporary folders: the settings store in a sandbox, the data folder
// (and so every spool folder and the log file) in a temporary folder, and helpers that write
// spool files as a client's job would have left them.

#include "spoolex/CPrintQueue.h"
#include "spoolex/SpoolexStrings.h"
#include "spoolex/tests/LpdTestApp.h"
#include "testsupport/ConfigSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

class SpoolTestBed
{
public:
    SpoolTestBed()
    {
        InstallSpoolexStringTables();
        app = std::make_unique<LpdTestApp>();
        app->SetDataFolder(m_data.path() + QStringLiteral("/data/"));
        QDir().mkpath(app->DataFolder());
        app->LoadSettings();
    }
    ~SpoolTestBed() { app.reset(); }

    QString dataFolder() const { return app->DataFolder(); }
    QString root() const { return m_data.path(); }

    // A queue with the options; its spool folder is the data folder's subfolder of its name.
    CPrintQueue* queue(const QString& name, std::uint32_t options = CPrintQueue::kDefaultOptions)
    {
        CPrintQueue* created = app->GetOrCreateQueue(name, true);
        created->SetOptions(options);
        return created;
    }

    static bool write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
               && file.write(bytes) == bytes.size();
    }
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    static bool exists(const QString& path) { return QFileInfo::exists(path); }

    // Writes a job's data files (name and content) and its control file into the queue's folder.
    static void spool(const CPrintQueue* queue, const QString& controlName,
                      const QByteArray& control,
                      std::initializer_list<std::pair<QString, QByteArray>> dataFiles)
    {
        for (const auto& [name, bytes] : dataFiles)
            write(queue->GetDataSpoolPath(name), bytes);
        write(queue->GetControlSpoolPath(controlName), control);
    }

    // Every file below the temporary root, as paths relative to it, sorted.
    QStringList allFiles() const
    {
        QStringList found;
        const QDir rootDir(m_data.path());
        QStringList pending{m_data.path()};
        while (!pending.isEmpty()) {
            const QDir folder(pending.takeFirst());
            for (const QFileInfo& info :
                 folder.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
                if (info.isDir())
                    pending.append(info.filePath());
                else
                    found.append(rootDir.relativeFilePath(info.filePath()));
            }
        }
        found.sort();
        return found;
    }

    QString logText()
    {
        return QString::fromLatin1(read(app->GetLogFileName(true)));
    }

    ConfigSandbox sandbox;
    std::unique_ptr<LpdTestApp> app;

private:
    QTemporaryDir m_data;
};
