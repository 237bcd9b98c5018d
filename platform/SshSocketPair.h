#pragma once
// The socket pair between the SSH library and the SSH client. The library reads and writes one
// descriptor of its own; the client holds the other end and moves the bytes between it and its
// owner, whose connection (run through a proxy, traced) carries the packets. Both ends are
// non-blocking: the library and the client run on one thread, which must never wait on itself.

#include <QByteArray>

namespace platform {

class SshSocketPair
{
public:
    SshSocketPair() = default;
    ~SshSocketPair() { close(); }
    SshSocketPair(const SshSocketPair&) = delete;
    SshSocketPair& operator=(const SshSocketPair&) = delete;

    bool open();
    void close();
    // The library's end; -1 when not open.
    int libraryEnd() const { return m_ends[1]; }
    // The library makes its end blocking when it connects: it is made non-blocking again, so that
    // a large write of the library's cannot wait for the client that would read it.
    void keepLibraryEndNonBlocking();
    // Writes what fits of `bytes` toward the library and removes that from `bytes`; the count.
    qsizetype push(QByteArray& bytes);
    // What the library has written so far.
    QByteArray drain();
    // How many of the bytes pushed the library has not read yet.
    qsizetype unread() const;

private:
    int m_ends[2] = {-1, -1}; // the client's, the library's
};

} // namespace platform
