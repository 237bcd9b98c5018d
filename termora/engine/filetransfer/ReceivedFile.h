#pragma once
// ReceivedFile: what a download receives, kept in a file of its own until the transfer is
// complete. Commit then puts it in the PC file's place (Replace: a rename, the PC file's
// permissions kept; a new file gets 0666 less the umask) or appends it to the PC file's end
// (Append: whole or not at all); Discard, or an object that goes uncommitted, leaves the PC file
// as it was.
//
// The PC file's name and every folder above it are taken by platform::WritePlace's rule: where
// other users may write a folder, another user's link (at the name or at a folder of the path) is
// not followed, and another user's pipe, device or file is not written (the error names what was
// refused). A link the rule follows is replaced where it points. The folder reached is the one
// used to the end: the file of the download is made in it (O_EXCL, never through a link) and
// renamed within it. A pipe or a device at the name (the user's own) is written into as the bytes
// arrive, never waiting long: a pipe without a reader fails at once, one whose reader takes
// nothing fails after a few seconds.
//
// The file is made beside the PC file; its name is the PC file's with a point and six letters
// added, cut short so that it never exceeds what the folder's file system takes. Where no new file
// can be made beside a PC file that exists and may be written (a folder that takes no new files),
// it is made in the user's cache folder or the temporary folder instead, one on the PC file's file
// system first; Commit then copies it into the PC file itself (room for the whole of it is
// reserved first, so that a full disk leaves the PC file as it was).
//
// Where no file can be made there either, Open fails and CanWriteInPlace says whether the bytes
// may go into the PC file itself, which only OpenInPlace (after the user agreed) does: Replace
// empties it when the first bytes arrive (until then it stays as it was), Append writes at its
// end and cuts it back to its length on Discard. ChangedInPlace then says that a transfer that
// does not complete leaves the PC file with only what arrived (all of it: Discard writes what
// waits in the buffer), and a failure says that the PC file was written in place.
//
// Writes gather in a buffer and reach the file in pieces of kBufferBytes at offsets that are
// multiples of it: a file system takes one such piece for a small part of what eight blocks of
// 8,000 bytes at uneven offsets cost. Flush writes what waits; a file that does not take the
// bytes shows there (or at the write that filled the buffer) and at Commit, which flushes first.
// Commit does not wait for the disk: like any copy made on Linux, the file reaches it with the
// system's write-back.

#include "platform/WritePlace.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

class ReceivedFile
{
public:
    enum class Mode { Replace, Append };
    static constexpr qsizetype kBufferBytes = 64 * 1024;

    ReceivedFile() = default;
    ~ReceivedFile();
    ReceivedFile(const ReceivedFile&) = delete;
    ReceivedFile& operator=(const ReceivedFile&) = delete;

    // Makes the file beside the PC file, or elsewhere (an existing PC file must be writable;
    // Append: it must exist). False with ErrorString() when it cannot.
    bool Open(const QString& pcFile, Mode mode);
    // After an Open that failed: no file could be made anywhere, but the PC file itself may be
    // written.
    bool CanWriteInPlace() const { return m_inPlaceOffered; }
    // After such a failure: the bytes go into the PC file itself (see above).
    bool OpenInPlace();
    // Written in place, the PC file has lost its old content: a Discard leaves it with only what
    // arrived.
    bool ChangedInPlace() const { return m_inPlace && m_mode == Mode::Replace && m_emptied; }
    bool IsOpen() const { return m_descriptor >= 0; }
    // Whether the file refused bytes (or could not be made).
    bool Failed() const { return m_failed; }
    // Takes the bytes; false once the file refused bytes (nothing more is written then).
    bool Write(const char* bytes, qsizetype count);
    // Writes what waits in the buffer.
    bool Flush();
    // Flushes, then replaces or extends the PC file; the temporary file is gone either way.
    bool Commit();
    // The temporary file goes; the PC file stays as it was.
    void Discard();
    QString ErrorString() const { return m_error; }

private:
    bool WriteOut(const char* bytes, qsizetype count);
    // The download into the PC file itself: Append at its end (whole or not at all: a copy that
    // fails cuts it back), Replace from a file made elsewhere over its bytes (room for the whole
    // of it reserved first).
    bool CopyIntoPcFile();
    bool Fail(int error);
    // With the PC file's bytes changed already, the error says so.
    bool Fail(int error, bool pcFileWritten);
    // The file of the download beside the PC file, in the folder reached; -1 with errno.
    int OpenBeside(mode_t permissions);
    // A file in the cache or temporary folder; false when neither takes one.
    bool OpenElsewhere(dev_t device, mode_t permissions);
    // The PC file itself, opened by the rule (never made, never through a link): 0 or the errno.
    int OpenPcFile(int& descriptor);

    QString m_pcFile;
    Mode m_mode = Mode::Replace;
    // Where the PC file's name led: its folder (kept open to the end) and its name there.
    platform::WritePlace m_place;
    // The file of the download: a name in m_place's folder, or a path elsewhere.
    QByteArray m_temporaryName;
    QByteArray m_temporaryPath;
    // The temporary file is not beside the PC file (Commit copies it).
    bool m_elsewhere = false;
    int m_descriptor = -1;
    int m_createError = 0;
    bool m_inPlaceOffered = false;
    // Writing the PC file itself: its length before (Append), and whether Replace emptied it.
    bool m_inPlace = false;
    // The PC file is a pipe or a device of the user's, written into as the bytes arrive.
    bool m_stream = false;
    qint64 m_keptLength = 0;
    bool m_emptied = false;
    QByteArray m_pending;
    bool m_failed = false;
    QString m_error;
};
