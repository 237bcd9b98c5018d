#pragma once
// Asynchronous TCP socket with notifications on the GUI thread.
//
// A non-blocking BSD socket watched by QSocketNotifier. The owner selects which events it wants
// (read, write, connect, accept, close); each selected event arrives as a virtual call on the GUI
// thread with the Windows Sockets error of the event (0 when there is none):
//   onConnect(error)  a non-blocking connect finished, with 0 or the connect error;
//   onSend(error)     after a successful connect or accept, and again each time the socket can take
//                     data after a send had blocked (10035); not while the socket simply stays
//                     writable;
//   onReceive(error)  bytes are waiting to be read; the next onReceive comes only after the owner
//                     has called receive(), and then only if bytes are still waiting. An owner
//                     whose readsWithoutCount() holds hears it as soon as the socket turns
//                     readable, and its own read tells the rest (see there);
//   onAccept(error)   a listening socket has a connection to accept; the next one comes only after
//                     the owner has called accept(), and then only if a connection is waiting;
//   onClose(error)    the peer closed: 0 for an orderly close, 10054 for a reset, or another error.
//                     Bytes still unread are reported by onReceive first; close comes only when
//                     nothing is left to read.
// Every call that fails returns false (or -1) and sets lastSocketError() to a Windows Sockets
// number. Switching the selection off (select(0)) stops all notifications until it is set again.

#include <QString>
#include <cstdint>
#include <memory>

struct sockaddr;
struct in_addr;

namespace platform {

enum SocketEventBits : long {
    FD_READ = 0x01,
    FD_WRITE = 0x02,
    FD_OOB = 0x04,
    FD_ACCEPT = 0x08,
    FD_CONNECT = 0x10,
    FD_CLOSE = 0x20,
    FD_ALL_EVENTS = 0x3F,
};

constexpr int kInvalidSocket = -1;

class AsyncSocket
{
public:
    AsyncSocket();
    virtual ~AsyncSocket();
    AsyncSocket(const AsyncSocket&) = delete;
    AsyncSocket& operator=(const AsyncSocket&) = delete;

    int handle() const { return m_fd; }

    // IPv4 socket of the given type (SOCK_STREAM), bound to the local port and address when given
    // (port 0 and an empty address bind nothing), selecting the events.
    bool create(unsigned port = 0, int type = 1 /* SOCK_STREAM */, long events = FD_ALL_EVENTS,
                const QString& address = QString());
    // A socket of the given family (AF_INET or AF_INET6), type and protocol, selecting the events.
    bool createFamily(int family, int type, int protocol, long events);
    // Takes over an existing descriptor (made non-blocking here).
    bool attach(int fd, long events = FD_ALL_EVENTS);

    bool bind(const sockaddr* address, unsigned length);
    bool bind(unsigned port, const QString& address = QString());
    bool listen(int backlog = 5);
    // Accepts a waiting connection into the given, not yet created socket (which then selects
    // read, write and close); false with 10035 when none is waiting.
    bool accept(AsyncSocket& connection, sockaddr* peer = nullptr, unsigned* peerLength = nullptr);

    // Non-blocking connect. Returns true on immediate success; false with 10035 when the connect is
    // under way (onConnect follows), or false with the error.
    bool connect(const sockaddr* address, unsigned length);
    // Name-based IPv4 connect: the host as a dotted address or a name resolved for IPv4.
    bool connect(const QString& host, unsigned port);

    // An IPv4 address for a host: the dotted forms inet_aton takes ("127.0.0.1", "127.1"), else
    // the system's IPv4 lookup of the name. False with lastSocketError() set when neither works.
    static bool lookUpIPv4(const QByteArray& name, in_addr& address);

    // Number of bytes that can be read without blocking.
    bool readableBytes(std::uint32_t& count);
    // -1 on error (lastSocketError), 0 when the peer has closed, else the count.
    int receive(void* buffer, int length, int flags = 0);
    int send(const void* buffer, int length, int flags = 0);
    bool shutdown(int how = 1 /* SHUT_WR */);

    // Changes the selected events; 0 switches notifications off.
    bool select(long events);
    long selectedEvents() const { return m_events; }

    bool peerName(QString& address, unsigned& port) const;
    bool sockName(QString& address, unsigned& port) const;

    // Closes the descriptor; no notification follows. Safe to call more than once.
    void close();
    // Hands the descriptor to the caller: no notifications, not closed by this object.
    int detach();

protected:
    // Whether the owner reads what comes without asking how much is waiting (each time the socket
    // turns readable with reading selected). It then spares the system call that counts the
    // bytes: onReceive comes at once, and the owner's receive() finds the bytes, 0 for the
    // peer's orderly close, or an error: 10035 when there was nothing after all, else the reset
    // or failure that ends the connection. No onClose follows a close the owner's read found.
    virtual bool readsWithoutCount() const { return false; }
    virtual void onReceive(int error);
    virtual void onSend(int error);
    virtual void onConnect(int error);
    virtual void onAccept(int error);
    virtual void onClose(int error);

private:
    class Watcher;
    friend class Watcher;
    void adopt(int fd, long events);
    void resetState();
    // The notifiers as the state wants them; a live socket's read notifier that is no longer
    // wanted stays on unless `readOffNow`.
    void updateNotifiers(bool readOffNow = true);
    void readReady();
    void writeReady();
    void armWrite();
    void parkRead();
    // Turns a parked read notifier back on: the owner reads or accepts.
    void unparkRead();

    int m_fd = kInvalidSocket;
    long m_events = 0;
    bool m_connecting = false;
    bool m_connected = false;
    bool m_listening = false;
    bool m_writePending = false; // onSend owed: after connect/accept, or a send that blocked
    bool m_closed = false;       // close (or a failed connect) already reported
    bool m_readParked = false;   // read notifier off: a notification is unanswered, or what
                                 // is waiting is not selected
    int m_peerError = 0;         // error read from the socket, kept for the close notification
    std::uint32_t m_knownReadable = 0; // bytes a read notification found, until a receive
    std::unique_ptr<Watcher> m_watcher;
};

} // namespace platform
