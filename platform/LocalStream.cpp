/*
 * Moves bytes between a non-blocking socket and two buffers, driven by notifiers. readable fills
 * m_input, which the owner empties with ReadAll or Discard; Write sends what the socket takes at
 * once and leaves the rest in m_output for writable. Broken connections, passed limits and closes
 * asked for meet in end, which reports at most once: directly from a notifier's call, queued when
 * Write, CloseAfterWriting or drop led there.
 */
#include "platform/LocalStream.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// Read per notification at most, so one busy peer cannot hold the event loop.
constexpr qsizetype kReadChunk = 64 * 1024;
// 16 chunks of 64 KiB make 1 MiB; what is left in the socket activates the notifier again.
constexpr int kChunksPerNotification = 16;

} // namespace

LocalStream::LocalStream(int fd, QObject* parent) : QObject(parent), m_fd(fd)
{
    if (m_fd < 0) {
        m_ended = true;
        return;
    }
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    m_readNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    m_writeNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
    // A socket with room counts as writable all the time, so this notifier is on only while
    // m_output holds something.
    m_writeNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, [this] { readable(); });
    connect(m_writeNotifier, &QSocketNotifier::activated, this, [this] { writable(); });
    m_idleTimer = new QTimer(this);
    m_idleTimer->setSingleShot(true);
    connect(m_idleTimer, &QTimer::timeout, this, [this] { idleExpired(); });
}

LocalStream::~LocalStream()
{
    closeDescriptor();
}

void LocalStream::SetHandlers(std::function<void()> onReadyRead,
                              std::function<void()> onDisconnected,
                              std::function<void()> onBytesWritten)
{
    m_onReadyRead = std::move(onReadyRead);
    m_onDisconnected = std::move(onDisconnected);
    m_onBytesWritten = std::move(onBytesWritten);
}

QByteArray LocalStream::ReadAll()
{
    QByteArray bytes;
    bytes.swap(m_input);
    updateIdleTimer(false);
    return bytes;
}

void LocalStream::Discard(qsizetype count)
{
    m_input.remove(0, std::min(count, m_input.size()));
    updateIdleTimer(false);
}

void LocalStream::Write(const QByteArray& bytes)
{
    if (!IsOpen() || m_closing || bytes.isEmpty())
        return;
    m_output.append(bytes);
    // Sending comes before the limit: of 6 MiB written with 2 MiB taken at once, 4 MiB count,
    // which the default of 5 MiB allows.
    if (!sendSome()) {
        end(true);   // the owner is inside a call of its own: it learns of it from the loop
        return;
    }
    // A peer that does not read what it asked for.
    if (m_output.size() > m_limits.maxQueued) {
        drop();
        return;
    }
    updateWriteNotifier();
}

void LocalStream::CloseAfterWriting()
{
    if (!IsOpen() || m_closing)
        return;
    // From here Write takes nothing more, and writable ends the stream once m_output is empty.
    m_closing = true;
    if (m_output.isEmpty())
        end(true);
}

void LocalStream::Abort()
{
    m_onReadyRead = nullptr;
    m_onDisconnected = nullptr;
    m_onBytesWritten = nullptr;
    m_ended = true;
    // A report that end has already queued finds this set and calls nobody.
    m_reported = true;
    m_input.clear();
    m_output.clear();
    closeDescriptor();
}

bool LocalStream::sendSome()
{
    while (!m_output.isEmpty()) {
        const ssize_t n = ::send(m_fd, m_output.constData(), size_t(m_output.size()),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        // A full socket is no failure: the rest stays in m_output until the write notifier fires.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (n <= 0) {
            m_output.clear();
            return false;
        }
        m_output.remove(0, n);
    }
    return true;
}

void LocalStream::updateWriteNotifier()
{
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(IsOpen() && !m_output.isEmpty());
}

void LocalStream::readable()
{
    if (!IsOpen())
        return;
    bool closed = false;
    qsizetype received = 0;
    for (int chunk = 0; chunk < kChunksPerNotification; ++chunk) {
        const qsizetype before = m_input.size();
        // The buffer grows for the read and shrinks to what came: with 100 bytes held and 20
        // received, it goes to 65636 and back to 120.
        m_input.resize(before + kReadChunk);
        const ssize_t n = ::recv(m_fd, m_input.data() + before, size_t(kReadChunk), 0);
        m_input.resize(before + (n > 0 ? n : 0));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n <= 0) {
            closed = true;   // end of stream, or the connection broke
            break;
        }
        received += n;
        if (n < kReadChunk)
            break;
    }
    // An ended stream stays readable, so a handler that pumps events would be called into here
    // again and again.
    if (closed && m_readNotifier)
        m_readNotifier->setEnabled(false);
    if (received > 0)
        m_receivedAny = true;
    QPointer<LocalStream> alive(this);
    if (received > 0 && m_onReadyRead) {
        // A copy, since the handler may replace or clear m_onReadyRead while it runs.
        const std::function<void()> handler = m_onReadyRead;
        ++m_inReadHandler;
        handler();
        if (!alive)
            return;
        --m_inReadHandler;
    }
    if (closed) {
        end(false);
        return;
    }
    if (!IsOpen())
        return;
    // Tested after the handler, so bytes it has taken do not count.
    if (m_input.size() > m_limits.maxHeld) {
        drop();
        return;
    }
    updateIdleTimer(received > 0);
}

// New bytes restart the clock; a call without progress only starts one that stands still. With
// idleMs 10000, bytes at 0 s and 9 s run out at 19 s, even if a Discard at 12 s leaves a
// remainder.
void LocalStream::updateIdleTimer(bool progress)
{
    if (!m_idleTimer)
        return;
    if ((m_input.isEmpty() && !waitingForFirstByte()) || !IsOpen())
        m_idleTimer->stop();
    else if (progress || !m_idleTimer->isActive())
        m_idleTimer->start(m_limits.idleMs);
}

void LocalStream::idleExpired()
{
    if ((m_input.isEmpty() && !waitingForFirstByte()) || !IsOpen())
        return;
    // The owner is still busy with what came (a handler running a loop of its own).
    if (m_inReadHandler > 0) {
        m_idleTimer->start(m_limits.idleMs);
        return;
    }
    drop();
}

void LocalStream::drop()
{
    m_input.clear();
    m_output.clear();
    // Closing first makes IsOpen false at once, while the owner hears of it from the loop; end
    // still reports, as it tests m_ended.
    closeDescriptor();
    end(true);
}

void LocalStream::writable()
{
    if (!IsOpen())
        return;
    const qsizetype before = m_output.size();
    if (!sendSome()) {
        end(false);
        return;
    }
    updateWriteNotifier();
    const bool sent = m_output.size() < before;
    // When the last bytes of a closing stream go out, disconnected is reported in place of
    // bytesWritten.
    if (m_closing && m_output.isEmpty()) {
        end(false);
        return;
    }
    if (sent && m_onBytesWritten) {
        const std::function<void()> handler = m_onBytesWritten;
        handler();
    }
}

void LocalStream::end(bool later)
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_readNotifier)
        m_readNotifier->setEnabled(false);
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
    // Otherwise the descriptor stays open until the destructor or Abort, though IsOpen is already
    // false.
    if (m_closing)
        closeDescriptor();
    const auto report = [this] {
        if (m_reported)
            return;
        m_reported = true;
        if (m_onDisconnected) {
            const std::function<void()> handler = m_onDisconnected;
            handler();
        }
    };
    // The queued call is tied to this object, so it is dropped if the stream is deleted first.
    if (later)
        QMetaObject::invokeMethod(this, report, Qt::QueuedConnection);
    else
        report();
}

// The notifiers stop before the close, because the system may give the same number to a new
// descriptor. With m_fd at -1 a second call closes nothing, so the destructor can follow Abort or
// drop.
void LocalStream::closeDescriptor()
{
    if (m_idleTimer)
        m_idleTimer->stop();
    if (m_readNotifier)
        m_readNotifier->setEnabled(false);
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

} // namespace platform
