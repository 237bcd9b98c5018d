#pragma once
// A peer program (a proxy, a TLS server, an SSH daemon) run by a test.
//
// The program runs without a shell, in its own session and process group, so that stopping it
// ends every process it forked. Its standard input stays an open pipe for as long as it runs
// (some peers stop at the end of their input); standard output and error are collected.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>

class PeerProcess
{
public:
    // Generous: it only matters when something fails.
    static constexpr std::uint32_t kDeadlineMs = 10000;

    PeerProcess() = default;
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // The program's path: the name itself when it is a path, else the first match in PATH,
    // /usr/sbin or /sbin; empty when the program is not installed.
    static QString find(const QString& name);

    // Runs a program to its end (a tool such as a key generator); true when it exits with 0
    // within the deadline (else it is killed). Its error output goes to `errors` when given.
    static bool run(const QString& program, const QStringList& arguments,
                    QByteArray* errors = nullptr, std::uint32_t timeoutMs = kDeadlineMs);

    bool start(const QString& program, const QStringList& arguments);
    // SIGTERM to the process group, then SIGKILL when it has not ended within a few seconds.
    void stop();
    bool running() const;
    // Waits (pumping messages) for the program to end by itself; true when it did.
    bool waitForExit(std::uint32_t timeoutMs = kDeadlineMs);
    int exitCode() const { return m_process.exitCode(); }
    qint64 processId() const { return m_process.processId(); }

    // Sends the program a signal (SIGSTOP holds it as a peer that does not answer, SIGCONT lets
    // it go on).
    void signal(int number);
    // Writes to the program's standard input.
    void write(const QByteArray& bytes);
    // Everything the program wrote so far.
    QByteArray output();
    QByteArray errors();
    // Waits (pumping messages) until the program's output holds the text.
    bool waitForOutput(const QByteArray& text, std::uint32_t timeoutMs = kDeadlineMs);

    // "program arguments: exit state; the end of its error output", for failure messages.
    QString describe();

private:
    QProcess m_process;
    QByteArray m_output;
    QByteArray m_errors;
};
