#pragma once
// Reading what is sent out (an upload, a file sent to a host) from a descriptor that
// WritePlace::OpenToRead gave: a regular file as it is, a pipe without ever holding the thread
// that reads it, as long as its writer keeps it waiting. And reading a whole file the programs
// keep (settings, profiles, sessions, lists) as KeptFile opens it.

#include <QByteArray>
#include <QString>

#include <functional>

#include <sys/types.h>

namespace platform {

// Reads up to `size` bytes into `bytes`: the count read, 0 at the end, or -1 with errno set
// (ECANCELED when `cancelled`, asked every 100 ms while the read waits, said so).
// Anything but a pipe is read as it is. A pipe (non-blocking, as OpenToRead leaves it) is waited
// on with poll until its writer gives bytes; its end is its writer gone after it came. A pipe no
// writer has opened yet is waited on too, so that it is not taken for an empty file: `writerCame`
// keeps that between the reads of one pipe (false before its first read).
ssize_t readWaiting(int descriptor, char* bytes, size_t size, bool& writerCame,
                    const std::function<bool()>& cancelled);

// Reads the file at `path` whole, opened as KeptFile::Open opens it: in a folder a program keeps
// only the user's own file that nobody else may write (EACCES otherwise), anywhere else as any
// file. At most `limit` bytes when it is not negative. 0, or the errno (EISDIR for a folder; a
// path with a NUL names no file: EINVAL).
int readWholeFile(const QString& path, QByteArray& bytes, qint64 limit = -1);

} // namespace platform
