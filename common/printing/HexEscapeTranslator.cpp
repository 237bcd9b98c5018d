/*
 * Decodes hex stretches with a two-state scan: outside a stretch it copies runs of bytes and looks
 * for the start marker, inside it turns digit pairs into bytes and looks for the end marker. The
 * state and the undecided tail carry over from one Translate call to the next, so Start must come
 * before each new file.
 */
#include "common/printing/HexEscapeTranslator.h"

#include "common/NumberText.h"

#include <algorithm>
#include <cstring>

HexEscapeTranslator::HexEscapeTranslator(QByteArray startMarker, QByteArray endMarker)
    : m_startMarker(std::move(startMarker)), m_endMarker(std::move(endMarker))
{
}

void HexEscapeTranslator::Start(qint64)
{
    m_inStretch = false;
    m_held.clear();
}

bool HexEscapeTranslator::MarkerAt(QByteArrayView data, qsizetype position,
                                   const QByteArray& marker) const
{
    return !marker.isEmpty() && marker.size() <= data.size() - position
           && std::memcmp(data.data() + position, marker.constData(),
                          static_cast<std::size_t>(marker.size()))
                  == 0;
}

int HexEscapeTranslator::Translate(QByteArrayView block, bool last, QByteArray& out)
{
    QByteArray joined;
    QByteArrayView data = block;
    if (!m_held.isEmpty()) {
        joined = m_held;
        joined.append(block);
        m_held.clear();
        data = joined;
    }
    // What a decision at a position looks at: a marker, or a pair and the end marker.
    const qsizetype outside = std::max<qsizetype>(m_startMarker.size(), 1);
    // At least 2, so that a pair is never split between blocks, even with an empty or one-byte end
    // marker.
    const qsizetype inside = std::max<qsizetype>(m_endMarker.size(), 2);
    const qsizetype size = data.size();
    out.reserve(out.size() + size);
    qsizetype position = 0;
    while (position < size) {
        if (!last && size - position < (m_inStretch ? inside : outside)) {
            // A copy, since data may be a view of the local joined or of the caller's block.
            m_held = data.sliced(position).toByteArray();
            break;
        }
        if (!m_inStretch) {
            if (MarkerAt(data, position, m_startMarker)) {
                position += m_startMarker.size();
                m_inStretch = true;
                continue;
            }
            // The bytes up to the next one that may begin the marker go through as they are.
            const qsizetype limit = last ? size : size - outside + 1;
            // Positions from limit on have too few bytes left for a whole marker. With 10 bytes
            // and a marker of 3, limit is 8, and the bytes at 8 and 9 wait for the next block.
            qsizetype next = limit;
            if (!m_startMarker.isEmpty() && position + 1 < limit) {
                const void* found = std::memchr(data.data() + position + 1, m_startMarker[0],
                                                static_cast<std::size_t>(limit - position - 1));
                if (found)
                    next = static_cast<const char*>(found) - data.data();
            }
            next = std::max(next, position + 1);
            out.append(data.sliced(position, next - position));
            position = next;
            continue;
        }
        // Tested before the digits, so a marker made of hex digits still ends the stretch. It is
        // looked for only where a pair would begin.
        if (MarkerAt(data, position, m_endMarker)) {
            position += m_endMarker.size();
            m_inStretch = false;
            continue;
        }
        const int high = HexDigitValue(char16_t(static_cast<unsigned char>(data[position])));
        // Reached only in the last block: in earlier ones a single byte was held above.
        if (position + 1 >= size) {
            // One digit left at the end: its own value.
            if (high >= 0)
                out.append(static_cast<char>(high));
            ++position;
            continue;
        }
        const int low = HexDigitValue(char16_t(static_cast<unsigned char>(data[position + 1])));
        // "1B" gives 1 * 16 + 11 = 27. "4G" gives nothing, yet both of its bytes are consumed.
        if (high >= 0 && low >= 0)
            out.append(static_cast<char>(high * 16 + low));
        position += 2;
    }
    return 0;
}
