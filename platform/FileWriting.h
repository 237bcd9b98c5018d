#pragma once
// File writing shared by the programs' safe writers: every byte written whatever the kernel takes
// at a time, and a new file of a name nobody else holds, made beside the file it will stand for.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <sys/types.h>

struct stat;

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

// Writes the file through a temporary file in its folder and a rename, so a reader sees either the
// old or the new text, never a part. An existing file keeps its mode (and, where allowed, its
// owner); a new one gets 0666 less the umask, or 0600 when it will hold secrets. A file without
// any write permission bit is refused. Folders are not created. Returns 0 or errno.
int writeFileAtomically(const QString& path, const QByteArray& data, bool secret);

// Whether this user could put a file made beside the existing file (whose state is given) in its
// place by a rename: the folder takes new names, and a sticky folder (such as /tmp) lets a user
// replace only a file of that user's own or any file of a folder of that user's own. Where it
// could not, a file the user may write is written into instead.
bool renameCanReplace(const QByteArray& path, const struct stat& existing);

} // namespace platform
