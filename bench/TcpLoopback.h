#pragma once
// What the benchmarks measure their peer figure with: seconds since a time point, the seconds a
// plain TCP connection on 127.0.0.1 takes to move the same bytes, and the seconds of round trips
// of given sizes on one.

#include <QByteArray>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace bench {

inline double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A socket listening on 127.0.0.1 at a free port, which `address` then holds; -1 when none
// could be made.
inline int ListenOnLoopback(sockaddr_in& address, int backlog)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener >= 0
        && ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::listen(listener, backlog) == 0
        && ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        return listener;
    if (listener >= 0)
        ::close(listener);
    return -1;
}

// A connected pair of TCP sockets on 127.0.0.1 (sender with TCP_NODELAY), closed with the
// object; `ok` false when it could not be made.
class LoopbackPair
{
public:
    LoopbackPair()
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0
            || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address)
            || ::listen(listener, 1)
            || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length)) {
            if (listener >= 0)
                ::close(listener);
            return;
        }
        sender = ::socket(AF_INET, SOCK_STREAM, 0);
        if (sender >= 0
            && ::connect(sender, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            receiver = ::accept(listener, nullptr, nullptr);
        ::close(listener);
        const int on = 1;
        if (sender >= 0)
            ::setsockopt(sender, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (receiver >= 0)
            ::setsockopt(receiver, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ok = sender >= 0 && receiver >= 0;
    }
    ~LoopbackPair()
    {
        if (sender >= 0)
            ::close(sender);
        if (receiver >= 0)
            ::close(receiver);
    }
    LoopbackPair(const LoopbackPair&) = delete;
    LoopbackPair& operator=(const LoopbackPair&) = delete;

    int sender = -1;
    int receiver = -1;
    bool ok = false;
};

inline bool SendAll(int socket, const char* bytes, std::int64_t size)
{
    std::int64_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(socket, bytes + sent, std::size_t(size - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

inline bool ReceiveAll(int socket, std::int64_t size)
{
    char buffer[65536];
    while (size > 0) {
        const ssize_t n = ::recv(socket, buffer, std::size_t(std::min<std::int64_t>(size, sizeof buffer)), 0);
        if (n <= 0)
            return false;
        size -= n;
    }
    return true;
}

// Seconds to move `count` copies of the bytes over a TCP connection on 127.0.0.1, or a negative
// value when the connection cannot be made.
inline double TcpLoopbackSeconds(const QByteArray& bytes, int count)
{
    LoopbackPair pair;
    if (!pair.ok)
        return -1;
    const std::int64_t total = std::int64_t(bytes.size()) * count;
    const auto start = std::chrono::steady_clock::now();
    std::thread writer([&] {
        for (int i = 0; i < count; ++i)
            if (!SendAll(pair.sender, bytes.constData(), bytes.size()))
                return;
    });
    const bool received = ReceiveAll(pair.receiver, total);
    const double seconds = SecondsSince(start);
    writer.join();
    return received ? seconds : -1;
}

// Seconds for `count` round trips on a TCP connection on 127.0.0.1: one side sends `request`
// bytes, the other reads them all and answers with `answer` bytes, which the first reads before
// it sends the next. The least a protocol that waits for each block's answer can take. Negative
// when the connection cannot be made.
inline double TcpRoundTripSeconds(std::int64_t request, std::int64_t answer, int count)
{
    LoopbackPair pair;
    if (!pair.ok)
        return -1;
    const QByteArray requestBytes(qsizetype(request), 'r');
    const QByteArray answerBytes(qsizetype(answer), 'a');
    std::thread answering([&] {
        for (int i = 0; i < count; ++i)
            if (!ReceiveAll(pair.receiver, request)
                || !SendAll(pair.receiver, answerBytes.constData(), answer))
                return;
    });
    const auto start = std::chrono::steady_clock::now();
    bool ok = true;
    for (int i = 0; i < count && ok; ++i)
        ok = SendAll(pair.sender, requestBytes.constData(), request)
             && ReceiveAll(pair.sender, answer);
    const double seconds = SecondsSince(start);
    answering.join();
    return ok ? seconds : -1;
}

} // namespace bench
