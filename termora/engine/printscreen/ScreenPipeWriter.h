#pragma once
// ScreenPipeWriter: a session's text files that are pipes (a log, print or clipboard file named as
// a FIFO), written on a thread of their own per pipe and never on the GUI thread: opening a pipe
// waits a moment for its reader, and writing waits while the reader takes nothing (OutputTarget).
// The texts given for a pipe are written in order. The log's pipe stays open between its lines
// (a reader such as cat reads the whole log until logging stops); any other is closed after each
// text (one print screen is one document for its reader).
//
// The first failure of a pipe (no reader within a moment, a reader that takes nothing, a reader
// that went away: ENXIO, EPIPE, ...) drops what waits for that pipe and is handed to the owner
// once, on the GUI thread; a later text starts afresh. Destroying the writer writes what the
// pipes take at once and waits for nothing more: its threads end within a fraction of a second.
// Made and used on the GUI thread.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

class ScreenPipeWriter
{
public:
    // The pipe's name, the errno, and whether opening it (rather than writing) failed.
    using FailureHandler = std::function<void(const QString& path, int error, bool opening)>;

    explicit ScreenPipeWriter(FailureHandler failed);
    ~ScreenPipeWriter();
    ScreenPipeWriter(const ScreenPipeWriter&) = delete;
    ScreenPipeWriter& operator=(const ScreenPipeWriter&) = delete;

    // Queues the bytes for the pipe; with keepOpen the pipe stays open after them.
    void Write(const QString& path, const QByteArray& bytes, bool keepOpen);
    // Closes the pipe once what waits for it is written.
    void Close(const QString& path);

private:
    struct Channel;
    struct Item
    {
        QByteArray bytes;
        bool keepOpen = false;
        bool close = false;
    };
    void Queue(const QString& path, Item item);
    void Run(Channel& channel);

    FailureHandler m_failed;
    // Receives the failures on the GUI thread; gone with the writer, and its calls with it.
    QObject m_receiver;
    std::mutex m_lock;
    std::map<QString, std::unique_ptr<Channel>> m_channels;
};
