#pragma once
// The reply header of an HTTP proxy to CONNECT, gathered from the received bytes until its empty
// line, and no longer than kMaxBytes.

#include <QByteArray>

class HttpProxyReply
{
public:
    // The longest reply header taken.
    static constexpr int kMaxBytes = 16384;

    enum class Result { Incomplete, TooLong, Complete };

    // Adds received bytes. Complete: the status line (without its line end) and the bytes after
    // the header are set, and the reply starts afresh. TooLong: the header grew beyond kMaxBytes.
    Result Add(const QByteArray& bytes, QByteArray& statusLine, QByteArray& rest);
    void Clear() { m_bytes.clear(); }

private:
    QByteArray m_bytes;
};
