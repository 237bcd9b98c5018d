#pragma once
// One connected Unix-domain stream socket served from the GUI thread's event loop: what comes in
// is gathered in a buffer, what is written goes out as the peer takes it. QSocketNotifier watches
// the descriptor; the owner learns of events through the handlers it sets:
//   readyRead     new bytes are in the buffer (also while an earlier call still runs: a handler
//                 that pumps events must expect it);
//   disconnected  the peer closed or the connection broke (after readyRead for the last bytes),
//                 or a close the owner asked for (CloseAfterWriting) is done; once;
//   bytesWritten  bytes held back because the peer was slow went out.
// A handler may end the stream (deleteLater) but must not delete it outright. GUI thread only.

#include <QByteArray>
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace platform {

class LocalStream : public QObject
{
public:
    // Takes over the connected descriptor (made non-blocking).
    explicit LocalStream(int fd, QObject* parent = nullptr);
    ~LocalStream() override;
    LocalStream(const LocalStream&) = delete;
    LocalStream& operator=(const LocalStream&) = delete;

    void SetHandlers(std::function<void()> onReadyRead, std::function<void()> onDisconnected,
                     std::function<void()> onBytesWritten = {});

    // The descriptor; -1 once closed.
    int Descriptor() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0 && !m_ended; }

    // The bytes received and not yet taken.
    const QByteArray& Buffered() const { return m_input; }
    qint64 BytesAvailable() const { return m_input.size(); }
    QByteArray ReadAll();

    // Sends what the peer takes now and keeps the rest for later; nothing once the stream ended.
    void Write(const QByteArray& bytes);
    qint64 BytesToWrite() const { return m_output.size(); }
    // Closes once everything written went out; then disconnected follows.
    void CloseAfterWriting();
    // Closes at once, dropping what was not sent; no handler is called.
    void Abort();

private:
    void readable();
    void writable();
    // Sends from the output buffer; false when the connection broke.
    bool sendSome();
    void updateWriteNotifier();
    // Stops watching, reports disconnected once (from the event loop when `later`).
    void end(bool later);
    void closeDescriptor();

    int m_fd;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QByteArray m_input;
    QByteArray m_output;
    bool m_closing = false;
    bool m_ended = false;
    bool m_reported = false;
    std::function<void()> m_onReadyRead;
    std::function<void()> m_onDisconnected;
    std::function<void()> m_onBytesWritten;
};

} // namespace platform
