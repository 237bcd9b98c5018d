#pragma once
// What a CFtpSocket needs of the session that owns it. CFtpPersistentSession implements it; tests
// put a recorder in its place.
//
// Every call comes on the GUI thread, from inside a socket notification or a CFtpSocket operation.

#include "orvaneftp/engine/protocol/FtpLogKind.h"

#include <QString>

#include <cstdint>

#include <openssl/types.h>

class CFtpSocketOwner
{
public:
    static constexpr std::uint64_t kDefaultListingLimit = 64ull * 1024 * 1024;

    // The profile values that choose where the control connection goes and how long it waits.
    struct ConnectSettings
    {
        std::uint32_t optionFlags = 0; // bit 0x4: through the computer's FTP proxy
        std::uint32_t firewallType = 0;
        QString host;
        std::uint16_t port = 21;
        QString firewallHost;
        std::uint16_t firewallPort = 21;
        std::uint32_t connectTimeout = 30; // seconds
        std::uint32_t dataTimeout = 30;    // seconds
        std::int32_t retries = 1;
        // The largest listing taken; a longer one ends the listing request with 912.
        std::uint64_t listingLimit = kDefaultListingLimit;
    };

    virtual ~CFtpSocketOwner() = default;

    // Everything a connection learns: a final reply line's code, a completed connect, read or
    // write (200), or a local FtpResultCode, with the close flag and a socket or TLS error number.
    virtual void OnReply(int code, int closeFlag, int error) = 0;
    // A reply ended on the control connection (its code, a preliminary 1xx too), before it is
    // reported: false when it answers a command nobody waits for any more (a stopped one). Such
    // a reply has been logged and goes no further; the next one answers the next command.
    virtual bool TakesReply(int code)
    {
        (void)code;
        return true;
    }
    // The control connection gave up a connect or a server that did not greet within the connect
    // time-out, and starts again (with a new look-up when `lookup` is set): whatever the owner
    // knew of the attempt it left is gone, and the next report is the new attempt's.
    virtual void ConnectStartsAgain(bool lookup) { (void)lookup; }
    // A listing transfer ended: the whole listing text (not NUL-terminated).
    virtual void OnListingData(const char* buffer, int count) = 0;
    // One line of the session's output log; kinds as the log panes number them (1 status, 4
    // command, 5 reply below 500, 6 reply of 500 or more and local errors).
    virtual void LogLine(FtpLogKind kind, const QString& text) = 0;
    // The session's FtpSessionState: replies to the keep-alive NOOP (38) are not logged.
    virtual int SessionState() const = 0;
    virtual void AddReceivedBytes(std::uint64_t count) = 0;
    virtual void ClearReceivedBytes() = 0;
    // The size a 150 reply announced in its "(n bytes)".
    virtual void SetAnnouncedSize(std::uint64_t size) = 0;
    // The session's TLS context while TLS is on, else null; implicit FTPS starts the control
    // handshake with it.
    virtual SSL_CTX* SessionTlsContext() const = 0;
    // After the control handshake: the user's verdict on the server's certificate, 200 to go on
    // or 920 when it was refused. CFtpSocket::AskAboutServerCertificate does the usual work.
    virtual int ShowServerCertificate(SSL* tls) = 0;
    // One block through the socket trace: '>' sent, '<' received. Passwords arrive masked.
    virtual void TraceSocketData(char direction, int socket, const char* data, int length) = 0;
    // False when there is no main window to carry the connection's notifications (903).
    virtual bool HasMainWindow() const = 0;
    virtual ConnectSettings GetConnectSettings() const = 0;
    // The computer's FTP proxy, when one is configured.
    virtual bool GetSystemFtpProxy(QString& host, std::uint16_t& port) = 0;
    // Around each notification of one of the owner's sockets: what the owner has to tell the
    // main window meanwhile may wait for the end of it.
    virtual void SocketEventBegins() {}
    virtual void SocketEventEnded() {}
};
