/*
 * Passes FTP control and data connections through threads of its own and disturbs them on request.
 * A control thread copies commands to the server and cuts the replies into lines; a 227 among them
 * opens a listener, whose own thread then carries the one data connection made to it. The test's
 * thread talks to these threads through atomics, where a nonzero count or a true flag is an armed
 * request that one transfer takes by exchanging it back, and through two eventfds. The acceptor's
 * stop descriptor is in each poll, so stopping it ends the waits.
 */
#include "tests/peers/FtpDataCutRelay.h"

#include "tests/peers/LoopbackSockets.h"

#include <QByteArray>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Closed with a reset: the peer's next read or write fails, as after a dropped flow.
void Reset(int fd)
{
    // With linger on and zero seconds, close drops unsent data and sends RST instead of the usual
    // FIN.
    const linger abortive{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ::close(fd);
}

} // namespace

FtpDataCutRelay::FtpDataCutRelay(unsigned serverPort)
    : m_serverPort(serverPort),
      m_acceptor([this](int client) { m_threads.Spawn([this, client] { RelayControl(client); }); })
{
    m_releaseFd = ::eventfd(0, EFD_CLOEXEC);
    // Non-blocking because WaitWhilePaused reads it before each pause, when it mostly holds
    // nothing; a blocking read would hang there.
    m_pauseEndFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

FtpDataCutRelay::~FtpDataCutRelay()
{
    // Stop must precede the join: the relay threads poll without a time limit and leave on the
    // stop descriptor. The eventfds are closed last, since those threads still poll them.
    m_acceptor.Stop();
    m_threads.JoinAll();
    if (m_releaseFd >= 0)
        ::close(m_releaseFd);
    if (m_pauseEndFd >= 0)
        ::close(m_pauseEndFd);
}

void FtpDataCutRelay::EndPause(PauseEnd how)
{
    // Stored before the write, so the thread the event wakes reads this end and not an earlier
    // one.
    m_pauseEnd = how;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t wrote = ::write(m_pauseEndFd, &one, sizeof one);
}

FtpDataCutRelay::PauseEnd FtpDataCutRelay::WaitWhilePaused(int client)
{
    // An end given to a pause before (one the client's close had already ended) is not this
    // pause's.
    uint64_t stale = 0;
    [[maybe_unused]] const ssize_t drained = ::read(m_pauseEndFd, &stale, sizeof stale);
    // Set only after the drain: a test that waits for DataPaused() and then ends the pause cannot
    // have its event thrown away as stale.
    m_dataPaused = true;
    PauseEnd ended = PauseEnd::kClosed;
    for (;;) {
        // The client is watched for POLLRDHUP, not POLLIN: unread upload bytes would make poll
        // return at once, over and over.
        pollfd fds[3] = {{client, POLLRDHUP, 0}, {m_pauseEndFd, POLLIN, 0}, {m_acceptor.stopFd(), POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0 || (fds[2].revents & POLLIN))
            break;
        if (fds[1].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(m_pauseEndFd, &count, sizeof count);
            ended = m_pauseEnd.load();
            break;
        }
        // The client's end: its close (a stop) or a reset. The bytes an upload's client sent
        // meanwhile wait unread.
        if (fds[0].revents & (POLLRDHUP | POLLHUP | POLLERR))
            break;
    }
    m_dataPaused = false;
    return ended;
}

void FtpDataCutRelay::Cut(int client, int server, uint64_t carried)
{
    // Stored before the count goes up, so whoever sees the new cuts() also finds the bytes of that
    // cut.
    m_bytesBeforeCut = carried;
    ++m_cuts;
    Reset(client);
    // A sleep of the server delay that the relay's stop can end early.
    pollfd stop = {m_acceptor.stopFd(), POLLIN, 0};
    ::poll(&stop, 1, m_serverDelayMs.load());
    Reset(server);
}

void FtpDataCutRelay::CutNextDataAfter(uint64_t bytes, int serverDelayMs)
{
    m_serverDelayMs = serverDelayMs;
    m_armedAt = m_dataConnections.load();
    // Written last, as this value arms the cut; the delay and the connection number must be in
    // place by then. Zero means no cut.
    m_cutAfter = bytes;
}

void FtpDataCutRelay::ReleaseHeld()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t wrote = ::write(m_releaseFd, &one, sizeof one);
}

// Without six numbers or a listener the reply goes back unchanged, and the client then connects to
// the server's port directly, past the relay.
QByteArray FtpDataCutRelay::OfferDataPort(const QByteArray& reply)
{
    static const QRegularExpression numbers(QStringLiteral("(\\d+),(\\d+),(\\d+),(\\d+),(\\d+),(\\d+)"));
    const QRegularExpressionMatch match = numbers.match(QString::fromLatin1(reply));
    if (!match.hasMatch())
        return reply;
    uint32_t address = 0;
    for (int i = 1; i <= 4; ++i)
        address = (address << 8) | (match.captured(i).toUInt() & 0xFF);
    // The port comes as two bytes, high one first: 195,80 gives 195 * 256 + 80 = 50000.
    const unsigned serverPort = match.captured(5).toUInt() * 256 + match.captured(6).toUInt();
    sockaddr_in offered{};
    const int listener = peers::listenOnLoopback(offered);
    if (listener < 0)
        return reply;
    const unsigned port = ntohs(offered.sin_port);
    m_threads.Spawn([this, listener, address, serverPort] { RelayData(listener, address, serverPort); });
    return QStringLiteral("227 Entering Passive Mode (127,0,0,1,%1,%2).")
        .arg(port / 256)
        .arg(port % 256)
        .toLatin1();
}

void FtpDataCutRelay::RelayControl(int client)
{
    const int server = peers::connectTo(INADDR_LOOPBACK, m_serverPort);
    if (server < 0) {
        ::close(client);
        return;
    }
    QByteArray pending;
    QByteArray commands;
    // The reply that ends the upload under way is to be held; the one held.
    bool holdEnd = false;
    QByteArray held;
    char buffer[4096];
    for (;;) {
        pollfd fds[4] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {m_acceptor.stopFd(), POLLIN, 0}, {m_releaseFd, POLLIN, 0}};
        if (::poll(fds, 4, -1) < 0 || (fds[2].revents & POLLIN))
            break;
        if (fds[3].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(m_releaseFd, &count, sizeof count);
            m_holding = false;
            if (!held.isEmpty() && !peers::sendAll(client, held.constData(), held.size()))
                break;
            held.clear();
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            pending.append(buffer, n);
            bool sent = true;
            // A reply can arrive in pieces, so only whole lines are handled and an unfinished one
            // stays in pending for the next read.
            for (qsizetype end = pending.indexOf("\r\n"); end >= 0 && sent; end = pending.indexOf("\r\n")) {
                QByteArray line = pending.left(end);
                pending.remove(0, end + 2);
                if (line.startsWith("227 "))
                    line = OfferDataPort(line);
                line += "\r\n";
                if (holdEnd && line.startsWith("226")) {
                    holdEnd = false;
                    held = line;
                    m_holding = true;
                    // Only this line is kept back; replies after it still pass.
                    continue;
                }
                sent = peers::sendAll(client, line.constData(), line.size());
            }
            if (!sent)
                break;
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0 || !peers::sendAll(server, buffer, n))
                break;
            // The commands are scanned after they were sent on, yet in time: this same thread
            // reads the server's answer on a later pass, when holdEnd is already set.
            commands.append(buffer, n);
            for (qsizetype end = commands.indexOf("\r\n"); end >= 0; end = commands.indexOf("\r\n")) {
                const QByteArray line = commands.left(end);
                commands.remove(0, end + 2);
                // Set anew for each line, because a failed exchange overwrites it with false.
                bool armed = true;
                if ((line.startsWith("STOR ") || line.startsWith("APPE "))
                    && m_holdUploadEnd.compare_exchange_strong(armed, false))
                    holdEnd = true;
            }
        }
    }
    ::close(server);
    ::close(client);
}

void FtpDataCutRelay::RelayData(int listener, uint32_t address, unsigned serverPort)
{
    pollfd waiting[2] = {{listener, POLLIN, 0}, {m_acceptor.stopFd(), POLLIN, 0}};
    // Waits up to a minute for the client to use the offered port; a client that never connects
    // leaves no thread behind.
    const int accepted = ::poll(waiting, 2, 60000) > 0 && (waiting[0].revents & POLLIN)
                             ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)
                             : -1;
    ::close(listener);
    if (accepted < 0)
        return;
    // Decided once, at accept: armed when two connections had been counted, the third gets 3 > 2
    // and may take the request.
    const bool armable = ++m_dataConnections > m_armedAt.load();
    const int server = peers::connectTo(address, serverPort);
    if (server < 0) {
        Reset(accepted);
        return;
    }
    // Either side's end is passed on as a half close; the relay ends when both ended.
    int ends[2] = {accepted, server};
    bool open[2] = {true, true};
    uint64_t carried = 0;
    char buffer[16384];
    while (open[0] || open[1]) {
        pollfd fds[3] = {{ends[0], short(open[0] ? POLLIN : 0), 0},
                         {ends[1], short(open[1] ? POLLIN : 0), 0},
                         {m_acceptor.stopFd(), POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0 || (fds[2].revents & POLLIN))
            break;
        for (int from = 0; from < 2; ++from) {
            if (!open[from] || !(fds[from].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const uint64_t limit = armable ? m_cutAfter.load() : 0;
            size_t wanted = sizeof buffer;
            // Reads are capped so that the cut falls on the exact byte: with a limit of 20000, a
            // full read of 16384 is followed by one of at most 3616. Once past the limit it reads
            // 1, as the subtraction would wrap and a read of 0 would look like a close.
            if (limit != 0)
                wanted = size_t(std::min<uint64_t>(wanted, limit > carried ? limit - carried : 1));
            const ssize_t n = ::recv(ends[from], buffer, wanted, 0);
            if (n <= 0) {
                open[from] = false;
                ::shutdown(ends[1 - from], SHUT_WR);
                continue;
            }
            if (!peers::sendAll(ends[1 - from], buffer, n)) {
                open[0] = open[1] = false;
                break;
            }
            carried += uint64_t(n);
            uint64_t pause = armable ? m_pauseAfter.load() : 0;
            // Reads are not capped for a pause, so it can start beyond the number asked for: 20000
            // with two full reads pauses at 32768, which is why the real count is recorded.
            if (pause != 0 && carried >= pause && m_pauseAfter.compare_exchange_strong(pause, 0)) {
                m_bytesAtPause = carried;
                const PauseEnd ended = WaitWhilePaused(ends[0]);
                if (ended == PauseEnd::kCut) {
                    Cut(ends[0], ends[1], carried);
                    return;
                }
                if (ended == PauseEnd::kClosed) {
                    open[0] = open[1] = false;
                    break;
                }
            }
            // A copy, since a failed exchange writes to its argument. A resumed connection also
            // comes through here and can still be cut.
            uint64_t armed = limit;
            if (armed != 0 && carried >= armed && m_cutAfter.compare_exchange_strong(armed, 0)) {
                Cut(ends[0], ends[1], carried);
                return;
            }
        }
    }
    ::close(ends[0]);
    ::close(ends[1]);
}
