/*
 * Runs external programs for the tests, either as a tool that is waited for to its end or as a
 * peer that stays up while the test talks to it. A peer leads its own process group, which is what
 * stop signals. Its output is gathered in two buffers that last until the next start, so waiting
 * for a text and describing a failure see all of the run so far.
 */
#include "tests/peers/PeerProcess.h"

#include "platform/MessagePump.h"
#include "tests/peers/ProcessTicks.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <csignal>
#include <unistd.h>

namespace {

constexpr int kStopWaitMs = 5000;

} // namespace

PeerProcess::~PeerProcess()
{
    stop();
}

QString PeerProcess::find(const QString& name)
{
    if (name.contains(u'/'))
        return QFileInfo(name).isExecutable() ? name : QString();
    QString path = QStandardPaths::findExecutable(name);
    // The sbin folders are often absent from an ordinary user's PATH, though daemons are installed
    // there.
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin"});
    return path;
}

bool PeerProcess::run(const QString& program, const QStringList& arguments, QByteArray* errors,
                      std::uint32_t timeoutMs)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // A tool's work (a key made, a certificate signed) takes as long as the machine's load makes
    // it: the wait gives up only once the tool has used no processor time for timeoutMs.
    bool finished = process.waitForStarted(kDeadlineMs);
    // The state check ends the loop without a failure when the tool had already exited before the
    // wait. Otherwise each round compares ticks: 40 then 55 earns another timeoutMs, 55 again
    // clears `finished` and the tool is killed below.
    for (unsigned long long seen = processTicks(process.processId());
         finished && !process.waitForFinished(int(timeoutMs))
         && process.state() != QProcess::NotRunning;) {
        const unsigned long long now = processTicks(process.processId());
        finished = now != seen;
        seen = now;
    }
    if (errors)
        *errors = process.readAllStandardError();
    if (!finished) {
        process.kill();
        process.waitForFinished(kStopWaitMs);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool PeerProcess::start(const QString& program, const QStringList& arguments)
{
    // An earlier run ends first, since stop still adds its last output to the buffers cleared
    // next.
    stop();
    m_output.clear();
    m_errors.clear();
    // Its own session: a signal to the group reaches every process it forks, and it has no
    // controlling terminal to read from.
    m_process.setChildProcessModifier([] { ::setsid(); });
    m_process.start(program, arguments);
    return m_process.waitForStarted(kDeadlineMs);
}

// Reaches the started process alone, not its group as stop does.
void PeerProcess::signal(int number)
{
    if (running())
        ::kill(pid_t(m_process.processId()), number);
}

bool PeerProcess::running() const
{
    return m_process.state() != QProcess::NotRunning;
}

void PeerProcess::stop()
{
    if (!running())
        return;
    // Read while the process runs, as the id is 0 afterwards. Through setsid it is also the
    // group's id; a 0 passed to kill would signal the tests' own group, hence the checks.
    const qint64 group = m_process.processId();
    if (group > 0)
        ::kill(-pid_t(group), SIGTERM);
    if (!m_process.waitForFinished(kStopWaitMs)) {
        if (group > 0)
            ::kill(-pid_t(group), SIGKILL);
        m_process.waitForFinished(kStopWaitMs);
    }
    // Moves what the peer wrote while ending into the buffers.
    output();
    errors();
}

bool PeerProcess::waitForExit(std::uint32_t timeoutMs)
{
    return platform::pumpUntil([this] { return !running(); }, timeoutMs);
}

void PeerProcess::write(const QByteArray& bytes)
{
    m_process.write(bytes);
}

QByteArray PeerProcess::output()
{
    // Reading empties QProcess's own buffer, so the text is added up here; a caller can then look
    // for a line that an earlier call already fetched.
    m_output += m_process.readAllStandardOutput();
    return m_output;
}

QByteArray PeerProcess::errors()
{
    m_errors += m_process.readAllStandardError();
    return m_errors;
}

bool PeerProcess::waitForOutput(const QByteArray& text, std::uint32_t timeoutMs)
{
    return platform::pumpUntil([&] { return output().contains(text); }, timeoutMs);
}

QString PeerProcess::describe()
{
    QString state;
    if (running())
        state = QStringLiteral("running");
    else if (m_process.exitStatus() == QProcess::CrashExit)
        state = QStringLiteral("ended by a signal");
    else
        state = QStringLiteral("exit code %1").arg(m_process.exitCode());
    // Only the last 2000 bytes of the errors, where the cause of an exit usually stands.
    return QStringLiteral("%1 %2: %3; errors: %4")
        .arg(m_process.program(), m_process.arguments().join(u' '), state,
             QString::fromLocal8Bit(errors().right(2000)));
}
