#pragma once
// The lock that makes one program's read-change-rename of an INI file wait for another's.
//
// An advisory lock (flock) on ".<name>.lock" beside the file (the file a link points at, as far as
// WritePlace's rule follows links), made with mode 0600 when missing. Held from before the file is read until after the new text has
// been renamed over it, so a writer always changes the file as the last writer left it. The lock
// file is removed when the lock is given up; a writer that locked a lock file removed meanwhile
// takes the new one instead. Private to the platform layer.

#include "platform/WritePlace.h"

#include <QByteArray>
#include <QString>

namespace platform {

class IniFileLock
{
public:
    // Waits until the lock is held, or fails (error()).
    explicit IniFileLock(const QString& path);
    ~IniFileLock();
    IniFileLock(const IniFileLock&) = delete;
    IniFileLock& operator=(const IniFileLock&) = delete;

    // 0 while the lock is held, else the errno of the failure (EINVAL for a path with a NUL; a
    // folder that cannot be written gives that folder's error, as the write itself would).
    int error() const { return m_error; }

private:
    // The folder of the file and the lock's name in it.
    WritePlace m_place;
    QByteArray m_lockName;
    int m_fd = -1;
    int m_error = 0;
};

} // namespace platform
