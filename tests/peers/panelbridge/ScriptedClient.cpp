/*
 * Drives a child process from the test's thread over pipes: each request goes out as a text line
 * on its standard input, and each reply is picked out of its standard output by prefix. Start must
 * succeed before any call, since it reads the line that carries the thread and process ids.
 * Waiting is done by pumping events, so the test's own event loop keeps serving the child while a
 * call is open. Output lines that match no awaited prefix gather in m_seen, which Call adds to its
 * failure message.
 */
#include "tests/peers/panelbridge/ScriptedClient.h"

#include "platform/MessagePump.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <signal.h>

// Continue comes first because a stopped child could not see its input end and would run into the
// timeout; only then is it killed.
ScriptedClient::~ScriptedClient()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    Continue();
    m_process.closeWriteChannel();
    if (!platform::pumpUntil([&] { return m_process.state() == QProcess::NotRunning; }, kWaitMs))
        m_process.kill();
    m_process.waitForFinished();
}

bool ScriptedClient::Start(Dumping dumping)
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList arguments {QStringLiteral(PANELBRIDGE_LIBRARY)};
    if (dumping == Dumping::Off)
        arguments << QStringLiteral("--not-dumpable");
    m_process.start(QStringLiteral(PANELBRIDGE_SCRIPTED_CLIENT), arguments);
    // A child that exits early or stays silent gives an empty line here, so the match fails and
    // Start returns false.
    const QByteArray line = ReadLine("thread=");
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^thread=(\\d+) pid=(\\d+)")).match(QString::fromLatin1(line));
    if (!match.hasMatch())
        return false;
    m_threadId = match.captured(1).toUInt();
    m_processId = match.captured(2).toUInt();
    return m_threadId != 0;
}

void ScriptedClient::Send(std::uint16_t function, const std::string& text, int length,
                          std::uint16_t position)
{
    // Hex keeps spaces and newlines in the text from splitting the request; empty text becomes "-"
    // because the child needs four fields. Send(1, "A") writes "1 -1 0 41".
    const QByteArray hex = QByteArray::fromStdString(text).toHex();
    m_process.write(QStringLiteral("%1 %2 %3 %4\n")
                        .arg(function)
                        .arg(length)
                        .arg(position)
                        .arg(hex.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(hex))
                        .toLatin1());
}

ScriptedClient::Answer ScriptedClient::Call(std::uint16_t function, const std::string& text,
                                            int length, std::uint16_t position)
{
    Send(function, text, length, position);
    const QByteArray line = ReadLine("rc=");
    const Answer answer = Parse(line);
    EXPECT_NE(answer.code, -1) << "call " << function << ": " << line.toStdString()
                               << m_seen.toStdString();
    return answer;
}

bool ScriptedClient::HasAnswer()
{
    // Looks only at output already buffered, without waiting, so events must be pumped between
    // polls.
    return m_process.canReadLine();
}

ScriptedClient::Answer ScriptedClient::Answered()
{
    return Parse(ReadLine("rc="));
}

ScriptedClient::Answer ScriptedClient::Parse(const QByteArray& line)
{
    static const QRegularExpression form(QStringLiteral("^rc=(\\d+) length=(\\d+) data=([0-9a-f]*)"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(line));
    // A line that doesn't match leaves code at -1, which no reply can give because the pattern
    // takes digits only.
    Answer answer;
    if (match.hasMatch()) {
        answer.code = match.captured(1).toInt();
        answer.length = match.captured(2).toUInt();
        answer.data = QByteArray::fromHex(match.captured(3).toLatin1());
    }
    return answer;
}

void ScriptedClient::End()
{
    // End of input stops the child's read loop, and its main then returns 0.
    m_process.closeWriteChannel();
    EXPECT_TRUE(platform::pumpUntil([&] { return m_process.state() == QProcess::NotRunning; },
                                    kWaitMs));
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_process.exitCode(), 0);
}

void ScriptedClient::Kill()
{
    ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
    EXPECT_TRUE(platform::pumpUntil([&] { return m_process.state() == QProcess::NotRunning; },
                                    kWaitMs));
}

void ScriptedClient::Stop()
{
    // Once the process has ended processId() is 0, and kill(0, ...) would signal the test's own
    // process group.
    if (m_process.state() != QProcess::NotRunning)
        ::kill(static_cast<pid_t>(m_process.processId()), SIGSTOP);
}

void ScriptedClient::Continue()
{
    if (m_process.state() != QProcess::NotRunning)
        ::kill(static_cast<pid_t>(m_process.processId()), SIGCONT);
}

std::string ScriptedClient::Described()
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(m_processId));
    QByteArray state = "gone";
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        // The program name stands in parentheses and may itself hold ") ", so the last one counts:
        // "12 (a) b) S 1" gives "S".
        const qsizetype end = line.lastIndexOf(") ");
        state = end < 0 ? line : "state " + line.mid(end + 2, 1);
    }
    return "client " + std::to_string(m_processId) + ": " + state.toStdString() + ", exit status "
           + std::to_string(m_process.exitStatus()) + "/" + std::to_string(m_process.exitCode())
           + ", errors: " + m_process.readAllStandardError().toStdString();
}

QByteArray ScriptedClient::Errors()
{
    // Reading drains the buffer, which Described shares: text returned by one is not returned
    // again by the other.
    return m_process.readAllStandardError();
}

QByteArray ScriptedClient::ReadLine(const char* prefix)
{
    for (;;) {
        // Lines buffered before an exit are still delivered, and each skipped line starts a fresh
        // kWaitMs.
        if (!platform::pumpUntil(
                [&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; },
                kWaitMs)
            || !m_process.canReadLine())
            return {};
        const QByteArray line = m_process.readLine();
        if (line.startsWith(prefix))
            return line;
        m_seen += line;
    }
}
