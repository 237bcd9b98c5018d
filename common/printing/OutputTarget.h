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
// The name and every folder above it are taken by platform::WritePlace's rule, for every output:
// where other users may write a folder, another user's link is not followed, another user's pipe,
// device or file not written into (EACCES; Place().Refused() says what and where, and
// WriteFailureText says it to the user).

#include "platform/ReachedFolder.h"
#include "platform/WritePlace.h"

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
        // Asked while a pipe is waited for: true gives up (ECANCELED).
        std::function<bool()> cancelled;
    };

    OutputTarget() = default;
    explicit OutputTarget(Rules rules) : m_rules(std::move(rules)) {}
    ~OutputTarget();
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    Rules& GetRules() { return m_rules; }
    // A writer that goes on writing names of one folder keeps that folder reached (its own
    // ReachedFolder, which outlives this target): Open and OpenUnlessPipe reach their names from
    // it rather than walking each path from the root. Null: every path is walked.
    void ReachThrough(platform::ReachedFolder* folder) { m_folder = folder; }

    // Opens the name for writing with the open flags (O_CREAT, O_TRUNC, O_APPEND, O_EXCL ...);
    // 0 or the errno. A pipe stays non-blocking, anything else blocks as usual.
    int Open(const QString& path, int flags);
    // The same for the name of a place already reached (a link that came to it since fails with
    // ELOOP).
    int OpenIn(platform::WritePlace& place, int flags);
    // Where the name led: the folder and name opened, or what was refused.
    const platform::WritePlace& Place() const { return m_place; }
    // Opens the name as Open does, without waiting for a reader, unless it holds a pipe: a pipe is
    // left unopened (its reader would see an end), `pipe` is set and 0 given; another user's pipe
    // that the rule refuses is not (EACCES, Place() tells). The path is walked once for both.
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
    // The name holds a pipe (through the links the rule follows).
    static bool NamesPipe(const QString& path);
    // The rule on what the name holds now, without opening it: 0, or the errno of the walk or of
    // the refusal (EACCES, `place` tells what was refused).
    static int Check(const QString& path, platform::WritePlace& place);

private:
    // Opens the place's name, waiting a moment for a pipe's reader.
    int OpenReached(const std::function<int(int&)>& open, platform::WritePlace& place);
    // Reaches the path into Place(), through the kept folder when there is one.
    int Reach(const QByteArray& path, bool followLast);
    // Opens the name of Place() as reached; a link that came to it meanwhile is walked to again,
    // as the rule follows it.
    int OpenPlace(const QByteArray& path, int flags);

    Rules m_rules;
    platform::ReachedFolder* m_folder = nullptr;
    platform::WritePlace m_place;
    int m_fd = -1;
    struct stat m_status{};
};
