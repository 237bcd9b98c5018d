#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <sys/types.h>

#include <functional>
#include <vector>

// The computer's "drives": the mount points of real file systems (from /proc/self/mountinfo,
// pseudo file systems left out) and the home folder, recorded once at start with a display name,
// a kind and the device they were on. The watcher (inotify through QFileSystemWatcher) watches
// the folders the panes show; changes within 300 ms are folded into one report per drive.
class CLocalDriveList
{
public:
    enum Kind { kFixed = 0, kRemovable = 1, kOptical = 2, kNetwork = 3, kHome = 4 };

    struct Drive
    {
        QString root;     // ends with "/"
        QString name;     // display name
        Kind kind = kFixed;
        dev_t device = 0; // the device seen last (0 unknown)
    };

    CLocalDriveList();
    ~CLocalDriveList();
    CLocalDriveList(const CLocalDriveList&) = delete;
    CLocalDriveList& operator=(const CLocalDriveList&) = delete;

    // Reads the mount table (mountinfo: the text of /proc/self/mountinfo; empty reads it).
    void Init(const QString& mountinfo = QString());
    const std::vector<Drive>& Drives() const { return m_drives; }
    // The drive whose root is the longest beginning of the path; -1 for none.
    int DriveOfPath(const QString& path) const;

    // For a path on a removable or optical drive: whether the medium is still the one seen
    // before (same device, still mounted); true for other drives and the first look. A false
    // result is given once per change: the new device is remembered.
    bool IsMediumUnchanged(const QString& path);

    // The folders to watch (replaces the set).
    void WatchFolders(const QStringList& folders);
    QStringList WatchedFolders() const { return m_watcher.directories(); }
    // Called with a drive number (after the fold delay) when a watched folder of it changed.
    std::function<void(int drive, const QString& root)> onDriveChanged;

    // One mount of the table: its mount point and file system type; false for a line of
    // another form. Octal escapes (\040) of the mount point are decoded.
    static bool ParseMountLine(const QString& line, QString& mountPoint, QString& type,
                               QString& source);
    static bool IsPseudoFileSystem(const QString& type);

private:
    void OnFolderChanged(const QString& folder);
    void Report();

    std::vector<Drive> m_drives;
    QFileSystemWatcher m_watcher;
    QTimer m_fold;
    QSet<int> m_pending;
};
