#pragma once
// CFtpSocket: one TCP connection of an FTP session, the control connection (mode 1) or the data
// connection (mode 2 with the caller's buffers, mode 3 collecting a listing), with optional TLS.
//
// Everything it learns goes to its owner's OnReply as (code, close flag, error number); the
// connection never decides what happens next. Notifications of its descriptors arrive on the GUI
// thread through CFtpSocketPort; the session may also call OnReceive(0) / OnSend(0) itself to
// start a read or write it has prepared.
//
// The server is outside input, so the data connection trusts nothing it says about addresses:
// a passive connection goes to the control connection's peer whatever address the PASV reply
// named, and an active-mode listener takes a connection only from that peer (others are closed
// and logged). A data connection therefore needs SetControlConnection before ConnectData or
// Listen.
//
// TLS handshakes run on the socket's notifications, never in a loop on the GUI thread: the
// control handshake reports its end through OnReply (200, 919, or 920 when the user refused the
// certificate); the data handshake reuses the control connection's TLS session and, when the
// server does not resume it, insists on the certificate the control connection has shown.
// Reads and writes asked for during the handshake wait for its end.
//
// GUI thread only, except SetReceiveBuffer and SetSendBuffer, which a request dispatched on a
// worker thread calls before it posts the read or write to the GUI thread.

#include "orvaneftp/engine/protocol/CFtpReplyParser.h"
#include "orvaneftp/engine/protocol/CFtpSocketOwner.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <cstdint>
#include <memory>

#include <netinet/in.h>
#include <openssl/ssl.h>

class CFtpSocketPort;
class QObject;

class CFtpSocket
{
public:
    enum SocketMode { ModeControl = 1, ModeData = 2, ModeListing = 3 };
    // One read: a caller buffer of a data read must hold this many bytes.
    static constexpr int kBlockSize = 8192;
    static constexpr std::uint32_t kTlsHandshakeLimitMs = 30000;
    // The longest reply line and the longest reply (all its lines) the control connection
    // takes; past either the request ends with 912 and the connection closes.
    static constexpr qsizetype kLongestReplyLine = 64 * 1024;
    static constexpr qsizetype kLongestReply = 1024 * 1024;
    // The data time-out limits idle time: received bytes count as activity only once this many
    // have come since the last activity, so a trickle cannot hold a connection open for ever.
    static constexpr std::uint64_t kProgressBytes = 1024;

    CFtpSocket();
    virtual ~CFtpSocket();
    CFtpSocket(const CFtpSocket&) = delete;
    CFtpSocket& operator=(const CFtpSocket&) = delete;

    // The owner; with the data flag the connection is a data connection (mode 2).
    void SetOwner(CFtpSocketOwner* owner, bool data);
    // For a data connection: the session's control connection, whose peer is the only address
    // a data connection goes to or takes, and whose TLS session the data handshake resumes.
    void SetControlConnection(CFtpSocket* control) { m_control = control; }
    // Control connection: TLS from the first byte (implicit FTPS) with the owner's TLS context.
    // The handshake then runs right after the connect, and the connect's 200 comes after it.
    void SetImplicitTls(bool on) { m_implicitTls = on; }
    bool ImplicitTls() const { return m_implicitTls; }

    int Open(int retries);
    void OnHostResolved(int error);
    int Connect();
    void OnConnect(int error);
    // After a PASV reply: the port p1 * 256 + p2 of the control connection's peer. The reply's
    // address numbers are not used.
    int ConnectData(int h1, int h2, int h3, int h4, int p1, int p2);
    // After an EPSV reply: the port of the control connection's peer (IPv4 or IPv6).
    int ConnectDataPort(int port);
    // For PORT or EPRT: a listener on the address (the control connection's local address, of
    // either family); its port is written back into the record.
    int Listen(sockaddr_storage& address);
    void OnAccept();
    void OnSend(int error);
    // Control mode, on the GUI thread: sends the prepared command at once when the connection
    // takes it whole; false leaves it, or what is left of it, to the next OnSend, which also
    // reports a failure.
    bool SendNow();
    void OnReceive(int error);
    // The peer's end: `error` 0 for an orderly close, else the reset (or other error) that ended
    // the connection.
    void OnClose(int error);

    // Data mode: the next read goes into the caller's buffer of `size` bytes, filled with as
    // much as the connection holds.
    void SetReceiveBuffer(char* buffer, int size = kBlockSize);
    // A reply is awaited though no command went out (a transfer's final reply): the reply's
    // time-out runs from now.
    void AwaitReply();
    // The received bytes: the lines of the last complete reply (control: every line with its
    // line end, the final one last), the listing collected so far, or the last data read.
    const char* GetReceived(int& count) const;
    QByteArray LastReply() const { return m_lastReply; }
    // What the next FD_WRITE sends: a copy in control mode; the caller's buffer, which must stay
    // until the write has been reported, in data mode.
    void SetSendBuffer(const char* data, int length);

    void StartControlTls(SSL_CTX* context);
    // Called on the transfer's 125/150 reply. 0 when the handshake runs (or ran already on this
    // connection, or starts when an active-mode listener accepts the server), else non-zero. A
    // handshake that fails later is reported as 919 with close flag 1.
    virtual int StartDataTls(SSL_CTX* context);

    // Once a second: false when it reported a time-out.
    bool CheckTimeouts(std::uint32_t now);
    void Close();
    // Closes with a reset rather than an orderly end: the peer drops what it has not read yet.
    void Abort();

    // The usual verdict on the server certificate of a finished handshake: 200 when the chain
    // and the host name were verified; otherwise confirm asks the user (with the verify result),
    // and only an acceptance gives 200, anything else 920.
    static int AskAboutServerCertificate(SSL* tls,
                                         const std::function<bool(SSL*, long)>& confirm);

    void SetMode(int mode) { m_mode = mode; }
    // Data connection whose data the session has protected (PROT P): nothing is read from it
    // until its TLS handshake has started, so bytes sent in the clear before it never count as
    // data or listing.
    void SetDataProtected(bool on) { m_dataProtected = on; }
    int Mode() const { return m_mode; }
    bool IsConnected() const { return m_connected; }
    CFtpSocketOwner* Owner() const { return m_owner; }
    bool IsConnecting() const { return m_connecting; }
    bool IsLookingUp() const { return m_lookupId >= 0; }
    bool IsClosing() const { return m_closing; }
    bool HasSocket() const;
    int SocketHandle() const;
    int ListenHandle() const;
    // Addresses of either family (ss_family AF_INET or AF_INET6).
    const sockaddr_storage& LocalAddress() const { return m_localAddress; }
    const sockaddr_storage& TargetAddress() const { return m_targetAddress; }
    // The address of the connected peer, from the connection itself.
    bool PeerAddress(sockaddr_storage& peer) const;
    // The numeric text of an address ("127.0.0.1", "::1") and its port.
    static QString AddressText(const sockaddr_storage& address);
    static std::uint16_t AddressPort(const sockaddr_storage& address);
    QString HostName() const { return m_hostName; }
    std::uint16_t Port() const { return m_port; }
    SSL* TlsObject() const { return m_tls; }
    bool TlsHandshakeRunning() const { return m_handshake != Handshake::None; }
    // Whether the data handshake resumed the control connection's TLS session.
    bool TlsSessionReused() const;
    // A new TLS session of this connection's server (from the context's new-session callback):
    // kept on the control connection for the data connections to resume. Takes the reference.
    void KeepResumableSession(SSL_SESSION* session);
    std::uint32_t ActivityTick() const { return m_activityTick; }

private:
    enum class Handshake { None, Control, Data };

    void Report(int code, int closeFlag = 1, int error = 0);
    void Log(FtpLogKind kind, const QString& text);
    // The owner ran code that may have closed or destroyed this connection.
    bool StillOpen(const std::shared_ptr<bool>& alive, std::uint64_t generation) const;
    void TimerNowTick();
    int StartConnect(bool fromLookup);
    // The data connection's target: the control connection's peer at the port.
    int ConnectToControlPeer(std::uint16_t port);
    void ConnectFinished();
    void ParseReplies();
    // Bytes received: the activity tick moves on when they make progress (kProgressBytes).
    void CountReceived(int count);
    // The handshake's own time-out, so that it ends even when nobody calls CheckTimeouts.
    void ArmHandshakeLimit();
    // Bytes read into the block, 0 at the connection's end, -2 when nothing is there yet, -1 on
    // a failure (lastSocketError()).
    int ReadBlock(char* block, int size);
    // What a read that found the connection's end returns: 0, or -1 when the peer reset it.
    int EndOfData();
    // Data mode: fills the read request's buffer with what the connection holds and completes
    // the request; with nothing there yet the buffer waits.
    void ReceiveIntoCallerBuffer();
    // A failed receive: the peer's reset ends the connection, anything else fails the read.
    void ReportReceiveFailure();
    void TraceSent(const char* data, int length);
    bool BeginTls(SSL_CTX* context, Handshake kind);
    void ContinueHandshake();
    // The common start of OnSend and OnReceive: false when the notification is spent already (no
    // socket; a running TLS handshake took it; the error, reported with failureCode).
    bool TakesNotification(int error, int failureCode);
    // Sends what is left of the send buffer; false when the connection took not all of it (a
    // failure is reported when `report` is set, else left for the next call).
    bool SendPending(bool report);
    void HandshakeSucceeded();
    void HandshakeFailed(int errorClass);
    void CloseConnectionOnly();
    void DropResumableSessions();
    // The session a new data connection resumes, or null.
    SSL_SESSION* TakeResumableSession();
    bool IsDataConnection() const { return m_mode != ModeControl; }
    int CloseFlag() const { return IsDataConnection() ? 0 : 1; }

    std::unique_ptr<CFtpSocketPort> m_socket;
    std::unique_ptr<CFtpSocketPort> m_listenSocket;
    int m_lookupId = -1;
    bool m_connecting = false;
    // Connected, the server's first reply not yet come.
    bool m_awaitingWelcome = false;
    // The user is being asked about the server's certificate: no time-out runs.
    bool m_userAnswering = false;
    bool m_connected = false;
    std::atomic<const char*> m_sendBuffer{nullptr};
    std::atomic<int> m_sendLength{0};
    QByteArray m_ownedSend;
    CFtpSocketOwner* m_owner = nullptr;
    int m_mode = ModeControl;
    bool m_closing = false;
    // A data connection the peer reset: its reads end in that error, never in an orderly end
    // (the bytes still on their way are lost with it).
    int m_resetError = 0;
    sockaddr_storage m_localAddress{};
    sockaddr_storage m_targetAddress{};
    QString m_hostName;
    std::uint16_t m_port = 0;
    int m_sendOffset = 0;
    QByteArray m_received; // listing input collected so far
    QByteArray m_lastReply;
    std::atomic<char*> m_callerBuffer{nullptr};
    int m_callerSize = kBlockSize;
    const char* m_deliveredBuffer = nullptr;
    int m_receiveCount = 0;
    CFtpReplyParser m_replyParser; // control input: reply lines and where each reply ends
    QByteArray m_replyLines;       // lines of the reply being received, each with CR LF
    std::uint32_t m_timerNow = 0;
    std::atomic<std::uint32_t> m_activityTick{0};
    // Bytes received since the activity tick last moved for received bytes, and when that was.
    std::uint64_t m_progressBytes = 0;
    std::uint32_t m_progressTick = 0;
    int m_retriesLeft = 0;
    SSL* m_tls = nullptr;
    SSL_CTX* m_tlsContext = nullptr;

    CFtpSocket* m_control = nullptr;
    // Control connection: TLS sessions the server handed out, newest last, for the data
    // connections to resume (a TLS 1.3 ticket serves one connection only).
    std::deque<SSL_SESSION*> m_resumable;
    bool m_implicitTls = false;
    Handshake m_handshake = Handshake::None;
    std::uint32_t m_handshakeStart = 0;
    bool m_dataTlsStarted = false;
    bool m_dataProtected = false;
    // Active mode: the data handshake was asked for before the server's connection was accepted.
    SSL_CTX* m_pendingDataTls = nullptr;
    bool m_lookupRunning = false;
    // Counts Close calls: an owner call that closed the connection is noticed by it.
    std::uint64_t m_generation = 0;
    std::shared_ptr<bool> m_alive;
    // Context of queued calls and name look-ups; they die with it.
    std::unique_ptr<QObject> m_context;
};
