#pragma once

#include <QString>

#include <sys/stat.h>

// A local file read to be sent out (an upload, a synchronisation's upload), reached and opened as
// the rule for what is sent reads it (platform::WritePlace::OpenToRead): never through another
// user's link where other users may write, at the name or at a folder above it, and never
// another user's pipe or device there. Only a regular file is sent; a pipe only when it was named
// alone (its reader waits for its writer without holding anything, platform::readWaiting). The
// open never blocks.
//
// A moved file's source is removed, once its file went whole, by its name walked again by the
// rule (the user's own link followed, another user's where others may write not), and only while
// that name still leads to the file sent (its device and inode): otherwise it is kept, and the
// caller's log says why. What the user's own link to a folder leads to is not the tree moved: a
// move removes only the link (RemoveMovedLink).
class LocalSendSource
{
public:
    enum Outcome {
        kOpened,
        // The rule refused it, or it is no file to send: NotSent() says so, naming it.
        kNotSent,
        // The system's error in Error().
        kFailed,
    };

    // Opens the file at the absolute path for reading; a pipe too with `pipeToo`.
    Outcome Open(const QString& path, bool pipeToo);
    // What was opened, the caller's from now on (closed by the caller).
    int TakeDescriptor();
    // What the open file is (its device and inode say which file was sent).
    const struct stat& Status() const { return m_status; }
    int Error() const { return m_error; }
    // Why it is not sent (the refusal naming what was refused, or that it is no file).
    const QString& Cause() const { return m_cause; }
    // The log line of a file not sent: "PATH is not sent: why".
    QString NotSent() const { return NotSentLine(m_path, m_cause); }

    // Removes the source of a file (or an emptied folder) moved whole (an upload's, a local
    // copy's): empty when it went, else the log line that says the source is kept, and why; the
    // errno in `error` when given.
    static QString RemoveSent(const QString& path, const struct stat& sent, int* error = nullptr);
    // After a move that went through the user's own link at `path` to the folder `ledTo` (an
    // upload's, a local copy's): what the link leads to is never removed, only the link, as a
    // link, once all it leads to went whole (`whole`), and only while it still leads to that
    // folder. Empty when it went, else the log line that says the link is kept, and why; the
    // errno of the removal in `error` when given (0 when none was tried).
    static QString RemoveMovedLink(const QString& path, const struct stat& ledTo, bool whole, int* error = nullptr);
    // The log line of such a link that stays, as not all it leads to went whole.
    static QString MovedLinkKept(const QString& path);
    // The log line of a name not sent, with the cause.
    static QString NotSentLine(const QString& path, const QString& cause);
    // The cause for what is no regular file (a pipe, a device, a socket).
    static QString NotAFile();

    LocalSendSource() = default;
    ~LocalSendSource();
    LocalSendSource(const LocalSendSource&) = delete;
    LocalSendSource& operator=(const LocalSendSource&) = delete;

private:
    int m_fd = -1;
    struct stat m_status{};
    int m_error = 0;
    QString m_path;
    QString m_cause;
};
