#pragma once
// The peer figure of the LPD benchmarks: the steps of one job (the "receive a job" line, a control
// file and a data file, each step answered with one byte) over plain loopback connections, one
// connection a job, to a thread that answers every read with one byte. Milliseconds each job
// took, in order; fewer when a connection failed.

#include "bench/TcpLoopback.h"
#include "spoolex/tests/LpdJobSender.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace bench {

inline std::vector<double> PlainLpdExchanges(const LpdJobSender::Job& job, int jobs)
{
    sockaddr_in address{};
    const int listener = ListenOnLoopback(address, SOMAXCONN);
    if (listener < 0)
        return {};
    std::thread server([listener, jobs] {
        char buffer[4096];
        for (int n = 0; n < jobs; ++n) {
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0)
                return;
            while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
                const char ack = 0;
                ::send(fd, &ack, 1, MSG_NOSIGNAL);
            }
            ::close(fd);
        }
    });
    const QByteArray control = LpdJobSender::ControlFile(job);
    const QByteArray steps[] = {
        "\x02" + job.queue + "\n",
        "\x02" + QByteArray::number(control.size()) + " " + LpdJobSender::ControlName(job) + "\n",
        control + '\0',
        "\x03" + QByteArray::number(job.data.size()) + " " + LpdJobSender::DataName(job) + "\n",
        job.data + '\0',
    };
    std::vector<double> times;
    for (int n = 0; n < jobs; ++n) {
        const auto start = std::chrono::steady_clock::now();
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            break;
        }
        for (const QByteArray& step : steps) {
            char ack = 1;
            if (::send(fd, step.constData(), std::size_t(step.size()), MSG_NOSIGNAL) != step.size()
                || ::recv(fd, &ack, 1, 0) != 1)
                break;
        }
        ::close(fd);
        times.push_back(SecondsSince(start) * 1000.0);
    }
    // A server still waiting for connections that never came ends with its listener.
    ::shutdown(listener, SHUT_RDWR);
    server.join();
    ::close(listener);
    return times;
}

} // namespace bench
