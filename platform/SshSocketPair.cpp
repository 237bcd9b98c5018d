#include "platform/SshSocketPair.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

bool SshSocketPair::open()
{
    close();
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, m_ends) == 0)
        return true;
    m_ends[0] = m_ends[1] = -1;
    return false;
}

void SshSocketPair::close()
{
    for (int& end : m_ends) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

void SshSocketPair::keepLibraryEndNonBlocking()
{
    if (m_ends[1] < 0)
        return;
    const int flags = ::fcntl(m_ends[1], F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK))
        ::fcntl(m_ends[1], F_SETFL, flags | O_NONBLOCK);
}

qsizetype SshSocketPair::push(QByteArray& bytes)
{
    qsizetype written = 0;
    while (m_ends[0] >= 0 && written < bytes.size()) {
        const ssize_t count = ::send(m_ends[0], bytes.constData() + written,
                                     std::size_t(bytes.size() - written), MSG_NOSIGNAL);
        if (count > 0)
            written += qsizetype(count);
        else if (count < 0 && errno == EINTR)
            continue;
        else
            break; // full for now (EAGAIN), or the library's end is gone
    }
    bytes.remove(0, written);
    return written;
}

QByteArray SshSocketPair::drain()
{
    QByteArray bytes;
    char buffer[65536];
    while (m_ends[0] >= 0) {
        const ssize_t count = ::recv(m_ends[0], buffer, sizeof buffer, 0);
        if (count > 0)
            bytes.append(buffer, qsizetype(count));
        else if (count < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    return bytes;
}

qsizetype SshSocketPair::unread() const
{
    int count = 0;
    if (m_ends[1] < 0 || ::ioctl(m_ends[1], FIONREAD, &count) != 0)
        return 0;
    return count;
}

} // namespace platform
