#pragma once
// ScriptLineReader: the numbered line of a text file that "getstring" reads. The file is opened by
// the rule for what is read to be sent out (platform::WritePlace::OpenToRead): where other users
// may write the folder, another user's link, pipe or device is refused and said so, and opening
// never waits. A regular file is read at once. A pipe or a device of the user's own is a stream,
// read from the event loop (a notifier on it, never a read that waits): nothing comes before a
// writer is there, and the reading ends once the line has come whole or the writers have gone;
// until then the caller waits without holding the window. The bytes are decoded as a script file's
// (ScriptFileReader: byte-order mark, else UTF-8, else Windows-1252); a stream's as far as it was
// read. GUI thread only.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

class ScriptLineReader
{
public:
    // `line` counts from 1.
    ScriptLineReader(QString path, qint64 line);
    ~ScriptLineReader();
    ScriptLineReader(const ScriptLineReader&) = delete;
    ScriptLineReader& operator=(const ScriptLineReader&) = delete;

    // Opens the file and reads what is there already: 0, or the errno of the open (EACCES with
    // Refusal() when the rule refused the name, or for a folder; ENXIO for a socket).
    int Open();
    // The line has been read, or the file ended before it, or a read failed.
    bool Done() const { return m_done; }
    // A stream not done yet: `done` is called from the event loop once it is (once).
    void WhenDone(std::function<void()> done) { m_whenDone = std::move(done); }
    // The line without its line end; none when the file ended before it.
    std::optional<QString> Line() const { return m_line; }
    // The errno of a read that failed, else 0.
    int ReadError() const { return m_readError; }
    // What the rule refused, in words; empty when it refused nothing.
    const QString& Refusal() const { return m_refusal; }

private:
    // Reads what the stream holds now, without waiting; done at the line's end, the stream's end
    // or a failure.
    void ReadStream();
    // The end of line m_wanted in m_bytes (just after its line feed), else -1; counts on from
    // where it stopped.
    qsizetype EndOfWantedLine();
    void Finish(const QByteArray& bytes);
    void Close();

    const QString m_path;
    const qint64 m_wanted;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_whenDone;
    QByteArray m_bytes;
    // The line ends counted so far and where the count stopped.
    qint64 m_linesSeen = 0;
    qsizetype m_scanned = 0;
    bool m_done = false;
    std::optional<QString> m_line;
    int m_readError = 0;
    QString m_refusal;
};
