#pragma once
// File writing shared by the programs' safe writers: every byte written whatever the kernel takes
// at a time, and a new file of a name nobody else holds, made beside the file it will stand for.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

#include <sys/types.h>

struct stat;

namespace platform {

// Writes all the bytes, going on after an interrupted or short write; the error number or 0.
int writeAll(int descriptor, const char* bytes, qsizetype count);
inline int writeAll(int descriptor, const QByteArray& data)
{
    return writeAll(descriptor, data.constData(), data.size());
}

// Writes all the bytes into a descriptor that may be a non-blocking pipe: while its reader takes
// nothing the write waits, and when nothing at all was taken for stallMs it fails with ENXIO (a
// pipe nobody reads); `cancelled` (may be empty) is asked while it waits, true fails with
// ECANCELED. A reader that goes away fails the write with EPIPE: the signal the write raises is
// blocked on the writing thread and taken, so it never ends the program. 0 or the errno.
int writeAllWaiting(int descriptor, const char* bytes, qsizetype count, int stallMs,
                    const std::function<bool()>& cancelled);

// Creates (O_EXCL) a file named prefix + six random letters + suffix with the given mode (less the
// umask), its folder reached by WritePlace's rule; its descriptor and name, or -1 with errno set.
int createUniqueFile(const QByteArray& prefix, const QByteArray& suffix, mode_t mode,
                     QByteArray* path);

// The same in a folder already reached (a descriptor, as WritePlace::Folder() gives): the file is
// made there (O_EXCL, never through a link) as prefix + six random letters + suffix, a name
// without a slash; its descriptor and that name, or -1 with errno set.
int createUniqueFileAt(int folder, const QByteArray& prefix, const QByteArray& suffix, mode_t mode,
                       QByteArray* name);

// Writes the whole file as SaveFile does (a rename in a folder of the user's own, else in place, by
// WritePlace's rule). Folders are not created. Returns 0 or errno.
int writeFileAtomically(const QString& path, const QByteArray& data, bool secret);

// Gives the regular file at the name, reached by WritePlace's rule, the permission bits `mode`;
// anything else at the name is left as it is. 0 or the errno (EACCES when the rule refuses what
// is there).
int setFileMode(const QString& path, mode_t mode);

} // namespace platform
