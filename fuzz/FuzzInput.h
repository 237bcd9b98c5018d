#pragma once
// Takes the fuzzer's bytes apart: small numbers that steer a target (a mode, a piece size) from
// the front, the rest as the data under test. Past the end every number reads as 0.

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace fuzz {

class FuzzInput
{
public:
    FuzzInput(const std::uint8_t* data, std::size_t size)
        : m_bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
    {
    }

    bool empty() const { return m_position >= m_bytes.size(); }
    qsizetype remaining() const { return m_bytes.size() - m_position; }

    std::uint8_t byte()
    {
        return empty() ? 0 : static_cast<std::uint8_t>(m_bytes[m_position++]);
    }
    // A number from 0 to limit - 1 (limit > 0).
    unsigned below(unsigned limit) { return byte() % limit; }
    // Up to count bytes.
    QByteArray take(qsizetype count)
    {
        const QByteArray part = m_bytes.mid(m_position, count);
        m_position += part.size();
        return part;
    }
    // Everything not taken yet, at most limit bytes.
    QByteArray rest(qsizetype limit = -1)
    {
        return take(limit < 0 ? remaining() : limit);
    }

private:
    QByteArray m_bytes;
    qsizetype m_position = 0;
};

} // namespace fuzz
