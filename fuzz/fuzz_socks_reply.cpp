// The socket's reading of SOCKS proxy replies, against a fake proxy on loopback that sends the
// fuzzer's bytes. The first byte chooses SOCKS4, SOCKS4a, SOCKS5, or SOCKS5 with credentials;
// the second the size of the pieces the bytes are sent in (each piece is read by the socket before
// the next is sent); the rest is what the proxy sends before it closes.
//
// A model of the replies (SOCKS4: 8 bytes, granted with 90; SOCKS5 as RFC 1928 and RFC 1929 lay
// it out) says how the step ends, and the socket must agree: a grant is told once and hands the
// owner exactly the bytes behind the reply; a refusal is told once, with the reply's code, and no
// byte of the proxy reaches the owner after it; an unfinished reply tells neither.
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzSupport.h"

#include "common/CMSocket.h"
#include "platform/CommandTarget.h"
#include "platform/MessagePump.h"
#include "testsupport/LoopbackFarEnd.h"

#include <QStringList>

#include <sys/socket.h>
#include <vector>

namespace {

constexpr std::uint32_t kDeadlineMs = 5000;

struct Outcome {
    enum Kind { Pending, Granted, Refused } kind = Pending;
    qsizetype replyLength = 0; // Granted: the bytes the reply takes
    int value = 0;             // Refused: the code told
};

Outcome socks4(const QByteArray& stream)
{
    if (stream.size() < 8)
        return {};
    const int status = static_cast<unsigned char>(stream[1]);
    if (status == 90)
        return {Outcome::Granted, 8};
    return {Outcome::Refused, 0, status};
}

Outcome socks5(const QByteArray& stream, bool credentials)
{
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(stream[i]); };
    qsizetype position = 0;
    if (stream.size() < 2)
        return {};
    if (at(0) != 5)
        return {Outcome::Refused, 0, Socks5BadReply};
    const int method = at(1);
    if (method != 0 && !(method == 2 && credentials))
        return {Outcome::Refused, 0, Socks5NoAcceptableMethod};
    position = 2;
    if (method == 2) {
        // RFC 1929: version, status.
        if (stream.size() < position + 2)
            return {};
        if (at(position + 1) != 0)
            return {Outcome::Refused, 0, Socks5AuthenticationFailed + at(position + 1)};
        position += 2;
    }
    // VER REP RSV ATYP ADDR PORT
    if (stream.size() < position + 2)
        return {};
    if (at(position) != 5)
        return {Outcome::Refused, 0, Socks5BadReply};
    if (at(position + 1) != 0)
        return {Outcome::Refused, 0, at(position + 1)};
    if (stream.size() < position + 5)
        return {};
    qsizetype length = 0;
    switch (at(position + 3)) {
    case 1:
        length = 10;
        break;
    case 3:
        length = 7 + at(position + 4);
        break;
    case 4:
        length = 22;
        break;
    default:
        return {Outcome::Refused, 0, Socks5BadReply};
    }
    if (stream.size() < position + length)
        return {};
    return {Outcome::Granted, position + length};
}

// The socket's owner: records the notifications and takes the data as a session would.
class Owner : public platform::CommandTarget
{
public:
    bool onCommand(std::uint32_t, int code, void* extra) override
    {
        if (code != platform::kCommandNotify || !extra)
            return false;
        const auto& notification = *static_cast<const SocketNotification*>(extra);
        events.push_back(notification);
        if (notification.code == SocketEventConnected && notification.value == 0)
            ++granted;
        if (notification.code == SocketEventSocksRefused) {
            ++refused;
            refusedValue = notification.value;
        }
        if (notification.code == SocketEventData) {
            QByteArray bytes;
            notification.socket->TakeReceiveBuffer(bytes);
            if (refused > 0)
                afterRefusal += bytes;
            else if (granted > 0)
                data += bytes;
        }
        if (notification.code == SocketEventClosed || notification.code == SocketEventError)
            ended = true;
        return true;
    }

    // "code:value ..." of every notification, for the failure message.
    QString trace() const
    {
        QStringList items;
        for (const SocketNotification& event : events)
            items.append(QStringLiteral("%1:%2").arg(event.code).arg(event.value));
        return QStringLiteral("events ") + items.join(u' ');
    }

    std::vector<SocketNotification> events;
    int granted = 0;
    int refused = 0;
    int refusedValue = 0;
    QByteArray data;
    QByteArray afterRefusal;
    bool ended = false;
};

// Waits until the socket has read everything the proxy sent so far.
void waitUntilRead(CMSocket& socket)
{
    const bool read = platform::pumpUntil(
        [&] {
            std::uint32_t readable = 0;
            return socket.handle() < 0 || !socket.readableBytes(readable) || readable == 0;
        },
        kDeadlineMs);
    FUZZ_CHECK_MSG(read, QStringLiteral("the socket stopped reading"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUp();
    fuzz::FuzzInput input(data, size);
    const unsigned mode = input.below(4);
    const int piece = 1 + input.byte();
    const QByteArray stream = input.rest(1024);

    static constexpr SocksKind kKinds[] = {Socks4, Socks4a, Socks5, Socks5};
    const SocksKind kind = kKinds[mode];
    const bool credentials = mode == 3;
    const Outcome expected = kind == Socks5 ? socks5(stream, credentials) : socks4(stream);

    LoopbackFarEnd proxy;
    Owner owner;
    auto socket = std::make_unique<CMSocket>(&owner, ID_SOCKET_EVENT);
    socket->SetSocksProxy(kind, QStringLiteral("127.0.0.1"), int(proxy.port()),
                          credentials ? QStringLiteral("user") : QString(),
                          credentials ? QStringLiteral("secret") : QString());
    FUZZ_CHECK(socket->CreateSocket(false, proxy.port(), QStringLiteral("127.0.0.1"), SOCK_STREAM,
                                    platform::FD_ALL_EVENTS));
    FUZZ_CHECK(socket->Connect(QStringLiteral("127.0.0.1"), 23));
    FUZZ_CHECK(proxy.accept());
    FUZZ_CHECK(platform::pumpUntil(
        [&] { return socket->State() == SocketStateSocksWait || owner.ended; }, kDeadlineMs));

    for (qsizetype at = 0; at < stream.size(); at += piece) {
        proxy.writeHandedOn(stream.mid(at, piece));
        waitUntilRead(*socket);
    }
    proxy.close();
    FUZZ_CHECK_MSG(platform::pumpUntil([&] { return owner.ended; }, kDeadlineMs),
                   QStringLiteral("no close after the proxy closed"));

    switch (expected.kind) {
    case Outcome::Pending:
        FUZZ_CHECK_MSG(owner.granted == 0 && owner.refused == 0, owner.trace());
        break;
    case Outcome::Granted:
        FUZZ_CHECK_MSG(owner.granted == 1 && owner.refused == 0, owner.trace());
        FUZZ_CHECK_MSG(owner.data == stream.mid(expected.replyLength),
                       QString::fromLatin1(owner.data.toHex(' ')));
        break;
    case Outcome::Refused:
        FUZZ_CHECK_MSG(owner.granted == 0 && owner.refused == 1, owner.trace());
        FUZZ_CHECK_MSG(owner.refusedValue == expected.value,
                       owner.trace() + QStringLiteral(", expected %1").arg(expected.value));
        FUZZ_CHECK_MSG(owner.afterRefusal.isEmpty(),
                       QStringLiteral("the owner was handed %1 bytes of the proxy after the refusal")
                           .arg(owner.afterRefusal.size()));
        FUZZ_CHECK(socket->ReceivedCount() == 0);
        break;
    }
    socket->CloseConnection(true);
    return 0;
}
