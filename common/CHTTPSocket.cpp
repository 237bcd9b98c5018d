/*
 * Runs one HTTP/1.0 exchange per call on the calling thread and returns a result code. Request
 * parses the URL, connects through a proxy or directly, starts TLS for https, sends the request
 * and gathers the response until its announced length or the server's close; SplitResponse then
 * divides it. The sockets are non-blocking: a step of Connection tries its call first and, when
 * that would block, sits in waitFor, which polls the socket together with the cancel event. That
 * is how Cancel, called from another thread, wakes a request that is waiting.
 */
#include "common/CHTTPSocket.h"

#include <QUrl>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

enum class Wait { Ready, TimedOut, Cancelled };

// Waits for the socket (or the cancel event); timeout 0 waits without end.
Wait waitFor(int fd, short events, int timeoutMs, int cancelFd)
{
    pollfd fds[2] = {{fd, events, 0}, {cancelFd, POLLIN, 0}};
    for (;;) {
        // Without a cancel descriptor only the first entry is polled. Each call has the full
        // time-out to itself, and a signal starts it afresh, so the limit bounds one silent wait
        // and not a whole request.
        const int ready = ::poll(fds, cancelFd >= 0 ? 2 : 1, timeoutMs > 0 ? timeoutMs : -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return Wait::TimedOut;
        // The cancel event is looked at before the socket, so a cancel wins when both are ready. A
        // failed poll is reported as a cancel too, which ends the request.
        if (ready < 0 || (cancelFd >= 0 && (fds[1].revents & POLLIN)))
            return Wait::Cancelled;
        // Ready also covers an error or hang-up on the socket; the caller's next call on it, or
        // SO_ERROR while connecting, tells which.
        return Wait::Ready;
    }
}

QString fromEnvironment(const char* lower, const char* upper)
{
    QByteArray value = qgetenv(lower);
    if (value.isEmpty())
        value = qgetenv(upper);
    return QString::fromLocal8Bit(value).trimmed();
}

// "http://host:port/" (or "host:port") of a proxy variable as "host:port"; without a port, 21
// for an "ftp://" address and 8080 for the others.
QString hostAndPort(const QString& setting)
{
    if (setting.isEmpty())
        return QString();
    // fromUserInput supplies a scheme when the setting has none, so a bare "proxy:3128" still
    // yields a host and a port.
    const QUrl url = QUrl::fromUserInput(setting);
    if (url.host().isEmpty())
        return QString();
    const int defaultPort = url.scheme().compare(u"ftp", Qt::CaseInsensitive) == 0 ? 21 : 8080;
    return url.host() + u':' + QString::number(url.port(defaultPort));
}

bool excluded(const QString& host)
{
    const QStringList entries = fromEnvironment("no_proxy", "NO_PROXY").split(u',', Qt::SkipEmptyParts);
    for (QString entry : entries) {
        entry = entry.trimmed();
        if (entry == u"*")
            return true;
        if (entry.startsWith(u'.'))
            entry.remove(0, 1);
        if (host.compare(entry, Qt::CaseInsensitive) == 0
            || host.endsWith(u'.' + entry, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

// One connection and its TLS session, owned by a single Request call. Its destructor releases
// everything, so the steps can return an error at any point without cleaning up.
struct CHTTPSocket::Connection
{
    int fd = -1;
    SSL_CTX* context = nullptr;
    SSL* tls = nullptr;
    int cancelFd = -1;
    int timeoutMs = 0;

    ~Connection()
    {
        // The session goes before its descriptor. SSL_set_fd does not hand over ownership of fd,
        // so it is closed separately here.
        if (tls)
            SSL_free(tls);
        if (context)
            SSL_CTX_free(context);
        if (fd >= 0)
            ::close(fd);
    }

    // Connects to the host; a result code (kOk on success).
    int Connect(const QString& host, int port)
    {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints,
                          &found)
            != 0)
            return kConnectFailed;
        int result = kConnectFailed;
        // Tries the resolved addresses in order. A refused address leads on to the next, while a
        // time-out or a cancel ends the loop, so that a dead host does not cost one time-out per
        // address.
        for (addrinfo* at = found; at; at = at->ai_next) {
            fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                          at->ai_protocol);
            if (fd < 0) {
                result = kNoSocket;
                continue;
            }
            if (::connect(fd, at->ai_addr, at->ai_addrlen) == 0) {
                result = kOk;
                break;
            }
            if (errno == EINPROGRESS) {
                // A non-blocking connect turns writable when it has finished, whether it succeeded
                // or not; SO_ERROR then holds the outcome, 0 meaning connected.
                const Wait waited = waitFor(fd, POLLOUT, timeoutMs, cancelFd);
                int error = 0;
                socklen_t length = sizeof error;
                if (waited == Wait::Ready
                    && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
                    result = kOk;
                    break;
                }
                result = waited == Wait::TimedOut    ? kConnectTimeout
                         : waited == Wait::Cancelled ? kCancelled
                                                     : kConnectFailed;
            }
            ::close(fd);
            // Back to -1 so that neither the destructor nor Request closes the same number again,
            // which might by then belong to another thread's file.
            fd = -1;
            if (result == kCancelled || result == kConnectTimeout)
                break;
        }
        ::freeaddrinfo(found);
        return result;
    }

    // The TLS handshake with the certificate checked against the system's trusted ones (or the
    // file SSL_CERT_FILE names) and the host name.
    int StartTls(const QString& host)
    {
        context = SSL_CTX_new(TLS_client_method());
        if (!context)
            return kConnectFailed;
        SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
        // With SSL_VERIFY_PEER a client handshake fails when the certificate chain does not
        // verify, so SSL_connect below reports it as an error and no separate check follows.
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
        if (SSL_CTX_set_default_verify_paths(context) != 1)
            return kConnectFailed;
        tls = SSL_new(context);
        if (!tls)
            return kConnectFailed;
        const QByteArray name = host.toUtf8();
        SSL_set_fd(tls, fd);
        // An address is compared with the IP entries of the certificate. A name is sent as SNI, so
        // that the server can choose its certificate, and is also set as the name that certificate
        // must match.
        if (isAddressLiteral(host)) {
            X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(tls), name.constData());
        } else {
            SSL_set_tlsext_host_name(tls, name.constData());
            SSL_set1_host(tls, name.constData());
        }
        for (;;) {
            // SSL_get_error also looks at the thread's error queue; a stale entry there would turn
            // a plain "want read" into a fatal error. The same holds before SSL_write and SSL_read
            // below.
            ERR_clear_error();
            const int done = SSL_connect(tls);
            if (done == 1)
                return kOk;
            const int error = SSL_get_error(tls, done);
            short events = 0;
            if (error == SSL_ERROR_WANT_READ)
                events = POLLIN;
            else if (error == SSL_ERROR_WANT_WRITE)
                events = POLLOUT;
            else
                return kConnectFailed;
            const Wait waited = waitFor(fd, events, timeoutMs, cancelFd);
            if (waited == Wait::TimedOut)
                return kConnectTimeout;
            if (waited == Wait::Cancelled)
                return kCancelled;
        }
    }

    static bool isAddressLiteral(const QString& host)
    {
        // An IPv4 or IPv6 literal: digits and dots, or a colon.
        if (host.contains(u':'))
            return true;
        for (QChar c : host) {
            if (!c.isDigit() && c != u'.')
                return false;
        }
        return !host.isEmpty();
    }

    // Sends all bytes; kOk, kSendTimeout, kCancelled or kTruncated (the connection broke).
    int Send(const QByteArray& bytes)
    {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            short events = POLLOUT;
            long wrote = 0;
            if (tls) {
                ERR_clear_error();
                // After a "want" result OpenSSL expects the same data again. `sent` has not moved
                // and `bytes` is constant, so the retry passes the same pointer and length.
                const int n = SSL_write(tls, bytes.constData() + sent, int(bytes.size() - sent));
                if (n > 0) {
                    sent += n;
                    continue;
                }
                const int error = SSL_get_error(tls, n);
                // TLS may have to read before it can go on writing, so the wait follows what the
                // session asks for and not the direction of the call.
                if (error == SSL_ERROR_WANT_READ)
                    events = POLLIN;
                else if (error != SSL_ERROR_WANT_WRITE)
                    return kTruncated;
            } else {
                // MSG_NOSIGNAL makes a broken connection return an error here instead of raising
                // SIGPIPE, which would end the process by default.
                wrote = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
                if (wrote > 0) {
                    sent += wrote;
                    continue;
                }
                if (wrote < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    return kTruncated;
            }
            const Wait waited = waitFor(fd, events, timeoutMs, cancelFd);
            if (waited == Wait::TimedOut)
                return kSendTimeout;
            if (waited == Wait::Cancelled)
                return kCancelled;
        }
        return kOk;
    }

    // Receives up to the buffer's size: the count, 0 at an orderly end, or -result.
    long Receive(char* buffer, int size)
    {
        for (;;) {
            short events = POLLIN;
            if (tls) {
                ERR_clear_error();
                // The read comes before any wait because the session may already hold decrypted
                // bytes, which poll on the descriptor would not show.
                const int n = SSL_read(tls, buffer, size);
                if (n > 0)
                    return n;
                const int error = SSL_get_error(tls, n);
                if (error == SSL_ERROR_ZERO_RETURN)
                    return 0;
                if (error == SSL_ERROR_WANT_WRITE)
                    events = POLLOUT;
                else if (error != SSL_ERROR_WANT_READ)
                    return -kTruncated; // closed without the TLS end: possibly cut short
            } else {
                const long n = ::recv(fd, buffer, size_t(size), 0);
                if (n >= 0)
                    return n;
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    return -kTruncated;
            }
            const Wait waited = waitFor(fd, events, timeoutMs, cancelFd);
            if (waited == Wait::TimedOut)
                return -kReceiveTimeout;
            if (waited == Wait::Cancelled)
                return -kCancelled;
        }
    }
};

// The header text goes into the request as it stands, so each line in it must end with CRLF.
CHTTPSocket::CHTTPSocket()
    : m_extraHeaders(QStringLiteral(
          "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
          "application/vnd.ms-excel, application/msword, application/vnd.ms-powerpoint, */*\r\n"
          "Accept-Language: en-us\r\n"
          "User-Agent: Mozilla/4.0\r\n"))
{
    m_cancelFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

CHTTPSocket::~CHTTPSocket()
{
    if (m_cancelFd >= 0)
        ::close(m_cancelFd);
}

void CHTTPSocket::Cancel()
{
    // The flag stops a request that has not connected yet, and the event wakes one that is
    // waiting. Neither is reset here and the event is never read, so it stays readable: after a
    // cancel, later requests on this object end with kCancelled as well.
    m_cancelled = true;
    if (m_cancelFd >= 0) {
        // An eventfd accepts only writes of a full 8-byte integer.
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto wrote = ::write(m_cancelFd, &one, sizeof one);
    }
}

int CHTTPSocket::ProxyFromList(const QString& list, const QString& scheme, QString& host)
{
    host.clear();
    for (const QString& raw : list.split(u';', Qt::SkipEmptyParts)) {
        const QString entry = raw.trimmed();
        QString address;
        const qsizetype equals = entry.indexOf(u'=');
        // For "https", the list "ftp=a:21;b:8080" skips the first entry and gives host "b" and
        // port 8080. An entry without "=" serves any scheme, so one placed first hides the later
        // ones.
        if (equals < 0)
            address = entry;
        else if (entry.left(equals).trimmed().compare(scheme, Qt::CaseInsensitive) == 0)
            address = entry.mid(equals + 1).trimmed();
        else
            continue;
        const qsizetype colon = address.indexOf(u':');
        host = address.left(colon);
        return colon < 0 ? 0 : address.mid(colon + 1).toInt();
    }
    return 0;
}

int CHTTPSocket::GetProxyForScheme(const QString& scheme, const QString& targetHost, QString& host)
{
    host.clear();
    if (excluded(targetHost))
        return 0;
    QStringList list;
    // Each variable becomes a tagged entry, so ProxyFromList can only pick the one of the same
    // scheme: with http_proxy alone set, an https request gets port 0 and goes directly.
    if (const QString http = hostAndPort(fromEnvironment("http_proxy", "HTTP_PROXY")); !http.isEmpty())
        list << QStringLiteral("http=") + http;
    if (const QString https = hostAndPort(fromEnvironment("https_proxy", "HTTPS_PROXY"));
        !https.isEmpty())
        list << QStringLiteral("https=") + https;
    if (const QString ftp = hostAndPort(fromEnvironment("ftp_proxy", "FTP_PROXY")); !ftp.isEmpty())
        list << QStringLiteral("ftp=") + ftp;
    return ProxyFromList(list.join(u';'), scheme, host);
}

int CHTTPSocket::Request(const QString& url, const QString& additionalHeaders,
                         const QByteArray& postData, QString* headerText, QString* bodyText,
                         int timeoutMs, bool useProxy)
{
    // Cleared before the first return, so a failed request never leaves the texts of an earlier
    // one with the caller.
    if (headerText)
        headerText->clear();
    if (bodyText)
        bodyText->clear();
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    const bool secure = scheme == u"https";
    if (!parsed.isValid() || parsed.host().isEmpty() || (scheme != u"http" && !secure))
        return kBadUrl;
    const QString server = parsed.host();
    const int port = parsed.port(secure ? 443 : 80);
    QString object = QString::fromUtf8(parsed.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority
                                                        | QUrl::RemoveFragment));
    if (object.isEmpty())
        object = QStringLiteral("/");
    if (m_cancelled)
        return kCancelled;

    Connection connection;
    connection.cancelFd = m_cancelFd;
    connection.timeoutMs = timeoutMs;
    const QString hostHeader = parsed.port() > 0 ? server + u':' + QString::number(port) : server;

    bool viaProxy = false;
    if (useProxy) {
        QString proxyHost;
        const int proxyPort = GetProxyForScheme(scheme, server, proxyHost);
        // A proxy that cannot be reached is no failure: viaProxy stays false and the server is
        // dialled directly below. Once the proxy has accepted the connection, an error in the
        // tunnel ends the request.
        if (proxyPort > 0 && connection.Connect(proxyHost, proxyPort) == kOk) {
            viaProxy = true;
            if (secure) {
                // The tunnel: CONNECT, then the proxy's answer up to its empty line.
                const QByteArray connect = "CONNECT " + server.toUtf8() + ':'
                                           + QByteArray::number(port) + " HTTP/1.0\r\nHost: "
                                           + server.toUtf8() + ':' + QByteArray::number(port)
                                           + "\r\n\r\n";
                if (const int sent = connection.Send(connect); sent != kOk)
                    return sent == kTruncated ? kConnectFailed : sent;
                QByteArray answer;
                char byte = 0;
                // Read byte by byte so that nothing after the empty line is taken: what follows
                // belongs to the TLS session, which reads from the same descriptor. The size limit
                // stops a proxy that never ends its header.
                while (!answer.endsWith("\r\n\r\n") && answer.size() < 8192) {
                    const long n = connection.Receive(&byte, 1);
                    if (n <= 0)
                        return n == -kReceiveTimeout ? kConnectTimeout
                               : n == -kCancelled    ? kCancelled
                                                     : kConnectFailed;
                    answer.append(byte);
                }
                // "HTTP/1.0 200 Connection established" splits at the spaces, which puts the
                // status code in element 1.
                const QList<QByteArray> status = answer.left(answer.indexOf('\r')).split(' ');
                if (status.size() < 2 || status[1] != "200")
                    return kConnectFailed;
            } else {
                // A plain HTTP proxy learns the target from the request line, so that line carries
                // the whole URL and not just the path.
                object = QString::fromUtf8(parsed.toEncoded(QUrl::RemoveFragment));
            }
        } else if (connection.fd >= 0) {
            ::close(std::exchange(connection.fd, -1));
        }
    }
    if (!viaProxy) {
        if (const int connected = connection.Connect(server, port); connected != kOk)
            return connected;
    }
    if (secure) {
        // The name given is the target server's even through a tunnel, so the certificate checked
        // is the server's and not the proxy's.
        if (const int started = connection.StartTls(server); started != kOk)
            return started;
    }

    // A null postData means GET; an empty but non-null one still means POST. Asking with HTTP/1.0
    // also keeps servers from answering in chunked coding, which nothing here decodes.
    QByteArray request = (postData.isNull() ? "GET " : "POST ") + object.toUtf8() + " HTTP/1.0\r\n";
    request += m_extraHeaders.toUtf8();
    if (!postData.isEmpty())
        request += "Content-Length: " + QByteArray::number(postData.size()) + "\r\n";
    request += "Host: " + hostHeader.toUtf8() + "\r\n";
    // Must be empty or whole lines ending in CRLF, because the empty line that closes the header
    // follows directly.
    request += additionalHeaders.toUtf8();
    request += "\r\n";
    request += postData;
    if (const int sent = connection.Send(request); sent != kOk)
        return sent;

    QByteArray response;
    char buffer[2047];
    for (;;) {
        const long n = connection.Receive(buffer, int(sizeof buffer));
        if (n == -kTruncated) {
            // The connection broke (or TLS ended without its closing message): the response
            // counts only when its Content-Length says it is whole.
            if (AnnouncedLength(response) < 0)
                return kTruncated;
            break;
        }
        // Receive returns failures as negated Result codes, so turning the sign gives the code for
        // the caller.
        if (n < 0)
            return int(-n);
        if (n == 0)
            break;
        // A piece ends at its first zero byte.
        const char* end = static_cast<const char*>(std::memchr(buffer, 0, size_t(n)));
        response.append(buffer, end ? end - buffer : n);
        // A response that announces its length ends there, whether or not the server closes.
        const qint64 length = AnnouncedLength(response);
        // The limit counts header and body together. With a 200-byte header, an announced length
        // of 1048376 just fits and 1048377 is refused before the body has arrived. Subtracting
        // from the limit, rather than adding to the length, keeps a huge announced number from
        // overflowing.
        if (response.size() > kMaxResponseBytes
            || (length >= 0 && length > kMaxResponseBytes - (response.indexOf("\r\n\r\n") + 4)))
            return kTooLarge;
        if (length >= 0 && response.size() - (response.indexOf("\r\n\r\n") + 4) >= length)
            break;
    }
    return SplitResponse(response, headerText, bodyText);
}

qint64 CHTTPSocket::AnnouncedLength(const QByteArray& response)
{
    const qsizetype blank = response.indexOf("\r\n\r\n");
    // Until the empty line has arrived the length counts as unknown, so a half-received number is
    // never used.
    if (blank < 0)
        return -1;
    for (const QByteArray& line : response.left(blank).split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.toLower().startsWith("content-length:")) {
            bool ok = false;
            // 15 is the length of "content-length:". A value that is negative or not a number is
            // passed over and the search goes on, so the first usable one counts.
            const qint64 length = trimmed.mid(15).trimmed().toLongLong(&ok);
            if (ok && length >= 0)
                return length;
        }
    }
    return -1;
}

int CHTTPSocket::SplitResponse(const QByteArray& response, QString* headerText, QString* bodyText)
{
    const qsizetype blank = response.indexOf("\r\n\r\n");
    // The 4 keeps the empty line with the header, and the body starts right behind it.
    const QByteArray header = blank < 0 ? response : response.left(blank + 4);
    QByteArray body = blank < 0 ? QByteArray() : response.mid(blank + 4);
    // A body shorter than the length the header announces was cut short; past it, the rest is
    // not the body's.
    const qint64 length = AnnouncedLength(response);
    // With a length of 10 and 7 bytes of body the result is kTruncated and neither text is set;
    // with 12 bytes the last 2 are dropped below.
    if (length >= 0 && body.size() < length)
        return kTruncated;
    if (length >= 0)
        body.truncate(length);
    if (response.size() >= 4) {
        if (headerText)
            *headerText = QString::fromUtf8(header);
        if (bodyText)
            *bodyText = QString::fromUtf8(body);
    }
    return kOk;
}
