#pragma once
// SaveFile: a file written whole for the user, by the rule of platform::WritePlace for the name and
// every folder above it.
//
// In a folder of the user's own that others may not write (a settings folder), the text goes to a
// new hidden file beside the named one, which is renamed over it at Commit: a reader sees the old
// or the new text, never a part, and a cut leaves the old file whole. A link to the file (one the
// rule follows) stays a link: the file it leads to is replaced. Anywhere else (a folder others may
// write, a folder the user cannot write, a pipe or a device at the name) nothing is made beside
// the name: the text is kept until Commit (in an unnamed file of the system's temporary folder,
// in memory where it has none) and then written in place, into what the name holds as
// the rule allows (another user's link, pipe, device or file is refused with EACCES, Place() tells
// what). An existing file keeps its mode (and, where allowed, its owner); a new one gets 0666 less
// the umask, or 0600 when it will hold secrets. In a folder a program keeps (KeptFile), neither
// gets group or other write, and only a file of the user's own that nobody else may write is
// replaced. A regular file without any write permission bit is
// refused (EACCES), as a read-only file always was.

#include "platform/WritePlace.h"

#include <QBuffer>
#include <QFile>
#include <QIODevice>
#include <QString>

namespace platform {

class SaveFile
{
public:
    explicit SaveFile(const QString& path, bool secret = false);
    ~SaveFile();
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    // Reaches the name and makes ready what is written: 0 or the errno.
    int Open();
    // What the text is written to (after a successful Open).
    QIODevice& Device();
    qint64 Write(const QByteArray& bytes) { return Device().write(bytes); }
    // Gives the text its place: 0 or the errno (the named file is then as it was, but for a write
    // in place that failed half way). Closes the device either way.
    int Commit();
    // Drops what was written: the named file stays as it was.
    void Cancel();

    // Where the name led, or what was refused.
    const WritePlace& Place() const { return m_place; }
    const QString& FileName() const { return m_path; }

private:
    int CommitInPlace();
    int CommitByRename();

    QString m_path;
    bool m_secret = false;
    WritePlace m_place;
    // The file written beside the named one (a rename at Commit), or the text kept for a write in
    // place: in an unnamed temporary file, or in memory.
    QFile m_beside;
    QByteArray m_besideName;
    QFile m_keptFile;
    QBuffer m_kept;
    QByteArray m_keptBytes;
    bool m_byRename = false;
    bool m_existed = false;
    struct stat m_existing{};
};

} // namespace platform
