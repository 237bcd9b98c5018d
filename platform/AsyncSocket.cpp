#include "platform/AsyncSocket.h"

#include "platform/SocketError.h"

#include <QByteArray>
#include <QSocketNotifier>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

// How the events are found on Linux:
//  - connect: the write notifier fires once the non-blocking connect has finished; SO_ERROR gives
//    its result.
//  - write: the write notifier is enabled only while a write notification is owed (after a
//    connect or accept, or after a send that blocked or was cut short), so a socket that merely
//    stays writable does not keep calling onSend.
//  - read and close: the read notifier is level-triggered. With bytes waiting (FIONREAD) it is a
//    read; with none, a one-byte MSG_PEEK tells an orderly close (0) from a reset (ECONNRESET)
//    from a wake-up with nothing to report (EAGAIN). The close is thus seen only once every byte
//    has been read.
//    An owner whose readsWithoutCount() holds is spared that look while it selects reading: its
//    own read tells the bytes from the close.
//  - One read or accept notification at a time, as on Windows: the read notifier is parked before
//    onReceive or onAccept is called and stays parked until the owner calls receive() (or
//    accept(), or select()). The socket is then looked at again, so bytes or a connection still
//    waiting bring the next notification, and a close that came meanwhile is reported once the
//    owner has read what was left. An owner that does not read is not called again.
//  - A condition that is present but not selected (bytes waiting without FD_READ, the peer's
//    close without FD_CLOSE) parks the read notifier in the same way, so it does not spin.
// Each handler brings the state up to date before it calls the owner, and touches nothing after
// that call: the owner may close or delete the socket inside it.

class AsyncSocket::Watcher
{
public:
    // The notifiers start switched off: made with the descriptor they would enter the event
    // loop's poll set at once and leave it again, for every connection.
    Watcher(AsyncSocket& socket, int fd)
        : read(QSocketNotifier::Read), write(QSocketNotifier::Write)
    {
        read.setSocket(fd);
        write.setSocket(fd);
        QObject::connect(&read, &QSocketNotifier::activated, [&socket] { socket.readReady(); });
        QObject::connect(&write, &QSocketNotifier::activated, [&socket] { socket.writeReady(); });
    }

    QSocketNotifier read;
    QSocketNotifier write;
};

namespace {

bool fail(int code)
{
    setLastSocketError(code);
    return false;
}

int failCount(int code)
{
    setLastSocketError(code);
    return -1;
}

bool failErrno(int error)
{
    return fail(socketErrorFromErrno(error));
}

// A host for IPv4: a dotted address, else a name looked up for IPv4.
bool resolveIPv4(const QString& host, unsigned port, sockaddr_in& address)
{
    if (port > 0xFFFF)
        return fail(WSAEINVAL);
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return AsyncSocket::lookUpIPv4(host.toUtf8(), address.sin_addr);
}

bool describeAddress(const sockaddr_storage& storage, QString& address, unsigned& port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(storage);
        ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        port = ntohs(in.sin_port);
    } else if (storage.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(storage);
        ::inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        port = ntohs(in6.sin6_port);
    } else {
        return fail(WSAEAFNOSUPPORT);
    }
    address = QString::fromLatin1(text);
    return true;
}

} // namespace

AsyncSocket::AsyncSocket() = default;

AsyncSocket::~AsyncSocket()
{
    close();
}

bool AsyncSocket::create(unsigned port, int type, long events, const QString& address)
{
    if (!createFamily(AF_INET, type, 0, events))
        return false;
    if (port != 0 || !address.isEmpty()) {
        if (!bind(port, address)) {
            const int error = lastSocketError();
            close();
            return fail(error);
        }
    }
    return true;
}

bool AsyncSocket::createFamily(int family, int type, int protocol, long events)
{
    if (m_fd != kInvalidSocket)
        return fail(WSAEINVAL);
    const int fd = ::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    if (fd < 0)
        return failErrno(errno);
    adopt(fd, events);
    return true;
}

bool AsyncSocket::attach(int fd, long events)
{
    if (m_fd != kInvalidSocket)
        return fail(WSAEINVAL);
    if (fd < 0)
        return fail(WSAENOTSOCK);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        return failErrno(errno);
    const int fdFlags = ::fcntl(fd, F_GETFD);
    if (fdFlags < 0 || ::fcntl(fd, F_SETFD, fdFlags | FD_CLOEXEC) < 0)
        return failErrno(errno);

    int accepting = 0;
    socklen_t optionLength = sizeof accepting;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &optionLength) < 0)
        return failErrno(errno);
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    const bool connected =
        !accepting && ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0;

    adopt(fd, events);
    m_listening = accepting != 0;
    m_connected = connected;
    // A connected socket taken over is like an accepted one: it is told that it can send.
    m_writePending = connected;
    updateNotifiers();
    return true;
}

void AsyncSocket::adopt(int fd, long events)
{
    m_fd = fd;
    m_events = events;
    resetState();
    m_watcher = std::make_unique<Watcher>(*this, fd);
}

void AsyncSocket::resetState()
{
    m_connecting = false;
    m_connected = false;
    m_listening = false;
    m_writePending = false;
    m_closed = false;
    m_readParked = false;
    m_peerError = 0;
    m_knownReadable = 0;
}

bool AsyncSocket::bind(const sockaddr* address, unsigned length)
{
    if (m_fd == kInvalidSocket)
        return fail(WSAENOTSOCK);
    if (!address)
        return fail(WSAEFAULT);
    // A fixed port of a stream socket may be bound again while old connections on it linger in
    // TIME_WAIT, as on Windows; binding a port that another socket listens on still fails.
    int type = 0;
    socklen_t typeLength = sizeof type;
    const bool fixedPort =
        (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)
         && reinterpret_cast<const sockaddr_in*>(address)->sin_port != 0)
        || (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)
            && reinterpret_cast<const sockaddr_in6*>(address)->sin6_port != 0);
    if (fixedPort && ::getsockopt(m_fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) == 0
        && type == SOCK_STREAM) {
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    if (::bind(m_fd, address, length) < 0)
        return failErrno(errno);
    return true;
}

bool AsyncSocket::bind(unsigned port, const QString& address)
{
    sockaddr_in local{};
    if (address.isEmpty()) {
        if (port > 0xFFFF)
            return fail(WSAEINVAL);
        local.sin_family = AF_INET;
        local.sin_port = htons(static_cast<std::uint16_t>(port));
        local.sin_addr.s_addr = htonl(INADDR_ANY);
    } else if (!resolveIPv4(address, port, local)) {
        return false;
    }
    return bind(reinterpret_cast<const sockaddr*>(&local), sizeof local);
}

bool AsyncSocket::listen(int backlog)
{
    if (m_fd == kInvalidSocket)
        return fail(WSAENOTSOCK);
    if (::listen(m_fd, backlog) < 0)
        return failErrno(errno);
    m_listening = true;
    m_connected = false;
    m_connecting = false;
    m_readParked = false;
    updateNotifiers();
    return true;
}

bool AsyncSocket::accept(AsyncSocket& connection, sockaddr* peer, unsigned* peerLength)
{
    if (m_fd == kInvalidSocket)
        return fail(WSAENOTSOCK);
    // Accepting is what a parked accept notification waits for: look at the socket again.
    unparkRead();
    if (connection.m_fd != kInvalidSocket || &connection == this)
        return fail(WSAEINVAL);
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int fd = ::accept4(m_fd, reinterpret_cast<sockaddr*>(&address), &length,
                             SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return failErrno(errno);
    if (peer && peerLength) {
        std::memcpy(peer, &address, std::min<std::size_t>(*peerLength, length));
        *peerLength = length;
    }
    connection.adopt(fd, FD_READ | FD_WRITE | FD_CLOSE);
    connection.m_connected = true;
    connection.m_writePending = true;
    connection.updateNotifiers();
    return true;
}

bool AsyncSocket::connect(const sockaddr* address, unsigned length)
{
    if (m_fd == kInvalidSocket)
        return fail(WSAENOTSOCK);
    if (!address)
        return fail(WSAEFAULT);
    if (::connect(m_fd, address, length) == 0) {
        resetState();
        m_connected = true;
        armWrite();
        return true;
    }
    const int error = errno;
    if (error == EINPROGRESS || error == EINTR) {
        // Under way: the write notifier reports the end of it.
        resetState();
        m_connecting = true;
        updateNotifiers();
        return fail(WSAEWOULDBLOCK);
    }
    // For a TCP connect EAGAIN means the system is short of routing entries, not "under way":
    // as 10035 the caller would wait for an onConnect that never comes.
    if (error == EAGAIN)
        return fail(WSAENOBUFS);
    return failErrno(error);
}

bool AsyncSocket::connect(const QString& host, unsigned port)
{
    if (m_fd == kInvalidSocket)
        return fail(WSAENOTSOCK);
    sockaddr_in remote{};
    if (!resolveIPv4(host, port, remote))
        return false;
    return connect(reinterpret_cast<const sockaddr*>(&remote), sizeof remote);
}

bool AsyncSocket::readableBytes(std::uint32_t& count)
{
    count = 0;
    if (m_fd == kInvalidSocket)
        return fail(WSAENOTSOCK);
    // What the read notification just found is there still (only a receive takes it away).
    if (m_knownReadable > 0) {
        count = m_knownReadable;
        return true;
    }
    int pending = 0;
    if (::ioctl(m_fd, FIONREAD, &pending) < 0)
        return failErrno(errno);
    count = pending > 0 ? static_cast<std::uint32_t>(pending) : 0;
    return true;
}

int AsyncSocket::receive(void* buffer, int length, int flags)
{
    if (m_fd == kInvalidSocket)
        return failCount(WSAENOTSOCK);
    if (length < 0)
        return failCount(WSAEINVAL);
    // Reading is what a parked read notifier waits for: look at the socket again afterwards.
    unparkRead();
    m_knownReadable = 0;
    const ssize_t count = ::recv(m_fd, buffer, static_cast<std::size_t>(length), flags);
    if (count < 0)
        return failCount(socketErrorFromErrno(errno));
    return static_cast<int>(count);
}

int AsyncSocket::send(const void* buffer, int length, int flags)
{
    if (m_fd == kInvalidSocket)
        return failCount(WSAENOTSOCK);
    if (length < 0)
        return failCount(WSAEINVAL);
    // MSG_NOSIGNAL: a send to a closed peer fails with an error instead of killing the process.
    const ssize_t count =
        ::send(m_fd, buffer, static_cast<std::size_t>(length), flags | MSG_NOSIGNAL);
    if (count < 0) {
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK)
            armWrite();
        return failCount(socketErrorFromErrno(error));
    }
    // A send cut short found the buffer full just as one that blocked: the caller keeps the rest
    // and needs the next onSend to go on.
    if (count < length)
        armWrite();
    return static_cast<int>(count);
}

bool AsyncSocket::shutdown(int how)
{
    if (m_fd == kInvalidSocket)
        return fail(WSAENOTSOCK);
    if (::shutdown(m_fd, how) < 0)
        return failErrno(errno);
    return true;
}

bool AsyncSocket::select(long events)
{
    if (m_fd == kInvalidSocket)
        return fail(WSAENOTSOCK);
    m_events = events;
    m_readParked = false;
    // An owner switches selection off around each notification it handles: the read notifier
    // stays on meanwhile (turning it off and on again changes the event loop's poll set each
    // time) and, should it fire before the selection is back, goes off then (readReady parks it).
    updateNotifiers(false);
    return true;
}

bool AsyncSocket::peerName(QString& address, unsigned& port) const
{
    if (m_fd == kInvalidSocket)
        return fail(WSAENOTSOCK);
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getpeername(m_fd, reinterpret_cast<sockaddr*>(&storage), &length) < 0)
        return failErrno(errno);
    return describeAddress(storage, address, port);
}

bool AsyncSocket::sockName(QString& address, unsigned& port) const
{
    if (m_fd == kInvalidSocket)
        return fail(WSAENOTSOCK);
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&storage), &length) < 0)
        return failErrno(errno);
    return describeAddress(storage, address, port);
}

void AsyncSocket::close()
{
    const int fd = detach();
    if (fd != kInvalidSocket)
        ::close(fd);
}

int AsyncSocket::detach()
{
    const int fd = m_fd;
    // The notifiers go before the descriptor is closed or handed on.
    m_watcher.reset();
    m_fd = kInvalidSocket;
    m_events = 0;
    resetState();
    return fd;
}

void AsyncSocket::onReceive(int) {}
void AsyncSocket::onSend(int) {}
void AsyncSocket::onConnect(int) {}
void AsyncSocket::onAccept(int) {}
void AsyncSocket::onClose(int) {}

void AsyncSocket::armWrite()
{
    m_writePending = true;
    updateNotifiers();
}

void AsyncSocket::parkRead()
{
    m_readParked = true;
    updateNotifiers();
}

void AsyncSocket::unparkRead()
{
    if (!m_readParked)
        return;
    m_readParked = false;
    updateNotifiers();
}

void AsyncSocket::updateNotifiers(bool readOffNow)
{
    if (!m_watcher)
        return;
    const bool live = m_fd != kInvalidSocket && !m_closed;
    bool wantRead = false;
    bool wantWrite = false;
    if (live && m_listening) {
        wantRead = !m_readParked && (m_events & FD_ACCEPT) != 0;
    } else if (live && m_connecting) {
        // The connect must finish even when only read, write or close is selected; its result
        // is then simply not reported.
        wantWrite = m_events != 0;
    } else if (live && m_connected) {
        wantRead = !m_readParked && (m_events & (FD_READ | FD_CLOSE)) != 0;
        wantWrite = m_writePending && (m_events & FD_WRITE) != 0;
    }
    if (wantRead || readOffNow || !live)
        m_watcher->read.setEnabled(wantRead);
    m_watcher->write.setEnabled(wantWrite);
}

void AsyncSocket::readReady()
{
    if (m_fd == kInvalidSocket)
        return;
    // The last notification is still unanswered: the notifier goes off until the owner reads or
    // accepts. It is switched off only here, when it fires again, so an owner that answers inside
    // its handler (the usual case) does not make the notifier go off and on for every call.
    if (m_readParked) {
        updateNotifiers();
        return;
    }
    if (m_listening) {
        m_readParked = true; // until accept() is called
        if (m_events & FD_ACCEPT)
            onAccept(0);
        else
            updateNotifiers();
        return;
    }
    if (!m_connected || m_closed) {
        updateNotifiers();
        return;
    }
    // An owner that reads without a count is told at once; its read finds what there is.
    if ((m_events & FD_READ) && m_peerError == 0 && readsWithoutCount()) {
        m_readParked = true; // until receive() is called
        m_knownReadable = 0;
        onReceive(0);
        return;
    }

    int pending = 0;
    if (::ioctl(m_fd, FIONREAD, &pending) < 0)
        pending = 0;
    int closeError = m_peerError;
    if (pending <= 0 && closeError == 0) {
        char byte = 0;
        const ssize_t peeked = ::recv(m_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (peeked > 0) {
            pending = 1; // arrived since FIONREAD
        } else if (peeked < 0) {
            const int error = errno;
            if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)
                return; // a wake-up with nothing to report
            // Reading the error consumes it: keep it for a close reported later.
            closeError = m_peerError = socketErrorFromErrno(error);
        }
    }

    if (pending > 0) {
        if (!(m_events & FD_READ)) {
            parkRead();
            return;
        }
        m_readParked = true; // until receive() is called
        m_knownReadable = std::uint32_t(pending);
        onReceive(0);
        return;
    }
    if (!(m_events & FD_CLOSE)) {
        parkRead();
        return;
    }
    m_closed = true;
    updateNotifiers();
    onClose(closeError);
}

void AsyncSocket::writeReady()
{
    if (m_fd == kInvalidSocket)
        return;
    if (m_connecting) {
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0)
            error = errno;
        m_connecting = false;
        if (error == 0) {
            m_connected = true;
            m_writePending = true; // onSend follows the connect
        } else {
            m_closed = true; // a failed connect: nothing more comes from this socket
        }
        updateNotifiers();
        if (m_events & FD_CONNECT)
            onConnect(socketErrorFromErrno(error));
        return;
    }
    if (!m_connected || m_closed || !m_writePending || !(m_events & FD_WRITE)) {
        updateNotifiers();
        return;
    }
    m_writePending = false;
    updateNotifiers();
    onSend(0);
}

bool AsyncSocket::lookUpIPv4(const QByteArray& name, in_addr& address)
{
    if (::inet_aton(name.constData(), &address) != 0)
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int result = ::getaddrinfo(name.constData(), nullptr, &hints, &list);
    const int savedErrno = errno;
    if (result != 0)
        return fail(socketErrorFromAddrInfo(result, savedErrno));
    if (!list)
        return fail(WSAHOST_NOT_FOUND);
    address = reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr;
    ::freeaddrinfo(list);
    return true;
}

} // namespace platform
