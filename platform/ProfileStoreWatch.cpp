/*
 * Turns file change notices into one delayed call per burst. Each notice starts a timer; when it
 * runs out, the paths are watched afresh and the callback runs. The callback isn't told which file
 * changed, and nothing arrives unless the thread's Qt event loop runs.
 */
#include "platform/ProfileStoreWatch.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

namespace {

// The nearest folder of the path's folders that exists (the path's own folder first).
QString nearestFolder(const QString& file)
{
    QString folder = QFileInfo(file).absolutePath();
    // Climbs until a folder exists: for /a/b/c/x.ini with only /a present it tries /a/b/c, then
    // /a/b, and gives /a. The root is its own parent, which ends the climb.
    while (!QFileInfo(folder).isDir()) {
        const QString above = QFileInfo(folder).absolutePath();
        if (above == folder)
            return QString();
        folder = above;
    }
    return folder;
}

} // namespace

ProfileStoreWatch::ProfileStoreWatch(const QStringList& files, std::function<void()> changed)
    : m_changed(std::move(changed))
{
    for (const QString& file : files) {
        if (!file.isEmpty())
            m_files.append(QFileInfo(file).absoluteFilePath());
    }
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    QObject::connect(&m_settle, &QTimer::timeout, &m_watcher, [this] {
        // Watching again comes first, so that a change made while the callback runs is noticed
        // too.
        Rewatch();
        if (m_changed)
            m_changed();
    });
    // Starting a running timer begins its interval again: notices at 0, 30 and 60 ms give one call
    // at about 110 ms.
    const auto noticed = [this] { m_settle.start(); };
    QObject::connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_watcher, noticed);
    QObject::connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_watcher, noticed);
    Rewatch();
}

ProfileStoreWatch::~ProfileStoreWatch()
{
    m_settle.stop();
    m_changed = nullptr;
}

QStringList ProfileStoreWatch::WatchedPaths() const
{
    return m_watcher.files() + m_watcher.directories();
}

void ProfileStoreWatch::Rewatch()
{
    // Afresh: a file watched before may be one that another has since replaced.
    const QStringList watched = WatchedPaths();
    if (!watched.isEmpty())
        m_watcher.removePaths(watched);
    QStringList wanted;
    for (const QString& file : m_files) {
        if (QFileInfo(file).isFile())
            wanted.append(file);
        const QString folder = nearestFolder(file);
        if (!folder.isEmpty() && !wanted.contains(folder))
            wanted.append(folder);
    }
    if (!wanted.isEmpty())
        m_watcher.addPaths(wanted);
}

} // namespace platform
