#pragma once
// Tells when the settings store's files may have changed on disk, for what must follow values
// that another program or the administrator changes while this one runs (the policies).
//
// Each file is watched through the kernel's file notifications (inotify), together with its folder
// (a write that puts a new file in the old one's place shows there) or, while that folder is not
// made yet, the folder above it. Nothing is polled: a program that is idle spends nothing on it.
// The watch is made afresh after every change (a file put in place of another is another file),
// and a burst of changes (the lock, the new file, the rename) is told once, a moment later.

#include <QFileSystemWatcher>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace platform {

class ProfileStoreWatch
{
public:
    // How long after the last change of a burst `changed` runs.
    static constexpr int kSettleMs = 50;

    // Watches the files (the user's and the machine's hive of ProfileStore); `changed` runs on
    // the thread that made the watch.
    ProfileStoreWatch(const QStringList& files, std::function<void()> changed);
    ~ProfileStoreWatch();
    ProfileStoreWatch(const ProfileStoreWatch&) = delete;
    ProfileStoreWatch& operator=(const ProfileStoreWatch&) = delete;

    // The paths watched now: each file that exists, and its folder or the nearest one above it.
    QStringList WatchedPaths() const;
    // A change was noticed and is told once its burst has passed.
    bool Settling() const { return m_settle.isActive(); }

private:
    void Rewatch();

    QStringList m_files;
    std::function<void()> m_changed;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
};

} // namespace platform
