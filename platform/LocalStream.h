#pragma once
// One connected Unix-domain stream socket served from the GUI thread's event loop: what comes in
// is gathered in a buffer, what is written goes out as the peer takes it. QSocketNotifier watches
// the descriptor; the owner learns of events through the handlers it sets:
//   readyRead     new bytes are in the buffer (also while an earlier call still runs: a handler
//                 that pumps events must expect it);
//   disconnected  the peer closed or the connection broke (after readyRead for the last bytes),
//                 or a close the owner asked for (CloseAfterWriting) is done; once;
//   bytesWritten  bytes held back because the peer was slow went out.
// A peer cannot make the stream hold without bound: past a limit (bytes received and not taken,
// bytes written and not sent, a message left in pieces with no new byte for a while outside the
// owner's own read handler) the connection is dropped and disconnected follows.
// A handler may end the stream (deleteLater) but must not delete it outright. GUI thread only.

#include <QByteArray>
#include <QObject>
#include <functional>

class QSocketNotifier;
class QTimer;

namespace platform {

class LocalStream : public QObject
{
public:
    struct Limits
    {
        // Bytes received and not yet taken: a message in pieces, or messages the owner has not
        // come to yet.
        qint64 maxHeld = 5 * 1024 * 1024;
        // Bytes written and not yet taken by the peer.
        qint64 maxQueued = 5 * 1024 * 1024;
        // How long bytes received may wait untaken with no new byte coming.
        int idleMs = 10000;
        // The idle limit holds from the start as well: a connection that sends nothing at all
        // is dropped after idleMs (for peers that must send a message at once).
        bool timedBeforeFirstByte = false;
    };

    // Takes over the connected descriptor (made non-blocking).
    explicit LocalStream(int fd, QObject* parent = nullptr);
    ~LocalStream() override;
    LocalStream(const LocalStream&) = delete;
    LocalStream& operator=(const LocalStream&) = delete;

    void SetHandlers(std::function<void()> onReadyRead, std::function<void()> onDisconnected,
                     std::function<void()> onBytesWritten = {});
    void SetLimits(const Limits& limits)
    {
        m_limits = limits;
        updateIdleTimer(false);
    }

    // The descriptor; -1 once closed.
    int Descriptor() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0 && !m_ended; }

    // The bytes received and not yet taken.
    const QByteArray& Buffered() const { return m_input; }
    qint64 BytesAvailable() const { return m_input.size(); }
    QByteArray ReadAll();
    // Takes the first bytes received (a message read from Buffered()).
    void Discard(qsizetype count);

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
    // Past a limit: everything held goes, the descriptor closes, disconnected follows.
    void drop();
    void idleExpired();
    // The idle clock runs while received bytes wait untaken, and, where the limits say so, while
    // nothing has come yet.
    void updateIdleTimer(bool progress);
    bool waitingForFirstByte() const { return m_limits.timedBeforeFirstByte && !m_receivedAny; }

    int m_fd;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QByteArray m_input;
    QByteArray m_output;
    bool m_closing = false;
    bool m_ended = false;
    bool m_reported = false;
    int m_inReadHandler = 0;
    bool m_receivedAny = false;
    Limits m_limits;
    QTimer* m_idleTimer = nullptr;
    std::function<void()> m_onReadyRead;
    std::function<void()> m_onDisconnected;
    std::function<void()> m_onBytesWritten;
};

} // namespace platform
