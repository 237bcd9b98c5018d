/*
 * Gathers a reply that may arrive in pieces and searches all of it at each call, so an end mark
 * split between two calls is found.
 */
#include "termora/engine/connection/HttpProxyReply.h"

HttpProxyReply::Result HttpProxyReply::Add(const QByteArray& bytes, QByteArray& statusLine,
                                           QByteArray& rest)
{
    m_bytes += bytes;

    // The header ends with an empty line (CR LF CR LF, or bare LFs).
    const qsizetype crlf = m_bytes.indexOf("\r\n\r\n");
    const qsizetype lf = m_bytes.indexOf("\n\n");
    qsizetype headerEnd = -1;
    // The earlier end mark wins; a later one belongs to the bytes after the header.
    if (crlf >= 0 && (lf < 0 || crlf + 2 <= lf))
        headerEnd = crlf + 4;
    else if (lf >= 0)
        headerEnd = lf + 2;
    // Bytes behind a finished header do not count. TooLong keeps the buffer, so Clear must precede
    // another reply.
    if (headerEnd < 0 ? m_bytes.size() > kMaxBytes : headerEnd > kMaxBytes)
        return Result::TooLong;
    if (headerEnd < 0)
        return Result::Incomplete;

    statusLine = m_bytes.left(m_bytes.indexOf('\n'));
    if (statusLine.endsWith('\r'))
        statusLine.chop(1);
    rest = m_bytes.mid(headerEnd);
    m_bytes.clear();
    return Result::Complete;
}
