#pragma once
// What the benchmarks measure their peer figure with: seconds since a time point, and the seconds
// a plain TCP connection on 127.0.0.1 takes to move the same bytes.

#include <QByteArray>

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

// Seconds to move `count` copies of the bytes over a TCP connection on 127.0.0.1, or a negative
// value when the connection cannot be made.
inline double TcpLoopbackSeconds(const QByteArray& bytes, int count)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address)
        || ::listen(listener, 1)
        || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length)) {
        if (listener >= 0)
            ::close(listener);
        return -1;
    }
    const int sender = ::socket(AF_INET, SOCK_STREAM, 0);
    if (sender < 0 || ::connect(sender, reinterpret_cast<sockaddr*>(&address), sizeof address)) {
        ::close(listener);
        if (sender >= 0)
            ::close(sender);
        return -1;
    }
    const int receiver = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    if (receiver < 0) {
        ::close(sender);
        return -1;
    }
    const int on = 1;
    ::setsockopt(sender, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

    const std::int64_t total = std::int64_t(bytes.size()) * count;
    const auto start = std::chrono::steady_clock::now();
    std::thread writer([&] {
        for (int i = 0; i < count; ++i) {
            qsizetype sent = 0;
            while (sent < bytes.size()) {
                const ssize_t n = ::send(sender, bytes.constData() + sent,
                                         std::size_t(bytes.size() - sent), MSG_NOSIGNAL);
                if (n <= 0)
                    return;
                sent += n;
            }
        }
    });
    std::int64_t received = 0;
    char buffer[65536];
    while (received < total) {
        const ssize_t n = ::recv(receiver, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        received += n;
    }
    const double seconds = SecondsSince(start);
    writer.join();
    ::close(sender);
    ::close(receiver);
    return received == total ? seconds : -1;
}

} // namespace bench
