#pragma once
// OutputTarget: the opening of and the writing into what an output's name holds (a file, a pipe,
// a device), so that neither a pipe nor its reader can hold the thread for long or end the
// program. Every output that may be a pipe is written through it: the printer thread's files
// (WholeOutputFile, and the direct output of a file job), and the session files of the emulator,
// whose pipes are written on a thread of their own (never on the GUI thread: opening and writing
// a pipe waits).
//
// Opening never blocks: a pipe without a reader is looked for again, for at most readerWaitMs,
// then the open fails with ENXIO. A pipe is written without blocking: while its reader takes
// nothing the write waits, and when nothing at all was taken for stallMs it fails with ENXIO too,
// as a pipe nobody reads ("no program reads the pipe"). While either waits, the cancel check is
// asked: true fails with ECANCELED. A reader that goes away fails the write with EPIPE: the signal
// the write raises is blocked on the writing thread and taken, so it never ends the program. A
// file or a device is written as it always was (blocking).
//
// Rule ownTargetsOnly (a server's output named by settings that other users may reach): in a
// folder other users may write (group or world writable, or another user's but root's), a
// symbolic link at the name is followed, and a pipe or a device there is written into, only when
// it is this user's own (a device also root's), as the kernel's rule for sticky folders does;
// otherwise the open fails with EACCES. Links are read through a handle of their own, so the one
// checked is the one followed.

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <utility>

#include <sys/stat.h>

class OutputTarget
{
public:
    static constexpr int kReaderWaitMs = 2000;
    static constexpr int kStallMs = 5000;

    struct Rules
    {
        int readerWaitMs = kReaderWaitMs;
        int stallMs = kStallMs;
        bool ownTargetsOnly = false;
        // Asked while a pipe is waited for: true gives up (ECANCELED).
        std::function<bool()> cancelled;
    };

    OutputTarget() = default;
    explicit OutputTarget(Rules rules) : m_rules(std::move(rules)) {}
    ~OutputTarget();
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    Rules& GetRules() { return m_rules; }

    // Opens the name for writing with the open flags (O_CREAT, O_TRUNC, O_APPEND, O_EXCL ...);
    // 0 or the errno. A pipe stays non-blocking, anything else blocks as usual.
    int Open(const QString& path, int flags);
    // Opens the name as Open does, without waiting for a reader, unless it holds a pipe: a pipe is
    // left unopened (its reader would see an end), `pipe` is set and 0 given.
    int OpenUnlessPipe(const QString& path, int flags, bool& pipe);
    bool IsOpen() const { return m_fd >= 0; }
    int Handle() const { return m_fd; }
    // What was opened (valid while open).
    const struct stat& Status() const { return m_status; }
    bool IsPipe() const { return m_fd >= 0 && S_ISFIFO(m_status.st_mode); }
    // Writes every byte: 0 or the errno (above).
    int Write(QByteArrayView bytes);
    // The same into a descriptor of the caller's (a pipe's must be non-blocking).
    static int WriteAll(int fd, QByteArrayView bytes, const Rules& rules);
    // 0 or the errno of the close; nothing open: 0.
    int Close();
    // Gives up the descriptor, which the caller then closes.
    int Release();

    // A pipe or a device: what output is written into rather than given a name of its own.
    static bool IsWrittenInto(const struct stat& status);
    // The name holds a pipe or a device (not through a link).
    static bool NamesWrittenInto(const QString& path);
    // The name holds a pipe (through links).
    static bool NamesPipe(const QString& path);
    // Rule ownTargetsOnly on what the name holds now, without opening it: 0, or EACCES when a
    // link, pipe or device at the name (or at a link's end) may not be used, ELOOP for a chain
    // of links too long. `resolved` becomes the name at the end of the links (the name itself
    // when it is none).
    static int CheckOwnTarget(const QString& path, QString& resolved);

private:
    // Opens the one name without following a link at it (rule ownTargetsOnly); -1 and errno
    // ELOOP when a link is there.
    int OpenOne(const QByteArray& name, int flags, bool noFollow);

    Rules m_rules;
    int m_fd = -1;
    struct stat m_status{};
};
