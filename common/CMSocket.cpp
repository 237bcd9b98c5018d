#include "common/CMSocket.h"

#include "common/AsyncSocketBio.h"
#include "common/NumberText.h"
#include "platform/CommandTarget.h"
#include "platform/MessagePump.h"
#include "platform/SocketError.h"

#include <QTimer>
#include <QUrl>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

using platform::lastSocketError;
using platform::setLastSocketError;

namespace {

constexpr long kReadWriteClose = platform::FD_READ | platform::FD_WRITE | platform::FD_CLOSE;

// The longest one wait of the TLS handshake for the socket lasts before the time limit is looked
// at again.
constexpr int kHandshakeSliceMs = 100;

std::uint32_t g_tlsHandshakeLimitMs = CMSocket::kDefaultTlsHandshakeLimitMs;

// An optional sign, digits and at most one point: a number, which the resolver takes as a
// numeric address rather than a name to look up.
bool isPlainDecimal(const QString& text)
{
    return IsDecimalNumber(text, true)
        && std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// The host's name as a TLS client sends it for SNI: its ASCII form; empty for an IPv4 or IPv6
// address (with or without brackets) and for a name the extension cannot carry.
QByteArray ServerNameOf(const QString& host)
{
    QString name = host;
    if (name.size() > 2 && name.startsWith(u'[') && name.endsWith(u']'))
        name = name.mid(1, name.size() - 2);
    const QByteArray text = name.toUtf8();
    in_addr v4{};
    in6_addr v6{};
    if (text.isEmpty() || ::inet_pton(AF_INET, text.constData(), &v4) == 1
        || ::inet_pton(AF_INET6, text.constData(), &v6) == 1)
        return {};
    QByteArray ascii = QUrl::toAce(name);
    if (ascii.isEmpty())
        ascii = text;
    if (ascii.endsWith('.'))
        ascii.chop(1);
    if (ascii.isEmpty() || ascii.size() > 255 || ascii.contains('\0'))
        return {};
    return ascii;
}

} // namespace

CMSocket::CMSocket(platform::CommandTarget* owner, std::uint32_t notifyId)
    : m_owner(owner), m_notifyId(notifyId), m_alive(std::make_shared<bool>(true))
{
}

CMSocket::~CMSocket()
{
    *m_alive = false;
    // A handshake still waiting ends with the socket, its caller untold.
    m_handshake.reset();
    if (handle() != platform::kInvalidSocket)
        CMSocket::CloseConnection(true);
    FreeTls();
    if (m_addresses)
        ::freeaddrinfo(m_addresses);
}

void CMSocket::SetOwner(platform::CommandTarget* owner, std::uint32_t notifyId)
{
    m_owner = owner;
    m_notifyId = notifyId;
}

void CMSocket::SetSocksProxy(int kind, const QString& proxyHost, int proxyPort,
                             const QString& userId, const QString& password)
{
    m_socksKind = static_cast<SocksKind>(kind);
    if (kind == SocksNone)
        return;
    m_socksHost = proxyHost;
    m_socksPort = proxyPort;
    m_socksUserId = userId;
    m_socksPassword = password;
}

bool CMSocket::CreateSocket(bool ipv6, unsigned port, const QString& address, int socketType,
                            long events)
{
    // A failed resolution must not leave an earlier target for Connect to dial.
    if (m_addresses) {
        ::freeaddrinfo(m_addresses);
        m_addresses = nullptr;
    }

    addrinfo hints{};
    hints.ai_family = ipv6 ? AF_INET6 : AF_INET;
    hints.ai_socktype = socketType;
    hints.ai_protocol = IPPROTO_TCP;
    if (address.isEmpty() || isPlainDecimal(address) || address.contains(u':'))
        hints.ai_flags |= AI_NUMERICHOST;
    const QByteArray node = address.toUtf8();
    const QByteArray service = QByteArray::number(port);
    addrinfo* list = nullptr;
    const int result = ::getaddrinfo(address.isEmpty() ? nullptr : node.constData(),
                                     service.constData(), &hints, &list);
    const int savedErrno = errno;
    if (result != 0) {
        setLastSocketError(platform::socketErrorFromAddrInfo(result, savedErrno));
        return false;
    }
    if (!list) {
        setLastSocketError(platform::WSAEINVAL);
        return false;
    }
    m_addresses = list;

    if (!createFamily(list->ai_family, list->ai_socktype, list->ai_protocol, events))
        return false;
    if (address.isEmpty() && !bind(list->ai_addr, list->ai_addrlen)) {
        const int error = lastSocketError();
        CloseConnection(false);
        setLastSocketError(error);
        return false;
    }
    return true;
}

bool CMSocket::Connect(const QString& host, int port)
{
    m_host = host;
    m_port = port;
    if (m_addresses)
        return ConnectHelper(m_addresses->ai_addr, m_addresses->ai_addrlen);

    const bool viaProxy = UsesSocksProxy();
    const QString& name = viaProxy ? m_socksHost : host;
    const int namePort = viaProxy ? m_socksPort : port;
    if (namePort < 0 || namePort > 0xFFFF) {
        setLastSocketError(platform::WSAEINVAL);
        return false;
    }
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<std::uint16_t>(namePort));
    if (!platform::AsyncSocket::lookUpIPv4(name.toUtf8(), remote.sin_addr))
        return false;
    return ConnectHelper(reinterpret_cast<const sockaddr*>(&remote), sizeof remote);
}

bool CMSocket::ConnectHelper(const sockaddr* address, unsigned length)
{
    m_state = SocketStateConnecting;
    if (!NotifyAndCheck(SocketEventConnecting, 0, false))
        return false;
    select(platform::FD_CONNECT);
    if (connect(address, length)) {
        onConnect(0);
        return true;
    }
    return lastSocketError() == platform::WSAEWOULDBLOCK;
}

bool CMSocket::StartListening(int backlog)
{
    select(platform::FD_ACCEPT);
    if (!listen(backlog))
        return false;
    m_state = SocketStateListening;
    return true;
}

void CMSocket::onConnect(int error)
{
    if (error != 0) {
        m_state = SocketStateIdle;
        Notify(SocketEventConnected, error, false);
        return;
    }
    select(kReadWriteClose);
    if (UsesSocksProxy()) {
        m_state = SocketStateSocksWait;
        m_socksStage = m_socksKind == Socks5 ? SocksStage::Method : SocksStage::Reply;
        if (!NotifyAndCheck(SocketEventSocksConnected, 0, true))
            return;
        if (m_socksKind == Socks5)
            SendSocks5Greeting();
        else
            SendSocksRequest();
        return;
    }
    m_state = SocketStateConnected;
    Notify(SocketEventConnected, 0, true);
}

void CMSocket::SendData(const char* bytes, int count)
{
    if (bytes && count > 0)
        m_sendQueue.append(bytes, count);
    FlushSendQueue();
}

void CMSocket::SendString(const QByteArray& text)
{
    SendData(text.constData(), static_cast<int>(text.size()));
}

void CMSocket::FlushSendQueue()
{
    // While the peer's certificate waits for a verdict nothing goes to the peer: it may be
    // rejected, and a timer or macro running meanwhile could be typing a password.
    if (m_state == SocketStateIdle || m_sendQueue.isEmpty() || m_verifyingPeer || m_handshake)
        return;
    int sent = 0;
    int error = 0;
    if (m_tls) {
        ERR_clear_error();
        setLastSocketError(0);
        const int result =
            SSL_write(m_tls, m_sendQueue.constData(), static_cast<int>(m_sendQueue.size()));
        const int errorClass = SSL_get_error(m_tls, result);
        if (errorClass == SSL_ERROR_NONE)
            sent = result;
        else if ((errorClass == SSL_ERROR_WANT_READ || errorClass == SSL_ERROR_WANT_WRITE)
                 && lastSocketError() == platform::WSAEWOULDBLOCK)
            error = platform::WSAEWOULDBLOCK;
        else
            error = errorClass;
    } else {
        const int result = send(m_sendQueue.constData(), static_cast<int>(m_sendQueue.size()));
        if (result < 0)
            error = lastSocketError();
        else
            sent = result;
    }
    if (error != 0) {
        // The queue stays: the next write notification tries again.
        if (error != platform::WSAEWOULDBLOCK && error != platform::WSAEINPROGRESS)
            Notify(SocketEventError, error, false);
        return;
    }
    m_sendQueue.remove(0, sent);
    if (m_sendQueue.isEmpty())
        m_sendQueue = QByteArray();
}

void CMSocket::onSend(int error)
{
    if (m_handshake) {
        StepTlsConnect();
        return;
    }
    if (!m_sendQueue.isEmpty())
        FlushSendQueue();
    else
        Notify(SocketEventReadyToSend, error, false);
}

int CMSocket::TakeReceiveBuffer(QByteArray& bytes)
{
    bytes = std::move(m_received);
    m_received = QByteArray();
    return static_cast<int>(bytes.size());
}

int CMSocket::ReadReceived(char* destination, int count)
{
    if (!destination || count <= 0 || m_received.isEmpty())
        return 0;
    const int moved = std::min(count, static_cast<int>(m_received.size()));
    std::memcpy(destination, m_received.constData(), static_cast<std::size_t>(moved));
    m_received.remove(0, moved);
    if (m_received.isEmpty())
        m_received = QByteArray();
    return moved;
}

int CMSocket::ReadAllAsString(QByteArray& text)
{
    return TakeReceiveBuffer(text);
}

int CMSocket::ReadPlain(QByteArray& block)
{
    constexpr int kReadChunk = 64 * 1024;
    int got = 0;
    for (;;) {
        block.resize(got + kReadChunk);
        const int count = receive(block.data() + got, kReadChunk);
        if (count <= 0 && got == 0)
            return count;
        // What came is read; a close or an error behind it shows at the next notification.
        if (count > 0)
            got += count;
        if (count < kReadChunk)
            break;
    }
    block.truncate(got);
    return got;
}

// Reads what the socket reported, decrypted. The raw bytes may hold only part of a record, so
// the size of a read that the TLS layer could not complete is carried over into the next one;
// a record with more plaintext than one read takes is drained by further passes.
int CMSocket::ReadTls(QByteArray& block, std::uint32_t readable)
{
    const int size = static_cast<int>(readable) + m_tlsReadCarry;
    m_tlsReadCarry = 0;
    block.resize(size);
    int got = 0;
    int error = 0;
    bool failed = false;
    m_tlsReadFailure.clear();
    for (;;) {
        ERR_clear_error();
        setLastSocketError(0);
        const int result = SSL_read(m_tls, block.data() + got, size);
        const int errorClass = SSL_get_error(m_tls, result);
        error = lastSocketError();
        if (errorClass == SSL_ERROR_NONE) {
            got += result;
            if (SSL_pending(m_tls) == 0)
                break;
            block.resize(got + size);
            continue;
        }
        if (errorClass == SSL_ERROR_WANT_READ || errorClass == SSL_ERROR_WANT_WRITE) {
            m_tlsReadCarry = std::max(0, size - got);
            break;
        }
        if (errorClass != SSL_ERROR_ZERO_RETURN && got == 0) {
            failed = true;
            error = errorClass;
            const unsigned long reason = ERR_peek_last_error();
            const char* reasonText = reason != 0 ? ERR_reason_error_string(reason) : nullptr;
            if (errorClass == SSL_ERROR_SSL && reasonText)
                m_tlsReadFailure = QString::fromUtf8(reasonText);
        }
        break;
    }
    if (handle() != platform::kInvalidSocket)
        select(kReadWriteClose);
    setLastSocketError(error);
    if (failed)
        return -1;
    block.truncate(got);
    return got;
}

QByteArray& CMSocket::ReadBlock()
{
    // Bytes of the last read that the owner still holds keep that block; this read gets another.
    if (!m_readBlock.isDetached())
        m_readBlock = QByteArray();
    return m_readBlock;
}

void CMSocket::onReceive(int error)
{
    if (m_handshake) {
        StepTlsConnect();
        return;
    }
    QByteArray& block = ReadBlock();
    int count = 0;
    if (m_tls) {
        std::uint32_t readable = 0;
        if (!readableBytes(readable) || readable == 0)
            return;
        count = ReadTls(block, readable);
        if (count < 0) {
            Notify(SocketEventError, lastSocketError(), false);
            return;
        }
    } else {
        count = ReadPlain(block);
        if (count < 0) {
            // Woken with nothing to read; else the reset or failure that ends the connection.
            if (lastSocketError() != platform::WSAEWOULDBLOCK)
                onClose(lastSocketError());
            return;
        }
    }
    if (count == 0) {
        if (m_tls) {
            // Only a record's fragment or a handshake message came: the TLS layer waits for more.
            if (lastSocketError() == platform::WSAEWOULDBLOCK)
                return;
            ERR_clear_error();
            SSL_shutdown(m_tls);
        }
        onClose(0);
        return;
    }

    // An empty receive buffer shares the block (the owner takes it without a copy); a block
    // grown by a long burst goes with those bytes rather than stay with the socket.
    m_received.append(block);
    if (block.capacity() > kKeptReadBlock)
        block = QByteArray();
    if (m_state != SocketStateSocksWait) {
        Notify(SocketEventData, error, true);
        return;
    }
    if (m_socksKind == Socks5)
        ReadSocks5Reply(error);
    else
        ReadSocks4Reply(error);
}

void CMSocket::onClose(int error)
{
    if (m_state == SocketStateIdle)
        return;
    if (m_handshake && !m_handshake->checking) {
        // The peer went during the handshake: its failure is the caller's to report and close.
        setLastSocketError(error != 0 ? error : platform::WSAECONNRESET);
        FinishTlsConnect(SSL_ERROR_SYSCALL);
        return;
    }
    // The owner takes the rest before it hears of the close.
    if (error == 0 && !m_received.isEmpty()
        && !NotifyAndCheck(SocketEventData, 0, true))
        return;
    if (handle() != platform::kInvalidSocket)
        select(0);
    m_state = SocketStateIdle;
    Notify(SocketEventClosed, error, false);
}

void CMSocket::onAccept(int error)
{
    if (error != 0) {
        Notify(SocketEventAccepted, error, false);
        return;
    }
    PurgeAcceptedSockets();
    auto connection = std::make_unique<CMSocket>(nullptr, 0);
    if (!accept(*connection)) {
        const int acceptError = lastSocketError();
        connection.reset();
        Notify(SocketEventError, acceptError, false);
        return;
    }
    connection->select(kReadWriteClose);
    connection->m_state = SocketStateConnected;
    const int connectionHandle = connection->handle();
    m_accepted.push_back(std::move(connection));
    Notify(SocketEventAccepted, connectionHandle, false);
}

std::unique_ptr<CMSocket> CMSocket::TakeAcceptedSocket(int handle)
{
    const auto found = std::find_if(m_accepted.begin(), m_accepted.end(),
                                    [handle](const auto& socket) {
                                        return socket->handle() == handle;
                                    });
    if (found == m_accepted.end())
        return nullptr;
    std::unique_ptr<CMSocket> socket = std::move(*found);
    m_accepted.erase(found);
    return socket;
}

// Connections that nobody took and whose peer has gone are of no use to anyone.
void CMSocket::PurgeAcceptedSockets()
{
    std::erase_if(m_accepted,
                  [](const auto& socket) { return socket->State() == SocketStateIdle; });
}

int CMSocket::TlsConnect(SSL_CTX* context)
{
    return TlsHandshake(context, true);
}

int CMSocket::TlsAccept(SSL_CTX* context)
{
    return TlsHandshake(context, false);
}

bool CMSocket::AttachTls(SSL_CTX* context, bool client)
{
    FreeTls();
    m_tlsContext = context;
    m_tls = context ? SSL_new(context) : nullptr;
    if (!m_tls)
        return false;
    // The TLS session reads and writes through the socket's own receive and send, not the bare
    // descriptor (see AsyncSocketBio.h).
    BIO* bio = NewAsyncSocketBio(*this);
    if (!bio)
        return false;
    SSL_set_bio(m_tls, bio, bio);
    // The send queue may grow and move between a write that blocked and its retry.
    SSL_set_mode(m_tls, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (client) {
        // Servers that choose their certificate by name are told the host's name (SNI); an
        // address names no server.
        const QByteArray name = ServerNameOf(m_host);
        if (!name.isEmpty())
            SSL_set_tlsext_host_name(m_tls, name.constData());
        SSL_set_connect_state(m_tls);
    } else
        SSL_set_accept_state(m_tls);
    return true;
}

int CMSocket::TlsHandshake(SSL_CTX* context, bool client)
{
    if (!AttachTls(context, client))
        return SSL_ERROR_SSL;
    const std::uint32_t start = platform::tickCount();
    const std::uint32_t limit = g_tlsHandshakeLimitMs;
    for (;;) {
        ERR_clear_error();
        setLastSocketError(0);
        const int result = client ? SSL_connect(m_tls) : SSL_accept(m_tls);
        const int errorClass = SSL_get_error(m_tls, result);
        if (errorClass == SSL_ERROR_NONE)
            break;
        if (errorClass != SSL_ERROR_WANT_READ && errorClass != SSL_ERROR_WANT_WRITE)
            return errorClass;
        const std::uint32_t elapsed = platform::tickCount() - start;
        if (elapsed >= limit)
            return errorClass;
        // Waits for the socket only: no message is pumped while the handshake runs.
        pollfd wanted{};
        wanted.fd = handle();
        wanted.events = errorClass == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT;
        ::poll(&wanted, 1, static_cast<int>(std::min<std::uint32_t>(limit - elapsed,
                                                                      kHandshakeSliceMs)));
    }

    if (!client)
        return OnTlsAccepted(m_tls);
    return CheckPeer(m_alive);
}

int CMSocket::CheckPeer(const std::shared_ptr<bool>& alive)
{
    select(0);
    m_verifyingPeer = true;
    const int result = VerifyPeerCertificate(m_tls);
    if (!*alive)
        return result;
    m_verifyingPeer = false;
    // What was queued meanwhile goes only to a peer that was accepted.
    if (result != 0)
        m_sendQueue.clear();
    if (handle() != platform::kInvalidSocket) {
        select(kReadWriteClose);
        if (result == 0)
            FlushSendQueue();
    }
    return result;
}

void CMSocket::StartTlsConnect(SSL_CTX* context, std::function<void(int result)> done)
{
    m_handshake = std::make_unique<PendingHandshake>();
    m_handshake->done = std::move(done);
    if (!AttachTls(context, true)) {
        FinishTlsConnect(SSL_ERROR_SSL);
        return;
    }
    if (!m_handshakeTimer) {
        m_handshakeTimer.reset(new QTimer);
        m_handshakeTimer->setSingleShot(true);
        QObject::connect(m_handshakeTimer.get(), &QTimer::timeout, m_handshakeTimer.get(), [this] {
            if (!m_handshake || m_handshake->checking)
                return;
            setLastSocketError(platform::WSAETIMEDOUT);
            FinishTlsConnect(m_handshake->lastClass);
        });
    }
    m_handshakeTimer->start(static_cast<int>(std::min<std::uint32_t>(g_tlsHandshakeLimitMs,
                                                                       0x7FFFFFFF)));
    if (handle() != platform::kInvalidSocket)
        select(kReadWriteClose);
    StepTlsConnect();
}

void CMSocket::StepTlsConnect()
{
    if (!m_handshake || m_handshake->checking || !m_tls)
        return;
    ERR_clear_error();
    setLastSocketError(0);
    const int errorClass = SSL_get_error(m_tls, SSL_connect(m_tls));
    if (errorClass == SSL_ERROR_WANT_READ || errorClass == SSL_ERROR_WANT_WRITE) {
        // The socket's next readiness steps on; the timer ends a peer that does not answer.
        m_handshake->lastClass = errorClass;
        return;
    }
    if (errorClass != SSL_ERROR_NONE) {
        FinishTlsConnect(errorClass);
        return;
    }
    // The certificate dialog may run a modal loop: the timer must not end the handshake then.
    m_handshake->checking = true;
    m_handshakeTimer->stop();
    const auto alive = m_alive;
    const int result = CheckPeer(alive);
    if (!*alive)
        return;
    FinishTlsConnect(result);
}

void CMSocket::FinishTlsConnect(int result)
{
    if (!m_handshake)
        return;
    const int socketError = lastSocketError();
    if (m_handshakeTimer)
        m_handshakeTimer->stop();
    const std::unique_ptr<PendingHandshake> ended = std::move(m_handshake);
    // What was queued meanwhile goes out over the secured connection, and never over one that
    // failed to secure.
    if (result != 0) {
        m_sendQueue.clear();
    } else if (m_state == SocketStateConnected) {
        const auto alive = m_alive;
        FlushSendQueue();
        if (!*alive)
            return;
    }
    setLastSocketError(socketError);
    // The caller may close or delete the socket: nothing of it is touched afterwards.
    if (ended->done)
        ended->done(result);
}

void CMSocket::SetTlsHandshakeLimit(std::uint32_t milliseconds)
{
    g_tlsHandshakeLimitMs = milliseconds;
}

std::uint32_t CMSocket::TlsHandshakeLimit()
{
    return g_tlsHandshakeLimitMs;
}

int CMSocket::OnTlsAccepted(SSL*)
{
    return 0;
}

int CMSocket::VerifyPeerCertificate(SSL*)
{
    return 0;
}

void CMSocket::CloseConnection(bool immediate)
{
    if (!immediate) {
        // Pump so that other connections go on; while our close-notify is out and the peer's
        // has not come, pump again. A peer that never answers is not waited for beyond the
        // limit.
        auto alive = m_alive;
        const std::uint32_t start = platform::tickCount();
        for (;;) {
            PumpMessages();
            if (!*alive)
                return;
            if (!m_tls || m_state != SocketStateConnected)
                break;
            ERR_clear_error();
            if (SSL_shutdown(m_tls) != 0)
                break;
            if (platform::tickCount() - start >= kCloseNotifyLimitMs)
                break;
        }
    }
    m_received = QByteArray();
    m_readBlock = QByteArray();
    m_sendQueue = QByteArray();
    m_state = SocketStateIdle;
    // A handshake waiting for the peer is abandoned; one whose certificate is being judged
    // ends when the judgement returns, on a socket without TLS session.
    std::unique_ptr<PendingHandshake> abandoned;
    if (m_handshake && !m_handshake->checking)
        abandoned = std::move(m_handshake);
    if (m_tls) {
        ERR_clear_error();
        if (SSL_is_init_finished(m_tls) && handle() != platform::kInvalidSocket)
            SSL_shutdown(m_tls);
        FreeTls();
        ERR_clear_error();
    }
    if (handle() != platform::kInvalidSocket) {
        select(0);
        close();
    }
    if (abandoned) {
        if (m_handshakeTimer)
            m_handshakeTimer->stop();
        if (abandoned->done)
            abandoned->done(kTlsHandshakeAbandoned);
    }
}

void CMSocket::LaterDelete::operator()(QTimer* timer) const
{
    timer->stop();
    timer->deleteLater();
}

void CMSocket::FreeTls()
{
    if (m_tls)
        SSL_free(m_tls);
    m_tls = nullptr;
    m_tlsContext = nullptr;
    m_tlsReadCarry = 0;
}

void CMSocket::PumpMessages()
{
    platform::pumpMessages();
}

void CMSocket::Notify(int code, int value, bool suspend)
{
    if (!m_owner)
        return;
    SocketNotification notification{this, code, value};
    const bool suspended = suspend && handle() != platform::kInvalidSocket;
    if (suspended)
        select(0);
    auto alive = m_alive;
    m_owner->onCommand(m_notifyId, platform::kCommandNotify, &notification);
    if (!*alive)
        return;
    // Back on, unless the owner closed the socket or chose other events (a new connect, a TLS
    // handshake) meanwhile.
    if (suspended && handle() != platform::kInvalidSocket && selectedEvents() == 0)
        select(kReadWriteClose);
}

bool CMSocket::NotifyAndCheck(int code, int value, bool suspend)
{
    auto alive = m_alive;
    Notify(code, value, suspend);
    return *alive;
}
