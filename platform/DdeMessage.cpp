/*
 * Turns one message into length-prefixed bytes and back. Encode builds the body first, since its
 * size has to go in front of it, while Decode reads from the start of a stream buffer that may
 * hold part of a message or several. The caller is to remove the reported number of bytes on
 * Complete, wait for more on Incomplete and give up on Invalid.
 */
#include "platform/DdeMessage.h"

#include <QtEndian>

namespace platform {

namespace {

void appendNumber(QByteArray& out, std::uint32_t value)
{
    char bytes[4];
    qToBigEndian<std::uint32_t>(value, bytes);
    out.append(bytes, 4);
}

void appendBytes(QByteArray& out, const QByteArray& bytes)
{
    appendNumber(out, std::uint32_t(bytes.size()));
    out.append(bytes);
}

} // namespace

QByteArray DdeMessage::Encode() const
{
    QByteArray body;
    body.append(char(kind));
    appendNumber(body, id);
    appendNumber(body, format);
    appendNumber(body, value);
    appendBytes(body, first);
    appendBytes(body, second);
    appendBytes(body, data);
    QByteArray out;
    appendNumber(out, std::uint32_t(body.size()));
    out.append(body);
    return out;
}

DdeMessage::State DdeMessage::Decode(const QByteArray& bytes, DdeMessage& message, qsizetype& used)
{
    used = 0;
    if (bytes.size() < 4)
        return State::Incomplete;
    const std::uint32_t bodySize = qFromBigEndian<std::uint32_t>(bytes.constData());
    // kind, three numbers, three lengths
    constexpr std::uint32_t kFixed = 1 + 3 * 4 + 3 * 4;
    // Tested before waiting for the body, so a bad length is refused after four bytes. The least
    // is 1 + 12 + 12 = 25, which also lets the kind and the three numbers be read below without
    // further checks.
    if (bodySize < kFixed || bodySize > kMaxBody)
        return State::Invalid;
    if (std::uint64_t(bytes.size()) - 4 < bodySize)
        return State::Incomplete;

    const char* body = bytes.constData() + 4;
    std::uint32_t at = 0;
    const auto number = [&] {
        const std::uint32_t value = qFromBigEndian<std::uint32_t>(body + at);
        at += 4;
        return value;
    };
    const auto string = [&](QByteArray& out) {
        if (bodySize - at < 4)
            return false;
        const std::uint32_t length = number();
        if (length > bodySize - at)
            return false;
        out = QByteArray(body + at, qsizetype(length));
        at += length;
        return true;
    };
    message.kind = std::uint8_t(body[0]);
    at = 1;
    message.id = number();
    message.format = number();
    message.value = number();
    // Bytes left over after the third string make the message invalid, as does a length beyond the
    // body; `message` may then be partly filled.
    if (!string(message.first) || !string(message.second) || !string(message.data)
        || at != bodySize)
        return State::Invalid;
    used = qsizetype(bodySize) + 4;
    return State::Complete;
}

} // namespace platform
