#pragma once
// One HTTP/1.0 GET or POST over a blocking socket, for a worker thread, never the GUI thread: the
// raw response split into header text (up to and including the empty line) and body. "https"
// addresses go over TLS with the system's trusted certificates and the host name checked. The
// user's proxy (the desktop's http_proxy / https_proxy, no_proxy honoured) is used when it
// answers; a TLS address is tunnelled through it with CONNECT. Every step (connecting, the TLS
// handshake, sending, each receive) is guarded by the time-out, and Cancel() from any thread ends
// a running request at once, so an owner that goes away never waits for the network.
//
// The status line and the headers are the caller's to read; a body shorter than the
// Content-Length it announces is a failure (a truncated response is never taken as whole), and so
// is a broken connection (or a TLS connection ended without its closing message) unless the
// Content-Length shows the response whole. A response that announces its length ends there.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>

class CHTTPSocket
{
public:
    enum Result : int {
        kOk = 0,             // response received (the server closed the connection)
        kBadUrl = 1,         // not an http or https address
        kNoSocket = 2,       // the socket could not be made
        kConnectFailed = 3,  // the connection (or the proxy's tunnel, or TLS) failed
        kConnectTimeout = 4, // connecting (or the TLS handshake) took longer than the time-out
        kSendTimeout = 5,
        kReceiveTimeout = 6,
        kTruncated = 7,      // the connection broke, or ended before the announced length
        kCancelled = 8,
        kTooLarge = 9,       // the response passes kMaxResponseBytes (or announces it would)
    };

    // The most a response may hold, header and body: what the programs fetch (news text) is
    // small, and a server that sends without end never fills the memory.
    static constexpr qsizetype kMaxResponseBytes = 1024 * 1024;

    CHTTPSocket();
    ~CHTTPSocket();
    CHTTPSocket(const CHTTPSocket&) = delete;
    CHTTPSocket& operator=(const CHTTPSocket&) = delete;

    // Runs the request; post data makes it a POST. The time-out (milliseconds, 0 = none) applies
    // to each blocking step. Without a proxy flag the request goes directly.
    int Request(const QString& url, const QString& additionalHeaders, const QByteArray& postData,
                QString* headerText, QString* bodyText, int timeoutMs, bool useProxy);

    // Ends a running (or the next) request with kCancelled; any thread.
    void Cancel();

    // The proxy for the scheme ("http", "https" or "ftp") from the desktop's settings
    // (http_proxy, https_proxy, ftp_proxy, in either case): its port, 0 when none applies (host
    // emptied). The target host is checked against no_proxy.
    static int GetProxyForScheme(const QString& scheme, const QString& targetHost, QString& host);
    // The rule of a proxy list "scheme=host:port;host:port": the first entry without "=" or for
    // the scheme (any case); the port, 0 when none.
    static int ProxyFromList(const QString& list, const QString& scheme, QString& host);

    // A whole response as received: the header up to and including the first empty line (all
    // of it without one) and the body; both stay empty for fewer than 4 bytes. kTruncated when
    // the body is shorter than the header's Content-Length, else kOk.
    static int SplitResponse(const QByteArray& response, QString* headerText, QString* bodyText);
    // The Content-Length of a response whose header is complete; -1 when it gives none.
    static qint64 AnnouncedLength(const QByteArray& response);

    // The headers sent with every request.
    const QString& ExtraHeaders() const { return m_extraHeaders; }

private:
    struct Connection;

    QString m_extraHeaders;
    int m_cancelFd = -1;
    std::atomic<bool> m_cancelled{false};
};
