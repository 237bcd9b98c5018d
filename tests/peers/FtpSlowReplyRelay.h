#pragma once
// A relay on 127.0.0.1 in front of an FTP server that answers from far away: every byte the
// server sends on a control connection reaches the client a fixed time later (150 ms unless told
// otherwise), while the client's commands reach the server at once. Passive data connections go
// to the server itself (a client connects to its control connection's peer, which is 127.0.0.1
// here too), so only the replies are late.
//
// It can also hold the server's greeting on each connection for a time of its own (or for good:
// a server that accepts and stays silent), hold the reply to a chosen command until the test
// releases it, with every reply after it, and pass a chosen command on changed; it records the
// command lines of each connection (until TLS starts on it) and whether the client spoke before
// the greeting reached it.

#include "tests/peers/LoopbackAcceptor.h"
#include "tests/peers/RelayThreads.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <vector>

class FtpSlowReplyRelay
{
public:
    explicit FtpSlowReplyRelay(unsigned serverPort, int replyDelayMs = 150);
    ~FtpSlowReplyRelay();
    FtpSlowReplyRelay(const FtpSlowReplyRelay&) = delete;
    FtpSlowReplyRelay& operator=(const FtpSlowReplyRelay&) = delete;

    // 0 when the relay could not listen.
    unsigned port() const { return m_acceptor.port(); }

    // The greeting of the n-th connection (from 0) reaches the client this many milliseconds
    // after the connection was taken, or never for a negative number; connections past the list
    // are greeted after the usual delay. Set before the client connects.
    void SetGreetingDelays(const QList<int>& delaysMs);

    // The first reply not yet passed on to a command that begins with `verb` ("TYPE I", "STOR ",
    // "PASV"), or with `finalOnly` its first reply that is not preliminary (1xx), is held with
    // everything after it until ReleaseHeld(). Asked for as the command goes out, it holds that
    // command's reply: a reply is passed on only after the relay's delay.
    void HoldReplyTo(const QByteArray& verb, bool finalOnly = false);
    bool Holding() const { return m_holding; }
    void ReleaseHeld() { m_released = true; }
    // The next command line that is `command` reaches the server as `instead` (one the server
    // refuses, say): the client sees the server's answer to that. The command log keeps what the
    // client sent.
    void RewriteNext(const QByteArray& command, const QByteArray& instead);

    int connections() const { return m_connections; }
    // The command lines of every connection so far, in order (those sent in TLS are not seen).
    QStringList commands() const;
    // Whether the client sent anything on the n-th connection before its greeting reached it.
    bool spokeBeforeGreeting(int connection) const;

private:
    void Relay(int client, int index);
    // Whether a reply line to the command `answers` is the one to hold (the hold is then spent).
    bool TakeHold(const QByteArray& answers, bool final);
    // The client's lines as they go to the server (a rewrite asked for is then spent).
    QByteArray Rewritten(const QByteArray& lines);

    unsigned m_serverPort;
    int m_replyDelayMs;
    mutable std::mutex m_mutex;
    QList<int> m_greetingDelays;
    QByteArray m_holdVerb;
    bool m_holdFinalOnly = false;
    QByteArray m_rewrite;
    QByteArray m_rewriteTo;
    std::atomic<bool> m_holding{false};
    std::atomic<bool> m_released{false};
    std::atomic<int> m_connections{0};
    QStringList m_commands;
    std::vector<bool> m_spokeEarly;
    RelayThreads m_threads;
    // Last: it stops before the rest goes.
    LoopbackAcceptor m_acceptor;
};
