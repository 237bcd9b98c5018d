/*
 * Converts the line ends of a text transfer block by block; one flag for each direction remembers
 * a CR at the end of a block, so a CR LF split between two blocks converts as if it were whole.
 */
#include "orvaneftp/engine/transfer/TextLineEnds.h"

QByteArray TextLineEnds::ToLocal(const char* data, qsizetype size)
{
    QByteArray out;
    // The extra byte is for a CR held from the block before, which can come out in front of this
    // whole block.
    out.reserve(size + 1);
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (m_heldCr) {
            m_heldCr = false;
            if (c != '\n')
                out.append('\r');
        }
        if (c == '\r')
            m_heldCr = true;
        else
            out.append(c);
    }
    return out;
}

QByteArray TextLineEnds::FinishLocal()
{
    if (!m_heldCr)
        return QByteArray();
    m_heldCr = false;
    return QByteArray(1, '\r');
}

QByteArray TextLineEnds::ToNetwork(const char* data, qsizetype size)
{
    QByteArray out;
    out.reserve(size + size / 16 + 1);
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\n' && !m_afterCr)
            out.append('\r');
        out.append(c);
        m_afterCr = c == '\r';
    }
    return out;
}

void TextLineEnds::Reset()
{
    m_heldCr = false;
    m_afterCr = false;
}
