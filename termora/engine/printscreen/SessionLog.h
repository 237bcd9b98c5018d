#pragma once
// SessionLog: the file a session logs into while logging is on. It is opened once, at its first
// line, by the file rule (OutputTarget: another user's link, pipe or file where others may write
// is refused), and kept open until logging ends or the log is named anew: a line costs neither an
// open nor a walk of its path. The lines wait together and go into the file in one write when the
// event loop turns (at once when much waits), so a line costs no system call of its own either;
// Flush writes them at once, before anything else writes the file. A log that is a pipe is not
// opened here: the session writes it off the GUI thread (ScreenPipeWriter). GUI thread only.

#include "common/printing/OutputTarget.h"
#include "platform/ReachedFolder.h"
#include "termora/engine/printscreen/ScreenTextFile.h"

#include <QByteArray>
#include <QString>
#include <QTimer>

#include <functional>

class SessionLog
{
public:
    // `failed` is told the errno when lines that waited could not be written; the file is closed
    // by then.
    explicit SessionLog(std::function<void(int error)> failed);
    // What waits is written (a failure then is not told) and the file closed.
    ~SessionLog();
    SessionLog(const SessionLog&) = delete;
    SessionLog& operator=(const SessionLog&) = delete;

    // Opens the log at `path` unless it is open: appended to, or emptied first; its name reached
    // from `folder` when the caller keeps the folder. As ScreenTextFile::Open says: `ok`, or a
    // pipe (not opened), or the failure and its cause.
    ScreenTextFile::Result Open(const QString& path, bool append, platform::ReachedFolder* folder);
    bool IsOpen() const { return m_file.IsOpen(); }
    // Nothing is in the file yet: a text encoded for it begins with its byte-order mark.
    bool AtStart() const { return m_atStart; }
    // The bytes of a line (or lines), written with those that wait.
    void Add(const QByteArray& bytes);
    // Writes what waits now: 0, or the errno (told as well).
    int Flush();
    // What waits is written, then the file closed.
    void Close();

private:
    std::function<void(int)> m_failed;
    OutputTarget m_file;
    QByteArray m_waiting;
    bool m_atStart = false;
    QTimer m_turn;
};
