#pragma once
// CMSocket: the asynchronous TCP socket of every program of the suite.
//
// Built on platform::AsyncSocket (notifications on the GUI thread), it adds one owner that it
// tells about everything through the owner's command routing (SocketNotification, codes in
// SocketEvent), a SOCKS4, SOCKS4a or SOCKS5 proxy step, a TLS client or server handshake over
// OpenSSL, IPv4 or IPv6 name resolution, a receive buffer that collects everything readable and
// a send queue that is written as far as the socket takes it.
//
// Flow of a client connection: CreateSocket (resolves the address to dial: the proxy's when a
// proxy is used) -> Connect -> event 0 -> [SOCKS: event 1, request, reply] -> event 2 -> events 4
// (data: TakeReceiveBuffer / ReadReceived), 5 (ready to send), 8 (errors) -> event 7 (closed).
// A program that needs no TLS simply never calls TlsConnect or TlsAccept; once a TLS session
// exists every read and write goes through it.
//
// Re-entrancy: owners show message boxes and pump messages while they handle a notification, so
// data and successful connect notifications (codes 1, 2 with 0, 4) are given with the socket's
// event selection switched off; VerifyPeerCertificate also runs with no notification of this
// socket dispatched. TlsConnect and TlsAccept wait for the socket with poll() and never pump
// messages; StartTlsConnect steps the client handshake from the event loop instead, so the window
// and other connections go on meanwhile. CloseConnection(false) pumps messages while a TLS
// shutdown is pending.
//
// Deleting the socket: the owner may delete the socket inside its handling of event 7 (the last
// thing the socket does for that close). For any other event it should post itself a message
// and close and delete the socket from there. The socket guards against an early delete anyway:
// after each owner call it checks that it still exists before it touches any of its members.
//
// GUI thread only.

#include "common/SocketNotification.h"
#include "platform/AsyncSocket.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <openssl/types.h>

struct addrinfo;
class QTimer;

namespace platform {
class CommandTarget;
}

class CMSocket : public platform::AsyncSocket
{
public:
    // How long a TLS handshake keeps trying by default (milliseconds).
    static constexpr std::uint32_t kDefaultTlsHandshakeLimitMs = 30000;

    CMSocket(platform::CommandTarget* owner, std::uint32_t notifyId);
    ~CMSocket() override;

    void SetOwner(platform::CommandTarget* owner, std::uint32_t notifyId);
    platform::CommandTarget* Owner() const { return m_owner; }
    std::uint32_t NotifyId() const { return m_notifyId; }

    // Kind 0 switches the proxy off and changes nothing else; 1 SOCKS4, 2 SOCKS4a, 3 SOCKS5 also
    // store the proxy's host, port and the user id sent in the request (SOCKS4) or the user name
    // and password (SOCKS5: with either of them set, user name and password authentication is
    // offered beside no authentication).
    //
    // SOCKS5: after event 1 the greeting goes out; the chosen method, the authentication answer
    // and the CONNECT reply are read as they come, in pieces if need be; event 2 follows the
    // grant, and bytes behind the reply stay in the receive buffer for the owner. The target goes
    // in the request as an IPv4 address, an IPv6 address, or else as a name that the proxy
    // resolves (at most 255 bytes; a longer one, or credentials longer than 255 bytes, end the
    // step with event 8 and WSAEINVAL before anything is sent). A refusal is event 9 with the
    // reply code or a Socks5Failure value; the state stays SOCKS wait.
    //
    // SOCKS4 and SOCKS4a: a refusal is event 9 with the reply's status byte, once; the reply and
    // whatever the proxy sends after it are dropped, and the state stays SOCKS wait.
    void SetSocksProxy(int kind, const QString& proxyHost, int proxyPort, const QString& userId,
                       const QString& password = QString());

    // Resolves the address (IPv6 or IPv4 as asked) and makes a socket of the first result's
    // family with the given type and event selection. Without an address the socket is bound to
    // the loopback address and the port (a listening socket); with one, the result is kept for
    // Connect, which dials it (so a proxied connection passes the proxy's address and port here).
    // False on failure, with platform::lastSocketError() set.
    bool CreateSocket(bool ipv6, unsigned port, const QString& address, int socketType,
                      long events);

    // Stores host and port as the target (the host named in the SOCKS request) and starts the
    // connect: to the address CreateSocket resolved when there is one, else by name over IPv4 to
    // the SOCKS proxy (when one is set) or to the host. True when connected or under way.
    bool Connect(const QString& host, int port);

    // Selects the accept event and listens; state listening on success.
    bool StartListening(int backlog);

    // Appends to the send queue and sends what the socket takes now; the rest goes on the next
    // write notification. While the state is idle the bytes only wait in the queue.
    void SendData(const char* bytes, int count);
    // The bytes of the text, without a terminator, through SendData.
    void SendString(const QByteArray& text);
    void FlushSendQueue();

    // Hands the whole receive buffer to the caller and empties it; returns the count.
    int TakeReceiveBuffer(QByteArray& bytes);
    // Moves up to count bytes from the front of the receive buffer; returns the number moved.
    int ReadReceived(char* destination, int count);
    // Moves the whole receive buffer into the text; returns its length (0 and an empty text when
    // nothing is buffered).
    int ReadAllAsString(QByteArray& text);

    int ReceivedCount() const { return static_cast<int>(m_received.size()); }
    // The receive buffer as it stands, left in place.
    QByteArrayView ReceivedBytes() const { return m_received; }
    int QueuedCount() const { return static_cast<int>(m_sendQueue.size()); }

    SocketState State() const { return m_state; }
    // For code that accepts connections into its own CMSocket objects: an accepted socket is
    // connected.
    void SetState(SocketState state) { m_state = state; }

    QString Host() const { return m_host; }
    int Port() const { return m_port; }
    SSL* TlsSession() const { return m_tls; }
    // Why OpenSSL failed the last TLS read (error class 1): its reason, which names an alert the
    // peer sent ("tlsv13 alert certificate required"); empty after a read that did not fail so.
    QString TlsReadFailure() const { return m_tlsReadFailure; }
    SSL_CTX* TlsContext() const { return m_tlsContext; }

    // TLS handshake on the connected socket as client or server with the given context, which
    // stays the caller's. A client names the target host (Host) to the server (SNI) unless it is
    // an IP address. Returns 0, an OpenSSL error class (1-7; 2 or 3 when the time limit
    // passed while the TLS layer still waited for the peer) or, for a client, the non-zero result
    // of VerifyPeerCertificate. A failed handshake leaves the TLS session attached: the caller
    // closes. A server runs TlsAccept while it handles event 3 (or at least before messages are
    // pumped again): the client speaks first, and a read notification in between would take its
    // first bytes as plain data.
    virtual int TlsConnect(SSL_CTX* context);
    virtual int TlsAccept(SSL_CTX* context);

    // The client handshake without waiting for it: the socket's read and write readiness step it
    // from the event loop, for at most TlsHandshakeLimit(). `done` is called once with what
    // TlsConnect would have returned (2 or 3 with WSAETIMEDOUT in lastSocketError when the time
    // limit passed), also before this returns when the handshake ends at once; or with
    // kTlsHandshakeAbandoned when the connection is closed while the handshake waits for the
    // peer. Meanwhile nothing is read for the owner and sends wait in the queue, to go only to a
    // peer that passed the handshake and VerifyPeerCertificate. The caller closes after a failure.
    void StartTlsConnect(SSL_CTX* context, std::function<void(int result)> done);
    static constexpr int kTlsHandshakeAbandoned = -1;
    // A handshake of StartTlsConnect runs.
    bool TlsHandshakePending() const { return m_handshake != nullptr; }

    // The time limit of the handshakes of all sockets (tests shorten it).
    static void SetTlsHandshakeLimit(std::uint32_t milliseconds);
    static std::uint32_t TlsHandshakeLimit();

    // Not immediate: pumps messages and, while a TLS session of a connected socket has sent its
    // close-notify and not yet seen the peer's, pumps again (for at most kCloseNotifyLimitMs).
    // Then frees the buffers, shuts the TLS session down and frees it, and closes the handle.
    // State idle afterwards.
    virtual void CloseConnection(bool immediate);
    static constexpr std::uint32_t kCloseNotifyLimitMs = 5000;

    // The connection that the default onAccept made for the handle of an event 3; the caller owns
    // it (and gives it an owner with SetOwner). Null when this socket holds none for the handle.
    // Connections nobody takes are deleted with the listening socket.
    std::unique_ptr<CMSocket> TakeAcceptedSocket(int handle);

    // Dispatches the thread's waiting messages, then returns.
    static void PumpMessages();

protected:
    // A plain connection reads what comes, a buffer at a time; TLS sizes its reads by the count.
    bool readsWithoutCount() const override { return !m_tls && !m_handshake; }
    void onReceive(int error) override;
    void onSend(int error) override;
    void onConnect(int error) override;
    void onAccept(int error) override;
    void onClose(int error) override;

    // State connecting, event 0, only the connect event selected, connect. True when connected
    // at once (onConnect has run) or when the connect is under way.
    virtual bool ConnectHelper(const sockaddr* address, unsigned length);

    // Hook after a server handshake; the result is TlsAccept's. The base returns 0.
    virtual int OnTlsAccepted(SSL* session);
    // Hook after a client handshake, with the socket's notifications off; non-zero rejects the
    // peer and becomes TlsConnect's result. The base accepts (0).
    virtual int VerifyPeerCertificate(SSL* session);

    // Tells the owner (if any). With suspend, the socket's notifications are off during the call
    // and read, write and close are selected again afterwards, unless the owner closed the
    // socket meanwhile.
    virtual void Notify(int code, int value, bool suspend);

private:
    // Notify, then whether this socket still exists.
    bool NotifyAndCheck(int code, int value, bool suspend);
    void SendSocksRequest();
    // SOCKS5: the greeting, the authentication request and the CONNECT request; false (with
    // event 8 notified) when the target or the credentials do not fit the protocol.
    bool SendSocks5Greeting();
    void SendSocks5Authentication();
    void SendSocks5Connect();
    // Reads the proxy's answers in the receive buffer; false when the socket no longer exists.
    bool ReadSocks5Reply(int error);
    bool ReadSocks4Reply(int error);
    // The proxy granted the connection: its reply leaves the receive buffer, state connected,
    // event 2, then event 4 when bytes follow the reply. False when the socket no longer exists.
    bool GrantSocksConnection(qsizetype replyLength, int error);
    bool UsesSocksProxy() const
    {
        return m_socksKind == Socks4 || m_socksKind == Socks4a || m_socksKind == Socks5;
    }
    // SOCKS5: a user name or a password is set, so user name and password authentication is
    // offered.
    bool HasSocks5Credentials() const
    {
        return !m_socksUserId.isEmpty() || !m_socksPassword.isEmpty();
    }
    // The CONNECT request's address part (type and address), empty when the host cannot be
    // named in SOCKS5.
    QByteArray Socks5Address() const;
    int TlsHandshake(SSL_CTX* context, bool client);
    // A new TLS session on the socket for the context, as client or server; false when OpenSSL
    // could not make it.
    bool AttachTls(SSL_CTX* context, bool client);
    // After a client handshake: VerifyPeerCertificate with the socket's notifications off, then
    // the queue is sent or dropped by the verdict. Null `alive` afterwards: the socket is gone.
    int CheckPeer(const std::shared_ptr<bool>& alive);
    // One step of the handshake of StartTlsConnect, on readiness.
    void StepTlsConnect();
    // Ends the handshake of StartTlsConnect with the result and tells its caller.
    void FinishTlsConnect(int result);
    // One OnReceive read of what is waiting, kReadChunk at a time for as long as the reads fill
    // it: the count read, 0 for the peer's close, -1 for an error (lastSocketError; 10035 when
    // nothing was waiting).
    int ReadPlain(QByteArray& block);
    int ReadTls(QByteArray& block, std::uint32_t readable);
    // The block the next read goes into: the socket's own, kept from read to read.
    QByteArray& ReadBlock();
    // A read block larger than this (after a long burst) is not kept.
    static constexpr qsizetype kKeptReadBlock = 256 * 1024;
    void FreeTls();
    void PurgeAcceptedSockets();

    SSL* m_tls = nullptr;
    SSL_CTX* m_tlsContext = nullptr; // borrowed
    int m_tlsReadCarry = 0;
    QString m_tlsReadFailure;
    platform::CommandTarget* m_owner = nullptr;
    std::uint32_t m_notifyId = 0;
    SocketState m_state = SocketStateIdle;
    QByteArray m_sendQueue;
    // The peer's certificate is being judged (VerifyPeerCertificate runs): sends stay queued.
    bool m_verifyingPeer = false;
    // The handshake of StartTlsConnect while it runs.
    struct PendingHandshake
    {
        std::function<void(int result)> done;
        int lastClass = 0;     // what the TLS layer waits for
        bool checking = false; // the certificate is being judged
    };
    std::unique_ptr<PendingHandshake> m_handshake;
    // Its time limit (deleted later: it may be what called).
    struct LaterDelete
    {
        void operator()(QTimer* timer) const;
    };
    std::unique_ptr<QTimer, LaterDelete> m_handshakeTimer;
    QByteArray m_received;
    // Where reads go, kept while the connection lives: a socket that takes a stream of data reads
    // into the same block each time (the receive buffer shares it until the owner has taken the
    // bytes) instead of allocating and freeing one per read, which under many busy sessions kept
    // the heap shrinking and growing again.
    QByteArray m_readBlock;
    QString m_host;
    int m_port = 0;
    QString m_socksHost;
    QString m_socksUserId;
    QString m_socksPassword;
    int m_socksPort = 0;
    SocksKind m_socksKind = SocksNone;
    // Where a SOCKS step stands: which answer of the proxy is awaited (SOCKS4 awaits only the
    // reply). Finished after a grant or a refusal: what the proxy sends after a refusal is dropped.
    enum class SocksStage { Method, Authentication, Reply, Finished };
    SocksStage m_socksStage = SocksStage::Method;
    addrinfo* m_addresses = nullptr;
    std::vector<std::unique_ptr<CMSocket>> m_accepted;
    // False once the destructor has run; each owner call keeps a copy to find out.
    std::shared_ptr<bool> m_alive;
};
