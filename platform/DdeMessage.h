#pragma once
// One message of a DDE conversation over a local socket, and its byte form.
//
// On the wire a message is a 32-bit big-endian length of the body, then the body: kind (8 bits),
// transaction id, format and value (32 bits each, big-endian), then three byte strings, each a
// 32-bit length and its bytes: `first` (the service or the item), `second` (the topic) and
// `data`. Names travel as UTF-8. Decode checks every length against the bytes that came before
// it looks further, and refuses a body above kMaxBody, so a peer cannot make it read past the
// buffer or allocate what it claims.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace platform {

class DdeMessage
{
public:
    enum Kind : std::uint8_t {
        // Client to server.
        Connect = 1,        // first = service, second = topic
        Execute = 2,        // format, data
        Poke = 3,           // first = item, format, data
        Request = 4,        // first = item, format
        AdviseStart = 5,    // first = item, format
        AdviseStop = 6,     // first = item, format
        // Server to client.
        Reply = 16,         // value = result; value 1 with data for a request that gave data
        Advise = 17,        // first = item, second = topic, format, data
    };
    enum class State { Complete, Incomplete, Invalid };

    // The largest body taken (a screen's text is a few kilobytes).
    static constexpr std::uint32_t kMaxBody = 4 * 1024 * 1024;

    std::uint8_t kind = 0;
    std::uint32_t id = 0;
    std::uint32_t format = 0;
    std::uint32_t value = 0;
    QByteArray first;
    QByteArray second;
    QByteArray data;

    QByteArray Encode() const;
    // Decodes the message at the start of `bytes`; on Complete, `used` is its size on the wire.
    static State Decode(const QByteArray& bytes, DdeMessage& message, qsizetype& used);

    static QByteArray Name(const QString& text) { return text.toUtf8(); }
    static QString Name(const QByteArray& bytes) { return QString::fromUtf8(bytes); }
};

} // namespace platform
