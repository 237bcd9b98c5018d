/*
 * Relays FTP control connections and delays, holds or changes chosen parts of what passes. The
 * acceptor's callback numbers each connection and starts `Relay` for it in a thread of its own;
 * that loop polls the client, the server and the acceptor's stop descriptor. Server bytes wait in
 * a queue of pieces, each with a due time, and leave in order, while client bytes go to the server
 * at once. Until TLS starts, the loop matches replies to commands, which the holds rely on. The
 * test's settings and the log are shared between threads under `m_mutex`, the hold's progress
 * through atomics.
 */
#include "tests/peers/FtpSlowReplyRelay.h"

#include "tests/peers/LoopbackSockets.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Server bytes on their way to the client: due at a time, or held.
struct Piece
{
    Clock::time_point due;
    QByteArray bytes;
    bool held = false;
    // A line that ends a reply: the command it answers, and whether it is its final reply.
    QByteArray answers;
    bool final = false;
};

// Whether a reply line ends its reply ("123 text"), and its code.
bool EndsReply(const QByteArray& line, int& code)
{
    // "226 Done" ends a reply with code 226; "211-Features" opens a longer one and does not.
    if (line.size() < 4 || line[3] != ' ')
        return false;
    bool ok = false;
    code = line.left(3).toInt(&ok);
    return ok;
}

} // namespace

FtpSlowReplyRelay::FtpSlowReplyRelay(unsigned serverPort, int replyDelayMs)
    : m_serverPort(serverPort), m_replyDelayMs(replyDelayMs), m_acceptor([this](int client) {
          int index = 0;
          {
              // The number and the early-speech entry are made under one lock, so entry `index`
              // exists before the thread that writes to it starts.
              const std::lock_guard lock(m_mutex);
              index = m_connections++;
              m_spokeEarly.push_back(false);
          }
          m_threads.Spawn([this, client, index] { Relay(client, index); });
      })
{
}

FtpSlowReplyRelay::~FtpSlowReplyRelay()
{
    // Stopping comes first: it ends new connections and wakes the loops, which poll the stop
    // descriptor. Otherwise `JoinAll` could wait on a poll that has no time-out.
    m_acceptor.Stop();
    m_threads.JoinAll();
}

void FtpSlowReplyRelay::SetGreetingDelays(const QList<int>& delaysMs)
{
    const std::lock_guard lock(m_mutex);
    m_greetingDelays = delaysMs;
}

void FtpSlowReplyRelay::HoldReplyTo(const QByteArray& verb, bool finalOnly)
{
    const std::lock_guard lock(m_mutex);
    m_holdVerb = verb;
    m_holdFinalOnly = finalOnly;
    // A release left over from an earlier hold would let this one go at once.
    m_released = false;
}

bool FtpSlowReplyRelay::TakeHold(const QByteArray& answers, bool final)
{
    const std::lock_guard lock(m_mutex);
    // With "STOR " and `finalOnly`, the 150 to "STOR a.bin" passes and the 226 is taken. Pieces
    // with empty `answers` (the greeting, the inner lines of a long reply) are never held.
    if (m_holdVerb.isEmpty() || answers.isEmpty() || !answers.startsWith(m_holdVerb) || (m_holdFinalOnly && !final))
        return false;
    m_holdVerb.clear();
    return true;
}

void FtpSlowReplyRelay::RewriteNext(const QByteArray& command, const QByteArray& instead)
{
    const std::lock_guard lock(m_mutex);
    m_rewrite = command;
    m_rewriteTo = instead;
}

QByteArray FtpSlowReplyRelay::Rewritten(const QByteArray& lines)
{
    const std::lock_guard lock(m_mutex);
    if (m_rewrite.isEmpty())
        return lines;
    // The line end is part of the match, so "LIST" does not fit "LIST /a". For "TYPE I" in
    // "NOOP\r\nTYPE I\r\n" the loop finds no match at 0, moves to 6 and replaces there.
    const QByteArray command = m_rewrite + "\r\n";
    for (qsizetype at = 0; at < lines.size();) {
        if (lines.mid(at).startsWith(command)) {
            m_rewrite.clear();
            return lines.left(at) + m_rewriteTo + "\r\n" + lines.mid(at + command.size());
        }
        const qsizetype end = lines.indexOf("\r\n", at);
        if (end < 0)
            break;
        at = end + 2;
    }
    return lines;
}

QStringList FtpSlowReplyRelay::commands() const
{
    const std::lock_guard lock(m_mutex);
    return m_commands;
}

bool FtpSlowReplyRelay::spokeBeforeGreeting(int connection) const
{
    const std::lock_guard lock(m_mutex);
    return connection >= 0 && size_t(connection) < m_spokeEarly.size() && m_spokeEarly[size_t(connection)];
}

void FtpSlowReplyRelay::Relay(int client, int index)
{
    const int server = peers::connectTo(INADDR_LOOPBACK, m_serverPort);
    if (server < 0) {
        ::close(client);
        return;
    }
    const Clock::time_point taken = Clock::now();
    int greetingDelay = m_replyDelayMs;
    {
        const std::lock_guard lock(m_mutex);
        if (index < m_greetingDelays.size())
            greetingDelay = m_greetingDelays[index];
    }
    const bool silent = greetingDelay < 0;
    const Clock::time_point greetingDue = taken + std::chrono::milliseconds(std::max(greetingDelay, 0));

    std::deque<Piece> outgoing;
    bool greeted = false;      // the greeting reached the client
    bool greetingSeen = false; // the server's greeting ended (the replies after it answer commands)
    bool plain = true;         // no TLS on the connection yet: its lines can be read
    bool tlsAsked = false;
    QByteArray serverLine;
    QByteArray clientLine;
    // Commands sent and not yet answered for good, oldest first.
    std::deque<QByteArray> unanswered;
    char buffer[16384];

    for (bool open = true; open;) {
        // A hold asked for takes the first reply still here that it fits (one that came since the
        // last turn too: nothing goes out before this), else a later one.
        for (Piece& piece : outgoing) {
            if (TakeHold(piece.answers, piece.final)) {
                piece.held = true;
                m_holding = true;
                break;
            }
        }
        // Due pieces go out; a held one waits for its release, and everything behind it too.
        const Clock::time_point now = Clock::now();
        // Only the front is looked at, which keeps the server's order: a greeting due at
        // `time_point::max()` keeps back all that follows it.
        while (open && !outgoing.empty()) {
            Piece& piece = outgoing.front();
            if (piece.held) {
                if (!m_released)
                    break;
                piece.held = false;
                m_holding = false;
            }
            if (piece.due > now)
                break;
            open = peers::sendAll(client, piece.bytes.constData(), piece.bytes.size());
            greeted = true;
            outgoing.pop_front();
        }
        if (!open)
            break;
        int timeoutMs = -1;
        if (!outgoing.empty()) {
            // Rounded up: 42.7 ms becomes 43, so the poll does not return just before the piece is
            // due and spin. The cap of 1000 brings the wait for a never-due greeting within an
            // int. A release only sets a flag, which cannot wake the poll, hence the 5 ms for a
            // held piece.
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(outgoing.front().due - now);
            timeoutMs = outgoing.front().held ? 5 : int(std::clamp<long long>(wait.count() + 1, 1, 1000));
        }
        pollfd fds[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {m_acceptor.stopFd(), POLLIN, 0}};
        if (::poll(fds, 3, timeoutMs) < 0 || (fds[2].revents & POLLIN))
            break;
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            Clock::time_point due = Clock::now() + std::chrono::milliseconds(m_replyDelayMs);
            // With a reply delay of 150 ms, a greeting delay of 1000 and a greeting read 10 ms
            // after `taken`, the later of 160 and 1000 counts.
            if (!greetingSeen)
                due = silent ? Clock::time_point::max() : std::max(due, greetingDue);
            if (!plain) {
                outgoing.push_back({due, QByteArray(buffer, n)});
                continue;
            }
            serverLine.append(buffer, n);
            for (qsizetype end = serverLine.indexOf('\n'); end >= 0; end = serverLine.indexOf('\n')) {
                const QByteArray line = serverLine.left(end + 1);
                serverLine.remove(0, end + 1);
                Piece piece{due, line};
                int code = 0;
                if (EndsReply(line, code)) {
                    if (!greetingSeen) {
                        greetingSeen = true;
                    } else if (!unanswered.empty()) {
                        piece.answers = unanswered.front();
                        // A 1xx reply leaves the command at the front, for its final reply is
                        // still to come: STOR stays for the 150 and goes with the 226.
                        piece.final = code < 100 || code > 199;
                        if (tlsAsked && code == 234)
                            plain = false; // what follows is TLS
                        if (piece.final)
                            unanswered.pop_front();
                    }
                }
                outgoing.push_back(piece);
            }
            // What followed the 234 in the same read is already TLS and may hold no line end. The
            // branch above for TLS bytes never looks at `serverLine`, so the rest would stay here.
            if (!plain && !serverLine.isEmpty()) {
                outgoing.push_back({due, serverLine});
                serverLine.clear();
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            // A command the relay is told to change is changed where it begins a line (a client
            // sends a command whole); everything else goes on as it came.
            const QByteArray passed = plain && !tlsAsked && clientLine.isEmpty()
                                          ? Rewritten(QByteArray(buffer, n))
                                          : QByteArray(buffer, n);
            if (!peers::sendAll(server, passed.constData(), passed.size()))
                break;
            if (!greeted) {
                // `std::vector<bool>` packs its entries, so threads that write different ones need
                // the lock too.
                const std::lock_guard lock(m_mutex);
                m_spokeEarly[size_t(index)] = true;
            }
            if (!plain || tlsAsked)
                continue;
            // The client's own bytes, not `passed`: the log, and the holds that match by command,
            // see the line as it was before a rewrite.
            clientLine.append(buffer, n);
            for (qsizetype end = clientLine.indexOf("\r\n"); end >= 0; end = clientLine.indexOf("\r\n")) {
                const QByteArray line = clientLine.left(end);
                clientLine.remove(0, end + 2);
                {
                    const std::lock_guard lock(m_mutex);
                    m_commands << QString::fromLatin1(line);
                }
                unanswered.push_back(line);
                if (line.startsWith("AUTH ")) {
                    tlsAsked = true;
                    break;
                }
            }
        }
    }
    ::close(server);
    ::close(client);
}
