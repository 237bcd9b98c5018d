#pragma once
// File writing shared by the programs' safe writers: every byte written whatever the kernel takes
// at a time, and a new file of a name nobody else holds, made beside the file it will stand for.

#include <QByteArray>
#include <QtGlobal>
#include <sys/types.h>

namespace platform {

// Writes all the bytes, going on after an interrupted or short write; the error number or 0.
int writeAll(int descriptor, const char* bytes, qsizetype count);
inline int writeAll(int descriptor, const QByteArray& data)
{
    return writeAll(descriptor, data.constData(), data.size());
}

// Creates (O_EXCL) a file named prefix + six random letters + suffix with the given mode (less the
// umask); its descriptor and name, or -1 with errno set.
int createUniqueFile(const QByteArray& prefix, const QByteArray& suffix, mode_t mode,
                     QByteArray* path);

} // namespace platform
