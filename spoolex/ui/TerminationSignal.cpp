/*
 * Turns SIGTERM into a call of the handler in the event loop by way of a non-blocking pipe. The
 * process-wide write end is the only state the signal handler reads, so it is set before sigaction
 * and cleared after the default action is back.
 */
#include "spoolex/ui/TerminationSignal.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<int> g_writeEnd{-1};

} // namespace

TerminationSignal::TerminationSignal(std::function<void()> handler) : m_handler(std::move(handler))
{
    if (g_writeEnd.load() >= 0 || ::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_writeEnd = m_pipe[1];
    m_notifier = std::make_unique<QSocketNotifier>(m_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { OnReadable(); });
    struct sigaction action{};
    action.sa_handler = &TerminationSignal::OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    m_installed = ::sigaction(SIGTERM, &action, nullptr) == 0;
}

TerminationSignal::~TerminationSignal()
{
    if (m_installed)
        std::signal(SIGTERM, SIG_DFL);
    m_notifier.reset();
    if (g_writeEnd.load() == m_pipe[1])
        g_writeEnd = -1;
    for (const int fd : m_pipe) {
        if (fd >= 0)
            ::close(fd);
    }
}

void TerminationSignal::OnSignal(int)
{
    const int saved = errno;
    const int fd = g_writeEnd.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    // The write may change errno under the interrupted code, so the old value is put back.
    errno = saved;
}

void TerminationSignal::OnReadable()
{
    char bytes[16];
    // Emptying the pipe merges pending signals into one handler call; O_NONBLOCK makes the last
    // read return instead of waiting.
    while (::read(m_pipe[0], bytes, sizeof bytes) > 0) {
    }
    if (m_handler)
        m_handler();
}
